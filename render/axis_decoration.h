// Pieces shared by the axes and the custom ticks: tick segments at the plot
// edges, the room axis titles take, the y title with its decibel mark, and
// tick label text.
#pragma once

#include "figures/subplot_record.h"

namespace oxe {

struct DrawingCallbacks;
struct StyleRecord;

// Label text of one tick value goes into a buffer of this size.
inline constexpr int kTickLabelBuffer = 20;
// The axes' text keeps this many character widths inside its subplot.
inline constexpr double kTextInset = 0.5;

struct AxisTitle {
  const char* text;
  int length;
};

// A title of a single blank: a y axis in decibels shows its "[dB]" on the
// title's own line.
bool IsLoneBlank(AxisTitle title);

// The three titles (x, y, third) of a subplot.
void ReadAxisTitles(const SubplotRecord* s, AxisTitle titles[3]);

// A segment at window x from each horizontal edge into the plot area.
void DrawXTickSegments(const SubplotRecord* s, double x, double length, const StyleRecord* style,
                       const DrawingCallbacks* callbacks, void* user);
// A segment at window y from the left edge (left) and from the right edge
// (right) into the plot area.
void DrawYTickSegments(const SubplotRecord* s, double y, double length, bool left, bool right,
                       const StyleRecord* style, const DrawingCallbacks* callbacks, void* user);

// Room the x title takes from the right end of the axis: 0 without a title.
double XTitleWidth(const SubplotRecord* s, AxisTitle title, const DrawingCallbacks* callbacks,
                   void* user);
// Room the y title (with its decibel mark) takes from the top of the axis: 0
// without a title on an axis not in decibels. blankTakesOneLine: a title of
// exactly " " is measured as one line even in decibels.
double YTitleHeight(const SubplotRecord* s, AxisTitle title, bool decibel, bool blankTakesOneLine,
                    const DrawingCallbacks* callbacks, void* user);

void DrawXTitle(const SubplotRecord* s, AxisTitle title, const DrawingCallbacks* callbacks,
                void* user);
// The main y title right-aligned left of the plot, the alternate one
// left-aligned right of it; "[dB]" follows on an axis in decibels, on the
// title's line when the title is a lone blank, else one line lower.
void DrawYTitle(const SubplotRecord* s, AxisTitle title, bool alternate, bool decibel,
                const DrawingCallbacks* callbacks, void* user);

// The label of tick value v: through the axis's format when it has one,
// else in the system's compact notation with `precision` digits. Returns the
// length written into buffer (kTickLabelBuffer bytes).
int FormatTickLabel(double v, const char* format, int formatLength, int precision, char* buffer);

// The window coordinate of one value on x, or on the y axis the transforms
// currently use.
double WindowXOf(const SubplotRecord* s, double x);
double WindowYOf(const SubplotRecord* s, double y);

}  // namespace oxe
