// Bode magnitude, Bode phase and singular-value curves: one type-1 object per
// output (per input for the singular values) over 200 frequencies, or the
// frequencies given, computed straight into the display list.
#include <cmath>

#include "engine/status.h"
#include "figures/plot_memory.h"
#include "figures/response_generators.h"
#include "figures/response_objects.h"
#include "figures/styles.h"
#include "figures/subplot_record.h"
#include "figures/subplot_transforms.h"
#include "linalg/eigen.h"
#include "numerics/control/frequency_eval.h"
#include "numerics/control/response_options.h"
#include "base/math_constants.h"

namespace oxe {
namespace {

// Computes a frequency response point by point and either returns it as matrices or leaves it as
// curves in the display list. The three public response functions differ only in the kind letter
// they pass to FrequencyResponseData, which settles the frequency range, checks the room, balances
// a state-space model, fills the grid and evaluates the model through Evaluator. Curves and
// scratch share the free end of the list, the curves first and the work space behind them. The
// fill advances at the very end, so a refusal or a call with outputs leaves it unchanged.
constexpr int32_t kDefaultPoints = 200;
// Where the phase of a response that is infinite at zero frequency is taken.
constexpr double kNearZero = 1e-9;

bool LogarithmicX(const SubplotRecord* subplot) {
  return subplot && (subplot->scaleFlags & ScaleLogX) != 0;
}

// The phase brought within pi of the previous value.
double Unwrap(double phi, double previous) {
  // A NaN passes through unchanged, and the point after it keeps its raw phase because there is
  // nothing to compare it with.
  if (std::isnan(phi) || std::isnan(previous)) return phi;
  // With previous = -3 and phi = 3, -3 + pi is below 3, so phi becomes about -3.28. The cap of 20
  // turns ends the loop for an infinite phi, which subtraction would never change.
  for (int k = 0; k < 20 && previous + kPi < phi; ++k) phi -= kTwoPi;
  for (int k = 0; k < 20 && previous - kPi > phi; ++k) phi += kTwoPi;
  return phi;
}

// Picks the evaluation routine from the model and the kind. It owns nothing: re, im and work point
// into the scratch behind the curves, and every call of At overwrites the previous result.
struct Evaluator {
  const ResponseModel* model;
  bool discrete;
  char kind;
  double* work;  // the state-space evaluation's work space
  double* re;    // L values each
  double* im;

