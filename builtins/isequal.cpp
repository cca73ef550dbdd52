// The identity tests same and unsame, and isequal. Both read their arguments
// where they lie and push only their answer: isequal walks the payloads of
// lists, cells and structures in place instead of copying elements out, so it
// never runs out of room half-way and never moves anything it compares.
#include <cstdint>
#include <cstring>

#include "builtins/relational.h"
#include "engine/indexing/array_view.h"
#include "engine/code/builtin_table.h"
#include "engine/context.h"
#include "engine/arguments/conversions.h"
#include "engine/values/lists.h"
#include "engine/values/push.h"
#include "engine/values/stack_ops.h"
#include "engine/status.h"
#include "engine/values/values.h"
#include "engine/arguments/builtin_support.h"

namespace oxe {
namespace {

// Lists may nest deeper than any sensible value; beyond this the comparison
// gives up with 109 rather than exhaust the machine's own stack.
constexpr int kMaxNesting = 4096;

// A value as its entry words and payload, on the stack or inside a list.
struct View {
  int32_t flags;
  int32_t size;
  int32_t aux;
  const unsigned char* payload;
};

View ViewAtDepth(InterpContext* ctx, int depth) {
  const ValueEntry* e = EntryAtDepth(ctx, depth);
  return {e->flags, e->size, e->aux, static_cast<const unsigned char*>(PayloadAtDepth(ctx, depth))};
}

View ViewOfRecord(const unsigned char* record) {
  const ListElementHeader h = ReadElementHeader(record);
  return {h.flags, h.size, h.aux, record + 8 * kElementHeaderUnits};
}

// --- Arrays -----------------------------------------------------------------------

// A numeric, character or logical array, where it lies. False for every
// other kind, and for a payload that does not hold what its entry or header
// says (a plain matrix whose size is not its shape's, a negative dimension).
bool ReadArray(const View& v, ArrayView* a) {
  if (DescribeArray(v.flags, v.size, v.aux, const_cast<unsigned char*>(v.payload), a) != kOk)
    return false;
  if (a->kind == 0) {
    const int64_t planes = a->im ? 2 : 1;
    if (v.aux < 0 || a->numel * planes != (v.aux > 0 ? v.size : 0)) return false;
  }
  for (int i = 0; i < a->nd; ++i)
    if (a->dims[i] < 0) return false;
  return true;
}

// The element code of a view without its complex bit.
int32_t RealCode(const ArrayView& a) {
  if (a.code == ELEM_DOUBLE_COMPLEX) return ELEM_DOUBLE;
  if (a.code == ELEM_SINGLE_COMPLEX) return ELEM_SINGLE;
  return a.code;
}

// Element k of a plane as a double, or rounded to single when the comparison
// is in the single class; `code` is the view's RealCode.
double ElementValue(const ArrayView& a, int32_t code, const unsigned char* plane, int64_t k,
                    bool single) {
  if (code == ELEM_DOUBLE) {
    double x;
    std::memcpy(&x, plane + 8 * k, 8);
    return x;
  }
  if (code == ELEM_SINGLE) {
    float x;
    std::memcpy(&x, plane + 4 * k, 4);
    return x;
  }
  const int64_t v = LoadIntegerElement(plane + a.width * k, a.width, a.isUnsigned);
  if (a.isUnsigned && a.width == 8) {
    const uint64_t u = static_cast<uint64_t>(v);
    return single ? double(static_cast<float>(u)) : double(u);
  }
  return single ? double(static_cast<float>(v)) : double(v);
}

// Equal shapes and equal values in the common class of the two.
bool ArraysEqual(const ArrayView& a, const ArrayView& b) {
  if (a.nd != b.nd || std::memcmp(a.dims, b.dims, 4 * size_t(a.nd)) != 0) return false;
  const int32_t common = CommonElementCode(a.code, b.code);
  if (common == ELEM_DOUBLE || common == ELEM_SINGLE) {
    const bool single = common == ELEM_SINGLE;
    const int32_t ac = RealCode(a), bc = RealCode(b);
    for (int64_t k = 0; k < a.numel; ++k) {
      // NaN equals nothing, not even NaN.
      if (!(ElementValue(a, ac, a.re, k, single) == ElementValue(b, bc, b.re, k, single)))
        return false;
      const double ai = a.im ? ElementValue(a, ac, a.im, k, single) : 0.0;
      const double bi = b.im ? ElementValue(b, bc, b.im, k, single) : 0.0;
      if (!(ai == bi)) return false;
    }
    return true;
  }
  const int width = common & 0x7F;
  const bool isUnsigned = (common & 128) != 0;
  for (int64_t k = 0; k < a.numel; ++k) {
    const int64_t x = LoadIntegerElement(a.re + a.width * k, a.width, a.isUnsigned);
    const int64_t y = LoadIntegerElement(b.re + b.width * k, b.width, b.isUnsigned);
    if (WrapToIntegerClass(x, width, isUnsigned) != WrapToIntegerClass(y, width, isUnsigned))
      return false;
  }
  return true;
}

// --- Lists, cells and structures --------------------------------------------------------

bool IsStructKind(const View& v) {
  return IsListFamily(v.flags) && (v.aux == LIST_STRUCT || v.aux == LIST_STRUCT_ARRAY);
}

int Compare(const View& a, const View& b, int nesting, bool* equal);

// The shape of a list-family value, from its own entry and payload.
bool ReadShape(const View& v, char letter, ListShape* shape) {
  const ValueEntry entry = {v.flags, v.size, v.aux};
  return DecodeListShape(&entry, v.payload, letter, shape) == kOk;
}

bool SameDims(const ListShape& a, const ListShape& b) {
  const int count = a.ndims < 2 ? 2 : a.ndims;
  return a.ndims == b.ndims && std::memcmp(a.dims, b.dims, 4 * size_t(count)) == 0;
}

// Structures and structure arrays: equal dimensions and field counts, then
// element by element each field of a found by name among b's.
int CompareStructs(const View& a, const View& b, int nesting, bool* equal) {
  *equal = false;
  ListShape sa, sb;
  if (!ReadShape(a, 's', &sa) || !ReadShape(b, 's', &sb)) return kOk;
  if (sa.fieldCount != sb.fieldCount || sa.numel != sb.numel) return kOk;
  // A single structure is 1x1 like a structure array of one element.
  const bool aArray = a.aux == LIST_STRUCT_ARRAY, bArray = b.aux == LIST_STRUCT_ARRAY;
  if ((aArray || bArray) && !(sa.numel == 1 && sb.numel == 1) && !SameDims(sa, sb)) return kOk;
  const int fields = sa.fieldCount;
  const unsigned char* groupA = sa.first;
  const unsigned char* groupB = sb.first;
  for (int element = 0; element < sa.numel && fields > 0; ++element) {
    const unsigned char* endB = groupB;
    for (int f = 0; f < fields; ++f) endB = NextElementRecord(endB);
    const unsigned char* field = groupA;
    for (int f = 0; f < fields; ++f, field = NextElementRecord(field)) {
      const int32_t name = ReadElementHeader(field).name;
      const unsigned char* match = nullptr;
      for (const unsigned char* r = groupB; r < endB; r = NextElementRecord(r))
        if (ReadElementHeader(r).name == name) {
          match = r;
          break;
        }
      if (match == nullptr) return kOk;
      bool same = false;
      if (const int status = Compare(ViewOfRecord(field), ViewOfRecord(match), nesting + 1, &same))
        return status;
      if (!same) return kOk;
    }
    groupA = field;
    groupB = endB;
  }
  *equal = true;
  return kOk;
}

// Lists, cell arrays (and objects nested in them): the same kind, the same
// shape, and equal elements in order.
int CompareLists(const View& a, const View& b, int nesting, bool* equal) {
  *equal = false;
  if (!IsListFamily(b.flags) || a.aux != b.aux) return kOk;
  const unsigned char* ra = a.payload;
  const unsigned char* rb = b.payload;
  const unsigned char* endA = a.payload + 8 * int64_t{a.size};
  const unsigned char* endB = b.payload + 8 * int64_t{b.size};
  if (a.aux == LIST_CELL) {
    ListShape sa, sb;
    if (!ReadShape(a, 'c', &sa) || !ReadShape(b, 'c', &sb)) return kOk;
    if (!SameDims(sa, sb) || sa.records != sb.records) return kOk;
    ra = sa.first;
    rb = sb.first;
  }
  for (; ra < endA && rb < endB; ra = NextElementRecord(ra), rb = NextElementRecord(rb)) {
    // Records of objects carry field names.
    if (ReadElementHeader(ra).name != ReadElementHeader(rb).name) return kOk;
    bool same = false;
    if (const int status = Compare(ViewOfRecord(ra), ViewOfRecord(rb), nesting + 1, &same))
      return status;
    if (!same) return kOk;
  }
  *equal = ra >= endA && rb >= endB;
  return kOk;
}

// The pair rule, led by a (the later argument).
int Compare(const View& a, const View& b, int nesting, bool* equal) {
  *equal = false;
  if (nesting > kMaxNesting) return kObjectTooLarge;
  if (IsStructKind(a)) {
    if (!IsStructKind(b)) return kOk;
    return CompareStructs(a, b, nesting, equal);
  }
  if (IsListFamily(a.flags)) return CompareLists(a, b, nesting, equal);
  // A list-family value is unequal to anything else, in either order.
  if (IsListFamily(b.flags)) return kOk;
  ArrayView x, y;
  if (!ReadArray(a, &x) || !ReadArray(b, &y)) return kWrongType;
  *equal = ArraysEqual(x, y);
  return kOk;
}

}  // namespace

int SameBuiltin(InterpContext* ctx, BuiltinCall call) {
  int negate = call.selector;
  const ValueEntry a = *EntryAtDepth(ctx, 0), b = *EntryAtDepth(ctx, 1);
  bool same = a.flags == b.flags && a.size == b.size && a.aux == b.aux;
  if (same)
    same = std::memcmp(PayloadAtDepth(ctx, 0), PayloadAtDepth(ctx, 1), 8 * size_t(a.size)) == 0;
  return ReplaceArgs(ctx, 2, PushLogicalScalar(ctx, same != (negate != 0)));
}

int IsequalBuiltin(InterpContext* ctx, BuiltinCall call) {
  int nargin = call.nargin;
  if (nargin < 1) return kIllegal;
  if (const int status = CheckArgSignature(ctx, nargin, nullptr)) return status;
  bool equal = true;
  for (int depth = 0; depth + 1 < nargin && equal; ++depth)
    if (const int status =
            Compare(ViewAtDepth(ctx, depth), ViewAtDepth(ctx, depth + 1), 0, &equal))
      return status;
  return ReplaceArgs(ctx, nargin, PushLogicalScalar(ctx, equal));
}

}  // namespace oxe
