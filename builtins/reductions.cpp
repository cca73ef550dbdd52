// any and all, the statistics from sum to kurtosis, cumsum and cumprod, nnz
// and cov. Each reads and checks all its arguments where they lie, pushes its
// result above them, computes it, and only then removes the arguments.
#include "builtins/reductions.h"

#include <cmath>
#include <cstdint>
#include <cstring>
#include <initializer_list>

#include "builtins/reduction_walk.h"
#include "builtins/statistics.h"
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

using reduction::ReadDimArg;
using reduction::Walk;

// The truth of element k: a floating element when either part is non-zero or
// NaN, an integer one when any of its bytes is set.
bool ElementIsTrue(const ArrayView& v, int64_t k) {
  // The layout of the bytes follows the class code: an 8-byte or 4-byte float is copied out of the
  // byte pointer before it is compared, and the other classes are scanned by their width without
  // being converted.
  switch (v.code) {
    case ELEM_DOUBLE:
    case ELEM_DOUBLE_COMPLEX: {
      double re, im = 0;
      std::memcpy(&re, v.re + 8 * k, 8);
      if (v.im) std::memcpy(&im, v.im + 8 * k, 8);
      // The negated comparison is what makes NaN true, since NaN == 0 is false; a negative zero
      // still equals 0 and counts as false. A real array leaves im at 0, so only re decides.
      return !(re == 0) || !(im == 0);
    }
    case ELEM_SINGLE:
    case ELEM_SINGLE_COMPLEX: {
      float re, im = 0;
      std::memcpy(&re, v.re + 4 * k, 4);
      if (v.im) std::memcpy(&im, v.im + 4 * k, 4);
      return !(re == 0) || !(im == 0);
    }
    default: {
      const unsigned char* p = v.re + v.width * k;
      for (int b = 0; b < v.width; ++b)
        if (p[b] != 0) return true;
      return false;
    }
  }
}

bool IsStatisticSelector(char s) {
  switch (s) {
    case 's': case 'p': case 'm': case 'd': case 'v': case 't': case 'M': case 'e': case 'k':
      return true;
    default:
      return false;
  }
}

// The double array x of a statistic or a running sum; any other class
// answers 46.
int ReadDoubleArray(InterpContext* ctx, int depth, DoubleArrayView* x) {
  // Whatever status the reader gives becomes 46, so callers pass on one answer for every x that
  // cannot be read.
  return ReadDoubleArrayArg(ctx, depth, x) == kOk ? kOk : kWrongTypeBuiltin;
}

}  // namespace

// --- any and all -----------------------------------------------------------------------

int AnyBuiltin(InterpContext* ctx, BuiltinCall call) {
  int all = call.selector;
  int nargin = call.nargin;
  if (const int status = CheckArgCount(nargin, 1, 2)) return status;
  ArrayView x;
  // The first argument is the deepest, so x is at depth nargin - 1 and an optional dimension at
  // depth 0.
  if (ReadArrayArg(ctx, nargin - 1, &x) != kOk) return kWrongTypeBuiltin;
  if (IsSingleView(x)) return kWrongTypeBuiltin;
  int dim = -1;
  if (nargin == 2)
    if (const int status = ReadDimArg(ctx, 0, &dim)) return status;
  // The dimension has been checked by now but does not shape this answer: an empty x gives one
  // scalar with or without it.
  if (x.numel == 0) {
    return ReplaceArgs(ctx, nargin, PushLogicalScalar(ctx, all != 0));
  }
  const Walk w = reduction::DescribeWalk(x.nd, x.dims, dim);
  uint8_t* out = nullptr;
  if (const int status = PushLogicalArray(ctx, w.ndims, w.resultDims, &out)) return status;
  // The result now occupies depth 0, so x is one deeper than when it was first read.
  ReadArrayArg(ctx, nargin, &x);  // where it lies now, below the result
  for (int64_t o = 0; o < w.outer; ++o)
    for (int64_t t = 0; t < w.stride; ++t) {
      // any stops at the first true element, all at the first false one.
      const bool decisive = all == 0;
      // The starting value is the answer when no element decides: false for any, true for all. For
      // any over the rows of the 2-by-3 array 0 0 5; 0 0 0 along dimension 1, the walk has outer
      // 1, length 2, stride 3; only t = 2 meets a true element, giving 0 0 1.
      bool truth = !decisive;
      for (int64_t i = 0; i < w.length; ++i)
        if (ElementIsTrue(x, w.At(o, i, t)) == decisive) {
          truth = decisive;
          break;
        }
      out[o * w.stride + t] = truth ? 1 : 0;
    }
  DeleteValues(ctx, 1, nargin);
  return kOk;
}

