// Sylvester and Lyapunov equations: residuals on fixed-seed random
// matrices (with and without coupled column pairs), the closed-form cases
// and the degenerate orders.
#include "linalg/lyapunov.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "matrix_support.h"

namespace oxe {
namespace {

using test::kEps;
using test::Matrix;

// Each test builds small matrices, runs a solver through one of two wrappers and checks the
// returned flag, a closed-form solution, or the residual of the equation X must satisfy: A X + X B
// + C = 0, with B = A^T in the Lyapunov form, or A X A^T - X + C = 0 in the discrete one. The
// wrappers take their matrices by value because the solvers get writable pointers, so the caller's
// originals remain usable for the residual. X comes back in the storage that held C.
struct Solution {
  bool ok = false;
  Matrix x;
};

// With lyapunov set, b is ignored: the solver gets a null B pointer and the order of A for both
// dimensions.
Solution Sylvester(Matrix a, Matrix b, Matrix c, bool lyapunov = false) {
  const int n = a.rows, m = lyapunov ? n : b.rows;
  std::vector<double> scratch(size_t(LyapunovWorkspaceSize(n, m)));
  Solution s;
  double empty = 0.0;  // a B of order 0 still is a B
  // data() of an empty vector may be null, which would read as a request for the Lyapunov form;
  // the address of a dummy keeps an order-0 B distinct from no B.
  double* bData = lyapunov ? nullptr : (b.a.empty() ? &empty : b.data());
  s.ok = SylvesterSolve(a.data(), n, bData, m, c.data(), scratch.data());
  s.x = c;
  return s;
}

Solution Discrete(Matrix a, Matrix c) {
  const int n = a.rows;
  std::vector<double> scratch(size_t(LyapunovWorkspaceSize(n, n)));
  Solution s;
  s.ok = DiscreteLyapunovSolve(a.data(), n, c.data(), scratch.data());
  s.x = c;
  return s;
}

Matrix Add(Matrix x, const Matrix& y) {
  for (size_t i = 0; i < x.a.size(); ++i) x.a[i] += y.a[i];
  return x;
}

// Rounding error grows with the order and with the sizes of the coefficients and X, so the limit
// scales with all three. For order 12 the factor before the norms is 1200 * kEps, about 2.7e-13. A
// zero X would give a limit of 0, which the strict comparison can't meet.
double Bound(const Matrix& a, const Matrix& b, const Matrix& x) {
  const int n = std::max(a.rows, b.rows);
  return 100.0 * n * kEps * std::max(test::Norm(a), test::Norm(b)) * test::Norm(x);
}

TEST(LyapunovWorkspaceSize, CoversTheSystemOrTheReductionOfB) {
  // All three values fit n^2 + m^2 + n m plus the larger of m and 4 n^2 + 4 n: here 111 + 10, at
  // (3, 3) 27 + 48, at (2, 30) 964 + 30.
  EXPECT_EQ(LyapunovWorkspaceSize(1, 10), 121);
  EXPECT_EQ(LyapunovWorkspaceSize(3, 3), 7 * 9 + 12);
  EXPECT_EQ(LyapunovWorkspaceSize(2, 30), 4 + 900 + 60 + 30);
}

TEST(SylvesterSolve, ResidualIsSmallForManyShapes) {
  struct Shape {
    int a, b;
  };
  // Random B of order >= 2 mostly has complex eigenvalues, so the coupled
  // two-column path is taken; the wide shapes need more than the scratch
  // behind the pivot area for the back-transformation.
  for (const Shape sh : {Shape{1, 1}, Shape{5, 4}, Shape{3, 8}, Shape{1, 10}, Shape{2, 30},
                         Shape{12, 12}}) {
    Matrix a = test::RandomMatrix(sh.a, sh.a, 10 + sh.a);
    // X is unique only if A and -B share no eigenvalue. In the 1-by-1 case a lies in [2, 4) and -b
    // in (-4, -2], so a + b can't vanish.
    for (int i = 0; i < sh.a; ++i) a(i, i) += 3.0;  // keep A and -B apart
    Matrix b = test::RandomMatrix(sh.b, sh.b, 20 + sh.b);
    for (int i = 0; i < sh.b; ++i) b(i, i) += 3.0;
    const Matrix c = test::RandomMatrix(sh.a, sh.b, 30);
    const Solution s = Sylvester(a, b, c);
    ASSERT_TRUE(s.ok) << sh.a << "x" << sh.b;
    const Matrix residual = Add(Add(test::Multiply(a, s.x), test::Multiply(s.x, b)), c);
    EXPECT_LT(test::Norm(residual), Bound(a, b, s.x)) << sh.a << "x" << sh.b;
  }
}

TEST(SylvesterSolve, CoupledColumnsOfARotationBlock) {
  Matrix a = test::Identity(3);
  Matrix b(2, 2);
  b.a = {1, 2, -2, 1};  // eigenvalues 1 +- 2i: one 2-by-2 block
  const Matrix c = test::RandomMatrix(3, 2, 4);
  const Solution s = Sylvester(a, b, c);
  ASSERT_TRUE(s.ok);
  const Matrix residual = Add(Add(test::Multiply(a, s.x), test::Multiply(s.x, b)), c);
  EXPECT_LT(test::Norm(residual), 1e-14);
}

TEST(SylvesterSolve, LyapunovForm) {
  const int n = 9;
  Matrix a = test::RandomMatrix(n, n, 51);
  // With every eigenvalue in the left half-plane no two can sum to zero, which the Lyapunov form
  // needs for a unique X.
  for (int i = 0; i < n; ++i) a(i, i) -= 4.0;  // stable
  Matrix c = test::RandomMatrix(n, n, 52);
  c = Add(c, test::Transpose(c));
  const Solution s = Sylvester(a, Matrix(), c, true);
  ASSERT_TRUE(s.ok);
  const Matrix residual =
      Add(Add(test::Multiply(a, s.x), test::Multiply(s.x, test::Transpose(a))), c);
  EXPECT_LT(test::Norm(residual), Bound(a, a, s.x));
  // A = -I, C = I: X = I / 2.
  Matrix minus = test::Identity(4);
  for (double& x : minus.a) x = -x;
  const Solution half = Sylvester(minus, Matrix(), test::Identity(4), true);
  ASSERT_TRUE(half.ok);
  for (int i = 0; i < 4; ++i) {
    for (int j = 0; j < 4; ++j) EXPECT_NEAR(half.x(i, j), i == j ? 0.5 : 0.0, 1e-15);
  }
}

// An empty B is refused, while an empty A with a non-empty B succeeds with nothing to solve. The
// Lyapunov form passes order 0 for both and is refused too.
TEST(SylvesterSolve, DegenerateOrders) {
  EXPECT_FALSE(Sylvester(test::Identity(2), Matrix(), Matrix(2, 0)).ok);  // b = 0
  EXPECT_TRUE(Sylvester(Matrix(), test::Identity(3), Matrix(0, 3)).ok);  // a = 0
  EXPECT_FALSE(Sylvester(Matrix(), Matrix(), Matrix(), true).ok);        // Lyapunov, a = 0
}

TEST(DiscreteLyapunovSolve, ResidualAndClosedForms) {
  const int n = 7;
  Matrix a = test::RandomMatrix(n, n, 61);
  // The discrete equation has a unique X when no product of two eigenvalues of A equals 1, which a
  // spectral radius below 1 ensures.
  for (double& x : a.a) x *= 0.3;  // spectral radius below 1
  const Matrix c = test::RandomMatrix(n, n, 62);
  const Solution s = Discrete(a, c);
  ASSERT_TRUE(s.ok);
  const Matrix residual =
      Add(test::Subtract(test::Multiply(test::Multiply(a, s.x), test::Transpose(a)), s.x), c);
  EXPECT_LT(test::Norm(residual), 1e-12 * test::Norm(s.x));
  // A = 0: X = C.
  const Solution zero = Discrete(Matrix(3, 3), test::RandomMatrix(3, 3, 63));
  ASSERT_TRUE(zero.ok);
  // The same seed rebuilds the C that was passed in as a temporary.
  const Matrix expected = test::RandomMatrix(3, 3, 63);
  for (int i = 0; i < 9; ++i) EXPECT_NEAR(zero.x.a[i], expected.a[i], 1e-14) << i;
}

TEST(SylvesterSolve, NonFiniteInputEnds) {
  Matrix a = test::RandomMatrix(4, 4, 5);
  // A NaN could keep a convergence test from ever being met, so the solver has to return at all as
  // well as report failure.
  a(1, 2) = std::numeric_limits<double>::quiet_NaN();
  const Solution s = Sylvester(a, Matrix(), test::Identity(4), true);
  EXPECT_FALSE(s.ok);
}

}  // namespace
}  // namespace oxe
