// Reshaping, permuting, replicating, grids, ranges and index conversion.
#include "builtins/reshaping.h"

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

// Each builtin first reads and checks its arguments where they lie on the value stack, with the
// last argument at depth 0, and copies sizes, orders and counts into local arrays. Reshaping then
// hands new dimensions to ReshapeTop, while permuting, replicating and grids describe their result
// as a GatherPlan that gives each result dimension a size and a walk through the source. Ranges
// and index conversion compute their elements directly into freshly pushed arrays. Results are
// pushed above the arguments, and the arguments are deleted from beneath them only once the work
// has succeeded. Depths of arguments therefore shift by the number of results already pushed.
constexpr int kNotPermutation = 106;

bool IsEmptyMatrixArg(InterpContext* ctx, int depth) {
  const ValueEntry* e = EntryAtDepth(ctx, depth);
  return IsPlainNumeric(e->flags) && e->size == 0;
}

// A dimension given as a double: truncated toward zero; -1 for a value no
// dimension can have (negative, NaN, beyond 32 bits).
int64_t DimensionFromDouble(double x) {
  // The negated test is what catches NaN, for which every comparison is false. A value such as
  // -0.5 passes and truncates to 0, and 2147483647.9 truncates to the largest int32, so callers
  // may narrow any result that is not negative.
  if (!(x > -1.0) || x >= 2147483648.0) return -1;
  return static_cast<int64_t>(x);
}

// Drops trailing dimensions of 1 but keeps at least two: 2-by-3-by-1-by-1 counts as 2 dimensions,
// while 2-by-1-by-3 keeps all 3.
int TrimmedCount(int nd, const int32_t* dims) {
  while (nd > 2 && dims[nd - 1] == 1) --nd;
  return nd;
}

// --- reshape ----------------------------------------------------------------------

// The new dimensions of reshape from its size arguments above the array.
int ReadReshapeDims(InterpContext* ctx, int n, int64_t numel, int* nd, int32_t* dims) {
  int64_t given[kMaxDims];
  int count = 0, placeholder = -1;
  if (n == 2) {
    int rows = 0, columns = 0;
    double* v = nullptr;
    if (const int status = GetRealMatrixArg(ctx, 0, &rows, &columns, &v, nullptr))
      return AsBuiltinStatus(status);
    const int64_t elements = int64_t{rows} * columns;
    // The bound must be tested before the loop below writes into given, which has room for
    // kMaxDims sizes.
    if (elements > kMaxDims) return kOutOfRangeArg;
    count = static_cast<int>(elements);
    // An impossible size is stored as -1 here and refused with kBadSize in the product loop.
    for (int k = 0; k < count; ++k) given[k] = DimensionFromDouble(v[k]);
  } else {
    if (const int status = CheckArgCount(n - 1, 0, kMaxDims)) return status;
    count = n - 1;
    for (int k = 0; k < count; ++k) {
      // The array lies at depth n - 1, so the first size is just above it at n - 2 and the last
      // one is at 0.
      const int depth = n - 2 - k;
      if (IsEmptyMatrixArg(ctx, depth)) {
        if (placeholder >= 0) return kBadArg;
        placeholder = k;
        // The 1 leaves the product of the other sizes unchanged until the real size can be worked
        // out.
        given[k] = 1;
        continue;
      }
      int32_t d = 0;
      if (const int status = GetIntScalarArg(ctx, depth, false, &d)) return status;
      given[k] = d;
    }
  }
  // Past any count of elements, where the product stops growing.
  constexpr int64_t kPastAnyCount = int64_t{1} << 40;
  int64_t product = 1;
  for (int k = 0; k < count; ++k) {
    if (given[k] < 0) return kBadSize;
    // The product saturates instead of overflowing, at a value no int element count can equal. A
    // zero is handled apart, both to avoid dividing by it and because it must bring even a
    // saturated product back to 0.
    product = given[k] == 0 ? 0 : product > kPastAnyCount / given[k] ? kPastAnyCount : product * given[k];
  }
  if (placeholder >= 0) {
    // The division may truncate, and the comparison with numel below catches that. With 12
    // elements and sizes 4 and [], the placeholder becomes 3 and the product 12; with 5 and [], it
    // becomes 2 and the product 10, which is refused.
    given[placeholder] = product == 0 ? 0 : numel / product;
    product *= given[placeholder];
  }
  // No size at all names no shape; a single size makes a column.
  if (product != numel || count == 0) return kBadSize;
  *nd = std::max(count, 2);
  // Set before the copy, so that it survives only when a single size was given.
  dims[1] = 1;
  for (int k = 0; k < count; ++k) dims[k] = static_cast<int32_t>(given[k]);
  return kOk;
}

