// Revised simplex method with an explicit basis inverse. B^-1 b and B^-1 a
// are recomputed from the inverse at each step, so b is never updated by
// pivots; the prices c_B B^-1 are formed once per step in the work column.
// Cycling on degenerate steps is broken by a small pseudo-random
// perturbation of b.
#include "linalg/dense_common.h"
#include "linalg/simplex.h"

#include <cmath>
#include <cstddef>
#include <cstring>
#include <limits>

namespace oxe {
namespace {

using dense::kNaN;

// Phase 1 accepts an artificial still in the basis as zero when its value is below this bound.
constexpr double kInfeasible = 2.220446049250313e-15;
constexpr double kInf = std::numeric_limits<double>::infinity();

// Variables are numbered in three ranges: 0 .. n-1 are the problem's own, n .. n+m-1 the slacks,
// one per row, and from n+m on the artificials.
bool IsArtificial(int32_t var, int32_t m, int32_t n) { return var >= n + m; }

// The row of a slack or artificial variable and the sign of its column.
void SlackRow(const SimplexState& s, int32_t var, int32_t n, int32_t& row, double& sign) {
  // The entry is indexed by var - n, so slacks use the first m entries and artificials those after
  // them. A row negated at the start is stored as ~row, which is negative even for row 0 (~0 is
  // -1); its slack column is then minus the unit vector.
  const int32_t entry = s.rowMap[var - n];
  row = entry < 0 ? ~entry : entry;
  sign = entry < 0 ? -1.0 : 1.0;
}

// out := B^-1 a_var.
void InverseTimesColumn(const double* A, int32_t m, int32_t n, int32_t var,
                        const SimplexState& s, double* out) {
  if (var < n) {
    for (int32_t i = 0; i < m; ++i) {
      const double* inv = s.inverse + size_t(i) * m;
      double sum = 0.0;
      for (int32_t k = 0; k < m; ++k) sum += inv[k] * A[size_t(k) * n + var];
      out[i] = sum;
    }
    return;
  }
  int32_t row;
  double sign;
  SlackRow(s, var, n, row, sign);
  // The column is plus or minus a unit vector, so the product is just one signed column of the
  // inverse.
  for (int32_t i = 0; i < m; ++i) out[i] = sign * s.inverse[size_t(i) * m + row];
}

double RowTimesB(const SimplexState& s, const double* b, int32_t m, int32_t i) {
  const double* inv = s.inverse + size_t(i) * m;
  double sum = 0.0;
  for (int32_t k = 0; k < m; ++k) sum += inv[k] * b[k];
  return sum;
}

double CostOf(const double* c, int32_t var, int32_t m, int32_t n) {
  // A null c selects phase 1, which maximises minus the sum of the artificials; its optimum is
  // zero exactly when the constraints can be met. In phase 2 slacks and artificials cost nothing.
  if (c == nullptr) return IsArtificial(var, m, n) ? -1.0 : 0.0;
  return var < n ? c[var] : 0.0;
}

void Fill(double* x, int32_t n, double value) {
  for (int32_t j = 0; j < n; ++j) x[j] = value;
}

// The stall counter and the perturbation that breaks cycling.
struct Stall {
  int64_t count = 0;
  // Takes the result of SimplexIterate: 0 resets the count, 2 raises it. Once the count exceeds n
  // + m, the next stalled step shifts each b[i] by less than about 5e-8 in magnitude and starts
  // counting again. The shift is not undone, so it carries into later steps and into the x read
  // from b.
  void After(int result, int32_t step, double* b, int32_t m, int32_t n) {
    if (result == 0) {
      count = 0;
    } else if (result == 2) {
      if (count > int64_t(n) + m) {
        for (int32_t i = 0; i < m; ++i) {
          // 32-bit wrap-around done in unsigned arithmetic.
          const uint32_t u = (uint32_t(step) + uint32_t(i)) * 1664525u + 1013904223u;
          b[i] += double(int32_t(u)) * 1e-7 / 4294967296.0;
        }
        count = 0;
      } else {
        ++count;
      }
    }
  }
};

}  // namespace

// Size in doubles, with rows = m + n because each variable may add one bound row. It mirrors the
// layout carved out in SimplexSolve; the final 2 makes up for the two truncating divisions of the
// byte and int32 parts.
int64_t SimplexScratchSize(int32_t m, int32_t n) {
  const int64_t rows = int64_t(m) + n, cols = n;
  return m + cols * (rows + 3) + (2 * cols) / 8 + rows * (rows + 1) + (4 * (5 * rows + cols)) / 8 +
         2;
}

// Exchanges nonbasic position entering with basis row leaving and updates the inverse by row
// elimination. u[leaving] must not be zero. The work column is overwritten.
void SimplexPivot(const double* A, int32_t m, int32_t n, int32_t entering, int32_t leaving,
                  const SimplexState& s) {
  double* u = s.column;
  const int32_t var = s.nonbasic[entering];
  InverseTimesColumn(A, m, n, var, s, u);
  s.nonbasic[entering] = s.basis[leaving];
  s.basis[leaving] = var;
  const double f = -1.0 / u[leaving];
  double* pivotRow = s.inverse + size_t(leaving) * m;
  // The other rows are reduced with the pivot row still unscaled, since f already holds the
  // division; scaling it first would divide twice. With u = (2, 4) and leaving = 0, row 1 loses 2
  // times row 0, then row 0 is halved.
  for (int32_t i = 0; i < m; ++i) {
    if (i == leaving) continue;
    const double w = f * u[i];
    if (w == 0.0) continue;
    double* row = s.inverse + size_t(i) * m;
    for (int32_t k = 0; k < m; ++k) row[k] += w * pivotRow[k];
  }
  const double wr = -f;
  for (int32_t k = 0; k < m; ++k) pivotRow[k] *= wr;
}

// One step of the maximisation. Returns 0 after a pivot that made progress, 1 when no column
// improves the objective, 2 after a pivot that counts as stalled, and 3 when nothing limits the
// entering variable.
int SimplexIterate(const double* A, const double* b, const double* c, const uint8_t* freeFlags,
                   int32_t m, int32_t n, int32_t nonbasicCount, const SimplexState& s) {
  // Prices y = c_B B^-1 in the work column.
  double* y = s.column;
  for (int32_t k = 0; k < m; ++k) y[k] = 0.0;
  for (int32_t i = 0; i < m; ++i) {
    const double cb = CostOf(c, s.basis[i], m, n);
    if (cb == 0.0) continue;
    const double* inv = s.inverse + size_t(i) * m;
    for (int32_t k = 0; k < m; ++k) y[k] += cb * inv[k];
  }
  double best = 0.0;
  int32_t entering = -1;
  bool decreasing = false;
  for (int32_t p = 0; p < nonbasicCount; ++p) {
    const int32_t var = s.nonbasic[p];
    // An artificial left in the list after phase 1 never re-enters.
    if (c != nullptr && IsArtificial(var, m, n)) continue;
    double ya;
    if (var < n) {
      ya = 0.0;
      for (int32_t k = 0; k < m; ++k) ya += y[k] * A[size_t(k) * n + var];
    } else {
      int32_t row;
      double sign;
      SlackRow(s, var, n, row, sign);
      ya = sign * y[row];
    }
    const double d = CostOf(c, var, m, n) - ya;
    // The largest gain per unit wins. A free variable may also enter downwards, when its reduced
    // cost is negative.
    if (d > best) {
      best = d;
      entering = p;
      decreasing = false;
    } else if (var < n && freeFlags[var] && -d > best) {
      best = -d;
      entering = p;
      decreasing = true;
    }
  }
  if (entering < 0) return 1;
  // The prices are no longer needed from here on: alpha reuses their storage, so all reduced costs
  // must be computed before this.
  double* alpha = s.column;
  InverseTimesColumn(A, m, n, s.nonbasic[entering], s, alpha);
  int32_t leaving = -1;
  double chosen = 0.0;
  for (int32_t i = 0; i < m; ++i) {
    const int32_t basic = s.basis[i];
    // A free basic variable has no bound to hit, so it never limits the step or leaves.
    if (basic < n && freeFlags[basic]) continue;
    const double a = alpha[i];
    if (decreasing ? !(a < 0.0) : !(a > 0.0)) continue;
    const double ratio = RowTimesB(s, b, m, i) / a;
    // The ratio is the signed change of the entering variable. When it decreases the ratios are
    // zero or negative for feasible values, so the one nearest zero is the largest. Ties keep the
    // lowest row.
    if (leaving < 0 || (decreasing ? ratio > chosen : ratio < chosen)) {
      leaving = i;
      chosen = ratio;
    }
  }
  if (leaving < 0) return 3;
  SimplexPivot(A, m, n, entering, leaving, s);
  // Each decreasing step counts as stalled, whatever its length, as does one whose ratio is not
  // positive.
  return decreasing || !(chosen > 0.0) ? 2 : 0;
}

// Returns 0 only when a phase runs out of steps. Otherwise it returns 1, and x holds the solution,
// NaN when infeasible or infinity when unbounded. Rows of A and b with a negative right side are
// negated in place.
uint8_t SimplexTwoPhase(double* A, double* b, const double* c, const uint8_t* freeFlags, int32_t m,
                        int32_t n, double* x, const SimplexState& s) {
  std::memset(s.inverse, 0, sizeof(double) * size_t(m) * m);
  for (int32_t i = 0; i < m; ++i) s.inverse[size_t(i) * m + i] = 1.0;
  for (int32_t j = 0; j < n; ++j) s.nonbasic[j] = j;
  int32_t nonbasicCount = n;
  int32_t artificials = 0;
  for (int32_t i = 0; i < m; ++i) {
    s.rowMap[i] = i;
    if (b[i] < 0.0) {
      // For example -x <= -3 becomes x - s + t = 3: the slack s would start at -3, so the
      // artificial t starts in the basis at 3 and s is nonbasic. The starting basis matrix is thus
      // the identity.
      for (int32_t j = 0; j < n; ++j) A[size_t(i) * n + j] = -A[size_t(i) * n + j];
      b[i] = -b[i];
      s.rowMap[i] = ~i;
      s.rowMap[m + artificials] = i;
      s.basis[i] = n + m + artificials;
      s.nonbasic[nonbasicCount++] = n + i;
      ++artificials;
    } else {
      s.basis[i] = n + i;
    }
  }
  if (artificials > 0) {
    Stall stall;
    int result = -1;
    const int64_t limit = 100 * int64_t(m);
    for (int64_t step = 0; step < limit; ++step) {
      result = SimplexIterate(A, b, nullptr, freeFlags, m, n, nonbasicCount, s);
      if (result == 1 || result == 3) break;
      stall.After(result, int32_t(step), b, m, n);
    }
    if (result == 3) {
      Fill(x, n, kInf);
      return 1;
    }
    if (result != 1) return 0;
    for (int32_t i = 0; i < m; ++i) {
      if (!IsArtificial(s.basis[i], m, n)) continue;
      // Written as a negation so that a NaN value also counts as infeasible.
      if (!(RowTimesB(s, b, m, i) < kInfeasible)) {
        Fill(x, n, kNaN);
        return 1;
      }
      // Drive the artificial out with the first variable that can take its
      // row (a zero pivot would break the inverse); a redundant row keeps
      // its artificial at zero.
      for (int32_t p = 0; p < nonbasicCount; ++p) {
        const int32_t var = s.nonbasic[p];
        if (IsArtificial(var, m, n)) continue;
        InverseTimesColumn(A, m, n, var, s, s.column);
        if (s.column[i] != 0.0) {
          SimplexPivot(A, m, n, p, i, s);
          break;
        }
      }
    }
    int32_t kept = 0;
    for (int32_t p = 0; p < nonbasicCount; ++p) {
      if (!IsArtificial(s.nonbasic[p], m, n)) s.nonbasic[kept++] = s.nonbasic[p];
    }
    nonbasicCount = kept;
  }
  Stall stall;
  int result = -1;
  // The extra step lets a problem without rows, m = 0, still get one iteration and hence a
  // verdict.
  const int64_t limit = 100 * int64_t(m) + 1;
  for (int64_t step = 0; step < limit; ++step) {
    result = SimplexIterate(A, b, c, freeFlags, m, n, nonbasicCount, s);
    if (result == 1 || result == 3) break;
    stall.After(result, int32_t(step), b, m, n);
  }
  if (result == 3) {
    Fill(x, n, kInf);
    return 1;
  }
  if (result != 1) return 0;
  // Nonbasic variables are zero, so only the basic ones need a value.
  Fill(x, n, 0.0);
  for (int32_t i = 0; i < m; ++i) {
    if (s.basis[i] < n) x[s.basis[i]] = RowTimesB(s, b, m, i);
  }
  return 1;
}

// Rewrites the bounds so that each variable is either non-negative or free, solves the result on
// copies in scratch, and maps x back. Variables beyond lowerCount or upperCount have no such
// bound.
uint8_t SimplexSolve(const double* A, const double* b, const double* c, int32_t m, int32_t n,
                     const double* lower, int32_t lowerCount, const double* upper,
                     int32_t upperCount, double* x, double* scratch) {
  // The scratch is split into doubles first, then int32 arrays, then bytes, which keeps each part
  // aligned.
  const int32_t rows = m + n;
  double* a = scratch;
  double* rhs = a + size_t(rows) * n;
  double* cost = rhs + rows;
  double* shift = cost + n;
  double* inverse = shift + n;
  double* column = inverse + size_t(rows) * rows;
  int32_t* rowMap = reinterpret_cast<int32_t*>(column + rows);
  int32_t* basis = rowMap + 2 * size_t(rows);
  int32_t* nonbasic = basis + rows;
  uint8_t* flipped = reinterpret_cast<uint8_t*>(nonbasic + n + 2 * size_t(rows));
  uint8_t* freeFlags = flipped + n;

  // Copied element by element: A and b may be null for m = 0.
  for (size_t i = 0; i < size_t(m) * n; ++i) a[i] = A[i];
  for (int32_t i = 0; i < m; ++i) rhs[i] = b[i];
  for (int32_t j = 0; j < n; ++j) cost[j] = c[j];
  int32_t mm = m;
  for (int32_t j = 0; j < n; ++j) {
    const double l = j < lowerCount ? lower[j] : -kInf;
    const double u = j < upperCount ? upper[j] : kInf;
    flipped[j] = 0;
    freeFlags[j] = 0;
    shift[j] = 0.0;
    if (l > -kInf) {
      // Substitutes x = l + x'. A finite upper bound becomes the extra row x' <= u - l: bounds 2
      // and 5 give x' <= 3. Crossed bounds give a negative right side, which phase 1 then finds
      // infeasible.
      shift[j] = l;
      for (int32_t i = 0; i < mm; ++i) rhs[i] -= l * a[size_t(i) * n + j];
      if (u < kInf) {
        double* row = a + size_t(mm) * n;
        for (int32_t k = 0; k < n; ++k) row[k] = 0.0;
        row[j] = 1.0;
        rhs[mm] = u - l;
        ++mm;
      }
    } else if (u < kInf) {
      // With only an upper bound, x = u - x' makes x' non-negative, so the column and its cost
      // change sign.
      shift[j] = u;
      for (int32_t i = 0; i < mm; ++i) {
        rhs[i] -= u * a[size_t(i) * n + j];
        a[size_t(i) * n + j] = -a[size_t(i) * n + j];
      }
      cost[j] = -cost[j];
      flipped[j] = 1;
    } else {
      freeFlags[j] = 1;
    }
  }
  const SimplexState state{rowMap, basis, nonbasic, inverse, column};
  if (!SimplexTwoPhase(a, rhs, cost, freeFlags, mm, n, x, state)) return 0;
  // Undoes the substitutions: with u = 4 and x' = 1 a flipped variable gives 3. NaN passes
  // through, while the infinity of an unbounded problem turns negative for flipped variables.
  for (int32_t j = 0; j < n; ++j) x[j] = (flipped[j] ? -x[j] : x[j]) + shift[j];
  return 1;
}

}  // namespace oxe
