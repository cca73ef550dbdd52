// The event integrator of ode45 and ode23: state events, time events, an
// event handler, and a structure result. The plain driver (ode_driver.cpp)
// hands a call over to it when the options ask for events or the "Past"
// mode.
#pragma once

#include <cstdint>

namespace oxe {

struct InterpContext;
struct SolverArgs;

// Machines of the records a run keeps on the stack (the record's first
// value), so that a re-entry finds its own.
inline constexpr double kDriverMachine = 1;
inline constexpr double kEventMachine = 2;

// Whether the gathered options ask for the event integrator: "Past" true,
// or "Events" or "EventTime" other than an empty matrix.
int WantsEventIntegrator(InterpContext* ctx, const SolverArgs& args, bool* wanted);

// First call with the options gathered (nargs arguments).
int StartOdeEvents(InterpContext* ctx, int nargs, int nargout, intptr_t selector);

}  // namespace oxe
