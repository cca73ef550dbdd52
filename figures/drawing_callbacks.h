// The one road from figure code to a drawing device: twelve function slots
// and the device's metrics. Every slot but Polyline may be empty and callers
// test each before calling it. Coordinates are doubles in the device's own
// unit (pixels for the shell's devices); x grows to the right and y downwards
// unless YAxisUp is set. Texts are UTF-8 with an explicit byte length.
// Colours are 0xAABBGGRR; devices use the low three bytes. The user value is
// the device's own object, passed unchanged as the last argument.
#pragma once

#include <cstdint>

namespace oxe {

struct StyleRecord;

struct DrawingCallbacks {
  // Saves the clip state, then clips to the rectangle (either order).
  void (*ClipRect)(double x0, double x1, double y0, double y1, void* user);
  // Restores the state saved by the matching ClipRect.
  void (*EndClip)(void* user);
  // Open polyline with the style's line; filled first as a polygon with the
  // fill colour when the style's Fill flag is set. Nothing for n < 2.
  void (*Polyline)(const double* x, const double* y, int n, const StyleRecord* style, void* user);
  void (*Ellipse)(double cx, double cy, double rx, double ry, const StyleRecord* style,
                  void* user);
  void (*Unused5)();  // never called
  // Flags: 1 x is the left edge, 2 the right edge, else centred; 4 y is the
  // top edge, 8 the bottom edge, else centred. A null colour takes the one of
  // the last Font call, else the device's current text colour.
  void (*Text)(double x, double y, const char* text, int length, int flags,
               const uint32_t* color, void* user);
  // Width, line height, descent (<= 0) and axis height; null outputs are skipped.
  void (*TextExtent)(const char* text, int length, double* width, double* height,
                     double* descent, double* axisHeight, void* user);
  // Style bits 1 bold, 2 italic, 4 underline. No name (null or empty), size 0
  // and no colour restore the device's initial font.
  void (*Font)(const char* name, double size, int style, const uint32_t* color, void* user);
  // Inverting selection rectangle: drawing it twice restores the picture.
  // Corners in the order x0, y0, x1, y1.
  void (*FocusRect)(double x0, double y0, double x1, double y1, void* user);
  // columns x rows pixels, each pixelWidth x pixelHeight device pixels, top row
  // first; grey levels from the red plane when green or blue is null.
  void (*Image)(double x, double y, int columns, int rows, int pixelWidth, int pixelHeight,
                const uint8_t* red, const uint8_t* green, const uint8_t* blue, void* user);
  // Size of one device pixel in window units.
  void (*ResolutionFactors)(double* xFactor, double* yFactor, void* user);
  void (*Unused12)();  // never called

  double MarginFactors[4];  // left, right (char widths); y0 edge, y1 edge (char heights)
  double SizeFactors[2];    // scale of the plot area as handlers read it
  double LayoutUnit[2];     // window units per layout unit, x and y
  double PickDistance;
  uint8_t YAxisUp;
  uint8_t LinesOnly;
};

}  // namespace oxe
