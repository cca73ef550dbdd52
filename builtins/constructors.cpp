// Arrays made from sizes, the numeric constants, eps, complex, imag, magic
// squares and integer literals. Arguments are read where they lie and
// removed only once the result is pushed, so that a refusal (a push without
// room included) leaves them as they were.
#include "builtins/constructors.h"

#include <cmath>
#include <cstdint>
#include <cstring>

#include "engine/arguments/args.h"
#include "engine/arguments/builtin_support.h"
#include "engine/code/builtin_table.h"
#include "engine/context.h"
#include "engine/arguments/conversions.h"
#include "engine/values/lists.h"
#include "engine/values/push.h"
#include "engine/values/stack_ops.h"
#include "engine/status.h"
#include "engine/values/values.h"
#include "linalg/magic.h"

namespace oxe {
namespace {

// Applies to a lone scalar size n, which means n by n. At the limit the product is 16383 * 16383 =
// 268402689, below kMaxElements, so that path can return without the product check.
constexpr double kMaxScalarSize = 16383;
constexpr double kMaxElements = 2147483647.0;

// --- The class of the result --------------------------------------------------------

enum class Kind { kDouble, kSingle, kInteger, kLogical, kCell };

// elementSize and isUnsigned matter only for kInteger; the other kinds ignore them. That is why
// the cell builtin can set the kind alone and leave 8 bytes standing.
struct ConstructorResultClass {
  Kind kind = Kind::kDouble;
  int elementSize = 8;
  bool isUnsigned = false;
};

// Class names that zeros, ones and eye accept, compared exactly.
struct ConstructorClassName {
  const char* name;
  ConstructorResultClass cls;
};
constexpr ConstructorClassName kClassNames[] = {
    {"int8", {Kind::kInteger, 1, false}},   {"int16", {Kind::kInteger, 2, false}},
    {"int32", {Kind::kInteger, 4, false}},  {"uint8", {Kind::kInteger, 1, true}},
    {"uint16", {Kind::kInteger, 2, true}},  {"uint32", {Kind::kInteger, 4, true}},
    {"int64", {Kind::kInteger, 8, false}},  {"uint64", {Kind::kInteger, 8, true}},
    {"double", {Kind::kDouble, 8, false}},  {"single", {Kind::kSingle, 4, false}},
};

// Whether the string argument at `depth` reads exactly `name`.
bool StringArgIs(InterpContext* ctx, int depth, const char* name) {
  uint16_t* chars = nullptr;
  int length = 0;
  // An argument that cannot be read as a string counts as a mismatch, so callers end up with
  // kUnknownOption rather than the reader's own status.
  if (GetStringArg(ctx, depth, &chars, &length) != kOk) return false;
  const int expected = static_cast<int>(std::strlen(name));
  // The lengths must agree before any character is compared: this keeps the loop inside both
  // strings and stops a name that merely begins alike from matching.
  if (length != expected) return false;
  for (int i = 0; i < length; ++i)
    if (chars[i] != static_cast<unsigned char>(name[i])) return false;
  return true;
}

// 108 for a name outside the table.
int LookUpClassName(InterpContext* ctx, int depth, ConstructorResultClass* cls) {
  // *cls is written only on a match, so after a refusal the caller's class is unchanged.
  for (const ConstructorClassName& c : kClassNames) {
    if (StringArgIs(ctx, depth, c.name)) {
      *cls = c.cls;
      return kOk;
    }
  }
  return kUnknownOption;
}

// "single" or "double" (108 otherwise): the class option of the constants.
int ReadFloatClass(InterpContext* ctx, int depth, bool* single) {
  if (StringArgIs(ctx, depth, "double")) *single = false;
  else if (StringArgIs(ctx, depth, "single")) *single = true;
  else return kUnknownOption;
  return kOk;
}

// --- Sizes --------------------------------------------------------------------------

// A vector element as a dimension: truncated to 32 bits; NaN and values
// beyond 2147483647 count as not positive.
int32_t VectorDimension(double x) {
  // The negated test is also true for NaN. Both bounds are tested before the cast because
  // converting an out-of-range double to an integer is undefined. 2.9 gives 2, while 0.5 gives 0.
  if (!(x >= 1) || x > kMaxElements) return 0;
  return static_cast<int32_t>(x);
}

}  // namespace

// Expects a freshly made Sizes, whose defaults stand when there are no arguments or one empty one.
// `offset` is the depth of the last size argument. Once emptyAtOnce is set, dims may be only
// partly written, so callers must test that flag before using them.
int ReadSizeArguments(InterpContext* ctx, int offset, int count, Sizes* s) {
  if (count == 0) return kOk;
  if (count == 1) {
    int rows = 0, columns = 0;
    double* re = nullptr;
    if (const int status = GetRealMatrixArg(ctx, offset, &rows, &columns, &re, nullptr))
      return status;
    const int numel = rows * columns;
    if (numel == 1) {
      const double x = re[0];
      if (x > kMaxScalarSize) return kObjectTooLarge;
      // Zero, negative numbers and NaN end here. A fraction such as 0.5 passes and is truncated to
      // 0 below, which stores 0-by-0 without setting emptyAtOnce.
      if (!(x > 0)) {
        s->emptyAtOnce = true;
        return kOk;
      }
      s->dims[0] = s->dims[1] = static_cast<int32_t>(x);
      return kOk;
    }
    if (numel > kMaxDims) return kObjectTooLarge;
    if (numel == 0) return kOk;  // no dimension: 1-by-1
    s->ndims = numel;
    for (int i = 0; i < numel; ++i) {
      s->dims[i] = VectorDimension(re[i]);
      // The first element that is not positive settles the result and the rest go unread: [2 0 3]
      // means an empty result at once, not 2-by-0-by-3.
      if (s->dims[i] == 0) {
        s->emptyAtOnce = true;
        return kOk;
      }
    }
  } else {
    if (count > kMaxDims) return kObjectTooLarge;
    s->ndims = count;
    // From the last argument to the first, as they would be popped.
    for (int k = 0; k < count; ++k) {
      double pair[2];
      // Depth grows toward the first argument, so dims is filled from its end: for sizes 2, 3 the
      // first pass stores 3 in dims[1] and the second stores 2 in dims[0].
      if (const int status = GetComplexScalarArg(ctx, offset + k, pair)) return status;
      if (pair[1] != 0) return kWrongType;
      const double x = pair[0];
      // Returning here leaves the arguments further left unread, so a complex size before a zero
      // one is not refused.
      if (!(x > 0)) {
        s->emptyAtOnce = true;
        return kOk;
      }
      // Clamping keeps the cast in range, and the product check still sees a huge value: sizes 3e9
      // and 2 give 4294967294 and are refused. Unlike in a vector, 0.5 becomes a dimension of 0
      // here without emptyAtOnce, so 0.5, 3 makes 0-by-3.
      s->dims[count - 1 - k] = x >= kMaxElements ? INT32_MAX : static_cast<int32_t>(x);
    }
  }
  // Multiplied as doubles because a product of several 32-bit dimensions can exceed 64-bit
  // integers. 50000 by 50000 gives 2500000000 and is refused.
  double product = 1;
  for (int i = 0; i < s->ndims; ++i) product *= s->dims[i];
  if (product > kMaxElements) return kObjectTooLarge;
  return kOk;
}

namespace {

// Needs dims that were filled completely, so it must not be called for sizes with emptyAtOnce set.
int64_t ElementCount(const Sizes& s) {
  int64_t numel = 1;
  for (int i = 0; i < s.ndims; ++i) numel *= s.dims[i];
  return numel;
}

// Pushes an array of the class with the sizes' dimensions; *elements is its
// first element (null when empty).
int PushSized(InterpContext* ctx, const ConstructorResultClass& cls, const Sizes& s, void** elements) {
  *elements = nullptr;
  switch (cls.kind) {
    case Kind::kDouble: {
      double* re = nullptr;
      const int status = PushDoubleArray(ctx, s.ndims, s.dims, &re, nullptr);
      *elements = re;
      return status;
    }
    case Kind::kSingle: {
      float* re = nullptr;
      const int status = PushSingleArray(ctx, s.ndims, s.dims, &re, nullptr);
      *elements = re;
      return status;
    }
    case Kind::kInteger:
      return PushIntegerArray(ctx, s.ndims, s.dims, cls.elementSize, cls.isUnsigned, elements);
    case Kind::kLogical: {
      uint8_t* bytes = nullptr;
      const int status = PushLogicalArray(ctx, s.ndims, s.dims, &bytes);
      *elements = bytes;
      return status;
    }
    // A cell array has no numeric elements to hand back: *elements stays null, and Fill then does
    // nothing.
    case Kind::kCell: return PushCellArray(ctx, s.ndims, s.dims);
  }
  return kWrongType;
}

// Writes `value` into each of `numel` elements of the class.
void Fill(const ConstructorResultClass& cls, void* elements, int64_t numel, double value) {
  // Covers cell arrays and empty results, for which PushSized leaves no element pointer.
  if (elements == nullptr || numel == 0) return;
  switch (cls.kind) {
    case Kind::kDouble:
      // A positive zero is all zero bytes: the library's fill is the fastest.
      if (value == 0 && !std::signbit(value)) {
        std::memset(elements, 0, 8 * static_cast<size_t>(numel));
        break;
      }
      // Negative zero comes this way too, since its sign bit is set and clearing the bytes would
      // lose it.
      for (int64_t i = 0; i < numel; ++i) static_cast<double*>(elements)[i] = value;
      break;
    case Kind::kSingle:
      for (int64_t i = 0; i < numel; ++i) static_cast<float*>(elements)[i] = static_cast<float>(value);
      break;
    case Kind::kInteger: {
      auto* bytes = static_cast<unsigned char*>(elements);
      // The cast to an integer is defined because integer classes come only from ZerosBuiltin,
      // which fills with 0 or 1. The Inf and NaN of ConstantBuiltin go only to double and single.
      for (int64_t i = 0; i < numel; ++i)
        StoreIntegerElement(bytes + i * cls.elementSize, cls.elementSize, static_cast<int64_t>(value));
      break;
    }
    case Kind::kLogical:
      std::memset(elements, value != 0 ? 1 : 0, static_cast<size_t>(numel));
      break;
    case Kind::kCell: break;
  }
}

// Pushes the sized result filled with `value` and removes the n arguments.
int PushFilled(InterpContext* ctx, int n, const ConstructorResultClass& cls, const Sizes& s, double value,
               bool emptyMatrixWhenEmpty) {
  // The result is pushed above the n arguments, and only then are they deleted from depth 1 down.
  // Deleting first would lose them if the push were refused.
  int status;
  void* elements = nullptr;
  // The two empty forms differ in class: zeros, ones and eye give the plain empty matrix even when
  // a class was named, and cell an empty cell array, whereas true, false and the constants keep
  // their own class at 0-by-0.
  if (s.emptyAtOnce && emptyMatrixWhenEmpty) {
    const int32_t none[2] = {0, 0};
    status = cls.kind == Kind::kCell ? PushCellArray(ctx, 2, none) : PushEmptyMatrix(ctx);
  } else if (s.emptyAtOnce) {
    Sizes empty;
    empty.dims[0] = empty.dims[1] = 0;
    status = PushSized(ctx, cls, empty, &elements);
  } else {
    status = PushSized(ctx, cls, s, &elements);
    if (status == kOk) Fill(cls, elements, ElementCount(s), value);
  }
  if (status != kOk) return status;
  DeleteValues(ctx, 1, n);
  return kOk;
}

// Dimensions left once trailing ones are dropped.
int TrimmedDims(const Sizes& s) {
  // Two dimensions are always kept: 3-by-3-by-1 counts as 2, but 3-by-3-by-2 as 3.
  int n = s.ndims;
  while (n > 2 && s.dims[n - 1] == 1) --n;
  return n;
}

// --- Constants, formed at run time ----------------------------------------------------

double RealMin() {
  // y starts one unit in the last place above x. Halving keeps them apart while both are normal;
  // at 2^-1023 the last bit of y no longer fits, it rounds to x, and 2 * x = 2^-1022 is the
  // answer. The volatile stores force each step into 64 bits, so that wider registers cannot hide
  // the rounding.
  volatile double x = 1, y = 1 + std::ldexp(1.0, -52);
  while (x != y && x != 0) {
    x = x / 2;
    y = y / 2;
  }
  if (x != 0) return 2 * x;
  // Without subnormal numbers the halving reaches 0 together.
  x = 1;
  // y stays half of x, so when y reaches 0, x holds the last nonzero power of two.
  y = 0.5;
  while (y > 0) {
    x = x / 2;
    y = y / 2;
  }
  return x;
}

// The same halving in single precision: the pair meets at 2^-127, which gives 2^-126.
float RealMinSingle() {
  volatile float x = 1, y = 1 + std::ldexp(1.0f, -23);
  while (x != y && x != 0) {
    x = x / 2;
    y = y / 2;
  }
  return x != 0 ? 2 * x : std::ldexp(1.0f, -126);
}

double RealMax() {
  // x climbs to 2^1023, the largest power of two. The factor 2 - 2^-52 then sets every mantissa
  // bit, giving the largest finite double without passing through an overflow.
  volatile double x = 1;
  while (std::isfinite(2 * x)) x = 2 * x;
  const double factor = 2 - std::ldexp(1.0, -52);
  return std::isfinite(x * factor) ? x * factor : x;
}

float RealMaxSingle() {
  volatile float x = 1;
  while (true) {
    // The doubled value is stored as a float before it is tested: in a wider register 2 * 2^127
    // would still be finite and the loop would run on.
    volatile float doubled = 2 * x;
    if (!std::isfinite(doubled)) break;
    x = doubled;
  }
  const float factor = 2 - std::ldexp(1.0f, -23);
  volatile float result = x * factor;
  return std::isfinite(result) ? result : x;
}

}  // namespace

// --- zeros, ones, eye, cell -------------------------------------------------------------

int ZerosBuiltin(InterpContext* ctx, BuiltinCall call) {
  char selector = static_cast<char>(call.selector);
  int n = call.nargin;
  if (selector != 'z' && selector != 'o' && selector != 'e' && selector != 'c') return kNotSupported;
  if (const int status = CheckArgSignature(ctx, n, nullptr)) return status;
  ConstructorResultClass cls;
  if (selector == 'c') cls.kind = Kind::kCell;
  int offset = 0;
  // The class name is the last argument, hence depth 0, and the sizes then start at depth 1. For
  // cell a string is not taken as a class and fails the numeric check below.
  if (selector != 'c' && n > 0 && IsString(ctx, 0)) {
    if (const int status = LookUpClassName(ctx, 0, &cls)) return status;
    offset = 1;
  }
  const int count = n - offset;
  for (int k = 0; k < count; ++k)
    if (!IsPlainNumeric(ctx, offset + k)) return kWrongTypeBuiltin;
  Sizes s;
  if (const int status = ReadSizeArguments(ctx, offset, count, &s)) return status;
  // Trailing ones are harmless, so eye(3,3,1) passes and eye(3,3,2) does not. Sizes that are empty
  // at once are exempt because their dims may be incomplete.
  if (selector == 'e' && !s.emptyAtOnce && TrimmedDims(s) > 2) return kBadSize;
  if (selector != 'e' || s.emptyAtOnce) return PushFilled(ctx, n, cls, s, selector == 'o' ? 1 : 0, true);
  // eye: zeros with ones down the diagonal of the rows-by-columns storage.
  void* elements = nullptr;
  if (const int status = PushSized(ctx, cls, s, &elements)) return status;
  const int64_t numel = ElementCount(s);
  Fill(cls, elements, numel, 0);
  if (elements != nullptr) {
    const int32_t rows = s.dims[0], columns = s.ndims > 1 ? s.dims[1] : 1;
    const int32_t diagonal = rows < columns ? rows : columns;
    for (int32_t i = 0; i < diagonal; ++i) {
      // Elements lie row by row, so one step down the diagonal is a whole row plus one: in a
      // 2-by-3 result the ones go to indices 0 and 4.
      const int64_t at = int64_t{i} * (columns + 1);
      switch (cls.kind) {
        case Kind::kDouble: static_cast<double*>(elements)[at] = 1; break;
        case Kind::kSingle: static_cast<float*>(elements)[at] = 1; break;
        // Only integer classes arrive here, since the name table holds no logical or cell entry.
        default:
          StoreIntegerElement(static_cast<unsigned char*>(elements) + at * cls.elementSize,
                              cls.elementSize, 1);
      }
    }
  }
  DeleteValues(ctx, 1, n);
  return kOk;
}

// --- true, false and the constants over sizes ---------------------------------------------

int TrueBuiltin(InterpContext* ctx, BuiltinCall call) {
  char selector = static_cast<char>(call.selector);
  int n = call.nargin;
  for (int depth = 0; depth < n; ++depth)
    if (!IsPlainNumeric(ctx, depth)) return kWrongTypeBuiltin;
  Sizes s;
  if (const int status = ReadSizeArguments(ctx, 0, n, &s)) return status;
  const ConstructorResultClass cls{Kind::kLogical, 1, true};
  // Any selector other than 't' fills with zeros.
  return PushFilled(ctx, n, cls, s, selector == 't' ? 1 : 0, false);
}

int ConstantBuiltin(InterpContext* ctx, BuiltinCall call) {
  char selector = static_cast<char>(call.selector);
  int n = call.nargin;
  bool single = false;
  if (selector == 'f') {
    // flintmax takes no size, only the class.
    if (n > 1 || (n == 1 && !IsString(ctx, 0))) return kWrongTypeBuiltin;
    if (n == 1) {
      if (const int status = ReadFloatClass(ctx, 0, &single)) return status;
    }
  }
  volatile double zero = 0;  // Inf and NaN are formed by the division itself
  double value = 0;
  float singleValue = 0;
  switch (selector) {
    case 'i': value = 1.0 / zero; singleValue = static_cast<float>(value); break;
    case 'n': value = zero / zero; singleValue = static_cast<float>(value); break;
    // The single limits are computed separately because the double ones do not fit: 2^-1022 would
    // become 0 as a float, and the largest double is beyond float range.
    case 'm': value = RealMin(); singleValue = RealMinSingle(); break;
    case 'M': value = RealMax(); singleValue = RealMaxSingle(); break;
    case 'f': value = std::pow(2.0, 53); singleValue = static_cast<float>(std::pow(2.0, 24)); break;
    default: return kNotSupported;
  }
  // Without arguments no class was named, so the double value is the result.
  if (n == 0) return PushRealScalar(ctx, value);
  int offset = 0;
  if (selector == 'f') {
    // The class was already read above; no sizes remain, so the result is a single element.
    offset = 1;
  } else if (IsString(ctx, 0)) {
    if (const int status = ReadFloatClass(ctx, 0, &single)) return status;
    offset = 1;
  }
  Sizes s;
  if (const int status = ReadSizeArguments(ctx, offset, n - offset, &s)) return status;
  const ConstructorResultClass cls = single ? ConstructorResultClass{Kind::kSingle, 4, false} : ConstructorResultClass{};
  // A float widens to double exactly, and Fill narrows it back without loss.
  return PushFilled(ctx, n, cls, s, single ? singleValue : value, false);
}

// --- eps ------------------------------------------------------------------------------------

namespace {

// The spacing at x: x with all but its top 16 bits cleared, subtracted from
// the same with its lowest bit set. The sign of x stays; Inf and NaN give NaN.
double DoubleSpacing(double x) {
  // For 5 the cleared value is still 5 and the next double is 5 + 2^-50, so the result is 2^-50;
  // for 0 it is the smallest subnormal, 2^-1074. The two values are neighbours, which makes the
  // subtraction exact.
  uint64_t bits;
  std::memcpy(&bits, &x, 8);
  const uint64_t zBits = bits & 0xFFFF000000000000ull, tBits = zBits | 1;
  double z, t;
  std::memcpy(&z, &zBits, 8);
  std::memcpy(&t, &tBits, 8);
  return t - z;
}

// The same method on 32 bits: 1 gives 2^-23 and 100 gives 2^-17.
float SingleSpacing(float x) {
  uint32_t bits;
  std::memcpy(&bits, &x, 4);
  const uint32_t zBits = bits & 0xFFFF0000u, tBits = zBits | 1;
  float z, t;
  std::memcpy(&z, &zBits, 4);
  std::memcpy(&t, &tBits, 4);
  return t - z;
}

}  // namespace

int EpsBuiltin(InterpContext* ctx, BuiltinCall call) {
  int n = call.nargin;
  const double epsDouble = std::ldexp(1.0, -52);
  if (const int status = CheckArgCount(n, 0, 1)) return status;
  if (n == 0) return PushRealScalar(ctx, epsDouble);
  if (IsString(ctx, 0)) {
    bool single = false;
    if (const int status = ReadFloatClass(ctx, 0, &single)) return status;
    int status;
    if (single) {
      const int32_t dims[2] = {1, 1};
      float* re = nullptr;
      status = PushSingleArray(ctx, 2, dims, &re, nullptr);
      if (status == kOk) *re = std::ldexp(1.0f, -23);
    } else {
      status = PushRealScalar(ctx, epsDouble);
    }
    if (status != kOk) return status;
    DeleteValues(ctx, 1, 1);
    return kOk;
  }
  // In place: nothing after the change can fail.
  int numel = 0;
  double* re = nullptr;
  // Double is tried first, then single; if neither fits, the status of the single attempt is
  // returned. Only real parts are used, so any imaginary part is dropped afterwards.
  if (GetDoubleArrayArg(ctx, 0, nullptr, nullptr, &numel, &re, nullptr) == kOk) {
    for (int i = 0; i < numel; ++i) re[i] = DoubleSpacing(re[i]);
    return DropImaginaryPart(ctx);
  }
  float* sre = nullptr;
  if (const int status = GetSingleArrayArg(ctx, 0, nullptr, nullptr, &numel, &sre, nullptr))
    return status;
  for (int i = 0; i < numel; ++i) sre[i] = SingleSpacing(sre[i]);
  return DropImaginaryPart(ctx);
}

// --- complex and imag -------------------------------------------------------------------------

int ComplexBuiltin(InterpContext* ctx, BuiltinCall) {
  int ndims = 0, numel = 0;
  int32_t dims[kMaxDims];
  double* re[2] = {};
  int nonScalar[2] = {};
  // nonScalar is indexed by depth before the push: 1 is the real operand, 0 the imaginary one.
  int status = GetElementwiseArgs(ctx, 2, &ndims, dims, &numel, re, nullptr, nullptr, nullptr,
                                  nullptr, nullptr, nullptr, nonScalar);
  if (status != kOk) return status == kWrongType ? kWrongTypeBuiltin : status;
  double *outRe = nullptr, *outIm = nullptr;
  if ((status = PushDoubleArray(ctx, ndims, dims, &outRe, &outIm))) return status;
  // The arguments lie below the result now: re at depth 2, im at depth 1.
  double *reArg = nullptr, *imArg = nullptr;
  GetDoubleArrayArg(ctx, 2, nullptr, nullptr, nullptr, &reArg, nullptr);
  GetDoubleArrayArg(ctx, 1, nullptr, nullptr, nullptr, &imArg, nullptr);
  GetDoubleArrayArg(ctx, 0, nullptr, nullptr, nullptr, &outRe, &outIm);
  for (int i = 0; i < numel; ++i) {
    // A scalar operand is repeated by staying at index 0: complex([1 2 3], 4) gives 1+4i, 2+4i and
    // 3+4i.
    outRe[i] = reArg[nonScalar[1] ? i : 0];
    if (outIm) outIm[i] = imArg[nonScalar[0] ? i : 0];
  }
  DeleteValues(ctx, 1, 2);
  return kOk;
}

int ImagBuiltin(InterpContext* ctx, BuiltinCall) {
  ValueEntry* entry = EntryAtDepth(ctx, 0);
  int numel = 0;
  double *re = nullptr, *im = nullptr;
  if (GetDoubleArrayArg(ctx, 0, nullptr, nullptr, &numel, &re, &im) != kOk) return kWrongTypeBuiltin;
  // A real argument has imaginary part zero everywhere, so it is cleared in place and keeps its
  // shape.
  if (im == nullptr) {
    for (int i = 0; i < numel; ++i) re[i] = 0;
    return kOk;
  }
  std::memmove(re, im, sizeof(double) * size_t(numel));
  if (IsPlainNumeric(entry->flags)) {
    // The plain matrix loses its imaginary plane and its complex flag.
    entry->size /= 2;
    entry->flags = VAL_REAL;
    // size has already been halved, so it now equals the amount given up: 48 becomes 24 and
    // dataUsed falls by 24. Subtracting before the halving would take off twice too much.
    ctx->dataUsed -= entry->size;
    return kOk;
  }
  return DropImaginaryPart(ctx);
}

// --- magic --------------------------------------------------------------------------------------

int MagicBuiltin(InterpContext* ctx, BuiltinCall) {
  int rows = 0, columns = 0;
  double* re = nullptr;
  if (GetRealMatrixArg(ctx, 0, &rows, &columns, &re, nullptr) != kOk || rows * columns != 1)
    return kWrongTypeBuiltin;
  const double x = re[0];
  int status;
  // NaN is caught here with zero and negative orders, before the cast to int below. 3.7 gives
  // order 3.
  if (!(x > 0)) {
    status = PushEmptyMatrix(ctx);
  } else {
    if (x > kMaxScalarSize) return kObjectTooLarge;
    const int order = static_cast<int>(x);
    double* square = nullptr;
    status = PushMatrix(ctx, order, order, &square, nullptr);
    if (status == kOk && square != nullptr) MagicSquare(square, order);
  }
  if (status != kOk) return status;
  DeleteValues(ctx, 1, 1);
  return kOk;
}

// --- Integer literals ----------------------------------------------------------------------------

int PushIntegerLiteral(InterpContext* ctx, int size, int isUnsigned, int value) {
  const int32_t dims[2] = {1, 1};
  void* element = nullptr;
  if (const int status = PushIntegerArray(ctx, 2, dims, size, isUnsigned != 0, &element)) return status;
  // Only the low 16 bits of the value count, read with their sign: -1 stays -1, while 70000
  // becomes 4464.
  StoreIntegerElement(static_cast<unsigned char*>(element), size, static_cast<int16_t>(value));
  return kOk;
}

}  // namespace oxe