// --- The statistics ----------------------------------------------------------------------

namespace {

// The statistic `kSelector` of a real vector, as the builtin computes it
// along the vector.
template <char kSelector>
double StatisticOfRealVector(const double* x, int64_t n) {
  statistics::Options options;
  options.selector = kSelector;
  // (Only the median reorders its vector; these read it.)
  return statistics::Compute(statistics::Vector{const_cast<double*>(x), nullptr, n, 1}, options).re;
}

}  // namespace

// The selector is a template argument because the returned pointer carries no state of its own. A
// caller must be ready for null, which every selector but these three gives.
RealVectorReduction StatisticRealVectorKernel(char selector) {
  switch (selector) {
    case 's': return StatisticOfRealVector<'s'>;
    case 'p': return StatisticOfRealVector<'p'>;
    case 'm': return StatisticOfRealVector<'m'>;
    default: return nullptr;
  }
}

// Arguments are read in place, then one of three routes is taken: a fixed answer for an empty x, x
// itself when there is nothing to combine, or a walk that hands each vector to
// statistics::Compute.
int SumBuiltin(InterpContext* ctx, BuiltinCall call) {
  char selector = static_cast<char>(call.selector);
  int nargin = call.nargin;
  if (!IsStatisticSelector(selector)) return kIllegal;
  const bool takesFlag = selector == 'v' || selector == 't';
  const bool isMoment = selector == 'M';
  // In var(x, 1, 2) the dimension is at depth 0, the flag at depth 1 and x at depth 2. In var(x,
  // 1) the 1 is the flag, so a dimension is read only when the count reaches this position.
  const int dimPosition = takesFlag || isMoment ? 3 : 2;
  if (const int status = CheckArgCount(nargin, (isMoment ? 2 : 1), dimPosition)) return status;

  DoubleArrayView x;
  if (const int status = ReadDoubleArray(ctx, nargin - 1, &x)) return status;
  int dim = -1;
  if (nargin == dimPosition)
    if (const int status = ReadDimArg(ctx, 0, &dim)) return status;
  statistics::Options options;
  options.selector = selector;
  if (isMoment) {
    if (const int status = GetIntScalarArg(ctx, nargin - 2, false, &options.order)) return status;
    if (options.order < 0) return kOutOfRangeArg;
  } else if (takesFlag && nargin >= 2) {
    uint8_t flag = 0;
    if (const int status = GetBoolArg(ctx, nargin - 2, &flag)) return status;
    options.normalize = flag != 0;
  }

  // An explicit dimension takes precedence over the selector, so even sum and prod give [] then.
  if (x.numel == 0) {
    int status;
    if (dim >= 0) status = PushEmptyMatrix(ctx);
    else if (selector == 's') status = PushRealScalar(ctx, 0);
    else if (selector == 'p') status = PushRealScalar(ctx, 1);
    else status = PushNaN(ctx);
    if (status != kOk) return status;
    DeleteValues(ctx, 1, nargin);
    return kOk;
  }
  const bool keepsX = selector == 's' || selector == 'p' || selector == 'm';
  // The test against x.ndims must come first, as dim may lie beyond the dimensions that x.dims
  // describes. The other statistics are excluded because one element is not its own variance or
  // skewness, for instance. Removing the top nargin - 1 values leaves x on top.
  if (keepsX && dim >= 0 && (dim >= x.ndims || x.dims[dim] == 1)) {
    // Nothing to combine: x is its own result.
    DeleteValues(ctx, 0, nargin - 1);
    return kOk;
  }

  const Walk w = reduction::DescribeWalk(x.ndims, x.dims, dim);
  // Variance, standard deviation and median get a real result even for complex x; outIm then stays
  // null and the imaginary part of each value is dropped.
  const bool complexResult = x.im && selector != 'v' && selector != 't' && selector != 'd';
  double *outRe = nullptr, *outIm = nullptr;
  if (const int status =
          PushDoubleArray(ctx, w.ndims, w.resultDims, &outRe, complexResult ? &outIm : nullptr))
    return status;
  ReadDoubleArray(ctx, nargin, &x);
  for (int64_t o = 0; o < w.outer; ++o)
    for (int64_t t = 0; t < w.stride; ++t) {
      const int64_t first = w.At(o, 0, t);
      // The vector is a view into x, not a copy. For the 2-by-3 array 1 2 3; 4 5 6 summed along
      // dimension 1, t = 1 starts at element 1 with length 2 and stride 3, so it reads 2 and 5 and
      // stores 7 in outRe[1].
      statistics::Vector v{x.re + first, x.im ? x.im + first : nullptr, w.length, w.stride};
      const statistics::Value r = statistics::Compute(v, options);
      outRe[o * w.stride + t] = r.re;
      if (outIm) outIm[o * w.stride + t] = r.im;
    }
  DeleteValues(ctx, 1, nargin);
  return kOk;
}

