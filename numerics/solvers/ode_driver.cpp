// ode45 and ode23 without events: an embedded Runge-Kutta pair with
// adaptive steps, one derivative evaluation per re-entry (solver_protocol.h,
// engine/reentry.h). Calls with events, time events or the "Past" mode go
// to the event integrator (ode_events.cpp).
//
// The stack while the user's function runs:
//   fun, tspan, y0 [, options, p1 .. pk] | output function | table | record |
//   pre_1 .. pre_q, t, y, p1 .. pk
// The output function is the option's value ([] without one). The table is
// a matrix with one row per output point, the time and the n states
// (complex once the run is), and room for more rows. The record is a real row: a header, then the
// state y, the candidate y_new, the stage derivatives K and the point under
// evaluation, each as planes (runge_kutta.h).

#include <cmath>
#include <cstring>

#include "compiler/calls_by_name.h"
#include "engine/args.h"
#include "engine/context.h"
#include "engine/lists.h"
#include "engine/options.h"
#include "engine/push.h"
#include "engine/stack_ops.h"
#include "engine/status.h"
#include "engine/values.h"
#include "numerics/builtin_support.h"
#include "numerics/solvers/ode_events.h"
#include "numerics/solvers/runge_kutta.h"
#include "numerics/solvers/solver_protocol.h"
#include "numerics/solvers/solvers.h"

