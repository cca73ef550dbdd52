/*
 * Keeps variable names and their IDs in a flat table inside the caller's byte block and offers two
 * ways to search it. The free functions walk the used slots from the first and need nothing beyond
 * the table, while NameTableIndex reaches the same slots through a hash it builds from them. Both
 * cut a name with KeptLength, compare it with SlotHoldsName and add through Append, so they can be
 * mixed on one table. The header must be valid, from InitNameTable or a stored table, before the
 * other calls read it.
 */
#include "framework/variables/name_table.h"

#include <cstring>

#include "framework/status.h"

namespace oxe {
namespace {

NameTableHeader* TableHeader(uint8_t* table) { return reinterpret_cast<NameTableHeader*>(table); }
const NameTableHeader* TableHeader(const uint8_t* table) {
  return reinterpret_cast<const NameTableHeader*>(table);
}
NameSlot* Slots(uint8_t* table) { return reinterpret_cast<NameSlot*>(table + sizeof(NameTableHeader)); }
const NameSlot* Slots(const uint8_t* table) {
  return reinterpret_cast<const NameSlot*>(table + sizeof(NameTableHeader));
}

// The compared part of a name: at most its first 28 bytes.
int32_t KeptLength(const char* name, int32_t length) {
  if (length <= 0) length = static_cast<int32_t>(std::strlen(name));
  return length < kNameBytes ? length : kNameBytes;
}

// Equal kept bytes are not enough: "ab" would match a slot holding "abc", so the stored name must
// end there too. With 28 kept bytes the field is full and has no terminator to test.
bool SlotHoldsName(const NameSlot& slot, const char* name, int32_t kept) {
  if (std::memcmp(slot.name, name, kept) != 0) return false;
  return kept == kNameBytes || slot.name[kept] == '\0';
}

const NameSlot* FindName(const uint8_t* table, const char* name, int32_t kept) {
  const NameSlot* slots = Slots(table);
  for (int32_t k = 0; k < TableHeader(table)->count; ++k)
    if (SlotHoldsName(slots[k], name, kept)) return &slots[k];
  return nullptr;
}

// Does not look at the capacity; each caller has to check it first, or the write lands behind the
// last slot.
void Append(uint8_t* table, int32_t id, const char* name, int32_t kept) {
  NameSlot& slot = Slots(table)[TableHeader(table)->count++];
  // Clearing the whole slot terminates a short name and keeps leftover bytes out of saved images.
  std::memset(&slot, 0, sizeof slot);
  slot.id = id;
  std::memcpy(slot.name, name, kept);
}

}  // namespace

// 40 bytes hold the header and one slot, and each further 32 add a slot: 256 gives 216 / 32 + 1 =
// 7, with 24 bytes left over.
int32_t NameTableCapacity(int32_t size) { return (size - 40) / 32 + 1; }

int InitNameTable(uint8_t* table, int32_t size) {
  if (size < kMinNameTableBytes) return kTooSmallNameBuffer;
  TableHeader(table)->capacity = NameTableCapacity(size);
  TableHeader(table)->count = 0;
  return 0;
}

int32_t NameTableBytes(const uint8_t* table) {
  return static_cast<int32_t>(sizeof(NameTableHeader)) + 32 * TableHeader(table)->count;
}

// Changes the header word only, so the block must already have `size` bytes when it grows.
int ResizeNameTable(uint8_t* table, int32_t size) {
  const int32_t capacity = NameTableCapacity(size);
  if (capacity < TableHeader(table)->count) return kTooSmallNameBuffer;
  TableHeader(table)->capacity = capacity;
  return 0;
}

int AddName(uint8_t* table, int32_t id, const char* name, int32_t length) {
  if (TableHeader(table)->count >= TableHeader(table)->capacity) return kNoMoreNameSlot;
  if (id < kLowestVariableId || id > kHighestVariableId) return kVariableDuplicate;
  const int32_t kept = KeptLength(name, length);
  const NameSlot* slots = Slots(table);
  for (int32_t k = 0; k < TableHeader(table)->count; ++k)
    if (slots[k].id == id || SlotHoldsName(slots[k], name, kept)) return kVariableDuplicate;
  Append(table, id, name, kept);
  return 0;
}

int AddNameWithNewId(uint8_t* table, const char* name, int32_t length, int32_t* id) {
  // Fullness is tested before the name, so a full table answers kNoMoreNameSlot even for a name it
  // holds, and *id stays unset.
  if (TableHeader(table)->count >= TableHeader(table)->capacity) return kNoMoreNameSlot;
  const int32_t kept = KeptLength(name, length);
  if (const NameSlot* found = FindName(table, name, kept)) {
    *id = found->id;
    return kVariableDuplicate;
  }
  // Starting from -1 gives ID 0 to an empty table; IDs 3 and 7 give 8.
  int32_t largest = -1;
  const NameSlot* slots = Slots(table);
  for (int32_t k = 0; k < TableHeader(table)->count; ++k)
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

int GetNameById(const uint8_t* table, int32_t id, const char** name) {
  const NameSlot* slots = Slots(table);
  for (int32_t k = 0; k < TableHeader(table)->count; ++k) {
    if (slots[k].id == id) {
      *name = slots[k].name;
      return 0;
    }
  }
  return kVariableNotFound;
}

namespace {

// The initial bucket count; buckets double when half are in use.
constexpr size_t kFirstBucketCount = 64;

uint32_t HashName(const char* name, int32_t kept) {
  uint32_t hash = 2166136261u;
  for (int32_t k = 0; k < kept; ++k) hash = (hash ^ static_cast<uint8_t>(name[k])) * 16777619u;
  return hash;
}

int32_t SlotNameLength(const NameSlot& slot) {
  int32_t n = 0;
  while (n < kNameBytes && slot.name[n] != '\0') ++n;
  return n;
}

}  // namespace

// Linear probing that ends at the first empty bucket. CatchUp must have run before: it makes the
// buckets exist and keeps some of them empty, without which an absent name would loop forever.
int32_t NameTableIndex::SlotOf(const uint8_t* table, const char* name, int32_t kept) const {
  const NameSlot* slots = Slots(table);
  const size_t mask = buckets_.size() - 1;
  for (size_t b = HashName(name, kept) & mask;; b = (b + 1) & mask) {
    const int32_t entry = buckets_[b];
    if (entry == 0) return -1;
    if (SlotHoldsName(slots[entry - 1], name, kept)) return entry - 1;
  }
}

void NameTableIndex::Insert(const uint8_t* table, int32_t slot) {
  const NameSlot& s = Slots(table)[slot];
  const size_t mask = buckets_.size() - 1;
  size_t b = HashName(s.name, SlotNameLength(s)) & mask;
  while (buckets_[b] != 0) b = (b + 1) & mask;
  buckets_[b] = slot + 1;
  // emplace keeps the first slot of an ID, as the linear search of GetNameById does.
  slotOfId_.emplace(s.id, slot);
  if (s.id > largest_) largest_ = s.id;
}

void NameTableIndex::CatchUp(const uint8_t* table) {
  // Only the count is compared, so an index must stay with one table whose used slots keep their
  // contents. At 32 slots, 64 buckets are half full and the index is rebuilt with 256, the first
  // doubling above 4 x 32.
  const int32_t count = TableHeader(table)->count;
  if (count < indexed_ || buckets_.empty() || size_t{static_cast<uint32_t>(count)} * 2 >= buckets_.size()) {
    // Indexed afresh into enough buckets for twice the slots.
    size_t buckets = kFirstBucketCount;
    while (buckets <= size_t{static_cast<uint32_t>(count)} * 4) buckets *= 2;
    buckets_.assign(buckets, 0);
    slotOfId_.clear();
    indexed_ = 0;
    largest_ = -1;
  }
  for (; indexed_ < count; ++indexed_) Insert(table, indexed_);
}

int NameTableIndex::Find(const uint8_t* table, const char* name, int32_t length, int32_t* id) {
  CatchUp(table);
  const int32_t slot = SlotOf(table, name, KeptLength(name, length));
  if (slot < 0) return kVariableNotFound;
  *id = Slots(table)[slot].id;
  return 0;
}

int NameTableIndex::NameOf(const uint8_t* table, int32_t id, const char** name) {
  CatchUp(table);
  const auto found = slotOfId_.find(id);
  if (found == slotOfId_.end()) return kVariableNotFound;
  *name = Slots(table)[found->second].name;
  return 0;
}

int NameTableIndex::AddWithNewId(uint8_t* table, const char* name, int32_t length, int32_t* id) {
  CatchUp(table);
  if (TableHeader(table)->count >= TableHeader(table)->capacity) return kNoMoreNameSlot;
  const int32_t kept = KeptLength(name, length);
  if (const int32_t slot = SlotOf(table, name, kept); slot >= 0) {
    *id = Slots(table)[slot].id;
    return kVariableDuplicate;
  }
  if (largest_ >= kHighestVariableId) return kNoMoreNameSlot;
  *id = largest_ + 1;
  Append(table, *id, name, kept);
  CatchUp(table);
  return 0;
}

}  // namespace oxe
