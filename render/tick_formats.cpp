#include "render/tick_formats.h"

namespace oxe {

void ClearTickFormats(TickFormats* formats) {
  for (int axis = 0; axis < 3; ++axis) {
    formats->text[axis] = nullptr;
    formats->length[axis] = 0;
  }
}

void ApplyTickFormatObject(const double* object, TickFormats* formats) {
  const double slots = object[3];
  const double axis = object[4];
  const double length = object[5];
  // Slots are read as integers by truncation, as everywhere in the list.
  if (!(axis > -1 && axis < 3)) return;
  // Text bytes fill the slots after the length; a text longer than those
  // would read the next object.
  if (!(length > -1 && length < (slots - 2) * 8 + 1)) return;
  const int index = static_cast<int>(axis);
  formats->text[index] = reinterpret_cast<const char*>(object + 6);
  formats->length[index] = static_cast<int>(length);
}

}  // namespace oxe
