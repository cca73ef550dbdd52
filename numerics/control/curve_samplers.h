// Adaptive sampling of the Nyquist curve (real against imaginary part) and
// the Nichols curve (unwrapped phase against magnitude) along the unit
// circle z = e^(j theta): 0.05-radian steps, halved up to seven times where
// the curve bends by more than the resolution inside the visible box, few
// points where it runs outside. A continuous-time model is mapped first
// through s = (z - 1)/(z + 1), so that theta = 2 atan(omega).
//
// The work area: slot 0 receives N, then N x values, N y values and (when
// stored) N frequencies; `avail` slots, at most `max` points. A result is
// the number of data slots used (2N + 1 or 3N + 1; 1 for an area too small
// for five points).
#pragma once

#include <cstdint>

namespace oxe {

struct VisibleBox {
  double xmin, xmax, ymin, ymax;
};

struct SamplerModel {
  const double* den;
  int32_t dd;
  const double* num;
  int32_t nn;
  bool negFreq;
};

int32_t SampleNyquistDiscrete(const SamplerModel& model, double theta0, double theta1,
                              double resolution, bool storeFrequencies, const VisibleBox& box,
                              double* area, int32_t avail, int32_t max);
// nn <= dd. The mapped polynomials take the last 3 (dd + 1) slots of the area.
int32_t SampleNyquistContinuous(const SamplerModel& model, double delay, double rangeLower,
                                double rangeUpper, double resolution, bool storeFrequencies,
                                const VisibleBox& box, double* area, int32_t avail, int32_t max);

int32_t SampleNicholsDiscrete(const SamplerModel& model, double theta0, double theta1,
                              double xResolution, double yResolution, bool logarithmicY,
                              bool storeFrequencies, const VisibleBox& box, double* area,
                              int32_t avail, int32_t max);
int32_t SampleNicholsContinuous(const SamplerModel& model, double delay, double rangeLower,
                                double rangeUpper, double xResolution, double yResolution,
                                bool logarithmicY, bool storeFrequencies, const VisibleBox& box,
                                double* area, int32_t avail, int32_t max);

}  // namespace oxe
