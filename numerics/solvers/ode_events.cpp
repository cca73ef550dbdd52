// The event mode of ode45 and ode23 (ode_machine.h): state events found
// where the events function crosses zero and located by bisection on the
// continuous extension, periodic time events or time events from a
// function, the event handler, and the checks of those functions' results.

#include "numerics/solvers/ode_machine.h"

#include <cmath>
#include <cstring>

#include "engine/arguments/args.h"
#include "engine/context.h"
#include "engine/options/options.h"
#include "engine/values/stack_ops.h"
#include "engine/status.h"
#include "engine/values/values.h"
#include "numerics/solvers/runge_kutta.h"
#include "numerics/solvers/solver_protocol.h"

namespace oxe {
namespace ode {
namespace {

// True when the option's value is not an empty matrix.
int OptionGiven(InterpContext* ctx, int depth, const char* name, bool* given) {
  if (const int status = PushOptionValue(ctx, depth, name, kOdeOptions)) return status;
  *given = !IsEmptyNumeric(ctx, 0);
  DeleteValues(ctx, 0, 1);
  return kOk;
}

}  // namespace

int WantsEventIntegrator(InterpContext* ctx, const SolverArgs& args, bool* wanted) {
  *wanted = false;
  if (!args.HasOptions()) return kOk;
  const int depth = args.ArgDepth(kOptionsPosition);
  if (IsPlainNumeric(ctx, depth)) return kOk;  // [] for the default options
  uint8_t past = 0;
  if (const int status = GetBoolOption(ctx, depth, "Past", kOdeOptions, 0, &past)) return status;
  if (past != 0) {
    *wanted = true;
    return kOk;
  }
  if (const int status = OptionGiven(ctx, depth, "Events", wanted)) return status;
  if (*wanted) return kOk;
  return OptionGiven(ctx, depth, "EventTime", wanted);
}

double NextTimeEvent(double period, double first, double t) {
  if (first > t) return first;
  return t + period - std::fmod(t - first, period);
}

int EarliestCrossing(const double* previous, const double* values, const double* direction,
                     int count, double tp, double th) {
  int earliest = -1;
  double earliestTime = 0;
  for (int i = 0; i < count; ++i) {
    const double v = values[i], p = previous[i];
    if (!(v * p <= 0 && direction[i] * v >= 0)) continue;
    const double time = v == p ? tp : (v * tp - p * th) / (v - p);
    if (earliest < 0 || time < earliestTime) {
      earliest = i;
      earliestTime = time;
    }
  }
  return earliest;
}

// The earliest time event in (t, t + h] shortens the step and becomes the
// pending event.
// The times are the next occurrences of the rows of a numeric "EventTime",
// or (times not null) the result of the time-event function.
void ScheduleTimeEvents(OdeRecord& r, const double* times, int count) {
  r.h.pendingIndex = 0;
  double earliest = 0;
  if (times == nullptr) count = static_cast<int>(r.h.timeEvents);
  for (int i = 0; i < count; ++i) {
    const double next = times != nullptr
                            ? times[i]
                            : NextTimeEvent(r.timeEvents[2 * i], r.timeEvents[2 * i + 1], r.h.t);
    if (next > r.h.t && next <= r.h.t + r.h.h && (r.h.pendingIndex == 0 || next < earliest)) {
      earliest = next;
      r.h.pendingIndex = -(i + 1);
    }
  }
  if (r.h.pendingIndex != 0) {
    r.h.h = earliest - r.h.t;
    r.h.pendingTime = earliest;
    r.h.prevValid = 0;
  }
}

// An event at te with `index` in the step under way: the step's rows up to
// te, the event row, then the handler.
int TakeEvent(InterpContext* ctx, const SolverArgs& args, OdeRecord& r, double te, int index) {
  const int refine = static_cast<int>(r.h.refine);
  const double h = r.h.h;
  const double at = (te - r.h.t) / h;
  r.h.accepted += 1;
  r.h.stepFirstRow = r.h.count;
  for (int q = 1; q <= refine; ++q) {
    const double theta = at * q / refine;
    DenseState(r.shape, h, theta, r.y, r.K, r.point);
    AppendRow(ctx, r.h, q == refine ? te : r.h.t + theta * h, r.point);
  }
  std::memcpy(r.state, r.point, 16 * size_t(r.shape.n));
  const double indexValue = index;
  WriteRow(ctx, kEventTableSlot, static_cast<int>(r.h.eventRows), te, &indexValue, r.state,
           r.shape.n);
  r.h.eventRows += 1;
  r.h.eventTime = te;
  r.h.eventIndex = index;
  if (r.h.hasOnEvent != 0) {
    r.h.stage = kOnEventStage;
    StoreHeader(r);
    return CallWithState(ctx, args, kOnEventSlot, te, size_t(r.state - r.base), index, 1);
  }
  return kOk;
}

// After the handler: a terminal event ends the run without the step's
// rows; otherwise the derivative at the event starts the integration anew.
int AfterHandler(InterpContext* ctx, const SolverArgs& args, OdeRecord& r, int nargout) {
  const int index = static_cast<int>(r.h.eventIndex);
  if (index > 0 && index <= r.h.eventValues && r.terminal[index - 1] != 0) {
    r.h.count = r.h.stepFirstRow;
    StoreHeader(r);
    return FinishOde(ctx, args, nargout);
  }
  const double te = r.h.eventTime;
  r.h.t = te;
  std::memcpy(r.y, r.state, 16 * size_t(r.shape.n));
  std::memcpy(r.point, r.state, 16 * size_t(r.shape.n));
  r.h.stage = kRestartStage;
  StoreHeader(r);
  return CallDerivative(ctx, args, r, te + kEps * std::fabs(te));
}

int Event(InterpContext* ctx, const SolverArgs& args, OdeRecord& r, double te, int index,
          int nargout) {
  if (const int status = TakeEvent(ctx, args, r, te, index)) return status;
  if (r.h.stage == kOnEventStage) return kOk;  // the handler runs
  return AfterHandler(ctx, args, r, nargout);
}

// An accepted step of the event mode without a state event.
int AcceptEventStep(InterpContext* ctx, const SolverArgs& args, OdeRecord& r, int nargout) {
  if (r.h.pendingIndex != 0)
    return Event(ctx, args, r, r.h.pendingTime, static_cast<int>(r.h.pendingIndex), nargout);
  AcceptStep(ctx, r);
  AdaptStep(r, r.h.err);
  return AfterRows(ctx, args, r, nargout);
}

// Bisection of the located crossing: the next midpoint, or the event.
int Bisect(InterpContext* ctx, const SolverArgs& args, OdeRecord& r, int nargout) {
  const double mid = 0.5 * (r.h.lo + r.h.hi);
  // Halving stops at MinStep, or where the times can be split no further.
  if (r.h.hi - r.h.lo > r.h.minStep && mid > r.h.lo && mid < r.h.hi) {
    r.h.eventTime = mid;
    DenseState(r.shape, r.h.h, (mid - r.h.t) / r.h.h, r.y, r.K, r.point);
    r.h.stage = kBisectStage;
    StoreHeader(r);
    return CallWithState(ctx, args, kEventsSlot, mid, size_t(r.point - r.base), NAN, 3);
  }
  const double te = r.h.stage == kBisectStage ? r.h.eventTime : 0.5 * (r.h.lo + r.h.hi);
  return Event(ctx, args, r, te, static_cast<int>(r.h.locating) + 1, nargout);
}

// The event values at the end of the step are in `values`.
int EventValuesAtEnd(InterpContext* ctx, const SolverArgs& args, OdeRecord& r, int nargout) {
  const int count = static_cast<int>(r.h.eventValues);
  const double end = r.h.t + r.h.h;
  const int crossed = r.h.prevValid != 0 ? EarliestCrossing(r.previous, r.values, r.direction,
                                                            count, r.h.prevTime, end)
                                         : -1;
  if (crossed >= 0 && r.h.h > 2 * r.h.minStep && 0.8 * r.h.h >= StepFloor(r.h.t))
    return RejectStep(ctx, args, r, r.h.relTol, nargout);
  if (crossed >= 0) {
    r.h.lo = r.h.prevTime;
    r.h.hi = end;
    r.h.locating = crossed;
    r.h.valueAtEnd = r.values[crossed];
    return Bisect(ctx, args, r, nargout);
  }
  std::memcpy(r.previous, r.values, 8 * size_t(count));
  r.h.prevTime = end;
  r.h.prevValid = 1;
  return AcceptEventStep(ctx, args, r, nargout);
}

// [value, isterminal, direction] on top (value on top): numeric, logical
// and numeric arrays of one size.
int CheckEventValues(InterpContext* ctx, const OdeHeader& h, int* count) {
  int sizes[3];
  for (int i = 0; i < 3; ++i) {
    const bool logical = i == 1;
    int ndims = 0;
    int32_t dims[16];
    if ((logical && !IsLogical(ctx, i)) || (!logical && !IsPlainNumeric(ctx, i)) ||
        GetArraySize(ctx, i, &ndims, dims, &sizes[i]) != kOk)
      return RaiseOdeError(ctx, "OXE:badType", "ODE Events function result has bad type");
  }
  if (sizes[0] != sizes[1] || sizes[0] != sizes[2] || sizes[0] > kMaxEventValues ||
      (h.eventValues != 0 && sizes[0] != h.eventValues))
    return RaiseOdeError(ctx, "OXE:incompSize", "ODE Events function result sizes are incompatible");
  *count = sizes[0];
  return kOk;
}

// Copies the event values (and at the end of a step the flags) into the record.
void TakeEventValues(InterpContext* ctx, OdeRecord& r, int count, bool all) {
  int rows = 0, columns = 0;
  double *re = nullptr, *im = nullptr;
  GetRealMatrixArg(ctx, 0, &rows, &columns, &re, &im);
  std::memcpy(r.values, re, 8 * size_t(count));
  if (!all) return;
  GetRealMatrixArg(ctx, 2, &rows, &columns, &re, &im);
  std::memcpy(r.direction, re, 8 * size_t(count));
  int ndims = 0, numel = 0, width = 0;
  int32_t dims[16];
  uint8_t isUnsigned = 0;
  void* elements = nullptr;
  GetIntegerArrayArg(ctx, 1, &ndims, dims, &numel, &width, &isUnsigned, &elements);
  for (int i = 0; i < count; ++i)
    r.terminal[i] = static_cast<const uint8_t*>(elements)[i] != 0 ? 1 : 0;
  r.h.eventValues = count;
}

// The handler's result on top: a whole state, the states no derivative
// drives, or [] for no change.
int CheckHandlerResult(InterpContext* ctx, const OdeHeader& h, int* count, bool* complex) {
  int rows = 0, columns = 0;
  double *re = nullptr, *im = nullptr;
  if (GetRealMatrixArg(ctx, 0, &rows, &columns, &re, &im) != kOk ||
      !(int64_t{rows} * columns == 0 || int64_t{rows} * columns == h.n ||
        int64_t{rows} * columns == h.n - h.d))
    return RaiseOdeError(ctx, "OXE:badSize", "Bad size for result of onEvent function");
  *count = rows * columns;
  *complex = im != nullptr;
  return kOk;
}

// The time-event function's result on top: a numeric column.
int CheckEventTimes(InterpContext* ctx) {
  int rows = 0, columns = 0;
  double *re = nullptr, *im = nullptr;
  if (GetRealMatrixArg(ctx, 0, &rows, &columns, &re, &im) != kOk || im != nullptr)
    return RaiseOdeError(ctx, "OXE:wrongType", "ODE EventTime result is not numeric");
  if (columns > 1 && rows * columns != 0)
    return RaiseOdeError(ctx, "OXE:badSize", "ODE EventTime result is not a column vector");
  return kOk;
}

void TakeHandlerResult(InterpContext* ctx, OdeRecord& r, int count) {
  if (count == 0) return;
  int rows = 0, columns = 0;
  double *re = nullptr, *im = nullptr;
  GetRealMatrixArg(ctx, 0, &rows, &columns, &re, &im);
  const int n = r.shape.n;
  const int at = count == n ? 0 : r.shape.d;
  for (int i = 0; i < count; ++i) {
    r.state[at + i] = re[i];
    r.state[n + at + i] = im != nullptr ? im[i] : 0;
  }
}

// The rows of a numeric "EventTime" (period and first time, 0 when the
// matrix has one column), or whether it is a function.
int ReadTimeEvents(InterpContext* ctx, const SolverArgs& args, int* rows, bool* function) {
  *rows = 0;
  *function = false;
  const int optionsDepth = args.ArgDepth(kOptionsPosition);
  if (int status = PushOptionValue(ctx, optionsDepth, "EventTime", kOdeOptions)) return status;
  int columns = 0;
  double *re = nullptr, *im = nullptr;
  const int status = GetRealMatrixArg(ctx, 0, rows, &columns, &re, &im);
  DeleteValues(ctx, 0, 1);
  if (status != kOk) {
    *rows = 0;
    *function = true;
    return kOk;
  }
  if (im != nullptr || (columns != 1 && columns != 2 && *rows * columns != 0))
    return kBadSize;
  if (*rows * columns == 0) *rows = 0;
  return kOk;
}

void CopyTimeEvents(InterpContext* ctx, OdeRecord& r, int depth) {
  PushOptionValue(ctx, depth, "EventTime", kOdeOptions);
  int rows = 0, columns = 0;
  double *re = nullptr, *im = nullptr;
  GetRealMatrixArg(ctx, 0, &rows, &columns, &re, &im);
  ReadOdeRecord(ctx, 1, &r);
  for (int i = 0; i < static_cast<int>(r.h.timeEvents); ++i) {
    r.timeEvents[2 * i] = re[size_t(i) * columns];
    r.timeEvents[2 * i + 1] = columns == 2 ? re[size_t(i) * columns + 1] : 0;
  }
  DeleteValues(ctx, 0, 1);
}

}  // namespace ode
}  // namespace oxe
