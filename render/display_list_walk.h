// Walking a figure's display list. Lists come back from state images, so
// nothing in them is trusted: before an object is read its length slot must
// be a whole number >= 0 and the whole object must lie inside the list, and
// every count inside an object must fit the object. The renderer, the
// marker search and the hit test all walk with these checks, and an object
// that fails them ends the walk: what follows it cannot be located.
#pragma once

#include <cstdint>

namespace oxe {

struct ListObject {
  int32_t at;      // position of the type slot
  int32_t type;    // the type slot truncated; 0 for a value no code can have
  int32_t length;  // L: the slots after the four header slots
  int32_t next;    // at + L + 4
};

// The object at `at` of a list of `count` slots; false when its header or
// its L slots do not fit the list or L is not a whole number >= 0.
bool ReadListObject(const double* list, int32_t count, int32_t at, ListObject* object);

// A subplot marker: the type slot is exactly 77.0.
bool IsSubplotMarkerType(double typeSlot);

// A count read from a slot: a whole number from 0 to `limit`.
bool ReadSlotCount(double slot, int64_t limit, int32_t* count);

}  // namespace oxe
