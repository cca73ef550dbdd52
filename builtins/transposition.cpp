// Transposition, trace, cross and dot products.
#include "builtins/transposition.h"

#include <algorithm>
#include <cstring>

#include "builtins/rearrange.h"
#include "builtins/unary.h"
#include "engine/arguments/args.h"
#include "engine/arguments/builtin_support.h"
#include "engine/code/builtin_table.h"
#include "engine/context.h"
#include "engine/arguments/conversions.h"
#include "engine/values/push.h"
#include "engine/values/stack_ops.h"
#include "engine/status.h"
#include "engine/values/transpose.h"

namespace oxe {
namespace {

// The first two dimensions exchanged, the others in place.
int ExchangeFirstTwoDimensions(InterpContext* ctx) {
  int nd = 0;
  int32_t dims[kMaxDims];
  if (const int status = ReadGatherShape(ctx, &nd, dims)) return status;
  int64_t strides[kMaxDims];
  StorageStrides(nd, dims, strides);
  GatherPlan plan = IdentityPlan(nd, dims);
  // Only the result's dimensions and the two source axes change places: a 2-by-3-by-4 array
  // becomes 3-by-2-by-4, and its first axis steps through the source along the second. An empty
  // dimension stays 0 in plan.dims, while its axis length is raised to 1.
  std::swap(plan.dims[0], plan.dims[1]);
  plan.axes[0] = SourceAxis{strides[1], std::max<int64_t>(dims[1], 1), false};
  plan.axes[1] = SourceAxis{strides[0], std::max<int64_t>(dims[0], 1), false};
  return GatherTop(ctx, plan);
}

// The imaginary plane of the top array negated; nothing for a real one.
void ConjugateTop(InterpContext* ctx) { ConjBuiltin(ctx, {.nargin = 1}); }

// The dimension argument of cross and dot at the top: 1-based, at least 1.
int ReadDimensionArg(InterpContext* ctx, int32_t* dim) {
  if (const int status = GetIntScalarArg(ctx, 0, false, dim)) return status;
  return *dim < 1 ? kBadDim : kOk;
}

// The counts are compared first, so std::equal never reads past the dimensions in use.
bool SameShape(int na, const int32_t* a, int nb, const int32_t* b) {
  return na == nb && std::equal(a, a + na, b);
}

// A vector: every dimension 1 or the element count.
bool IsVectorShape(int nd, const int32_t* dims, int numel) {
  // A 1-by-5 array passes (1 and 5 with 5 elements), a 2-by-3 one fails as 2 is neither 1 nor 6. A
  // 0-by-0 array also passes, since both dimensions equal its count of 0.
  for (int k = 0; k < nd; ++k)
    if (dims[k] != 1 && dims[k] != numel) return false;
  return true;
}

}  // namespace

int TransposeBuiltin(InterpContext* ctx, BuiltinCall) {
  if (const int status = CheckArgSignature(ctx, 1, nullptr)) return status;
  const int status = TransposeTop(ctx);
  // Running out of memory is final. Any other refusal falls through to the general permutation,
  // which relies on the argument still being at the top.
  if (status == kOk || IsMemoryExhaustion(status)) return status;
  return ExchangeFirstTwoDimensions(ctx);
}

int CtransposeBuiltin(InterpContext* ctx, BuiltinCall) {
  if (const int status = TransposeBuiltin(ctx, {.nargin = 1})) return status;
  ConjugateTop(ctx);
  return kOk;
}

int TraceBuiltin(InterpContext* ctx, BuiltinCall) {
  int rows = 0, columns = 0;
  double *re = nullptr, *im = nullptr;
  if (const int status = GetRealMatrixArg(ctx, 0, &rows, &columns, &re, &im))
    return AsBuiltinStatus(status);
  double sumRe = 0, sumIm = 0;
  // The matrix need not be square: for 2-by-3 the diagonal is re[0] and re[4]. An empty one gives
  // 0. The index is formed in 64 bits so that the product cannot overflow.
  for (int k = 0; k < std::min(rows, columns); ++k) {
    sumRe += re[int64_t{k} * columns + k];
    if (im) sumIm += im[int64_t{k} * columns + k];
  }
  if (const int status = im ? PushComplexScalar(ctx, sumRe, sumIm) : PushRealScalar(ctx, sumRe))
    return status;
  DeleteValues(ctx, 1, 1);
  return kOk;
}

int CrossBuiltin(InterpContext* ctx, BuiltinCall call) {
  int n = call.nargin;
  if (const int status = CheckArgCount(n, 2, 3)) return status;
  if (const int status = CheckArgSignature(ctx, n, "aa[i")) return status;
  const int top = n - 2;  // depth of b
  int na = 0, nb = 0, numelA = 0, numelB = 0;
  int32_t da[kMaxDims], db[kMaxDims];
  double *a = nullptr, *b = nullptr;
  if (const int status = GetDoubleArrayArg(ctx, top + 1, &na, da, &numelA, &a, nullptr))
    return AsBuiltinStatus(status);
  if (const int status = GetDoubleArrayArg(ctx, top, &nb, db, &numelB, &b, nullptr))
    return AsBuiltinStatus(status);
  int dim = -1;
  if (n == 3) {
    int32_t given = 0;
    if (const int status = ReadDimensionArg(ctx, &given)) return status;
    if (!SameShape(na, da, nb, db)) return kIncompatibleSize;
    dim = given - 1;
    // Unlike dot, cross refuses a dimension past the last, as the one it works along must hold
    // exactly three components.
    if (dim >= na || da[dim] != 3) return kBadSize;
  } else if (numelA == 3 && numelB == 3) {
    dim = -1;
  } else {
    if (!SameShape(na, da, nb, db)) return kIncompatibleSize;
    // Without a given dimension the first one of length 3 is taken: the second for a 2-by-3-by-3
    // array.
    for (int k = 0; k < na && dim < 0; ++k)
      if (da[k] == 3) dim = k;
    if (dim < 0) return kBadSize;
  }
  DimensionStrides walk{};
  GetDimensionStrides(na, da, &dim, &walk);
  // A row and a column of three elements pair up element by element.
  const bool pairedVectors = numelA == 3 && numelB == 3 && !SameShape(na, da, nb, db);
  for (int64_t o = 0; o < walk.outer; ++o)
    for (int64_t i = 0; i < walk.stride; ++i) {
      // p is the first component of one triple and the others follow at distance s. With stride 2,
      // o = 1 and i = 1 give p = 1 * 3 * 2 + 1 = 7, so the triple is at 7, 9 and 11.
      const int64_t p = o * walk.length * walk.stride + i, s = walk.stride;
      const int64_t q = pairedVectors ? 0 : p, t = pairedVectors ? 1 : s;
      // All six components are read before any is written, because the product overwrites a.
      const double x1 = a[p], y1 = a[p + s], z1 = a[p + 2 * s];
      const double x2 = b[q], y2 = b[q + t], z2 = b[q + 2 * t];
      a[p] = y1 * z2 - z1 * y2;
      a[p + s] = z1 * x2 - x1 * z2;
      a[p + 2 * s] = x1 * y2 - y1 * x2;
    }
  // Dropping b and the dimension leaves a, now holding the product in its own shape, as the
  // result.
  DeleteValues(ctx, 0, n - 1);
  return kOk;
}

int DotBuiltin(InterpContext* ctx, BuiltinCall call) {
  int n = call.nargin;
  if (const int status = CheckArgCount(n, 2, 3)) return status;
  if (const int status = CheckArgSignature(ctx, n, "AA[i")) return status;
  const int top = n - 2;
  int na = 0, nb = 0, numelA = 0, numelB = 0;
  int32_t da[kMaxDims], db[kMaxDims];
  double *ar = nullptr, *ai = nullptr, *br = nullptr, *bi = nullptr;
  if (const int status = GetDoubleArrayArg(ctx, top + 1, &na, da, &numelA, &ar, &ai))
    return AsBuiltinStatus(status);
  if (const int status = GetDoubleArrayArg(ctx, top, &nb, db, &numelB, &br, &bi))
    return AsBuiltinStatus(status);
  int dim = -1;
  bool vectors = false;
  if (n == 3) {
    int32_t given = 0;
    if (const int status = ReadDimensionArg(ctx, &given)) return status;
    if (!SameShape(na, da, nb, db)) return kIncompatibleSize;
    dim = given - 1;
  } else if (numelA == numelB && IsVectorShape(na, da, numelA) && IsVectorShape(nb, db, numelB)) {
    // A row and a column pair up here too, since only the element counts have to agree.
    vectors = true;
  } else {
    if (!SameShape(na, da, nb, db)) return kIncompatibleSize;
    dim = 0;
    // The last dimension from the third on that is longer than 1 is preferred, otherwise the
    // first: 2-by-3-by-4 sums along the third, 2-by-3 along the first.
    for (int k = na - 1; k >= 2; --k)
      if (da[k] > 1) {
        dim = k;
        break;
      }
  }
  if (na > kMaxDims) return kOutOfRangeArg;
  DimensionStrides walk{};
  if (vectors) {
    walk = DimensionStrides{1, 1, numelA};
  } else {
    GetDimensionStrides(na, da, &dim, &walk);
  }
  int32_t rdims[kMaxDims];
  int rnd = vectors ? 2 : na;
  if (vectors) {
    rdims[0] = rdims[1] = 1;
  } else {
    // The summed dimension shrinks to 1, or is dropped if it is the last of more than two:
    // 2-by-3-by-4 along the third gives 2-by-3, and 2-by-3 along the first gives 1-by-3.
    std::copy(da, da + na, rdims);
    // Along a dimension past the last each sum has one term: the result
    // keeps the operands' shape (whatever the dimension's number).
    if (dim == rnd - 1 && rnd > 2) --rnd;
    else if (dim < rnd) rdims[dim] = 1;
  }
  const bool complex = ai != nullptr || bi != nullptr;
  double *rr = nullptr, *ri = nullptr;
  if (const int status = PushDoubleArray(ctx, rnd, rdims, &rr, complex ? &ri : nullptr))
    return status;
  // The push may have moved the operands and put them one deeper, so all four planes are fetched
  // again.
  GetDoubleArrayArg(ctx, top + 2, &na, da, &numelA, &ar, &ai);
  GetDoubleArrayArg(ctx, top + 1, &nb, db, &numelB, &br, &bi);
  // r simply counts up: with the summed dimension collapsed, the sums arrive in the storage order
  // of the result.
  int64_t r = 0;
  for (int64_t o = 0; o < walk.outer; ++o)
    for (int64_t i = 0; i < walk.stride; ++i, ++r) {
      double sumRe = 0, sumIm = 0;
      for (int64_t t = 0; t < walk.length; ++t) {
        const int64_t p = o * walk.length * walk.stride + i + t * walk.stride;
        // The terms add up conj(a) * b, and those of a missing imaginary plane drop out. For a =
        // 1+2i and b = 3+4i the real part is 3 + 8 = 11 and the imaginary part -6 + 4 = -2.
        sumRe += ar[p] * br[p];
        if (ai && bi) sumRe += ai[p] * bi[p];
        if (ai) sumIm -= ai[p] * br[p];
        if (bi) sumIm += ar[p] * bi[p];
      }
      rr[r] = sumRe;
      if (ri) ri[r] = sumIm;
    }
  DeleteValues(ctx, 1, n);
  return kOk;
}

}  // namespace oxe