// --- permute ----------------------------------------------------------------------

// The order vector at `depth` (1-based, a permutation of 1..k) as 0-based
// dimensions.
int ReadPermutation(InterpContext* ctx, int depth, int* k, int* order) {
  int rows = 0, columns = 0;
  double* v = nullptr;
  if (const int status = GetRealMatrixArg(ctx, depth, &rows, &columns, &v, nullptr))
    return AsBuiltinStatus(status);
  const int64_t count = int64_t{rows} * columns;
  // Guards both seen and order, which hold kMaxDims entries.
  if (count > kMaxDims) return kOutOfRangeArg;
  bool seen[kMaxDims] = {};
  for (int i = 0; i < count; ++i) {
    const int64_t d = DimensionFromDouble(v[i]);
    // Since count values must all be distinct and lie in 1..count, passing this test for each of
    // them proves a full permutation, and no second pass is needed. An empty vector gives k = 0,
    // which moves nothing.
    if (d < 1 || d > count || seen[d - 1]) return kNotPermutation;
    seen[d - 1] = true;
    order[i] = static_cast<int>(d - 1);
  }
  *k = static_cast<int>(count);
  return kOk;
}

// Builds the plan by choosing a source dimension for each result dimension. For a 2-by-3-by-4
// array and order [3 1 2], the forward form gives 4-by-2-by-3. The inverse form gives 3-by-4-by-2,
// and applied to the 4-by-2-by-3 result it restores 2-by-3-by-4.
int PermuteTop(InterpContext* ctx, int k, const int* order, bool inverse) {
  int nd = 0;
  int32_t dims[kMaxDims];
  if (const int status = ReadGatherShape(ctx, &nd, dims)) return status;
  int64_t strides[kMaxDims];
  StorageStrides(nd, dims, strides);
  // from[i]: the source dimension that result dimension i walks.
  int from[kMaxDims];
  const int rnd = std::max(nd, k);
  // Starting from the identity keeps dimensions beyond a short order vector in place: order [2 1]
  // turns 2-by-3-by-4 into 3-by-2-by-4.
  for (int i = 0; i < rnd; ++i) from[i] = i;
  for (int i = 0; i < k; ++i) {
    if (inverse) from[order[i]] = i;
    else from[i] = order[i];
  }
  GatherPlan plan;
  plan.nd = std::max(rnd, 2);
  for (int i = 0; i < plan.nd; ++i) {
    const int f = i < rnd ? from[i] : i;
    // The order may name dimensions the array does not have. Those have size 1 and stride 0, so
    // they add nothing to the source position.
    if (f < nd) {
      plan.dims[i] = dims[f];
      plan.axes[i] = SourceAxis{strides[f], std::max<int64_t>(dims[f], 1), false};
    } else {
      plan.dims[i] = 1;
      plan.axes[i] = SourceAxis{0, 1, false};
    }
  }
  return GatherTop(ctx, plan);
}

// --- repmat -----------------------------------------------------------------------

// An empty value of the top value's class, in its place.
int ReplaceByEmptyOfClass(InterpContext* ctx) {
  const ValueEntry* e = EntryAtDepth(ctx, 0);
  int status = kOk;
  if (IsListFamily(e->flags)) {
    status = e->aux == LIST_STRUCT || e->aux == LIST_STRUCT_ARRAY ? PushEmptyStruct(ctx)
                                                                  : PushEmptyList(ctx);
  } else {
    ArrayView view, empty;
    if (ReadArrayArg(ctx, 0, &view) != kOk) return kWrongTypeBuiltin;
    const int32_t none[2] = {0, 0};
    status = PushArrayLike(ctx, view, 2, none, false, &empty);
  }
  if (status != kOk) return status;
  // The old value is now just below the new one. Deleting it only after the push has succeeded
  // leaves it in place on failure.
  DeleteValues(ctx, 1, 1);
  return kOk;
}

