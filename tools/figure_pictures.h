// Pictures of every figure for vzrun's --png option: the application's
// figure at the size its view has, written as DIR/NAME.png (NAME the
// application file's name without its extension); every other figure with
// a display list laid out at 640 x 480 and written as DIR/ID.png.
#pragma once

#include <cstdint>

namespace oxe {

struct FrameworkContext;

// 0, or 1 after reporting on standard error a picture that could not be
// written. Starts the picture machinery (without a display) when needed.
// namedId (-1: none) is the application's instance, name its NAME.
int WriteFigurePictures(FrameworkContext** holder, const char* directory, int32_t namedId = -1,
                        const char* name = nullptr);

}  // namespace oxe
