// Flips, rotations, triangles, diagonals, differences, Kronecker products.
#include "builtins/flips.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "builtins/rearrange.h"
#include "engine/arguments/args.h"
#include "engine/arguments/builtin_support.h"
#include "engine/code/builtin_table.h"
#include "engine/context.h"
#include "engine/arguments/conversions.h"
#include "engine/values/lists.h"
#include "engine/values/push.h"
#include "engine/values/stack_ops.h"
#include "engine/status.h"

namespace oxe {
namespace {

// Reverses the top value along the 0-based dimension `dim`; a dimension
// beyond the value's or of length 1 leaves it as it is.
int FlipTop(InterpContext* ctx, int dim) {
  int nd = 0;
  int32_t dims[kMaxDims];
  if (const int status = ReadGatherShape(ctx, &nd, dims)) return status;
  // The test of dim against nd comes first, so that dims is not read past the value's last
  // dimension.
  if (dim >= nd || dims[dim] <= 1) return kOk;
  GatherPlan plan = IdentityPlan(nd, dims);
  plan.axes[dim].reversed = true;
  return GatherTop(ctx, plan);
}

// Zero of any width.
void ClearElement(const ArrayView& v, int64_t k) {
  // k counts elements and width is the element's size in bytes. All-zero bytes are the value zero
  // for integers and floating numbers alike, so no switch on the class is needed.
  std::memset(v.re + k * v.width, 0, v.width);
  if (v.im) std::memset(v.im + k * v.width, 0, v.width);
}

// Copies element k of one array over element t of another. Both must have the same width, because
// from.width bytes are written into slots of to.width bytes. The imaginary part is copied only
// when both arrays have one.
void CopyElement(const ArrayView& from, int64_t k, const ArrayView& to, int64_t t) {
  std::memcpy(to.re + t * to.width, from.re + k * from.width, from.width);
  if (to.im && from.im) std::memcpy(to.im + t * to.width, from.im + k * from.width, from.width);
}

// The array that tril, triu and diag accept: a plain double matrix, or a
// two-dimensional single or integer array (34 when it has more dimensions).
int ReadMatrixLike(InterpContext* ctx, int depth, ArrayView* view) {
  if (ReadArrayArg(ctx, depth, view) != kOk) return kWrongTypeBuiltin;
  if (view->nd > 2) {
    const bool doubleArray = view->code == ELEM_DOUBLE || view->code == ELEM_DOUBLE_COMPLEX;
    return doubleArray ? kWrongTypeBuiltin : kBadDim;
  }
  return kOk;
}

// Turns every page of the top value by k quarter turns counterclockwise.
int RotateTop(InterpContext* ctx, int k) {
  int nd = 0;
  int32_t dims[kMaxDims];
  if (const int status = ReadGatherShape(ctx, &nd, dims)) return status;
  int64_t numel = 1;
  for (int d = 0; d < nd; ++d) numel *= dims[d];
  if (numel == 0 || k == 0) return kOk;
  int64_t strides[kMaxDims];
  StorageStrides(nd, dims, strides);
  GatherPlan plan = IdentityPlan(nd, dims);
  const SourceAxis rows{strides[0], dims[0], false}, columns{strides[1], dims[1], false};
  // A half turn keeps the shape and runs both axes backwards. k is 1, 2 or 3 here, since
  // Rot90Builtin masks it and 0 has returned already.
  if (k == 2) {
    plan.axes[0].reversed = plan.axes[1].reversed = true;
  } else {
    // A quarter turn swaps the lengths, so the result's first axis walks the source's columns and
    // its second the rows. Which axis runs backwards sets the direction: [1 2; 3 4] becomes [2 4;
    // 1 3] for k = 1 and [3 1; 4 2] for k = 3.
    std::swap(plan.dims[0], plan.dims[1]);
    plan.axes[0] = columns;
    plan.axes[1] = rows;
    // Counterclockwise the last column becomes the first row; clockwise the
    // last row becomes the first column.
    plan.axes[k == 1 ? 0 : 1].reversed = true;
  }
  return GatherTop(ctx, plan);
}

// The checks of a call of one array and an optional integer after it (rot90,
// tril and triu, diag); *k keeps its value when the integer is not given.
int ReadArrayAndOptionalInt(InterpContext* ctx, int n, int32_t* k) {
  if (const int status = CheckArgCount(n, 1, 2)) return status;
  if (const int status = CheckArgSignature(ctx, n, nullptr)) return status;
  // The last argument is on top of the stack, so the integer is at depth 0 and the array at depth
  // 1. With one argument the array itself is at depth 0.
  return n == 2 ? GetIntScalarArg(ctx, 0, false, k) : kOk;
}

}  // namespace

int FliplrBuiltin(InterpContext* ctx, BuiltinCall) {
  if (const int status = CheckArgSignature(ctx, 1, nullptr)) return status;
  const ValueEntry* e = EntryAtDepth(ctx, 0);
  // Noted before the flip, because FlipTop works on the top entry and its flags may not tell a
  // plain list afterwards.
  const bool plainList = IsListFamily(e->flags) && e->aux == LIST_PLAIN;
  if (const int status = FlipTop(ctx, 1)) return status;
  // The cell array built from a plain list's offsets becomes a list again.
  if (plainList) SetListDims(ctx, 0, nullptr);
  return kOk;
}

int FlipudBuiltin(InterpContext* ctx, BuiltinCall call) {
  // A nonzero selector is the 1-based dimension itself. Zero means that the dimension is the
  // second argument, on top of the array.
  int dim = call.selector;
  const int n = dim == 0 ? 2 : 1;
  if (const int status = CheckArgSignature(ctx, n, nullptr)) return status;
  if (dim != 0) return FlipTop(ctx, dim - 1);
  int32_t given = 0;
  if (const int status = GetIntScalarArg(ctx, 0, false, &given)) return status;
  if (given < 1) return kBadDim;
  return OnFirstArgument(ctx, 2, [&] { return FlipTop(ctx, given - 1); });
}

int Rot90Builtin(InterpContext* ctx, BuiltinCall call) {
  int n = call.nargin;
  int32_t k = 1;
  if (const int status = ReadArrayAndOptionalInt(ctx, n, &k)) return status;
  // Four quarter turns make a full one, so the two low bits are enough: 5 turns as 1 and 6 as 2.
  k &= 3;  // -1 turns as 3
  return OnFirstArgument(ctx, n, [&] { return RotateTop(ctx, k); });
}

// Clears elements inside the argument's own storage and pushes no result: once the optional
// integer is dropped from the top, the changed array is what remains.
int TrilBuiltin(InterpContext* ctx, BuiltinCall call) {
  char which = static_cast<char>(call.selector);
  int n = call.nargin;
  int32_t k = 0;
  if (const int status = ReadArrayAndOptionalInt(ctx, n, &k)) return status;
  ArrayView a;
  if (const int status = ReadMatrixLike(ctx, n - 1, &a)) return status;
  const int64_t rows = a.dims[0], columns = a.dims[1];
  for (int64_t i = 0; i < rows; ++i) {
    const int64_t edge = i + k;  // in 64 bits: a huge k keeps or clears whole rows
    for (int64_t j = 0; j < columns; ++j) {
      // In row 1 of a 3 x 3 matrix with k = 0 the edge is column 1: 'l' clears column 2, the other
      // selector clears column 0. The edge column itself is kept by both.
      const bool cleared = which == 'l' ? j > edge : j < edge;
      if (cleared) ClearElement(a, i * columns + j);
    }
  }
  DeleteValues(ctx, 0, n - 1);
  return kOk;
}

// A vector becomes a square matrix with its elements on diagonal k; any other matrix gives its
// diagonal k as a column. An empty array is returned as it is.
int DiagBuiltin(InterpContext* ctx, BuiltinCall call) {
  int n = call.nargin;
  int32_t k = 0;
  if (const int status = ReadArrayAndOptionalInt(ctx, n, &k)) return status;
  ArrayView v;
  if (ReadArrayArg(ctx, n - 1, &v) != kOk) return kWrongTypeBuiltin;
  if (v.numel == 0) {
    DeleteValues(ctx, 0, n - 1);
    return kOk;
  }
  if (v.nd > 2) return kBadDim;
  // k is widened before it is negated, as the smallest 32-bit integer has no positive counterpart
  // in 32 bits.
  const int64_t m = v.dims[0], c = v.dims[1], k64 = k;
  int32_t dims[2];
  // A 1 x 1 array takes this branch too, and gives a square of side 1 + |k|.
  if (m == 1 || c == 1) {
    const int64_t side = v.numel + (k64 < 0 ? -k64 : k64);
    if (side > INT32_MAX) return kObjectTooLarge;
    dims[0] = dims[1] = static_cast<int32_t>(side);
    ArrayView r;
    if (const int status = PushArrayLike(ctx, v, 2, dims, v.im != nullptr, &r)) return status;
    // The result now lies on top, so the source is one place deeper, at n instead of n - 1. Its
    // view is read again so that no pointer from before the push is used.
    ReadArrayArg(ctx, n, &v);
    // The copy loop writes the diagonal only, so all other elements must be zeroed first.
    std::memset(r.re, 0, size_t(r.numel * r.width));
    if (r.im) std::memset(r.im, 0, size_t(r.numel * r.width));
    // Diagonal k starts at column k of row 0, or at row -k of column 0 when k is negative. Three
    // elements with k = 1 give side 4 and land at offsets 1, 6 and 11.
    const int64_t row0 = k64 > 0 ? 0 : -k64, column0 = k64 > 0 ? k64 : 0;
    for (int64_t t = 0; t < v.numel; ++t) CopyElement(v, t, r, (row0 + t) * side + column0 + t);
  } else {
    int64_t length = 0;
    // A diagonal wholly outside the matrix has no elements. Otherwise the nearer border ends it:
    // in a 3 x 5 matrix k = 3 leaves min(2, 3) = 2 elements and k = -1 leaves min(2, 5) = 2.
    if (k64 >= c || -k64 >= m) length = 0;
    else if (k64 <= 0) length = std::min(m + k64, c);
    else length = std::min(c - k64, m);
    dims[0] = static_cast<int32_t>(length);
    // Without elements the result is 0 x 0, not 0 x 1.
    dims[1] = length > 0 ? 1 : 0;
    ArrayView r;
    if (const int status = PushArrayLike(ctx, v, 2, dims, v.im != nullptr, &r)) return status;
    ReadArrayArg(ctx, n, &v);
    const int64_t row0 = k64 > 0 ? 0 : -k64, column0 = k64 > 0 ? k64 : 0;
    for (int64_t t = 0; t < length; ++t) CopyElement(v, (row0 + t) * c + column0 + t, r, t);
  }
  DeleteValues(ctx, 1, n);
  return kOk;
}

// Takes x, then optionally the order and the dimension, so x is deepest at n - 1, the order is at
// n - 2 and the dimension on top. An empty order counts as 1.
int DiffBuiltin(InterpContext* ctx, BuiltinCall call) {
  int n = call.nargin;
  if (const int status = CheckArgCount(n, 1, 3)) return status;
  if (const int status = CheckArgSignature(ctx, n, nullptr)) return status;
  const int xDepth = n - 1;
  // The order.
  int64_t order = 1;
  if (n >= 2) {
    int ond = 0, onumel = 0;
    int32_t odims[kMaxDims];
    double* o = nullptr;
    if (const int status = GetDoubleArrayArg(ctx, n - 2, &ond, odims, &onumel, &o, nullptr))
      return AsBuiltinStatus(status);
    if (onumel > 1) return kBadSize;
    if (onumel == 1) {
      if (std::isnan(o[0]) || o[0] < 0) return kOutOfRangeArg;
      // A fraction is dropped, so 2.7 gives order 2. The cap keeps the cast defined for huge
      // values and infinity.
      order = o[0] > 2e9 ? int64_t{2000000000} : static_cast<int64_t>(o[0]);
    }
  }
  int xnd = 0, xnumel = 0;
  int32_t xdims[kMaxDims];
  double *xr = nullptr, *xi = nullptr;
  if (const int status = GetDoubleArrayArg(ctx, xDepth, &xnd, xdims, &xnumel, &xr, &xi))
    return AsBuiltinStatus(status);
  // -1 means that no dimension was given. GetDimensionStrides gets the address of dim, and dim
  // serves as an index into rdims afterwards.
  int dim = -1;
  if (n == 3) {
    int32_t given = 0;
    if (const int status = GetIntScalarArg(ctx, 0, false, &given)) return status;
    if (given < 1) return kBadDim;
    dim = given - 1;
  }
  DimensionStrides walk{};
  GetDimensionStrides(xnd, xdims, &dim, &walk);
  // Each difference shortens a vector by one, so an order as large as the length leaves nothing.
  // Past this test at least one element per vector is kept.
  if (order >= walk.length) {
    return ReplaceArgs(ctx, n, PushEmptyMatrix(ctx));
  }
  int32_t rdims[kMaxDims];
  const int rnd = xnd;
  std::copy(xdims, xdims + xnd, rdims);
  // Along a dimension past the last (of length 1, so of order 0 here) the
  // result keeps x's shape, whatever the dimension's number.
  if (dim < rnd) rdims[dim] = static_cast<int32_t>(walk.length - order);
  double *rr = nullptr, *ri = nullptr;
  if (const int status = PushDoubleArray(ctx, rnd, rdims, &rr, xi ? &ri : nullptr)) return status;
  // Each vector is differenced in scratch, so that the input stays as it is.
  double* work = nullptr;
  if (TakeScratch(ctx, walk.length, &work) != kOk) {
    // Drops the pushed result, so that the arguments are back on top when the error is returned.
    DeleteValues(ctx, 0, 1);
    return kDataOverflow;
  }
  GetDoubleArrayArg(ctx, xDepth + 1, &xnd, xdims, &xnumel, &xr, &xi);
  const int64_t kept = walk.length - order;
  auto differencePlane = [&](const double* from, double* to) {
    for (int64_t o = 0; o < walk.outer; ++o)
      for (int64_t i = 0; i < walk.stride; ++i) {
        // A block holds length * stride elements and its vectors are interleaved. With length 4
        // and stride 3, vector 1 of block 1 starts at 1 * 4 * 3 + 1 = 13 and goes on at 16, 19 and
        // 22.
        const int64_t base = o * walk.length * walk.stride + i;
        for (int64_t t = 0; t < walk.length; ++t) work[t] = from[base + t * walk.stride];
        // Going upwards, work[t + 1] still holds the previous pass's value when it is read. 1 4 9
        // 16 becomes 3 5 7 after one pass and 2 2 after two.
        for (int64_t p = 1; p <= order; ++p)
          for (int64_t t = 0; t < walk.length - p; ++t) work[t] = work[t + 1] - work[t];
        // Blocks of the result are only kept elements long, so their start differs from the
        // source's.
        const int64_t rbase = o * kept * walk.stride + i;
        for (int64_t t = 0; t < kept; ++t) to[rbase + t * walk.stride] = work[t];
      }
  };
  differencePlane(xr, rr);
  if (xi) differencePlane(xi, ri);
  DeleteValues(ctx, 1, n);
  return kOk;
}

int KronBuiltin(InterpContext* ctx, BuiltinCall) {
  if (const int status = CheckArgSignature(ctx, 2, nullptr)) return status;
  int ma = 0, na = 0, mb = 0, nb = 0;
  double *ar = nullptr, *ai = nullptr, *br = nullptr, *bi = nullptr;
  if (const int status = GetRealMatrixArg(ctx, 1, &ma, &na, &ar, &ai))
    return AsBuiltinStatus(status);
  if (const int status = GetRealMatrixArg(ctx, 0, &mb, &nb, &br, &bi))
    return AsBuiltinStatus(status);
  // Computed in 64 bits. The element count is tested last, when both sides are known to fit 32
  // bits and their product cannot overflow.
  const int64_t rows = int64_t{ma} * mb, columns = int64_t{na} * nb;
  if (rows > INT32_MAX || columns > INT32_MAX || rows * columns > int64_t{kMaxFloatElements})
    return kObjectTooLarge;
  const bool complex = ai != nullptr || bi != nullptr;
  double *rr = nullptr, *ri = nullptr;
  if (const int status = PushMatrix(ctx, static_cast<int>(rows), static_cast<int>(columns), &rr,
                                    complex ? &ri : nullptr))
    return status;
  GetRealMatrixArg(ctx, 2, &ma, &na, &ar, &ai);
  GetRealMatrixArg(ctx, 1, &mb, &nb, &br, &bi);
  for (int64_t ia = 0; ia < ma; ++ia)
    for (int64_t ja = 0; ja < na; ++ja)
      for (int64_t ib = 0; ib < mb; ++ib)
        for (int64_t jb = 0; jb < nb; ++jb) {
          const int64_t a = ia * na + ja, b = ib * nb + jb;
          // Each element of the first matrix spreads over a block of mb x nb. For a 2 x 2 and a 2
          // x 3 matrix, ia = 1, ja = 0, ib = 1, jb = 2 lands in row 3, column 2 of 6 columns, at
          // offset 20.
          const int64_t r = (ia * mb + ib) * columns + ja * nb + jb;
          const double xr = ar[a], xi = ai ? ai[a] : 0, yr = br[b], yi = bi ? bi[b] : 0;
          // Products with an absent imaginary part are left out instead of computed with 0, since
          // 0 times infinity would turn the result into NaN.
          rr[r] = xr * yr - (ai && bi ? xi * yi : 0);
          if (ri) ri[r] = (bi ? xr * yi : 0) + (ai ? xi * yr : 0);
        }
  DeleteValues(ctx, 1, 2);
  return kOk;
}

}  // namespace oxe
