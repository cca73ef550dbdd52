// Every opcode of the constructors, ranges, size queries, concatenation and
// list literals through the builtin harness: results replace the arguments,
// refusals (memory statuses included, at every cut of the room) leave them
// byte for byte. The values themselves are shown through OXE text in
// tests/lang; here the cases that matter are the refusals and the shapes of
// the stack.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "builtins/concatenation.h"
#include "builtins/constructors.h"
#include "builtins/size_queries.h"
#include "engine/arguments/args.h"
#include "engine/arguments/conversions.h"
#include "engine/values/push.h"
#include "engine/values/stack_ops.h"
#include "engine/code/identifiers.h"
#include "engine/values/lists.h"
#include "engine/status.h"
#include "engine/values/values.h"
#include "support/builtin_harness.h"
#include "support/container_builders.h"
#include "support/value_builders.h"

namespace oxe {
namespace {

using test::Build;
using test::CallOpcode;
using test::Matrix;
using test::Scalar;
using test::Text;

using test::OpcodeCase;
// The list literal (71) and the join of values with a list (73) are
// instructions of the loop rather than builtin opcodes.
test::StackOperation OperationOf(int opcode, int n, int m) {
  // The two instructions are called directly with a record that holds the argument count; the
  // output count m plays no part for them.
  if (opcode == 71) return [=](InterpContext* c) { return MakeListLiteral(c, {.nargin = n}); };
  if (opcode == 73) return [=](InterpContext* c) { return JoinListWithValues(c, {.nargin = n}); };
  return CallOpcode(opcode, n, m);
}

void RunConstructorCases(const std::vector<OpcodeCase>& cases) {
  for (const OpcodeCase& c : cases) {
    SCOPED_TRACE(c.what);
    // The count comes from the builders, so a name marker counts as an argument: {a=1, b='x'} runs
    // with 4.
    const int n = static_cast<int>(c.args.size());
    // This checks the status; the values are not looked at here, so an accepted case says nothing
    // about its result beyond what the harness checks.
    EXPECT_EQ(test::RunBuiltin(c.args, OperationOf(c.opcode, n, c.outputs), c.outputs), c.status);
  }
}

Build FilledRow(int n, double value) { return Matrix(1, n, std::vector<double>(n, value)); }
Build Int8Scalar(int v) { return test::Integers(1, false, {1, 1}, {v}); }
Build Uint8(int v) { return test::Integers(1, true, {1, 1}, {v}); }
Build Single(float v) { return test::Singles({1, 1}, {v}); }
// Pushes the marker that stands before a named value. The name is interned when the builder runs,
// because the identifier belongs to the context it runs in, and a nonzero status is passed on
// before anything is pushed. The closure keeps just the pointer, so the name must outlive it, as a
// string literal does.
Build Named(const char* name) {
  return [=](InterpContext* c) {
    int id = 0;
    if (const int s = InternIdentifier(c, name, -1, 32, &id)) return s;
    return PushNamedArgMarker(c, id);
  };
}
Build StructValue(std::vector<test::Field> fields) { return test::StructOf(fields); }

// The size limit concerns the whole array: 16384 by 16384 is 2^28 elements, or 2^31 bytes of
// doubles, and is refused, while 16384 by 1 is accepted. The number of sizes has its own limit, so
// 17 ones are refused although they describe a single element. Fractional and negative sizes such
// as 0.5 and -1 are accepted. flintmax takes a class name but no size, and eye takes at most two
// sizes.
TEST(ConstructorOpcodes, SizedArraysAndTheirLimits) {
  RunConstructorCases({
      {"zeros()", {}, 84, 1, kOk},
      {"zeros(2, 3)", {Scalar(2), Scalar(3)}, 84, 1, kOk},
      {"zeros([2 3 4])", {Matrix(1, 3, {2, 3, 4})}, 84, 1, kOk},
      {"zeros(2, 'int8')", {Scalar(2), Text("int8")}, 84, 1, kOk},
      {"zeros(0.5, 'single')", {Scalar(0.5), Text("single")}, 84, 1, kOk},
      {"zeros(16384)", {Scalar(16384)}, 84, 1, kObjectTooLarge},
      {"zeros(16384, 1) is allowed", {Scalar(16384), Scalar(1)}, 84, 1, kOk},
      {"zeros(1e5, 1e5)", {Scalar(1e5), Scalar(1e5)}, 84, 1, kObjectTooLarge},
      {"17 sizes in a vector", {FilledRow(17, 1)}, 84, 1, kObjectTooLarge},
      {"17 separate sizes", std::vector<Build>(17, Scalar(1)), 84, 1, kObjectTooLarge},
      {"class names are case-sensitive", {Scalar(2), Text("Int8")}, 84, 1, kUnknownOption},
      {"a size that is a string", {Text("a"), Scalar(2)}, 84, 1, kWrongTypeBuiltin},
      {"an object size", {test::Object()}, 84, 1, kWrongTypeBuiltin},
      {"a matrix among separate sizes", {Matrix(1, 2, {1, 2}), Scalar(2)}, 84, 1, kNonScalarArg},
      {"ones(2, 2, 'uint64')", {Scalar(2), Scalar(2), Text("uint64")}, 85, 1, kOk},
      {"eye(2, 3)", {Scalar(2), Scalar(3)}, 86, 1, kOk},
      {"eye(2, 2, 2)", {Scalar(2), Scalar(2), Scalar(2)}, 86, 1, kBadSize},
      {"eye([])", {Matrix(0, 0, {})}, 86, 1, kOk},
      {"cell(2, 3)", {Scalar(2), Scalar(3)}, 75, 1, kOk},
      {"cell([])", {Matrix(0, 0, {})}, 75, 1, kOk},
      {"cell(-1)", {Scalar(-1)}, 75, 1, kOk},
      {"true(2)", {Scalar(2)}, 13, 1, kOk},
      {"false(0)", {Scalar(0)}, 14, 1, kOk},
      {"true('a')", {Text("a")}, 13, 1, kWrongTypeBuiltin},
      {"Inf(2, 'single')", {Scalar(2), Text("single")}, 6, 1, kOk},
      {"NaN(2, 'half')", {Scalar(2), Text("half")}, 7, 1, kUnknownOption},
      {"realmin", {}, 8, 1, kOk},
      {"realmax(1, 3)", {Scalar(1), Scalar(3)}, 9, 1, kOk},
      {"flintmax('single')", {Text("single")}, 10, 1, kOk},
      {"flintmax(3)", {Scalar(3)}, 10, 1, kWrongTypeBuiltin},
      {"Inf(int8(2)): the constants take 45", {Int8Scalar(2)}, 6, 1, kWrongType},
  });
}

// A scalar part is spread over the other operand in complex([1 2], 3), but lengths 2 and 3 do not
// combine. In the imag case the second list given to Matrix holds the imaginary parts, 2 and 0.
// magic takes one scalar order, and 16384 meets the same size limit as zeros(16384).
TEST(ConstructorOpcodes, EpsComplexImagMagic) {
  RunConstructorCases({
      {"eps", {}, 11, 1, kOk},
      {"eps([1 0 -1])", {Matrix(1, 3, {1, 0, -1})}, 11, 1, kOk},
      {"eps(1+2i)", {test::Complex(1, 2)}, 11, 1, kOk},
      {"eps('single')", {Text("single")}, 11, 1, kOk},
      {"eps('quad')", {Text("quad")}, 11, 1, kUnknownOption},
      {"eps(int8(1))", {Int8Scalar(1)}, 11, 1, kWrongType},
      {"complex([1 2], 3)", {Matrix(1, 2, {1, 2}), Scalar(3)}, 129, 1, kOk},
      {"complex([1 2], [3 4 5])", {Matrix(1, 2, {1, 2}), Matrix(1, 3, {3, 4, 5})}, 129, 1, kIncompatibleSize},
      {"complex(int8(1), 2)", {Int8Scalar(1), Scalar(2)}, 129, 1, kWrongTypeBuiltin},
      {"imag([1+2i 3])", {Matrix(1, 2, {1, 3}, {2, 0})}, 131, 1, kOk},
      {"imag('a')", {Text("a")}, 131, 1, kWrongTypeBuiltin},
      {"magic(4)", {Scalar(4)}, 90, 1, kOk},
      {"magic(0)", {Scalar(0)}, 90, 1, kOk},
      {"magic(16384)", {Scalar(16384)}, 90, 1, kObjectTooLarge},
      {"magic([3 3])", {Matrix(1, 2, {3, 3})}, 90, 1, kWrongTypeBuiltin},
  });
}

// With three operands the step is in the middle. A zero step is refused as too large when the end
// lies above the start, as in 1:0:5, yet int8(3):int8(0):int8(1) is accepted because its end lies
// below. 1:1e-17:2 would need about 1e17 elements. The uint8 case has a signed negative step
// between unsigned bounds, so the bounds and the step may differ in signedness.
TEST(ConstructorOpcodes, Colon) {
  RunConstructorCases({
      {"1:5", {Scalar(1), Scalar(5)}, 91, 1, kOk},
      {"0:0.1:1", {Scalar(0), Scalar(0.1), Scalar(1)}, 91, 1, kOk},
      {"1:0:5", {Scalar(1), Scalar(0), Scalar(5)}, 91, 1, kObjectTooLarge},
      {"1:Inf", {Scalar(1), Scalar(INFINITY)}, 91, 1, kObjectTooLarge},
      {"1:1e-17:2", {Scalar(1), Scalar(1e-17), Scalar(2)}, 91, 1, kObjectTooLarge},
      {"(1+1i):(3+1i)", {test::Complex(1, 1), test::Complex(3, 1)}, 91, 1, kOk},
      {"single(1):single(3)", {Single(1), Single(3)}, 91, 1, kOk},
      {"uint8(5):int8(-1):uint8(1)", {Uint8(5), Int8Scalar(-1), Uint8(1)}, 91, 1, kOk},
      {"int8(1):int8(0):int8(3)", {Int8Scalar(1), Int8Scalar(0), Int8Scalar(3)}, 91, 1,
       kObjectTooLarge},
      {"int8(3):int8(0):int8(1)", {Int8Scalar(3), Int8Scalar(0), Int8Scalar(1)}, 91, 1, kOk},
      {"[1 2]:3", {Matrix(1, 2, {1, 2}), Scalar(3)}, 91, 1, kNonScalarArg},
      {"1:{}", {Scalar(1), test::ListOfScalars({})}, 91, 1, kWrongTypeBuiltin},
  });
}

// The output count matters for size: three outputs from a 2-by-3 matrix are accepted, but once a
// dimension is named there is a single answer and a second output is refused. Dimension 3 of a
// matrix is valid, dimension 0 is not, and 1.5 is refused as not an integer.
TEST(ConstructorOpcodes, SizeQueries) {
  RunConstructorCases({
      {"ndims of a list", {test::ListOfScalars({1, 2})}, 76, 1, kOk},
      {"size(zeros(2,3))", {Matrix(2, 3, {0, 0, 0, 0, 0, 0})}, 77, 1, kOk},
      {"[r, c, p] = size(x)", {Matrix(2, 3, {0, 0, 0, 0, 0, 0})}, 77, 3, kOk},
      {"size(x, 3)", {Matrix(2, 3, {0, 0, 0, 0, 0, 0}), Scalar(3)}, 77, 1, kOk},
      {"size(x, 0)", {Matrix(2, 3, {0, 0, 0, 0, 0, 0}), Scalar(0)}, 77, 1, kBadDim},
      {"[a, b] = size(x, 1)", {Matrix(2, 3, {0, 0, 0, 0, 0, 0}), Scalar(1)}, 77, 2, kTooManyArgout},
      {"size(x, 1.5)", {Scalar(1), Scalar(1.5)}, 77, 1, kNonIntArg},
      {"size of an object", {test::Object()}, 77, 1, kWrongTypeBuiltin},
      {"size of null", {test::Null()}, 77, 1, kWrongTypeBuiltin},
      {"length of a 2x5x3 array", {test::Doubles({2, 5, 3}, std::vector<double>(30, 1))}, 78, 1, kOk},
      {"numel of a structure", {test::StructOneField()}, 79, 1, kOk},
      {"isempty([])", {Matrix(0, 0, {})}, 290, 1, kOk},
      {"isempty of a structure array", {test::StructArray1x2()}, 290, 1, kOk},
      {"isempty of a function reference", {test::FunctionReference()}, 290, 1, kWrongTypeBuiltin},
  });
}

TEST(ConstructorOpcodes, ConcatenationAndLiterals) {
  // The two structures share the field b and differ in a and c, so joining or merging them has to
  // form a union of fields instead of matching equal sets.
  const Build s1 = StructValue({{"a", Scalar(1)}, {"b", Scalar(2)}});
  const Build s2 = StructValue({{"b", Scalar(3)}, {"c", Scalar(4)}});
  // Lists join with lists and structures with structures; a number beside either is refused by
  // opcodes 67 and 74, and opcode 73 is what puts plain values in front of a list. A lone null
  // passes through horzcat, but not next to another operand. In a list literal names are all or
  // nothing: mixing them with plain values is refused whichever comes first.
  RunConstructorCases({
      {"horzcat()", {}, 67, 1, kOk},
      {"[1, 2, 3]", {Scalar(1), Scalar(2), Scalar(3)}, 67, 1, kOk},
      {"[int8(100), 300]", {Int8Scalar(100), Scalar(300)}, 67, 1, kOk},
      {"['ab', 66]", {Text("ab"), Scalar(66)}, 67, 1, kOk},
      {"[1, 2i]", {Scalar(1), test::Complex(0, 2)}, 67, 1, kOk},
      {"[ones(2,2), 1]", {Matrix(2, 2, {1, 1, 1, 1}), Scalar(1)}, 67, 1, kIncompatibleSize},
      {"[1; [1 2]]", {Scalar(1), Matrix(1, 2, {1, 2})}, 68, 1, kIncompatibleSize},
      {"[1, null]", {Scalar(1), test::Null()}, 67, 1, kWrongTypeBuiltin},
      {"[{1}, 2]", {test::ListOfScalars({1}), Scalar(2)}, 67, 1, kWrongTypeBuiltin},
      {"[1, {2}]", {Scalar(1), test::ListOfScalars({2})}, 67, 1, kWrongTypeBuiltin},
      {"horzcat(null) returns it", {test::Null()}, 67, 1, kOk},
      {"[{1, 2}, {3}]", {test::ListOfScalars({1, 2}), test::ListOfScalars({3})}, 67, 1, kOk},
      {"[{1}; cell 2x2]", {test::ListOfScalars({1}), test::Cell2x2()}, 68, 1, kIncompatibleSize},
      {"[s1, s2]", {s1, s2}, 67, 1, kOk},
      {"[s1; struct array 1x2]", {s1, test::StructArray1x2()}, 68, 1, kIncompatibleSize},
      {"[s1, 1]", {s1, Scalar(1)}, 67, 1, kWrongTypeBuiltin},
      {"cat(3, A, B)", {Scalar(3), Matrix(2, 2, {1, 2, 3, 4}), Matrix(2, 2, {5, 6, 7, 8})}, 69, 1, kOk},
      {"cat(0, a, b)", {Scalar(0), Scalar(1), Scalar(2)}, 69, 1, kBadDim},
      {"cat(17, a)", {Scalar(17), Scalar(1)}, 69, 1, kBadDim},
      {"cat('a', 1, 2)", {test::Null(), Scalar(1), Scalar(2)}, 69, 1, kWrongTypeBuiltin},
      {"cat(1.5, 1, 2)", {Scalar(1.5), Scalar(1), Scalar(2)}, 69, 1, kNonIntArg},
      {"structmerge(s1, s2)", {s1, s2}, 70, 1, kOk},
      {"structmerge(array 1x2, s2)", {test::StructArray1x2(), s2}, 70, 1, kOk},
      {"structmerge(1, s2)", {Scalar(1), s2}, 70, 1, kWrongTypeBuiltin},
      {"{}", {}, 71, 1, kOk},
      {"{1, 'ab'}", {Scalar(1), Text("ab")}, 71, 1, kOk},
      {"{a=1, b='x'}", {Named("a"), Scalar(1), Named("b"), Text("x")}, 71, 1, kOk},
      {"{1, a=2}", {Scalar(1), Named("a"), Scalar(2)}, 71, 1, kNamedArgNotAccepted},
      {"{a=2, 1}", {Named("a"), Scalar(2), Scalar(1)}, 71, 1, kNamedArgNotAccepted},
      {"join()", {}, 74, 1, kOk},
      {"join({1, 2}, cell 2x2)", {test::ListOfScalars({1, 2}), test::Cell2x2()}, 74, 1, kOk},
      {"join({1}, 2)", {test::ListOfScalars({1}), Scalar(2)}, 74, 1, kWrongTypeBuiltin},
      {"1, 2 in front of {3}", {Scalar(1), Scalar(2), test::ListOfScalars({3})}, 73, 1, kOk},
      {"values in front of a number", {Scalar(1), Scalar(2)}, 73, 1, kWrongTypeBuiltin},
  });
}

// The literal instructions, which are no builtin opcodes.
TEST(ConstructorOpcodes, LiteralInstructions) {
  // Returns an operation that pushes one literal, so that the harness can run it like a builtin
  // without arguments.
  const auto literal = [](int size, int isUnsigned, int value) {
    return [=](InterpContext* c) { return PushIntegerLiteral(c, size, isUnsigned, value); };
  };
  // -300 fits the sizes 2, 4 and 8 but not 1, so the first round also covers a value that its
  // class cannot hold.
  for (int size : {1, 2, 4, 8})
    EXPECT_EQ(test::RunBuiltin({}, literal(size, 0, -300), 1, [&](InterpContext* c) {
                // Zero matches none of the sizes in the loop, so a width that was never written
                // cannot pass the comparison below.
                int width = 0;
                uint8_t isUnsigned = 1;
                void* element = nullptr;
                // The shape is not wanted here, so null is passed for it. ASSERT returns from the
                // lambda alone, which is why the lambda must return void; the test goes on with
                // the next size.
                ASSERT_EQ(GetIntegerArrayArg(c, 0, nullptr, nullptr, nullptr, &width, &isUnsigned, &element), kOk);
                EXPECT_EQ(width, size);
                // The expected value comes from WrapToIntegerClass instead of being written out
                // for each size, so this checks that the literal agrees with the class conversion.
                EXPECT_EQ(LoadIntegerElement(static_cast<unsigned char*>(element), width, false),
                          WrapToIntegerClass(-300, size, false));
              }),
              kOk);
  // The step comes after both bounds here, unlike the operand order of the colon, where it stands
  // between them.
  const auto range = [](double a, double b, double step, int single) {
    return [=](InterpContext* c) { return PushRangeLiteral(c, a, b, step, single); };
  };
  EXPECT_EQ(test::RunBuiltin({}, range(1, 400, 1, 0)), kOk);
  EXPECT_EQ(test::RunBuiltin({}, range(0, 1, 0.1, 1)), kOk);
  // A zero step from 1 up to 5 is refused with the same status as 1:0:5 through the colon opcode.
  EXPECT_EQ(test::RunBuiltin({}, range(1, 5, 0, 0)), kObjectTooLarge);
}

// The union of fields walks the operands from the last: the last operand's
// fields first, then the new ones of the operand before it.
TEST(ConstructorOpcodes, StructureConcatenationOrdersTheFieldUnionFromTheLast) {
  // Walking from the last operand takes b and c from s2 first; s1 then adds just a, because b is
  // already there. The expected order is therefore b c a, not a b c.
  const Build s1 = StructValue({{"a", Scalar(1)}, {"b", Scalar(2)}});
  const Build s2 = StructValue({{"b", Scalar(3)}, {"c", Scalar(4)}});
  EXPECT_EQ(test::RunBuiltin({s1, s2}, CallOpcode(67, 2), 1, [](InterpContext* c) {
              ListShape shape;
              ASSERT_EQ(GetListShapeArg(c, 0, 's', &shape), kOk);
              // Two single structures side by side make an array of two elements, however many
              // fields the union has.
              EXPECT_EQ(shape.numel, 2);
              std::string names;
              // Field numbers start at 1, while the 0 in these calls is the stack position of the
              // top value.
              for (int f = 1; f <= shape.fieldCount; ++f) {
                const char* text = nullptr;
                int length = 0;
                ASSERT_EQ(GetStructFieldName(c, 0, f, &text, &length), kOk);
                // The name is copied by its length, so nothing depends on a terminator after it.
                names += std::string(text, length) + " ";
              }
              EXPECT_EQ(names, "b c a ");
            }),
            kOk);
}

// The range of a for loop (337) is made from its bounds without converting
// them: a refusal for room, repeated after growth, makes the same range, the
// sign of a negative signed step over unsigned bounds included.
TEST(ConstructorOpcodes, LoopRangesAreMadeWithoutChangingTheirBounds) {
  // Calls MakeRange with the number of bounds, 2 without a step and 3 with one, in the same order
  // as the colon operands.
  const auto makeRange = [](int n) { return [=](InterpContext* c) { return MakeRange(c, n); }; };
  const struct {
    const char* what;
    std::vector<Build> bounds;
    int status;
  } cases[] = {
      {"1:3", {Scalar(1), Scalar(3)}, kOk},
      {"0:0.1:1", {Scalar(0), Scalar(0.1), Scalar(1)}, kOk},
      {"single(1):2", {Single(1), Scalar(2)}, kOk},
      {"1i:1i:3i", {test::Complex(0, 1), test::Complex(0, 1), test::Complex(0, 3)}, kOk},
      {"uint8(5):int8(-1):uint8(1)", {Uint8(5), Int8Scalar(-1), Uint8(1)}, kOk},
      {"1:Inf", {Scalar(1), Scalar(INFINITY)}, kObjectTooLarge},
      {"int8(1):int8(0):int8(3)", {Int8Scalar(1), Int8Scalar(0), Int8Scalar(3)}, kObjectTooLarge},
      {"[1 2]:3", {Matrix(1, 2, {1, 2}), Scalar(3)}, kNonScalarArg},
      {"{}:3", {test::ListOfScalars({}), Scalar(3)}, kWrongTypeBuiltin},
  };
  // The refusals carry the same statuses as those of the colon opcode, so a loop and a stored
  // range reject the same bounds.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(test::RunBuiltin(c.bounds, makeRange(static_cast<int>(c.bounds.size()))), c.status);
  }
  // The loop over uint8(5):int8(-1):uint8(1) counts down five times.
  EXPECT_EQ(test::RunBuiltin({Uint8(5), Int8Scalar(-1), Uint8(1)}, makeRange(3), 1,
                             [](InterpContext* c) {
                               // Counts the passes and also predicts the value: with 0 to 4 passes
                               // done, 5 - values runs 5, 4, 3, 2, 1.
                               int values = 0;
                               bool done = false;
                               // A step that fails ends the loop as the end of the range does; if
                               // that happens early, the count after the loop shows it.
                               while (StepForRange(c, &done) == kOk && !done) {
                                 int32_t v = 0;
                                 ASSERT_EQ(GetIntScalarArg(c, 0, true, &v), kOk);
                                 EXPECT_EQ(v, 5 - values);
                                 // The step leaves its value on top of the range, so the value has
                                 // to go before the next step can find the range there again.
                                 DeleteValues(c, 0, 1);
                                 ++values;
                               }
                               EXPECT_EQ(values, 5);
                             }),
            kOk);
}

// Cell concatenation copies each element record once, in the result's
// storage order: [a; b] of two 2-by-3 cell arrays stacks them, and long
// lists join in order.
TEST(ConstructorOpcodes, CellsJoinInStorageOrder) {
  // The elements are numbered 1 to 6 in the first array and 7 to 12 in the second, so in the
  // joined array a value tells where it came from.
  std::vector<Build> six;
  for (int i = 1; i <= 6; ++i) six.push_back(Scalar(i));
  std::vector<Build> later;
  for (int i = 7; i <= 12; ++i) later.push_back(Scalar(i));
  // Makes a check for the result on top of the stack: its element count, its dimensions, and that
  // element k holds the number k. The last condition fixes the order and would also show a lost or
  // repeated element.
  const auto elementsOnTop = [](int expected, std::vector<int32_t> dims) {
    return [=](InterpContext* c) {
      int ndims = 0, numel = 0;
      int32_t shape[kMaxDims];
      ASSERT_EQ(GetCellShapeArg(c, 0, &ndims, shape, &numel, nullptr), kOk);
      // This ends the check before the loop, which would otherwise run over a wrong number of
      // elements.
      ASSERT_EQ(numel, expected);
      EXPECT_EQ(std::vector<int32_t>(shape, shape + ndims), dims);
      for (int k = 1; k <= numel; ++k) {
        // The element is pushed above the array, which moves the array away from position 0;
        // deleting the element at the end of the pass puts it back for the next one.
        ASSERT_EQ(PushListElement(c, 0, k), kOk);
        double x = 0;
        ASSERT_EQ(GetRealScalarArg(c, 0, &x), kOk);
        EXPECT_EQ(x, k);
        DeleteValues(c, 0, 1);
      }
    };
  };
  // Two 2-by-3 arrays stacked give 4 by 3. Storage runs row by row, so the first row of the second
  // array, 7 8 9, follows directly at positions 7 to 9, and the numbers run from 1 to 12 without a
  // break.
  EXPECT_EQ(test::RunBuiltin({test::CellOf({2, 3}, six), test::CellOf({2, 3}, later)}, CallOpcode(68, 2), 1,
                             elementsOnTop(12, {4, 3})),
            kOk);
  // The two lists of 1500 continue one numbering, so the same check serves for the joined
  // 1-by-3000 list: element 1501 must be the first of the second list.
  std::vector<double> first, second;
  for (int i = 1; i <= 1500; ++i) first.push_back(i);
  for (int i = 1501; i <= 3000; ++i) second.push_back(i);
  EXPECT_EQ(test::RunBuiltin({test::ListOfScalars(first), test::ListOfScalars(second)}, CallOpcode(67, 2), 1,
                             elementsOnTop(3000, {1, 3000})),
            kOk);
}

// A structure array without elements is empty, whatever its fields; one
// with elements is not.
TEST(ConstructorOpcodes, IsEmptyOfStructureArrays) {
  const Build noElements = test::Raw(VAL_LIST, LIST_STRUCT_ARRAY,
                                     test::Payload()
                                         .Element(VAL_BLOB, 4, BLOB_ARRAY, 0)
                                         .Words({ELEM_INT32, 2, 1, 3, 0, 0, 2, 0}));
  // The cases vary fields and elements separately: fields without elements are empty, and three
  // elements without fields are not, so the answer has to come from the element count.
  const struct {
    const char* what;
    Build value;
    bool empty;
  } cases[] = {
      {"0x0 with two fields", noElements, true},
      {"1x2 with one field", test::StructArray1x2(), false},
      {"1x3 without fields", test::StructArrayWithoutFields(), false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(test::RunBuiltin({c.value}, CallOpcode(290, 1), 1, [&](InterpContext* ctx) {
                // The start value 2 reads as true, so if the call left it unwritten the two
                // non-empty cases would fail.
                uint8_t truth = 2;
                ASSERT_EQ(GetBoolArg(ctx, 0, &truth), kOk);
                EXPECT_EQ(truth != 0, c.empty);
              }),
              kOk);
  }
}

}  // namespace
}  // namespace oxe
