// ode45 and ode23: the state machine's record, tables and calls of the
// user's functions, the integration with an embedded Runge-Kutta pair and
// adaptive steps, one evaluation of a user's function per re-entry
// (solver_protocol.h, engine/frames/reentry.h), the re-entry and the first call.
// The event mode's own transitions are in ode_events.cpp; the stack layout
// and the record are described in ode_machine.h.

#include <cmath>
#include <cstring>

#include "compiler/calls_by_name.h"
#include "engine/arguments/args.h"
#include "engine/arguments/builtin_support.h"
#include "engine/context.h"
#include "engine/errors/errors.h"
#include "engine/code/identifiers.h"
#include "engine/values/lists.h"
#include "engine/options/options.h"
#include "engine/values/push.h"
#include "engine/values/stack_ops.h"
#include "engine/status.h"
#include "engine/values/text_args.h"
#include "engine/values/values.h"
#include "numerics/builtin_support.h"
#include "numerics/solvers/ode_machine.h"
#include "numerics/solvers/runge_kutta.h"
#include "numerics/solvers/solver_protocol.h"
#include "numerics/solvers/solvers.h"

namespace oxe {
namespace ode {

int RecordLength(int n, const RungeKuttaTableau& t, bool events, int timeEvents) {
  const int length = kHeaderLength + 2 * n * (3 + t.s + 2);
  return events ? length + 2 * n + 2 * timeEvents + 4 * kMaxEventValues : length;
}

void Attach(OdeRecord& r, double* base) {
  r.base = base;
  const int n = static_cast<int>(r.h.n);
  r.y = base + kHeaderLength;
  r.yNew = r.y + 2 * n;
  r.K = r.yNew + 2 * n;
  r.point = r.K + 2 * n * (r.shape.tableau->s + 2);
  r.state = r.point + 2 * n;
  r.timeEvents = r.state + 2 * n;
  r.values = r.timeEvents + 2 * static_cast<int>(r.h.timeEvents);
  r.previous = r.values + kMaxEventValues;
  r.terminal = r.previous + kMaxEventValues;
  r.direction = r.terminal + kMaxEventValues;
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
      !(r->h.timeEvents >= 0 && r->h.timeEvents <= 1e6) ||
      columns != RecordLength(static_cast<int>(r->h.n), *r->shape.tableau, r->h.events != 0,
                              static_cast<int>(r->h.timeEvents)))
    return kIllegal;
  Attach(*r, re);
  return kOk;
}

void StoreHeader(OdeRecord& r) {
  std::memcpy(r.base, &r.h, sizeof r.h);
  r.shape.d = static_cast<int>(r.h.d);
  r.shape.planes = r.h.complex != 0 ? 2 : 1;
}

// Raises an error of the event mode with its identifier.
int RaiseOdeError(InterpContext* ctx, const char* identifier, const char* message) {
  return RaiseErrorById(ctx, identifier, -1, message, -1);
}

// --- Room ---------------------------------------------------------------------------

int ValueUnits(InterpContext* ctx, int depth) { return EntryAtDepth(ctx, depth)->size; }

// Whether everything one transition may push fits: larger tables, the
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

// --- The tables ---------------------------------------------------------------------

int GetTable(InterpContext* ctx, int depth, Table* t) {
  if (GetRealMatrixArg(ctx, depth, &t->rows, &t->columns, &t->re, &t->im) != kOk)
    return kIllegal;
  return kOk;
}

// Makes the table at `depth` hold `needed` rows, complex when asked: a new
// table is pushed, filled and moved in the old one's place. The caller
// checked the room.
int EnsureTable(InterpContext* ctx, int depth, int count, int needed, bool complex) {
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
  // [old, ..., new] -> [new, old, ...]
  RollValues(ctx, depth + 2, depth + 1);
  DeleteValues(ctx, depth, 1);
  return kOk;
}

// Writes [t, (index,) state] (planes of n) as row `row` of the table at
// `depth`.
void WriteRow(InterpContext* ctx, int depth, int row, double t, const double* index,
              const double* state, int n) {
  Table table;
  GetTable(ctx, depth, &table);
  const size_t at = size_t(table.columns) * size_t(row);
  const int first = index != nullptr ? 2 : 1;
  table.re[at] = t;
  if (index != nullptr) table.re[at + 1] = *index;
  std::memcpy(table.re + at + first, state, 8 * size_t(n));
  if (table.im != nullptr) {
    for (int i = 0; i < first; ++i) table.im[at + i] = 0;
    std::memcpy(table.im + at + first, state + n, 8 * size_t(n));
  }
}

// Appends a row to the output table (the record on top).
void AppendRow(InterpContext* ctx, OdeHeader& h, double t, const double* state) {
  WriteRow(ctx, kTableSlot, static_cast<int>(h.count), t, nullptr, state,
           static_cast<int>(h.n));
  h.count += 1;
}

// --- Calls of the user's functions ---------------------------------------------------

// Pushes the elements of "PreArg"; *pushed counts them.
// The record is on top; most runs have none, and skip the look-up.
int PushPreArgs(InterpContext* ctx, const SolverArgs& args, int* pushed) {
  *pushed = 0;
  OdeRecord r;
  if (const int status = ReadOdeRecord(ctx, 0, &r)) return status;
  if (!args.HasOptions() || r.h.preCount == 0) return kOk;
  const int optionsDepth = args.ArgDepth(kOptionsPosition);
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

// In the "Past" mode the user's functions also receive the solution so
// far: the time column and the state rows of the output, [] and [] before
// the first step. The record lies at `depth`; *pushed grows by 2.
int PushPast(InterpContext* ctx, int depth, int* pushed) {
  OdeRecord r;
  if (const int status = ReadOdeRecord(ctx, depth, &r)) return status;
  if (r.h.past == 0) return kOk;
  const StackMark mark(ctx);
  const int rows = r.h.accepted != 0 ? static_cast<int>(r.h.count) : 0;
  const int n = r.shape.n;
  int status = PushTableColumns(ctx, depth + kTableSlot, rows, 0, 1, false);
  if (status == kOk)
    status = PushTableColumns(ctx, depth + 1 + kTableSlot, rows, 1, n, r.h.complex != 0);
  if (status != kOk) return mark.Restore(ctx, status);
  *pushed += 2;
  return kOk;
}

// f(pre..., t, state [, index], p1 .. pk) with the state at `offset`
// doubles into the record (on top when this is called); f is the
// derivative (slot 0) or the work value at that slot. `index` NaN: none.
int CallWithState(InterpContext* ctx, const SolverArgs& args, int slot, double t, size_t offset,
                  double index, int nargout) {
  const StackMark mark(ctx);
  int pushed = 0;
  int status = PushPreArgs(ctx, args, &pushed);
  if (status == kOk) status = PushRealScalar(ctx, t);
  if (status == kOk) {
    ++pushed;
    OdeRecord r;
    status = ReadOdeRecord(ctx, pushed, &r);
    if (status == kOk) status = PushColumn(ctx, r.base + offset, r.shape.n, r.h.complex != 0);
  }
  if (status == kOk) {
    ++pushed;
    status = PushPast(ctx, pushed, &pushed);
  }
  if (status == kOk) {
    if (index == index) {
      status = PushRealScalar(ctx, index);
      pushed += status == kOk ? 1 : 0;
    }
  }
  if (status == kOk) {
    const int extra = args.Extra();
    if (extra > 0) status = DuplicateValues(ctx, args.above + pushed, extra);
    const int depth = slot == 0 ? args.ArgDepth(1, pushed + extra) : pushed + extra + slot;
    if (status == kOk) status = CallFunctionArg(ctx, depth, pushed + extra, nargout, true);
  }
  if (status != kOk) mark.Restore(ctx);
  return status;
}

// Without a derivative (fun = []) a step still ends with a call, of a
// builtin that does nothing to speak of: the run goes on at its re-entry, so
// that no number of steps runs without a re-entry (where the tables grow
// and a user break is seen).
int CallDerivative(InterpContext* ctx, const SolverArgs& args, OdeRecord& r, double t) {
  if (r.h.noDerivative == 0) return CallWithState(ctx, args, 0, t, size_t(r.point - r.base), NAN, 1);
  if (const int status = PushRealScalar(ctx, t)) return status;
  const int status = CallFunctionArg(ctx, 1 + kYieldSlot, 1, 1, true);
  if (status != kOk) DeleteValues(ctx, 0, 1);
  return status;
}

// g(pre..., T, Y) with the last `rows` rows of the table: T a row and Y
// the states as columns, or in the event mode T a column and Y the states
// as rows.
int CallOutputFunction(InterpContext* ctx, const SolverArgs& args, int rows) {
  const StackMark mark(ctx);
  int pushed = 0;
  int status = PushPreArgs(ctx, args, &pushed);
  OdeRecord r;
  if (status == kOk) status = ReadOdeRecord(ctx, pushed, &r);
  const int n = static_cast<int>(r.h.n);
  const int first = static_cast<int>(r.h.count) - rows;
  const bool complex = r.h.complex != 0;
  const bool columns = r.events();
  double *re = nullptr, *im = nullptr;
  if (status == kOk) status = PushMatrix(ctx, columns ? rows : 1, columns ? 1 : rows, &re, nullptr);
  if (status == kOk) {
    ++pushed;
    Table table;
    GetTable(ctx, pushed + kTableSlot, &table);
    for (int j = 0; j < rows; ++j) re[j] = table.re[size_t(first + j) * table.columns];
    status = PushMatrix(ctx, columns ? rows : n, columns ? n : rows, &re, complex ? &im : nullptr);
  }
  if (status == kOk) {
    ++pushed;
    Table table;
    GetTable(ctx, pushed + kTableSlot, &table);
    for (int j = 0; j < rows; ++j) {
      const size_t from = size_t(first + j) * table.columns + 1;
      for (int i = 0; i < n; ++i) {
        const size_t to = columns ? size_t(j) * n + i : size_t(i) * rows + j;
        re[to] = table.re[from + i];
        if (complex) im[to] = table.im[from + i];
      }
    }
    status = PushPast(ctx, pushed, &pushed);
  }
  if (status == kOk) {
    // The event mode does not use the output function's results.
    status = CallFunctionArg(ctx, pushed + kOutputSlot, pushed, columns ? 0 : 1, true);
  }
  if (status != kOk) mark.Restore(ctx);
  return status;
}

// g(pre..., [], [], text): the "init" and "done" calls of the event mode
// (the record on top).
int CallOutputText(InterpContext* ctx, const SolverArgs& args, const char* text) {
  const StackMark mark(ctx);
  int pushed = 0;
  int status = PushPreArgs(ctx, args, &pushed);
  OdeRecord r;
  if (status == kOk) status = ReadOdeRecord(ctx, pushed, &r);
  const int empties = status == kOk && r.h.past != 0 ? 4 : 2;
  for (int i = 0; i < empties && status == kOk; ++i, ++pushed) status = PushEmptyMatrix(ctx);
  if (status == kOk) status = PushByteString(ctx, -1, text);
  if (status == kOk) {
    ++pushed;
    status = CallFunctionArg(ctx, pushed + kOutputSlot, pushed, 0, true);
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
  TraceText(ctx, h.events != 0 ? "Failed steps: " : "Failed steps (error too large): ");
  TraceNumber(ctx, h.rejected);
  TraceEnd(ctx);
  if (h.events != 0) return;
  static const char* const kReasons[] = {"Time span end reached",
                                         "Integration stoppped by output function",
                                         "Error too large (MinStep violation)"};
  const int reason = h.stop == kStoppedByOutput ? kStoppedByOutput
                     : h.stop == kMinStepViolation ? kMinStepViolation
                                                   : kSpanEnd;
  TraceText(ctx, kReasons[reason]);
  TraceEnd(ctx);
}

// Pushes `rows` rows of the columns first .. first + n - 1 of the table at
// `depth` (counted before the push) as a matrix.
int PushTableColumns(InterpContext* ctx, int depth, int rows, int first, int n, bool complex) {
  double *re = nullptr, *im = nullptr;
  if (const int status = PushMatrix(ctx, rows, n, &re, complex ? &im : nullptr)) return status;
  Table table;
  GetTable(ctx, depth + 1, &table);
  for (int j = 0; j < rows; ++j) {
    const size_t from = size_t(j) * table.columns + first;
    std::memcpy(re + size_t(j) * n, table.re + from, 8 * size_t(n));
    if (complex) std::memcpy(im + size_t(j) * n, table.im + from, 8 * size_t(n));
  }
  return kOk;
}

// The outputs t, y, te, ye, ie (the event ones empty outside the event
// mode), or in the event mode with one output a structure of them; they
// replace the arguments and the work values. The record is on top.
int FinishOde(InterpContext* ctx, const SolverArgs& args, int nargout) {
  OdeRecord r;
  if (const int status = ReadOdeRecord(ctx, 0, &r)) return status;
  if (r.h.outputInit != 0 && r.h.done == 0) {
    // The statistics come before the output function's last call.
    if (r.h.stats != 0) WriteStats(ctx, r.h);
    r.h.stats = 0;
    r.h.done = 1;
    r.h.stage = kDoneStage;
    StoreHeader(r);
    return CallOutputText(ctx, args, "done");
  }
  const OdeHeader h = r.h;
  const bool events = r.events();
  const bool asStructure = events && nargout == 1;
  const int outputs = asStructure ? 5 : nargout < 1 ? 1 : nargout > 5 ? 5 : nargout;
  const int count = static_cast<int>(h.count);
  const int eventRows = static_cast<int>(h.eventRows);
  const int n = static_cast<int>(h.n);
  const bool complex = h.complex != 0;
  const StackMark mark(ctx);
  int status = kOk;
  // The value of output i (1-based) with `pushed` values on the record.
  auto pushOutput = [&](int i, int pushed) {
    if (i >= 3 && !events) return PushEmptyMatrix(ctx);
    if (i == 5) return PushTableColumns(ctx, pushed + kEventTableSlot, eventRows, 1, 1, false);
    if (i == 4) return PushTableColumns(ctx, pushed + kEventTableSlot, eventRows, 2, n, complex);
    if (i == 3) return PushTableColumns(ctx, pushed + kEventTableSlot, eventRows, 0, 1, false);
    if (i == 2) return PushTableColumns(ctx, pushed + kTableSlot, count, 1, n, complex);
    return PushTableColumns(ctx, pushed + kTableSlot, count, 0, 1, false);
  };
  if (asStructure) {
    static const char* const kFields[] = {"t", "y", "te", "ye", "ie"};
    const int fields = h.hasEventFcn != 0 || h.timeEvents != 0 || h.hasTimeFcn != 0 ? 5 : 2;
    status = PushEmptyStruct(ctx);
    for (int i = 0; i < fields && status == kOk; ++i) {
      int id = 0;
      status = InternIdentifier(ctx, kFields[i], -1, kMaxNameLength, &id);
      if (status == kOk) status = pushOutput(i + 1, 1);
      if (status == kOk) status = AppendStructField(ctx, id);
    }
  } else {
    // The last output first, so that t ends on top.
    for (int i = outputs, pushed = 0; i >= 1 && status == kOk; --i, ++pushed)
      status = pushOutput(i, pushed);
  }
  if (status != kOk) return mark.Restore(ctx, status);
  if (h.stats != 0) WriteStats(ctx, h);
  const int results = asStructure ? 1 : outputs;
  DeleteValues(ctx, results, args.nargs + r.Above());
  return kOk;
}

// --- The state machine ----------------------------------------------------------------

bool BeforeEnd(double t, double tf) { return t < tf - 10 * kEps * std::fabs(tf); }

// Sets up stage k of the step under way (the record on top).
int EvaluateStage(InterpContext* ctx, const SolverArgs& args, OdeRecord& r, int k) {
  const RungeKuttaTableau& tab = *r.shape.tableau;
  double t = r.h.t + r.h.h;
  if (r.h.noDerivative != 0) k = tab.s + 1;  // no stages: y_new is y
  if (k <= tab.s) {
    StageArgument(r.shape, k, r.h.h, r.y, r.K, r.point);
    t = r.h.t + tab.c[k - 1] * r.h.h;
  } else {
    PropagatedState(r.shape, r.h.h, r.y, r.K, r.yNew);
    std::memcpy(r.point, r.yNew, 16 * size_t(r.shape.n));
  }
  r.h.stage = k;
  StoreHeader(r);
  return CallDerivative(ctx, args, r, t);
}

// A step from t with h: the time events first, then its stages.
int BeginStep(InterpContext* ctx, const SolverArgs& args, OdeRecord& r) {
  if (r.h.hasTimeFcn != 0) {
    r.h.stage = kTimeEventStage;
    StoreHeader(r);
    return CallWithState(ctx, args, kEventTimeSlot, r.h.t, size_t(r.y - r.base), NAN, 1);
  }
  if (r.events()) ScheduleTimeEvents(r);
  return EvaluateStage(ctx, args, r, 1);
}

// After a step (or the output function): the next step, or the end.
int NextStep(InterpContext* ctx, const SolverArgs& args, OdeRecord& r, int nargout) {
  if (r.h.h >= r.h.minStep && BeforeEnd(r.h.t, r.h.tf)) {
    if (r.h.t + r.h.h > r.h.tf) r.h.h = r.h.tf - r.h.t;
    return BeginStep(ctx, args, r);
  }
  r.h.stop = BeforeEnd(r.h.t, r.h.tf) ? kMinStepViolation : kSpanEnd;
  StoreHeader(r);
  return FinishOde(ctx, args, nargout);
}

// The step's rows are in the table: the output function, then the next step.
int AfterRows(InterpContext* ctx, const SolverArgs& args, OdeRecord& r, int nargout) {
  if (r.h.hasOutputFcn != 0) {
    r.h.stage = kOutputStage;
    StoreHeader(r);
    return CallOutputFunction(ctx, args, static_cast<int>(r.h.count - r.h.stepFirstRow));
  }
  return NextStep(ctx, args, r, nargout);
}

// The smallest step near t.
double StepFloor(double t) { return (std::fabs(t) + 1) * 0x1p-48; }

// h for the next step after one without event.
void AdaptStep(OdeRecord& r, double err) {
  double next = r.h.h * StepFactor(r.h.relTol, err, r.shape.tableau->exponent);
  const double floor = StepFloor(r.h.t);
  if (next > r.h.maxStep) next = r.h.maxStep;
  else if (next < floor) next = floor;
  r.h.h = next;
}

// Takes the accepted step: its rows, then t + h, y_new and the last
// derivative as the first of the next step.
void AcceptStep(InterpContext* ctx, OdeRecord& r) {
  const RungeKuttaTableau& tab = *r.shape.tableau;
  const int n = r.shape.n;
  const double h = r.h.h;
  const int refine = static_cast<int>(r.h.refine);
  r.h.accepted += 1;
  r.h.stepFirstRow = r.h.count;
  for (int q = 1; q < refine; ++q) {
    DenseState(r.shape, h, static_cast<double>(q) / refine, r.y, r.K, r.point);
    AppendRow(ctx, r.h, r.h.t + q * h / refine, r.point);
  }
  AppendRow(ctx, r.h, r.h.t + h, r.yNew);
  r.h.t += h;
  std::memcpy(r.y, r.yNew, 16 * size_t(n));
  for (int p = 0; p < 2; ++p) {
    double* column = r.K + size_t(p) * n * (tab.s + 2);
    std::memcpy(column, column + size_t(tab.s + 1) * n, 8 * size_t(n));
  }
}

// A failed step: h shrinks by the error's factor and the step is retried.
int RejectStep(InterpContext* ctx, const SolverArgs& args, OdeRecord& r, double err, int nargout) {
  r.h.rejected += 1;
  // A step that fails at the smallest step size would fail for ever (a
  // derivative that is NaN, a MinStep below that size): the run ends.
  if (r.h.h <= StepFloor(r.h.t)) {
    r.h.stop = kMinStepViolation;
    StoreHeader(r);
    return FinishOde(ctx, args, nargout);
  }
  AdaptStep(r, err);
  return NextStep(ctx, args, r, nargout);
}

// The step is complete (K holds its s + 2 derivatives): accept or reject
// it, adapt h, and go on. The record is on top.
int CompleteStep(InterpContext* ctx, const SolverArgs& args, OdeRecord& r, int nargout) {
  const double err =
      StepError(r.shape, r.h.h, r.K, r.yNew, r.h.threshold, r.h.normControl != 0);
  r.h.err = err;
  if (!(err < r.h.relTol)) return RejectStep(ctx, args, r, err, nargout);
  if (r.events()) {
    if (r.h.hasEventFcn != 0) {
      r.h.stage = kEventStage;
      StoreHeader(r);
      return CallWithState(ctx, args, kEventsSlot, r.h.t + r.h.h, size_t(r.yNew - r.base), NAN, 3);
    }
    return AcceptEventStep(ctx, args, r, nargout);
  }
  AcceptStep(ctx, r);
  AdaptStep(r, err);
  return AfterRows(ctx, args, r, nargout);
}

// --- Results of the user's functions ------------------------------------------------------

// The derivative on top: its shape against the state and the first one.
int CheckDerivative(InterpContext* ctx, const OdeHeader& h, int* rows, bool* complex) {
  const bool events = h.events != 0;
  int columns = 0;
  double *re = nullptr, *im = nullptr;
  if (const int status = GetRealMatrixArg(ctx, 0, rows, &columns, &re, &im)) {
    if (events) return RaiseOdeError(ctx, "OXE:wrongType", "ODE state derivative is not numeric");
    return AsBuiltinStatus(status);
  }
  if (columns != 1 || *rows < 1) {
    if (events)
      return RaiseOdeError(ctx, "OXE:badSize", "ODE state derivative is not a column vector");
    return kBadSize;
  }
  if (*rows > h.n || (h.d != 0 && *rows != h.d)) {
    if (events)
      return RaiseOdeError(ctx, "OXE:incompSize",
                           "ODE state derivative has not always the same length");
    return kBadSize;
  }
  *complex = im != nullptr;
  return kOk;
}

int ReenterOde(InterpContext* ctx, int k, int nargout) {
  if (k < 0) return kWrongTypeBuiltin;
  OdeRecord r;
  if (const int status = ReadOdeRecord(ctx, k, &r)) return status;
  const SolverArgs args{static_cast<int>(r.h.nargs), kOptionsPosition, r.Above()};
  const int stage = static_cast<int>(r.h.stage);
  const int s = r.shape.tableau->s;
  const bool derivative = (stage >= 0 && stage <= s + 1) || stage == kRestartStage;
  const bool eventValues = stage == kEventStage || stage == kBisectStage;
  // The event mode does not look at what the output function returns.
  const bool ignored = r.events() && (stage == kOutputStage || stage == kInitStage ||
                                      stage == kDoneStage);
  if (!derivative && !eventValues && !ignored && stage != kOutputStage &&
      stage != kOnEventStage && stage != kTimeEventStage)
    return kIllegal;
  if (ignored ? k > 1 : k != (eventValues ? 3 : 1)) return kWrongTypeBuiltin;
  int rows = 0, values = 0;
  bool complexResult = false;
  uint8_t stop = 0;
  int status = kOk;
  if (derivative && r.h.noDerivative == 0) status = CheckDerivative(ctx, r.h, &rows, &complexResult);
  else if (eventValues) status = CheckEventValues(ctx, r.h, &values);
  else if (stage == kOnEventStage) status = CheckHandlerResult(ctx, r.h, &values, &complexResult);
  else if (stage == kTimeEventStage) status = CheckEventTimes(ctx);
  else if (!ignored) status = AsBuiltinStatus(GetConditionArg(ctx, 0, &stop));
  if (status != kOk) return status;

  const bool complex = r.h.complex != 0 || complexResult;
  const int n = r.shape.n;
  const int refine = static_cast<int>(r.h.refine);
  const int needed = static_cast<int>(r.h.count) + refine + 2;
  Table table;
  if (GetTable(ctx, k + kTableSlot, &table) != kOk || table.columns != n + 1 ||
      !(r.h.count >= 1 && r.h.count <= table.rows))
    return kIllegal;
  if (r.events()) {
    Table events;
    if (GetTable(ctx, k + kEventTableSlot, &events) != kOk || events.columns != n + 2 ||
        !(r.h.eventRows >= 0 && r.h.eventRows <= events.rows))
      return kIllegal;
  }
  int64_t tableUnits = int64_t{table.columns} * needed * (complex ? 2 : 1);
  if (r.events()) tableUnits += int64_t{n + 2} * (r.h.eventRows + 2) * (complex ? 2 : 1);
  int64_t callUnits = 8 * int64_t{n} + 2 * int64_t{refine} * (n + 1) + 64;
  if (r.h.past != 0) callUnits += tableUnits;
  if ((status = CheckRoom(ctx, args, k, tableUnits, callUnits))) return status;
  if ((status = EnsureTable(ctx, k + kTableSlot, static_cast<int>(r.h.count), needed, complex)))
    return status;
  if (r.events() &&
      (status = EnsureTable(ctx, k + kEventTableSlot, static_cast<int>(r.h.eventRows),
                            static_cast<int>(r.h.eventRows) + 1, complex)))
    return status;
  ReadOdeRecord(ctx, k, &r);
  if (complex) r.h.complex = 1;
  Attach(r, r.base);
  if (derivative && r.h.noDerivative == 0) {
    int columns = 0;
    double *re = nullptr, *im = nullptr;
    GetRealMatrixArg(ctx, 0, &rows, &columns, &re, &im);
    r.h.d = rows;
    r.h.evaluations += 1;
    const int column = stage == kRestartStage ? 0 : stage;
    for (int p = 0; p < 2; ++p) {
      double* to = r.K + (size_t(p) * (s + 2) + column) * n;
      const double* from = p == 0 ? re : im;
      if (from != nullptr) std::memcpy(to, from, 8 * size_t(rows));
      else std::memset(to, 0, 8 * size_t(rows));
    }
  } else if (eventValues) {
    TakeEventValues(ctx, r, values, stage == kEventStage);
  } else if (stage == kOnEventStage) {
    TakeHandlerResult(ctx, r, values);
  } else if (stage == kTimeEventStage) {
    int rows = 0, columns = 0;
    double *re = nullptr, *im = nullptr;
    GetRealMatrixArg(ctx, 0, &rows, &columns, &re, &im);
    ScheduleTimeEvents(r, re, rows * columns);
  }
  StoreHeader(r);
  DeleteValues(ctx, 0, k);
  ReadOdeRecord(ctx, 0, &r);

  switch (stage) {
    case kInitStage:
      r.h.stage = 0;
      StoreHeader(r);
      return CallDerivative(ctx, args, r, r.h.t);
    case kDoneStage:
      return FinishOde(ctx, args, nargout);
    case kTimeEventStage:
      return EvaluateStage(ctx, args, r, 1);
    case kOutputStage:
      if (stop != 0) {
        r.h.stop = kStoppedByOutput;
        StoreHeader(r);
        return FinishOde(ctx, args, nargout);
      }
      return NextStep(ctx, args, r, nargout);
    case kEventStage:
      return EventValuesAtEnd(ctx, args, r, nargout);
    case kBisectStage: {
      const double v = r.values[static_cast<int>(r.h.locating)];
      if (v * r.h.valueAtEnd < 0) r.h.lo = r.h.eventTime;
      else r.h.hi = r.h.eventTime;
      return Bisect(ctx, args, r, nargout);
    }
    case kOnEventStage:
      if (values > 0) {
        // The changed state is a second row at the event.
        AppendRow(ctx, r.h, r.h.eventTime, r.state);
      }
      return AfterHandler(ctx, args, r, nargout);
    case kRestartStage:
      r.h.h = r.h.initialStep;
      r.h.prevValid = 0;
      r.h.pendingIndex = 0;
      return AfterRows(ctx, args, r, nargout);
    default:
      break;
  }
  if (stage == 0) return BeginStep(ctx, args, r);
  if (stage < s + 1) return EvaluateStage(ctx, args, r, stage + 1);
  return CompleteStep(ctx, args, r, nargout);
}

// --- First call ----------------------------------------------------------------------

struct OdeSettings {
  double relTol = 1e-3, absTol = 1e-6, minStep = 0, maxStep = 0, initialStep = 0, refine = 0;
  double normControl = 0, stats = 0;
};

int ReadOdeSettings(InterpContext* ctx, const SolverArgs& args, double span, int defaultRefine,
                    bool events, OdeSettings* o) {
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
  o->refine = events ? std::round(o->refine) : std::trunc(o->refine);
  if (!(o->refine >= 1)) o->refine = 1;
  if (o->refine > kMaxRefine) o->refine = kMaxRefine;
  return kOk;
}

// Pushes the value of an option that names a function ([] when not given);
// *given tells which.
int PushFunctionOption(InterpContext* ctx, const SolverArgs& args, const char* name, int pushed,
                       bool* given) {
  *given = false;
  if (!args.HasOptions()) return PushEmptyMatrix(ctx);
  const int optionsDepth = args.ArgDepth(kOptionsPosition, pushed);
  if (IsPlainNumeric(ctx, optionsDepth)) return PushEmptyMatrix(ctx);
  if (const int status = PushOptionValue(ctx, optionsDepth, name, kOdeOptions)) return status;
  *given = !IsEmptyNumeric(ctx, 0);
  return kOk;
}

// Whether the option's value at the options position is not [].
int OptionGivenAt(InterpContext* ctx, const SolverArgs& args, const char* name, bool* given) {
  const int status = PushFunctionOption(ctx, args, name, 0, given);
  if (status == kOk) DeleteValues(ctx, 0, 1);
  return status;
}

// The count of "PreArg" values (46 when the option is not a list).
int CountPreArgs(InterpContext* ctx, const SolverArgs& args, int* preCount) {
  *preCount = 0;
  if (!args.HasOptions()) return kOk;
  const int optionsDepth = args.ArgDepth(kOptionsPosition);
  if (IsPlainNumeric(ctx, optionsDepth)) return kOk;
  void* payload = nullptr;
  if (int status = PushOptionValue(ctx, optionsDepth, "PreArg", kOdeOptions)) return status;
  const int listStatus = GetListArg(ctx, 0, preCount, &payload);
  DeleteValues(ctx, 0, 1);
  return AsBuiltinStatus(listStatus);
}

int StartOde(InterpContext* ctx, int nargin, intptr_t selector) {
  const RungeKuttaTableau* tab = TableauOfSelector(selector);
  if (tab == nullptr) return kIllegal;
  if (const int status = CheckArgCount(nargin, 3, kUnboundedArgs)) return status;
  int nargs = nargin;
  if (const int status = GatherSolverOptions(ctx, &nargs, kOptionsPosition, kOdeOptions, 1024))
    return status;
  SolverArgs args{nargs, kOptionsPosition, 0};
  bool events = false;
  if (const int status = WantsEventIntegrator(ctx, args, &events)) return status;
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
  if (const int status = ReadOdeSettings(ctx, args, tf - t0, tab->refine, events, &o))
    return status;
  int preCount = 0;
  if (const int status = CountPreArgs(ctx, args, &preCount)) return status;
  int timeEvents = 0;
  bool timeFunction = false;
  double past = 0;
  bool noDerivative = false;
  if (events) {
    if (const int status = ReadSolverOption(ctx, args, "Past", kOdeOptions, 0, &past))
      return status;
    noDerivative = IsEmptyNumeric(ctx, args.ArgDepth(1));
    if (const int status = ReadTimeEvents(ctx, args, &timeEvents, &timeFunction)) return status;
  }
  if (noDerivative) {
    // Only events change the state: one row per step, and without state
    // events steps as long as the time events allow.
    o.refine = 1;
    bool eventFunction = false;
    if (const int status = OptionGivenAt(ctx, args, "Events", &eventFunction)) return status;
    if (!eventFunction) o.maxStep = o.initialStep = 1e9;
  }

  const StackMark mark(ctx);
  const int length = RecordLength(n, *tab, events, timeEvents);
  int status = CheckRoom(ctx, args, 0,
                         int64_t{n + 2} * (2 + int64_t(o.refine)) * 2 * 2 + length,
                         8 * int64_t{n} + 64);
  bool hasOutputFcn = false, hasEventFcn = false, hasOnEvent = false;
  int pushed = 0;
  if (events) {
    bool given = false;
    if (status == kOk) {
      if (!noDerivative) {
        status = PushEmptyMatrix(ctx);
      } else {
        status = PushByteString(ctx, -1, "double");
      }
      ++pushed;
    }
    if (status == kOk) status = PushFunctionOption(ctx, args, "EventTime", pushed++, &given);
    if (status == kOk) status = PushFunctionOption(ctx, args, "OnEvent", pushed++, &hasOnEvent);
    if (status == kOk) status = PushFunctionOption(ctx, args, "Events", pushed++, &hasEventFcn);
    if (status == kOk) status = PushZeroMatrix(ctx, 4, n + 2, complex);
    ++pushed;
  }
  if (status == kOk) status = PushFunctionOption(ctx, args, "OutputFcn", pushed++, &hasOutputFcn);
  // The event mode tells the output function of the start and the end
  // when it takes more inputs than the times and states.
  bool outputInit = false;
  if (status == kOk && events && hasOutputFcn) {
    int nin = 0, nout = 0;
    status = GetFunctionArg(ctx, 0, 0, GetCurrentLibrary(ctx), &nin, &nout);
    outputInit = nin < 0 || nin > preCount + 2;
  }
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
  r.h.events = events ? 1 : 0;
  r.h.hasEventFcn = hasEventFcn ? 1 : 0;
  r.h.hasOnEvent = hasOnEvent ? 1 : 0;
  r.h.timeEvents = timeEvents;
  r.h.initialStep = o.initialStep;
  r.h.hasTimeFcn = timeFunction ? 1 : 0;
  r.h.outputInit = outputInit ? 1 : 0;
  r.h.past = past != 0 && past == past ? 1 : 0;
  r.h.noDerivative = noDerivative ? 1 : 0;
  r.shape.tableau = tab;
  std::memcpy(record, &r.h, sizeof r.h);
  Attach(r, record);
  args.above = r.Above();
  if (timeEvents > 0) {
    CopyTimeEvents(ctx, r, args.ArgDepth(kOptionsPosition));
    ReadOdeRecord(ctx, 0, &r);
    // No step passes over a period.
    for (int i = 0; i < timeEvents; ++i)
      if (r.timeEvents[2 * i] > 0 && r.timeEvents[2 * i] < r.h.maxStep)
        r.h.maxStep = r.timeEvents[2 * i];
  }
  GetRealMatrixArg(ctx, args.ArgDepth(3), &rows, &columns, &re, &im);
  std::memcpy(r.y, re, 8 * size_t(n));
  if (im != nullptr) std::memcpy(r.y + n, im, 8 * size_t(n));
  std::memcpy(r.point, r.y, 16 * size_t(n));
  AppendRow(ctx, r.h, t0, r.y);
  if (outputInit) {
    r.h.stage = kInitStage;
    StoreHeader(r);
    status = CallOutputText(ctx, args, "init");
  } else {
    StoreHeader(r);
    status = CallDerivative(ctx, args, r, t0);
  }
  if (status != kOk) return mark.Restore(ctx, status);
  return kOk;
}

}  // namespace ode

int OdeBuiltin(InterpContext* ctx, int nargin, int nargout, intptr_t selector) {
  return nargin >= 0 ? ode::StartOde(ctx, nargin, selector)
                     : ode::ReenterOde(ctx, -1 - nargin, nargout);
}

}  // namespace oxe
