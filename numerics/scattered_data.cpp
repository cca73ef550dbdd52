// Point location in a triangulation by barycentric coordinates, and the
// interpolation of scattered data on the Delaunay simplices.
#include <cmath>
#include <cstring>

#include "engine/arguments/args.h"
#include "engine/arguments/builtin_support.h"
#include "engine/context.h"
#include "engine/arguments/conversions.h"
#include "engine/values/push.h"
#include "engine/values/stack_ops.h"
#include "engine/status.h"
#include "linalg/elimination.h"
#include "numerics/builtin_support.h"
#include "numerics/triangulation.h"

namespace oxe {
namespace {

// How far outside [0, 1] a barycentric coordinate may fall and still place
// its point in the simplex: the rounding of a coordinate computed through
// the simplex's inverse, many units of the last place on a thin simplex.
constexpr double kCoordinateRounding = 1e-10;

struct Matrix {
  int rows = 0, columns = 0;
  double* data = nullptr;
};

Matrix MatrixAt(InterpContext* ctx, int depth) {
  Matrix a;
  GetRealMatrixArg(ctx, depth, &a.rows, &a.columns, &a.data, nullptr);
  return a;
}

enum class Method { kLinear, kNearest };

// The first character of the method text: 'l' or '1' (or none) linear, 'n'
// or '0' nearest; 108 for anything else.
int ReadMethod(InterpContext* ctx, int depth, Method* method) {
  uint16_t* chars = nullptr;
  int length = 0;
  if (GetStringArg(ctx, depth, &chars, &length) != kOk) return kWrongTypeBuiltin;
  const uint16_t c = length > 0 ? chars[0] : u'l';
  if (c == u'l' || c == u'1') {
    *method = Method::kLinear;
  } else if (c == u'n' || c == u'0') {
    *method = Method::kNearest;
  } else {
    return kUnknownOption;
  }
  return kOk;
}

// Locates the query rows of XI in the simplices of T over the points X (the
// three top values); pushes NaN-filled results as described for
// TsearchnBuiltin. The arguments stay.
int Locate(InterpContext* ctx, bool withCoordinates) {
  const StackMark mark(ctx);
  const Matrix x0 = MatrixAt(ctx, 2), t0 = MatrixAt(ctx, 1), q0 = MatrixAt(ctx, 0);
  const int n = x0.rows, d = x0.columns, s = t0.rows, q = q0.rows;
  if (t0.columns != d + 1 || q0.columns != d) return kIncompatibleSize;
  const int above = withCoordinates ? 2 : 1;
  double* found = nullptr;
  int status = withCoordinates ? PushMatrix(ctx, q, d + 1, &found, nullptr)
                               : PushMatrix(ctx, q, 1, &found, nullptr);
  if (status != kOk) return status;
  for (int64_t i = 0; i < int64_t{q} * (withCoordinates ? d + 1 : 1); ++i) found[i] = NAN;
  int32_t* simplexOf = nullptr;
  if (withCoordinates) {
    const int32_t dims[2] = {q, 1};
    void* elements = nullptr;
    status = PushIntegerArray(ctx, 2, dims, 4, false, &elements);
    if (status != kOk) return mark.Restore(ctx, status);
    simplexOf = static_cast<int32_t*>(elements);
    if (q > 0) std::memset(simplexOf, 0, sizeof(int32_t) * static_cast<size_t>(q));
  }
  const int e = d + 1;
  // The vertex matrix, its inverse and the pivot rows; a dimension count
  // from outside input may ask for more than any block holds.
  const int64_t units = 2 * int64_t{e} * e + (e + 1) / 2 + 1;
  void* scratch = nullptr;
  status = TakeScratch(ctx, units, &scratch);
  if (status != kOk) return mark.Restore(ctx, status);
  if (withCoordinates) {
    GetRealMatrixArg(ctx, 1, nullptr, nullptr, &found, nullptr);
  }
  const Matrix x = MatrixAt(ctx, 2 + above), t = MatrixAt(ctx, 1 + above),
               xi = MatrixAt(ctx, above);
  double* a = static_cast<double*>(scratch);
  double* b = a + e * e;
  auto* perm = reinterpret_cast<int32_t*>(b + e * e);
  for (int k = 0; k < s; ++k) {
    // Column v holds vertex v's coordinates over a 1.
    for (int v = 0; v < e; ++v) {
      const double index = std::trunc(t.data[int64_t{k} * e + v]);
      if (!(index >= 1 && index <= n)) return mark.Restore(ctx, kIndexOutOfRange);
      const double* p = x.data + (static_cast<int64_t>(index) - 1) * d;
      for (int j = 0; j < d; ++j) a[j * e + v] = p[j];
      a[d * e + v] = 1;
    }
    for (int i = 0; i < e * e; ++i) b[i] = (i % (e + 1)) == 0 ? 1 : 0;
    SolveLeftReal(a, b, e, e, perm, 0);
    for (int i = 0; i < q; ++i) {
      if (withCoordinates ? simplexOf[i] != 0 : !std::isnan(found[i])) continue;
      const double* point = xi.data + int64_t{i} * d;
      // With coordinates they are written as they come and put back to NaN
      // when one falls outside [0, 1], give or take the rounding of the
      // inverse (a NaN fails too): a data point on the hull, whose
      // coordinates are 1 and 0s, came out a few units below 0 in every
      // simplex that has it, and was found in none (griddata gave NaN at
      // its own data).
      double* coordinates = withCoordinates ? found + int64_t{i} * e : nullptr;
      bool inside = true;
      for (int r = 0; r < e && inside; ++r) {
        double l = b[r * e + d];
        for (int j = 0; j < d; ++j) l += b[r * e + j] * point[j];
        inside = l >= -kCoordinateRounding && l <= 1 + kCoordinateRounding;
        if (coordinates) coordinates[r] = l;
      }
      if (!inside) {
        for (int r = 0; coordinates && r < e; ++r) coordinates[r] = NAN;
        continue;
      }
      if (withCoordinates)
        simplexOf[i] = k + 1;
      else
        found[i] = k + 1;
    }
  }
  return kOk;
}

// griddatan on (X, y, XI [, method]) at the top n values; pushes the column
// of values and leaves the arguments.
int Interpolate(InterpContext* ctx, int nargin) {
  Method method = Method::kLinear;
  const int base = nargin - 3;  // depth of XI
  if (nargin == 4) {
    const int status = ReadMethod(ctx, 0, &method);
    if (status != kOk) return status;
  }
  int ndims = 0;
  int32_t dims[16];
  int numelY = 0;
  GetArraySize(ctx, base + 2, &ndims, dims, nullptr);
  const int n = dims[0], d = dims[1];
  if (ndims != 2) return kBadSize;
  GetArraySize(ctx, base + 1, &ndims, dims, &numelY);
  if (ndims != 2 || dims[0] != n || dims[1] != 1) return kBadSize;
  GetArraySize(ctx, base, &ndims, dims, nullptr);
  if (ndims != 2) return kBadSize;
  if (dims[1] != d) return kIncompatibleSize;
  const int q = dims[0];

  const StackMark mark(ctx);
  // X copied and triangulated; then (X, T, XI) copied for the search.
  int status = DuplicateValues(ctx, base + 2, 1);
  if (status == kOk) status = DelaunaynBuiltin(ctx, 1, 1, 0);
  if (status == kOk) status = DuplicateValues(ctx, base + 3, 1);
  if (status == kOk) status = DuplicateValues(ctx, 1, 1);
  if (status == kOk) status = DuplicateValues(ctx, base + 3, 1);
  if (status == kOk) status = Locate(ctx, true);
  if (status != kOk) return mark.Restore(ctx, status);
  DeleteValues(ctx, 2, 3);
  // Stack: ... T, P (coordinates), the simplex numbers.
  double* result = nullptr;
  status = PushMatrix(ctx, q, 1, &result, nullptr);
  if (status != kOk) return mark.Restore(ctx, status);
  const int e = d + 1;
  double *y = nullptr, *tData = nullptr, *coordinates = nullptr;
  void* numbers = nullptr;
  int size = 0;
  GetIntegerArrayArg(ctx, 1, nullptr, nullptr, nullptr, &size, nullptr, &numbers);
  GetRealMatrixArg(ctx, 2, nullptr, nullptr, &coordinates, nullptr);
  GetRealMatrixArg(ctx, 3, nullptr, nullptr, &tData, nullptr);
  GetRealMatrixArg(ctx, 4 + base + 1, nullptr, nullptr, &y, nullptr);
  const auto* simplexOf = static_cast<const int32_t*>(numbers);
  for (int i = 0; i < q; ++i) {
    result[i] = NAN;
    if (simplexOf[i] <= 0) continue;
    const double* vertex = tData + int64_t{simplexOf[i] - 1} * e;
    const double* lambda = coordinates + int64_t{i} * e;
    if (method == Method::kLinear) {
      double sum = 0;
      for (int k = 0; k < e; ++k) sum += lambda[k] * y[static_cast<int64_t>(vertex[k]) - 1];
      result[i] = sum;
    } else {
      int best = 0;
      for (int k = 1; k < e; ++k)
        if (lambda[k] > lambda[best]) best = k;
      result[i] = y[static_cast<int64_t>(vertex[best]) - 1];
    }
  }
  DeleteValues(ctx, 1, 3);
  return kOk;
}

}  // namespace

int TsearchnBuiltin(InterpContext* ctx, int nargin, int nargout, intptr_t) {
  int status = CheckArgSignature(ctx, nargin, "RRR");
  if (status != kOk) return status;
  status = Locate(ctx, nargout >= 2);
  if (status != kOk) return status;
  DeleteValues(ctx, nargout >= 2 ? 2 : 1, 3);
  return kOk;
}

int GriddatanBuiltin(InterpContext* ctx, int nargin, int, intptr_t) {
  int status = CheckArgSignature(ctx, nargin, "RRR[S");
  if (status != kOk) return status;
  status = Interpolate(ctx, nargin);
  if (status != kOk) return status;
  DeleteValues(ctx, 1, nargin);
  return kOk;
}

int ScatteredXYBuiltin(InterpContext* ctx, int nargin, int, intptr_t selector) {
  if (selector != 'g' && selector != 't') return kIllegal;
  int status = CheckArgSignature(ctx, nargin, "RRRRR[S");
  if (status != kOk) return status;
  const int method = nargin - 5;  // 1 when a method is given
  int ndimsX = 0, ndimsY = 0;
  int32_t dimsX[16], dimsY[16];
  GetArraySize(ctx, method + 1, &ndimsX, dimsX, nullptr);
  GetArraySize(ctx, method, &ndimsY, dimsY, nullptr);
  if (ndimsX != ndimsY || std::memcmp(dimsX, dimsY, sizeof(int32_t) * ndimsX) != 0)
    return kIncompatibleSize;
  if (selector == 'g' && method == 1) {
    Method m;
    status = ReadMethod(ctx, 0, &m);
    if (status != kOk) return status;
  }
  const StackMark mark(ctx);
  // (X, z or tri, XI [, method]) above the arguments.
  status = PushPointsFromXY(ctx, nargin - 1, nargin - 2);
  if (status == kOk) status = DuplicateValues(ctx, nargin - 2, 1);
  if (status == kOk) status = PushPointsFromXY(ctx, method + 3, method + 2);
  if (status == kOk && method) status = DuplicateValues(ctx, 3, 1);
  if (status == kOk) {
    if (selector == 'g')
      status = GriddatanBuiltin(ctx, 3 + method, 1, 0);
    else
      status = TsearchnBuiltin(ctx, 3, 1, 0);
  }
  if (status != kOk) return mark.Restore(ctx, status);
  if (dimsX[1] > 1) {
    double* shaped = nullptr;
    status = PushDoubleArray(ctx, ndimsX, dimsX, &shaped, nullptr);
    if (status != kOk) return mark.Restore(ctx, status);
    double* column = nullptr;
    int q = 0;
    GetRealMatrixArg(ctx, 1, &q, nullptr, &column, nullptr);
    std::memcpy(shaped, column, sizeof(double) * static_cast<size_t>(q));
    DeleteValues(ctx, 1, 1);
  }
  DeleteValues(ctx, 1, nargin);
  return kOk;
}

}  // namespace oxe
