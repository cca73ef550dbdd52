// min and max, in their element-wise and reduction forms, and find.
#include <cmath>
#include <cstdint>
#include <cstring>
#include <type_traits>

#include "base/squared_magnitude.h"
#include "builtins/elementwise_internal.h"
#include "builtins/reduction_walk.h"
#include "builtins/reductions.h"
#include "engine/arguments/args.h"
#include "engine/arguments/builtin_support.h"
#include "engine/code/builtin_table.h"
#include "engine/context.h"
#include "engine/arguments/conversions.h"
#include "engine/values/push.h"
#include "engine/values/stack_ops.h"
#include "engine/status.h"
#include "engine/values/values.h"

namespace oxe {
namespace {

using elementwise::Gathered;
using elementwise::Operand;
using reduction::Walk;

// --- Element-wise form -------------------------------------------------------------------
// Each rule answers whether the result takes the second operand b. On
// equality the second operand wins, which decides between +0 and -0.

bool TakesSecondReal(double a, double b, bool max) {
  // A NaN in a gives way to b whatever b is, so the result is NaN here only when both operands
  // are. The order of the two tests matters: a NaN in b alone then leaves a in place.
  if (std::isnan(a)) return true;
  if (std::isnan(b)) return false;
  return max ? b >= a : b <= a;
}

// Complex operands compare by squared modulus, kept apart where the plain
// squares would overflow or vanish (1e200i is smaller than 2e200i).
bool TakesSecondComplex(double ar, double ai, double br, double bi, bool max) {
  if (std::isnan(ar) || std::isnan(ai)) return true;
  if (std::isnan(br) || std::isnan(bi)) return false;
  // The arguments go in as b, then a, so a positive order means that b has the larger modulus and
  // zero means a tie, which b wins for min as well as max.
  const int order = CompareSquaredModuli(br, bi, ar, ai);
  return max ? order >= 0 : order <= 0;
}

// One operand complex, the other real: the complex one stands in a's place
// and the real one wins on equal moduli.
bool TakesRealOverComplex(double cr, double ci, double r, bool max) {
  // A NaN in either part makes the whole complex operand lose, even to a real NaN.
  if (std::isnan(cr) || std::isnan(ci)) return true;
  if (std::isnan(r)) return false;
  const int order = CompareSquaredModuli(r, 0.0, cr, ci);
  return max ? order >= 0 : order <= 0;
}

// The two instantiations share one signature through the untyped plane, so the loop in
// RunFloatMinMax can hold either behind a single function pointer and compare in double for both
// classes.
template <typename T>
void StoreFloat(void* plane, int k, double v) {
  static_cast<T*>(plane)[k] = static_cast<T>(v);
}

// Works block by block: up to four planes are read as doubles, the winner of each pair is chosen
// as a whole element, and both of its parts are stored in the result class. The last block may be
// shorter than kBlock.
void RunFloatMinMax(const Operand& a, const Operand& b, int numel, bool single, bool max,
                    void* outRe, void* outIm) {
  // One buffer per plane, because the blocks of all four planes are in use at the same time.
  double buffers[4][elementwise::kBlock];
  auto store = single ? &StoreFloat<float> : &StoreFloat<double>;
  for (int start = 0; start < numel; start += elementwise::kBlock) {
    const int n = numel - start < elementwise::kBlock ? numel - start : elementwise::kBlock;
    const double* ar = elementwise::ReadPlane(a, a.re, start, n, single, buffers[0]);
    const double* ai = elementwise::ReadPlane(a, a.im, start, n, single, buffers[1]);
    const double* br = elementwise::ReadPlane(b, b.re, start, n, single, buffers[2]);
    const double* bi = elementwise::ReadPlane(b, b.im, start, n, single, buffers[3]);
    for (int k = 0; k < n; ++k) {
      // The step scales the index within the block, so an operand whose step is 0 offers the same
      // element for the whole block.
      const double xr = ar[k * a.step], yr = br[k * b.step];
      // An operand without an imaginary plane takes part with an imaginary part of 0, which is
      // also what gets stored if it wins in a complex result.
      const double xi = ai ? ai[k * a.step] : 0, yi = bi ? bi[k * b.step] : 0;
      bool second;
      // The mixed rule answers whether the real operand wins, so its answer is inverted when the
      // real one is a. Both orders then agree on ties: max(3+4i, 5) and max(5, 3+4i) both compare
      // 25 with 25 and give the real 5.
      if (ai && bi) second = TakesSecondComplex(xr, xi, yr, yi, max);
      else if (ai) second = TakesRealOverComplex(xr, xi, yr, max);
      else if (bi) second = !TakesRealOverComplex(yr, yi, xr, max);
      else second = TakesSecondReal(xr, yr, max);
      store(outRe, start + k, second ? yr : xr);
      if (outIm) store(outIm, start + k, second ? yi : xi);
    }
  }
}

// Both operands are read as blocks of int64_t whatever T is, compared in a 64-bit type of T's
// signedness, and the winner is narrowed to T.
template <typename T>
void RunIntegerMinMax(const Operand& a, const Operand& b, int numel, int32_t code, bool max,
                      T* out) {
  int64_t x[elementwise::kBlock], y[elementwise::kBlock];
  using Wide = std::conditional_t<std::is_signed_v<T>, int64_t, uint64_t>;
  for (int start = 0; start < numel; start += elementwise::kBlock) {
    const int n = numel - start < elementwise::kBlock ? numel - start : elementwise::kBlock;
    elementwise::ReadIntegerBlock(a, code, start, n, x);
    elementwise::ReadIntegerBlock(b, code, start, n, y);
    for (int k = 0; k < n; ++k) {
      // For an unsigned T the cast makes the comparison unsigned: a slot holding the bits of -1
      // counts as 18446744073709551615, the largest value, instead of falling below 0.
      const Wide p = static_cast<Wide>(x[k * a.step]), q = static_cast<Wide>(y[k * b.step]);
      out[start + k] = static_cast<T>(max ? (q >= p ? q : p) : (q >= p ? p : q));
    }
  }
}

// Gathers the two operands, pushes a result of the common class above them, fills it, and then
// removes the operands from underneath. When gathering or the push fails, the operands are not
// deleted here.
int ElementwiseMinMax(InterpContext* ctx, bool max) {
  Gathered g;
  // A type error is turned into the code that builtins report; other failures pass through
  // unchanged.
  if (const int status = elementwise::Gather(ctx, &g))
    return status == kWrongType ? kWrongTypeBuiltin : status;
  const Operand a = g.At(1), b = g.At(0);
  const int32_t common = CommonElementCode(a.code, b.code);
  if (common == ELEM_DOUBLE || common == ELEM_SINGLE) {
    const bool single = common == ELEM_SINGLE;
    const bool complex = a.im || b.im;
    // Untyped pointers let the single and double branches meet in one call of RunFloatMinMax; im
    // stays null for a real result, which turns off the imaginary store there.
    void *re = nullptr, *im = nullptr;
    int status;
    if (single) {
      float *r = nullptr, *i = nullptr;
      status = PushSingleArray(ctx, g.ndims, g.dims, &r, complex ? &i : nullptr);
      re = r, im = i;
    } else {
      double *r = nullptr, *i = nullptr;
      status = PushDoubleArray(ctx, g.ndims, g.dims, &r, complex ? &i : nullptr);
      re = r, im = i;
    }
    if (status != kOk) return status;
    // The operands lie below the result, where Gather found them.
    if (g.numel > 0) RunFloatMinMax(a, b, g.numel, single, max, re, im);
  } else {
    void* out = nullptr;
    // For integer classes the code itself carries the shape of an element: the low seven bits go
    // in as the width and bit 7 as the unsigned flag, so 130 would mean width 2, unsigned.
    if (const int status = PushIntegerArray(ctx, g.ndims, g.dims, common & 0x7F,
                                            (common & 128) != 0, &out))
      return status;
    // No test for an empty result is needed here, because the block loop does not run when numel
    // is 0.
    switch (common) {
      case ELEM_INT8: RunIntegerMinMax(a, b, g.numel, common, max, static_cast<int8_t*>(out)); break;
      case ELEM_INT16: RunIntegerMinMax(a, b, g.numel, common, max, static_cast<int16_t*>(out)); break;
      case ELEM_INT32: RunIntegerMinMax(a, b, g.numel, common, max, static_cast<int32_t*>(out)); break;
      case ELEM_INT64: RunIntegerMinMax(a, b, g.numel, common, max, static_cast<int64_t*>(out)); break;
      case ELEM_UINT8: RunIntegerMinMax(a, b, g.numel, common, max, static_cast<uint8_t*>(out)); break;
      case ELEM_UINT16: RunIntegerMinMax(a, b, g.numel, common, max, static_cast<uint16_t*>(out)); break;
      case ELEM_UINT32: RunIntegerMinMax(a, b, g.numel, common, max, static_cast<uint32_t*>(out)); break;
      default: RunIntegerMinMax(a, b, g.numel, common, max, static_cast<uint64_t*>(out)); break;
    }
  }
  DeleteValues(ctx, 1, 2);
  return kOk;
}

// --- Reduction form ----------------------------------------------------------------------

template <typename T>
T Load(const unsigned char* p, int64_t k) {
  // Copying the bytes reads a T from a byte plane without asking for alignment or breaking the
  // aliasing rules. The index k counts elements, not bytes.
  T v;
  std::memcpy(&v, p + sizeof(T) * k, sizeof(T));
  return v;
}

// The best of the `length` elements at `first`, `first + stride`, ... (NaN
// elements skipped, strictly better replacing, ties keeping the first), and
// in *at its position from 0.
template <typename T>
T BestReal(const unsigned char* in, int64_t first, int64_t length, int64_t stride, bool max, int64_t* at) {
  // The first element is read before length is looked at, so callers must pass at least one
  // element. ReduceMinMax meets this by handling empty arrays before it gets here.
  T best = Load<T>(in, first);
  int64_t i = 1;
  *at = 0;
  // Integer classes skip this step at compile time. The counter i is shared with the loop below,
  // which goes on where this one stops; if every element is NaN, i reaches length and the result
  // is NaN at position 0.
  if constexpr (std::is_floating_point_v<T>) {
    // The first element that is not NaN replaces a NaN best; after it a
    // NaN element never compares better, so the loop below skips them.
    for (; std::isnan(best) && i < length; ++i) {
      const T v = Load<T>(in, first + i * stride);
      if (!std::isnan(v)) best = v, *at = i;
    }
  }
  for (; i < length; ++i) {
    const T v = Load<T>(in, first + i * stride);
    // For max over 3, NaN, 7, 7 the best moves from 3 to the first 7 and *at becomes 2; the second
    // 7 is not strictly greater and changes nothing.
    if (max ? v > best : v < best) best = v, *at = i;
  }
  return best;
}

// Along every vector of the walk: the best element and its 1-based index.
template <typename T>
void ReduceReal(const Walk& w, const unsigned char* in, bool max, unsigned char* out,
                double* index) {
  // Vectors are numbered by the pair (o, t), and each result goes to slot o * stride + t. With a
  // stride of 3, the vector o = 1, t = 2 fills slot 5.
  for (int64_t o = 0; o < w.outer; ++o)
    for (int64_t t = 0; t < w.stride; ++t) {
      int64_t at = 0;
      const T best = BestReal<T>(in, w.At(o, 0, t), w.length, w.stride, max, &at);
      std::memcpy(out + sizeof(T) * (o * w.stride + t), &best, sizeof(T));
      // The index plane is null when the caller asked for one output.
      if (index) index[o * w.stride + t] = static_cast<double>(at + 1);
    }
}

// The complex counterpart of ReduceReal, with the search written into the loop because both parts
// must move together. Ties keep the first element, unlike the element-wise form: over 3+4i and 5,
// the result is 3+4i.
template <typename T>
void ReduceComplex(const Walk& w, const unsigned char* inRe, const unsigned char* inIm, bool max,
                   unsigned char* outRe, unsigned char* outIm, double* index) {
  for (int64_t o = 0; o < w.outer; ++o)
    for (int64_t t = 0; t < w.stride; ++t) {
      const int64_t first = w.At(o, 0, t);
      int64_t at = 0;
      T bestRe = Load<T>(inRe, first), bestIm = Load<T>(inIm, first);
      // Kept as a flag so that the first element free of NaN replaces the best whatever its
      // modulus. If there is none, the first element stays, with index 1.
      bool bestIsNaN = std::isnan(bestRe) || std::isnan(bestIm);
      for (int64_t i = 1; i < w.length; ++i) {
        const int64_t k = first + i * w.stride;
        const T re = Load<T>(inRe, k), im = Load<T>(inIm, k);
        if (std::isnan(re) || std::isnan(im)) continue;
        // By squared modulus, kept apart where the plain squares would
        // overflow or vanish.
        const int order = bestIsNaN ? 0 : CompareSquaredModuli(re, im, bestRe, bestIm);
        // While the best is NaN, order is a mere placeholder, so the flag has to be tested first.
        if (bestIsNaN || (max ? order > 0 : order < 0)) {
          bestRe = re, bestIm = im, bestIsNaN = false, at = i;
        }
      }
      std::memcpy(outRe + sizeof(T) * (o * w.stride + t), &bestRe, sizeof(T));
      std::memcpy(outIm + sizeof(T) * (o * w.stride + t), &bestIm, sizeof(T));
      if (index) index[o * w.stride + t] = static_cast<double>(at + 1);
    }
}

// Picks the instantiation by element class once, outside the loops. The imaginary planes are
// passed on for the two complex classes alone, and codes not listed are read as uint64_t.
void Reduce(const ArrayView& x, const Walk& w, bool max, unsigned char* outRe,
            unsigned char* outIm, double* index) {
  switch (x.code) {
    case ELEM_DOUBLE: return ReduceReal<double>(w, x.re, max, outRe, index);
    case ELEM_DOUBLE_COMPLEX: return ReduceComplex<double>(w, x.re, x.im, max, outRe, outIm, index);
    case ELEM_SINGLE: return ReduceReal<float>(w, x.re, max, outRe, index);
    case ELEM_SINGLE_COMPLEX: return ReduceComplex<float>(w, x.re, x.im, max, outRe, outIm, index);
    case ELEM_INT8: return ReduceReal<int8_t>(w, x.re, max, outRe, index);
    case ELEM_INT16: return ReduceReal<int16_t>(w, x.re, max, outRe, index);
    case ELEM_INT32: return ReduceReal<int32_t>(w, x.re, max, outRe, index);
    case ELEM_INT64: return ReduceReal<int64_t>(w, x.re, max, outRe, index);
    case ELEM_UINT8: return ReduceReal<uint8_t>(w, x.re, max, outRe, index);
    case ELEM_UINT16: return ReduceReal<uint16_t>(w, x.re, max, outRe, index);
    case ELEM_UINT32: return ReduceReal<uint32_t>(w, x.re, max, outRe, index);
    default: return ReduceReal<uint64_t>(w, x.re, max, outRe, index);
  }
}

// Pushes an array of x's class (characters and logical values as their
// integer class) of the given shape; `complex` asks for an imaginary plane of
// a floating class.
int PushLike(InterpContext* ctx, const ArrayView& x, int ndims, const int32_t* dims,
             bool keepKind, unsigned char** re, unsigned char** im) {
  *re = *im = nullptr;
  const bool complex = x.im != nullptr;
  if (IsDoubleView(x)) {
    double *r = nullptr, *i = nullptr;
    const int status = PushDoubleArray(ctx, ndims, dims, &r, complex ? &i : nullptr);
    *re = reinterpret_cast<unsigned char*>(r), *im = reinterpret_cast<unsigned char*>(i);
    return status;
  }
  if (IsSingleView(x)) {
    float *r = nullptr, *i = nullptr;
    const int status = PushSingleArray(ctx, ndims, dims, &r, complex ? &i : nullptr);
    *re = reinterpret_cast<unsigned char*>(r), *im = reinterpret_cast<unsigned char*>(i);
    return status;
  }
  void* out = nullptr;
  int status;
  // find sets keepKind so that its values remain characters or logical values; the reductions
  // clear it and get an integer array of the same width from the last branch. In these
  // integer-like cases *im stays null.
  if (keepKind && x.kind == BLOB_CHAR) {
    uint16_t* chars = nullptr;
    status = PushCharArray(ctx, ndims, dims, &chars);
    out = chars;
  } else if (keepKind && x.kind == BLOB_LOGICAL) {
    uint8_t* bytes = nullptr;
    status = PushLogicalArray(ctx, ndims, dims, &bytes);
    out = bytes;
  } else {
    status = PushIntegerArray(ctx, ndims, dims, x.width, x.isUnsigned, &out);
  }
  *re = static_cast<unsigned char*>(out);
  return status;
}

// Handles the forms with one and three arguments. Results are pushed above the arguments and
// filled, and the arguments are then deleted from below them, so x stays readable throughout the
// reduction.
int ReduceMinMax(InterpContext* ctx, bool max, int nargin, int nargout) {
  ArrayView x;
  if (ReadArrayArg(ctx, nargin - 1, &x) != kOk) return kWrongTypeBuiltin;
  int dim = -1;
  if (nargin == 3) {
    // With three arguments the middle one is a placeholder and must be empty, as in min(x, [], 2).
    // Starting from 1 keeps the test from passing unless the call reports a size of 0.
    int middle = 1;
    if (GetArraySize(ctx, 1, nullptr, nullptr, &middle) != kOk || middle != 0) return kBadSize;
    if (const int status = reduction::ReadDimArg(ctx, 0, &dim)) return status;
  }
  // A call that asks for no output still leaves one result.
  const int outputs = nargout == 2 ? 2 : 1;
  if (x.numel == 0) {
    // Nothing to take: empty results, never an element that is not there.
    for (int k = 0; k < outputs; ++k)
      if (const int status = PushEmptyMatrix(ctx)) {
        // Removes the k empty results already pushed, so a failure leaves the arguments on top as
        // before.
        DeleteValues(ctx, 0, k);
        return status;
      }
    DeleteValues(ctx, outputs, nargin);
    return kOk;
  }
  const Walk w = reduction::DescribeWalk(x.nd, x.dims, dim);
  double* index = nullptr;
  // The index is the second output and is pushed first, so that the values end on top of the
  // stack.
  if (outputs == 2)
    if (const int status = PushDoubleArray(ctx, w.ndims, w.resultDims, &index, nullptr))
      return status;
  unsigned char *re = nullptr, *im = nullptr;
  if (const int status = PushLike(ctx, x, w.ndims, w.resultDims, false, &re, &im)) {
    // Drops the index array if there is one: outputs - 1 is 1 or 0.
    DeleteValues(ctx, 0, outputs - 1);
    return status;
  }
  // The pushes have moved x deeper by the number of outputs, so it is read again at its new depth:
  // with one argument and two outputs it goes from depth 0 to depth 2.
  ReadArrayArg(ctx, nargin + outputs - 1, &x);
  Reduce(x, w, max, re, im, index);
  DeleteValues(ctx, outputs, nargin);
  return kOk;
}

// --- find -------------------------------------------------------------------------------

// The nonzero tests, one per element class, so that each pass of find runs
// a loop of its own class instead of asking every element its class. A NaN
// is nonzero; integer, character and logical elements are read as unsigned
// integers of their width.
template <typename T>
struct RealNonZero {
  const unsigned char* re;
  // Written as a negated equality so that NaN, which equals nothing, counts as nonzero, while -0
  // equals 0 and does not.
  bool operator()(int64_t k) const { return !(Load<T>(re, k) == 0); }
};

template <typename T>
struct ComplexNonZero {
  const unsigned char* re;
  const unsigned char* im;
  // One nonzero or NaN part is enough, so 0+2i counts.
  bool operator()(int64_t k) const { return !(Load<T>(re, k) == 0) || !(Load<T>(im, k) == 0); }
};

// Elements of a width no integer type has.
struct AnyByteNonZero {
  const unsigned char* re;
  int width;
  bool operator()(int64_t k) const {
    // The width is widened before the multiplication, so the byte offset is computed in 64 bits.
    const unsigned char* p = re + int64_t{width} * k;
    for (int b = 0; b < width; ++b)
      if (p[b] != 0) return true;
    return false;
  }
};

// `visit` called with the nonzero test of the array's class.
template <typename Visit>
void WithNonZeroTest(const ArrayView& x, Visit&& visit) {
  // The visitor is called exactly once, with a different type per class, so it has to be generic,
  // as the lambdas in FindBuiltin are.
  if (IsDoubleView(x)) {
    if (x.im) return visit(ComplexNonZero<double>{x.re, x.im});
    return visit(RealNonZero<double>{x.re});
  }
  if (IsSingleView(x)) {
    if (x.im) return visit(ComplexNonZero<float>{x.re, x.im});
    return visit(RealNonZero<float>{x.re});
  }
  switch (x.width) {
    case 1: return visit(RealNonZero<uint8_t>{x.re});
    case 2: return visit(RealNonZero<uint16_t>{x.re});
    case 4: return visit(RealNonZero<uint32_t>{x.re});
    case 8: return visit(RealNonZero<uint64_t>{x.re});
    default: return visit(AnyByteNonZero{x.re, x.width});
  }
}

// The nonzero elements from the first, up to `limit` of them (all when it
// is negative).
template <typename Test>
int64_t CountNonZero(const Test& nonZero, int64_t numel, int64_t limit) {
  int64_t count = 0;
  if (limit < 0) {
    // Without a branch per element.
    for (int64_t k = 0; k < numel; ++k) count += nonZero(k) ? 1 : 0;
    return count;
  }
  // The count grows by at most one per element, so it cannot step over the limit and the
  // inequality is enough to stop. A limit of 0 stops before the first element.
  for (int64_t k = 0; k < numel && count != limit; ++k) count += nonZero(k) ? 1 : 0;
  return count;
}

// The first `count` positions (from 1) of nonzero elements: each position
// is written and the slot moves on only for a nonzero element, so that the
// loop does not branch on the elements.
template <typename Test>
void FirstPositions(const Test& nonZero, int64_t numel, int64_t count, double* positions) {
  int64_t slot = 0;
  // For 0, 7, 0, 9 and a count of 2, slot 0 receives 1 and is overwritten by 2, then slot 1
  // receives 3 and is overwritten by 4. The test on slot ends the loop before a write could land
  // beyond the count positions.
  for (int64_t k = 0; k < numel && slot < count; ++k) {
    positions[slot] = static_cast<double>(k + 1);
    slot += nonZero(k) ? 1 : 0;
  }
}

// Reads the argument on top of the stack. The first character alone decides, and an empty string
// means the first elements.
int ReadDirection(InterpContext* ctx, bool* last) {
  uint16_t* chars = nullptr;
  int length = 0;
  if (GetStringArg(ctx, 0, &chars, &length) != kOk) return kWrongTypeBuiltin;
  *last = false;
  if (length == 0 || chars[0] == 'f') return kOk;
  if (chars[0] == 'l') {
    *last = true;
    return kOk;
  }
  return kUnknownOption;
}

}  // namespace

namespace {

// Uses the same rule as the element-wise builtin, so NaN operands and signed zeros come out alike
// on both paths.
template <bool kMax>
double MinMaxOfReals(double first, double second) {
  return TakesSecondReal(first, second, kMax) ? second : first;
}

}  // namespace

RealScalarBinaryKernel MinMaxRealScalarKernel(bool max) {
  return max ? MinMaxOfReals<true> : MinMaxOfReals<false>;
}

namespace {

// A contiguous vector is a walk of stride 1 from element 0. The position is dropped, and n must be
// at least 1 because BestReal reads the first element unconditionally.
template <bool kMax>
double BestOfRealVector(const double* x, int64_t n) {
  int64_t at = 0;
  return BestReal<double>(reinterpret_cast<const unsigned char*>(x), 0, n, 1, kMax, &at);
}

}  // namespace

RealVectorReduction MinMaxRealVectorKernel(bool max) {
  return max ? BestOfRealVector<true> : BestOfRealVector<false>;
}

// Serves both min and max: a nonzero selector means max. Two arguments select the element-wise
// form, one or three the reduction.
int MinBuiltin(InterpContext* ctx, BuiltinCall call) {
  int max = call.selector;
  int nargin = call.nargin;
  int nargout = call.nargout;
  if (const int status = CheckArgCount(nargin, 1, 3)) return status;
  if (nargout > 2) return kTooManyArgout;
  if (nargin == 2) {
    // Positions exist in the reduction form alone, so a second output is refused here.
    if (nargout == 2) return kTooManyArgout;
    return ElementwiseMinMax(ctx, max != 0);
  }
  return ReduceMinMax(ctx, max != 0, nargin, nargout);
}

// Runs two passes over x: the first counts the matches so that the outputs can be pushed at their
// exact size, the second fills them. The outputs lie above the arguments until the end, since the
// second pass still reads x.
int FindBuiltin(InterpContext* ctx, BuiltinCall call) {
  int nargin = call.nargin;
  int nargout = call.nargout;
  if (const int status = CheckArgCount(nargin, 1, 3)) return status;
  if (nargout > 3) return kTooManyArgout;
  const int outputs = nargout < 1 ? 1 : nargout;
  if (const int status = CheckArgSignature(ctx, nargin, nullptr)) return status;
  bool last = false;
  if (nargin == 3)
    if (const int status = ReadDirection(ctx, &last)) return status;
  int64_t limit = -1;
  if (nargin >= 2) {
    int32_t n = 0;
    // The limit sits just above x: at depth 0 with two arguments, at depth 1 when a direction
    // follows it.
    if (const int status = GetIntScalarArg(ctx, nargin - 2, false, &n)) return status;
    limit = n;
  }
  ArrayView x;
  if (ReadArrayArg(ctx, nargin - 1, &x) != kOk) return kWrongTypeBuiltin;
  // A row and column pair can describe a position in at most two dimensions.
  if (outputs >= 2 && x.nd > 2) return kBadSize;

  int64_t count = 0;
  // The count holds for both directions, as the number of matches capped by the limit is the same
  // from either end.
  WithNonZeroTest(x, [&](const auto& nonZero) { count = CountNonZero(nonZero, x.numel, limit); });
  // A row vector gives row results and any other shape gives columns; with no match the results
  // are 0 by 0.
  const bool row = x.nd == 2 && x.dims[0] == 1;
  int32_t dims[2] = {row ? 1 : static_cast<int32_t>(count), row ? static_cast<int32_t>(count) : 1};
  if (count == 0) dims[0] = dims[1] = 0;

  // Pushed from the last output to the first.
  unsigned char *valuesRe = nullptr, *valuesIm = nullptr;
  double *columns = nullptr, *first = nullptr;
  // Counts the arrays pushed so far, so that a failure at any step removes just those and leaves
  // the arguments.
  int pushed = 0;
  int status = kOk;
  if (outputs == 3 && (status = PushLike(ctx, x, 2, dims, true, &valuesRe, &valuesIm)) == kOk)
    ++pushed;
  if (status == kOk && outputs >= 2 &&
      (status = PushDoubleArray(ctx, 2, dims, &columns, nullptr)) == kOk)
    ++pushed;
  if (status == kOk && (status = PushDoubleArray(ctx, 2, dims, &first, nullptr)) == kOk) ++pushed;
  if (status != kOk) {
    DeleteValues(ctx, 0, pushed);
    return status;
  }
  // x now lies deeper by the number of outputs, so its view is taken again before the second pass.
  ReadArrayArg(ctx, nargin - 1 + outputs, &x);

  const int64_t width = x.width;
  // Elements are stored row by row, so dividing by the column count gives the row and the
  // remainder the column: in a 2 by 3 matrix, position 4 is row 2, column 2. The floor of 1 keeps
  // the divisor from being 0.
  const int64_t columnCount = x.dims[1] > 0 ? x.dims[1] : 1;
  auto record = [&](int64_t position, int64_t slot) {
    if (outputs == 1) {
      first[slot] = static_cast<double>(position + 1);
      return;
    }
    first[slot] = static_cast<double>(position / columnCount + 1);
    columns[slot] = static_cast<double>(position % columnCount + 1);
    if (outputs == 3) {
      // Copying width raw bytes serves every class without a switch, because PushLike gave the
      // values the class of x.
      std::memcpy(valuesRe + width * slot, x.re + width * position, width);
      if (valuesIm) std::memcpy(valuesIm + width * slot, x.im + width * position, width);
    }
  };
  WithNonZeroTest(x, [&](const auto& nonZero) {
    if (!last && outputs == 1) {
      FirstPositions(nonZero, x.numel, count, first);
    } else if (!last) {
      int64_t slot = 0;
      for (int64_t k = 0; k < x.numel && slot < count; ++k)
        if (nonZero(k)) record(k, slot++);
    } else {
      // Slots are filled from the back, so the matches still come out in ascending order: with
      // nonzeros at positions 0, 2 and 5 and a limit of 2, position 5 goes to slot 1 and position
      // 2 to slot 0, giving 3 and 6.
      int64_t slot = count;
      for (int64_t k = x.numel - 1; k >= 0 && slot > 0; --k)
        if (nonZero(k)) record(k, --slot);
    }
  });
  DeleteValues(ctx, outputs, nargin);
  return kOk;
}

}  // namespace oxe
