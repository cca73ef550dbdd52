// The state machine of ode45 and ode23, shared by its two files: the plain
// integration (ode_driver.cpp) and the event mode (ode_events.cpp). Internal
// to these solvers; the builtins are declared in solvers.h.
//
// The stack while a user's function runs:
//   fun, tspan, y0 [, options, p1 .. pk] | [yield function, time-event
//   function, on-event function, events function, event table] | output
//   function | table | record | pre_1 .. pre_q, t, y, p1 .. pk
// The work values in brackets exist in the event mode only. The output
// function is the option's value ([] without one). The table has one row
// per output point, the time and the n states (complex once the run is),
// and room for more rows; the event table one row per event: its time, its
// index and the state. The record is a real row: a header, then the state
// y, the candidate y_new, the stage derivatives K and the point under
// evaluation, each as planes (runge_kutta.h); in the event mode also the
// state at an event, the time events (period and first time) and the event
// values (current, previous, terminal flags, directions).
#pragma once

#include <cstddef>
#include <cstdint>

#include "numerics/solvers/runge_kutta.h"

namespace oxe {

struct InterpContext;
struct SolverArgs;

namespace ode {


constexpr int kOptionsPosition = 4;
constexpr int kDriverAbove = 3;  // output function, table, record
constexpr int kEventAbove = 8;   // yield function, time-event function, ... (see Slot)
constexpr double kEps = 2.220446049250313e-16;
constexpr double kDriverMachine = 1;
constexpr int kMaxRefine = 32000;
constexpr int kMaxEventValues = 64;

// Work values by depth below the record.
enum Slot {
  kTableSlot = 1,
  kOutputSlot = 2,
  kEventTableSlot = 3,
  kEventsSlot = 4,
  kOnEventSlot = 5,
  kEventTimeSlot = 6,
  kYieldSlot = 7,  // without a derivative, the cheap call that ends each step
};

// Stages: 0 the first derivative, 1 .. s + 1 within a step, then:
constexpr int kOutputStage = 100;   // the output function
constexpr int kEventStage = 101;    // the events function at the end of a step
constexpr int kBisectStage = 102;   // the events function at a midpoint
constexpr int kOnEventStage = 103;  // the event handler
constexpr int kRestartStage = 104;  // the derivative after an event
constexpr int kTimeEventStage = 105;  // the time-event function before a step
constexpr int kInitStage = 106;       // the output function's "init" call
constexpr int kDoneStage = 107;       // the output function's "done" call

// Why a run ended (the record's `stop`), the index of its "Stats" line.
constexpr int kSpanEnd = 0;
constexpr int kStoppedByOutput = 1;
constexpr int kMinStepViolation = 2;

struct OdeHeader {
  double machine, stage, nargs, t, h, complex, d, relTol, threshold, normControl, maxStep,
      minStep, refine, stats, accepted, rejected, evaluations, n, tf, preCount, hasOutputFcn,
      count, selector, stop, err;
  // The event mode.
  double events, hasEventFcn, hasOnEvent, timeEvents, eventValues, prevValid, prevTime,
      pendingIndex, stepFirstRow, eventRows, initialStep, lo, hi, locating, valueAtEnd,
      eventTime, eventIndex, pendingTime, hasTimeFcn, outputInit, done, past, noDerivative;
};
constexpr int kHeaderLength = sizeof(OdeHeader) / sizeof(double);

// The parts of a record; the pointers are valid until the next push or pop.
struct OdeRecord {
  OdeHeader h;
  double* base = nullptr;
  double *y = nullptr, *yNew = nullptr, *K = nullptr, *point = nullptr;
  double *state = nullptr, *timeEvents = nullptr, *values = nullptr, *previous = nullptr,
         *terminal = nullptr, *direction = nullptr;
  StepShape shape{};
  bool events() const { return h.events != 0; }
  int Above() const { return events() ? kEventAbove : kDriverAbove; }
};

// The record, its tables and the calls of the user's functions (ode_driver.cpp).
int RecordLength(int n, const RungeKuttaTableau& t, bool events, int timeEvents);
// The record at `depth`, checked against what a run leaves there (12 when
// it is not one).
int ReadOdeRecord(InterpContext* ctx, int depth, OdeRecord* r);
void StoreHeader(OdeRecord& r);
// Raises an error of the event mode with its identifier.
int RaiseOdeError(InterpContext* ctx, const char* identifier, const char* message);
struct Table {
  int rows = 0, columns = 0;
  double *re = nullptr, *im = nullptr;
};
int GetTable(InterpContext* ctx, int depth, Table* t);
// Writes [t, (index,) state] (planes of n) as row `row` of the table at `depth`.
void WriteRow(InterpContext* ctx, int depth, int row, double t, const double* index,
              const double* state, int n);
// Appends a row to the output table (the record on top).
void AppendRow(InterpContext* ctx, OdeHeader& h, double t, const double* state);
// Pushes `rows` rows of the columns first .. first + n - 1 of the table at
// `depth` (counted before the push) as a matrix.
int PushTableColumns(InterpContext* ctx, int depth, int rows, int first, int n, bool complex);
// f(pre..., t, state [, past...] [, index], p1 .. pk) with the state at
// `offset` doubles into the record (on top); f is the derivative (slot 0)
// or the work value at that slot. `index` NaN: none.
int CallWithState(InterpContext* ctx, const SolverArgs& args, int slot, double t, size_t offset,
                  double index, int nargout);
int CallDerivative(InterpContext* ctx, const SolverArgs& args, OdeRecord& r, double t);

// Transitions of the machine (the record on top).
int FinishOde(InterpContext* ctx, const SolverArgs& args, int nargout);
int NextStep(InterpContext* ctx, const SolverArgs& args, OdeRecord& r, int nargout);
int AfterRows(InterpContext* ctx, const SolverArgs& args, OdeRecord& r, int nargout);
double StepFloor(double t);
void AdaptStep(OdeRecord& r, double err);
void AcceptStep(InterpContext* ctx, OdeRecord& r);
int RejectStep(InterpContext* ctx, const SolverArgs& args, OdeRecord& r, double err, int nargout);

// The event mode (ode_events.cpp).
// Whether the gathered options (at position 4) ask for it: "Past" true, or
// "Events" or "EventTime" other than an empty matrix.
int WantsEventIntegrator(InterpContext* ctx, const SolverArgs& args, bool* wanted);
// The next occurrence after t of the time event of period `period` first
// at `first`.
double NextTimeEvent(double period, double first, double t);
// Of the event values that crossed zero between the previous ones (taken
// at tp) and the current ones (at th) in their direction (value * previous
// <= 0 and direction * value >= 0), the one whose linearly interpolated
// crossing comes first; -1 when none crossed.
int EarliestCrossing(const double* previous, const double* values, const double* direction,
                     int count, double tp, double th);
// The earliest time event in (t, t + h] shortens the step and becomes the
// pending event: the next occurrences of a numeric "EventTime", or (times
// not null) the result of the time-event function.
void ScheduleTimeEvents(OdeRecord& r, const double* times = nullptr, int count = 0);
// An accepted step of the event mode without a state event.
int AcceptEventStep(InterpContext* ctx, const SolverArgs& args, OdeRecord& r, int nargout);
// The event values at the end of the step are in the record.
int EventValuesAtEnd(InterpContext* ctx, const SolverArgs& args, OdeRecord& r, int nargout);
// Bisection of the located crossing: the next midpoint, or the event.
int Bisect(InterpContext* ctx, const SolverArgs& args, OdeRecord& r, int nargout);
// After the handler: the end at a terminal event, else the restart.
int AfterHandler(InterpContext* ctx, const SolverArgs& args, OdeRecord& r, int nargout);
// Checks and takes the results of the events function, the handler and the
// time-event function (on top), raising the event mode's errors.
int CheckEventValues(InterpContext* ctx, const OdeHeader& h, int* count);
void TakeEventValues(InterpContext* ctx, OdeRecord& r, int count, bool all);
int CheckHandlerResult(InterpContext* ctx, const OdeHeader& h, int* count, bool* complex);
void TakeHandlerResult(InterpContext* ctx, OdeRecord& r, int count);
int CheckEventTimes(InterpContext* ctx);
// First call: the rows of a numeric "EventTime" or whether it is a function,
// and their copy into the record.
int ReadTimeEvents(InterpContext* ctx, const SolverArgs& args, int* rows, bool* function);
void CopyTimeEvents(InterpContext* ctx, OdeRecord& r, int depth);

}  // namespace ode
}  // namespace oxe
