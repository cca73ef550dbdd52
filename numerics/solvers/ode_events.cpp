#include "numerics/solvers/ode_events.h"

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

int StartOdeEvents(InterpContext*, int, int, intptr_t) { return kNotSupported; }

}  // namespace oxe
