// The shell's drawing callbacks, written once on QPainter: every slot takes
// a PainterDevice as its user value. Coordinates are device pixels, truncated
// toward zero; rectangles exclude their right and bottom edges.
#pragma once

#include <cstdint>

#include "figures/drawing_callbacks.h"

namespace oxe::shell {

// Screen and printer records; both share the slots below. The screen
// record's metrics are rewritten while the view paints.
extern DrawingCallbacks ScreenDrawingCallbacks;
extern const DrawingCallbacks PrinterDrawingCallbacks;

void PainterClipRect(double x0, double x1, double y0, double y1, void* user);
void PainterEndClip(void* user);
void PainterPolyline(const double* x, const double* y, int n, const StyleRecord* style, void* user);
void PainterEllipse(double cx, double cy, double rx, double ry, const StyleRecord* style, void* user);
void PainterText(double x, double y, const char* text, int length, int flags, const uint32_t* color,
             void* user);
void PainterTextExtent(const char* text, int length, double* width, double* height, double* descent,
                   double* axisHeight, void* user);
void PainterFont(const char* name, double size, int style, const uint32_t* color, void* user);
void PainterFocusRect(double x0, double y0, double x1, double y1, void* user);
void PainterImage(double x, double y, int columns, int rows, int pixelWidth, int pixelHeight,
              const uint8_t* red, const uint8_t* green, const uint8_t* blue, void* user);
void PainterResolutionFactors(double* xFactor, double* yFactor, void* user);

}  // namespace oxe::shell
