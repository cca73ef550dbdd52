/*
 * Turns roots or a square matrix into polynomial coefficients, and multiplies polynomials into an
 * accumulating result. Real matrices go through their eigenvalues, which are then expanded as
 * roots. Complex ones are reduced in place by similarity steps until the coefficients can be read
 * off row 0, with eigenvalues as the fallback when no usable pivot is found. Scratch and output
 * arrays are reused for integer marks, a permutation and eigenvalues, so the order of reads and
 * writes matters.
 */
#include "numerics/polynomials.h"

#include <cstring>

#include "engine/values/push.h"
#include "engine/status.h"
#include "linalg/eigen.h"
#include "linalg/schur.h"

namespace oxe {

void PolyFromRootsReal(const double* roots, int32_t n, double* coeffs) {
  coeffs[0] = 1.0;
  for (int32_t i = 0; i < n; ++i) {
    coeffs[i + 1] = 0.0;
    // Running k downwards keeps coeffs[k - 1] at its value from before this factor. Roots 2 and 3
    // give 1, -2 after the first pass and 1, -5, 6 after the second.
    for (int32_t k = i + 1; k >= 1; --k) coeffs[k] -= roots[i] * coeffs[k - 1];
  }
}

bool PolyFromRootsComplex(const double* rootsRe, const double* rootsIm, int32_t n,
                          double* coeffsRe, double* coeffsIm) {
  // Pairing first, while coeffsRe is still free to hold the marks.
  auto* marks = reinterpret_cast<unsigned char*>(coeffsRe);
  std::memset(marks, 0, static_cast<size_t>(n));
  bool paired = true;
  for (int32_t i = 0; i < n && paired; ++i) {
    if (marks[i] || rootsIm[i] == 0.0) continue;  // a NaN part counts as non-zero
    int32_t partner = -1;
    for (int32_t j = i + 1; j < n; ++j) {
      // Equality is exact, so a NaN part finds no partner and ends the test as unpaired. A marked
      // root cannot be taken twice, so a repeated complex root needs as many conjugates.
      if (!marks[j] && rootsRe[j] == rootsRe[i] && rootsIm[j] == -rootsIm[i]) {
        partner = j;
        break;
      }
    }
    if (partner < 0) paired = false;
    else marks[partner] = 1;
  }
  // This overwrites the marks, so pairing must be finished here. With n = 0 the result is the
  // constant 1.
  coeffsRe[0] = 1.0;
  coeffsIm[0] = 0.0;
  for (int32_t i = 0; i < n; ++i) {
    const double a = rootsRe[i], b = rootsIm[i];
    coeffsRe[i + 1] = 0.0;
    coeffsIm[i + 1] = 0.0;
    for (int32_t k = i + 1; k >= 1; --k) {
      const double pr = coeffsRe[k - 1], pi = coeffsIm[k - 1];
      coeffsRe[k] -= a * pr - b * pi;
      coeffsIm[k] -= a * pi + b * pr;
    }
  }
  return paired;
}

bool CharPolyReal(double* matrix, int32_t n, double* coeffs, double* scratch, bool* converged) {
  // Scratch is cut into n doubles of integer work space, n real parts, n imaginary parts and n + 1
  // imaginary coefficients, which are dropped on return.
  auto* work = reinterpret_cast<int32_t*>(scratch);
  double* wr = scratch + n;
  double* wi = scratch + 2 * n;
  const bool ok = EigenvaluesReal(matrix, n, work, wr, wi);
  if (converged) *converged = ok;
  return PolyFromRootsComplex(wr, wi, n, coeffs, scratch + 3 * n);
}

namespace {

// The matrix seen through a symmetric permutation: element (r, c) is the
// stored element (order[r], order[c]).
struct PermutedMatrix {
  // Interchanging two entries of order swaps a row pair and the matching column pair at once,
  // without moving stored elements.
  double* re;
  double* im;
  int32_t n;
  const int32_t* order;
  size_t At(int32_t r, int32_t c) const {
    return static_cast<size_t>(order[r]) * static_cast<size_t>(n) + static_cast<size_t>(order[c]);
  }
};

// Row r (or column) += (gr + i gi) * row s over all n positions.
void AddRowMultiple(const PermutedMatrix& m, int32_t r, int32_t s, double gr, double gi) {
  for (int32_t c = 0; c < m.n; ++c) {
    const size_t to = m.At(r, c), from = m.At(s, c);
    const double xr = m.re[from], xi = m.im[from];
    m.re[to] += gr * xr - gi * xi;
    m.im[to] += gr * xi + gi * xr;
  }
}
void AddColumnMultiple(const PermutedMatrix& m, int32_t c, int32_t s, double gr, double gi) {
  for (int32_t r = 0; r < m.n; ++r) {
    const size_t to = m.At(r, c), from = m.At(r, s);
    const double xr = m.re[from], xi = m.im[from];
    m.re[to] += gr * xr - gi * xi;
    m.im[to] += gr * xi + gi * xr;
  }
}

// The eigenvalues of the stored matrix (a permutation similarity of the
// reduced one, which is similar to the input) multiplied out.
bool CharPolyFromSchur(double* re, double* im, int32_t n, double* coeffsRe, double* coeffsIm,
                       double* scratch) {
  const bool ok = ComplexSchur(re, im, n, nullptr, nullptr, scratch);
  double* er = scratch;
  double* ei = scratch + n;
  for (int32_t i = 0; i < n; ++i) {
    // The Schur form is triangular, so its eigenvalues stand on the diagonal, n + 1 elements
    // apart.
    const size_t d = static_cast<size_t>(i) * static_cast<size_t>(n + 1);
    er[i] = re[d];
    ei[i] = im[d];
  }
  PolyFromRootsComplex(er, ei, n, coeffsRe, coeffsIm);
  return ok;
}

}  // namespace

bool CharPolyComplex(double* matrixRe, double* matrixIm, int32_t n, double* coeffsRe,
                     double* coeffsIm, double* scratch) {
  auto* order = reinterpret_cast<int32_t*>(scratch);
  for (int32_t i = 0; i < n; ++i) order[i] = i;
  const PermutedMatrix m{matrixRe, matrixIm, n, order};
  // Hessenberg form with a unit subdiagonal.
  for (int32_t j = 1; j < n; ++j) {
    int32_t pivot = j;
    // Starting below zero lets a zero entry become best, while NaN sizes fail the comparison and
    // are passed over.
    double best = -1.0;
    for (int32_t k = j; k < n; ++k) {
      const size_t e = m.At(k, j - 1);
      const double size = (matrixRe[e] < 0 ? -matrixRe[e] : matrixRe[e]) +
                          (matrixIm[e] < 0 ? -matrixIm[e] : matrixIm[e]);
      if (size > best) {
        best = size;
        pivot = k;
      }
    }
    // The negated test also catches a column of NaNs, where best stays -1. The fallback may
    // overwrite order in scratch because it works on the stored matrix directly.
    if (!(best > 0.0)) return CharPolyFromSchur(matrixRe, matrixIm, n, coeffsRe, coeffsIm, scratch);
    const int32_t swap = order[j];
    order[j] = order[pivot];
    order[pivot] = swap;
    const size_t pe = m.At(j, j - 1);
    const double pr = matrixRe[pe], pi = matrixIm[pe];
    // Multiplying column j by the pivot and dividing row j by it is a similarity, and it turns
    // element (j, j - 1) into 1.
    for (int32_t r = 0; r < n; ++r) {  // column j times p
      const size_t e = m.At(r, j);
      const double xr = matrixRe[e], xi = matrixIm[e];
      matrixRe[e] = xr * pr - xi * pi;
      matrixIm[e] = xr * pi + xi * pr;
    }
    const double d = pr * pr + pi * pi;
    const double qr = pr / d, qi = -pi / d;
    for (int32_t c = 0; c < n; ++c) {  // row j over p
      const size_t e = m.At(j, c);
      const double xr = matrixRe[e], xi = matrixIm[e];
      matrixRe[e] = xr * qr - xi * qi;
      matrixIm[e] = xr * qi + xi * qr;
    }
    for (int32_t r = j + 1; r < n; ++r) {
      const size_t e = m.At(r, j - 1);
      // The multiplier is copied first because the row step clears its element. The column step
      // then undoes the row step's effect on the eigenvalues.
      const double gr = matrixRe[e], gi = matrixIm[e];
      AddRowMultiple(m, r, j, -gr, -gi);
      AddColumnMultiple(m, j, r, gr, gi);
    }
  }
  // Companion form: clear everything above the subdiagonal but row 0.
  for (int32_t k = n - 2; k >= 0; --k) {
    // Column k has a 1 in row k + 1, so subtracting its multiple clears (k + 1, l). Rows 2, 3 and
    // 1, 4 become 6, -5 and 1, 0, giving coefficients 1, -6, 5.
    for (int32_t l = k + 1; l < n; ++l) {
      const size_t e = m.At(k + 1, l);
      const double gr = matrixRe[e], gi = matrixIm[e];
      AddColumnMultiple(m, l, k, -gr, -gi);
      AddRowMultiple(m, k, l, gr, gi);
    }
  }
  coeffsRe[0] = 1.0;
  coeffsIm[0] = 0.0;
  for (int32_t i = 0; i < n; ++i) {
    const size_t e = m.At(0, i);
    coeffsRe[i + 1] = -matrixRe[e];
    coeffsIm[i + 1] = -matrixIm[e];
  }
  return true;
}

void PolyMultiplyAdd(const double* x, const double* xIm, int32_t degX, const double* y,
                     const double* yIm, int32_t degY, double* z, double* zIm) {
  if (degX < 0 || degY < 0) return;
  for (int32_t i = 0; i <= degX; ++i)
    for (int32_t j = 0; j <= degY; ++j) z[i + j] += x[i] * y[j];
  if (xIm)
    for (int32_t i = 0; i <= degX; ++i)
      for (int32_t j = 0; j <= degY; ++j) zIm[i + j] += xIm[i] * y[j];
  if (yIm)
    for (int32_t i = 0; i <= degX; ++i)
      for (int32_t j = 0; j <= degY; ++j) zIm[i + j] += x[i] * yIm[j];
  // The product of two imaginary parts is real and negative, hence the subtraction from z.
  if (xIm && yIm)
    for (int32_t i = 0; i <= degX; ++i)
      for (int32_t j = 0; j <= degY; ++j) z[i + j] -= xIm[i] * yIm[j];
}

int PushZeroPolynomial(InterpContext* ctx, int32_t degree, double** re, double** im) {
  double* r = nullptr;
  double* i = nullptr;
  if (const int status = PushMatrix(ctx, 1, degree + 1, &r, im ? &i : nullptr)) return status;
  const size_t count = degree >= 0 ? static_cast<size_t>(degree) + 1 : 0;
  if (r) std::memset(r, 0, count * sizeof(double));
  if (i) std::memset(i, 0, count * sizeof(double));
  if (re) *re = count ? r : nullptr;
  if (im) *im = count ? i : nullptr;
  return kOk;
}

}  // namespace oxe
