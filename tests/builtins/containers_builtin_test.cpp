// unique, the set operations and the container builtins through the builtin
// harness: results replace the arguments, and refusals (memory statuses
// included, at every cut of the room) leave the stacks byte for byte. What
// the results hold is shown through OXE text in tests/lang.
#include <gtest/gtest.h>

#include <vector>

#include "engine/arguments/args.h"
#include "engine/code/identifiers.h"
#include "engine/values/lists.h"
#include "engine/status.h"
#include "engine/values/values.h"
#include "support/builtin_harness.h"
#include "support/container_builders.h"
#include "support/test_host.h"
#include "support/value_builders.h"

namespace oxe {
namespace {

using test::Build;
using test::CellOf;
using test::ListOf;
using test::Matrix;
using test::Scalar;
using test::StructArrayOf;
using test::StructOf;
using test::Text;

using test::OpcodeCase;
using test::RunOpcodeCases;

using test::Row;
// The value "b" stands first and last, so unique and the set operations meet a duplicate that is
// not next to its twin. The container cases use the same list as a plain list argument.
Build RepeatedTexts() { return ListOf({Text("b"), Text("a"), Text("b")}); }
// The fields stand as b, then a, out of alphabetical order, so orderfields has something to move;
// by position, b is 1 and a is 2.
Build Pair() { return StructOf({{"b", Scalar(1)}, {"a", Row({2, 3})}}); }
// One inner list for each element of the 1-by-2 array, both naming a and b in the same order.
// Field b is a number in the first element and a text in the second, so the cases that take the
// array apart meet mixed kinds.
Build PairArray() {
  return StructArrayOf({1, 2}, {{{"a", Scalar(1)}, {"b", Scalar(2)}},
                                {{"a", Scalar(3)}, {"b", Text("x")}}});
}

TEST(SetOperationsBuiltins, ResultsAndRefusalsKeepTheStacks) {
  // Each row gives a label, the arguments in push order, the opcode number, the count of outputs
  // asked for and the expected status. The output count matters by itself: setdiff passes with 2
  // and is refused with kTooManyArgout at 3, while union, intersect and setxor run with 3. The two
  // type statuses are distinct: a list mixing a text and a number gives kWrongType, a structure
  // gives kWrongTypeBuiltin.
  const std::vector<OpcodeCase> cases = {
      {"unique of doubles", {Row({3, 1, 2, 1, 3})}, 142, 3, kOk},
      {"unique of complex", {Matrix(1, 3, {1, -1, 1}, {2, 2, 2})}, 142, 3, kOk},
      {"unique of int8", {test::Integers(1, false, {1, 3}, {2, 2, 1})}, 142, 2, kOk},
      {"unique of a string", {Text("hello")}, 142, 3, kOk},
      {"unique of strings", {RepeatedTexts()}, 142, 3, kOk},
      {"unique of a mixed list", {ListOf({Text("a"), Scalar(1)})}, 142, 1, kWrongType},
      {"unique of a structure", {Pair()}, 142, 1, kWrongTypeBuiltin},
      {"union", {Row({1, 2}), Row({2, 3})}, 143, 3, kOk},
      {"union of strings", {RepeatedTexts(), ListOf({Text("c")})}, 143, 3, kOk},
      {"intersect", {Row({1, 2, 2, 3}), Row({3, 2, 5})}, 144, 3, kOk},
      {"intersect of a list and a row", {RepeatedTexts(), Row({1})}, 144, 1, kWrongTypeBuiltin},
      {"setdiff", {Row({5, 1, 5, 3}), Scalar(1)}, 145, 2, kOk},
      {"setdiff with three outputs", {Row({5, 1}), Scalar(1)}, 145, 3, kTooManyArgout},
      {"setxor", {Row({4, 1, 2}), Row({2, 3, 3})}, 146, 3, kOk},
      {"ismember", {Matrix(2, 2, {1, 5, 2, 1}), Row({1, 2})}, 147, 1, kOk},
      {"ismember of strings", {RepeatedTexts(), ListOf({Text("a")})}, 147, 1, kOk},
  };
  RunOpcodeCases(cases);
}

TEST(ContainerBuiltins, ResultsAndRefusalsKeepTheStacks) {
  // Same row layout as above. Several neighbouring rows differ in one condition only: num2list
  // accepts dimension 2 and refuses 0 with kBadDim; structarray pairs two values with two, but one
  // against two is kIncompatibleSize. A missing name is an error for getfield (kUndefinedField),
  // yet rmfield accepts "zz" beside the existing "b". Positions for orderfields must not repeat:
  // {2, 1} passes, {2, 2} is kBadArg.
  const std::vector<OpcodeCase> cases = {
      {"num2list", {Matrix(2, 2, {1, 2, 3, 4})}, 297, 1, kOk},
      {"num2list along 2", {Matrix(2, 2, {1, 2, 3, 4}), Scalar(2)}, 297, 1, kOk},
      {"num2list along 0", {Matrix(2, 2, {1, 2, 3, 4}), Scalar(0)}, 297, 1, kBadDim},
      {"num2cell", {Text("ab")}, 298, 1, kOk},
      {"num2cell along 1", {Matrix(2, 3, {1, 2, 3, 4, 5, 6}), Scalar(1)}, 298, 1, kOk},
      {"num2cell of a list", {RepeatedTexts()}, 298, 1, kWrongTypeBuiltin},
      {"list2num", {ListOf({Scalar(1), Row({2, 3})})}, 299, 1, kOk},
      {"islist", {RepeatedTexts()}, 300, 1, kOk},
      {"iscell", {CellOf({1, 2}, {Scalar(1), Scalar(2)})}, 301, 1, kOk},
      {"replist", {RepeatedTexts(), Scalar(3)}, 302, 1, kOk},
      {"replist of a cell", {CellOf({1, 1}, {Scalar(1)}), Scalar(3)}, 302, 1, kWrongTypeBuiltin},
      {"struct", {Text("a"), Scalar(1), Text("b"), Row({1, 2})}, 303, 1, kOk},
      {"struct with an odd count", {Text("a"), Scalar(1), Text("b")}, 303, 1, kTooFewArgin},
      {"struct with an empty name", {Text(""), Scalar(1)}, 303, 1, kNullName},
      {"struct of a structure", {Pair()}, 303, 1, kWrongTypeBuiltin},
      {"structarray", {Text("a"), ListOf({Scalar(1), Scalar(2)}), Text("b"),
                       ListOf({Scalar(3), Text("q")})}, 304, 1, kOk},
      {"structarray of unequal cells", {Text("a"), ListOf({Scalar(1)}), Text("b"),
                                         ListOf({Scalar(3), Scalar(4)})}, 304, 1,
       kIncompatibleSize},
      {"struct2cell", {PairArray()}, 305, 1, kOk},
      {"struct2cell of a structure", {Pair()}, 305, 1, kOk},
      {"cell2struct", {CellOf({2, 2}, {Scalar(1), Scalar(2), Scalar(3), Scalar(4)}),
                       ListOf({Text("x"), Text("y")}), Scalar(2)}, 306, 1, kOk},
      {"cell2struct with too many names", {ListOf({Scalar(1)}),
                                           ListOf({Text("x"), Text("y")}), Scalar(2)}, 306, 1,
       kIncompatibleSize},
      {"isstruct", {PairArray()}, 307, 1, kOk},
      {"isfield", {Pair(), Text("a")}, 308, 1, kOk},
      {"getfield", {Pair(), Text("a")}, 309, 1, kOk},
      {"getfield of a missing field", {Pair(), Text("zz")}, 309, 1, kUndefinedField},
      {"setfield in place", {Pair(), Text("a"), Text("new")}, 310, 1, kOk},
      {"setfield appended", {Pair(), Text("c"), Row({1, 2, 3})}, 310, 1, kOk},
      {"setfield with a long name", {Pair(), Text(std::string(33, 'n')), Scalar(1)}, 310, 1,
       kNameTooLong},
      {"rmfield", {Pair(), ListOf({Text("b"), Text("zz")})}, 311, 1, kOk},
      {"rmfield of a structure array", {PairArray(), Text("a")}, 311, 1, kOk},
      {"fieldnames", {PairArray()}, 312, 1, kOk},
      {"orderfields", {Pair()}, 313, 2, kOk},
      {"orderfields by positions", {Pair(), Row({2, 1})}, 313, 2, kOk},
      {"orderfields by a repeated position", {Pair(), Row({2, 2})}, 313, 1, kBadArg},
  };
  RunOpcodeCases(cases);
}

// struct(obj) keeps an object's content and makes it a plain structure;
// isstruct does not take an object for a structure.
TEST(ContainerBuiltins, ObjectsAndStructures) {
  // Two fields, so that the check after struct(obj) can look at the second one and show that more
  // than the first survived.
  const Build object = test::ObjectOf("Point", {{"x", Scalar(1)}, {"y", Scalar(2)}});
  // The second number given to CallOpcode is the argument count and has to match the list of
  // arguments: 1 here, 2 for getfield below. The lambda inspects the stacks after the builtin has
  // run.
  EXPECT_EQ(test::RunBuiltin({object}, test::CallOpcode(303, 1), 1,
                             [](InterpContext* c) {
                               // The aux mark of the top entry is what tells a plain structure
                               // from an object.
                               EXPECT_EQ(EntryAtDepth(c, 0)->aux, LIST_STRUCT);
                               int name = 0;
                               // Fields count from 1, so 2 asks for y. The call yields an
                               // identifier number, not a text, hence the comparison with what
                               // FindIdentifier returns for "y".
                               EXPECT_EQ(GetStructFieldId(c, 0, 2, &name), kOk);
                               EXPECT_EQ(name, FindIdentifier(c, "y", -1));
                             }),
            kOk);
  EXPECT_EQ(test::RunBuiltin({object}, test::CallOpcode(307, 1), 1,
                             [](InterpContext* c) {
                               // Starts at 1, the opposite of the expected answer, so a read that
                               // stored nothing would fail the test.
                               uint8_t truth = 1;
                               EXPECT_EQ(GetBoolArg(c, 0, &truth), kOk);
                               EXPECT_EQ(truth, 0);
                             }),
            kOk);
  // The object does hold x, so this refusal comes from the kind of value; a missing name in a
  // structure gives kUndefinedField instead.
  EXPECT_EQ(test::RunBuiltin({object, Text("x")}, test::CallOpcode(309, 2), 1),
            kWrongTypeBuiltin);
  EXPECT_EQ(test::RunBuiltin({object}, test::CallOpcode(312, 1), 1), kWrongTypeBuiltin);
}

}  // namespace
}  // namespace oxe
