// The event side of ode45 and ode23: whether a call asks for it, when the
// next time event falls, and which state event crossed zero first. The
// state machine that integrates with events is the driver's own
// (ode_driver.cpp), run in its event mode.
#pragma once

#include <cstdint>

namespace oxe {

struct InterpContext;
struct SolverArgs;

// Whether the gathered options (at position 4) ask for the event mode:
// "Past" true, or "Events" or "EventTime" other than an empty matrix.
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

}  // namespace oxe
