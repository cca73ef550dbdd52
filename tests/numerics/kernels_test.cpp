// The transform, polynomial and integer kernels on plain arrays.
#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <cstdint>
#include <cstring>
#include <vector>

#include "numerics/fft.h"
#include "numerics/interpolation.h"
#include "numerics/number_theory.h"
#include "numerics/polynomials.h"

namespace oxe {
namespace {

using StdComplex = std::complex<double>;
// Fills buffers before a call and is compared exactly afterwards, so an overwritten element shows
// unless the kernel happens to store this very number.
constexpr double kPoison = -12345.678;

// The reference for the fast kernels, summed from the definition in n * n steps. The inverse
// carries the factor 1/n, so the kernels are held to that convention too.
std::vector<StdComplex> DirectDft(const std::vector<StdComplex>& x, bool inverse) {
  const size_t n = x.size();
  std::vector<StdComplex> out(n);
  for (size_t k = 0; k < n; ++k) {
    StdComplex sum = 0;
    for (size_t j = 0; j < n; ++j) {
      // Reducing j * k modulo n keeps the angle within one turn, where cos and sin lose less to
      // rounding. For n = 8, j = 3 and k = 5 the product 15 becomes 7, the same point on the
      // circle.
      const double angle = (inverse ? 2 : -2) * M_PI * static_cast<double>((j * k) % n) / static_cast<double>(n);
      sum += x[j] * StdComplex(std::cos(angle), std::sin(angle));
    }
    out[k] = inverse ? sum / static_cast<double>(n) : sum;
  }
  return out;
}

// Both parts are filled with unrelated waves, so a swapped plane or a wrong sign of the transform
// changes the spectrum.
std::vector<StdComplex> TestSignal(size_t n) {
  std::vector<StdComplex> x(n);
  for (size_t j = 0; j < n; ++j)
    x[j] = StdComplex(std::sin(0.7 * j + 0.1), std::cos(1.3 * j) - 0.2);
  return x;
}

// One line through FftMixedRadix with exactly the scratch it asks for,
// followed by poison that must survive.
void CheckLine(size_t n, bool inverse) {
  const std::vector<StdComplex> x = TestSignal(n);
  std::vector<double> re(n), im(n), outRe(n), outIm(n);
  for (size_t j = 0; j < n; ++j) re[j] = x[j].real(), im[j] = x[j].imag();
  const int64_t units = FftScratchUnits(static_cast<int64_t>(n));
  std::vector<double> scratch(static_cast<size_t>(units) + 16, kPoison);
  ASSERT_EQ(FftMixedRadix(re.data(), im.data(), static_cast<int64_t>(n), 1, 1, 1, outRe.data(),
                          outIm.data(), inverse, scratch.data(), units, nullptr),
            FftResult::kDone);
  // The kernel is told of units doubles only, and the 16 beyond them belong to the test, so a
  // write just past the promised size is caught here and not by corrupting the heap.
  for (size_t k = static_cast<size_t>(units); k < scratch.size(); ++k)
    ASSERT_EQ(scratch[k], kPoison) << "n " << n << ": scratch overrun at " << k;
  const std::vector<StdComplex> want = DirectDft(x, inverse);
  // Errors are measured against the largest bin. A bin that nearly cancels would fail a bound
  // relative to its own size through rounding alone.
  double scale = 0;
  for (const StdComplex& w : want) scale = std::fmax(scale, std::abs(w));
  for (size_t k = 0; k < n; ++k)
    ASSERT_NEAR(std::abs(StdComplex(outRe[k], outIm[k]) - want[k]) / scale, 0.0, 1e-13)
        << "n " << n << " k " << k;
}

TEST(FftKernel, LinesOfEveryFactorisationWithExactScratch) {
  // Powers of two, powers of three (the deepest level stacks), mixed
  // factors, primes and odd parts that are combined directly.
  for (size_t n : {1, 2, 3, 4, 5, 6, 7, 9, 12, 15, 25, 27, 30, 45, 64, 81, 97, 100, 243, 250, 729, 1024, 2187})
    CheckLine(n, false);
  for (size_t n : {6, 27, 64, 97}) CheckLine(n, true);
}

// The buffer really has the full size and only the stated count is one short. A kernel that missed
// the check would therefore overwrite poison, not memory outside the vector.
TEST(FftKernel, TooLittleScratchIsRefusedBeforeAnyWrite) {
  const int64_t n = 243;
  std::vector<double> re(n, 1.0), im(n, 0.0), outRe(n, kPoison), outIm(n, kPoison);
  std::vector<double> scratch(static_cast<size_t>(FftScratchUnits(n)), kPoison);
  EXPECT_EQ(FftMixedRadix(re.data(), im.data(), n, 1, 1, 1, outRe.data(), outIm.data(), false,
                          scratch.data(), FftScratchUnits(n) - 1, nullptr),
            FftResult::kScratchTooSmall);
  EXPECT_EQ(outRe[0], kPoison);
  EXPECT_EQ(re[0], 1.0);
}

TEST(FftKernel, PairedRealLinesMatchTheComplexTransform) {
  // Three blocks of interleaved lines: columns of a 12 x 4 matrix stored
  // row by row (element k of column j at k * 4 + j).
  const int64_t n = 12, columns = 4;
  std::vector<double> re(n * columns), outRe(n * columns), outIm(n * columns);
  for (int64_t i = 0; i < n * columns; ++i) re[i] = std::sin(0.37 * i) + 0.25 * (i % 5);
  // The expected spectra come from a copy taken before the call, so they hold even if the kernel
  // uses its input as workspace.
  const std::vector<double> input = re;
  std::vector<double> scratch(static_cast<size_t>(FftScratchUnits(n)));
  ASSERT_EQ(FftMixedRadix(re.data(), nullptr, n, columns, columns, 1, outRe.data(), outIm.data(),
                          false, scratch.data(), FftScratchUnits(n), nullptr),
            FftResult::kDone);
  // Each column is compared with its own direct transform, so values leaking between interleaved
  // columns, or a wrong split of lines handled together, would show.
  for (int64_t j = 0; j < columns; ++j) {
    std::vector<StdComplex> line(n);
    for (int64_t k = 0; k < n; ++k) line[k] = input[k * columns + j];
    const std::vector<StdComplex> want = DirectDft(line, false);
    for (int64_t k = 0; k < n; ++k)
      EXPECT_NEAR(std::abs(StdComplex(outRe[k * columns + j], outIm[k * columns + j]) - want[k]),
                  0.0, 1e-12)
          << "column " << j << " k " << k;
  }
}

// Long lines run their short stages block by block and their long stages
// two at a time: a round trip, Parseval's sum and single bins computed
// directly all hold (within what the recurrence twiddles allow), with the
// twiddle scratch followed by poison.
TEST(FftKernel, LongPowerOfTwoLines) {
  for (int64_t n : {int64_t{1} << 13, int64_t{1} << 14, int64_t{1} << 15}) {
    std::vector<double> re(n), im(n), fr(n), fi(n), br(n), bi(n);
    for (int64_t j = 0; j < n; ++j) re[j] = std::sin(0.001 * j), im[j] = std::cos(0.0007 * j);
    // The radix-2 kernel is given 2 * n doubles for twiddles, and the 8 behind them are the guard.
    std::vector<double> twiddles(2 * n + 8, kPoison);
    FftRadix2(re.data(), im.data(), n, 1, fr.data(), fi.data(), n, 1, false, twiddles.data());
    for (int64_t k = 2 * n; k < 2 * n + 8; ++k) ASSERT_EQ(twiddles[k], kPoison) << n;
    // The inverse starts with the twiddles that the forward call left in the buffer, so it must
    // not take them for its own. The result is compared with re and im unscaled, which means the
    // kernel itself divides by n.
    FftRadix2(fr.data(), fi.data(), n, 1, br.data(), bi.data(), n, 1, true, twiddles.data());
    double energy = 0, spectrum = 0;
    for (int64_t j = 0; j < n; ++j) {
      ASSERT_NEAR(br[j], re[j], 1e-11) << n << " " << j;
      ASSERT_NEAR(bi[j], im[j], 1e-11) << n << " " << j;
      energy += re[j] * re[j] + im[j] * im[j];
      spectrum += fr[j] * fr[j] + fi[j] * fi[j];
    }
    // The forward transform is unscaled, so the squared magnitudes of the bins sum to n times
    // those of the signal.
    EXPECT_NEAR(spectrum / static_cast<double>(n), energy, 1e-10 * energy);
    // The full direct transform of 2^15 points would take 2^30 terms. Six bins, at both ends and
    // around the middle, cost six passes over the line.
    for (int64_t k : {int64_t{0}, int64_t{1}, int64_t{7}, n / 2 - 1, n / 2, n - 3}) {
      StdComplex sum = 0;
      for (int64_t j = 0; j < n; ++j) {
        const double angle = -2 * M_PI * static_cast<double>((j * k) % n) / static_cast<double>(n);
        sum += StdComplex(re[j], im[j]) * StdComplex(std::cos(angle), std::sin(angle));
      }
      EXPECT_NEAR(std::abs(StdComplex(fr[k], fi[k]) - sum), 0.0, 1e-9 * std::sqrt(energy))
          << n << " bin " << k;
    }
  }
}

// Two samples are read and a length of four is transformed, as if the line were 1, 2, 0, 0. Bin 1
// is then 1 + 2 * (-i) = 1 - 2i. Reading srcRe[2] instead of assuming zero would run past the
// array.
TEST(FftKernel, Radix2ZeroExtendsBeyondCount) {
  const double srcRe[2] = {1, 2}, srcIm[2] = {0, 0};
  double re[4], im[4], twiddles[8];
  FftRadix2(srcRe, srcIm, 2, 1, re, im, 4, 1, false, twiddles);
  const StdComplex want[4] = {{3, 0}, {1, -2}, {-1, 0}, {1, 2}};
  for (int k = 0; k < 4; ++k) {
    EXPECT_NEAR(re[k], want[k].real(), 1e-15) << k;
    EXPECT_NEAR(im[k], want[k].imag(), 1e-15) << k;
  }
}

// Coefficients come highest power first, one more than there are roots. These small integers are
// exact in double, so (x - 1)(x - 2)(x - 3) is compared without a tolerance.
TEST(PolynomialKernels, FromRoots) {
  const double roots[3] = {1, 2, 3};
  double c[4];
  PolyFromRootsReal(roots, 3, c);
  EXPECT_EQ(std::vector<double>(c, c + 4), (std::vector<double>{1, -6, 11, -6}));
  // Conjugates are paired in any order, each partner used once.
  const double re[4] = {1, 2, 1, 2}, im[4] = {1, 3, -1, -3};
  double cr[5], ci[5];
  EXPECT_TRUE(PolyFromRootsComplex(re, im, 4, cr, ci));
  // Once the roots pair up, the imaginary parts must be exactly 0, not merely small.
  for (double v : ci) EXPECT_EQ(v, 0.0);
  // The roots are 1 + i, 1 - i and 1 + i again. The first two use each other up, so the third has
  // no partner left and the result is false.
  const double lonely[3] = {1, 1, 1}, lonelyIm[3] = {1, -1, 1};
  EXPECT_FALSE(PolyFromRootsComplex(lonely, lonelyIm, 3, cr, ci));
  // NaN compares equal to nothing, itself included, so such a root can be neither real nor one of
  // a pair.
  const double nanIm[1] = {NAN};
  EXPECT_FALSE(PolyFromRootsComplex(lonely, nanIm, 1, cr, ci));
}

TEST(PolynomialKernels, CharacteristicPolynomials) {
  // The trace is 2 + 3 + 4 = 9, the principal 2 x 2 minors sum to 5 + 8 + 11 = 24 and the
  // determinant is 18. With alternating signs these are the coefficients below.
  double a[9] = {2, 1, 0, 1, 3, 1, 0, 1, 4};
  double c[4], scratch[13];
  bool converged = false;
  EXPECT_TRUE(CharPolyReal(a, 3, c, scratch, &converged));
  EXPECT_TRUE(converged);
  const double want[4] = {1, -9, 24, -18};
  for (int k = 0; k < 4; ++k) EXPECT_NEAR(c[k], want[k], 1e-12) << k;
  // A complex matrix reduced to companion form...
  double mr[4] = {1, 2, 3, 0}, mi[4] = {0, 0, 0, 4};
  double cr[3], ci[3], work[8];
  EXPECT_TRUE(CharPolyComplex(mr, mi, 2, cr, ci, work));
  EXPECT_NEAR(cr[1], -1, 1e-14);
  EXPECT_NEAR(ci[1], -4, 1e-14);
  EXPECT_NEAR(cr[2], -6, 1e-14);
  EXPECT_NEAR(ci[2], 4, 1e-14);
  // ...and one whose pivot is zero (diagonal), through its eigenvalues.
  double dr[9] = {0, 0, 0, 0, 0, 0, 0, 0, 1}, di[9] = {1, 0, 0, 0, 2, 0, 0, 0, 0};
  double er[4], ei[4], work3[12];
  EXPECT_TRUE(CharPolyComplex(dr, di, 3, er, ei, work3));
  // (x - i)(x - 2i)(x - 1) = x^3 - (1 + 3i) x^2 + (-2 + 3i) x + 2
  const StdComplex wantC[4] = {{1, 0}, {-1, -3}, {-2, 3}, {2, 0}};
  for (int k = 0; k < 4; ++k) {
    EXPECT_NEAR(er[k], wantC[k].real(), 1e-12) << k;
    EXPECT_NEAR(ei[k], wantC[k].imag(), 1e-12) << k;
  }
}

// The product is added to what z already holds. Here (1, 1) times (1, -1 + i) is (1, i, -1 + i),
// and on top of three ones that gives 2, 1 + i and i.
TEST(PolynomialKernels, MultiplyAdd) {
  const double x[2] = {1, 1}, y[2] = {1, -1}, yIm[2] = {0, 1};
  double z[3] = {1, 1, 1}, zIm[3] = {0, 0, 0};
  PolyMultiplyAdd(x, nullptr, 1, y, yIm, 1, z, zIm);
  EXPECT_EQ(std::vector<double>(z, z + 3), (std::vector<double>{2, 1, 0}));
  EXPECT_EQ(std::vector<double>(zIm, zIm + 3), (std::vector<double>{0, 1, 1}));
  // Degree -1 means no coefficients, so z must keep its 2 from the call before. Null imaginary
  // planes mark real operands.
  PolyMultiplyAdd(x, nullptr, -1, y, nullptr, 1, z, nullptr);  // empty product
  EXPECT_EQ(z[0], 2);
}

TEST(NumberTheoryKernels, Factors) {
  // Prime factors are stored with repetition. A 32-bit value has at most 31 of them, reached by
  // 2^31, so 32 places always suffice.
  uint32_t f[32];
  EXPECT_EQ(FactorInteger(1, f), 0);
  EXPECT_EQ(FactorInteger(0, f), 0);
  ASSERT_EQ(FactorInteger(360, f), 6);
  EXPECT_EQ(std::vector<uint32_t>(f, f + 6), (std::vector<uint32_t>{2, 2, 2, 3, 3, 5}));
  EXPECT_EQ(FactorInteger(4294967291u, f), 1);  // the largest prime below 2^32
  ASSERT_EQ(FactorInteger(4294967295u, f), 5);  // 3 5 17 257 65537
  EXPECT_EQ(f[4], 65537u);
  // A null output asks for the count alone.
  EXPECT_EQ(FactorInteger(2147483648u, nullptr), 31);
  EXPECT_EQ(FactorInteger(25, f), 2);  // 25 is a candidate of the +2/+4 walk
  EXPECT_EQ(FactorInteger(49 * 121, f), 4);
  // A zero operand leaves the other one, and the sign is dropped.
  EXPECT_EQ(GcdOfIntegers(0, -5), 5);
  EXPECT_EQ(GcdOfIntegers(1e20, 3e19), 1e19);  // beyond 64 bits, exactly
  // The operands are 3 * 2^31 and 2 * 2^31, both too large for 32 bits, and a truncated 2^32 would
  // turn into 0.
  EXPECT_EQ(GcdOfIntegers(6442450944.0, 4294967296.0), 2147483648.0);
}

// The result is the zero-based index of the interval's left node, or -1 when there is none:
// outside the nodes, for NaN, or with a single node.
TEST(InterpolationKernels, BracketSearch) {
  const double up[4] = {1, 2, 2, 5};
  EXPECT_EQ(BracketSearch(up, 4, 1), 0);
  EXPECT_EQ(BracketSearch(up, 4, 1.5), 0);
  EXPECT_EQ(BracketSearch(up, 4, 2), 2);  // equal neighbours: the later interval
  EXPECT_EQ(BracketSearch(up, 4, 5), 2);  // the last node lies in the last interval
  EXPECT_EQ(BracketSearch(up, 4, 5.5), -1);
  EXPECT_EQ(BracketSearch(up, 4, 0.5), -1);
  EXPECT_EQ(BracketSearch(up, 4, NAN), -1);
  EXPECT_EQ(BracketSearch(up, 1, 1), -1);
  const double down[3] = {3, 2, 1};
  // Descending nodes keep the same numbering: 2.5 lies between the first two nodes, 3 and 2, so
  // the index is 0, and the last node again belongs to the last interval.
  EXPECT_EQ(BracketSearch(down, 3, 2.5), 0);
  EXPECT_EQ(BracketSearch(down, 3, 1), 1);
  EXPECT_EQ(BracketSearch(down, 3, 3), 0);
  EXPECT_EQ(BracketSearch(down, 3, 3.5), -1);
  // Without coordinates the nodes are 1 .. n, and n itself is outside.
  EXPECT_EQ(BracketSearch(nullptr, 3, 1), 0);
  // The nodes are 1, 2 and 3, so 2.99 lies between the second and the third, and the left one has
  // index 1.
  EXPECT_EQ(BracketSearch(nullptr, 3, 2.99), 1);
  EXPECT_EQ(BracketSearch(nullptr, 3, 3), -1);
  EXPECT_EQ(BracketSearch(nullptr, 3, NAN), -1);
  InterpMethod m{};
  EXPECT_TRUE(InterpMethodFromChar('p', &m));
  EXPECT_EQ(m, InterpMethod::kShapePreserving);
  EXPECT_FALSE(InterpMethodFromChar('s', &m));
}

}  // namespace
}  // namespace oxe
