/*
 * Draws the walls, grid, ticks, silhouette, tick labels and titles of a 3-D subplot through the
 * drawing callbacks. Both drawing functions build their own Box from the subplot record:
 * ComputeBoxOutline picks the near and far face of each axis from the camera and projects six
 * corners, then scales and factors are added. Loops over the axes name the current one i and the
 * other two j and k in cyclic order, so one body serves x, y and z. Ticks are chosen in factored
 * values, divided back to data coordinates, and projected to the window last.
 */
#include "render/axes_box.h"

#include <cmath>
#include <cstring>

#include "base/number_format.h"
#include "figures/drawing_callbacks.h"
#include "figures/styles.h"
#include "figures/subplot_record.h"
#include "figures/subplot_scale.h"
#include "figures/subplot_transforms.h"
#include "render/axis_ticks.h"

namespace oxe {
namespace {

// Option word bits indexed by axis; each axis's bits are the previous axis's shifted left by five,
// as 0x2, 0x40, 0x800.
constexpr uint32_t kAxisTickBits[3] = {0x2, 0x40, 0x800};
constexpr uint32_t kAxisGridBits[3] = {0x4, 0x80, 0x1000};
constexpr uint32_t kLabelBits[3] = {0x8, 0x100, 0x2000};

struct Box {
  double lo[3], hi[3], back[3], front[3];
  double outlineX[7], outlineY[7], outlineZ[7];
  // Window units per data unit, measured at the back corner; NaN marks an axis that cannot be
  // measured, and the drawing loops skip it.
  double scale[3];
  // Multiplies data values before ticks are computed; finite and nonzero after MakeBox, because
  // tick positions are divided by it.
  double factor[3];
};

struct Point3 {
  double v[3];
};

void ToWindow(const SubplotRecord* s, const Point3& p, double* x, double* y) {
  double depth = 0;
  ProjectToWindow3D(s, p.v[0], p.v[1], p.v[2], x, y, &depth);
}

// Window units per data unit along axis i at the back corner.
double AxisScale(const SubplotRecord* s, const Box& b, int i) {
  // A millionth of the box edge keeps the measure local, since perspective changes the scale along
  // the axis. An edge of no extent gives 0 / 0, the NaN tested for later.
  const double delta = (b.front[i] - b.back[i]) * 1e-6;
  Point3 p{{b.back[0], b.back[1], b.back[2]}};
  double x0, y0, x1, y1;
  ToWindow(s, p, &x0, &y0);
  p.v[i] += delta;
  ToWindow(s, p, &x1, &y1);
  return std::hypot(x1 - x0, y1 - y0) / std::fabs(delta);
}

Box MakeBox(const SubplotRecord* s) {
  Box b;
  ComputeBoxOutline(s, b.lo, b.hi, b.back, b.front, b.outlineX, b.outlineY, b.outlineZ);
  // AxisScale reads back and front, so the outline must be computed first.
  for (int i = 0; i < 3; ++i) b.scale[i] = AxisScale(s, b, i);
  GetSubplotScaleFactors(s, &b.factor[0], &b.factor[1], &b.factor[2]);
  for (double& f : b.factor)
    if (!(f != 0) || !std::isfinite(f)) f = 1;
  return b;
}

void Segment(const SubplotRecord* s, const Point3& a, const Point3& c, const StyleRecord* style,
             const DrawingCallbacks* cb, void* user) {
  double x[2], y[2];
  ToWindow(s, a, &x[0], &y[0]);
  ToWindow(s, c, &x[1], &y[1]);
  if (!std::isfinite(x[0]) || !std::isfinite(y[0]) || !std::isfinite(x[1]) ||
      !std::isfinite(y[1]))
    return;
  cb->polyline(x, y, 2, style, user);
}

// A point with the given coordinate on axis i, j and k.
Point3 At(int i, double vi, double vj, double vk) {
  // The other two values follow cyclically: for i = 1, vj lands on axis 2 and vk on axis 0.
  Point3 p;
  p.v[i] = vi;
  p.v[(i + 1) % 3] = vj;
  p.v[(i + 2) % 3] = vk;
  return p;
}

// Two ticks of window length `length` at v on axis i, along j and along k
// towards the back.
void TickPair(const SubplotRecord* s, const Box& b, int i, double v, double length,
              const StyleRecord* style, const DrawingCallbacks* cb, void* user) {
  const int j = (i + 1) % 3, k = (i + 2) % 3;
  // Dividing by the scale turns a window length into data units: 8 window units at scale 2 is 4
  // data units. The scale belongs to the back corner, so under perspective the drawn length is
  // approximate.
  const double dj = (b.back[j] > b.front[j] ? 1 : -1) * length / b.scale[j];
  const double dk = (b.back[k] > b.front[k] ? 1 : -1) * length / b.scale[k];
  Segment(s, At(i, v, b.front[j], b.back[k]), At(i, v, b.front[j] + dj, b.back[k]), style, cb,
          user);
  Segment(s, At(i, v, b.back[j], b.front[k]), At(i, v, b.back[j], b.front[k] + dk), style, cb,
          user);
}

}  // namespace

void ComputeBoxOutline(const SubplotRecord* s, double lo[3], double hi[3], double back[3],
                       double front[3], double outlineX[7], double outlineY[7],
                       double outlineZ[7]) {
  GetShownLimits3D(s, lo, hi);
  for (int i = 0; i < 3; ++i) {
    // An orthographic camera is judged by the sign of its position alone, a perspective one
    // relative to its target. With the camera at 5 and the target at 0 the high face is in front;
    // a tie also counts as the high side.
    const bool lowSide = s->orthographic ? s->cameraPosition[i] < 0
                                         : s->cameraPosition[i] < s->cameraTarget[i];
    back[i] = lowSide ? hi[i] : lo[i];
    front[i] = lowSide ? lo[i] : hi[i];
  }
  // Each corner as (x, y, z), 0 back and 1 front on that axis.
  static constexpr int kCorners[6][3] = {{1, 0, 0}, {1, 1, 0}, {0, 1, 0},
                                         {0, 1, 1}, {0, 0, 1}, {1, 0, 1}};
  // Neighbouring corners differ on one axis only, so the path follows box edges; the seventh point
  // repeats the first to close it.
  for (int c = 0; c < 7; ++c) {
    const int* corner = kCorners[c % 6];
    double p[3];
    for (int i = 0; i < 3; ++i) p[i] = corner[i] ? front[i] : back[i];
    ProjectToWindow3D(s, p[0], p[1], p[2], &outlineX[c], &outlineY[c], &outlineZ[c]);
  }
  const auto replace = [&](int at, int from) {
    outlineX[at] = outlineX[from];
    outlineY[at] = outlineY[from];
    outlineZ[at] = outlineZ[from];
  };
  // A corner that does not project (not a number, or beyond the doubles in
  // either coordinate) takes a neighbour's place: a device only ever gets
  // finite coordinates.
  const auto failed = [&](int c) {
    return !std::isfinite(outlineX[c]) || !std::isfinite(outlineY[c]);
  };
  // Corner 0 has no predecessor in the loop below, so it is settled first, from corner 5 or else
  // as the origin.
  if (failed(0)) {
    if (!failed(5)) {
      replace(0, 5);
    } else {
      outlineX[0] = outlineY[0] = outlineZ[0] = 0;
    }
  }
  // Ascending order lets a run of failed corners inherit the last good one: if 2 and 3 fail, both
  // end up at corner 1.
  for (int c = 1; c < 7; ++c)
    if (failed(c)) replace(c, c - 1);
}

void Draw3DBox(const SubplotRecord* s, const StyleRecord* frame, const StyleRecord* grid,
               const StyleRecord* background, const DrawingCallbacks* cb, void* user) {
  if (!cb->polyline) return;
  const Box b = MakeBox(s);
  // The filled background goes first so that edges, grid and ticks stay visible on top of it.
  cb->polyline(b.outlineX, b.outlineY, 7, background, user);
  for (int i = 0; i < 3; ++i) {
    const int j = (i + 1) % 3, k = (i + 2) % 3;
    Point3 a = At(i, b.lo[i], b.back[j], b.back[k]);
    Point3 c = At(i, b.hi[i], b.back[j], b.back[k]);
    Segment(s, a, c, grid, cb, user);
  }
  const uint32_t options = s->optionWord;
  for (int i = 0; i < 3; ++i) {
    if (!(options & (kAxisTickBits[i] | kAxisGridBits[i])) || std::isnan(b.scale[i])) continue;
    const double f = b.factor[i];
    double firstTick, tickStep, firstMajor, majorStep;
    // Limits and spacings are all multiplied by f: with f = 0.001 a limit of 5000 is passed as 5,
    // and a tick at 2 is drawn at 2 / f = 2000.
    if (!ComputeLinearTicks(f * b.lo[i], f * b.hi[i], f * b.hi[i], f * s->minTickSpacing / b.scale[i],
                            f * 6 * s->charWidth / b.scale[i], &firstTick, &tickStep, &firstMajor,
                            &majorStep, nullptr, nullptr))
      continue;
    const int j = (i + 1) % 3, k = (i + 2) % 3;
    const double limit = f * b.hi[i];
    if (options & kAxisGridBits[i]) {
      // One value gives two lines, one on each wall that contains axis i, meeting at the back
      // edge.
      WalkTicks(firstMajor, majorStep, limit, [&](double v) {
        const double at = v / f;
        Segment(s, At(i, at, b.front[j], b.back[k]), At(i, at, b.back[j], b.back[k]), grid, cb,
                user);
        Segment(s, At(i, at, b.back[j], b.front[k]), At(i, at, b.back[j], b.back[k]), grid, cb,
                user);
      });
    }
    if (options & kAxisTickBits[i]) {
      WalkTicks(firstTick, tickStep, limit, [&](double v) {
        TickPair(s, b, i, v / f, s->minorTickLength, frame, cb, user);
      });
      WalkTicks(firstMajor, majorStep, limit, [&](double v) {
        TickPair(s, b, i, v / f, s->majorTickLength, frame, cb, user);
      });
    }
  }
}

void Draw3DAxisLabels(const SubplotRecord* s, const StyleRecord* frame, const StyleRecord*,
                      const DrawingCallbacks* cb, void* user) {
  if (!cb->polyline) return;
  const Box b = MakeBox(s);
  cb->polyline(b.outlineX, b.outlineY, 7, frame, user);
  if (!cb->text) return;
  const char* titles[3];
  int titleLengths[3];
  GetSubplotLabels(s, &titles[0], &titleLengths[0], &titles[1], &titleLengths[1], &titles[2],
                   &titleLengths[2]);
  const double cw = s->charWidth, ch = s->labelLineHeight;
  for (int i = 0; i < 3; ++i) {
    if (std::isnan(b.scale[i]) || !(s->optionWord & kLabelBits[i])) continue;
    const int j = (i + 1) % 3, k = (i + 2) % 3;
    double w = titleLengths[i] * cw, h = std::fabs(ch);
    // The character count estimate stands only when the device cannot measure text.
    if (cb->textExtent) cb->textExtent(titles[i], titleLengths[i], &w, &h, nullptr, nullptr, user);
    double ex0, ey0, ex1, ey1;
    ToWindow(s, Point3{{b.back[0], b.back[1], b.back[2]}}, &ex0, &ey0);
    ToWindow(s, At(i, b.front[i], b.back[j], b.back[k]), &ex1, &ey1);
    double space, minLabelStep;
    // A mostly vertical axis needs room by text height, a mostly horizontal one by text width.
    if (std::fabs(ex1 - ex0) < std::fabs(ey1 - ey0)) {
      space = 1.5 * std::fabs(h);
      minLabelStep = 2 * std::fabs(ch) / b.scale[i];
    } else {
      space = w;
      minLabelStep = 6 * cw / b.scale[i];
    }
    const double f = b.factor[i];
    // Keeps the high end free for the title: a width of 40 at scale 2 with a high limit of 100
    // stops the labels at 80.
    const double limit = b.hi[i] - space / b.scale[i];
    double firstTick, tickStep, firstMajor, majorStep, firstLabel, labelStep;
    if (!ComputeLinearTicks(f * b.lo[i], f * b.hi[i], f * limit, f * s->minTickSpacing / b.scale[i],
                            f * minLabelStep, &firstTick, &tickStep, &firstMajor, &majorStep,
                            &firstLabel, &labelStep))
      continue;
    // Signed so that the offset leads from the front edge away from the box.
    const double c = b.front[j] > b.back[j] ? cw : -cw;
    const auto labelPoint = [&](double at, double offset) {
      return At(i, at, b.front[j] + offset / b.scale[j], b.back[k]);
    };
    double p0x, p0y, p1x, p1y, p2x, p2y;
    ToWindow(s, labelPoint(firstLabel / f, c), &p0x, &p0y);
    ToWindow(s, labelPoint(firstLabel / f, 0), &p1x, &p1y);
    ToWindow(s, labelPoint((firstLabel + labelStep) / f, 0), &p2x, &p2y);
    // Cross product of the label direction and the offset; its sign tells on which side of the
    // edge the labels lie.
    const double side = (p2x - p1x) * (p0y - p1y) - (p2y - p1y) * (p0x - p1x);
    int alignment;
    // The text is anchored on the side facing the edge, so it extends away from the box. For
    // direction (10, 0) and offset (0, 5), side is 50 and the labels lie at larger y; with ch > 0
    // that gives 4, the top at the anchor. Flags 1 and 2 put the left or right end there.
    if (std::fabs(p2y - p1y) <= std::fabs(p2x - p1x)) {
      const bool largerY = side * (p2x - p1x) > 0;
      const bool top = ch > 0 ? largerY : !largerY;
      alignment = top ? 4 : 8;
    } else {
      const bool largerX = side * -(p2y - p1y) >= 0;
      alignment = largerX ? 1 : 2;
    }
    WalkTicks(firstLabel, labelStep, f * limit, [&](double v) {
      // A rounding residue near zero, such as 1e-17 with step 0.1, would otherwise be formatted as
      // a tiny number.
      if (std::fabs(v / labelStep) < 0.01) v = 0;
      char text[20];
      int length = 0;
      FormatReal(text, &length, v, 3, 'K', 0, true, false, false, false, false, false,
                 sizeof text);
      double x, y;
      ToWindow(s, labelPoint(v / f, c), &x, &y);
      if (std::isfinite(x) && std::isfinite(y)) cb->text(x, y, text, length, alignment, nullptr, user);
    });
    if (titleLengths[i] > 0) {
      double x, y;
      // The title shares the labels' offset and alignment, at the end of the axis that the label
      // limit left free.
      ToWindow(s, labelPoint(b.hi[i], c), &x, &y);
      if (std::isfinite(x) && std::isfinite(y))
        cb->text(x, y, titles[i], titleLengths[i], alignment, nullptr, user);
    }
  }
}

}  // namespace oxe
