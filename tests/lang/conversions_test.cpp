// Class conversions and class and shape tests written as OXE text, and the
// integer classes in element-wise arithmetic: exact output and the status of
// each refusal.
#include <gtest/gtest.h>

#include "engine/status.h"
#include "lang_cases.h"

namespace oxe {
namespace {

// Each test runs a table of one-line programs through test::RunLangCases, giving the program, its
// exact printed output and, for a refusal, the status and message. The tables cover value
// conversions, reinterpretation of bytes, class and shape predicates, and arithmetic between
// integer classes. They share no state in this code, so a row can be added or moved on its own.
// The expected text includes the class suffix and column padding, so a change in number display
// breaks these rows just as a change in conversion does.
TEST(Conversions, ToIntegerClasses) {
  // Several rows give the value both as a literal and through a variable, and both must agree. For
  // -129.7, truncation gives -129 and its low byte reads as 127; 70000 keeps 70000 - 65536 = 4464.
  // NaN becomes the smallest 64-bit integer, whose low 32 bits are zero, which is why int32(NaN)
  // is 0 while int64(NaN) is not.
  const test::LangCase cases[] = {
      // Truncation toward zero through a 64-bit integer, then the low bytes.
      {"x = int8(200)", "x =\n  -56int8\n"},
      {"a = 200; x = int8(a)", "x =\n  -56int8\n"},
      {"x = uint8(-1)", "x =\n 255uint8\n"},
      {"a = -1; x = uint8(a)", "x =\n 255uint8\n"},
      {"a = -129.7; x = int8(a)", "x =\n  127int8\n"},
      {"a = 70000; x = uint16(a)", "x =\n  4464uint16\n"},
      {"x = int32(3e9)", "x =\n -1294967296int32\n"},
      {"x = int32(NaN)", "x =\n           0int32\n"},
      {"x = int64(NaN)", "x =\n  -9223372036854775808int64\n"},
      {"x = int8(Inf)", "x =\n    0int8\n"},
      {"x = int8(2.5:1:4.5)", "x =\n1x3 int8 array\n    2    3    4\n"},
      {"x = int8(1+2i)", "x =\n    1int8\n"},
      {"x = int16(single(-2.9))", "x =\n     -2int16\n"},
      // Doubles in [2^63, 2^64) fit the unsigned 64-bit class exactly.
      {"x = uint64(1e19)", "x =\n 10000000000000000000uint64\n"},
      {"a = 1e19; x = uint64(a)", "x =\n 10000000000000000000uint64\n"},
      {"x = uint64(2 .^ 63)", "x =\n  9223372036854775808uint64\n"},
      {"x = uint64(2 .^ 64 - 2048)", "x =\n 18446744073709549568uint64\n"},
      {"x = uint64(2 .^ 64)", "x =\n  9223372036854775808uint64\n"},
      {"x = uint64(-1)", "x =\n 18446744073709551615uint64\n"},
      {"x = int64(2 .^ 63)", "x =\n  -9223372036854775808int64\n"},
      {"x = uint64(1e19) - uint64(1)", "x =\n  9999999999999999999uint64\n"},
      {"x = double(uint64(1e19))", "x =\n      1e19\n"},
      {"x = cast(1e19, 'uint64')", "x =\n 10000000000000000000uint64\n"},
      // Between integer classes: extended by the source's signedness, then the low bytes.
      {"x = uint8(int8(-1))", "x =\n 255uint8\n"},
      {"x = int8(uint8(200))", "x =\n  -56int8\n"},
      {"x = int16(int8(-5))", "x =\n     -5int16\n"},
      {"x = uint16(int8(-1))", "x =\n 65535uint16\n"},
      {"x = int8(uint16(300))", "x =\n   44int8\n"},
      {"x = int8('a')", "x =\n   97int8\n"},
      {"x = uint8(true)", "x =\n   1uint8\n"},
      {"x = int8(null)", "", kWrongTypeBuiltin, "Wrong type 'int8'"},
      {"x = int8([1 -2 3])", "x =\n1x3 int8 array\n    1   -2    3\n"},
      {"x = uint8([-1 0.5 255.9 256])", "x =\n1x4 uint8 array\n 255   0 255   0\n"},
      {"x = int8({1})", "", kWrongTypeBuiltin, "Wrong type 'int8'"},
  };
  // The uint64 rows pin the edge of the range: 2^64 - 2048 is the largest double below 2^64 and
  // converts exactly, while 2^64 itself no longer fits and gives 2^63. Going through a signed
  // 64-bit integer alone would lose 1e19, which lies above 2^63.
  test::RunLangCases(cases);
}

// Unlike the integer classes, single keeps the imaginary part. uint64(-1) holds 2^64 - 1, which
// has no exact double and shows as 1.8447e19. The missing suffix on single(1) + 1 shows that the
// sum is a double.
TEST(Conversions, ToDoubleAndSingle) {
  const test::LangCase cases[] = {
      {"x = double('a')", "x =\n        97\n"},
      {"x = double('abc')", "x =\n        97        98        99\n"},
      {"x = double(int8(-5))", "x =\n        -5\n"},
      {"x = double(true)", "x =\n         1\n"},
      {"x = double(uint64(-1))", "x =\n 1.8447e19\n"},
      {"x = single(int16(300))", "x =\n   300single\n"},
      {"x = single(1+2i)", "x =\n   1 +  2j (single)\n"},
      {"x = single(1) + 1", "x =\n         2\n"},
      {"x = double(single(0.5))", "x =\n       0.5\n"},
      {"x = double(null)", "", kWrongTypeBuiltin, "Wrong type 'double'"},
      {"x = single(null)", "", kWrongTypeBuiltin, "Wrong type 'single'"},
  };
  test::RunLangCases(cases);
}

// Several arguments are stacked as rows, padded with spaces.
TEST(Conversions, ToCharacters) {
  // Character codes keep the low 16 bits after truncation, so -1 becomes 65535 and 65536 + 66
  // becomes 66. The widest argument sets the row width, and a matrix adds one line per row. An
  // empty string beside 'ab' adds no row, but char() alone still gives an empty string.
  const test::LangCase cases[] = {
      {"x = char(65, 66:67)", "x =\nA \nBC\n"},
      {"x = char('ab', 'cde')", "x =\nab \ncde\n"},
      {"x = char(65.9)", "x =\nA\n"},
      {"x = double(char(-1))", "x =\n     65535\n"},
      {"x = double(char(65536 + 66))", "x =\n        66\n"},
      {"x = char()", "x =\n ''\n"},
      {"x = char('', 'ab')", "x =\nab\n"},
      {"x = char(int8(72), 'i')", "x =\nH\ni\n"},
      {"x = char(zeros(2, 1) + 97, 'bcd')", "x =\na  \na  \nbcd\n"},
      {"x = setstr(72:73)", "x =\nHI\n"},
      {"x = char(zeros(2, 2, 2), 'a')", "", kBadSize, "Bad size 'char'"},
      {"x = char(null, 'a')", "", kWrongType, "Wrong type 'char'"},
      {"x = char('a', null)", "", kWrongTypeBuiltin, "Wrong type 'char'"},
      {"x = char(null)", "", kWrongTypeBuiltin, "Wrong type 'char'"},
      {"x = char(65, [66 67])", "x =\nA \nBC\n"},
      {"x = char([72 105; 33 33], 'abc')", "x =\nHi \n!! \nabc\n"},
  };
  // The position of null decides the status: ahead of another argument it gives kWrongType, in
  // last place or alone kWrongTypeBuiltin. The message is the same, so only the status column
  // tells these rows apart.
  test::RunLangCases(cases);
}

TEST(Conversions, LogicalUplusAndSwapbytes) {
  // NaN counts as false here. In (0:2) ./ (0:2) .* (0:2) the operators run left to right, giving
  // NaN 1 2 and so F T T, and the negation gives the opposite. A complex value is true if only its
  // imaginary part is nonzero. Unary plus turns characters into uint16 and logical values into
  // uint8, the classes they count as in integer arithmetic.
  const test::LangCase cases[] = {
      {"x = logical(NaN)", "x =\nfalse\n"},
      {"x = logical((0:2) ./ (0:2) .* (0:2))", "x =\n F T T\n"},
      {"x = ~((0:2) ./ (0:2) .* (0:2))", "x =\n T F F\n"},
      {"x = not(int8(0:2))", "x =\n T F F\n"},
      {"x = logical(complex(0, 1))", "x =\ntrue\n"},
      {"x = logical(uint8(2))", "x =\ntrue\n"},
      {"x = ~'a'", "x =\nfalse\n"},
      {"x = ~[]", "x =\n0x0 logical array\n []\n"},
      // A single array, refused by the conversion, runs again as double.
      {"x = logical(single(1))", "x =\ntrue\n"},
      {"x = ~null", "", kWrongTypeBuiltin, "Wrong type '~'"},
      {"x = uplus('a')", "x =\n    97uint16\n"},
      {"x = uplus(true)", "x =\n   1uint8\n"},
      {"x = uplus(int8(-3))", "x =\n   -3int8\n"},
      {"x = uplus(null)", "", kWrongTypeBuiltin, "Wrong type '+'"},
      {"x = swapbytes(uint16(1))", "x =\n   256uint16\n"},
      {"x = swapbytes(swapbytes(1+2i))", "x =\n         1\n"},
      {"x = swapbytes(int32(1))", "x =\n    16777216int32\n"},
      {"x = swapbytes(true)", "x =\ntrue\n"},
      {"x = swapbytes(swapbytes(single(2.5)))", "x =\n       2.5single\n"},
      {"x = double(swapbytes('a'))", "x =\n     24832\n"},
      {"x = swapbytes(null)", "", kWrongTypeBuiltin, "Wrong type 'swapbytes'"},
      {"x = not([0 2 NaN])", "x =\n T F T\n"},
      {"x = ~{1}", "", kWrongTypeBuiltin, "Wrong type '~'"},
      {"x = +'a'", "x =\n    97uint16\n"},
      {"a = true; x = +a", "x =\n   1uint8\n"},
      {"x = ~~2", "x =\ntrue\n"},
  };
  // swapbytes reverses the bytes within each element: 'a' is 97, or 0x0061, and becomes 0x6100,
  // which is 24832. A logical value has one byte and stays as it is. Swapping twice restores the
  // real value, but a complex argument loses its imaginary part.
  test::RunLangCases(cases);
}

TEST(Conversions, CastAndTypecast) {
  // cast converts values, whereas typecast keeps the bytes and reads them as another class. Class
  // names must match exactly, including case. The typecast results assume little-endian order:
  // bytes 1 2 3 4 read as uint32 give 1 + 2*256 + 3*65536 + 4*16777216 = 67305985.
  const test::LangCase cases[] = {
      {"x = cast(300, 'uint8')", "x =\n  44uint8\n"},
      {"x = cast(-1, 'uint8')", "x =\n 255uint8\n"},
      {"x = cast(1.7, 'int16')", "x =\n      1int16\n"},
      {"x = cast(65, 'char')", "x =\nA\n"},
      {"x = cast(int8(5), 'double')", "x =\n         5\n"},
      {"x = cast('a', 'single')", "x =\n    97single\n"},
      {"x = cast(2, 'logical')", "x =\ntrue\n"},
      {"x = cast(true, 'int32')", "x =\n           1int32\n"},
      {"x = cast(1, 'Int8')", "", kUnknownOption, "Unknown option 'cast'"},
      {"x = cast(1, 'int')", "", kUnknownOption, "Unknown option 'cast'"},
      {"x = cast(1, 'int7')", "", kUnknownOption, "Unknown option 'cast'"},
      {"x = cast(1, 'uint128')", "", kUnknownOption, "Unknown option 'cast'"},
      {"x = cast(single(2), 'logical')", "", kWrongType, "Wrong type 'cast'"},
      {"x = cast(1, 2)", "", kWrongTypeBuiltin, "Wrong type 'cast'"},
      {"x = cast(null, 'int8')", "", kWrongTypeBuiltin, "Wrong type 'cast'"},
      {"x = typecast(uint8(1:4), 'uint32')", "x =\n   67305985uint32\n"},
      {"x = typecast(single(1), 'uint32')", "x =\n 1065353216uint32\n"},
      {"x = typecast(uint32(1065353216), 'single')", "x =\n     1single\n"},
      {"x = typecast(uint8(1:2), 'uint16')", "x =\n   513uint16\n"},
      {"x = typecast(uint8(zeros(2, 1) + 1), 'uint16')", "x =\n   257uint16\n"},
      {"x = typecast(ones(2, 2), 'single')", "x =\n8x1 single array\n         0\n     1.875\n         0\n     1.875\n         0\n     1.875\n         0\n     1.875\n"},
      {"x = typecast(int8(-1), 'uint8')", "x =\n 255uint8\n"},
      {"x = double(typecast(uint8(65:68), 'char'))", "x =\n     16961     17475\n"},
      {"x = typecast(uint8(0:3), 'logical')", "x =\n F T T T\n"},
      {"x = typecast('ab', 'uint8')", "x =\n1x4 uint8 array\n  97   0  98   0\n"},
      {"x = typecast([], 'int8')", "x =\n0x0 int8 array\n []\n"},
      {"x = typecast(1, 'int16')", "x =\n1x4 int16 array\n      0      0      0  16368\n"},
      {"x = typecast(uint8(1:3), 'uint16')", "", kBadSize, "Bad size 'typecast'"},
      {"x = typecast(1, 'Double')", "", kUnknownOption, "Unknown option 'typecast'"},
      {"x = typecast(uint8([1 2 3 4]), 'uint32')", "x =\n   67305985uint32\n"},
      {"x = typecast(uint8([1; 2]), 'uint16')", "x =\n   513uint16\n"},
      {"x = typecast(uint8([1 2 3]), 'uint16')", "", kBadSize, "Bad size 'typecast'"},
      {"x = typecast(int16([1 -1; 2 -2]), 'int8')", "x =\n8x1 int8 array\n    1\n    0\n   -1\n   -1\n    2\n    0\n   -2\n   -1\n"},
      {"x = cast({1}, 'int8')", "", kWrongTypeBuiltin, "Wrong type 'cast'"},
  };
  // typecast needs a byte count that the target size divides, so three bytes cannot become uint16.
  // Matrices are read row by row into a column: int16 [1 -1; 2 -2] yields the bytes of 1, -1, 2,
  // -2 in that order. A double 1 splits into a zero low word and the high word 0x3FF00000, which
  // as a single is 1.875.
  test::RunLangCases(cases);
}

// Characters and logical values pass isinteger but not isnumeric, so the two tests are not nested.
// The 0x0 array passes isvector, isrow and iscolumn, which means that a dimension of zero is
// accepted where one would be. A third dimension of 2 makes isrow and ismatrix false.
TEST(Conversions, ClassAndShapeTests) {
  const test::LangCase cases[] = {
      {"x = isnumeric('a')", "x =\nfalse\n"},
      {"x = isnumeric(true)", "x =\nfalse\n"},
      {"x = isnumeric(int8(1))", "x =\ntrue\n"},
      {"x = isnumeric(single(1))", "x =\ntrue\n"},
      {"x = isnumeric(1+2i)", "x =\ntrue\n"},
      {"x = isnumeric(null)", "x =\nfalse\n"},
      {"x = isinteger('a')", "x =\ntrue\n"},
      {"x = isinteger(true)", "x =\ntrue\n"},
      {"x = isinteger(1)", "x =\nfalse\n"},
      {"x = isinteger(uint64(1))", "x =\ntrue\n"},
      {"x = isfloat(single(1))", "x =\ntrue\n"},
      {"x = isfloat(int8(1))", "x =\nfalse\n"},
      {"x = isfloat(2)", "x =\ntrue\n"},
      {"x = isfloat('a')", "x =\nfalse\n"},
      {"x = ischar('a')", "x =\ntrue\n"},
      {"x = ischar(97)", "x =\nfalse\n"},
      {"x = islogical(true)", "x =\ntrue\n"},
      {"x = islogical(1)", "x =\nfalse\n"},
      {"x = islogical(1 == 1)", "x =\ntrue\n"},
      {"x = isscalar('a')", "x =\ntrue\n"},
      {"x = isscalar('ab')", "x =\nfalse\n"},
      {"x = isscalar([])", "x =\nfalse\n"},
      {"x = isvector([])", "x =\ntrue\n"},
      {"x = isrow([])", "x =\ntrue\n"},
      {"x = iscolumn([])", "x =\ntrue\n"},
      {"x = isvector(ones(2, 3))", "x =\nfalse\n"},
      {"x = ismatrix(ones(2, 2, 2))", "x =\nfalse\n"},
      {"x = ismatrix(ones(2, 3))", "x =\ntrue\n"},
      {"x = isrow(1:3)", "x =\ntrue\n"},
      {"x = iscolumn(1:3)", "x =\nfalse\n"},
      {"x = isvector(zeros(3, 1))", "x =\ntrue\n"},
      {"x = iscolumn(zeros(3, 1))", "x =\ntrue\n"},
      {"x = isrow(ones(1, 2, 2))", "x =\nfalse\n"},
      {"x = isvector(5)", "x =\ntrue\n"},
      {"x = isscalar(null)", "", kWrongTypeBuiltin, "Wrong type 'isscalar'"},
      {"x = isrow(null)", "", kWrongTypeBuiltin, "Wrong type 'isrow'"},
      {"x = isscalar({1})", "", kWrongTypeBuiltin, "Wrong type 'isscalar'"},
      {"x = isnumeric({1})", "x =\nfalse\n"},
      {"x = isvector([1 2 3])", "x =\ntrue\n"},
      {"x = iscolumn([1; 2])", "x =\ntrue\n"},
      {"x = isrow([1; 2])", "x =\nfalse\n"},
      {"x = ismatrix([1 2; 3 4])", "x =\ntrue\n"},
  };
  // Class tests answer false for null or a list, while the shape tests here refuse them with
  // kWrongTypeBuiltin.
  test::RunLangCases(cases);
}

TEST(IntegerArithmetic, CommonClassWrapAroundAndDivision) {
  // The operand classes decide whether a sum wraps: int8(100) + 100 is a double 200, but int8(100)
  // + int8(100) is 200 - 256 = -56. int16(300) * int16(300) is 90000 - 65536 = 24464. The smallest
  // signed value divided by -1 has no representable quotient and wraps back to itself; for int32 a
  // plain C++ division would be undefined.
  const test::LangCase cases[] = {
      // The common class: double over single over the widest integer class,
      // unsigned at equal width; characters count as uint16, logical values as uint8.
      {"x = int8(100) + 100", "x =\n       200\n"},
      {"x = int8(100) * 2", "x =\n       200\n"},
      {"x = int8(1) + single(1)", "x =\n     2single\n"},
      {"x = int8(-1) + uint8(1)", "x =\n   0uint8\n"},
      {"x = uint8(200) + int16(100)", "x =\n    300int16\n"},
      {"x = int8(1) + 'a'", "x =\n    98uint16\n"},
      {"x = 'a' + 'b'", "x =\n   195uint16\n"},
      {"x = true + true", "x =\n   2uint8\n"},
      {"x = int8(1:3) .* int16(100)", "x =\n1x3 int16 array\n    100    200    300\n"},
      {"x = int8(1:3) + int8(1)", "x =\n1x3 int8 array\n    2    3    4\n"},
      // Sums, differences and products wrap around; they never saturate.
      {"x = int8(100) + int8(100)", "x =\n  -56int8\n"},
      {"x = uint8(3) - uint8(5)", "x =\n 254uint8\n"},
      {"x = int8(127) + int8(1)", "x =\n -128int8\n"},
      {"x = int8(-128) - int8(1)", "x =\n  127int8\n"},
      {"x = uint8(0) - uint8(1)", "x =\n 255uint8\n"},
      {"x = int16(300) * int16(300)", "x =\n  24464int16\n"},
      {"x = int32(2147483647) + int32(1)", "x =\n -2147483648int32\n"},
      {"x = uint32(0) - uint32(1)", "x =\n 4294967295uint32\n"},
      {"x = 9223372036854775807int64 + 1int64", "x =\n  -9223372036854775808int64\n"},
      {"x = int8(-128) * int8(-1)", "x =\n -128int8\n"},
      {"x = uint64(1e19) + uint64(1e19)", "x =\n  1553255926290448384uint64\n"},
      {"x = uint64(18446744073709549568) * uint64(2)", "x =\n 18446744073709547520uint64\n"},
      // Division truncates toward zero; dividing by zero gives 0.
      {"x = int16(7) ./ int16(2)", "x =\n      3int16\n"},
      {"x = int16(-7) ./ int16(2)", "x =\n     -3int16\n"},
      {"x = int16(5) ./ int16(0)", "x =\n      0int16\n"},
      {"x = int32(-2147483648) ./ int32(-1)", "x =\n -2147483648int32\n"},
      {"x = int8(-128) ./ int8(-1)", "x =\n -128int8\n"},
      {"x = int16(2) .\\ int16(7)", "x =\n      3int16\n"},
      {"x = uint8(200) ./ uint8(7)", "x =\n  28uint8\n"},
      {"x = rem(int8(-7), int8(3))", "x =\n   -1int8\n"},
      {"x = mod(int8(-7), int8(3))", "x =\n    2int8\n"},
      {"x = mod(int8(7), int8(-3))", "x =\n   -2int8\n"},
      {"x = mod(int8(5), int8(0))", "x =\n    5int8\n"},
      {"x = mod(uint8(5), uint8(0))", "x =\n   0uint8\n"},
      {"x = rem(int8(5), int8(0))", "x =\n    0int8\n"},
      {"x = rem(int8(-128), int8(-1))", "x =\n    0int8\n"},
      {"x = int8(2) .^ int8(2)", "", kBadArg, "Bad argument '.^'"},
      {"x = realpow(int8(2), int8(2))", "", kBadArg, "Bad argument 'realpow'"},
      {"x = int8(1:3) + (1:2)", "", kIncompatibleSize, "Incompatible size '+'"},
      {"x = int8(1) + null", "", kWrongTypeBuiltin, "Wrong type '+'"},
      {"x = int8([100 -100]) + int8(100)", "x =\n1x2 int8 array\n  -56    0\n"},
      {"x = uint8([1 2 3]) - uint8([2 2 2])", "x =\n1x3 uint8 array\n 255   0   1\n"},
      {"x = int16([7 -7 5]) ./ int16([2 2 0])", "x =\n1x3 int16 array\n      3     -3      0\n"},
      {"x = [int8(100), 300]", "x =\n1x2 int8 array\n  100   44\n"},
  };
  // rem takes the sign of the dividend and mod that of the divisor, so -7 and 3 give -1 and 2.
  // With a zero divisor, mod returns the dividend for int8 but 0 for uint8, and rem returns 0 for
  // int8. Concatenation follows another rule than addition: [int8(100), 300] stays int8, and 300
  // becomes 300 - 256 = 44.
  test::RunLangCases(cases);
}

}  // namespace
}  // namespace oxe
