// lsim and dlsim: the response of a model to input samples the user gives.
// A discrete model is simulated on its own samples. A continuous model is
// discretised with a first-order hold (the input is taken as piecewise
// linear between its samples) on a grid that follows the input when the
// input is regular, and on a resampled input otherwise.
//
// The display-list window holds everything: the simulation writes its curve
// from the fill index on, while the resampled input, the discretised model
// and the kernels' work space sit at the top, below the capacity.
#include <cmath>
#include <cstring>

#include "engine/status.h"
#include "figures/display_list.h"
#include "figures/plot_memory.h"
#include "figures/response_generators.h"
#include "figures/response_objects.h"
#include "figures/styles.h"
#include "figures/subplot_record.h"
#include "figures/subplot_transforms.h"
#include "figures/time_simulation.h"
#include "numerics/control/lti_kernels.h"
#include "numerics/control/response_options.h"

namespace oxe {
namespace {

constexpr double kLsimGridIntervals = 200;
constexpr int32_t kRegularSamples = 200;
constexpr double kRegularTolerance = 1e-5;
// A state-space model follows a fine input more closely, up to this many
// grid points, when the window has room for it.
constexpr double kMostStateSpacePoints = 1000;
constexpr int64_t kFineGridRoom = 15 * 201;
// A grid beyond any display list is refused as too large rather than asking
// plot memory to grow without end.
constexpr double kMostGridPoints = 1e8;
constexpr int32_t kCurvePrefixSlots = kFullDataSlot + 1;  // header, style and point count

// The time range the curve covers.
void ChooseRange(const ResponseOptionValues& options, SubplotRecord* subplot, bool discrete,
                 int32_t nSamples, double Ts, const double* times, double* tmin, double* tmax) {
  if (options.range[1] > options.range[0]) {
    *tmin = options.range[0];
    *tmax = options.range[1];
  } else if (subplot && subplot->axisState[AxisX] >= AxisCommanded) {
    GetVisibleXRange(subplot, tmin, tmax);
  } else if (discrete) {
    *tmin = 0.0;
    *tmax = (nSamples - 1) * Ts;
  } else {
    *tmin = times[0];
    *tmax = times[nSamples - 1];
  }
}

// True when at least 200 samples are spaced alike to a relative 1e-5: the
// samples are then the grid itself.
bool IsRegular(const double* t, int32_t n) {
  if (n < kRegularSamples) return false;
  const double d = t[1] - t[0];
  if (!(d > 0)) return false;
  for (int32_t k = 2; k < n; ++k)
    if (!(std::fabs((t[k] - t[k - 1] - d) / d) <= kRegularTolerance)) return false;
  return true;
}

// Input column `column` of `nu` at the times s0 + k h, k = 0 .. N - 1,
// written every `nu` doubles from out: linear between the two samples that
// enclose the time, 0 before the first sample and after the last.
void ResampleInput(const double* t, const double* u, int32_t n, int32_t nu, int32_t column,
                   double s0, double h, int64_t N, double* out) {
  int64_t c = 0;
  for (int64_t k = 0; k < N; ++k) {
    const double tau = s0 + static_cast<double>(k) * h;
    double v = 0.0;
    if (n == 1) {
      if (tau == t[0]) v = u[column];
    } else if (tau >= t[0] && tau <= t[n - 1]) {
      while (c + 2 < n && t[c + 1] < tau) ++c;
      const double span = t[c + 1] - t[c];
      const double before = u[c * nu + column], after = u[(c + 1) * nu + column];
      v = span > 0 ? ((tau - t[c]) * after + (t[c + 1] - tau) * before) / span : after;
    }
    out[k * nu] = v;
  }
}

// The smallest positive spacing of the input's times, starting from h.
double SmallestSpacing(const double* t, int32_t n, double h) {
  double smallest = h;
  for (int32_t k = 1; k < n; ++k) {
    const double d = t[k] - t[k - 1];
    if (d > 0 && d < smallest) smallest = d;
  }
  return smallest;
}

// The result of a simulation: `points` times followed by `curves` blocks of
// values, starting at `block`.
struct Curves {
  double* block = nullptr;
  int32_t points = 0;
  int32_t curves = 1;
};

// A transfer function with one input. The count slot of the line object
// (slot 12) is the simulation's fill index.
int SimulateTf(const ResponseModel& m, bool discrete, int32_t nSamples, double Ts,
               const double* times, const double* inputs, double tmin, double tmax,
               const ResponseOptionValues& options, bool stairs, double* list, int32_t capacity,
               int32_t start, Curves* out) {
  const int32_t countSlot = start + kCurvePrefixSlots - 1;
  if (countSlot >= capacity) return kPlotOverflow;
  int32_t simulated = countSlot;
  if (discrete) {
    const int status = SimulateDiscreteTf(m.num, m.numDegree, m.den, m.denDegree, inputs,
                                          nSamples, Ts, tmin, tmax, 0.0, stairs, list, capacity,
                                          &simulated);
    if (status != kOk) return status;
  } else {
    // The first-order hold needs a proper model.
    if (m.numDegree > m.denDegree) return kIncompatibleSize;
    const int32_t dd = m.denDegree;
    double h = 1.0, N = 1.0;
    if (tmax > tmin) {
      h = (tmax - tmin) / kLsimGridIntervals;
      N = std::floor((tmax - (tmin < 0 ? tmin : 0.0)) / h + 0.5) + 1;
    }
    // An input sampled evenly is the grid itself, applied from its first
    // sample on; any other is resampled from the first time the range
    // needs. Either way an input at time tau acts from tau + Delay on.
    const bool regular = IsRegular(times, nSamples);
    double s0 = tmin - options.delay > 0 ? tmin - options.delay : 0.0;
    if (regular) {
      h = times[1] - times[0];
      N = nSamples;
      s0 = times[0];
    }
    if (!(N <= kMostGridPoints)) return kObjectTooLarge;
    const int64_t points = static_cast<int64_t>(N);
    const int64_t work = (regular ? 0 : points) + 2 * (int64_t{dd} + 1) + FohDiscretizeTfWorkSize(dd);
    if (countSlot + 1 + work > capacity) return kPlotOverflow;
    double* resampled = list + capacity - work;
    double* numd = resampled + (regular ? 0 : points);
    double* dend = numd + dd + 1;
    double* fohWork = dend + dd + 1;
    const double* u = inputs;
    if (!regular) {
      ResampleInput(times, inputs, nSamples, 1, 0, s0, h, points, resampled);
      u = resampled;
    }
    FohDiscretizeTf(m.num, m.numDegree, m.den, dd, h, numd, dend, fohWork);
    const int status = SimulateDiscreteTf(numd, dd, dend, dd, u, static_cast<int32_t>(points), h,
                                          tmin, tmax, s0 + options.delay, false, list,
                                          static_cast<int32_t>(capacity - work), &simulated);
    if (status != kOk) return status;
  }
  out->block = list + countSlot + 1;
  out->points = static_cast<int32_t>(list[countSlot]);
  out->curves = 1;
  return kOk;
}

// A state-space model with nu inputs and ny outputs: the times and ny
// blocks of values from the first slot after the first object's count.
int SimulateSs(const ResponseModel& m, bool discrete, int32_t nSamples, double Ts,
               const double* times, const double* inputs, const double* x0, double tmin,
               double tmax, const ResponseOptionValues& options, bool stairs, double* list,
               int32_t capacity, int32_t start, Curves* out) {
  const int32_t n = m.n, nu = m.nu, ny = m.ny;
  const int64_t at = int64_t{start} + kCurvePrefixSlots;
  if (at >= capacity) return kPlotOverflow;
  double* dest = list + at;
  out->block = dest;
  out->curves = ny;
  if (discrete) {
    return SimulateDiscreteSs(m.A, m.B, m.C, m.D, n, nu, ny, inputs, nSamples, Ts, tmin, tmax, 0.0,
                              x0, stairs, dest, capacity - at, &out->points);
  }
  double h = (tmax - tmin) / kLsimGridIntervals;
  double N = kLsimGridIntervals + 1;
  if (capacity - start > kFineGridRoom) {
    const double smallest = SmallestSpacing(times, nSamples, h);
    if (smallest < h) {
      if ((tmax - tmin) / smallest + 1 < kMostStateSpacePoints) {
        h = smallest;
        N = std::trunc((tmax - tmin) / smallest) + 1;
      } else {
        N = kMostStateSpacePoints;
        h = (tmax - tmin) / (kMostStateSpacePoints - 1);
      }
    }
  }
  const int64_t points = static_cast<int64_t>(N);
  const int64_t work = points * nu + int64_t{n} * n + int64_t{n} * nu + int64_t{ny} * nu + n +
                       FohDiscretizeSsWorkSize(n, nu);
  if (at + work > capacity) return kPlotOverflow;
  double* resampled = list + capacity - work;
  double* Ad = resampled + points * nu;
  double* Bd = Ad + int64_t{n} * n;
  double* Dd = Bd + int64_t{n} * nu;
  double* state = Dd + int64_t{ny} * nu;
  double* fohWork = state + n;
  const double s0 = tmin - options.delay > 0 ? tmin - options.delay : 0.0;
  for (int32_t l = 0; l < nu; ++l)
    ResampleInput(times, inputs, nSamples, nu, l, s0, h, points, resampled + l);
  if (x0) std::memcpy(state, x0, static_cast<size_t>(n) * sizeof(double));
  FohDiscretizeSs(m.A, m.B, m.C, m.D, n, nu, ny, h, Ad, Bd, Dd, fohWork, x0 ? state : nullptr,
                  resampled);
  return SimulateDiscreteSs(Ad, Bd, m.C, Dd, n, nu, ny, resampled, static_cast<int32_t>(points), h,
                            tmin, tmax, s0 + options.delay, x0 ? state : nullptr, false, dest,
                            capacity - work - at, &out->points);
}

// The state-space curves, times followed by ny blocks, become ny line
// objects of 2N + 13 slots from `start`, each with its own copy of the
// times. Last output first: every block moves up, never onto one that is
// still to move.
void SpreadIntoObjects(double* list, int32_t start, const Curves& c) {
  const int64_t N = c.points, stride = 2 * N + kCurvePrefixSlots;
  const double* times = c.block;
  for (int32_t j = c.curves - 1; j >= 0; --j) {
    double* object = list + start + j * stride;
    std::memmove(object + kCurvePrefixSlots + N, c.block + (1 + j) * N,
                 static_cast<size_t>(N) * sizeof(double));
    if (j > 0) std::memcpy(object + kCurvePrefixSlots, times, static_cast<size_t>(N) * sizeof(double));
  }
}

}  // namespace

int LsimResponseData(InterpContext* ctx, int nargout, double* list, int32_t capacity,
                     int32_t* fill, ResponseModel* model, uint8_t discrete, int32_t nSamples,
                     double Ts, const double* times, const double* inputs, const double* x0,
                     int32_t optionDepth, const StyleRecord* styles, double id, double lineIndex,
                     SubplotRecord* subplot) {
  ResponseOptionValues options;
  if (const int status = ReadResponseOptions(ctx, optionDepth, discrete != 0, &options))
    return status;
  if (nSamples < 1) return kBadSize;
  const ResponseModel& m = *model;
  const int32_t start = *fill;
  double tmin = 0.0, tmax = 0.0;
  ChooseRange(options, subplot, discrete != 0, nSamples, Ts, times, &tmin, &tmax);
  const bool stairs = (styles[0].flags & StyleStairs) != 0;
  Curves curves;
  const int status =
      m.kind == 0 ? SimulateTf(m, discrete != 0, nSamples, Ts, times, inputs, tmin, tmax, options,
                               stairs, list, capacity, start, &curves)
                  : SimulateSs(m, discrete != 0, nSamples, Ts, times, inputs, x0, tmin, tmax,
                               options, stairs, list, capacity, start, &curves);
  if (status != kOk) return status;

  // tOnly: the values at the user's own times, one point per sample.
  if (options.tOnly && !discrete) {
    const int64_t room = capacity - (curves.block - list);
    if (const int s = ResampleCurves(curves.block, curves.curves, curves.points, room, times,
                                     nSamples))
      return s;
    curves.points = nSamples;
  }

  const int64_t N = curves.points;
  if (nargout > 0) {
    if (nargout >= 2)
      if (const int s = PushColumns(ctx, curves.block, static_cast<int32_t>(N), 1, 0)) return s;
    return PushColumns(ctx, curves.block + N, static_cast<int32_t>(N), curves.curves, N);
  }
  const int64_t stride = 2 * N + kCurvePrefixSlots;
  if (start + curves.curves * stride > capacity) return kPlotOverflow;
  if (m.kind != 0) SpreadIntoObjects(list, start, curves);
  for (int32_t j = 0; j < curves.curves; ++j) {
    const int64_t at = start + j * stride;
    list[at + kCurvePrefixSlots - 1] = static_cast<double>(N);
    WriteCurveHeader(list, static_cast<int32_t>(at), kCurveType, id,
                     m.kind == 0 ? lineIndex : j + 1, &styles[j],
                     static_cast<int32_t>(stride - 4));
    WidenBounds(subplot, list + at + kCurvePrefixSlots, list + at + kCurvePrefixSlots + N,
                static_cast<int32_t>(N), &styles[0]);
  }
  *fill = static_cast<int32_t>(start + curves.curves * stride);
  return EndAppending(ctx, nargout);
}

}  // namespace oxe
