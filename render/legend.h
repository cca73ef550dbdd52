// The legend of a subplot: a box in a corner of the plot area, or where the
// user dragged it, holding per entry a small sample of the entry's line,
// marker or fill and the entry's line of text. The box drawn is written back
// into the legend object, where the hit test finds it.
#pragma once

#include <cstdint>

namespace oxe {

struct DrawingCallbacks;
struct FigureStyleTable;
struct SubplotRecord;

// Where a legend of `entries` lines (the first `entries` lines of `text`, a
// missing line taken as empty) goes: its centre and half sizes, and, when
// asked for, the x of the samples, the y of the first row, the step to the
// next row and the side of a sample. False, writing nothing, when the
// legend does not fit the plot area.
bool LayoutLegend(const SubplotRecord* s, int entries, int textLength, const char* text,
                  bool framed, const DrawingCallbacks* callbacks, void* user, double* centreX,
                  double* centreY, double* halfWidth, double* halfHeight, double* sampleX,
                  double* firstRowY, double* rowStep, double* sampleSize);

// Draws the legend and writes its box (half sizes 0 when it does not fit,
// so that the hit test no longer finds a legend the plot cannot show).
// `entryStyles` holds eight style slots per entry. figureStyle may be null.
void DrawLegend(const SubplotRecord* s, int entries, int textLength, const char* text,
                const double* entryStyles, bool framed, const FigureStyleTable* figureStyle,
                double* centreX, double* centreY, double* halfWidth, double* halfHeight,
                const DrawingCallbacks* callbacks, void* user);

}  // namespace oxe
