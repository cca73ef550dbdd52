/*
 * Draws the ticks of one axis at positions the caller supplies, labels them from a
 * newline-separated text and adds the axis title. DrawCustomTicks settles which axis and title are
 * meant and whether text may be drawn, then finds the visible range and draws minor ticks before
 * major ones. Each major tick takes the next line from LabelLines. The polyline callback is
 * required, while the text callback is optional.
 */
#include <cmath>

#include "figures/drawing_callbacks.h"
#include "figures/styles.h"
#include "figures/subplot_transforms.h"
#include "render/axes.h"
#include "render/axis_decoration.h"

namespace oxe {

namespace {

// The lines of a label text in turn, from the first again after the last.
class LabelLines {
 public:
  LabelLines(const char* text, int length) : text_(text), length_(length) {}

  // False when there is no text at all.
  bool Next(const char** line, int* length) {
    if (length_ <= 0) return false;
    if (at_ >= length_) at_ = 0;
    int end = at_;
    while (end < length_ && text_[end] != '\n') ++end;
    *line = text_ + at_;
    *length = end - at_;
    // Steps over the newline. For "a\nb" at_ goes 0, 2, 4, and 4 >= 3 wraps to "a"; a newline at
    // the end adds no empty line, but a doubled one inside does.
    at_ = end + 1;
    return true;
  }

 private:
  const char* text_;
  int length_;
  int at_ = 0;
};

}  // namespace

void DrawCustomTicks(const SubplotRecord* s, const StyleRecord* frame, const FontRecord* labelFont,
                     int axis, int majorCount, const double* majors, int minorCount,
                     const double* minors, int labelLength, const char* labels,
                     const DrawingCallbacks* callbacks, void* user) {
  if (!callbacks || !callbacks->polyline) return;
  if (axis != 0 && axis != 1) return;
  const bool alternate = axis == 1 && s->altYTransform;
  const int titleIndex = alternate ? 2 : axis;
  const bool margin = (s->optionWord & OptionMargin) != 0;
  const bool text = callbacks->text != nullptr;
  if (!text || !margin) {
    // With no length, Next returns false for each major tick, so a null text callback is never
    // reached.
    labelLength = 0;
  } else if (labelFont) {
    SelectTextFont(labelFont, nullptr, callbacks, user);
  }
  AxisTitle titles[3];
  ReadAxisTitles(s, titles);
  const AxisTitle title = titles[titleIndex];
  const bool decibel = s->scaleFlags & (alternate ? ScaleDbAltY : ScaleDbY);

  const double x0 = s->plotArea[0], x1 = s->plotArea[1], y0 = s->plotArea[2], y1 = s->plotArea[3];
  const double cw = s->charWidth, ch = s->labelLineHeight;
  double w = 0, h = 0;
  double lo, hi;
  // The title's size only keeps labels clear of it.
  const bool labelled = labelLength > 0;
  if (axis == 0) {
    if (labelled) w = XTitleWidth(s, title, callbacks, user);
    GetVisibleXRange(s, &lo, &hi);
  } else {
    if (labelled) h = YTitleHeight(s, title, decibel, true, callbacks, user);
    // The range of the axis whose transform places the ticks, not the one
    // the range byte happens to name.
    SubplotRecord view = *s;
    view.dataToAltY = view.altYTransform;
    GetVisibleYRange(&view, &lo, &hi);
  }
  // Ticks go on both sides until the alternate y axis is shown; then each axis keeps its own side.
  const bool left = !s->altYAxisShown || !alternate, right = !s->altYAxisShown || alternate;

  auto tick = [&](double p, double length) {
    if (axis == 0) {
      const double X = WindowXOf(s, p);
      DrawXTickSegments(s, X, length, frame, callbacks, user);
      return X;
    }
    const double Y = WindowYOf(s, p);
    DrawYTickSegments(s, Y, length, left, right, frame, callbacks, user);
    return Y;
  };
  for (int i = 0; i < minorCount; ++i) {
    if (minors[i] > lo && minors[i] < hi) tick(minors[i], s->minorTickLength);
  }
  LabelLines lines(labels, labelLength);
  for (int i = 0; i < majorCount; ++i) {
    const char* line = nullptr;
    int n = 0;
    // Taken before the range test, so a major tick out of view still uses up its line and the
    // later labels stay with their ticks.
    const bool hasLabel = lines.Next(&line, &n);
    if (!(majors[i] > lo && majors[i] < hi)) continue;
    const double at = tick(majors[i], s->majorTickLength);
    if (!hasLabel || n == 0) continue;
    if (axis == 0) {
      // With x1 = 500 and w = 30, labels from 440 on are left out, though their ticks are drawn.
      if (w <= 0 || at < x1 - 2 * w) callbacks->text(at, y1 + 0.15 * ch, line, n, 4, nullptr, user);
      continue;
    }
    // A y label stays clear of the title above the axis.
    const bool clear = h <= 0 || (callbacks->yAxisUp ? at <= y0 - h - 0.5 * ch
                                                     : at >= y0 + h + 0.5 * ch);
    // With y0 = 100, h = 20 and ch = 10, a label needs at >= 125, or at <= 75 when yAxisUp is set.
    if (!clear) continue;
    if (alternate) {
      callbacks->text(x1 + 0.5 * cw, at, line, n, 1, nullptr, user);
    } else {
      callbacks->text(x0 - 0.5 * cw, at, line, n, 2, nullptr, user);
    }
  }
  if (!text || !margin) return;
  if (axis == 0) {
    DrawXTitle(s, title, callbacks, user);
  } else {
    DrawYTitle(s, title, alternate, decibel, callbacks, user);
  }
}

}  // namespace oxe
