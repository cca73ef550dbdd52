// Value entries and heap-block records as the routines that push, leave
// and query frames read and write them.
#pragma once

#include <cstdint>
#include <cstring>

#include "engine/context.h"
#include "engine/frames/frames.h"
#include "engine/values/heap.h"
#include "engine/values/lists.h"
#include "engine/status.h"
#include "engine/values/values.h"

namespace oxe {

inline constexpr int kMaxArgs = 256;  // arguments a call can pass (the instruction's 8-bit count)
// What a push or a return that is not the plain one answers, having changed
// nothing: the general routine decides.
inline constexpr int kNotPlain = kNotPlainCall;

// A value record in a heap block: {flags, size, aux, 0}, then the payload.
inline constexpr int kRecordCells = 2;
// The cells of a block holding a real scalar: its record and one unit.
using ScalarCells = uint64_t[kRecordCells + 1];

inline ValueEntry* EntryAtWord(InterpContext* ctx, int word) {
  return reinterpret_cast<ValueEntry*>(TypeStack(ctx) + word);
}

// Sum of the payload sizes of the value entries from word `from` to the top.
inline int64_t UnitsAbove(InterpContext* ctx, int from) {
  int64_t units = 0;
  for (int w = from; w < ctx->typeTop; w += kEntryWords) units += EntryAtWord(ctx, w)->size;
  return units;
}

inline void WriteRecord(uint64_t* cells, int32_t flags, int32_t size, int32_t aux, int32_t name) {
  const ListElementHeader h{flags, size, aux, name};
  std::memcpy(cells, &h, sizeof h);
}

inline ListElementHeader ReadRecord(const void* at) {
  ListElementHeader h;
  std::memcpy(&h, at, sizeof h);
  return h;
}

inline int FreeSlot(InterpContext* ctx, int32_t* slot) {
  if (*slot > 0) FreeHeapCell(ctx, *slot);
  *slot = -1;
  return kOk;
}

}  // namespace oxe
