// The elimination kernels on fixed-seed random systems (residuals), on the
// cases where pivoting decides the digits (ties, zero and NaN pivots), and on
// the shapes at the edges (n = 0, 1-by-1, rectangular LU).
#include "linalg/elimination.h"

#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <cstdint>
#include <random>
#include <vector>

namespace oxe {
namespace {

using Cx = std::complex<double>;
using Planes = std::vector<double>;

Planes Random(size_t count, uint32_t seed) {
  std::mt19937 gen(seed);
  std::uniform_real_distribution<double> dist(-1.0, 1.0);
  Planes v(count);
  for (double& x : v) x = dist(gen);
  return v;
}

// Largest |(A X - B)(i, j)| relative to ||A|| ||X|| (max-abs norms), complex
// when the imaginary planes are given (empty = zero).
double LeftResidual(int n, int m, const Planes& aRe, const Planes& aIm, const Planes& xRe,
                    const Planes& xIm, const Planes& bRe, const Planes& bIm) {
  auto at = [](const Planes& p, size_t k) { return p.empty() ? 0.0 : p[k]; };
  double worst = 0, na = 0, nx = 0;
  for (size_t k = 0; k < aRe.size(); ++k) na = std::max(na, std::abs(Cx(aRe[k], at(aIm, k))));
  for (size_t k = 0; k < xRe.size(); ++k) nx = std::max(nx, std::abs(Cx(xRe[k], at(xIm, k))));
  for (int i = 0; i < n; ++i)
    for (int j = 0; j < m; ++j) {
      Cx s = 0;
      for (int k = 0; k < n; ++k)
        s += Cx(aRe[i * n + k], at(aIm, i * n + k)) * Cx(xRe[k * m + j], at(xIm, k * m + j));
      worst = std::max(worst, std::abs(s - Cx(bRe[i * m + j], at(bIm, i * m + j))));
    }
  return worst / (na * nx * n);
}

struct SystemCase {
  int n, m;
  uint32_t seed;
};
const SystemCase kSystems[] = {{1, 1, 1}, {2, 3, 2}, {3, 1, 3}, {7, 4, 4}, {20, 20, 5}, {61, 3, 6}};

TEST(Elimination, LeftSolvesHaveSmallResiduals) {
  for (const SystemCase& c : kSystems) {
    const size_t nn = size_t(c.n) * c.n, nm = size_t(c.n) * c.m;
    const Planes a = Random(nn, c.seed), b = Random(nm, c.seed + 100);
    const Planes ai = Random(nn, c.seed + 200), bi = Random(nm, c.seed + 300);
    std::vector<int32_t> perm(c.n);
    {  // real A, real B
      Planes work = a, x = b;
      SolveLeftReal(work.data(), x.data(), c.n, c.m, perm.data(), 0);
      EXPECT_LT(LeftResidual(c.n, c.m, a, {}, x, {}, b, {}), 1e-13) << c.n;
    }
    {  // complex A, complex B
      Planes work = a, x = b;
      work.insert(work.end(), ai.begin(), ai.end());
      x.insert(x.end(), bi.begin(), bi.end());
      SolveLeftComplex(work.data(), x.data(), c.n, c.m, perm.data());
      const Planes xr(x.begin(), x.begin() + nm), xi(x.begin() + nm, x.end());
      EXPECT_LT(LeftResidual(c.n, c.m, a, ai, xr, xi, b, bi), 1e-13) << c.n;
    }
  }
}

// X A = B is A^T X^T = B^T: the residual of the transposed system.
Planes Transpose(const Planes& p, int rows, int columns) {
  Planes t(p.size());
  for (int i = 0; i < rows; ++i)
    for (int j = 0; j < columns; ++j) t[j * rows + i] = p[i * columns + j];
  return t;
}

TEST(Elimination, RightSolvesHaveSmallResiduals) {
  for (const SystemCase& c : kSystems) {
    const size_t nn = size_t(c.n) * c.n, mn = size_t(c.m) * c.n;
    const Planes a = Random(nn, c.seed), b = Random(mn, c.seed + 100);
    const Planes ai = Random(nn, c.seed + 200), bi = Random(mn, c.seed + 300);
    std::vector<int32_t> perm(c.n);
    {
      Planes work = a, x = b;
      SolveRightReal(work.data(), x.data(), c.n, c.m, perm.data());
      EXPECT_LT(LeftResidual(c.n, c.m, Transpose(a, c.n, c.n), {}, Transpose(x, c.m, c.n), {},
                             Transpose(b, c.m, c.n), {}),
                1e-13)
          << c.n;
    }
    {
      Planes work = a, x = b;
      work.insert(work.end(), ai.begin(), ai.end());
      x.insert(x.end(), bi.begin(), bi.end());
      SolveRightComplex(work.data(), x.data(), c.n, c.m, perm.data());
      const Planes xr(x.begin(), x.begin() + mn), xi(x.begin() + mn, x.end());
      EXPECT_LT(LeftResidual(c.n, c.m, Transpose(a, c.n, c.n), Transpose(ai, c.n, c.n),
                             Transpose(xr, c.m, c.n), Transpose(xi, c.m, c.n),
                             Transpose(b, c.m, c.n), Transpose(bi, c.m, c.n)),
                1e-13)
          << c.n;
    }
  }
}

TEST(Elimination, ComplexRightHandSideEqualsTwoRealSolves) {
  const int n = 9, m = 4;
  const Planes a = Random(n * n, 7), re = Random(n * m, 8), im = Random(n * m, 9);
  std::vector<int32_t> perm(n);
  Planes both = re;
  both.insert(both.end(), im.begin(), im.end());
  Planes work = a;
  SolveLeftReal(work.data(), both.data(), n, m, perm.data(), 1);
  Planes x1 = re, x2 = im;
  work = a;
  SolveLeftReal(work.data(), x1.data(), n, m, perm.data(), 0);
  work = a;
  SolveLeftReal(work.data(), x2.data(), n, m, perm.data(), 0);
  for (int k = 0; k < n * m; ++k) {
    EXPECT_EQ(both[k], x1[k]);  // bit for bit: the same operations
    EXPECT_EQ(both[n * m + k], x2[k]);
  }
}

TEST(Elimination, EmptyAndOneByOne) {
  int32_t perm[2] = {-7, -7};
  double det = -5, detIm = -5;
  DeterminantReal(nullptr, &det, 0, perm);
  EXPECT_EQ(det, 1.0);
  DeterminantComplex(nullptr, nullptr, &det, &detIm, 0, perm);
  EXPECT_EQ(det, 1.0);
  EXPECT_EQ(detIm, 0.0);
  // m = 0: A is eliminated, B untouched.
  double a[1] = {4};
  SolveLeftReal(a, nullptr, 1, 0, perm, 0);
  // 1-by-1: b * (1 / a), a multiplication by the reciprocal.
  double one[1] = {3}, b[2] = {1, 2};
  SolveLeftReal(one, b, 1, 2, perm, 0);
  EXPECT_EQ(b[0], 1 * (1.0 / 3));
  EXPECT_EQ(b[1], 2 * (1.0 / 3));
  double d1[1] = {-2.5};
  DeterminantReal(d1, &det, 1, perm);
  EXPECT_EQ(det, -2.5);
}

TEST(Elimination, DeterminantsOfKnownMatrices) {
  struct Case {
    int n;
    std::vector<double> a;
    double det;
  };
  const Case cases[] = {
      {2, {1, 2, 3, 4}, -2},
      {2, {2, 0, 0, 4}, 8},
      {3, {2, 0, 0, 0, 3, 0, 0, 0, 4}, 24},
      // The second row is the pivot of the first step: one exchange.
      {2, {0, 1, 1, 0}, -1},
      // A zero column after an exchange: the zero pivot stops the
      // elimination with the sign of the product so far.
      {2, {0, 0, 1, 0}, -0.0},
      // Singular after an exchange as well: -0.0.
      {2, {1, 2, 2, 4}, -0.0},
      {2, {2, 4, 1, 2}, 0.0},
      {3, {1, 2, 3, 4, 5, 6, 7, 8, 10}, -3},
  };
  for (const Case& c : cases) {
    std::vector<double> a = c.a;
    std::vector<int32_t> perm(c.n);
    double det = 99;
    DeterminantReal(a.data(), &det, c.n, perm.data());
    EXPECT_NEAR(det, c.det, 1e-12);
    EXPECT_EQ(std::signbit(det), std::signbit(c.det)) << det;
  }
}

TEST(Elimination, ComplexDeterminantMatchesDirectFormula) {
  // det [[1+i, 2], [3, 4-2i]] = (1+i)(4-2i) - 6 = 0 + 2i
  double re[4] = {1, 2, 3, 4}, im[4] = {1, 0, 0, -2};
  int32_t perm[2];
  double dr, di;
  DeterminantComplex(re, im, &dr, &di, 2, perm);
  EXPECT_NEAR(dr, 0, 1e-14);
  EXPECT_NEAR(di, 2, 1e-14);
  // An exchange negates both parts; a zero pivot stops with the product.
  double zr[4] = {0, 0, 0, 1}, zi[4] = {0, 0, 2, 0};
  DeterminantComplex(zr, zi, &dr, &di, 2, perm);
  EXPECT_EQ(dr, 0);
  EXPECT_EQ(di, 0);
}

TEST(Elimination, EqualPivotsTakeTheFirstCandidate) {
  // |a| equal in column 0: rows 0 and 1 tie, row 0 is the pivot, so no
  // exchange and det keeps the sign of 1 * (det of the rest).
  double a[4] = {1, 5, -1, 2};
  int32_t perm[2];
  double det;
  DeterminantReal(a, &det, 2, perm);
  EXPECT_EQ(det, 7);
  // The same tie in LU keeps the diagonal row.
  double lu[4] = {-2, 1, 2, 3};
  LuFactorReal(lu, 2, 2, perm);
  EXPECT_EQ(perm[0], 0);
  EXPECT_EQ(perm[1], 1);
  EXPECT_EQ(lu[2], -1);  // multiplier 2 / -2
  // A NaN candidate is never chosen while another compares.
  double n[4] = {NAN, 1, 2, 1};
  DeterminantReal(n, &det, 2, perm);
  EXPECT_EQ(perm[0], 1);
}

TEST(Elimination, SingularSystemsGiveInfinitiesOrNaN) {
  double a[4] = {1, 2, 2, 4}, b[2] = {1, 1};
  int32_t perm[2];
  SolveLeftReal(a, b, 2, 1, perm, 0);
  EXPECT_FALSE(std::isfinite(b[0]) && std::isfinite(b[1]));
  double z[4] = {0, 0, 0, 0}, c[2] = {1, 1};
  SolveRightReal(z, c, 2, 1, perm);
  EXPECT_FALSE(std::isfinite(c[0]));
}

TEST(Elimination, NearSingularSystemStillSolves) {
  double a[4] = {1, 1, 1, 1 + 1e-10}, b[2] = {2, 2 + 1e-10};
  int32_t perm[2];
  SolveLeftReal(a, b, 2, 1, perm, 0);
  EXPECT_NEAR(b[0], 1, 1e-5);
  EXPECT_NEAR(b[1], 1, 1e-5);
}

// L U reassembled and compared with the input's rows in perm order.
void ExpectLuReassembles(int m, int n, const Planes& re, const Planes& im) {
  const bool complex = !im.empty();
  Planes r = re, i = complex ? im : Planes(re.size(), 0.0);
  std::vector<int32_t> perm(m);
  if (complex)
    LuFactorComplex(r.data(), i.data(), m, n, perm.data());
  else
    LuFactorReal(r.data(), m, n, perm.data());
  for (int row = 0; row < m; ++row)
    for (int col = 0; col < n; ++col) {
      Cx s = 0;
      for (int k = 0; k <= std::min(row, col); ++k) {
        const Cx l = k == row ? Cx(1) : Cx(r[row * n + k], i[row * n + k]);
        s += l * Cx(r[k * n + col], i[k * n + col]);
      }
      const Cx want(re[perm[row] * n + col], complex ? im[perm[row] * n + col] : 0.0);
      EXPECT_LT(std::abs(s - want), 1e-13) << m << "x" << n << " at " << row << "," << col;
    }
}

TEST(Elimination, LuFactorsRectangularMatrices) {
  struct Shape {
    int m, n;
  };
  for (const Shape s : {Shape{4, 4}, Shape{6, 3}, Shape{3, 6}, Shape{1, 4}, Shape{5, 1}}) {
    ExpectLuReassembles(s.m, s.n, Random(s.m * s.n, 40 + s.m), {});
    ExpectLuReassembles(s.m, s.n, Random(s.m * s.n, 50 + s.m), Random(s.m * s.n, 60 + s.n));
  }
  // m < n stops after m - 1 rows: the last row is U only and is unchanged
  // apart from the eliminations.
  double a[6] = {1, 2, 3, 4, 5, 6};
  int32_t perm[2];
  LuFactorReal(a, 2, 3, perm);
  EXPECT_EQ(perm[0], 1);
  EXPECT_EQ(a[0], 4);
  EXPECT_EQ(a[3], 0.25);
}

}  // namespace
}  // namespace oxe

