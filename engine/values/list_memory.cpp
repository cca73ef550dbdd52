// What the engine remembers of a list held in a variable's cell (see
// list_memory.h).
#include "engine/values/list_memory.h"

#include "engine/indexing/references.h"

namespace oxe {

void HeldListRecords(InterpContext* ctx, const Designated& e, int group, int32_t* records, int32_t* last) {
  const ListMemory& m = ctx->listMemory;
  if (RememberedListRecords(ctx, e.block, e.offset, e.size) >= 0) {
    *records = m.records;
    *last = m.last;
    return;
  }
  const unsigned char* first = e.payload;
  const unsigned char* end = e.payload + 8 * int64_t{e.size};
  if (e.aux == LIST_CELL || e.aux == LIST_STRUCT_ARRAY) first = NextElementRecord(first);
  const auto* cell = reinterpret_cast<const unsigned char*>(HeapBase(ctx) + e.block);
  int32_t count = 0;
  int32_t lastAt = -1;
  if (group < 1) group = 1;
  for (const unsigned char* r = first; r < end; r = NextElementRecord(r)) {
    if (count % group == 0) lastAt = static_cast<int32_t>((r - cell) / 8);
    ++count;
  }
  *records = count;
  *last = lastAt;
  RememberList(ctx, e.block, e.offset, e.size, count, lastAt);
}

const unsigned char* ReachHeldRecord(InterpContext* ctx, const Designated& e, const unsigned char* first,
                                     int64_t index) {
  const unsigned char* end = e.payload + 8 * int64_t{e.size};
  const auto* cell = reinterpret_cast<const unsigned char*>(HeapBase(ctx) + e.block);
  const bool root = e.block != 0 && e.offset == 0;
  const unsigned char* r = first;
  int64_t k = 0;
  if (root)
    if (const ReachedRecord* m = ReachedInList(ctx, e.block, e.size); m != nullptr && m->index <= index) {
      r = cell + 8 * int64_t{m->at};
      k = m->index;
    }
  for (; k < index; ++k) {
    if (r >= end) return nullptr;
    r = NextElementRecord(r);
  }
  if (r >= end) return nullptr;
  if (root && index <= INT32_MAX)
    RememberReached(ctx, e.block, e.size, static_cast<int32_t>(index), static_cast<int32_t>((r - cell) / 8));
  return r;
}

}  // namespace oxe
