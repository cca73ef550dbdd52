// What growing a variable's value by one element in its cell decides before
// it writes anything, shared by the element paths (cell_append.h) and the
// indexing done in one step (indexed_steps.h): the shape of a list, cell
// array or structure array seen as a vector of elements and that shape one
// element longer, and the plans of a character written into a character
// array and of a 1x1 cell appended to a cell array. Each answers false for
// anything but the plain case, which the general path then takes. Inline:
// they lie on the paths of appends done once per loop pass.
#pragma once

#include <cstdint>
#include <cstring>

#include "engine/values/values.h"

namespace oxe {

// The fields of a structure array whose elements are appended in place;
// more take the general path.
inline constexpr int kMostAppendedFields = 64;

// The values of the dims element that begins a cell array's or structure
// array's payload, when it is a well-formed one of exactly `count` values
// (2 dimensions, and the field count of a structure array).
inline bool ReadDims(const unsigned char* payload, int32_t size, int count, int32_t* values) {
  if (size < kElementHeaderUnits + 2) return false;
  const ListElementHeader h = ReadElementHeader(payload);
  int32_t head[4];
  std::memcpy(head, payload + 16, sizeof head);
  if (h.flags != VAL_BLOB || h.aux != BLOB_ARRAY || head[0] != ELEM_INT32 || head[3] != count ||
      h.size != 2 + (count + 1) / 2 || size < kElementHeaderUnits + h.size)
    return false;
  std::memcpy(values, payload + 32, 4 * size_t(count));
  return true;
}

// A vector's shape one element longer: a row (and, when `emptyGrowsToRow`,
// an empty 0x0) grows along its row, a column of more than one element along
// its column; false for any other shape.
inline bool LongerVector(const int32_t* dims, bool emptyGrowsToRow, int32_t* longer) {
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

// A list (aux LIST_PLAIN, of `listRecords` records, which the caller
// counts its own way), a cell array or a structure array whose payload of
// `size` units is `payload`, seen as a vector of elements.
struct ElementVector {
  int32_t dims[3] = {0, 0, 1};  // and a structure array's field count
  int64_t numel = 0;
  int group = 1;  // the records of one element
};
// False for any other kind, for a malformed dims element, and for a
// structure array without elements, which has no field names to repeat.
inline bool ReadElementVector(int32_t aux, const unsigned char* payload, int32_t size, int32_t listRecords,
                              ElementVector* v) {
  switch (aux) {
    case LIST_PLAIN:
      v->dims[0] = listRecords > 0 ? 1 : 0;
      v->dims[1] = listRecords;
      v->numel = listRecords;
      return true;
    case LIST_CELL:
      if (!ReadDims(payload, size, 2, v->dims)) return false;
      v->numel = int64_t{v->dims[0]} * v->dims[1];
      return true;
    case LIST_STRUCT_ARRAY:
      if (!ReadDims(payload, size, 3, v->dims)) return false;
      v->numel = int64_t{v->dims[0]} * v->dims[1];
      v->group = v->dims[2];
      return v->numel > 0 && v->group >= 1;
    default:
      return false;
  }
}
// Element (i, j), 0-based, of a container seen as a vector (`dims` its
// shape; a list is a row whatever its count) as the linear index that names
// the same element, when the other subscript is 0: along a row (i is 0) or
// a column (j is 0), one past the end among them. One element grows into a
// row only, as LongerElementVector grows it: (1, 0) on one element is not
// taken. False for anything else.
inline bool LinearIndexOnVector(int32_t aux, const int32_t* dims, int64_t i, int64_t j, int64_t* linear) {
  if (i == 0 && (aux == LIST_PLAIN || (dims[0] == 1 && dims[1] >= 1))) {
    *linear = j;
    return true;
  }
  if (j == 0 && aux != LIST_PLAIN && dims[1] == 1 && (dims[0] >= 2 || i < dims[0])) {
    *linear = i;
    return true;
  }
  return false;
}

// Its dims one element longer (a list stays a row); false when it is no
// vector.
inline bool LongerElementVector(int32_t aux, const ElementVector& v, int32_t* longer) {
  longer[0] = 1, longer[1] = 0, longer[2] = v.dims[2];
  if (aux != LIST_PLAIN) return LongerVector(v.dims, true, longer);
  longer[1] = v.dims[1] + 1;
  return true;
}

// The field names of the first element of the structure array whose
// payload of `size` units is `payload`, `fields` of them (at most
// kMostAppendedFields): those of an element appended. False when there are
// more, or when they run past the payload.
inline bool FirstElementNames(const unsigned char* payload, int32_t size, int fields, int32_t* names) {
  if (fields > kMostAppendedFields) return false;
  const unsigned char* end = payload + 8 * int64_t{size};
  const unsigned char* r = NextElementRecord(payload);  // past the dims element
  for (int f = 0; f < fields; ++f, r = NextElementRecord(r)) {
    if (r + 16 > end) return false;
    names[f] = ReadElementHeader(r).name;
  }
  return true;
}

// s(p + 1) = ch, a 1x1 character value, on a character array: its header
// {code, 2, rows, columns}, then the characters, the last unit zero-filled.
struct CharWrite {
  int64_t p = 0;
  uint16_t ch = 0;
  bool append = false;     // p is just past the end of a row or a column
  int32_t longer[2] = {};  // the array's shape then
  int32_t units = 0;       // units its payload grows by: one more when the characters fill their last
};
// The character array's payload of `size` units is `payload`; the value is
// {value, valuePayload}, p at least 0.
inline bool PlanCharWrite(const unsigned char* payload, int32_t size, const ValueEntry& value,
                          const unsigned char* valuePayload, int64_t p, CharWrite* w) {
  if (value.flags != VAL_BLOB || value.aux != BLOB_CHAR || value.size != 3 || size < 2) return false;
  int32_t head[4], valueHead[4];
  std::memcpy(head, payload, sizeof head);
  std::memcpy(valueHead, valuePayload, sizeof valueHead);
  if (valueHead[0] != ELEM_UINT16 || valueHead[1] != 2 || valueHead[2] != 1 || valueHead[3] != 1) return false;
  if (head[0] != ELEM_UINT16 || head[1] != 2) return false;
  const int64_t numel = int64_t{head[2]} * head[3];
  if (size != 2 + (2 * numel + 7) / 8 || p > numel) return false;
  w->p = p;
  std::memcpy(&w->ch, valuePayload + 16, sizeof w->ch);
  w->append = p == numel;
  w->units = 0;
  if (w->append) {
    if (!LongerVector(head + 2, false, w->longer)) return false;
    w->units = static_cast<int32_t>(2 + (2 * (numel + 1) + 7) / 8) - size;
  }
  return true;
}
// Writes it into the payload, which has grown by w.units past its old
// `size` units.
inline void WriteChar(unsigned char* payload, int32_t size, const CharWrite& w) {
  if (w.units > 0) std::memset(payload + 8 * int64_t{size}, 0, 8 * size_t(w.units));
  if (w.append) std::memcpy(payload + 8, w.longer, sizeof w.longer);
  std::memcpy(payload + 16 + 2 * w.p, &w.ch, sizeof w.ch);
}

// The one element record of v, a 1x1 cell or a list of one element, whose
// payload is `valuePayload`: at *record, *units long. False for any other
// value.
inline bool SingleElementRecord(const ValueEntry& value, const unsigned char* valuePayload,
                                const unsigned char** record, int32_t* units) {
  if (!IsListFamily(value.flags) || (value.aux != LIST_PLAIN && value.aux != LIST_CELL)) return false;
  const unsigned char* r = valuePayload;
  const unsigned char* end = valuePayload + 8 * int64_t{value.size};
  if (value.aux == LIST_CELL) {
    int32_t valueDims[2];
    if (!ReadDims(valuePayload, value.size, 2, valueDims) || valueDims[0] != 1 || valueDims[1] != 1) return false;
    r = NextElementRecord(valuePayload);
  }
  if (r >= end || NextElementRecord(r) != end) return false;
  *record = r;
  *units = static_cast<int32_t>((end - r) / 8);
  return true;
}

// c(p + 1) = {v} on a cell array, v a 1x1 cell or a list of one element.
struct CellAppend {
  const unsigned char* record = nullptr;  // v's element record, appended
  int32_t units = 0;                      // its length
  int32_t longer[2] = {};                 // the cell array's shape then
};
// The cell array's payload of `size` units is `payload`; v is {value,
// valuePayload}. False unless p is just past the end of a row or of a
// column of more than one element.
inline bool PlanCellAppend(const unsigned char* payload, int32_t size, const ValueEntry& value,
                           const unsigned char* valuePayload, int64_t p, CellAppend* a) {
  const unsigned char* record = nullptr;
  int32_t units = 0;
  if (!SingleElementRecord(value, valuePayload, &record, &units)) return false;
  int32_t dims[2];
  if (!ReadDims(payload, size, 2, dims) || p != int64_t{dims[0]} * dims[1] || !LongerVector(dims, false, a->longer))
    return false;
  a->record = record;
  a->units = units;
  return true;
}

// c(R + 1, :) = v on a cell array of R rows and C columns (C at least 1),
// v a list of C elements or a 1-by-C cell: v's element records appended
// after the cell array's (rows lie end to end), its shape then R + 1 by C.
struct CellRowAppend {
  const unsigned char* records = nullptr;  // v's element records, end to end
  int32_t units = 0;                       // their length
  int32_t lastAt = 0;                      // the last record's offset among them, in units
  int32_t longer[2] = {};                  // the cell array's shape then
};
// The cell array's payload of `size` units is `payload`; `row` is the
// 0-based row assigned.
inline bool PlanCellRowAppend(const unsigned char* payload, int32_t size, const ValueEntry& value,
                              const unsigned char* valuePayload, int64_t row, CellRowAppend* a) {
  int32_t dims[2];
  if (!ReadDims(payload, size, 2, dims) || dims[1] < 1 || row != dims[0] || dims[0] >= INT32_MAX) return false;
  if (!IsListFamily(value.flags) || (value.aux != LIST_PLAIN && value.aux != LIST_CELL)) return false;
  const unsigned char* r = valuePayload;
  const unsigned char* const end = valuePayload + 8 * int64_t{value.size};
  if (value.aux == LIST_CELL) {
    int32_t valueDims[2];
    if (!ReadDims(valuePayload, value.size, 2, valueDims) || valueDims[0] != 1 || valueDims[1] != dims[1])
      return false;
    r = NextElementRecord(valuePayload);
  }
  a->records = r;
  int32_t count = 0;
  const unsigned char* next = r;
  while (next < end) {
    if (++count > dims[1]) return false;
    a->lastAt = static_cast<int32_t>((next - r) / 8);
    next = NextElementRecord(next);
  }
  if (count != dims[1] || next != end) return false;
  a->units = static_cast<int32_t>((end - r) / 8);
  a->longer[0] = dims[0] + 1;
  a->longer[1] = dims[1];
  return true;
}

}  // namespace oxe
