// Pictures of every figure for vzrun's --png option: the application's
// figure at the size its view has, written as DIR/NAME.png (NAME the
// application file's name without its extension); every other figure with
// a display list laid out at 640 x 480 and written as DIR/ID.png.
#pragma once

#include <cstdint>

namespace oxe {

struct FrameworkContext;

// 0, or 1 after reporting on standard error a picture that could not be
// made or written. Starts the picture machinery (without a display) when needed.
// namedId (-1: none) is the application's instance, name its NAME;
// `painted` (when given) receives the count of figures painted.
int WriteFigurePictures(FrameworkContext** holder, const char* directory, int32_t namedId = -1,
                        const char* name = nullptr, int* painted = nullptr);

}  // namespace oxe

namespace oxe {

// The view of vzrun's mouse events: the application's picture, kept between
// events. RunOnPicture paints it once if it never was (as a window is
// painted before the mouse reaches it), binds its device as the context's
// drawing callbacks and drawing context, runs the event, then (with the
// device still bound) `after`, the updates the host owes, and the repaint
// into the picture, so that the next event sees the layout and control
// boxes of this paint; the callbacks are cleared again at the end. The
// event's status, else after's; -1 after a message on standard error when
// the picture cannot be made (a size past kLargestPictureSide, no memory).
int RunOnPicture(FrameworkContext** holder, int32_t id, int (*event)(FrameworkContext** holder, void* data),
                 int (*after)(void* data), void* data);

}  // namespace oxe
