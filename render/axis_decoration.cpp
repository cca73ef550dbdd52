/*
 * Draws tick segments and axis titles through the device callbacks and works out the room the
 * titles take. Places come from the plot area in window coordinates, with gaps scaled by the label
 * font's character width and line height, so these must be current before a call. The measuring
 * functions ask the optional textExtent callback and estimate from the margins when it is null.
 * The subplot is only read, and no state is kept between calls.
 */
#include "render/axis_decoration.h"

#include <cmath>

#include "base/number_format.h"
#include "figures/drawing_callbacks.h"
#include "figures/subplot_transforms.h"

namespace oxe {

namespace {

void DrawSegment(double xa, double ya, double xb, double yb, const StyleRecord* style,
                 const DrawingCallbacks* callbacks, void* user) {
  // A tick at a value whose window place overflows is not drawn: devices
  // only ever get finite coordinates.
  if (!std::isfinite(xa) || !std::isfinite(ya) || !std::isfinite(xb) || !std::isfinite(yb))
    return;
  // These arrays live only until this function returns, so the callback has to use or copy them
  // during the call.
  const double x[2] = {xa, xb}, y[2] = {ya, yb};
  callbacks->polyline(x, y, 2, style, user);
}

}  // namespace

// The length is tested first, so an empty title's text is not read.
bool IsLoneBlank(AxisTitle title) { return title.length == 1 && title.text[0] == ' '; }

void ReadAxisTitles(const SubplotRecord* s, AxisTitle titles[3]) {
  GetSubplotLabels(s, &titles[0].text, &titles[0].length, &titles[1].text, &titles[1].length,
                   &titles[2].text, &titles[2].length);
}

void DrawXTickSegments(const SubplotRecord* s, double x, double length, const StyleRecord* style,
                       const DrawingCallbacks* callbacks, void* user) {
  // With the edges at 20 and 300 and a length of 5, inward is -5: the ticks run from 300 to 295
  // and from 20 to 25.
  const double y0 = s->plotArea[2], y1 = s->plotArea[3];
  // Into the plot area whichever way the device's y grows.
  const double inward = y0 - y1 < 0 ? -length : length;
  DrawSegment(x, y1, x, y1 + inward, style, callbacks, user);
  DrawSegment(x, y0, x, y0 - inward, style, callbacks, user);
}

void DrawYTickSegments(const SubplotRecord* s, double y, double length, bool left, bool right,
                       const StyleRecord* style, const DrawingCallbacks* callbacks, void* user) {
  const double x0 = s->plotArea[0], x1 = s->plotArea[1];
  if (left) DrawSegment(x0, y, x0 + length, y, style, callbacks, user);
  if (right) DrawSegment(x1, y, x1 - length, y, style, callbacks, user);
}

double XTitleWidth(const SubplotRecord* s, AxisTitle title, const DrawingCallbacks* callbacks,
                   void* user) {
  if (title.length <= 0) return 0;
  if (callbacks->textExtent) {
    double width = 0;
    callbacks->textExtent(title.text, title.length, &width, nullptr, nullptr, nullptr, user);
    return width + s->charWidth;
  }
  // Unmeasured: as wide as the left margin, a cautious guess.
  return (s->plotArea[0] - s->subplotRect[0]) + s->charWidth;
}

double YTitleHeight(const SubplotRecord* s, AxisTitle title, bool decibel, bool blankTakesOneLine,
                    const DrawingCallbacks* callbacks, void* user) {
  const bool hasTitle = title.length > 0;
  if (!hasTitle && !decibel) return 0;
  const double ch = s->labelLineHeight;
  if (callbacks->textExtent) {
    double height = 0;
    callbacks->textExtent(title.text, title.length, nullptr, &height, nullptr, nullptr, user);
    // The flag matches DrawYTitle, which puts the mark on a lone blank's own line. With a measured
    // height of 12 and a line height of 14, a visible title in decibels takes 24 + 7 = 31, a lone
    // blank 12 + 7 = 19.
    const bool twoLines = hasTitle && decibel && !(blankTakesOneLine && IsLoneBlank(title));
    return (twoLines ? 2 * height : height) + 0.5 * std::fabs(ch);
  }
  // Unmeasured: the title band above the plot area, twice with "[dB]".
  const double lines = hasTitle && decibel ? 2 : 1;
  return lines * std::fabs(s->plotArea[2] - s->subplotRect[2]) + 0.5 * ch;
}

void DrawXTitle(const SubplotRecord* s, AxisTitle title, const DrawingCallbacks* callbacks,
                void* user) {
  if (title.length <= 0) return;
  callbacks->text(s->plotArea[1], s->plotArea[3] + 0.15 * s->labelLineHeight, title.text,
                  title.length, 6, nullptr, user);
}

void DrawYTitle(const SubplotRecord* s, AxisTitle title, bool alternate, bool decibel,
                const DrawingCallbacks* callbacks, void* user) {
  if (title.length <= 0) return;
  const double x = alternate ? s->plotArea[1] + 0.5 * s->charWidth
                             : s->plotArea[0] - 0.5 * s->charWidth;
  const int flags = alternate ? 5 : 6;
  const double y0 = s->plotArea[2];
  callbacks->text(x, y0, title.text, title.length, flags, nullptr, user);
  if (!decibel) return;
  // A blank shows nothing on its line, so the mark can share it without overprinting.
  const double y = IsLoneBlank(title) ? y0 : y0 + s->labelLineHeight;
  callbacks->text(x, y, "[dB]", 4, flags, nullptr, user);
}

int FormatTickLabel(double v, const char* format, int formatLength, int precision, char* buffer) {
  int length = 0;
  // Both formatters get the buffer size as their limit, so a caller's buffer must hold at least
  // kTickLabelBuffer bytes.
  if (format) {
    FormatNumberByFormat(buffer, &length, v, format, formatLength, 3, kTickLabelBuffer);
  } else {
    FormatReal(buffer, &length, v, precision, 'K', 0, true, false, false, false, false, false,
               kTickLabelBuffer);
  }
  return length;
}

double WindowXOf(const SubplotRecord* s, double x) {
  double window = 0;
  // The value goes in as an array of one, with null for the axes not wanted.
  DataToWindow(s, &x, nullptr, nullptr, 1, &window, nullptr, nullptr);
  return window;
}

double WindowYOf(const SubplotRecord* s, double y) {
  double window = 0;
  DataToWindow(s, nullptr, &y, nullptr, 1, nullptr, &window, nullptr);
  return window;
}

}  // namespace oxe
