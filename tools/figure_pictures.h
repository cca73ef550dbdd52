// Pictures of every figure for vzrun's --png option: the application's
// figure at the size its view has, written as DIR/NAME.png (NAME the
// application file's name without its extension); every other figure with
// a display list laid out at the picture size (640 x 480 unless vzrun's
// --size says otherwise) and written as DIR/ID.png.
#pragma once

#include <cstdint>

namespace oxe {

struct FrameworkContext;

// The resolution at which a figure's text and line widths are laid out, in
// dots per inch: a picture at this resolution is the screen's view.
inline constexpr double kScreenDpi = 96;

// How pictures are painted: figures other than the application at
// width x height pixels, every figure at dpi, so that at twice the screen's
// resolution text and lines are twice as large in the same number of pixels.
struct PictureSettings {
  int width = 640;
  int height = 480;
  double dpi = kScreenDpi;
  bool sizeGiven = false;  // the application's view too was laid out for width x height
};

// Read without Qt (picture_settings.cpp): vzrun's options.
// "WxH" (e.g. "1280x960"), each side a size a picture may have; false for
// anything else.
bool ParsePictureSize(const char* text, int* width, int* height);
// A resolution from 24 to 2400 dots per inch; false for anything else.
bool ParsePictureDpi(const char* text, double* dpi);
// The layout size of a picture of the given pixels at dpi (at least 1).
int LayoutPixels(int pixels, double dpi);

// Painted with Qt, in vzrun's Qt part (tools/qt_part.h).
// 0, or 1 after reporting on standard error a picture that could not be
// made or written. Starts the picture machinery (without a display) when needed.
// namedId (-1: none) is the application's instance, name its NAME, painted
// at the size of its view scaled to the resolution;
// `painted` (when given) receives the count of figures painted.
int WriteFigurePictures(FrameworkContext** holder, const char* directory, int32_t namedId = -1,
                        const char* name = nullptr, int* painted = nullptr, const PictureSettings& settings = {});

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
