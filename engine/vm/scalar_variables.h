// Loads and stores of real double scalars, the variables of nearly every
// scalar loop, inlined into the loop of the virtual machine. Each answers
// false, having changed nothing, whenever the case is not the plain one (an
// undefined variable, a link to a global, another kind of value, a stack
// without room); the general routines of variables.h then do the work and
// report the errors, so that behaviour is theirs in every case.
#pragma once

#include <cstdint>
#include <cstring>

#include "engine/context.h"
#include "engine/frames/frame_slots.h"
#include "engine/frames/frames.h"
#include "engine/values/heap.h"
#include "engine/values/stack_ops.h"
#include "engine/status.h"
#include "engine/values/values.h"

namespace oxe {

// A variable's heap block: the value record {flags, size, aux, 0} in two
// cells, then the payload.
inline constexpr int kVariableRecordCells = 2;

// Whether the three words {flags, size, aux} of a value record or a stack
// entry say a real double 1-by-1 matrix; read as one 64-bit and one 32-bit
// word (the layouts are little-endian).
[[gnu::always_inline]] inline bool IsRealScalarRecord(const void* words) {
  uint64_t flagsAndSize;
  uint32_t aux;
  std::memcpy(&flagsAndSize, words, sizeof flagsAndSize);
  std::memcpy(&aux, static_cast<const char*>(words) + 8, sizeof aux);
  return flagsAndSize == (uint64_t{1} << 32 | static_cast<uint32_t>(VAL_REAL)) && aux == 1;
}

// The type-stack word of the frame whose slots the variables of the current
// frame are: itself, or the nearest frame below it that has variables (code
// compiled from text runs in frames without variables of their own); -1
// none.
inline int VariableFrameOf(InterpContext* ctx) {
  const int32_t* types = TypeStack(ctx);
  int frame = ctx->currentFrame;
  while (frame >= 0 && types[frame + kFrameLocalCount] <= 0) {
    const int32_t backLink = types[frame + kFrameBackLink];
    frame = backLink > 0 && frame - backLink >= 0 ? frame - backLink : -1;
  }
  return frame;
}

// Where the value of a real double 1-by-1 variable lies: the double of its
// cell when the cell holds it, the payload of its heap block otherwise (an
// unaligned address: read and written with ReadScalarAt/WriteScalarAt).
// Both stay where they are until the next allocation.

// The slot word of variable `index` of the variables of `frame` (from
// VariableFrameOf); null when there is none.
[[gnu::always_inline]] inline int32_t* VariableWordOf(InterpContext* ctx, int frame, int index) {
  if (frame < 0) return nullptr;
  int32_t* const f = TypeStack(ctx) + frame;
  if (static_cast<uint32_t>(index) >= static_cast<uint32_t>(f[kFrameLocalCount])) return nullptr;
  return SlotWord(f, index);
}

// The double of the variable whose slot word is `word` (VariableWordOf; null
// for none) when it is a real double 1-by-1 value; null otherwise.
// `kStorable` also asks that a block be of exactly the record and one unit
// (the block a store of a scalar would take), so that a real scalar can be
// stored into it in place.
template <bool kStorable>
[[gnu::always_inline]] inline unsigned char* ScalarOfWord(InterpContext* ctx, int32_t* word) {
  if (word == nullptr) return nullptr;
  const int32_t block = *word;
  if (block == kSlotHeldScalar) return HeldScalarBytes(word);
  if (block <= 0 || block >= ctx->heapCells) return nullptr;
  uint64_t* const cells = HeapBase(ctx) + block;
  if constexpr (kStorable) {
    uint32_t header;
    std::memcpy(&header, cells - 1, sizeof header);
    if ((header & kHeapSizeMask) != kVariableRecordCells + 1) return nullptr;
  }
  return IsRealScalarRecord(cells) ? reinterpret_cast<unsigned char*>(cells + kVariableRecordCells) : nullptr;
}

// The same of variable `index` of the variables of `frame`.
template <bool kStorable>
[[gnu::always_inline]] inline unsigned char* ScalarOfVariable(InterpContext* ctx, int frame, int index) {
  return ScalarOfWord<kStorable>(ctx, VariableWordOf(ctx, frame, index));
}

[[gnu::always_inline]] inline unsigned char* RealScalarAt(InterpContext* ctx, int frame, int index) {
  return ScalarOfVariable<false>(ctx, frame, index);
}

// The double of a variable a real scalar can be stored into in place: its
// cell holds one, or its block holds one and is the size a scalar's store
// would give it; null otherwise.
[[gnu::always_inline]] inline unsigned char* StorableScalarAt(InterpContext* ctx, int frame, int index) {
  return ScalarOfVariable<true>(ctx, frame, index);
}

// The byte of variable `index` of `frame` when the variable's own block (no
// link to a global or persistent value) holds a logical 1-by-1 value laid
// out so, which a logical of the same kind can be written over in place;
// null otherwise.
[[gnu::always_inline]] inline uint8_t* LogicalScalarAt(InterpContext* ctx, int frame, int index) {
  const int32_t* const word = VariableWordOf(ctx, frame, index);
  if (word == nullptr) return nullptr;
  const int32_t block = *word;
  if (block <= 0 || block >= ctx->heapCells) return nullptr;
  uint64_t* const cells = HeapBase(ctx) + block;
  // (The block's size first: the layout's header is read in it.)
  if (int64_t{HeapHeaderAt(ctx, block - 1) & kHeapSizeMask} < kVariableRecordCells + kLogicalScalarUnits ||
      !IsLogicalScalarValue(cells, cells + kVariableRecordCells))
    return nullptr;
  return reinterpret_cast<uint8_t*>(cells + kVariableRecordCells + TypedHeaderUnits(2));
}

// The value of the variable whose slot word is `word` (VariableWordOf; null
// for none) when it lies in a block of its own (no link to a global or
// persistent value), pushed as LoadVariable
// pushes it: a copy of the record and its payload. False, nothing changed,
// for anything else and without the room the push needs.
[[gnu::always_inline]] inline bool PushBlockVariable(InterpContext* ctx, const int32_t* word) {
  if (word == nullptr) return false;
  const int32_t block = *word;
  if (block <= 0 || block >= ctx->heapCells) return false;
  const uint64_t* const cells = HeapBase(ctx) + block;
  int32_t record[3];
  std::memcpy(record, cells, sizeof record);
  if ((record[0] & VAL_REF) != 0 || record[1] < 0) return false;
  if (ctx->typeTop + kEntryWords >= ctx->typeCapacity || int64_t{ctx->dataUsed} + record[1] >= ctx->dataCapacity)
    return false;
  std::memcpy(DataStack(ctx) + ctx->dataUsed, cells + kVariableRecordCells, 8 * size_t(record[1]));
  ctx->dataUsed += record[1];
  std::memcpy(TypeStack(ctx) + ctx->typeTop, record, sizeof record);
  ctx->typeTop += kEntryWords;
  return true;
}

// The word of variable `index` of `frame` when it names no link to a
// global or persistent value (no value, a scalar held in its cell, or a
// block of the variable's own): the word a store may change. Null otherwise.
[[gnu::always_inline]] inline int32_t* UnlinkedWordOf(InterpContext* ctx, int frame, int index) {
  int32_t* const word = VariableWordOf(ctx, frame, index);
  if (word == nullptr || *word <= 0) return word;
  if (*word >= ctx->heapCells) return nullptr;
  int32_t flags;
  std::memcpy(&flags, HeapBase(ctx) + *word, sizeof flags);
  return (flags & VAL_REF) == 0 ? word : nullptr;
}

// Whether a value is one a variable holds in a block as it is: not a void
// value, a list of values to spread, or a real scalar (held in its cell).
[[gnu::always_inline]] inline bool HeldAsBlock(const int32_t entry[3]) {
  return !(entry[0] == VAL_VOID || (IsListFamily(entry[0]) && entry[2] == LIST_FIELD_VALUES) ||
           IsRealScalarRecord(entry) || entry[1] < 0);
}

// Whether a value, no real scalar, is one the fast stores below store as
// StoreVariable stores it: one HeldAsBlock, not so large that the general
// store gives back the stack's pages as it copies.
[[gnu::always_inline]] inline bool StoresAsBlock(const int32_t entry[3]) {
  return HeldAsBlock(entry) && 8 * int64_t{entry[1]} < kReleasedMoveBytes;
}

// Value {entry, payload} (a value StoresAsBlock) written into the variable
// whose word is `word` (UnlinkedWordOf): over its block in place when that
// has exactly the cells the value needs (a list it held is gone as if
// freed), else into a block taken for it (a function's local, set afresh
// at every call), the block the variable held given back after. The
// payload lies outside the blocks the write takes or gives back (taking a
// block moves no heap). False, nothing changed, when the heap has no block
// ready.
[[gnu::always_inline]] inline bool WriteBlockVariable(InterpContext* ctx, int32_t* word, const int32_t entry[3],
                                                      const uint64_t* payload) {
  const int32_t held = *word;
  const int64_t cells = int64_t{kVariableRecordCells} + entry[1];
  int32_t block = held;
  uint32_t header = 0;
  if (held > 0) std::memcpy(&header, HeapBase(ctx) + held - 1, sizeof header);
  if (held > 0 && int64_t{header & kHeapSizeMask} == cells) {
    if (HeldValueIsList(ctx, held, header)) ++ctx->listGeneration;
  } else if (AllocHeapCells(ctx, static_cast<int>(cells), &block) != kOk) {
    return false;
  }
  uint64_t* const to = HeapBase(ctx) + block;
  const int32_t record[4] = {entry[0], entry[1], entry[2], 0};
  std::memcpy(to, record, sizeof record);
  std::memcpy(to + kVariableRecordCells, payload, 8 * size_t(entry[1]));
  if (block != held) {
    if (held > 0) ReleaseHeapBlock(ctx, held);
    *word = block;
  }
  return true;
}

// The top value, no real scalar, stored into variable `index` of `frame`
// (no link to a global or persistent value) as StoreVariable stores it
// (WriteBlockVariable), and popped. False, nothing changed, for a value
// that does not StoresAsBlock and when the heap has no block ready.
[[gnu::always_inline]] inline bool StoreBlockVariable(InterpContext* ctx, int frame, int index) {
  int32_t* const word = UnlinkedWordOf(ctx, frame, index);
  if (word == nullptr) return false;
  int32_t entry[3];
  std::memcpy(entry, TypeStack(ctx) + ctx->typeTop - kEntryWords, sizeof entry);
  if (!StoresAsBlock(entry) ||
      !WriteBlockVariable(ctx, word, entry, DataStack(ctx) + ctx->dataUsed - entry[1]))
    return false;
  ctx->typeTop -= kEntryWords;
  ctx->dataUsed -= entry[1];
  return true;
}

// `to = from`, both variables of `frame` and neither linking a global or
// persistent value (`source`: the slot word of `from`, VariableWordOf),
// when `from` holds a value in a block of its own: its
// value written into `to` as its load's push and the store after it would
// write it (PushBlockVariable, StoreBlockVariable), from block to block
// without going through the stack. The push's room is asked all the same,
// so that a stack near its end fails where the instructions would. False,
// nothing changed, for anything else.
[[gnu::always_inline]] inline bool CopyBlockVariable(InterpContext* ctx, int frame, const int32_t* source, int from,
                                                     int to) {
  if (from == to) return false;
  if (source == nullptr || *source <= 0 || *source >= ctx->heapCells) return false;
  const uint64_t* const cells = HeapBase(ctx) + *source;
  int32_t entry[3];
  std::memcpy(entry, cells, sizeof entry);
  if ((entry[0] & VAL_REF) != 0 || !StoresAsBlock(entry)) return false;
  if (ctx->typeTop + kEntryWords >= ctx->typeCapacity || int64_t{ctx->dataUsed} + entry[1] >= ctx->dataCapacity)
    return false;
  int32_t* const word = UnlinkedWordOf(ctx, frame, to);
  return word != nullptr && WriteBlockVariable(ctx, word, entry, cells + kVariableRecordCells);
}

// Block `block`, handed over by a call's return (PopBlockFrame), made the
// block of variable `index` of `frame`, as the store after the call would
// store the value it holds: the block the variable held before given back, a
// scalar held in its cell dropped. False, nothing changed, when the variable
// has no cell there or links a global or persistent value.
[[gnu::always_inline]] inline bool TakeReturnedBlock(InterpContext* ctx, int frame, int index, int32_t block) {
  int32_t* const word = UnlinkedWordOf(ctx, frame, index);
  if (word == nullptr) return false;
  if (*word > 0) ReleaseHeapBlock(ctx, *word);
  *word = block;
  return true;
}

// The code of a variable that holds a function value made from a text (an
// anonymous or inline function) carrying no bound value: its code words,
// the code header first, and their end. Null when the variable holds
// anything else, or a value whose code does not lie inside it.
struct VariableCode {
  const int16_t* header = nullptr;
  const int16_t* end = nullptr;
};
[[gnu::always_inline]] inline VariableCode CodeOfVariable(InterpContext* ctx, int frame, int index) {
  const int32_t* const word = VariableWordOf(ctx, frame, index);
  if (word == nullptr || *word <= 0 || *word >= ctx->heapCells) return {};
  const uint64_t* const cells = HeapBase(ctx) + *word;
  int32_t record[3];
  std::memcpy(record, cells, sizeof record);
  // (A link to a global or persistent value has VAL_REF besides.)
  if (record[0] != VAL_BLOB || record[2] != BLOB_INLINE || record[1] < 1) return {};
  uint32_t header;
  std::memcpy(&header, cells - 1, sizeof header);
  if (kVariableRecordCells + int64_t{record[1]} > (header & kHeapSizeMask)) return {};
  // {int16 code length n, n code words, int16 text length m, m bytes, zero
  // bytes to a multiple of 8, the bound value's image when there is one}.
  const auto* payload = reinterpret_cast<const unsigned char*>(cells + kVariableRecordCells);
  const int64_t bytes = 8 * int64_t{record[1]};
  int16_t words = 0, textLength = 0;
  std::memcpy(&words, payload, 2);
  if (words < 1 || 2 + 2 * int64_t{words} + 2 > bytes) return {};
  std::memcpy(&textLength, payload + 2 + 2 * words, 2);
  if (textLength < 0) return {};
  const int64_t boundAt = (4 + 2 * int64_t{words} + textLength + 7) / 8 * 8;
  if (boundAt + 16 <= bytes) return {};
  const auto* code = reinterpret_cast<const int16_t*>(payload + 2);
  return {code, code + words};
}

inline double ReadScalarAt(const unsigned char* at) {
  double x;
  std::memcpy(&x, at, sizeof x);
  return x;
}

inline void WriteScalarAt(unsigned char* at, double x) { std::memcpy(at, &x, sizeof x); }

// Whether `count` more real scalars can be pushed.
inline bool RoomForScalars(InterpContext* ctx, int count) {
  return ctx->typeTop + kEntryWords * count < ctx->typeCapacity && ctx->dataUsed + count < ctx->dataCapacity;
}

// Whether the top `n` values are real scalars.
[[gnu::always_inline]] inline bool TopAreRealScalars(InterpContext* ctx, int n) {
  const int32_t* const first = TypeStack(ctx) + ctx->typeTop - kEntryWords * n;
  for (int i = 0; i < n; ++i)
    if (!IsRealScalarRecord(first + kEntryWords * i)) return false;
  return true;
}

// The top `n` values (at least one), every one a real scalar, joined into
// a row, or a column, where they lie, as JoinRealArraysInPlace joins them:
// the commonest join (a point, a pair of bounds), asked first at the cost of
// the scalars' record test alone. False, nothing changed, when any is no
// real scalar.
[[gnu::always_inline]] inline bool JoinRealScalarsInPlace(InterpContext* ctx, int n, bool column) {
  if (!TopAreRealScalars(ctx, n)) return false;
  int32_t* const first = TypeStack(ctx) + ctx->typeTop - kEntryWords * n;
  first[1] = n;
  first[2] = column ? 1 : n;
  ctx->typeTop -= kEntryWords * (n - 1);
  return true;
}

// Pushes a real scalar: the fast path of the loop, its steps and the
// extension callbacks; a refusal changes nothing.
[[gnu::always_inline]] inline int PushScalarInPlace(InterpContext* ctx, double x) {
  if (ctx->typeTop + kEntryWords >= ctx->typeCapacity) return kStackOverflow;
  if (ctx->dataUsed + 1 >= ctx->dataCapacity) return kDataOverflow;
  std::memcpy(DataStack(ctx) + ctx->dataUsed, &x, sizeof x);
  ctx->dataUsed += 1;
  int32_t* entry = TypeStack(ctx) + ctx->typeTop;
  entry[0] = VAL_REAL;
  entry[1] = 1;
  entry[2] = 1;
  ctx->typeTop += kEntryWords;
  return kOk;
}

// Where a real scalar stored into variable `index` of `frame` goes, as the
// store's fast path stores it: the variable's cell when it has no value yet
// (the first store into a local of a fresh call: no block is taken) or
// holds a scalar there, the cell then marked to hold one, its value written
// by the caller right after; or its block, when that holds a real scalar
// and has a scalar's size (StorableScalarAt). Null, nothing changed, when
// the variable holds any other block or a link: the general store then
// decides. One look-up where asking StorableScalarAt and then writing a new
// value would make two.
[[gnu::always_inline]] inline unsigned char* ScalarStoreTarget(InterpContext* ctx, int frame, int index) {
  int32_t* const word = VariableWordOf(ctx, frame, index);
  if (word == nullptr) return nullptr;
  const int32_t block = *word;
  if (block == kSlotHeldScalar) return HeldScalarBytes(word);
  if (block <= 0 || block >= ctx->heapCells) {
    *word = kSlotHeldScalar;
    return HeldScalarBytes(word);
  }
  uint64_t* const cells = HeapBase(ctx) + block;
  uint32_t header;
  std::memcpy(&header, cells - 1, sizeof header);
  if ((header & kHeapSizeMask) != kVariableRecordCells + 1 || !IsRealScalarRecord(cells)) return nullptr;
  return reinterpret_cast<unsigned char*>(cells + kVariableRecordCells);
}

// Pops a real scalar on top into variable `index` of `frame` where
// ScalarStoreTarget places it; the caller has checked that the frame owns a
// value on top. False, nothing changed, for any other value or variable.
[[gnu::always_inline]] inline bool StoreTopRealScalar(InterpContext* ctx, int frame, int index) {
  if (!IsRealScalarRecord(TypeStack(ctx) + ctx->typeTop - kEntryWords)) return false;
  unsigned char* const at = ScalarStoreTarget(ctx, frame, index);
  if (at == nullptr) return false;
  std::memcpy(at, DataStack(ctx) + ctx->dataUsed - 1, sizeof(double));
  ctx->dataUsed -= 1;
  ctx->typeTop -= kEntryWords;
  return true;
}

}  // namespace oxe
