// The real singular value decomposition: Householder bidiagonalisation with
// column and row scaling, accumulation of the right and left
// transformations, implicitly shifted QR sweeps on the bidiagonal matrix
// (at most 30 per singular value), then a sort into descending order.
#include <cmath>
#include <cstddef>
#include <cstring>

#include "linalg/svd.h"

namespace oxe {
namespace {

constexpr int kMaxRealSvdSteps = 30;

// A zero sign counts as positive, -0.0 included, so the magnitude is never lost.
double SignOf(double magnitude, double sign) {
  return sign >= 0.0 ? std::fabs(magnitude) : -std::fabs(magnitude);
}

// Columns p and q of the rows-by-cols matrix M become (x c + z s, z c - x s).
void RotateColumns(double* M, int32_t rows, int32_t cols, int32_t p, int32_t q, double c,
                   double s) {
  for (int32_t j = 0; j < rows; ++j) {
    double* row = M + size_t(j) * cols;
    const double x = row[p], z = row[q];
    row[p] = x * c + z * s;
    row[q] = z * c - x * s;
  }
}

struct Bidiagonal {
  double g = 0.0;
  // The largest |w[i]| + |rv1[i]|, against which Diagonalise judges whether an element is
  // negligible.
  double anorm = 0.0;
};

// Householder reduction to bidiagonal form: the diagonal into w, the
// superdiagonal into rv1[1 ..], the reflectors stay in A.
Bidiagonal Bidiagonalise(double* A, int32_t m, int32_t n, double* w, double* rv1) {
  double g = 0.0, scale = 0.0, anorm = 0.0;
  for (int32_t i = 0; i < n; ++i) {
    const int32_t l = i + 1;
    // Stores the result of the previous row step, delayed until now because rv1[i ..] was
    // workspace. For i = 0 both factors are zero, which gives the zero rv1[0] that Diagonalise
    // relies on.
    rv1[i] = scale * g;
    g = 0.0;
    double s = 0.0;
    scale = 0.0;
    if (i < m) {
      // Dividing by this sum keeps the squares from overflowing. A zero sum means a zero column:
      // w[i] becomes 0 and no reflector is made.
      for (int32_t k = i; k < m; ++k) scale += std::fabs(A[size_t(k) * n + i]);
      if (scale != 0.0) {
        for (int32_t k = i; k < m; ++k) {
          double& a = A[size_t(k) * n + i];
          a /= scale;
          s += a * a;
        }
        const double f = A[size_t(i) * n + i];
        // g has the opposite sign of f, so f - g cannot cancel, and h is minus half the squared
        // length of the reflector v. For a column (3, 4), leaving out the scaling: g = -5, h =
        // -40, v = (8, 4).
        g = -SignOf(std::sqrt(s), f);
        const double h = f * g - s;
        A[size_t(i) * n + i] = f - g;
        // rv1[l ..] is not in use yet: it collects the column products so
        // that rows of A are read along memory.
        double* dots = rv1;
        for (int32_t j = l; j < n; ++j) dots[j] = 0.0;
        for (int32_t k = i; k < m; ++k) {
          const double* row = A + size_t(k) * n;
          const double aki = row[i];
          for (int32_t j = l; j < n; ++j) dots[j] += aki * row[j];
        }
        for (int32_t j = l; j < n; ++j) dots[j] /= h;
        for (int32_t k = i; k < m; ++k) {
          double* row = A + size_t(k) * n;
          const double aki = row[i];
          for (int32_t j = l; j < n; ++j) row[j] += dots[j] * aki;
        }
        // Back in A's own units, the leading element of v times w[i] gives h again (8 * -5 = -40),
        // so the accumulation needs no stored h.
        for (int32_t k = i; k < m; ++k) A[size_t(k) * n + i] *= scale;
      }
    }
    w[i] = scale * g;
    g = 0.0;
    s = 0.0;
    scale = 0.0;
    if (i < m && i != n - 1) {
      double* rowI = A + size_t(i) * n;
      for (int32_t k = l; k < n; ++k) scale += std::fabs(rowI[k]);
      if (scale != 0.0) {
        for (int32_t k = l; k < n; ++k) {
          rowI[k] /= scale;
          s += rowI[k] * rowI[k];
        }
        const double f = rowI[l];
        g = -SignOf(std::sqrt(s), f);
        const double h = f * g - s;
        rowI[l] = f - g;
        // rv1[l ..] is workspace once more, now for the reflector over h; rv1[l] gets its final
        // value at the start of the next i.
        for (int32_t k = l; k < n; ++k) rv1[k] = rowI[k] / h;
        for (int32_t j = l; j < m; ++j) {
          double* rowJ = A + size_t(j) * n;
          double d = 0.0;
          for (int32_t k = l; k < n; ++k) d += rowJ[k] * rowI[k];
          for (int32_t k = l; k < n; ++k) rowJ[k] += d * rv1[k];
        }
        for (int32_t k = l; k < n; ++k) rowI[k] *= scale;
      }
    }
    const double size = std::fabs(w[i]) + std::fabs(rv1[i]);
    if (size > anorm) anorm = size;
  }
  return {g, anorm};
}

// Works from the last row reflector to the first, so the finished block of V starts at l and grows
// by one row and column per step. Inside the loop g is rv1[l]; for i >= m it is zero, so no
// elements of rows that A lacks are read.
void AccumulateRight(const double* A, int32_t n, double* V, const double* rv1, double g) {
  int32_t l = n;
  for (int32_t i = n - 1; i >= 0; --i) {
    const double* rowI = A + size_t(i) * n;
    if (i < n - 1) {
      if (g != 0.0) {
        // Column i temporarily holds v / h, where h = rowI[l] * g. Dividing twice avoids a product
        // that may underflow: v = (8, 4) and g = -5 give -0.2 and -0.1.
        for (int32_t j = l; j < n; ++j) V[size_t(j) * n + i] = (rowI[j] / rowI[l]) / g;
        for (int32_t j = l; j < n; ++j) {
          double s = 0.0;
          for (int32_t k = l; k < n; ++k) s += rowI[k] * V[size_t(k) * n + j];
          for (int32_t k = l; k < n; ++k) V[size_t(k) * n + j] += s * V[size_t(k) * n + i];
        }
      }
      for (int32_t j = l; j < n; ++j) {
        V[size_t(i) * n + j] = 0.0;
        V[size_t(j) * n + i] = 0.0;
      }
    }
    V[size_t(i) * n + i] = 1.0;
    g = rv1[i];
    l = i;
  }
}

// Turns A into U in place. It clears the row reflectors right of the diagonal, so AccumulateRight
// must have used them before.
void AccumulateLeft(double* A, int32_t m, int32_t n, const double* w) {
  for (int32_t i = (m < n ? m : n) - 1; i >= 0; --i) {
    const int32_t l = i + 1;
    double g = w[i];
    double* rowI = A + size_t(i) * n;
    for (int32_t j = l; j < n; ++j) rowI[j] = 0.0;
    // A zero w[i] has no usable reflector; the column becomes a unit vector through the final +=
    // 1.0.
    if (g == 0.0) {
      for (int32_t j = i; j < m; ++j) A[size_t(j) * n + i] = 0.0;
    } else {
      g = 1.0 / g;
      for (int32_t j = l; j < n; ++j) {
        double s = 0.0;
        for (int32_t k = l; k < m; ++k) s += A[size_t(k) * n + i] * A[size_t(k) * n + j];
        const double f = (s / rowI[i]) * g;
        for (int32_t k = i; k < m; ++k) A[size_t(k) * n + j] += f * A[size_t(k) * n + i];
      }
      // Column i of the reflection is v / w[i] with 1 added on the diagonal: (8, 4) / -5 becomes
      // (-0.6, -0.8), and -5 times that is the original (3, 4).
      for (int32_t j = i; j < m; ++j) A[size_t(j) * n + i] *= g;
    }
    rowI[i] += 1.0;
  }
}

// QR sweeps on the bidiagonal (w, rv1); false when some value used up its
// budget of steps.
bool Diagonalise(double* A, int32_t m, int32_t n, double* w, double* V, double* rv1,
                 double anorm) {
  bool converged = true;
  for (int32_t k = n - 1; k >= 0; --k) {
    bool done = false;
    // Each pass tests before it sweeps, so the pass that finds the value isolated uses up one of
    // the 30.
    for (int step = 0; step < kMaxRealSvdSteps; ++step) {
      // Split where a superdiagonal element is negligible; cancel the
      // superdiagonal first when a diagonal element is. rv1[0] is zero, so
      // the search ends at l = 0 (also when anorm is NaN).
      int32_t l = k;
      bool cancel = false;
      for (; l > 0; --l) {
        // Negligible means lost to rounding when added to anorm: with anorm = 1, an element of
        // 1e-17 passes and one of 1e-15 does not.
        if (std::fabs(rv1[l]) + anorm == anorm) break;
        if (std::fabs(w[l - 1]) + anorm == anorm) {
          cancel = true;
          break;
        }
      }
      if (cancel) {
        // These rotations act on rows l - 1 and i of the bidiagonal matrix, so they go into A's
        // columns and leave V alone. The break also keeps a zero f, and with it a zero h, from
        // reaching the division.
        double c = 0.0, s = 1.0;
        for (int32_t i = l; i <= k; ++i) {
          const double f = s * rv1[i];
          rv1[i] = c * rv1[i];
          if (std::fabs(f) + anorm == anorm) break;
          const double g = w[i];
          double h = ScaledHypot(f, g);
          w[i] = h;
          h = 1.0 / h;
          c = g * h;
          s = -f * h;
          RotateColumns(A, m, n, l - 1, i, c, s);
        }
      }
      double z = w[k];
      if (l == k) {
        if (z < 0.0) {
          w[k] = -z;
          if (V) {
            for (int32_t j = 0; j < n; ++j) V[size_t(j) * n + k] = -V[size_t(j) * n + k];
          }
        }
        done = true;
        break;
      }
      double x = w[l];
      double y = w[k - 1];
      double g = rv1[k - 1];
      double h = rv1[k];
      double f = ((y - z) * (y + z) + (g - h) * (g + h)) / (2.0 * h * y);
      g = ScaledHypot(f, 1.0);
      // SignOf gives g the sign of f, so their sum cannot cancel and has a size of at least 1.
      f = ((x - z) * (x + z) + h * ((y / (f + SignOf(g, f))) - h)) / x;
      double c = 1.0, s = 1.0;
      for (int32_t j = l; j < k; ++j) {
        const int32_t i = j + 1;
        g = rv1[i];
        y = w[i];
        h = s * g;
        g = c * g;
        z = ScaledHypot(f, h);
        rv1[j] = z;
        c = f / z;
        s = h / z;
        f = x * c + g * s;
        g = g * c - x * s;
        h = y * s;
        y *= c;
        if (V) RotateColumns(V, n, n, j, i, c, s);
        z = ScaledHypot(f, h);
        w[j] = z;
        // When f and h are both zero, c and s keep the values of the right rotation just applied,
        // which still form a valid rotation.
        if (z != 0.0) {
          z = 1.0 / z;
          c = f * z;
          s = h * z;
        }
        f = c * g + s * y;
        x = c * y - s * g;
        RotateColumns(A, m, n, j, i, c, s);
      }
      // The first pass of the chase wrote to rv1[l], outside the block, so it is cleared.
      rv1[l] = 0.0;
      rv1[k] = f;
      w[k] = x;
    }
    // A value that used up its steps does not end the loop; the remaining ones are still worked
    // on.
    if (!done) converged = false;
  }
  return converged;
}

// Shell sort of w into descending order, carrying the permutation.
void SortDescending(double* w, int32_t n, int32_t* perm) {
  // For n = 20 the gap grows 1, 4, 13 and stops, as 13 is not below 20 / 3 = 6; the passes then
  // use 13, 4 and 1.
  int32_t gap = 1;
  while (gap < n / 3) gap = 3 * gap + 1;
  for (; gap > 0; gap /= 3) {
    for (int32_t i = gap; i < n; ++i) {
      const double v = w[i];
      const int32_t p = perm ? perm[i] : 0;
      int32_t j = i;
      for (; j >= gap && w[j - gap] < v; j -= gap) {
        w[j] = w[j - gap];
        if (perm) perm[j] = perm[j - gap];
      }
      w[j] = v;
      if (perm) perm[j] = p;
    }
  }
}

// Column j of M becomes column perm[j], row by row through buffer.
void PermuteColumns(double* M, int32_t rows, int32_t cols, const int32_t* perm, double* buffer) {
  for (int32_t r = 0; r < rows; ++r) {
    double* row = M + size_t(r) * cols;
    for (int32_t j = 0; j < cols; ++j) buffer[j] = row[perm[j]];
    std::memcpy(row, buffer, sizeof(double) * size_t(cols));
  }
}

}  // namespace

double ScaledHypot(double a, double b) {
  a = std::fabs(a);
  b = std::fabs(b);
  // The ratio is at most 1, so its square cannot overflow: 3 and 4 give r = 0.75 and 4 * 1.25 = 5.
  // The test for b != 0 avoids 0 / 0.
  if (a > b) {
    const double r = b / a;
    return a * std::sqrt(1.0 + r * r);
  }
  if (b != 0.0) {
    const double r = a / b;
    return b * std::sqrt(1.0 + r * r);
  }
  return 0.0;
}

uint8_t SvdReal(double* A, int32_t m, int32_t n, double* w, double* V, double* scratch) {
  if (n <= 0) return 1;
  double* rv1 = scratch;
  const Bidiagonal b = Bidiagonalise(A, m, n, w, rv1);
  if (V) AccumulateRight(A, n, V, rv1, b.g);
  AccumulateLeft(A, m, n, w);
  const bool converged = Diagonalise(A, m, n, w, V, rv1, b.anorm);
  if (V) {
    // The permutation lies behind the n doubles of rv1. rv1 itself is free after the sweeps and
    // serves as the row buffer.
    int32_t* perm = reinterpret_cast<int32_t*>(scratch + n);
    for (int32_t i = 0; i < n; ++i) perm[i] = i;
    SortDescending(w, n, perm);
    PermuteColumns(A, m, n, perm, rv1);
    PermuteColumns(V, n, n, perm, rv1);
  } else {
    SortDescending(w, n, nullptr);
  }
  return converged ? 1 : 0;
}

void SingularValuesComplex(const double* Ar, const double* Ai, int32_t m, int32_t n, double* s,
                           double* scratch) {
  if (n <= 0) return;
  const int32_t m2 = 2 * m, n2 = 2 * n;
  // The front part is SvdReal's scratch, of which it uses 2n doubles since V is null. M takes 4mn
  // and the values 2n, together 4mn + 5n + 1.
  double* M = scratch + 3 * size_t(n) + 1;
  double* values = M + size_t(m2) * n2;
  for (int32_t i = 0; i < m; ++i) {
    double* top = M + size_t(i) * n2;
    double* bottom = M + size_t(i + m) * n2;
    for (int32_t j = 0; j < n; ++j) {
      const double re = Ar[size_t(i) * n + j], im = Ai[size_t(i) * n + j];
      top[j] = re;
      top[j + n] = -im;
      bottom[j] = im;
      bottom[j + n] = re;
    }
  }
  SvdReal(M, m2, n2, values, nullptr, scratch);
  // After sorting, the two copies of a value are neighbours, so one of each pair is taken. The
  // 1-by-1 matrix 3 + 4i becomes [3, -4; 4, 3] with the values 5 and 5.
  for (int32_t i = 0; i < n; ++i) s[i] = values[2 * i];
}

}  // namespace oxe
