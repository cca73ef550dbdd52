// The decoration of a 2-D subplot drawn after its objects: frame edges,
// minor and major ticks, tick labels and axis titles of the x axis and of
// the main and alternate y axes (linear, logarithmic or in decibels), the
// labels of a polar plot, and the ticks of a ticks object at positions of its
// own. Every line is drawn with the frame style, every label in the label
// font; both are drawn through the drawing callbacks and draw nothing
// without a polyline slot.
#pragma once

namespace oxe {

struct DrawingCallbacks;
struct FontRecord;
struct StyleRecord;
struct SubplotRecord;

// formats and formatLengths: the tick format of x, y and the third axis (a
// null text or a null array: none), printf-like texts whose conversions take
// the tick value. The subplot's range and transform bytes of the alternate y
// are switched while each y axis is drawn and are as on entry on return.
void DrawAxes(SubplotRecord* s, const StyleRecord* frame, const FontRecord* labelFont,
              const char* const* formats, const int* formatLengths,
              const DrawingCallbacks* callbacks, void* user);

// axis 0 is x, 1 is y (the alternate y while the subplot's transforms use
// it); other axes draw nothing. Majors carry labels, one line of `labels`
// each ("\n" between lines, repeated from the first after the last); minors
// carry none. Only positions strictly inside the axis's visible range are
// drawn, but every major position takes its line.
void DrawCustomTicks(const SubplotRecord* s, const StyleRecord* frame, const FontRecord* labelFont,
                     int axis, int majorCount, const double* majors, int minorCount,
                     const double* minors, int labelLength, const char* labels,
                     const DrawingCallbacks* callbacks, void* user);

}  // namespace oxe
