// Pictures of every figure for vzrun's --png test option: each figure with
// a display list is laid out at 640 x 480 and painted on a picture that is
// written as DIR/ID.png.
#pragma once

namespace oxe {

struct FrameworkContext;

// 0, or 1 after reporting on standard error a picture that could not be
// written. Starts the picture machinery (without a display) when needed.
int WriteFigurePictures(FrameworkContext** holder, const char* directory);

}  // namespace oxe
