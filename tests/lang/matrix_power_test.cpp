// Matrix powers that go through the Schur form, and scalars raised to a
// matrix, as OXE text.
#include <gtest/gtest.h>

#include <string>

#include "engine/status.h"
#include "lang_cases.h"
#include "support/oxe_runner.h"
#include "support/test_host.h"

namespace oxe {
namespace {

using Case = test::LangCase;

TEST(MatrixPowerLanguage, NonIntegerPowersOfMatrices) {
  const Case cases[] = {
      // Positive eigenvalues: the imaginary part vanishes and is dropped.
      {"x = [4 0; 0 9] ^ 0.5", "x =\n         2         0\n         0         3\n"},
      {"x = [8 0; 0 27] ^ (1/3)", "x =\n         2         0\n         0         3\n"},
      {"a = [2 1; 1 3]; r = a ^ 0.5; disp(max(max(abs(r * r - a))) < 1e-14)", "true\n"},
      // The square root of a quarter turn is an eighth turn, and real.
      {"x = [0 -1; 1 0] ^ 0.5", "x =\n    0.7071   -0.7071\n    0.7071    0.7071\n"},
      // Negative eigenvalues make the result complex.
      {"x = [-1 0; 0 1] ^ 0.5", "x =\n 6.1232e-17 +      1j       0         \n       0                1         \n"},
      {"x = [-4 0; 0 -9] ^ 0.5",
       "x =\n 1.2246e-16 +      2j       0         \n       0          1.837e-16 +      3j\n"},
      {"x = [1 2; 3 4] ^ 0.5",
       "x =\n  0.5537 + 0.4644j   0.807 - 0.2124j\n  1.2104 - 0.3186j  1.7641 + 0.1458j\n"},
      // An integer exponent beyond the squaring range takes the Schur form.
      {"x = [1 0; 0 1] ^ 2000", "x =\n         1         0\n         0         1\n"},
      {"x = zeros(0, 0) ^ 0.5", "x =\n []\n"},
      {"x = [NaN 0; 0 1] ^ 0.5", "x =\n       nan       nan\n       nan       nan\n"},
      // A zero eigenvalue raised to a negative power is infinite, as the
      // scalar 0 ^ -0.5 is; a complex zero base likewise.
      {"x = [0 0; 0 4] ^ -0.5", "x =\n       inf         0\n         0       0.5\n"},
      {"x = complex(0, 0) ^ -1, y = complex(0, 0) ^ 2", "x =\n       inf\ny =\n         0\n"},
      {"x = [1 2] ^ 0.5", "", kIncompatibleSize},
      {"x = [1 0; 0 1] ^ [1 2]", "", kIncompatibleSize},
  };
  test::RunLangCases(cases);
}

// A matrix that is not diagonalisable, or nearly so, has coupled equal (or
// close) eigenvalues the Parlett recurrence cannot divide by: its square
// root comes from the square-root recurrence and its other powers from
// exp(p log T), so the result is right or, where no such power exists, an
// error.
TEST(MatrixPowerLanguage, MatricesThatAreNotDiagonalisable) {
  const Case cases[] = {
      {"x = [1 1; 0 1] ^ 0.5", "x =\n         1       0.5\n         0         1\n"},
      {"x = [1 1; 0 1] ^ 0.3", "x =\n         1       0.3\n         0         1\n"},
      {"x = [1 1; 0 1] ^ -0.5", "x =\n         1      -0.5\n         0         1\n"},
      {"x = [1 1; 0 1] ^ 2.5", "x =\n         1       2.5\n         0         1\n"},
      // A Jordan block of 3: 2^p, p 2^(p-1), p (p-1)/2 2^(p-2).
      {"x = [2 1 0; 0 2 1; 0 0 2] ^ 0.5",
       "x =\n    1.4142    0.3536 -4.4194e-2\n         0    1.4142    0.3536\n         0         0    1.4142\n"},
      // Not triangular: eigenvalue 2 twice; A^p = 2^p I + p 2^(p-1) (A - 2I).
      {"x = [3 1; -1 1] ^ 0.3", "x =\n    1.4158    0.1847\n   -0.1847    1.0465\n"},
      {"x = [1i 1; 0 1i] ^ 0.5",
       "x =\n  0.7071 + 0.7071j  0.3536 - 0.3536j\n       0           0.7071 + 0.7071j\n"},
      {"x = [-1 1; 0 -1] ^ 0.5",
       "x =\n       0 +      1j       0 -    0.5j\n       0                0 +      1j\n"},
      // Close eigenvalues: 1/(1 + sqrt(1 + d)) and 0.3 - 0.105 d to full
      // accuracy, where dividing by the difference d loses six digits.
      {"x = [1 1; 0 1+1e-10] ^ 0.5; disp(abs(x(1, 2) - 1/(1 + sqrt(1 + 1e-10))) < 1e-15)",
       "true\n"},
      {"x = [1 1; 0 1+1e-10] ^ 0.3; disp(abs(x(1, 2) - (0.3 - 1.05e-11)) < 1e-15)", "true\n"},
      // A similarity of Jordan blocks of 3 and 1: the residuals.
      {"v = magic(4) + eye(4); a = v * [2 1 0 0; 0 2 1 0; 0 0 2 0; 0 0 0 5] / v;\n"
       "x = a ^ 0.5; y = a ^ (1/3);\n"
       "disp(norm(x * x - a) / norm(a) < 1e-13), disp(norm(y ^ 3 - a) / norm(a) < 1e-13)",
       "true\ntrue\n"},
      // Equal eigenvalues that nothing couples keep the recurrence, also at 0.
      {"x = [0 0 0; 0 0 0; 0 0 1] ^ 0.3",
       "x =\n         0         0         0\n         0         0         0\n         0         0         1\n"},
      // A nilpotent part at eigenvalue 0 has no fractional power.
      {"x = [0 1; 0 0] ^ 0.5", "", kBadArg},
      {"x = [0 1; 0 0] ^ 1.5", "", kBadArg},
  };
  test::RunLangCases(cases);
}

// A power too large for a double is infinite, not the largest double.
TEST(MatrixPowerLanguage, OverflowIsInfinite) {
  const Case cases[] = {
      {"x = [2 0; 0 2] ^ 1024", "x =\n       inf         0\n         0       inf\n"},
      {"x = [2 0; 0 3] ^ 1023.5", "x =\n 1.2712e308         0\n         0       inf\n"},
      {"x = [-2 0; 0 2] ^ 1024", "x =\n       inf         0\n         0       inf\n"},
      // Between two infinite powers of coupled eigenvalues nothing is known.
      {"x = [2 1; 0 3] ^ 1024", "x =\n       inf       nan\n         0       inf\n"},
  };
  test::RunLangCases(cases);
}

TEST(MatrixPowerLanguage, ComplexExponentsAndBases) {
  const Case cases[] = {
      {"x = [2 0; 0 3] ^ 1i",
       "x =\n  0.7692 +  0.639j       0         \n       0           0.4548 + 0.8906j\n"},
      // A Jordan-free triangular matrix: 2^(1+i) - 1 off the diagonal.
      {"x = [1 1; 0 2] ^ (1 + 1i)",
       "x =\n       1           0.5385 + 1.2779j\n       0           1.5385 + 1.2779j\n"},
      {"x = [1i 0; 0 4] ^ 0.5",
       "x =\n  0.7071 + 0.7071j       0         \n       0                2         \n"},
  };
  test::RunLangCases(cases);
}

TEST(MatrixPowerLanguage, ScalarToMatrix) {
  const Case cases[] = {
      {"x = 2 ^ [1 0; 0 2]", "x =\n         2         0\n         0         4\n"},
      {"x = 2 ^ [0 0; 0 0]", "x =\n         1         0\n         0         1\n"},
      // 2^[1 1; 0 1] = 2 [1 log(2); 0 1].
      {"x = 2 ^ [1 1; 0 1]", "x =\n         2    1.3863\n         0         2\n"},
      {"x = 2 ^ [1i 0; 0 1i]",
       "x =\n  0.7692 +  0.639j       0         \n       0           0.7692 +  0.639j\n"},
      {"x = 1i ^ [2 0; 0 2]; disp(max(max(abs(x - [-1 0; 0 -1]))) < 1e-15)", "true\n"},
      // A negative base takes the complex logarithm instead of giving NaN.
      {"x = (-2) ^ [1 0; 0 1]; disp(max(max(abs(x - [-2 0; 0 -2]))) < 1e-14)", "true\n"},
      {"x = 2 ^ [NaN 0; 0 1]", "x =\n       nan       nan\n       nan       nan\n"},
      {"x = NaN ^ [1 0; 0 1]", "x =\n       nan       nan\n       nan       nan\n"},
      {"x = 2 ^ zeros(0, 0)", "x =\n []\n"},
      {"x = 2 ^ ones(2, 3)", "", kNonSquare},
  };
  test::RunLangCases(cases);
}

}  // namespace
}  // namespace oxe
