// Cholesky factorisation: R^T R = A on random positive definite matrices,
// the exact small case, and refusal at a non-positive pivot.
#include "linalg/cholesky.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "matrix_support.h"

namespace oxe {
namespace {

using test::CMatrix;
using test::Matrix;

// B^T B + n I: symmetric positive definite.
Matrix RandomPositiveDefinite(int n, uint64_t seed) {
  const Matrix b = test::RandomMatrix(n, n, seed);
  Matrix a = test::Multiply(test::Transpose(b), b);
  // B^T B alone is only guaranteed semidefinite. Adding n to the diagonal raises each eigenvalue
  // by n, which keeps the pivots well away from zero.
  for (int i = 0; i < n; ++i) a(i, i) += n;
  return a;
}

// The zeros must be exact: the symmetric input has values below the diagonal, so the factorisation
// has to clear them itself.
void ExpectUpperTriangular(const Matrix& r) {
  for (int i = 1; i < r.rows; ++i) {
    for (int j = 0; j < i; ++j) EXPECT_EQ(r(i, j), 0.0) << i << "," << j;
  }
}

TEST(CholeskyReal, FactorsRandomPositiveDefiniteMatrices) {
  for (const int n : {1, 2, 5, 20, 60}) {
    const Matrix a = RandomPositiveDefinite(n, 500 + n);
    // The factor replaces its input, so a is kept for the residual check.
    Matrix r = a;
    ASSERT_TRUE(CholeskyReal(r.data(), n)) << n;
    ExpectUpperTriangular(r);
    for (int i = 0; i < n; ++i) EXPECT_GT(r(i, i), 0.0);
    // The residual bound grows with n and the size of A, as rounding error does; for n = 5 it is
    // 50 * kEps * norm(A).
    EXPECT_LT(test::Norm(test::Subtract(test::Multiply(test::Transpose(r), r), a)),
              10 * n * test::kEps * test::Norm(a))
        << n;
  }
}

TEST(CholeskyReal, SmallExactCase) {
  Matrix a(2, 2);
  // Row by row: r00 = sqrt(4) = 2, r01 = 2 / 2 = 1, r11 = sqrt(3 - 1 * 1) = sqrt(2).
  a.a = {4, 2, 2, 3};
  ASSERT_TRUE(CholeskyReal(a.data(), 2));
  EXPECT_EQ(a.a, (std::vector<double>{2, 1, 0, std::sqrt(2.0)}));
}

TEST(CholeskyReal, ReadsOnlyTheUpperTriangle) {
  Matrix a(2, 2);
  // The 999 sits at (1, 0). The result must equal that of the symmetric matrix, with the 999
  // overwritten by zero.
  a.a = {4, 2, 999, 3};
  ASSERT_TRUE(CholeskyReal(a.data(), 2));
  EXPECT_EQ(a.a, (std::vector<double>{2, 1, 0, std::sqrt(2.0)}));
}

TEST(CholeskyReal, RefusesNonPositivePivots) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  // Each case lists a00, a01, a10, a11. In the third the second pivot is 4 - 2 * 2 = 0, in the
  // fourth 3 - 4 = -1. NaN compares false with everything, so a plain "pivot <= 0" test would let
  // the last two through.
  const std::vector<std::vector<double>> cases = {
      {0, 1, 1, 1},     // zero first pivot
      {-1, 0, 0, 1},    // negative first pivot
      {1, 2, 2, 4},     // singular: second pivot exactly zero
      {1, 2, 2, 3},     // indefinite: second pivot negative
      {nan, 0, 0, 1},   // NaN pivot
      {1, 0, 0, nan},
  };
  for (const auto& c : cases) {
    Matrix a(2, 2);
    a.a = c;
    EXPECT_FALSE(CholeskyReal(a.data(), 2)) << c[0] << " " << c[1] << " " << c[3];
  }
}

TEST(CholeskyComplex, FactorsRandomHermitianPositiveDefiniteMatrices) {
  for (const int n : {1, 3, 12}) {
    const CMatrix b = test::RandomComplexMatrix(n, n, 60 + n);
    CMatrix a = test::Multiply(test::ConjugateTranspose(b), b);
    for (int i = 0; i < n; ++i) {
      a.re(i, i) += n;
      // The diagonal of B^H B is real in exact arithmetic; this removes any rounding residue so
      // that the input is truly Hermitian.
      a.im(i, i) = 0.0;
    }
    CMatrix r = a;
    ASSERT_TRUE(CholeskyComplex(r.re.data(), r.im.data(), n)) << n;
    ExpectUpperTriangular(r.re);
    ExpectUpperTriangular(r.im);
    EXPECT_LT(test::Norm(test::Subtract(test::Multiply(test::ConjugateTranspose(r), r), a)),
              10 * n * test::kEps * test::Norm(a))
        << n;
  }
}

TEST(CholeskyComplex, RefusesAnIndefiniteMatrix) {
  CMatrix a(2, 2);
  a.re.a = {1, 1, 1, 1};
  // The first pivot is 1 and passes, so the refusal has to come from the second: 1 - 2 = -1.
  a.im.a = {0, 1, -1, 0};  // |a01|^2 = 2 > 1 * 1
  EXPECT_FALSE(CholeskyComplex(a.re.data(), a.im.data(), 2));
}

}  // namespace
}  // namespace oxe
