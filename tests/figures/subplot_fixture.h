// Subplot records for the tests of the scale operations: a plain 2-D subplot
// on a known plot area, and axes given limits and a state directly.
#pragma once

#include <cmath>
#include <cstring>

#include "figures/subplot_record.h"
#include "figures/subplot_scale.h"

namespace oxe::test {

// A fresh 2-D subplot whose plot area is the rectangle given (no margins):
// by default x 100..600 and y 50 (title side, top of a y-down device) .. 450.
inline SubplotRecord PlainSubplot(double x0 = 100, double x1 = 600, double y0 = 50,
                                  double y1 = 450) {
  SubplotRecord s;
  std::memset(&s, 0, sizeof s);
  InitSubplot(&s);
  s.optionWord &= ~static_cast<uint32_t>(OptionMargin);
  SetSubplotViewport(&s, x0, x1, y0, y1);
  return s;
}

inline void SetLimits(SubplotRecord* s, int axis, double lo, double hi,
                      int32_t state = AxisAutomatic) {
  s->currentMin[axis] = lo;
  s->currentMax[axis] = hi;
  s->axisState[axis] = state;
}

// A subplot showing x from xLo to xHi and y from yLo to yHi as a drawing
// leaves it (automatic axes, automatic margin).
inline SubplotRecord Drawn(double xLo, double xHi, double yLo, double yHi,
                           uint32_t scaleFlags = 0) {
  SubplotRecord s = PlainSubplot();
  s.scaleFlags = scaleFlags;
  SetLimits(&s, AxisX, xLo, xHi);
  SetLimits(&s, AxisY, yLo, yHi);
  ComputeScaleFactors(&s, true, kAutomaticMargin);
  return s;
}

inline double WindowX(const SubplotRecord& s, double value) {
  return s.xOffset + s.xFactor * (IsLogarithmicAxis(&s, AxisX) ? std::log(value) : value);
}
inline double WindowY(const SubplotRecord& s, double value) {
  return s.yOffset + s.yFactor * (IsLogarithmicAxis(&s, AxisY) ? std::log(value) : value);
}

}  // namespace oxe::test
