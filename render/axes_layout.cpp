#include "render/axes_layout.h"

#include <cmath>

#include "figures/drawing_callbacks.h"
#include "figures/subplot_record.h"
#include "figures/subplot_scale.h"
#include "render/axes.h"
#include "render/axis_decoration.h"

namespace oxe {

namespace {

// Each layout can change the labels (fewer ticks, other digits): a few
// rounds settle it.
constexpr int kFitRounds = 3;
// The x and y tick bits of the option word, without which the axes write
// no text.
constexpr uint32_t kXYTickBits = 0x2 | 0x40;
// Text reaching less than this (window units) beyond its room has room.
constexpr double kSettled = 0.01;
// The part of the subplot's width and height the plot area keeps at least.
constexpr double kLeast = 0.3;

// The union of the boxes of every text the axes draw.
struct TextBounds {
  const DrawingCallbacks* device;
  void* user;
  double left = INFINITY, right = -INFINITY, low = INFINITY, high = -INFINITY;
};

void NoLine(const double*, const double*, int, const StyleRecord*, void*) {}

void MeasureText(double x, double y, const char* text, int length, int flags, const uint32_t*,
                 void* user) {
  TextBounds& b = *static_cast<TextBounds*>(user);
  double width = 0, height = 0;
  b.device->textExtent(text, length, &width, &height, nullptr, nullptr, b.user);
  const double left = (flags & 1) ? x : (flags & 2) ? x - width : x - width / 2;
  // "Top" is the smaller y unless the device's y grows upwards.
  const double down = b.device->yAxisUp ? -height : height;
  double a = y - down / 2, c = y + down / 2;
  if (flags & 4) {
    a = y;
    c = y + down;
  } else if (flags & 8) {
    a = y - down;
    c = y;
  }
  b.left = std::fmin(b.left, left);
  b.right = std::fmax(b.right, left + width);
  b.low = std::fmin(b.low, std::fmin(a, c));
  b.high = std::fmax(b.high, std::fmax(a, c));
}

void ForwardExtent(const char* text, int length, double* width, double* height, double* descent,
                   double* axisHeight, void* user) {
  const TextBounds& b = *static_cast<const TextBounds*>(user);
  b.device->textExtent(text, length, width, height, descent, axisHeight, b.user);
}

void ForwardFont(const char* name, double size, int style, const uint32_t* color, void* user) {
  const TextBounds& b = *static_cast<const TextBounds*>(user);
  if (b.device->font) b.device->font(name, size, style, color, b.user);
}

TextBounds MeasureAxes(SubplotRecord* s, const FontRecord* labelFont, const char* const* formats,
                       const int* formatLengths, const DrawingCallbacks* cb, void* user) {
  DrawingCallbacks measuring = *cb;
  measuring.clipRect = nullptr;
  measuring.endClip = nullptr;
  measuring.polyline = NoLine;
  measuring.ellipse = nullptr;
  measuring.text = MeasureText;
  measuring.textExtent = ForwardExtent;
  measuring.font = ForwardFont;
  measuring.focusRect = nullptr;
  measuring.image = nullptr;
  TextBounds bounds{cb, user};
  DrawAxes(s, nullptr, labelFont, formats, formatLengths, &measuring, &bounds);
  return bounds;
}

}  // namespace

void FitPlotAreaToAxes(SubplotRecord* s, const FontRecord* labelFont, const char* const* formats,
                       const int* formatLengths, const DrawingCallbacks* cb, void* user) {
  if (!(s->optionWord & OptionMargin) || !cb->textExtent || !cb->polyline) return;
  // Axes without ticks write no labels and no titles: nothing to measure.
  if (!(s->optionWord & kXYTickBits) && !s->polar) return;
  const double* rect = s->subplotRect;
  const double cw = std::fabs(s->charWidth);
  const double titleLine = std::fabs(s->titleLineHeight), labelLine = std::fabs(s->labelLineHeight);
  if (!(cw > 0 && titleLine > 0 && labelLine > 0)) return;
  // Grown from the margins the plot area has now, which an earlier layout
  // may have grown already: text that fits then changes nothing.
  const double* area = s->plotArea;
  const double stored[4] = {s->margins[0], s->margins[1], s->margins[2], s->margins[3]};
  double grown[4] = {(area[0] - rect[0]) / cw, (rect[1] - area[1]) / cw,
                     (area[2] - rect[2]) / s->titleLineHeight,
                     (rect[3] - area[3]) / s->labelLineHeight};
  // With two y axes one margin serves both sides.
  if (s->altYAxisShown) grown[0] = std::fmax(grown[0], grown[1]);
  const double gap = kTextInset * cw;
  const bool titleSideLow = rect[2] < rect[3];
  const double rectLow = std::fmin(rect[2], rect[3]), rectHigh = std::fmax(rect[2], rect[3]);
  for (int round = 0; round < kFitRounds; ++round) {
    const TextBounds b = MeasureAxes(s, labelFont, formats, formatLengths, cb, user);
    if (!(b.left <= b.right)) break;  // no text
    const double left = rect[0] + gap - b.left, right = b.right - (rect[1] - gap);
    const double low = rectLow + gap - b.low, high = b.high - (rectHigh - gap);
    const double titleSide = titleSideLow ? low : high, labelSide = titleSideLow ? high : low;
    bool grows = false;
    auto grow = [&](int margin, double beyond, double unit) {
      if (!(beyond > kSettled) || !std::isfinite(beyond)) return;
      grown[margin] += beyond / unit;
      grows = true;
    };
    if (s->altYAxisShown) {
      grow(0, std::fmax(left, right), cw);
    } else {
      grow(0, left, cw);
      grow(1, right, cw);
    }
    grow(2, titleSide, titleLine);
    grow(3, labelSide, labelLine);
    if (!grows) break;
    // Text too large for its subplot: a plot squeezed to a sliver would
    // show nothing better, so the text is left to the clip.
    const double rightMargin = s->altYAxisShown ? grown[0] : grown[1];
    const bool room =
        (rect[1] - rect[0]) - cw * (grown[0] + rightMargin) >= kLeast * (rect[1] - rect[0]) &&
        std::fabs(rect[3] - rect[2]) - titleLine * grown[2] - labelLine * grown[3] >=
            kLeast * std::fabs(rect[3] - rect[2]);
    if (!room) break;
    for (int i = 0; i < 4; ++i) s->margins[i] = grown[i];
    SetSubplotViewport(s, rect[0], rect[1], rect[2], rect[3]);
    for (int i = 0; i < 4; ++i) s->margins[i] = stored[i];
  }
}

}  // namespace oxe
