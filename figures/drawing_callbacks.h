// The one road from figure code to a drawing device: twelve function slots
// and the device's metrics. Every slot but polyline may be empty and callers
// test each before calling it. Coordinates are doubles in the device's own
// unit (pixels for the shell's devices); x grows to the right and y downwards
// unless yAxisUp is set. Texts are UTF-8 with an explicit byte length.
// Colours are 0xAABBGGRR; devices use the low three bytes. The user value is
// the device's own object, passed unchanged as the last argument.
#pragma once

#include <cstdint>

namespace oxe {

struct StyleRecord;

struct DrawingCallbacks {
  // Saves the clip state, then clips to the rectangle (either order).
  void (*clipRect)(double x0, double x1, double y0, double y1, void* user);
  // Restores the state saved by the matching clipRect.
  void (*endClip)(void* user);
  // Open polyline with the style's line; filled first as a polygon with the
  // fill colour when the style's StyleFill flag is set. Nothing for n < 2.
  void (*polyline)(const double* x, const double* y, int n, const StyleRecord* style, void* user);
  void (*ellipse)(double cx, double cy, double rx, double ry, const StyleRecord* style,
                  void* user);
  void (*unused5)();  // never called
  // Flags: 1 x is the left edge, 2 the right edge, else centred; 4 y is the
  // top edge, 8 the bottom edge, else centred. A null colour takes the one of
  // the last font call, else the device's current text colour.
  void (*text)(double x, double y, const char* text, int length, int flags,
               const uint32_t* color, void* user);
  // Width, line height, descent (<= 0) and axis height; null outputs are skipped.
  void (*textExtent)(const char* text, int length, double* width, double* height,
                     double* descent, double* axisHeight, void* user);
  // Style bits 1 bold, 2 italic, 4 underline. No name (null or empty), size 0
  // and no colour restore the device's initial font.
  void (*font)(const char* name, double size, int style, const uint32_t* color, void* user);
  // Inverting selection rectangle: drawing it twice restores the picture.
  // Corners in the order x0, y0, x1, y1.
  void (*focusRect)(double x0, double y0, double x1, double y1, void* user);
  // columns x rows pixels, each pixelWidth x pixelHeight device pixels, top row
  // first; grey levels from the red plane when green or blue is null.
  void (*image)(double x, double y, int columns, int rows, int pixelWidth, int pixelHeight,
                const uint8_t* red, const uint8_t* green, const uint8_t* blue, void* user);
  // Size of one device pixel in window units.
  void (*resolutionFactors)(double* xFactor, double* yFactor, void* user);
  void (*unused12)();  // never called

  double marginFactors[4];  // left, right (char widths); y0 edge, y1 edge (char heights)
  double sizeFactors[2];    // scale of the plot area as handlers read it
  double layoutUnit[2];     // window units per layout unit, x and y
  double pickDistance;
  uint8_t yAxisUp;
  uint8_t linesOnly;
};

}  // namespace oxe