// Enlarges each result dimension while its axis keeps the source extent, so the walk starts over
// after each copy. A 2-by-2 array with counts 1 and 3 becomes 2-by-6, and its columns are read 0,
// 1, 0, 1, 0, 1.
int ReplicateTop(InterpContext* ctx, int counts, const int64_t* count) {
  int nd = 0;
  int32_t dims[kMaxDims];
  if (const int status = ReadGatherShape(ctx, &nd, dims)) return status;
  for (int k = 0; k < counts; ++k)
    if (count[k] < 1) return ReplaceByEmptyOfClass(ctx);
  int64_t strides[kMaxDims];
  StorageStrides(nd, dims, strides);
  GatherPlan plan;
  plan.nd = std::max(nd, counts);
  for (int d = 0; d < plan.nd; ++d) {
    const int64_t a = d < nd ? dims[d] : 1;
    // Both factors fit in 32 bits, so the 64-bit product cannot overflow before it is tested.
    const int64_t size = a * (d < counts ? count[d] : 1);
    if (size > INT32_MAX) return kObjectTooLarge;
    plan.dims[d] = static_cast<int32_t>(size);
    plan.axes[d] = SourceAxis{d < nd ? strides[d] : 0, std::max<int64_t>(a, 1), false};
  }
  int64_t total = 0;
  if (const int status = CheckedElementCount(plan.nd, plan.dims, &total)) return status;
  return GatherTop(ctx, plan);
}

// --- grids ------------------------------------------------------------------------

int ArrayElementCount(InterpContext* ctx, int depth, int64_t* count) {
  ArrayView view;
  if (ReadArrayArg(ctx, depth, &view) != kOk) return kWrongTypeBuiltin;
  *count = view.numel;
  return kOk;
}

// --- index conversion -------------------------------------------------------------

// The 0-based linear index of sub2ind, the engine's position formula worked
// in doubles: no range check is made, so three or more large subscripts pass
// what 64 bits hold, where the integer form wraps to another number. Exact
// wherever the index lies within the integers a double holds.
double LinearIndexBeyondArrays(int nd, const int32_t* dims, int ns, const int32_t* s) {
  if (ns == 1) return s[0];
  auto d = [&](int k) -> double { return k < nd ? dims[k] : 1; };
  const double d1 = nd < 2 ? 1 : d(1);
  double c = 0;
  // Folds the dimensions from page upward, outermost first; the row and column then follow in
  // storage order. In a 2-by-3-by-4 array, 0-based subscripts 1, 2, 1 give c = 1 and then 3 * (1 *
  // 2 + 1) + 2 = 11.
  for (int k = ns - 1; k >= 2; --k) c = c * d(k) + s[k];
  return d1 * (c * d(0) + s[0]) + s[1];
}

// 2^63, the first position that 64-bit integers do not hold.
constexpr double kFirstBeyondInt64 = 9223372036854775808.0;

// LinearIndexToSubscripts for a position of kFirstBeyondInt64 or more, which
// only an array of that many elements or more has: the same order of
// division, in doubles.
void FarPositionToSubscripts(int nd, const int32_t* dims, double position, int32_t* subscripts) {
  // A zero dimension counts as 1, so that the remainder and division below never have a zero
  // divisor.
  auto d = [&](int k) -> double { return dims[k] > 0 ? dims[k] : 1; };
  auto take = [&](int k) {
    const double rest = std::fmod(position, d(k));
    subscripts[k] = static_cast<int32_t>(rest);
    position = std::floor((position - rest) / d(k));
  };
  // Columns vary fastest in storage, so they must come off first, then rows, then pages. Position
  // 11 in 2-by-3-by-4 gives column 2 leaving 3, row 1 leaving 1, and page 1.
  take(1);
  take(0);
  for (int k = 2; k < nd; ++k) take(k);
}

}  // namespace

