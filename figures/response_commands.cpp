// The response builtins (bodemag ... rlocus), lsim and dlsim, initial and
// dinitial: they read the system where it lies on the value stack, write its
// system object and hand it to the curve generator.
#include <algorithm>
#include <cmath>

#include "engine/arguments/args.h"
#include "engine/context.h"
#include "engine/options/options.h"
#include "engine/values/push.h"
#include "engine/values/stack_ops.h"
#include "engine/status.h"
#include "engine/values/values.h"
#include "figures/control_plot_commands.h"
#include "figures/display_list.h"
#include "figures/object_types.h"
#include "figures/plot_memory.h"
#include "figures/styles.h"
#include "numerics/control/response_options.h"

namespace oxe {
namespace {

constexpr int kMultipleInputs = 47;
constexpr int kMinimumFreeBytes = 512;

const ResponseCommandRow kRows[kResponseCommandCount] = {
    {"bodemag", 21, 29, &BodeMagResponseData, 0, true, false, false, true, true},
    {"bodephase", 22, 30, &BodePhaseResponseData, 0, true, false, false, true, true},
    {"nyquist", 23, 0, &NyquistResponseData, 0, false, false, false, true, true},
    {"nichols", 24, 0, &NicholsResponseData, 0, false, false, false, true, true},
    {"sigma", 0, 33, &SigmaResponseData, 0, false, false, false, true, true},
    {"dbodemag", 25, 31, &BodeMagResponseData, 0, true, true, true, true, true},
    {"dbodephase", 26, 32, &BodePhaseResponseData, 0, true, true, true, true, true},
    {"dnyquist", 27, 0, &NyquistResponseData, 0, false, true, false, true, true},
    {"dnichols", 28, 0, &NicholsResponseData, 0, false, true, false, true, true},
    {"dsigma", 0, 34, &SigmaResponseData, 0, false, true, true, true, true},
    {"impulse", 35, 39, &ImpulseResponseData, 2, true, false, false, false, true},
    {"step", 36, 40, &StepResponseData, 1, true, false, false, false, true},
    {"dimpulse", 37, 41, &ImpulseResponseData, 1, true, true, true, false, true},
    {"dstep", 38, 42, &StepResponseData, 1, true, true, true, false, true},
    {"rlocus", kRootLocusSystemType, 0, &RootLocusPlotData, 0, false, false, false, false, false},
};

// A matrix argument: shape and the real plane.
struct ResponseArg {
  int rows = 0;
  int columns = 0;
  double* re = nullptr;
  int64_t Count() const { return int64_t{rows} * columns; }
};

int ReadResponseArg(InterpContext* ctx, int n, int k, ResponseArg* a) {
  return GetRealMatrixArg(ctx, ArgDepth(n, k), &a->rows, &a->columns, &a->re, nullptr);
}

// Leading zeros of a row of `count` coefficients, the last one always kept.
int LeadingZeros(const double* c, int count) {
  int z = 0;
  while (z + 1 < count && c[z] == 0.0) ++z;
  return z;
}

// A sampling period that a generator may divide by and count samples with.
int CheckSamplingPeriod(double Ts) {
  return std::isfinite(Ts) && Ts > 0 ? kOk : kOutOfRangeArg;
}

// The value at `depth` is the value of a named argument.
bool IsNamedValue(InterpContext* ctx, int n, int depth) {
  return depth + 1 < n && IsNamedArgMarker(ctx, depth + 1);
}

// The positional id: the last plain numeric argument after the first
// `taken` that is no named argument's value; it is removed.
int TakePositionalId(InterpContext* ctx, int* n, int taken, double* id) {
  for (int depth = 0; depth < *n - taken; ++depth) {
    if (IsNamedArgMarker(ctx, depth) || IsNamedValue(ctx, *n, depth)) continue;
    if (!IsPlainNumeric(ctx, depth)) continue;
    if (const int status = GetRealScalarArg(ctx, depth, id)) return status;
    DeleteValues(ctx, depth, 1);
    --*n;
    return kOk;
  }
  return kOk;
}

// Gathers the response options (a structure of them anywhere, named
// arguments of their names) into one structure, an empty one when none is
// given; it lies below the named arguments that are no options.
int GetResponseOptions(InterpContext* ctx, int* n, int* depth) {
  if (const int status = CollectOptionArgs(ctx, n, -4, false, kResponseOptions)) return status;
  int d = 0;
  while (d + 1 < *n && IsNamedArgMarker(ctx, d + 1)) d += 2;
  *depth = d;
  return kOk;
}

// Merges the named plot properties; the options structure at *optionDepth
// keeps its place among the deeper arguments.
int MergeKeepingOptions(InterpContext* ctx, int* n, int* optionDepth) {
  const int before = *n;
  if (const int status = MergePlotOptionArgs(ctx, n)) return status;
  if (*optionDepth >= 0) *optionDepth = *n - (before - *optionDepth);
  return kOk;
}

// The first plot-options argument after the first `taken`, from the last
// back, read as the styles; *found stays false when there is none.
int ReadTrailingStyle(InterpContext* ctx, int n, int taken, int optionDepth,
                      const StyleRecord* defaultStyle, StyleRecord** styles, int* count,
                      bool* found) {
  *found = false;
  for (int depth = 0; depth < n - taken; ++depth) {
    if (depth == optionDepth || IsNamedArgMarker(ctx, depth) || IsNamedValue(ctx, n, depth))
      continue;
    if (!IsPlotOptionsArg(ctx, depth)) continue;
    *found = true;
    return ReadPlotStyles(ctx, depth, defaultStyle, styles, count);
  }
  return kOk;
}

// The free data stack beyond its first 512 bytes, taken from the far end so
// that the results a generator pushes never reach what it reads: style
// records at the very end, before them the temporary display list.
struct Scratch {
  double* start = nullptr;
  int64_t units = 0;
};

int GetScratch(InterpContext* ctx, Scratch* s) {
  int bytes = 0;
  void* address = nullptr;
  GetFreeDataSpace(ctx, &bytes, &address);
  if (bytes < kMinimumFreeBytes) return kDataOverflow;
  s->units = (bytes - kMinimumFreeBytes) / 8;
  s->start = static_cast<double*>(address) + kMinimumFreeBytes / 8;
  return kOk;
}

int64_t StyleUnits(int64_t records) {
  return (records * static_cast<int64_t>(sizeof(StyleRecord)) + 7) / 8;
}

// `records` style records, record j being j mod count of the styles read or
// the default; 10001 when the scratch cannot hold them.
int BuildStyles(const Scratch& s, int64_t records, const StyleRecord* styles, int count,
                const StyleRecord* defaultStyle, StyleRecord** out) {
  const int64_t units = StyleUnits(records);
  if (units > s.units) return kDataOverflow;
  auto* r = reinterpret_cast<StyleRecord*>(s.start + s.units - units);
  for (int64_t j = 0; j < records; ++j)
    r[j] = *StyleForLine(styles, count, static_cast<int>(j), defaultStyle);
  *out = r;
  return kOk;
}

// Where the generator writes: the figure's list or, without one, the first
// half of the scratch (in whole 16-byte steps) below the style records.
struct Target {
  double* base = nullptr;
  int32_t capacity = 0;
  int32_t* fill = nullptr;
  int32_t temporaryFill = 0;
};

// A generator that overflows the scratch ran out of the interpreter's free
// data space, not of plot memory: that is the status that grows the right
// area (growing plot memory would leave the scratch as small as before).
int TargetStatus(const Target& t, int status) {
  if (status == kPlotOverflow && t.fill == &t.temporaryFill) return kDataOverflow;
  return status;
}

int ChooseTarget(const PlotWindow& window, const Scratch& s, int64_t styleRecords,
                 Target* t) {
  if (window.base) {
    t->base = window.base;
    t->capacity = window.capacity;
    t->fill = window.fill;
    return kOk;
  }
  const int64_t half = (s.units / 2) & ~int64_t{1};
  const int64_t below = s.units - StyleUnits(styleRecords) - half;
  if (below < 0) return kDataOverflow;
  t->base = s.start + below;
  t->capacity = static_cast<int32_t>(std::min<int64_t>(half, INT32_MAX));
  t->temporaryFill = 0;
  t->fill = &t->temporaryFill;
  return kOk;
}

// Removes the n arguments below what the generators pushed; a statement
// gets the void value.
int FinishCommand(InterpContext* ctx, int n, int nargout, int32_t topBefore) {
  const int pushed = (ctx->typeTop - topBefore) / kEntryWords;
  DeleteValues(ctx, pushed, n);
  return nargout < 0 ? PushVoid(ctx) : kOk;
}

void WriteValues(double* to, const double* from, int64_t count) {
  std::copy(from, from + count, to);
}

// Row i of a matrix of coefficient rows, or its only row for every i.
const double* RowOf(const ResponseArg& a, int i) {
  return a.re + int64_t{a.rows == 1 ? 0 : i} * a.columns;
}

// A transfer function from rows of numerator and denominator coefficients,
// their leading zeros dropped.
ResponseModel TransferFunctionModel(const ResponseArg& num, const ResponseArg& den, int i) {
  const double* numRow = RowOf(num, i);
  const double* denRow = RowOf(den, i);
  const int zn = LeadingZeros(numRow, num.columns);
  const int zd = LeadingZeros(denRow, den.columns);
  ResponseModel model;
  model.kind = 0;
  model.num = const_cast<double*>(numRow + zn);
  model.den = const_cast<double*>(denRow + zd);
  model.numDegree = num.columns - 1 - zn;
  model.denDegree = den.columns - 1 - zd;
  return model;
}

// A state-space model of A.rows states; an empty D is no feedthrough.
ResponseModel StateSpaceModel(const ResponseArg& A, const ResponseArg& B, const ResponseArg& C, const ResponseArg& D, int nu,
                              int ny) {
  ResponseModel model;
  model.kind = 1;
  model.A = A.re;
  model.B = B.re;
  model.C = C.re;
  model.D = D.Count() > 0 ? D.re : nullptr;
  model.n = A.rows;
  model.nu = nu;
  model.ny = ny;
  return model;
}

// Room for a system object of `length` data slots at the end of the
// figure's list, taken at once, with its header; answers where its data go.
int AppendSystemObject(const PlotWindow& window, int type, double id, double line,
                       int64_t length, double** data) {
  if (const int status = CheckPlotRoom(window, kObjectHeaderSlots + length)) return status;
  double* o = window.base + *window.fill;
  WriteObjectHeader(o, type, id, line, length);
  *window.fill += static_cast<int32_t>(kObjectHeaderSlots + length);
  *data = o + kObjectHeaderSlots;
  return kOk;
}

// generate(target) runs a curve generator, which writes into the target
// and pushes its results above the arguments; then the n arguments go.
template <class Generate>
int GenerateCurves(InterpContext* ctx, int n, int nargout, const Target& target,
                   Generate generate) {
  const int32_t topBefore = ctx->typeTop;
  if (const int status = generate(target)) return TargetStatus(target, status);
  return FinishCommand(ctx, n, nargout, topBefore);
}

// The style records of the curves of one state-space system (at least one
// record) and where its generator writes them.
struct SystemCurves {
  StyleRecord* records = nullptr;
  Target target;
};

int PrepareSystemCurves(const PlotWindow& window, const Scratch& scratch, int64_t curves,
                        const StyleRecord* styles, int styleCount,
                        const StyleRecord* defaultStyle, SystemCurves* out) {
  const int64_t recordCount = std::max<int64_t>(curves, 1);
  if (const int status =
          BuildStyles(scratch, recordCount, styles, styleCount, defaultStyle, &out->records))
    return status;
  return ChooseTarget(window, scratch, recordCount, &out->target);
}

}  // namespace

const ResponseCommandRow& ResponseCommandAt(int row) { return kRows[row]; }

int ResponsePlotCommand(InterpContext* ctx, int nargin, int nargout, SubplotRecord* subplot,
                        const PlotWindow& window, const StyleRecord* defaultStyle,
                        const ResponseCommandRow& row) {
  int n = nargin;
  double id = -1;
  bool namedId = false;
  if (const int status =
          ReadPlotCommandHead(ctx, &n, &id, &namedId, OtherNamedArgs::kept))
    return status;

  // The form: two plain numeric arguments after the transfer function's
  // make it a state-space model.
  const int k = row.readsTs ? 3 : 2;
  const bool ss = n >= k + 2 && IsPlainNumeric(ctx, ArgDepth(n, k)) &&
                  IsPlainNumeric(ctx, ArgDepth(n, k + 1));
  const int positional = ss ? k + 2 : k;
  int taken = positional;
  int freqArg = -1;
  if (taken < n && row.frequencies && IsPlainNumeric(ctx, ArgDepth(n, taken))) freqArg = taken++;
  if (taken < n && !namedId)
    if (const int status = TakePositionalId(ctx, &n, taken, &id)) return status;

  int optionDepth = -1;
  StyleRecord* styles = nullptr;
  int styleCount = 0;
  if (taken < n) {
    const int data = taken;
    if (row.options) {
      if (const int status = GetResponseOptions(ctx, &n, &optionDepth)) return status;
      ++taken;
    }
    if (const int status = MergeKeepingOptions(ctx, &n, &optionDepth)) return status;
    bool found = false;
    if (const int status = ReadTrailingStyle(ctx, n, data, optionDepth, defaultStyle, &styles,
                                             &styleCount, &found))
      return status;
    if (found) ++taken;
  }
  if (HasNamedArgs(ctx, n)) return kUnknownNamedArg;
  Scratch scratch;
  if (const int status = GetScratch(ctx, &scratch)) return status;
  if (n != taken || (ss ? row.ssType : row.tfType) == 0) return kBadArg;

  const double* freqs = nullptr;
  int32_t nFreqs = 0;
  if (freqArg >= 0) {
    int ndims = 0, numel = 0;
    int32_t dims[16];
    double* re = nullptr;
    if (const int status =
            GetDoubleArrayArg(ctx, ArgDepth(n, freqArg), &ndims, dims, &numel, &re, nullptr))
      return status;
    freqs = re;
    nFreqs = numel;
  }
  double Ts = 1.0;
  if (row.readsTs) {
    if (const int status = GetRealScalarArg(ctx, ArgDepth(n, positional - 1), &Ts)) return status;
    if (const int status = CheckSamplingPeriod(Ts)) return status;
  }

  const bool appending = nargout <= 0;
  const int generatorOut = appending ? 0 : nargout;
  const int tsSlots = row.readsTs ? 1 : 0;

  if (!ss) {
    ResponseArg num, den;
    if (const int status = ReadResponseArg(ctx, n, 0, &num)) return status;
    if (const int status = ReadResponseArg(ctx, n, 1, &den)) return status;
    if (num.rows != den.rows) return kIncompatibleSize;
    if (!appending && num.rows != 1) return kBadSize;
    if (num.rows == 0 || num.columns == 0 || den.columns == 0) {
      DeleteValues(ctx, 0, n);
      return nargout < 0 ? PushVoid(ctx) : kOk;
    }
    if ((row.properness == 1 && den.columns < num.columns) ||
        (row.properness == 2 && den.columns <= num.columns))
      return kIncompatibleSize;
    // The same test on the degrees that remain once leading zeros go: a
    // function that only looks proper by its columns is refused too.
    // The locus is where den + k num vanishes: a numerator of zeros has none.
    if (row.generator == &RootLocusPlotData)
      for (int i = 0; i < num.rows; ++i) {
        const double* numRow = num.re + int64_t{i} * num.columns;
        if (std::all_of(numRow, numRow + num.columns, [](double v) { return v == 0.0; }))
          return kBadArg;
      }
    for (int i = 0; i < num.rows; ++i) {
      const double* numRow = num.re + int64_t{i} * num.columns;
      const double* denRow = den.re + int64_t{i} * den.columns;
      const int numDegree = num.columns - 1 - LeadingZeros(numRow, num.columns);
      const int denDegree = den.columns - 1 - LeadingZeros(denRow, den.columns);
      if ((row.properness == 1 && denDegree < numDegree) ||
          (row.properness == 2 && denDegree <= numDegree))
        return kIncompatibleSize;
    }
    if (appending && window.base)
      if (const int status = BeginFigureObjects(window, subplot)) return status;
    Target target;
    if (const int status = ChooseTarget(window, scratch, 0, &target)) return status;
    const int32_t topBefore = ctx->typeTop;
    for (int i = 0; i < num.rows; ++i) {
      ResponseModel model = TransferFunctionModel(num, den, i);
      if (appending) {
        const int64_t length = int64_t{model.numDegree} + model.denDegree + 4 + tsSlots;
        double* d = nullptr;
        if (const int status = AppendSystemObject(window, row.tfType, id, i + 1, length, &d))
          return status;
        if (row.readsTs) *d++ = Ts;
        *d++ = model.numDegree;
        *d++ = model.denDegree;
        WriteValues(d, model.num, model.numDegree + 1);
        WriteValues(d + model.numDegree + 1, model.den, model.denDegree + 1);
      }
      const StyleRecord* style = StyleForLine(styles, styleCount, i, defaultStyle);
      if (const int status = row.generator(ctx, generatorOut, target.base, target.capacity,
                                           target.fill, &model, row.discrete, Ts, optionDepth,
                                           freqs, nFreqs, style, id, i + 1, subplot))
        return TargetStatus(target, status);
    }
    return FinishCommand(ctx, n, nargout, topBefore);
  }

  ResponseArg A, B, C, D;
  if (const int status = ReadResponseArg(ctx, n, 3, &D)) return status;
  const int ny = D.rows, nu = D.columns;
  if (row.singleInput && nu != 1) return kMultipleInputs;
  if (const int status = ReadResponseArg(ctx, n, 2, &C)) return status;
  if (C.columns != 0 && C.rows != ny) return kIncompatibleSize;
  const int states = C.columns;
  if (const int status = ReadResponseArg(ctx, n, 1, &B)) return status;
  if (B.rows != states || (B.columns != 0 && B.columns != nu)) return kIncompatibleSize;
  // Inputs that D counts need columns of B to act through.
  if (B.columns == 0 && states > 0 && nu > 0) return kIncompatibleSize;
  if (const int status = ReadResponseArg(ctx, n, 0, &A)) return status;
  if (A.rows != states || A.columns != states) return kIncompatibleSize;
  if (row.properness == 2)
    for (int64_t j = 0; j < D.Count(); ++j)
      if (D.re[j] != 0.0) return kBadArg;
  const bool storesInputs = !row.singleInput;  // sigma and dsigma
  const int64_t curves = row.singleInput ? ny : nu;
  if (appending && window.base) {
    if (const int status = BeginFigureObjects(window, subplot)) return status;
    const int64_t length = tsSlots + 2 + (storesInputs ? 1 : 0) + A.Count() + B.Count() +
                           C.Count() + D.Count();
    double* d = nullptr;
    if (const int status = AppendSystemObject(window, row.ssType, id, 1, length, &d))
      return status;
    if (row.readsTs) *d++ = Ts;
    *d++ = states;
    *d++ = ny;
    if (storesInputs) *d++ = nu;
    for (const ResponseArg* m : {&A, &B, &C, &D}) {
      WriteValues(d, m->re, m->Count());
      d += m->Count();
    }
  }
  SystemCurves out;
  if (const int status =
          PrepareSystemCurves(window, scratch, curves, styles, styleCount, defaultStyle, &out))
    return status;
  ResponseModel model = StateSpaceModel(A, B, C, D, nu, ny);
  return GenerateCurves(ctx, n, nargout, out.target, [&](const Target& t) {
    return row.generator(ctx, generatorOut, t.base, t.capacity, t.fill, &model, row.discrete, Ts,
                         optionDepth, freqs, nFreqs, out.records, id, 1, subplot);
  });
}

int LsimCommand(bool discrete, InterpContext* ctx, int nargin, int nargout,
                SubplotRecord* subplot, const PlotWindow& window,
                const StyleRecord* defaultStyle) {
  int n = nargin;
  double id = -1;
  bool namedId = false;
  if (const int status =
          ReadPlotCommandHead(ctx, &n, &id, &namedId, OtherNamedArgs::kept))
    return status;

  const bool ss =
      n > 5 && IsPlainNumeric(ctx, ArgDepth(n, 4)) && IsPlainNumeric(ctx, ArgDepth(n, 5));
  const bool hasX0 = ss && n > 6 && IsPlainNumeric(ctx, ArgDepth(n, 6));
  const int positional = ss ? (hasX0 ? 7 : 6) : 4;
  int optionDepth = -1;
  StyleRecord* styles = nullptr;
  int styleCount = 0;
  if (positional < n && !namedId)
    if (const int status = TakePositionalId(ctx, &n, positional, &id)) return status;
  if (positional < n) {
    if (const int status = GetResponseOptions(ctx, &n, &optionDepth)) return status;
    if (const int status = MergeKeepingOptions(ctx, &n, &optionDepth)) return status;
    bool found = false;
    if (const int status = ReadTrailingStyle(ctx, n, positional, optionDepth, defaultStyle,
                                             &styles, &styleCount, &found))
      return status;
    const bool named = HasNamedArgs(ctx, n);
    if (found) {
      if (named) return kUnknownNamedArg;
      if (n > positional + 2) return kBadArg;
    } else if (n > positional + 1) {
      return named ? kUnknownNamedArg : kBadArg;
    } else if (named) {
      return kUnknownNamedArg;
    }
  }
  Scratch scratch;
  if (const int status = GetScratch(ctx, &scratch)) return status;

  const int uArg = ss ? 4 : 2;
  ResponseArg u;
  if (const int status = ReadResponseArg(ctx, n, uArg, &u)) return status;
  int64_t samples = ss ? u.rows : u.Count();
  int inputs = ss ? u.columns : 1;
  const double* times = nullptr;
  int timeCount = 0;
  double Ts = 1.0;
  if (!discrete) {
    int ndims = 0, numel = 0;
    int32_t dims[16];
    double* t = nullptr;
    if (const int status =
            GetDoubleArrayArg(ctx, ArgDepth(n, uArg + 1), &ndims, dims, &numel, &t, nullptr))
      return status;
    if (ss && numel != u.rows) {
      if (u.rows != 1 || numel != u.columns) return kIncompatibleSize;
      samples = u.columns;
      inputs = 1;
    }
    // A transfer function reads one time per sample of the whole of u.
    if (!ss && numel != samples) return kIncompatibleSize;
    // The simulation steps from time to time: a repeated or decreasing time
    // would divide by zero or count backwards.
    for (int j = 0; j < numel; ++j)
      if (!std::isfinite(t[j]) || (j > 0 && !(t[j] > t[j - 1]))) return kOutOfRangeArg;
    times = t;
    timeCount = numel;
  } else {
    if (const int status = GetRealScalarArg(ctx, ArgDepth(n, uArg + 1), &Ts)) return status;
  }

  const bool appending = nargout <= 0;
  const int generatorOut = appending ? 0 : nargout;
  if (!ss) {
    ResponseArg num, den;
    if (const int status = ReadResponseArg(ctx, n, 0, &num)) return status;
    if (const int status = ReadResponseArg(ctx, n, 1, &den)) return status;
    if (num.rows > 1 && den.rows > 1 && num.rows != den.rows) return kIncompatibleSize;
    if (den.columns < num.columns) return kIncompatibleSize;
    if (!appending && (num.rows != 1 || den.rows != 1)) return kBadSize;
    const int systems = std::max(num.rows, den.rows);
    const bool empty = num.rows == 0 || den.rows == 0 || num.columns == 0 || den.columns == 0;
    for (int i = 0; i < systems && !empty; ++i) {
      const double* numRow = RowOf(num, i);
      const double* denRow = RowOf(den, i);
      if (den.columns - LeadingZeros(denRow, den.columns) <
          num.columns - LeadingZeros(numRow, num.columns))
        return kIncompatibleSize;
    }
    if (appending && window.base)
      if (const int status = BeginFigureObjects(window, subplot)) return status;
    Target target;
    if (const int status = ChooseTarget(window, scratch, 0, &target)) return status;
    const int32_t topBefore = ctx->typeTop;
    for (int i = 0; i < systems && !empty; ++i) {
      ResponseModel model = TransferFunctionModel(num, den, i);
      const StyleRecord* style = StyleForLine(styles, styleCount, i, defaultStyle);
      if (const int status = LsimResponseData(
              ctx, generatorOut, target.base, target.capacity, target.fill, &model, discrete,
              static_cast<int32_t>(samples), Ts, times, u.re, nullptr, optionDepth, style, id, 1,
              subplot))
        return TargetStatus(target, status);
    }
    if (empty) DeleteValues(ctx, 0, n);
    else return FinishCommand(ctx, n, nargout, topBefore);
    return nargout < 0 ? PushVoid(ctx) : kOk;
  }

  ResponseArg A, B, C, D;
  const double* x0 = nullptr;
  if (const int status = ReadResponseArg(ctx, n, 0, &A)) return status;
  if (A.rows != A.columns) return kIncompatibleSize;
  if (hasX0) {
    int ndims = 0, numel = 0;
    int32_t dims[16];
    double* re = nullptr;
    if (const int status =
            GetDoubleArrayArg(ctx, ArgDepth(n, 6), &ndims, dims, &numel, &re, nullptr))
      return status;
    if (numel != A.rows) return kIncompatibleSize;
    x0 = re;
  }
  if (const int status = ReadResponseArg(ctx, n, 3, &D)) return status;
  int ny = D.rows;
  if (D.rows > 0 && D.columns != inputs) {
    // A row of samples for a single input, read as a column.
    if (D.columns != 1 || u.rows != 1) return kIncompatibleSize;
    if (!discrete && timeCount != u.columns) return kIncompatibleSize;
    samples = u.columns;
    inputs = 1;
  }
  if (const int status = ReadResponseArg(ctx, n, 2, &C)) return status;
  if (ny == 0) ny = C.rows;
  if (C.rows != ny || C.columns != A.rows) return kIncompatibleSize;
  if (const int status = ReadResponseArg(ctx, n, 1, &B)) return status;
  if (B.rows != A.rows || B.columns != inputs) return kIncompatibleSize;
  if (appending && window.base)
    if (const int status = BeginFigureObjects(window, subplot)) return status;
  SystemCurves out;
  if (const int status =
          PrepareSystemCurves(window, scratch, ny, styles, styleCount, defaultStyle, &out))
    return status;
  ResponseModel model = StateSpaceModel(A, B, C, D, inputs, ny);
  return GenerateCurves(ctx, n, nargout, out.target, [&](const Target& t) {
    return LsimResponseData(ctx, generatorOut, t.base, t.capacity, t.fill, &model, discrete,
                            static_cast<int32_t>(samples), Ts, times, u.re, x0, optionDepth,
                            out.records, id, 1, subplot);
  });
}

int InitialResponseCommand(bool discrete, InterpContext* ctx, int nargin, int nargout,
                           SubplotRecord* subplot, const PlotWindow& window,
                           const StyleRecord* defaultStyle) {
  int n = nargin;
  double id = -1;
  bool namedId = false;
  if (const int status =
          ReadPlotCommandHead(ctx, &n, &id, &namedId, OtherNamedArgs::kept))
    return status;
  const int d = discrete ? 1 : 0;
  const bool full = n >= 5 + d && IsPlainNumeric(ctx, ArgDepth(n, 3 + d));
  const int positional = full ? 5 + d : 3 + d;
  if (n < positional) return kBadArg;

  int optionDepth = -1;
  int extras = 0;
  StyleRecord* styles = nullptr;
  int styleCount = 0;
  if (n > positional) {
    if (const int status = GetResponseOptions(ctx, &n, &optionDepth)) return status;
    // The options right after the positional arguments, the extras above.
    const int target = n - 1 - positional;
    RollValues(ctx, optionDepth + 1, 1);
    RollValues(ctx, target + 1, target);
    optionDepth = target;
    if (HasNamedArgs(ctx, n)) return kUnknownNamedArg;
    extras = n - positional - 1;
  }
  Scratch scratch;
  if (const int status = GetScratch(ctx, &scratch)) return status;
  int styleDepth = -1;
  if (extras >= 2) {
    double positionalId = -1;
    if (const int status = GetRealScalarArg(ctx, 0, &positionalId)) return status;
    if (!namedId) id = positionalId;
    styleDepth = 1;
  } else if (extras == 1) {
    styleDepth = 0;
  }
  if (extras > 2) return kBadArg;
  if (styleDepth >= 0)
    if (const int status = ReadPlotStyles(ctx, styleDepth, defaultStyle, &styles, &styleCount))
      return status;

  ResponseArg x0, A, C, D, B;
  if (const int status = ReadResponseArg(ctx, n, positional - 1, &x0)) return status;
  if (x0.columns > 1) return kNonColumnVector;
  const int states = x0.rows;
  double Ts = 1.0;
  if (discrete) {
    if (const int status = GetRealScalarArg(ctx, ArgDepth(n, positional - 2), &Ts)) return status;
    if (const int status = CheckSamplingPeriod(Ts)) return status;
  }
  int ny = -1, nu = 0;
  if (full) {
    if (const int status = ReadResponseArg(ctx, n, 3, &D)) return status;
    if (D.rows > 0) ny = D.rows;
    nu = D.columns;
  }
  if (const int status = ReadResponseArg(ctx, n, full ? 2 : 1, &C)) return status;
  if (ny < 0) ny = C.rows;
  // C must cover every output and state that the response reads.
  if (C.rows != ny || C.columns != states) {
    if (C.Count() != 0 || (int64_t{ny} * states) != 0) return kIncompatibleSize;
  }
  if (full) {
    if (const int status = ReadResponseArg(ctx, n, 1, &B)) return status;
    if ((B.columns != 0 && B.columns != nu) || (B.rows != 0 && B.rows != states))
      return kIncompatibleSize;
  }
  if (const int status = ReadResponseArg(ctx, n, 0, &A)) return status;
  if (A.rows != states || A.columns != states) return kIncompatibleSize;

  const bool appending = nargout <= 0;
  if (appending) {
    if (const int status = BeginFigureObjects(window, subplot)) return status;
    const int64_t length = d + 2 + A.Count() + int64_t{ny} * states + states;
    double* w = nullptr;
    if (const int status = AppendSystemObject(window, 43 + d, id, 1, length, &w)) return status;
    if (discrete) *w++ = Ts;
    *w++ = states;
    *w++ = ny;
    WriteValues(w, A.re, A.Count());
    w += A.Count();
    if (C.Count() > 0) WriteValues(w, C.re, C.Count());
    else std::fill(w, w + int64_t{ny} * states, 0.0);
    w += int64_t{ny} * states;
    WriteValues(w, x0.re, states);
  }
  StyleRecord* records = nullptr;
  const int64_t recordCount = std::max(ny, 1);
  if (const int status =
          BuildStyles(scratch, recordCount, styles, styleCount, defaultStyle, &records))
    return status;
  // A·x0 and C·x0 just below the style records.
  const int64_t workUnits = int64_t{states} + ny;
  if (StyleUnits(recordCount) + workUnits > scratch.units) return kDataOverflow;
  double* work = scratch.start + scratch.units - StyleUnits(recordCount) - workUnits;
  // The free response reads neither B nor D.
  const ResponseModel model = StateSpaceModel(A, ResponseArg{}, C, ResponseArg{}, nu, ny);
  ResponseModel initial = InitialStateModel(model, x0.re, discrete, work);
  // The generator writes into the figure's list itself.
  const Target figure{window.base, window.capacity, window.fill};
  return GenerateCurves(ctx, n, nargout, figure, [&](const Target& t) {
    return ImpulseResponseData(ctx, appending ? 0 : nargout, t.base, t.capacity, t.fill, &initial,
                               d, Ts, optionDepth, nullptr, 0, records, id, 1, subplot);
  });
}

}  // namespace oxe
