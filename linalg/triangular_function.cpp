// Functions of a complex upper-triangular matrix by the Parlett recurrence:
// F commutes with T, which fixes F's superdiagonals one after the other
// from the values on the diagonal. The smallest separation of two diagonal
// elements gives the error estimate; the Schur vectors take F back.
#include <cmath>
#include <cstddef>

#include "linalg/dense_common.h"
#include "linalg/matrix_functions.h"

namespace oxe {
namespace {

using dense::kEps;


// The larger absolute part times sqrt(1 + ratio^2).
double Magnitude(double re, double im) {
  re = std::fabs(re);
  im = std::fabs(im);
  const double big = re > im ? re : im, small = re > im ? im : re;
  if (big == 0.0) return 0.0;
  const double r = small / big;
  return big * std::sqrt(1.0 + r * r);
}

// a * b, except that an exact zero times an infinity or a NaN is zero: a
// value that is structurally absent (a zero of the Schur vectors or of T)
// keeps an infinite f(t), such as log(0) or an overflowing power, and the
// NaN of a difference of two of them, from spreading where T couples
// nothing. Used only when f gave an infinity.
inline double ZeroSafeTimes(double a, double b) {
  if ((a == 0.0 && !std::isfinite(b)) || (b == 0.0 && !std::isfinite(a))) return 0.0;
  return a * b;
}

struct PlainTimes {
  double operator()(double a, double b) const { return a * b; }
};
struct ZeroSafe {
  double operator()(double a, double b) const { return ZeroSafeTimes(a, b); }
};

// C := X Y (conjugate Y when `conjugateY`, Y^H: element (k, j) from (j, k)).
template <typename Times>
void Product(const double* Xr, const double* Xi, const double* Yr, const double* Yi, int32_t n,
             bool conjugateTransposeY, double* Cr, double* Ci, Times times) {
  for (int32_t i = 0; i < n; ++i) {
    for (int32_t j = 0; j < n; ++j) {
      double sr = 0.0, si = 0.0;
      for (int32_t k = 0; k < n; ++k) {
        const double xr = Xr[size_t(i) * n + k], xi = Xi[size_t(i) * n + k];
        double yr, yi;
        if (conjugateTransposeY) {
          yr = Yr[size_t(j) * n + k];
          yi = -Yi[size_t(j) * n + k];
        } else {
          yr = Yr[size_t(k) * n + j];
          yi = Yi[size_t(k) * n + j];
        }
        sr += times(xr, yr) - times(xi, yi);
        si += times(xr, yi) + times(xi, yr);
      }
      Cr[size_t(i) * n + j] = sr;
      Ci[size_t(i) * n + j] = si;
    }
  }
}

// The Parlett recurrence, superdiagonal by superdiagonal; the smallest
// squared separation of two diagonal elements of T into *sep.
template <typename Times>
void Parlett(const double* Tr, const double* Ti, int32_t n, double* Fr, double* Fi, double* sep,
             Times times) {
  auto at = [n](int32_t i, int32_t j) { return size_t(i) * n + j; };
  for (int32_t d = 1; d < n; ++d) {
    for (int32_t j = 0; j + d < n; ++j) {
      const int32_t k = j + d;
      const double dr = Fr[at(k, k)] - Fr[at(j, j)], di = Fi[at(k, k)] - Fi[at(j, j)];
      double xr = times(Tr[at(j, k)], dr) - times(Ti[at(j, k)], di);
      double xi = times(Tr[at(j, k)], di) + times(Ti[at(j, k)], dr);
      for (int32_t m = j + 1; m < k; ++m) {
        xr += times(Tr[at(j, m)], Fr[at(m, k)]) - times(Ti[at(j, m)], Fi[at(m, k)]);
        xi += times(Tr[at(j, m)], Fi[at(m, k)]) + times(Ti[at(j, m)], Fr[at(m, k)]);
        xr -= times(Fr[at(j, m)], Tr[at(m, k)]) - times(Fi[at(j, m)], Ti[at(m, k)]);
        xi -= times(Fr[at(j, m)], Ti[at(m, k)]) + times(Fi[at(j, m)], Tr[at(m, k)]);
      }
      const double er = Tr[at(k, k)] - Tr[at(j, j)], ei = Ti[at(k, k)] - Ti[at(j, j)];
      if (er != 0.0 || ei != 0.0) {
        if (std::fabs(er) > std::fabs(ei)) {
          const double r = ei / er, den = 1.0 / (r * ei + er);
          Fr[at(j, k)] = (r * xi + xr) * den;
          Fi[at(j, k)] = (xi - r * xr) * den;
        } else {
          const double r = er / ei, den = 1.0 / (r * er + ei);
          Fr[at(j, k)] = (r * xr + xi) * den;
          Fi[at(j, k)] = (r * xi - xr) * den;
        }
      }
      const double gap = er * er + ei * ei;
      if (gap < *sep) *sep = gap;
    }
  }
}

bool AnyInfinite(const double* a, size_t count) {
  for (size_t k = 0; k < count; ++k)
    if (std::isinf(a[k])) return true;
  return false;
}

}  // namespace

void SchurTransformBack(double* Tr, double* Ti, const double* Ur, const double* Ui, int32_t n,
                        double* Fr, double* Fi, uint8_t* imaginaryFlag) {
  auto at = [n](int32_t i, int32_t j) { return size_t(i) * n + j; };
  // T := U F, then F := T U^H; the careful products when F holds an
  // infinity, so that it does not turn into NaN where U is zero.
  const size_t count = size_t(n) * n;
  if (AnyInfinite(Fr, count) || AnyInfinite(Fi, count)) {
    Product(Ur, Ui, Fr, Fi, n, false, Tr, Ti, ZeroSafe{});
    Product(Tr, Ti, Ur, Ui, n, true, Fr, Fi, ZeroSafe{});
  } else {
    Product(Ur, Ui, Fr, Fi, n, false, Tr, Ti, PlainTimes{});
    Product(Tr, Ti, Ur, Ui, n, true, Fr, Fi, PlainTimes{});
  }
  if (imaginaryFlag) {
    double a = 0.0, b = 0.0;
    for (int32_t j = 0; j < n; ++j) {
      double sa = 0.0, sb = 0.0;
      for (int32_t k = 0; k < n; ++k) {
        sa += Magnitude(Fr[at(k, j)], Fi[at(k, j)]);
        sb += std::fabs(Fi[at(k, j)]);
      }
      if (sa > a) a = sa;
      if (sb > b) b = sb;
    }
    *imaginaryFlag = a * 2.220446049250313e-15 < b ? 1 : 0;
  }
}

uint8_t TriangularMatrixFunction(double* Tr, double* Ti, const double* Ur, const double* Ui,
                                 int32_t n, double* Fr, double* Fi, uint8_t* imaginaryFlag,
                                 double* errorEstimate) {
  if (n < 1) {
    if (imaginaryFlag) *imaginaryFlag = 0;
    if (errorEstimate) *errorEstimate = 0.0;
    return 1;
  }
  auto at = [n](int32_t i, int32_t j) { return size_t(i) * n + j; };
  double sep = Tr[0] * Tr[0] + Ti[0] * Ti[0];
  // The careful products only when f gave an infinity somewhere.
  bool infinite = false;
  for (int32_t j = 0; j < n && !infinite; ++j)
    infinite = std::isinf(Fr[at(j, j)]) || std::isinf(Fi[at(j, j)]);
  if (infinite)
    Parlett(Tr, Ti, n, Fr, Fi, &sep, ZeroSafe{});
  else
    Parlett(Tr, Ti, n, Fr, Fi, &sep, PlainTimes{});
  if (errorEstimate) {
    double nT = 0.0;
    for (int32_t j = 0; j < n; ++j) {
      double s = 0.0;
      for (int32_t k = 0; k <= j; ++k) s += Magnitude(Tr[at(k, j)], Ti[at(k, j)]);
      if (s > nT) nT = s;
    }
    const double root = std::sqrt(sep);
    double err = nT * (root <= kEps ? 1.0 : kEps / root);
    if (err > 1.0) err = 1.0;
    if (err < kEps) err = kEps;
    *errorEstimate = err;
  }
  SchurTransformBack(Tr, Ti, Ur, Ui, n, Fr, Fi, imaginaryFlag);
  return 1;
}

}  // namespace oxe
