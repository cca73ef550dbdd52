// Matrix exponential and scalar powers of matrices: scaling by the smallest
// power of two e with e/2 > ||A|| (at most 2^30), the diagonal (6,6) Pade
// approximant N/D with D's solve by elimination, then log2(e) squarings
// that alternate between F and the power matrix instead of copying.
#include "linalg/matrix_functions.h"

#include <cmath>
#include <cstddef>
#include <cstring>

#include "linalg/elimination.h"

namespace oxe {
namespace {

// Both exponentials take the same path: the norm picks a scale, A is divided by it, numerator and
// denominator are summed over the powers of A, the solve leaves the quotient in F, and
// RepeatedSquaring undoes the scale. The scalar powers multiply A by a logarithm and pass it to
// the matching exponential. Scratch is reused from stage to stage: P holds the running power of A
// and later serves as the second squaring buffer, and the column buffer becomes the pivot array. A
// is overwritten, so a caller that still needs it must keep a copy.
constexpr double kLargestScale = 1073741824.0;  // 2^30

// The smallest power of two e with e/2 > norm, at most 2^30 (also for NaN).
double ScaleFor(double norm) {
  // With norm 3 the halves 0.5, 1 and 2 fail and 4 passes, so e is 8 and the scaled norm 0.375.
  // The negated test makes a NaN norm run up to the cap instead of stopping at 1.
  double e = 1.0;
  while (!(e / 2.0 > norm) && e < kLargestScale) e *= 2.0;
  return e;
}

// The Pade coefficients after the first: 5/44, 1/66, 1/792, 1/15840,
// 1/665280, each from the one before.
double NextPadeCoefficient(double c, int j) { return c * (7 - j) / double(j * (13 - j)); }

// P := X P, column by column through col.
void MultiplyInPlaceReal(const double* X, double* P, int32_t n, double* col) {
  for (int32_t j = 0; j < n; ++j) {
    // A column of the product depends on the same column of P alone, so saving that one column is
    // enough to overwrite P in place.
    for (int32_t i = 0; i < n; ++i) col[i] = P[size_t(i) * n + j];
    for (int32_t i = 0; i < n; ++i) {
      const double* row = X + size_t(i) * n;
      // Four partial sums keep the multiply-adds independent of each other.
      double s0 = 0.0, s1 = 0.0, s2 = 0.0, s3 = 0.0;
      int32_t k = 0;
      for (; k + 4 <= n; k += 4) {
        s0 += row[k] * col[k];
        s1 += row[k + 1] * col[k + 1];
        s2 += row[k + 2] * col[k + 2];
        s3 += row[k + 3] * col[k + 3];
      }
      for (; k < n; ++k) s0 += row[k] * col[k];
      P[size_t(i) * n + j] = (s0 + s1) + (s2 + s3);
    }
  }
}

// dst := src * src (real), row by row so the inner loop runs along memory;
// four rows of dst share each pass over a row of src.
void SquareReal(const double* src, double* dst, int32_t n) {
  // The loops below add into dst, so it must start at zero. src is read until the last row is
  // done, so the two must not overlap.
  std::memset(dst, 0, sizeof(double) * size_t(n) * n);
  int32_t i = 0;
  for (; i + 4 <= n; i += 4) {
    double* o0 = dst + size_t(i) * n;
    double* o1 = o0 + n;
    double* o2 = o1 + n;
    double* o3 = o2 + n;
    const double* a0 = src + size_t(i) * n;
    const double* a1 = a0 + n;
    const double* a2 = a1 + n;
    const double* a3 = a2 + n;
    for (int32_t k = 0; k < n; ++k) {
      const double f0 = a0[k], f1 = a1[k], f2 = a2[k], f3 = a3[k];
      const double* b = src + size_t(k) * n;
      for (int32_t j = 0; j < n; ++j) {
        const double bj = b[j];
        o0[j] += f0 * bj;
        o1[j] += f1 * bj;
        o2[j] += f2 * bj;
        o3[j] += f3 * bj;
      }
    }
  }
  // The rows left over when n is not a multiple of 4, for example rows 4 and 5 of 6.
  for (; i < n; ++i) {
    double* out = dst + size_t(i) * n;
    const double* a = src + size_t(i) * n;
    for (int32_t k = 0; k < n; ++k) {
      const double f = a[k];
      const double* b = src + size_t(k) * n;
      for (int32_t j = 0; j < n; ++j) out[j] += f * b[j];
    }
  }
}

// The complex counterpart of SquareReal, with the imaginary plane n^2 doubles after the real one
// in both buffers. dst must not overlap src here either.
void SquareComplex(const double* src, double* dst, int32_t n) {
  const size_t nn = size_t(n) * n;
  const double* sr = src;
  const double* si = src + nn;
  double* dr = dst;
  double* di = dst + nn;
  for (int32_t i = 0; i < n; ++i) {
    double* outR = dr + size_t(i) * n;
    double* outI = di + size_t(i) * n;
    std::memset(outR, 0, sizeof(double) * size_t(n));
    std::memset(outI, 0, sizeof(double) * size_t(n));
    for (int32_t k = 0; k < n; ++k) {
      const double fr = sr[size_t(i) * n + k], fi = si[size_t(i) * n + k];
      const double* br = sr + size_t(k) * n;
      const double* bi = si + size_t(k) * n;
      for (int32_t j = 0; j < n; ++j) {
        outR[j] += fr * br[j] - fi * bi[j];
        outI[j] += fr * bi[j] + fi * br[j];
      }
    }
  }
}

// Squares F `count` times, alternating between F and P as destination; the
// result ends in F.
template <typename Square>
void RepeatedSquaring(double* F, double* P, size_t planeDoubles, int32_t n, double e,
                      Square square) {
  double* src = F;
  double* dst = P;
  int count = 0;
  // e is an exact power of two, so halving reaches 1 exactly after log2(e) passes; e = 1 makes
  // none and leaves F as it is.
  for (; e > 1.0; e /= 2.0, ++count) {
    square(src, dst, n);
    double* t = src;
    src = dst;
    dst = t;
  }
  // For e = 8 the squares land in P, F and P, so the result must be copied back; for e = 4 it is
  // already in F.
  if (count % 2 == 1) std::memcpy(F, P, sizeof(double) * planeDoubles);
}

}  // namespace

double MatrixInfNormReal(const double* A, int32_t n) {
  double best = 0.0;
  for (int32_t i = 0; i < n; ++i) {
    double s = 0.0;
    for (int32_t j = 0; j < n; ++j) s += std::fabs(A[size_t(i) * n + j]);
    // The s != s test lets a NaN row sum in, and no later finite sum compares greater than NaN, so
    // it is not lost on the way to ScaleFor.
    if (s > best || s != s) best = s;
  }
  return best;
}

double MatrixInfNormComplex(const double* Ar, const double* Ai, int32_t n) {
  double best = 0.0;
  for (int32_t i = 0; i < n; ++i) {
    double s = 0.0;
    for (int32_t j = 0; j < n; ++j) {
      const double re = Ar[size_t(i) * n + j], im = Ai[size_t(i) * n + j];
      s += std::sqrt(re * re + im * im);
    }
    if (s > best || s != s) best = s;
  }
  return best;
}

void ExpmReal(double* A, int32_t n, double* F, double* scratch) {
  if (n <= 0) return;
  const size_t nn = size_t(n) * n;
  double* col = scratch;
  double* P = scratch + n;
  double* D = P + nn;
  const double e = ScaleFor(MatrixInfNormReal(A, n));
  // Dividing by a power of two changes only the exponents, so it adds no rounding unless an
  // element becomes subnormal.
  for (size_t i = 0; i < nn; ++i) A[i] /= e;
  std::memcpy(P, A, sizeof(double) * nn);
  for (size_t i = 0; i < nn; ++i) {
    // The first-power terms, with coefficient 1/2. D is the numerator taken at -A, so it shares
    // the coefficients but flips the sign of odd powers.
    F[i] = A[i] * 0.5;
    D[i] = A[i] * -0.5;
  }
  for (int32_t i = 0; i < n; ++i) {
    F[size_t(i) * n + i] += 1.0;
    D[size_t(i) * n + i] += 1.0;
  }
  double c = 0.5;
  for (int j = 2; j <= 6; ++j) {
    c = NextPadeCoefficient(c, j);
    // P goes from A^(j-1) to A^j here, which must happen before the term for j is added.
    MultiplyInPlaceReal(A, P, n, col);
    const double sign = j % 2 == 0 ? c : -c;
    for (size_t i = 0; i < nn; ++i) {
      F[i] += c * P[i];
      D[i] += sign * P[i];
    }
  }
  // Solves D X = F with X replacing F. The column buffer is no longer needed, and its n doubles
  // have room for 2n 32-bit integers.
  SolveLeftReal(D, F, n, n, reinterpret_cast<int32_t*>(col), 0);
  RepeatedSquaring(F, P, nn, n, e, SquareReal);
}

void ExpmComplex(double* A, int32_t n, double* F, double* scratch) {
  if (n <= 0) return;
  const size_t nn = size_t(n) * n;
  double* colR = scratch;
  double* colI = scratch + n;
  double* P = scratch + 2 * size_t(n);
  double* D = P + 2 * nn;
  double* Ar = A;
  double* Ai = A + nn;
  const double e = ScaleFor(MatrixInfNormComplex(Ar, Ai, n));
  for (size_t i = 0; i < 2 * nn; ++i) A[i] /= e;
  std::memcpy(P, A, sizeof(double) * 2 * nn);
  for (size_t i = 0; i < 2 * nn; ++i) {
    F[i] = A[i] * 0.5;
    D[i] = A[i] * -0.5;
  }
  // The identity is real, so only the real planes receive it.
  for (int32_t i = 0; i < n; ++i) {
    F[size_t(i) * n + i] += 1.0;
    D[size_t(i) * n + i] += 1.0;
  }
  double* Pr = P;
  double* Pi = P + nn;
  double c = 0.5;
  for (int j = 2; j <= 6; ++j) {
    c = NextPadeCoefficient(c, j);
    for (int32_t col = 0; col < n; ++col) {
      // Both parts of the column are saved before either is overwritten, because each part of the
      // product mixes the two.
      for (int32_t i = 0; i < n; ++i) {
        colR[i] = Pr[size_t(i) * n + col];
        colI[i] = Pi[size_t(i) * n + col];
      }
      for (int32_t i = 0; i < n; ++i) {
        const double* xr = Ar + size_t(i) * n;
        const double* xi = Ai + size_t(i) * n;
        double sr = 0.0, si = 0.0;
        for (int32_t k = 0; k < n; ++k) {
          sr += xr[k] * colR[k] - xi[k] * colI[k];
          si += xr[k] * colI[k] + xi[k] * colR[k];
        }
        Pr[size_t(i) * n + col] = sr;
        Pi[size_t(i) * n + col] = si;
      }
    }
    const double sign = j % 2 == 0 ? c : -c;
    for (size_t i = 0; i < 2 * nn; ++i) {
      F[i] += c * P[i];
      D[i] += sign * P[i];
    }
  }
  SolveLeftComplex(D, F, n, n, reinterpret_cast<int32_t*>(colR));
  // The buffers hold two planes, so the copy after an odd number of squarings must cover 2n^2
  // doubles.
  RepeatedSquaring(F, P, 2 * nn, n, e, SquareComplex);
}

void ScalarPowerMatrixReal(double s, double* A, int32_t n, double* F, double* scratch) {
  // For s = 2 and A = [3] the exponent is 3 log 2 = 2.079, and its exponential is 8.
  const double x = std::log(s);
  for (size_t i = 0; i < size_t(n) * n; ++i) A[i] *= x;
  ExpmReal(A, n, F, scratch);
}

void ScalarPowerMatrixComplex(double zr, double zi, double* A, int32_t n, double* F,
                              double* scratch) {
  // m + i f is the principal logarithm of z; halving log|z|^2 gives log|z| without a square root.
  // For z = i and A = [2], m = 0 and f = pi/2, so the exponent is i pi and the result -1.
  const double m = std::log(zr * zr + zi * zi) / 2.0;
  const double f = std::atan2(zi, zr);
  const size_t nn = size_t(n) * n;
  for (size_t i = 0; i < nn; ++i) {
    const double ar = A[i], ai = A[nn + i];
    A[i] = ar * m - ai * f;
    A[nn + i] = ar * f + ai * m;
  }
  ExpmComplex(A, n, F, scratch);
}

}  // namespace oxe
