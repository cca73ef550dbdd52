// Gaussian elimination with partial pivoting on row-major planes. The loops
// run over whole rows (i-k-j order) so that memory is read in sequence; where
// a kernel works on columns the updates are still made row by row, which
// keeps every element's sequence of operations and only changes the order in
// which independent elements are visited.
#include "linalg/elimination.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <utility>

namespace oxe {
namespace {

using Index = std::ptrdiff_t;

// Columns per panel of the blocked real left solve.
constexpr int kPanel = 32;

void IdentityPermutation(int32_t* perm, int n) {
  for (int k = 0; k < n; ++k) perm[k] = k;
}

// Position (i .. n-1) of the largest magnitude; the first of equal maxima
// wins, and a NaN never does (the running maximum starts below every
// magnitude, and NaN compares greater than nothing).
template <typename Magnitude>
int PivotPosition(int i, int n, Magnitude magnitude) {
  double largest = -1.0;
  int best = i;
  for (int k = i; k < n; ++k) {
    const double v = magnitude(k);
    if (v > largest) {
      largest = v;
      best = k;
    }
  }
  return best;
}

// row -= e * pivotRow over [from, to).
inline void SubtractRow(double* row, const double* pivotRow, double e, Index from, Index to) {
  for (Index j = from; j < to; ++j) row[j] -= e * pivotRow[j];
}

inline void SubtractRowComplex(double* re, double* im, const double* pr, const double* pi,
                               double er, double ei, Index from, Index to) {
  for (Index j = from; j < to; ++j) {
    const double tr = er * pr[j] - ei * pi[j];
    const double ti = er * pi[j] + ei * pr[j];
    re[j] -= tr;
    im[j] -= ti;
  }
}

inline void ScaleRowComplex(double* re, double* im, double cr, double ci, Index from,
                            Index to) {
  for (Index j = from; j < to; ++j) {
    const double x = re[j], y = im[j];
    re[j] = x * cr - y * ci;
    im[j] = x * ci + y * cr;
  }
}

// 1/(a + ib) as (a - ib) / (a^2 + b^2), the factor computed once.
inline void ComplexReciprocal(double a, double b, double* cr, double* ci) {
  const double f = 1.0 / (a * a + b * b);
  *cr = a * f;
  *ci = -b * f;
}

// Row k of the solution is physical row perm[k]: one pass per column through
// the borrowed temporary row.
void ReorderRows(double* b, int n, int m, const int32_t* perm, double* temp) {
  for (Index j = 0; j < m; ++j) {
    for (Index k = 0; k < n; ++k) temp[k] = b[perm[k] * Index{m} + j];
    for (Index k = 0; k < n; ++k) b[k * Index{m} + j] = temp[k];
  }
}

// Column k of the solution is physical column perm[k].
void ReorderColumns(double* b, int n, int m, const int32_t* perm, double* temp) {
  for (Index r = 0; r < m; ++r) {
    double* row = b + r * Index{n};
    for (Index k = 0; k < n; ++k) temp[k] = row[perm[k]];
    for (Index k = 0; k < n; ++k) row[k] = temp[k];
  }
}

}  // namespace

void SolveLeftReal(double* a, double* b, int n, int m, int32_t* perm, uint8_t complexB) {
  const Index N = n, M = m;
  double* bIm = complexB ? b + N * M : nullptr;
  IdentityPermutation(perm, n);
  // The elimination runs in panels of columns. Inside a panel only the
  // panel's columns are updated at each step; the rest of a row (its columns
  // after the panel and its row of B) receives the panel's updates in one
  // pass, in ascending step order, when the row becomes a pivot row or when
  // the panel ends. Each element so sees exactly the updates, multipliers and
  // order of the step-by-step elimination, while a row stays in cache for
  // all the updates of a panel.
  auto catchUp = [&](Index t, int s0, int s1, Index from) {
    double* row = a + t * N;
    for (int s = s0; s < s1; ++s) {
      const double e = row[s];  // the multiplier of step s: column s is final
      if (e == 0) continue;
      const Index r = perm[s];
      SubtractRow(row, a + r * N, e, from, N);
      SubtractRow(b + t * M, b + r * M, e, 0, M);
      if (bIm) SubtractRow(bIm + t * M, bIm + r * M, e, 0, M);
    }
  };
  for (int i0 = 0; i0 < n; i0 += kPanel) {
    const int i1 = std::min(n, i0 + kPanel);
    for (int i = i0; i < i1; ++i) {
      const int w = PivotPosition(i, n, [&](int k) { return std::fabs(a[perm[k] * N + i]); });
      std::swap(perm[i], perm[w]);
      const Index r = perm[i];
      catchUp(r, i0, i, i1);
      double* pivotRow = a + r * N;
      const double c = 1.0 / pivotRow[i];
      for (Index j = i + 1; j < N; ++j) pivotRow[j] *= c;
      for (Index j = 0; j < M; ++j) b[r * M + j] *= c;
      if (bIm)
        for (Index j = 0; j < M; ++j) bIm[r * M + j] *= c;
      for (int k = i + 1; k < n; ++k) {
        const Index t = perm[k];
        const double e = a[t * N + i];
        if (e == 0) continue;
        SubtractRow(a + t * N, pivotRow, e, i + 1, i1);
      }
    }
    for (int k = i1; k < n; ++k) catchUp(perm[k], i0, i1, i1);
  }
  for (int i = n - 1; i >= 0; --i) {
    const Index r = perm[i];
    for (int k = 0; k < i; ++k) {
      const Index t = perm[k];
      const double e = a[t * N + i];
      if (e == 0) continue;
      SubtractRow(b + t * M, b + r * M, e, 0, M);
      if (bIm) SubtractRow(bIm + t * M, bIm + r * M, e, 0, M);
    }
  }
  ReorderRows(b, n, m, perm, a);
  if (bIm) ReorderRows(bIm, n, m, perm, a);
}

void SolveLeftComplex(double* a, double* b, int n, int m, int32_t* perm) {
  const Index N = n, M = m;
  double* aIm = a + N * N;
  double* bIm = b + N * M;
  IdentityPermutation(perm, n);
  for (int i = 0; i < n; ++i) {
    const int w = PivotPosition(i, n, [&](int k) {
      const double x = a[perm[k] * N + i], y = aIm[perm[k] * N + i];
      return x * x + y * y;
    });
    std::swap(perm[i], perm[w]);
    const Index r = perm[i];
    double cr, ci;
    ComplexReciprocal(a[r * N + i], aIm[r * N + i], &cr, &ci);
    ScaleRowComplex(a + r * N, aIm + r * N, cr, ci, i + 1, N);
    ScaleRowComplex(b + r * M, bIm + r * M, cr, ci, 0, M);
    for (int k = i + 1; k < n; ++k) {
      const Index t = perm[k];
      const double er = a[t * N + i], ei = aIm[t * N + i];
      if (er == 0 && ei == 0) continue;
      SubtractRowComplex(a + t * N, aIm + t * N, a + r * N, aIm + r * N, er, ei, i + 1, N);
      SubtractRowComplex(b + t * M, bIm + t * M, b + r * M, bIm + r * M, er, ei, 0, M);
    }
  }
  for (int i = n - 1; i >= 0; --i) {
    const Index r = perm[i];
    for (int k = 0; k < i; ++k) {
      const Index t = perm[k];
      const double er = a[t * N + i], ei = aIm[t * N + i];
      if (er == 0 && ei == 0) continue;
      SubtractRowComplex(b + t * M, bIm + t * M, b + r * M, bIm + r * M, er, ei, 0, M);
    }
  }
  ReorderRows(b, n, m, perm, a);
  ReorderRows(bIm, n, m, perm, a);
}

void SolveRightReal(double* a, double* b, int n, int m, int32_t* perm) {
  const Index N = n, M = m;
  IdentityPermutation(perm, n);
  for (int i = 0; i < n; ++i) {
    const double* rowI = a + i * N;
    const int w = PivotPosition(i, n, [&](int k) { return std::fabs(rowI[perm[k]]); });
    std::swap(perm[i], perm[w]);
    const Index p = perm[i];
    const double c = 1.0 / rowI[p];
    for (Index r = i + 1; r < N; ++r) a[r * N + p] *= c;
    for (Index r = 0; r < M; ++r) b[r * N + p] *= c;
    // Column q -= e_q * column p, made row by row: row i (the multipliers)
    // and column p stay unchanged during the step.
    for (Index r = i + 1; r < N; ++r) {
      double* row = a + r * N;
      const double x = row[p];
      for (int k = i + 1; k < n; ++k) {
        const double e = rowI[perm[k]];
        if (e != 0) row[perm[k]] -= e * x;
      }
    }
    for (Index r = 0; r < M; ++r) {
      double* row = b + r * N;
      const double x = row[p];
      for (int k = i + 1; k < n; ++k) {
        const double e = rowI[perm[k]];
        if (e != 0) row[perm[k]] -= e * x;
      }
    }
  }
  // Back substitution, one row of B at a time (rows are independent).
  for (Index r = 0; r < M; ++r) {
    double* row = b + r * N;
    for (int j = n - 1; j >= 0; --j) {
      const double* rowJ = a + j * N;
      const double x = row[perm[j]];
      for (int k = 0; k < j; ++k) {
        const double e = rowJ[perm[k]];
        if (e != 0) row[perm[k]] -= e * x;
      }
    }
  }
  ReorderColumns(b, n, m, perm, a);
}

void SolveRightComplex(double* a, double* b, int n, int m, int32_t* perm) {
  const Index N = n, M = m;
  double* aIm = a + N * N;
  double* bIm = b + M * N;
  IdentityPermutation(perm, n);
  // Column q -= e_q * column p over rows [from, to) of one pair of planes.
  auto eliminate = [&](int i, Index p, double* re, double* im, Index from, Index to) {
    const double* eRe = a + i * N;
    const double* eIm = aIm + i * N;
    for (Index r = from; r < to; ++r) {
      double* rowRe = re + r * N;
      double* rowIm = im + r * N;
      const double xr = rowRe[p], xi = rowIm[p];
      for (int k = i + 1; k < n; ++k) {
        const Index q = perm[k];
        const double er = eRe[q], ei = eIm[q];
        if (er == 0 && ei == 0) continue;
        const double tr = er * xr - ei * xi;
        const double ti = er * xi + ei * xr;
        rowRe[q] -= tr;
        rowIm[q] -= ti;
      }
    }
  };
  for (int i = 0; i < n; ++i) {
    const double* rowRe = a + i * N;
    const double* rowIm = aIm + i * N;
    const int w = PivotPosition(i, n, [&](int k) {
      const double x = rowRe[perm[k]], y = rowIm[perm[k]];
      return x * x + y * y;
    });
    std::swap(perm[i], perm[w]);
    const Index p = perm[i];
    double cr, ci;
    ComplexReciprocal(rowRe[p], rowIm[p], &cr, &ci);
    for (Index r = i + 1; r < N; ++r) ScaleRowComplex(a + r * N, aIm + r * N, cr, ci, p, p + 1);
    for (Index r = 0; r < M; ++r) ScaleRowComplex(b + r * N, bIm + r * N, cr, ci, p, p + 1);
    eliminate(i, p, a, aIm, i + 1, N);
    eliminate(i, p, b, bIm, 0, M);
  }
  for (Index r = 0; r < M; ++r) {
    double* rowRe = b + r * N;
    double* rowIm = bIm + r * N;
    for (int j = n - 1; j >= 0; --j) {
      const double* eRe = a + j * N;
      const double* eIm = aIm + j * N;
      const double xr = rowRe[perm[j]], xi = rowIm[perm[j]];
      for (int k = 0; k < j; ++k) {
        const Index q = perm[k];
        const double er = eRe[q], ei = eIm[q];
        if (er == 0 && ei == 0) continue;
        const double tr = er * xr - ei * xi;
        const double ti = er * xi + ei * xr;
        rowRe[q] -= tr;
        rowIm[q] -= ti;
      }
    }
  }
  ReorderColumns(b, n, m, perm, a);
  ReorderColumns(bIm, n, m, perm, a);
}

void DeterminantReal(double* a, double* det, int n, int32_t* perm) {
  const Index N = n;
  double d = 1.0;
  IdentityPermutation(perm, n);
  for (int i = 0; i < n; ++i) {
    const int w = PivotPosition(i, n, [&](int k) { return std::fabs(a[perm[k] * N + i]); });
    if (w != i) d = -d;
    std::swap(perm[i], perm[w]);
    double* pivotRow = a + perm[i] * N;
    const double b = pivotRow[i];
    d *= b;
    if (b == 0 || std::isnan(b)) break;
    for (Index j = i + 1; j < N; ++j) pivotRow[j] /= b;
    for (int k = i + 1; k < n; ++k) {
      double* row = a + perm[k] * N;
      SubtractRow(row, pivotRow, row[i], i + 1, N);
    }
  }
  *det = d;
}

void DeterminantComplex(double* aRe, double* aIm, double* detRe, double* detIm, int n,
                        int32_t* perm) {
  const Index N = n;
  double dr = 1.0, di = 0.0;
  IdentityPermutation(perm, n);
  for (int i = 0; i < n; ++i) {
    const int w = PivotPosition(i, n, [&](int k) {
      const double x = aRe[perm[k] * N + i], y = aIm[perm[k] * N + i];
      return x * x + y * y;
    });
    if (w != i) {
      dr = -dr;
      di = -di;
    }
    std::swap(perm[i], perm[w]);
    const Index r = perm[i];
    const double br = aRe[r * N + i], bi = aIm[r * N + i];
    const double nr = dr * br - di * bi;
    const double ni = dr * bi + di * br;
    dr = nr;
    di = ni;
    if (br == 0 && bi == 0) break;
    double cr, ci;
    ComplexReciprocal(br, bi, &cr, &ci);
    ScaleRowComplex(aRe + r * N, aIm + r * N, cr, ci, i + 1, N);
    for (int k = i + 1; k < n; ++k) {
      const Index t = perm[k];
      SubtractRowComplex(aRe + t * N, aIm + t * N, aRe + r * N, aIm + r * N, aRe[t * N + i],
                         aIm[t * N + i], i + 1, N);
    }
  }
  *detRe = dr;
  *detIm = di;
}

void LuFactorReal(double* a, int m, int n, int32_t* perm) {
  const Index N = n;
  IdentityPermutation(perm, m);
  for (int i = 0; i < m - 1 && i < n; ++i) {
    double largest = std::fabs(a[i * N + i]);
    int w = i;
    for (int k = i + 1; k < m; ++k) {
      const double v = std::fabs(a[k * N + i]);
      if (v > largest) {
        largest = v;
        w = k;
      }
    }
    std::swap(perm[i], perm[w]);
    if (w != i)
      for (Index j = 0; j < N; ++j) std::swap(a[i * N + j], a[w * N + j]);
    const double* pivotRow = a + i * N;
    const double pivot = pivotRow[i];
    if (pivot == 0 || std::isnan(pivot)) continue;
    for (int k = i + 1; k < m; ++k) {
      double* row = a + k * N;
      const double multiplier = row[i] / pivot;
      row[i] = multiplier;
      SubtractRow(row, pivotRow, multiplier, i + 1, N);
    }
  }
}

void LuFactorComplex(double* aRe, double* aIm, int m, int n, int32_t* perm) {
  const Index N = n;
  IdentityPermutation(perm, m);
  auto magnitude = [&](Index k, Index i) {
    const double x = aRe[k * N + i], y = aIm[k * N + i];
    return x * x + y * y;
  };
  for (int i = 0; i < m - 1 && i < n; ++i) {
    double largest = magnitude(i, i);
    int w = i;
    for (int k = i + 1; k < m; ++k) {
      const double v = magnitude(k, i);
      if (v > largest) {
        largest = v;
        w = k;
      }
    }
    std::swap(perm[i], perm[w]);
    if (w != i) {
      for (Index j = 0; j < N; ++j) std::swap(aRe[i * N + j], aRe[w * N + j]);
      for (Index j = 0; j < N; ++j) std::swap(aIm[i * N + j], aIm[w * N + j]);
    }
    const double pr = aRe[i * N + i], pm = aIm[i * N + i];
    const double s = pr * pr + pm * pm;
    if (s == 0) continue;
    for (int k = i + 1; k < m; ++k) {
      double* re = aRe + k * N;
      double* im = aIm + k * N;
      const double ur = re[i], ui = im[i];
      const double mr = (ur * pr + ui * pm) / s;
      const double mi = (ui * pr - ur * pm) / s;
      re[i] = mr;
      im[i] = mi;
      SubtractRowComplex(re, im, aRe + i * N, aIm + i * N, mr, mi, i + 1, N);
    }
  }
}

}  // namespace oxe
