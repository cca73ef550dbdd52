// Nyquist and Nichols curves of one transfer function: a type-2 object whose
// points carry their frequencies, sampled adaptively along the unit circle or
// evaluated at the frequencies given.
#include <cmath>

#include "engine/status.h"
#include "figures/plot_memory.h"
#include "figures/response_generators.h"
#include "figures/response_objects.h"
#include "figures/styles.h"
#include "figures/subplot_record.h"
#include "figures/subplot_transforms.h"
#include "numerics/control/curve_samplers.h"
#include "numerics/control/frequency_eval.h"
#include "numerics/control/response_options.h"
#include "base/math_constants.h"

namespace oxe {
namespace {

constexpr double kUnboundedBox = 1e18;
// Room the Nichols sampler needs at the least: the count and its stacks.
constexpr int32_t kSamplerMinimum = 1 + 32;

// Chooses what a point holds: real and imaginary part for Nyquist, phase in radians and plain
// magnitude for Nichols.
enum class Curve { Nyquist, Nichols };

// The response at the given frequencies, x and y as the curve takes them.
void EvaluateGiven(const ResponseModel& m, bool discrete, double Ts, double delay, Curve kind,
                   const double* freqs, int32_t count, bool store, double* data) {
  // The count comes first, then whole columns: for 3 points x fills data[1..3], y data[4..6] and
  // the frequencies data[7..9].
  double* x = data + 1;
  double* y = x + count;
  double* f = y + count;
  // Starting the unwrapping here puts the first phase between -3/2 pi and pi/2; an angle of 3.0
  // becomes about -3.28.
  double previous = -kPi / 2;
  for (int32_t k = 0; k < count; ++k) {
    const double w = freqs[k];
    double re = 0, im = 0;
    // A discrete model is evaluated on the unit circle at angle Ts * w, a continuous one on the
    // imaginary axis at jw.
    if (discrete) {
      EvalRationalAtComplex(m.num, m.numDegree, m.den, m.denDegree, std::cos(Ts * w),
                            std::sin(Ts * w), &re, &im);
    } else {
      EvalRationalAtComplex(m.num, m.numDegree, m.den, m.denDegree, 0.0, w, &re, &im);
    }
    if (kind == Curve::Nyquist) {
      // The delay multiplies the response by exp(-j * delay * w). The product goes through r
      // because the new im still needs the old re.
      if (!discrete && delay != 0.0) {
        const double cr = std::cos(delay * w), ci = -std::sin(delay * w);
        const double r = re * cr - im * ci;
        im = re * ci + im * cr;
        re = r;
      }
      x[k] = re;
      y[k] = im;
    } else {
      double phase = std::atan2(im, re);
      if (!discrete) phase -= delay * w;
      if (!std::isnan(phase) && !std::isnan(previous)) {
        // Whole turns are added or removed until the phase is within pi of the previous point. The
        // limit of 20 turns also ends the loop for an infinite phase, which no turn would change.
        for (int i = 0; i < 20 && previous + kPi < phase; ++i) phase -= kTwoPi;
        for (int i = 0; i < 20 && previous - kPi > phase; ++i) phase += kTwoPi;
      }
      previous = phase;
      x[k] = phase;
      y[k] = std::sqrt(re * re + im * im);
    }
    if (store) f[k] = w;
  }
  data[0] = count;
}

// The view of a Nyquist curve: the curve's extent, but no further than
// kNyquistView from the origin, where a curve that runs off to infinity (a
// pole on the imaginary axis) would leave nothing else to see.
constexpr double kNyquistView = 5;

void WidenWithNyquistCurve(SubplotRecord* subplot, const double* x, const double* y, int32_t n,
                           const StyleRecord* style) {
  double lo[2] = {INFINITY, INFINITY}, hi[2] = {-INFINITY, -INFINITY};
  for (int32_t k = 0; k < n; ++k) {
    if (!std::isfinite(x[k]) || !std::isfinite(y[k])) continue;
    lo[0] = std::fmin(lo[0], x[k]);
    hi[0] = std::fmax(hi[0], x[k]);
    lo[1] = std::fmin(lo[1], y[k]);
    hi[1] = std::fmax(hi[1], y[k]);
  }
  // With no finite point lo is still +infinity and hi -infinity, so the bounds are left alone.
  if (!(lo[0] <= hi[0])) return;
  for (int i = 0; i < 2; ++i) {
    lo[i] = std::fmax(lo[i], -kNyquistView);
    hi[i] = std::fmin(hi[i], kNyquistView);
  }
  // Two opposite corners stand for the whole curve, so WidenBounds never sees the clipped or
  // infinite points. A curve with x from -40 to 3 contributes -5 to 3.
  const double px[2] = {lo[0], hi[0]}, py[2] = {lo[1], hi[1]};
  WidenBounds(subplot, px, py, 2, style);
}

// Points are written straight into the list behind room for a 12-slot header. With outputs
// requested they are only pushed as columns and *fill stays put, so that space serves as scratch;
// otherwise the header is written and *fill moves past the object. Error returns before that point
// leave *fill unchanged too.
int CurveResponseData(InterpContext* ctx, int nargout, double* list, int32_t capacity,
                      int32_t* fill, ResponseModel* model, bool discrete, double Ts,
                      int32_t optionDepth, const double* freqs, int32_t nFreqs,
                      const StyleRecord* styles, double id, double lineIndex,
                      SubplotRecord* subplot, Curve kind) {
  ResponseOptionValues options;
  if (const int status = ReadResponseOptions(ctx, optionDepth, discrete, &options)) return status;
  const ResponseModel& m = *model;
  const int32_t start = *fill;
  // Two outputs need no frequencies; any other count does, including none, since the object itself
  // carries them.
  const bool store = nargout != 2;
  const int32_t d = m.denDegree;
  double* data = list + start + 12;
  int32_t slots = 0;
  if (freqs) {
    slots = (store ? 3 : 2) * nFreqs + 1;
    // For 100 frequencies with storage this is 301 data slots plus the header, and at least one
    // slot of the list must remain free after them.
    if (int64_t{start} + slots + 12 >= capacity) return kPlotOverflow;
    EvaluateGiven(m, discrete, Ts, options.delay, kind, freqs, nFreqs, store, data);
  } else {
    // The continuous mapping presumes a proper model.
    if (!discrete && m.numDegree > d) return kIncompatibleSize;
    const SamplerModel sampled{m.den, d, m.num, m.numDegree, options.negFreq != 0};
    const int64_t room = int64_t{capacity} - start - 12;
    const double theta0 = options.range[0];
    // A range that does not ascend ends at pi instead. This applies to the discrete samplers only;
    // the continuous ones receive the range as it was read.
    const double theta1 = options.range[1] > options.range[0] ? options.range[1] : kPi;
    VisibleBox box{};
    if (kind == Curve::Nyquist) {
      double resolution = 0.05;
      box = {-50, 50, -50, 50};
      // Once the x axis has been commanded, the sampler works to the visible range and a 500th of
      // its span: -2 to 3 gives a resolution of 0.01. The y axis changes only the box.
      if (subplot && subplot->axisState[AxisX] >= AxisCommanded) {
        GetVisibleXRange(subplot, &box.xmin, &box.xmax);
        resolution = std::fabs(subplot->currentMax[AxisX] - subplot->currentMin[AxisX]) / 500;
      }
      if (subplot && subplot->axisState[AxisY] >= AxisCommanded)
        GetVisibleYRange(subplot, &box.ymin, &box.ymax);
      // The sampler is not started in a buffer that may be too short: a second-order model needs
      // 1610 free slots.
      if (room < 800 * int64_t{d} + 10) return kPlotOverflow;
      const int32_t max = 400 * d;
      slots = discrete ? SampleNyquistDiscrete(sampled, theta0, theta1, resolution, store, box, data,
                                               static_cast<int32_t>(room), max)
                       : SampleNyquistContinuous(sampled, options.delay, options.range[0],
                                                 options.range[1], resolution, store, box, data,
                                                 static_cast<int32_t>(room), max);
    } else {
      double xResolution = 0.05, yResolution = 0.05;
      box = {-kUnboundedBox, kUnboundedBox, -kUnboundedBox, kUnboundedBox};
      // Phase and magnitude have different scales, so each axis gets its own resolution, and an
      // axis that is not commanded keeps an unbounded box.
      if (subplot && subplot->axisState[AxisX] >= AxisCommanded) {
        GetVisibleXRange(subplot, &box.xmin, &box.xmax);
        xResolution = 2 / std::fabs(subplot->xFactor);
      }
      if (subplot && subplot->axisState[AxisY] >= AxisCommanded) {
        GetVisibleYRange(subplot, &box.ymin, &box.ymax);
        yResolution = 2 / std::fabs(subplot->yFactor);
      }
      const bool logarithmicY = subplot && (subplot->scaleFlags & ScaleAnyLogY) != 0;
      // A continuous model needs 3 * (d + 1) slots on top of the minimum, so order 2 asks for 42
      // and a discrete model for 33.
      const int64_t needed = kSamplerMinimum + (discrete ? 0 : 3 * (int64_t{d} + 1));
      if (room < needed) return kPlotOverflow;
      const int32_t max = 100 * d;
      slots = discrete
                  ? SampleNicholsDiscrete(sampled, theta0, theta1, xResolution, yResolution,
                                          logarithmicY, store, box, data,
                                          static_cast<int32_t>(room), max)
                  : SampleNicholsContinuous(sampled, options.delay, options.range[0],
                                            options.range[1], xResolution, yResolution,
                                            logarithmicY, store, box, data,
                                            static_cast<int32_t>(room), max);
    }
  }
  // The samplers decide the number of points themselves, so it is read back from the first slot.
  // The column f exists only if store was set.
  const int32_t N = static_cast<int32_t>(data[0]);
  const double* x = data + 1;
  const double* y = x + N;
  const double* f = y + N;
  if (nargout > 0) {
    // Pushing goes from the last output to the first. One output is the frequencies alone, and
    // three leave them deepest.
    if (nargout != 2) {
      // Discrete frequencies are angles per sample until divided by Ts.
      double* frequencies = data + 1 + 2 * int64_t{N};
      // Given frequencies are left alone, since EvaluateGiven applied Ts itself.
      if (discrete && !freqs && Ts != 1.0)
        for (int32_t k = 0; k < N; ++k) frequencies[k] /= Ts;
      if (const int status = PushColumns(ctx, f, N, 1, 0)) return status;
    }
    if (nargout >= 2) {
      // The first output ends on top: real parts, or the Nichols
      // magnitudes, which the object keeps as its y values.
      const double* first = kind == Curve::Nichols ? y : x;
      const double* second = kind == Curve::Nichols ? x : y;
      if (const int status = PushColumns(ctx, second, N, 1, 0)) return status;
      if (const int status = PushColumns(ctx, first, N, 1, 0)) return status;
    }
    return kOk;
  }
  // The length passed is four less than the slots + 12 that the object takes up in the list.
  WriteCurveHeader(list, start, kResponseCurveType, id, lineIndex, &styles[0], slots + 8);
  if (subplot) {
    if (kind == Curve::Nyquist) {
      WidenWithNyquistCurve(subplot, x, y, N, &styles[0]);
    } else {
      double sum = 0.0;
      for (int32_t i = 0; i <= d; ++i) sum += m.den[i];
      // The denominator at z = 1 is the sum of its coefficients, which rounding keeps from being
      // exactly zero, hence the tolerance; at s = 0 it is just the last coefficient.
      const bool poleAtZero = discrete ? std::fabs(sum) < 1e-9 : m.den[d] == 0.0;
      if (poleAtZero && N > 0) {
        // The magnitude grows without limit near such a pole, so the upper bound is set to 5
        // instead of the curve's maximum. The phase extent and the smallest magnitude still come
        // from the points.
        double lo[2] = {x[0], y[0]}, hi[2] = {x[0], 5};
        for (int32_t k = 1; k < N; ++k) {
          lo[0] = std::fmin(lo[0], x[k]);
          hi[0] = std::fmax(hi[0], x[k]);
          lo[1] = std::fmin(lo[1], y[k]);
        }
        const double px[2] = {lo[0], hi[0]}, py[2] = {lo[1], hi[1]};
        WidenBounds(subplot, px, py, 2, &styles[0]);
      } else {
        WidenBounds(subplot, x, y, N, &styles[0]);
      }
    }
  }
  *fill = start + slots + 12;
  return EndAppending(ctx, nargout);
}

}  // namespace

int NyquistResponseData(InterpContext* ctx, int nargout, double* list, int32_t capacity,
                        int32_t* fill, ResponseModel* model, uint8_t discrete, double Ts,
                        int32_t optionDepth, const double* freqs, int32_t nFreqs,
                        const StyleRecord* styles, double id, double lineIndex,
                        SubplotRecord* subplot) {
  return CurveResponseData(ctx, nargout, list, capacity, fill, model, discrete != 0, Ts,
                           optionDepth, freqs, nFreqs, styles, id, lineIndex, subplot,
                           Curve::Nyquist);
}

// Returned columns come as magnitude then phase, although the list stores phase first.
int NicholsResponseData(InterpContext* ctx, int nargout, double* list, int32_t capacity,
                        int32_t* fill, ResponseModel* model, uint8_t discrete, double Ts,
                        int32_t optionDepth, const double* freqs, int32_t nFreqs,
                        const StyleRecord* styles, double id, double lineIndex,
                        SubplotRecord* subplot) {
  return CurveResponseData(ctx, nargout, list, capacity, fill, model, discrete != 0, Ts,
                           optionDepth, freqs, nFreqs, styles, id, lineIndex, subplot,
                           Curve::Nichols);
}

}  // namespace oxe
