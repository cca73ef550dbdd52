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
#include "engine/frame_slots.h"
#include "engine/frames.h"
#include "engine/heap.h"
#include "engine/status.h"
#include "engine/values.h"

namespace oxe {

// A variable's heap block: the value record {flags, size, aux, 0} in two
// cells, then the payload.
inline constexpr int kVariableRecordCells = 2;

// Whether the three words {flags, size, aux} of a value record or a stack
// entry say a real double 1-by-1 matrix; read as one 64-bit and one 32-bit
// word (the layouts are little-endian).
inline bool IsRealScalarRecord(const void* words) {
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

// The heap block holding a real double 1-by-1 value in slot `index` of the
// variables of `frame` (from VariableFrameOf), or 0.
[[gnu::always_inline]] inline int32_t RealScalarBlock(InterpContext* ctx, int frame, int index) {
  if (frame < 0) return 0;
  const int32_t* f = TypeStack(ctx) + frame;
  if (static_cast<uint32_t>(index) >= static_cast<uint32_t>(f[kFrameLocalCount])) return 0;
  const int32_t block = *SlotWord(f, index);
  if (block <= 0 || block >= ctx->heapCells) return 0;
  return IsRealScalarRecord(HeapBase(ctx) + block) ? block : 0;
}

// The block of a variable a real scalar can be stored into in place: it
// holds one already, in a block of exactly the record and one unit (the
// block a store of a scalar would take); 0 otherwise.
[[gnu::always_inline]] inline int32_t StorableScalarBlock(InterpContext* ctx, int frame, int index) {
  const int32_t block = RealScalarBlock(ctx, frame, index);
  if (block == 0) return 0;
  uint32_t header;
  std::memcpy(&header, HeapBase(ctx) + block - 1, sizeof header);
  return (header & kHeapSizeMask) == kVariableRecordCells + 1 ? block : 0;
}

// The value of such a block, given its first cell.
inline double ReadScalarCells(const uint64_t* cells) {
  double x;
  std::memcpy(&x, cells + kVariableRecordCells, sizeof x);
  return x;
}

inline double ReadScalarBlock(InterpContext* ctx, int32_t block) { return ReadScalarCells(HeapBase(ctx) + block); }

// Writes a real scalar into such a block: the record, as every store writes
// it (the fourth word zero), and the value.
inline void WriteScalarCells(uint64_t* cells, double x) {
  static constexpr int32_t kRecord[4] = {VAL_REAL, 1, 1, 0};
  std::memcpy(cells, kRecord, sizeof kRecord);
  std::memcpy(cells + kVariableRecordCells, &x, sizeof x);
}

inline void WriteScalarBlock(InterpContext* ctx, int32_t block, double x) {
  WriteScalarCells(HeapBase(ctx) + block, x);
}

// Whether `count` more real scalars can be pushed.
inline bool RoomForScalars(InterpContext* ctx, int count) {
  return ctx->typeTop + kEntryWords * count < ctx->typeCapacity && ctx->dataUsed + count < ctx->dataCapacity;
}

// Pops a real scalar on top into a variable that holds one already (its
// block is reused in place); the caller has checked that the frame owns a
// value on top.
inline bool StoreRealScalar(InterpContext* ctx, int frame, int index) {
  if (!IsRealScalarRecord(TypeStack(ctx) + ctx->typeTop - kEntryWords)) return false;
  const int32_t block = StorableScalarBlock(ctx, frame, index);
  if (block == 0) return false;
  double x;
  std::memcpy(&x, DataStack(ctx) + ctx->dataUsed - 1, sizeof x);
  WriteScalarBlock(ctx, block, x);
  ctx->dataUsed -= 1;
  ctx->typeTop -= kEntryWords;
  return true;
}

// Writes real scalar `x` into a variable of `frame` that has no value yet
// (the first store into a local of a fresh call), in a new block of the
// record and one unit. False, nothing changed, when the variable has a value
// or a link or the heap has no room: the general store then decides. In
// line: every call whose function has a local output meets it once per
// local, and the block's allocation is a few instructions when the heap's
// search starts at a free block (the one the last return gave back).
[[gnu::always_inline]] inline bool WriteNewRealScalar(InterpContext* ctx, int frame, int index, double x) {
  if (frame < 0) return false;
  int32_t* const f = TypeStack(ctx) + frame;
  if (static_cast<uint32_t>(index) >= static_cast<uint32_t>(f[kFrameLocalCount])) return false;
  const int32_t slot = *SlotWord(f, index);
  if (slot > 0 && slot < ctx->heapCells) return false;
  int32_t block = 0;
  if (AllocHeapCells(ctx, kVariableRecordCells + 1, &block) != kOk) return false;
  *SlotWord(f, index) = block;
  WriteScalarBlock(ctx, block, x);
  return true;
}

// Pops a real scalar on top into a variable that has no value yet, as
// WriteNewRealScalar writes it; the caller has checked that the frame owns a
// value on top.
inline bool StoreNewRealScalar(InterpContext* ctx, int frame, int index) {
  if (!IsRealScalarRecord(TypeStack(ctx) + ctx->typeTop - kEntryWords)) return false;
  double x;
  std::memcpy(&x, DataStack(ctx) + ctx->dataUsed - 1, sizeof x);
  if (!WriteNewRealScalar(ctx, frame, index, x)) return false;
  ctx->dataUsed -= 1;
  ctx->typeTop -= kEntryWords;
  return true;
}

}  // namespace oxe
