// Square roots, logarithms and powers of upper-triangular matrices where the
// Parlett recurrence fails: Jordan blocks against their closed forms
// (binomial series in the nilpotent part), residuals R R = T and
// exp(L) = T on defective and on well-separated matrices, the refusals, and
// the test that keeps the Parlett recurrence where it is sound.
#include "linalg/triangular_roots.h"

#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <limits>
#include <vector>

#include "linalg/matrix_functions.h"
#include "matrix_support.h"
#include "support/special_values.h"

namespace oxe {
namespace {

using Complex = std::complex<double>;
using test::CMatrix;

using test::kInf;
using test::kNaN;

Complex At(const CMatrix& m, int i, int j) { return {m.re(i, j), m.im(i, j)}; }
void Set(CMatrix& m, int i, int j, Complex z) {
  m.re(i, j) = z.real();
  m.im(i, j) = z.imag();
}

// The n-by-n Jordan block of lambda with `above` on the superdiagonal
// (|lambda| keeps the block as well conditioned as lambda itself).
CMatrix Jordan(int n, Complex lambda, double above = 1) {
  CMatrix j(n, n);
  for (int i = 0; i < n; ++i) {
    Set(j, i, i, lambda);
    if (i + 1 < n) Set(j, i, i + 1, above);
  }
  return j;
}

// f(J) for a Jordan block with `above` on its superdiagonal: element
// (i, i + k) is f^(k)(lambda) / k! above^k.
CMatrix OfJordan(int n, const std::vector<Complex>& derivativesOverFactorial, double above) {
  CMatrix f(n, n);
  for (int i = 0; i < n; ++i)
    for (int k = 0; i + k < n; ++k)
      Set(f, i, i + k, derivativesOverFactorial[k] * std::pow(above, k));
  return f;
}

// binomial(p, k) lambda^(p - k): the series of (lambda + N)^p.
std::vector<Complex> PowerSeries(Complex lambda, Complex p, int terms) {
  std::vector<Complex> c(terms);
  Complex binomial = 1;
  for (int k = 0; k < terms; ++k) {
    c[k] = binomial * std::pow(lambda, p - double(k));
    binomial *= (p - double(k)) / double(k + 1);
  }
  return c;
}

// log(lambda), then (-1)^(k+1) / (k lambda^k).
std::vector<Complex> LogSeries(Complex lambda, int terms) {
  std::vector<Complex> c(terms);
  c[0] = std::log(lambda);
  for (int k = 1; k < terms; ++k) c[k] = (k % 2 ? 1.0 : -1.0) / (double(k) * std::pow(lambda, k));
  return c;
}

// Relative to y; absolute where y is zero (the logarithm of 1).
double RelativeDistance(const CMatrix& x, const CMatrix& y) {
  const double size = test::Norm(y);
  return test::Norm(test::Subtract(x, y)) / (size > 0 ? size : 1.0);
}

CMatrix Sqrt(CMatrix t, bool* exists = nullptr) {
  const bool ok = TriangularSqrt(t.re.data(), t.im.data(), t.re.rows);
  if (exists) *exists = ok;
  return t;
}

CMatrix Log(CMatrix t, bool* exists = nullptr) {
  std::vector<double> scratch(6 * t.re.rows);
  const bool ok = TriangularLog(t.re.data(), t.im.data(), t.re.rows, scratch.data());
  if (exists) *exists = ok;
  return t;
}

// T^p through TriangularPower, the diagonal given as std::pow gives it.
CMatrix Power(const CMatrix& t, Complex p, bool* exists = nullptr) {
  const int n = t.re.rows;
  const size_t nn = size_t(n) * n;
  std::vector<double> buffer(2 * nn), f(2 * nn), scratch(4 * nn + 4 * n);
  std::copy(t.re.a.begin(), t.re.a.end(), buffer.begin());
  std::copy(t.im.a.begin(), t.im.a.end(), buffer.begin() + nn);
  for (int k = 0; k < n; ++k) {
    const Complex d = std::pow(At(t, k, k), p);
    f[size_t(k) * n + k] = d.real();
    f[nn + size_t(k) * n + k] = d.imag();
  }
  const bool ok = TriangularPower(buffer.data(), n, p.real(), p.imag(), f.data(), scratch.data());
  if (exists) *exists = ok;
  CMatrix r(n, n);
  std::copy(f.begin(), f.begin() + nn, r.re.a.begin());
  std::copy(f.begin() + nn, f.end(), r.im.a.begin());
  return r;
}

// A non-normal upper-triangular matrix: the given diagonal, random
// elements of size `scale` above it.
CMatrix Upper(const std::vector<Complex>& diagonal, double scale, uint64_t seed) {
  const int n = int(diagonal.size());
  CMatrix t = test::RandomComplexMatrix(n, n, seed);
  for (int i = 0; i < n; ++i) {
    for (int j = 0; j < n; ++j) {
      if (j < i) Set(t, i, j, 0);
      else if (j == i) Set(t, i, j, diagonal[i]);
      else Set(t, i, j, scale * At(t, i, j));
    }
  }
  return t;
}

CMatrix ComplexExpm(const CMatrix& l) {
  const int n = l.re.rows;
  const size_t nn = size_t(n) * n;
  std::vector<double> a(2 * nn), e(2 * nn), scratch(2 * n + 4 * nn);
  std::copy(l.re.a.begin(), l.re.a.end(), a.begin());
  std::copy(l.im.a.begin(), l.im.a.end(), a.begin() + nn);
  ExpmComplex(a.data(), n, e.data(), scratch.data());
  CMatrix r(n, n);
  std::copy(e.begin(), e.begin() + nn, r.re.a.begin());
  std::copy(e.begin() + nn, e.end(), r.im.a.begin());
  return r;
}

const Complex kLambdas[] = {1.0, 4.0, -1.0, Complex(0, 1), Complex(-2, -3), 1e-3, 1e3};

TEST(PrincipalSqrt, TakesTheRootWithANonNegativeRealPart) {
  struct Case {
    double a, b, re, im;
  };
  for (const Case& c : {Case{4, 0, 2, 0}, Case{-4, 0, 0, 2}, Case{3, 4, 2, 1}, Case{-3, -4, 1, -2},
                        Case{0, 2, 1, 1}, Case{0, 0, 0, 0}, Case{1e300, 1e300, 1.0987e150, 4.5509e149}}) {
    double re = 0, im = 0;
    PrincipalSqrt(c.a, c.b, &re, &im);
    EXPECT_NEAR(re, c.re, 1e-4 * std::fabs(c.re) + 1e-15) << c.a << " " << c.b;
    EXPECT_NEAR(im, c.im, 1e-4 * std::fabs(c.im) + 1e-15) << c.a << " " << c.b;
  }
}

TEST(ParlettSeparates, OnlyCoupledCloseEigenvaluesAreRefused) {
  struct Case {
    std::vector<double> t;  // real 3-by-3, row by row
    bool separates;
  };
  const Case cases[] = {
      {{1, 1, 0, 0, 2, 1, 0, 0, 3}, true},
      {{1, 1, 0, 0, 1, 0, 0, 0, 3}, false},      // a Jordan block
      {{1, 0, 0, 0, 1, 0, 0, 0, 1}, true},       // equal but uncoupled
      {{1, 1, 0, 0, 2, 1, 0, 0, 1}, false},      // 1 and 1 coupled through 2
      {{1, 0, 0, 0, 2, 1, 0, 0, 1}, true},       // that chain broken
      {{1, 1, 0, 0, 1.05, 0, 0, 0, 3}, false},   // close
      {{1, 1, 0, 0, 1.2, 0, 0, 0, 3}, true},
      {{1e-10, 1, 0, 0, 2e-10, 0, 0, 0, 3}, true},  // apart relative to their size
      {{0, 1, 0, 0, 0, 0, 0, 0, 3}, false},      // nilpotent
      {{0, 1, 0, 0, 5, 0, 0, 0, 0}, true},       // zero coupled to non-zero
  };
  for (const Case& c : cases) {
    std::vector<double> im(9, 0.0);
    std::vector<uint8_t> scratch(9);
    EXPECT_EQ(ParlettSeparates(c.t.data(), im.data(), 3, scratch.data()), c.separates)
        << c.t[0] << " " << c.t[4] << " " << c.t[8];
  }
}

TEST(TriangularSqrt, JordanBlocksGiveTheBinomialSeries) {
  for (const Complex lambda : kLambdas) {
    for (int n = 1; n <= 5; ++n) {
      const CMatrix t = Jordan(n, lambda, std::abs(lambda));
      bool exists = false;
      const CMatrix r = Sqrt(t, &exists);
      ASSERT_TRUE(exists);
      EXPECT_LT(RelativeDistance(r, OfJordan(n, PowerSeries(lambda, 0.5, n), std::abs(lambda))), 1e-14)
          << lambda << " n=" << n;
      EXPECT_LT(RelativeDistance(test::Multiply(r, r), t), 1e-14) << lambda << " n=" << n;
      EXPECT_LT(TriangularSqrtResidual(t.re.a.data(), t.im.a.data(), r.re.a.data(), r.im.a.data(), n),
                1e-14);
      // The principal branch: no eigenvalue of the root in the left half-plane.
      for (int k = 0; k < n; ++k) EXPECT_GE(r.re(k, k), 0.0);
    }
  }
}

TEST(TriangularSqrt, AgreesWithTheParlettRecurrenceWhereThatIsSound) {
  const std::vector<Complex> diagonal = {1.0, 4.0, Complex(2, 3), 9.0, Complex(-1, 0.5), 0.25};
  const CMatrix t = Upper(diagonal, 2.0, 11);
  const int n = int(diagonal.size());
  std::vector<uint8_t> coupled(n * n);
  ASSERT_TRUE(ParlettSeparates(t.re.a.data(), t.im.a.data(), n, coupled.data()));
  CMatrix f(n, n), scratchT = t;
  for (int k = 0; k < n; ++k) Set(f, k, k, std::sqrt(diagonal[k]));
  const CMatrix identity(test::Identity(n), test::Matrix(n, n));
  TriangularMatrixFunction(scratchT.re.data(), scratchT.im.data(), identity.re.a.data(),
                           identity.im.a.data(), n, f.re.data(), f.im.data(), nullptr, nullptr);
  const CMatrix r = Sqrt(t);
  EXPECT_LT(RelativeDistance(r, f), 1e-13);
  EXPECT_LT(RelativeDistance(test::Multiply(r, r), t), 1e-14);
}

TEST(TriangularSqrt, CloseAndRepeatedEigenvaluesWithLargeCoupling) {
  const std::vector<Complex> diagonal = {2.0, 2.0, 2.0 + 1e-9, Complex(2, 1e-12), 3.0, 2.0};
  const CMatrix t = Upper(diagonal, 100.0, 5);
  const CMatrix r = Sqrt(t);
  // Backward stable: the residual is rounding in the products of R.
  const double normR = test::Norm(r);
  EXPECT_LT(test::Norm(test::Subtract(test::Multiply(r, r), t)) / (normR * normR), 1e-15);
}

TEST(TriangularSqrt, ANilpotentPartAtZeroHasNoRoot) {
  bool exists = true;
  Sqrt(Jordan(2, 0.0), &exists);
  EXPECT_FALSE(exists);
  Sqrt(Jordan(3, 0.0, 0.5), &exists);
  EXPECT_FALSE(exists);
  // Zeros that nothing couples: the root has zeros between them.
  CMatrix t(3, 3);
  Set(t, 2, 2, 4.0);
  Set(t, 0, 2, 1.0);
  const CMatrix r = Sqrt(t, &exists);
  EXPECT_TRUE(exists);
  EXPECT_EQ(At(r, 0, 1), 0.0);
  EXPECT_EQ(At(r, 0, 2), 0.5);
  EXPECT_EQ(At(r, 2, 2), 2.0);
}

TEST(TriangularLog, JordanBlocksGiveTheLogarithmSeries) {
  for (const Complex lambda : kLambdas) {
    for (int n = 1; n <= 5; ++n) {
      const CMatrix t = Jordan(n, lambda, std::abs(lambda));
      bool exists = false;
      const CMatrix l = Log(t, &exists);
      ASSERT_TRUE(exists);
      EXPECT_LT(RelativeDistance(l, OfJordan(n, LogSeries(lambda, n), std::abs(lambda))), 1e-13)
          << lambda << " n=" << n;
      // The diagonal is the logarithm of T's own, exactly.
      for (int k = 0; k < n; ++k) EXPECT_EQ(At(l, k, k), std::log(lambda)) << lambda;
    }
  }
}

TEST(TriangularLog, ExponentialGivesTheMatrixBack) {
  struct Case {
    std::vector<Complex> diagonal;
    double scale;  // of the elements above the diagonal
  };
  const Case cases[] = {
      {{1.0, 4.0, Complex(2, 3), 9.0, Complex(-1, 0.5)}, 1.0},  // well apart
      {{2.0, 2.0, 2.0, 2.0}, 1.0},                              // one eigenvalue
      {{1.0, 1.0 + 1e-9, Complex(1, 1e-9), 5.0}, 10.0},         // close ones
      {{Complex(-3, 0), Complex(-3, 0), 0.5}, 30.0},            // far from I
  };
  int seed = 1;
  for (const Case& c : cases) {
    const CMatrix t = Upper(c.diagonal, c.scale, seed++);
    const int n = t.re.rows;
    bool exists = false;
    const CMatrix l = Log(t, &exists);
    ASSERT_TRUE(exists);
    EXPECT_LT(RelativeDistance(ComplexExpm(l), t), 1e-12) << c.scale << " " << c.diagonal[0];
    std::vector<double> scratch(8 * size_t(n) * n + 2 * n);
    EXPECT_LT(TriangularLogResidual(t.re.a.data(), t.im.a.data(), l.re.a.data(), l.im.a.data(), n,
                                    scratch.data()),
              1e-12);
  }
}

TEST(TriangularLog, LargeCouplingTakesManyRoots) {
  for (const double above : {1e3, 1e6}) {
    const Complex lambda(-3, 0);
    const CMatrix l = Log(Jordan(4, lambda, above));
    EXPECT_LT(RelativeDistance(l, OfJordan(4, LogSeries(lambda, 4), above)), 1e-13) << above;
  }
}

TEST(TriangularLog, RefusesSingularAndNonFiniteMatrices) {
  for (const Complex d : {Complex(0, 0), Complex(kInf, 0), Complex(kNaN, 0), Complex(1, kNaN)}) {
    CMatrix t = Jordan(2, 1.0);
    Set(t, 1, 1, d);
    bool exists = true;
    Log(t, &exists);
    EXPECT_FALSE(exists) << d;
  }
  CMatrix t = Jordan(2, 1.0);
  Set(t, 0, 1, kInf);
  bool exists = true;
  Log(t, &exists);
  EXPECT_FALSE(exists);
}

TEST(TriangularPower, JordanBlocksGiveTheBinomialSeries) {
  for (const Complex lambda : kLambdas) {
    for (const Complex p : {Complex(0.3), Complex(-0.5), Complex(2.5), Complex(1, 1)}) {
      const int n = 4;
      bool exists = false;
      const CMatrix f = Power(Jordan(n, lambda, std::abs(lambda)), p, &exists);
      ASSERT_TRUE(exists);
      EXPECT_LT(RelativeDistance(f, OfJordan(n, PowerSeries(lambda, p, n), std::abs(lambda))), 1e-12)
          << lambda << " ^ " << p;
    }
  }
}

TEST(TriangularPower, IntegerPowersAgreeWithProducts) {
  const CMatrix t = Upper({2.0, 2.0, Complex(2, 1e-8), 0.5, 2.0}, 3.0, 21);
  bool exists = false;
  const CMatrix cube = Power(t, 3.0, &exists);
  ASSERT_TRUE(exists);
  EXPECT_LT(RelativeDistance(cube, test::Multiply(t, test::Multiply(t, t))), 1e-12);
  const CMatrix inverse = Power(t, -1.0);
  const CMatrix identity(test::Identity(5), test::Matrix(5, 5));
  EXPECT_LT(RelativeDistance(test::Multiply(inverse, t), identity), 1e-12);
  // The diagonal given is kept as it is.
  for (int k = 0; k < 5; ++k) EXPECT_EQ(At(cube, k, k), std::pow(At(t, k, k), Complex(3.0)));
}

TEST(TriangularPower, ASingularMatrixHasNoLogarithmToGoThrough) {
  bool exists = true;
  Power(Jordan(2, 0.0), 0.5, &exists);
  EXPECT_FALSE(exists);
}

TEST(TriangularResiduals, MeasureAWrongAnswerAndClamp) {
  // The identity is no root of the Jordan block of 1: |R R - T| = 1 in
  // column 2, whose sum of |T| is 2.
  const CMatrix t = Jordan(2, 1.0);
  const CMatrix identity(test::Identity(2), test::Matrix(2, 2));
  EXPECT_DOUBLE_EQ(TriangularSqrtResidual(t.re.a.data(), t.im.a.data(), identity.re.a.data(),
                                          identity.im.a.data(), 2),
                   0.5);
  // An exact root: the floor 2^-52; far off: the ceiling 1.
  const CMatrix diagonal(test::Identity(2), test::Matrix(2, 2));
  EXPECT_EQ(TriangularSqrtResidual(diagonal.re.a.data(), diagonal.im.a.data(),
                                   diagonal.re.a.data(), diagonal.im.a.data(), 2),
            std::ldexp(1.0, -52));
  CMatrix far = identity;
  Set(far, 0, 1, 100.0);
  EXPECT_EQ(TriangularSqrtResidual(t.re.a.data(), t.im.a.data(), far.re.a.data(),
                                   far.im.a.data(), 2),
            1.0);
  std::vector<double> scratch(8 * 4 + 4);
  const CMatrix zero(2, 2);
  EXPECT_DOUBLE_EQ(TriangularLogResidual(t.re.a.data(), t.im.a.data(), zero.re.a.data(),
                                         zero.im.a.data(), 2, scratch.data()),
                   0.5);
}

}  // namespace
}  // namespace oxe
