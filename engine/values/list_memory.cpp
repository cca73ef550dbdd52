// What the engine remembers of a list held in a variable's cell (see
// list_memory.h).
#include "engine/values/list_memory.h"

#include <algorithm>

#include "engine/indexing/references.h"

namespace oxe {

void HeldListRecords(InterpContext* ctx, const Designated& e, int group, int32_t* records, int32_t* last) {
  if (const ListMemory* m = RememberedList(ctx, e.block, e.offset, e.size)) {
    *records = m->records;
    *last = m->last;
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

namespace {

// Where every `step`-th element record of a list at the root of a
// variable's cell begins, and the record a step into that list last reached:
// a step to a record before the one last reached, or into another list
// between two steps into this one, walks on from the nearest of them
// instead of from the first record. Kept for a few lists per thread, outside
// the engine's block (which holds only what its images and moves carry).
constexpr int kRecordMarks = 1024;
constexpr int kMarkedLists = 4;
struct RecordMarks {
  uint64_t engine;       // the engine's serial; 0: nothing remembered
  uint64_t generation;   // its record generation then
  int32_t block;         // the variable's heap block
  int32_t units;         // the root list's size word when remembered
  int32_t first;         // where its first element record begins, in units from the block's start
  int32_t reachedIndex;  // the record a step last reached, and where it begins
  int32_t reachedAt;
  int32_t step;          // records from one mark to the next, a power of two
  int32_t count;         // the marks known: those of records 0, step, 2 step, ...
  int32_t at[kRecordMarks];
};
struct MarkedLists {
  RecordMarks lists[kMarkedLists];
  int next = 0;  // the one taken next for a list not yet marked
};

MarkedLists& ThisThreadMarks() {
  thread_local MarkedLists marks;
  return marks;
}

bool MarksHold(const InterpContext* ctx, const RecordMarks& m) {
  return m.engine != 0 && m.engine == ctx->engineSerial && m.generation == ctx->listGeneration;
}

// The marks of the list at the root of `block` whose size word reads
// `units` and whose first element record begins at `first`: made afresh when
// there are none, in the place of marks that no longer hold, else of the
// oldest. Null for an engine without a serial.
RecordMarks* MarksOfList(InterpContext* ctx, int32_t block, int32_t units, int32_t first) {
  if (ctx->engineSerial == 0) return nullptr;
  MarkedLists& marked = ThisThreadMarks();
  RecordMarks* place = nullptr;
  for (RecordMarks& m : marked.lists) {
    if (!MarksHold(ctx, m)) {
      if (place == nullptr) place = &m;
      continue;
    }
    if (m.block == block && m.units == units && m.first == first) return &m;
    if (m.block == block) place = &m;  // the same list, changed behind them
  }
  if (place == nullptr) {
    place = &marked.lists[marked.next];
    marked.next = (marked.next + 1) % kMarkedLists;
  }
  RecordMarks& m = *place;
  m.engine = ctx->engineSerial;
  m.generation = ctx->listGeneration;
  m.block = block;
  m.units = units;
  m.first = first;
  m.reachedIndex = 0;
  m.reachedAt = first;
  m.step = 1;
  m.count = 0;
  return &m;
}

// Notes that element record `index`, the next one marked, begins at `at`
// (when the marks are all taken, every other one is let go and the step
// doubles); answers the index of the next one.
int64_t NoteMark(RecordMarks& m, int64_t index, int32_t at) {
  if (m.count == kRecordMarks) {
    for (int i = 0; i < kRecordMarks / 2; ++i) m.at[i] = m.at[2 * i];
    m.count = kRecordMarks / 2;
    m.step *= 2;
  }
  if (index == int64_t{m.count} * m.step) m.at[m.count++] = at;
  return int64_t{m.count} * m.step;
}

}  // namespace

const unsigned char* ReachHeldRecord(InterpContext* ctx, const Designated& e, const unsigned char* first,
                                     int64_t index) {
  const unsigned char* end = e.payload + 8 * int64_t{e.size};
  const auto* cell = reinterpret_cast<const unsigned char*>(HeapBase(ctx) + e.block);
  auto offsetOf = [cell](const unsigned char* r) { return static_cast<int32_t>((r - cell) / 8); };
  const bool root = e.block != 0 && e.offset == 0;
  const unsigned char* r = first;
  int64_t k = 0;
  RecordMarks* marks = nullptr;
  // The next record to mark, when a walk passes it; none without marks.
  int64_t nextMark = -1;
  if (root) {
    if (const ReachedRecord* m = ReachedInList(ctx, e.block, e.size); m != nullptr && m->index <= index) {
      r = cell + 8 * int64_t{m->at};
      k = m->index;
    }
    const int32_t firstAt = offsetOf(first), endAt = offsetOf(end);
    // Where the fast paths are off (to compare), nothing more is remembered.
    if (FastPathsEnabled()) marks = MarksOfList(ctx, e.block, e.size, firstAt);
    if (marks != nullptr) {
      // (A place outside the list's records is never taken.)
      auto inside = [&](int32_t at) { return at >= firstAt && at < endAt; };
      if (marks->reachedIndex <= index && marks->reachedIndex > k && inside(marks->reachedAt)) {
        r = cell + 8 * int64_t{marks->reachedAt};
        k = marks->reachedIndex;
      }
      const int64_t nearest = std::min<int64_t>(index / marks->step, int64_t{marks->count} - 1);
      if (nearest >= 0 && nearest * marks->step > k && inside(marks->at[nearest])) {
        r = cell + 8 * int64_t{marks->at[nearest]};
        k = nearest * marks->step;
      }
      nextMark = int64_t{marks->count} * marks->step;
    }
  }
  for (; k < index; ++k) {
    if (r >= end) return nullptr;
    if (k == nextMark) nextMark = NoteMark(*marks, k, offsetOf(r));
    r = NextElementRecord(r);
  }
  if (r >= end) return nullptr;
  if (root && index <= INT32_MAX) {
    RememberReached(ctx, e.block, e.size, static_cast<int32_t>(index), offsetOf(r));
    if (marks != nullptr) {
      if (index == nextMark) NoteMark(*marks, index, offsetOf(r));
      marks->reachedIndex = static_cast<int32_t>(index);
      marks->reachedAt = offsetOf(r);
    }
  }
  return r;
}

void FollowShiftInMarks(InterpContext* ctx, int32_t block, int32_t offset, int32_t delta, int32_t rootUnits) {
  for (RecordMarks& m : ThisThreadMarks().lists) {
    if (!MarksHold(ctx, m) || m.block != block) continue;
    if (m.first > offset) {
      m.generation = 0;
      continue;
    }
    m.units = rootUnits;
    if (m.reachedAt > offset) m.reachedAt += delta;
    m.count = static_cast<int32_t>(std::upper_bound(m.at, m.at + m.count, offset) - m.at);
  }
}

void FollowCutInMarks(InterpContext* ctx, int32_t block, int32_t cut, int32_t rootUnits) {
  for (RecordMarks& m : ThisThreadMarks().lists) {
    if (!MarksHold(ctx, m) || m.block != block) continue;
    if (m.first >= cut) {
      m.generation = 0;
      continue;
    }
    m.units = rootUnits;
    m.count = static_cast<int32_t>(std::lower_bound(m.at, m.at + m.count, cut) - m.at);
    if (m.reachedAt >= cut) {
      m.reachedIndex = 0;
      m.reachedAt = m.first;
    }
  }
}

bool MoveMarks(InterpContext* ctx, int32_t block, int32_t fresh) {
  bool moved = false;
  for (RecordMarks& m : ThisThreadMarks().lists)
    if (MarksHold(ctx, m) && m.block == block) {
      m.block = fresh;
      moved = true;
    }
  return moved;
}

}  // namespace oxe
