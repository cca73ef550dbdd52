// Householder reflectors and their application to blocks of rows or columns.
//
// The reflector is never formed as a matrix: each application is one dot
// product and one update per row or column. The left applications walk the
// rows in chunks of columns so that every pass runs along memory; each
// column's dot product still sums its terms in index order, so the result is
// the same as a column-by-column loop.
#include "linalg/householder.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <limits>

namespace oxe {

namespace {

constexpr int32_t kColumnChunk = 256;

inline double* Row(double* A, int32_t columns, int32_t row) {
  return A + static_cast<ptrdiff_t>(row) * columns;
}

// The short reflectors of the QR sweeps (two or three elements) in one pass
// per column or row, with the same operations in the same order as the
// general loops below.
template <int N>
void ApplyLeftFixed(double* A, int32_t columns, const double* v, double beta, int32_t first) {
  double* r[N];
  double vk[N];
  for (int k = 0; k < N; ++k) {
    r[k] = Row(A, columns, first + k);
    vk[k] = v[k];
  }
  for (int32_t c = 0; c < columns; ++c) {
    double d = vk[0] * r[0][c];
    for (int k = 1; k < N; ++k) d += vk[k] * r[k][c];
    d *= beta;
    for (int k = 0; k < N; ++k) r[k][c] -= d * vk[k];
  }
}

template <int N>
void ApplyRightFixed(double* A, int32_t rows, int32_t columns, const double* v, double beta,
                     int32_t first) {
  double vk[N];
  for (int k = 0; k < N; ++k) vk[k] = v[k];
  for (int32_t i = 0; i < rows; ++i) {
    double* row = Row(A, columns, i) + first;
    double d = vk[0] * row[0];
    for (int k = 1; k < N; ++k) d += vk[k] * row[k];
    d *= beta;
    for (int k = 0; k < N; ++k) row[k] -= d * vk[k];
  }
}

template <int N>
void ApplyLeftFixedComplex(double* Ar, double* Ai, int32_t columns, const double* vr,
                           const double* vi, double beta, int32_t first) {
  double* re[N];
  double* im[N];
  double a[N], b[N];
  for (int k = 0; k < N; ++k) {
    re[k] = Row(Ar, columns, first + k);
    im[k] = Row(Ai, columns, first + k);
    a[k] = vr[k];
    b[k] = vi[k];
  }
  for (int32_t c = 0; c < columns; ++c) {
    double sr = a[0] * re[0][c] + b[0] * im[0][c];
    double si = a[0] * im[0][c] - b[0] * re[0][c];
    for (int k = 1; k < N; ++k) {
      sr += a[k] * re[k][c] + b[k] * im[k][c];
      si += a[k] * im[k][c] - b[k] * re[k][c];
    }
    sr *= beta;
    si *= beta;
    for (int k = 0; k < N; ++k) {
      re[k][c] -= a[k] * sr - b[k] * si;
      im[k][c] -= a[k] * si + b[k] * sr;
    }
  }
}

template <int N>
void ApplyRightFixedComplex(double* Ar, double* Ai, int32_t rows, int32_t columns,
                            const double* vr, const double* vi, double beta, int32_t first) {
  double a[N], b[N];
  for (int k = 0; k < N; ++k) {
    a[k] = vr[k];
    b[k] = vi[k];
  }
  for (int32_t i = 0; i < rows; ++i) {
    double* re = Row(Ar, columns, i) + first;
    double* im = Row(Ai, columns, i) + first;
    double sr = re[0] * a[0] - im[0] * b[0];
    double si = re[0] * b[0] + im[0] * a[0];
    for (int k = 1; k < N; ++k) {
      sr += re[k] * a[k] - im[k] * b[k];
      si += re[k] * b[k] + im[k] * a[k];
    }
    sr *= beta;
    si *= beta;
    for (int k = 0; k < N; ++k) {
      re[k] -= sr * a[k] + si * b[k];
      im[k] -= si * a[k] - sr * b[k];
    }
  }
}

}  // namespace

void HouseholderVectorReal(const double* x, int32_t count, int32_t stride, double* v,
                           double* beta) {
  *beta = 1.0;
  if (count <= 0) return;
  double largest = std::fabs(x[0]);
  for (int32_t k = 1; k < count; ++k) {
    const double a = std::fabs(x[static_cast<ptrdiff_t>(k) * stride]);
    if (a > largest) largest = a;
  }
  // A zero (or NaN-led) vector gets the identity reflector.
  if (largest == 0.0 || std::isnan(largest)) {
    std::fill(v, v + count, 0.0);
    return;
  }
  // Scaling by the largest magnitude keeps the sum of squares from
  // overflowing or underflowing. The reciprocal of a subnormal magnitude
  // overflows; such vectors are divided instead.
  const double r = 1.0 / largest;
  const bool divide = std::isinf(r);
  double sum = 0.0;
  for (int32_t k = 0; k < count; ++k) {
    const double e = x[static_cast<ptrdiff_t>(k) * stride];
    v[k] = divide ? e / largest : r * e;
    sum += v[k] * v[k];
  }
  const double s = std::sqrt(sum);
  *beta = 1.0 / (s * (std::fabs(v[0]) + s));
  // Adding s with the sign of v[0] avoids cancellation.
  v[0] = v[0] >= 0.0 ? v[0] + s : v[0] - s;
}

void HouseholderVectorComplex(const double* xr, const double* xi, int32_t count, int32_t stride,
                              double* vr, double* vi, double* beta) {
  *beta = 1.0;
  if (count <= 0) return;
  double largest2 = xr[0] * xr[0] + xi[0] * xi[0];
  for (int32_t k = 1; k < count; ++k) {
    const ptrdiff_t at = static_cast<ptrdiff_t>(k) * stride;
    const double a2 = xr[at] * xr[at] + xi[at] * xi[at];
    if (a2 > largest2) largest2 = a2;
  }
  // The scale is the largest modulus, from its square. Below about 1e-154
  // or above about 1e154 the square underflows or overflows and would turn
  // a nonzero vector into the identity reflector or into NaNs; there the
  // largest absolute part serves as the scale instead.
  double scale = std::sqrt(largest2);
  if (!(largest2 >= std::numeric_limits<double>::min()) || std::isinf(largest2)) {
    scale = 0.0;
    for (int32_t k = 0; k < count; ++k) {
      const ptrdiff_t at = static_cast<ptrdiff_t>(k) * stride;
      const double a = std::fmax(std::fabs(xr[at]), std::fabs(xi[at]));
      if (a > scale) scale = a;
    }
  }
  if (scale == 0.0 || std::isnan(largest2)) {
    std::fill(vr, vr + count, 0.0);
    std::fill(vi, vi + count, 0.0);
    return;
  }
  const double r = 1.0 / scale;
  const bool divide = std::isinf(r);
  double sum = 0.0;
  for (int32_t k = 0; k < count; ++k) {
    const ptrdiff_t at = static_cast<ptrdiff_t>(k) * stride;
    vr[k] = divide ? xr[at] / scale : r * xr[at];
    vi[k] = divide ? xi[at] / scale : r * xi[at];
    sum += vr[k] * vr[k] + vi[k] * vi[k];
  }
  const double s = std::sqrt(sum);
  const double a = std::sqrt(vr[0] * vr[0] + vi[0] * vi[0]);
  *beta = 1.0 / (s * (a + s));
  if (vr[0] != 0.0 || vi[0] != 0.0) {
    // Push v[0] outwards along its own phase.
    const double f = s / a;
    vr[0] += f * vr[0];
    vi[0] += f * vi[0];
  } else {
    vr[0] = s;
  }
}

void ApplyHouseholderLeftReal(double* A, int32_t rows, int32_t columns, const double* v,
                              double beta, int32_t first, int32_t end) {
  (void)rows;
  const int32_t count = end - first;
  if (count <= 0 || columns <= 0) return;
  if (count == 3) return ApplyLeftFixed<3>(A, columns, v, beta, first);
  if (count == 2) return ApplyLeftFixed<2>(A, columns, v, beta, first);
  double d[kColumnChunk];
  for (int32_t c0 = 0; c0 < columns; c0 += kColumnChunk) {
    const int32_t width = std::min(kColumnChunk, columns - c0);
    const double* row = Row(A, columns, first) + c0;
    for (int32_t c = 0; c < width; ++c) d[c] = v[0] * row[c];
    for (int32_t k = 1; k < count; ++k) {
      row = Row(A, columns, first + k) + c0;
      const double vk = v[k];
      for (int32_t c = 0; c < width; ++c) d[c] += vk * row[c];
    }
    for (int32_t c = 0; c < width; ++c) d[c] *= beta;
    for (int32_t k = 0; k < count; ++k) {
      double* out = Row(A, columns, first + k) + c0;
      const double vk = v[k];
      for (int32_t c = 0; c < width; ++c) out[c] -= d[c] * vk;
    }
  }
}

void ApplyHouseholderRightReal(double* A, int32_t rows, int32_t columns, const double* v,
                               double beta, int32_t first, int32_t end) {
  const int32_t count = end - first;
  if (count <= 0) return;
  if (count == 3) return ApplyRightFixed<3>(A, rows, columns, v, beta, first);
  if (count == 2) return ApplyRightFixed<2>(A, rows, columns, v, beta, first);
  for (int32_t i = 0; i < rows; ++i) {
    double* row = Row(A, columns, i) + first;
    double d = v[0] * row[0];
    for (int32_t k = 1; k < count; ++k) d += v[k] * row[k];
    d *= beta;
    for (int32_t k = 0; k < count; ++k) row[k] -= d * v[k];
  }
}

void ApplyHouseholderLeftComplex(double* Ar, double* Ai, int32_t rows, int32_t columns,
                                 const double* vr, const double* vi, double beta, int32_t first,
                                 int32_t end) {
  (void)rows;
  const int32_t count = end - first;
  if (count <= 0 || columns <= 0) return;
  if (count == 3) return ApplyLeftFixedComplex<3>(Ar, Ai, columns, vr, vi, beta, first);
  if (count == 2) return ApplyLeftFixedComplex<2>(Ar, Ai, columns, vr, vi, beta, first);
  double sr[kColumnChunk];
  double si[kColumnChunk];
  for (int32_t c0 = 0; c0 < columns; c0 += kColumnChunk) {
    const int32_t width = std::min(kColumnChunk, columns - c0);
    // s = beta * sum of conj(v[k]) * A[first + k][c]
    for (int32_t k = 0; k < count; ++k) {
      const double* re = Row(Ar, columns, first + k) + c0;
      const double* im = Row(Ai, columns, first + k) + c0;
      const double a = vr[k], b = vi[k];
      if (k == 0) {
        for (int32_t c = 0; c < width; ++c) {
          sr[c] = a * re[c] + b * im[c];
          si[c] = a * im[c] - b * re[c];
        }
      } else {
        for (int32_t c = 0; c < width; ++c) {
          sr[c] += a * re[c] + b * im[c];
          si[c] += a * im[c] - b * re[c];
        }
      }
    }
    for (int32_t c = 0; c < width; ++c) {
      sr[c] *= beta;
      si[c] *= beta;
    }
    // A[first + k][c] -= v[k] * s
    for (int32_t k = 0; k < count; ++k) {
      double* re = Row(Ar, columns, first + k) + c0;
      double* im = Row(Ai, columns, first + k) + c0;
      const double a = vr[k], b = vi[k];
      for (int32_t c = 0; c < width; ++c) {
        re[c] -= a * sr[c] - b * si[c];
        im[c] -= a * si[c] + b * sr[c];
      }
    }
  }
}

void ApplyHouseholderRightComplex(double* Ar, double* Ai, int32_t rows, int32_t columns,
                                  const double* vr, const double* vi, double beta, int32_t first,
                                  int32_t end) {
  const int32_t count = end - first;
  if (count <= 0) return;
  if (count == 3) return ApplyRightFixedComplex<3>(Ar, Ai, rows, columns, vr, vi, beta, first);
  if (count == 2) return ApplyRightFixedComplex<2>(Ar, Ai, rows, columns, vr, vi, beta, first);
  for (int32_t i = 0; i < rows; ++i) {
    double* re = Row(Ar, columns, i) + first;
    double* im = Row(Ai, columns, i) + first;
    // s = beta * sum of A[i][first + k] * v[k]
    double sr = re[0] * vr[0] - im[0] * vi[0];
    double si = re[0] * vi[0] + im[0] * vr[0];
    for (int32_t k = 1; k < count; ++k) {
      sr += re[k] * vr[k] - im[k] * vi[k];
      si += re[k] * vi[k] + im[k] * vr[k];
    }
    sr *= beta;
    si *= beta;
    // A[i][first + k] -= s * conj(v[k])
    for (int32_t k = 0; k < count; ++k) {
      re[k] -= sr * vr[k] + si * vi[k];
      im[k] -= si * vr[k] - sr * vi[k];
    }
  }
}

}  // namespace oxe
