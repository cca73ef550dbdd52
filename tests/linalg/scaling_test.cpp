// Matrices of extreme magnitude: the iterations multiply elements in pairs,
// so they run on an exactly scaled copy.
#include "linalg/scaling.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

#include "linalg/eigen.h"
#include "linalg/householder.h"
#include "linalg/schur.h"
#include "matrix_support.h"

namespace oxe {
namespace {

using test::CMatrix;
using test::Matrix;

// Checks the linear algebra routines on matrices whose elements are so large or small that
// products of two of them leave the double range. The first test pins down when ExtremeScaleFactor
// returns something other than 1 and what that factor looks like. The others multiply ordinary
// fixed-seed or hand-made matrices by each value in kExtremes, run the eigenvalue, QR and Schur
// routines on them, and compare the results with the unscaled problem. Residuals are formed after
// multiplying back by 1 / s, while bounds on raw results carry a factor s.
TEST(ExtremeScaleFactor, TouchesOnlyMatricesOutsideTheSafeRange) {
  struct Case {
    const char* name;
    double largest;
    bool scaled;
  };
  const Case cases[] = {
      {"one", 1.0, false},
      {"lower edge", 0x1.0p-500, false},
      {"upper edge", 0x1.0p+500, false},
      {"just below", 0x1.0p-501, true},
      {"just above", 0x1.8p+500, true},
      {"tiny", 1e-170, true},
      {"huge", 1e170, true},
      {"subnormal", 5e-320, true},
      {"largest double", std::numeric_limits<double>::max(), true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The element of largest magnitude is negative, so a factor derived from the signed maximum,
    // largest / 4, would be caught at the edges of the range.
    const double values[] = {0.0, -c.largest, c.largest / 4};
    const double factor = ExtremeScaleFactor(values, nullptr, 3);
    if (!c.scaled) {
      EXPECT_EQ(factor, 1.0);
      continue;
    }
    int exponent = 0;
    // frexp returns a mantissa in [0.5, 1), and exactly 0.5 only for a positive power of two: 8 is
    // 0.5 * 2^4. Such a factor changes exponents without rounding the mantissa.
    EXPECT_EQ(std::frexp(factor, &exponent), 0.5);  // a power of two
    const double moved = c.largest * factor;
    // The lower bound is loose because the factor itself must stay finite. 5e-320 is about
    // 2^-1061, and even the largest power of two, 2^1023, lifts it only to about 2^-38.
    EXPECT_GE(moved, 0x1.0p-500);
    EXPECT_LT(moved, 2.0);
  }
  // The imaginary plane counts too; zero, infinite and NaN matrices stay.
  const double re[] = {1.0, 0.5}, im[] = {1e200, 0.0};
  EXPECT_NE(ExtremeScaleFactor(re, im, 2), 1.0);
  const double zero[] = {0.0, 0.0};
  // The 1e-200 beside the infinity, and beside the NaN below, would call for scaling on its own,
  // so a result of 1 shows that the non-finite element decides.
  const double bad[] = {1e-200, std::numeric_limits<double>::infinity()};
  const double nan[] = {std::numeric_limits<double>::quiet_NaN(), 1e-200};
  EXPECT_EQ(ExtremeScaleFactor(zero, nullptr, 2), 1.0);
  EXPECT_EQ(ExtremeScaleFactor(bad, nullptr, 2), 1.0);
  EXPECT_EQ(ExtremeScaleFactor(nan, nullptr, 2), 1.0);
}

Matrix Scaled(const Matrix& m, double factor) {
  Matrix s = m;
  for (double& x : s.a) x *= factor;
  return s;
}

// Squaring 1e-170 gives 1e-340, which underflows to zero, and squaring 1e170 overflows. The
// reciprocals of all four values are still finite normal numbers, which the division back to unit
// scale relies on.
const double kExtremes[] = {1e-170, 1e-300, 1e170, 1e300};

TEST(EigenvaluesReal, ExtremeMagnitudesGiveScaledEigenvalues) {
  Matrix a(2, 2);
  a.a = {1.0, 2.0, 3.0, 4.0};  // eigenvalues (5 -+ sqrt(33)) / 2
  const Matrix random = test::RandomMatrix(12, 12, 99);
  std::vector<double> wr0(12), wi0(12);
  std::vector<int32_t> scratch(12);
  Matrix r0 = random;
  ASSERT_TRUE(EigenvaluesReal(r0.data(), 12, scratch.data(), wr0.data(), wi0.data()));
  for (double s : kExtremes) {
    SCOPED_TRACE(s);
    Matrix b = Scaled(a, s);
    std::vector<double> wr(2), wi(2);
    ASSERT_TRUE(EigenvaluesReal(b.data(), 2, scratch.data(), wr.data(), wi.data()));
    // The bound is proportional to s. A fixed 1e-14 would accept any answer at 1e-170, even all
    // zeros, and reject correctly rounded ones at 1e170.
    EXPECT_LT(test::SpectrumDistance({{(5 - std::sqrt(33.0)) / 2 * s, 0}, {(5 + std::sqrt(33.0)) / 2 * s, 0}},
                                     test::Pairs(wr, wi)),
              1e-14 * s);

    Matrix c = Scaled(random, s);
    std::vector<double> wr1(12), wi1(12);
    ASSERT_TRUE(EigenvaluesReal(c.data(), 12, scratch.data(), wr1.data(), wi1.data()));
    std::vector<test::Eigenvalue> expected;
    // Multiplying a matrix by s multiplies its eigenvalues by s, so the unit-scale run supplies
    // the reference.
    for (int i = 0; i < 12; ++i) expected.emplace_back(wr0[i] * s, wi0[i] * s);
    EXPECT_LT(test::SpectrumDistance(expected, test::Pairs(wr1, wi1)), 1e-12 * s);
  }
}

TEST(QrReal, ExtremeMagnitudesAreFactoredFully) {
  // Squared column norms of such matrices under- or overflow; the pivoted
  // factorisation must still reduce every column.
  const Matrix base = test::RandomMatrix(7, 5, 95);
  for (double s : kExtremes) {
    SCOPED_TRACE(s);
    const Matrix a = Scaled(base, s);
    Matrix r = a, q(7, 7);
    std::vector<int32_t> perm(5);
    std::vector<double> scratch(12);
    QrReal(r.data(), 7, 5, q.data(), perm.data(), scratch.data());
    Matrix ap(7, 5);
    for (int i = 0; i < 7; ++i) {
      // Column j of the product Q R corresponds to column perm[j] of the input, so the permuted
      // base is what the factors must reproduce.
      for (int j = 0; j < 5; ++j) ap(i, j) = base(i, perm[j]);
    }
    EXPECT_LT(test::Norm(test::Subtract(ap, test::Multiply(q, Scaled(r, 1 / s)))), 1e-13);
    for (int j = 1; j < 5; ++j) EXPECT_LE(std::fabs(r(j, j)), std::fabs(r(j - 1, j - 1)));
    // A column whose squared norm underflowed to zero could pass for already reduced; the last
    // pivot must therefore be clearly nonzero relative to s.
    EXPECT_GT(std::fabs(r(4, 4)), 0.01 * s);
  }
}

TEST(QrComplex, ExtremeMagnitudesAreFactoredFully) {
  const CMatrix base = test::RandomComplexMatrix(6, 6, 94);
  for (double s : kExtremes) {
    SCOPED_TRACE(s);
    CMatrix r{Scaled(base.re, s), Scaled(base.im, s)};
    CMatrix q(6, 6);
    std::vector<int32_t> perm(6);
    std::vector<double> scratch(18);
    QrComplex(r.re.data(), r.im.data(), 6, 6, q.re.data(), q.im.data(), perm.data(),
              scratch.data());
    CMatrix ap(6, 6);
    for (int i = 0; i < 6; ++i) {
      for (int j = 0; j < 6; ++j) {
        // One permutation applies to both planes, since a complex column moves as a whole.
        ap.re(i, j) = base.re(i, perm[j]);
        ap.im(i, j) = base.im(i, perm[j]);
      }
    }
    const CMatrix rUnit{Scaled(r.re, 1 / s), Scaled(r.im, 1 / s)};
    EXPECT_LT(test::Norm(test::Subtract(ap, test::Multiply(q, rUnit))), 1e-13);
  }
}

TEST(RealSchur, ExtremeMagnitudesGiveScaledForms) {
  for (double s : kExtremes) {
    SCOPED_TRACE(s);
    Matrix rotation(2, 2);
    rotation.a = {0.0, -s, s, 0.0};
    Matrix q(2, 2);
    // 9 is neither valid answer, so a flag that was never written fails the check.
    uint8_t flag = 9;
    double scratch[12];
    Matrix t = rotation;
    ASSERT_TRUE(RealSchur(t.data(), 2, q.data(), &flag, scratch));
    EXPECT_EQ(flag, 1);
    // Exact equality holds only if scaling there and back loses no bits and the block with
    // eigenvalues +-i s is left unrotated.
    EXPECT_EQ(t.a, rotation.a);

    Matrix twoReal(2, 2);
    twoReal.a = {1.0 * s, 2.0 * s, 3.0 * s, 4.0 * s};
    t = twoReal;
    ASSERT_TRUE(RealSchur(t.data(), 2, q.data(), &flag, scratch));
    EXPECT_EQ(flag, 0);
    EXPECT_EQ(t(1, 0), 0.0);
    // The smaller root, about -0.372, is expected at the top.
    EXPECT_NEAR(t(0, 0) / s, (5 - std::sqrt(33.0)) / 2, 1e-14);

    const Matrix a = Scaled(test::RandomMatrix(12, 12, 98), s);
    Matrix t12 = a, q12(12, 12);
    ASSERT_TRUE(RealSchur(t12.data(), 12, q12.data(), &flag, scratch));
    // Residuals measured at unit scale, where the test's norms do not
    // under- or overflow.
    const Matrix unit = Scaled(a, 1 / s);
    EXPECT_LT(test::SimilarityResidual(unit, q12, Scaled(t12, 1 / s)), 1e-13 * test::Norm(unit));
    EXPECT_LT(test::OrthogonalityError(q12), 1e-13);

    // The complex form of the rotation: +-i s on the diagonal.
    CMatrix c(2, 2), u(2, 2);
    c.re = rotation;
    u.re = test::Identity(2);
    // The rotation is already a real Schur form, a single 2-by-2 block, so it can be converted
    // without running RealSchur first.
    RealToComplexSchur(c.re.data(), c.im.data(), u.re.data(), u.im.data(), 2);
    EXPECT_NEAR(c.im(0, 0) / s, 1.0, 1e-15);
    EXPECT_NEAR(c.im(1, 1) / s, -1.0, 1e-15);
    EXPECT_EQ(c.re(1, 0), 0.0);
  }
}

TEST(ComplexSchur, ExtremeMagnitudesGiveScaledForms) {
  for (double s : kExtremes) {
    SCOPED_TRACE(s);
    CMatrix rotation(2, 2), u(2, 2);
    rotation.re.a = {0.0, -s, s, 0.0};
    CMatrix t = rotation;
    // Sized for the larger call below: with 2 * n doubles, n = 10 takes 20.
    double scratch[24];
    ASSERT_TRUE(ComplexSchur(t.re.data(), t.im.data(), 2, u.re.data(), u.im.data(), scratch));
    // The absolute value leaves open which of the conjugate eigenvalues comes first, unlike the
    // conversion from the real form, where +i s is required at the top.
    EXPECT_NEAR(std::fabs(t.im(0, 0)) / s, 1.0, 1e-15);
    // The subdiagonal may keep a rounding residue here, so it is bounded relative to s and not
    // compared with zero.
    EXPECT_LT(std::fabs(t.re(1, 0)) + std::fabs(t.im(1, 0)), 1e-15 * s);

    const CMatrix a{Scaled(test::RandomMatrix(10, 10, 97), s), Scaled(test::RandomMatrix(10, 10, 96), s)};
    CMatrix t10 = a, u10(10, 10);
    ASSERT_TRUE(
        ComplexSchur(t10.re.data(), t10.im.data(), 10, u10.re.data(), u10.im.data(), scratch));
    const CMatrix unit{Scaled(a.re, 1 / s), Scaled(a.im, 1 / s)};
    const CMatrix t10Unit{Scaled(t10.re, 1 / s), Scaled(t10.im, 1 / s)};
    EXPECT_LT(test::SimilarityResidual(unit, u10, t10Unit), 1e-13 * test::Norm(unit));
    EXPECT_LT(test::UnitarityError(u10), 1e-13);
  }
}

}  // namespace
}  // namespace oxe
