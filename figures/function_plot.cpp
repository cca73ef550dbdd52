// fplot: a curve of a function sampled with an adaptive step. Each sample is
// a call of the function through the interpreter; between calls the
// command's whole state is a small matrix on the value stack, so that
// commands and functions may nest freely.

#include <algorithm>
#include <cmath>
#include <cstring>

#include "compiler/calls_by_name.h"
#include "engine/arguments/args.h"
#include "engine/arguments/conversions.h"
#include "engine/values/push.h"
#include "engine/values/stack_ops.h"
#include "engine/status.h"
#include "figures/display_list.h"
#include "figures/line_plots.h"
#include "figures/plot_memory.h"
#include "figures/styles.h"
#include "figures/subplot_record.h"
#include "figures/subplot_scale.h"
#include "figures/subplot_transforms.h"

namespace oxe {
namespace {

// The sampling state, one row of doubles.
enum SamplingSlot {
  kDistance,     // M: slots from the x samples to the y samples
  kAccepted,     // k
  kEnd,          // xmax
  kAbscissa,     // x being evaluated
  kMinimumStep,
  kMaximumStep,
  kStep,
  kArguments,    // the command's arguments, named ones counted
  kNamed,        // 1 when a named argument is among them
  kStartFill,    // the fill the samples are placed after
  kSamplingSlots,
};

constexpr int kSampleStart = kFullDataSlot + 1;
constexpr int kFirstRoom = 22;              // room asked before sampling
constexpr double kRejectPixels = 0.5;       // a prediction this far off halves the step
constexpr double kSmoothPixels = 0.2;       // ... this close doubles it
constexpr int kFirstExtraArgument = 4;      // p1, ... follow fun, limits, style and id

int FirstNamedArgument(InterpContext* ctx, int n) {
  for (int k = 0; k < n; ++k)
    if (IsNamedArgMarker(ctx, ArgDepth(n, k))) return k;
  return n;
}

// x pushed, then copies of the extra arguments, and fun called on them. The
// stack holds the command's n arguments and the state below.
int CallSampledFunction(InterpContext* ctx, int n, bool named, double x) {
  if (const int status = PushRealScalar(ctx, x)) return status;
  int pushed = 1;
  if (n > kFirstExtraArgument && !named) {
    const int extras = n - kFirstExtraArgument;
    // Argument 5 lies below the state and x.
    if (const int status = DuplicateValues(ctx, 2, extras)) {
      DeleteValues(ctx, 0, 1);
      return status;
    }
    pushed += extras;
  }
  // fun is the first argument: below the state and what was just pushed.
  const int status = CallFunctionArg(ctx, ArgDepth(n, 0) + 1 + pushed, pushed, 1, true);
  if (status != kOk) DeleteValues(ctx, 0, pushed);
  return status;
}

double PixelError(const SubplotRecord* subplot, double error) {
  if (!subplot || subplot->is3D) return std::fabs(error);
  const double zero = 0;
  double outX = 0, outY = 0;
  ProjectPoints3D(subplot, &zero, &error, &zero, 1, &outX, &outY);
  return std::fabs(outY);
}

int StartSampling(InterpContext* ctx, int n, SubplotRecord* subplot, const PlotWindow& window,
                  bool* calling) {
  if (const int status = CheckArgSignature(ctx, n, "f")) return status;
  double lo = 0, hi = 0;
  bool current = false;
  if (subplot && subplot->axisState[AxisX] >= AxisCommanded) {
    GetVisibleXRange(subplot, &lo, &hi);
    current = std::isfinite(lo) && std::isfinite(hi) && lo < hi;
  }
  const int firstNamed = FirstNamedArgument(ctx, n);
  PlotMatrix limits;
  if (firstNamed > 1)
    if (const int status = ReadPlotMatrix(ctx, ArgDepth(n, 1), &limits)) return status;
  const int64_t count = int64_t{limits.rows} * limits.columns;
  if (count != 0 && count != 2) return kBadSize;
  if (count == 2) {
    if (!std::isfinite(limits.re[0]) || !std::isfinite(limits.re[1])) return kBadArg;
    if (current) {
      lo = std::max(lo, limits.re[0]);
      hi = std::min(hi, limits.re[1]);
    } else {
      lo = limits.re[0];
      hi = limits.re[1];
    }
    if (lo > hi) {
      DeleteValues(ctx, 0, n);
      return kOk;
    }
  } else if (!current) {
    lo = -5;
    hi = 5;
  }
  if (const int status = BeginFigureObjects(window, subplot)) return status;
  if (const int status = CheckPlotRoom(window, kFirstRoom)) return status;

  double* state = nullptr;
  if (const int status = PushMatrix(ctx, 1, kSamplingSlots, &state, nullptr)) return status;
  const double step = (hi - lo) / kSamplingSteps;
  state[kDistance] = (window.capacity - *window.fill - kSampleStart) / 2;
  state[kAccepted] = 0;
  state[kEnd] = hi;
  state[kAbscissa] = lo;
  state[kMinimumStep] = step / 10;
  state[kMaximumStep] = step;
  state[kStep] = step;
  state[kArguments] = n;
  state[kNamed] = firstNamed < n ? 1 : 0;
  state[kStartFill] = *window.fill;
  if (const int status = CallSampledFunction(ctx, n, firstNamed < n, lo)) {
    DeleteValues(ctx, 0, 1);
    return status;
  }
  *calling = true;
  return kOk;
}

// The samples become one curve at the fill; the state is gone, the
// command's arguments are on top.
int FinishCurve(InterpContext* ctx, int n, int32_t distance, int32_t k, SubplotRecord* subplot,
                const PlotWindow& window, const FigureStyleTable* figureStyle) {
  double id = -1;
  bool named = false;
  // The arguments were checked when the command began.
  if (const int status = ReadPlotCommandHead(ctx, &n, &id, &named, OtherNamedArgs::plotProperties,
                                             kAnyArgs))
    return status;
  if (!named && n >= 4)
    if (const int status = ReadPositionalId(ctx, ArgDepth(n, 3), &id)) return status;
  StyleRecord plain;
  const StyleRecord* base = &plain;
  if (figureStyle) base = &figureStyle->styles[0];
  else InitStyleRecord(&plain);
  StyleRecord* styles = nullptr;
  int styleCount = 0;
  if (n >= 3)
    if (const int status = ReadStyleArg(ctx, ArgDepth(n, 2), base, &styles, &styleCount))
      return status;
  const StyleRecord* style = StyleForLine(styles, styleCount, 0, base);

  double* object = window.base + *window.fill;
  double* xs = object + kSampleStart;
  std::memmove(xs + k, xs + distance, sizeof(double) * static_cast<size_t>(k));
  object[0] = kCurveType;
  object[1] = id;
  object[2] = 1;
  object[3] = 8 + 1 + 2.0 * k;
  WriteObjectStyle(window.base, *window.fill, style, false);
  object[kFullDataSlot] = k;
  *window.fill += kSampleStart + 2 * k;
  if (subplot) {
    AccumulateDataBounds(subplot, xs, xs + k, nullptr, k);
    if (style->flags & StyleStems) IncludeBaselineInBounds(subplot, false, true, false);
  }
  DeleteValues(ctx, 0, n);
  return kOk;
}

int TakeSample(InterpContext* ctx, int results, SubplotRecord* subplot, const PlotWindow& window,
               const FigureStyleTable* figureStyle, bool* calling) {
  if (results < 1) return kTooFewArgout;
  if (results > 1) DeleteValues(ctx, 1, results - 1);
  double y = 0, imaginary = 0;
  if (const int status = PopComplexScalar(ctx, &y, &imaginary)) return status;
  double* state = nullptr;
  int rows = 0, columns = 0;
  if (GetRealMatrixArg(ctx, 0, &rows, &columns, &state, nullptr) != kOk ||
      rows * columns != kSamplingSlots)
    return kIllegal;
  const int n = static_cast<int>(state[kArguments]);
  const bool named = state[kNamed] != 0;
  // What the function appended to this list lies over the samples.
  if (state[kStartFill] != *window.fill) return kIllegal;
  const int32_t distance = static_cast<int32_t>(state[kDistance]);
  int32_t k = static_cast<int32_t>(state[kAccepted]);
  double* xs = window.base + *window.fill + kSampleStart;
  double* ys = xs + distance;
  const double x = state[kAbscissa];
  double step = state[kStep];

  double error = 0;
  bool measured = false;
  if (k >= 2) {
    const double slope = (ys[k - 1] - ys[k - 2]) / (xs[k - 1] - xs[k - 2]);
    const double predicted = ys[k - 1] + slope * step;
    error = PixelError(subplot, predicted - y);
    measured = true;
  }
  if (measured && step > state[kMinimumStep] && error >= kRejectPixels) {
    step = std::max(step / 2, state[kMinimumStep]);
  } else {
    // Both sample buffers end below the capacity.
    if (k >= distance || *window.fill + kSampleStart + distance + k >= window.capacity)
      return kPlotOverflow;
    xs[k] = x;
    ys[k] = y;
    ++k;
    state[kAccepted] = k;
    if (x >= state[kEnd]) {
      DeleteValues(ctx, 0, 1);
      return FinishCurve(ctx, n, distance, k, subplot, window, figureStyle);
    }
    if (k >= 2 && step < state[kMaximumStep] && (!measured || error < kSmoothPixels))
      step = std::min(2 * step, state[kMaximumStep]);
  }
  state[kStep] = step;
  double next = std::min(xs[k - 1] + step, state[kEnd]);
  // A step below the resolution of x would never reach the end.
  if (!(next > xs[k - 1])) next = state[kEnd];
  state[kAbscissa] = next;
  if (const int status = CallSampledFunction(ctx, n, named, next)) return status;
  *calling = true;
  return kOk;
}

}  // namespace

int PlotFunction(InterpContext* ctx, int nargin, SubplotRecord* subplot, const PlotWindow& window,
                 const FigureStyleTable* figureStyle, bool* calling) {
  *calling = false;
  if (nargin >= 0) return StartSampling(ctx, nargin, subplot, window, calling);
  return TakeSample(ctx, -1 - nargin, subplot, window, figureStyle, calling);
}

}  // namespace oxe