int ReshapeBuiltin(InterpContext* ctx, BuiltinCall call) {
  // squeeze is the member of selector -1, of one input.
  const bool squeeze = call.selector < 0;
  const int inputs = squeeze ? 1 : call.nargin;
  if (const int status = CheckArgCount(inputs, 1, 1 + kMaxDims)) return status;
  if (const int status = CheckArgSignature(ctx, inputs, nullptr)) return status;
  int and_ = 0, anumel = 0;
  int32_t adims[kMaxDims];
  if (const int status = GetArraySize(ctx, inputs - 1, &and_, adims, &anumel))
    return AsBuiltinStatus(status);
  and_ = std::max(and_, 2);  // a list counts as 1-by-n
  int nd = 2;
  int32_t dims[kMaxDims];
  if (squeeze) {
    // Keeps the dimensions other than 1 and pads with 1 up to two: 2-by-1-by-3 becomes 2-by-3, and
    // 1-by-1-by-3 becomes 3-by-1.
    nd = 0;
    for (int k = 0; k < and_; ++k)
      if (adims[k] != 1) dims[nd++] = adims[k];
    while (nd < 2) dims[nd++] = 1;
  } else if (inputs == 1) {
    dims[0] = anumel;
    dims[1] = 1;
  } else if (const int status = ReadReshapeDims(ctx, inputs, anumel, &nd, dims)) {
    return status;
  }
  if (nd >= 2) nd = TrimmedCount(nd, dims);
  // Comes after ReadReshapeDims, so sizes that do not multiply to zero have already been refused
  // for an empty array.
  if (anumel == 0) nd = 2, dims[0] = dims[1] = 0;
  return OnFirstArgument(ctx, inputs, [&] { return ReshapeTop(ctx, nd, dims); });
}

int PermuteBuiltin(InterpContext* ctx, BuiltinCall call) {
  int inverse = call.selector;
  if (const int status = CheckArgSignature(ctx, 2, nullptr)) return status;
  int and_ = 0, anumel = 0;
  int32_t adims[kMaxDims];
  if (const int status = GetArraySize(ctx, 1, &and_, adims, &anumel))
    return AsBuiltinStatus(status);
  // An empty array is returned as it is, and the order vector is dropped without being read or
  // checked.
  if (anumel == 0) {
    DeleteValues(ctx, 0, 1);
    return kOk;
  }
  int k = 0, order[kMaxDims];
  if (const int status = ReadPermutation(ctx, 0, &k, order)) return status;
  return OnFirstArgument(ctx, 2, [&] { return PermuteTop(ctx, k, order, inverse != 0); });
}

int RepmatBuiltin(InterpContext* ctx, BuiltinCall call) {
  int n = call.nargin;
  if (const int status = CheckArgCount(n, 2, 3)) return status;
  if (const int status = CheckArgSignature(ctx, n, nullptr)) return status;
  int64_t count[kMaxDims];
  int counts = 0;
  for (int depth = 0; depth < n - 1; ++depth)
    if (!IsPlainNumeric(EntryAtDepth(ctx, depth)->flags)) return kWrongTypeBuiltin;
  if (n == 3) {
    int32_t rows = 0, columns = 0;
    if (const int status = GetIntScalarArg(ctx, 1, false, &rows)) return status;
    if (const int status = GetIntScalarArg(ctx, 0, false, &columns)) return status;
    count[0] = rows, count[1] = columns, counts = 2;
  } else {
    int rows = 0, columns = 0;
    double* v = nullptr;
    if (const int status = GetRealMatrixArg(ctx, 0, &rows, &columns, &v, nullptr))
      return AsBuiltinStatus(status);
    const int64_t elements = int64_t{rows} * columns;
    if (elements < 1 || elements > kMaxDims) return kOutOfRangeArg;
    // A single number counts for both rows and columns, so 2 makes a 2-by-2 tiling.
    counts = elements == 1 ? 2 : static_cast<int>(elements);
    for (int k = 0; k < counts; ++k) {
      // NaN has to be sorted out before the clamp, which would pass it on to an integer cast that
      // is undefined for it. As 0 it leads to the empty result.
      const double x = v[elements == 1 ? 0 : k];
      // A count past the range of an int saturates (a negative one gives no
      // copy, as any negative count does).
      count[k] = std::isnan(x) ? 0 : static_cast<int64_t>(std::clamp(x, double{INT32_MIN}, double{INT32_MAX}));
    }
  }
  return OnFirstArgument(ctx, n, [&] { return ReplicateTop(ctx, counts, count); });
}