namespace oxe {
namespace {

constexpr int kOptionsPosition = 4;
constexpr int kAbove = 3;  // output function, table, record
constexpr double kEps = 2.220446049250313e-16;
constexpr int kOutputStage = 100;
constexpr int kMaxRefine = 32000;

enum StopReason { kSpanEnd = 0, kStoppedByOutput = 1, kMinStepViolation = 2 };

struct OdeHeader {
  double machine, stage, nargs, t, h, complex, d, relTol, threshold, normControl, maxStep, minStep,
      refine, stats, accepted, rejected, evaluations, n, tf, preCount, hasOutputFcn, count,
      selector, stop;
};
constexpr int kHeaderLength = sizeof(OdeHeader) / sizeof(double);

// The parts of a record; the pointers are valid until the next push or pop.
struct OdeRecord {
  OdeHeader h;
  double* base = nullptr;
  double *y = nullptr, *yNew = nullptr, *K = nullptr, *point = nullptr;
  StepShape shape{};
};

int RecordLength(int n, const RungeKuttaTableau& t) {
  return kHeaderLength + 2 * n * (3 + t.s + 2);
}

void Attach(OdeRecord& r, double* base) {
  r.base = base;
  const int n = static_cast<int>(r.h.n);
  r.y = base + kHeaderLength;
  r.yNew = r.y + 2 * n;
  r.K = r.yNew + 2 * n;
  r.point = r.K + 2 * n * (r.shape.tableau->s + 2);
  r.shape.n = n;
  r.shape.d = static_cast<int>(r.h.d);
  r.shape.planes = r.h.complex != 0 ? 2 : 1;
}

// The record at `depth`, checked against what a run leaves there.
int ReadOdeRecord(InterpContext* ctx, int depth, OdeRecord* r) {
  int rows = 0, columns = 0;
  double *re = nullptr, *im = nullptr;
  if (GetRealMatrixArg(ctx, depth, &rows, &columns, &re, &im) != kOk || im != nullptr ||
      rows != 1 || columns < kHeaderLength)
    return kIllegal;
  std::memcpy(&r->h, re, sizeof r->h);
  r->shape.tableau = TableauOfSelector(static_cast<intptr_t>(r->h.selector));
  if (r->h.machine != kDriverMachine || r->shape.tableau == nullptr || !(r->h.n >= 1) ||
      columns != RecordLength(static_cast<int>(r->h.n), *r->shape.tableau))
    return kIllegal;
  Attach(*r, re);
  return kOk;
}

void StoreHeader(OdeRecord& r) {
  std::memcpy(r.base, &r.h, sizeof r.h);
  r.shape.d = static_cast<int>(r.h.d);
  r.shape.planes = r.h.complex != 0 ? 2 : 1;
}

// --- Room ---------------------------------------------------------------------------

int ValueUnits(InterpContext* ctx, int depth) { return EntryAtDepth(ctx, depth)->size; }

// Whether everything one transition may push fits: a larger table, the
// next call's inputs (the list of "PreArg" values expanded, the time, the
// state or an output function's rows, the copies of the extra parameters),
// the final outputs and the frame of the call. Checked before anything
// changes, so that a refusal leaves the stacks as they were.
int CheckRoom(InterpContext* ctx, const SolverArgs& args, int pushedAbove, int64_t tableUnits,
              int64_t extraUnits) {
  int64_t units = 512 + extraUnits + 2 * tableUnits;
  int64_t entries = 64;
  for (int i = kOptionsPosition; i <= args.nargs; ++i) {
    units += ValueUnits(ctx, args.ArgDepth(i, pushedAbove));
    ++entries;
  }
  if (args.HasOptions()) {
    units += ValueUnits(ctx, args.ArgDepth(kOptionsPosition, pushedAbove));
    entries += 4 * int64_t{ValueUnits(ctx, args.ArgDepth(kOptionsPosition, pushedAbove))};
  }
  if (ctx->typeTop + kEntryWords * entries >= ctx->typeCapacity) return kStackOverflow;
  if (ctx->dataUsed + units > ctx->dataCapacity) return kDataOverflow;
  return kOk;
}

// --- The output table --------------------------------------------------------------------

// The table just below the record and its results (`k` values above).
struct Table {
  int rows = 0, columns = 0;
  double *re = nullptr, *im = nullptr;
};

int GetTable(InterpContext* ctx, int depth, Table* t) {
  if (GetRealMatrixArg(ctx, depth, &t->rows, &t->columns, &t->re, &t->im) != kOk)
    return kIllegal;
  return kOk;
}

// Makes the table hold `needed` columns, complex when asked: a new table
// is pushed, filled and moved in the old one's place. The caller checked
// the room.
int EnsureTable(InterpContext* ctx, int k, int count, int needed, bool complex) {
  const int depth = k + 1;
  Table old;
  if (GetTable(ctx, depth, &old) != kOk) return kIllegal;
  if (old.rows >= needed && (old.im != nullptr || !complex)) return kOk;
  int rows = old.rows;
  while (rows < needed) rows = rows < 8 ? 16 : 2 * rows;
  double *re = nullptr, *im = nullptr;
  if (const int status = PushMatrix(ctx, rows, old.columns, &re, complex ? &im : nullptr))
    return status;
  GetTable(ctx, depth + 1, &old);
  const size_t used = size_t(old.columns) * size_t(count);
  std::memcpy(re, old.re, 8 * used);
  if (complex) {
    if (old.im != nullptr) std::memcpy(im, old.im, 8 * used);
    else std::memset(im, 0, 8 * used);
  }
  // [old, record, results..., new] -> [new, old, record, results...]
  RollValues(ctx, depth + 2, depth + 1);
  DeleteValues(ctx, depth, 1);
  return kOk;
}

// Appends the row [t, state] (planes of n) to the table at `depth`.
void AppendRow(InterpContext* ctx, int depth, OdeHeader& h, double t, const double* state) {
  Table table;
  GetTable(ctx, depth, &table);
  const int n = static_cast<int>(h.n);
  const size_t at = size_t(table.columns) * size_t(h.count);
  table.re[at] = t;
  std::memcpy(table.re + at + 1, state, 8 * size_t(n));
  if (table.im != nullptr) {
    table.im[at] = 0;
    std::memcpy(table.im + at + 1, state + n, 8 * size_t(n));
  }
  h.count += 1;
}

// --- Calls of the user's functions ---------------------------------------------------

// Pushes the elements of "PreArg"; *pushed counts them.
int PushPreArgs(InterpContext* ctx, const SolverArgs& args, int above, int* pushed) {
  *pushed = 0;
  if (!args.HasOptions()) return kOk;
  const int optionsDepth = args.ArgDepth(kOptionsPosition, above);
  if (const int status = PushOptionValue(ctx, optionsDepth, "PreArg", kOdeOptions)) return status;
  int count = 0;
  if (const int status = ExpandList(ctx, &count)) {
    DeleteValues(ctx, 0, 1);
    return AsBuiltinStatus(status);
  }
  *pushed = count;
  return kOk;
}

// A column of n elements from planes, complex when asked.
int PushColumn(InterpContext* ctx, const double* planes, int n, bool complex) {
  double *re = nullptr, *im = nullptr;
  if (const int status = PushMatrix(ctx, n, 1, &re, complex ? &im : nullptr)) return status;
  std::memcpy(re, planes, 8 * size_t(n));
  if (complex) std::memcpy(im, planes + n, 8 * size_t(n));
  return kOk;
}

// fun(pre..., t, point, p1 .. pk) with the record's point; the record lies
// at depth 0 when this is called.
int CallDerivative(InterpContext* ctx, const SolverArgs& args, double t) {
  const StackMark mark(ctx);
  int pushed = 0;
  int status = PushPreArgs(ctx, args, 0, &pushed);
  if (status == kOk) status = PushRealScalar(ctx, t);
  if (status == kOk) {
    ++pushed;
    OdeRecord r;
    status = ReadOdeRecord(ctx, pushed, &r);
    if (status == kOk) status = PushColumn(ctx, r.point, r.shape.n, r.h.complex != 0);
  }
  if (status == kOk) {
    ++pushed;
    const int extra = args.Extra();
    if (extra > 0) status = DuplicateValues(ctx, args.above + pushed, extra);
    if (status == kOk)
      status = CallFunctionArg(ctx, args.ArgDepth(1, pushed + extra), pushed + extra, 1, true);
  }
  if (status != kOk) mark.Restore(ctx);
  return status;
}

// g(pre..., T, Y) with the last `rows` points of the table.
int CallOutputFunction(InterpContext* ctx, const SolverArgs& args, int rows) {
  const StackMark mark(ctx);
  int pushed = 0;
  int status = PushPreArgs(ctx, args, 0, &pushed);
  OdeRecord r;
  if (status == kOk) status = ReadOdeRecord(ctx, pushed, &r);
  const int n = static_cast<int>(r.h.n);
  const int first = static_cast<int>(r.h.count) - rows;
  const bool complex = r.h.complex != 0;
  double *re = nullptr, *im = nullptr;
  if (status == kOk) status = PushMatrix(ctx, 1, rows, &re, nullptr);
  if (status == kOk) {
    ++pushed;
    Table table;
    GetTable(ctx, pushed + 1, &table);
    for (int j = 0; j < rows; ++j) re[j] = table.re[size_t(first + j) * table.columns];
    status = PushMatrix(ctx, n, rows, &re, complex ? &im : nullptr);
  }
  if (status == kOk) {
    ++pushed;
    Table table;
    GetTable(ctx, pushed + 1, &table);
    // Y holds the states as columns.
    for (int j = 0; j < rows; ++j) {
      const size_t from = size_t(first + j) * table.columns + 1;
      for (int i = 0; i < n; ++i) {
        re[size_t(i) * rows + j] = table.re[from + i];
        if (complex) im[size_t(i) * rows + j] = table.im[from + i];
      }
    }
    // The output function lies below the table and the record.
    status = CallFunctionArg(ctx, pushed + 2, pushed, 1, true);
  }
  if (status != kOk) mark.Restore(ctx);
  return status;
}

// --- Finish ------------------------------------------------------------------------

void WriteStats(InterpContext* ctx, const OdeHeader& h) {
  TraceText(ctx, "Number of function evaluations: ");
  TraceNumber(ctx, h.evaluations);
  TraceEnd(ctx);
  TraceText(ctx, "Successful steps: ");
  TraceNumber(ctx, h.accepted);
  TraceEnd(ctx);
  TraceText(ctx, "Failed steps (error too large): ");
  TraceNumber(ctx, h.rejected);
  TraceEnd(ctx);
  static const char* const kReasons[] = {"Time span end reached",
                                         "Integration stoppped by output function",
                                         "Error too large (MinStep violation)"};
  TraceText(ctx, kReasons[static_cast<int>(h.stop)]);
  TraceEnd(ctx);
}

// t (a column) and y (one row per time), then empty te, ye, ie as asked;
// they replace the arguments and the work values. The record is on top.
int FinishOde(InterpContext* ctx, const SolverArgs& args, int nargout) {
  OdeRecord r;
  if (const int status = ReadOdeRecord(ctx, 0, &r)) return status;
  const OdeHeader h = r.h;
  const int outputs = nargout < 1 ? 1 : nargout > 5 ? 5 : nargout;
  const int count = static_cast<int>(h.count);
  const int n = static_cast<int>(h.n);
  const StackMark mark(ctx);
  int status = kOk;
  for (int i = outputs; i > 2 && status == kOk; --i) status = PushEmptyMatrix(ctx);
  double *re = nullptr, *im = nullptr;
  const bool complex = h.complex != 0;
  if (status == kOk && outputs >= 2) {
    status = PushMatrix(ctx, count, n, &re, complex ? &im : nullptr);
    if (status == kOk) {
      Table table;
      GetTable(ctx, outputs, &table);
      for (int j = 0; j < count; ++j) {
        const size_t from = size_t(j) * table.columns + 1;
        std::memcpy(re + size_t(j) * n, table.re + from, 8 * size_t(n));
        if (complex) std::memcpy(im + size_t(j) * n, table.im + from, 8 * size_t(n));
      }
    }
  }
  if (status == kOk) status = PushMatrix(ctx, count, 1, &re, nullptr);
  if (status != kOk) return mark.Restore(ctx, status);
  Table table;
  GetTable(ctx, outputs + 1, &table);
  for (int j = 0; j < count; ++j) re[j] = table.re[size_t(j) * table.columns];
  if (h.stats != 0) WriteStats(ctx, h);
  DeleteValues(ctx, outputs, args.nargs + kAbove);
  return kOk;
}

// --- The state machine ----------------------------------------------------------------

bool BeforeEnd(double t, double tf) { return t < tf - 10 * kEps * std::fabs(tf); }

// Sets up stage k of the step under way (the record on top).
int EvaluateStage(InterpContext* ctx, const SolverArgs& args, OdeRecord& r, int k) {
  const RungeKuttaTableau& tab = *r.shape.tableau;
  double t = r.h.t + r.h.h;
  if (k <= tab.s) {
    StageArgument(r.shape, k, r.h.h, r.y, r.K, r.point);
    t = r.h.t + tab.c[k - 1] * r.h.h;
  } else {
    PropagatedState(r.shape, r.h.h, r.y, r.K, r.yNew);
    std::memcpy(r.point, r.yNew, 16 * size_t(r.shape.n));
  }
  r.h.stage = k;
  StoreHeader(r);
  return CallDerivative(ctx, args, t);
}

// After a step (or the output function): the next step, or the end.
int NextStep(InterpContext* ctx, const SolverArgs& args, OdeRecord& r, int nargout) {
  if (r.h.h >= r.h.minStep && BeforeEnd(r.h.t, r.h.tf)) {
    if (r.h.t + r.h.h > r.h.tf) r.h.h = r.h.tf - r.h.t;
    return EvaluateStage(ctx, args, r, 1);
  }
  r.h.stop = BeforeEnd(r.h.t, r.h.tf) ? kMinStepViolation : kSpanEnd;
  StoreHeader(r);
  return FinishOde(ctx, args, nargout);
}

// The step is complete (K holds its s + 2 derivatives): accept or reject
// it, adapt h, and go on. The record is on top.
int CompleteStep(InterpContext* ctx, const SolverArgs& args, OdeRecord& r, int nargout) {
  const RungeKuttaTableau& tab = *r.shape.tableau;
  const int n = r.shape.n;
  const double h = r.h.h;
  const double err = StepError(r.shape, h, r.K, r.yNew, r.h.threshold, r.h.normControl != 0);
  const bool accepted = err < r.h.relTol;
  const int refine = static_cast<int>(r.h.refine);
  if (accepted) {
    r.h.accepted += 1;
    for (int q = 1; q < refine; ++q) {
      const double theta = static_cast<double>(q) / refine;
      DenseState(r.shape, h, theta, r.y, r.K, r.point);
      AppendRow(ctx, 1, r.h, r.h.t + q * h / refine, r.point);
    }
    AppendRow(ctx, 1, r.h, r.h.t + h, r.yNew);
    r.h.t += h;
    std::memcpy(r.y, r.yNew, 16 * size_t(n));
    for (int p = 0; p < 2; ++p) {
      double* column = r.K + size_t(p) * n * (tab.s + 2);
      std::memcpy(column, column + size_t(tab.s + 1) * n, 8 * size_t(n));
    }
  } else {
    r.h.rejected += 1;
  }
  double next = h * StepFactor(r.h.relTol, err, tab.exponent);
  const double floor = (std::fabs(r.h.t) + 1) * 0x1p-48;
  if (next > r.h.maxStep) next = r.h.maxStep;
  else if (next < floor) next = floor;
  r.h.h = next;
  if (accepted && r.h.hasOutputFcn != 0) {
    r.h.stage = kOutputStage;
    StoreHeader(r);
    return CallOutputFunction(ctx, args, refine);
  }
  return NextStep(ctx, args, r, nargout);
}

// The derivative on top: its checks, then its place in K (not yet stored).
int CheckDerivative(InterpContext* ctx, const OdeHeader& h, int* rows, bool* complex) {
  int columns = 0;
  double *re = nullptr, *im = nullptr;
  if (const int status = GetRealMatrixArg(ctx, 0, rows, &columns, &re, &im))
    return AsBuiltinStatus(status);
  if (columns != 1 || *rows < 1 || *rows > h.n) return kBadSize;
  if (h.d != 0 && *rows != h.d) return kBadSize;
  *complex = im != nullptr;
  return kOk;
}

int ReenterOde(InterpContext* ctx, int k, int nargout) {
  if (k != 1) return kWrongTypeBuiltin;
  OdeRecord r;
  if (const int status = ReadOdeRecord(ctx, 1, &r)) return status;
  const SolverArgs args{static_cast<int>(r.h.nargs), kOptionsPosition, kAbove};
  const int stage = static_cast<int>(r.h.stage);
  const int s = r.shape.tableau->s;
  if (!(stage >= 0 && stage <= s + 1) && stage != kOutputStage) return kIllegal;
  int rows = 0;
  bool complexResult = false;
  uint8_t stop = 0;
  if (stage == kOutputStage) {
    if (const int status = GetConditionArg(ctx, 0, &stop)) return AsBuiltinStatus(status);
  } else if (const int status = CheckDerivative(ctx, r.h, &rows, &complexResult)) {
    return status;
  }
  const bool complex = r.h.complex != 0 || complexResult;
  const int n = r.shape.n;
  const int refine = static_cast<int>(r.h.refine);
  Table table;
  if (GetTable(ctx, 2, &table) != kOk || table.columns != n + 1) return kIllegal;
  const int64_t tableUnits = int64_t{table.columns} * (r.h.count + refine + 1) * (complex ? 2 : 1);
  const int64_t callUnits = 8 * int64_t{n} + 2 * int64_t{refine} * (n + 1) + 64;
  if (const int status = CheckRoom(ctx, args, 1, tableUnits, callUnits)) return status;
  if (const int status =
          EnsureTable(ctx, 1, static_cast<int>(r.h.count), static_cast<int>(r.h.count) + refine + 1,
                      complex))
    return status;
  if (stage != kOutputStage) {
    int columns = 0;
    double *re = nullptr, *im = nullptr;
    GetRealMatrixArg(ctx, 0, &rows, &columns, &re, &im);
    ReadOdeRecord(ctx, 1, &r);
    r.h.complex = complex ? 1 : 0;
    r.h.d = rows;
    r.h.evaluations += 1;
    StoreHeader(r);
    for (int p = 0; p < 2; ++p) {
      double* column = r.K + (size_t(p) * (s + 2) + stage) * n;
      const double* from = p == 0 ? re : im;
      if (from != nullptr) std::memcpy(column, from, 8 * size_t(rows));
      else std::memset(column, 0, 8 * size_t(rows));
    }
  }
  DeleteValues(ctx, 0, 1);
  ReadOdeRecord(ctx, 0, &r);
  if (complex) r.h.complex = 1;
  Attach(r, r.base);
  if (stage == kOutputStage) {
    if (stop != 0) {
      r.h.stop = kStoppedByOutput;
      StoreHeader(r);
      return FinishOde(ctx, args, nargout);
    }
    return NextStep(ctx, args, r, nargout);
  }
  if (stage < s + 1) return EvaluateStage(ctx, args, r, stage + 1);
  return CompleteStep(ctx, args, r, nargout);
}

// --- First call ----------------------------------------------------------------------

struct OdeSettings {
  double relTol = 1e-3, absTol = 1e-6, minStep = 0, maxStep = 0, initialStep = 0, refine = 0;
  double normControl = 0, stats = 0;
};

int ReadOdeSettings(InterpContext* ctx, const SolverArgs& args, double span, int defaultRefine,
                    OdeSettings* o) {
  int status;
  if ((status = ReadSolverOption(ctx, args, "RelTol", kOdeOptions, 1e-3, &o->relTol)) ||
      (status = ReadSolverOption(ctx, args, "AbsTol", kOdeOptions, 1e-6, &o->absTol)) ||
      (status = ReadSolverOption(ctx, args, "MinStep", kOdeOptions, span / 1e6, &o->minStep)) ||
      (status = ReadSolverOption(ctx, args, "MaxStep", kOdeOptions, span / 10, &o->maxStep)) ||
      (status = ReadSolverOption(ctx, args, "InitialStep", kOdeOptions, span / 1e5,
                                 &o->initialStep)) ||
      (status = ReadSolverOption(ctx, args, "Refine", kOdeOptions, defaultRefine, &o->refine)) ||
      (status = ReadSolverOption(ctx, args, "NormControl", kOdeOptions, 0, &o->normControl)) ||
      (status = ReadSolverOption(ctx, args, "Stats", kOdeOptions, 0, &o->stats)))
    return status;
  o->normControl = o->normControl != 0 && o->normControl == o->normControl ? 1 : 0;
  o->stats = o->stats != 0 && o->stats == o->stats ? 1 : 0;
  if (!args.HasOptions()) return kOk;
  // Tolerances and steps too small (or NaN) to make progress are raised.
  if (!(o->relTol >= kEps)) o->relTol = kEps;
  if (!(o->absTol >= kEps)) o->absTol = kEps;
  if (!(o->minStep >= kEps)) o->minStep = kEps;
  if (!(o->maxStep >= o->minStep)) o->maxStep = o->minStep;
  if (!(o->initialStep >= o->minStep)) o->initialStep = o->minStep;
  o->refine = std::trunc(o->refine);
  if (!(o->refine >= 1)) o->refine = 1;
  if (o->refine > kMaxRefine) o->refine = kMaxRefine;
  return kOk;
}

// The output function's value to keep, and the count of "PreArg" values.
int ReadCallOptions(InterpContext* ctx, const SolverArgs& args, bool* hasOutputFcn,
                    int* preCount) {
  *hasOutputFcn = false;
  *preCount = 0;
  if (!args.HasOptions()) return PushEmptyMatrix(ctx);
  const int optionsDepth = args.ArgDepth(kOptionsPosition);
  int count = 0;
  void* payload = nullptr;
  if (int status = PushOptionValue(ctx, optionsDepth, "PreArg", kOdeOptions)) return status;
  const int listStatus = GetListArg(ctx, 0, &count, &payload);
  DeleteValues(ctx, 0, 1);
  if (listStatus != kOk) return AsBuiltinStatus(listStatus);
  *preCount = count;
  if (int status = PushOptionValue(ctx, optionsDepth, "OutputFcn", kOdeOptions)) return status;
  *hasOutputFcn = !(IsPlainNumeric(ctx, 0) && EntryAtDepth(ctx, 0)->size == 0);
  return kOk;
}

int StartOde(InterpContext* ctx, int nargin, int nargout, intptr_t selector) {
  const RungeKuttaTableau* tab = TableauOfSelector(selector);
  if (tab == nullptr) return kIllegal;
  if (nargin < 3) return kTooFewArgin;
  int nargs = nargin;
  if (const int status = GatherSolverOptions(ctx, &nargs, kOptionsPosition, kOdeOptions, 1024))
    return status;
  SolverArgs args{nargs, kOptionsPosition, 0};
  bool events = false;
  if (const int status = WantsEventIntegrator(ctx, args, &events)) return status;
  if (events) return StartOdeEvents(ctx, nargs, nargout, selector);
  int rows = 0, columns = 0;
  double *re = nullptr, *im = nullptr;
  if (const int status = GetRealMatrixArg(ctx, args.ArgDepth(2), &rows, &columns, &re, &im))
    return AsBuiltinStatus(status);
  if (im != nullptr) return kWrongTypeBuiltin;
  if (int64_t{rows} * columns != 2) return kBadSize;
  const double t0 = re[0], tf = re[1];
  if (!(tf > t0) || !std::isfinite(t0) || !std::isfinite(tf)) return kBadArg;
  if (const int status = GetRealMatrixArg(ctx, args.ArgDepth(3), &rows, &columns, &re, &im))
    return AsBuiltinStatus(status);
  if (columns != 1) return kNonColumnVector;
  const int n = rows;
  const bool complex = im != nullptr;
  OdeSettings o;
  if (const int status = ReadOdeSettings(ctx, args, tf - t0, tab->refine, &o)) return status;

  const StackMark mark(ctx);
  const int length = RecordLength(n, *tab);
  int status = CheckRoom(ctx, args, 0, int64_t{n + 1} * (1 + int64_t(o.refine)) * 2 + length,
                         8 * int64_t{n} + 64);
  bool hasOutputFcn = false;
  int preCount = 0;
  if (status == kOk) status = ReadCallOptions(ctx, args, &hasOutputFcn, &preCount);
  double *tre = nullptr, *tim = nullptr;
  const int capacity = 16 + static_cast<int>(o.refine);
  if (status == kOk) status = PushMatrix(ctx, capacity, n + 1, &tre, complex ? &tim : nullptr);
  double* record = nullptr;
  if (status == kOk) status = PushMatrix(ctx, 1, length, &record, nullptr);
  if (status != kOk) return mark.Restore(ctx, status);
  std::memset(record, 0, 8 * size_t(length));
  OdeRecord r;
  r.h = OdeHeader{};
  r.h.machine = kDriverMachine;
  r.h.nargs = nargs;
  r.h.t = t0;
  r.h.h = o.initialStep;
  r.h.complex = complex ? 1 : 0;
  r.h.relTol = o.relTol;
  r.h.threshold = o.absTol / o.relTol;
  r.h.normControl = o.normControl;
  r.h.maxStep = o.maxStep;
  r.h.minStep = o.minStep;
  r.h.refine = o.refine;
  r.h.stats = o.stats;
  r.h.n = n;
  r.h.tf = tf;
  r.h.preCount = preCount;
  r.h.hasOutputFcn = hasOutputFcn ? 1 : 0;
  r.h.selector = static_cast<double>(selector);
  r.shape.tableau = tab;
  std::memcpy(record, &r.h, sizeof r.h);
  Attach(r, record);
  GetRealMatrixArg(ctx, args.ArgDepth(3, kAbove), &rows, &columns, &re, &im);
  std::memcpy(r.y, re, 8 * size_t(n));
  if (im != nullptr) std::memcpy(r.y + n, im, 8 * size_t(n));
  std::memcpy(r.point, r.y, 16 * size_t(n));
  AppendRow(ctx, 1, r.h, t0, r.y);
  StoreHeader(r);
  args.above = kAbove;
  status = CallDerivative(ctx, args, t0);
  if (status != kOk) return mark.Restore(ctx, status);
  return kOk;
}

}  // namespace

int OdeBuiltin(InterpContext* ctx, int nargin, int nargout, intptr_t selector) {
  return nargin >= 0 ? StartOde(ctx, nargin, nargout, selector)
                     : ReenterOde(ctx, -1 - nargin, nargout);
}

}  // namespace oxe
