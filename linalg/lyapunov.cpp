// The Hessenberg-Schur method: A to Hessenberg form H, B to lower real
// Schur form S, so that H Y + Y S = F is solved one column of Y (or one
// coupled pair of columns at a 2-by-2 block of S) at a time, from the last
// column to the first, each by dense elimination.
#include "linalg/lyapunov.h"

#include <cstddef>
#include <cstring>

#include "linalg/elimination.h"
#include "linalg/householder.h"
#include "linalg/schur.h"

namespace oxe {
namespace {

void TransposeInPlace(double* M, int32_t n) {
  for (int32_t i = 0; i < n; ++i) {
    for (int32_t j = i + 1; j < n; ++j) {
      const double t = M[size_t(i) * n + j];
      M[size_t(i) * n + j] = M[size_t(j) * n + i];
      M[size_t(j) * n + i] = t;
    }
  }
}

// Out := X Y (X rows-by-inner, Y inner-by-cols), Y optionally transposed
// (then stored cols-by-inner).
void Multiply(const double* X, const double* Y, int32_t rows, int32_t inner, int32_t cols,
              bool transposeY, double scale, double* out) {
  for (int32_t i = 0; i < rows; ++i) {
    double* o = out + size_t(i) * cols;
    const double* x = X + size_t(i) * inner;
    if (transposeY) {
      for (int32_t j = 0; j < cols; ++j) {
        const double* y = Y + size_t(j) * inner;
        double s = 0.0;
        for (int32_t k = 0; k < inner; ++k) s += x[k] * y[k];
        o[j] = scale * s;
      }
    } else {
      for (int32_t j = 0; j < cols; ++j) o[j] = 0.0;
      for (int32_t k = 0; k < inner; ++k) {
        const double f = scale * x[k];
        const double* y = Y + size_t(k) * cols;
        for (int32_t j = 0; j < cols; ++j) o[j] += f * y[j];
      }
    }
  }
}

// Out := X^T Y with X n-by-n, Y n-by-cols, times scale.
void MultiplyTransposedLeft(const double* X, const double* Y, int32_t n, int32_t cols,
                            double scale, double* out) {
  std::memset(out, 0, sizeof(double) * size_t(n) * cols);
  for (int32_t k = 0; k < n; ++k) {
    const double* x = X + size_t(k) * n;
    const double* y = Y + size_t(k) * cols;
    for (int32_t i = 0; i < n; ++i) {
      const double f = scale * x[i];
      double* o = out + size_t(i) * cols;
      for (int32_t j = 0; j < cols; ++j) o[j] += f * y[j];
    }
  }
}

}  // namespace

int64_t LyapunovWorkspaceSize(int32_t a, int32_t b) {
  const int64_t a64 = a, b64 = b;
  const int64_t system = 4 * a64 * a64 + 4 * a64;
  return a64 * a64 + b64 * b64 + a64 * b64 + (system > b64 ? system : b64);
}

uint8_t SylvesterSolve(double* A, int32_t a, double* B, int32_t b, double* C, double* scratch) {
  const bool lyapunov = B == nullptr;
  if (lyapunov) b = a;
  if (b <= 0) return 0;
  if (a <= 0) return 1;
  double* QA = scratch;
  double* QB = QA + size_t(a) * a;
  double* Y = QB + size_t(b) * b;
  double* W = Y + size_t(a) * b;
  double* Sys = W + 2 * size_t(a);
  double* R = Sys + 4 * size_t(a) * a;
  int32_t* pivots = reinterpret_cast<int32_t*>(W);

  const double* H;
  const double* S;
  const double* leftQ;
  if (!lyapunov) {
    HessenbergReal(A, a, QA, W);
    TransposeInPlace(B, b);
    if (!RealSchur(B, b, QB, nullptr, W)) return 0;
    TransposeInPlace(B, b);
    H = A;
    S = B;
    leftQ = QA;
  } else {
    if (!RealSchur(A, a, QB, nullptr, W)) return 0;
    TransposeInPlace(A, a);
    for (int32_t i = 0; i < a; ++i) {
      for (int32_t j = 0; j < a; ++j) QA[size_t(i) * a + j] = A[size_t(j) * a + i];
    }
    H = QA;
    S = A;
    leftQ = QB;
  }
  // F = -Q_A^T C Q_B, into C.
  Multiply(C, QB, a, b, b, false, 1.0, Y);
  MultiplyTransposedLeft(leftQ, Y, a, b, -1.0, C);
  const double* F = C;
  auto s = [S, b](int32_t i, int32_t j) { return S[size_t(i) * b + j]; };

  for (int32_t e = b - 1; e >= 0;) {
    if (e == 0 || !(s(e - 1, e) != 0.0)) {
      std::memcpy(Sys, H, sizeof(double) * size_t(a) * a);
      for (int32_t i = 0; i < a; ++i) Sys[size_t(i) * a + i] += s(e, e);
      for (int32_t i = 0; i < a; ++i) {
        double r = F[size_t(i) * b + e];
        for (int32_t j = e + 1; j < b; ++j) r -= s(j, e) * Y[size_t(i) * b + j];
        R[i] = r;
      }
      SolveLeftReal(Sys, R, a, 1, pivots, 0);
      for (int32_t i = 0; i < a; ++i) Y[size_t(i) * b + e] = R[i];
      e -= 1;
      continue;
    }
    const int32_t a2 = 2 * a;
    std::memset(Sys, 0, sizeof(double) * size_t(a2) * a2);
    for (int32_t i = 0; i < a; ++i) {
      for (int32_t j = 0; j < a; ++j) {
        const double h = H[size_t(i) * a + j];
        Sys[size_t(i) * a2 + j] = h;
        Sys[size_t(a + i) * a2 + a + j] = h;
      }
      Sys[size_t(i) * a2 + i] += s(e - 1, e - 1);
      Sys[size_t(i) * a2 + a + i] = s(e, e - 1);
      Sys[size_t(a + i) * a2 + i] = s(e - 1, e);
      Sys[size_t(a + i) * a2 + a + i] += s(e, e);
    }
    for (int32_t i = 0; i < a; ++i) {
      double r0 = F[size_t(i) * b + e - 1], r1 = F[size_t(i) * b + e];
      for (int32_t j = e + 1; j < b; ++j) {
        r0 -= s(j, e - 1) * Y[size_t(i) * b + j];
        r1 -= s(j, e) * Y[size_t(i) * b + j];
      }
      R[i] = r0;
      R[a + i] = r1;
    }
    SolveLeftReal(Sys, R, a2, 1, pivots, 0);
    for (int32_t i = 0; i < a; ++i) {
      Y[size_t(i) * b + e - 1] = R[i];
      Y[size_t(i) * b + e] = R[a + i];
    }
    e -= 2;
  }
  // X = Q_A Y Q_B^T: Q_A Y into C, then each row of C times Q_B^T through
  // the first b doubles of Y (no longer needed), so that no a-by-b
  // temporary beyond Y is required.
  Multiply(leftQ, Y, a, a, b, false, 1.0, C);
  for (int32_t i = 0; i < a; ++i) {
    double* row = C + size_t(i) * b;
    std::memcpy(Y, row, sizeof(double) * size_t(b));
    Multiply(Y, QB, 1, b, b, true, 1.0, row);
  }
  return 1;
}

uint8_t DiscreteLyapunovSolve(double* A, int32_t a, double* C, double* scratch) {
  if (a <= 0) return 0;
  const size_t aa = size_t(a) * a;
  double* plus = scratch;
  double* G = scratch + aa;
  std::memcpy(plus, A, sizeof(double) * aa);
  for (int32_t i = 0; i < a; ++i) {
    plus[size_t(i) * a + i] += 1.0;
    A[size_t(i) * a + i] -= 1.0;
  }
  SolveLeftReal(plus, A, a, a, reinterpret_cast<int32_t*>(G), 0);
  // G = Ac C - C, then C := (G Ac^T - G) / 2 = (Ac - I) C (Ac - I)^T / 2.
  Multiply(A, C, a, a, a, false, 1.0, G);
  for (size_t i = 0; i < aa; ++i) G[i] -= C[i];
  Multiply(G, A, a, a, a, true, 1.0, C);
  for (size_t i = 0; i < aa; ++i) C[i] = (C[i] - G[i]) / 2.0;
  return SylvesterSolve(A, a, nullptr, a, C, scratch);
}

}  // namespace oxe
