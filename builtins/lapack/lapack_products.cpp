// The matrix product and the two divisions. Scalars and operands that are
// not plain double matrices go to the element-wise builtins by name.
#include <cstdint>

#include "builtins/lapack/lapack_builtins.h"
#include "builtins/lapack/lapack_frame.h"
#include "engine/arguments/args.h"
#include "engine/context.h"
#include "engine/arguments/conversions.h"
#include "engine/values/push.h"
#include "engine/values/stack_ops.h"
#include "engine/status.h"
#include "engine/code/builtin_table.h"
#include "engine/code/opcodes.h"
#include "linalg/lapack/layout.h"

namespace oxe::lapack {
namespace {


// The element-wise builtin of that name run at once on the two operands, as
// its instruction runs it.
int CallElementwise(InterpContext* ctx, const char* name) {
  const BuiltinRecord* builtin = FindBuiltinByName(name, -1);
  if (builtin == nullptr) return kWrongTypeBuiltin;
  return CallBuiltinOpcode(ctx, builtin->opcode, 2, 1, 0);
}

bool IsSingleScalar(InterpContext* ctx, int depth) {
  int ndims = 0, numel = 0;
  int32_t dims[16];
  return GetSingleArrayArg(ctx, depth, &ndims, dims, &numel, nullptr, nullptr) == kOk &&
         numel == 1;
}

// Every element of the double array at `depth`, both planes, scaled by
// `factor` or divided by `divisor`; false when it is not a double array.
bool ScaleDoubleArray(InterpContext* ctx, int depth, double factor, bool divide) {
  int ndims = 0, numel = 0;
  int32_t dims[16];
  double* re = nullptr;
  double* im = nullptr;
  if (GetDoubleArrayArg(ctx, depth, &ndims, dims, &numel, &re, &im) != kOk) return false;
  if (divide) {
    for (int k = 0; k < numel; ++k) re[k] /= factor;
    if (im != nullptr)
      for (int k = 0; k < numel; ++k) im[k] /= factor;
  } else {
    for (int k = 0; k < numel; ++k) re[k] *= factor;
    if (im != nullptr)
      for (int k = 0; k < numel; ++k) im[k] *= factor;
  }
  return true;
}

// A product of real matrices of at most this many multiplications is
// summed in a plain loop: the routine's own set-up (its interface, its
// threads' locks, its choice of kernel) costs more than such a product.
constexpr int64_t kMostMultipliesInLine = 512;

// C = A B, real, all three row-major, each element summed in the order of
// its terms.
void MultiplyInLine(const double* a, const double* b, double* c, int64_t rows, int64_t inner, int64_t columns) {
  for (int64_t i = 0; i < rows; ++i) {
    for (int64_t j = 0; j < columns; ++j) {
      double sum = 0.0;
      for (int64_t k = 0; k < inner; ++k) sum += a[i * inner + k] * b[k * columns + j];
      c[i * columns + j] = sum;
    }
  }
}

int64_t Max3(int64_t a, int64_t b, int64_t c) {
  const int64_t ab = a > b ? a : b;
  return ab > c ? ab : c;
}

// The least-squares solution of the m-by-n system whose matrix and right
// sides the caller packs: the bytes to require before the call, with the
// routines' documented RWORK of 5 min(m, n) doubles for complex data.
int64_t LeastSquaresBytes(bool complex, int64_t m, int64_t n, int64_t nrhs) {
  const int64_t ldb = m > n ? m : n, mn = m < n ? m : n;
  if (complex) return (ldb * nrhs + Max3(m, n, nrhs) + m * n + 2 * mn) * 16 + 48 * mn;
  return (ldb * nrhs + Max3(2 * mn, ldb, nrhs) + m * n + 4 * mn) * 8;
}

// What the divisions share once the system is known: the divisor a (the
// system matrix, transposed for a right division) and the right sides b.
struct Division {
  bool right = false;   // b / a: the transposed system
  int aDepth = 0;       // depths of the divisor and the dividend
  int bDepth = 0;
};

}  // namespace

int MtimesBuiltin(InterpContext* ctx, int, int, intptr_t) {
  double s = 0.0;
  if (IsRealDoubleScalar(ctx, 1, &s) && ScaleDoubleArray(ctx, 0, s, false)) {
    DeleteValues(ctx, 1, 1);
    return kOk;
  }
  if (IsRealDoubleScalar(ctx, 0, &s) && ScaleDoubleArray(ctx, 1, s, false)) {
    DeleteValues(ctx, 0, 1);
    return kOk;
  }
  PlainMatrix a, b;
  int status = FetchMatrix(ctx, 1, &a);
  if (status == kOk) status = FetchMatrix(ctx, 0, &b);
  if (status == kWrongType) {
    if (CheckArgSignature(ctx, 2, "AA") == kOk) return CallElementwise(ctx, "times");
    if (IsSingleScalar(ctx, 0) || IsSingleScalar(ctx, 1)) return CallElementwise(ctx, "times");
    return kWrongTypeBuiltin;
  }
  if (status != kOk) return status;
  if (a.count() == 1 || b.count() == 1) return CallElementwise(ctx, "times");
  if (a.rows == 0 || b.rows == 0 || b.columns == 0) {
    DeleteValues(ctx, 0, 2);
    return PushEmptyMatrix(ctx);
  }
  if (a.columns != b.rows) return kIncompatibleSize;
  const Int rA = a.rows, cA = a.columns, cB = b.columns;
  const bool complex = a.complex() || b.complex();
  const StackMark mark(ctx);
  double *cRe = nullptr, *cIm = nullptr;
  if (const int pushed = PushMatrix(ctx, rA, cB, &cRe, complex ? &cIm : nullptr))
    return pushed;
  FetchMatrix(ctx, 2, &a);
  FetchMatrix(ctx, 1, &b);
  if (a.complex() && b.complex()) {
    const int64_t units = 2 * (int64_t{rA} * cA + int64_t{cB} * (int64_t{rA} + cA));
    void* scratch = nullptr;
    if (units > INT32_MAX) return mark.Restore(ctx, LackOfDataRoom(ctx, units));
    if (const int taken = GetScratchSpace(ctx, static_cast<int>(units), &scratch))
      return mark.Restore(ctx, taken);
    Complex* pa = static_cast<Complex*>(scratch);
    Complex* pb = pa + int64_t{rA} * cA;
    Complex* pc = pb + int64_t{cA} * cB;
    PackComplex(a.re, a.im, rA, cA, pa);
    PackComplex(b.re, b.im, cA, cB, pb);
    const Complex one{1.0, 0.0}, zero{0.0, 0.0};
    zgemm_("N", "N", &rA, &cB, &cA, &one, pa, &rA, pb, &cA, &zero, pc, &rA, 1, 1);
    UnpackComplex(pc, rA, cB, cRe, cIm);
  } else if (!complex && int64_t{rA} * cA * cB <= kMostMultipliesInLine) {
    MultiplyInLine(a.re, b.re, cRe, rA, cA, cB);
  } else {
    // Row-major planes read as column-major are the transposes, and
    // C^T = B^T A^T: the product needs no copies.
    const double one = 1.0, zero = 0.0;
    dgemm_("N", "N", &cB, &rA, &cA, &one, b.re, &cB, a.re, &cA, &zero, cRe, &cB, 1, 1);
    if (a.complex())
      dgemm_("N", "N", &cB, &rA, &cA, &one, b.re, &cB, a.im, &cA, &zero, cIm, &cB, 1, 1);
    else if (b.complex())
      dgemm_("N", "N", &cB, &rA, &cA, &one, b.im, &cB, a.re, &cA, &zero, cIm, &cB, 1, 1);
  }
  DeleteValues(ctx, 1, 2);
  return kOk;
}

namespace {

// Square systems by LU with partial pivoting, for both divisions. The
// divisor's copy is its transpose for a right division, and so are the right
// sides.
int SolveSquare(InterpContext* ctx, const Division& d) {
  PlainMatrix a, b;
  FetchMatrix(ctx, d.aDepth, &a);
  FetchMatrix(ctx, d.bDepth, &b);
  const Int n = a.rows;
  const int k = d.right ? b.rows : b.columns;  // right sides
  const int64_t n64 = n;
  if (a.complex()) {
    // A real dividend needs room for a complex result where the inputs lie.
    bool madeComplex = false, placeholder = false;
    const StackMark mark(ctx);
    if (!b.complex()) {
      if (d.right) {
        double* re = nullptr;
        if (const int status = PushMatrix(ctx, b.rows, b.columns, &re, nullptr)) return status;
        placeholder = true;
      } else {
        if (const int status = MakeTopComplex(ctx, nullptr)) return status;
        madeComplex = true;
      }
    }
    const int extra = placeholder ? 1 : 0;
    FetchMatrix(ctx, d.aDepth + extra, &a);
    FetchMatrix(ctx, d.bDepth + extra, &b);
    const Int nrhs = k;
    FreeArea area(ctx);
    if (const int status = area.Require(ctx, (n64 + nrhs) * n64 * 16 + 4 * n64)) {
      if (madeComplex) DropImaginaryPart(ctx);
      return mark.Restore(ctx, status);
    }
    Complex* matrix = area.Take<Complex>(n64 * n64);
    Complex* rhs = area.Take<Complex>(n64 * nrhs);
    Int* ipiv = area.Take<Int>(n);
    if (d.right) {
      PackComplexTransposed(a.re, a.im, n, n, matrix);
      PackComplexTransposed(b.re, b.im, b.rows, b.columns, rhs);
    } else {
      PackComplex(a.re, a.im, n, n, matrix);
      PackComplex(b.re, b.im, b.rows, b.columns, rhs);
    }
    Int info = 0;
    const Int ld = n > 0 ? n : 1;
    zgesv_(&n, &nrhs, matrix, &ld, ipiv, rhs, &ld, &info);
    const int rows = d.right ? k : n, columns = d.right ? n : k;
    DeleteValues(ctx, 0, 2 + extra);
    double *re = nullptr, *im = nullptr;
    if (info > 0) {
      if (const int status = PushMatrix(ctx, rows, columns, &re, nullptr)) return status;
      FillInfinity(re, int64_t{rows} * columns);
      return kOk;
    }
    if (const int status = PushMatrix(ctx, rows, columns, &re, &im)) return status;
    if (d.right)
      UnpackComplexTransposed(rhs, rows, columns, re, im);
    else
      UnpackComplex(rhs, rows, columns, re, im);
    return kOk;
  }
  // A real divisor solves a complex dividend's planes as further right sides.
  const Int nrhs = b.complex() ? 2 * k : k;
  const int64_t required = d.right ? 4 * n64 + (n64 + nrhs) * n64 * 8
                                   : 4 * n64 + (n64 + 2 * int64_t{nrhs}) * n64 * 8;
  FreeArea area(ctx);
  if (const int status = area.Require(ctx, required)) return status;
  double* matrix = area.Take<double>(n64 * n64);
  double* rhs = area.Take<double>(n64 * nrhs);
  Int* ipiv = area.Take<Int>(n);
  double* rhsIm = rhs + n64 * k;
  if (d.right) {
    PackRealTransposed(a.re, n, n, matrix);
    PackRealTransposed(b.re, b.rows, b.columns, rhs);
    if (b.complex()) PackRealTransposed(b.im, b.rows, b.columns, rhsIm);
  } else {
    PackReal(a.re, n, n, matrix);
    PackReal(b.re, b.rows, b.columns, rhs);
    if (b.complex()) PackReal(b.im, b.rows, b.columns, rhsIm);
  }
  Int info = 0;
  dgesv_(&n, &nrhs, matrix, &n, ipiv, rhs, &n, &info);
  if (d.right) {
    // The dividend's own planes take the solution.
    DeleteValues(ctx, 0, 1);
    if (info > 0) {
      FillInfinity(b.re, b.count());
      return b.complex() ? DropImaginaryPart(ctx) : kOk;
    }
    UnpackRealTransposed(rhs, b.rows, b.columns, b.re);
    if (b.complex()) UnpackRealTransposed(rhsIm, b.rows, b.columns, b.im);
    return kOk;
  }
  const bool complexResult = b.complex();
  DeleteValues(ctx, 0, 2);
  double *re = nullptr, *im = nullptr;
  if (info > 0) {
    if (const int status = PushMatrix(ctx, n, k, &re, nullptr)) return status;
    FillInfinity(re, n64 * k);
    return kOk;
  }
  if (const int status = PushMatrix(ctx, n, k, &re, complexResult ? &im : nullptr)) return status;
  UnpackReal(rhs, n, k, re);
  if (complexResult) UnpackReal(rhsIm, n, k, im);
  return kOk;
}

// Rectangular systems in the least-squares sense. The solution is pushed
// before the room is measured: it can be larger than both operands
// together, and pushed afterwards into their place it would run over the
// buffers it is copied from.
int SolveLeastSquares(InterpContext* ctx, const Division& d) {
  PlainMatrix a, b;
  FetchMatrix(ctx, d.aDepth, &a);
  FetchMatrix(ctx, d.bDepth, &b);
  // The system's matrix: a, or a^H for a right division.
  const Int m = d.right ? a.columns : a.rows;
  const Int n = d.right ? a.rows : a.columns;
  const Int k = d.right ? b.rows : b.columns;
  const bool complex = a.complex();
  const bool complexResult = a.complex() || b.complex();
  const Int nrhs = !complex && b.complex() ? 2 * k : k;
  const int rows = d.right ? k : n, columns = d.right ? n : k;
  const StackMark mark(ctx);
  double *xRe = nullptr, *xIm = nullptr;
  if (const int status = PushMatrix(ctx, rows, columns, &xRe, complexResult ? &xIm : nullptr))
    return status;
  FetchMatrix(ctx, d.aDepth + 1, &a);
  FetchMatrix(ctx, d.bDepth + 1, &b);
  const Int ldb = m > n ? m : n;
  const int64_t mn = m < n ? m : n;
  const double rcond = ldb * kEpsilon;
  FreeArea area(ctx);
  if (const int status = area.Require(ctx, LeastSquaresBytes(complex, m, n, nrhs)))
    return mark.Restore(ctx, status);
  Int rank = 0, info = 0;
  if (complex) {
    Complex* matrix = area.Take<Complex>(int64_t{m} * n);
    Complex* rhs = area.Take<Complex>(int64_t{ldb} * nrhs);
    double* s = area.Take<double>(mn);
    double* rwork = area.Take<double>(5 * mn);
    const Int lwork = area.Rest<Complex>();
    Complex* work = area.Take<Complex>(0);
    if (d.right) {
      PackComplexConjTransposed(a.re, a.im, a.rows, a.columns, matrix);
      PackComplexConjTransposedLd(b.re, b.im, b.rows, b.columns, rhs, ldb);
    } else {
      PackComplex(a.re, a.im, a.rows, a.columns, matrix);
      PackComplexLd(b.re, b.im, b.rows, b.columns, rhs, ldb);
    }
    zgelss_(&m, &n, &nrhs, matrix, &m, rhs, &ldb, s, &rcond, &rank, work, &lwork, rwork, &info);
    if (info > 0) return mark.Restore(ctx, kNoConvergence);
    if (d.right)
      UnpackComplexConjTransposedLd(rhs, ldb, rows, columns, xRe, xIm);
    else
      UnpackComplexLd(rhs, ldb, rows, columns, xRe, xIm);
  } else {
    double* matrix = area.Take<double>(int64_t{m} * n);
    double* rhs = area.Take<double>(int64_t{ldb} * nrhs);
    double* s = area.Take<double>(mn);
    const Int lwork = area.Rest<double>();
    double* work = area.Take<double>(0);
    double* rhsIm = rhs + int64_t{ldb} * k;
    if (d.right) {
      PackRealTransposed(a.re, a.rows, a.columns, matrix);
      PackRealTransposedLd(b.re, b.rows, b.columns, rhs, ldb);
      if (b.complex()) PackRealTransposedLd(b.im, b.rows, b.columns, rhsIm, ldb);
    } else {
      PackReal(a.re, a.rows, a.columns, matrix);
      PackRealLd(b.re, b.rows, b.columns, rhs, ldb);
      if (b.complex()) PackRealLd(b.im, b.rows, b.columns, rhsIm, ldb);
    }
    dgelss_(&m, &n, &nrhs, matrix, &m, rhs, &ldb, s, &rcond, &rank, work, &lwork, &info);
    if (info > 0) return mark.Restore(ctx, kNoConvergence);
    if (d.right) {
      UnpackRealTransposedLd(rhs, ldb, rows, columns, xRe);
      if (b.complex()) UnpackRealTransposedLd(rhsIm, ldb, rows, columns, xIm);
    } else {
      UnpackRealLd(rhs, ldb, rows, columns, xRe);
      if (b.complex()) UnpackRealLd(rhsIm, ldb, rows, columns, xIm);
    }
  }
  DeleteValues(ctx, 1, 2);
  return kOk;
}

// Both divisions: `right` is b / a with b at depth 1, else a \ b with a at
// depth 1.
int Divide(InterpContext* ctx, bool right) {
  const int aDepth = right ? 0 : 1, bDepth = right ? 1 : 0;
  const char* fallback = right ? "rdivide" : "ldivide";
  double s = 0.0;
  // A real scalar divisor divides each element: 3/10 is the double nearest
  // 0.3, which a product with the reciprocal would miss.
  if (IsRealDoubleScalar(ctx, aDepth, &s) && ScaleDoubleArray(ctx, bDepth, s, true)) {
    DeleteValues(ctx, right ? 0 : 1, 1);
    return kOk;
  }
  if (CheckArgSignature(ctx, 2, "CC") != kOk &&
      CheckArgSignature(ctx, 2, right ? "Ac" : "cA") != kOk) {
    return IsSingleScalar(ctx, aDepth) ? CallElementwise(ctx, fallback) : kWrongTypeBuiltin;
  }
  PlainMatrix a, b;
  if (const int status = FetchMatrix(ctx, aDepth, &a)) return status;
  if (a.count() == 1) return CallElementwise(ctx, fallback);
  if (const int status = FetchMatrix(ctx, bDepth, &b)) return status;
  const int aInner = right ? a.columns : a.rows, bInner = right ? b.columns : b.rows;
  if (bInner != aInner && bInner > 0) return kIncompatibleSize;
  const int bOuter = right ? b.rows : b.columns;
  if (aInner == 0 || bInner == 0 || bOuter == 0 || a.empty()) {
    DeleteValues(ctx, 0, 2);
    return PushEmptyMatrix(ctx);
  }
  const Division d{right, aDepth, bDepth};
  return a.rows == a.columns ? SolveSquare(ctx, d) : SolveLeastSquares(ctx, d);
}

}  // namespace

int MldivideBuiltin(InterpContext* ctx, int, int, intptr_t) { return Divide(ctx, false); }

int MrdivideBuiltin(InterpContext* ctx, int, int, intptr_t) { return Divide(ctx, true); }

}  // namespace oxe::lapack
