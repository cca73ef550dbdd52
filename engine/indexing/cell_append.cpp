// Appending to values held by variables, in their cells (see cell_append.h).
#include "engine/indexing/cell_append.h"

#include <cmath>
#include <cstring>

#include "engine/indexing/append_plans.h"
#include "engine/indexing/cell_edit.h"
#include "engine/context.h"
#include "engine/values/list_memory.h"
#include "engine/indexing/references.h"
#include "engine/values/stack_ops.h"
#include "engine/status.h"
#include "engine/values/values.h"
#include "engine/vm/vm.h"

namespace oxe {
namespace {

// Grows the element the reference at `refDepth` designates by `units` units
// of element records (`added` of them) whose bytes `write` puts at the old
// end of its data, gives its dims element (when `dims` is not null) the
// values `dims`, and remembers the list, `total` records long after it
// grew (-1: a list, counted before it grew), with its new last element.
template <typename Write>
int AppendRecords(InterpContext* ctx, int refDepth, int32_t units, int32_t added, int64_t total,
                  const int32_t* dims, int dimsCount, Write write) {
  Designated e;
  if (const int status = FindDesignated(ctx, refDepth, &e)) return status;
  const int32_t oldSize = e.size;
  int32_t records = -1, last = -1;
  if (total < 0) {
    HeldListRecords(ctx, e, 1, &records, &last);
    total = int64_t{records} + added;
  }
  if (const int status = GrowElementInCell(ctx, refDepth, e.offset, units)) return status;
  FindDesignated(ctx, refDepth, &e);
  unsigned char* end = e.payload + 8 * int64_t{oldSize};
  write(end);
  if (dims != nullptr) std::memcpy(e.payload + 32, dims, 4 * size_t(dimsCount));
  if (total >= 0 && total <= INT32_MAX) {
    const auto* cell = reinterpret_cast<const unsigned char*>(CellOf(ctx, e.block));
    RememberList(ctx, e.block, e.offset, e.size, static_cast<int32_t>(total),
                 static_cast<int32_t>((end - cell) / 8));
  }
  return kOk;
}

}  // namespace

int PrepareVectorElementStep(InterpContext* ctx, int refDepth, int32_t sub, bool* handled) {
  *handled = false;
  Designated e;
  if (FindDesignated(ctx, refDepth, &e) != kOk || e.block == 0 || !IsListFamily(e.flags)) return kOk;
  int32_t records = 0, last = -1;
  if (e.aux == LIST_PLAIN) HeldListRecords(ctx, e, 1, &records, &last);
  ElementVector v;
  if (!ReadElementVector(e.aux, e.payload, e.size, records, &v)) return kOk;
  if (sub < 0 || sub > v.numel) return kOk;
  if (sub < v.numel) {
    // The element exists: nothing changes shape.
    *handled = true;
    return kOk;
  }
  int32_t longer[3];
  if (!LongerElementVector(e.aux, v, longer)) return kOk;
  const int group = v.group;
  const int32_t units = kElementHeaderUnits * group;
  // The new element's fields are named like those of the first element.
  int32_t names[kMostAppendedFields] = {};
  if (e.aux == LIST_STRUCT_ARRAY && !FirstElementNames(e.payload, e.size, group, names)) return kOk;
  // A cell array's or structure array's records are its elements' groups.
  const int64_t total = e.aux == LIST_PLAIN ? -1 : (v.numel + 1) * group;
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
    // A character into a character array.
    CharWrite w;
    if (!PlanCharWrite(e.payload, e.size, rhs, value, p, &w)) return false;
    const int32_t size = e.size;
    if (w.units > 0) {
      if ((*status = GrowElementInCell(ctx, 1, e.offset, w.units)) != kOk) return true;
      FindDesignated(ctx, 1, &e);
    }
    WriteChar(e.payload, size, w);
    DeleteValues(ctx, 0, 3);
    *status = kOk;
    return true;
  }

  CellAppend a;
  if (IsListFamily(e.flags) && e.aux == LIST_CELL && PlanCellAppend(e.payload, e.size, rhs, value, p, &a)) {
    // A 1x1 cell (or a list of one element) appended to a cell array. The
    // record is copied from the stack, which growing the cell leaves where
    // it is.
    *status = AppendRecords(ctx, 1, a.units, 1, p + 1, a.longer, 2,
                            [&](unsigned char* at) { std::memcpy(at, a.record, 8 * size_t(a.units)); });
    if (*status != kOk) return true;
    DeleteValues(ctx, 0, 3);
    return true;
  }
  const unsigned char* single = nullptr;
  int32_t singleUnits = 0;
  int32_t dims[2];
  if (IsListFamily(e.flags) && e.aux == LIST_CELL && ReadDims(e.payload, e.size, 2, dims) &&
      p < int64_t{dims[0]} * dims[1] && SingleElementRecord(rhs, value, &single, &singleUnits)) {
    // A 1x1 cell (or a list of one element) in place of an element of a
    // cell array, which keeps its shape: the element is replaced by the
    // one inside it, found from where the last step reached.
    const unsigned char* record = ReachHeldRecord(ctx, e, NextElementRecord(e.payload), p);
    if (record == nullptr) return false;
    MoveReference(ctx, 1, e, record);
    const ListElementHeader h = ReadElementHeader(single);
    *status = ReplaceDesignatedWith(ctx, 1, ValueEntry{h.flags, h.size, h.aux}, single + 8 * kElementHeaderUnits);
    if (*status != kOk) {
      // The host may grow its memory and run the assignment again, which
      // must find the reference as it was.
      static_cast<int32_t*>(PayloadAtDepth(ctx, 1))[kRefOffset] = e.offset;
      return true;
    }
    DeleteValues(ctx, 0, 3);
    return true;
  }
  return false;
}

}  // namespace oxe
