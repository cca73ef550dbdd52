// care and dare: the algebraic Riccati equations by the Schur method. The
// Hamiltonian (continuous) or symplectic (discrete) matrix M of order 2n is
// reduced to Schur form, its stable eigenvalues are moved to the leading n
// places by plane rotations, and X = U21 U11^-1 comes from the reordered
// Schur vectors.
//
// Everything lives in working values pushed above the arguments before any
// of them is computed: the outputs K and L (when asked), X, M, W1 (n-by-m),
// W2 (m-by-m) and U, the Schur vectors; the arguments are only read. The
// eliminations borrow W2 for a copy of R (they destroy their matrix) and,
// for dare, U's storage before the Schur vectors are formed.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <utility>

#include "builtins/equation_builtins.h"
#include "builtins/matrix_builtin_support.h"
#include "engine/arguments/args.h"
#include "engine/context.h"
#include "engine/arguments/conversions.h"
#include "engine/values/push.h"
#include "engine/values/stack_ops.h"
#include "engine/status.h"
#include "linalg/elimination.h"
#include "linalg/schur.h"

namespace oxe {
namespace {

using matrix_builtins::FetchMatrix;
using matrix_builtins::MatrixArg;
using matrix_builtins::MatrixAt;
using matrix_builtins::PushResult;
using matrix_builtins::PushZeroResult;
using matrix_builtins::WrongType;

// Below this multiple of |a| + |d| the coupling b of two diagonal elements
// is negligible, and they are exchanged by the pure rotation.
constexpr double kNegligibleCoupling = 2.220446049250313e-15;  // 10 * 2^-52

// The arguments, read in place; `r` and `s` are null when not given, and in
// the G form `b` is G.
struct RiccatiArgs {
  int n = 0, m = 0;
  const double* a = nullptr;
  const double* b = nullptr;
  const double* q = nullptr;
  const double* r = nullptr;
  const double* s = nullptr;
  bool gForm = false;
};

// The complex Schur form T and its vectors U, both of order N, as planes
// (the imaginary planes zero in the real form).
struct SchurPair {
  int order = 0;
  double *tr, *ti, *ur, *ui;
  double& Tr(int i, int j) const { return tr[int64_t{i} * order + j]; }
  double& Ti(int i, int j) const { return ti[int64_t{i} * order + j]; }
};

// x := c x + s y and y := c y - conj(s) x for complex s = (sr, si), on
// elements at x[k * stride], y[k * stride] for k < count, both planes.
void Rotate(double* xr, double* xi, double* yr, double* yi, int64_t stride, int count, double c,
            double sr, double si) {
  for (int64_t k = 0; k < count; ++k) {
    const int64_t at = k * stride;
    const double ar = xr[at], ai = xi[at], br = yr[at], bi = yi[at];
    xr[at] = c * ar + sr * br - si * bi;
    xi[at] = c * ai + sr * bi + si * br;
    yr[at] = c * br - sr * ar - si * ai;
    yi[at] = c * bi - sr * ai + si * ar;
  }
}

// Exchanges the diagonal elements p and p+1 of the triangular T by a plane
// rotation G = [c, -conj(s); s, c], applied as T := G^H T G, U := U G.
void ExchangeDiagonal(const SchurPair& f, int p, bool complexForm) {
  const int order = f.order;
  const double ar = f.Tr(p, p), ai = f.Ti(p, p);
  const double dr = f.Tr(p + 1, p + 1), di = f.Ti(p + 1, p + 1);
  const double br = f.Tr(p, p + 1), bi = f.Ti(p, p + 1);
  double c = 0, sr = 1, si = 0;
  const double modA = std::hypot(ar, ai), modD = std::hypot(dr, di), modB = std::hypot(br, bi);
  // A coupling that is zero, or negligible, asks for the pure exchange: the
  // quotient below would divide by it.
  if (!((modD + modA) * kNegligibleCoupling > modB) && !(br == 0 && bi == 0)) {
    double zr = 0, zi = 0;
    const double er = dr - ar, ei = di - ai;
    if (!complexForm) {
      zr = er / br;
    } else if (std::fabs(br) >= std::fabs(bi)) {  // (e / b), scaled by the larger part of b
      const double ratio = bi / br, denominator = br + bi * ratio;
      zr = (er + ei * ratio) / denominator;
      zi = (ei - er * ratio) / denominator;
    } else {
      const double ratio = br / bi, denominator = br * ratio + bi;
      zr = (er * ratio + ei) / denominator;
      zi = (ei * ratio - er) / denominator;
    }
    c = 1 / std::sqrt(zr * zr + zi * zi + 1);
    sr = zr * c;
    si = zi * c;
  }
  // Columns p, p+1 of U (all rows) and of T (rows 0 .. p+1).
  Rotate(f.ur + p, f.ui + p, f.ur + p + 1, f.ui + p + 1, order, order, c, sr, si);
  Rotate(f.tr + p, f.ti + p, f.tr + p + 1, f.ti + p + 1, order, p + 2, c, sr, si);
  // Rows p, p+1 of T (columns p ..): row_p := c row_p + conj(s) row_p+1,
  // row_p+1 := c row_p+1 - s row_p, the rotation above with conj(s).
  double* rowP = &f.Tr(p, p);
  double* rowPi = &f.Ti(p, p);
  Rotate(rowP, rowPi, rowP + order, rowPi + order, 1, order - p, c, sr, -si);
}

// Moves every diagonal element whose key is not > 0 (stable ones, NaN
// included) in front of every one whose key is, each group keeping its
// order, by exchanges of neighbours.
void ReorderStableFirst(const SchurPair& f, double* key, bool complexForm) {
  const int order = f.order;
  for (;;) {
    int i = 0;
    while (i < order - 1 && !(key[i] > 0 && !(key[i + 1] > 0))) ++i;
    if (i >= order - 1) return;
    ExchangeDiagonal(f, i, complexForm);
    std::swap(key[i], key[i + 1]);
  }
}

// out (rows-by-cols) := x (rows-by-inner) y^T (y cols-by-inner), plus or
// minus what out holds when `accumulate` is +1 or -1 (0: overwrite).
void MultiplyTransposed(const double* x, const double* y, double* out, int rows, int inner,
                        int cols, int64_t outStride, double sign, bool accumulate) {
  for (int i = 0; i < rows; ++i)
    for (int j = 0; j < cols; ++j) {
      double sum = 0;
      for (int k = 0; k < inner; ++k) sum += x[int64_t{i} * inner + k] * y[int64_t{j} * inner + k];
      double& to = out[i * outStride + j];
      to = accumulate ? to + sign * sum : sign * sum;
    }
}

// w1 := w1 R^-1 through a fresh copy of R in w2 (the solve destroys it).
void DivideByR(const RiccatiArgs& x, double* w1, double* w2, int32_t* pivots) {
  std::memcpy(w2, x.r, sizeof(double) * size_t(int64_t{x.m} * x.m));
  SolveRightReal(w2, w1, x.m, x.n, pivots);
}

// The Hamiltonian [A - B R^-1 S^T, -B R^-1 B^T; -Q + S R^-1 S^T, -(A - B
// R^-1 S^T)^T] (or with -G for -B R^-1 B^T) into M's real plane.
void BuildHamiltonian(const RiccatiArgs& x, double* mr, double* w1, double* w2, int32_t* pivots) {
  const int n = x.n, m = x.m, order = 2 * n;
  auto M = [&](int i, int j) -> double& { return mr[int64_t{i} * order + j]; };
  for (int i = 0; i < n; ++i)
    for (int j = 0; j < n; ++j) M(i, j) = x.a[int64_t{i} * n + j];
  if (x.gForm) {
    for (int i = 0; i < n; ++i)
      for (int j = 0; j < n; ++j) M(i, n + j) = -x.b[int64_t{i} * n + j];
  } else {
    for (int64_t k = 0; k < int64_t{n} * m; ++k) w1[k] = -x.b[k];
    if (x.r) DivideByR(x, w1, w2, pivots);
    if (x.s) MultiplyTransposed(w1, x.s, mr, n, m, n, order, 1, true);
    MultiplyTransposed(w1, x.b, mr + n, n, m, n, order, 1, false);
  }
  for (int i = 0; i < n; ++i)
    for (int j = 0; j < n; ++j) M(n + i, j) = -x.q[int64_t{i} * n + j];
  if (x.s) {
    std::memcpy(w1, x.s, sizeof(double) * size_t(int64_t{n} * m));
    if (x.r) DivideByR(x, w1, w2, pivots);
    MultiplyTransposed(w1, x.s, mr + int64_t{n} * order, n, m, n, order, 1, true);
  }
  for (int i = 0; i < n; ++i)
    for (int j = 0; j < n; ++j) M(n + i, n + j) = -M(j, i);
}

// The symplectic [A + G A^-T Q, -G A^-T; -A^-T Q, A^-T] with G = B R^-1 B^T
// into M's real plane; `work` holds 2n^2 doubles (U's storage, not yet in
// use). A must be invertible; a singular one gives infinities or NaN.
void BuildSymplectic(const RiccatiArgs& x, double* mr, double* w1, double* w2, double* work,
                     int32_t* pivots) {
  const int n = x.n, m = x.m, order = 2 * n;
  const int64_t nn = int64_t{n} * n;
  auto M = [&](int i, int j) -> double& { return mr[int64_t{i} * order + j]; };
  // M12 = G.
  if (x.r) {
    std::memcpy(w1, x.b, sizeof(double) * size_t(int64_t{n} * m));
    DivideByR(x, w1, w2, pivots);
    MultiplyTransposed(w1, x.b, mr + n, n, m, n, order, 1, false);
  } else {
    MultiplyTransposed(x.b, x.b, mr + n, n, m, n, order, 1, false);
  }
  double* at = work;       // a copy of A^T, destroyed by each solve
  double* rhs = work + nn;  // the right-hand side, then the solution
  const auto loadTransposedA = [&](double sign) {
    for (int i = 0; i < n; ++i)
      for (int j = 0; j < n; ++j) at[int64_t{i} * n + j] = sign * x.a[int64_t{j} * n + i];
  };
  // M21 = (-A^T)^-1 Q.
  loadTransposedA(-1);
  std::memcpy(rhs, x.q, sizeof(double) * size_t(nn));
  SolveLeftReal(at, rhs, n, n, pivots, 0);
  for (int i = 0; i < n; ++i)
    for (int j = 0; j < n; ++j) M(n + i, j) = rhs[int64_t{i} * n + j];
  // M11 = A - G M21.
  for (int i = 0; i < n; ++i)
    for (int j = 0; j < n; ++j) {
      double sum = 0;
      for (int k = 0; k < n; ++k) sum += M(i, n + k) * M(n + k, j);
      M(i, j) = x.a[int64_t{i} * n + j] - sum;
    }
  // M22 = A^-T, from Z A^T = I.
  loadTransposedA(1);
  std::fill(rhs, rhs + nn, 0.0);
  for (int i = 0; i < n; ++i) rhs[int64_t{i} * n + i] = 1;
  SolveRightReal(at, rhs, n, n, pivots);
  for (int i = 0; i < n; ++i)
    for (int j = 0; j < n; ++j) M(n + i, n + j) = rhs[int64_t{i} * n + j];
  // M12 = -G A^-T, from Y A^T = G.
  loadTransposedA(1);
  for (int i = 0; i < n; ++i)
    for (int j = 0; j < n; ++j) rhs[int64_t{i} * n + j] = M(i, n + j);
  SolveRightReal(at, rhs, n, n, pivots);
  for (int i = 0; i < n; ++i)
    for (int j = 0; j < n; ++j) M(i, n + j) = -rhs[int64_t{i} * n + j];
  std::fill(work, work + 2 * nn, 0.0);
}

// Reads and checks the arguments: `depth0` is the depth of A.
int ReadArgs(InterpContext* ctx, int depth0, int count, RiccatiArgs* x) {
  MatrixArg a, b, q, r, s;
  if (const int status = FetchMatrix(ctx, depth0 - 1, WrongType::kPassOn, &b)) return status;
  x->n = b.rows;
  x->m = b.columns;
  if (x->gForm && !b.square()) return kNonSquare;
  const int n = x->n, m = x->m;
  if (const int status = FetchMatrix(ctx, depth0, WrongType::kPassOn, &a)) return status;
  if (a.rows != n || a.columns != n) return kIncompatibleSize;
  if (const int status = FetchMatrix(ctx, depth0 - 2, WrongType::kPassOn, &q)) return status;
  if (q.rows != n || q.columns != n) return kIncompatibleSize;
  if (count >= 4) {
    if (const int status = FetchMatrix(ctx, depth0 - 3, WrongType::kPassOn, &r)) return status;
    if (r.rows != m || r.columns != m) return kIncompatibleSize;
  }
  if (count >= 5) {
    if (const int status = FetchMatrix(ctx, depth0 - 4, WrongType::kPassOn, &s)) return status;
    if (s.rows != n || s.columns != m) return kIncompatibleSize;
  }
  x->a = a.re;
  x->b = b.re;
  x->q = q.re;
  x->r = count >= 4 ? r.re : nullptr;
  x->s = count >= 5 ? s.re : nullptr;
  return kOk;
}

}  // namespace

int RiccatiBuiltin(InterpContext* ctx, int nargin, int nargout, intptr_t selector) {
  const bool continuous = selector == 'c';
  if (const int status = CheckArgSignature(ctx, nargin, "R+"))
    if (CheckArgSignature(ctx, nargin, "RRRL") != kOk) return status;
  RiccatiArgs x;
  int count = nargin;  // the equation's arguments, without the G-form flag
  if (continuous && nargin == 4 && IsLogical(ctx, 0)) {
    uint8_t truth = 0;
    if (const int status = GetBoolArg(ctx, 0, &truth)) return status;
    x.gForm = truth != 0;
    if (x.gForm && nargout > 2) return kTooManyArgout;
    count = 3;
  }
  if (const int status = ReadArgs(ctx, nargin - 1, count, &x)) return status;
  const int n = x.n, m = x.m, order = 2 * n;
  const int outputs = std::max(nargout, 1);
  const StackMark mark(ctx);
  // Outputs deepest first (K, L, X: X ends on top), then the working values.
  MatrixArg k, l, xm, mm, w1, w2, u;
  if (outputs >= 3)
    if (const int status = PushResult(ctx, m, n, false, &k)) return status;
  if (outputs >= 2)
    if (const int status = PushResult(ctx, n, 1, true, &l)) return mark.Restore(ctx, status);
  if (const int status = PushZeroResult(ctx, n, n, true, &xm)) return mark.Restore(ctx, status);
  if (n == 0) {  // nothing to solve: empty outputs
    DeleteValues(ctx, outputs, nargin);
    return kOk;
  }
  if (const int status = PushZeroResult(ctx, order, order, true, &mm))
    return mark.Restore(ctx, status);
  if (const int status = PushResult(ctx, n, m, false, &w1)) return mark.Restore(ctx, status);
  if (const int status = PushResult(ctx, m, m, false, &w2)) return mark.Restore(ctx, status);
  if (const int status = PushZeroResult(ctx, order, order, true, &u))
    return mark.Restore(ctx, status);
  double* work = nullptr;
  if (const int status = TakeScratch(ctx, order + IntUnits(std::max(n, m)) + 1, &work))
    return mark.Restore(ctx, status);
  auto* pivots = reinterpret_cast<int32_t*>(work + order);
  // The arguments lie below the pushes; the working values never move now.
  const int pushed = outputs + 4;
  if (const int status = ReadArgs(ctx, nargin - 1 + pushed, count, &x))
    return mark.Restore(ctx, status);
  xm = MatrixAt(ctx, 4);
  mm = MatrixAt(ctx, 3);
  w1 = MatrixAt(ctx, 2);
  w2 = MatrixAt(ctx, 1);
  u = MatrixAt(ctx, 0);
  if (continuous)
    BuildHamiltonian(x, mm.re, w1.re, w2.re, pivots);
  else
    BuildSymplectic(x, mm.re, w1.re, w2.re, u.re, pivots);

  uint8_t hasBlocks = 0;
  if (!RealSchur(mm.re, order, u.re, &hasBlocks, work)) return mark.Restore(ctx, kNoConvergence);
  const bool complexForm = hasBlocks != 0;
  if (complexForm) RealToComplexSchur(mm.re, mm.im, u.re, u.im, order);
  const SchurPair f{order, mm.re, mm.im, u.re, u.im};

  // Stable means Re t < 0 (continuous) or |t| < 1 (discrete): the key is
  // what must not be > 0. X's storage (2n^2 >= 2n doubles) holds the keys.
  double* key = xm.re;
  for (int i = 0; i < order; ++i) {
    const double tr = f.Tr(i, i), ti = f.Ti(i, i);
    key[i] = continuous ? tr : tr * tr + ti * ti - 1;
  }
  ReorderStableFirst(f, key, complexForm);

  // X U11 = U21.
  const int64_t nn = int64_t{n} * n;
  for (int i = 0; i < n; ++i) {
    std::memcpy(xm.re + int64_t{i} * n, u.re + int64_t{n + i} * order, sizeof(double) * size_t(n));
    std::memcpy(xm.im + int64_t{i} * n, u.im + int64_t{n + i} * order, sizeof(double) * size_t(n));
  }
  for (int i = 0; i < n; ++i)
    std::memmove(u.re + int64_t{i} * n, u.re + int64_t{i} * order, sizeof(double) * size_t(n));
  if (complexForm) {
    for (int i = 0; i < n; ++i)
      std::memcpy(u.re + nn + int64_t{i} * n, u.im + int64_t{i} * order,
                  sizeof(double) * size_t(n));
    SolveRightComplex(u.re, xm.re, n, n, pivots);
  } else {
    SolveRightReal(u.re, xm.re, n, n, pivots);
  }

  if (outputs >= 2) {
    l = MatrixAt(ctx, 5);
    for (int i = 0; i < n; ++i) {
      l.re[i] = f.Tr(i, i);
      l.im[i] = f.Ti(i, i);
    }
  }
  if (outputs >= 3) {
    // W1 = X B (the real part of X).
    k = MatrixAt(ctx, 6);
    for (int i = 0; i < n; ++i)
      for (int j = 0; j < m; ++j) {
        double sum = 0;
        for (int t = 0; t < n; ++t) sum += xm.re[int64_t{i} * n + t] * x.b[int64_t{t} * m + j];
        w1.re[int64_t{i} * m + j] = sum;
      }
    if (continuous) {
      // K = R^-1 (B^T X + S^T) = ((X B + S) R^-1)^T.
      if (x.s)
        for (int64_t t = 0; t < int64_t{n} * m; ++t) w1.re[t] += x.s[t];
      if (x.r) DivideByR(x, w1.re, w2.re, pivots);
      for (int i = 0; i < n; ++i)
        for (int j = 0; j < m; ++j) k.re[int64_t{j} * n + i] = w1.re[int64_t{i} * m + j];
    } else {
      // K = (R + B^T X B)^-1 B^T X A, with W2 = R + B^T W1.
      for (int i = 0; i < m; ++i)
        for (int j = 0; j < m; ++j) {
          double sum = x.r ? x.r[int64_t{i} * m + j] : (i == j ? 1.0 : 0.0);
          for (int t = 0; t < n; ++t) sum += x.b[int64_t{t} * m + i] * w1.re[int64_t{t} * m + j];
          w2.re[int64_t{i} * m + j] = sum;
        }
      for (int i = 0; i < m; ++i)
        for (int j = 0; j < n; ++j) {
          double sum = 0;
          for (int t = 0; t < n; ++t) sum += w1.re[int64_t{t} * m + i] * x.a[int64_t{t} * n + j];
          k.re[int64_t{i} * n + j] = sum;
        }
      SolveLeftReal(w2.re, k.re, m, n, pivots, 0);
    }
  }

  DeleteValues(ctx, 0, 4);  // M, W1, W2, U: X on top
  DropImaginaryPart(ctx);
  if (outputs >= 2 && !complexForm) {  // L real too
    RollValues(ctx, 2, 1);
    DropImaginaryPart(ctx);
    RollValues(ctx, 2, 1);
  }
  DeleteValues(ctx, outputs, nargin);
  return kOk;
}

}  // namespace oxe