namespace oxe {
namespace {

// The first pivot each kernel takes, read from the permutation it leaves:
// the first of equal magnitudes wins, and a NaN loses to any number.
TEST(Elimination, FirstPivotOfEachKernel) {
  enum Kernel { kLeft, kRight, kLeftComplex, kRightComplex, kDetComplex };
  struct Case {
    const char* what;
    Kernel kernel;
    std::vector<double> re, im;  // 2-by-2
    int first;
  };
  const Case cases[] = {
      {"left: tie in column 0", kLeft, {-3, 1, 3, 2}, {}, 0},
      {"left: larger second row", kLeft, {1, 1, -3, 2}, {}, 1},
      {"left: NaN first", kLeft, {NAN, 1, 0.5, 2}, {}, 1},
      {"right: tie in row 0", kRight, {2, -2, 1, 3}, {}, 0},
      {"right: larger second column", kRight, {1, -4, 1, 3}, {}, 1},
      {"left complex: 2i ties 2", kLeftComplex, {0, 1, 2, 1}, {2, 0, 0, 0}, 0},
      {"left complex: 1+2i beats 2", kLeftComplex, {2, 1, 1, 1}, {0, 0, 2, 0}, 1},
      {"right complex: tie", kRightComplex, {0, 2, 1, 1}, {2, 0, 0, 0}, 0},
      {"right complex: NaN first", kRightComplex, {NAN, 1, 1, 1}, {0, 0, 0, 0}, 1},
      {"det complex: tie", kDetComplex, {0, 1, 2, 1}, {2, 0, 0, 0}, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<double> a = c.re;
    std::vector<double> im = c.im.empty() ? std::vector<double>(4, 0.0) : c.im;
    std::vector<double> both = a;
    both.insert(both.end(), im.begin(), im.end());
    double b[4] = {1, 1, 0, 0};
    int32_t perm[2] = {-1, -1};
    double dr, di;
    switch (c.kernel) {
      case kLeft: SolveLeftReal(a.data(), b, 2, 1, perm, 0); break;
      case kRight: SolveRightReal(a.data(), b, 2, 1, perm); break;
      case kLeftComplex: SolveLeftComplex(both.data(), b, 2, 1, perm); break;
      case kRightComplex: SolveRightComplex(both.data(), b, 2, 1, perm); break;
      case kDetComplex: DeterminantComplex(a.data(), im.data(), &dr, &di, 2, perm); break;
    }
    EXPECT_EQ(perm[0], c.first);
  }
}

}  // namespace
}  // namespace oxe

namespace oxe {
namespace {

// The elimination step by step, every row updated at every step: the order
// of operations the real left solve must reproduce bit for bit, however it
// arranges its loops.
void StepByStepSolveLeft(double* a, double* b, int n, int m, bool complexB) {
  std::vector<int> perm(n);
  for (int k = 0; k < n; ++k) perm[k] = k;
  double* bi = complexB ? b + n * m : nullptr;
  for (int i = 0; i < n; ++i) {
    int w = i;
    double largest = -1;
    for (int k = i; k < n; ++k)
      if (std::fabs(a[perm[k] * n + i]) > largest) largest = std::fabs(a[perm[k] * n + i]), w = k;
    std::swap(perm[i], perm[w]);
    const int r = perm[i];
    const double c = 1.0 / a[r * n + i];
    for (int j = i + 1; j < n; ++j) a[r * n + j] *= c;
    for (int j = 0; j < m; ++j) {
      b[r * m + j] *= c;
      if (bi) bi[r * m + j] *= c;
    }
    for (int k = i + 1; k < n; ++k) {
      const int t = perm[k];
      const double e = a[t * n + i];
      if (e == 0) continue;
      for (int j = i + 1; j < n; ++j) a[t * n + j] -= e * a[r * n + j];
      for (int j = 0; j < m; ++j) {
        b[t * m + j] -= e * b[r * m + j];
        if (bi) bi[t * m + j] -= e * bi[r * m + j];
      }
    }
  }
  for (int i = n - 1; i >= 0; --i)
    for (int k = 0; k < i; ++k) {
      const double e = a[perm[k] * n + i];
      if (e == 0) continue;
      for (int j = 0; j < m; ++j) {
        b[perm[k] * m + j] -= e * b[perm[i] * m + j];
        if (bi) bi[perm[k] * m + j] -= e * bi[perm[i] * m + j];
      }
    }
  std::vector<double> out(b, b + n * m * (complexB ? 2 : 1));
  for (int k = 0; k < n; ++k)
    for (int j = 0; j < m; ++j) {
      b[k * m + j] = out[perm[k] * m + j];
      if (bi) bi[k * m + j] = out[n * m + perm[k] * m + j];
    }
}

TEST(Elimination, LeftSolveMatchesTheStepByStepEliminationBitForBit) {
  struct Case {
    int n, m;
    bool complexB;
    double zeros;  // share of exact zeros, so that skipped updates occur
  };
  const Case cases[] = {{1, 1, false, 0},   {31, 2, false, 0.3}, {32, 1, true, 0},
                        {33, 3, false, 0.5}, {70, 0, false, 0},  {100, 5, true, 0.2},
                        {65, 65, false, 0.1}};
  for (const Case& c : cases) {
    Planes a = Random(size_t(c.n) * c.n, 70 + c.n);
    std::mt19937 gen(c.n);
    std::uniform_real_distribution<double> u(0, 1);
    for (double& x : a)
      if (u(gen) < c.zeros) x = 0;
    Planes b = Random(size_t(c.n) * c.m * (c.complexB ? 2 : 1), 80 + c.n);
    Planes a2 = a, b2 = b;
    std::vector<int32_t> perm(c.n);
    SolveLeftReal(a.data(), b.data(), c.n, c.m, perm.data(), c.complexB);
    StepByStepSolveLeft(a2.data(), b2.data(), c.n, c.m, c.complexB);
    ASSERT_EQ(b.size(), b2.size());
    for (size_t k = 0; k < b.size(); ++k) {
      if (std::isnan(b2[k])) {
        EXPECT_TRUE(std::isnan(b[k]));
        continue;
      }
      ASSERT_EQ(b[k], b2[k]) << "n = " << c.n << ", element " << k;
    }
  }
}

}  // namespace
}  // namespace oxe
