// Matrix exponential, scalar powers of matrices and functions of triangular
// matrices: known exponentials, the scaling thresholds (visible in the
// scaled A the kernel leaves behind), and the Parlett recurrence against
// the exponential through the complex Schur form.
#include "linalg/matrix_functions.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

#include "linalg/schur.h"
#include "matrix_support.h"
#include "support/special_values.h"

namespace oxe {
namespace {

using test::CMatrix;
using test::kEps;
using test::Matrix;

using test::kNaN;

Matrix Expm(Matrix a) {
  const int n = a.rows;
  Matrix f(n, n);
  std::vector<double> scratch(n + 2 * size_t(n) * n);
  ExpmReal(a.data(), n, f.data(), scratch.data());
  return f;
}

// Complex matrices as one buffer: real plane, then imaginary plane.
std::vector<double> Joined(const CMatrix& a) {
  std::vector<double> v = a.re.a;
  v.insert(v.end(), a.im.a.begin(), a.im.a.end());
  return v;
}

CMatrix Split(const std::vector<double>& v, int n) {
  CMatrix c(n, n);
  std::copy(v.begin(), v.begin() + n * n, c.re.a.begin());
  std::copy(v.begin() + n * n, v.end(), c.im.a.begin());
  return c;
}

CMatrix ExpmC(const CMatrix& a) {
  const int n = a.re.rows;
  std::vector<double> buffer = Joined(a), f(2 * size_t(n) * n);
  std::vector<double> scratch(2 * n + 4 * size_t(n) * n);
  ExpmComplex(buffer.data(), n, f.data(), scratch.data());
  return Split(f, n);
}

TEST(ExpmReal, ZeroMatrixGivesTheIdentityExactly) {
  EXPECT_EQ(Expm(Matrix(4, 4)).a, test::Identity(4).a);
}

TEST(ExpmReal, KnownExponentials) {
  // Diagonal: the exponentials of the entries, also where squaring is needed.
  Matrix d(3, 3);
  d(0, 0) = -1.5;
  d(1, 1) = 0.25;
  d(2, 2) = 20.0;
  const Matrix fd = Expm(d);
  for (int i = 0; i < 3; ++i) EXPECT_NEAR(fd(i, i) / std::exp(d(i, i)), 1.0, 1e-13) << i;
  EXPECT_EQ(fd(0, 1), 0.0);
  // Nilpotent: the series stops after N^2 / 2.
  Matrix nil(3, 3);
  nil(0, 1) = 2.0;
  nil(1, 2) = 3.0;
  const Matrix fn = Expm(nil);
  const std::vector<double> series = {1, 2, 3, 0, 1, 3, 0, 0, 1};
  for (int i = 0; i < 9; ++i) EXPECT_NEAR(fn.a[i], series[i], 1e-14) << i;
  // Rotation generator: a rotation by t.
  for (const double t : {0.3, 2.0, 10.0}) {
    Matrix r(2, 2);
    r(0, 1) = -t;
    r(1, 0) = t;
    const Matrix fr = Expm(r);
    EXPECT_NEAR(fr(0, 0), std::cos(t), 1e-13) << t;
    EXPECT_NEAR(fr(0, 1), -std::sin(t), 1e-13) << t;
    EXPECT_NEAR(fr(1, 0), std::sin(t), 1e-13) << t;
    EXPECT_NEAR(fr(1, 1), std::cos(t), 1e-13) << t;
  }
}

TEST(ExpmReal, ScalesBySmallestPowerOfTwoAboveTwiceTheNorm) {
  // The kernel leaves A / e behind, which shows the scale it chose.
  struct Case {
    double value;
    double scale;
  };
  const Case cases[] = {
      {0.0, 1.0},
      {std::nextafter(0.5, 0.0), 1.0},
      {0.5, 2.0},
      {-0.75, 2.0},
      {1.0, 4.0},
      {3.0, 8.0},
      {1e12, 1073741824.0},  // capped at 2^30
  };
  for (const Case& c : cases) {
    double a = c.value, f = 0.0;
    double scratch[3];
    ExpmReal(&a, 1, &f, scratch);
    EXPECT_EQ(a, c.value / c.scale) << c.value;
    if (std::fabs(c.value) < 700) {
      EXPECT_NEAR(f / std::exp(c.value), 1.0, 1e-13) << c.value;
    }
  }
  double a = kNaN, f = 0.0;
  double scratch[3];
  ExpmReal(&a, 1, &f, scratch);  // ends: 30 squarings of NaN
  EXPECT_TRUE(std::isnan(f));
}

TEST(ExpmReal, ExponentialOfMinusAIsTheInverse) {
  const Matrix a = test::RandomMatrix(8, 8, 17);
  Matrix minus = a;
  for (double& x : minus.a) x = -x;
  const Matrix product = test::Multiply(Expm(a), Expm(minus));
  EXPECT_LT(test::Norm(test::Subtract(product, test::Identity(8))), 1e-12);
}

TEST(ExpmComplex, AgreesWithTheRealKernelAndKnownValues) {
  const Matrix a = test::RandomMatrix(6, 6, 3);
  const CMatrix fc = ExpmC(CMatrix(a, Matrix(6, 6)));
  EXPECT_LT(test::Norm(test::Subtract(fc.re, Expm(a))), 1e-12);
  EXPECT_LT(test::Norm(fc.im), 1e-15);
  // exp(i t I) = (cos t + i sin t) I.
  CMatrix it(2, 2);
  it.im(0, 0) = it.im(1, 1) = 1.2;
  const CMatrix fi = ExpmC(it);
  EXPECT_NEAR(fi.re(0, 0), std::cos(1.2), 1e-14);
  EXPECT_NEAR(fi.im(1, 1), std::sin(1.2), 1e-14);
  EXPECT_EQ(fi.re(0, 1), 0.0);
}

Matrix ScalarPower(double s, Matrix a) {
  const int n = a.rows;
  Matrix f(n, n);
  std::vector<double> scratch(n + 2 * size_t(n) * n);
  ScalarPowerMatrixReal(s, a.data(), n, f.data(), scratch.data());
  return f;
}

TEST(ScalarPowerMatrix, RealBases) {
  const Matrix a = test::RandomMatrix(4, 4, 9);
  const Matrix one = ScalarPower(1.0, a);
  EXPECT_EQ(one.a, test::Identity(4).a);
  for (double x : ScalarPower(-2.0, a).a) EXPECT_TRUE(std::isnan(x));
  Matrix d(2, 2);
  d(0, 0) = 3.0;
  d(1, 1) = -1.0;
  const Matrix p = ScalarPower(2.0, d);
  EXPECT_NEAR(p(0, 0), 8.0, 1e-13);
  EXPECT_NEAR(p(1, 1), 0.5, 1e-15);
}

TEST(ScalarPowerMatrix, ComplexBaseOfANegativeNumber) {
  // (-1)^(1/2 I) = i I: the principal logarithm of -1 is i pi.
  CMatrix a(2, 2);
  a.re(0, 0) = a.re(1, 1) = 0.5;
  std::vector<double> buffer = Joined(a), f(8), scratch(4 + 16);
  ScalarPowerMatrixComplex(-1.0, 0.0, buffer.data(), 2, f.data(), scratch.data());
  const CMatrix r = Split(f, 2);
  EXPECT_NEAR(r.re(0, 0), 0.0, 1e-15);
  EXPECT_NEAR(r.im(0, 0), 1.0, 1e-15);
  EXPECT_NEAR(r.im(1, 1), 1.0, 1e-15);
}

struct FunctionResult {
  CMatrix f;
  uint8_t imaginary = 2;
  double estimate = -1.0;
};

// exp(A) through the complex Schur form and the Parlett recurrence.
FunctionResult ExpThroughSchur(const CMatrix& a) {
  const int n = a.re.rows;
  CMatrix t = a, u(n, n);
  std::vector<double> scratch(2 * n);
  EXPECT_TRUE(ComplexSchur(t.re.data(), t.im.data(), n, u.re.data(), u.im.data(), scratch.data()));
  FunctionResult r;
  r.f = CMatrix(n, n);
  for (int j = 0; j < n; ++j) {
    const double m = std::exp(t.re(j, j));
    r.f.re(j, j) = m * std::cos(t.im(j, j));
    r.f.im(j, j) = m * std::sin(t.im(j, j));
  }
  EXPECT_TRUE(TriangularMatrixFunction(t.re.data(), t.im.data(), u.re.data(), u.im.data(), n,
                                       r.f.re.data(), r.f.im.data(), &r.imaginary, &r.estimate));
  return r;
}

TEST(TriangularMatrixFunction, ExponentialAgreesWithExpm) {
  const CMatrix a = test::RandomComplexMatrix(6, 6, 21);
  const FunctionResult r = ExpThroughSchur(a);
  EXPECT_LT(test::Norm(test::Subtract(r.f, ExpmC(a))), 1e-12);
  EXPECT_TRUE(r.imaginary);
  EXPECT_GE(r.estimate, kEps);
  EXPECT_LT(r.estimate, 1e-12);
  // A real matrix with a complex spectrum: the imaginary part cancels.
  const Matrix real = test::RandomMatrix(5, 5, 22);
  const FunctionResult rr = ExpThroughSchur(CMatrix(real, Matrix(5, 5)));
  EXPECT_LT(test::Norm(test::Subtract(rr.f.re, Expm(real))), 1e-12);
  EXPECT_FALSE(rr.imaginary);
}

TEST(TriangularMatrixFunction, DefectiveMatrixIsFlaggedOnlyByTheEstimate) {
  // sqrt of [1 1; 0 1]: equal diagonal elements leave F's corner at zero,
  // and the estimate is the norm of T clamped to 1.
  double tr[] = {1, 1, 0, 1}, ti[] = {0, 0, 0, 0};
  const double ur[] = {1, 0, 0, 1}, ui[] = {0, 0, 0, 0};
  double fr[] = {1, 0, 0, 1}, fi[] = {0, 0, 0, 0};
  uint8_t imaginary = 2;
  double estimate = -1.0;
  EXPECT_TRUE(TriangularMatrixFunction(tr, ti, ur, ui, 2, fr, fi, &imaginary, &estimate));
  EXPECT_EQ(fr[1], 0.0);
  EXPECT_EQ(estimate, 1.0);
  EXPECT_FALSE(imaginary);
}

TEST(TriangularMatrixFunction, EstimateIsClampedBelowAndEmptyMatrixDoesNothing) {
  for (const double t : {0.0, 4.0}) {
    double tr[] = {t}, ti[] = {0}, ur[] = {1}, ui[] = {0}, fr[] = {std::sqrt(t)}, fi[] = {0};
    double estimate = -1.0;
    TriangularMatrixFunction(tr, ti, ur, ui, 1, fr, fi, nullptr, &estimate);
    EXPECT_EQ(estimate, kEps) << t;
    EXPECT_EQ(fr[0], std::sqrt(t));
  }
  uint8_t imaginary = 2;
  double estimate = -1.0;
  EXPECT_TRUE(TriangularMatrixFunction(nullptr, nullptr, nullptr, nullptr, 0, nullptr, nullptr,
                                       &imaginary, &estimate));
  EXPECT_EQ(imaginary, 0);
  EXPECT_EQ(estimate, 0.0);
}


TEST(TriangularMatrixFunction, ZerosKeepAnInfiniteValueFromBecomingNaN) {
  // log of diag(0, 1): the exact zeros of T and of the Schur vectors meet
  // log(0) = -Inf; they contribute nothing instead of NaN. A NaN on the
  // diagonal still spreads as before.
  const double inf = std::numeric_limits<double>::infinity();
  double tr[] = {0, 0, 0, 1}, ti[] = {0, 0, 0, 0};
  const double ur[] = {1, 0, 0, 1}, ui[] = {0, 0, 0, 0};
  double fr[] = {-inf, 0, 0, 0}, fi[] = {0, 0, 0, 0};
  uint8_t imaginary = 2;
  EXPECT_TRUE(TriangularMatrixFunction(tr, ti, ur, ui, 2, fr, fi, &imaginary, nullptr));
  EXPECT_EQ(fr[0], -inf);
  EXPECT_EQ(fr[1], 0.0);
  EXPECT_EQ(fr[2], 0.0);
  EXPECT_EQ(fr[3], 0.0);
  EXPECT_FALSE(imaginary);

  double tn[] = {1, 0, 0, 2}, tni[] = {0, 0, 0, 0};
  double nr[] = {std::nan(""), 0, 0, 1}, ni[] = {0, 0, 0, 0};
  TriangularMatrixFunction(tn, tni, ur, ui, 2, nr, ni, nullptr, nullptr);
  EXPECT_TRUE(std::isnan(nr[0]));
  EXPECT_TRUE(std::isnan(nr[1]));
}

}  // namespace
}  // namespace oxe
