// A variable's own value where it lies, as the indexing and joining steps
// of the loop (indexed_steps.h) read and change it in its cell: the slot,
// the block and the record, and the few questions both ask of them.
#pragma once

#include <cstdint>
#include <cstring>

#include "engine/context.h"
#include "engine/frames/frame_slots.h"
#include "engine/frames/frames.h"
#include "engine/values/heap.h"
#include "engine/values/list_memory.h"
#include "engine/values/values.h"
#include "engine/values/variables.h"

namespace oxe {

// A local variable's own value: its slot, its block and its record.
struct Held {
  int32_t* slot = nullptr;
  int32_t block = 0;
  ListElementHeader record{};
  unsigned char* payload = nullptr;
  // A list's records and last element, once asked for (HeldListRecords).
  int32_t records = -1;
  int32_t last = -1;
  // Reached through the variable's link to a global or persistent value.
  bool linked = false;
};

// The value of variable `index` of `frame`, when it lies in a heap block of
// its own; with `throughLink`, also the shared value a global or persistent
// variable links to (its block is named by the function table's word, which
// then takes the place of the slot).
inline bool HeldValue(InterpContext* ctx, int frame, int index, Held* held, bool throughLink = false) {
  if (frame < 0) return false;
  int32_t* f = TypeStack(ctx) + frame;
  if (static_cast<uint32_t>(index) >= static_cast<uint32_t>(f[kFrameLocalCount])) return false;
  held->slot = SlotWord(f, index);
  held->block = *held->slot;
  held->linked = false;
  if (held->block <= 0 || held->block >= ctx->heapCells) return false;
  held->record = ReadElementHeader(HeapBase(ctx) + held->block);
  if ((held->record.flags & VAL_REF) != 0) {
    // The link is followed for the variables of the current frame only, as
    // the loads follow it.
    if (!throughLink || frame != VariableFrame(ctx)) return false;
    int32_t* const word = FindVariableSlot(ctx, index, true);
    if (word == nullptr || word == held->slot) return false;
    held->slot = word;
    held->block = *word;
    held->linked = true;
    if (held->block <= 0 || held->block >= ctx->heapCells) return false;
    held->record = ReadElementHeader(HeapBase(ctx) + held->block);
    if ((held->record.flags & VAL_REF) != 0) return false;
  }
  const uint32_t cells = HeapHeaderAt(ctx, held->block - 1) & kHeapSizeMask;
  if (held->record.size < 0 || kElementHeaderUnits + int64_t{held->record.size} > cells) return false;
  held->payload = reinterpret_cast<unsigned char*>(HeapBase(ctx) + held->block + kElementHeaderUnits);
  return true;
}

// A value the general path stores as it is (SingleValueAt leaves it).
inline bool IsStorableValue(const ValueEntry& v) {
  if (v.flags == VAL_VOID || (v.flags & (VAL_REF | VAL_NAMED | VAL_RESUME)) != 0) return false;
  return !(IsListFamily(v.flags) && v.aux == LIST_FIELD_VALUES);
}

// The record of field `field` of a structure's payload, or null.
inline const unsigned char* FieldRecord(const Held& held, int field) {
  const unsigned char* end = held.payload + 8 * int64_t{held.record.size};
  for (const unsigned char* r = held.payload; r < end; r = NextElementRecord(r))
    if (ReadElementHeader(r).name == field && field != 0) return r;
  return nullptr;
}

// The value to assign, on top of the stack.
struct StepValue {
  ValueEntry entry;
  const unsigned char* payload;
};

// Points the variable at its cell again after the cell moved.
inline void Rehome(const Held& held, int32_t block) { *held.slot = block; }

// Whether the held value's block has room for `units` more without moving.
inline bool HasSpareRoom(InterpContext* ctx, const Held& held, int64_t units) {
  const uint32_t cells = HeapHeaderAt(ctx, held.block - 1) & kHeapSizeMask;
  return kElementHeaderUnits + int64_t{held.record.size} + (units > 0 ? units : 0) <= cells;
}

// A row of characters in the record {record, payload}: its length, where
// its characters lie.
inline bool CharRow(const ListElementHeader& record, unsigned char* payload, int64_t* length, uint16_t** chars) {
  if (record.flags != VAL_BLOB || record.aux != BLOB_CHAR || record.size < 2) return false;
  int32_t head[4];
  std::memcpy(head, payload, sizeof head);
  if (head[0] != ELEM_UINT16 || head[1] != 2 || head[2] != 1 || head[3] < 1) return false;
  if (record.size != 2 + (2 * int64_t{head[3]} + 7) / 8) return false;
  *length = head[3];
  *chars = reinterpret_cast<uint16_t*>(payload + 16);
  return true;
}
inline bool CharRow(const Held& held, int64_t* length, uint16_t** chars) {
  return CharRow(held.record, held.payload, length, chars);
}

}  // namespace oxe
