#include "render/display_list_walk.h"

#include <cmath>

#include "figures/display_list.h"

namespace oxe {

bool ReadSlotCount(double slot, int64_t limit, int32_t* count) {
  // Also false for NaN and the infinities.
  if (!(slot >= 0 && slot <= static_cast<double>(limit)) || slot != std::trunc(slot)) return false;
  *count = static_cast<int32_t>(slot);
  return true;
}

bool IsSubplotMarkerType(double typeSlot) { return typeSlot == double(kSubplotMarkerType); }

bool ReadListObject(const double* list, int32_t count, int32_t at, ListObject* object) {
  if (at < 0 || count - at < 4) return false;
  int32_t length = 0;
  if (!ReadSlotCount(list[at + 3], int64_t{count} - at - 4, &length)) return false;
  const double type = list[at];
  object->at = at;
  // Codes are read by truncation; values outside any code's range become 0,
  // which no table lists.
  object->type = type >= 1 && type < 1000 ? static_cast<int32_t>(type) : 0;
  object->length = length;
  object->next = at + 4 + length;
  return true;
}

}  // namespace oxe
