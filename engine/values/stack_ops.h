// Rearranging values in place: deleting values below the top, rolling,
// reversing, duplicating and sinking groups of values, borrowing free
// data-stack memory, and taking named arguments (a marker carrying the name,
// then the value) out of a builtin's argument list.
//
// Values move whole, entry and payload together, and the payloads stay back
// to back. The operations that only rearrange trust their counts: the caller
// guarantees that the values it addresses exist above the current frame.
#pragma once

#include <cstdint>
#include <cstring>

#include "engine/context.h"
#include "engine/values/values.h"

namespace oxe {

// --- Rearranging -------------------------------------------------------------------
// Removes the `count` values lying just below the top `keep` values (depths
// keep .. keep+count-1); DeleteValues(ctx, 0, 1) pops the top value.
void DeleteValues(InterpContext* ctx, int keep, int count);
// Undoes the last pop, provided that nothing was pushed since.
void RestorePoppedValue(InterpContext* ctx);
// Of the top n values, moves the k deepest to the top, keeping their order.
void RollValues(InterpContext* ctx, int n, int k);
void ReverseValues(InterpContext* ctx, int n);
// Pushes copies of the `count` values at depths depth+count-1 .. depth, in
// that order. 1 or 3 when there is no room (nothing is changed then).
int DuplicateValues(InterpContext* ctx, int depth, int count);
// Moves the top value below the next n-1 values. It keeps its size but not
// its contents: it serves to place a freshly reserved buffer under a
// builtin's arguments before anything is written into it.
void SinkTopValue(InterpContext* ctx, int n);

// --- Joining in place ---------------------------------------------------------------
// The top `n` values (at least one), every one a real double matrix with
// elements, joined where they lie as [a b ...] (side by side) or, when
// `column`, as [a; b; ...] (one above the other), when their doubles already
// follow one another as the result's elements would: side by side when every
// one is a row (a real scalar among them), one above the other when all have
// as many columns (a matrix is stored row by row). Only the entries change:
// the first takes the result's shape and the others go. False, nothing
// changed, for any other operands: complex, of another class, empty, or of
// shapes the join must interleave or refuse.
[[gnu::always_inline]] inline bool JoinRealArraysInPlace(InterpContext* ctx, int n, bool column) {
  int32_t* const first = TypeStack(ctx) + ctx->typeTop - kEntryWords * n;
  const int32_t columns = first[2];
  int64_t units = 0;
  for (int k = 0; k < n; ++k) {
    const int32_t* const e = first + kEntryWords * k;
    const int32_t flags = e[0], size = e[1], aux = e[2];
    // A row has as many units as columns; below one another, each has the
    // first one's columns.
    if (flags != VAL_REAL || size < 1 || aux != (column ? columns : size)) return false;
    units += size;
  }
  // (Every unit lies on the data stack already: the sum fits its count.)
  first[1] = static_cast<int32_t>(units);
  first[2] = column ? columns : static_cast<int32_t>(units);
  ctx->typeTop -= kEntryWords * (n - 1);
  return true;
}

// --- Moving a value off the stack ------------------------------------------------
// Copies the payload of the top value, `units` long, to `to` outside the data
// stack, for a caller that pops the value right after (a store). A payload
// of at least kReleasedMoveBytes is copied from its end in chunks, and the
// pages of each chunk copied go back to the host (roomRelease), so that the
// value is resident about once while it moves, not twice.
inline constexpr int64_t kReleasedMoveBytes = int64_t{8} << 20;
void MoveLargeTopPayload(InterpContext* ctx, uint64_t* to, int32_t units);
// In line: stores of scalars and small values copy without a call.
inline void MoveTopPayload(InterpContext* ctx, uint64_t* to, int32_t units) {
  const uint64_t* from = DataStack(ctx) + ctx->dataUsed - units;
  if (units == 1) *to = *from;
  else if (8 * int64_t{units} < kReleasedMoveBytes || ctx->roomRelease == nullptr)
    std::memcpy(to, from, 8 * size_t(units));
  else MoveLargeTopPayload(ctx, to, units);
}

// --- Free data-stack memory ----------------------------------------------------------
// The last `units` units of the data stack's capacity, not reserved: they stay
// intact as long as later pushes leave them alone. 3 when fewer are free.
int GetScratchSpace(InterpContext* ctx, int units, void** address);
// Whether the type stack holds at least `values` entries.
inline bool StackHolds(const InterpContext* ctx, int64_t values) {
  return values >= 0 && kEntryWords * values <= ctx->typeTop;
}

// Free bytes above the data stack and the address of the first free unit.
// Inline: every call of a library function starts by asking.
inline void GetFreeDataSpace(InterpContext* ctx, int* bytes, void** address) {
  const int64_t free = 8 * (int64_t{ctx->dataCapacity} - ctx->dataUsed);
  *bytes = static_cast<int>(free < INT32_MAX ? free : INT32_MAX);
  if (address) *address = DataStack(ctx) + ctx->dataUsed;
}

// --- Named arguments -----------------------------------------------------------------
// `nargs` is the builtin's argument count; a named argument takes two of them,
// the marker and, just above it, the value. A marker at depth 0 has no value
// and is not seen.
bool HasNamedArgs(InterpContext* ctx, int nargs);
// Depth of the value of the named argument (the deepest one of that name), or
// -1 when absent or when `name` is 0.
int FindNamedArg(InterpContext* ctx, int nargs, int name);
// The top nargs values split into named arguments (a marker and its value)
// and positional ones; firstPositional is the depth of the deepest
// positional one, -1 when there is none.
struct ArgumentCounts {
  int named = 0;
  int positional = 0;
  int firstPositional = -1;
};
ArgumentCounts CountArguments(InterpContext* ctx, int nargs);
// Read the named argument and, on success, delete its value and marker (the
// caller's argument count drops by 2). 130 when it was not given; the reader's
// status when its value is of the wrong kind, the stack being unchanged then.
int GetNamedRealScalar(InterpContext* ctx, int nargs, int name, double* x);
int GetNamedIntScalar(InterpContext* ctx, int nargs, int name, bool isUnsigned,
                      int32_t* value);
int GetNamedBool(InterpContext* ctx, int nargs, int name, uint8_t* truth);

// The tops of the two stacks at one moment: everything above them is a
// temporary of the operation running, and a refusal midway gives it back by
// truncating the stacks to the mark (the inputs below stay as they were).
struct StackMark {
  int32_t typeTop, dataUsed;
  explicit StackMark(const InterpContext* ctx) : typeTop(ctx->typeTop), dataUsed(ctx->dataUsed) {}
  void Restore(InterpContext* ctx) const {
    ctx->typeTop = typeTop;
    ctx->dataUsed = dataUsed;
  }
  // Restores and passes `status` on, for `return mark.Restore(ctx, status);`.
  int Restore(InterpContext* ctx, int status) const {
    Restore(ctx);
    return status;
  }
};

}  // namespace oxe
