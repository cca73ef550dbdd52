// Matrix powers that go through the Schur form, and scalars raised to a
// matrix, as OXE text.
#include <gtest/gtest.h>

#include <string>

#include "engine/status.h"
#include "support/oxe_runner.h"
#include "support/test_host.h"

namespace oxe {
namespace {

struct Case {
  const char* text;
  const char* out;   // everything descriptor 1 receives
  int status = kOk;  // the status the text ends with
};

void RunCases(const Case* cases, size_t count) {
  for (size_t i = 0; i < count; ++i) {
    const Case& c = cases[i];
    test::TestEngine engine;
    test::OxeSession session(engine);
    const test::OxeOutcome run = session.Run(c.text);
    EXPECT_EQ(run.status, c.status) << c.text << "\n" << run.err;
    EXPECT_EQ(run.out, c.out) << c.text;
  }
}

#define RUN_CASES(cases) RunCases(cases, sizeof cases / sizeof cases[0])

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
      // A defective matrix: the recurrence cannot fill the element between
      // equal eigenvalues, which stays 0 (the true root is [1 0.5; 0 1]).
      // The kernel's error estimate is then 1, no correct digits, but the
      // operator has no way to pass it on.
      {"x = [1 1; 0 1] ^ 0.5", "x =\n         1         0\n         0         1\n"},
      {"x = [NaN 0; 0 1] ^ 0.5", "x =\n       nan       nan\n       nan       nan\n"},
      // A zero eigenvalue raised to a negative power is infinite, as the
      // scalar 0 ^ -0.5 is; a complex zero base likewise.
      {"x = [0 0; 0 4] ^ -0.5", "x =\n       inf         0\n         0       0.5\n"},
      {"x = complex(0, 0) ^ -1, y = complex(0, 0) ^ 2", "x =\n       inf\ny =\n         0\n"},
      {"x = [1 2] ^ 0.5", "", kIncompatibleSize},
      {"x = [1 0; 0 1] ^ [1 2]", "", kIncompatibleSize},
  };
  RUN_CASES(cases);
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
  RUN_CASES(cases);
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
  RUN_CASES(cases);
}

}  // namespace
}  // namespace oxe
