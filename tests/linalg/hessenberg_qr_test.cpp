// Hessenberg reduction and QR factorisation, real and complex: residuals on
// fixed-seed random matrices, exact zeros, pivoting order and edge cases.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "linalg/householder.h"
#include "matrix_support.h"

namespace oxe {
namespace {

using test::CMatrix;
using test::kEps;
using test::Matrix;
using test::Shape;

using test::PropertySizes;

// The matrix with its columns reordered: column j of the result is column
// perm[j] of a.
Matrix PermuteColumns(const Matrix& a, const std::vector<int32_t>& perm) {
  Matrix p(a.rows, a.cols);
  for (int i = 0; i < a.rows; ++i) {
    for (int j = 0; j < a.cols; ++j) p(i, j) = a(i, perm[j]);
  }
  return p;
}

// Exact zeros wherever i - j >= offset.
void ExpectZerosBelow(const Matrix& m, int offset) {
  for (int i = offset; i < m.rows; ++i) {
    for (int j = 0; j <= i - offset && j < m.cols; ++j) {
      ASSERT_EQ(m(i, j), 0.0) << "at " << i << "," << j;
    }
  }
}

TEST(HessenbergReal, IsASimilarityOntoHessenbergForm) {
  for (int n : PropertySizes()) {
    SCOPED_TRACE(n);
    const Matrix a = test::RandomMatrix(n, n, 100 + n);
    Matrix h = a;
    Matrix q(n, n);
    std::vector<double> scratch(n);
    HessenbergReal(h.data(), n, q.data(), scratch.data());
    const double scale = n * kEps * test::Norm(a);
    EXPECT_LT(test::OrthogonalityError(q), (4 * n + 8) * kEps);
    EXPECT_LT(test::SimilarityResidual(a, q, h), 4 * scale);
    ExpectZerosBelow(h, 2);
    // Without Q the same form comes out.
    Matrix alone = a;
    HessenbergReal(alone.data(), n, nullptr, scratch.data());
    EXPECT_EQ(alone.a, h.a);
  }
}

TEST(HessenbergReal, BelowThreeRowsChangesNothing) {
  for (int n = 0; n <= 2; ++n) {
    Matrix a = test::RandomMatrix(n, n, 7);
    const Matrix before = a;
    Matrix q(n, n);
    for (double& x : q.a) x = 5.0;
    double scratch[2];
    HessenbergReal(a.data(), n, q.data(), scratch);
    EXPECT_EQ(a.a, before.a);
    EXPECT_EQ(q.a, test::Identity(n).a);
  }
}

TEST(HessenbergComplex, IsAUnitarySimilarityOntoHessenbergForm) {
  for (int n : PropertySizes()) {
    SCOPED_TRACE(n);
    const CMatrix a = test::RandomComplexMatrix(n, n, 300 + n);
    CMatrix h = a;
    CMatrix q(n, n);
    std::vector<double> scratch(2 * n);
    HessenbergComplex(h.re.data(), h.im.data(), n, q.re.data(), q.im.data(), scratch.data());
    EXPECT_LT(test::UnitarityError(q), (4 * n + 8) * kEps);
    EXPECT_LT(test::SimilarityResidual(a, q, h), 4 * n * kEps * test::Norm(a));
    ExpectZerosBelow(h.re, 2);
    ExpectZerosBelow(h.im, 2);
  }
}

TEST(HessenbergComplex, BelowThreeRowsGivesTheIdentityFactor) {
  CMatrix a = test::RandomComplexMatrix(2, 2, 9);
  const CMatrix before = a;
  CMatrix q(2, 2);
  q.im.a.assign(4, 3.0);
  double scratch[4];
  HessenbergComplex(a.re.data(), a.im.data(), 2, q.re.data(), q.im.data(), scratch);
  EXPECT_EQ(a.re.a, before.re.a);
  EXPECT_EQ(a.im.a, before.im.a);
  EXPECT_EQ(q.re.a, test::Identity(2).a);
  EXPECT_EQ(q.im.a, std::vector<double>(4, 0.0));
}

std::vector<Shape> QrShapes() {
  std::vector<Shape> shapes;
  for (int n = 1; n <= 60; ++n) shapes.push_back({n, n});
  const Shape rectangular[] = {{1, 5}, {5, 1}, {7, 3}, {3, 7}, {40, 25}, {25, 40}, {200, 200}};
  shapes.insert(shapes.end(), std::begin(rectangular), std::end(rectangular));
  return shapes;
}

TEST(QrReal, FactorsWithAndWithoutPivoting) {
  for (const Shape& s : QrShapes()) {
    SCOPED_TRACE(::testing::Message() << s.m << "x" << s.n);
    const Matrix a = test::RandomMatrix(s.m, s.n, 500 + 61 * s.m + s.n);
    const double tolerance = 8 * std::max(s.m, s.n) * kEps * test::Norm(a);
    for (bool pivot : {false, true}) {
      Matrix r = a;
      Matrix q(s.m, s.m);
      std::vector<int32_t> perm(s.n, -1);
      std::vector<double> scratch(pivot ? s.m + s.n : s.m);
      QrReal(r.data(), s.m, s.n, q.data(), pivot ? perm.data() : nullptr, scratch.data());
      EXPECT_LT(test::OrthogonalityError(q), (4 * s.m + 8) * kEps);
      ExpectZerosBelow(r, 1);
      Matrix ap = a;
      if (pivot) {
        std::vector<int32_t> sorted = perm;
        std::sort(sorted.begin(), sorted.end());
        for (int j = 0; j < s.n; ++j) ASSERT_EQ(sorted[j], j);
        ap = PermuteColumns(a, perm);
        // Pivoting puts the largest remaining column first: the diagonal of
        // R does not grow in magnitude.
        for (int j = 1; j < std::min(s.m, s.n); ++j) {
          EXPECT_LE(std::fabs(r(j, j)), std::fabs(r(j - 1, j - 1)) * (1 + 1e-12));
        }
      }
      EXPECT_LT(test::Norm(test::Subtract(ap, test::Multiply(q, r))), tolerance);
      // R does not depend on whether Q is accumulated.
      Matrix alone = a;
      QrReal(alone.data(), s.m, s.n, nullptr, pivot ? perm.data() : nullptr, scratch.data());
      EXPECT_EQ(alone.a, r.a);
    }
  }
}

TEST(QrReal, EqualColumnNormsKeepTheSmallerIndex) {
  // Columns 1 and 2 have the same largest norm: column 1 wins at step 0.
  Matrix a(2, 3);
  a(0, 0) = 1.0;
  a(0, 1) = 3.0;
  a(1, 2) = 3.0;
  std::vector<int32_t> perm(3);
  std::vector<double> scratch(5);
  QrReal(a.data(), 2, 3, nullptr, perm.data(), scratch.data());
  EXPECT_EQ(perm, (std::vector<int32_t>{1, 2, 0}));
}

TEST(QrReal, PivotingStopsWhenTheRemainingColumnsAreZero) {
  // Rank 1: after one step every remaining column is exactly zero, so the
  // steps stop and the zero columns keep their order.
  Matrix a(3, 3);
  a(0, 1) = 2.0;
  a(1, 1) = 1.0;
  std::vector<int32_t> perm(3);
  Matrix q(3, 3);
  std::vector<double> scratch(6);
  QrReal(a.data(), 3, 3, q.data(), perm.data(), scratch.data());
  EXPECT_EQ(perm, (std::vector<int32_t>{1, 0, 2}));
  EXPECT_NEAR(std::fabs(a(0, 0)), std::sqrt(5.0), 1e-15);
  for (int i = 1; i < 3; ++i) {
    for (int j = 0; j < 3; ++j) EXPECT_EQ(a(i, j), 0.0);
  }
  // Q holds the first reflector only: Q^T applied to the input column gives
  // R's first column.
  EXPECT_LT(test::OrthogonalityError(q), 1e-15);

  Matrix zero(2, 2);
  std::vector<int32_t> zeroPerm(2, 9);
  Matrix zq(2, 2);
  QrReal(zero.data(), 2, 2, zq.data(), zeroPerm.data(), scratch.data());
  EXPECT_EQ(zeroPerm, (std::vector<int32_t>{0, 1}));
  EXPECT_EQ(zq.a, test::Identity(2).a);
  EXPECT_EQ(zero.a, std::vector<double>(4, 0.0));
}

TEST(QrReal, ANegativeDowndatedNormIsStillAPivotCandidate) {
  // Column 1 is a rounded multiple of column 0, so after the first step its
  // downdated squared norm is rounding residue, here and there negative.
  // Only an exact zero ends the steps: with a negative residue the second
  // step still runs and Q gains a second reflector.
  bool found = false;
  for (uint64_t seed = 1; seed < 200 && !found; ++seed) {
    Matrix a = test::RandomMatrix(3, 2, seed);
    for (int i = 0; i < 3; ++i) a(i, 1) = a(i, 0) * 0.3;
    Matrix r = a;
    Matrix q(3, 3);
    std::vector<int32_t> perm(2);
    std::vector<double> scratch(5);
    QrReal(r.data(), 3, 2, q.data(), perm.data(), scratch.data());
    if (!(scratch[3 + 1] < 0.0)) continue;
    found = true;
    EXPECT_EQ(perm, (std::vector<int32_t>{0, 1}));
    // The first reflector alone: the factorisation of column 0.
    Matrix first(3, 1);
    for (int i = 0; i < 3; ++i) first(i, 0) = a(i, 0);
    Matrix q1(3, 3);
    std::vector<double> scratch1(3);
    QrReal(first.data(), 3, 1, q1.data(), nullptr, scratch1.data());
    EXPECT_NE(q.a, q1.a);
    EXPECT_LT(test::Norm(test::Subtract(a, test::Multiply(q, r))), 1e-14);
  }
  EXPECT_TRUE(found);
}

TEST(QrReal, WideMatrixRunsOneStepPerRow) {
  // Two rows, four columns: only the exchanges of the two steps reorder the
  // trailing columns.
  Matrix a(2, 4);
  const double values[] = {1, 0, 5, 0, 0, 2, 0, 3};
  a.a.assign(std::begin(values), std::end(values));
  std::vector<int32_t> perm(4);
  std::vector<double> scratch(6);
  Matrix q(2, 2);
  const Matrix input = a;
  QrReal(a.data(), 2, 4, q.data(), perm.data(), scratch.data());
  // Step 0 takes column 2 (norm 25), step 1 column 3 (9 against 4 and 1).
  EXPECT_EQ(perm, (std::vector<int32_t>{2, 3, 0, 1}));
  EXPECT_LT(test::Norm(test::Subtract(PermuteColumns(input, perm), test::Multiply(q, a))), 1e-14);
}

TEST(QrComplex, FactorsWithAndWithoutPivoting) {
  for (const Shape& s : QrShapes()) {
    if (s.m > 60 && s.m != 200) continue;
    SCOPED_TRACE(::testing::Message() << s.m << "x" << s.n);
    const CMatrix a = test::RandomComplexMatrix(s.m, s.n, 900 + 61 * s.m + s.n);
    const double tolerance = 8 * std::max(s.m, s.n) * kEps * test::Norm(a);
    for (bool pivot : {false, true}) {
      CMatrix r = a;
      CMatrix q(s.m, s.m);
      std::vector<int32_t> perm(s.n, -1);
      std::vector<double> scratch(pivot ? 2 * s.m + s.n : 2 * s.m);
      QrComplex(r.re.data(), r.im.data(), s.m, s.n, q.re.data(), q.im.data(),
                pivot ? perm.data() : nullptr, scratch.data());
      EXPECT_LT(test::UnitarityError(q), (4 * s.m + 8) * kEps);
      ExpectZerosBelow(r.re, 1);
      ExpectZerosBelow(r.im, 1);
      CMatrix ap = a;
      if (pivot) {
        ap.re = PermuteColumns(a.re, perm);
        ap.im = PermuteColumns(a.im, perm);
      }
      EXPECT_LT(test::Norm(test::Subtract(ap, test::Multiply(q, r))), tolerance);
    }
  }
}

TEST(QrComplex, EqualNormsAndZeroColumns) {
  // Columns 0 and 2 have norm 25 (3 + 4i and 5); column 1 is zero.
  CMatrix a(1, 3);
  a.re(0, 0) = 3.0;
  a.im(0, 0) = 4.0;
  a.re(0, 2) = 5.0;
  std::vector<int32_t> perm(3);
  std::vector<double> scratch(5);
  QrComplex(a.re.data(), a.im.data(), 1, 3, nullptr, nullptr, perm.data(), scratch.data());
  EXPECT_EQ(perm, (std::vector<int32_t>{0, 1, 2}));
  // One row: the reflector maps 3 + 4i to -(3 + 4i).
  EXPECT_NEAR(a.re(0, 0), -3.0, 1e-15);
  EXPECT_NEAR(a.im(0, 0), -4.0, 1e-15);
}

}  // namespace
}  // namespace oxe
