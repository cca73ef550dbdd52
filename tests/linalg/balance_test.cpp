// Balancing by powers of two.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

#include "linalg/eigen.h"
#include "matrix_support.h"

namespace oxe {
namespace {

using test::Matrix;

// frexp splits x into a fraction in [0.5, 1) and an exponent, so exact powers of two give 0.5: 8
// is 0.5 * 2^4, while 6 gives 0.75. Zero, negatives and NaN fail x > 0, and infinity fails the
// fraction test.
bool IsPowerOfTwo(double x) {
  int exponent = 0;
  return x > 0.0 && std::frexp(x, &exponent) == 0.5;
}

// Checks that out == D^-1 in D exactly, D = diag(d) of powers of two within
// (2^-49, 2^49).
void ExpectDiagonalSimilarity(const Matrix& in, const Matrix& out, const std::vector<double>& d) {
  const int n = in.rows;
  for (int i = 0; i < n; ++i) {
    // A fatal failure here leaves only this helper; the calling test goes on with its next
    // statement.
    ASSERT_TRUE(IsPowerOfTwo(d[i])) << d[i];
    EXPECT_GT(d[i], std::ldexp(1.0, -49));
    EXPECT_LT(d[i], std::ldexp(1.0, 49));
    // Exact comparison is valid because scaling by a power of two changes only the exponent, as
    // long as nothing overflows or becomes subnormal.
    for (int j = 0; j < n; ++j) EXPECT_EQ(out(i, j), in(i, j) / d[i] * d[j]) << i << "," << j;
  }
}

// Row and column sums over the off-diagonal elements.
double OffDiagonalSum(const Matrix& a) {
  double s = 0.0;
  for (int i = 0; i < a.rows; ++i) {
    for (int j = 0; j < a.cols; ++j) {
      // The diagonal is skipped because a(i, i) / d[i] * d[i] is unchanged by the scaling and
      // would hide the reduction.
      if (i != j) s += std::fabs(a(i, j));
    }
  }
  return s;
}

TEST(BalanceMatrix, BadlyScaledMatrixBecomesADiagonalSimilarity) {
  // D0^-1 R D0 with wildly different scales, R random.
  const int n = 6;
  const Matrix r = test::RandomMatrix(n, n, 12);
  const double scales[] = {1e-6, 1.0, 1e5, 3e-3, 1e8, 0.25};
  Matrix a(n, n);
  for (int i = 0; i < n; ++i) {
    // Element (0, 4) grows by 1e8 / 1e-6 = 1e14 and element (4, 0) shrinks by the same factor.
    for (int j = 0; j < n; ++j) a(i, j) = r(i, j) / scales[i] * scales[j];
  }
  Matrix b = a;
  std::vector<double> d(n);
  // The matrix is balanced in place, hence the copy b. The second argument is the imaginary plane,
  // null for a real matrix.
  BalanceMatrix(b.data(), nullptr, n, d.data());
  ExpectDiagonalSimilarity(a, b, d);
  EXPECT_LT(OffDiagonalSum(b), 1e-3 * OffDiagonalSum(a));
  // Balancing a balanced matrix changes nothing.
  Matrix again = b;
  std::vector<double> d2(n);
  BalanceMatrix(again.data(), nullptr, n, d2.data());
  EXPECT_EQ(again.a, b.a);
  EXPECT_EQ(d2, std::vector<double>(n, 1.0));
  // The eigenvalues are the same.
  std::vector<double> wr1(n), wi1(n), wr2(n), wi2(n);
  std::vector<int32_t> scratch(n);
  Matrix a1 = a, b1 = b;
  ASSERT_TRUE(EigenvaluesReal(a1.data(), n, scratch.data(), wr1.data(), wi1.data()));
  ASSERT_TRUE(EigenvaluesReal(b1.data(), n, scratch.data(), wr2.data(), wi2.data()));
  EXPECT_LT(test::SpectrumDistance(test::Pairs(wr2, wi2), test::Pairs(wr1, wi1)), 1e-6);
}

TEST(BalanceMatrix, BalancedInputIsLeftAlone) {
  // A symmetric matrix has equal row and column sums.
  Matrix a = test::RandomMatrix(5, 5, 3);
  for (int i = 0; i < 5; ++i) {
    // Mirroring the upper triangle makes row i and column i hold the same values.
    for (int j = 0; j < i; ++j) a(i, j) = a(j, i);
  }
  const Matrix before = a;
  std::vector<double> d(5);
  BalanceMatrix(a.data(), nullptr, 5, d.data());
  EXPECT_EQ(a.a, before.a);
  EXPECT_EQ(d, std::vector<double>(5, 1.0));
}

TEST(BalanceMatrix, ZeroRowOrColumnKeepsItsFactor) {
  Matrix zeroRow(3, 3);
  // Elements (0, 2) = 1e6 and (2, 0) = 1e-6 are far out of balance, so d[0] has to move. Row 1
  // sums to zero while column 1 holds a 4, which leaves no usable ratio for d[1].
  zeroRow.a = {1, 0, 1e6, 0, 0, 0, 1e-6, 4, 2};  // row 1 is zero
  std::vector<double> d(3);
  Matrix b = zeroRow;
  BalanceMatrix(b.data(), nullptr, 3, d.data());
  EXPECT_EQ(d[1], 1.0);
  ExpectDiagonalSimilarity(zeroRow, b, d);
  EXPECT_NE(d[0], 1.0);

  Matrix zeroColumn(3, 3);
  // The same imbalance now sits between indices 0 and 1, and index 2 has a nonzero row but an
  // empty column.
  zeroColumn.a = {1, 1e6, 0, 1e-6, 2, 0, 5, 7, 0};  // column 2 is zero
  b = zeroColumn;
  BalanceMatrix(b.data(), nullptr, 3, d.data());
  EXPECT_EQ(d[2], 1.0);
  ExpectDiagonalSimilarity(zeroColumn, b, d);
}

TEST(BalanceMatrix, FactorsStayInsideTheBounds) {
  // Balancing would want a factor near 2^-66; none reaching 2^-49 or 2^49
  // is applied.
  Matrix a(2, 2);
  a.a = {1.0, 1e-40, 1e40, 1.0};
  const Matrix before = a;
  std::vector<double> d(2);
  BalanceMatrix(a.data(), nullptr, 2, d.data());
  // The strict bounds are checked inside the helper; no particular value of d is fixed here.
  ExpectDiagonalSimilarity(before, a, d);
}

TEST(BalanceMatrix, ComplexPlanesShareTheFactors) {
  const int n = 4;
  test::CMatrix a = test::RandomComplexMatrix(n, n, 8);
  for (int j = 0; j < n; ++j) {
    // Enlarging row 0 in both planes makes its sum outweigh that of column 0, so d[0] must differ
    // from 1.
    a.re(0, j) *= 1e6;
    a.im(0, j) *= 1e6;
  }
  const test::CMatrix before = a;
  std::vector<double> d(n);
  BalanceMatrix(a.re.data(), a.im.data(), n, d.data());
  ExpectDiagonalSimilarity(before.re, a.re, d);
  ExpectDiagonalSimilarity(before.im, a.im, d);
  EXPECT_NE(d[0], 1.0);
}

TEST(BalanceMatrix, NaNAndInfinityEnd) {
  for (double bad : {std::numeric_limits<double>::quiet_NaN(), std::numeric_limits<double>::infinity()}) {
    Matrix a = test::RandomMatrix(4, 4, 5);
    a(1, 2) = bad;
    std::vector<double> d(4);
    // Returning at all is part of the test, since comparisons with NaN are false and can upset a
    // convergence loop. The factors must still be finite powers of two.
    BalanceMatrix(a.data(), nullptr, 4, d.data());
    for (double x : d) EXPECT_TRUE(IsPowerOfTwo(x));
  }
}

}  // namespace
}  // namespace oxe