// --- Running sums and products --------------------------------------------------------------

int CumsumBuiltin(InterpContext* ctx, BuiltinCall call) {
  int product = call.selector;
  int nargin = call.nargin;
  if (const int status = CheckArgCount(nargin, 1, 2)) return status;
  DoubleArrayView x;
  // The work below overwrites x, so both arguments must be read and accepted before the first
  // write.
  if (const int status = ReadDoubleArray(ctx, nargin - 1, &x)) return status;
  int dim = -1;
  if (nargin == 2)
    if (const int status = ReadDimArg(ctx, 0, &dim)) return status;
  const Walk w = reduction::DescribeWalk(x.ndims, x.dims, dim);
  // An empty x, or a dimension beyond the last, enters neither branch and x is returned unchanged.
  // Products with stride 1 take the general branch, where the inner loop runs once per step.
  if (x.numel > 0 && w.dim < x.ndims && w.stride == 1 && !product) {
    // Along the rows of a row-ordered array: one running sum per block.
    for (int64_t o = 0; o < w.outer; ++o) {
      double* re = x.re + w.At(o, 0, 0);
      for (int64_t i = 1; i < w.length; ++i) re[i] += re[i - 1];
      if (!x.im) continue;
      double* im = x.im + w.At(o, 0, 0);
      for (int64_t i = 1; i < w.length; ++i) im[i] += im[i - 1];
    }
  } else if (x.numel > 0 && w.dim < x.ndims) {
    // Each slab of stride elements is combined with the one before it, which already holds its
    // running result, so i must ascend. For 1 2 3; 4 5 6 along dimension 1, the second row becomes
    // 5 7 9.
    for (int64_t o = 0; o < w.outer; ++o)
      for (int64_t i = 1; i < w.length; ++i) {
        double* re = x.re + w.At(o, i, 0);
        const double* prevRe = re - w.stride;
        if (!product) {
          for (int64_t t = 0; t < w.stride; ++t) re[t] += prevRe[t];
          if (x.im) {
            double* im = x.im + w.At(o, i, 0);
            for (int64_t t = 0; t < w.stride; ++t) im[t] += im[t - w.stride];
          }
        } else if (!x.im) {
          for (int64_t t = 0; t < w.stride; ++t) re[t] *= prevRe[t];
        } else {
          double* im = x.im + w.At(o, i, 0);
          for (int64_t t = 0; t < w.stride; ++t) {
            // All four parts are copied first because re[t] is overwritten before im[t] is
            // computed from it. With 3+4i after a running 1+2i, the result is -5+10i.
            const double a = re[t], b = im[t], c = prevRe[t], d = im[t - w.stride];
            re[t] = a * c - b * d;
            im[t] = a * d + b * c;
          }
        }
      }
  }
  // x already holds the result, so only the dimension above it is removed.
  if (nargin == 2) DeleteValues(ctx, 0, 1);
  return kOk;
}

