#include "engine/values/stack_ops.h"

#include <algorithm>
#include <cstring>

#include "engine/arguments/args.h"
#include "engine/context.h"
#include "engine/status.h"
#include "engine/values/values.h"

namespace oxe {
namespace {

// Payload units of the `count` values from depth `first` down.
int64_t PayloadUnits(InterpContext* ctx, int first, int count) {
  int64_t units = 0;
  const ValueEntry* entry = EntryAtDepth(ctx, first);
  for (int k = 0; k < count; ++k) units += entry[-k].size;
  return units;
}

// First entry word of the top n values.
int32_t* TopEntries(InterpContext* ctx, int n) {
  return TypeStack(ctx) + ctx->typeTop - kEntryWords * n;
}

// Reads a named argument with `read` (given the depth of its value) and, on
// success, deletes the value and its marker.
template <typename Read>
int TakeNamedArg(InterpContext* ctx, int nargs, int name, Read read) {
  const int depth = FindNamedArg(ctx, nargs, name);
  if (depth < 0) return kUnknownNamedArg;
  if (const int status = read(depth)) return status;
  DeleteValues(ctx, depth, 2);
  return kOk;
}

}  // namespace

// --- Rearranging -------------------------------------------------------------------

namespace {

// The kept values moved down over the removed ones, in general.
[[gnu::noinline]] void MoveKeptValuesDown(InterpContext* ctx, int keep, int count, int64_t kept, int64_t removed) {
  uint64_t* keptPayloads = DataStack(ctx) + ctx->dataUsed - kept;
  std::memmove(keptPayloads - removed, keptPayloads, 8 * size_t(kept));
  int32_t* keptEntries = TopEntries(ctx, keep);
  std::memmove(keptEntries - kEntryWords * count, keptEntries, 4 * size_t(kEntryWords * keep));
}

[[gnu::noinline]] void DeleteValuesInGeneral(InterpContext* ctx, int keep, int count) {
  const int64_t kept = PayloadUnits(ctx, 0, keep);
  const int64_t removed = PayloadUnits(ctx, keep, count);
  if (keep > 0) MoveKeptValuesDown(ctx, keep, count, kept, removed);
  ctx->dataUsed -= static_cast<int32_t>(removed);
  ctx->typeTop -= kEntryWords * count;
}

}  // namespace

// The most payload units of one kept value moved by hand.
constexpr int32_t kUnitsMovedByHand = 8;

void DeleteValues(InterpContext* ctx, int keep, int count) {
  if (count <= 0) return;
  ValueEntry* top = EntryAtDepth(ctx, 0);
  const int32_t size = top->size;
  if (keep != 1 || size > kUnitsMovedByHand) return DeleteValuesInGeneral(ctx, keep, count);
  // One kept value of a few units, a builtin's usual result (a scalar, a
  // point, a short row; and an extension function's), moved by hand in one
  // walk over the removed entries: calls of memmove for a few words and an
  // entry, and the general walks, cost more than the rest of the deletion.
  // Its entry lies apart from where it goes (count >= 1); its payload moves
  // down, each unit read before any below it is written.
  int64_t removed = 0;
  for (int k = 1; k <= count; ++k) removed += top[-k].size;
  uint64_t* payload = DataStack(ctx) + ctx->dataUsed - size;
  if (size == 1) {
    payload[-removed] = payload[0];  // the commonest, without the loop
  } else {
    for (int32_t k = 0; k < size; ++k) payload[k - removed] = payload[k];
  }
  top[-count] = *top;
  ctx->dataUsed -= static_cast<int32_t>(removed);
  ctx->typeTop -= kEntryWords * count;
}

void RestorePoppedValue(InterpContext* ctx) {
  const auto* entry = reinterpret_cast<const ValueEntry*>(TypeStack(ctx) + ctx->typeTop);
  ctx->typeTop += kEntryWords;
  ctx->dataUsed += entry->size;
}

namespace {

// The step of a move that gives pages back: chunk boundaries lie on
// multiples of it in the address space, so that every chunk but the first
// and the last covers whole pages, large pages included.
constexpr uintptr_t kReleasedMoveChunk = uintptr_t{2} << 20;

}  // namespace

void MoveLargeTopPayload(InterpContext* ctx, uint64_t* to, int32_t units) {
  const uint64_t* from = DataStack(ctx) + ctx->dataUsed - units;
  const int64_t bytes = 8 * int64_t{units};
  const auto* source = reinterpret_cast<const char*>(from);
  auto* destination = reinterpret_cast<char*>(to);
  const auto start = reinterpret_cast<uintptr_t>(source);
  // From the end down: the chunk copied is the top of what is left of the
  // value, so what is given back is always the popped side of the stack.
  for (int64_t end = bytes; end > 0;) {
    const uintptr_t boundary = (start + static_cast<uintptr_t>(end) - 1) & ~(kReleasedMoveChunk - 1);
    const int64_t begin = boundary > start ? static_cast<int64_t>(boundary - start) : 0;
    std::memcpy(destination + begin, source + begin, static_cast<size_t>(end - begin));
    ctx->roomRelease(const_cast<char*>(source) + begin, end - begin, ctx->roomReleaseData);
    end = begin;
  }
}

void RollValues(InterpContext* ctx, int n, int k) {
  if (k <= 0 || k >= n) return;
  // In place, without a temporary copy: the payloads of the k deeper values
  // rotate past those of the n-k above them, then the entries do the same.
  const int64_t upper = PayloadUnits(ctx, 0, n - k);
  const int64_t all = upper + PayloadUnits(ctx, n - k, k);
  uint64_t* group = DataStack(ctx) + ctx->dataUsed - all;
  std::rotate(group, group + (all - upper), group + all);
  int32_t* entries = TopEntries(ctx, n);
  std::rotate(entries, entries + kEntryWords * k, entries + kEntryWords * n);
}

void ReverseValues(InterpContext* ctx, int n) {
  if (n <= 1) return;
  // Reversing the whole run of payloads (and of entry words) puts the values
  // in reverse order, each one itself reversed; reversing every value's own
  // part then restores its contents.
  const int64_t units = PayloadUnits(ctx, 0, n);
  uint64_t* payload = DataStack(ctx) + ctx->dataUsed - units;
  int32_t* entries = TopEntries(ctx, n);
  std::reverse(payload, payload + units);
  std::reverse(entries, entries + kEntryWords * n);
  for (int i = 0; i < n; ++i) {
    int32_t* entry = entries + kEntryWords * i;
    std::reverse(entry, entry + kEntryWords);
    const int32_t size = reinterpret_cast<const ValueEntry*>(entry)->size;
    std::reverse(payload, payload + size);
    payload += size;
  }
}

int DuplicateValues(InterpContext* ctx, int depth, int count) {
  if (count <= 0) return kOk;
  // Both tests allow the copies to fill the stacks exactly.
  if (ctx->typeTop + int64_t{kEntryWords} * count > ctx->typeCapacity) return kStackOverflow;
  const int64_t above = PayloadUnits(ctx, 0, depth);
  const int64_t units = PayloadUnits(ctx, depth, count);
  if (ctx->dataUsed + units > ctx->dataCapacity) return LackOfDataRoom(ctx, units);
  uint64_t* data = DataStack(ctx);
  std::memcpy(data + ctx->dataUsed, data + ctx->dataUsed - above - units, 8 * size_t(units));
  ctx->dataUsed += static_cast<int32_t>(units);
  int32_t* source = TopEntries(ctx, depth + count);
  std::memcpy(TypeStack(ctx) + ctx->typeTop, source, 4 * size_t(kEntryWords * count));
  ctx->typeTop += kEntryWords * count;
  return kOk;
}

void SinkTopValue(InterpContext* ctx, int n) {
  if (n <= 1) return;
  const int32_t topUnits = EntryAtDepth(ctx, 0)->size;
  const int64_t below = PayloadUnits(ctx, 1, n - 1);
  uint64_t* start = DataStack(ctx) + ctx->dataUsed - topUnits - below;
  std::memmove(start + topUnits, start, 8 * size_t(below));
  int32_t* entries = TopEntries(ctx, n);
  std::rotate(entries, entries + kEntryWords * (n - 1), entries + kEntryWords * n);
}

// --- Free data-stack memory ----------------------------------------------------------

int GetScratchSpace(InterpContext* ctx, int units, void** address) {
  if (ctx->dataCapacity < int64_t{ctx->dataUsed} + units) return LackOfDataRoom(ctx, units);
  if (address) *address = DataStack(ctx) + (ctx->dataCapacity - units);
  return kOk;
}

// --- Named arguments -----------------------------------------------------------------

bool HasNamedArgs(InterpContext* ctx, int nargs) {
  for (int depth = nargs - 1; depth >= 1; --depth)
    if (IsNamedMarker(EntryAtDepth(ctx, depth)->flags)) return true;
  return false;
}

ArgumentCounts CountArguments(InterpContext* ctx, int nargs) {
  ArgumentCounts counts;
  for (int depth = nargs - 1; depth >= 0; --depth) {
    if (depth >= 1 && IsNamedArgMarker(ctx, depth)) {
      ++counts.named;
      --depth;  // the value below the marker
      continue;
    }
    if (counts.positional++ == 0) counts.firstPositional = depth;
  }
  return counts;
}

int FindNamedArg(InterpContext* ctx, int nargs, int name) {
  if (name == 0) return -1;
  for (int depth = nargs - 1; depth >= 1; --depth) {
    const ValueEntry* entry = EntryAtDepth(ctx, depth);
    if (IsNamedMarker(entry->flags) && entry->aux == name) return depth - 1;
  }
  return -1;
}

int GetNamedRealScalar(InterpContext* ctx, int nargs, int name, double* x) {
  return TakeNamedArg(ctx, nargs, name,
                      [&](int depth) { return GetRealScalarArg(ctx, depth, x); });
}

int GetNamedIntScalar(InterpContext* ctx, int nargs, int name, bool isUnsigned,
                      int32_t* value) {
  return TakeNamedArg(ctx, nargs, name,
                      [&](int depth) { return GetIntScalarArg(ctx, depth, isUnsigned, value); });
}

int GetNamedBool(InterpContext* ctx, int nargs, int name, uint8_t* truth) {
  return TakeNamedArg(ctx, nargs, name,
                      [&](int depth) { return GetBoolArg(ctx, depth, truth); });
}

}  // namespace oxe
