// The Fourier transforms written as OXE text: lengths of every kind, padding
// and truncation, and dimensions.
#include <gtest/gtest.h>

#include "engine/status.h"
#include "lang_cases.h"

namespace oxe {
namespace {

// Checks that small transforms print known values, and that longer ones meet a tolerance so
// rounding stays out of the expected text. For n = 6, 7 and 45 the reference is the direct sum,
// the matrix exp(-2i*pi*t'*t/n) times the samples as a column. The row that fft returns is turned
// into a column with .' and not with ', because ' would also conjugate it and flip the sign of
// every imaginary part. The max then reduces the comparison to a single true.
TEST(Numerics, FourierTransforms) {
  // A length argument pads with zeros or cuts: fft([1 2], 4) transforms [1 2 0 0] into 3, 1-2j,
  // -1, 1+2j, while fft([1 2 3 4], 2) sees only [1 2] and gives 3 and -1. An empty length keeps
  // the natural one, but 0 gives an empty result. Transforming along a dimension of length 1
  // returns the values unchanged, as with dimension 3 of a row. The trailing blanks in the
  // expected strings are the empty imaginary column of a complex display, so they must be kept.
  const test::LangCase cases[] = {
      // Lengths: powers of two, odd factors and primes agree with the direct sum
      {"x = fft([1 2 3 4]), y = ifft(fft([1 2 3 4]))",
       "x =\n      10               -2 +      2j      -2               -2 -      2j\ny =\n       1                2                3                4         \n"},
      {"x = fft([1 2 3])",
       "x =\n       6             -1.5 +  0.866j    -1.5 -  0.866j\n"},
      {"n = 6; t = 0:n-1; x = max(abs(fft(t + 1).' - exp(-2i * pi * t' * t / n) * (t' + 1))) < 1e-12",
       "x =\ntrue\n"},
      {"n = 7; t = 0:n-1; x = max(abs(fft(t + 1).' - exp(-2i * pi * t' * t / n) * (t' + 1))) < 1e-12",
       "x =\ntrue\n"},
      {"format long; n = 45; t = (0:n-1); d = exp(-2i * pi * t' * t / n) * sin(t'); x = max(abs(fft(sin(t)).' - d)) < 1e-12",
       "x =\ntrue\n"},
      {"format long; x = max(abs(ifft(fft(sin(1:30) + 2i * cos(1:30))) - (sin(1:30) + 2i * cos(1:30)))) < 1e-14",
       "x =\ntrue\n"},
      // Padding and truncation
      {"x = fft([1 2], 4), y = fft([1 2 3 4], 2), z = fft([1+1i 2], 4)",
       "x =\n       3                1 -      2j      -1                1 +      2j\ny =\n       3               -1         \nz =\n       3 +      1j       1 -      1j      -1 +      1j       1 +      3j\n"},
      {"x = fft([1 2 3], []), y = fft([1 2 3], 0)",
       "x =\n       6             -1.5 +  0.866j    -1.5 -  0.866j\ny =\n []\n"},
      {"x = fft(zeros(0, 3), 4)",
       "x =\n []\n"},
      // Columns by default, rows or any dimension on request
      {"x = fft([1 2; 3 4]), y = fft([1 2; 3 4], [], 2)",
       "x =\n       4                6         \n      -2               -2         \ny =\n       3               -1         \n       7               -1         \n"},
      {"x = fft([1 2 3], [], 3)",
       "x =\n       1                2                3         \n"},
      {"x = fft([1 2; 3 4], 3, 1); y = max(max(abs(x - [4 6; -0.5-2.5981i -3.4641i; -0.5+2.5981i 3.4641i]))) < 1e-4",
       "y =\ntrue\n"},
      {"x = fft([1 2; 3 4], 1, 0)", "", kBadDim, "Bad dimension"},
      {"x = fft([1 2], 1.5)", "", kNonIntArg, "Non-integer argument"},
      // Characters are transformed as their codes; a cell stays refused.
      {"x = fft('ab')", "x =\n     195               -1         \n"},
      {"x = fft({1})", "", kWrongTypeBuiltin, "Wrong type"},
      // A real 4 x 2 matrix (paired real columns) equals the complex path.
      {"a = [1 2; 3 5; -1 0; 2 2]; x = max(max(abs(fft(a) - fft(a + 0i * ones(4, 2)))))",
       "x =\n         0\n"},
      {"a = [1 2 3; 3 5 1; -1 0 4]; x = max(max(abs(fft(a) - fft(a + 0i * ones(3)))))",
       "x =\n         0\n"},
      {"x = size(fft(ones(2, 3, 2))), y = fft(ones(1, 1, 4))",
       "x =\n         2         3         2\ny =\n1x1x4 complex array\n(:,:,1) =\n       4         \n(:,:,2) =\n       0         \n(:,:,3) =\n       0         \n(:,:,4) =\n       0         \n"},
      // Multidimensional transforms
      {"x = fft2(ones(2, 3)); y = x(1, 1), z = max(abs(x(2:end))) < 1e-14",
       "y =\n       6         \nz =\ntrue\n"},
      {"x = fft2([1 2; 3 4], 4)",
       "x =\n      10                4 -      6j      -2                4 +      6j\n       3 -      7j      -3 -      5j      -1 +      1j       5 -      1j\n      -4               -2 +      2j       0               -2 -      2j\n       3 +      7j       5 +      1j      -1 -      1j      -3 +      5j\n"},
      {"x = size(fft2(ones(2, 3), 3, 5)), y = size(fft2(ones(2, 3), [1 4]))",
       "x =\n         3         5\ny =\n         1         4\n"},
      {"x = fftn(ones(2, 2, 2)); y = x(1, 1, 1), z = sum(abs(x(:)))",
       "y =\n       8         \nz =\n         8\n"},
      {"x = ifftn(fftn([1 2; 3 4]))",
       "x =\n       1                2         \n       3                4         \n"},
      {"x = max(max(abs(ifft2(fft2([1 2 3; 4 5 6])) - [1 2 3; 4 5 6]))) < 1e-14",
       "x =\ntrue\n"},
      {"x = fftn(ones(2, 2, 2), [2 2])", "", kBadSize, "Bad size"},
      {"x = fft2(ones(2), [1 2 3])", "", kBadSize, "Bad size"},
      {"x = fftn(ones(2), ones(1, 17))", "", kObjectTooLarge, "Object too large"},
      {"x = fft2(ones(2), [1.5 2])", "", kNonIntArg, "Non-integer argument"},
      {"x = fft2(ones(2), [2 0])",
       "x =\n []\n"},
      {"x = fft2({1})", "", kWrongTypeBuiltin, "Wrong type"},
      // A power-of-two transform reads its argument without changing it.
      {"x = [1 2; 3 4; 5 6; 7 8] + 1i; y = fft(x); z = ifft(y) - x; w = max(abs(z(:))) < 1e-15, x",
       "w =\ntrue\nx =\n       1 +      1j       2 +      1j\n       3 +      1j       4 +      1j\n       5 +      1j       6 +      1j\n       7 +      1j       8 +      1j\n"},
      {"x = [1 2; 3 4; 5 6; 7 8]; y = fft(x), x",
       "y =\n      16               20         \n      -4 +      4j      -4 +      4j\n      -4               -4         \n      -4 -      4j      -4 -      4j\nx =\n         1         2\n         3         4\n         5         6\n         7         8\n"},
  };
  // Where a case compares the real and complex paths, it expects exactly 0, so a change that
  // alters the rounding of only one path shows up here. For the multidimensional cases the first
  // element is the sum of the input: fft2([1 2; 3 4], 4) starts with 10, and fftn(ones(2, 2, 2))
  // holds 8 there and zeros elsewhere, which is why the absolute sum is also 8. A size vector may
  // cut one dimension and pad another: [1 4] keeps one row of a 2 x 3 input and extends it to four
  // columns.
  test::RunLangCases(cases);
}

}  // namespace
}  // namespace oxe
