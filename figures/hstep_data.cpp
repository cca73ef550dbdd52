// hstep: the step response of a discrete-time controller Dz, its output held
// between samples, followed by a continuous-time plant G. Both run at a fast
// rate of N samples per period: G by its exact zero-order-hold equivalent,
// Dz as Dz(z^N), and the product is one recursion.
#include <cmath>
#include <cstring>

#include "engine/status.h"
#include "figures/plot_memory.h"
#include "figures/response_generators.h"
#include "figures/response_objects.h"
#include "figures/subplot_record.h"
#include "figures/subplot_transforms.h"
#include "numerics/control/lti_kernels.h"
#include "numerics/control/time_kernels.h"

namespace oxe {
namespace {

// Simulates the controller and plant as one discrete transfer function and appends the result as a
// single curve. The time window comes from the commanded x limits or from the default durations of
// both systems, and it fixes the number of fast samples per period. The polynomials, the history
// and the discretization's work space lie behind the object's slots in the list, so the room for
// all of them is checked before anything is built. The fill moves past the object alone, which
// abandons the scratch.
constexpr double kFastPoints = 200;
constexpr double kFewestPerPeriod = 6;
constexpr double kMostFastSamples = 100000;

}  // namespace

// Polynomials are stored highest power first, which the recursion relies on when it divides by
// den[0].
int HstepResponseData(double* list, int32_t capacity, int32_t* fill, const double* numD,
                      int32_t numDDegree, const double* denD, int32_t denDDegree,
                      const double* numG, int32_t numGDegree, const double* denG,
                      int32_t denGDegree, double Ts, const StyleRecord* style, double id,
                      double lineIndex, SubplotRecord* subplot) {
  // The plant's zero-order-hold equivalent needs a proper plant.
  if (numGDegree > denGDegree) return kIncompatibleSize;
  const int64_t start = *fill;
  double tmin = 0.0, tmax = 0.0;
  if (subplot && subplot->axisState[AxisX] >= AxisCommanded) {
    GetVisibleXRange(subplot, &tmin, &tmax);
  } else {
    const int32_t widest = denDDegree > denGDegree ? denDDegree : denGDegree;
    if (start + 3 * int64_t{widest} + 1 >= capacity) return kPlotOverflow;
    double tD = 0.0, tG = 0.0;
    DefaultFinalTimeTfDiscrete(denD, denDDegree, Ts, list + start, &tD);
    DefaultFinalTimeTf(denG, denGDegree, list + start, &tG);
    tmax = tD + tG;
    if (!(tmax > 0)) tmax = kFallbackFinalTime;
  }
  const double periods = std::ceil(tmax / Ts) - std::floor(tmin / Ts);
  // A window of 20 periods gets 200 / 20 = 10 samples per period; 50 periods would get 4 and are
  // raised to 6 below.
  double perPeriod = periods >= 1 ? std::floor(kFastPoints / periods) : kFastPoints;
  if (!(perPeriod >= kFewestPerPeriod)) perPeriod = kFewestPerPeriod;
  // The negated comparisons also refuse NaN. They must come before the casts to integers, which
  // are undefined for values out of range.
  if (!(std::fabs(perPeriod * tmax / Ts) <= kMostFastSamples) ||
      !(std::fabs(perPeriod * tmin / Ts) <= kMostFastSamples))
    return kObjectTooLarge;
  const int32_t N = static_cast<int32_t>(perPeriod);
  const double h = Ts / N;
  const int64_t k0f = static_cast<int64_t>(std::floor(N * tmin / Ts));
  const int64_t k0 = k0f > 0 ? k0f : 0;
  const int64_t k1 = static_cast<int64_t>(std::ceil(N * tmax / Ts));
  // A window reaching back to zero or earlier gets two extra points of value 0, at tmin and at 0.
  // Together with the first sample, also at time 0, they draw a jump there as a vertical line.
  const bool leadIn = tmin <= 0;
  const int64_t grid = k1 >= k0 ? k1 - k0 + 1 : 0;
  const int64_t points = grid + (leadIn ? 2 : 0);

  const int32_t dc = denGDegree;
  // Without direct feed-through the held plant answers one sample late, so its numerator is one
  // degree lower than its denominator.
  const int32_t gnDegree = numGDegree == dc ? dc : dc - 1;
  const int64_t numDegree = int64_t{numDDegree} * N + gnDegree;
  const int64_t denDegree = int64_t{denDDegree} * N + dc;
  const int64_t slots = 2 * points + 13;
  const int64_t work = (numDegree + 1) + (denDegree + 1) + 2 * (int64_t{dc} + 1) +
                       ZohDiscretizeTfWorkSize(dc) + (denDegree + 1);
  if (start + slots + work >= capacity) return kPlotOverflow;

  double* num = list + start + slots;
  double* den = num + numDegree + 1;
  double* gn = den + denDegree + 1;
  double* gd = gn + dc + 1;
  double* history = gd + dc + 1;
  double* zohWork = history + denDegree + 1;
  ZohDiscretizeTf(numG, numGDegree, denG, dc, h, gn, gd, zohWork);
  for (int64_t i = 0; i <= numDegree; ++i) num[i] = 0.0;
  for (int64_t i = 0; i <= denDegree; ++i) den[i] = 0.0;
  // Replacing z by z^N spreads the controller's coefficients N slots apart: with N = 10, i = 1 and
  // j = 1 add to slot 11. The groups overlap when N is no larger than the plant's degree, hence
  // the sums into zeroed arrays.
  for (int32_t i = 0; i <= numDDegree; ++i)
    for (int32_t j = 0; j <= gnDegree; ++j) num[int64_t{i} * N + j] += numD[i] * gn[j];
  for (int32_t i = 0; i <= denDDegree; ++i)
    for (int32_t j = 0; j <= dc; ++j) den[int64_t{i} * N + j] += denD[i] * gd[j];

  double* object = list + start;
  double* times = object + 13;
  double* values = times + points;
  int64_t p = 0;
  if (leadIn) {
    times[0] = tmin;
    times[1] = 0.0;
    values[0] = values[1] = 0.0;
    p = 2;
  }
  // Unit step through num/den: the running sum of the numerator's
  // coefficients, the past outputs weighted by the denominator's.
  for (int64_t j = 0; j <= denDegree; ++j) history[j] = 0.0;
  double a = 0.0;
  int64_t taken = 0;
  // The recursion starts at 0 even for a later window, because outputs depend on the earlier ones;
  // samples before k0 are computed but not stored.
  for (int64_t k = 0; k <= k1; ++k) {
    double y = 0.0;
    if (k >= denDegree - numDegree) {
      if (taken <= numDegree) a += num[taken++];
      y = a;
      const int64_t terms = k < denDegree ? k : denDegree;
      for (int64_t j = 1; j <= terms; ++j) y -= den[j] * history[j];
      y /= den[0];
    }
    // Shifted from the oldest end so that no value is overwritten before it is moved. At the next
    // step history[j] is the output j samples back, matching den[j].
    for (int64_t j = denDegree; j >= 2; --j) history[j] = history[j - 1];
    if (denDegree >= 1) history[1] = y;
    if (k >= k0) {
      times[p] = static_cast<double>(k) * h;
      values[p] = y;
      ++p;
    }
  }
  object[12] = static_cast<double>(points);
  WriteCurveHeader(list, static_cast<int32_t>(start), kCurveType, id, lineIndex, style,
                   static_cast<int32_t>(slots - 4));
  WidenBounds(subplot, times, values, static_cast<int32_t>(points), style);
  *fill = static_cast<int32_t>(start + slots);
  return kOk;
}

}  // namespace oxe
