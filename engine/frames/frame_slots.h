// Where a frame keeps its variables: after the header, one cell per local
// variable of kSlotWords type-stack words. A cell's first word is the slot
// word: -1 undefined, -2 a real double 1-by-1 held in the two words after
// it (no heap block: a call of scalars takes and frees none), otherwise a
// heap block (a value, or a link to a global or persistent one). Globals and
// persistents are never held in a cell: their shared word stays a block.
// Frames that carry their names (the command line's) keep them after the
// cells, 32 bytes a name.
//
// Every reader and writer of a slot finds it here, so that the size of a
// cell is decided in one place.
#pragma once

#include <cstdint>
#include <cstring>

#include "engine/frames/frames.h"
#include "engine/values/heap.h"
#include "engine/values/values.h"

namespace oxe {

inline constexpr int32_t kSlotUndefined = -1;
inline constexpr int32_t kSlotHeldScalar = -2;
inline constexpr int kSlotWords = 3;
static_assert(kSlotWords >= 3, "a cell holds its slot word and a double");

// Type-stack words the slots of `count` variables take.
inline constexpr int64_t SlotAreaWords(int64_t count) { return kSlotWords * count; }

// Word offset of slot `index` from the frame's first word.
inline constexpr int64_t SlotOffset(int64_t index) { return kFrameHeaderWords + kSlotWords * index; }

// The slot word of variable `index` of the frame whose first word is `frame`.
inline int32_t* SlotWord(int32_t* frame, int index) { return frame + SlotOffset(index); }
inline const int32_t* SlotWord(const int32_t* frame, int index) { return frame + SlotOffset(index); }

// The slot words of one frame, indexed as the words of an array would be.
template <typename Word>
struct SlotWords {
  Word* frame;
  Word& operator[](int index) const { return frame[SlotOffset(index)]; }
};
inline SlotWords<int32_t> SlotsOf(int32_t* frame) { return {frame}; }
inline SlotWords<const int32_t> SlotsOf(const int32_t* frame) { return {frame}; }

// The double of a cell whose slot word is kSlotHeldScalar: the two words
// after it (4-byte aligned only, hence read and written as bytes).
inline unsigned char* HeldScalarBytes(int32_t* word) { return reinterpret_cast<unsigned char*>(word + 1); }
inline const unsigned char* HeldScalarBytes(const int32_t* word) {
  return reinterpret_cast<const unsigned char*>(word + 1);
}
inline double ReadHeldScalar(const int32_t* word) {
  double x;
  std::memcpy(&x, word + 1, sizeof x);
  return x;
}
// The record of a real scalar {VAL_REAL, 1, 1, 0} and the double of a cell
// that holds one, written to `cells` as a heap block would hold them (for
// code that reads values from blocks, at 8-byte alignment).
inline void CopyHeldScalar(const int32_t* word, uint64_t* cells) {
  static constexpr int32_t kRecord[4] = {VAL_REAL, 1, 1, 0};
  std::memcpy(cells, kRecord, sizeof kRecord);
  std::memcpy(cells + 2, word + 1, 8);
}

// Makes the cell hold `x`, whatever it held (a block it named is the
// caller's to have released).
inline void HoldScalar(int32_t* word, double x) {
  word[0] = kSlotHeldScalar;
  std::memcpy(word + 1, &x, sizeof x);
}

// Words of a frame that keeps `inlineNames` names after its slots: the
// slots and the names.
inline constexpr int64_t InlineTableWords(int64_t inlineNames) {
  return inlineNames * (kSlotWords + kLocalNameWords);
}

// The command line's base frame: the header, room for 16 variables and
// their names, then the reserved words; the type stack's top after a reset.
inline constexpr int kBaseFrameSlots = 16;
inline constexpr int kBaseFrameReservedWords = 48;
inline constexpr int kBaseFrameTop =
    static_cast<int>(kFrameHeaderWords + InlineTableWords(kBaseFrameSlots) + kBaseFrameReservedWords);

// Word just after the frame's slots (and inline names). In line: every pop
// asks for it, once per frame of an unwound recursion.
inline int FrameEnd(InterpContext* ctx, int frame) {
  const int32_t* f = FrameAt(ctx, frame);
  const int names = f[kFrameInlineNameCount];
  // The base frame reserves words after its names (they move up when the
  // command line's table of names grows).
  if (f[kFrameCallerSegment] == kBaseFrameMark && f[kFrameBackLink] < 0)
    return frame + kFrameHeaderWords + static_cast<int>(InlineTableWords(names)) + kBaseFrameReservedWords;
  return frame + kFrameHeaderWords +
         static_cast<int>(names > 0 ? InlineTableWords(names) : SlotAreaWords(f[kFrameLocalCount]));
}

// Calls visit(i) for slots 0 .. count - 1 in order. Few functions have many
// variables: up to four are visited without a loop, which the returns and
// unwindings of small frames would otherwise pay for.
template <typename Visit>
[[gnu::always_inline]] inline void VisitSlots(int count, Visit&& visit) {
  if (count > 4) {
    for (int i = 0; i < count; ++i) visit(i);
    return;
  }
  if (count > 0) visit(0);
  if (count > 1) visit(1);
  if (count > 2) visit(2);
  if (count > 3) visit(3);
}

// Gives back the blocks that the first `count` slots of a frame being left
// name (its header at `frame`); a scalar held in its cell has none.
[[gnu::always_inline]] inline void ReleaseSlotBlocks(InterpContext* ctx, const int32_t* frame, int count) {
  const auto slots = SlotsOf(frame);
  VisitSlots(count, [&](int i) __attribute__((always_inline)) {
    if (slots[i] > 0) ReleaseHeapBlock(ctx, slots[i]);
  });
}

}  // namespace oxe
