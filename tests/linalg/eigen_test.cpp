// Eigenvalues of general real matrices (elementary Hessenberg reduction and
// double-shift QR) and of symmetric matrices (cyclic Jacobi).
#include "linalg/eigen.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <numbers>
#include <vector>

#include "linalg/schur.h"
#include "matrix_support.h"
#include "support/special_values.h"

namespace oxe {
namespace {

using test::Eigenvalue;
using test::kEps;
using test::Matrix;

using test::kNaN;
using test::kInf;

// Entry i of wr and wi together form one eigenvalue. The order is kept as the solver wrote it,
// because several tests check positions.
struct Spectrum {
  bool ok = false;
  std::vector<double> wr;
  std::vector<double> wi;
};

// The matrix is taken by value, so the caller's copy survives whatever the solver does to its
// buffer and can be used for later checks.
Spectrum Eigenvalues(Matrix a) {
  const int n = a.rows;
  Spectrum s;
  s.wr.assign(n, 0.0);
  s.wi.assign(n, 0.0);
  std::vector<int32_t> scratch(n);
  s.ok = EigenvaluesReal(a.data(), n, scratch.data(), s.wr.data(), s.wi.data());
  return s;
}

// The eigenvalues read off a real Schur form: an independent algorithm
// (orthogonal Hessenberg reduction, other sweeps) to compare against.
std::vector<Eigenvalue> SchurEigenvalues(Matrix a) {
  const int n = a.rows;
  std::vector<double> scratch(n);
  // EXPECT is used because the fatal ASSERT macros need a function returning void.
  EXPECT_TRUE(RealSchur(a.data(), n, nullptr, nullptr, scratch.data()));
  std::vector<Eigenvalue> out;
  for (int j = 0; j < n; ++j) {
    // A nonzero element below the diagonal marks a 2x2 block, which is read as a conjugate pair.
    // The bound on j keeps the last row from looking past the matrix.
    if (j + 1 < n && a(j + 1, j) != 0.0) {
      const double re = (a(j, j) + a(j + 1, j + 1)) / 2;
      const double p = (a(j, j) - a(j + 1, j + 1)) / 2;
      // The block's eigenvalues are re +- sqrt(p^2 + bc), where bc is the product of its
      // off-diagonal elements. For a complex pair the radicand is negative, hence the sign change.
      // With [0 -1; 1 0], p = 0 and bc = -1, so im = 1. A block with two distinct real eigenvalues
      // would give NaN here.
      const double im = std::sqrt(-(p * p + a(j, j + 1) * a(j + 1, j)));
      out.emplace_back(re, im);
      out.emplace_back(re, -im);
      // Together with the loop's own increment this steps past both rows of the block.
      ++j;
    } else {
      out.emplace_back(a(j, j), 0.0);
    }
  }
  return out;
}

// Complex eigenvalues come in adjacent conjugate pairs, the positive
// imaginary part first.
void ExpectPairsPositiveFirst(const Spectrum& s) {
  for (size_t i = 0; i < s.wr.size(); ++i) {
    // This also skips -0.0, so a double root reported with signed zeros counts as two real
    // eigenvalues.
    if (s.wi[i] == 0.0) continue;
    ASSERT_GT(s.wi[i], 0.0) << i;
    // The assertion must be fatal, since the next checks read entry i + 1.
    ASSERT_LT(i + 1, s.wr.size());
    EXPECT_EQ(s.wr[i + 1], s.wr[i]);
    EXPECT_EQ(s.wi[i + 1], -s.wi[i]);
    // Skip the conjugate; its negative imaginary part would fail the check for the start of a
    // pair.
    ++i;
  }
}

TEST(EigenvaluesReal, RandomMatricesAgreeWithTheSchurForm) {
  std::vector<int> sizes;
  for (int n = 1; n <= 60; ++n) sizes.push_back(n);
  sizes.push_back(200);
  for (int n : sizes) {
    SCOPED_TRACE(n);
    const Matrix a = test::RandomMatrix(n, n, 2000 + n);
    const Spectrum s = Eigenvalues(a);
    ASSERT_TRUE(s.ok);
    ExpectPairsPositiveFirst(s);
    double trace = 0.0, sum = 0.0, sumImag = 0.0;
    for (int i = 0; i < n; ++i) {
      trace += a(i, i);
      sum += s.wr[i];
      sumImag += s.wi[i];
    }
    // The eigenvalues of a matrix sum to its trace, which gives a check that does not depend on
    // the Schur code.
    EXPECT_NEAR(sum, trace, 10 * n * kEps * test::Norm(a));
    // Exact zero is expected because the two halves of a pair are adjacent: each im is added to a
    // zero sum and cancelled at once by -im.
    EXPECT_EQ(sumImag, 0.0);
    // This bound is much looser than the trace bound, since single eigenvalues of a nonsymmetric
    // matrix can be far more sensitive to rounding than their sum.
    EXPECT_LT(test::SpectrumDistance(SchurEigenvalues(a), test::Pairs(s.wr, s.wi)),
              1e-9 * test::Norm(a));
  }
}

// The matrix a is stored row by row and must hold n * n values.
struct KnownSpectrum {
  const char* name;
  int n;
  std::vector<double> a;
  std::vector<Eigenvalue> expected;
};

// Companion matrix (first row -c[1..n] / c[0]) of a monic polynomial.
std::vector<double> Companion(const std::vector<double>& c) {
  // Coefficients run from the highest power down, so n + 1 of them give an n by n matrix whose
  // eigenvalues are the roots. For {1, -2, 1, -2} the first row is 2, -1, 2, with ones below the
  // diagonal. c[0] must not be zero.
  const int n = static_cast<int>(c.size()) - 1;
  std::vector<double> a(n * n, 0.0);
  for (int j = 0; j < n; ++j) a[j] = -c[j + 1] / c[0];
  for (int i = 1; i < n; ++i) a[i * n + i - 1] = 1.0;
  return a;
}

TEST(EigenvaluesReal, KnownSpectra) {
  const KnownSpectrum cases[] = {
      {"diagonal", 3, {4, 0, 0, 0, -1, 0, 0, 0, 2.5}, {{4, 0}, {-1, 0}, {2.5, 0}}},
      {"upper triangular", 3, {1, 5, -7, 0, 2, 3, 0, 0, 3}, {{1, 0}, {2, 0}, {3, 0}}},
      {"lower triangular", 3, {1, 0, 0, 8, -2, 0, 4, 9, 6}, {{1, 0}, {-2, 0}, {6, 0}}},
      // (x-1)(x-2)(x-3)(x-4)
      {"companion of real roots", 4, Companion({1, -10, 35, -50, 24}),
       {{1, 0}, {2, 0}, {3, 0}, {4, 0}}},
      // (x^2 + 1)(x - 2) = x^3 - 2x^2 + x - 2
      {"companion with a pair", 3, Companion({1, -2, 1, -2}), {{2, 0}, {0, 1}, {0, -1}}},
      // (x^2 - 2x + 5)(x^2 + 4)(x + 1): roots 1 +- 2i, +-2i, -1
      {"companion of two pairs", 5, Companion({1, -1, 7, 1, 12, 20}),
       {{1, 2}, {1, -2}, {0, 2}, {0, -2}, {-1, 0}}},
      // The cyclic shift stalls the plain double shift: the exceptional
      // shifts must break the cycle. Eigenvalues are the fourth roots of 1.
      {"cyclic permutation", 4, {0, 0, 0, 1, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0},
       {{1, 0}, {-1, 0}, {0, 1}, {0, -1}}},
  };
  for (const KnownSpectrum& c : cases) {
    SCOPED_TRACE(c.name);
    Matrix a(c.n, c.n);
    a.a = c.a;
    const Spectrum s = Eigenvalues(a);
    ASSERT_TRUE(s.ok);
    EXPECT_LT(test::SpectrumDistance(c.expected, test::Pairs(s.wr, s.wi)), 1e-12);
    ExpectPairsPositiveFirst(s);
  }
}

TEST(EigenvaluesReal, RotationGivesThePairPositiveFirst) {
  Matrix a(2, 2);
  // A quarter turn has the eigenvalues i and -i, and its entries are simple enough to demand exact
  // results.
  a(0, 1) = -1.0;
  a(1, 0) = 1.0;
  const Spectrum s = Eigenvalues(a);
  ASSERT_TRUE(s.ok);
  EXPECT_EQ(s.wr, (std::vector<double>{0.0, 0.0}));
  EXPECT_EQ(s.wi, (std::vector<double>{1.0, -1.0}));
}

TEST(EigenvaluesReal, ADoubleRootOfABlockIsReportedAsAPairWithSignedZeros) {
  // [1 1; -1 3]: p = -1, w = -1, q = p^2 + w = 0 exactly.
  Matrix a(2, 2);
  a.a = {1.0, 1.0, -1.0, 3.0};
  const Spectrum s = Eigenvalues(a);
  ASSERT_TRUE(s.ok);
  EXPECT_EQ(s.wr, (std::vector<double>{2.0, 2.0}));
  EXPECT_EQ(s.wi[0], 0.0);
  // 0.0 and -0.0 compare equal, so only the sign bit can tell the first of the pair from the
  // second.
  EXPECT_FALSE(std::signbit(s.wi[0]));
  EXPECT_EQ(s.wi[1], 0.0);
  EXPECT_TRUE(std::signbit(s.wi[1]));
}

TEST(EigenvaluesReal, EigenvaluesSitWhereTheyDeflate) {
  // Each eigenvalue of a diagonal matrix deflates at its own row, so the
  // diagonal order comes out unsorted.
  Matrix d(4, 4);
  const double diag[] = {3.0, -7.0, 0.5, 2.0};
  for (int i = 0; i < 4; ++i) d(i, i) = diag[i];
  const Spectrum s = Eigenvalues(d);
  ASSERT_TRUE(s.ok);
  // The comparison is by position, not by distance between spectra, so a solver that sorted its
  // output would fail.
  EXPECT_EQ(s.wr, std::vector<double>(std::begin(diag), std::end(diag)));
  EXPECT_EQ(s.wi, std::vector<double>(4, 0.0));
}

TEST(EigenvaluesReal, EmptyZeroAndOneByOne) {
  // The value 5.0 is a marker: with n = 0 the call must succeed with a null matrix and leave both
  // outputs alone.
  double wr = 5.0, wi = 5.0;
  int32_t scratch = 0;
  EXPECT_TRUE(EigenvaluesReal(nullptr, 0, &scratch, &wr, &wi));
  EXPECT_EQ(wr, 5.0);
  EXPECT_EQ(wi, 5.0);

  // With all entries zero, a tolerance scaled by their size is zero as well; the solver must still
  // finish and return exact zeros.
  const Spectrum zero = Eigenvalues(Matrix(5, 5));
  EXPECT_TRUE(zero.ok);
  EXPECT_EQ(zero.wr, std::vector<double>(5, 0.0));
  EXPECT_EQ(zero.wi, std::vector<double>(5, 0.0));

  Matrix one(1, 1);
  one(0, 0) = -2.5;
  const Spectrum single = Eigenvalues(one);
  EXPECT_TRUE(single.ok);
  EXPECT_EQ(single.wr[0], -2.5);
  EXPECT_EQ(single.wi[0], 0.0);
}

TEST(EigenvaluesReal, TridiagonalSecondDifferenceMatrix) {
  const int n = 30;
  Matrix a(n, n);
  for (int i = 0; i < n; ++i) {
    a(i, i) = 2.0;
    if (i > 0) a(i, i - 1) = a(i - 1, i) = -1.0;
  }
  std::vector<Eigenvalue> expected;
  // The eigenvalues are known in closed form, 2 - 2 cos(k pi / (n + 1)), all between 0 and 4. For
  // n = 1 this gives 2 - 2 cos(pi / 2) = 2, the single diagonal entry.
  for (int k = 1; k <= n; ++k) expected.emplace_back(2 - 2 * std::cos(k * std::numbers::pi / (n + 1)), 0);
  const Spectrum s = Eigenvalues(a);
  ASSERT_TRUE(s.ok);
  EXPECT_LT(test::SpectrumDistance(expected, test::Pairs(s.wr, s.wi)), 1e-13);
}

TEST(EigenvaluesReal, NaNAndInfinityEndWithinTheBudget) {
  for (double bad : {kNaN, kInf, -kInf}) {
    for (int n : {2, 3, 8, 20, 60}) {
      SCOPED_TRACE(::testing::Message() << bad << " n=" << n);
      Matrix a = test::RandomMatrix(n, n, 77);
      // For each of these sizes the position lies below the diagonal, for example (1, 0) for n = 2
      // and (4, 2) for n = 8, so the bad value cannot be passed over as an uncoupled upper
      // element.
      a(n / 2, (n - 1) / 3) = bad;
      const Spectrum s = Eigenvalues(a);
      // Either the budget runs out or the bad value shows in the result.
      bool anyNonFinite = false;
      for (int i = 0; i < n; ++i) {
        anyNonFinite = anyNonFinite || !std::isfinite(s.wr[i]) || !std::isfinite(s.wi[i]);
      }
      EXPECT_TRUE(!s.ok || anyNonFinite);
    }
  }
}

TEST(EigenvaluesReal, NaNOutsideTheIteratedPartDoesNotStopIt) {
  Matrix a(5, 5);
  for (int i = 0; i < 5; ++i) {
    // The matrix is upper triangular with 1 to 5 on its diagonal, so the eigenvalues can be read
    // off without iterating.
    for (int j = i; j < 5; ++j) a(i, j) = i == j ? i + 1.0 : 0.5;
  }
  // The corner element only couples the first and last rows; it has no part in the eigenvalues of
  // a triangular matrix.
  a(0, 4) = std::numeric_limits<double>::quiet_NaN();
  const Spectrum s = Eigenvalues(a);
  EXPECT_TRUE(s.ok);
  EXPECT_EQ(s.wr, (std::vector<double>{1, 2, 3, 4, 5}));
}

TEST(ElementaryHessenberg, KeepsTheSpectrumWithBoundedMultipliers) {
  for (int n : {3, 7, 25}) {
    SCOPED_TRACE(n);
    const Matrix a = test::RandomMatrix(n, n, 4000 + n);
    Matrix h = a;
    std::vector<int32_t> perm(n, -1);
    ElementaryHessenberg(h.data(), n, perm.data());
    // Only entries 1 to n - 2 name a pivot row, one for each elimination step; n = 3 has the
    // single step m = 1.
    for (int m = 1; m + 1 < n; ++m) {
      EXPECT_GE(perm[m], m);
      EXPECT_LT(perm[m], n);
    }
    // Pivoting on the largest element keeps every multiplier within 1.
    for (int i = 2; i < n; ++i) {
      // The condition j + 1 < i selects what lies below the subdiagonal, where the multipliers are
      // stored in place of the eliminated zeros.
      for (int j = 0; j + 1 < i; ++j) EXPECT_LE(std::fabs(h(i, j)), 1.0);
    }
    // The Hessenberg part alone carries the spectrum.
    Matrix part = h;
    for (int i = 2; i < n; ++i) {
      // Clearing the stored multipliers leaves a true Hessenberg matrix similar to a.
      for (int j = 0; j + 1 < i; ++j) part(i, j) = 0.0;
    }
    std::vector<double> wr(n), wi(n);
    ASSERT_TRUE(HessenbergEigenvalues(part.data(), n, kEps, wr.data(), wi.data()));
    EXPECT_LT(test::SpectrumDistance(SchurEigenvalues(a), test::Pairs(wr, wi)), 1e-10);
  }
}

// Elimination in its plainest order, one multiplier at a time: a row
// operation, then a column operation. The kernel reorders the work to run
// along rows and must give the same bits.
void PlainElementaryHessenberg(Matrix& a, std::vector<int32_t>& perm) {
  const int n = a.rows;
  // Step m clears column m - 1 below row m. The last step is m = n - 2, after which nothing is
  // left below the subdiagonal.
  for (int m = 1; m + 1 < n; ++m) {
    double x = 0.0;
    int pivot = m;
    for (int j = m; j < n; ++j) {
      // The strict comparison keeps the first of equal candidates and passes over NaN. In a column
      // of zeros x stays 0 and pivot stays m. The kernel must choose alike, or the permutations
      // differ.
      if (std::fabs(a(j, m - 1)) > std::fabs(x)) {
        x = a(j, m - 1);
        pivot = j;
      }
    }
    perm[m] = pivot;
    if (pivot != m) {
      // The row swap starts at column m - 1 because the columns to its left hold multipliers of
      // earlier steps, which stay where they were stored. The column swap covers all rows and
      // completes the similarity.
      for (int j = m - 1; j < n; ++j) std::swap(a(pivot, j), a(m, j));
      for (int j = 0; j < n; ++j) std::swap(a(j, pivot), a(j, m));
    }
    // Nothing needs eliminating in this column, and going on would divide by zero.
    if (x == 0.0) continue;
    for (int i = m + 1; i < n; ++i) {
      double y = a(i, m - 1);
      // The test comes before the division, so a multiplier that only underflows to zero still
      // goes through both updates. This matters for bits: a zero times infinity gives NaN.
      if (y == 0.0) continue;
      y /= x;
      a(i, m - 1) = y;
      // Row i loses y times row m, then column m gains y times column i. The second update is the
      // inverse applied from the right, which preserves the eigenvalues. The row update starts at
      // m because column m - 1 now holds the multiplier.
      for (int j = m; j < n; ++j) a(i, j) -= y * a(m, j);
      for (int j = 0; j < n; ++j) a(j, m) += y * a(j, i);
    }
  }
}

bool SameBits(const std::vector<double>& x, const std::vector<double>& y) {
  if (x.size() != y.size()) return false;
  for (size_t i = 0; i < x.size(); ++i) {
    if (std::isnan(x[i]) && std::isnan(y[i])) continue;
    if (std::memcmp(&x[i], &y[i], sizeof(double)) != 0) return false;
  }
  return true;
}

TEST(ElementaryHessenberg, MatchesThePlainEliminationOrderBitForBit) {
  struct Case {
    const char* name;
    Matrix a;
  };
  std::vector<Case> cases;
  for (int n : {3, 4, 9, 60, 300}) {  // 300: the multipliers span two chunks
    cases.push_back({"random", test::RandomMatrix(n, n, 4400 + n)});
  }
  Matrix sparse = test::RandomMatrix(40, 40, 45);
  for (size_t i = 0; i < sparse.a.size(); ++i) {
    // One element in three is kept, 534 of the 1600.
    if (i % 3 != 0) sparse.a[i] = 0.0;  // many skipped multipliers
  }
  cases.push_back({"sparse", sparse});
  Matrix signedZeros = test::RandomMatrix(12, 12, 46);
  // A skipped update and an update by zero can leave different signs on a zero, which SameBits
  // detects.
  for (int i = 0; i < 12; ++i) signedZeros(i, 2) = -0.0;
  cases.push_back({"signed zeros", signedZeros});
  Matrix underflow = test::RandomMatrix(10, 10, 47);
  underflow(5, 0) = 1e300;  // the pivot
  // 1e-300 / 1e300 would be 1e-600, far below the smallest double, so y becomes zero after having
  // passed the y == 0.0 test.
  underflow(7, 0) = 1e-300;  // its multiplier underflows to zero
  cases.push_back({"underflowing multiplier", underflow});
  for (double bad : {std::numeric_limits<double>::quiet_NaN(), kInf}) {
    Matrix m = test::RandomMatrix(8, 8, 48);
    m(6, 3) = bad;
    cases.push_back({"non-finite", m});
  }
  for (Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.name << " " << c.a.rows);
    const int n = c.a.rows;
    Matrix plain = c.a;
    // Both arrays start at -1, so the comparison also covers the entries that the plain version
    // leaves unwritten, the first and the last.
    std::vector<int32_t> perm(n, -1), plainPerm(n, -1);
    PlainElementaryHessenberg(plain, plainPerm);
    ElementaryHessenberg(c.a.data(), n, perm.data());
    EXPECT_TRUE(SameBits(c.a.a, plain.a));
    EXPECT_EQ(perm, plainPerm);
  }
}

TEST(HessenbergEigenvalues, IgnoresWhatLiesBelowTheSubdiagonal) {
  Matrix h(3, 3);
  h.a = {2, 1, 0, 0, 3, 1, 0, 0, 5};
  Matrix noisy = h;
  // Were this read as a matrix element, the eigenvalues would solve (x - 2)(x - 3)(x - 5) = 1e6
  // and have magnitudes near 100 instead of 2, 3 and 5.
  noisy(2, 0) = 1e6;  // multipliers of an elimination live here
  std::vector<double> wr(3), wi(3), wr2(3), wi2(3);
  ASSERT_TRUE(HessenbergEigenvalues(h.data(), 3, kEps, wr.data(), wi.data()));
  ASSERT_TRUE(HessenbergEigenvalues(noisy.data(), 3, kEps, wr2.data(), wi2.data()));
  EXPECT_EQ(wr, (std::vector<double>{2, 3, 5}));
  EXPECT_EQ(wr2, wr);
}

// Symmetric matrices by the cyclic Jacobi method.
Matrix RandomSymmetric(int n, uint64_t seed) {
  Matrix a = test::RandomMatrix(n, n, seed);
  for (int i = 0; i < n; ++i) {
    for (int j = 0; j < i; ++j) a(i, j) = a(j, i);
  }
  return a;
}

TEST(EigenSymmetricJacobi, EigenvectorsAreOrthogonalAndSatisfyAVEqualsVD) {
  std::vector<int> sizes;
  for (int n = 1; n <= 60; ++n) sizes.push_back(n);
  sizes.push_back(200);
  for (int n : sizes) {
    SCOPED_TRACE(n);
    const Matrix a = RandomSymmetric(n, 6000 + n);
    Matrix work = a;
    // The lower triangle is never read.
    for (int i = 0; i < n; ++i) {
      // NaN spreads through arithmetic, so a single read from this half would show up in d or v.
      for (int j = 0; j < i; ++j) work(i, j) = kNaN;
    }
    std::vector<double> d(n), scratch(2 * n);
    Matrix v(n, n);
    EigenSymmetricJacobi(work.data(), n, d.data(), v.data(), scratch.data());
    EXPECT_LT(test::OrthogonalityError(v), 10 * n * kEps);
    Matrix vd = v;
    for (int i = 0; i < n; ++i) {
      // Scaling column j by d[j] forms V D, so the norm below measures the residual of all
      // eigenpairs at once. It uses the intact a, not work.
      for (int j = 0; j < n; ++j) vd(i, j) *= d[j];
    }
    EXPECT_LT(test::Norm(test::Subtract(test::Multiply(a, v), vd)), 10 * n * kEps * test::Norm(a));
    // Without V the same eigenvalues come out.
    Matrix again = a;
    std::vector<double> d2(n);
    EigenSymmetricJacobi(again.data(), n, d2.data(), nullptr, scratch.data());
    // Exact equality means that accumulating V must not influence the rotations. This run also has
    // real values in the lower triangle and leftovers in scratch, and neither may change the
    // result.
    EXPECT_EQ(d2, d);
  }
}

TEST(EigenSymmetricJacobi, TridiagonalSecondDifferenceMatrix) {
  const int n = 40;
  Matrix a(n, n);
  for (int i = 0; i < n; ++i) {
    a(i, i) = 2.0;
    if (i > 0) a(i - 1, i) = -1.0;  // the upper triangle suffices
  }
  std::vector<double> d(n), scratch(2 * n);
  EigenSymmetricJacobi(a.data(), n, d.data(), nullptr, scratch.data());
  std::vector<Eigenvalue> expected, actual;
  for (int k = 1; k <= n; ++k) expected.emplace_back(2 - 2 * std::cos(k * std::numbers::pi / (n + 1)), 0);
  // The zero imaginary part lets real eigenvalues go through the same distance function as complex
  // ones.
  for (double x : d) actual.emplace_back(x, 0.0);
  EXPECT_LT(test::SpectrumDistance(expected, actual), 1e-13);
}

TEST(EigenSymmetricJacobi, ZeroDiagonalAndOneByOneMatrices) {
  // No off-diagonal mass: no rotation, V stays the identity, d the diagonal.
  Matrix a(3, 3);
  a(0, 0) = 3.0;
  a(2, 2) = -1.0;
  std::vector<double> d(3), scratch(6);
  // V is passed in without being set to the identity, so the routine has to initialise it itself.
  Matrix v(3, 3);
  EigenSymmetricJacobi(a.data(), 3, d.data(), v.data(), scratch.data());
  EXPECT_EQ(d, (std::vector<double>{3.0, 0.0, -1.0}));
  EXPECT_EQ(v.a, test::Identity(3).a);

  // The scratch array has 2 * n elements, two for n = 1. Starting v1 at 0 shows that the 1 is
  // written by the call.
  double one = 7.0, d1 = 0.0, v1 = 0.0, s1[2];
  EigenSymmetricJacobi(&one, 1, &d1, &v1, s1);
  EXPECT_EQ(d1, 7.0);
  EXPECT_EQ(v1, 1.0);

  double untouched = 4.0;
  // With n = 0 the null pointers must not be followed, and the marker in place of d must survive.
  EigenSymmetricJacobi(nullptr, 0, &untouched, nullptr, nullptr);
  EXPECT_EQ(untouched, 4.0);
}

// A NaN in the matrix, or an infinity off its diagonal, leaves every
// eigenvalue and eigenvector undefined; an infinity on the diagonal is an
// eigenvalue of its own, the others stay finite.
TEST(EigenSymmetricJacobi, NaNAndInfinityGiveUndefinedOrInfiniteEigenvalues) {
  for (double bad : {kNaN, kInf}) {
    for (bool diagonal : {false, true}) {
      Matrix a = RandomSymmetric(12, 91);
      if (diagonal) {
        a(4, 4) = bad;
      } else {
        // Both mirror elements are set, so the value is met whichever triangle is read.
        a(2, 9) = a(9, 2) = bad;
      }
      std::vector<double> d(12), scratch(24);
      Matrix v(12, 12);
      EigenSymmetricJacobi(a.data(), 12, d.data(), v.data(), scratch.data());
      int nans = 0, infinities = 0, finiteVectorEntries = 0;
      for (double x : d) {
        nans += std::isnan(x);
        infinities += std::isinf(x);
      }
      for (int i = 0; i < 12; ++i)
        for (int j = 0; j < 12; ++j) finiteVectorEntries += std::isfinite(v(i, j));
      SCOPED_TRACE(testing::Message() << "bad " << bad << (diagonal ? " on" : " off") << " the diagonal");
      // An infinite diagonal entry must give exactly one infinity and no NaN, which leaves the
      // other eleven eigenvalues finite.
      if (std::isinf(bad) && diagonal) {
        EXPECT_EQ(nans, 0);
        EXPECT_EQ(infinities, 1);
      } else {
        EXPECT_EQ(nans, 12);
        // None of the 144 entries of V may look like a usable number when the eigenvalues are
        // undefined.
        EXPECT_EQ(finiteVectorEntries, 0);
      }
    }
  }
  // Read through eig: no NaN is dropped on the way.
  Matrix b(2, 2);
  b(0, 0) = 1;
  b(1, 1) = 2;
  // The diagonal is finite, so a routine that ignored the NaN coupling would return the plausible
  // values 1 and 2.
  b(0, 1) = b(1, 0) = kNaN;
  double d[2], scratch[4];
  EigenSymmetricJacobi(b.data(), 2, d, nullptr, scratch);
  EXPECT_TRUE(std::isnan(d[0]) && std::isnan(d[1]));
}

}  // namespace
}  // namespace oxe
