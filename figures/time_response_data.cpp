// Step and impulse responses: one type-1 line per output. A continuous-time
// model is never integrated: it is discretised exactly (zero-order hold) on
// a grid of 201 points and the recursion is run; a discrete-time model is
// simulated sample by sample.
#include <cmath>
#include <cstring>

#include "engine/status.h"
#include "figures/plot_memory.h"
#include "figures/response_generators.h"
#include "figures/response_objects.h"
#include "figures/styles.h"
#include "figures/subplot_record.h"
#include "figures/subplot_transforms.h"
#include "numerics/control/lti_kernels.h"
#include "numerics/control/response_options.h"
#include "numerics/control/time_kernels.h"

namespace oxe {
namespace {

constexpr int32_t kResponseGridIntervals = 200;
// Bounds kmax and the samples before time 0 alike, which keeps every point count of
// DiscreteResponse within int32_t: 2 * 1000000 + 3 at the most.
constexpr double kMostSamples = 1000000;

// Where the curves lie in the display list: equal blocks from slot `start`, each 13 header slots,
// then the times, then the values. Points and stride must be set before the accessors are used.
// With 203 points an object takes 2 * 203 + 13 = 419 slots.
struct Layout {
  int32_t start = 0;
  int32_t lines = 1;
  int32_t points = 0;
  int64_t stride = 0;  // slots of one object
  double* Object(double* list, int32_t j) const { return list + start + j * stride; }
  double* Times(double* list) const { return Object(list, 0) + 13; }
  double* Values(double* list, int32_t j) const { return Object(list, j) + 13 + points; }
  int64_t Slots() const { return lines * stride; }
};

// The response of the zero-order-hold equivalent numd/dend (dend monic of
// degree dd) to a unit step, y[k0 .. k0 + count - 1] written to out (plus
// offset). history: dd + 1 doubles.
void RunStepRecursion(const double* numd, int32_t dn, const double* dend, int32_t dd, int64_t k0,
                      int32_t count, double offset, double* out, double* history) {
  // history[j] holds y[k - j] and is zero before the start; history[0] is not read.
  for (int32_t j = 0; j <= dd; ++j) history[j] = 0.0;
  double a = 0.0;
  int32_t taken = 0;
  const int64_t end = k0 + count;
  // Starts at k = 0 whatever k0 is, since y[k0] depends on the earlier outputs; only the writing
  // waits. With numd = {0.5}, dend = {1, -0.5}, dn = 0 and dd = 1 the outputs are 0, 0.5, 0.75,
  // 0.875.
  for (int64_t k = 0; k < end; ++k) {
    double y = 0.0;
    if (k >= dd - dn) {
      // Under a step input the numerator's share is the running sum of its coefficients; after the
      // last of them it stays constant.
      if (taken <= dn) a += numd[taken++];
      y = a;
      const int64_t terms = k < dd ? k : dd;
      for (int64_t j = 1; j <= terms; ++j) y -= dend[j] * history[j];
    }
    for (int32_t j = dd; j >= 2; --j) history[j] = history[j - 1];
    if (dd >= 1) history[1] = y;
    if (k >= k0) out[k - k0] = y + offset;
  }
}

int ContinuousResponse(double* list, int32_t capacity, const ResponseModel& m, bool impulse,
                       double tmin, double tmax, const ResponseOptionValues& options,
                       Layout* layout) {
  const double delay = options.delay;
  // The model runs in its own time, with the input starting at 0; the delay is added back as the
  // times are written.
  if (delay != 0.0) {
    tmin -= delay;
    tmax -= delay;
  }
  double h = (tmax - tmin) / kResponseGridIntervals;
  // A positive k0 stretches h so that a grid point falls exactly on tmin: for 1 to 4, h = 0.015
  // and tmin / h = 66.7, so k0 = 66 and h becomes 1/66. The negated test sends a NaN to 0 as well.
  double k0f = std::trunc(tmin / h);
  if (!(k0f > 0)) {
    k0f = 0;
  } else {
    h = tmin / k0f;
  }
  // The recursion passes through k0 steps before its first point, so their number is bounded;
  // infinity ends here too.
  if (!(k0f < 1e9)) return kObjectTooLarge;
  const int64_t k0 = static_cast<int64_t>(k0f);
  // Two extra points at the offset, at tmin and at 0, draw the level before the input. The point
  // of k = 0 follows at the same time, so a jump is drawn vertically.
  const bool leadIn = tmin <= 0;
  layout->points = kResponseGridIntervals + 1 + (leadIn ? 2 : 0);
  layout->stride = 2 * int64_t{layout->points} + 13;
  const int32_t n = m.n, ny = m.ny;
  int64_t work = 0;
  int32_t nn = m.numDegree, dd = m.denDegree;
  if (m.kind == 0) {
    work = 3 * (int64_t{dd} + 2) + ZohDiscretizeTfWorkSize(dd) + nn + 2;
  } else {
    work = int64_t{n} * n + n + int64_t{ny} * n + ny + 2 * int64_t{n} + ZohDiscretizeSsWorkSize(n, 1);
  }
  if (layout->start + layout->Slots() + work >= capacity) return kPlotOverflow;
  double* w = list + layout->start + layout->Slots();
  double* times = layout->Times(list);
  int32_t p = 0;
  if (leadIn) {
    times[p++] = tmin + delay;
    times[p++] = delay;
  }
  for (int64_t k = k0; k <= k0 + kResponseGridIntervals; ++k) times[p++] = static_cast<double>(k) * h + delay;
  for (int32_t j = 0; j < layout->lines; ++j) {
    double* values = layout->Values(list, j);
    if (leadIn) values[0] = values[1] = options.offset;
  }
  const int32_t first = leadIn ? 2 : 0;
  if (m.kind == 0) {
    // An impulse response is the step response of s H(s).
    const double* num = m.num;
    double* shifted = w;
    w += nn + 2;
    if (impulse) {
      // Multiplying by s appends a 0 to the numerator: 1/(s + 1) becomes s/(s + 1). A constant
      // term below 1e-8 counts as a pole at 0, which s cancels, so the denominator loses its last
      // coefficient instead: 1/(s^2 + s) becomes 1/(s + 1).
      if (std::fabs(m.den[dd]) >= 1e-8) {
        std::memcpy(shifted, m.num, static_cast<size_t>(nn + 1) * sizeof(double));
        shifted[nn + 1] = 0.0;
        num = shifted;
        ++nn;
      } else {
        --dd;
      }
    }
    const int32_t dn = nn == dd ? dd : dd - 1;
    double* numd = w;
    double* dend = numd + dd + 2;
    double* history = dend + dd + 2;
    double* zohWork = history + dd + 2;
    ZohDiscretizeTf(num, nn, m.den, dd, h, numd, dend, zohWork);
    RunStepRecursion(numd, dn, dend, dd, k0, kResponseGridIntervals + 1, options.offset,
                     layout->Values(list, 0) + first, history);
    return kOk;
  }
  double* Ad = w;
  double* Bd = Ad + int64_t{n} * n;
  double* Cp = Bd + n;
  double* Dp = Cp + int64_t{ny} * n;
  double* x = Dp + ny;
  double* next = x + n;
  double* zohWork = next + n;
  ZohDiscretizeSs(m.A, m.B, n, 1, h, Ad, Bd, zohWork);
  // The step response of (A, B, C A, C B) is C e^(At) B, the impulse response, so only the output
  // matrices change and one loop serves both cases. D would add an impulse at time 0 that a curve
  // cannot show, so it is left out.
  for (int32_t j = 0; j < ny; ++j) {
    for (int32_t i = 0; i < n; ++i) {
      double c = m.C[int64_t{j} * n + i];
      if (impulse) {
        c = 0.0;
        for (int32_t l = 0; l < n; ++l) c += m.C[int64_t{j} * n + l] * m.A[int64_t{l} * n + i];
      }
      Cp[int64_t{j} * n + i] = c;
    }
    double d = 0.0;
    if (impulse) {
      for (int32_t l = 0; l < n; ++l) d += m.C[int64_t{j} * n + l] * m.B[l];
    } else if (m.D) {
      d = m.D[j];
    }
    Dp[j] = d;
  }
  for (int32_t i = 0; i < n; ++i) x[i] = 0.0;
  // The input is a constant 1, hence the plain Bd[i]. Outputs are taken before the state advances,
  // so the one at k = 0 is offset + Dp.
  for (int64_t k = 0; k <= k0 + kResponseGridIntervals; ++k) {
    if (k >= k0) {
      for (int32_t j = 0; j < ny; ++j) {
        double y = options.offset + Dp[j];
        for (int32_t i = 0; i < n; ++i) y += Cp[int64_t{j} * n + i] * x[i];
        layout->Values(list, j)[first + (k - k0)] = y;
      }
    }
    for (int32_t i = 0; i < n; ++i) {
      double s = Bd[i];
      for (int32_t l = 0; l < n; ++l) s += Ad[int64_t{i} * n + l] * x[l];
      next[i] = s;
    }
    for (int32_t i = 0; i < n; ++i) x[i] = next[i];
  }
  return kOk;
}

// Simulates samples 0 to kmax into scratch behind the objects, then lays them out as stairs,
// single samples or a joined line. The point count worked out first must equal the number of put()
// calls made for that form, because Values() is placed by it.
int DiscreteResponse(double* list, int32_t capacity, const ResponseModel& m, bool impulse,
                     double Ts, double tmin, double tmax, const ResponseOptionValues& options,
                     const StyleRecord& style, Layout* layout) {
  // Rounded up so that the last sample reaches tmax: 1 with Ts = 0.3 gives kmax = 4.
  const double kmaxf = std::ceil(tmax / Ts);
  if (kmaxf > kMostSamples) return kObjectTooLarge;
  const int64_t kmax = kmaxf > 0 ? static_cast<int64_t>(kmaxf) : 0;
  const bool leadIn = tmin <= 0;
  const bool stairs = (style.flags & StyleStairs) != 0;
  const bool samples = style.lineStyle == 0 || (style.flags & StyleStems) != 0;
  int64_t ks = 0;
  int64_t points = 0;
  if (stairs) {
    // One corner for k = 0, two for each later sample and two for the level before 0: kmax = 3
    // with the lead-in gives 9.
    points = 2 * kmax + 1 + (leadIn ? 2 : 0);
  } else if (samples) {
    const double first = std::floor(tmin / Ts);
    if (leadIn && !(first >= -kMostSamples)) return kObjectTooLarge;
    ks = leadIn ? static_cast<int64_t>(first) : 0;
    points = kmax - ks + 1;
  } else {
    points = kmax + 1 + (leadIn ? 1 : 0) + (tmin < -Ts ? 1 : 0);
  }
  layout->points = static_cast<int32_t>(points);
  layout->stride = 2 * points + 13;
  const int32_t lines = layout->lines, n = m.n;
  const int64_t work = lines * (kmax + 1) + (m.kind == 0 ? m.denDegree + 1 : 2 * int64_t{n});
  if (layout->start + layout->Slots() + work >= capacity) return kPlotOverflow;
  double* y = list + layout->start + layout->Slots();  // lines blocks of kmax + 1
  double* w = y + lines * (kmax + 1);
  // The impulse is a single 1 at k = 0, not scaled by Ts.
  const auto inputOn = [&](int64_t k) { return !impulse || k == 0; };
  if (m.kind == 0) {
    const int32_t nn = m.numDegree, dd = m.denDegree;
    const double c = 1.0 / m.den[0];
    for (int64_t k = 0; k <= kmax; ++k) {
      double v = 0.0;
      // The output cannot react during the first dd - nn samples. For 1/(z - 0.5) a step gives 0,
      // 1, 1.5 and an impulse 0, 1, 0.5.
      if (k >= dd - nn) {
        for (int32_t i = 0; i <= nn; ++i) {
          const int64_t at = k - (dd - nn) - i;
          if (at >= 0 && inputOn(at)) v += c * m.num[i];
        }
        const int64_t terms = k < dd ? k : dd;
        for (int64_t j = 1; j <= terms; ++j) v -= c * m.den[j] * y[k - j];
      }
      y[k] = v;
    }
    // Added after the recursion, which reads earlier outputs back; an offset put in sooner would
    // feed through the denominator.
    if (options.offset != 0.0)
      for (int64_t k = 0; k <= kmax; ++k) y[k] += options.offset;
  } else {
    double* x = w;
    double* next = x + n;
    for (int32_t i = 0; i < n; ++i) x[i] = 0.0;
    for (int64_t k = 0; k <= kmax; ++k) {
      const bool on = inputOn(k);
      for (int32_t j = 0; j < m.ny; ++j) {
        double v = options.offset + (on && m.D ? m.D[j] : 0.0);
        for (int32_t i = 0; i < n; ++i) v += m.C[int64_t{j} * n + i] * x[i];
        y[j * (kmax + 1) + k] = v;
      }
      for (int32_t i = 0; i < n; ++i) {
        double s = on ? m.B[i] : 0.0;
        for (int32_t l = 0; l < n; ++l) s += m.A[int64_t{i} * n + l] * x[l];
        next[i] = s;
      }
      for (int32_t i = 0; i < n; ++i) x[i] = next[i];
    }
  }
  double* times = layout->Times(list);
  for (int32_t j = 0; j < lines; ++j) {
    const double* yj = y + j * (kmax + 1);
    double* values = layout->Values(list, j);
    int64_t p = 0;
    const auto put = [&](double t, double v) {
      if (j == 0) times[p] = t;
      values[p++] = v;
    };
    if (stairs) {
      if (leadIn) {
        put(tmin, options.offset);
        put(0.0, options.offset);
      }
      put(0.0, yj[0]);
      for (int64_t k = 1; k <= kmax; ++k) {
        put(static_cast<double>(k) * Ts, yj[k - 1]);
        put(static_cast<double>(k) * Ts, yj[k]);
      }
    } else if (samples) {
      for (int64_t k = ks; k <= kmax; ++k) put(static_cast<double>(k) * Ts, k < 0 ? options.offset : yj[k]);
    } else {
      // The level holds until one sample before 0, then the line runs to y[0]: tmin = -1 and Ts =
      // 0.25 give points at -1, -0.25, 0 and on.
      if (leadIn) put(tmin, options.offset);
      if (tmin < -Ts) put(-Ts, options.offset);
      for (int64_t k = 0; k <= kmax; ++k) put(static_cast<double>(k) * Ts, yj[k]);
    }
  }
  return kOk;
}

}  // namespace

// Settles the time range, has one of the two simulators fill the slots, then either pushes the
// curves as outputs or completes them as objects. *fill moves only at the end of the second way,
// so a failure or a call with outputs leaves the list's end where it was.
int TimeResponseData(InterpContext* ctx, int nargout, double* list, int32_t capacity,
                     int32_t* fill, ResponseModel* model, uint8_t discrete, double Ts,
                     int32_t optionDepth, const StyleRecord* styles, double id, double lineIndex,
                     SubplotRecord* subplot, bool impulse) {
  ResponseOptionValues options;
  if (const int status = ReadResponseOptions(ctx, optionDepth, discrete != 0, &options))
    return status;
  const ResponseModel& m = *model;
  Layout layout;
  layout.start = *fill;
  layout.lines = m.kind == 0 ? 1 : m.ny;
  double tmin = 0.0, tmax = 0.0;
  // An explicit range wins, then the visible range of a commanded x axis, then an estimate from
  // the denominator or A. An empty or reversed range counts as not given.
  if (options.range[1] > options.range[0]) {
    tmin = options.range[0];
    tmax = options.range[1];
  } else if (subplot && subplot->axisState[AxisX] >= AxisCommanded) {
    GetVisibleXRange(subplot, &tmin, &tmax);
  } else {
    const int64_t work = m.kind == 0 ? 3 * int64_t{m.denDegree} + 1 : (int64_t{m.n} + 2) * m.n + m.n;
    if (layout.start + work >= capacity) return kPlotOverflow;
    // The estimate borrows the slots the curves fill later; only tmax is kept from it.
    double* w = list + layout.start;
    if (m.kind == 0) {
      if (discrete) DefaultFinalTimeTfDiscrete(m.den, m.denDegree, Ts, w, &tmax);
      else DefaultFinalTimeTf(m.den, m.denDegree, w, &tmax);
    } else {
      if (discrete) DefaultFinalTimeSsDiscrete(m.A, m.n, Ts, w, &tmax);
      else DefaultFinalTimeSs(m.A, m.n, w, &tmax);
    }
    if (!(tmax > 0)) tmax = kFallbackFinalTime;
  }
  const int status = discrete ? DiscreteResponse(list, capacity, m, impulse, Ts, tmin, tmax,
                                                 options, styles[0], &layout)
                              : ContinuousResponse(list, capacity, m, impulse, tmin, tmax,
                                                   options, &layout);
  if (status != kOk) return status;
  const int32_t N = layout.points;
  if (nargout > 0) {
    if (nargout >= 2)
      if (const int s = PushColumns(ctx, layout.Times(list), N, 1, 0)) return s;
    return PushColumns(ctx, layout.Values(list, 0), N, layout.lines, layout.stride);
  }
  for (int32_t j = 0; j < layout.lines; ++j) {
    double* o = layout.Object(list, j);
    if (j > 0) std::memcpy(o + 13, layout.Times(list), static_cast<size_t>(N) * sizeof(double));
    o[12] = N;
    WriteCurveHeader(list, static_cast<int32_t>(layout.start + j * layout.stride), kCurveType,
                     id, lineIndex, &styles[j], static_cast<int32_t>(layout.stride - 4));
    WidenBounds(subplot, o + 13, o + 13 + N, N, &styles[0]);
  }
  *fill = layout.start + static_cast<int32_t>(layout.Slots());
  return EndAppending(ctx, nargout);
}

int StepResponseData(InterpContext* ctx, int nargout, double* list, int32_t capacity,
                     int32_t* fill, ResponseModel* model, uint8_t discrete, double Ts,
                     int32_t optionDepth, const double*, int32_t, const StyleRecord* styles,
                     double id, double lineIndex, SubplotRecord* subplot) {
  return TimeResponseData(ctx, nargout, list, capacity, fill, model, discrete, Ts, optionDepth,
                          styles, id, lineIndex, subplot, false);
}

int ImpulseResponseData(InterpContext* ctx, int nargout, double* list, int32_t capacity,
                        int32_t* fill, ResponseModel* model, uint8_t discrete, double Ts,
                        int32_t optionDepth, const double*, int32_t, const StyleRecord* styles,
                        double id, double lineIndex, SubplotRecord* subplot) {
  return TimeResponseData(ctx, nargout, list, capacity, fill, model, discrete, Ts, optionDepth,
                          styles, id, lineIndex, subplot, true);
}

// Turns the free motion from x0 into the impulse response of a model with one input. In continuous
// time C e^(At) x0 is the response for B = x0. In discrete time an impulse gives D, C B, C A B, so
// D = C x0 and B = A x0 are needed: A = 0.5, C = 2, x0 = 4 give D = 8, B = 2 and outputs 8, 4, 2.
// The result points into x0 or, if discrete, into work (n + ny doubles), which must outlive it.
ResponseModel InitialStateModel(const ResponseModel& model, double* x0, bool discrete,
                                double* work) {
  ResponseModel m = model;
  m.nu = 1;
  m.D = nullptr;
  m.B = x0;
  if (!discrete) return m;
  const int32_t n = model.n, ny = model.ny;
  double* Ax0 = work;
  double* Cx0 = work + n;
  for (int32_t i = 0; i < n; ++i) {
    double s = 0.0;
    for (int32_t l = 0; l < n; ++l) s += model.A[int64_t{i} * n + l] * x0[l];
    Ax0[i] = s;
  }
  for (int32_t j = 0; j < ny; ++j) {
    double s = 0.0;
    for (int32_t l = 0; l < n; ++l) s += model.C[int64_t{j} * n + l] * x0[l];
    Cx0[j] = s;
  }
  m.B = Ax0;
  m.D = Cx0;
  return m;
}

}  // namespace oxe
