// The relational operators, the element-wise logical operators and the
// element tests. Operands are read where they lie, block by block in their
// common class, as the arithmetic operators read them; nothing is converted on
// the stack, so a refusal changes nothing. Two real double scalars, the
// condition of nearly every loop, are compared without any service call.
#include "builtins/relational.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <utility>

#include "builtins/elementwise_internal.h"
#include "engine/arguments/args.h"
#include "engine/code/builtin_table.h"
#include "engine/context.h"
#include "engine/arguments/conversions.h"
#include "engine/values/lists.h"
#include "engine/values/push.h"
#include "engine/values/stack_ops.h"
#include "engine/status.h"
#include "engine/values/values.h"

namespace oxe {
namespace {

using elementwise::Gathered;
using elementwise::kBlock;
using elementwise::Operand;

// > and >= are < and <= with the operands exchanged.
enum class Relation { kEqual, kNotEqual, kLess, kLessOrEqual };

bool ReadSelector(char selector, Relation* relation, bool* exchange) {
  *exchange = selector == '>' || selector == 'G';
  switch (selector) {
    case '=': *relation = Relation::kEqual; return true;
    case '~': *relation = Relation::kNotEqual; return true;
    case '<': case '>': *relation = Relation::kLess; return true;
    case 'L': case 'G': *relation = Relation::kLessOrEqual; return true;
    default: return false;
  }
}

// Two real double scalars on top replaced by a logical scalar, laid out as
// its push lays it out: a header of two dimensions (two units) and a unit
// holding the byte. False, with nothing changed, when the data stack has no
// room for the one unit more.
bool ReplaceTopScalarsByTruth(InterpContext* ctx, bool truth) {
  constexpr int32_t kUnits = 3;
  if (ctx->dataUsed + kUnits - 2 >= ctx->dataCapacity) return false;
  uint64_t* payload = DataStack(ctx) + ctx->dataUsed - 2;
  const int32_t header[4] = {ELEM_UINT8, 2, 1, 1};
  std::memcpy(payload, header, sizeof header);
  payload[2] = truth ? 1 : 0;
  ctx->dataUsed += kUnits - 2;
  ctx->typeTop -= kEntryWords;
  *EntryAtDepth(ctx, 0) = {VAL_BLOB, kUnits, BLOB_LOGICAL};
  return true;
}

// --- Floating comparisons ---------------------------------------------------------

// One block of operands read as doubles; a scalar has step 0.
struct FloatPair {
  const double* xr;
  const double* xi;  // null when x is real
  int xs;
  const double* yr;
  const double* yi;
  int ys;
};

template <typename Test>
void CompareReal(const FloatPair& p, uint8_t* out, int n, Test test) {
  if (p.xs && p.ys) {
    for (int i = 0; i < n; ++i) out[i] = test(p.xr[i], p.yr[i]);
  } else if (p.xs) {
    const double b = p.yr[0];
    for (int i = 0; i < n; ++i) out[i] = test(p.xr[i], b);
  } else {
    const double a = p.xr[0];
    for (int i = 0; i < n; ++i) out[i] = test(a, p.yr[i * p.ys]);
  }
}

// Equality of both parts; an absent imaginary part is 0, and any NaN part
// makes the elements unequal.
void CompareComplexEqual(const FloatPair& p, uint8_t* out, int n, bool negate) {
  for (int i = 0; i < n; ++i) {
    const int j = i * p.xs, k = i * p.ys;
    const double xi = p.xi ? p.xi[j] : 0.0, yi = p.yi ? p.yi[k] : 0.0;
    const bool equal = p.xr[j] == p.yr[k] && xi == yi;
    out[i] = equal != negate;
  }
}

void CompareFloatBlock(Relation relation, const FloatPair& p, uint8_t* out, int n) {
  switch (relation) {
    case Relation::kEqual:
    case Relation::kNotEqual:
      if (p.xi || p.yi)
        return CompareComplexEqual(p, out, n, relation == Relation::kNotEqual);
      if (relation == Relation::kEqual)
        return CompareReal(p, out, n, [](double a, double b) { return a == b; });
      return CompareReal(p, out, n, [](double a, double b) { return a != b; });
    // Orderings look at the real parts only.
    case Relation::kLess:
      return CompareReal(p, out, n, [](double a, double b) { return a < b; });
    case Relation::kLessOrEqual:
      return CompareReal(p, out, n, [](double a, double b) { return a <= b; });
  }
}

void CompareFloat(Relation relation, const Operand& x, const Operand& y, int numel, bool single,
                  uint8_t* out) {
  double xBuffer[2][kBlock], yBuffer[2][kBlock];
  const bool orderOnly = relation == Relation::kLess || relation == Relation::kLessOrEqual;
  for (int start = 0; start < numel; start += kBlock) {
    const int n = std::min(kBlock, numel - start);
    FloatPair p;
    p.xr = elementwise::ReadPlane(x, x.re, start, n, single, xBuffer[0]);
    p.xi = orderOnly ? nullptr : elementwise::ReadPlane(x, x.im, start, n, single, xBuffer[1]);
    p.xs = x.step;
    p.yr = elementwise::ReadPlane(y, y.re, start, n, single, yBuffer[0]);
    p.yi = orderOnly ? nullptr : elementwise::ReadPlane(y, y.im, start, n, single, yBuffer[1]);
    p.ys = y.step;
    CompareFloatBlock(relation, p, out + start, n);
  }
}

// --- Integer comparisons ------------------------------------------------------------

// Values of one integer class held as 64-bit words: W is int64_t for a signed
// class and uint64_t for an unsigned one, so that a uint64 above 2^63 orders
// above every smaller value.
template <typename W>
void CompareIntegerBlock(Relation relation, const int64_t* x, int xs, const int64_t* y, int ys,
                         uint8_t* out, int n) {
  for (int i = 0; i < n; ++i) {
    const W a = static_cast<W>(x[i * xs]), b = static_cast<W>(y[i * ys]);
    switch (relation) {
      case Relation::kEqual: out[i] = a == b; break;
      case Relation::kNotEqual: out[i] = a != b; break;
      case Relation::kLess: out[i] = a < b; break;
      case Relation::kLessOrEqual: out[i] = a <= b; break;
    }
  }
}

void CompareInteger(Relation relation, const Operand& x, const Operand& y, int numel,
                    int32_t code, uint8_t* out) {
  int64_t xBuffer[kBlock], yBuffer[kBlock];
  const bool isUnsigned = (code & 128) != 0;
  for (int start = 0; start < numel; start += kBlock) {
    const int n = std::min(kBlock, numel - start);
    elementwise::ReadIntegerBlock(x, code, start, n, xBuffer);
    elementwise::ReadIntegerBlock(y, code, start, n, yBuffer);
    if (isUnsigned)
      CompareIntegerBlock<uint64_t>(relation, xBuffer, x.step, yBuffer, y.step, out + start, n);
    else
      CompareIntegerBlock<int64_t>(relation, xBuffer, x.step, yBuffer, y.step, out + start, n);
  }
}

int CompareGeneral(InterpContext* ctx, Relation relation, bool exchange) {
  if (relation == Relation::kEqual || relation == Relation::kNotEqual) {
    // null equals null only; it is not refused, whatever the other value is.
    const bool topNull = IsNull(ctx, 0), belowNull = IsNull(ctx, 1);
    if (topNull || belowNull) {
      const bool equal = topNull && belowNull;
      uint8_t* out = nullptr;
      if (const int status = PushLogicalArray(ctx, 0, nullptr, &out)) return status;
      *out = equal != (relation == Relation::kNotEqual);
      DeleteValues(ctx, 1, 2);
      return kOk;
    }
  }
  Gathered g;
  if (const int status = elementwise::Gather(ctx, &g))
    return status == kWrongType ? kWrongTypeBuiltin : status;
  Operand x = g.At(1), y = g.At(0);
  if (exchange) std::swap(x, y);
  const int32_t common = CommonElementCode(x.code, y.code);
  uint8_t* out = nullptr;
  if (const int status = PushLogicalArray(ctx, g.ndims, g.dims, &out)) return status;
  // The operands lie below the result and stay where they are while it is
  // filled.
  if (g.numel > 0) {
    if (common == ELEM_DOUBLE || common == ELEM_SINGLE)
      CompareFloat(relation, x, y, g.numel, common == ELEM_SINGLE, out);
    else
      CompareInteger(relation, x, y, g.numel, common, out);
  }
  DeleteValues(ctx, 1, 2);
  return kOk;
}

// Real double matrices of one shape, or one of them 1-by-1 and neither
// empty (v > 0, a == b, the masks of loops over small rows), compared where
// they lie element by element: what CompareGeneral answers for them, without
// gathering them block by block in their common class. False, nothing
// changed, for any other operands; otherwise *status is the comparison's.
bool CompareRealMatrices(InterpContext* ctx, Relation relation, bool exchange, int* status) {
  const ValueEntry lower = *EntryAtDepth(ctx, 1), upper = *EntryAtDepth(ctx, 0);
  if (lower.flags != VAL_REAL || upper.flags != VAL_REAL || lower.size < 1 || upper.size < 1) return false;
  const bool lowerScalar = lower.size == 1 && lower.aux == 1, upperScalar = upper.size == 1 && upper.aux == 1;
  if (!lowerScalar && !upperScalar && (lower.size != upper.size || lower.aux != upper.aux)) return false;
  const ValueEntry& shaped = lowerScalar ? upper : lower;
  const int32_t dims[2] = {shaped.size / shaped.aux, shaped.aux};
  // The operands stay where they are below the answer while it is filled.
  const auto* const upperAt = reinterpret_cast<const double*>(DataStack(ctx) + ctx->dataUsed - upper.size);
  const auto* const lowerAt = upperAt - lower.size;
  uint8_t* out = nullptr;
  *status = PushLogicalArray(ctx, 2, dims, &out);
  if (*status != kOk) return true;
  const double* x = lowerAt;
  const double* y = upperAt;
  int xs = lowerScalar ? 0 : 1, ys = upperScalar ? 0 : 1;
  if (exchange) std::swap(x, y), std::swap(xs, ys);
  auto compare = [&](auto holds) {
    for (int32_t i = 0; i < shaped.size; ++i) out[i] = holds(x[i * xs], y[i * ys]);
  };
  switch (relation) {
    case Relation::kEqual: compare([](double a, double b) { return a == b; }); break;
    case Relation::kNotEqual: compare([](double a, double b) { return a != b; }); break;
    case Relation::kLess: compare([](double a, double b) { return a < b; }); break;
    case Relation::kLessOrEqual: compare([](double a, double b) { return a <= b; }); break;
  }
  DeleteValues(ctx, 1, 2);
  return true;
}

// --- Truth values -------------------------------------------------------------------

// A double element is true when a part is nonzero; NaN counts as zero.
bool NonzeroDouble(double v) { return v == v && v != 0; }

// Elements [start, start + n) of an operand as truth values; a scalar gives
// its one element.
void ReadTruths(const Operand& o, int start, int n, uint8_t* out) {
  const int first = start * o.step;
  const int count = o.step ? n : 1;
  if (o.code == ELEM_DOUBLE) {
    const double* re = static_cast<const double*>(o.re) + first;
    const double* im = o.im ? static_cast<const double*>(o.im) + first : nullptr;
    for (int k = 0; k < count; ++k)
      out[k] = NonzeroDouble(re[k]) || (im && NonzeroDouble(im[k]));
    return;
  }
  const int width = o.code & 0x7F;
  const auto* p = static_cast<const unsigned char*>(o.re) + int64_t{first} * width;
  for (int k = 0; k < count; ++k)
    out[k] = LoadIntegerElement(p + int64_t{k} * width, width, true) != 0;
}

}  // namespace

int CompareBuiltin(InterpContext* ctx, BuiltinCall call) {
  char selector = static_cast<char>(call.selector);
  Relation relation;
  bool exchange = false;
  if (!ReadSelector(selector, &relation, &exchange)) return kBadArg;
  if (elementwise::IsRealDoubleScalar(EntryAtDepth(ctx, 0)) &&
      elementwise::IsRealDoubleScalar(EntryAtDepth(ctx, 1))) {
    double x, y;
    const uint64_t* top = DataStack(ctx) + ctx->dataUsed;
    std::memcpy(&x, top - 2, sizeof x);
    std::memcpy(&y, top - 1, sizeof y);
    if (exchange) std::swap(x, y);
    bool truth = false;
    switch (relation) {
      case Relation::kEqual: truth = x == y; break;
      case Relation::kNotEqual: truth = x != y; break;
      case Relation::kLess: truth = x < y; break;
      case Relation::kLessOrEqual: truth = x <= y; break;
    }
    if (ReplaceTopScalarsByTruth(ctx, truth)) return kOk;
    // No room: the general path refuses as every push does.
  }
  if (int status; CompareRealMatrices(ctx, relation, exchange, &status)) return status;
  return CompareGeneral(ctx, relation, exchange);
}

int LogicalBuiltin(InterpContext* ctx, BuiltinCall call) {
  char selector = static_cast<char>(call.selector);
  if (selector != '&' && selector != '|' && selector != '^') return kBadArg;
  if (const int status = CheckArgSignature(ctx, 2, nullptr)) return status;
  // Doubles and the integer-like classes only: a single operand is refused.
  Gathered g;
  std::memset(g.singleRe, 0, sizeof g.singleRe);
  std::memset(g.singleIm, 0, sizeof g.singleIm);
  if (const int status = GetElementwiseArgs(ctx, 2, &g.ndims, g.dims, &g.numel, g.re, g.im,
                                            nullptr, nullptr, g.integers, g.sizes,
                                            g.isUnsigned, g.nonScalar))
    return status;
  const Operand x = g.At(1), y = g.At(0);
  uint8_t* out = nullptr;
  if (const int status = PushLogicalArray(ctx, g.ndims, g.dims, &out)) return status;
  uint8_t a[kBlock], b[kBlock];
  for (int start = 0; start < g.numel; start += kBlock) {
    const int n = std::min(kBlock, g.numel - start);
    ReadTruths(x, start, n, a);
    ReadTruths(y, start, n, b);
    for (int i = 0; i < n; ++i) {
      const bool p = a[i * x.step], q = b[i * y.step];
      out[start + i] = selector == '&' ? p && q : selector == '|' ? p || q : p != q;
    }
  }
  DeleteValues(ctx, 1, 2);
  return kOk;
}

int ElementTestBuiltin(InterpContext* ctx, BuiltinCall call) {
  char selector = static_cast<char>(call.selector);
  if (selector != 'f' && selector != 'i' && selector != 'n') return kIllegal;
  int ndims = 0, numel = 0;
  int32_t dims[kMaxDims];
  double *re = nullptr, *im = nullptr;
  if (GetDoubleArrayArg(ctx, 0, &ndims, dims, &numel, &re, &im) != kOk) return kWrongTypeBuiltin;
  uint8_t* out = nullptr;
  if (const int status = PushLogicalArray(ctx, ndims, dims, &out)) return status;
  for (int k = 0; k < numel; ++k) {
    const double a = re[k], b = im ? im[k] : 0.0;
    switch (selector) {
      case 'f': out[k] = std::isfinite(a) && std::isfinite(b); break;
      case 'i': out[k] = std::isinf(a) || std::isinf(b); break;
      default: out[k] = std::isnan(a) || std::isnan(b); break;
    }
  }
  DeleteValues(ctx, 1, 1);
  return kOk;
}

}  // namespace oxe
