// The tick formats of one subplot as the renderer collects them from the
// subplot's tick-format objects and hands them to DrawAxes: per axis (x, y,
// the third axis) a text inside the display list and its length.
#pragma once

#include "figures/object_types.h"

namespace oxe {

struct TickFormats {
  const char* text[3];  // null: the axis has no format
  int length[3];
};

void ClearTickFormats(TickFormats* formats);

// The renderer's action for a tick-format object: {64, id, line, L, axis,
// text length, text bytes packed 8 per slot}. The object's text becomes the
// format of its axis (a later object replaces an earlier one); the text stays
// in the list, which must outlive the formats. An object whose axis is not
// 0, 1 or 2, or whose text does not fit its own slots, is ignored.
void ApplyTickFormatObject(const double* object, TickFormats* formats);

}  // namespace oxe
