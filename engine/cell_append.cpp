// Appending to values held by variables, in their cells (see cell_append.h).
#include "engine/cell_append.h"

#include <cmath>
#include <cstring>

#include "engine/cell_edit.h"
#include "engine/context.h"
#include "engine/list_memory.h"
#include "engine/references.h"
#include "engine/stack_ops.h"
#include "engine/status.h"
#include "engine/values.h"
#include "engine/vm.h"

namespace oxe {
namespace {

constexpr int32_t kRecordCells = kElementHeaderUnits;
constexpr int32_t kCharCode = 2 + 128;  // unsigned 16-bit elements
// The fields of a structure array whose elements are appended here; more
// take the general path.
constexpr int kMostAppendedFields = 64;

ListElementHeader HeaderAt(const void* at) {
  ListElementHeader h;
  std::memcpy(&h, at, sizeof h);
  return h;
}

// The values of the dims element that begins a cell array's or structure
// array's payload, when it is a well-formed one of exactly `count` values
// (2 dimensions, and the field count of a structure array).
bool ReadDims(const unsigned char* payload, int32_t size, int count, int32_t* values) {
  if (size < kRecordCells + 2) return false;
  const ListElementHeader h = HeaderAt(payload);
  int32_t head[4];
  std::memcpy(head, payload + 16, sizeof head);
  if (h.flags != VAL_BLOB || h.aux != BLOB_ARRAY || head[0] != ELEM_INT32 || head[3] != count ||
      h.size != 2 + (count + 1) / 2 || size < kRecordCells + h.size)
    return false;
  std::memcpy(values, payload + 32, 4 * size_t(count));
  return true;
}

// A vector's shape one element longer: a row (or an empty 0x0) grows along
// its row, a column of more than one element along its column; false for
// any other shape.
bool LongerVector(const int32_t* dims, bool emptyGrowsToRow, int32_t* longer) {
  if (dims[0] == 1 && dims[1] >= 1) {
    longer[0] = 1, longer[1] = dims[1] + 1;
  } else if (dims[1] == 1 && dims[0] >= 2) {
    longer[0] = dims[0] + 1, longer[1] = 1;
  } else if (emptyGrowsToRow && dims[0] == 0 && dims[1] == 0) {
    longer[0] = 1, longer[1] = 1;
  } else {
    return false;
  }
  return true;
}

// Grows the element the reference at `refDepth` designates by `units` units
// of element records (`added` of them) whose bytes `write` puts at the old
// end of its data, gives its dims element (when `dims` is not null) the
// values `dims`, and remembers the list, `total` records long after it
// grew (-1: a list, counted before it grew), with its new last element,
// when it is the variable's own value.
template <typename Write>
int AppendRecords(InterpContext* ctx, int refDepth, int32_t units, int32_t added, int64_t total,
                  const int32_t* dims, int dimsCount, Write write) {
  Designated e;
  if (const int status = FindDesignated(ctx, refDepth, &e)) return status;
  const int32_t oldSize = e.size;
  int32_t records = -1, last = -1;
  if (e.offset == 0 && total < 0) {
    HeldListRecords(ctx, e, 1, &records, &last);
    total = int64_t{records} + added;
  }
  if (const int status = GrowElementInCell(ctx, refDepth, e.offset, units)) return status;
  FindDesignated(ctx, refDepth, &e);
  unsigned char* end = e.payload + 8 * int64_t{oldSize};
  write(end);
  if (dims != nullptr) std::memcpy(e.payload + 32, dims, 4 * size_t(dimsCount));
  if (e.offset == 0 && total >= 0 && total <= INT32_MAX) {
    const auto* cell = reinterpret_cast<const unsigned char*>(CellOf(ctx, e.block));
    RememberList(ctx, e.block, 0, e.size, static_cast<int32_t>(total), static_cast<int32_t>((end - cell) / 8));
  }
  return kOk;
}

}  // namespace

int PrepareVectorElementStep(InterpContext* ctx, int refDepth, int32_t sub, bool* handled) {
  *handled = false;
  Designated e;
  if (FindDesignated(ctx, refDepth, &e) != kOk || e.block == 0 || !IsListFamily(e.flags)) return kOk;
  int32_t dims[3] = {0, 0, 1};  // and a structure array's field count
  int64_t numel = 0;
  int group = 1;
  switch (e.aux) {
    case LIST_PLAIN: {
      int32_t records = 0, last = -1;
      HeldListRecords(ctx, e, 1, &records, &last);
      numel = records;
      dims[0] = records > 0 ? 1 : 0;
      dims[1] = records;
      break;
    }
    case LIST_CELL:
      if (!ReadDims(e.payload, e.size, 2, dims)) return kOk;
      numel = int64_t{dims[0]} * dims[1];
      break;
    case LIST_STRUCT_ARRAY:
      if (!ReadDims(e.payload, e.size, 3, dims)) return kOk;
      numel = int64_t{dims[0]} * dims[1];
      group = dims[2];
      // Without a first element there are no field names to repeat.
      if (numel == 0 || group < 1) return kOk;
      break;
    default:
      return kOk;
  }
  if (sub < 0 || sub > numel) return kOk;
  if (sub < numel) {
    // The element exists: nothing changes shape.
    *handled = true;
    return kOk;
  }
  int32_t longer[3] = {1, 0, dims[2]};
  if (e.aux == LIST_PLAIN) longer[1] = dims[1] + 1;  // a list stays a row
  else if (!LongerVector(dims, true, longer)) return kOk;
  const int32_t units = kRecordCells * group;
  // The new element's fields are named like those of the first element.
  int32_t names[kMostAppendedFields] = {};
  if (e.aux == LIST_STRUCT_ARRAY) {
    if (group > static_cast<int>(sizeof names / sizeof names[0])) return kOk;
    const unsigned char* r = NextElementRecord(e.payload);
    for (int f = 0; f < group; ++f, r = NextElementRecord(r)) names[f] = HeaderAt(r).name;
  }
  // A cell array's or structure array's records are its elements' groups.
  const int64_t total = e.aux == LIST_PLAIN ? -1 : (numel + 1) * group;
  const int status = AppendRecords(ctx, refDepth, units, group, total, e.aux == LIST_PLAIN ? nullptr : longer,
                                   e.aux == LIST_STRUCT_ARRAY ? 3 : 2, [&](unsigned char* at) {
                                     for (int f = 0; f < group; ++f) {
                                       const ListElementHeader pad{VAL_REAL, 0, 0, names[f]};
                                       std::memcpy(at + 16 * f, &pad, sizeof pad);
                                     }
                                   });
  if (status != kOk) return status;
  *handled = true;
  return kOk;
}

const unsigned char* RememberedLastElement(InterpContext* ctx, const Designated& e, int64_t numel, int group,
                                           int64_t p) {
  if (e.block == 0 || numel < 1 || p != numel - 1) return nullptr;
  int32_t records = 0, last = -1;
  HeldListRecords(ctx, e, group, &records, &last);
  if (last < 0 || records != numel * group) return nullptr;
  return reinterpret_cast<const unsigned char*>(CellOf(ctx, e.block) + last);
}

bool AssignElementInPlace(InterpContext* ctx, int n, int mask, int* status) {
  if (mask != 0 || n != 1 || !FastPathsEnabled()) return false;
  const ValueEntry* index = EntryAtDepth(ctx, 0);
  const ValueEntry rhs = *EntryAtDepth(ctx, 2);
  if (index->flags != VAL_REAL || index->size != 1 || index->aux != 1) return false;
  double i;
  std::memcpy(&i, PayloadAtDepth(ctx, 0), sizeof i);
  if (!(i >= 1 && i < 2e9) || i != std::floor(i)) return false;
  const int64_t p = int64_t(i) - 1;
  Designated e;
  if (FindDesignated(ctx, 1, &e) != kOk || e.block == 0) return false;
  const auto* value = static_cast<const unsigned char*>(PayloadAtDepth(ctx, 2));

  if (e.flags == VAL_BLOB && e.aux == BLOB_CHAR) {
    // A character into a character array: its header {code, 2, rows,
    // columns}, then the characters, the last unit zero-filled.
    if (rhs.flags != VAL_BLOB || rhs.aux != BLOB_CHAR || rhs.size != 3) return false;
    int32_t head[4], rhead[4];
    std::memcpy(head, e.payload, sizeof head);
    std::memcpy(rhead, value, sizeof rhead);
    if (rhead[0] != kCharCode || rhead[1] != 2 || rhead[2] != 1 || rhead[3] != 1) return false;
    if (head[0] != kCharCode || head[1] != 2 || e.size < 2) return false;
    const int64_t numel = int64_t{head[2]} * head[3];
    if (e.size != 2 + (2 * numel + 7) / 8 || p > numel) return false;
    uint16_t ch;
    std::memcpy(&ch, value + 16, sizeof ch);
    if (p == numel) {
      int32_t longer[2];
      if (!LongerVector(head + 2, false, longer)) return false;
      // One more unit when the characters fill their last one.
      const int32_t units = static_cast<int32_t>(2 + (2 * (numel + 1) + 7) / 8) - e.size;
      if (units > 0) {
        if ((*status = GrowElementInCell(ctx, 1, e.offset, units)) != kOk) return true;
        FindDesignated(ctx, 1, &e);
        std::memset(e.payload + 8 * int64_t{e.size - units}, 0, 8 * size_t(units));
      }
      std::memcpy(e.payload + 8, longer, sizeof longer);
    }
    std::memcpy(e.payload + 16 + 2 * p, &ch, sizeof ch);
    DeleteValues(ctx, 0, 3);
    *status = kOk;
    return true;
  }

  if (IsListFamily(e.flags) && e.aux == LIST_CELL && IsListFamily(rhs.flags) &&
      (rhs.aux == LIST_PLAIN || rhs.aux == LIST_CELL)) {
    // A 1x1 cell (or a list of one element) appended to a cell array.
    const unsigned char* record = value;
    const unsigned char* end = value + 8 * int64_t{rhs.size};
    if (rhs.aux == LIST_CELL) {
      int32_t rdims[2];
      if (!ReadDims(value, rhs.size, 2, rdims) || rdims[0] != 1 || rdims[1] != 1) return false;
      record = NextElementRecord(value);
    }
    if (record >= end || NextElementRecord(record) != end) return false;
    int32_t dims[2], longer[2];
    if (!ReadDims(e.payload, e.size, 2, dims)) return false;
    if (p != int64_t{dims[0]} * dims[1] || !LongerVector(dims, false, longer)) return false;
    const int32_t units = static_cast<int32_t>((end - record) / 8);
    // The record is copied from the stack, which growing the cell leaves
    // where it is.
    *status = AppendRecords(ctx, 1, units, 1, p + 1, longer, 2,
                            [&](unsigned char* at) { std::memcpy(at, record, 8 * size_t(units)); });
    if (*status != kOk) return true;
    DeleteValues(ctx, 0, 3);
    return true;
  }
  return false;
}

}  // namespace oxe
