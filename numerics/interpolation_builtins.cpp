// interp1, interpn and unwrap. Query values outside the coordinates (and NaN
// ones) take the extrapolation value; coordinates that are not monotonic
// raise "OXE:unsorted". The interpolation builtins push their result and
// read every numeric class as doubles without converting the arguments.
#include <cmath>
#include <cstring>
#include <limits>

#include "engine/arguments/args.h"
#include "engine/arguments/builtin_support.h"
#include "engine/arguments/conversions.h"
#include "engine/errors/errors.h"
#include "engine/indexing/index_arith.h"
#include "engine/values/push.h"
#include "engine/values/stack_ops.h"
#include "engine/values/values.h"
#include "numerics/builtin_support.h"
#include "numerics/interpolation.h"
#include "base/math_constants.h"
#include "numerics/numerics.h"

namespace oxe {
namespace {

// Bounds the per-dimension arrays of interpn and the 2^d grid corners its linear method visits for
// a query, at most 65536.
constexpr int kMaxGridDims = 16;

int RaiseUnsorted(InterpContext* ctx) {
  return RaiseErrorById(ctx, "OXE:unsorted", -1, "Coordinates are not monotonic", -1);
}

// The method string and the extrapolation value at the top of the
// arguments; `trailing` counts the arguments they take.
struct InterpOptions {
  InterpMethod method = InterpMethod::kLinear;
  // Real and imaginary part given to queries outside the coordinates. A nonzero imaginary part
  // makes the whole result complex even when the values are real.
  double extrap[2] = {std::numeric_limits<double>::quiet_NaN(), 0.0};
  int trailing = 0;
};

// A string at depth 1 means that depth 0 holds the extrapolation value; otherwise a string at
// depth 0 is the method alone. An extrapolation value without a method string below it is
// therefore counted as a data argument.
int ReadInterpOptions(InterpContext* ctx, int nargin, bool cubicAllowed, InterpOptions* o) {
  if (nargin >= 2 && IsString(ctx, 1)) {
    if (const int status = GetComplexScalarArg(ctx, 0, o->extrap)) return AsBuiltinStatus(status);
    o->trailing = 1;
  }
  if (nargin > o->trailing && IsString(ctx, o->trailing)) {
    uint16_t* chars = nullptr;
    int length = 0;
    if (const int status = GetStringArg(ctx, o->trailing, &chars, &length)) return AsBuiltinStatus(status);
    // An empty string gives 0, which selects linear just like leaving the method out.
    const int c = length > 0 ? chars[0] : 0;
    if (c > 127 || !InterpMethodFromChar(c, &o->method)) return kUnknownOption;
    if (!cubicAllowed && (o->method == InterpMethod::kCubic || o->method == InterpMethod::kShapePreserving))
      return kUnknownOption;
    ++o->trailing;
  }
  return kOk;
}

// Copies n elements as doubles into scratch and tests them for monotony:
// 1 non-decreasing, -1 non-increasing (not both), 0 neither (NaN too).
int CopyCoordinates(const ArrayView& e, int n, double* to) {
  bool up = true, down = true;
  for (int i = 0; i < n; ++i) {
    to[i] = ElementAsDouble(e, i);
    if (i > 0) {
      // NaN fails both comparisons, and the negation turns that into neither up nor down.
      if (!(to[i] >= to[i - 1])) up = false;
      if (!(to[i] <= to[i - 1])) down = false;
    }
  }
  // A single NaN has no neighbour to be compared with, so it needs its own test. Constant and
  // empty vectors count as non-decreasing.
  if (n > 0 && std::isnan(to[0])) return 0;
  return up ? 1 : (down ? -1 : 0);
}

// One column of interp1: q points, coordinates x (null: 1 .. q), values
// y(k) read through `value`.
template <typename Value>
double Interpolate1(const double* x, int q, int32_t k, double v, InterpMethod method, Value value) {
  // k must come from BracketSearch with the same x and q, so that nodes k and k + 1 both exist.
  const auto X = [&](int32_t i) { return x ? x[i] : static_cast<double>(i + 1); };
  switch (method) {
    case InterpMethod::kNearest:
      // The strict comparison gives a tie to the lower index: halfway between the nodes the result
      // is value(k).
      return std::fabs(X(k + 1) - v) < std::fabs(v - X(k)) ? value(k + 1) : value(k);
    case InterpMethod::kPrevious:
      return value(k);
    case InterpMethod::kNext:
      return k + 1 < q && v < X(k + 1) ? value(k + 1) : value(k);
    case InterpMethod::kLinear: {
      // Nodes 10 and 20 with v = 12.5 give t = 0.25, so the result is 0.75 value(k) + 0.25 value(k
      // + 1). Implicit coordinates are 1 apart and need no division.
      const double t = x ? (v - X(k)) / (X(k + 1) - X(k)) : v - X(k);
      return (1 - t) * value(k) + t * value(k + 1);
    }
    default: break;
  }
  // Cubic: the slope at each inner node is the mean of its neighbouring
  // secants; the shape-preserving form flattens it where the data turn.
  const bool preserving = method == InterpMethod::kShapePreserving;
  const double h = X(k + 1) - X(k);
  // Where a neighbour is missing, width 1 and secant 0 only keep the formulas defined and the
  // reads in range; the branches below do not use that side.
  const double hp = k > 0 ? X(k) - X(k - 1) : 1.0;
  const double hn = k + 2 < q ? X(k + 2) - X(k + 1) : 1.0;
  const double d = (value(k + 1) - value(k)) / h;
  const double dn = k + 2 < q ? (value(k + 2) - value(k + 1)) / hn : 0.0;
  const double dp = k > 0 ? (value(k) - value(k - 1)) / hp : 0.0;
  // a and b encode the node slopes: d + b at node k and d - a at node k + 1. The plain form yields
  // (dp + d) / 2 and (d + dn) / 2. In the preserving form, secants that differ in sign or include
  // a zero give b = -d or a = d, hence slope 0.
  const auto fromNext = [&] { return preserving && !(d * dn > 0) ? d : (d - dn) / 2; };
  const auto fromPrevious = [&] { return preserving && !(d * dp > 0) ? -d : (dp - d) / 2; };
  double a = 0.0, b = 0.0;
  // With two points the cubic becomes the straight line. This case comes first because k == 0 and
  // k == q - 2 then hold together.
  if (q <= 2) {
    a = b = 0.0;
  } else if (k == 0) {
    // In the first and last interval the outer slope makes the second derivative vanish at the end
    // node: b = a / 2 sets c2 to 0, and a = b / 2 does the same at the far end.
    a = fromNext();
    b = a / 2;
  } else if (k == q - 2) {
    b = fromPrevious();
    a = b / 2;
  } else {
    a = fromNext();
    b = fromPrevious();
  }
  const double s = v - X(k);
  // The polynomial meets value(k) at s = 0 and value(k + 1) at s = h. Values 0, 1, 4, 9 at 0 .. 3
  // with k = 1 give d = 3 and a = b = -1, so c3 = 0, c2 = 1, c1 = 2, and s = 0.5 yields 2.25.
  const double c3 = (b - a) / (h * h), c2 = (a - 2 * b) / h, c1 = d + b;
  return ((c3 * s + c2) * s + c1) * s + value(k);
}

bool IsVectorShape(const ArrayView& a) {
  return a.nd == 2 && (a.dims[0] == 1 || a.dims[1] == 1);
}

}  // namespace

// The data arguments are x (optional), y and the queries, x lying deepest. Shapes and order are
// checked before the result is pushed; afterwards only scratch can run out.
int Interp1Builtin(InterpContext* ctx, int nargin, int, intptr_t) {
  if (CheckArgSignature(ctx, nargin, nullptr) != kOk) return kWrongTypeBuiltin;
  InterpOptions options;
  if (const int status = ReadInterpOptions(ctx, nargin, true, &options)) return status;
  const int top = options.trailing;
  const int remaining = nargin - top;
  if (const int status = CheckArgCount(remaining, 2, 3)) return status;
  const bool hasX = remaining == 3;
  ArrayView x, y, xi;
  if (hasX)
    if (const int status = ReadArrayArg(ctx, top + 2, &x)) return AsBuiltinStatus(status);
  if (const int status = ReadArrayArg(ctx, top + 1, &y)) return AsBuiltinStatus(status);
  if (const int status = ReadArrayArg(ctx, top, &xi)) return AsBuiltinStatus(status);
  // y as S pages of R columns of q points.
  int64_t q = y.numel, columns = 1, pages = 1;
  bool vector = false;
  if (!hasX || x.numel == y.numel)
    vector = IsVectorShape(y) || (y.nd > 2 && y.dims[0] != 1 && y.dims[1] != 1);
  // Each column is interpolated on its own, so x needs one coordinate per row: 3 of them for a 3 x
  // 2 matrix.
  if (!vector) {
    q = y.dims[0];
    columns = y.dims[1];
    for (int k = 2; k < y.nd; ++k) pages *= y.dims[k];
    if (hasX && x.numel != q) return kBadDim;
  }
  if (hasX) {
    // Only non-decreasing x passes, whereas interpn takes either direction on each axis. NaN fails
    // the negated test too.
    for (int i = 1; i < x.numel; ++i) {
      const double a = ElementAsDouble(x, i - 1), b = ElementAsDouble(x, i);
      if (!(b >= a)) return RaiseUnsorted(ctx);
    }
    if (x.numel == 1 && std::isnan(ElementAsDouble(x, 0))) return RaiseUnsorted(ctx);
  }
  // The queries: shared by every column, or one column of queries each.
  int resultNd = 0;
  int32_t resultDims[kMaxDims];
  int64_t w = 0;
  bool shared = true;
  // A vector y gives a result shaped like the queries. Otherwise the result keeps the shape of y
  // with the first dimension replaced: y of 3 x 2 with 5 shared queries gives 5 x 2.
  if (vector) {
    if (!(xi.nd == 2 && (xi.dims[0] <= 1 || xi.dims[1] <= 1))) return kBadDim;
    resultNd = xi.nd;
    std::memcpy(resultDims, xi.dims, sizeof(int32_t) * xi.nd);
    w = xi.numel;
  } else {
    if (IsVectorShape(xi)) {
      w = xi.numel;
    } else {
      if (xi.nd != y.nd) return kBadDim;
      for (int k = 1; k < y.nd; ++k)
        if (xi.dims[k] != y.dims[k]) return kBadDim;
      w = xi.dims[0];
      shared = false;
    }
    resultNd = y.nd;
    std::memcpy(resultDims, y.dims, sizeof(int32_t) * y.nd);
    resultDims[0] = static_cast<int32_t>(w);
  }
  const bool complex = y.im != nullptr || options.extrap[1] != 0.0;
  // Taken before the push, so that Restore can drop the result again when scratch runs out.
  const StackMark mark(ctx);
  double *outRe = nullptr, *outIm = nullptr;
  if (const int status = PushDoubleArray(ctx, resultNd, resultDims, &outRe, complex ? &outIm : nullptr))
    return status;
  if (w == 0 || columns == 0 || pages == 0) {
    DeleteValues(ctx, 1, nargin);
    return kOk;
  }
  // Stays null without x, and BracketSearch and Interpolate1 then both count 1 .. q. A query equal
  // to q is then outside, while one equal to the last given coordinate is not.
  double* coords = nullptr;
  if (hasX) {
    void* scratch = nullptr;
    if (TakeScratch(ctx, x.numel > 0 ? x.numel : 1, &scratch) != kOk) return mark.Restore(ctx, kDataOverflow);
    coords = static_cast<double*>(scratch);
    // The result lies on top now, so the arguments are read one deeper. The verdict of
    // CopyCoordinates is not needed because the order was tested above.
    ReadArrayArg(ctx, top + 3, &x);
    CopyCoordinates(x, x.numel, coords);
  }
  ReadArrayArg(ctx, top + 2, &y);
  ReadArrayArg(ctx, top + 1, &xi);
  const int32_t points = static_cast<int32_t>(q);
  for (int64_t s = 0; s < pages; ++s) {
    for (int64_t c = 0; c < columns; ++c) {
      // Pages are stored row by row, so successive points of a column lie `columns` elements
      // apart: in a 3 x 2 page, point 2 of column 1 is element 2 * 2 + 1 = 5.
      const int64_t base = s * q * columns + c;
      const auto re = [&](int32_t k) { return ElementAsDouble(y, base + k * columns); };
      const auto im = [&](int32_t k) { return ImaginaryAsDouble(y, base + k * columns); };
      for (int64_t j = 0; j < w; ++j) {
        const double v = shared ? ElementAsDouble(xi, j) : ElementAsDouble(xi, s * w * columns + j * columns + c);
        const int64_t to = s * w * columns + j * columns + c;
        const int32_t k = BracketSearch(coords, points, v);
        // Also taken for NaN queries and when there is only one point, which forms no interval.
        if (k < 0) {
          outRe[to] = options.extrap[0];
          if (outIm) outIm[to] = options.extrap[1];
          continue;
        }
        outRe[to] = Interpolate1(coords, points, k, v, options.method, re);
        if (outIm) outIm[to] = y.im != nullptr ? Interpolate1(coords, points, k, v, options.method, im) : 0.0;
      }
    }
  }
  DeleteValues(ctx, 1, nargin);
  return kOk;
}

// Brackets each query point on every axis, then either picks one grid node or blends the corners
// of the surrounding cell. The cubic methods are refused while the options are read.
int InterpnBuiltin(InterpContext* ctx, int nargin, int, intptr_t) {
  if (CheckArgSignature(ctx, nargin, nullptr) != kOk) return kWrongTypeBuiltin;
  InterpOptions options;
  if (const int status = ReadInterpOptions(ctx, nargin, false, &options)) return status;
  const int top = options.trailing;
  const int remaining = nargin - top;
  // Coordinates, values and queries: 2d + 1 arguments; one missing is refused.
  if (remaining < 3 || remaining % 2 == 0) return kTooFewArgin;
  // The first argument lies deepest. With d = 2 and no options, the coordinates are at depths 4
  // and 3, the values at 2 and the queries at 1 and 0.
  const int d = remaining / 2;
  if (d > kMaxGridDims) return kBadDim;
  ArrayView coords[kMaxGridDims], v, first;
  int32_t lengths[kMaxGridDims];
  int64_t coordTotal = 0;
  for (int i = 0; i < d; ++i) {
    if (const int status = ReadArrayArg(ctx, top + remaining - 1 - i, &coords[i])) return AsBuiltinStatus(status);
    lengths[i] = coords[i].numel;
    coordTotal += lengths[i];
  }
  if (const int status = ReadArrayArg(ctx, top + remaining - d - 1, &v)) return AsBuiltinStatus(status);
  if (v.nd > 2 && v.nd > d) return kBadDim;
  // In one dimension only the element count matters, so a row or a column will do. Otherwise
  // lengths must match per dimension, and dimensions v lacks must have length 1.
  if (d == 1) {
    if (v.numel != lengths[0]) return kBadSize;
  } else {
    for (int i = 0; i < d; ++i)
      if (i < v.nd ? v.dims[i] != lengths[i] : lengths[i] != 1) return kBadSize;
  }
  if (const int status = ReadArrayArg(ctx, top + remaining - d - 2, &first)) return AsBuiltinStatus(status);
  for (int i = 1; i < d; ++i) {
    ArrayView query;
    if (const int status = ReadArrayArg(ctx, top + remaining - d - 2 - i, &query)) return AsBuiltinStatus(status);
    // One index p walks all query arrays together, so their shapes must agree exactly.
    if (query.nd != first.nd || std::memcmp(query.dims, first.dims, sizeof(int32_t) * first.nd) != 0)
      return kBadSize;
  }
  for (int i = 0; i < d; ++i) {
    for (int k = 1; k < lengths[i]; ++k) {
      const double a = ElementAsDouble(coords[i], k - 1), b = ElementAsDouble(coords[i], k);
      if (std::isnan(a) || std::isnan(b)) return RaiseUnsorted(ctx);
    }
    // Each axis may rise or fall independently of the others; a constant axis passes as both.
    bool up = true, down = true;
    for (int k = 1; k < lengths[i]; ++k) {
      if (!(ElementAsDouble(coords[i], k) >= ElementAsDouble(coords[i], k - 1))) up = false;
      if (!(ElementAsDouble(coords[i], k) <= ElementAsDouble(coords[i], k - 1))) down = false;
    }
    if (!up && !down) return RaiseUnsorted(ctx);
  }
  const bool complex = v.im != nullptr || options.extrap[1] != 0.0;
  const StackMark mark(ctx);
  double *outRe = nullptr, *outIm = nullptr;
  if (const int status = PushDoubleArray(ctx, first.nd, first.dims, &outRe, complex ? &outIm : nullptr))
    return status;
  const int64_t count = first.numel;
  if (count == 0) {
    DeleteValues(ctx, 1, nargin);
    return kOk;
  }
  void* scratch = nullptr;
  if (TakeScratch(ctx, coordTotal > 0 ? coordTotal : 1, &scratch) != kOk)
    return mark.Restore(ctx, kDataOverflow);
  // Pushed: every argument lies one deeper now.
  double* c[kMaxGridDims];
  ArrayView queries[kMaxGridDims];
  // One block holds the coordinates of all axes back to back, and c[i] marks where axis i begins.
  double* next = static_cast<double*>(scratch);
  for (int i = 0; i < d; ++i) {
    ReadArrayArg(ctx, top + remaining - i, &coords[i]);
    c[i] = next;
    next += lengths[i];
    CopyCoordinates(coords[i], lengths[i], c[i]);
    ReadArrayArg(ctx, top + remaining - d - 1 - i, &queries[i]);
  }
  ReadArrayArg(ctx, top + remaining - d, &v);
  // Steps of the linear index along each dimension in the engine's layout.
  int64_t step[kMaxGridDims];
  // The first two dimensions are stored row by row, later ones follow in whole pages. Lengths 3,
  // 4, 2 give steps 4, 1, 12, so subscripts (2, 1, 1) reach element 8 + 1 + 12 = 21.
  for (int i = 0; i < d; ++i) {
    if (d == 1) step[i] = 1;
    else if (i == 0) step[i] = lengths[1];
    else if (i == 1) step[i] = 1;
    else {
      step[i] = 1;
      for (int j = 0; j < i; ++j) step[i] *= lengths[j];
    }
  }
  for (int64_t p = 0; p < count; ++p) {
    int32_t k[kMaxGridDims];
    double value[kMaxGridDims];
    bool outside = false;
    // Stops at the first axis that fails; later entries of k and value stay unset and must not be
    // read.
    for (int i = 0; i < d && !outside; ++i) {
      value[i] = ElementAsDouble(queries[i], p);
      k[i] = BracketSearch(c[i], lengths[i], value[i]);
      outside = k[i] < 0;
    }
    if (outside) {
      outRe[p] = options.extrap[0];
      if (outIm) outIm[p] = options.extrap[1];
      continue;
    }
    if (options.method != InterpMethod::kLinear) {
      // k grows by at most one per axis, which stays in range because BracketSearch returns at
      // most lengths[i] - 2.
      for (int i = 0; i < d; ++i) {
        const double* ci = c[i];
        const double x = value[i];
        if (options.method == InterpMethod::kNearest) {
          if (std::fabs(ci[k[i] + 1] - x) < std::fabs(x - ci[k[i]])) ++k[i];
        } else if (options.method == InterpMethod::kNext) {
          const bool ascending = ci[lengths[i] - 1] >= ci[0];
          // A query exactly on node k stays there. With coordinates 10, 20, 30, a query of 20
          // keeps index 1 and 21 moves on to 2.
          if (ascending ? x > ci[k[i]] : !(x >= ci[k[i]])) ++k[i];
        }
      }
      int64_t index = 0;
      for (int i = 0; i < d; ++i) index += k[i] * step[i];
      outRe[p] = ElementAsDouble(v, index);
      if (outIm) outIm[p] = ImaginaryAsDouble(v, index);
      continue;
    }
    double sumRe = 0.0, sumIm = 0.0;
    // Bit i of corner selects the upper node on axis i. For fractions 0.25 and 0.5 the four
    // weights are 0.375, 0.125, 0.375 and 0.125, which add up to 1.
    for (int64_t corner = 0; corner < (int64_t{1} << d); ++corner) {
      double weight = 1.0;
      int64_t index = 0;
      for (int i = 0; i < d; ++i) {
        const double* ci = c[i];
        const double span = ci[k[i] + 1] - ci[k[i]];
        if (corner & (int64_t{1} << i)) {
          // On a falling axis the difference and the span are both negative, so the weight still
          // comes out positive.
          weight *= (value[i] - ci[k[i]]) / span;
          index += (k[i] + 1) * step[i];
        } else {
          weight *= (ci[k[i] + 1] - value[i]) / span;
          index += k[i] * step[i];
        }
      }
      sumRe += weight * ElementAsDouble(v, index);
      sumIm += weight * ImaginaryAsDouble(v, index);
    }
    outRe[p] = sumRe;
    if (outIm) outIm[p] = sumIm;
  }
  DeleteValues(ctx, 1, nargin);
  return kOk;
}

// Removes jumps along one dimension by adding multiples of 2 pi, writing into the argument itself.
// An empty tolerance keeps the default of pi.
int UnwrapBuiltin(InterpContext* ctx, int nargin, int, intptr_t) {
  if (CheckArgSignature(ctx, nargin, nullptr) != kOk) return kWrongTypeBuiltin;
  int dim = -1;
  if (nargin == 3) {
    int32_t d = 0;
    if (const int status = GetIntScalarArg(ctx, 0, false, &d)) return status;
    if (d - 1 < 0) return kBadDim;
    dim = d - 1;
  }
  double tolerance = kPi;
  if (nargin >= 2) {
    int ndims = 0, numel = 0;
    int32_t dims[kMaxDims];
    if (const int status = GetArraySize(ctx, nargin - 2, &ndims, dims, &numel)) return status;
    if (numel > 0) {
      if (const int status = GetRealScalarArg(ctx, nargin - 2, &tolerance)) return status;
      // The negated test raises NaN as well as smaller tolerances to pi.
      if (!(tolerance >= kPi)) tolerance = kPi;
    }
  }
  int nd = 0;
  int32_t dims[kMaxDims];
  double* p = nullptr;
  if (const int status = GetDoubleArrayArg(ctx, nargin - 1, &nd, dims, nullptr, &p, nullptr)) return status;
  if (dim >= kMaxDims) dim = kMaxDims - 1;
  DimensionStrides s{};
  GetDimensionStrides(nd, dims, &dim, &s);
  for (int64_t o = 0; o < s.outer; ++o) {
    for (int64_t t = 0; t < s.stride; ++t) {
      double* run = p + o * s.length * s.stride + t;
      // Must run forward: each element is compared with its already corrected predecessor, so a
      // shift carries on through the run.
      for (int64_t k = 1; k < s.length; ++k) {
        double& now = run[k * s.stride];
        const double before = run[(k - 1) * s.stride];
        // 3 followed by -3 differs by 6; 6 / (2 pi) + 0.5 is about 1.45, so one turn is added and
        // -3 becomes about 3.28. A NaN on either side fails the test and leaves the element
        // unchanged.
        if (std::fabs(now - before) > tolerance)
          now += kTwoPi * std::floor((before - now) / kTwoPi + 0.5);
      }
    }
  }
  // Drops the tolerance and dimension above the array, which remains as the result.
  DeleteValues(ctx, 0, nargin - 1);
  return kOk;
}

}  // namespace oxe
