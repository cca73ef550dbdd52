// Where ticks and tick labels go on an axis: the two choosers (a 1-2-5
// progression for linear axes, decade multiplier groups for logarithmic
// ones) and the walks that turn their answers into values. Every axis
// drawing (frame ticks, grid lines, the 3-D box) shares them, so that ticks,
// labels and grid lines always agree.
//
// Values are produced by stepping a double (v = v + step), as the labels
// print the stepped values. A walk stops when a step no longer moves v (a
// span far below one ulp of its bounds) and after kMaxTickSteps values, so
// that no subplot content can make drawing hang.
#pragma once

#include <cstdint>

namespace oxe {

// Bits of a subplot's option word: the ticks of an axis, and its ticks at
// the given values rather than the computed steps.
inline constexpr uint32_t kXTicks = 0x2, kXCustomTicks = 0x10;
inline constexpr uint32_t kYTicks = 0x40, kYCustomTicks = 0x200;

inline constexpr int kMaxTickSteps = 10000;

// Multiplier tables of logarithmic axes: groups of increasing positive
// multipliers of a decade base, each ended by -q (the base is multiplied by q
// and the group starts again); a 0 ends the table. The groups go from coarse
// (one tick per million) to fine (fifty per decade).
extern const double LogTickTable[];
extern const double LogLabelTable[];

// The widest span an axis steps through: below it the decades the linear
// chooser steps through stay finite.
inline constexpr double kWidestTickSpan = 1e306;

// Steps for a linear axis from lo to hi (either order), all in the axis's
// scaled data units: minor ticks from firstTick by tickStep, major ticks from
// firstMajor by majorStep, labels from firstLabel by labelStep (written only
// when firstLabel is not null; labels are chosen to end below labelLimit).
// minTickStep and minLabelStep are the smallest steps that keep ticks and
// labels apart. False for a span that is not a number, 0, below 1e-8 times
// the bounds' magnitude (capped at 1) or above kWidestTickSpan: the outputs
// then hold a single tick at the midpoint (step 1), or 1.0 everywhere for a
// NaN span.
bool ComputeLinearTicks(double lo, double hi, double labelLimit, double minTickStep,
                        double minLabelStep, double* firstTick, double* tickStep,
                        double* firstMajor, double* majorStep, double* firstLabel,
                        double* labelStep);

// Multiplier groups for a logarithmic axis from lo to hi (either order): the
// finest groups whose neighbouring multipliers (the last one to the next
// decade included) keep a ratio of at least minTickRatio (ticks) and
// minLabelRatio (labels); the major sequence is one per decade until a group
// with fractional multipliers is chosen, then 1 to 9. decadeBase is the power
// of ten at or below lo where the walks start. labelLimit is not used (the
// walks take their own limits). False, with one tick per decade from base 1,
// for a bound that is not positive or not finite and for a span that is not
// a number; false with base lo for a span below 1e-8 (times the bounds'
// magnitude when that is below 1).
bool ComputeLogTicks(double lo, double hi, double labelLimit, double minTickRatio,
                     double minLabelRatio, double* decadeBase, const double** tickSequence,
                     const double** majorSequence, const double** labelSequence);

// Calls visit(v) for v = first, first + step, ... while below(v).
template <typename Below, typename Visit>
void WalkTicksWhile(double first, double step, Below below, Visit visit) {
  double v = first;
  for (int n = 0; n < kMaxTickSteps && below(v); ++n) {
    visit(v);
    const double next = v + step;
    if (next == v) break;
    v = next;
  }
}

// Calls visit(v) for v = first, first + step, ... while v < limit.
template <typename Visit>
void WalkTicks(double first, double step, double limit, Visit visit) {
  WalkTicksWhile(first, step, [limit](double v) { return v < limit; }, visit);
}

// Calls visit(b × e) for the multipliers e of a sequence, the base b starting
// at decadeBase and growing at each group end, while b is below limit.
// Candidates may lie below the axis's minimum or above limit: callers keep
// the ones their axis shows.
template <typename Visit>
void WalkLogSequence(double decadeBase, const double* sequence, double limit, Visit visit) {
  double base = decadeBase;
  int k = 0;
  for (int n = 0; n < kMaxTickSteps && base < limit; ++n) {
    const double e = sequence[k];
    if (e > 0) {
      visit(base * e);
      ++k;
      continue;
    }
    const double next = -e * base;
    if (!(next > base)) break;
    base = next;
    k = 0;
  }
}

}  // namespace oxe
