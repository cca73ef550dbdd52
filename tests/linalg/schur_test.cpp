// Real and complex Schur forms: residuals on fixed-seed random matrices,
// the block structure, the complex flag, the conversion to complex form and
// the edge cases of the iterations.
#include "linalg/schur.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

#include "linalg/householder.h"
#include "matrix_support.h"
#include "support/special_values.h"

namespace oxe {
namespace {

using test::CMatrix;
using test::kEps;
using test::Matrix;

using test::kNaN;
using test::kInf;

using test::PropertySizes;

struct RealSchurResult {
  bool ok = false;
  Matrix t;
  Matrix q;
  uint8_t flag = 7;
};

RealSchurResult RunRealSchur(const Matrix& a) {
  const int n = a.rows;
  RealSchurResult r;
  r.t = a;
  r.q = Matrix(n, n);
  std::vector<double> scratch(n);
  r.ok = RealSchur(r.t.data(), n, r.q.data(), &r.flag, scratch.data());
  return r;
}

// Quasi upper triangular: exact zeros below the subdiagonal, no two
// consecutive nonzero subdiagonal elements, and every remaining 2-by-2 block
// has complex eigenvalues. Answers whether there was such a block.
bool ExpectQuasiTriangular(const Matrix& t) {
  const int n = t.rows;
  bool block = false;
  for (int i = 2; i < n; ++i) {
    for (int j = 0; j + 1 < i; ++j) EXPECT_EQ(t(i, j), 0.0) << i << "," << j;
  }
  for (int j = 1; j < n; ++j) {
    if (t(j, j - 1) == 0.0) continue;
    block = true;
    if (j + 1 < n) {
      EXPECT_EQ(t(j + 1, j), 0.0) << j;
    }
    const double p = t(j - 1, j - 1) - t(j, j);
    EXPECT_LT(p * p + 4 * t(j - 1, j) * t(j, j - 1), 0.0) << "block at " << j;
  }
  return block;
}

TEST(RealSchur, RandomMatricesFactorIntoStandardisedQuasiTriangularForms) {
  for (int n : PropertySizes()) {
    SCOPED_TRACE(n);
    const Matrix a = test::RandomMatrix(n, n, 7000 + n);
    const RealSchurResult r = RunRealSchur(a);
    ASSERT_TRUE(r.ok);
    EXPECT_LT(test::OrthogonalityError(r.q), 10 * n * kEps);
    EXPECT_LT(test::SimilarityResidual(a, r.q, r.t), 10 * n * kEps * test::Norm(a));
    const bool block = ExpectQuasiTriangular(r.t);
    EXPECT_EQ(r.flag, block ? 1 : 0);
    // T does not depend on whether Q is accumulated.
    Matrix alone = a;
    std::vector<double> scratch(n);
    ASSERT_TRUE(RealSchur(alone.data(), n, nullptr, nullptr, scratch.data()));
    EXPECT_EQ(alone.a, r.t.a);
  }
}

TEST(RealSchur, SymmetricMatricesBecomeDiagonalWithoutTheFlag) {
  for (int n : {2, 9, 30}) {
    Matrix a = test::RandomMatrix(n, n, 50 + n);
    for (int i = 0; i < n; ++i) {
      for (int j = 0; j < i; ++j) a(i, j) = a(j, i);
    }
    const RealSchurResult r = RunRealSchur(a);
    ASSERT_TRUE(r.ok);
    EXPECT_EQ(r.flag, 0);
    for (int j = 1; j < n; ++j) EXPECT_EQ(r.t(j, j - 1), 0.0);
  }
}

TEST(RealSchur, RotationStaysABlockAndSetsTheFlag) {
  Matrix a(2, 2);
  a.a = {0.0, -1.0, 1.0, 0.0};
  const RealSchurResult r = RunRealSchur(a);
  ASSERT_TRUE(r.ok);
  EXPECT_EQ(r.flag, 1);
  EXPECT_EQ(r.t.a, a.a);  // no sweep runs for n = 2
  EXPECT_EQ(r.q.a, test::Identity(2).a);
}

TEST(RealSchur, RealTwoByTwoBlockIsRotatedLargerRootFirst) {
  // [1 2; 3 4]: p = -3, disc = 33, e = (p - sqrt(33)) / 2, and the
  // eigenvalue d + e = (5 - sqrt(33)) / 2 goes to the top.
  Matrix a(2, 2);
  a.a = {1.0, 2.0, 3.0, 4.0};
  const RealSchurResult r = RunRealSchur(a);
  ASSERT_TRUE(r.ok);
  EXPECT_EQ(r.flag, 0);
  EXPECT_EQ(r.t(1, 0), 0.0);
  EXPECT_NEAR(r.t(0, 0), (5 - std::sqrt(33.0)) / 2, 1e-14);
  EXPECT_NEAR(r.t(1, 1), (5 + std::sqrt(33.0)) / 2, 1e-14);
  EXPECT_LT(test::SimilarityResidual(a, r.q, r.t), 1e-14);
}

TEST(RealSchur, UpperTriangularInputIsLeftAsItIs) {
  Matrix a = test::RandomMatrix(6, 6, 17);
  for (int i = 1; i < 6; ++i) {
    for (int j = 0; j < i; ++j) a(i, j) = 0.0;
  }
  const RealSchurResult r = RunRealSchur(a);
  ASSERT_TRUE(r.ok);
  EXPECT_EQ(r.t.a, a.a);
  EXPECT_EQ(r.q.a, test::Identity(6).a);
  EXPECT_EQ(r.flag, 0);
}

TEST(RealSchur, EmptyAndOneByOne) {
  uint8_t flag = 9;
  double scratch[1];
  EXPECT_FALSE(RealSchur(nullptr, 0, nullptr, &flag, scratch));
  EXPECT_EQ(flag, 9);

  double a = 3.5, q = 0.0;
  EXPECT_TRUE(RealSchur(&a, 1, &q, &flag, scratch));
  EXPECT_EQ(a, 3.5);
  EXPECT_EQ(q, 1.0);
  EXPECT_EQ(flag, 0);
}

TEST(RealSchur, CyclicPermutationNeedsTheExceptionalShift) {
  // Zero-shift double steps leave the cyclic shift unchanged; the shifted
  // sweeps break the cycle.
  for (int n : {3, 4, 5}) {
    SCOPED_TRACE(n);
    Matrix a(n, n);
    a(0, n - 1) = 1.0;
    for (int i = 1; i < n; ++i) a(i, i - 1) = 1.0;
    const RealSchurResult r = RunRealSchur(a);
    ASSERT_TRUE(r.ok);
    EXPECT_LT(test::SimilarityResidual(a, r.q, r.t), 1e-13);
    EXPECT_EQ(r.flag, 1);
    ExpectQuasiTriangular(r.t);
  }
}

TEST(RealSchur, NaNAndInfinityGiveUp) {
  for (double bad : {kNaN, kInf}) {
    for (int n : {3, 8, 60}) {
      SCOPED_TRACE(::testing::Message() << bad << " n=" << n);
      Matrix a = test::RandomMatrix(n, n, 3);
      a(n / 2 + 1, n / 3) = bad;
      Matrix q(n, n);
      uint8_t flag = 9;
      std::vector<double> scratch(n);
      EXPECT_FALSE(RealSchur(a.data(), n, q.data(), &flag, scratch.data()));
      EXPECT_EQ(flag, 9);  // not written on failure
    }
  }
}

TEST(RealSchur, NaNOutsideTheIteratedPartDoesNotStopIt) {
  // Upper triangular with a NaN in the corner: nothing needs a sweep, and
  // the NaN spreads only along its row.
  Matrix a = test::RandomMatrix(5, 5, 19);
  for (int i = 1; i < 5; ++i) {
    for (int j = 0; j < i; ++j) a(i, j) = 0.0;
  }
  a(0, 4) = kNaN;
  Matrix q(5, 5);
  uint8_t flag = 9;
  std::vector<double> scratch(5);
  EXPECT_TRUE(RealSchur(a.data(), 5, q.data(), &flag, scratch.data()));
  EXPECT_EQ(flag, 0);
  for (int j = 1; j < 5; ++j) EXPECT_EQ(a(j, j - 1), 0.0);
}

TEST(DoubleShiftSweepReal, OneSweepIsAnOrthogonalSimilarityKeepingHessenbergForm) {
  const int n = 7;
  Matrix a = test::RandomMatrix(n, n, 31);
  std::vector<double> scratch(n);
  Matrix q(n, n);
  HessenbergReal(a.data(), n, nullptr, scratch.data());
  const Matrix before = a;
  q = test::Identity(n);
  DoubleShiftSweepReal(a.data(), n, 0, 0, 0.0, q.data());
  EXPECT_LT(test::OrthogonalityError(q), 1e-14);
  EXPECT_LT(test::SimilarityResidual(before, q, a), 1e-13);
  // Without a shift the chased bulge is written as exact zeros: the result
  // is exactly Hessenberg again.
  for (int i = 2; i < n; ++i) {
    for (int j = 0; j + 1 < i; ++j) EXPECT_EQ(a(i, j), 0.0) << i << "," << j;
  }
  // A shifted sweep on a sub-block leaves the rows and columns outside the
  // similarity intact in their relation: the residual still vanishes.
  Matrix b = before;
  Matrix q2 = test::Identity(n);
  DoubleShiftSweepReal(b.data(), n, 2, 1, 0.5, q2.data());
  EXPECT_LT(test::SimilarityResidual(before, q2, b), 1e-13);
  for (int i = 0; i < n; ++i) {
    for (int j = 0; j < n; ++j) {
      if (i < 2 || i > 5 || j < 2 || j > 5) {
        EXPECT_EQ(q2(i, j), i == j ? 1.0 : 0.0);
      }
    }
  }
}

TEST(RealToComplexSchur, GivesAUnitaryTriangularForm) {
  for (int n : {1, 2, 5, 17, 40}) {
    SCOPED_TRACE(n);
    const Matrix a = test::RandomMatrix(n, n, 8100 + n);
    RealSchurResult r = RunRealSchur(a);
    ASSERT_TRUE(r.ok);
    CMatrix t(n, n), u(n, n);
    t.re = r.t;
    u.re = r.q;
    for (double& x : t.im.a) x = 5.0;  // written over
    RealToComplexSchur(t.re.data(), t.im.data(), u.re.data(), u.im.data(), n);
    CMatrix ac(n, n);
    ac.re = a;
    EXPECT_LT(test::UnitarityError(u), 10 * n * kEps);
    EXPECT_LT(test::SimilarityResidual(ac, u, t), 10 * n * kEps * test::Norm(a));
    for (int i = 1; i < n; ++i) {
      for (int j = 0; j < i; ++j) {
        EXPECT_EQ(t.re(i, j), 0.0);
        EXPECT_EQ(t.im(i, j), 0.0);
      }
    }
  }
}

TEST(RealToComplexSchur, RotationBecomesDiagonalWithConjugateEigenvalues) {
  CMatrix t(2, 2);
  t.re.a = {0.0, -1.0, 1.0, 0.0};
  CMatrix u(2, 2);
  u.re = test::Identity(2);
  RealToComplexSchur(t.re.data(), t.im.data(), u.re.data(), u.im.data(), 2);
  EXPECT_NEAR(t.re(0, 0), 0.0, 1e-15);
  EXPECT_NEAR(t.im(0, 0), 1.0, 1e-15);  // the positive imaginary part first
  EXPECT_NEAR(t.re(1, 1), 0.0, 1e-15);
  EXPECT_NEAR(t.im(1, 1), -1.0, 1e-15);
  EXPECT_EQ(t.re(1, 0), 0.0);
  EXPECT_LT(test::UnitarityError(u), 1e-15);
  // Without U only T is transformed.
  CMatrix t2(2, 2);
  t2.re.a = {0.0, -1.0, 1.0, 0.0};
  RealToComplexSchur(t2.re.data(), t2.im.data(), nullptr, nullptr, 2);
  EXPECT_EQ(t2.re.a, t.re.a);
  EXPECT_EQ(t2.im.a, t.im.a);
}

struct ComplexSchurResult {
  bool ok = false;
  CMatrix t;
  CMatrix u;
};

ComplexSchurResult RunComplexSchur(const CMatrix& a) {
  const int n = a.re.rows;
  ComplexSchurResult r;
  r.t = a;
  r.u = CMatrix(n, n);
  std::vector<double> scratch(2 * n);
  r.ok = ComplexSchur(r.t.re.data(), r.t.im.data(), n, r.u.re.data(), r.u.im.data(),
                      scratch.data());
  return r;
}

double Abs1(const CMatrix& m, int i, int j) { return std::fabs(m.re(i, j)) + std::fabs(m.im(i, j)); }

void ExpectTriangular(const CMatrix& t) {
  const int n = t.re.rows;
  for (int i = 2; i < n; ++i) {
    for (int j = 0; j + 1 < i; ++j) {
      EXPECT_EQ(t.re(i, j), 0.0);
      EXPECT_EQ(t.im(i, j), 0.0);
    }
  }
  // Subdiagonal elements are either within the final tolerance or the
  // rounding residue of a triangularised block.
  for (int j = 1; j < n; ++j) {
    EXPECT_LE(Abs1(t, j, j - 1), 1e-12 * (Abs1(t, j - 1, j - 1) + Abs1(t, j, j)) + 1e-300) << j;
  }
}

TEST(ComplexSchur, RandomMatricesFactorIntoTriangularForms) {
  for (int n : PropertySizes()) {
    SCOPED_TRACE(n);
    const CMatrix a = test::RandomComplexMatrix(n, n, 9000 + n);
    const ComplexSchurResult r = RunComplexSchur(a);
    ASSERT_TRUE(r.ok);
    // Some 3n sweeps, each over all rows and columns: the rounding error
    // grows to about 16 n eps at n = 200.
    EXPECT_LT(test::UnitarityError(r.u), 32 * n * kEps);
    EXPECT_LT(test::SimilarityResidual(a, r.u, r.t), 32 * n * kEps * test::Norm(a));
    ExpectTriangular(r.t);
  }
}

TEST(ComplexSchur, RealMatrixWithComplexEigenvalues) {
  // The rotation: a 2-by-2 block triangularised directly, no sweep.
  CMatrix a(2, 2);
  a.re.a = {0.0, -1.0, 1.0, 0.0};
  const ComplexSchurResult r = RunComplexSchur(a);
  ASSERT_TRUE(r.ok);
  EXPECT_LT(test::SimilarityResidual(a, r.u, r.t), 1e-15);
  EXPECT_LT(Abs1(r.t, 1, 0), 1e-15);
  EXPECT_NEAR(std::fabs(r.t.im(0, 0)), 1.0, 1e-15);
  EXPECT_NEAR(r.t.im(0, 0) + r.t.im(1, 1), 0.0, 1e-15);

  // The cyclic shift, which needs the exceptional shift.
  const int n = 5;
  CMatrix cyclic(n, n);
  cyclic.re(0, n - 1) = 1.0;
  for (int i = 1; i < n; ++i) cyclic.re(i, i - 1) = 1.0;
  const ComplexSchurResult c = RunComplexSchur(cyclic);
  ASSERT_TRUE(c.ok);
  EXPECT_LT(test::SimilarityResidual(cyclic, c.u, c.t), 1e-13);
  ExpectTriangular(c.t);
  for (int i = 0; i < n; ++i) {
    EXPECT_NEAR(std::hypot(c.t.re(i, i), c.t.im(i, i)), 1.0, 1e-13);  // fifth roots of 1
  }
}

TEST(ComplexSchur, SmallSubdiagonalElementsWithinTheFinalToleranceRemain) {
  // Between 2^-52 and 2000 eps relative to the diagonal: not a block, and
  // left as it is.
  CMatrix a(2, 2);
  a.re.a = {1.0, 1.0, 1e-14, 2.0};
  const ComplexSchurResult r = RunComplexSchur(a);
  ASSERT_TRUE(r.ok);
  EXPECT_EQ(r.t.re.a, a.re.a);
  EXPECT_EQ(r.u.re.a, test::Identity(2).a);
}

TEST(ComplexSchur, EmptyOneByOneAndTriangular) {
  double scratch[2];
  EXPECT_FALSE(ComplexSchur(nullptr, nullptr, 0, nullptr, nullptr, scratch));

  double re = 1.5, im = -2.0, ur = 0.0, ui = 4.0;
  EXPECT_TRUE(ComplexSchur(&re, &im, 1, &ur, &ui, scratch));
  EXPECT_EQ(re, 1.5);
  EXPECT_EQ(im, -2.0);
  EXPECT_EQ(ur, 1.0);
  EXPECT_EQ(ui, 0.0);

  CMatrix t = test::RandomComplexMatrix(5, 5, 44);
  for (int i = 1; i < 5; ++i) {
    for (int j = 0; j < i; ++j) t.re(i, j) = t.im(i, j) = 0.0;
  }
  const ComplexSchurResult r = RunComplexSchur(t);
  ASSERT_TRUE(r.ok);
  EXPECT_EQ(r.t.re.a, t.re.a);
  EXPECT_EQ(r.t.im.a, t.im.a);
  EXPECT_EQ(r.u.re.a, test::Identity(5).a);
}

TEST(ComplexSchur, NaNAndInfinityGiveUp) {
  for (double bad : {kNaN, kInf}) {
    for (int n : {3, 6, 60}) {
      SCOPED_TRACE(::testing::Message() << bad << " n=" << n);
      CMatrix a = test::RandomComplexMatrix(n, n, 2);
      a.im(n / 2 + 1, n / 3) = bad;
      std::vector<double> scratch(2 * n);
      EXPECT_FALSE(ComplexSchur(a.re.data(), a.im.data(), n, nullptr, nullptr, scratch.data()));
    }
  }
}

TEST(ComplexSchur, NaNOutsideTheIteratedPartDoesNotStopIt) {
  CMatrix a = test::RandomComplexMatrix(5, 5, 23);
  for (int i = 1; i < 5; ++i) {
    for (int j = 0; j < i; ++j) a.re(i, j) = a.im(i, j) = 0.0;
  }
  a.re(0, 3) = kNaN;
  std::vector<double> scratch(10);
  CMatrix u(5, 5);
  EXPECT_TRUE(ComplexSchur(a.re.data(), a.im.data(), 5, u.re.data(), u.im.data(), scratch.data()));
}

TEST(DoubleShiftSweepComplex, OneSweepIsAUnitarySimilarity) {
  const int n = 6;
  CMatrix a = test::RandomComplexMatrix(n, n, 13);
  std::vector<double> scratch(2 * n);
  HessenbergComplex(a.re.data(), a.im.data(), n, nullptr, nullptr, scratch.data());
  const CMatrix before = a;
  CMatrix u(n, n);
  u.re = test::Identity(n);
  DoubleShiftSweepComplex(a.re.data(), a.im.data(), n, 0, 0, 0.3, u.re.data(), u.im.data());
  EXPECT_LT(test::UnitarityError(u), 1e-14);
  EXPECT_LT(test::SimilarityResidual(before, u, a), 1e-13);
  // Zeros of the chased bulge are written exactly, whatever the shift.
  for (int i = 2; i < n; ++i) {
    for (int j = 0; j + 1 < i; ++j) {
      EXPECT_EQ(a.re(i, j), 0.0) << i << "," << j;
      EXPECT_EQ(a.im(i, j), 0.0) << i << "," << j;
    }
  }
}

}  // namespace
}  // namespace oxe
