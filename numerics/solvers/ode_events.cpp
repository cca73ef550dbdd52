// The event side of ode45 and ode23: the options that switch the event
// mode on, the occurrences of periodic time events and the choice of the
// state event that crossed first.

#include "numerics/solvers/ode_events.h"

#include <cmath>

#include "engine/args.h"
#include "engine/options.h"
#include "engine/stack_ops.h"
#include "engine/status.h"
#include "engine/values.h"
#include "numerics/solvers/runge_kutta.h"
#include "numerics/solvers/solver_protocol.h"

namespace oxe {
namespace {

constexpr int kOptionsPosition = 4;

// True when the option's value is not an empty matrix.
int OptionGiven(InterpContext* ctx, int depth, const char* name, bool* given) {
  if (const int status = PushOptionValue(ctx, depth, name, kOdeOptions)) return status;
  *given = !(IsPlainNumeric(ctx, 0) && EntryAtDepth(ctx, 0)->size == 0);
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

}  // namespace oxe
