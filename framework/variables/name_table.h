// The name table: the names of every instance's variables and their integer
// IDs, for all instances together, in area 3 of the framework's block. State
// images save its used part byte for byte, so the layout is a stored format:
// two int32 words (capacity, count), then one 32-byte slot per name.
//
// Names are kept and compared on at most their first 28 characters, so a
// longer name finds the slot of its first 28.
#pragma once

#include <cstdint>
#include <unordered_map>
#include <vector>

namespace oxe {

inline constexpr int kNameBytes = 28;
inline constexpr int32_t kMinNameTableBytes = 256;
// IDs outside this range stand for integer constants, never for variables.
inline constexpr int32_t kLowestVariableId = -(int32_t{1} << 30);
inline constexpr int32_t kHighestVariableId = (int32_t{1} << 30) - 1;

struct NameTableHeader {
  int32_t capacity;  // slots
  int32_t count;     // slots in use
};
static_assert(sizeof(NameTableHeader) == 8);

struct NameSlot {
  int32_t id;
  char name[kNameBytes];  // NUL-terminated when shorter than 28 characters
};
static_assert(sizeof(NameSlot) == 32);

// Slots that `size` bytes hold: (size - 40) / 32 + 1.
int32_t NameTableCapacity(int32_t size);
// 10002 when size < 256.
int InitNameTable(uint8_t* table, int32_t size);
int32_t NameTableBytes(const uint8_t* table);  // 8 + 32 x count
// 10002, nothing changed, when the new capacity is below the count.
int ResizeNameTable(uint8_t* table, int32_t size);
// A length <= 0 means a NUL-terminated name. 10003 when full; 10011 for an
// ID outside the variable range or an ID or name already present.
int AddName(uint8_t* table, int32_t id, const char* name, int32_t length);
// The new ID is 1 + the largest in the table (0 for an empty table). A name
// already present answers 10011 with its ID in *id.
int AddNameWithNewId(uint8_t* table, const char* name, int32_t length, int32_t* id);
// 10010 when absent.
int FindVariableIdByName(const uint8_t* table, const char* name, int32_t length, int32_t* id);
// *name points at the 28-byte field, not always terminated; 10010 when absent.
int GetNameById(const uint8_t* table, int32_t id, const char** name);

// A lookup over one name table for a run of many finds and additions (one
// parse of a VZ text), which the table's own linear search would make
// quadratic: a hash from the kept name to its slot, and the largest ID. It
// lives in host memory for that run only and is no state: the table stays
// as it is stored. Slots that other code appended meanwhile are taken in at
// the next use; a table with fewer slots than were indexed is indexed afresh.
class NameTableIndex {
 public:
  // As FindVariableIdByName.
  int Find(const uint8_t* table, const char* name, int32_t length, int32_t* id);
  // As AddNameWithNewId.
  int AddWithNewId(uint8_t* table, const char* name, int32_t length, int32_t* id);
  // As GetNameById.
  int NameOf(const uint8_t* table, int32_t id, const char** name);

 private:
  void CatchUp(const uint8_t* table);
  void Insert(const uint8_t* table, int32_t slot);
  int32_t SlotOf(const uint8_t* table, const char* name, int32_t kept) const;

  std::vector<int32_t> buckets_;  // slot + 1; 0 for an empty bucket
  std::unordered_map<int32_t, int32_t> slotOfId_;
  int32_t indexed_ = 0;           // slots taken in
  int32_t largest_ = -1;          // largest ID among them
};

}  // namespace oxe
