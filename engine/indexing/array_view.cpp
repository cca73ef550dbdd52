// Describing an array value from its entry and payload, and reading its
// elements as doubles.
#include "engine/indexing/array_view.h"

#include <algorithm>
#include <cstring>

#include "engine/arguments/conversions.h"
#include "engine/status.h"

namespace oxe {

// Fills the view with pointers into the payload, copying no elements, so it holds only while the
// payload stays in place. After kWrongVarType the view may be partly filled.
int DescribeArray(int32_t flags, int32_t size, int32_t aux, unsigned char* payload,
                  ArrayView* view) {
  *view = ArrayView{};
  if (IsPlainNumeric(flags)) {
    const bool complex = IsComplexFlag(flags);
    const int64_t plane = complex ? size / 2 : size;
    view->code = complex ? ELEM_DOUBLE_COMPLEX : ELEM_DOUBLE;
    view->nd = 2;
    // For plain numerics aux is the column count and rows are derived: a complex value of size 12
    // with aux 3 has planes of 6 units, hence 2 by 3. Zero aux gives 0 by 0 instead of a division
    // by zero.
    view->dims[0] = aux > 0 ? static_cast<int32_t>(plane / aux) : 0;
    view->dims[1] = aux > 0 ? aux : 0;
    view->numel = int64_t{view->dims[0]} * view->dims[1];
    view->width = 8;
    view->re = payload;
    view->im = complex ? payload + 8 * plane : nullptr;
    return kOk;
  }
  if (!IsBlob(flags) || (aux != BLOB_ARRAY && aux != BLOB_CHAR && aux != BLOB_LOGICAL) ||
      size < 1)
    return kWrongVarType;
  int32_t head[2];
  std::memcpy(head, payload, sizeof head);
  const int nd = head[1];
  // Checked before the dims are copied, because nd decides how many bytes that copy reads and
  // writes.
  if (nd < 2 || nd > kMaxDims || TypedHeaderUnits(nd) > size) return kWrongVarType;
  const int32_t code = head[0];
  const int width = ElementWidth(code);
  if (width == 0) return kWrongVarType;
  view->code = code;
  view->kind = aux;
  view->nd = nd;
  std::memcpy(view->dims, payload + 8, sizeof(int32_t) * nd);
  int64_t numel = 1;
  for (int k = 0; k < nd; ++k) numel *= std::max(view->dims[k], 0);
  const bool complex = IsComplexElementCode(code);
  // Compared in bytes, as elements may end inside a unit: a 1 by 5 array of 2-byte elements needs
  // 16 + 10 = 26 bytes, so size 4 passes and 3 fails.
  if (numel > kMaxFloatElements ||
      8 * int64_t{TypedHeaderUnits(nd)} + numel * width * (complex ? 2 : 1) > 8 * int64_t{size})
    return kWrongVarType;
  view->numel = numel;
  view->width = width;
  view->isUnsigned = (code & 0x80) != 0;
  view->re = payload + 8 * TypedHeaderUnits(nd);
  // The imaginary plane starts right after the last real element, without padding.
  view->im = complex ? view->re + numel * width : nullptr;
  return kOk;
}

namespace {

double ElementOfPlane(const ArrayView& v, const unsigned char* plane, int64_t k) {
  const unsigned char* at = plane + k * v.width;
  if (IsDoubleView(v)) {
    double x;
    std::memcpy(&x, at, 8);
    return x;
  }
  if (IsSingleView(v)) {
    float x;
    std::memcpy(&x, at, 4);
    return x;
  }
  const int64_t n = LoadIntegerElement(at, v.width, v.isUnsigned);
  // Going through uint64_t keeps 8-byte unsigned values with the top bit set from turning
  // negative.
  return v.isUnsigned ? static_cast<double>(static_cast<uint64_t>(n)) : static_cast<double>(n);
}

}  // namespace

double ElementAsDouble(const ArrayView& v, int64_t k) { return ElementOfPlane(v, v.re, k); }

double ImaginaryAsDouble(const ArrayView& v, int64_t k) {
  return v.im ? ElementOfPlane(v, v.im, k) : 0.0;
}

}  // namespace oxe
