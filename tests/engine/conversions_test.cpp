// Argument signatures and numeric conversions: the signature letters, the
// common class, conversions in place to double, single, integer classes and
// logical, element-wise operands with scalar expansion, and adding and
// dropping imaginary parts. A refusal leaves every byte of the stacks as it
// was; a success leaves values in their normal form.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <functional>
#include <limits>
#include <vector>

#include "builtins/numeric_test_values.h"
#include "engine/context.h"
#include "engine/arguments/conversions.h"
#include "engine/values/push.h"
#include "engine/status.h"
#include "engine/values/value_check.h"
#include "engine/values/values.h"
#include "support/test_host.h"
#include "support/value_builders.h"
#include "support/value_test_support.h"

namespace oxe {
namespace {

using test::Build;
using test::D;
using test::I;
using test::NumericValue;
using test::S;

using test::kNaN;

// Puts values on an interpreter's stacks with small builders, applies a conversion or check, and
// compares the typed result with a table row. Most conversion tests go through RunOn, which first
// tries the operation without help, so that a refusal can be compared with a snapshot, and then
// repeats it with growth if memory was the reason. Arguments are counted by depth: 0 is the top,
// and the value pushed first lies deepest. Many tables therefore convert the value at depth 1
// below a scalar 99, which shows that resizing an operand leaves its neighbour intact. The tests
// on limited room check the refusal and the repetition step by step.
Build Int(const std::string& cls, std::vector<int32_t> dims, std::vector<int64_t> values) {
  // The code packs two facts: the low seven bits give the element kind and bit 128 marks an
  // unsigned class.
  const int32_t code = test::IntegerClassCode(cls);
  return test::Integers(code & 0x7F, (code & 128) != 0, dims, values);
}
// Empty dimensions stand for a scalar here and in the expected values, so {} with one value
// describes a single element.
Build IntScalar(const std::string& cls, int64_t value) { return Int(cls, {}, {value}); }
// Rounds to float before the value is stored; an expected value such as 0.1 therefore has to be
// rounded the same way in the tables.
Build Single(double x) { return test::Singles({}, {static_cast<float>(x)}); }
Build RowOf(std::vector<double> values) {
  return test::Matrix(1, static_cast<int>(values.size()), values);
}
Build True() { return test::Logicals({}, {1}); }

using Operation = std::function<int(InterpContext*)>;

// Pushes the values (the first deepest), runs `op` and answers its status.
// A refusal must change nothing; after a success `check` sees the stacks.
int RunOn(const std::vector<Build>& values, const Operation& op,
          const std::function<void(InterpContext*)>& check = nullptr) {
  // A fresh engine per call keeps one row's growth or leftovers from influencing the next.
  test::TestEngine engine;
  // The type stack already holds the base frame, so the final height is measured from here and not
  // from zero.
  const int32_t baseTop = engine.ctx()->typeTop;
  for (const Build& b : values) EXPECT_EQ(engine.Run(b), kOk);
  // Taken after the pushes, since a push that needed room may have moved the block.
  InterpContext* ctx = engine.ctx();
  const test::StackSnapshot before(ctx);
  // Called directly and not through Run, so a lack of room is seen as a refusal and the stacks can
  // be compared before anything grows.
  int status = op(ctx);
  if (status != kOk) {
    EXPECT_EQ(before.Differences(ctx), "") << "refused with " << status;
    // A wrong type or value is final. Lack of memory is the one reason to go on: Run grows the
    // block and repeats the operation, so outputs captured by the operation then hold what the
    // last attempt wrote.
    if (!IsMemoryExhaustion(status)) return status;
    status = engine.Run(op);
    if (status != kOk) return status;
    ctx = engine.ctx();
  }
  // The operations replace values in place, so the number of entries must not change. An entry
  // takes kEntryWords words on the type stack whatever its class and shape.
  EXPECT_EQ(ctx->typeTop, baseTop + kEntryWords * static_cast<int>(values.size()));
  EXPECT_EQ(CheckValueStacks(ctx), "");
  // Reached on success alone, so the expected value in a refused row is not looked at.
  if (check) check(ctx);
  return status;
}

// --- Signatures -------------------------------------------------------------------------

TEST(CheckArgSignature, LettersAndControls) {
  // The arguments are pushed in the order listed, so the first letter of the signature applies to
  // the deepest value.
  struct Row {
    const char* what;
    std::vector<Build> args;
    const char* signature;
    int status;
  };
  const Build one = test::Scalar(1);
  // A marker together with the value after it forms a named argument. Without $ in the signature,
  // the marker is matched like an ordinary argument and fails the letter s.
  const Build marker = test::Marker(test::kFieldA);
  const Row rows[] = {
      {"rr with one real scalar", {one}, "rr", kWrongTypeBuiltin},
      {"r[r with one", {one}, "r[r", kOk},
      {"r* with four more of any kind", {one, test::Text("a"), test::Null(), test::Object(),
                                         test::Void()}, "r*", kOk},
      {"r: extra arguments are not checked", {one, test::Text("a"), test::Object()}, "r", kOk},
      {"$ss skips a named argument", {test::Text("x"), marker, test::Scalar(5), test::Text("y")},
       "$ss", kOk},
      {"ss sees the marker", {test::Text("x"), marker, test::Scalar(5), test::Text("y")}, "ss",
       kWrongTypeBuiltin},
      {"i with 3.0", {test::Scalar(3)}, "i", kOk},
      {"i with 3.5", {test::Scalar(3.5)}, "i", kWrongTypeBuiltin},
      {"i with 3e10", {test::Scalar(3e10)}, "i", kWrongTypeBuiltin},
      {"i with -2147483648", {test::Scalar(-2147483648.0)}, "i", kOk},
      {"i with 2147483648", {test::Scalar(2147483648.0)}, "i", kWrongTypeBuiltin},
      {"i with NaN", {test::Scalar(kNaN)}, "i", kOk},
      {"i with int8(3)", {IntScalar("int8", 3)}, "i", kWrongTypeBuiltin},
      {"i with [1 2]", {RowOf({1, 2})}, "i", kWrongTypeBuiltin},
      {"I with [1 2]", {RowOf({1, 2})}, "I", kOk},
      {"I with [1 2.5]", {RowOf({1, 2.5})}, "I", kWrongTypeBuiltin},
      {"I with a complex integer", {test::Complex(1, 1)}, "I", kWrongTypeBuiltin},
      {"R with a complex matrix", {test::Matrix(1, 2, {1, 2}, {3, 4})}, "R", kWrongTypeBuiltin},
      {"R with []", {test::Matrix(0, 0, {})}, "R", kOk},
      {"r with []", {test::Matrix(0, 0, {})}, "r", kWrongTypeBuiltin},
      {"C with a complex matrix", {test::Matrix(1, 2, {1, 2}, {3, 4})}, "C", kOk},
      {"C with a single", {Single(1)}, "C", kWrongTypeBuiltin},
      {"c with [1 2]", {RowOf({1, 2})}, "c", kWrongTypeBuiltin},
      {"c with a complex scalar", {test::Complex(1, 2)}, "c", kOk},
      {"A with an N-d double", {test::Doubles({2, 1, 2}, {1, 2, 3, 4})}, "A", kOk},
      {"a with a complex double", {test::Complex(1, 2)}, "a", kWrongTypeBuiltin},
      {"A with int8", {IntScalar("int8", 1)}, "A", kWrongTypeBuiltin},
      {"B with a complex single", {test::Singles({}, {1}, {2})}, "B", kOk},
      {"b with a complex single", {test::Singles({}, {1}, {2})}, "b", kWrongTypeBuiltin},
      {"b with a double", {one}, "b", kWrongTypeBuiltin},
      {"s with 'a'", {test::Text("a")}, "s", kOk},
      {"s with 'ab'", {test::Text("ab")}, "s", kWrongTypeBuiltin},
      {"S with 'ab'", {test::Text("ab")}, "S", kOk},
      {"S with uint16", {IntScalar("uint16", 97)}, "S", kWrongTypeBuiltin},
      {"j with true", {True()}, "j", kOk},
      {"j with 'a'", {test::Text("a")}, "j", kOk},
      {"j with uint64", {IntScalar("uint64", 1)}, "j", kOk},
      {"j with a single", {Single(1)}, "j", kWrongTypeBuiltin},
      {"L with true", {True()}, "L", kOk},
      {"L with uint8", {IntScalar("uint8", 1)}, "L", kWrongTypeBuiltin},
      {"f with a function reference", {test::FunctionReference()}, "f", kOk},
      {"f with an inline function", {test::Raw(VAL_BLOB, BLOB_INLINE, test::InlinePayload(false))},
       "f", kOk},
      {"f with a string", {test::Text("sin")}, "f", kWrongTypeBuiltin},
      {"l with a list", {test::ListOfScalars({1})}, "l", kOk},
      {"l with a cell", {test::Cell2x2()}, "l", kWrongTypeBuiltin},
      {"e with a cell", {test::Cell2x2()}, "e", kOk},
      {"E with a list and a cell", {test::ListOfScalars({1}), test::Cell2x2()}, "EE", kOk},
      {"E with a structure", {test::StructOneField()}, "E", kWrongTypeBuiltin},
      {"t with a structure", {test::StructOneField()}, "t", kOk},
      {"t with a structure array", {test::StructArray1x2()}, "t", kWrongTypeBuiltin},
      {"T with a structure array", {test::StructArray1x2()}, "T", kOk},
      {"T with an object", {test::Object()}, "T", kWrongTypeBuiltin},
      {"? with anything", {test::NativeObject()}, "?", kOk},
      {"an unknown letter never matches", {one}, "z", kWrongTypeBuiltin},
      {"r+ with three real scalars", {one, one, one}, "r+", kOk},
      {"r+ checks every further argument", {one, one, test::Text("a")}, "r+", kWrongTypeBuiltin},
      {"r+ with one", {one}, "r+", kOk},
      {"r with none", {}, "r", kWrongTypeBuiltin},
      {"[r with none", {}, "[r", kOk},
      {"* with none", {}, "*", kOk},
      {"r[s with a wrong optional", {one, one}, "r[s", kWrongTypeBuiltin},
      {"null signature with a structure", {test::StructOneField(), test::Cell2x2()}, nullptr,
       kOk},
      {"null signature with an object", {one, test::Object()}, nullptr, kWrongTypeBuiltin},
      {"null signature with a native object", {test::NativeObject(), one}, nullptr,
       kWrongTypeBuiltin},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    // The count is passed separately from the signature, which lets a row offer more or fewer
    // arguments than the signature has letters.
    const int n = static_cast<int>(row.args.size());
    // A check never changes the stacks: run it as a refusal would be run.
    test::TestEngine engine;
    for (const Build& b : row.args) ASSERT_EQ(engine.Run(b), kOk);
    const test::StackSnapshot before(engine.ctx());
    // The check only reads: the snapshot has to match whether the answer is kOk or a refusal.
    EXPECT_EQ(CheckArgSignature(engine.ctx(), n, row.signature), row.status);
    EXPECT_EQ(before.Differences(engine.ctx()), "");
  }
}

// --- The common class ---------------------------------------------------------------------

TEST(ConvertArgsToCommonType, PairsMeetInTheirCommonClass) {
  // x is pushed first and so ends at depth 1, y at depth 0; x2 and y2 are their forms after the
  // conversion.
  struct Row {
    const char* what;
    Build x, y;
    NumericValue x2, y2;
  };
  // Between integers the wider class wins, and at equal width the unsigned one: int8 -1 beside
  // uint8 7 becomes 255. Text counts as uint16, so int8 -1 beside 'ab' becomes 65535. Single wins
  // over any integer class and double over single. Complexity stays with each value: the real
  // partner of a complex single becomes a real double. A single 0.1 widened to double keeps its
  // rounded value, which is why that row expects the cast.
  const Row rows[] = {
      {"int8, uint8", IntScalar("int8", -1), IntScalar("uint8", 7), I("uint8", {}, {255}),
       I("uint8", {}, {7})},
      {"int16, uint8", IntScalar("int16", -1), IntScalar("uint8", 200), I("int16", {}, {-1}),
       I("int16", {}, {200})},
      {"uint8, int16", IntScalar("uint8", 200), IntScalar("int16", -1), I("int16", {}, {200}),
       I("int16", {}, {-1})},
      {"single, int32", Single(1.5), IntScalar("int32", -3), S({}, {1.5}), S({}, {-3})},
      {"double, single", test::Scalar(0.1), Single(0.1), D({}, {0.1}),
       D({}, {static_cast<float>(0.1)})},
      {"'ab', int8", test::Text("ab"), IntScalar("int8", -1), I("uint16", {1, 2}, {97, 98}),
       I("uint16", {}, {65535})},
      {"logical, int8", True(), IntScalar("int8", 2), I("uint8", {}, {1}),
       I("uint8", {}, {2})},
      {"complex single, double", test::Singles({1, 2}, {1, 2}, {3, 4}), test::Scalar(1),
       D({1, 2}, {1, 2}, {3, 4}), D({}, {1})},
      {"int64, uint32", IntScalar("int64", -5), IntScalar("uint32", 4000000000),
       I("int64", {}, {-5}), I("int64", {}, {4000000000})},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    EXPECT_EQ(RunOn({row.x, row.y}, [](InterpContext* c) { return ConvertArgsToCommonType(c, 2); },
                    [&](InterpContext* c) {
                      EXPECT_EQ(test::ReadNumeric(c, 1), row.x2);
                      EXPECT_EQ(test::ReadNumeric(c, 0), row.y2);
                    }),
              kOk);
  }
  // Nothing is converted when one of them is not numeric.
  for (const std::vector<Build>& args :
       {std::vector<Build>{test::ListOfScalars({1}), IntScalar("int8", 1)},
        std::vector<Build>{IntScalar("int8", 1), test::StructOneField()},
        std::vector<Build>{Single(1), test::Null()}}) {
    // The value that cannot be converted stands in either position, and the numeric one beside it
    // must be unchanged as well. Converting one argument before checking the other would fail the
    // snapshot comparison.
    EXPECT_EQ(RunOn(args, [](InterpContext* c) { return ConvertArgsToCommonType(c, 2); }),
              kWrongType);
  }
}

// The result names the class without a complex flag: int64 with complex single gives ELEM_SINGLE,
// not its complex form. That fits the pairs above, where each value keeps or lacks its own
// imaginary part. At equal width the unsigned class wins, whichever argument it comes from.
TEST(ConvertArgsToCommonType, CommonElementCode) {
  EXPECT_EQ(CommonElementCode(ELEM_INT8, ELEM_UINT8), ELEM_UINT8);
  EXPECT_EQ(CommonElementCode(ELEM_UINT8, ELEM_INT16), ELEM_INT16);
  EXPECT_EQ(CommonElementCode(ELEM_UINT64, ELEM_INT64), ELEM_UINT64);
  EXPECT_EQ(CommonElementCode(ELEM_INT64, ELEM_SINGLE_COMPLEX), ELEM_SINGLE);
  EXPECT_EQ(CommonElementCode(ELEM_SINGLE, ELEM_DOUBLE_COMPLEX), ELEM_DOUBLE);
  EXPECT_EQ(CommonElementCode(ELEM_INT32, ELEM_INT32), ELEM_INT32);
}

// --- To an integer class -------------------------------------------------------------------

TEST(ConvertArgToInteger, ClassesChecksAndWrapping) {
  // size is the element size in bytes and together with isUnsigned selects the target class.
  // checked decides whether a value that does not fit is refused or wrapped.
  struct Row {
    const char* what;
    Build value;
    int size;
    bool isUnsigned, checked;
    int status;
    // Refused rows leave this empty, as there is no result to compare.
    NumericValue expected = {};
  };
  // Unchecked conversion truncates toward zero and keeps the low bytes: 200 becomes 200 - 256 =
  // -56 in int8, and 300 becomes 300 - 256 = 44. A double outside the 64-bit range, or NaN, first
  // becomes -2^63, whose low four bytes are zero, hence int32 0. Checked conversion has two
  // refusals: kNonIntArg for a fraction such as 2.5, kOutOfRangeArg for values beyond the class,
  // NaN included. Values of uint64 above INT64_MAX are written as the int64 with the same bits, so
  // -1 means the largest one.
  const Row rows[] = {
      {"[1 200] to int8, checked", RowOf({1, 200}), 1, false, true, kOutOfRangeArg},
      {"[1 200] to int8, unchecked, wraps", RowOf({1, 200}), 1, false, false, kOk,
       I("int8", {1, 2}, {1, -56})},
      {"2.7 truncates", test::Scalar(2.7), 1, false, false, kOk, I("int8", {}, {2})},
      {"-2.7 truncates toward zero", test::Scalar(-2.7), 1, false, false, kOk,
       I("int8", {}, {-2})},
      {"2.5 checked", test::Scalar(2.5), 1, false, true, kNonIntArg},
      {"NaN checked is out of range", test::Scalar(kNaN), 1, false, true, kOutOfRangeArg},
      {"NaN unchecked is the low byte of -2^63", test::Scalar(kNaN), 4, false, false, kOk,
       I("int32", {}, {0})},
      {"1e20 unchecked to int64", test::Scalar(1e20), 8, false, false, kOk,
       I("int64", {}, {INT64_MIN})},
      {"-1 checked to uint8", test::Scalar(-1), 1, true, true, kOutOfRangeArg},
      {"255 checked to uint8", test::Scalar(255), 1, true, true, kOk, I("uint8", {}, {255})},
      {"-128 checked to int8", test::Scalar(-128), 1, false, true, kOk, I("int8", {}, {-128})},
      {"the real part of a complex value", test::Complex(3.7, 2), 2, false, false, kOk,
       I("int16", {}, {3})},
      {"an N-d double keeps its shape", test::Doubles({1, 2, 2}, {1, 2, 3, 4}), 2, true, true,
       kOk, I("uint16", {1, 2, 2}, {1, 2, 3, 4})},
      {"[] stays empty", test::Matrix(0, 0, {}), 4, false, true, kOk, I("int32", {0, 0}, {})},
      {"single 3.5 checked", Single(3.5), 4, false, true, kNonIntArg},
      {"single 2^31 unchecked to int64", Single(2147483648.0), 8, false, false, kOk,
       I("int64", {}, {2147483648})},
      {"int8(-1) to uint8 checked", IntScalar("int8", -1), 1, true, true, kOutOfRangeArg},
      {"int8(-1) to uint8 unchecked keeps its bits", IntScalar("int8", -1), 1, true, false, kOk,
       I("uint8", {}, {255})},
      {"uint8(200) to int8 checked", IntScalar("uint8", 200), 1, false, true, kOutOfRangeArg},
      {"int16 300 to int8 checked", IntScalar("int16", 300), 1, false, true, kOutOfRangeArg},
      {"int16 300 to int8 unchecked", IntScalar("int16", 300), 1, false, false, kOk,
       I("int8", {}, {44})},
      {"int8 -1 to int64 by its sign", IntScalar("int8", -1), 8, false, true, kOk,
       I("int64", {}, {-1})},
      {"int8 -1 to uint32 unchecked", IntScalar("int8", -1), 4, true, false, kOk,
       I("uint32", {}, {4294967295})},
      {"uint64 max to int64 checked", IntScalar("uint64", -1), 8, false, true, kOutOfRangeArg},
      {"uint64 max to uint64 checked", IntScalar("uint64", -1), 8, true, true, kOk,
       I("uint64", {}, {-1})},
      {"uint32 max to int64 checked", IntScalar("uint32", 4294967295), 8, false, true, kOk,
       I("int64", {}, {4294967295})},
      {"'ab' becomes an integer array", test::Text("ab"), 2, true, true, kOk,
       I("uint16", {1, 2}, {97, 98})},
      {"'ab' to int8", test::Text("ab"), 1, false, true, kOk, I("int8", {1, 2}, {97, 98})},
      {"logical to int32", test::Logicals({1, 2}, {1, 0}), 4, false, true, kOk,
       I("int32", {1, 2}, {1, 0})},
      // Doubles in [2^63, 2^64) have no int64 form but fit uint64 exactly.
      {"1e19 unchecked to uint64", test::Scalar(1e19), 8, true, false, kOk,
       I("uint64", {}, {static_cast<int64_t>(10000000000000000000ull)})},
      {"1e19 checked to uint64", test::Scalar(1e19), 8, true, true, kOk,
       I("uint64", {}, {static_cast<int64_t>(10000000000000000000ull)})},
      {"2^64 - 2048 unchecked to uint64", test::Scalar(18446744073709549568.0), 8, true, false,
       kOk, I("uint64", {}, {-2048})},
      {"2^64 unchecked to uint64 is out of range", test::Scalar(18446744073709551616.0), 8, true,
       false, kOk, I("uint64", {}, {INT64_MIN})},
      {"1e19 unchecked to int64 is out of range", test::Scalar(1e19), 8, false, false, kOk,
       I("int64", {}, {INT64_MIN})},
      {"single 1e19 unchecked to uint64", Single(1e19f), 8, true, false, kOk,
       I("uint64", {}, {static_cast<int64_t>(uint64_t{static_cast<uint64_t>(1e19f)})})},
      // The bounds of a checked conversion: the largest values of the 64-bit
      // classes round up to 2^63 and 2^64 in double, and those are outside.
      {"2^64 checked to uint64", test::Scalar(18446744073709551616.0), 8, true, true,
       kOutOfRangeArg},
      {"2^63 checked to int64", test::Scalar(9223372036854775808.0), 8, false, true,
       kOutOfRangeArg},
      {"-2^63 checked to int64", test::Scalar(-9223372036854775808.0), 8, false, true, kOk,
       I("int64", {}, {INT64_MIN})},
      {"single 2^31 checked to int32", Single(2147483648.0), 4, false, true, kOutOfRangeArg},
      {"single -2^31 checked to int32", Single(-2147483648.0), 4, false, true, kOk,
       I("int32", {}, {INT32_MIN})},
      {"an element size of 3", IntScalar("int8", 1), 3, false, false, kWrongType},
      {"a list", test::ListOfScalars({1}), 1, false, false, kWrongType},
  };
  // Refusals and successes share the loop: the status is compared in both cases, the two values
  // only when the conversion went through.
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    // The value lies under a sentinel, which must stay as it is.
    EXPECT_EQ(RunOn({row.value, test::Scalar(99)},
                    [&](InterpContext* c) {
                      // Depth 1 addresses the value under the sentinel. A change of element size
                      // alters the data it occupies, so the sentinel's data may have to move with
                      // it.
                      return ConvertArgToInteger(c, 1, row.size, row.isUnsigned, row.checked);
                    },
                    [&](InterpContext* c) {
                      EXPECT_EQ(test::ReadNumeric(c, 1), row.expected);
                      EXPECT_EQ(test::ReadNumeric(c, 0), D({}, {99}));
                    }),
              row.status);
  }
}

// Checked conversions at both bounds of every integer class, from doubles and
// from singles: the extreme values the source can hold exactly within the
// class pass and keep their value; the class's own limit (a power of two,
// exact in floating point) and the next value below the bottom are refused,
// so no success ever comes with a wrapped value (2^63 for int64, 2^64 for
// uint64, 2^31 for int32 from single among them).
TEST(ConvertArgToInteger, CheckedAtEveryClassBound) {
  struct IntegerClass {
    const char* name;
    int size;
    bool isUnsigned;
  };
  const IntegerClass classes[] = {{"int8", 1, false},  {"uint8", 1, true},  {"int16", 2, false},
                                  {"uint16", 2, true}, {"int32", 4, false}, {"uint32", 4, true},
                                  {"int64", 8, false}, {"uint64", 8, true}};
  // Both source classes run through the same probes, because the values next to a bound differ:
  // near 2^31 neighbouring singles lie 128 apart, while doubles still hold each integer.
  for (const bool fromSingle : {false, true}) {
    // The value as the source class holds it.
    const auto source = [&](double x) {
      return fromSingle ? static_cast<double>(static_cast<float>(x)) : x;
    };
    // Steps to the neighbouring value in the source's own precision. A double neighbour of 2^31
    // would round back to 2^31 when stored as a single, and the probe would test the bound twice.
    const auto below = [&](double x, double toward) {
      return fromSingle ? static_cast<double>(std::nextafter(static_cast<float>(x),
                                                             static_cast<float>(toward)))
                        : std::nextafter(x, toward);
    };
    for (const IntegerClass& k : classes) {
      // 2 to the number of bits, exact in floating point even for 64 bits. For int8 this gives
      // span 256, low -128 and limit 128; for uint8 low is 0 and limit 256.
      const double span = std::ldexp(1.0, 8 * k.size);
      const double low = k.isUnsigned ? 0.0 : -span / 2;
      const double limit = k.isUnsigned ? span : span / 2;
      // The next integer beyond x toward `toward` that the source holds
      // exactly: x -+ 1 where it can, else the neighbouring value.
      const auto step = [&](double x, double toward) {
        // Near 2^63 a double cannot represent x - 1, and the subtraction rounds back to x. The two
        // conditions catch that case and the one where the single would round, then fall back to
        // the neighbour.
        const double next = toward > x ? x + 1 : x - 1;
        return next != x && source(next) == next ? next : below(x, toward);
      };
      // The largest value that must pass: 127 for int8, 2^63 - 1024 for int64 from double, and
      // 2^31 - 128 for int32 from single.
      const double top = step(limit, 0);
      // The first value below the class that must be refused: -129 for int8, -1 for the unsigned
      // classes, and -2^63 - 2048 for int64 from double.
      const double under = step(low, -INFINITY);
      struct Probe {
        double x;
        int status;
      };
      // limit itself is the first value outside the class. Comparing a source with the class
      // maximum converted to floating point would let it through for int64, since that maximum
      // rounds up to 2^63.
      const Probe probes[] = {{low, kOk}, {top, kOk}, {limit, kOutOfRangeArg},
                              {under, kOutOfRangeArg}, {-limit * 2, kOutOfRangeArg},
                              {INFINITY, kOutOfRangeArg}};
      for (const Probe& probe : probes) {
        SCOPED_TRACE(std::string(k.name) + (fromSingle ? " from single " : " from double ") +
                     std::to_string(probe.x));
        // Guards the test itself: a probe that changed when stored in the source class would test
        // some other value than the one named in the trace.
        ASSERT_EQ(source(probe.x), probe.x);
        const Build value = fromSingle ? Single(probe.x) : test::Scalar(probe.x);
        // Unsigned 64-bit elements are compared by their bit pattern.
        const int64_t stored = probe.x >= 0 ? static_cast<int64_t>(static_cast<uint64_t>(probe.x))
                                            : static_cast<int64_t>(probe.x);
        EXPECT_EQ(RunOn({value},
                        [&](InterpContext* c) {
                          return ConvertArgToInteger(c, 0, k.size, k.isUnsigned, true);
                        },
                        [&](InterpContext* c) {
                          EXPECT_EQ(test::ReadNumeric(c, 0), I(k.name, {}, {stored}));
                        }),
                  probe.status);
      }
    }
  }
}

// The row of eight doubles is converted with too little data room left, so the refusal has to come
// before any element is rewritten. Repeating a half-finished conversion would read integers as
// doubles.
TEST(ConvertArgToInteger, RefusedForRoomThenRepeated) {
  test::TestEngine engine;
  ASSERT_EQ(engine.Run(RowOf({1, 2, 3, 4, 5, 6, 7, 8})), kOk);
  test::LimitRoom(engine, 10, 2);
  InterpContext* ctx = engine.ctx();
  const test::StackSnapshot before(ctx);
  EXPECT_EQ(ConvertArgToInteger(ctx, 0, 4, false, true), kDataOverflow);
  EXPECT_EQ(before.Differences(ctx), "");
  // Run repeats the same call after growing. The result is read through engine.ctx(), because the
  // pointer taken earlier may refer to the old block.
  EXPECT_EQ(engine.Run([](InterpContext* c) { return ConvertArgToInteger(c, 0, 4, false, true); }),
            kOk);
  EXPECT_EQ(test::ReadNumeric(engine.ctx(), 0), I("int32", {1, 8}, {1, 2, 3, 4, 5, 6, 7, 8}));
}

// --- To double or single ---------------------------------------------------------------------

TEST(ConvertArgToFloat, OneArgument) {
  // changed is what the function should report about its work, not whether the number differs:
  // logical 1 becomes double 1 and still counts as changed.
  struct Row {
    const char* what;
    Build value;
    bool toSingle;
    int status;
    NumericValue expected;
    bool changed;
  };
  // A plain double asked for double, or a single asked for single, is left alone and reports no
  // change. Rounding shows at the limits of precision: int32 16777217 is 2^24 + 1 and becomes
  // 16777216 in single, uint64 max becomes 2^64 in double, and 1e40 becomes infinity in single. A
  // single 0.1 widened to double stays at its rounded value. The empty int8 array turns into the
  // plain [].
  const Row rows[] = {
      {"int16 2x3 to a plain matrix", Int("int16", {2, 3}, {1, -2, 3, -4, 5, -6}), false, kOk,
       D({2, 3}, {1, -2, 3, -4, 5, -6}), true},
      {"uint8 2x2x2 to a typed double", Int("uint8", {2, 2, 2}, {1, 2, 3, 4, 5, 6, 7, 255}),
       false, kOk, D({2, 2, 2}, {1, 2, 3, 4, 5, 6, 7, 255}), true},
      {"complex single 2x2 to a complex plain matrix",
       test::Singles({2, 2}, {1, 2, 3, 4}, {5, 6, 7, 8}), false, kOk,
       D({2, 2}, {1, 2, 3, 4}, {5, 6, 7, 8}), true},
      {"single 1x3 to double", test::Singles({1, 3}, {0.1f, 2, 3}), false, kOk,
       D({1, 3}, {static_cast<float>(0.1), 2, 3}), true},
      {"complex single N-d to double", test::Singles({1, 1, 2}, {1, 2}, {3, 4}), false, kOk,
       D({1, 1, 2}, {1, 2}, {3, 4}), true},
      {"a double stays", RowOf({1.5, 2}), false, kOk, D({1, 2}, {1.5, 2}), false},
      {"'ab' to double", test::Text("ab"), false, kOk, D({1, 2}, {97, 98}), true},
      {"true to double", True(), false, kOk, D({}, {1}), true},
      {"int8 empty to []", Int("int8", {0, 0}, {}), false, kOk, test::Empty(), true},
      {"int64 to double", IntScalar("int64", INT64_MIN), false, kOk, D({}, {-9223372036854775808.0}),
       true},
      {"uint64 max to double", IntScalar("uint64", -1), false, kOk,
       D({}, {18446744073709551616.0}), true},
      {"double to single rounds", RowOf({0.1, 1e40}), true, kOk,
       S({1, 2}, {0.1, std::numeric_limits<double>::infinity()}), true},
      {"complex double to single", test::Matrix(1, 2, {1, 2}, {3, 4}), true, kOk,
       S({1, 2}, {1, 2}, {3, 4}), true},
      {"[] to single", test::Matrix(0, 0, {}), true, kOk, S({0, 0}, {}), true},
      {"a single stays single", Single(2), true, kOk, S({}, {2}), false},
      {"int32 to single rounds once", IntScalar("int32", 16777217), true, kOk,
       S({}, {16777216}), true},
      {"int64 to single", Int("int64", {1, 3}, {-1, 3, INT64_MAX}), true, kOk,
       S({1, 3}, {-1, 3, 9223372036854775808.0}), true},
      {"uint64 to single", IntScalar("uint64", -1), true, kOk, S({}, {18446744073709551616.0}),
       true},
      {"uint8 N-d to single", Int("uint8", {1, 3, 2}, {1, 2, 3, 4, 5, 6}), true, kOk,
       S({1, 3, 2}, {1, 2, 3, 4, 5, 6}), true},
      {"a list", test::ListOfScalars({1}), false, kWrongType, {}, false},
      {"a structure to single", test::StructOneField(), true, kWrongType, {}, false},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    // Starts at neither 0 nor 1, so the comparison also fails when the function leaves the output
    // unwritten.
    uint8_t changed = 7;
    EXPECT_EQ(RunOn({row.value, test::Scalar(99)},
                    [&](InterpContext* c) { return ConvertArgToFloat(c, 1, row.toSingle, &changed); },
                    [&](InterpContext* c) {
                      EXPECT_EQ(test::ReadNumeric(c, 1), row.expected);
                      EXPECT_EQ(test::ReadNumeric(c, 0), D({}, {99}));
                      // Compared as exactly 0 or 1, and on success only; the refused rows say
                      // nothing about what the output holds.
                      EXPECT_EQ(changed, row.changed ? 1 : 0);
                    }),
              row.status);
  }
}

TEST(ConvertArgToFloat, TopArguments) {
  uint8_t changed = 7;
  // A negative index -n selects the top n arguments together instead of one at a depth. Here -3
  // covers the int8, the single and the double.
  EXPECT_EQ(RunOn({IntScalar("int8", -3), Single(0.5), test::Scalar(2)},
                  [&](InterpContext* c) { return ConvertArgToFloat(c, -3, false, &changed); },
                  [&](InterpContext* c) {
                    EXPECT_EQ(test::ReadNumeric(c, 2), D({}, {-3}));
                    EXPECT_EQ(test::ReadNumeric(c, 1), D({}, {0.5}));
                    EXPECT_EQ(test::ReadNumeric(c, 0), D({}, {2}));
                  }),
            kOk);
  // One converted argument is enough: the double 2 stayed as it was, but the two below it did not.
  EXPECT_EQ(changed, 1);
  // With two doubles and a double target there is nothing to do, and the flag written by the
  // previous call must be replaced by 0.
  EXPECT_EQ(RunOn({test::Scalar(1), RowOf({1, 2})},
                  [&](InterpContext* c) { return ConvertArgToFloat(c, -2, false, &changed); }),
            kOk);
  EXPECT_EQ(changed, 0);
  EXPECT_EQ(RunOn({test::Scalar(1.5), Int("uint16", {1, 2}, {1, 65535})},
                  [&](InterpContext* c) { return ConvertArgToFloat(c, -2, true, &changed); },
                  [&](InterpContext* c) {
                    EXPECT_EQ(test::ReadNumeric(c, 1), S({}, {1.5}));
                    // 65535 lies below 2^24, so a single holds it exactly and the expected value
                    // needs no rounding.
                    EXPECT_EQ(test::ReadNumeric(c, 0), S({1, 2}, {1, 65535}));
                  }),
            kOk);
  EXPECT_EQ(changed, 1);
}

TEST(ConvertArgToFloat, WideningNeedsRoomForEveryElement) {
  // An int8 array of 16 elements takes 2 + 2 units and becomes 16 units: the
  // conversion asks for 16 free units before it starts.
  std::vector<int64_t> values(16);
  // Values from -8 to 7, so a widening that drops the sign of the int8 elements is noticed.
  for (int k = 0; k < 16; ++k) values[k] = k - 8;
  test::TestEngine engine;
  ASSERT_EQ(engine.Run(Int("int8", {1, 16}, values)), kOk);
  ASSERT_EQ(engine.Run(test::Scalar(99)), kOk);
  // One unit short of the 16 the widening asks for, which puts the refusal exactly at the
  // boundary.
  test::LimitRoom(engine, 10, 15);
  InterpContext* ctx = engine.ctx();
  const test::StackSnapshot before(ctx);
  // The output for the change flag may be null when the caller has no interest in it.
  EXPECT_EQ(ConvertArgToFloat(ctx, 1, false, nullptr), kDataOverflow);
  EXPECT_EQ(before.Differences(ctx), "");
  EXPECT_EQ(engine.Run([](InterpContext* c) { return ConvertArgToFloat(c, 1, false, nullptr); }),
            kOk);
  // The int64 list is converted element by element to doubles, which is exact for these small
  // values.
  std::vector<double> expected(values.begin(), values.end());
  EXPECT_EQ(test::ReadNumeric(engine.ctx(), 1), D({1, 16}, expected));
  EXPECT_EQ(test::ReadNumeric(engine.ctx(), 0), D({}, {99}));
  EXPECT_EQ(CheckValueStacks(engine.ctx()), "");
}

// --- To logical --------------------------------------------------------------------------------

TEST(ConvertArgToLogical, NonzeroElementsBecomeOne) {
  // The conversion keeps the dimensions and reduces each element to 0 or 1, so expected values use
  // the logical class with the source's shape.
  struct Row {
    const char* what;
    Build value;
    int status;
    NumericValue expected;
  };
  // A NaN counts as zero, in either part of a complex element: {0, 0, NaN} with imaginary {0, 1,
  // NaN} gives 0, 1, 0. Integers must be tested over their full width: int32 65536 has two zero
  // low bytes, and uint64 2^63 has just its top bit set, yet both become 1. Singles are refused,
  // although doubles, text and integers are accepted.
  const Row rows[] = {
      {"[0 2 -1]", RowOf({0, 2, -1}), kOk, I("logical", {1, 3}, {0, 1, 1})},
      {"a NaN counts as zero", RowOf({kNaN, 0.5}), kOk, I("logical", {1, 2}, {0, 1})},
      {"complex: either part", test::Matrix(1, 3, {0, 0, kNaN}, {0, 1, kNaN}), kOk,
       I("logical", {1, 3}, {0, 1, 0})},
      {"an N-d double", test::Doubles({1, 1, 2}, {0, 3}), kOk, I("logical", {1, 1, 2}, {0, 1})},
      {"'a'", test::Text("a"), kOk, I("logical", {}, {1})},
      {"int8 in place", Int("int8", {1, 3}, {0, -5, 7}), kOk, I("logical", {1, 3}, {0, 1, 1})},
      {"int32", Int("int32", {1, 2}, {0, 65536}), kOk, I("logical", {1, 2}, {0, 1})},
      {"uint64 high bit", IntScalar("uint64", INT64_MIN), kOk, I("logical", {}, {1})},
      {"logical stays", test::Logicals({1, 2}, {1, 0}), kOk, I("logical", {1, 2}, {1, 0})},
      {"[] stays empty", test::Matrix(0, 0, {}), kOk, I("logical", {0, 0}, {})},
      {"single(1)", Single(1), kWrongType, {}},
      {"a cell", test::Cell2x2(), kWrongType, {}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    EXPECT_EQ(RunOn({row.value, test::Scalar(99)},
                    [](InterpContext* c) { return ConvertArgToLogical(c, 1); },
                    [&](InterpContext* c) {
                      EXPECT_EQ(test::ReadNumeric(c, 1), row.expected);
                      EXPECT_EQ(test::ReadNumeric(c, 0), D({}, {99}));
                    }),
              row.status);
  }
}

// --- Element-wise operands -----------------------------------------------------------------------

TEST(GetElementwiseArgs, ShapesAndScalarExpansion) {
  // dims, numel and nonScalar describe the common shape of the operands and are given for accepted
  // rows; refused rows keep the defaults.
  struct Row {
    const char* what;
    std::vector<Build> args;
    int status;
    std::vector<int32_t> dims = {};
    int numel = 0;
    std::vector<int> nonScalar = {};  // by depth
  };
  const Build m23 = test::Matrix(2, 3, {1, 2, 3, 4, 5, 6});
  // A scalar fits any shape, and otherwise the dimensions must agree in full: 1x6 and 2x3 both
  // have six elements and are still refused. [] is not a scalar, so with a scalar beside it the
  // result is 0x0 with no elements. nonScalar runs by depth, so in that row the scalar on top
  // gives 0 and the [] below it gives 1.
  const Row rows[] = {
      {"2x3, scalar, 2x3", {m23, test::Scalar(1), m23}, kOk, {2, 3}, 6, {1, 0, 1}},
      {"2x3, 3x2", {m23, test::Matrix(3, 2, {1, 2, 3, 4, 5, 6})}, kIncompatibleSize},
      {"1x6, 2x3", {RowOf({1, 2, 3, 4, 5, 6}), m23}, kIncompatibleSize},
      {"scalars only", {test::Scalar(1), IntScalar("int8", 2)}, kOk, {1, 1}, 1, {0, 0}},
      {"an empty value is no scalar", {test::Matrix(0, 0, {}), test::Scalar(1)}, kOk, {0, 0}, 0,
       {0, 1}},
      {"empty and 1x2", {test::Matrix(0, 0, {}), RowOf({1, 2})}, kIncompatibleSize},
      {"N-d of every class", {test::Doubles({2, 1, 2}, {1, 2, 3, 4}),
                              test::Singles({2, 1, 2}, {1, 2, 3, 4}),
                              Int("int8", {2, 1, 2}, {1, 2, 3, 4})},
       kOk, {2, 1, 2}, 4, {1, 1, 1}},
      {"same numel, other dimensions", {test::Doubles({2, 1, 2}, {1, 2, 3, 4}),
                                        test::Matrix(2, 2, {1, 2, 3, 4})},
       kIncompatibleSize},
      {"a list", {test::Scalar(1), test::ListOfScalars({1})}, kWrongType},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    test::TestEngine engine;
    for (const Build& b : row.args) ASSERT_EQ(engine.Run(b), kOk);
    InterpContext* ctx = engine.ctx();
    const test::StackSnapshot before(ctx);
    const int n = static_cast<int>(row.args.size());
    int ndims = 0, numel = -1;
    int32_t dims[kMaxDims] = {};
    // Three places suffice because no row has more than three arguments; the function fills one
    // per argument, indexed by depth.
    double* re[3];
    double* im[3];
    float* singleRe[3];
    float* singleIm[3];
    void* integers[3];
    int sizes[3];
    uint8_t isUnsigned[3];
    int nonScalar[3];
    EXPECT_EQ(GetElementwiseArgs(ctx, n, &ndims, dims, &numel, re, im, singleRe, singleIm,
                                 integers, sizes, isUnsigned, nonScalar),
              row.status);
    // Operands are handed out as pointers into the stacks without converting them, so nothing may
    // change even on success.
    EXPECT_EQ(before.Differences(ctx), "");
    // The outputs are examined after a success only.
    if (row.status != kOk) continue;
    EXPECT_EQ(std::vector<int32_t>(dims, dims + ndims), row.dims);
    EXPECT_EQ(numel, row.numel);
    EXPECT_EQ(std::vector<int>(nonScalar, nonScalar + n), row.nonScalar);
    for (int i = 0; i < n; ++i) {
      // Each argument is handed out by the first reading that takes it.
      const NumericValue v = test::ReadNumeric(ctx, i);
      // Each operand appears in one of the three groups, and the other two hold null for it. A
      // caller can therefore choose its inner loop by testing the pointers.
      EXPECT_EQ(re[i] != nullptr, v.cls == "double") << i;
      EXPECT_EQ(singleRe[i] != nullptr, v.cls == "single") << i;
      EXPECT_EQ(integers[i] != nullptr, v.cls != "double" && v.cls != "single") << i;
      // An empty double has a pointer but no first element to read.
      if (re[i] && !v.re.empty()) {
        EXPECT_EQ(re[i][0], v.re[0]);
      }
      if (singleRe[i]) {
        EXPECT_EQ(singleRe[i][0], v.re[0]);
      }
      if (integers[i]) {
        // The accepted rows use int8 as their integer class, so the element size is one byte and
        // the sign flag is clear.
        EXPECT_EQ(sizes[i], 1);
        EXPECT_EQ(isUnsigned[i], 0);
      }
      // None of the operands has an imaginary part, and that is reported as null, not as a plane
      // of zeros.
      EXPECT_EQ(im[i], nullptr);
    }
  }
}

// A null output array tells the function that the caller cannot handle that class, so an operand
// of the class is refused rather than skipped. The same two operands are tried with three sets of
// outputs, and only the last covers both.
TEST(GetElementwiseArgs, ReadingsFollowTheOutputsAsked) {
  test::TestEngine engine;
  ASSERT_EQ(engine.Run(IntScalar("int8", 1)), kOk);
  ASSERT_EQ(engine.Run(Single(2)), kOk);
  InterpContext* ctx = engine.ctx();
  double* re[2];
  float* singleRe[2];
  void* integers[2];
  // Only double arrays asked: neither operand is read.
  EXPECT_EQ(GetElementwiseArgs(ctx, 2, nullptr, nullptr, nullptr, re, nullptr, nullptr, nullptr,
                               nullptr, nullptr, nullptr, nullptr),
            kWrongType);
  // Nothing asked but integers: the single is not read.
  EXPECT_EQ(GetElementwiseArgs(ctx, 2, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                               nullptr, integers, nullptr, nullptr, nullptr),
            kWrongType);
  EXPECT_EQ(GetElementwiseArgs(ctx, 2, nullptr, nullptr, nullptr, re, nullptr, singleRe, nullptr,
                               integers, nullptr, nullptr, nullptr),
            kOk);
  // The single was pushed last and so has depth 0; the int8 below it is found at index 1.
  EXPECT_EQ(singleRe[0][0], 2.0f);
  EXPECT_EQ(*static_cast<int8_t*>(integers[1]), 1);
}

// --- Imaginary parts ---------------------------------------------------------------------------------

TEST(ImaginaryParts, MakeTopComplexThenDropIt) {
  // complex is the value after the imaginary part has been added, real the value after it has been
  // dropped again.
  struct Row {
    const char* what;
    Build value;
    NumericValue complex, real;
  };
  // A real value gains a plane of zeros, while an existing imaginary part keeps its contents. The
  // empty matrix becomes complex without any elements, so its expected value needs the explicit
  // flag that marks it as complex.
  const Row rows[] = {
      {"the real scalar 4", test::Scalar(4), D({}, {4}, {0}), D({}, {4})},
      {"[]", test::Matrix(0, 0, {}), D({0, 0}, {}, {}, true), test::Empty()},
      {"a 2x2 matrix", test::Matrix(2, 2, {1, 2, 3, 4}), D({2, 2}, {1, 2, 3, 4}, {0, 0, 0, 0}),
       D({2, 2}, {1, 2, 3, 4})},
      {"an N-d double", test::Doubles({1, 1, 2}, {1, 2}), D({1, 1, 2}, {1, 2}, {0, 0}),
       D({1, 1, 2}, {1, 2})},
      {"a single of three elements", test::Singles({1, 3}, {1, 2, 3}),
       S({1, 3}, {1, 2, 3}, {0, 0, 0}), S({1, 3}, {1, 2, 3})},
      {"a complex matrix keeps its part", test::Matrix(1, 2, {1, 2}, {3, 4}),
       D({1, 2}, {1, 2}, {3, 4}), D({1, 2}, {1, 2})},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    void* imaginary = nullptr;
    // The value lies on top this time, because both functions work on the top entry; the 99 below
    // it guards the memory in front.
    EXPECT_EQ(RunOn({test::Scalar(99), row.value},
          [&](InterpContext* c) { return MakeTopComplex(c, &imaginary); },
          [&](InterpContext* c) {
            EXPECT_EQ(test::ReadNumeric(c, 0), row.complex);
            EXPECT_EQ(test::ReadNumeric(c, 1), D({}, {99}));
            // The address handed out is the imaginary plane's.
            const NumericValue v = test::ReadNumeric(c, 0);
            // An empty value has no element behind the address, so nothing is read through it.
            if (!v.im.empty()) {
              // The address comes back untyped, and the class of the value decides whether floats
              // or doubles lie there.
              const double first = v.cls == "single" ? *static_cast<float*>(imaginary)
                                                     : *static_cast<double*>(imaginary);
              EXPECT_EQ(first, v.im[0]);
            }
            // Runs on the value just made complex, so the second half of the test depends on the
            // first. RunOn's own check has passed by then, hence the stacks are checked once more.
            EXPECT_EQ(DropImaginaryPart(c), kOk);
            EXPECT_EQ(test::ReadNumeric(c, 0), row.real);
            EXPECT_EQ(CheckValueStacks(c), "");
          }),
              kOk);
  }
}

TEST(ImaginaryParts, RefusalsChangeNothing) {
  // There is no complex integer form, so an int8 is refused; passing null for the address is
  // allowed.
  EXPECT_EQ(RunOn({IntScalar("int8", 1)}, [](InterpContext* c) { return MakeTopComplex(c, nullptr); }),
            kWrongType);
  EXPECT_EQ(RunOn({test::Text("ab")}, [](InterpContext* c) { return DropImaginaryPart(c); }),
            kWrongType);
  // A value that is real already is accepted, not refused, so callers need not test for an
  // imaginary part first.
  EXPECT_EQ(RunOn({test::Scalar(1)}, [](InterpContext* c) { return DropImaginaryPart(c); }), kOk);
  // No room for the zero plane.
  test::TestEngine engine;
  ASSERT_EQ(engine.Run(RowOf({1, 2, 3, 4})), kOk);
  // Four elements need a zero plane of four units and three are left, so the call must stop before
  // the type entry is marked complex.
  test::LimitRoom(engine, 10, 3);
  InterpContext* ctx = engine.ctx();
  const test::StackSnapshot before(ctx);
  EXPECT_EQ(MakeTopComplex(ctx, nullptr), kDataOverflow);
  EXPECT_EQ(before.Differences(ctx), "");
  EXPECT_EQ(engine.Run([](InterpContext* c) { return MakeTopComplex(c, nullptr); }), kOk);
  EXPECT_EQ(test::ReadNumeric(engine.ctx(), 0), D({1, 4}, {1, 2, 3, 4}, {0, 0, 0, 0}));
}

}  // namespace
}  // namespace oxe
