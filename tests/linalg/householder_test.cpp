// Householder reflectors and their applications, real and complex.
#include "linalg/householder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

#include "matrix_support.h"
#include "support/special_values.h"

namespace oxe {
namespace {

using test::Matrix;

using test::kNaN;

// H x for a real vector, through the left application on a one-column matrix.
std::vector<double> Reflect(const std::vector<double>& v, double beta, std::vector<double> x) {
  // The range 0 to x.size() spans all rows, so v must have as many elements as x. x arrives by
  // value and is reflected in place, so the caller's vector stays available for comparison.
  ApplyHouseholderLeftReal(x.data(), static_cast<int32_t>(x.size()), 1, v.data(), beta, 0,
                           static_cast<int32_t>(x.size()));
  return x;
}

struct RealVectorCase {
  const char* name;
  std::vector<double> x;
};

// Each case is checked in two ways: beta against the returned v alone, then H x against a norm the
// test works out itself. The second check also goes through ApplyHouseholderLeftReal, so a failure
// there can come from either function.
TEST(HouseholderVectorReal, MapsTheVectorOntoMinusSignTimesNormTimesE1) {
  const RealVectorCase cases[] = {
      {"positive first", {3.0, 4.0}},
      {"negative first", {-1.0, 2.0, -2.0}},
      {"zero first", {0.0, 3.0, 4.0}},
      {"single positive", {5.0}},
      {"single negative", {-5.0}},
      {"huge", {3e300, 4e300}},
      {"tiny", {3e-310, -4e-310}},
      {"mixed scales", {1e-200, 1.0, 1e200}},
  };
  for (const RealVectorCase& c : cases) {
    SCOPED_TRACE(c.name);
    const int32_t n = static_cast<int32_t>(c.x.size());
    std::vector<double> v(n);
    double beta = 0.0;
    HouseholderVectorReal(c.x.data(), n, 1, v.data(), &beta);
    double norm2 = 0.0, vv = 0.0, largest = 0.0;
    // Dividing by the largest magnitude keeps the squares in range. For (3e300, 4e300) the ratios
    // are 0.75 and 1, their squares sum to 1.5625, and the norm is 4e300 * 1.25 = 5e300; squaring
    // 3e300 directly would give infinity.
    for (double e : c.x) largest = std::max(largest, std::fabs(e));
    for (double e : c.x) norm2 += (e / largest) * (e / largest);
    const double norm = largest * std::sqrt(norm2);
    // This sum is not scaled, so it stays finite and nonzero only if v comes back at a moderate
    // magnitude, even when x holds 3e300 or 3e-310.
    for (double e : v) vv += e * e;
    EXPECT_NEAR(beta * vv, 2.0, 8 * test::kEps);  // H is orthogonal
    const std::vector<double> hx = Reflect(v, beta, c.x);
    // A first element of zero takes the negative branch, so (0, 3, 4) must map to -5, while (-1,
    // 2, -2) must map to +3.
    const double expected = c.x[0] >= 0.0 ? -norm : norm;
    EXPECT_NEAR(hx[0], expected, 8 * test::kEps * norm);
    // The tolerance is a multiple of norm because the cases run from about 5e-310 to 5e300, where
    // no single absolute bound would fit.
    for (int32_t k = 1; k < n; ++k) EXPECT_NEAR(hx[k], 0.0, 8 * test::kEps * norm);
  }
}

TEST(HouseholderVectorReal, ReadsWithAStride) {
  // Every second element: (3, 4) inside a row-major 2-by-2 column.
  const double column[] = {3.0, 99.0, 4.0, 99.0};
  double v[2], beta;
  // The first 2 is the element count and the second the stride, so only column[0] and column[2]
  // should be read. Picking up a 99 would change the reflector and fail the checks below. v itself
  // is written without gaps.
  HouseholderVectorReal(column, 2, 2, v, &beta);
  std::vector<double> hx = Reflect({v[0], v[1]}, beta, {3.0, 4.0});
  EXPECT_NEAR(hx[0], -5.0, 1e-15);
  EXPECT_NEAR(hx[1], 0.0, 1e-15);
}

TEST(HouseholderVectorReal, ZeroFirstElementAddsPlusS) {
  const double x[] = {0.0, 3.0, 4.0};
  double v[3], beta;
  // Exact comparison works because every value is a binary fraction: the scaled vector is (0,
  // 0.75, 1), its squares sum to 1.5625, and the root of that is 1.25.
  HouseholderVectorReal(x, 3, 1, v, &beta);
  // x is scaled by 1/4: s = 5/4, and v[0] = 0 + s.
  EXPECT_EQ(v[0], 1.25);
  EXPECT_EQ(v[1], 0.75);
  EXPECT_EQ(v[2], 1.0);
}

TEST(HouseholderVectorReal, ZeroOrNaNLedVectorGivesTheIdentity) {
  const std::vector<double> inputs[] = {{0.0, 0.0, 0.0}, {kNaN, 1.0, 2.0}};
  for (const std::vector<double>& x : inputs) {
    // v starts at 7 and beta at 0, values the identity reflector does not have, so the checks pass
    // only if both outputs are really written.
    std::vector<double> v(3, 7.0);
    double beta = 0.0;
    HouseholderVectorReal(x.data(), 3, 1, v.data(), &beta);
    EXPECT_EQ(beta, 1.0);
    for (double e : v) EXPECT_EQ(e, 0.0);
  }
  // Applying the identity reflector leaves every element bit for bit.
  Matrix a = test::RandomMatrix(4, 5, 11);
  const Matrix before = a;
  const double zero[] = {0.0, 0.0, 0.0};
  // Both ranges are half-open and three long, matching the length of the zero vector: rows 1 to 3
  // here, columns 2 to 4 in the next call.
  ApplyHouseholderLeftReal(a.data(), 4, 5, zero, 1.0, 1, 4);
  ApplyHouseholderRightReal(a.data(), 4, 5, zero, 1.0, 2, 5);
  EXPECT_EQ(a.a, before.a);
}

TEST(ApplyHouseholderReal, TouchesOnlyTheGivenRowsOrColumns) {
  const Matrix start = test::RandomMatrix(6, 7, 3);
  const double x[] = {1.0, -2.0, 0.5};
  double v[3], beta;
  HouseholderVectorReal(x, 3, 1, v, &beta);

  Matrix left = start;
  // v[0] pairs with the first row of the range, so v acts on rows 2, 3 and 4 here and on columns
  // 4, 5 and 6 in the right application.
  ApplyHouseholderLeftReal(left.data(), 6, 7, v, beta, 2, 5);
  Matrix right = start;
  ApplyHouseholderRightReal(right.data(), 6, 7, v, beta, 4, 7);
  for (int i = 0; i < 6; ++i) {
    for (int j = 0; j < 7; ++j) {
      // Elements outside the range must not even be rewritten with rounding, hence exact equality
      // here and a tolerance for the transformed block further down.
      if (i < 2 || i >= 5) {
        EXPECT_EQ(left(i, j), start(i, j));
      }
      if (j < 4) {
        EXPECT_EQ(right(i, j), start(i, j));
      }
    }
  }
  // Against the explicit reflector H = I - beta v v^T.
  Matrix h = test::Identity(3);
  for (int i = 0; i < 3; ++i) {
    for (int j = 0; j < 3; ++j) h(i, j) -= beta * v[i] * v[j];
  }
  for (int j = 0; j < 7; ++j) {
    for (int i = 0; i < 3; ++i) {
      double expected = 0.0;
      // start is read with the range's offset, 2 for rows here and 4 for columns in the loop
      // below, because h is only the 3-by-3 block that acts inside the range.
      for (int k = 0; k < 3; ++k) expected += h(i, k) * start(2 + k, j);
      EXPECT_NEAR(left(2 + i, j), expected, 1e-14);
    }
  }
  for (int i = 0; i < 6; ++i) {
    for (int j = 0; j < 3; ++j) {
      double expected = 0.0;
      for (int k = 0; k < 3; ++k) expected += start(i, 4 + k) * h(k, j);
      EXPECT_NEAR(right(i, 4 + j), expected, 1e-14);
    }
  }
}

TEST(ApplyHouseholderReal, LeftAndRightAgreeThroughTheTransposeForEveryLength) {
  // Lengths 2 and 3 (the QR sweeps' reflectors) and longer ones, on a
  // matrix wider than one pass of the left application handles at once.
  const int cols = 600;
  for (int count : {1, 2, 3, 4, 7}) {
    SCOPED_TRACE(count);
    const Matrix start = test::RandomMatrix(count, cols, 5 + count);
    std::vector<double> x(count), v(count);
    for (int k = 0; k < count; ++k) x[k] = start(k, k % cols) + 0.5;
    double beta;
    HouseholderVectorReal(x.data(), count, 1, v.data(), &beta);
    Matrix left = start;
    ApplyHouseholderLeftReal(left.data(), count, cols, v.data(), beta, 0, count);
    // Each column's result equals the right application on the transpose.
    Matrix right = test::Transpose(start);
    ApplyHouseholderRightReal(right.data(), cols, count, v.data(), beta, 0, count);
    // H is symmetric, so (A^T H)^T = H A. Exact equality asks for more than the algebra: both
    // applications must round identically for each element, so reordering the sums in just one of
    // them can break this test.
    EXPECT_EQ(test::Transpose(right).a, left.a);
    // H is its own inverse: applying it twice restores A.
    ApplyHouseholderLeftReal(left.data(), count, cols, v.data(), beta, 0, count);
    EXPECT_LT(test::Norm(test::Subtract(left, start)), 1e-13);
  }
}

// Complex reflectors: H x = -(phase of x[0]) ||x|| e1.
struct ComplexVectorCase {
  const char* name;
  // re and im must have the same length: the test takes n from re and indexes im with it.
  std::vector<double> re;
  std::vector<double> im;
};

TEST(HouseholderVectorComplex, MapsTheVectorOntoMinusPhaseTimesNormTimesE1) {
  const ComplexVectorCase cases[] = {
      {"general", {1.0, -2.0, 0.5}, {2.0, 1.0, -3.0}},
      {"imaginary first", {0.0, 1.0}, {-3.0, 2.0}},
      {"zero first", {0.0, 3.0}, {0.0, 4.0}},
      {"real", {-2.0, 1.0, 2.0}, {0.0, 0.0, 0.0}},
      {"single", {3.0}, {-4.0}},
      {"tiny (squares underflow)", {1e-170, 2e-170}, {3e-170, 0.0}},
      {"huge (squares overflow)", {1e170, -2e170}, {0.0, 1e170}},
  };
  for (const ComplexVectorCase& c : cases) {
    SCOPED_TRACE(c.name);
    const int32_t n = static_cast<int32_t>(c.re.size());
    std::vector<double> vr(n), vi(n);
    double beta = 0.0;
    HouseholderVectorComplex(c.re.data(), c.im.data(), n, 1, vr.data(), vi.data(), &beta);
    double norm2 = 0.0, vv = 0.0, scale = 0.0;
    // The scale covers both parts, since 1e170 squared overflows and 1e-170 squared underflows to
    // zero. v is squared unscaled below, so it has to come back at a moderate magnitude.
    for (int32_t k = 0; k < n; ++k) scale = std::max({scale, std::fabs(c.re[k]), std::fabs(c.im[k])});
    for (int32_t k = 0; k < n; ++k) {
      norm2 += (c.re[k] / scale) * (c.re[k] / scale) + (c.im[k] / scale) * (c.im[k] / scale);
      vv += vr[k] * vr[k] + vi[k] * vi[k];
    }
    const double norm = scale * std::sqrt(norm2);
    EXPECT_NEAR(beta * vv, 2.0, 8 * test::kEps);
    std::vector<double> hr = c.re, hi = c.im;
    ApplyHouseholderLeftComplex(hr.data(), hi.data(), n, 1, vr.data(), vi.data(), beta, 0, n);
    const double a0 = std::hypot(c.re[0], c.im[0]);
    // A zero first element has no phase, so 1 is used and the result is -norm. For the single
    // element 3 - 4i the modulus is 5 and the phase 0.6 - 0.8i, so the expected value is -3 + 4i.
    const double phaseRe = a0 == 0.0 ? 1.0 : c.re[0] / a0;
    const double phaseIm = a0 == 0.0 ? 0.0 : c.im[0] / a0;
    EXPECT_NEAR(hr[0], -phaseRe * norm, 1e-14 * norm);
    EXPECT_NEAR(hi[0], -phaseIm * norm, 1e-14 * norm);
    for (int32_t k = 1; k < n; ++k) {
      EXPECT_NEAR(hr[k], 0.0, 1e-14 * norm);
      EXPECT_NEAR(hi[k], 0.0, 1e-14 * norm);
    }
  }
}

TEST(HouseholderVectorComplex, ZeroFirstElementSetsARealS) {
  const double re[] = {0.0, 3.0}, im[] = {0.0, 4.0};
  double vr[2], vi[2], beta;
  // The scaled vector is (0, 0.6 + 0.8i), whose norm is 1, so v[0] = 0 + 1 with no imaginary part.
  HouseholderVectorComplex(re, im, 2, 1, vr, vi, &beta);
  EXPECT_EQ(vr[0], 1.0);  // s of the vector scaled by 1/5
  EXPECT_EQ(vi[0], 0.0);
}

TEST(HouseholderVectorComplex, ZeroVectorGivesTheIdentity) {
  const double zero[] = {0.0, 0.0};
  double vr[2] = {5.0, 5.0}, vi[2] = {5.0, 5.0}, beta = 0.0;
  // The same zero array serves as real and imaginary input. The outputs start at 5 to show that
  // they are overwritten.
  HouseholderVectorComplex(zero, zero, 2, 1, vr, vi, &beta);
  EXPECT_EQ(beta, 1.0);
  EXPECT_EQ(vr[0], 0.0);
  EXPECT_EQ(vr[1], 0.0);
  EXPECT_EQ(vi[0], 0.0);
  EXPECT_EQ(vi[1], 0.0);
}

TEST(ApplyHouseholderComplex, LeftAndRightAgreeThroughTheConjugateTransposeForEveryLength) {
  // As for real reflectors: the short lengths and a long one, over several
  // passes of columns.
  const int cols = 530;
  for (int count : {2, 3, 5}) {
    SCOPED_TRACE(count);
    const test::CMatrix start = test::RandomComplexMatrix(count, cols, 70 + count);
    std::vector<double> xr(count), xi(count), vr(count), vi(count);
    for (int k = 0; k < count; ++k) {
      xr[k] = start.re(k, k) - 0.3;
      xi[k] = start.im(k, 2 * k) + 0.2;
    }
    double beta;
    HouseholderVectorComplex(xr.data(), xi.data(), count, 1, vr.data(), vi.data(), &beta);
    test::CMatrix left = start;
    ApplyHouseholderLeftComplex(left.re.data(), left.im.data(), count, cols, vr.data(), vi.data(),
                                beta, 0, count);
    test::CMatrix right = test::ConjugateTranspose(start);
    ApplyHouseholderRightComplex(right.re.data(), right.im.data(), cols, count, vr.data(),
                                 vi.data(), beta, 0, count);
    const test::CMatrix back = test::ConjugateTranspose(right);
    // Unlike the real test, this one allows rounding differences between the two sides instead of
    // demanding equal elements.
    EXPECT_LT(test::Norm(test::Subtract(back, left)), 1e-13);
  }
}

TEST(ApplyHouseholderComplex, LeftAndRightAgreeThroughTheConjugateTranspose) {
  // (H A)^H = A^H H for the Hermitian H.
  const test::CMatrix a = test::RandomComplexMatrix(5, 4, 21);
  const double xr[] = {0.2, -1.0, 0.7}, xi[] = {1.1, 0.3, -0.4};
  double vr[3], vi[3], beta;
  HouseholderVectorComplex(xr, xi, 3, 1, vr, vi, &beta);
  test::CMatrix left = a;
  ApplyHouseholderLeftComplex(left.re.data(), left.im.data(), 5, 4, vr, vi, beta, 1, 4);
  test::CMatrix right = test::ConjugateTranspose(a);
  // The conjugate transpose turns rows 1 to 3 of a into columns 1 to 3, so the same v, beta and
  // range apply.
  ApplyHouseholderRightComplex(right.re.data(), right.im.data(), 4, 5, vr, vi, beta, 1, 4);
  const test::CMatrix back = test::ConjugateTranspose(right);
  EXPECT_LT(test::Norm(test::Subtract(back, left)), 1e-14);
  for (int j = 0; j < 4; ++j) {
    // Rows 0 and 4 lie outside the range 1 to 4 and must be unchanged; row 0 is sampled by its
    // real part and row 4 by its imaginary part.
    EXPECT_EQ(left.re(0, j), a.re(0, j));
    EXPECT_EQ(left.im(4, j), a.im(4, j));
  }
  // Unitary: the norm of every column is kept.
  for (int j = 0; j < 4; ++j) {
    double before = 0.0, after = 0.0;
    // Summing all five rows is enough, because the two untouched rows add the same amount to both
    // totals.
    for (int i = 0; i < 5; ++i) {
      before += a.re(i, j) * a.re(i, j) + a.im(i, j) * a.im(i, j);
      after += left.re(i, j) * left.re(i, j) + left.im(i, j) * left.im(i, j);
    }
    EXPECT_NEAR(after, before, 1e-13);
  }
}

}  // namespace
}  // namespace oxe