// Each output is one input spread over the common grid: the plan's sizes are shared, and only the
// axis along which the input advances differs. With 3 values of x and 2 of y, both meshgrid
// outputs are 2-by-3.
int NdgridBuiltin(InterpContext* ctx, BuiltinCall call) {
  int n = call.nargin;
  int m = call.nargout;
  int mesh = call.selector;
  if (m < 1) m = 1;
  if (const int status = CheckArgCount(n, 1, kUnboundedArgs)) return status;
  if (n > kMaxDims || m > kMaxDims) return kOutOfRangeArg;
  if (mesh && n > 2) return kTooManyArgin;
  if (mesh && m > 2) return kTooManyArgout;
  if (const int status = CheckArgSignature(ctx, n, nullptr)) return status;
  // Grid dimension p takes its values from input source[p] (0 = first).
  int grids = 0, source[kMaxDims];
  if (mesh) {
    grids = 2;
    source[0] = n == 2 ? 1 : 0;  // rows follow y
    source[1] = 0;               // columns follow x
  } else {
    // A lone input with several outputs serves every grid dimension, so three outputs from 4
    // values are each 4-by-4-by-4.
    if (n == 1 && m >= 2) {
      grids = m;
      for (int p = 0; p < m; ++p) source[p] = 0;
    } else {
      if (m > n) return kTooManyArgout;
      grids = n;
      for (int p = 0; p < n; ++p) source[p] = p;
    }
  }
  GatherPlan plan;
  plan.nd = std::max(grids, 2);
  for (int p = 0; p < plan.nd; ++p) {
    // Stays 1 for the filler dimension of a one-dimensional grid, which makes its output a column.
    int64_t count = 1;
    if (p < grids)
      if (const int status = ArrayElementCount(ctx, n - 1 - source[p], &count)) return status;
    if (count > INT32_MAX) return kObjectTooLarge;
    plan.dims[p] = static_cast<int32_t>(count);
  }
  int64_t total = 0;
  if (const int status = CheckedElementCount(plan.nd, plan.dims, &total)) return status;
  if (total == 0) plan.nd = 2, plan.dims[0] = plan.dims[1] = 0;
  // Output o varies along grid dimension along[o]: meshgrid's first output
  // along the columns.
  auto along = [&](int o) { return mesh ? 1 - o : o; };
  // Outputs are pushed last to first so that the first one ends on top.
  for (int o = m - 1; o >= 0; --o) {
    const int pushed = m - 1 - o;
    const int p = along(o);
    GatherPlan grid = plan;
    // Stride 0 repeats the same input element along a dimension. Only axis p then gets stride 1,
    // which reads the input in storage order whatever its shape.
    for (int d = 0; d < grid.nd; ++d) grid.axes[d] = SourceAxis{0, 1, false};
    grid.axes[p] = SourceAxis{1, std::max<int32_t>(plan.dims[p], 1), false};
    // Outputs already pushed lie above the inputs, hence the added depth. On failure they are
    // removed, and the inputs are left as they were.
    if (const int status = PushGathered(ctx, n - 1 - source[p] + pushed, grid)) {
      DeleteValues(ctx, 0, pushed);
      return status;
    }
  }
  DeleteValues(ctx, m, n);
  return kOk;
}

