// What every plot command's worker shares: the display-list window it
// appends to, and the reading of its arguments (named id, plot properties
// given as named arguments, the style argument, a positional id, numeric
// data) in the same order and with the same statuses, so that the commands
// of a figure answer alike.
//
// Arguments are counted from the first (deepest); `depth` is the distance
// from the top of the value stack. A worker leaves its arguments in place
// when it refuses and removes them when it succeeds.
#pragma once

#include <cstdint>

namespace oxe {

struct InterpContext;
struct StyleRecord;
struct SubplotRecord;

// The part of plot memory a command appends to: its first slot, the slots
// available and the slots already written, which the worker advances past
// every object it completes. A command that does not fit notes in `wanted`
// (when given) the capacity it would need, so that plot memory can grow to
// it at once instead of step by step with a repeat of the command after
// every step.
struct PlotWindow {
  double* base = nullptr;
  int32_t capacity = 0;
  int32_t* fill = nullptr;
  int64_t* wanted = nullptr;
};

// The slots a command needs: the subplot marker when the list is empty,
// then its objects.
int64_t WithSubplotMarker(const PlotWindow& window, int64_t objects);

// The depth of argument k (0-based) of n.
constexpr int ArgDepth(int n, int k) { return n - 1 - k; }

// Objects of user and native classes are no plot data: 46.
int RefuseObjectArgs(InterpContext* ctx, int nargin);

// The named argument `id`, removed from the arguments (*nargin drops by
// two); *given stays false when it is absent.
int TakeNamedId(InterpContext* ctx, int* nargin, double* id, bool* given);

// Named plot properties go into the plot-options argument (or a new one in
// their place); any other named argument is refused with 130.
int GatherPlotProperties(InterpContext* ctx, int* nargin);

// What a plot command does with the named arguments other than `id`.
enum class OtherNamedArgs { plotProperties, refused, kept };

// What every plot command reads first, in the same order so that the
// commands answer alike: the arguments checked against `signature` (nullptr:
// only objects refused, 46); the named `id` taken out (*id and *namedId stay
// as they are when it is absent); then the other named arguments, gathered
// as plot properties, refused with 130, or kept for the command.
// The signature of a command whose arguments were checked before.
inline constexpr const char* kAnyArgs = "*";
int ReadPlotCommandHead(InterpContext* ctx, int* nargin, double* id, bool* namedId,
                        OtherNamedArgs others = OtherNamedArgs::plotProperties,
                        const char* signature = nullptr);

// A positional id: a real scalar (104 for more elements, 45 for another kind).
int ReadPositionalId(InterpContext* ctx, int depth, double* id);
// The same, checked always, but it replaces *id only when no named id was
// given (`namedGiven`): the named one wins.
int ReadPositionalIdUnlessNamed(InterpContext* ctx, int depth, bool namedGiven, double* id);

// A data argument as a plain double matrix (row by row, as the engine keeps
// them). Complex data give their real parts; integer, logical and character
// arrays are refused with 45.
struct PlotMatrix {
  int rows = 0;
  int columns = 0;
  const double* re = nullptr;
  double At(int r, int c) const { return re[static_cast<int64_t>(r) * columns + c]; }
};
int ReadPlotMatrix(InterpContext* ctx, int depth, PlotMatrix* m);

// The styles of the style argument at `depth` (replaced on the stack by its
// records), starting from `base`; *count is at least 1 when the argument
// held any style.
int ReadStyleArg(InterpContext* ctx, int depth, const StyleRecord* base, StyleRecord** styles,
                 int* count);
// Style i of a command's n styles, or the base when it has none.
const StyleRecord* StyleForLine(const StyleRecord* styles, int count, int i,
                                const StyleRecord* base);

// The first object of a figure brings the subplot marker of subplot 0 and
// puts the subplot's unfixed axes back to their default limits; 10001 when
// the marker does not fit. Nothing happens when objects are already there.
int BeginFigureObjects(const PlotWindow& window, SubplotRecord* subplot);

// 10001 unless `slots` more fit below the capacity (the sum must stay below
// it, so that no object ever reaches the window's last slot); the capacity
// that would have held them is noted in the window's `wanted`.
int CheckPlotRoom(const PlotWindow& window, int64_t slots);

}  // namespace oxe
