// uminus and conj on every class, conv and conv2 shapes and dimensions,
// deconv, filter with zi, zf and dim, and addpol, as a user meets them.
#include <gtest/gtest.h>

#include "engine/status.h"
#include "lang_cases.h"

namespace oxe {
namespace {

using test::OxeSession;
using test::TestEngine;

// Integers wrap; characters become uint16 and logical values uint8.
TEST(Signal, UnaryOperators) {
  // Negation wraps modulo the width of the type: 128 does not fit int8 and comes back as -128, and
  // -'a' is 65536 - 97 = 65439. The classes differ between the two operators: conj leaves a
  // character or logical value as it is, where the minus sign turns it into an integer.
  const test::LangCase cases[] = {
      {"x = -[1 2]", "x =\n        -1        -2\n"},
      {"x = -int8(-128), y = -uint8(1)", "x =\n -128int8\ny =\n 255uint8\n"},
      {"x = -'a', y = -true", "x =\n 65439uint16\ny =\n 255uint8\n"},
      {"x = -int8([1 -2]), y = -uint16([0 1])", "x =\n1x2 int8 array\n   -1    2\ny =\n1x2 uint16 array\n     0 65535\n"},
      {"a = 3; x = -a", "x =\n        -3\n"},
      {"x = -(1+2i), y = -single(2)", "x =\n      -1 -      2j\ny =\n    -2single\n"},
      {"x = -[]", "x =\n []\n"},
      {"x = -logical([1 0])", "x =\n1x2 uint8 array\n 255   0\n"},
      {"x = -int64(5), y = -uint32(1)", "x =\n                    -5int64\ny =\n 4294967295uint32\n"},
      {"x = conj(3+4i), y = conj(int8(5))", "x =\n       3 -      4j\ny =\n    5int8\n"},
      {"x = conj([1+2i, 3]), y = conj('a')", "x =\n       1 -      2j       3         \ny =\na\n"},
      {"x = conj(single(1+2i))", "x =\n   1 -  2j (single)\n"},
      {"x = conj(true)", "x =\ntrue\n"},
      // The in-place builtins work on the value passed, never on the variable.
      {"x = [1 2 3]; y = cumsum(x); z = -x; c = [1i 2]; d = conj(c); m = [3 1 2]; e = median(m); x, c, m", "x =\n         1         2         3\nc =\n       0 +      1j       2         \nm =\n         3         1         2\n"},
      {"x = -{1}", "", kWrongTypeBuiltin, "Wrong type '-'"},
      {"x = conj({1})", "", kWrongTypeBuiltin, "Wrong type 'conj'"},
  };
  test::RunLangCases(cases);
}

// Two rows convolve along the rows, whatever the shape word.
TEST(Signal, Convolution) {
  // The full result has n + m - 1 elements, so x(3) exists in the first row. 'same' takes as many
  // as the first input has, starting (m - 1) / 2 rounded down into the full result: [1 2 3] with
  // [1 1] gives 1 3 5 3 in full and keeps 1 3 5, while [1 1 1] gives 1 3 6 5 3 and keeps 3 6 5.
  // 'valid' keeps complete overlaps, none if the second input is longer. An empty second input
  // empties conv here but leaves the first input of conv2 unchanged.
  const test::LangCase cases[] = {
      {"x = conv([1 2], [1 3]); y = x(3);", ""},
      {"x = conv([1; 2], [1; 3])", "x =\n         1\n         5\n         6\n"},
      {"x = conv([1 2 3], [1; 1])", "x =\n         1         2         3\n         1         2         3\n"},
      {"x = conv([1 2 3], [1 1], 'same')", "x =\n         1         3         5\n"},
      {"x = conv([1 2 3], [1 1 1], 'same')", "x =\n         3         6         5\n"},
      {"x = conv([1 2 3], [1 1], 'valid')", "x =\n         3         5\n"},
      {"x = conv([1 2], [1 2 3], 'valid')", "x =\n []\n"},
      {"x = conv([1 2], [1 1], 2), y = conv([1 2], [1 1], 1)", "x =\n         1         3         2\ny =\n         1         2\n"},
      {"x = conv([1i 1], [1 1])", "x =\n       0 +      1j       1 +      1j       1         \n"},
      {"x = conv([1 2], [], 1)", "x =\n []\n"},
      {"x = conv([1 2; 3 4], [1; 1])", "x =\n         1         2\n         4         6\n         3         4\n"},
      {"x = conv([1 2], [1 2], 'sideways')", "", kUnknownOption, "Unknown option 'conv'"},
      {"x = conv([1 2], [1 2], 3)", "", kBadDim, "Bad dimension 'conv'"},
      {"x = conv([1 2; 3 4], [1 2 3; 4 5 6])", "", kIncompatibleSize, "Incompatible size 'conv'"},
      {"x = conv(int8(1), 1)", "x =\n         1\n"},
      {"x = conv({1}, 1)", "", kWrongTypeBuiltin, "Wrong type 'conv'"},
      {"x = conv2(ones(2), ones(2))", "x =\n         1         2         1\n         2         4         2\n         1         2         1\n"},
      {"x = conv2(ones(3), [1 2; 3 4], 'valid')", "x =\n        10        10\n        10        10\n"},
      {"x = conv2(ones(3), [1 2; 3 4], 'same')", "x =\n         1         3         3\n         4        10        10\n         4        10        10\n"},
      {"x = conv2([1 2; 3 4], [])", "x =\n         1         2\n         3         4\n"},
      {"x = conv2([1 2], [1i])", "x =\n       0 +      1j       0 +      2j\n"},
      {"x = conv2(ones(2), ones(3), 'valid')", "x =\n []\n"},
      {"x = conv2(1, 1, 'x')", "", kUnknownOption, "Unknown option 'conv2'"},
      {"x = conv2(1, 'a')", "x =\n        97\n"},
      {"x = conv2(1, {1})", "", kWrongTypeBuiltin, "Wrong type 'conv2'"},
  };
  test::RunLangCases(cases);
}

// A zero leading coefficient gives Inf or NaN silently; a short dividend
// leaves the quotient empty and the remainder behind zeros.
// A long convolution polls for the user's break as it goes (a poll comes
// after some millions of multiply-adds, within a row as well), so that it
// can be stopped; one answered "go on" leaves the result whole, and a short
// one asks nothing.
TEST(Signal, ALongConvolutionCanBeStopped) {
  // Each row needs 25 million multiply-adds, enough to pass a poll. The sum exposes a product lost
  // or done twice on resuming: 5000 * 5000 = 25000000 in full. For 'same' the window starts 2499
  // elements in, so x(2500) is element 4999 of the full result, 4999 * 2 = 9998.
  const test::LangCase going[] = {
      {"x = conv(ones(1, 5000), ones(1, 5000)); disp([numel(x), x(5000), sum(x)])",
       "      9999      5000  25000000\n"},
      {"x = conv2(ones(1, 5000), ones(1, 5000) * 2, 'same'); disp([numel(x), x(2500), sum(x)])",
       "      5000      9998  37500000\n"},
  };
  test::RunLangCases(going);
  // The rows cover real and complex input, a row and a column, and both builtins, at 4e8
  // multiply-adds each; the empty output shows that disp(1) was not reached. The last row finishes
  // under the same break, so the halts come from within the long convolutions.
  const test::LangCase stopped[] = {
      {"x = conv(ones(1, 20000), ones(1, 20000)); disp(1)", "", kHalted},
      {"x = conv(ones(20000, 1), ones(20000, 1)); disp(1)", "", kHalted},
      {"x = conv(ones(1, 20000) + 1i, ones(1, 20000)); disp(1)", "", kHalted},
      {"x = conv2(ones(1, 20000), ones(1, 20000)); disp(1)", "", kHalted},
      {"x = conv2(ones(1, 20000) + 1i, ones(1, 20000)); disp(1)", "", kHalted},
      {"x = conv([1 2], [1 3]); y = x(3);", ""},
  };
  test::RunLangCases(stopped, [](TestEngine& engine) { engine.setBreak(true); });
  // A row vector's one row polls as it goes too (1.44e8 multiply-adds).
  TestEngine engine;
  OxeSession session(engine);
  // Must outlive the run, because the callback counts through this address.
  int polls = 0;
  // The count rises from 1 and is never below zero here, so each poll answers "go on" and the run
  // can finish.
  engine.setBreakPoll([](void* count) { return ++*static_cast<int*>(count) < 0; }, &polls);
  ASSERT_EQ(session.Run("x = conv2(ones(1, 12000), ones(1, 12000)); y = x(12000);").status, kOk);
  // A lower bound leaves the polling interval free to change. Polling between rows alone would
  // fail it, as there is just one row.
  EXPECT_GE(polls, 5);
}

// The remainder has one element fewer than the divisor, so dividing by a single coefficient leaves
// []. addpol aligns its inputs at the last row and column, where the constant term stands: [1; 2]
// plus [1 2 3] becomes [0 0 1; 1 2 5].
TEST(Signal, PolynomialsAndFilter) {
  // Coefficients are divided by the leading one of the denominator: with [2 1] each output is (2 -
  // previous) / 2, giving 1, 0.5, 0.75. The filter runs along a row, down the columns of a matrix,
  // or along the dimension given; past the last dimension each element is a series of its own. [1
  // 1] carries one state per series, so [5 6] serves two columns: the first outputs are 1 + 5 and
  // 2 + 6, and zf holds the last inputs, 3 and 4. A zi of any other length is refused.
  const test::LangCase cases[] = {
      {"[q, r] = deconv([1 5 6], [1 2])", "q =\n         1         3\nr =\n         0\n"},
      {"x = deconv([1; 5; 6], [1 2])", "x =\n         1\n         3\n"},
      {"[q, r] = deconv(5, [1 2 3])", "q =\n []\nr =\n         0         5\n"},
      {"[q, r] = deconv([1 0 -1], [1 1])", "q =\n         1        -1\nr =\n         0\n"},
      {"[q, r] = deconv([1 1i], 1i)", "q =\n       0 -      1j       1         \nr =\n []\n"},
      {"x = deconv([1 2], [0 1])", "x =\n       inf\n"},
      {"x = deconv([1 2], [])", "", kIncompatibleSize, "Incompatible size 'deconv'"},
      {"x = deconv([1 2; 3 4], 1)", "", kIncompatibleSize, "Incompatible size 'deconv'"},
      {"x = deconv('ab', 1)", "x =\n        97        98\n"},
      {"x = deconv({1}, 1)", "", kWrongTypeBuiltin, "Wrong type 'deconv'"},
      {"x = filter(1, [1 -0.5], [1 1 1])", "x =\n         1       1.5      1.75\n"},
      {"x = filter([2 2], 2, [1 2 3])", "x =\n         1         3         5\n"},
      {"[y, zf] = filter(1, [1 -0.5], 1)", "y =\n         1\nzf =\n       0.5\n"},
      {"x = filter(1, 1, [1 2; 3 4])", "x =\n         1         2\n         3         4\n"},
      {"x = filter([1 1], 1, [1 2; 3 4])", "x =\n         1         2\n         4         6\n"},
      {"x = filter([1 1], 1, [1 2; 3 4], [], 2)", "x =\n         1         3\n         3         7\n"},
      {"[y, zf] = filter([1 1], 1, [1 2; 3 4], [5 6], 1)", "y =\n         6         8\n         4         6\nzf =\n         3         4\n"},
      {"x = filter([1 1], 1, [1 2 3], 5)", "x =\n         6         3         5\n"},
      {"x = filter([1 1], 1, [1 2 3], [5 0])", "", kIncompatibleSize, "Incompatible size 'filter'"},
      {"x = filter([1 1], 1, int8([1 2]))", "", kWrongType, "Wrong type 'filter'"},
      {"x = filter(1, [2 1], [2 2 2])", "x =\n         1       0.5      0.75\n"},
      {"x = filter(1, [0 1], [1 2])", "x =\n       inf       nan\n"},
      {"x = filter(1, [1 -1], single([1 1 1]))", "x =\n1x3 single array\n     1     2     3\n"},
      {"x = filter(1, [1 1i], [1 1])", "x =\n       1                1 -      1j\n"},
      {"x = filter([1 1], 1, [1 2 3], [], 3)", "x =\n         1         2         3\n"},
      {"x = filter([1 1], 1, [1 2], [], 2147483647)", "x =\n         1         2\n"},
      {"x = filter(1, 1, [1 2], [], 0)", "", kBadDim, "Bad dimension 'filter'"},
      {"x = filter(1, 1, [1 2], [], 1.5)", "", kBadDim, "Bad dimension 'filter'"},
      {"x = filter([], 1, 1)", "", kBadSize, "Bad size 'filter'"},
      {"x = filter([1; 1], 1, 1)", "", kNonScalarArg, "Non-scalar argument 'filter'"},
      {"x = filter({1}, 1, 1)", "", kWrongType, "Wrong type 'filter'"},
      {"x = filter(1, 1, [1 2], [1 2])", "", kIncompatibleSize, "Incompatible size 'filter'"},
      {"x = filter(int8([1 1]), int8(1), [1 2])", "x =\n         1         3\n"},
      {"x = addpol([1 2 3], [1 1])", "x =\n         1         3         4\n"},
      {"x = addpol([1 2], 1i)", "x =\n       1                2 +      1j\n"},
      {"x = addpol([], [1 2]), y = addpol([1 2], [])", "x =\n         1         2\ny =\n         1         2\n"},
      {"x = addpol([1 2; 3 4], 1)", "x =\n         1         2\n         3         5\n"},
      {"x = addpol([1; 2], [1 2 3])", "x =\n         0         0         1\n         1         2         5\n"},
      {"x = addpol('a', 1)", "x =\n        98\n"},
      {"x = addpol({1}, 1)", "", kWrongTypeBuiltin, "Wrong type 'addpol'"},
  };
  test::RunLangCases(cases);
}

}  // namespace
}  // namespace oxe
