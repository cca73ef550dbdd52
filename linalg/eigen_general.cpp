// Eigenvalues of a general real matrix: reduction to upper Hessenberg form by
// stabilised elementary similarity transformations, then Francis
// double-shift QR iterations on the Hessenberg matrix. No transformation is
// kept, so only the eigenvalues come out.
#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <utility>

#include "linalg/dense_common.h"
#include "linalg/eigen.h"
#include "linalg/scaling.h"

namespace oxe {

namespace {

using dense::At;
using dense::kEps;


}  // namespace

namespace {

// One elimination step m written literally: for each multiplier in turn, a
// row operation and then a column operation. Used when a multiplier
// underflows to zero, which the row-oriented form below cannot tell from a
// skipped one.
void EliminateLiterally(double* A, int32_t n, int32_t m, double x) {
  const double* rowM = A + At(n, m, 0);
  for (int32_t i = m + 1; i < n; ++i) {
    double y = A[At(n, i, m - 1)];
    if (y == 0.0) continue;
    y /= x;
    A[At(n, i, m - 1)] = y;
    double* rowI = A + At(n, i, 0);
    for (int32_t j = m; j < n; ++j) rowI[j] -= y * rowM[j];
    for (int32_t j = 0; j < n; ++j) A[At(n, j, m)] += y * A[At(n, j, i)];
  }
}

constexpr int32_t kMultiplierChunk = 256;

// The same step with every pass running along rows. In the literal order,
// multiplier i subtracts y_i times row m from row i (columns m ..) and then
// adds y_i times column i to column m. Element (r, m) therefore receives
// y_i * A[r][i] for every i in increasing order, with the row operation of
// row r itself (which uses the current A[m][m]) falling between i = r-1 and
// i = r; A[r][i] is read before that row operation for i < r and after it
// for i >= r. Following exactly this order per row gives the same bits while
// reading memory contiguously. The multipliers are taken in chunks so that
// each chunk's values and the matching states of A[m][m] fit on the stack.
void EliminateByRows(double* A, int32_t n, int32_t m) {
  double* rowM = A + At(n, m, 0);
  double y[kMultiplierChunk];
  double mmBefore[kMultiplierChunk];  // A[m][m] before the column step of i
  for (int32_t i0 = m + 1; i0 < n; i0 += kMultiplierChunk) {
    const int32_t i1 = std::min(n, i0 + kMultiplierChunk);
    for (int32_t i = i0; i < i1; ++i) y[i - i0] = A[At(n, i, m - 1)];
    // Row m: only its element in column m changes.
    double mm = rowM[m];
    for (int32_t i = i0; i < i1; ++i) {
      mmBefore[i - i0] = mm;
      if (y[i - i0] != 0.0) mm += y[i - i0] * rowM[i];
    }
    rowM[m] = mm;
    for (int32_t r = 0; r < n; ++r) {
      if (r == m) continue;
      double* row = A + At(n, r, 0);
      double acc = row[m];
      // Multipliers i < split meet row r before its own row operation.
      const bool ownStepInChunk = r >= i0 && r < i1;
      const int32_t split = ownStepInChunk ? r : (r < i0 ? i0 : i1);
      for (int32_t i = i0; i < split; ++i) {
        if (y[i - i0] != 0.0) acc += y[i - i0] * row[i];
      }
      if (ownStepInChunk && y[r - i0] != 0.0) {
        const double yr = y[r - i0];
        acc -= yr * mmBefore[r - i0];
        for (int32_t j = m + 1; j < n; ++j) row[j] -= yr * rowM[j];
      }
      for (int32_t i = split; i < i1; ++i) {
        if (y[i - i0] != 0.0) acc += y[i - i0] * row[i];
      }
      row[m] = acc;
    }
  }
}

}  // namespace

void ElementaryHessenberg(double* A, int32_t n, int32_t* perm) {
  for (int32_t m = 1; m + 1 < n; ++m) {
    // The pivot is the first of the largest magnitudes in column m-1 from
    // row m down.
    double x = 0.0;
    int32_t pivot = m;
    for (int32_t j = m; j < n; ++j) {
      if (std::fabs(A[At(n, j, m - 1)]) > std::fabs(x)) {
        x = A[At(n, j, m - 1)];
        pivot = j;
      }
    }
    perm[m] = pivot;
    if (pivot != m) {
      for (int32_t j = m - 1; j < n; ++j) std::swap(A[At(n, pivot, j)], A[At(n, m, j)]);
      for (int32_t j = 0; j < n; ++j) std::swap(A[At(n, j, pivot)], A[At(n, j, m)]);
    }
    if (x == 0.0) continue;
    // The multipliers stay below the subdiagonal.
    bool underflow = false;
    for (int32_t i = m + 1; i < n; ++i) {
      const double y = A[At(n, i, m - 1)];
      if (y != 0.0 && y / x == 0.0) underflow = true;
    }
    if (underflow) {
      EliminateLiterally(A, n, m, x);
      continue;
    }
    for (int32_t i = m + 1; i < n; ++i) {
      double& y = A[At(n, i, m - 1)];
      if (y != 0.0) y /= x;
    }
    EliminateByRows(A, n, m);
  }
}

bool HessenbergEigenvalues(double* H, int32_t n, double eps, double* wr, double* wi) {
  if (n <= 0) return true;
  auto a = [H, n](int32_t i, int32_t j) -> double& { return H[At(n, i, j)]; };

  double anorm = 0.0;
  for (int32_t i = 0; i < n; ++i) {
    for (int32_t j = i > 0 ? i - 1 : 0; j < n; ++j) anorm += std::fabs(a(i, j));
  }
  if (anorm == 0.0) {
    for (int32_t i = 0; i < n; ++i) wr[i] = wi[i] = 0.0;
    return true;
  }

  int32_t nn = n - 1;
  double t = 0.0;  // the accumulated exceptional shifts
  int64_t budget = 30 * static_cast<int64_t>(n);
  int its = 0;
  double p = 0.0, q = 0.0, r = 0.0, s, w, x, y, z;
  while (nn >= 0) {
    // The lowest negligible subdiagonal element at or above row nn (it is
    // only found, not set to zero).
    int32_t l = nn;
    for (; l >= 1; --l) {
      s = std::fabs(a(l - 1, l - 1)) + std::fabs(a(l, l));
      if (s == 0.0) s = anorm / ((nn + 1.0) * (nn + 1.0) / 2.0);
      if (std::fabs(a(l, l - 1)) <= eps * s) break;
    }
    x = a(nn, nn);
    if (l == nn) {
      wr[nn] = x + t;
      wi[nn] = 0.0;
      --nn;
      its = 0;
      continue;
    }
    y = a(nn - 1, nn - 1);
    w = a(nn, nn - 1) * a(nn - 1, nn);
    if (l == nn - 1) {
      p = (y - x) / 2.0;
      q = p * p + w;
      z = std::sqrt(std::fabs(q));
      x += t;
      if (q > 0.0) {
        z = p + (p < 0.0 ? -z : z);
        wr[nn - 1] = x + z;
        wr[nn] = x - w / z;
        wi[nn - 1] = wi[nn] = 0.0;
      } else {
        // A pair (also q = 0): positive imaginary part first.
        wr[nn - 1] = wr[nn] = x + p;
        wi[nn - 1] = z;
        wi[nn] = -z;
      }
      nn -= 2;
      its = 0;
      continue;
    }
    // Two NaN subdiagonal elements at the bottom stay NaN (every update
    // subtracts from them or rebuilds them from themselves) and fail every
    // test for a negligible element: nothing can deflate any more, and the
    // remaining budget would only be used up, slowly for a large matrix.
    if (nn >= 2 && std::isnan(a(nn, nn - 1)) && std::isnan(a(nn - 1, nn - 2))) return false;
    if (budget < 1) return false;
    --budget;
    if (its == 10 || its == 20) {
      t += x;
      for (int32_t i = 0; i <= nn; ++i) a(i, i) -= x;
      s = std::fabs(a(nn, nn - 1)) + std::fabs(a(nn - 1, nn - 2));
      x = y = 0.75 * s;
      w = -0.4375 * s * s;
    }
    ++its;
    // Two consecutive small subdiagonal elements let the sweep start at m.
    int32_t m = nn - 2;
    for (; m >= l; --m) {
      z = a(m, m);
      r = x - z;
      s = y - z;
      p = (r * s - w) / a(m + 1, m) + a(m, m + 1);
      q = a(m + 1, m + 1) - z - r - s;
      r = a(m + 2, m + 1);
      s = std::fabs(p) + std::fabs(q) + std::fabs(r);
      p /= s;
      q /= s;
      r /= s;
      if (m == l) break;
      const double u = std::fabs(a(m, m - 1)) * (std::fabs(q) + std::fabs(r));
      const double v =
          eps * std::fabs(p) * (std::fabs(a(m - 1, m - 1)) + std::fabs(z) + std::fabs(a(m + 1, m + 1)));
      if (u <= v) break;
    }
    for (int32_t i = m + 2; i <= nn; ++i) {
      a(i, i - 2) = 0.0;
      if (i != m + 2) a(i, i - 3) = 0.0;
    }
    for (int32_t k = m; k <= nn - 1; ++k) {
      const bool notLast = k != nn - 1;
      if (k != m) {
        p = a(k, k - 1);
        q = a(k + 1, k - 1);
        r = notLast ? a(k + 2, k - 1) : 0.0;
        x = std::fabs(p) + std::fabs(q) + std::fabs(r);
        if (x == 0.0) continue;
        p /= x;
        q /= x;
        r /= x;
      }
      s = std::sqrt(p * p + q * q + r * r);
      if (p < 0.0) s = -s;
      if (k != m) {
        a(k, k - 1) = -s * x;
      } else if (l != m) {
        a(k, k - 1) = -a(k, k - 1);
      }
      p += s;
      x = p / s;
      y = q / s;
      z = r / s;
      q /= p;
      r /= p;
      double* rowK = H + At(n, k, 0);
      double* rowK1 = H + At(n, k + 1, 0);
      if (notLast) {
        double* rowK2 = H + At(n, k + 2, 0);
        for (int32_t j = k; j <= nn; ++j) {
          p = rowK[j] + q * rowK1[j] + r * rowK2[j];
          rowK2[j] -= p * z;
          rowK1[j] -= p * y;
          rowK[j] -= p * x;
        }
      } else {
        for (int32_t j = k; j <= nn; ++j) {
          p = rowK[j] + q * rowK1[j];
          rowK1[j] -= p * y;
          rowK[j] -= p * x;
        }
      }
      const int32_t last = nn < k + 3 ? nn : k + 3;
      for (int32_t i = l; i <= last; ++i) {
        double* row = H + At(n, i, k);
        if (notLast) {
          p = x * row[0] + y * row[1] + z * row[2];
          row[2] -= p * r;
        } else {
          p = x * row[0] + y * row[1];
        }
        row[1] -= p * q;
        row[0] -= p;
      }
    }
  }
  return true;
}

bool EigenvaluesReal(double* A, int32_t n, int32_t* scratch, double* wr, double* wi) {
  // The 2-by-2 formulas multiply elements in pairs: a matrix of extreme
  // magnitude is scaled by a power of two first, which both stages follow
  // exactly, and its eigenvalues are scaled back.
  const ptrdiff_t size = static_cast<ptrdiff_t>(n) * n;
  const double factor = ExtremeScaleFactor(A, nullptr, size);
  if (factor != 1.0) ScaleElements(A, size, factor);
  ElementaryHessenberg(A, n, scratch);
  const bool found = HessenbergEigenvalues(A, n, kEps, wr, wi);
  if (factor != 1.0) {
    ScaleElements(wr, n, 1.0 / factor);
    ScaleElements(wi, n, 1.0 / factor);
  }
  return found;
}

}  // namespace oxe
