/*
 * Keeps pairs of ID and name in a byte block supplied by the caller: a header with capacity and
 * count, then an array of slots that lookups scan from the start. InitNameTable must set up the
 * header before anything else is called. Names are cut to kNameBytes both when stored and when
 * searched, so two names that differ only beyond that length count as the same. Nothing here
 * removes a slot, and new ones go to the end.
 */
#include "framework/name_table.h"

#include <cstring>

#include "framework/status.h"

namespace oxe {
namespace {

NameTableHeader* Header(uint8_t* table) { return reinterpret_cast<NameTableHeader*>(table); }
const NameTableHeader* Header(const uint8_t* table) {
  return reinterpret_cast<const NameTableHeader*>(table);
}
NameSlot* Slots(uint8_t* table) { return reinterpret_cast<NameSlot*>(table + sizeof(NameTableHeader)); }
const NameSlot* Slots(const uint8_t* table) {
  return reinterpret_cast<const NameSlot*>(table + sizeof(NameTableHeader));
}

// The compared part of a name: at most its first 28 bytes.
int32_t KeptLength(const char* name, int32_t length) {
  // A length of 0 or less means a zero-terminated string, not an empty name.
  if (length <= 0) length = static_cast<int32_t>(std::strlen(name));
  return length < kNameBytes ? length : kNameBytes;
}

bool SlotHoldsName(const NameSlot& slot, const char* name, int32_t kept) {
  if (std::memcmp(slot.name, name, kept) != 0) return false;
  // After a matching prefix the stored name must also end: searching "ab" meets 'c' in a slot
  // holding "abc" and fails. A name that fills the field has no terminator to test.
  return kept == kNameBytes || slot.name[kept] == '\0';
}

const NameSlot* FindName(const uint8_t* table, const char* name, int32_t kept) {
  const NameSlot* slots = Slots(table);
  for (int32_t k = 0; k < Header(table)->count; ++k)
    if (SlotHoldsName(slots[k], name, kept)) return &slots[k];
  return nullptr;
}

void Append(uint8_t* table, int32_t id, const char* name, int32_t kept) {
  NameSlot& slot = Slots(table)[Header(table)->count++];
  // The zeros behind a shorter name are the terminator that SlotHoldsName looks for.
  std::memset(&slot, 0, sizeof slot);
  slot.id = id;
  std::memcpy(slot.name, name, kept);
}

}  // namespace

// 40 bytes give one slot and every further 32 bytes one more: 72 bytes give (72 - 40) / 32 + 1 =
// 2.
int32_t NameTableCapacity(int32_t size) { return (size - 40) / 32 + 1; }

int InitNameTable(uint8_t* table, int32_t size) {
  if (size < kMinNameTableBytes) return kTooSmallNameBuffer;
  Header(table)->capacity = NameTableCapacity(size);
  Header(table)->count = 0;
  return 0;
}

int32_t NameTableBytes(const uint8_t* table) {
  return static_cast<int32_t>(sizeof(NameTableHeader)) + 32 * Header(table)->count;
}

int ResizeNameTable(uint8_t* table, int32_t size) {
  const int32_t capacity = NameTableCapacity(size);
  // The table may shrink, but not below the slots in use.
  if (capacity < Header(table)->count) return kTooSmallNameBuffer;
  Header(table)->capacity = capacity;
  return 0;
}

int AddName(uint8_t* table, int32_t id, const char* name, int32_t length) {
  // Tested before the duplicate search, so a full table answers kNoMoreNameSlot even for a name it
  // already holds.
  if (Header(table)->count >= Header(table)->capacity) return kNoMoreNameSlot;
  if (id < kLowestVariableId || id > kHighestVariableId) return kVariableDuplicate;
  const int32_t kept = KeptLength(name, length);
  const NameSlot* slots = Slots(table);
  for (int32_t k = 0; k < Header(table)->count; ++k)
    if (slots[k].id == id || SlotHoldsName(slots[k], name, kept)) return kVariableDuplicate;
  Append(table, id, name, kept);
  return 0;
}

int AddNameWithNewId(uint8_t* table, const char* name, int32_t length, int32_t* id) {
  if (Header(table)->count >= Header(table)->capacity) return kNoMoreNameSlot;
  const int32_t kept = KeptLength(name, length);
  if (const NameSlot* found = FindName(table, name, kept)) {
    *id = found->id;
    return kVariableDuplicate;
  }
  // Starting at -1 gives the first name of an empty table ID 0. Gaps are not reused: IDs 3 and 7
  // lead to 8.
  int32_t largest = -1;
  const NameSlot* slots = Slots(table);
  for (int32_t k = 0; k < Header(table)->count; ++k)
    if (slots[k].id > largest) largest = slots[k].id;
  // The next ID must stay a variable ID, never one read as a constant.
  if (largest >= kHighestVariableId) return kNoMoreNameSlot;
  *id = largest + 1;
  Append(table, *id, name, kept);
  return 0;
}

int FindVariableIdByName(const uint8_t* table, const char* name, int32_t length, int32_t* id) {
  const NameSlot* found = FindName(table, name, KeptLength(name, length));
  if (found == nullptr) return kVariableNotFound;
  *id = found->id;
  return 0;
}

// The returned pointer leads into the table, and a name of full length has no terminating zero, so
// readers must stop at kNameBytes.
int GetNameById(const uint8_t* table, int32_t id, const char** name) {
  const NameSlot* slots = Slots(table);
  for (int32_t k = 0; k < Header(table)->count; ++k) {
    if (slots[k].id == id) {
      *name = slots[k].name;
      return 0;
    }
  }
  return kVariableNotFound;
}

}  // namespace oxe
