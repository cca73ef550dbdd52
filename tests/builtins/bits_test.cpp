// The bit builtins: tables of calls and their results (class and values),
// widths at and beyond the class's width, and the refusals, each held to the
// builtin contract by the harness.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "builtins/bits.h"
#include "engine/arguments/args.h"
#include "engine/arguments/conversions.h"
#include "engine/status.h"
#include "support/builtin_harness.h"
#include "support/value_builders.h"

namespace oxe {
namespace {

using test::Build;

// The top value as "[1 0 1]" for doubles or "uint8[254]" for an integer
// class.
std::string ResultText(InterpContext* ctx) {
  // Doubles are tried first and integers second, so the class shows in the text: a double result
  // has no prefix. The cast to uint64_t below is defined for non-negative values, which is what
  // the double rows of the tables expect.
  int ndims = 0, numel = 0;
  int32_t dims[16];
  double *re = nullptr, *im = nullptr;
  std::string s;
  if (GetDoubleArrayArg(ctx, 0, &ndims, dims, &numel, &re, &im) == kOk) {
    s = "[";
    for (int i = 0; i < numel; ++i) s += (i ? " " : "") + std::to_string(static_cast<uint64_t>(re[i]));
    return s + "]";
  }
  int width = 0;
  uint8_t isUnsigned = 0;
  void* e = nullptr;
  // A value that is neither gives "?", which matches no expected text and so fails the row instead
  // of ending the test.
  if (GetIntegerArrayArg(ctx, 0, &ndims, dims, &numel, &width, &isUnsigned, &e) != kOk) return "?";
  s = std::string(isUnsigned ? "uint" : "int") + std::to_string(8 * width) + "[";
  for (int i = 0; i < numel; ++i) {
    // The elements are packed at width bytes apiece, hence the byte offset i * width.
    const int64_t v = LoadIntegerElement(static_cast<unsigned char*>(e) + i * width, width, isUnsigned);
    // An unsigned 64-bit element arrives in a signed int64_t. For uint64(2^63) that is a negative
    // number, so it is cast back before printing to give 9223372036854775808; narrower unsigned
    // values fit int64_t as they are.
    s += (i ? " " : "") + (isUnsigned && width == 8 ? std::to_string(static_cast<uint64_t>(v)) : std::to_string(v));
  }
  return s + "]";
}

using test::Row;
Build S(double x) { return test::Scalar(x); }
Build U8(std::vector<int64_t> v) { return test::Integers(1, true, {1, static_cast<int32_t>(v.size())}, v); }
Build I8(std::vector<int64_t> v) { return test::Integers(1, false, {1, static_cast<int32_t>(v.size())}, v); }
Build U16(std::vector<int64_t> v) { return test::Integers(2, true, {1, static_cast<int32_t>(v.size())}, v); }
Build I64(int64_t v) { return test::Integers(8, false, {1, 1}, {v}); }
// The cast keeps the bit pattern, so 2^63 travels through the signed builder argument and is read
// as unsigned again by the class flag.
Build U64(uint64_t v) { return test::Integers(8, true, {1, 1}, {static_cast<int64_t>(v)}); }

// One row of a table. The result text is compared just when the expected status is kOk, so rows
// for refusals leave it empty.
struct BitCase {
  const char* call;
  test::StackOperation op;
  std::vector<Build> args;
  int status;
  std::string result;
};

void ExpectTable(const std::vector<BitCase>& table) {
  for (const BitCase& c : table) {
    // Filled by the callback, which reads the result while it is still on the stack of the
    // harness's engine; afterwards the text is all that is left to compare.
    std::string text;
    const int status = test::RunBuiltin(c.args, c.op, 1, [&](InterpContext* ctx) { text = ResultText(ctx); });
    EXPECT_EQ(status, c.status) << c.call;
    if (c.status == kOk) {
      EXPECT_EQ(text, c.result) << c.call;
    }
  }
}

const test::StackOperation kBitget = test::CallRecord(&BitgetBuiltin, 2);
test::StackOperation Bitset(int n) { return test::CallRecord(&BitsetBuiltin, n); }
// One builtin serves the three operators and is told which by the selector character; Gray and
// Reduce below choose their direction and operator in the same way.
test::StackOperation Logic(char sel) { return test::CallRecord(&BitLogicBuiltin, 2, 1, sel); }
test::StackOperation Bitcmp(int n) { return test::CallRecord(&BitcmpBuiltin, n); }
test::StackOperation Bitshift(int n) { return test::CallRecord(&BitshiftBuiltin, n); }
test::StackOperation Gray(char sel) { return test::CallRecord(&GraycodeBuiltin, 1, 1, sel); }

// Bits count from 1 at the low end: 5 is 101 in binary, so bits 1, 2 and 3 read 1 0 1. A position
// of 0 or past the class's width (33 for a double, 9 for uint8) is an index error, while 1e10,
// which does not fit a 32-bit integer, is refused with another status. The top bit of a signed
// class is its sign, so setting bit 8 of int8(0) gives -128.
TEST(BitBuiltins, GetAndSet) {
  ExpectTable({
      {"bitget(5, [1 2 3])", kBitget, {S(5), Row({1, 2, 3})}, kOk, "[1 0 1]"},
      {"bitget([4 5 6], 3)", kBitget, {Row({4, 5, 6}), S(3)}, kOk, "[1 1 1]"},
      {"bitget(-1, 32): the 32-bit pattern", kBitget, {S(-1), S(32)}, kOk, "[1]"},
      {"bitget(5, 33)", kBitget, {S(5), S(33)}, kIndexOutOfRange, ""},
      {"bitget(5, 0)", kBitget, {S(5), S(0)}, kIndexOutOfRange, ""},
      {"bitget(uint8(5), 9)", kBitget, {U8({5}), S(9)}, kIndexOutOfRange, ""},
      {"bitget(int8(-128), 8)", kBitget, {I8({-128}), S(8)}, kOk, "int8[1]"},
      {"bitget(uint64(2^63), 64)", kBitget, {U64(uint64_t{1} << 63), S(64)}, kOk, "uint64[1]"},
      {"bitget(5, 1e10)", kBitget, {S(5), S(1e10)}, kOutOfRangeArg, ""},
      {"bitget([1 2], [1 2 3])", kBitget, {Row({1, 2}), Row({1, 2, 3})}, kIncompatibleSize, ""},
      {"bitget(single)", kBitget, {test::Singles({1, 1}, {1.0f}), S(1)}, kWrongType, ""},
      {"bitset(0, 32)", Bitset(2), {S(0), S(32)}, kOk, "[2147483648]"},
      {"bitset(uint8(255), 1, false)", Bitset(3), {U8({255}), S(1), test::Logicals({1, 1}, {0})}, kOk,
       "uint8[254]"},
      {"bitset([0 0], [1 3], [1 0])", Bitset(3), {Row({0, 0}), Row({1, 3}), Row({1, 0})}, kOk, "[1 0]"},
      {"bitset(int8(0), 8)", Bitset(2), {I8({0}), S(8)}, kOk, "int8[-128]"},
  });
}

// A double takes part as a 32-bit pattern, so -1 has all bits set and -1 & 255 is 255. With mixed
// classes 12 & 10 is 1100 & 1010 = 1000, which is 8 in uint8. In int8, -1 ^ 1 is 0xFF ^ 0x01 =
// 0xFE, read back as -2.
TEST(BitBuiltins, Logic) {
  ExpectTable({
      {"bitand(-1, 255)", Logic('&'), {S(-1), S(255)}, kOk, "[255]"},
      {"bitor(1, [2 4])", Logic('|'), {S(1), Row({2, 4})}, kOk, "[3 5]"},
      {"bitxor(uint16(1), uint16(3))", Logic('^'), {U16({1}), U16({3})}, kOk, "uint16[2]"},
      {"bitand(uint8(12), 10): the integer class wins", Logic('&'), {U8({12}), S(10)}, kOk, "uint8[8]"},
      {"bitor(uint8(1), uint16(256)): the wider class", Logic('|'), {U8({1}), U16({256})}, kOk, "uint16[257]"},
      {"bitxor(int8(-1), int8(1))", Logic('^'), {I8({-1}), I8({1})}, kOk, "int8[-2]"},
      {"bitand([1 2], [1 2 3])", Logic('&'), {Row({1, 2}), Row({1, 2, 3})}, kIncompatibleSize, ""},
      {"bitand(1+2i, 1)", Logic('&'), {test::Complex(1, 2), S(1)}, kWrongType, ""},
  });
}

// The second argument is how many low bits of the complement to keep: 8 bits of ~0 are 255 and 4
// bits are 15. A count above the width keeps the whole width, so 40 on a double gives 2^32 - 1 and
// 100 on a uint8 gives 255. Without a count the class must supply the width, which is why a plain
// double is refused.
TEST(BitBuiltins, ComplementAndWidths) {
  ExpectTable({
      {"bitcmp(uint8(0))", Bitcmp(1), {U8({0})}, kOk, "uint8[255]"},
      {"bitcmp(int8(0))", Bitcmp(1), {I8({0})}, kOk, "int8[-1]"},
      {"bitcmp(0)", Bitcmp(1), {S(0)}, kWrongType, ""},
      {"bitcmp(0, 8)", Bitcmp(2), {S(0), S(8)}, kOk, "[255]"},
      {"bitcmp(int64(0), 4)", Bitcmp(2), {I64(0), S(4)}, kOk, "int64[15]"},
      {"bitcmp(0, 0) keeps no bits", Bitcmp(2), {S(0), S(0)}, kOk, "[0]"},
      {"bitcmp(0, 40) keeps the 32 bits", Bitcmp(2), {S(0), S(40)}, kOk, "[4294967295]"},
      {"bitcmp(uint64(0), 64)", Bitcmp(2), {U64(0), S(64)}, kOk, "uint64[18446744073709551615]"},
      {"bitcmp(uint8(0), 100)", Bitcmp(2), {U8({0}), S(100)}, kOk, "uint8[255]"},
      {"bitcmp(0, -1)", Bitcmp(2), {S(0), S(-1)}, kOutOfRangeArg, ""},
  });
}

// The third argument masks the shifted value: 255 << 4 is 4080, whose low 8 bits are 240. The
// count -2147483648 is tested because its negation does not fit a 32-bit integer, so a right shift
// cannot simply negate the count. A double's pattern counts as unsigned, hence -1 shifted right by
// 32 gives 0 where int64(-1) stays -1.
TEST(BitBuiltins, Shifts) {
  ExpectTable({
      {"bitshift(1, 3)", Bitshift(2), {S(1), S(3)}, kOk, "[8]"},
      {"bitshift(8, -2)", Bitshift(2), {S(8), S(-2)}, kOk, "[2]"},
      {"bitshift(int8(-8), -1)", Bitshift(2), {I8({-8}), S(-1)}, kOk, "int8[-4]"},
      {"bitshift(uint8(255), 1)", Bitshift(2), {U8({255}), S(1)}, kOk, "uint8[254]"},
      {"bitshift(255, 4, 8)", Bitshift(3), {S(255), S(4), S(8)}, kOk, "[240]"},
      {"bitshift(1, 31)", Bitshift(2), {S(1), S(31)}, kOk, "[2147483648]"},
      // At or beyond the width: everything leaves; a negative value shifted
      // right arithmetically keeps its sign.
      {"bitshift(1, 32)", Bitshift(2), {S(1), S(32)}, kOk, "[0]"},
      {"bitshift(1, 1000)", Bitshift(2), {S(1), S(1000)}, kOk, "[0]"},
      {"bitshift(-1, -32)", Bitshift(2), {S(-1), S(-32)}, kOk, "[0]"},
      {"bitshift(uint8(255), 8)", Bitshift(2), {U8({255}), S(8)}, kOk, "uint8[0]"},
      {"bitshift(uint8(255), -8)", Bitshift(2), {U8({255}), S(-8)}, kOk, "uint8[0]"},
      {"bitshift(int8(-8), -8)", Bitshift(2), {I8({-8}), S(-8)}, kOk, "int8[-1]"},
      {"bitshift(int8(8), -100)", Bitshift(2), {I8({8}), S(-100)}, kOk, "int8[0]"},
      {"bitshift(int64(-1), -2147483648)", Bitshift(2), {I64(-1), S(-2147483648.0)}, kOk, "int64[-1]"},
      {"bitshift(uint64(1), 63)", Bitshift(2), {U64(1), S(63)}, kOk, "uint64[9223372036854775808]"},
      {"bitshift(uint64(1), 64)", Bitshift(2), {U64(1), S(64)}, kOk, "uint64[0]"},
      {"bitshift(255, 0, 40) keeps all", Bitshift(3), {S(255), S(0), S(40)}, kOk, "[255]"},
      {"bitshift(255, 0, 0) keeps none", Bitshift(3), {S(255), S(0), S(0)}, kOk, "[0]"},
      {"bitshift(1, 2^31)", Bitshift(2), {S(1), S(2147483648.0)}, kOutOfRangeArg, ""},
      {"bitshift(1, 1, -1)", Bitshift(3), {S(1), S(1), S(-1)}, kOutOfRangeArg, ""},
      {"bitshift([1 2], [1 2 3])", Bitshift(2), {Row({1, 2}), Row({1, 2, 3})}, kIncompatibleSize, ""},
  });
}

// The code of v is v ^ (v >> 1): 2 gives 10 ^ 01 = 11, which is 3, and 255 gives 255 ^ 127 = 128.
// For 2^40 it is 2^40 + 2^39 = 1649267441664, a result that a 32-bit pattern would lose.
TEST(BitBuiltins, GrayCode) {
  ExpectTable({
      {"graycode(0:7)", Gray('g'), {Row({0, 1, 2, 3, 4, 5, 6, 7})}, kOk, "[0 1 3 2 6 7 5 4]"},
      {"igraycode([0 1 3 2 6 7 5 4])", Gray('i'), {Row({0, 1, 3, 2, 6, 7, 5, 4})}, kOk, "[0 1 2 3 4 5 6 7]"},
      {"graycode(uint8(255))", Gray('g'), {U8({255})}, kOk, "uint8[128]"},
      {"igraycode(uint8(128))", Gray('i'), {U8({128})}, kOk, "uint8[255]"},
      {"graycode(2^40): all 64 bits", Gray('g'), {S(1099511627776.0)}, kOk, "[1649267441664]"},
  });
}

// The argument count n is 1 for the default dimension and 2 when the call names one.
test::StackOperation Reduce(char sel, int n) {
  return test::CallRecord(&BitReduceBuiltin, n, 1, sel);
}

// The 2-by-2 values are written row by row, so the columns of the first case are 1, 4 and 2, 8,
// giving 5 and 10. Along dimension 2 the rows are reduced instead: 3 & 7 = 3 and 1 & 5 = 1. A row
// vector without a dimension is reduced along its length, so [3 7] gives 3, while dimension 3 has
// one element per group and returns the input.
TEST(BitBuiltins, Reductions) {
  ExpectTable({
      {"bitany(uint16([1 2; 4 8]))", Reduce('|', 1), {test::Integers(2, true, {2, 2}, {1, 2, 4, 8})}, kOk,
       "uint16[5 10]"},
      {"bitall([3 7])", Reduce('&', 1), {Row({3, 7})}, kOk, "[3]"},
      {"bitall([3 7; 1 5], 2)", Reduce('&', 2), {test::Matrix(2, 2, {3, 7, 1, 5}), S(2)}, kOk, "[3 1]"},
      {"bitany([3 7; 1 8], 1)", Reduce('|', 2), {test::Matrix(2, 2, {3, 7, 1, 8}), S(1)}, kOk, "[3 15]"},
      {"bitall(-1): the 32-bit pattern", Reduce('&', 1), {S(-1)}, kOk, "[4294967295]"},
      {"bitany([1 2], 3): a dimension of length 1", Reduce('|', 2), {Row({1, 2}), S(3)}, kOk, "[1 2]"},
      {"bitall(int8([-1 1]))", Reduce('&', 1), {I8({-1, 1})}, kOk, "int8[1]"},
      {"bitall(x, 0)", Reduce('&', 2), {Row({1, 2}), S(0)}, kBadDim, ""},
      {"bitall(x, 17)", Reduce('&', 2), {Row({1, 2}), S(17)}, kOutOfRangeArg, ""},
      {"bitall(single)", Reduce('&', 1), {test::Singles({1, 1}, {1.0f})}, kWrongTypeBuiltin, ""},
  });
}

TEST(BitBuiltins, GrayCodeInvertsOverTheWholeUint32Range) {
  // Values of 2^17 and above need the wider shifts of the inverse.
  std::vector<int64_t> values;
  // The steps 0, 7, 28, 91 and so on grow about threefold, which gives 20 values up to 4067915131
  // with mixed bit patterns. The counter is 64 bits wide so that the step past 2^32 ends the loop
  // instead of wrapping round.
  for (uint64_t v = 0; v < (uint64_t{1} << 32); v = v * 3 + 7) values.push_back(static_cast<int64_t>(v));
  // All ones becomes a single top bit in Gray code, so the inverse has to carry that bit down
  // through all 32 positions.
  values.push_back(0xffffffff);
  const int32_t n = static_cast<int32_t>(values.size());
  test::TestEngine engine;
  // The three runs share one engine: the array stays on its stack, and the two conversions work on
  // it in turn. A failed step ends the test, since the next would have the wrong input.
  ASSERT_EQ(engine.Run(test::Integers(4, true, {1, n}, values)), kOk);
  ASSERT_EQ(engine.Run(Gray('g')), kOk);
  ASSERT_EQ(engine.Run(Gray('i')), kOk);
  std::string expected = "uint32[";
  for (int i = 0; i < n; ++i) expected += (i ? " " : "") + std::to_string(values[i]);
  EXPECT_EQ(ResultText(engine.ctx()), expected + "]");
}

}  // namespace
}  // namespace oxe
