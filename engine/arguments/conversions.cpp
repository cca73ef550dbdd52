// Class conversions in place and the common class of numeric arguments.
//
// Conversions that keep or shrink the element width, and widenings that the
// data stack has room for, work inside the value's own payload: the value is
// rolled to the top, where it can grow, converted from its last element back
// to its first (so that no element is overwritten before it is read), and
// rolled back. Double to single, integer to integer of another width, double
// to integer and the logical conversion of wider elements push the new value,
// delete the old one and move the new one to its depth.
#include "engine/arguments/conversions.h"

#include <cmath>
#include <cstring>

#include "engine/arguments/args.h"
#include "engine/arguments/builtin_support.h"
#include "engine/context.h"
#include "base/convert.h"
#include "engine/values/push.h"
#include "engine/values/stack_ops.h"
#include "engine/status.h"
#include "engine/values/values.h"

namespace oxe {
namespace {


int PlanesOf(int32_t code) { return IsComplexElementCode(code) ? 2 : 1; }

// Moves the new value on top into the place of the old one at `depth` (now
// at depth + 1), deleting the old one.
void ReplaceWithTop(InterpContext* ctx, int depth) {
  DeleteValues(ctx, depth + 1, 1);
  RollValues(ctx, depth + 1, depth);
}

// Brings the value at `depth` to the top and back again.
void RollToTop(InterpContext* ctx, int depth) { RollValues(ctx, depth + 1, 1); }
void RollBack(InterpContext* ctx, int depth) { RollValues(ctx, depth + 1, depth); }

double FloatAt(const unsigned char* p) {
  float f;
  std::memcpy(&f, p, sizeof f);
  return f;
}

// --- To double or single -----------------------------------------------------------

// Converts the value on top (read into `a`) to double or single inside its own
// payload, which may grow by up to numel units; the caller checked the room.
// A double result of two dimensions becomes a plain matrix.
void WidenTopInPlace(InterpContext* ctx, const ArrayView& a, bool toSingle) {
  ValueEntry* entry = EntryAtDepth(ctx, 0);
  auto* payload = static_cast<unsigned char*>(PayloadAtDepth(ctx, 0));
  const int headerUnits = TypedHeaderUnits(a.nd);
  unsigned char* base = payload + 8 * headerUnits;  // == a.re
  const bool complex = IsComplexElementCode(a.code);
  const int64_t count = int64_t{a.numel} * PlanesOf(a.code);
  const int targetWidth = toSingle ? 4 : 8;

  if (IsSingleCode(a.code)) {
    // Single to double: from the last element back, each one lands at or
    // after the place it was read from.
    for (int64_t k = count - 1; k >= 0; --k) {
      const double v = FloatAt(base + 4 * k);
      std::memcpy(base + 8 * k, &v, 8);
    }
  } else {
    const int width = a.code & 0x7F;
    const bool isUnsigned = (a.code & 128) != 0;
    auto convert = [&](int64_t k) {
      const int64_t v = LoadIntegerElement(base + width * k, width, isUnsigned);
      // An unsigned 64-bit element is taken as its unsigned value.
      const double d = isUnsigned && width == 8 ? double(static_cast<uint64_t>(v)) : double(v);
      if (toSingle) {
        const float f = isUnsigned && width == 8 ? float(static_cast<uint64_t>(v)) : float(v);
        std::memcpy(base + 4 * k, &f, 4);
      } else {
        std::memcpy(base + 8 * k, &d, 8);
      }
    };
    if (width > targetWidth) {
      for (int64_t k = 0; k < count; ++k) convert(k);  // shrinking: front to back
    } else {
      for (int64_t k = count - 1; k >= 0; --k) convert(k);
    }
  }

  const int64_t elementBytes = count * targetWidth;
  int64_t newUnits = 0;
  if (!toSingle && a.nd == 2) {
    // A plain matrix: the header goes, the elements move down over it.
    std::memmove(payload, base, static_cast<size_t>(elementBytes));
    newUnits = count;
    entry->flags = complex && a.dims[0] > 0 ? VAL_COMPLEX : VAL_REAL;
    entry->aux = a.numel > 0 ? a.dims[1] : 0;
  } else {
    const int32_t code = toSingle ? (complex ? ELEM_SINGLE_COMPLEX : ELEM_SINGLE)
                                  : (complex ? ELEM_DOUBLE_COMPLEX : ELEM_DOUBLE);
    std::memcpy(payload, &code, sizeof code);
    newUnits = headerUnits + (elementBytes + 7) / 8;
    std::memset(base + elementBytes, 0,
                static_cast<size_t>(8 * (newUnits - headerUnits) - elementBytes));
    entry->flags = VAL_BLOB;
    entry->aux = BLOB_ARRAY;
  }
  ctx->dataUsed += static_cast<int32_t>(newUnits - entry->size);
  entry->size = static_cast<int32_t>(newUnits);
}

// Double to single: a new array of rounded elements.
int DoubleToSingle(InterpContext* ctx, int depth, const ArrayView& a) {
  const bool complex = a.code == ELEM_DOUBLE_COMPLEX;
  float *re = nullptr, *im = nullptr;
  if (const int status =
          PushSingleArray(ctx, a.nd, a.dims, &re, complex ? &im : nullptr))
    return status;
  const auto* source = reinterpret_cast<const double*>(a.re);
  for (int k = 0; k < a.numel; ++k) re[k] = static_cast<float>(source[k]);
  if (im)
    for (int k = 0; k < a.numel; ++k) im[k] = static_cast<float>(source[a.numel + k]);
  ReplaceWithTop(ctx, depth);
  return kOk;
}

int ConvertOneToFloat(InterpContext* ctx, int depth, bool toSingle, bool* changed) {
  ArrayView a;
  if (ReadArrayArg(ctx, depth, &a) != kOk) return kWrongType;
  if (IsDoubleCode(a.code)) {
    if (!toSingle) return kOk;
    if (const int status = DoubleToSingle(ctx, depth, a)) return status;
    *changed = true;
    return kOk;
  }
  if (IsSingleCode(a.code) && toSingle) return kOk;
  if (int64_t{ctx->dataCapacity} - ctx->dataUsed < a.numel) return LackOfDataRoom(ctx, a.numel);
  RollToTop(ctx, depth);
  ReadArrayArg(ctx, 0, &a);
  WidenTopInPlace(ctx, a, toSingle);
  RollBack(ctx, depth);
  *changed = true;
  return kOk;
}

// --- To an integer class -----------------------------------------------------------------

// The range of an integer class as [low, limit): both bounds are powers of
// two (or 0), exact in double and single even for the 64-bit classes, whose
// largest values are not.
void IntegerRange(int width, bool isUnsigned, double* low, double* limit) {
  const double span = std::ldexp(1.0, 8 * width);  // 2^(8 width)
  *low = isUnsigned ? 0.0 : -span / 2;
  *limit = isUnsigned ? span : span / 2;
}

// v is an element of the source class, extended to 64 bits by its signedness.
bool InIntegerRange(int64_t v, bool sourceUnsigned, int width, bool isUnsigned) {
  // An unsigned 64-bit element of 2^63 or more fits only its own class.
  if (sourceUnsigned && v < 0) return width == 8 && isUnsigned;
  if (width == 8) return isUnsigned ? v >= 0 : true;
  const int64_t span = int64_t{1} << (8 * width);
  return isUnsigned ? v >= 0 && v < span : v >= -span / 2 && v < span / 2;
}

// Refusals of a checked conversion of a double or single array: 102 for an
// element that is not an integer (a NaN passes this test), 103 for one outside
// the class (a NaN fails it).
int CheckFloatElements(const ArrayView& a, int width, bool isUnsigned) {
  double low = 0, limit = 0;
  IntegerRange(width, isUnsigned, &low, &limit);
  const bool single = IsSingleCode(a.code);
  for (int k = 0; k < a.numel; ++k) {
    const double x = single ? FloatAt(a.re + 4 * k)
                            : reinterpret_cast<const double*>(a.re)[k];
    if (x < std::floor(x) || x > std::floor(x)) return kNonIntArg;
    if (!(x >= low && x < limit)) return kOutOfRangeArg;
  }
  return kOk;
}

int FloatToInteger(InterpContext* ctx, int depth, const ArrayView& a, int width,
                   bool isUnsigned, bool checked) {
  if (checked)
    if (const int status = CheckFloatElements(a, width, isUnsigned)) return status;
  void* elements = nullptr;
  if (const int status = PushIntegerArray(ctx, a.nd, a.dims, width, isUnsigned, &elements))
    return status;
  auto* out = static_cast<unsigned char*>(elements);
  const bool single = IsSingleCode(a.code);
  for (int k = 0; k < a.numel; ++k) {
    const double x = single ? FloatAt(a.re + 4 * k)
                            : reinterpret_cast<const double*>(a.re)[k];
    StoreIntegerElement(out + width * k, width, DoubleToIntegerClass(x, width, isUnsigned));
  }
  ReplaceWithTop(ctx, depth);
  return kOk;
}

int IntegerToInteger(InterpContext* ctx, int depth, const ArrayView& a, int width,
                     bool isUnsigned, bool checked) {
  const int sourceWidth = a.code & 0x7F;
  const bool sourceUnsigned = (a.code & 128) != 0;
  if (checked)
    for (int k = 0; k < a.numel; ++k)
      if (!InIntegerRange(LoadIntegerElement(a.re + sourceWidth * k, sourceWidth,
                                             sourceUnsigned),
                          sourceUnsigned, width, isUnsigned))
        return kOutOfRangeArg;
  const int32_t code = width | (isUnsigned ? 128 : 0);
  if (sourceWidth == width) {
    // Same width: the bits stay, only the label changes.
    ValueEntry* entry = EntryAtDepth(ctx, depth);
    entry->aux = BLOB_ARRAY;
    std::memcpy(PayloadAtDepth(ctx, depth), &code, sizeof code);
    return kOk;
  }
  void* elements = nullptr;
  if (const int status = PushIntegerArray(ctx, a.nd, a.dims, width, isUnsigned, &elements))
    return status;
  auto* out = static_cast<unsigned char*>(elements);
  for (int k = 0; k < a.numel; ++k)
    StoreIntegerElement(out + width * k, width,
                        LoadIntegerElement(a.re + sourceWidth * k, sourceWidth,
                                           sourceUnsigned));
  ReplaceWithTop(ctx, depth);
  return kOk;
}

}  // namespace

int ConvertArgToFloat(InterpContext* ctx, int depth, bool toSingle, uint8_t* changed) {
  bool any = false;
  int status = kOk;
  if (depth >= 0) {
    status = ConvertOneToFloat(ctx, depth, toSingle, &any);
  } else {
    // The top n arguments, the deepest first.
    for (int d = -depth - 1; d >= 0 && status == kOk; --d)
      status = ConvertOneToFloat(ctx, d, toSingle, &any);
  }
  if (changed) *changed = any ? 1 : 0;
  return status;
}

int ConvertArgToInteger(InterpContext* ctx, int depth, int elementSize, bool isUnsigned,
                        bool checked) {
  if (elementSize != 1 && elementSize != 2 && elementSize != 4 && elementSize != 8)
    return kWrongType;
  ArrayView a;
  if (ReadArrayArg(ctx, depth, &a) != kOk) return kWrongType;
  if (IsDoubleCode(a.code) || IsSingleCode(a.code))
    return FloatToInteger(ctx, depth, a, elementSize, isUnsigned, checked);
  return IntegerToInteger(ctx, depth, a, elementSize, isUnsigned, checked);
}

int ConvertArgToLogical(InterpContext* ctx, int depth) {
  ArrayView a;
  if (ReadArrayArg(ctx, depth, &a) != kOk || IsSingleCode(a.code)) return kWrongType;
  const int width = a.code & 0x7F;
  if (!IsDoubleCode(a.code) && width == 1) {
    // One-byte elements: relabelled in place, every nonzero byte set to 1.
    for (int k = 0; k < a.numel; ++k) a.re[k] = a.re[k] != 0 ? 1 : 0;
    ValueEntry* entry = EntryAtDepth(ctx, depth);
    entry->aux = BLOB_LOGICAL;
    const int32_t code = ELEM_UINT8;
    std::memcpy(PayloadAtDepth(ctx, depth), &code, sizeof code);
    return kOk;
  }
  uint8_t* out = nullptr;
  if (const int status = PushLogicalArray(ctx, a.nd, a.dims, &out)) return status;
  if (IsDoubleCode(a.code)) {
    // A NaN part counts as zero.
    const auto* x = reinterpret_cast<const double*>(a.re);
    const bool complex = a.code == ELEM_DOUBLE_COMPLEX;
    auto nonzero = [](double v) { return v == v && v != 0; };
    for (int k = 0; k < a.numel; ++k)
      out[k] = nonzero(x[k]) || (complex && nonzero(x[a.numel + k])) ? 1 : 0;
  } else {
    for (int k = 0; k < a.numel; ++k)
      out[k] = LoadIntegerElement(a.re + width * k, width, true) != 0 ? 1 : 0;
  }
  ReplaceWithTop(ctx, depth);
  return kOk;
}

// --- The common class ----------------------------------------------------------------------

namespace {

// Double weighs 28, single 24, an integer class its width in bytes.
int ClassWeight(int32_t code) {
  if (IsDoubleCode(code)) return 28;
  if (IsSingleCode(code)) return 24;
  return code & 0x7F;
}

}  // namespace

int32_t CommonElementCode(int32_t a, int32_t b) {
  const int wa = ClassWeight(a), wb = ClassWeight(b);
  const int w = wa > wb ? wa : wb;
  if (w == 28) return ELEM_DOUBLE;
  if (w == 24) return ELEM_SINGLE;
  const bool isUnsigned = (wa == w && (a & 128)) || (wb == w && (b & 128));
  return w | (isUnsigned ? 128 : 0);
}

int ConvertArgsToCommonType(InterpContext* ctx, int n) {
  if (n <= 0) return kOk;
  int32_t common = 0;
  for (int depth = 0; depth < n; ++depth) {
    ArrayView a;
    if (ReadArrayArg(ctx, depth, &a) != kOk) return kWrongType;
    common = CommonElementCode(depth == 0 ? a.code : common, a.code);
  }
  if (common == ELEM_DOUBLE || common == ELEM_SINGLE)
    return ConvertArgToFloat(ctx, -n, common == ELEM_SINGLE, nullptr);
  for (int depth = n - 1; depth >= 0; --depth)
    if (const int status = ConvertArgToInteger(ctx, depth, common & 0x7F, (common & 128) != 0,
                                               false))
      return status;
  return kOk;
}

}  // namespace oxe