  // The response at frequency point `at` (the angle in discrete time) into
  // re/im (outputs) or re (singular values).
  void At(double at, double offAxis = 0.0) const {
    // Discrete models are evaluated on the unit circle at z = cos(at) + i sin(at), continuous ones
    // at s = i at. An angle of 0 therefore means z = 1, but s = 0.
    const double x = discrete ? std::cos(at) : 0.0;
    const double y = (discrete ? std::sin(at) : at) + offAxis;
    const ResponseModel& m = *model;
    if (m.kind == 0) {
      EvalRationalAtComplex(m.num, m.numDegree, m.den, m.denDegree, x, y, re, im);
    } else if (kind == 's') {
      SingularValuesAtComplex(m.A, m.B, m.C, m.D, m.n, m.nu, m.ny, x, y, re, work);
    } else {
      EvalStateSpaceAtComplex(m.A, m.B, m.C, m.D, m.n, m.ny, x, y, re, im, work);
    }
  }
};

int FrequencyResponseData(InterpContext* ctx, int nargout, double* list, int32_t capacity,
                          int32_t* fill, ResponseModel* model, bool discrete, double Ts,
                          int32_t optionDepth, const double* freqs, int32_t nFreqs,
                          const StyleRecord* styles, double id, double lineIndex,
                          SubplotRecord* subplot, char kind) {
  ResponseOptionValues options;
  if (const int status = ReadResponseOptions(ctx, optionDepth, discrete, &options)) return status;
  const bool ss = model->kind == 1;
  const int32_t start = *fill;
  const bool logarithmic = LogarithmicX(subplot);
  double lo = 0.0, hi = 0.0;
  if (!freqs) {
    // A range in the options wins over limits commanded for the x axis, and those win over a range
    // derived from the model. An empty or reversed option range counts as not given.
    if (options.range[1] > options.range[0]) {
      lo = options.range[0];
      hi = options.range[1];
    } else if (subplot && subplot->axisState[AxisX] >= AxisCommanded) {
      GetVisibleXRange(subplot, &lo, &hi);
      // A small negative margin is cut off: limits -0.5 to 10 start at 0 since 5 < 10, while -2 to
      // 10 stay as they are since 20 is not below 10.
      if (!(lo >= 0) && -10 * lo < hi) lo = 0.0;
    } else if (discrete) {
      // The range ends at the Nyquist frequency, and a logarithmic axis starts three decades below
      // it: Ts = 0.1 gives about 0.0314 to 31.4.
      lo = logarithmic ? kPi / (1000 * Ts) : 0.0;
      hi = kPi / Ts;
    } else if (ss) {
      const int64_t n = model->n;
      // The range search borrows the free end of the list as scratch. This happens before any
      // curve slot is written, so nothing has to be preserved.
      if (start + (n + 2) * n + n >= capacity) return kPlotOverflow;
      DefaultFrequencyRangeSs(model->A, model->n, logarithmic, list + start, &lo, &hi);
    } else {
      if (start + 3 * int64_t{model->denDegree} + 1 >= capacity) return kPlotOverflow;
      DefaultFrequencyRangeTf(model->den, model->denDegree, logarithmic, list + start, &lo, &hi);
    }
  }
  const int32_t L = !ss ? 1 : kind == 's' ? model->nu : model->ny;
  const int32_t N = freqs ? nFreqs : kDefaultPoints;
  // Slots per curve: 4 of header, 8 of style, the point count in slot 12, then N x values and N y
  // values.
  const int64_t S = 2 * int64_t{N} + 13;
  int64_t work = 0;
  if (ss) {
    const int64_t evaluation = kind == 's' ? SingularValuesWorkSize(model->n, model->nu, model->ny)
                                           : EvalStateSpaceWorkSize(model->n, model->ny);
    work = 2 * int64_t{L} + evaluation + model->n;
  } else {
    work = 2;
  }
  if (start + L * S + work >= capacity) return kPlotOverflow;
  double* values = list + start + L * S;
  Evaluator eval{model, discrete, kind, values + 2 * L, values, values + L};
  // Balancing changes the model's A, B and C in place. Its scale vector can share the evaluation's
  // work space because it is no longer needed once the matrices are scaled.
  if (ss) BalanceStateSpaceModel(model, values + 2 * L);
  const auto curve = [&](int32_t j) { return list + start + j * S; };
  for (int32_t j = 0; j < L; ++j) curve(j)[12] = N;
  double* x0 = curve(0) + 13;  // the x values of the first curve
  // The frequency points: the x values, and where the model is evaluated.
  const double scale = discrete ? Ts : 1.0;
  if (!freqs && logarithmic) {
    // N points span N - 1 equal ratios. The last point is set to hi itself, so that accumulated
    // rounding cannot leave the grid short of the limit.
    const double ratio = std::pow(hi / lo, 1.0 / (N - 1));
    double theta = lo * scale;
    for (int32_t k = 0; k < N; ++k, theta *= ratio) x0[k] = k == N - 1 ? hi : theta / scale;
  } else if (freqs) {
    for (int32_t k = 0; k < N; ++k) x0[k] = freqs[k];
  } else {
    const double step = (hi - lo) / (N - 1);
    bool refine = false;
    if (lo == 0.0) {
      // A pole at zero frequency: the grid is refined next to it.
      if (!ss) {
        eval.At(0.0);
        refine = !std::isfinite(values[0]) || !std::isfinite(values[1]);
      } else {
        SingularValuesAtComplex(model->A, model->B, model->C, model->D, model->n, model->nu,
                                model->ny, discrete ? 1.0 : 0.0, 0.0, values, eval.work);
        for (int32_t j = 0; j < model->nu; ++j) refine = refine || !std::isfinite(values[j]);
      }
    }
    double f = lo * scale;
    for (int32_t k = 0; k < N; ++k) {
      x0[k] = k == N - 1 ? hi : f / scale;
      double add = step;
      // With 200 points the first ten advances add up to one step, and the double advances near
      // the end make up for it: point 10 lies at 1 step, point 189 at 180, point 198 at 198, and
      // hi closes the grid at 199.
      if (refine) add = k + 1 <= 10 ? step / 10 : k + 1 < N - 10 ? step : 2 * step;
      f += add * scale;
    }
  }
  for (int32_t k = 0; k < N; ++k) {
    const double omega = x0[k];
    const double at = omega * scale;
    eval.At(at);
    // An infinite response at zero frequency has its phase taken just off
    // the axis: the reciprocal of a transfer function, every output of a
    // state-space model.
    bool offAxis = false;
    double tfPhase = 0.0;
    // A default logarithmic grid skips this test; given frequencies may contain zero whatever the
    // axis.
    if (kind == 'p' && omega == 0.0 && (freqs || !logarithmic)) {
      bool infinite = false;
      for (int32_t j = 0; j < L; ++j)
        infinite = infinite || !std::isfinite(values[j]) || !std::isfinite(values[L + j]);
      if (infinite && !ss) {
        double r = 0.0, i = 0.0;
        // Numerator and denominator are swapped, so the angle found is that of 1/G and is negated.
        // For G = 1/s the reciprocal is i 1e-9, its angle pi/2, and the phase -pi/2.
        EvalRationalAtComplex(model->den, model->denDegree, model->num, model->numDegree,
                              discrete ? 1.0 : 0.0, kNearZero, &r, &i);
        tfPhase = -std::atan2(i, r);
        offAxis = true;
      } else if (infinite) {
        eval.At(0.0, kNearZero);
      }
    }
    for (int32_t j = 0; j < L; ++j) {
      double* y = curve(j) + 13 + N;
      double v = 0.0;
      if (kind == 's') {
        v = values[j];
      } else if (kind == 'm') {
        v = std::sqrt(values[j] * values[j] + values[L + j] * values[L + j]);
      } else {
        v = offAxis ? tfPhase : std::atan2(values[L + j], values[j]);
        // The delay's phase is subtracted before unwrapping, so the unwrapped curve includes it.
        if (!discrete) v -= options.delay * omega;
        // The first point is unwrapped against -pi/2, which puts it between -3pi/2 and pi/2: an
        // angle of pi is reported as -pi. Later points follow their predecessor.
        v = Unwrap(v, k == 0 ? -kPi / 2 : y[k - 1]);
      }
      y[k] = v;
    }
  }
  // With outputs requested the list served purely as work space. The frequencies are pushed first,
  // so the response matrix ends on top of the stack.
  if (nargout > 0) {
    if (nargout >= 2)
      if (const int status = PushColumns(ctx, x0, N, 1, 0)) return status;
    // Row k: every curve at frequency k.
    if (const int status = PushColumns(ctx, curve(0) + 13 + N, N, L, S)) return status;
    return kOk;
  }
  for (int32_t j = 0; j < L; ++j) {
    double* o = curve(j);
    if (j > 0)
      for (int32_t k = 0; k < N; ++k) o[13 + k] = x0[k];
    WriteCurveHeader(list, start + static_cast<int32_t>(j * S), kCurveType, id, lineIndex,
                     &styles[j], static_cast<int32_t>(S - 4));
    const double* y = o + 13 + N;
    if (subplot) {
      // An infinite first value must not stretch the y limits, so x is accumulated over all points
      // and y from the second one on.
      if (N > 0 && std::isinf(y[0])) {
        AccumulateDataBounds(subplot, o + 13, nullptr, nullptr, N);
        AccumulateDataBounds(subplot, nullptr, y + 1, nullptr, N - 1);
        WidenBounds(subplot, nullptr, nullptr, 0, &styles[j]);
      } else {
        WidenBounds(subplot, o + 13, y, N, &styles[j]);
      }
    }
  }
  *fill = start + static_cast<int32_t>(L * S);
  return EndAppending(ctx, nargout);
}

}  // namespace

// Changes the state coordinates without changing the response: row i of B is divided by scale[i]
// and column i of C multiplied by it, so the factors cancel in the product. D does not involve the
// states and stays. The scale array needs room for n values.
void BalanceStateSpaceModel(ResponseModel* model, double* scale) {
  const int32_t n = model->n;
  if (n <= 0) return;
  BalanceMatrix(model->A, nullptr, n, scale);
  for (int32_t i = 0; i < n; ++i)
    for (int32_t j = 0; j < model->nu; ++j) model->B[int64_t{i} * model->nu + j] /= scale[i];
  for (int32_t i = 0; i < model->ny; ++i)
    for (int32_t j = 0; j < n; ++j) model->C[int64_t{i} * n + j] *= scale[j];
}

int BodeMagResponseData(InterpContext* ctx, int nargout, double* list, int32_t capacity,
                        int32_t* fill, ResponseModel* model, uint8_t discrete, double Ts,
                        int32_t optionDepth, const double* freqs, int32_t nFreqs,
                        const StyleRecord* styles, double id, double lineIndex,
                        SubplotRecord* subplot) {
  return FrequencyResponseData(ctx, nargout, list, capacity, fill, model, discrete != 0, Ts,
                               optionDepth, freqs, nFreqs, styles, id, lineIndex, subplot, 'm');
}

int BodePhaseResponseData(InterpContext* ctx, int nargout, double* list, int32_t capacity,
                          int32_t* fill, ResponseModel* model, uint8_t discrete, double Ts,
                          int32_t optionDepth, const double* freqs, int32_t nFreqs,
                          const StyleRecord* styles, double id, double lineIndex,
                          SubplotRecord* subplot) {
  return FrequencyResponseData(ctx, nargout, list, capacity, fill, model, discrete != 0, Ts,
                               optionDepth, freqs, nFreqs, styles, id, lineIndex, subplot, 'p');
}

// For a state-space model there are nu curves here rather than ny, so styles must hold nu records
// when the curves are drawn.
int SigmaResponseData(InterpContext* ctx, int nargout, double* list, int32_t capacity,
                      int32_t* fill, ResponseModel* model, uint8_t discrete, double Ts,
                      int32_t optionDepth, const double* freqs, int32_t nFreqs,
                      const StyleRecord* styles, double id, double lineIndex,
                      SubplotRecord* subplot) {
  return FrequencyResponseData(ctx, nargout, list, capacity, fill, model, discrete != 0, Ts,
                               optionDepth, freqs, nFreqs, styles, id, lineIndex, subplot, 's');
}

}  // namespace oxe
