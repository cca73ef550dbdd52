/*
 * Draws the frame, ticks, labels and titles of one subplot through the caller's drawing callbacks.
 * DrawAxes packs the shared inputs into an AxesPass, draws the frame, and then either labels a
 * polar radius or draws the x axis and one or two y axes. Each axis first reserves room for its
 * title, computes its tick positions, draws the tick segments, and gathers its labels in a
 * LabelRun that is formatted as a whole before anything is written. Tick values are data values
 * times the axis's tick value factor, so they are divided by it again before they become window
 * positions. While the y axes are drawn, DrawAxes changes two selector bytes in the subplot record
 * and then puts them back.
 */
#include "render/axes.h"

#include <cmath>
#include <initializer_list>

#include "figures/drawing_callbacks.h"
#include "figures/styles.h"
#include "figures/subplot_transforms.h"
#include "render/axis_decoration.h"
#include "render/axis_ticks.h"
#include "render/tick_labels.h"

namespace oxe {

namespace {

constexpr uint32_t kFrameHorizontal = 0x1, kXLabels = 0x8;
constexpr uint32_t kFrameVertical = 0x20, kYLabels = 0x100;

// What every part of one DrawAxes call reads.
struct AxesPass {
  // Not const in effect: DrawAxes changes the alternate-y bytes of this same record between two
  // DrawYAxis calls, so nothing derived from them may be cached here.
  SubplotRecord* s;
  const StyleRecord* frame;
  const DrawingCallbacks* cb;
  void* user;
  bool margin;  // tick labels and titles only with it
  bool text;    // the Text slot
  // Index 0 is x and 1 is y; a null entry selects the automatic notation. A length of -1 means the
  // caller gave no lengths.
  const char* format[2];
  int formatLength[2];
};

// A label value that repeated additions left a hair away from 0 prints as 0.
double SnapToZero(double v, double step) { return std::fabs(v / step) < 0.01 ? 0 : v; }

// axis < 0: the compact notation whatever the formats (polar labels).
void DrawLabel(const AxesPass& p, double x, double y, int flags, double v, int axis,
               int precision) {
  char buffer[kTickLabelBuffer];
  const char* format = axis >= 0 ? p.format[axis] : nullptr;
  const int n = FormatTickLabel(v, format, axis >= 0 ? p.formatLength[axis] : 0, precision, buffer);
  // The text slot isn't tested here: DrawAxes enters the polar labels only when it is present.
  p.cb->text(x, y, buffer, n, flags, nullptr, p.user);
}

// The labels of one axis, gathered before any is written so that they
// share one notation.
struct LabelRun {
  // Parallel arrays: entry i of each describes the same label, with its value in tick units and
  // its position in window units.
  double value[kMaxAxisLabels];
  double x[kMaxAxisLabels];
  double y[kMaxAxisLabels];
  int count = 0;
  void Add(double v, double wx, double wy) {
    // Labels past the fixed capacity are dropped, which also keeps the index within the equally
    // sized arrays of LabelTexts.
    if (count == kMaxAxisLabels) return;
    value[count] = v;
    x[count] = wx;
    y[count] = wy;
    ++count;
  }
};

// Without a textExtent callback each text counts as having no width, so the spacing tests in
// DrawXLabels see just the one-character gap.
double TextWidth(const AxesPass& p, const char* text, int n) {
  if (!p.cb->textExtent) return 0;
  double width = 0;
  p.cb->textExtent(text, n, &width, nullptr, nullptr, nullptr, p.user);
  return width;
}

// The texts of a run: through the axis's format when it has one, else in
// the axis's own notation (resolution: the label step of a linear axis, 0
// on a logarithmic one), whose offset the caller writes once.
struct LabelTexts {
  char text[kMaxAxisLabels][kTickLabelBuffer];
  int length[kMaxAxisLabels];
  AxisLabelStyle style;
};

void FormatLabels(const AxesPass& p, const LabelRun& run, int axis, double resolution,
                  int precision, LabelTexts* out) {
  const bool formatted = p.format[axis] != nullptr;
  // Reset first, because the callers' LabelTexts outlive the call and would otherwise keep the
  // notation and offset of an axis drawn earlier.
  out->style = AxisLabelStyle{};
  // The notation depends on the whole run, so it must be chosen before the first label is
  // formatted.
  if (!formatted) out->style = ChooseAxisLabelStyle(run.value, run.count, resolution, precision);
  for (int i = 0; i < run.count; ++i) {
    out->length[i] = formatted ? FormatTickLabel(run.value[i], p.format[axis],
                                                 p.formatLength[axis], precision, out->text[i])
                               : FormatAxisLabel(run.value[i], out->style, out->text[i]);
  }
}

// The offset of an axis's labels, written once at (x, y) with the flags.
void DrawLabelOffset(const AxesPass& p, const AxisLabelStyle& style, double x, double y,
                     int flags) {
  char buffer[kTickLabelBuffer];
  const int n = FormatAxisOffset(style, buffer);
  if (n > 0) p.cb->text(x, y, buffer, n, flags, nullptr, p.user);
}

void DrawFrame(const AxesPass& p) {
  const double x0 = p.s->plotArea[0], x1 = p.s->plotArea[1];
  const double y0 = p.s->plotArea[2], y1 = p.s->plotArea[3];
  const uint32_t options = p.s->optionWord;
  const bool horizontal = options & kFrameHorizontal, vertical = options & kFrameVertical;
  if (horizontal && vertical) {
    // The fifth point repeats the first to close the rectangle in one stroke.
    const double x[5] = {x0, x1, x1, x0, x0}, y[5] = {y1, y1, y0, y0, y1};
    p.cb->polyline(x, y, 5, p.frame, p.user);
    return;
  }
  auto edge = [&](double xa, double ya, double xb, double yb) {
    const double x[2] = {xa, xb}, y[2] = {ya, yb};
    p.cb->polyline(x, y, 2, p.frame, p.user);
  };
  // With one option set only two opposite edges are drawn; with neither there is no frame at all.
  if (horizontal) {
    edge(x0, y1, x1, y1);
    edge(x0, y0, x1, y0);
  } else if (vertical) {
    edge(x0, y0, x0, y1);
    edge(x1, y0, x1, y1);
  }
}

// Labels along one radius only: the positive x axis, else the positive y.
void DrawPolarLabels(const AxesPass& p, double xmin, double xmax, double ymin, double ymax) {
  const SubplotRecord* s = p.s;
  const uint32_t options = s->optionWord;
  const double fx = s->tickValueFactors[0], fy = s->tickValueFactors[1];
  const double cw = s->charWidth, ch = s->labelLineHeight, minpx = s->minTickSpacing;
  double tick, tickStep, major, majorStep, label, labelStep;
  // The x axis qualifies when its range crosses zero and either reaches further than the y range
  // on the positive side or the y range doesn't cross zero.
  if ((options & kXLabels) && p.margin && xmin * xmax < 0 && (xmax > ymax || ymin * ymax > 0)) {
    const double top = fx * xmax;
    // The spacings are window distances turned into tick units: with fx = 1, a character 8 wide
    // and an xFactor of 50, six characters come to 48 / 50 = 0.96. The range starts at 0, so only
    // the positive radius is labelled.
    if (!ComputeLinearTicks(0, top, top, fx * minpx / std::fabs(s->xFactor),
                            fx * 6 * cw / std::fabs(s->xFactor), &tick, &tickStep, &major,
                            &majorStep, &label, &labelStep)) {
      return;
    }
    const double y = s->plotArea[3] + 0.15 * ch;
    WalkTicks(label, labelStep, top, [&](double v) {
      // With a step of 0.1 a leftover of 3e-17 counts as 0, and the label is placed at the snapped
      // value too.
      v = SnapToZero(v, labelStep);
      DrawLabel(p, WindowXOf(s, v / fx), y, 4, v, -1, 3);
    });
  } else if ((options & kYLabels) && p.margin && ymin * ymax < 0) {
    const double top = fy * ymax;
    // Labels along y are kept apart by two line heights rather than by six character widths.
    if (!ComputeLinearTicks(0, top, top, fy * minpx / std::fabs(s->yFactor),
                            fy * 2 * std::fabs(ch / s->yFactor), &tick, &tickStep, &major,
                            &majorStep, &label, &labelStep)) {
      return;
    }
    const double x = s->plotArea[0] - 0.5 * cw;
    WalkTicks(label, labelStep, top, [&](double v) {
      v = SnapToZero(v, labelStep);
      DrawLabel(p, x, WindowYOf(s, v / fy), 2, v, -1, 1);
    });
  }
}

// The x labels of a run: on a linear axis (resolution, the label step, not
// 0) only every k-th one (k of 1, 2, 5, 10) when the widest label and a
// character's gap would not fit between neighbours; none that would reach
// the title, whose room from the right end is titleRoom (its width and a
// character). The offset, if any, goes one line below the labels at the
// right end.
void DrawXLabels(const AxesPass& p, const LabelRun& run, double resolution, double titleRoom) {
  // An empty run has no run.y[0] to place the offset by.
  if (run.count == 0) return;
  const SubplotRecord* s = p.s;
  const double cw = s->charWidth;
  // One table per thread, kept out of the stack frame and overwritten by each call; nothing may
  // hold on to its texts after the return.
  static thread_local LabelTexts texts;
  FormatLabels(p, run, 0, resolution, 3, &texts);
  double widest = 0;
  for (int i = 0; i < run.count; ++i)
    widest = std::fmax(widest, TextWidth(p, texts.text[i], texts.length[i]));
  int every = 1;
  if (resolution > 0 && run.count > 1) {
    // The gap between the first two labels stands for all of them, which holds only for the even
    // steps of a linear axis.
    const double apart = std::fabs(run.x[1] - run.x[0]);
    for (int k : {1, 2, 5, 10}) {
      // With labels 20 apart, the widest 34 and a character of 8, 42 are needed: 1 gives 20, 2
      // gives 40 and 5 gives 100, so every fifth label stays. If even 10 doesn't fit, 10 is used.
      every = k;
      if (k * apart >= widest + cw) break;
    }
  }
  // The title room includes one character of gap; labels may use half of it. Without a title the
  // limit is infinite and rejects nothing.
  const double titleLeft = titleRoom > 0 ? s->plotArea[1] - titleRoom + 0.5 * cw : INFINITY;
  // A label at either end of the axis moves inwards rather than out of the
  // subplot, so that the plot keeps its width.
  const double leftmost = s->subplotRect[0] + kTextInset * cw;
  const double rightmost = s->subplotRect[1] - kTextInset * cw;
  for (int i = 0; i < run.count; ++i) {
    // Counts in whole steps from zero, not from the first label, so the survivors are multiples of
    // the wider step: a step of 0.2 with every fifth kept leaves 0, 1, 2. The division is by a
    // nonzero step, since every exceeds 1 only on a linear axis.
    if (every > 1 && std::llround(run.value[i] / resolution) % every != 0) continue;
    const double half = TextWidth(p, texts.text[i], texts.length[i]) / 2;
    // Tested at the label's own position, before the inward shift below.
    if (run.x[i] + half > titleLeft) continue;
    // In a subplot too narrow for the label the left limit wins, because fmax is applied last.
    const double x = std::fmax(leftmost + half, std::fmin(rightmost - half, run.x[i]));
    p.cb->text(x, run.y[i], texts.text[i], texts.length[i], 4, nullptr, p.user);
  }
  DrawLabelOffset(p, texts.style, s->plotArea[1], run.y[0] + s->labelLineHeight, 6);
}

void DrawXAxis(const AxesPass& p, double xmin, double xmax, AxisTitle title) {
  const SubplotRecord* s = p.s;
  const double fx = s->tickValueFactors[0], factor = std::fabs(s->xFactor);
  const double cw = s->charWidth, minpx = s->minTickSpacing;
  const double major = s->majorTickLength, minor = s->minorTickLength;
  const double labelY = s->plotArea[3] + 0.15 * s->labelLineHeight;
  const bool labels = (s->optionWord & kXLabels) && p.margin && p.text;
  const double w = XTitleWidth(s, title, p.cb, p.user);
  LabelRun run;
  double resolution = 0;
  auto tickAt = [&](double length) {
    // The returned lambda copies length, which is a parameter that ends with the outer call; the
    // rest is captured by reference and lives as long as DrawXAxis.
    return [&, length](double v) {
      DrawXTickSegments(s, WindowXOf(s, v / fx), length, p.frame, p.cb, p.user);
    };
  };

  if (!(s->scaleFlags & ScaleLogX)) {
    // The title sits at the right end, so labels stop short of it by its width in data units,
    // while the ticks still run to xmax.
    const double labelLimit = xmax - std::fabs(w / s->xFactor);
    double first, step, firstMajor, majorStep, firstLabel, labelStep;
    // A refusal leaves the axis without ticks, labels or title; only the frame remains.
    if (!ComputeLinearTicks(fx * xmin, fx * xmax, fx * labelLimit, fx * minpx / factor,
                            fx * 6 * cw / factor, &first, &step, &firstMajor, &majorStep,
                            &firstLabel, &labelStep)) {
      return;
    }
    WalkTicks(first, step, fx * xmax, tickAt(minor));
    WalkTicks(firstMajor, majorStep, fx * xmax, tickAt(major));
    if (labels) {
      WalkTicks(firstLabel, labelStep, fx * labelLimit, [&](double v) {
        v = SnapToZero(v, labelStep);
        run.Add(v, WindowXOf(s, v / fx), labelY);
      });
      // In the same units as the gathered values, so that DrawXLabels can divide one by the other.
      resolution = labelStep;
    }
  } else {
    // On a log axis a window distance is a ratio of values: a title 50 wide with an xFactor of 100
    // puts the limit at exp(-0.5) = 0.607 of xmax. The spacings passed below are ratios for the
    // same reason, and so need no fx.
    const double labelLimit = xmax * std::exp(-std::fabs(w / s->xFactor));
    double base;
    const double *ticks, *majors, *labelSequence;
    if (!ComputeLogTicks(fx * xmin, fx * xmax, fx * labelLimit, std::exp(minpx / factor),
                         std::exp(6 * cw / factor), &base, &ticks, &majors, &labelSequence)) {
      return;
    }
    auto shown = [&](double length) {
      return [&, length](double v) {
        // Values of the sequence that fall outside the visible range are skipped here, in data
        // units.
        if (v / fx >= xmin && v / fx <= xmax) tickAt(length)(v);
      };
    };
    WalkLogSequence(base, ticks, fx * xmax, shown(minor));
    WalkLogSequence(base, majors, fx * xmax, shown(major));
    if (labels) {
      WalkLogSequence(base, labelSequence, fx * labelLimit, [&](double v) {
        // The resolution stays 0 on this branch, which turns off the thinning in DrawXLabels.
        if (v / fx >= xmin && v / fx <= labelLimit) run.Add(v, WindowXOf(s, v / fx), labelY);
      });
    }
  }
  if (labels) DrawXLabels(p, run, resolution, w);
  if (p.margin && p.text) DrawXTitle(s, title, p.cb, p.user);
}

// The y labels of a run, at the x and with the flags the run gives. An
// offset goes below the title (titleRoom: the title's height and half a
// line, 0 without one), and labels give it a line of room.
void DrawYLabels(const AxesPass& p, const LabelRun& run, double resolution, int precision,
                 int flags, double titleRoom) {
  if (run.count == 0) return;
  const SubplotRecord* s = p.s;
  const double ch = s->labelLineHeight, line = std::fabs(ch);
  static thread_local LabelTexts texts;
  FormatLabels(p, run, 1, resolution, precision, &texts);
  const double y0 = s->plotArea[2];
  const bool offset = texts.style.hasOffset;
  // How close to the top edge a label may come when an offset is written there. With a line of 12
  // and title room of 30, labels within 42 of the edge are left out and the offset goes at 30 - 6
  // = 24; without a title the limit is 18.
  const double clear = titleRoom > 0 ? titleRoom + line : 1.5 * line;
  for (int i = 0; i < run.count; ++i) {
    if (offset && std::fabs(run.y[i] - y0) < clear) continue;
    p.cb->text(run.x[i], run.y[i], texts.text[i], texts.length[i], flags, nullptr, p.user);
  }
  const double below = titleRoom > 0 ? titleRoom - 0.5 * line : 0;
  // The line height carries a sign, so copysign moves the offset in the direction in which text
  // lines advance.
  DrawLabelOffset(p, texts.style, run.x[0], y0 + std::copysign(below, ch), flags | 4);
}

// One y axis on the transform and range the alternate-y bytes select.
void DrawYAxis(const AxesPass& p, bool alternate, AxisTitle title) {
  const SubplotRecord* s = p.s;
  double ymin, ymax;
  GetVisibleYRange(s, &ymin, &ymax);
  const double fy = s->tickValueFactors[1];
  const double factor = alternate ? s->altYFactor : s->yFactor;
  const double offset = alternate ? s->altYOffset : s->yOffset;
  // Each axis has its own scale bits, and the decibel bit is tested first below, so it wins when
  // both are set.
  const bool decibel = s->scaleFlags & (alternate ? ScaleDbAltY : ScaleDbY);
  const bool logarithmic = s->scaleFlags & (alternate ? ScaleLogAltY : ScaleLogY);
  const double cw = s->charWidth, ch = s->labelLineHeight, minpx = s->minTickSpacing;
  const double major = s->majorTickLength, minor = s->minorTickLength;
  // With two y axes each keeps to its own side.
  const bool left = !s->altYAxisShown || !alternate, right = !s->altYAxisShown || alternate;
  const double labelX = alternate ? s->plotArea[1] + 0.5 * cw : s->plotArea[0] - 0.5 * cw;
  const int labelFlags = alternate ? 1 : 2;
  const bool labels = (s->optionWord & kYLabels) && p.margin && p.text;
  const double h = YTitleHeight(s, title, decibel, false, p.cb, p.user);
  LabelRun run;
  double resolution = 0;
  int precision = 1;
  auto segmentsAt = [&](double length) {
    return [&, length](double windowY) {
      DrawYTickSegments(s, windowY, length, left, right, p.frame, p.cb, p.user);
    };
  };

  if (decibel) {
    // Neither a zero or negative top nor a NaN has a usable logarithm; the axis is then skipped,
    // title included.
    if (!(ymax > 0)) return;
    const double ln10 = std::log(10.0);
    // The tick value factor multiplies the data, so in decibels it becomes the shift g, and in
    // natural logarithms the shift lnf.
    const double g = 20 * std::log10(fy), lnf = std::log(fy);
    // A real title, not just a lone blank, doubles the room kept free for it on a decibel axis.
    const double t = title.length > 0 && !IsLoneBlank(title) ? 1 : 0;
    // The factor applies to natural logarithms, and one decibel is ln(10)/20 of those: a factor of
    // 100 gives about 11.5 window units per decibel.
    const double perDb = ln10 * factor / 20;
    const double labelLimit = 20 * std::log10(ymax) - 20 * (1 + t) * std::fabs(h / factor) / ln10;
    double first, step, firstMajor, majorStep, firstLabel, labelStep;
    if (!ComputeLinearTicks(20 * std::log10(ymin) + g, 20 * std::log10(ymax) + g, labelLimit + g,
                            minpx / std::fabs(perDb), 2 * std::fabs(ch / perDb), &first, &step,
                            &firstMajor, &majorStep, &firstLabel, &labelStep)) {
      return;
    }
    const double top = std::log(fy * ymax);
    // Ticks are limited by comparing natural logarithms: 20 dB becomes 2.303, the logarithm of 10.
    // A tick exactly at the top is left out.
    auto below = [&](double v) { return v * ln10 / 20 < top; };
    auto at = [&](double length) {
      return [&, length](double v) { segmentsAt(length)((v * ln10 / 20 - lnf) * factor + offset); };
    };
    WalkTicksWhile(first, step, below, at(minor));
    WalkTicksWhile(firstMajor, majorStep, below, at(major));
    if (labels) {
      WalkTicks(firstLabel, labelStep, labelLimit + g, [&](double v) {
        v = SnapToZero(v, labelStep);
        // The same position as that of the ticks, written with g instead of lnf: g * ln(10)/20
        // equals lnf.
        run.Add(v, labelX, (v - g) * perDb + offset);
      });
      resolution = labelStep;
    }
  } else if (!logarithmic) {
    // Labels end below the title's height, converted to data units; ticks go on to ymax.
    const double labelLimit = ymax - std::fabs(h / factor);
    double first, step, firstMajor, majorStep, firstLabel, labelStep;
    if (!ComputeLinearTicks(fy * ymin, fy * ymax, fy * labelLimit, fy * minpx / std::fabs(factor),
                            fy * 2 * std::fabs(ch / factor), &first, &step, &firstMajor,
                            &majorStep, &firstLabel, &labelStep)) {
      return;
    }
    auto at = [&](double length) {
      return [&, length](double v) { segmentsAt(length)(WindowYOf(s, v / fy)); };
    };
    WalkTicks(first, step, fy * ymax, at(minor));
    WalkTicks(firstMajor, majorStep, fy * ymax, at(major));
    if (labels) {
      WalkTicks(firstLabel, labelStep, fy * labelLimit, [&](double v) {
        v = SnapToZero(v, labelStep);
        run.Add(v, labelX, WindowYOf(s, v / fy));
      });
      resolution = labelStep;
    }
  } else {
    // The title's height becomes a ratio here, as its width does on a logarithmic x axis.
    const double labelLimit = ymax * std::exp(-std::fabs(h / factor));
    double base;
    const double *ticks, *majors, *labelSequence;
    if (!ComputeLogTicks(fy * ymin, fy * ymax, fy * labelLimit, std::exp(minpx / std::fabs(factor)),
                         std::exp(2 * std::fabs(ch / factor)), &base, &ticks, &majors,
                         &labelSequence)) {
      return;
    }
    auto shown = [&](double length) {
      return [&, length](double v) {
        if (v / fy >= ymin && v / fy <= ymax) segmentsAt(length)(WindowYOf(s, v / fy));
      };
    };
    WalkLogSequence(base, ticks, fy * ymax, shown(minor));
    WalkLogSequence(base, majors, fy * ymax, shown(major));
    if (labels) {
      WalkLogSequence(base, labelSequence, fy * labelLimit, [&](double v) {
        if (v / fy >= ymin && v / fy <= labelLimit) run.Add(v, labelX, WindowYOf(s, v / fy));
      });
      // Logarithmic labels ask for more digits than the default of 1, and with resolution 0 their
      // notation is chosen without a step.
      precision = 3;
    }
  }
  if (labels) DrawYLabels(p, run, resolution, precision, labelFlags, h);
  if (p.margin && p.text) DrawYTitle(s, title, alternate, decibel, p.cb, p.user);
}

}  // namespace

void DrawAxes(SubplotRecord* s, const StyleRecord* frame, const FontRecord* labelFont,
              const char* const* formats, const int* formatLengths,
              const DrawingCallbacks* callbacks, void* user) {
  // Lines are the minimum: without a polyline callback nothing is drawn, while a missing text
  // callback only drops the labels and titles.
  if (!callbacks || !callbacks->polyline) return;
  // The font is selected before any text is measured, because the title and label widths decide
  // where the labels stop. A null font leaves the current one in place.
  if (labelFont) SelectTextFont(labelFont, nullptr, callbacks, user);
  AxesPass p{s, frame, callbacks, user, (s->optionWord & OptionMargin) != 0,
             callbacks->text != nullptr, {nullptr, nullptr}, {0, 0}};
  for (int axis = 0; axis < 2; ++axis) {
    if (formats && formats[axis]) {
      p.format[axis] = formats[axis];
      p.formatLength[axis] = formatLengths ? formatLengths[axis] : -1;
    }
  }
  DrawFrame(p);

  double xmin, xmax, ymin, ymax;
  GetVisibleXRange(s, &xmin, &xmax);
  GetVisibleYRange(s, &ymin, &ymax);
  AxisTitle titles[3];
  ReadAxisTitles(s, titles);
  // A polar subplot gets its frame and the labels of one radius; the ticks and titles of the
  // straight axes don't apply.
  if (s->polar) {
    if (p.text) DrawPolarLabels(p, xmin, xmax, ymin, ymax);
    return;
  }
  const uint32_t options = s->optionWord;
  // Custom ticks switch off the whole automatic axis, its labels and title included.
  if ((options & kXTicks) && !(options & kXCustomTicks)) DrawXAxis(p, xmin, xmax, titles[0]);
  if ((options & kYTicks) && !(options & kYCustomTicks)) {
    // Both bytes are saved because the loop overwrites them even when there is only one y axis;
    // that axis is then drawn on the primary range and transform whatever the caller had selected.
    const uint8_t range = s->dataToAltY, transform = s->altYTransform;
    const int axes = s->altYAxisShown ? 2 : 1;
    for (int alternate = 0; alternate < axes; ++alternate) {
      // Must be set before DrawYAxis, which reads its visible range and converts its values
      // through the record. Titles 1 and 2 belong to the primary and the alternate axis.
      s->dataToAltY = s->altYTransform = static_cast<uint8_t>(alternate);
      DrawYAxis(p, alternate != 0, titles[1 + alternate]);
    }
    // Reached after an early return of DrawYAxis too, so the caller gets its selection back.
    s->dataToAltY = range;
    s->altYTransform = transform;
  }
}

}  // namespace oxe
