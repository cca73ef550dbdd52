// Constructors, constants, ranges, integer literals and size queries as a
// user meets them: OXE text run as a command line, with exactly what it
// prints and the status it ends with.
#include <gtest/gtest.h>

#include "engine/status.h"
#include "lang_cases.h"

namespace oxe {
namespace {

using Case = test::LangCase;

// A single size n means n by n, several sizes give the dimensions in turn, and one vector gives
// them all at once. An empty size argument stands for one element, so zeros([]) prints 0 and
// cell([]) is 1x1, unlike a size of 0. A zero dimension collapses the whole shape: zeros(3, 0) has
// size 0 0, not 3 0. true(0) still shows its class, where zeros(0, 'int8') prints a plain [].
TEST(Constructors, ArraysFromSizes) {
  // A row holds the command line, the exact printed text and, for a failure, the status and its
  // message. Blanks count: a column is 4 wide for uint8, 5 for int8 and 7 for int16. ones(ones(1,
  // 17)) asks for just one element but in 17 dimensions, so the number of dimensions is limited
  // too, while zeros(16384) asks for 2^28 doubles, or 2^31 bytes. Class names are case sensitive,
  // hence 'Int8' is an unknown option.
  const Case cases[] = {
      {"x = zeros(2, 3)", "x =\n         0         0         0\n         0         0         0\n"},
      {"x = ones(2)", "x =\n         1         1\n         1         1\n"},
      {"x = size(zeros([2 3 4]))", "x =\n         2         3         4\n"},
      {"x = zeros([])", "x =\n         0\n"},
      {"x = zeros(0)", "x =\n []\n"},
      {"x = zeros(-1)", "x =\n []\n"},
      {"x = zeros(0.5)", "x =\n []\n"},
      {"x = size(zeros(3, 0))", "x =\n         0         0\n"},
      {"x = zeros(2, 3, 'int16')", "x =\n2x3 int16 array\n      0      0      0\n      0      0      0\n"},
      {"x = ones(2, 'uint8')", "x =\n2x2 uint8 array\n   1   1\n   1   1\n"},
      {"x = ones(1, 2, 'uint64')", "x =\n1x2 uint64 array\n                    1                    1\n"},
      // A size not above 0 gives [] whatever the class; 0 < n < 1 an empty
      // array of the class.
      {"x = zeros(0, 'int8')", "x =\n []\n"},
      {"x = zeros(0.5, 'int8')", "x =\n0x0 int8 array\n []\n"},
      {"x = eye(2, 3)", "x =\n         1         0         0\n         0         1         0\n"},
      {"x = eye(3, 2, 'int8')", "x =\n3x2 int8 array\n    1    0\n    0    1\n    0    0\n"},
      {"x = eye([])", "x =\n         1\n"},
      {"x = cell(2)", "x =\n2x2 cell array\n"},
      {"x = cell([])", "x =\n1x1 cell array\n"},
      {"x = size(cell(0))", "x =\n         0         0\n"},
      {"x = true(2)", "x =\n T T\n T T\n"},
      {"x = false(1, 3)", "x =\n F F F\n"},
      {"x = true(0)", "x =\n0x0 logical array\n []\n"},
      {"x = Inf(2, 'single')", "x =\n2x2 single array\n       inf       inf\n       inf       inf\n"},
      {"x = NaN(1, 3)", "x =\n       nan       nan       nan\n"},
      {"x = Inf(-1)", "x =\n []\n"},
      // Sizes are checked before anything is pushed.
      {"x = zeros(1e5, 1e5)", "", kObjectTooLarge, "Object too large"},
      {"x = zeros(16384)", "", kObjectTooLarge, "Object too large"},
      {"x = ones(ones(1, 17))", "", kObjectTooLarge, "Object too large"},
      {"x = cell(1e5, 1e5)", "", kObjectTooLarge, "Object too large"},
      {"x = eye(2, 2, 2)", "", kBadSize, "Bad size"},
      {"x = zeros(2, 'Int8')", "", kUnknownOption, "Unknown option"},
      {"x = NaN(2, 'half')", "", kUnknownOption, "Unknown option"},
      {"x = flintmax(3)", "", kWrongTypeBuiltin, "Wrong type"},
      {"x = zeros(2, [1 2])", "", kNonScalarArg, "Non-scalar argument"},
      {"x = magic(16384)", "", kObjectTooLarge, "Object too large"},
      {"x = complex([1 2], [1 2 3])", "", kIncompatibleSize, "Incompatible size"},
  };
  test::RunLangCases(cases);
}

// The limits are compared with == inside OXE because the printed form shows too few digits to
// reveal an error in the last bit. The right-hand sides are mostly powers of 2, which a double
// holds exactly.
TEST(Constructors, Constants) {
  // eps(x) is the distance to the next double and carries the sign of x, so eps(-1) is negative.
  // For 1e10, which lies between 2^33 and 2^34, the distance is 2^(33-52) = 2^-19. At 0 it is the
  // smallest subnormal, 2^-1074, and at Inf it is NaN. complex([1 2], 3) spreads the scalar over
  // the array.
  const Case cases[] = {
      {"x = realmin == 2.^-1022", "x =\ntrue\n"},
      {"x = realmax == 1.7976931348623157e308", "x =\ntrue\n"},
      {"x = realmax('single') == single(3.4028235e38)", "x =\ntrue\n"},
      {"x = realmin('single') == single(2.^-126)", "x =\ntrue\n"},
      {"x = flintmax == 2.^53", "x =\ntrue\n"},
      {"x = flintmax('single')", "x =\n  16777216single\n"},
      {"x = eps == 2.^-52", "x =\ntrue\n"},
      {"x = eps(0) == 2.^-1074", "x =\ntrue\n"},
      {"x = eps(-1) == 0 - 2.^-52", "x =\ntrue\n"},
      {"x = eps(1e10) == 2.^-19", "x =\ntrue\n"},
      {"x = eps(Inf)", "x =\n       nan\n"},
      {"x = eps('single') == single(2.^-23)", "x =\ntrue\n"},
      {"x = complex([1 2], 3)", "x =\n       1 +      3j       2 +      3j\n"},
      {"x = imag([1+2i, 3])", "x =\n         2         0\n"},
      {"x = imag(5)", "x =\n         0\n"},
  };
  test::RunLangCases(cases);
}

// Odd orders, multiples of 4 and the other even orders are classically built in different ways, so
// 3, 4 and 6 stand for one kind each. Rows, columns and diagonals add up to n(n^2+1)/2, which
// gives 15, 34 and 111.
TEST(Constructors, MagicSquares) {
  // The rows fix one particular square per order: a mirrored or turned one would be just as magic
  // but would fail here. An order of 2.7 is cut to 2, for which no magic square exists, and the
  // expected rows add up to 4 and 6.
  const Case cases[] = {
      {"x = magic(3)", "x =\n         8         1         6\n         3         5         7\n         4         9         2\n"},
      {"x = magic(4)",
       "x =\n        16         2         3        13\n         5        11        10         8\n"
       "         9         7         6        12\n         4        14        15         1\n"},
      {"x = magic(6)",
       "x =\n        35         1         6        26        19        24\n"
       "         3        32         7        21        23        25\n"
       "        31         9         2        22        27        20\n"
       "         8        28        33        17        10        15\n"
       "        30         5        34        12        14        16\n"
       "         4        36        29        13        18        11\n"},
      {"x = magic(2.7)", "x =\n         1         3\n         4         2\n"},
      {"x = magic(0)", "x =\n []\n"},
  };
  test::RunLangCases(cases);
}

// The number of elements has to allow for rounding: 0.3/0.1 is slightly below 3 in doubles, and
// plain truncation would lose the fourth element of 0:0.1:0.3. Elements are the start plus a
// multiple of the step, as x(4) == 3 * 0.1 shows; adding 0.1 ten times would end just below 1.
TEST(Constructors, Ranges) {
  // Integer ranges need exact counting without overflow. After 253 in
  // uint8(250):uint8(3):uint8(255) the next value, 256, does not fit the class. In
  // int8(5):int8(3):int8(4) the quotient -1/3 truncates to 0, which would wrongly yield one
  // element if the direction were not checked first. With complex operands the imaginary part of
  // the start is kept and that of the end is ignored.
  const Case cases[] = {
      {"x = 1:5", "x =\n         1         2         3         4         5\n"},
      {"x = size(0:0.1:1)", "x =\n         1        11\n"},
      // The last element of 0:0.1:1 is exactly 1.
      {"for x = 0:0.1:1, end, x == 1", "ans =\ntrue\n"},
      {"x = 0:0.1:1; x(end) == 1, x(4) == 3 * 0.1", "ans =\ntrue\nans =\ntrue\n"},
      {"x = 0:0.1:0.3; numel(x)", "ans =\n         4\n"},
      {"x = 1:0", "x =\n []\n"},
      {"x = 5:-1:3", "x =\n         5         4         3\n"},
      {"x = 5:0:1", "x =\n []\n"},
      {"x = colon(1, 2, 6)", "x =\n         1         3         5\n"},
      {"x = (1+1i):(3+1i)", "x =\n       1 +      1j       2 +      1j       3 +      1j\n"},
      {"x = 1:(3+5i)", "x =\n         1         2         3\n"},
      {"x = single(1):single(0.5):single(2)", "x =\n1x3 single array\n         1       1.5         2\n"},
      {"x = int8(1):int8(3)", "x =\n1x3 int8 array\n    1    2    3\n"},
      {"x = uint8(5):int8(-1):uint8(1)", "x =\n1x5 uint8 array\n   5   4   3   2   1\n"},
      {"x = uint8(250):uint8(3):uint8(255)", "x =\n1x2 uint8 array\n 250 253\n"},
      // Integer ranges whose end lies on the wrong side are empty, however
      // near; so is a step of 0 that does not move toward the end.
      {"x = int8(5):int8(1)", "x =\n0x0 int8 array\n []\n"},
      {"x = uint64(5):uint64(3)", "x =\n0x0 uint64 array\n []\n"},
      {"x = int8(5):int8(3):int8(4)", "x =\n0x0 int8 array\n []\n"},
      {"x = uint32(5):uint32(3)", "x =\n0x0 uint32 array\n []\n"},
      {"x = uint8(1):int8(-1):uint8(3)", "x =\n0x0 uint8 array\n []\n"},
      {"x = int8(3):int8(0):int8(1)", "x =\n0x0 int8 array\n []\n"},
      {"x = 'a':'c'", "x =\n1x3 uint16 array\n    97    98    99\n"},
      {"x = 1:0:5", "", kObjectTooLarge, "Object too large"},
      {"x = int8(1):int8(0):int8(3)", "", kObjectTooLarge, "Object too large"},
      {"x = 1:Inf", "", kObjectTooLarge, "Object too large"},
      {"x = 1:1e-17:2", "", kObjectTooLarge, "Object too large"},
      {"x = [1 2]:3", "", kNonScalarArg, "Non-scalar argument"},
  };
  test::RunLangCases(cases);
}

// Integer literals have their own instructions; constant folding turns
// int8(5) into one of them.
TEST(Constructors, IntegerLiterals) {
  // Values outside the class wrap around instead of stopping at its limit: 300 - 256 = 44 for
  // int8. The literal 300int8 and the call int8(300) must agree, or folding would change a
  // program's result. The literals cover all eight integer classes.
  const Case cases[] = {
      {"x = 5int8", "x =\n    5int8\n"},
      {"x = 255uint8", "x =\n 255uint8\n"},
      {"x = 300int8", "x =\n   44int8\n"},
      {"x = 5int32", "x =\n           5int32\n"},
      {"x = 5int16, y = 7uint16, z = 9uint32", "x =\n      5int16\ny =\n     7uint16\nz =\n          9uint32\n"},
      {"x = 5int64, y = 6uint64", "x =\n                     5int64\ny =\n                    6uint64\n"},
      {"x = int8(5)", "x =\n    5int8\n"},
      {"x = int8(300), y = uint8(255)", "x =\n   44int8\ny =\n 255uint8\n"},
      {"x = int8([1 -2 3])", "x =\n1x3 int8 array\n    1   -2    3\n"},
  };
  test::RunLangCases(cases);
}

// For loops over a range count their elements once, by the rule of colon.
TEST(Constructors, RangeLoopsNeverRunForever) {
  // At 1e16 neighbouring doubles are 2 apart, so adding 1 gives 1e16 again and a loop that
  // advanced by addition would never reach its end; a count fixed beforehand gives 5 passes.
  // -1e400 overflows to -Inf, which makes the range endless and therefore too large. An end of NaN
  // gives no passes and no error.
  const Case cases[] = {
      {"n = 0; for x = 0:0.1:0.3, n = n + 1; end, n", "n =\n         4\n"},
      {"n = 0; for x = 0:0.1:1, n = n + 1; end, n, x", "n =\n        11\nx =\n         1\n"},
      {"n = 0; for i = 1e16:1e16+4, n = n + 1; end, n", "n =\n         5\n"},
      {"for i = 1:1e-17:2, end", "", kObjectTooLarge, "Object too large"},
      {"for i = 1:Inf, end", "", kObjectTooLarge, "Object too large"},
      {"for i = -1e400:0, end", "", kObjectTooLarge, "Object too large"},
      {"n = 0; for i = 1:NaN, n = n + 1; end, n", "n =\n         0\n"},
      {"for i = 1:0:5, end", "", kObjectTooLarge, "Object too large"},
      {"for i = int8(1):int8(0):int8(3), end", "", kObjectTooLarge, "Object too large"},
      {"for i = single(1):single(0.5):single(2), disp(i), end",
       "     1single\n       1.5single\n     2single\n"},
      {"for z = 1i:1i:2i, disp(z), end", "       0 +      1j\n       0 +      2j\n"},
      {"for i = uint8(5):int8(-1):uint8(3), disp(i), end", "   5uint8\n   4uint8\n   3uint8\n"},
      {"for i = uint8(1):int8([]):uint8(3), end", "", kNonScalarArg, "Non-scalar argument"},
      {"for i = [1 2]:3, end", "", kNonScalarArg, "Non-scalar argument"},
      // An empty loop keeps the last element; over an empty range it stores
      // nothing, so a variable without a value stays without one.
      {"for i = 1:3, end, i", "i =\n         3\n"},
      {"for i = 1:0, end, i", "", kUndefinedVariable, "Undefined variable 'i'"},
  };
  test::RunLangCases(cases);
}

// Asking size for more outputs than there are dimensions fills the rest with 1. Asking for fewer
// drops the later dimensions instead of multiplying them into the last output: [r, c] of a 2x3x4
// array gives c = 3, not 12. The empty matrix is an exception for a single dimension, as size([],
// 3) is 0 and not 1.
TEST(SizeQueries, ShapesOfEveryKind) {
  // Lists and structures report two sizes but only one dimension: size({1, 2, 3, 4}) is 1 4, while
  // ndims of a list is 1. length is the largest dimension and numel the product, so a 2x5x3 array
  // gives 5 and 30. join accepts the column {3; 4; 5} beside a row and returns one flat list, but
  // refuses a bare number.
  const Case cases[] = {
      {"x = size(zeros(2, 3))", "x =\n         2         3\n"},
      {"[r, c, p] = size(zeros(2, 3))", "r =\n         2\nc =\n         3\np =\n         1\n"},
      {"[r, c] = size(zeros([2 3 4]))", "r =\n         2\nc =\n         3\n"},
      {"x = size([], 3)", "x =\n         0\n"},
      {"x = size(zeros(2, 3), 3)", "x =\n         1\n"},
      {"x = size({1, 2, 3, 4})", "x =\n         1         4\n"},
      {"x = size({})", "x =\n         0         0\n"},
      {"x = size({a=1})", "x =\n         1         1\n"},
      {"x = ndims({1, 2}), y = ndims({a=1}), z = ndims(zeros([2 3 4]))",
       "x =\n         1\ny =\n         1\nz =\n         3\n"},
      {"x = length([]), y = numel([])", "x =\n         0\ny =\n         0\n"},
      {"x = length(zeros([2 5 3])), y = numel(zeros([2 5 3]))", "x =\n         5\ny =\n        30\n"},
      {"x = numel({a=1}), y = numel('hello'), z = length({1, 2, 3})",
       "x =\n         1\ny =\n         5\nz =\n         3\n"},
      {"x = isempty([]), y = isempty({}), z = isempty(cell(0))", "x =\ntrue\ny =\ntrue\nz =\ntrue\n"},
      {"x = isempty({a=1}), y = isempty(''), z = isempty(0)", "x =\nfalse\ny =\ntrue\nz =\nfalse\n"},
      {"x = join()", "x =\n {}\n"},
      {"x = join({1, 2}, {3; 4; 5})", "x =\n {1,2,3,4,5}\n"},
      {"x = size(zeros(2), 0)", "", kBadDim, "Bad dimension"},
      {"[a, b] = size(zeros(2), 1)", "", kTooManyArgout, "Too many output arguments"},
      {"x = join({1}, 2)", "", kWrongTypeBuiltin, "Wrong type"},
  };
  test::RunLangCases(cases);
}

}  // namespace
}  // namespace oxe
