// Singular value decompositions: reconstruction, orthogonality and order on
// fixed-seed random matrices of every shape, the complex forms against the
// real one, and termination on non-finite input.
#include "linalg/svd.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

#include "matrix_support.h"
#include "support/special_values.h"

namespace oxe {
namespace {

using test::CMatrix;
using test::kEps;
using test::Matrix;
using test::Shape;

using test::kNaN;
using test::kInf;

// Holds what one call of SvdReal gives for an m-by-n input. u has the shape of the input, not
// m-by-m, because SvdReal overwrites its input with it; w has n entries and v is n-by-n, so u
// diag(w) v^T conforms for tall and wide shapes alike.
struct RealSvd {
  Matrix u;
  std::vector<double> w;
  Matrix v;
  bool converged = false;
};

// Takes the matrix by value because SvdReal works in place: the buffer handed in as A comes back
// as U, and the caller keeps its own A to compare with. With withV false a null pointer goes in
// for V, and r.v stays as constructed, so it must not be read.
RealSvd Decompose(Matrix a, bool withV = true) {
  const int m = a.rows, n = a.cols;
  RealSvd r;
  // No singular value is negative, so an entry that SvdReal failed to write shows up as -1 and
  // fails the sign check.
  r.w.assign(n, -1.0);
  r.v = Matrix(n, n);
  std::vector<double> scratch(2 * n + 1);
  r.converged = SvdReal(a.data(), m, n, r.w.data(), withV ? r.v.data() : nullptr, scratch.data());
  r.u = a;
  return r;
}

Matrix Diagonal(const std::vector<double>& w) {
  Matrix d(int(w.size()), int(w.size()));
  for (size_t i = 0; i < w.size(); ++i) d(int(i), int(i)) = w[i];
  return d;
}

// A NaN fails here too, since EXPECT_GE is false for it. Equal neighbours pass, as does an empty
// vector.
void ExpectDescendingNonNegative(const std::vector<double>& w) {
  for (size_t i = 0; i < w.size(); ++i) {
    EXPECT_GE(w[i], 0.0) << i;
    if (i > 0) {
      EXPECT_GE(w[i - 1], w[i]) << i;
    }
  }
}

class SvdRealShapes : public ::testing::TestWithParam<Shape> {};

TEST_P(SvdRealShapes, ReconstructsWithOrthogonalFactors) {
  const Shape shape = GetParam();
  // The seed depends on the shape, so a failure can be repeated by itself: 12-by-5 uses 1000 + 372
  // + 5 = 1377.
  const Matrix a = test::RandomMatrix(shape.m, shape.n, 1000 + shape.m * 31 + shape.n);
  const RealSvd r = Decompose(a);
  EXPECT_TRUE(r.converged);
  ExpectDescendingNonNegative(r.w);
  // Rounding grows with the size of the elements and with the longer side, so the bound does too:
  // for 12-by-5 the residual may reach 20 * 12 * kEps times the norm of A.
  const double scale = test::Norm(a) * std::max(shape.m, shape.n) * kEps;
  const Matrix back = test::Multiply(test::Multiply(r.u, Diagonal(r.w)), test::Transpose(r.v));
  EXPECT_LT(test::Norm(test::Subtract(a, back)), 20 * scale);
  EXPECT_LT(test::OrthogonalityError(r.v), 20 * shape.n * kEps);
  // U^T U is the identity on the columns that carry a non-zero value; a
  // wide matrix has n - m zero values whose columns of U are zero.
  const int rank = std::min(shape.m, shape.n);
  const Matrix gram = test::Multiply(test::Transpose(r.u), r.u);
  for (int i = 0; i < rank; ++i) {
    for (int j = 0; j < rank; ++j) {
      EXPECT_NEAR(gram(i, j), i == j ? 1.0 : 0.0, 20 * shape.m * kEps) << i << "," << j;
    }
  }
  // Runs for wide shapes alone: 5-by-12 checks w[5] to w[11], while a tall or square matrix has
  // rank == n and no tail.
  for (int i = rank; i < shape.n; ++i) EXPECT_LT(r.w[i], 20 * scale);
}

TEST_P(SvdRealShapes, ValuesAloneMatchTheFullDecomposition) {
  const Shape shape = GetParam();
  const Matrix a = test::RandomMatrix(shape.m, shape.n, 77 + shape.m);
  const RealSvd full = Decompose(a);
  const RealSvd values = Decompose(a, false);
  // Leaving out V must not change the values beyond rounding. The tolerance is absolute, which
  // suits the small random matrices used here.
  for (int i = 0; i < shape.n; ++i) EXPECT_NEAR(values.w[i], full.w[i], 1e-13) << i;
}

INSTANTIATE_TEST_SUITE_P(Shapes, SvdRealShapes,
                         ::testing::Values(Shape{1, 1}, Shape{2, 2}, Shape{7, 7}, Shape{30, 30},
                                           Shape{12, 5}, Shape{40, 3}, Shape{5, 12},
                                           Shape{1, 6}, Shape{6, 1}));

TEST(SvdReal, DiagonalMatrixGivesSortedMagnitudes) {
  Matrix a(4, 4);
  a(0, 0) = 2;
  a(1, 1) = -7;
  a(2, 2) = 0.5;
  a(3, 3) = -3;
  const RealSvd r = Decompose(a);
  // Compared exactly, without a tolerance. The sign of -7 and -3 has to go into the factors, since
  // the values are magnitudes.
  EXPECT_EQ(r.w, (std::vector<double>{7, 3, 2, 0.5}));
}

// With all values tied at zero there is nothing to sort or rotate, so V must be the identity to
// the last bit. The input columns give U no direction, yet U must still come out orthogonal.
TEST(SvdReal, ZeroMatrixGivesZeroValuesUnitColumnsAndIdentityV) {
  const RealSvd r = Decompose(Matrix(3, 3));
  EXPECT_EQ(r.w, (std::vector<double>{0, 0, 0}));
  EXPECT_EQ(r.v.a, test::Identity(3).a);
  EXPECT_LT(test::OrthogonalityError(r.u), 1e-15);
}

TEST(SvdReal, RankDeficientMatrixHasZeroTail) {
  // Outer product of two vectors: rank one.
  Matrix a(5, 4);
  for (int i = 0; i < 5; ++i) {
    for (int j = 0; j < 4; ++j) a(i, j) = (i + 1.0) * (j - 1.5);
  }
  const RealSvd r = Decompose(a);
  // With rank one, the single non-zero value equals the Frobenius norm. Here that is sqrt(55 * 5),
  // about 16.58, from the squared lengths of the two vectors.
  EXPECT_NEAR(r.w[0], test::Norm(a), 1e-12);
  for (int i = 1; i < 4; ++i) EXPECT_LT(r.w[i], 1e-13);
}

TEST(SvdReal, NonFiniteInputEndsWithinTheStepBudget) {
  for (const double bad : {kNaN, kInf, -kInf}) {
    Matrix a = test::RandomMatrix(6, 6, 5);
    a(2, 3) = bad;
    const RealSvd r = Decompose(a);  // must return at all
    // Either signal will do: the converged flag is false, or a NaN reached the values. Finite
    // values reported as converged would hide the bad element.
    bool flagged = !r.converged;
    for (double x : r.w) flagged = flagged || std::isnan(x);
    EXPECT_TRUE(flagged) << bad;
  }
}

// Squaring directly would fail at both ends: (3e300)^2 overflows to infinity and (3e-300)^2
// underflows to zero, though both true results are ordinary doubles.
TEST(ScaledHypot, AvoidsOverflowAndUnderflow) {
  EXPECT_EQ(ScaledHypot(3, -4), 5);
  EXPECT_EQ(ScaledHypot(0, 0), 0);
  EXPECT_DOUBLE_EQ(ScaledHypot(3e300, 4e300), 5e300);
  EXPECT_DOUBLE_EQ(ScaledHypot(3e-300, 4e-300), 5e-300);
}

// Computes values without vectors, from separate real and imaginary arrays. The scratch length 4mn
// + 5n + 1 is formed in size_t so that the product does not overflow int.
std::vector<double> ComplexValues(const CMatrix& a) {
  const int m = a.re.rows, n = a.re.cols;
  std::vector<double> s(n, -1.0);
  std::vector<double> scratch(4 * size_t(m) * n + 5 * n + 1);
  SingularValuesComplex(a.re.a.data(), a.im.a.data(), m, n, s.data(), scratch.data());
  return s;
}

TEST(SingularValuesComplex, OfARealMatrixEqualTheRealValues) {
  for (const Shape shape : {Shape{6, 6}, Shape{9, 4}, Shape{4, 9}}) {
    const Matrix a = test::RandomMatrix(shape.m, shape.n, 41);
    const std::vector<double> values = ComplexValues(CMatrix(a, Matrix(shape.m, shape.n)));
    const RealSvd r = Decompose(a, false);
    // For the 4-by-9 shape this compares all nine values, including the five that are zero up to
    // rounding.
    for (int i = 0; i < shape.n; ++i) EXPECT_NEAR(values[i], r.w[i], 1e-13) << i;
  }
}

struct ComplexSvd {
  bool ok = false;
  std::vector<double> s;
  CMatrix u, v;
};

// nu and nv are the numbers of columns wanted of U and V. The scratch size is asked for with the
// same m, n, nu and nv as the call, so the two argument lists must change together.
ComplexSvd DecomposeComplex(CMatrix a, int nu, int nv) {
  const int m = a.re.rows, n = a.re.cols;
  ComplexSvd r;
  r.s.assign(n, -1.0);
  r.u = CMatrix(m, nu);
  r.v = CMatrix(n, nv);
  std::vector<double> scratch(size_t(SvdComplexScratchSize(m, n, nu, nv)));
  r.ok = SvdComplex(a.re.data(), a.im.data(), m, n, r.s.data(), r.u.re.data(), r.u.im.data(), nu,
                    r.v.re.data(), r.v.im.data(), nv, scratch.data());
  return r;
}

// The result may be rectangular, so that an m-by-m U and an n-by-n V^H can be multiplied around
// it; s needs at least min(rows, cols) entries.
CMatrix ComplexDiagonal(const std::vector<double>& s, int rows, int cols) {
  CMatrix d(rows, cols);
  for (int i = 0; i < rows && i < cols; ++i) d.re(i, i) = s[i];
  return d;
}

TEST(SvdComplex, ReconstructsWithUnitaryFactors) {
  for (const Shape shape : {Shape{1, 1}, Shape{6, 6}, Shape{10, 4}, Shape{4, 10}, Shape{25, 25}}) {
    const int m = shape.m, n = shape.n, k = std::min(m, n);
    const CMatrix a = test::RandomComplexMatrix(m, n, 900 + m * 7 + n);
    // Full U and V: A = U diag(s) V^H with U m-by-m, V n-by-n.
    const ComplexSvd full = DecomposeComplex(a, m, n);
    ASSERT_TRUE(full.ok) << m << "x" << n;
    // s has n entries, but a wide matrix has just k = m values to check: for 4-by-10 the first
    // four of ten.
    ExpectDescendingNonNegative(std::vector<double>(full.s.begin(), full.s.begin() + k));
    const CMatrix back = test::Multiply(test::Multiply(full.u, ComplexDiagonal(full.s, m, n)),
                                        test::ConjugateTranspose(full.v));
    EXPECT_LT(test::Norm(test::Subtract(a, back)), 50 * test::Norm(a) * std::max(m, n) * kEps)
        << m << "x" << n;
    EXPECT_LT(test::UnitarityError(full.u), 50 * m * kEps) << m << "x" << n;
    EXPECT_LT(test::UnitarityError(full.v), 50 * n * kEps) << m << "x" << n;
    // The values agree with the real embedding.
    const std::vector<double> values = ComplexValues(a);
    for (int i = 0; i < k; ++i) EXPECT_NEAR(full.s[i], values[i], 1e-12) << i;
  }
}

// Keeps four columns where the full U would have nine. The dropped columns would meet zero rows of
// the diagonal factor, so the product is still A.
TEST(SvdComplex, EconomyShapesReconstruct) {
  const int m = 9, n = 4;
  const CMatrix a = test::RandomComplexMatrix(m, n, 3);
  const ComplexSvd r = DecomposeComplex(a, n, n);
  ASSERT_TRUE(r.ok);
  const CMatrix back = test::Multiply(test::Multiply(r.u, ComplexDiagonal(r.s, n, n)),
                                      test::ConjugateTranspose(r.v));
  EXPECT_LT(test::Norm(test::Subtract(a, back)), 1e-13);
  // A wide matrix with V cut to its first m columns.
  const CMatrix wide = test::RandomComplexMatrix(n, m, 4);
  const ComplexSvd w = DecomposeComplex(wide, n, n);
  ASSERT_TRUE(w.ok);
  const CMatrix wideBack = test::Multiply(test::Multiply(w.u, ComplexDiagonal(w.s, n, n)),
                                          test::ConjugateTranspose(w.v));
  EXPECT_LT(test::Norm(test::Subtract(wide, wideBack)), 1e-13);
}

TEST(SvdComplex, OfARealMatrixGivesTheRealValues) {
  const Matrix a = test::RandomMatrix(7, 5, 12);
  const ComplexSvd c = DecomposeComplex(CMatrix(a, Matrix(7, 5)), 5, 5);
  const RealSvd r = Decompose(a);
  ASSERT_TRUE(c.ok);
  for (int i = 0; i < 5; ++i) EXPECT_NEAR(c.s[i], r.w[i], 1e-13) << i;
}

// With nu = 0 the call succeeds but leaves s alone, which the -1 fill makes visible. A caller that
// wants values alone goes through SingularValuesComplex, as ComplexValues does.
TEST(SvdComplex, WithoutUOrVWritesNoValues) {
  const CMatrix a = test::RandomComplexMatrix(4, 4, 8);
  const ComplexSvd r = DecomposeComplex(a, 0, 4);
  EXPECT_TRUE(r.ok);
  for (double x : r.s) EXPECT_EQ(x, -1.0);
}

// Stricter than the real case: failure must be reported and the first value must be NaN as well.
// The bad element sits in the imaginary part, so a check of the real part alone would miss it.
TEST(SvdComplex, NonFiniteInputEndsWithinTheStepBudget) {
  for (const double bad : {kNaN, kInf}) {
    CMatrix a = test::RandomComplexMatrix(5, 5, 2);
    a.im(1, 2) = bad;
    const ComplexSvd r = DecomposeComplex(a, 5, 5);
    EXPECT_FALSE(r.ok) << bad;
    EXPECT_TRUE(std::isnan(r.s[0])) << bad;
  }
}

}  // namespace
}  // namespace oxe
