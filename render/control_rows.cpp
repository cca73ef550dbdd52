/*
 * Turns the parts of a control panel into draw calls and hit boxes, row after row.
 * PlaceControlPanel gives the start of the panel; label, slider, button and pop-up rows then take
 * a pointer to the running y and step it on by their own height, while DrawTextFieldRow leaves
 * that step to its caller. Column positions come from ControlColumnX and heights from the metrics
 * in ControlRows. Rows that take `noDraw` fill `out` with the arithmetic used for drawing, so
 * boxes and picture agree.
 */
#include "render/control_rows.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "figures/drawing_callbacks.h"
#include "figures/subplot_record.h"

namespace oxe {
namespace {

constexpr int kCaptionFlags = kControlFontNoStyle;

bool YUp(const ControlRows& r) { return r.device.callbacks->yAxisUp != 0; }
// Rows move towards larger y, or smaller with yAxisUp.
double Down(const ControlRows& r) { return YUp(r) ? -1 : 1; }

double Column(const ControlRows& r, int32_t k) {
  return ControlColumnX(r.x0, r.x1, r.columns, r.tabs, r.tabCount, k);
}

// The top is the smaller y on either kind of device: a row at y 100 with height 20 spans 80 to 100
// with yAxisUp and 100 to 120 otherwise.
void Band(const ControlRows& r, double y, double height, double* top, double* bottom) {
  if (YUp(r)) {
    *top = y - height;
    *bottom = y;
  } else {
    *top = y;
    *bottom = y + height;
  }
}

}  // namespace

// Also works when x1 lies left of x0, since e turns tabs and default step round. Past the last tab
// stop the gap between the last two repeats: tabs 50 and 120 put column 3 at x0 + 120 + 70.
double ControlColumnX(double x0, double x1, int32_t c, const double* tabs, int32_t n, int32_t k) {
  const double e = x1 > x0 ? 1 : -1;
  // Four columns over 600 units are 150 apart; ten would get 60 each, so they take 80 and run past
  // x1. The test on c also keeps a count of 0 out of the division.
  const double step = c > 0 && std::fabs(x1 - x0) > 80.0 * c ? (x1 - x0) / c : 80 * e;
  const double untabbed = x0 + k * step;
  if (tabs == nullptr || n < 1) return untabbed;
  // Column 0 has no entry in tabs; leaving here keeps the index k - 1 from going negative.
  if (k <= 0) return x0;
  double x = 0;
  // A single stop serves as the pitch of the columns, because the extrapolation below needs two
  // stops.
  if (n == 1) x = x0 + tabs[0] * e * k;
  else if (k <= n) x = x0 + tabs[k - 1] * e;
  else x = x0 + (tabs[n - 1] + (tabs[n - 1] - tabs[n - 2]) * (k - n)) * e;
  // A tab stop without a number (in a list read from outside) puts its
  // column where no tabs would: a device only ever gets finite coordinates.
  return std::isfinite(x) ? x : untabbed;
}

void DrawLabelRow(const ControlRows& r, double* y, const char* text, int32_t length, int flags,
                  const uint32_t* color) {
  const double above = ControlAbove(r.metrics, kControlLabel);
  // Signed distance from the row's start to the y at which its controls are drawn; the other rows
  // use the same form.
  const double h = YUp(r) ? -above : above;
  const double row = (above + ControlBelow(r.metrics, kControlLabel)) * Down(r);
  // One closing line feed ends the last row instead of opening an empty one: "a\n" takes one row,
  // "a\n\n" two.
  if (length > 0 && text[length - 1] == '\n') --length;
  int32_t column = 0, at = 0;
  for (;;) {
    int32_t end = at;
    while (end < length && text[end] != '\t' && text[end] != '\n') ++end;
    DrawControlLabel(r.font, r.scale, Column(r, column), *y + h, text + at, end - at, flags, color,
                     r.device);
    // Tested after drawing, so an empty text still takes up one row, and text[end] is not read
    // past the end.
    if (end >= length) break;
    if (text[end] == '\n') {
      *y += row;
      column = 0;
    } else {
      ++column;
    }
    at = end + 1;
  }
  *y += row;
}

// The caption stands in the given column and the track runs between the next two. A negative
// column puts the caption at x0 and stretches the track from column 1 to x1.
void DrawSliderRow(const ControlRows& r, double* y, int32_t column, const double* values,
                   int32_t count, double minimum, double maximum, bool logarithmic,
                   const char* caption, int32_t captionLength, const double* thumbColors,
                   double out[4], bool noDraw) {
  const double* m = r.metrics;
  const double above = std::max(ControlAbove(m, kControlSlider), ControlAbove(m, kControlLabel));
  const double below = std::max(ControlBelow(m, kControlSlider), ControlBelow(m, kControlLabel));
  const double h = YUp(r) ? -above : above;
  const double tx0 = Column(r, std::max(column + 1, 1));
  const double tx1 = column < 0 ? r.x1 : Column(r, column + 2);
  const double length = tx1 - tx0 - ControlWidth(m, kControlSlider);
  SliderTrackExtent(r.scale, tx0, length, &out[0], &out[1], r.device);
  out[2] = *y + h;
  out[3] = std::max(above, below);

  // At most 10 thumbs; a thumb whose place is not a number is left out, so
  // that devices only ever get finite coordinates.
  double fractions[10];
  uint32_t colors[10];
  int32_t shown = 0;
  for (int32_t k = 0; k < count && shown < 10; ++k) {
    const double v = values[k];
    // With limits 1 and 100 a value of 10 lies at 0.5 logarithmically and at 9/99 linearly. Equal
    // limits, or a logarithm of zero or a negative ratio, give a fraction that is not finite, and
    // the next line drops that thumb.
    const double f = logarithmic ? std::log(v / minimum) / std::log(maximum / minimum)
                                 : (v - minimum) / (maximum - minimum);
    if (!std::isfinite(f) || !std::isfinite(length * f)) continue;
    fractions[shown] = f;
    // Thumbs that are kept close up, so the colour is looked up by k, not by shown, to stay with
    // its value.
    const double c = thumbColors[k];
    // NaN and numbers outside the range of uint32_t must not reach the cast, whose result would be
    // undefined; they become colour 1.
    colors[shown] = c >= 0 && c <= 4294967295.0 ? static_cast<uint32_t>(c) : 1;
    ++shown;
  }
  // Only drawing is skipped: y still advances below, so rows placed after this one keep their
  // position.
  if (!noDraw) {
    const double cx = column < 1 ? r.x0 : Column(r, column);
    DrawControlLabel(r.font, r.scale, cx, *y + h, caption, captionLength, kCaptionFlags, nullptr,
                     r.device);
    // The bound keeps the cast to int within range.
    if (std::isfinite(length) && std::fabs(length) < 1e9)
      DrawSliderControl(r.scale, colors, tx0, *y + h, static_cast<int>(length), false,
                        shown > 1, fractions, shown, r.device);
  }
  *y += (above + below) * Down(r);
}

// Piece 0 of the text is the caption at x0, and piece k is item k in column k. For push and radio
// buttons value and pressed are item numbers from 1, so 0 selects none; for check boxes they are
// bit sets.
void DrawButtonRow(const ControlRows& r, double* y, char kind, int32_t value, int32_t pressed,
                   const char* text, int32_t length, const uint32_t* color, double out[3],
                   bool noDraw) {
  const double* m = r.metrics;
  const int k = kind == 'b' ? kControlPushButton
                : kind == 'c' ? kControlCheckBox
                              : kControlRadioButton;
  const double above = std::max(ControlAbove(m, kControlLabel), ControlAbove(m, k));
  const double below = std::max(ControlBelow(m, kControlLabel), ControlBelow(m, k));
  const double h = YUp(r) ? -above : above;
  int32_t piece = 0, at = 0;
  // The <= lets an empty last piece count: "Size\t" has length 5, and at = 5 still yields an empty
  // item 1.
  while (at <= length) {
    int32_t end = at;
    while (end < length && text[end] != '\t') ++end;
    const char* item = text + at;
    const int32_t itemLength = end - at;
    if (piece == 0) {
      if (!noDraw)
        DrawControlLabel(r.font, r.scale, r.x0, *y + h, item, itemLength, kCaptionFlags, nullptr,
                         r.device);
    } else {
      // The band is the same for each item of the row. A text without tabs has no items and leaves
      // out untouched.
      out[0] = r.columns;
      Band(r, *y, above + below, &out[1], &out[2]);
      if (noDraw) return;
      const double x = Column(r, piece);
      if (kind == 'b') {
        DrawPushButton(r.font, r.scale, color, x, *y + h, value == piece || pressed == piece, item,
                       itemLength, r.device);
      } else {
        int state = 0;
        if (kind == 'c') {
          // Item 1 is bit 0, so value 5 checks items 1 and 3. Items past 32 get no bit, as a shift
          // by 32 or more is undefined.
          const uint32_t bit = piece <= 32 ? 1u << (piece - 1) : 0;
          state = (static_cast<uint32_t>(pressed) & bit) ? 2
                  : (static_cast<uint32_t>(value) & bit) ? 1
                                                         : 0;
          DrawCheckBox(r.scale, color, x, *y + h, state, r.device);
        } else {
          state = pressed == piece ? 2 : value == piece ? 1 : 0;
          DrawRadioButton(r.scale, color, x, *y + h, state, r.device);
        }
        DrawControlLabel(r.font, r.scale, x + ControlWidth(m, k), *y + h, item, itemLength,
                         kCaptionFlags, nullptr, r.device);
      }
    }
    ++piece;
    at = end + 1;
  }
  *y += (above + below) * Down(r);
}

void DrawPopupRow(const ControlRows& r, double* y, double menuX, const char* caption,
                  int32_t captionLength, const char* items, int32_t itemsLength, int32_t chosen,
                  int32_t open, const uint32_t* color, double charWidth, double out[4]) {
  const double* m = r.metrics;
  const ControlDevice& d = r.device;
  // The widest item and the chosen one.
  double widest = 0;
  const char* chosenText = nullptr;
  int32_t chosenLength = 0;
  SetControlFont(r.font, nullptr, d);
  // Items count from 0 here, unlike button items, and a closing NUL adds none: "a\0b\0" holds two.
  for (int32_t at = 0, j = 0; at < itemsLength; ++j) {
    int32_t end = at;
    while (end < itemsLength && items[end] != 0) ++end;
    double w = 0, hh = 0;
    // Without a textExtent callback the width is estimated from the number of bytes.
    if (d.callbacks->textExtent) MeasureControlText(items + at, end - at, &w, &hh, d);
    else w = (end - at) * charWidth;
    widest = std::max(widest, w);
    if (j == chosen) {
      chosenText = items + at;
      chosenLength = end - at;
    }
    at = end + 1;
  }
  const double above = ControlAbove(m, kControlPopupMenu);
  const double below = ControlBelow(m, kControlPopupMenu);
  const double h = YUp(r) ? -above : above;
  DrawControlLabel(r.font, r.scale, r.x0, *y + h, caption, captionLength, kCaptionFlags, nullptr,
                   d);
  // A chosen index that matches no item has left chosenText null, and the menu shows an empty
  // text.
  DrawPopupMenuControl(r.font, r.scale, color, menuX, *y + h, chosenText ? chosenText : "",
                       chosenLength, widest + 1, d);
  if (open >= 0) {
    DrawPopupList(r.scale, menuX, *y + h, items, itemsLength, 0, chosen, open, &out[0], &out[1],
                  &out[2], &out[3], d);
    return;
  }
  out[0] = menuX;
  out[1] = menuX + widest + ControlWidth(m, kControlPopupMenu);
  Band(r, *y, above + below, &out[2], &out[3]);
  *y += (above + below) * Down(r);
}

// y comes by value, so calls with different columns can share a row.
void DrawTextFieldRow(const ControlRows& r, double y, int32_t column, const char* text,
                      int32_t length, int32_t selectionStart, int32_t selectionEnd, double out[4],
                      bool noDraw) {
  const double* m = r.metrics;
  const double above = ControlAbove(m, kControlTextField);
  const double below = ControlBelow(m, kControlTextField);
  const double h = YUp(r) ? -above : above;
  const double cx = Column(r, column);
  const double fx0 = Column(r, column + 1), fx1 = Column(r, column + 2);
  out[0] = fx0;
  out[1] = fx1;
  Band(r, y, above + below, &out[2], &out[3]);
  if (noDraw || !r.device.callbacks->text) return;
  // For "Name", NUL, "abc" (length 8) the caption has 4 bytes and rest is 3. Without a NUL the
  // whole text is the caption and the value is empty; a second NUL ends the value early.
  const auto* nul = static_cast<const char*>(std::memchr(text, 0, static_cast<size_t>(length)));
  const int32_t captionLength = nul ? static_cast<int32_t>(nul - text) : length;
  const char* value = nul ? nul + 1 : text + length;
  const int32_t rest = length - (nul ? captionLength + 1 : captionLength);
  const auto* valueEnd = static_cast<const char*>(std::memchr(value, 0, static_cast<size_t>(rest)));
  const int32_t valueLength = valueEnd ? static_cast<int32_t>(valueEnd - value) : rest;
  DrawControlLabel(r.font, r.scale, cx, y + h, text, captionLength, kCaptionFlags, nullptr,
                   r.device);
  const double width = std::max(10.0, fx1 - fx0 - ControlWidth(m, kControlTextField));
  DrawTextField(r.font, r.scale, nullptr, fx0, y + h, value, valueLength, width, 'r',
                selectionStart, std::min(selectionEnd, valueLength), r.device);
}

// In a plot from y 100 to 500 a panel of 200 starts at 200. One of 600 would start at 0, outside
// the plot, so it gets the scroll maximum 600 - 400 = 200 and starts at 100 - offset.
void PlaceControlPanel(bool vertical, SubplotRecord* s, double total, double* start) {
  const double* p = s->plotArea;
  const double d = vertical || p[2] <= p[3] ? 1 : -1;
  double at = vertical ? p[0] + ((p[1] - p[0]) - total) / 2 : (p[2] + p[3]) / 2 - d * total / 2;
  const bool fits = vertical ? at >= p[0] : d > 0 ? at >= p[2] : at <= p[2];
  const int axis = vertical ? AxisX : AxisY;
  double& offset = vertical ? s->xOffset : s->yOffset;
  if (fits) {
    s->axisState[axis] = 0;
  } else {
    // The offset is reset only on the change from state 0; later calls keep the position scrolled
    // to.
    if (s->axisState[axis] == 0) {
      s->axisState[axis] = 2;
      offset = 0;
    }
    s->currentMax[axis] = vertical ? 2 * std::fabs(p[0] - at) : total - std::fabs(p[2] - p[3]);
    // A panel that has shrunk since the last call must not stay scrolled beyond its new end.
    if (s->currentMax[axis] < offset) offset = s->currentMax[axis];
    at = vertical ? p[0] - offset : p[2] - d * offset;
  }
  *start = at;
}

}  // namespace oxe
