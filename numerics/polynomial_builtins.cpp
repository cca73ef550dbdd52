// The polynomial builtins polyval, roots, poly, polyder and polyint. Results
// are pushed above the arguments, which stay untouched until the result is
// complete; then the arguments are deleted. Work space comes from the free
// data stack.
#include <algorithm>
#include <cstring>
#include <limits>

#include "engine/arguments/args.h"
#include "engine/arguments/builtin_support.h"
#include "engine/arguments/conversions.h"
#include "engine/values/push.h"
#include "engine/values/stack_ops.h"
#include "linalg/poly_roots.h"
#include "numerics/builtin_support.h"
#include "numerics/numerics.h"
#include "numerics/polynomials.h"

namespace oxe {
namespace {

// A polynomial argument: a plain double matrix that is a vector (or empty).
struct PolyArg {
  double* re = nullptr;
  double* im = nullptr;
  int32_t degree = -1;  // number of coefficients - 1
};

int GetPolyArg(InterpContext* ctx, int depth, PolyArg* p) {
  int rows = 0, columns = 0;
  if (const int status = GetRealMatrixArg(ctx, depth, &rows, &columns, &p->re, &p->im))
    return AsBuiltinStatus(status);
  if (rows > 1 && columns > 1) return kNonVector;
  p->degree = rows * columns - 1;
  return kOk;
}

// Pushes the derivative of q as a 1-by-degree row (complex when q is);
// q is read at `depth` after the push.
int PushDerivative(InterpContext* ctx, int depth) {
  PolyArg q;
  if (const int status = GetPolyArg(ctx, depth, &q)) return status;
  double *re = nullptr, *im = nullptr;
  if (const int status = PushMatrix(ctx, 1, q.degree, &re, q.im ? &im : nullptr)) return status;
  GetPolyArg(ctx, depth + 1, &q);
  for (int32_t i = 0; i < q.degree; ++i) {
    re[i] = (q.degree - i) * q.re[i];
    if (im) im[i] = (q.degree - i) * q.im[i];
  }
  return kOk;
}

// Pushes the product of the polynomials at depths da and db (before the push).
int PushProduct(InterpContext* ctx, int da, int db) {
  PolyArg a, b;
  GetPolyArg(ctx, da, &a);
  GetPolyArg(ctx, db, &b);
  const bool complex = a.im || b.im;
  double *re = nullptr, *im = nullptr;
  if (const int status = PushZeroPolynomial(ctx, a.degree + b.degree, &re, complex ? &im : nullptr))
    return status;
  GetPolyArg(ctx, da + 1, &a);
  GetPolyArg(ctx, db + 1, &b);
  if (re) PolyMultiplyAdd(a.re, a.im, a.degree, b.re, b.im, b.degree, re, im);
  return kOk;
}

// The numerator a'b - ab' of (a/b)', a and b at depths da and db.
int PushQuotientNumerator(InterpContext* ctx, int da, int db) {
  PolyArg a, b;
  GetPolyArg(ctx, da, &a);
  GetPolyArg(ctx, db, &b);
  const bool complex = a.im || b.im;
  double *re = nullptr, *im = nullptr;
  if (const int status =
          PushZeroPolynomial(ctx, a.degree + b.degree - 1, &re, complex ? &im : nullptr))
    return status;
  if (!re) return kOk;
  GetPolyArg(ctx, da + 1, &a);
  GetPolyArg(ctx, db + 1, &b);
  const auto add = [&](int32_t k, double xr, double xi, double yr, double yi, double sign) {
    re[k] += sign * (xr * yr - xi * yi);
    if (im) im[k] += sign * (xr * yi + xi * yr);
  };
  for (int32_t i = 0; i < a.degree; ++i) {  // a' b
    const double f = a.degree - i;
    for (int32_t j = 0; j <= b.degree; ++j)
      add(i + j, f * a.re[i], a.im ? f * a.im[i] : 0.0, b.re[j], b.im ? b.im[j] : 0.0, 1.0);
  }
  for (int32_t i = 0; i <= a.degree; ++i) {  // - a b'
    for (int32_t j = 0; j < b.degree; ++j) {
      const double f = b.degree - j;
      add(i + j, a.re[i], a.im ? a.im[i] : 0.0, f * b.re[j], b.im ? f * b.im[j] : 0.0, -1.0);
    }
  }
  return kOk;
}

}  // namespace

// --- polyval ------------------------------------------------------------------------

int PolyvalBuiltin(InterpContext* ctx, int, int, intptr_t) {
  int rows = 0, columns = 0;
  double *pr = nullptr, *pi = nullptr;
  if (const int status = GetRealMatrixArg(ctx, 1, &rows, &columns, &pr, &pi))
    return AsBuiltinStatus(status);
  int n = 0;
  if (rows == 0 || columns == 0) n = 0;
  else if (rows == 1) n = columns;
  else if (columns == 1) n = rows;
  else return kNonVector;
  int numel = 0;
  double *xr = nullptr, *xi = nullptr;
  if (const int status = GetDoubleArrayArg(ctx, 0, nullptr, nullptr, &numel, &xr, &xi))
    return AsBuiltinStatus(status);
  if (numel > 0) {
    if (pi && !xi) {
      void* plane = nullptr;
      if (const int status = MakeTopComplex(ctx, &plane)) return status;
      GetRealMatrixArg(ctx, 1, nullptr, nullptr, &pr, &pi);
      GetDoubleArrayArg(ctx, 0, nullptr, nullptr, nullptr, &xr, &xi);
    }
    for (int e = 0; e < numel; ++e) {
      if (!xi) {
        double y = 0.0;
        for (int k = 0; k < n; ++k) y = y * xr[e] + pr[k];
        xr[e] = y;
        continue;
      }
      double yr = 0.0, yi = 0.0;
      const double ar = xr[e], ai = xi[e];
      for (int k = 0; k < n; ++k) {
        const double tr = yr * ar - yi * ai + pr[k];
        yi = yr * ai + yi * ar + (pi ? pi[k] : 0.0);
        yr = tr;
      }
      xr[e] = yr;
      xi[e] = yi;
    }
  }
  DeleteValues(ctx, 1, 1);
  return kOk;
}

// --- roots --------------------------------------------------------------------------

int RootsBuiltin(InterpContext* ctx, int nargin, int, intptr_t) {
  if (CheckArgSignature(ctx, nargin, "C[r") != kOk) return kWrongTypeBuiltin;
  int32_t dim = 0;
  if (nargin == 2) {
    if (const int status = GetIntScalarArg(ctx, 0, false, &dim)) return status;
    if (dim != 1 && dim != 2) return kBadArg;
  }
  const int depth = nargin - 1;
  int rows = 0, columns = 0;
  double *re = nullptr, *im = nullptr;
  if (const int status = GetRealMatrixArg(ctx, depth, &rows, &columns, &re, &im))
    return AsBuiltinStatus(status);
  // Polynomial k, coefficient i lies at k * polyStep + i * coeffStep.
  int m = columns, n = rows;
  int polyStep = 1, coeffStep = columns;
  if (dim == 2 || (dim == 0 && rows == 1)) {
    m = rows;
    n = columns;
    polyStep = columns;
    coeffStep = 1;
  }
  const StackMark mark(ctx);
  // Leading zero coefficients lower the degree: the roots are those of the
  // polynomial without them (roots([0 1 -2]) is 2). A single polynomial
  // gives just its roots; where several share the result's columns, each
  // one's missing roots are its roots at infinity.
  auto leadingZeros = [&](int k) {
    int z = 0;
    while (z < n) {
      const int64_t e = int64_t{k} * polyStep + int64_t{z} * coeffStep;
      if (re[e] != 0.0 || (im && im[e] != 0.0)) break;
      ++z;
    }
    return z;
  };
  const int singleLeading = m == 1 && n >= 2 ? std::min(leadingZeros(0), n - 1) : 0;
  n -= singleLeading;
  if (n < 2 || m == 0) {
    return ReplaceArgs(ctx, nargin, PushEmptyMatrix(ctx));
  }
  const int d = n - 1;
  double *outRe = nullptr, *outIm = nullptr;
  if (const int status = PushMatrix(ctx, d, m, &outRe, &outIm)) return status;
  const int64_t work = im ? 2 * int64_t{d} * d + 2 * d : int64_t{d} * d + d;
  const int64_t units = 2 * int64_t{n} + 2 * int64_t{d} + work;
  void* scratch = nullptr;
  if (TakeScratch(ctx, units, &scratch) != kOk)
    return mark.Restore(ctx, kDataOverflow);
  GetRealMatrixArg(ctx, depth + 1, nullptr, nullptr, &re, &im);
  auto* s = static_cast<double*>(scratch);
  double* cr = s;
  double* ci = s + n;
  double* rootsRe = s + 2 * n;
  double* rootsIm = rootsRe + d;
  double* w = rootsIm + d;
  bool anyComplex = false;
  for (int k = 0; k < m; ++k) {
    // The single polynomial's leading zeros are dropped already; a zero
    // polynomial keeps its coefficients (its roots are 0, the trailing
    // zeros' rule).
    int dropped = 0;
    if (m > 1) {
      dropped = leadingZeros(k);
      if (dropped == n) dropped = 0;
    }
    const int degree = d - dropped, first = singleLeading + dropped;
    for (int i = 0; i <= degree; ++i) {
      const int64_t e = int64_t{k} * polyStep + int64_t{first + i} * coeffStep;
      cr[i] = re[e];
      ci[i] = im ? im[e] : 0.0;
    }
    if (im) {
      PolyRootsCompanionComplex(cr, ci, degree, rootsRe, rootsIm, w);
    } else if (PolyRootsCompanionReal(cr, degree, rootsRe, rootsIm, w)) {
      anyComplex = true;
    }
    for (int i = degree; i < d; ++i) {
      rootsRe[i] = std::numeric_limits<double>::infinity();
      rootsIm[i] = 0.0;
    }
    for (int i = 0; i < d; ++i) {
      outRe[int64_t{i} * m + k] = rootsRe[i];
      outIm[int64_t{i} * m + k] = rootsIm[i];
    }
  }
  if (!im && !anyComplex) DropImaginaryPart(ctx);
  DeleteValues(ctx, 1, nargin);
  return kOk;
}

// --- poly ---------------------------------------------------------------------------

int PolyBuiltin(InterpContext* ctx, int, int, intptr_t) {
  int rows = 0, columns = 0;
  double *re = nullptr, *im = nullptr;
  if (const int status = GetRealMatrixArg(ctx, 0, &rows, &columns, &re, &im))
    return AsBuiltinStatus(status);
  const StackMark mark(ctx);
  if (rows == 0 || columns == 0) {
    return ReplaceArgs(ctx, 1, PushRealScalar(ctx, 1.0));
  }
  if (rows == columns && rows > 1) {
    // The characteristic polynomial of a copy of the matrix.
    const int64_t n = rows;
    double *cr = nullptr, *ci = nullptr;
    if (const int status = PushMatrix(ctx, 1, rows + 1, &cr, im ? &ci : nullptr)) return status;
    const int64_t units = (im ? 2 * n * n + 4 * n : n * n + 4 * n + 1) + 1;
    void* scratch = nullptr;
    if (TakeScratch(ctx, units, &scratch) != kOk)
      return mark.Restore(ctx, kDataOverflow);
    GetRealMatrixArg(ctx, 1, nullptr, nullptr, &re, &im);
    auto* s = static_cast<double*>(scratch);
    std::memcpy(s, re, sizeof(double) * n * n);
    if (im) {
      std::memcpy(s + n * n, im, sizeof(double) * n * n);
      if (!CharPolyComplex(s, s + n * n, rows, cr, ci, s + 2 * n * n))
        return mark.Restore(ctx, kNoConvergence);
    } else {
      bool converged = false;
      CharPolyReal(s, rows, cr, s + n * n, &converged);
      if (!converged) return mark.Restore(ctx, kNoConvergence);
    }
    DeleteValues(ctx, 1, 1);
    return kOk;
  }
  if (rows > 1 && columns > 1) return kNonVector;
  const int n = rows * columns;
  double *cr = nullptr, *ci = nullptr;
  if (const int status = PushMatrix(ctx, 1, n + 1, &cr, im ? &ci : nullptr)) return status;
  GetRealMatrixArg(ctx, 1, nullptr, nullptr, &re, &im);
  if (!im) {
    PolyFromRootsReal(re, n, cr);
  } else if (PolyFromRootsComplex(re, im, n, cr, ci)) {
    DropImaginaryPart(ctx);
  }
  DeleteValues(ctx, 1, 1);
  return kOk;
}

// --- polyder ------------------------------------------------------------------------

int PolyderBuiltin(InterpContext* ctx, int nargin, int nargout, intptr_t) {
  if (CheckArgSignature(ctx, nargin, "C[C") != kOk) return kWrongTypeBuiltin;
  PolyArg a, b;
  if (const int status = GetPolyArg(ctx, nargin - 1, &a)) return status;
  if (nargin == 2)
    if (const int status = GetPolyArg(ctx, 0, &b)) return status;
  const StackMark mark(ctx);
  if (nargout < 2) {
    if (nargin == 2) {
      if (const int status = PushProduct(ctx, 1, 0)) return status;
    }
    // The polynomial to differentiate is now on top.
    if (const int status = PushDerivative(ctx, 0)) return mark.Restore(ctx, status);
    DeleteValues(ctx, 1, nargin == 2 ? 3 : 1);
    return kOk;
  }
  // Two outputs: the derivative of a / b as numerator and denominator. With
  // a single input the denominator is 1.
  if (nargin == 1) {
    if (const int status = PushDerivative(ctx, 0)) return status;
    if (const int status = PushRealScalar(ctx, 1.0)) return mark.Restore(ctx, status);
    RollValues(ctx, 2, 1);  // the numerator on top
    DeleteValues(ctx, 2, 1);
    return kOk;
  }
  if (const int status = PushProduct(ctx, 0, 0)) return status;  // b b
  if (const int status = PushQuotientNumerator(ctx, 2, 1)) return mark.Restore(ctx, status);
  // a, b, bb, numerator: keep bb and the numerator.
  DeleteValues(ctx, 2, 2);
  return kOk;
}

// --- polyint ------------------------------------------------------------------------

int PolyintBuiltin(InterpContext* ctx, int nargin, int, intptr_t) {
  if (CheckArgSignature(ctx, nargin, "C[c") != kOk) return kWrongTypeBuiltin;
  double k[2] = {0.0, 0.0};
  if (nargin == 2)
    if (const int status = GetComplexScalarArg(ctx, 0, k)) return AsBuiltinStatus(status);
  const int depth = nargin - 1;
  int rows = 0, columns = 0;
  double *re = nullptr, *im = nullptr;
  if (const int status = GetRealMatrixArg(ctx, depth, &rows, &columns, &re, &im))
    return AsBuiltinStatus(status);
  if (rows == 0 || columns == 0) {
    return ReplaceArgs(ctx, nargin, PushEmptyMatrix(ctx));
  }
  if (rows > 1 && columns > 1) return kNonVector;
  const int n = rows * columns;
  const bool complex = im || k[1] != 0.0;
  double *outRe = nullptr, *outIm = nullptr;
  if (const int status = PushMatrix(ctx, 1, n + 1, &outRe, complex ? &outIm : nullptr))
    return status;
  GetRealMatrixArg(ctx, depth + 1, nullptr, nullptr, &re, &im);
  outRe[n] = k[0];
  if (outIm) outIm[n] = k[1];
  for (int i = n - 1; i >= 0; --i) {
    outRe[i] = re[i] / (n - i);
    if (outIm) outIm[i] = im ? im[i] / (n - i) : 0.0;
  }
  DeleteValues(ctx, 1, nargin);
  return kOk;
}

}  // namespace oxe