int LinspaceBuiltin(InterpContext* ctx, BuiltinCall call) {
  int n = call.nargin;
  int logarithmic = call.selector;
  if (const int status = CheckArgCount(n, 2, 3)) return status;
  if (const int status = CheckArgSignature(ctx, n, "cc[r")) return status;
  int32_t count = 50;
  if (n == 3)
    if (const int status = GetIntScalarArg(ctx, 0, false, &count)) return status;
  if (count < 0) count = 0;
  if (uint32_t(count) > kMaxFloatElements) return kObjectTooLarge;
  double a[2], b[2];
  // The endpoints are copied into locals, so nothing is read from the arguments after the push.
  GetComplexScalarArg(ctx, n - 1, a);
  GetComplexScalarArg(ctx, n - 2, b);
  const bool complex = a[1] != 0 || b[1] != 0;
  double *re = nullptr, *im = nullptr;
  if (const int status = PushMatrix(ctx, count > 0 ? 1 : 0, count, &re, complex ? &im : nullptr))
    return status;
  auto fill = [&](double* x, double from, double to) {
    // Points are computed from the start instead of by adding a step, so rounding does not build
    // up. The endpoints are then stored exactly; with a single point the loop yields 0/0, and the
    // assignment of from replaces it.
    for (int k = 0; k < count; ++k) x[k] = from + (to - from) * k / (count - 1);
    if (count > 0) x[0] = from;
    if (count > 1) x[count - 1] = to;
  };
  fill(re, a[0], b[0]);
  if (im) fill(im, a[1], b[1]);
  if (logarithmic) {
    const double ln10 = std::log(10.0);
    for (int k = 0; k < count; ++k) {
      if (!im) {
        re[k] = std::pow(10.0, re[k]);
        continue;
      }
      // Uses 10^(a+bi) = 10^a (cos(b ln 10) + i sin(b ln 10)). The magnitude must be taken before
      // re[k] is overwritten.
      const double magnitude = std::pow(10.0, re[k]), angle = im[k] * ln10;
      re[k] = magnitude * std::cos(angle);
      im[k] = magnitude * std::sin(angle);
    }
  }
  DeleteValues(ctx, 1, n);
  return kOk;
}

int Sub2indBuiltin(InterpContext* ctx, BuiltinCall call) {
  int n = call.nargin;
  if (const int status = CheckArgSignature(ctx, n, nullptr)) return status;
  if (const int status = CheckArgCount(n, 2, 1 + 16)) return status;
  // With one subscript the index is that subscript, so only the dimension vector beneath it is
  // removed.
  if (n == 2) {
    DeleteValues(ctx, 1, 1);
    return kOk;
  }
  int rows = 0, columns = 0;
  double* d = nullptr;
  if (const int status = GetRealMatrixArg(ctx, n - 1, &rows, &columns, &d, nullptr))
    return status;
  const int64_t r = int64_t{rows} * columns;
  int32_t dims[kMaxDims];
  // A single number stands for a square array, so 4 means 4-by-4.
  const int nd = r == 1 ? 2 : static_cast<int>(std::min<int64_t>(r, kMaxDims + 1));
  if (r > kMaxDims) return kOutOfRangeArg;
  for (int k = 0; k < nd; ++k) {
    const int64_t v = DimensionFromDouble(d[r == 1 ? 0 : k]);
    if (v < 0) return kBadSize;
    dims[k] = static_cast<int32_t>(v);
  }
  const int subscripts = n - 1;
  // There may be more subscripts than dimensions, the extra dimensions counting as size 1, but not
  // fewer.
  if (const int status = CheckArgCount(subscripts, nd, kUnboundedArgs)) return status;
  // Scalar expansion: every non-scalar subscript has the common shape.
  int rnd = 2;
  int32_t rdims[kMaxDims] = {1, 1};
  bool sized = false;
  for (int s = 0; s < subscripts; ++s) {
    int snd = 0, snumel = 0;
    int32_t sdims[kMaxDims];
    if (const int status = GetDoubleArrayArg(ctx, n - 2 - s, &snd, sdims, &snumel, nullptr, nullptr))
      return AsBuiltinStatus(status);
    if (snumel == 1) continue;
    // The dimension counts are compared first, so std::equal only meets shapes of the same length.
    if (sized && (snd != rnd || !std::equal(sdims, sdims + snd, rdims))) return kIncompatibleSize;
    sized = true;
    rnd = snd;
    std::copy(sdims, sdims + snd, rdims);
  }
  double* out = nullptr;
  if (const int status = PushDoubleArray(ctx, rnd, rdims, &out, nullptr)) return status;
  int64_t total = 1;
  for (int k = 0; k < rnd; ++k) total *= rdims[k];
  int32_t position[kMaxDims + 1];
  for (int64_t t = 0; t < total; ++t) {
    bool representable = true;
    for (int s = 0; s < subscripts; ++s) {
      int snd = 0, snumel = 0;
      int32_t sdims[kMaxDims];
      double* x = nullptr;
      // The result now lies on top, so subscript s is one deeper than in the shape check above.
      GetDoubleArrayArg(ctx, n - 1 - s, &snd, sdims, &snumel, &x, nullptr);
      const double v = std::trunc(x[snumel == 1 ? 0 : t]) - 1;
      // The negated range test also rejects NaN. One bad subscript makes only this result element
      // NaN, and the others are still computed.
      if (!(v >= INT32_MIN && v <= INT32_MAX)) representable = false;
      position[s] = representable ? static_cast<int32_t>(v) : 0;
    }
    out[t] = representable ? LinearIndexBeyondArrays(nd, dims, subscripts, position) + 1 : std::nan("");
  }
  DeleteValues(ctx, 1, n);
  return kOk;
}

