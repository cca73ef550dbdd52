// The complex singular value decomposition with vectors: complex
// Householder reflections reduce A to a real bidiagonal matrix (a unit
// phase per row and column makes its elements real), QR sweeps with real
// rotations diagonalise it (at most 70 steps per value), a selection sort
// orders the values, and the reflections are applied back to U and V.
#include <cmath>
#include <cstddef>
#include <cstring>
#include <limits>
#include <utility>

#include "linalg/dense_common.h"
#include "linalg/svd.h"

namespace oxe {
namespace {

using dense::kEps;

// This is compared with a sum of squares, not a norm: a column or row with a norm below about
// 1e-146 counts as zero and gets no reflector.
constexpr double kTiny = 1.0020959530862092e-292;
constexpr int kMaxComplexSvdSteps = 70;

// A view that owns nothing. cols is the row stride of both planes, so it must match the allocated
// width, not the number of columns in use.
struct SvdPlanes {
  double* re;
  double* im;
  int32_t cols;
  double& Re(int32_t i, int32_t j) const { return re[size_t(i) * cols + j]; }
  double& Im(int32_t i, int32_t j) const { return im[size_t(i) * cols + j]; }
};

// Leaves the imaginary plane alone, which is enough while U and V are products of real rotations
// started from the identity. After the back transformation the imaginary parts would have to turn
// too.
void RotateRealColumns(const SvdPlanes& M, int32_t rows, int32_t p, int32_t q, double c, double s) {
  for (int32_t j = 0; j < rows; ++j) {
    double& x = M.Re(j, p);
    double& z = M.Re(j, q);
    const double xv = x, zv = z;
    x = xv * c + zv * s;
    z = zv * c - xv * s;
  }
}

void SwapPlaneColumns(const SvdPlanes& M, int32_t rows, int32_t p, int32_t q) {
  for (int32_t r = 0; r < rows; ++r) {
    std::swap(M.Re(r, p), M.Re(r, q));
    std::swap(M.Im(r, p), M.Im(r, q));
  }
}

// For U with nu = m > n, columns n .. m-1 are not touched by the sweeps and become the rest of the
// orthonormal basis in BackTransformU.
void SetIdentityColumns(const SvdPlanes& M, int32_t rows) {
  for (int32_t i = 0; i < rows; ++i) {
    for (int32_t j = 0; j < M.cols; ++j) {
      M.Re(i, j) = i == j ? 1.0 : 0.0;
      M.Im(i, j) = 0.0;
    }
  }
}

// Reduces A (m-by-n, m >= n) to the real bidiagonal (b, c); the reflector of
// column k stays in column k from the diagonal down, that of row k in row k
// right of the diagonal.
void Bidiagonalise(const SvdPlanes& A, int32_t m, int32_t n, double* b, double* c) {
  c[0] = 0.0;
  for (int32_t k = 0; k < n; ++k) {
    double ss = 0.0;
    for (int32_t i = k; i < m; ++i) ss += A.Re(i, k) * A.Re(i, k) + A.Im(i, k) * A.Im(i, k);
    b[k] = 0.0;
    if (ss > kTiny) {
      b[k] = std::sqrt(ss);
      const double r = std::hypot(A.Re(k, k), A.Im(k, k));
      // A zero leading element has no phase to keep, and dividing by r would give NaN.
      if (r == 0.0) {
        A.Re(k, k) = b[k];
      } else {
        // The reflector v is the column with its leading element lengthened from r to b[k] + r in
        // the same phase, so nothing cancels. For a column (3, 4): b = 5, r = 3, v = (8, 4).
        const double f = (b[k] + r) / r;
        A.Re(k, k) *= f;
        A.Im(k, k) *= f;
      }
      // Half the squared length of v: 8 * 5 = 40 = (64 + 16) / 2. So x - v (v^H x) / beta is a
      // reflection, and it takes (3, 4) to (-5, 0).
      const double beta = (b[k] + r) * b[k];
      for (int32_t j = k + 1; j < n; ++j) {
        double tr = 0.0, ti = 0.0;
        for (int32_t i = k; i < m; ++i) {
          const double vr = A.Re(i, k), vi = A.Im(i, k);
          tr += vr * A.Re(i, j) + vi * A.Im(i, j);
          ti += vr * A.Im(i, j) - vi * A.Re(i, j);
        }
        tr /= beta;
        ti /= beta;
        for (int32_t i = k; i < m; ++i) {
          const double vr = A.Re(i, k), vi = A.Im(i, k);
          A.Re(i, j) -= tr * vr - ti * vi;
          A.Im(i, j) -= tr * vi + ti * vr;
        }
      }
      // The reflection leaves -b[k] times the phase of the old diagonal element. Multiplying row k
      // by minus the conjugate phase turns that into the real b[k], and must happen before the row
      // reflector is built from this row.
      const double mag = std::hypot(A.Re(k, k), A.Im(k, k));
      const double pr = -A.Re(k, k) / mag, pi = A.Im(k, k) / mag;
      for (int32_t j = k + 1; j < n; ++j) {
        const double xr = A.Re(k, j), xi = A.Im(k, j);
        A.Re(k, j) = pr * xr - pi * xi;
        A.Im(k, j) = pr * xi + pi * xr;
      }
    }
    if (k == n - 1) break;
    ss = 0.0;
    for (int32_t j = k + 1; j < n; ++j) ss += A.Re(k, j) * A.Re(k, j) + A.Im(k, j) * A.Im(k, j);
    c[k + 1] = 0.0;
    if (ss > kTiny) {
      c[k + 1] = std::sqrt(ss);
      const double r = std::hypot(A.Re(k, k + 1), A.Im(k, k + 1));
      if (r == 0.0) {
        A.Re(k, k + 1) = c[k + 1];
      } else {
        const double f = (c[k + 1] + r) / r;
        A.Re(k, k + 1) *= f;
        A.Im(k, k + 1) *= f;
      }
      const double beta = (c[k + 1] + r) * c[k + 1];
      // The row reflector acts from the right on the rows below. Row k itself is skipped: its
      // result is c[k + 1] followed by zeros, and its storage keeps the reflector for
      // BackTransformV.
      for (int32_t i = k + 1; i < m; ++i) {
        double tr = 0.0, ti = 0.0;
        for (int32_t j = k + 1; j < n; ++j) {
          const double vr = A.Re(k, j), vi = A.Im(k, j);
          tr += vr * A.Re(i, j) + vi * A.Im(i, j);
          ti += vr * A.Im(i, j) - vi * A.Re(i, j);
        }
        tr /= beta;
        ti /= beta;
        for (int32_t j = k + 1; j < n; ++j) {
          const double vr = A.Re(k, j), vi = A.Im(k, j);
          A.Re(i, j) -= tr * vr - ti * vi;
          A.Im(i, j) -= tr * vi + ti * vr;
        }
      }
      const double mag = std::hypot(A.Re(k, k + 1), A.Im(k, k + 1));
      const double pr = -A.Re(k, k + 1) / mag, pi = A.Im(k, k + 1) / mag;
      for (int32_t i = k + 1; i < m; ++i) {
        const double xr = A.Re(i, k + 1), xi = A.Im(i, k + 1);
        A.Re(i, k + 1) = pr * xr - pi * xi;
        A.Im(i, k + 1) = pr * xi + pi * xr;
      }
    }
  }
}

// QR sweeps on the bidiagonal (S, T); the rotations act on the real planes
// of U (when given) and V (when given) in rows 0 .. n-1.
bool Diagonalise(double* S, double* T, int32_t n, const SvdPlanes* U, const SvdPlanes* V, double tol) {
  for (int32_t k = n - 1; k >= 0; --k) {
    for (int steps = 0;; ++steps) {
      if (steps > kMaxComplexSvdSteps) return false;
      int32_t l = k;
      bool cancel = false;
      // T[l] couples l - 1 and l. The scan moves up from k until a negligible coupling separates
      // the block l .. k, or a negligible S[l - 1] allows T[l] to be removed.
      for (; l > 0; --l) {
        if (std::fabs(T[l]) <= tol) break;
        if (std::fabs(S[l - 1]) <= tol) {
          cancel = true;
          break;
        }
      }
      if (cancel) {
        // Rotating row l - 1 against rows l .. k drives T[l] out to the right. With T[l] = 3 and
        // S[l] = 4: T[l] becomes 0, S[l] becomes 5, c = 0.8, s = -0.6, and -0.6 T[l + 1] is the
        // next element to remove.
        double c = 0.0, s = 1.0;
        for (int32_t i = l; i <= k; ++i) {
          const double f = s * T[i];
          T[i] = c * T[i];
          if (std::fabs(f) <= tol) break;
          const double g = S[i];
          const double h = std::sqrt(f * f + g * g);
          S[i] = h;
          c = g / h;
          s = -f / h;
          if (U) RotateRealColumns(*U, n, l - 1, i, c, s);
        }
      }
      double z = S[k];
      if (l == k) {
        // The sign moves into the column of V, which leaves the product U S V^H unchanged.
        if (z < 0.0) {
          S[k] = -z;
          if (V) {
            for (int32_t j = 0; j < n; ++j) V->Re(j, k) = -V->Re(j, k);
          }
        }
        break;
      }
      double x = S[l], y = S[k - 1], g = T[k - 1], h = T[k];
      double f = ((g + h) * (g - h) + (y + z) * (y - z)) / (2.0 * h * y);
      g = std::sqrt(f * f + 1.0);
      // g takes the sign of f, so f + g cannot cancel and has a size of at least 1 when it divides
      // y.
      if (f < 0.0) g = -g;
      f = ((y / (f + g) - h) * h + (x + z) * (x - z)) / x;
      // With c = s = 1 the first pass takes T[l + 1] whole as both g and h. After that, h is the
      // bulge that the previous left rotation pushed out and the next right rotation removes.
      double c = 1.0, s = 1.0;
      for (int32_t i = l + 1; i <= k; ++i) {
        g = T[i];
        y = S[i];
        h = s * g;
        g = c * g;
        z = std::sqrt(f * f + h * h);
        T[i - 1] = z;
        c = f / z;
        s = h / z;
        f = x * c + g * s;
        g = g * c - x * s;
        h = y * s;
        y = y * c;
        if (V) RotateRealColumns(*V, n, i - 1, i, c, s);
        z = std::sqrt(f * f + h * h);
        S[i - 1] = z;
        // With f and h both zero any rotation would do; the identity avoids 0 / 0.
        if (z == 0.0) {
          c = 1.0;
          s = 0.0;
        } else {
          c = f / z;
          s = h / z;
        }
        f = c * g + s * y;
        x = c * y - s * g;
        if (U) {
          RotateRealColumns(*U, n, i - 1, i, c, s);
          for (int32_t r = 0; r < n; ++r) U->Im(r, i - 1) = U->Im(r, i) = 0.0;
        }
      }
      // The first pass stored its z in T[l], which lies outside the block, so that coupling is
      // cleared again. T[k] and S[k] take the last values of the chase, for the next pass to test.
      T[l] = 0.0;
      T[k] = f;
      S[k] = x;
    }
  }
  return true;
}

// Applies the reflectors to the rotations' U, last one first. It reads A and b as Bidiagonalise
// left them, so neither may change in between.
void BackTransformU(const SvdPlanes& A, int32_t m, int32_t n, const double* b, const SvdPlanes& U,
                    int32_t nu) {
  for (int32_t k = n - 1; k >= 0; --k) {
    // An exact zero marks a column without a reflector; beta would be zero too.
    if (b[k] == 0.0) continue;
    const double mag = std::hypot(A.Re(k, k), A.Im(k, k));
    // The conjugate of the factor used in the reduction. There it followed the reflection, so here
    // it is undone first.
    const double qr = -A.Re(k, k) / mag, qi = -A.Im(k, k) / mag;
    for (int32_t j = 0; j < nu; ++j) {
      const double xr = U.Re(k, j), xi = U.Im(k, j);
      U.Re(k, j) = qr * xr - qi * xi;
      U.Im(k, j) = qr * xi + qi * xr;
    }
    // mag is b[k] + r, so this recovers the reduction's beta, 8 * 5 = 40 in the example (3, 4).
    const double beta = mag * b[k];
    for (int32_t j = 0; j < nu; ++j) {
      double tr = 0.0, ti = 0.0;
      for (int32_t i = k; i < m; ++i) {
        const double vr = A.Re(i, k), vi = A.Im(i, k);
        tr += vr * U.Re(i, j) + vi * U.Im(i, j);
        ti += vr * U.Im(i, j) - vi * U.Re(i, j);
      }
      tr /= beta;
      ti /= beta;
      for (int32_t i = k; i < m; ++i) {
        const double vr = A.Re(i, k), vi = A.Im(i, k);
        U.Re(i, j) -= tr * vr - ti * vi;
        U.Im(i, j) -= tr * vi + ti * vr;
      }
    }
  }
}

// V collects what acted on A from the right, so the phase is the reduction's own factor, not its
// conjugate, and the reflector is the conjugate of the stored row.
void BackTransformV(const SvdPlanes& A, int32_t n, const double* c, const SvdPlanes& V, int32_t nv) {
  for (int32_t k = n - 2; k >= 0; --k) {
    if (c[k + 1] == 0.0) continue;
    const double mag = std::hypot(A.Re(k, k + 1), A.Im(k, k + 1));
    const double qr = -A.Re(k, k + 1) / mag, qi = A.Im(k, k + 1) / mag;
    for (int32_t j = 0; j < nv; ++j) {
      const double xr = V.Re(k + 1, j), xi = V.Im(k + 1, j);
      V.Re(k + 1, j) = qr * xr - qi * xi;
      V.Im(k + 1, j) = qr * xi + qi * xr;
    }
    const double beta = mag * c[k + 1];
    for (int32_t j = 0; j < nv; ++j) {
      double tr = 0.0, ti = 0.0;
      for (int32_t i = k + 1; i < n; ++i) {
        const double vr = A.Re(k, i), vi = A.Im(k, i);
        tr += vr * V.Re(i, j) - vi * V.Im(i, j);
        ti += vr * V.Im(i, j) + vi * V.Re(i, j);
      }
      tr /= beta;
      ti /= beta;
      for (int32_t i = k + 1; i < n; ++i) {
        const double vr = A.Re(k, i), vi = -A.Im(k, i);
        V.Re(i, j) -= tr * vr - ti * vi;
        V.Im(i, j) -= tr * vi + ti * vr;
      }
    }
  }
}

// Copies the leading rows-by-cols block between matrices of different
// column counts.
void CopyBlock(const double* from, int32_t fromCols, double* to, int32_t toCols, int32_t rows,
               int32_t cols) {
  for (int32_t i = 0; i < rows; ++i) {
    std::memcpy(to + size_t(i) * toCols, from + size_t(i) * fromCols, sizeof(double) * size_t(cols));
  }
}

}  // namespace

int64_t SvdComplexScratchSize(int32_t m, int32_t n, int32_t nu, int32_t nv) {
  // Widened before multiplying, so n * n does not overflow 32 bits. For m = 2, n = 3, nu = nv = 2
  // the total is 12 + 18 + 18 + 18 = 66 doubles.
  const int64_t square = 2 * int64_t(n) * n;
  int64_t size = 4 * int64_t(n);
  if (m < n) size += square + (nu > 0 ? square : 0);
  if (nv > 0 && nv < n) size += square;
  return size;
}

uint8_t SvdComplex(double* Ar, double* Ai, int32_t m, int32_t n, double* s, double* Ur,
                   double* Ui, int32_t nu, double* Vr, double* Vi, int32_t nv, double* scratch) {
  if (n <= 0) return 1;
  // The reduction's threshold tests read a NaN sum as zero and would hide a
  // non-finite element behind finite values: such input does not converge.
  for (size_t i = 0; i < size_t(m) * n; ++i) {
    if (!std::isfinite(Ar[i]) || !std::isfinite(Ai[i])) {
      const int32_t count = nu < nv ? nu : nv;
      for (int32_t k = 0; k < count && k < n; ++k) s[k] = std::numeric_limits<double>::quiet_NaN();
      return 0;
    }
  }
  const bool wantU = Ur != nullptr && nu > 0;
  const bool wantV = Vr != nullptr && nv > 0;
  const size_t square = size_t(n) * n;
  double* next = scratch;
  SvdPlanes A{Ar, Ai, n};
  SvdPlanes U{Ur, Ui, nu};
  SvdPlanes V{Vr, Vi, nv};
  const int32_t mIn = m, nuIn = nu, nvIn = nv;
  bool uMoved = false, vMoved = false;
  // Zero rows fill A up to n-by-n because the reduction needs m >= n. The row stride stays n, so
  // one copy per plane is enough.
  if (m < n) {
    A = {next, next + square, n};
    next += 2 * square;
    std::memset(A.re, 0, sizeof(double) * 2 * square);
    std::memcpy(A.re, Ar, sizeof(double) * size_t(m) * n);
    std::memcpy(A.im, Ai, sizeof(double) * size_t(m) * n);
    m = n;
    // The rotations reach column n - 1, so a full U is built in scratch. For m = 2, n = 3, nu = 2
    // it is 3-by-3, and its leading 2-by-2 block is copied back. A V with nv < n is handled
    // likewise.
    if (wantU) {
      U = {next, next + square, n};
      next += 2 * square;
      nu = n;
      uMoved = true;
    }
  }
  if (wantV && nv < n) {
    V = {next, next + square, n};
    next += 2 * square;
    nv = n;
    vMoved = true;
  }
  double* S = next;
  double* T = S + n;
  double* b = T + n;
  double* c = b + n;
  Bidiagonalise(A, m, n, b, c);
  double largest = 0.0;
  for (int32_t k = 0; k < n; ++k) {
    // Diagonalise overwrites S and T, while the back transformations still need the original b and
    // c.
    S[k] = b[k];
    T[k] = c[k];
    // b and c are non-negative, so this finds the largest column sum of the bidiagonal matrix. For
    // a zero matrix tol is 0, and the <= tests still succeed.
    if (b[k] + c[k] > largest) largest = b[k] + c[k];
  }
  const double tol = kEps * largest;
  if (wantU) SetIdentityColumns(U, m);
  if (wantV) SetIdentityColumns(V, n);
  if (!Diagonalise(S, T, n, wantU ? &U : nullptr, wantV ? &V : nullptr, tol)) return 0;
  // Needs at most one column swap per position. It runs before the back transformation, while
  // columns 0 .. n-1 of U are still zero below row n - 1, so swapping n rows is enough even for m
  // > n.
  for (int32_t i = 0; i < n; ++i) {
    int32_t best = i;
    for (int32_t j = i + 1; j < n; ++j) {
      if (S[j] > S[best]) best = j;
    }
    if (best == i) continue;
    std::swap(S[i], S[best]);
    if (wantU) SwapPlaneColumns(U, n, i, best);
    if (wantV) SwapPlaneColumns(V, n, i, best);
  }
  if (wantU) {
    BackTransformU(A, m, n, b, U, nu);
    if (uMoved) {
      CopyBlock(U.re, nu, Ur, nuIn, mIn, nuIn);
      CopyBlock(U.im, nu, Ui, nuIn, mIn, nuIn);
    }
  }
  if (wantV) {
    BackTransformV(A, n, c, V, nv);
    if (vMoved) {
      CopyBlock(V.re, nv, Vr, nvIn, n, nvIn);
      CopyBlock(V.im, nv, Vi, nvIn, n, nvIn);
    }
  }
  // The caller's counts decide, not the widened ones. Values without vectors therefore need null
  // pointers with positive nu and nv; a zero count delivers no values.
  const int32_t count = nuIn < nvIn ? nuIn : nvIn;
  for (int32_t i = 0; i < count && i < n; ++i) s[i] = S[i];
  return 1;
}

}  // namespace oxe
