// The layout conversions between the engine's row-major planes and the
// routines' column-major buffers, the pivot conversion, and the library's
// own illegal-argument handler.
#include <gtest/gtest.h>

#include <vector>

#include "linalg/lapack/lapack_interface.h"
#include "linalg/lapack/lapack_reports.h"
#include "linalg/lapack/layout.h"

namespace oxe::lapack {
namespace {

// The 2-by-3 engine matrix [1, 2, 3; 4, 5, 6] (imaginary plane 10 times it).
const std::vector<double> kRe = {1, 2, 3, 4, 5, 6};
const std::vector<double> kIm = {10, 20, 30, 40, 50, 60};

// Element (i, j) of the row-major source, at 3i + j, belongs at i + ld * j in the buffer. The 6 at
// (1, 2) lands at 5 when packed tightly and at 9 with a leading dimension of 4. The -1 fill shows
// that padding is left untouched.
TEST(LapackLayout, RealPacking) {
  std::vector<double> buffer(12, -1);
  PackReal(kRe.data(), 2, 3, buffer.data());
  EXPECT_EQ(std::vector<double>(buffer.begin(), buffer.begin() + 6),
            (std::vector<double>{1, 4, 2, 5, 3, 6}));
  buffer.assign(12, -1);
  PackRealLd(kRe.data(), 2, 3, buffer.data(), 4);
  EXPECT_EQ(buffer, (std::vector<double>{1, 4, -1, -1, 2, 5, -1, -1, 3, 6, -1, -1}));
  buffer.assign(12, -1);
  // Transposing and changing the storage order cancel out, so the tight buffer is a plain copy of
  // the source.
  PackRealTransposed(kRe.data(), 2, 3, buffer.data());  // 3-by-2, ld 3
  EXPECT_EQ(std::vector<double>(buffer.begin(), buffer.begin() + 6), kRe);
  buffer.assign(12, -1);
  PackRealTransposedLd(kRe.data(), 2, 3, buffer.data(), 4);
  EXPECT_EQ(std::vector<double>(buffer.begin(), buffer.begin() + 8),
            (std::vector<double>{1, 2, 3, -1, 4, 5, 6, -1}));
  std::vector<double> back(6, 0);
  // Both unpacking calls read the padded transpose packed just above, so the buffer must not be
  // refilled before them.
  UnpackRealLd(buffer.data(), 4, 3, 2, back.data());  // the 3-by-2 transpose
  EXPECT_EQ(back, (std::vector<double>{1, 4, 2, 5, 3, 6}));
  UnpackRealTransposedLd(buffer.data(), 4, 2, 3, back.data());
  EXPECT_EQ(back, kRe);
}

TEST(LapackLayout, ComplexPacking) {
  // The lambdas capture nothing, which lets them convert to one function pointer type although the
  // packers take different arguments.
  struct Case {
    const char* what;
    void (*pack)(Complex*);
    std::vector<double> pairs;  // interleaved, buffer order
  };
  const Case cases[] = {
      {"plain", [](Complex* b) { PackComplex(kRe.data(), kIm.data(), 2, 3, b); },
       {1, 10, 4, 40, 2, 20, 5, 50, 3, 30, 6, 60}},
      {"missing imaginary plane",
       [](Complex* b) { PackComplex(kRe.data(), nullptr, 2, 3, b); },
       {1, 0, 4, 0, 2, 0, 5, 0, 3, 0, 6, 0}},
      {"transposed", [](Complex* b) { PackComplexTransposed(kRe.data(), kIm.data(), 2, 3, b); },
       {1, 10, 2, 20, 3, 30, 4, 40, 5, 50, 6, 60}},
      {"conjugate transposed",
       [](Complex* b) { PackComplexConjTransposed(kRe.data(), kIm.data(), 2, 3, b); },
       {1, -10, 2, -20, 3, -30, 4, -40, 5, -50, 6, -60}},
  };
  for (const Case& c : cases) {
    std::vector<Complex> buffer(6);
    c.pack(buffer.data());
    std::vector<double> pairs;
    for (const Complex& z : buffer) {
      pairs.push_back(z.re);
      pairs.push_back(z.im);
    }
    EXPECT_EQ(pairs, c.pairs) << c.what;
  }
  std::vector<Complex> buffer(6);
  // Packing negates the imaginary parts and unpacking negates them again, so the round trip must
  // restore the original signs.
  PackComplexConjTransposed(kRe.data(), kIm.data(), 2, 3, buffer.data());
  std::vector<double> re(6), im(6);
  UnpackComplexConjTransposed(buffer.data(), 2, 3, re.data(), im.data());
  EXPECT_EQ(re, kRe);
  EXPECT_EQ(im, kIm);
  // The buffer still holds the 3-by-2 conjugate transpose; a null imaginary plane is accepted and
  // only the real parts are written.
  UnpackComplex(buffer.data(), 3, 2, re.data(), nullptr);  // real parts only
  EXPECT_EQ(re, (std::vector<double>{1, 4, 2, 5, 3, 6}));
}

TEST(LapackLayout, TrianglesDiagonalsAndIdentity) {
  // Column-major 3-by-3 with (i, j) = 10 i + j + 11.
  std::vector<double> b(9);
  // The digits give the one-based row and column, 13 being row 1, column 3, so a misplaced element
  // names its origin.
  for (int j = 0; j < 3; ++j)
    for (int i = 0; i < 3; ++i) b[i + 3 * j] = 10 * i + j + 11;
  std::vector<double> a(9);
  UnpackUpperReal(b.data(), 3, 3, a.data());
  EXPECT_EQ(a, (std::vector<double>{11, 12, 13, 0, 22, 23, 0, 0, 33}));
  // The array still holds the upper triangle, so 12, 13 and 23 turn to zero only if the call
  // writes the zeros itself. The diagonal is copied, not replaced by ones.
  UnpackLowerReal(b.data(), 3, 3, 3, a.data());
  EXPECT_EQ(a, (std::vector<double>{11, 0, 0, 21, 22, 0, 31, 32, 33}));
  // Row i of the triangle goes to row perm[i] of the result: row 0, {11, 0, 0}, ends up last
  // because perm[0] is 2.
  const int32_t perm[] = {2, 0, 1};
  UnpackLowerPermutedReal(b.data(), 3, perm, a.data());
  EXPECT_EQ(a, (std::vector<double>{21, 22, 0, 31, 32, 33, 11, 0, 0}));
  std::vector<double> r(6);
  // The source keeps its leading dimension of 3 though two rows are taken, so column 1 still
  // starts at index 3.
  UnpackUpperRealLd(b.data(), 3, 2, 3, r.data());  // the first two rows
  EXPECT_EQ(r, (std::vector<double>{11, 12, 13, 0, 22, 23}));
  const double v[] = {7, 8};
  UnpackDiagonalReal(v, 2, 3, r.data());
  EXPECT_EQ(r, (std::vector<double>{7, 0, 0, 0, 8, 0}));
  PackIdentityReal(3, a.data());
  EXPECT_EQ(a, (std::vector<double>{1, 0, 0, 0, 1, 0, 0, 0, 1}));
  FillInfinity(r.data(), 6);
  for (double x : r) EXPECT_EQ(x, 1.0 / 0.0);
}

// Pivots are one-based and applied in order, step k swapping entries k and ipiv[k] - 1 of the
// identity. For {2, 3, 3} that goes 0 1 2, then 1 0 2, then 1 2 0; another order of swaps would
// give another permutation.
TEST(LapackLayout, PivotsToPermutation) {
  struct Case {
    std::vector<Int> ipiv;
    std::vector<int32_t> perm;
  };
  const Case cases[] = {
      {{1, 2, 3}, {0, 1, 2}},
      {{2, 2}, {1, 0}},
      {{3, 3, 3}, {2, 0, 1}},  // swaps 0-2, then 1-2
      {{2, 3, 3}, {1, 2, 0}},
      {{1}, {0}},
  };
  for (const Case& c : cases) {
    std::vector<int32_t> perm(c.ipiv.size());
    PivotsToPermutation(c.ipiv.data(), static_cast<int>(c.ipiv.size()), perm.data());
    EXPECT_EQ(perm, c.perm);
  }
}

TEST(LapackLayout, EigenvectorPairs) {
  // Eigenvalues 1+2i, 1-2i, 3: columns v, w of the pair, then u.
  const double vr[] = {1, 2, 3, 4, 5, 6, 7, 8, 9};
  // A positive imaginary part opens a pair whose two columns hold the real and imaginary parts of
  // one vector. Row 0 therefore becomes 1 + 4i, 1 - 4i and the real 7.
  const double wi[] = {2, -2, 0};
  std::vector<double> re(9), im(9);
  UnpackEigenvectorPairs(vr, wi, 3, re.data(), im.data());
  EXPECT_EQ(re, (std::vector<double>{1, 1, 7, 2, 2, 8, 3, 3, 9}));
  EXPECT_EQ(im, (std::vector<double>{4, -4, 0, 5, -5, 0, 6, -6, 0}));
}

// The stock LAPACK handler stops the program, so reaching the checks at all needs the replacement.
// The report is shared state: clearing it first makes the count exactly 1, and clearing it last
// keeps this deliberate error from later readers.
TEST(LapackLayout, IllegalArgumentsAreRecordedNotFatal) {
  ClearLapackReports();
  const Int m = -1, n = 2, lda = 1;
  double a[4] = {};
  Int ipiv[2] = {}, info = 0;
  dgetrf_(&m, &n, a, &lda, ipiv, &info);
  EXPECT_EQ(info, -1);
  EXPECT_EQ(LastLapackReport().count, 1);
  // The report gives the argument's position as a positive number, whereas info carries it
  // negated.
  EXPECT_EQ(LastLapackReport().argument, 1);
  EXPECT_STREQ(LastLapackReport().routine, "DGETRF");
  ClearLapackReports();
}

}  // namespace
}  // namespace oxe::lapack
