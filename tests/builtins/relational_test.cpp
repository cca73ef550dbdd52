// Comparisons, truth values and class conversions through their opcodes: a
// refusal leaves every byte of the stacks as it was, also when the room runs
// out at any point; comparisons at the ends of the integer classes; isequal
// on structures, structure arrays, lists and cells laid out by hand.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "engine/context.h"
#include "engine/values/push.h"
#include "engine/status.h"
#include "engine/values/value_check.h"
#include "engine/values/values.h"
#include "engine/vm/vm_internal.h"
#include "support/builtin_harness.h"
#include "support/test_host.h"
#include "support/value_builders.h"
#include "support/value_test_support.h"

namespace oxe {
namespace {

using test::Build;
using test::Payload;
using test::StoredValue;

using test::kNaN;

Build Int(int size, bool isUnsigned, std::vector<int64_t> values) {
  return test::Integers(size, isUnsigned, {1, static_cast<int32_t>(values.size())}, values);
}
using test::Row;
Build True() { return test::Logicals({}, {1}); }

// One instruction on its arguments, the first argument deepest.
struct RelationalCall {
  const char* what;
  int opcode;
  std::vector<Build> args;
  int status;  // what it answers once it has room
};

// Each instruction is held to the contract of every builtin by the shared
// harness: a refusal leaves every byte as it was, also when the room runs out
// at any point, and the run that fits gives the same result as a roomy one.
void SweepRelational(const RelationalCall& call) {
  SCOPED_TRACE(call.what);
  const int n = static_cast<int>(call.args.size());
  EXPECT_EQ(test::RunBuiltin(call.args, test::CallOpcode(call.opcode, n)), call.status);
}

TEST(RelationalOpcodes, RefuseWithoutATrace) {
  const RelationalCall calls[] = {
      {"eq of scalars", 269, {test::Scalar(1), test::Scalar(1)}, kOk},
      {"lt of a row and a scalar", 274, {Row({1, 2, 3}), test::Scalar(2)}, kOk},
      {"ge of characters", 277, {test::Text("abc"), test::Text("abd")}, kOk},
      {"ne of integers", 270, {Int(1, false, {-1, 2}), Int(1, true, {255, 2})}, kOk},
      {"eq of complex values", 269, {test::Complex(1, 2), Row({1, 2})}, kOk},
      {"eq of null and a number", 269, {test::Null(), test::Scalar(0)}, kOk},
      {"lt with null", 274, {test::Null(), test::Scalar(0)}, kWrongTypeBuiltin},
      {"gt of a list", 275, {test::ListOfScalars({1}), test::Scalar(0)}, kWrongTypeBuiltin},
      {"le of sizes that differ", 276, {test::Text("abc"), test::Text("ab")}, kIncompatibleSize},
      {"and", 278, {Row({1, 0, kNaN}), True()}, kOk},
      {"or of integers", 279, {Int(2, false, {0, 3}), test::Scalar(0)}, kOk},
      {"xor", 280, {Row({1, 0, 1}), test::Scalar(1)}, kOk},
      {"and of a single", 278, {test::Singles({}, {1}), test::Scalar(1)}, kWrongType},
      {"or of an object", 279, {test::Object(), test::Scalar(1)}, kWrongTypeBuiltin},
      {"xor of sizes that differ", 280, {Row({1, 0}), Row({1, 0, 1})}, kIncompatibleSize},
      {"isfinite", 293, {test::Matrix(1, 2, {1, 2}, {0, kNaN})}, kOk},
      {"isinf of an integer", 294, {Int(1, false, {1})}, kWrongTypeBuiltin},
      {"isnan", 295, {Row({1, kNaN})}, kOk},
      {"same", 271, {test::Text("a"), test::Scalar(97)}, kOk},
      {"unsame", 272, {test::StructOneField(), test::StructOneField()}, kOk},
      {"isequal of three", 273, {test::Scalar(1), test::Text("a"), test::Scalar(1)}, kOk},
      {"isequal of lists", 273, {test::ListOfScalars({1, 2}), test::ListOfScalars({1, 2})}, kOk},
      {"isequal of null", 273, {test::Null(), test::Scalar(1)}, kWrongType},
      {"isequal of an object", 273, {test::Object(), test::Object()}, kWrongTypeBuiltin},
  };
  for (const RelationalCall& call : calls) SweepRelational(call);
}

TEST(TypeOpcodes, RefuseWithoutATrace) {
  const RelationalCall calls[] = {
      {"ischar", 212, {test::Text("a")}, kOk},
      {"islogical", 291, {test::ListOfScalars({1})}, kOk},
      {"isnumeric", 225, {Int(4, false, {1})}, kOk},
      {"isfloat", 226, {test::Singles({}, {1})}, kOk},
      {"isinteger", 227, {True()}, kOk},
      {"isscalar", 228, {test::Text("ab")}, kOk},
      {"isscalar of a list", 228, {test::ListOfScalars({1})}, kWrongTypeBuiltin},
      {"isvector", 229, {test::Matrix(2, 2, {1, 2, 3, 4})}, kOk},
      {"iscolumn", 230, {Row({})}, kOk},
      {"isrow", 231, {test::Null()}, kWrongTypeBuiltin},
      {"ismatrix", 232, {test::Doubles({2, 1, 2}, {1, 2, 3, 4})}, kOk},
      {"double of characters", 215, {test::Text("abc")}, kOk},
      {"double of a list", 215, {test::ListOfScalars({1})}, kWrongTypeBuiltin},
      {"single of a double", 216, {Row({1.5, 2})}, kOk},
      {"int8 of a double", 217, {Row({200, -129.7})}, kOk},
      {"uint64 of a double", 224, {test::Scalar(1e19)}, kOk},
      {"int16 of characters", 218, {test::Text("ab")}, kOk},
      {"setstr", 213, {Row({65, 66})}, kOk},
      {"char of three", 214, {test::Scalar(65), Row({66, 67}), test::Text("")}, kOk},
      {"char of an N-d array and more", 214, {test::Doubles({1, 1, 2}, {1, 2}), test::Text("a")},
       kBadSize},
      {"char of a list first", 214, {test::ListOfScalars({1}), test::Text("a")}, kWrongType},
      {"char of a list last", 214, {test::Text("a"), test::ListOfScalars({1})}, kWrongTypeBuiltin},
      {"logical", 292, {Row({0, 2, kNaN})}, kOk},
      {"not", 281, {Int(2, false, {0, 5})}, kOk},
      {"not of a single", 281, {test::Singles({}, {1})}, kWrongTypeBuiltin},
      {"uplus of characters", 126, {test::Text("a")}, kOk},
      {"uplus of a list", 126, {test::ListOfScalars({1})}, kWrongTypeBuiltin},
      {"swapbytes of a complex double", 233, {test::Complex(1, 2)}, kOk},
      {"swapbytes of integers", 233, {Int(2, true, {1, 258})}, kOk},
      {"cast", 234, {Row({300, -1}), test::Text("uint8")}, kOk},
      {"cast to char", 234, {test::Scalar(65), test::Text("char")}, kOk},
      {"cast to double", 234, {Int(1, false, {5}), test::Text("double")}, kOk},
      {"cast to an unknown class", 234, {test::Scalar(1), test::Text("Int8")}, kUnknownOption},
      {"cast of a list", 234, {test::ListOfScalars({1}), test::Text("int8")}, kWrongTypeBuiltin},
      {"cast with a number for a name", 234, {test::Scalar(1), test::Scalar(2)},
       kWrongTypeBuiltin},
      {"typecast", 235, {Int(1, true, {1, 2, 3, 4}), test::Text("uint32")}, kOk},
      {"typecast to a column", 235, {test::Matrix(2, 1, {1, 2}), test::Text("single")}, kOk},
      {"typecast of a byte count no multiple", 235, {Int(1, true, {1, 2, 3}), test::Text("uint16")},
       kBadSize},
  };
  for (const RelationalCall& call : calls) SweepRelational(call);
}

// --- Results --------------------------------------------------------------------------

// Runs an instruction and reads back the bytes of its logical result.
std::vector<uint8_t> Truths(int opcode, std::vector<Build> args) {
  test::TestEngine engine;
  for (const Build& arg : args) EXPECT_EQ(engine.Run(arg), kOk);
  const int n = static_cast<int>(args.size());
  EXPECT_EQ(engine.Run([&](InterpContext* c) { return CallBuiltinOpcode(c, opcode, n, 1, 0); }),
            kOk);
  InterpContext* ctx = engine.ctx();
  const ValueEntry* e = EntryAtDepth(ctx, 0);
  EXPECT_TRUE(IsBlob(e->flags) && e->aux == BLOB_LOGICAL);
  const auto* payload = static_cast<const uint8_t*>(PayloadAtDepth(ctx, 0));
  int32_t head[2];
  std::memcpy(head, payload, sizeof head);
  int64_t numel = 1;
  for (int i = 0; i < head[1]; ++i) {
    int32_t d;
    std::memcpy(&d, payload + 8 + 4 * i, 4);
    numel *= d;
  }
  const uint8_t* bytes = payload + 8 * TypedHeaderUnits(head[1]);
  return std::vector<uint8_t>(bytes, bytes + numel);
}

// Comparisons at the ends of each integer class, in the class both operands
// meet in: an int8 of -1 meets a uint8 as 255; a uint64 above 2^63 orders
// above every smaller value; int64 values beyond 2^53 differ though their
// doubles would not.
TEST(Comparisons, IntegerClassesAtTheirEnds) {
  struct Row {
    const char* what;
    Build x, y;
    std::vector<uint8_t> eq, lt;
  };
  const Row rows[] = {
      {"int8 -1 and uint8 255 meet as uint8", Int(1, false, {-1, -1}), Int(1, true, {255, 0}),
       {1, 0}, {0, 0}},
      {"int16 -1 and uint8 200 meet as int16", Int(2, false, {-1}), Int(1, true, {200}), {0}, {1}},
      {"uint64 above 2^63", Int(8, true, {INT64_MIN, 5}), Int(8, true, {5, INT64_MIN}), {0, 0},
       {0, 1}},
      {"int64 ends", Int(8, false, {INT64_MIN, INT64_MAX}), Int(8, false, {INT64_MAX, INT64_MIN}),
       {0, 0}, {1, 0}},
      {"int64 beyond 2^53", Int(8, false, {(int64_t{1} << 53) + 1}),
       Int(8, false, {int64_t{1} << 53}), {0}, {0}},
      {"uint32 and int32 meet as uint32", Int(4, true, {0xFFFFFFFF}), Int(4, false, {-1}), {1},
       {0}},
      {"characters and logical values meet as uint16", test::Text("a"), True(), {0}, {0}},
      {"an int64 and a double meet as double", Int(8, false, {(int64_t{1} << 53) + 1}),
       test::Scalar(9007199254740992.0), {1}, {0}},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.what);
    EXPECT_EQ(Truths(269, {r.x, r.y}), r.eq);
    EXPECT_EQ(Truths(274, {r.x, r.y}), r.lt);
  }
}

// Two real double scalars take the fast path, real rows (against a scalar
// on either side, or against a row) the path of real matrices, and complex
// rows whose imaginary parts are zero the general one. All must agree for
// every pair, NaN, infinities and signed zeros included.
TEST(Comparisons, FastPathsAgreeWithTheGeneralPath) {
  const double values[] = {0, -0.0, 1, -1, 2.5, 1e308, 1.0 / 0.0, -1.0 / 0.0, kNaN};
  auto complexRow = [](double x) { return test::Matrix(1, 2, {x, x}, {0, 0}); };
  for (int opcode : {269, 270, 274, 275, 276, 277}) {
    for (double a : values) {
      for (double b : values) {
        SCOPED_TRACE(std::to_string(opcode) + ": " + std::to_string(a) + " " + std::to_string(b));
        const std::vector<uint8_t> fast = Truths(opcode, {test::Scalar(a), test::Scalar(b)});
        const std::vector<uint8_t> general = Truths(opcode, {complexRow(a), complexRow(b)});
        ASSERT_EQ(general.size(), 2u);
        EXPECT_EQ(fast, std::vector<uint8_t>{general[0]});
        EXPECT_EQ(Truths(opcode, {Row({a, a}), test::Scalar(b)}), general);
        EXPECT_EQ(Truths(opcode, {test::Scalar(a), Row({b, b})}), general);
        EXPECT_EQ(Truths(opcode, {Row({a, a}), Row({b, b})}), general);
        EXPECT_EQ(Truths(opcode, {Row({a, a}), complexRow(b)}), general);
      }
    }
  }
}

// The path of real matrices lays its answer out as the general path does
// for the same numbers given imaginary parts of zero: the logical matrix of
// the array's shape (a matrix against a scalar on either side, a column
// against a column), byte for byte. Shapes that do not match are refused
// alike.
TEST(Comparisons, RealMatricesGiveTheGeneralPathsLogicalMatrix) {
  const std::vector<double> m = {1, -0.0, kNaN, 4, 5, 1.0 / 0.0};
  const std::vector<double> other = {6, 5, 4, 3, 2, 1};
  const std::vector<double> zero(6, 0.0);
  struct Operands {
    const char* what;
    Build x, y, complexX, complexY;
  };
  const Operands cases[] = {
      {"a matrix against a scalar", test::Matrix(2, 3, m), test::Scalar(4), test::Matrix(2, 3, m, zero),
       test::Complex(4, 0)},
      {"a scalar against a matrix", test::Scalar(4), test::Matrix(3, 2, m), test::Complex(4, 0),
       test::Matrix(3, 2, m, zero)},
      {"a column against a column", test::Matrix(6, 1, m), test::Matrix(6, 1, other), test::Matrix(6, 1, m, zero),
       test::Matrix(6, 1, other, zero)},
  };
  auto answer = [](const Build& x, const Build& y, int opcode) {
    test::TestEngine engine;
    test::PoisonFreeData(engine.ctx());
    const int32_t below = engine.ctx()->typeTop;
    EXPECT_EQ(engine.Run(x), kOk);
    EXPECT_EQ(engine.Run(y), kOk);
    EXPECT_EQ(engine.Run([&](InterpContext* c) { return CallBuiltinOpcode(c, opcode, 2, 1, 0); }), kOk);
    InterpContext* ctx = engine.ctx();
    EXPECT_EQ(ctx->typeTop, below + kEntryWords);  // the answer in the operands' place
    return test::ValuesFrom(ctx, ctx->typeTop - kEntryWords, ctx->dataUsed - EntryAtDepth(ctx, 0)->size)[0];
  };
  for (const Operands& c : cases) {
    for (int opcode : {269, 270, 274, 275, 276, 277}) {
      SCOPED_TRACE(std::string(c.what) + ", opcode " + std::to_string(opcode));
      EXPECT_EQ(answer(c.x, c.y, opcode), answer(c.complexX, c.complexY, opcode));
    }
  }
  for (const bool complex : {false, true}) {
    test::TestEngine engine;
    EXPECT_EQ(engine.Run(complex ? test::Matrix(1, 3, {1, 2, 3}, {0, 0, 0}) : test::Matrix(1, 3, {1, 2, 3})), kOk);
    EXPECT_EQ(engine.Run(test::Matrix(3, 1, {1, 2, 3})), kOk);
    EXPECT_EQ(engine.Run([](InterpContext* c) { return CallBuiltinOpcode(c, 274, 2, 1, 0); }), kIncompatibleSize);
  }
}

// The fast path lays its answer out itself: byte for byte the logical scalar
// that the push makes, the unit of the byte padded with zeros.
TEST(Comparisons, FastPathResultIsThePushedLogicalScalar) {
  for (const bool truth : {false, true}) {
    test::TestEngine engine;
    test::PoisonFreeData(engine.ctx());
    ASSERT_EQ(engine.Run(test::Scalar(1)), kOk);
    ASSERT_EQ(engine.Run(test::Scalar(truth ? 1 : 2)), kOk);
    ASSERT_EQ(CallBuiltinOpcode(engine.ctx(), 269, 2, 1, 0), kOk);
    InterpContext* ctx = engine.ctx();
    const StoredValue fast =
        test::ValuesFrom(ctx, ctx->typeTop - kEntryWords, ctx->dataUsed - 3)[0];
    test::TestEngine other;
    test::PoisonFreeData(other.ctx());
    ASSERT_EQ(other.Run([&](InterpContext* c) { return PushLogicalScalar(c, truth); }), kOk);
    ctx = other.ctx();
    EXPECT_EQ(fast, test::ValuesFrom(ctx, ctx->typeTop - kEntryWords, ctx->dataUsed - 3)[0]);
  }
}

// --- isequal on values laid out by hand ------------------------------------------------

constexpr int32_t kA = test::kFieldA;
constexpr int32_t kB = test::kFieldB;

// A structure of real scalar fields, in the order given.
Build Struct(std::vector<std::pair<int32_t, double>> fields) {
  Payload p;
  for (const auto& [name, value] : fields) p.Element(VAL_REAL, 1, 1, name).Doubles({value});
  return test::Raw(VAL_LIST, LIST_STRUCT, p);
}

// A structure array of the given dimensions; each element lists its fields in
// its own order.
Build StructArray(int rows, int columns,
                  std::vector<std::vector<std::pair<int32_t, double>>> elements) {
  const int fields = elements.empty() ? 0 : static_cast<int>(elements[0].size());
  Payload p;
  p.Element(VAL_BLOB, 4, BLOB_ARRAY, 0).Words({ELEM_INT32, 2, 1, 3, rows, columns, fields, 0});
  for (const auto& element : elements)
    for (const auto& [name, value] : element) p.Element(VAL_REAL, 1, 1, name).Doubles({value});
  return test::Raw(VAL_LIST, LIST_STRUCT_ARRAY, p);
}

// A cell array of real scalars.
Build Cell(int rows, int columns, std::vector<double> values) {
  Payload p;
  p.Element(VAL_BLOB, 3, BLOB_ARRAY, 0).Words({ELEM_INT32, 2, 1, 2, rows, columns});
  for (double v : values) p.Element(VAL_REAL, 1, 1, 0).Doubles({v});
  return test::Raw(VAL_LIST, LIST_CELL, p);
}

// A list holding a string and a list of one number.
Build Nested(const std::string& text, double inner) {
  Payload p;
  const int units = static_cast<int>((2 * text.size() + 7) / 8);
  p.Element(VAL_BLOB, 2 + units, BLOB_CHAR, 0)
      .Words({ELEM_UINT16, 2, text.empty() ? 0 : 1, static_cast<int32_t>(text.size())});
  for (char c : text) p.Int16(c);
  p.Pad();
  p.Element(VAL_LIST, 3, LIST_PLAIN, 0).Element(VAL_REAL, 1, 1, 0).Doubles({inner});
  return test::Raw(VAL_LIST, LIST_PLAIN, p);
}

// A number inside `depth` lists, each holding the next.
Build NestedLists(int depth, double inner) {
  return [=](InterpContext* ctx) {
    std::vector<uint8_t> bytes(8);
    std::memcpy(bytes.data(), &inner, 8);
    int32_t flags = VAL_REAL, aux = 1;
    for (int level = 0; level < depth; ++level) {
      const int32_t header[4] = {flags, static_cast<int32_t>(bytes.size() / 8), aux, 0};
      bytes.insert(bytes.begin(), reinterpret_cast<const uint8_t*>(header),
                   reinterpret_cast<const uint8_t*>(header) + sizeof header);
      flags = VAL_LIST;
      aux = LIST_PLAIN;
    }
    Payload p;
    for (size_t i = 0; i < bytes.size(); i += 8) {
      double unit;
      std::memcpy(&unit, bytes.data() + i, 8);
      p.Doubles({unit});
    }
    return test::RawPush(ctx, VAL_LIST, LIST_PLAIN, p);
  };
}

// Values nested deeper than the comparison walks are refused with 109
// instead of exhausting the machine's own stack.
TEST(Isequal, DeeplyNestedLists) {
  EXPECT_EQ(Truths(273, {NestedLists(1000, 1), NestedLists(1000, 1)}), std::vector<uint8_t>{1});
  EXPECT_EQ(Truths(273, {NestedLists(1000, 1), NestedLists(1000, 2)}), std::vector<uint8_t>{0});
  test::TestEngine engine;
  ASSERT_EQ(engine.Run(NestedLists(5000, 1)), kOk);
  ASSERT_EQ(engine.Run(NestedLists(5000, 1)), kOk);
  const test::StackSnapshot before(engine.ctx());
  EXPECT_EQ(CallBuiltinOpcode(engine.ctx(), 273, 2, 1, 0), kObjectTooLarge);
  EXPECT_EQ(before.Differences(engine.ctx()), "");
}

TEST(Isequal, StructuresListsAndCells) {
  struct Row {
    const char* what;
    Build a, b;  // a first, b second
    bool equal;
  };
  const Row rows[] = {
      {"fields in another order", Struct({{kA, 1}, {kB, 2}}), Struct({{kB, 2}, {kA, 1}}), true},
      {"a field that differs", Struct({{kA, 1}, {kB, 2}}), Struct({{kA, 1}, {kB, 3}}), false},
      {"a field missing", Struct({{kA, 1}, {kB, 2}}), Struct({{kA, 1}}), false},
      {"a field of another name", Struct({{kA, 1}}), Struct({{kB, 1}}), false},
      {"structure arrays with fields in other orders",
       StructArray(1, 2, {{{kA, 1}, {kB, 2}}, {{kA, 3}, {kB, 4}}}),
       StructArray(1, 2, {{{kB, 2}, {kA, 1}}, {{kB, 4}, {kA, 3}}}), true},
      {"structure arrays that differ in their second element",
       StructArray(1, 2, {{{kA, 1}}, {{kA, 2}}}), StructArray(1, 2, {{{kA, 1}}, {{kA, 5}}}),
       false},
      {"structure arrays of other shapes", StructArray(1, 2, {{{kA, 1}}, {{kA, 2}}}),
       StructArray(2, 1, {{{kA, 1}}, {{kA, 2}}}), false},
      {"a structure and a structure array of one element", Struct({{kA, 1}, {kB, 2}}),
       StructArray(1, 1, {{{kB, 2}, {kA, 1}}}), true},
      {"a structure and a list", Struct({{kA, 1}}), test::ListOfScalars({1}), false},
      {"a list and a structure", test::ListOfScalars({1}), Struct({{kA, 1}}), false},
      {"lists", test::ListOfScalars({1, 2}), test::ListOfScalars({1, 2}), true},
      {"lists of other lengths", test::ListOfScalars({1, 2}), test::ListOfScalars({1}), false},
      {"a list and a cell array", test::ListOfScalars({1, 2}), Cell(1, 2, {1, 2}), false},
      {"cell arrays", Cell(1, 2, {1, 2}), Cell(1, 2, {1, 2}), true},
      {"a row and a column cell array", Cell(1, 2, {1, 2}), Cell(2, 1, {1, 2}), false},
      {"nested lists", Nested("ab", 3), Nested("ab", 3), true},
      {"nested lists whose inner numbers differ", Nested("ab", 3), Nested("ab", 4), false},
      {"nested lists whose strings differ", Nested("ab", 3), Nested("ac", 3), false},
      {"a list and a number", test::ListOfScalars({1}), test::Scalar(1), false},
      {"a number and a list", test::Scalar(1), test::ListOfScalars({1}), false},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.what);
    EXPECT_EQ(Truths(273, {r.a, r.b}), std::vector<uint8_t>{r.equal});
    EXPECT_EQ(Truths(273, {r.b, r.a}), std::vector<uint8_t>{r.equal}) << "either order";
  }
}

}  // namespace
}  // namespace oxe
