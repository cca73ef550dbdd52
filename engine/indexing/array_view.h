// One numeric, character or logical array where it lies (on the stack, in a
// list record or in a variable's heap cell): its element code, shape and
// planes, and its elements read as doubles whatever their class.
//
// The view holds addresses into the block: read it again after anything that
// pushes, pops or moves values.
#pragma once

#include <cstdint>

#include "engine/values/values.h"

namespace oxe {

struct ArrayView {
  int32_t code = 0;  // element code of a typed array; 64/65 for double, 66/67 single
  int kind = 0;      // blob kind of the value (5, 6, 7), 0 for a plain matrix
  int nd = 0;
  int32_t dims[kMaxDims] = {};
  int64_t numel = 0;
  int width = 0;  // bytes per element of one plane
  bool isUnsigned = false;
  unsigned char* re = nullptr;
  unsigned char* im = nullptr;  // null for a real array
};

// Fills a view from a value's entry words and payload; 35 when the value is
// no numeric, character or logical array, or its payload does not hold what
// its entry and header say.
int DescribeArray(int32_t flags, int32_t size, int32_t aux, unsigned char* payload,
                  ArrayView* view);

inline bool IsDoubleView(const ArrayView& v) {
  return v.code == ELEM_DOUBLE || v.code == ELEM_DOUBLE_COMPLEX;
}
inline bool IsSingleView(const ArrayView& v) {
  return v.code == ELEM_SINGLE || v.code == ELEM_SINGLE_COMPLEX;
}

// Element k of the real plane, and of the imaginary plane (0 for a real
// array), as a double: double and single elements as they are, integer,
// character and logical elements by their value.
double ElementAsDouble(const ArrayView& v, int64_t k);
double ImaginaryAsDouble(const ArrayView& v, int64_t k);

}  // namespace oxe