// --- nnz ---------------------------------------------------------------------------------

int NnzBuiltin(InterpContext* ctx, BuiltinCall) {
  if (const int status = CheckArgSignature(ctx, 1, nullptr)) return status;
  ArrayView x;
  // Single arrays are counted here, although AnyBuiltin refuses them.
  if (ReadArrayArg(ctx, 0, &x) != kOk) return kWrongTypeBuiltin;
  int64_t count = 0;
  for (int64_t k = 0; k < x.numel; ++k) count += ElementIsTrue(x, k) ? 1 : 0;
  return ReplaceArgs(ctx, 1, PushRealScalar(ctx, static_cast<double>(count)));
}

// --- cov ---------------------------------------------------------------------------------

int CovBuiltin(InterpContext* ctx, BuiltinCall call) {
  int nargin = call.nargin;
  if (const int status = CheckArgCount(nargin, 1, 2)) return status;
  // The signature check comes before the reads below, whose statuses are not looked at.
  if (const int status = CheckArgSignature(ctx, nargin, "C[r")) return status;
  double norm = 0;
  if (nargin == 2) GetRealScalarArg(ctx, 0, &norm);
  int rows = 0, columns = 0;
  double *re = nullptr, *im = nullptr;
  GetRealMatrixArg(ctx, nargin - 1, &rows, &columns, &re, &im);
  // This also keeps the divisor rows - 1 from being 0 for a single row. The zero matrix is real
  // even when X is complex.
  if (rows <= 1) {
    return ReplaceArgs(ctx, nargin, PushZeroMatrix(ctx, columns, columns, false));
  }
  double *cRe = nullptr, *cIm = nullptr;
  // The push must precede the centring: if it fails, X is still unaltered and the call can be
  // repeated.
  if (const int status = PushMatrix(ctx, columns, columns, &cRe, im ? &cIm : nullptr))
    return status;
  GetRealMatrixArg(ctx, nargin, nullptr, nullptr, &re, &im);
  // X goes once the result is made: it is centred where it lies.
  for (double* plane : {re, im}) {
    // A real X has no imaginary plane; for a complex one the two planes are centred independently.
    if (!plane) continue;
    for (int j = 0; j < columns; ++j) {
      double sum = 0;
      // Widening r before the multiplication keeps the index from overflowing int.
      for (int r = 0; r < rows; ++r) sum += plane[int64_t{r} * columns + j];
      const double mean = sum / rows;
      for (int r = 0; r < rows; ++r) plane[int64_t{r} * columns + j] -= mean;
    }
  }
  // For the columns 1, 3 and 2, 6 the centred values are -1, 1 and -2, 2; their products sum to 4,
  // giving 4 with the default divisor 1 and 2 when normalize is non-zero.
  const double divisor = norm != 0 ? rows : rows - 1;
  auto at = [columns](const double* p, int r, int c) { return p[int64_t{r} * columns + c]; };
  // Only pairs with j <= i are summed; each sum fills both the element and its mirror image.
  for (int i = 0; i < columns; ++i)
    for (int j = 0; j <= i; ++j) {
      double sum = 0, cross = 0;
      for (int r = 0; r < rows; ++r) {
        if (!im) {
          sum += at(re, r, i) * at(re, r, j);
          continue;
        }
        sum += at(re, r, i) * at(re, r, j) + at(im, r, i) * at(im, r, j);
        cross += at(im, r, i) * at(re, r, j) - at(re, r, i) * at(im, r, j);
      }
      const int64_t ij = int64_t{i} * columns + j, ji = int64_t{j} * columns + i;
      cRe[ij] = cRe[ji] = sum / divisor;
      if (cIm) {
        // Mirrored elements are complex conjugates, so the signs differ, and the diagonal is set
        // to exactly 0.
        cIm[ji] = i == j ? 0 : cross / divisor;
        cIm[ij] = i == j ? 0 : -(cross / divisor);
      }
    }
  DeleteValues(ctx, 1, nargin);
  return kOk;
}

}  // namespace oxe