int Ind2subBuiltin(InterpContext* ctx, BuiltinCall call) {
  int m = call.nargout;
  if (const int status = CheckArgSignature(ctx, 2, nullptr)) return status;
  if (m < 1) m = 1;
  int rows = 0, columns = 0;
  double* d = nullptr;
  if (const int status = GetRealMatrixArg(ctx, 1, &rows, &columns, &d, nullptr)) return status;
  const int64_t r = int64_t{rows} * columns;
  if (r > kMaxDims) return kOutOfRangeArg;
  const int nd = r == 1 ? 2 : static_cast<int>(r);
  int32_t dims[kMaxDims];
  for (int k = 0; k < nd; ++k) {
    const int64_t v = DimensionFromDouble(d[r == 1 ? 0 : k]);
    if (v < 0) return kBadSize;
    dims[k] = static_cast<int32_t>(v);
  }
  // Every dimension needs its own output; outputs beyond the dimensions are filled with 1.
  if (m < nd) return kTooFewArgout;
  if (m > kMaxDims) return kTooManyArgout;
  int ind = 0, inumel = 0;
  int32_t idims[kMaxDims];
  if (const int status = GetDoubleArrayArg(ctx, 0, &ind, idims, &inumel, nullptr, nullptr))
    return AsBuiltinStatus(status);
  {
    double* x = nullptr;
    GetDoubleArrayArg(ctx, 0, &ind, idims, &inumel, &x, nullptr);
    // All indices are checked before any output is pushed, so a refusal here has nothing to undo.
    for (int64_t t = 0; t < inumel; ++t)
      if (!std::isfinite(x[t])) return kOutOfRangeArg;
  }
  for (int o = m - 1; o >= 0; --o) {
    double* out = nullptr;
    if (const int status = PushDoubleArray(ctx, ind, idims, &out, nullptr)) {
      DeleteValues(ctx, 0, m - 1 - o);
      return status;
    }
  }
  // Positions wrap around the array, whatever their sign. The array's
  // element count is held as a double: dimensions given here need not fit
  // in memory, and their product can pass what 64 bits hold.
  double span = 1;
  // Zero dimensions count as 1, which keeps span at least 1 for the fmod below.
  for (int k = 0; k < nd; ++k) span *= std::max<int32_t>(dims[k], 1);
  int32_t subscripts[kMaxDims];
  for (int64_t t = 0; t < inumel; ++t) {
    int xnd = 0, xnumel = 0;
    int32_t xdims[kMaxDims];
    double* x = nullptr;
    GetDoubleArrayArg(ctx, m, &xnd, xdims, &xnumel, &x, nullptr);
    const double v = std::trunc(x[t]) - 1;
    double position = std::isfinite(v) ? std::fmod(v, span) : 0;
    // fmod keeps the sign of its first operand, so negative remainders are moved up by one span.
    // For a 2-by-3 array, index 0 gives -1, then 5, which is row 2, column 3; index 7 wraps to row
    // 1, column 1.
    if (position < 0) position += span;
    if (position < kFirstBeyondInt64) LinearIndexToSubscripts(nd, dims, int64_t(position), subscripts);
    else FarPositionToSubscripts(nd, dims, position, subscripts);
    for (int o = 0; o < m; ++o) {
      int ond = 0, onumel = 0;
      int32_t odims[kMaxDims];
      double* out = nullptr;
      // Output o lies at depth o, because the outputs were pushed last to first.
      GetDoubleArrayArg(ctx, o, &ond, odims, &onumel, &out, nullptr);
      out[t] = o < nd ? subscripts[o] + 1.0 : 1.0;
    }
  }
  // The two arguments lie directly below the m outputs.
  DeleteValues(ctx, m, 2);
  return kOk;
}

}  // namespace oxe
