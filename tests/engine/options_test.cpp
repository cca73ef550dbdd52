// Option tables: options structures built from defaults, pairs and named
// arguments; named arguments gathered from an argument list; single options
// read with the table's or the caller's default. Every refusal leaves the
// stacks as they were.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <sstream>
#include <string>
#include <vector>

#include "engine/api.h"
#include "engine/arguments/args.h"
#include "engine/context.h"
#include "engine/code/identifiers.h"
#include "engine/values/lists.h"
#include "engine/options/options.h"
#include "engine/values/push.h"
#include "engine/values/stack_ops.h"
#include "engine/status.h"
#include "engine/values/values.h"
#include "support/container_builders.h"
#include "support/test_host.h"
#include "support/used_stacks.h"
#include "support/value_text.h"
#include "support/value_builders.h"
#include "support/value_test_support.h"

namespace oxe {
namespace {

using test::Build;
using test::DescribeAt;
using test::DescribeTop;
using test::TestEngine;

// The ODE solver's table: the fixture of these tests.
const OptionDef kOdeOptions[] = {
    {"AbsTol", kOptionReal, 0, {{1e-6}}},
    {"Events", kOptionEmpty, 0, {}},
    {"EventTime", kOptionEmpty, 0, {}},
    {"InitialStep", kOptionEmpty, 0, {}},
    {"MaxStep", kOptionEmpty, 0, {}},
    {"MinStep", kOptionEmpty, 0, {}},
    {"NormControl", kOptionBool, 0, {{0}}},
    {"OnEvent", kOptionEmpty, 0, {}},
    {"OutputFcn", kOptionEmpty, 0, {}},
    {"Past", kOptionBool, 0, {{0}}},
    {"PreArg", kOptionList, 0, {}},
    {"Refine", kOptionEmpty, 0, {}},
    {"RelTol", kOptionReal, 0, {{1e-3}}},
    {"Stats", kOptionBool, 0, {{0}}},
    {"", kOptionEnd, 0, {}},
};

// A table with a hidden option and every kind of default.
const OptionDef kAllKinds[] = {
    {"Width", kOptionReal, 0, {{2.5}}},
    {"Span", kOptionPair, 0, {{1, 2}}},
    {"Box", kOptionQuad, 0, {{1, 2, 3, 4}}},
    {"Bold", kOptionBool, 0, {{1}}},
    {"Secret", kOptionReal, 1, {{7}}},
    {"Mark", kOptionChars1, 0, {{'o'}}},
    {"Pen", kOptionChars2, 0, {{'r', '-'}}},
    {"Blank", kOptionChars0, 0, {}},
    {"Font", kOptionText, 0, {.text = "Serif"}},
    {"NoFont", kOptionText, 0, {.text = nullptr}},
    {"Nothing", kOptionNull, 0, {}},
    {"", kOptionEnd, 0, {}},
};

// Builds a step that pushes the marker opening a named argument; the value pushed next belongs to
// it. The lambda keeps only the pointer, so the name must outlive the step, as the string literals
// used here do.
Build NameMarker(const char* name) {
  return [name](InterpContext* c) {
    int id = 0;
    // A status other than zero ends the step before any marker is pushed, so a failed interning
    // reaches the caller as the status of the whole step.
    if (const int status = InternIdentifier(c, name, -1, kMaxNameLength, &id)) return status;
    return PushNamedArgMarker(c, id);
  };
}
Build Empty() { return [](InterpContext* c) { return PushEmptyMatrix(c); }; }

// The text of a structure holding just the defaults of kOdeOptions. Fields stand in table order, a
// kOptionEmpty record shows as [], and kOptionList as list{}. A change to the table has to be
// repeated here and in the row below that replaces Stats.
const std::string kOdeDefaults =
    "struct{AbsTol=1e-06 Events=[] EventTime=[] InitialStep=[] MaxStep=[] MinStep=[] "
    "NormControl=false OnEvent=[] OutputFcn=[] Past=false PreArg=list{} Refine=[] "
    "RelTol=0.001 Stats=false}";

// A sentinel below the arguments, which no operation may touch.
void PushArgs(TestEngine& engine, const std::vector<Build>& args) {
  // An ASSERT in a helper returns from the helper only, so the calling test would go on with fewer
  // arguments; the later comparisons of the text, which begin with -99, would then show it.
  ASSERT_EQ(engine.Run(test::Scalar(-99)), kOk);
  for (const Build& b : args) ASSERT_EQ(engine.Run(b), kOk);
}

// --- FindOption --------------------------------------------------------------------------

TEST(FindOption, NamesAreExactAndHiddenOnesFound) {
  // The answer is the zero-based place in the table: AbsTol comes first and gives 0, Stats is the
  // fourteenth record and gives 13.
  EXPECT_EQ(FindOption(kOdeOptions, "AbsTol", -1), 0);
  EXPECT_EQ(FindOption(kOdeOptions, "Stats", -1), 13);
  // With a length of 6 only "RelTol" of "RelTolX" is compared, which is record 12. The name
  // therefore need not end where the compared part ends.
  EXPECT_EQ(FindOption(kOdeOptions, "RelTolX", 6), 12);  // by length
  EXPECT_EQ(FindOption(kOdeOptions, "reltol", -1), -1);  // case counts
  EXPECT_EQ(FindOption(kOdeOptions, "Rel", -1), -1);
  EXPECT_EQ(FindOption(kOdeOptions, "", -1), -1);  // the end record is no option
  // The hidden mark affects what goes into a structure of defaults, not the search: Secret is
  // still found at its place, 4.
  EXPECT_EQ(FindOption(kAllKinds, "Secret", -1), 4);
}

// --- BuildOptionStruct -------------------------------------------------------------------

TEST(BuildOptionStruct, ArgumentLayouts) {
  // One call on a fresh engine. The arguments are listed deepest first, and their number is also
  // the count given to BuildOptionStruct.
  struct Row {
    const char* what;
    const OptionDef* table;
    std::vector<Build> args;
    int status;
    std::string result;  // the structure, or the arguments left after a refusal
  };
  // The first argument decides the start: a name starts from the table's defaults, [] from no
  // fields, a structure from its own fields. Pairs are then applied from the deepest up, and a
  // field that exists keeps its place: RelTol=1, AbsTol=2, RelTol=3 gives RelTol=3 before
  // AbsTol=2. An unknown name is refused with a different status when it came as a named argument
  // than when it came as a string.
  const Row rows[] = {
      {"no arguments: every default in table order", kOdeOptions, {}, kOk, kOdeDefaults},
      {"every kind of default; the hidden one left out", kAllKinds, {}, kOk,
       "struct{Width=2.5 Span=[1 2] Box=[1 2 3 4] Bold=true Mark='o' Pen='r-' Blank='' "
       "Font='Serif' NoFont='' Nothing=null}"},
      {"[] first: no defaults", kOdeOptions, {Empty(), test::Text("RelTol"), test::Scalar(1e-4)},
       kOk, "struct{RelTol=0.0001}"},
      {"a pair on the defaults replaces in place", kOdeOptions,
       {test::Text("Stats"), test::Scalar(1)}, kOk,
       "struct{AbsTol=1e-06 Events=[] EventTime=[] InitialStep=[] MaxStep=[] MinStep=[] "
       "NormControl=false OnEvent=[] OutputFcn=[] Past=false PreArg=list{} Refine=[] "
       "RelTol=0.001 Stats=1}"},
      {"a hidden option is accepted and added", kAllKinds,
       {Empty(), test::Text("Secret"), test::Scalar(3)}, kOk, "struct{Secret=3}"},
      {"the later value wins", kOdeOptions,
       {Empty(), test::Text("RelTol"), test::Scalar(1), test::Text("AbsTol"), test::Scalar(2),
        test::Text("RelTol"), test::Scalar(3)},
       kOk, "struct{RelTol=3 AbsTol=2}"},
      {"a field grows and shrinks in place", kOdeOptions,
       {test::StructOf({{"Events", test::Scalar(1)}, {"Refine", test::Scalar(2)}}),
        test::Text("Events"), test::Text("a longer text value"), test::Text("Refine"), Empty()},
       kOk, "struct{Events='a longer text value' Refine=[]}"},
      {"a structure first keeps its fields", kOdeOptions,
       {test::StructOf({{"MaxStep", test::Scalar(5)}}), test::Text("MinStep"), test::Scalar(1)},
       kOk, "struct{MaxStep=5 MinStep=1}"},
      {"named arguments are pairs too", kOdeOptions,
       {Empty(), NameMarker("Refine"), test::Scalar(4), test::Text("Past"), test::Scalar(1)}, kOk,
       "struct{Refine=4 Past=1}"},
      {"an unknown string name: 108", kOdeOptions, {Empty(), test::Text("Tol"), test::Scalar(1)},
       kUnknownOption, "[]; 'Tol'; 1"},
      {"a name of another case: 108", kOdeOptions, {test::Text("reltol"), test::Scalar(1)},
       kUnknownOption, "'reltol'; 1"},
      {"an unknown named argument: 130", kOdeOptions,
       {Empty(), test::Text("RelTol"), test::Scalar(1), NameMarker("Colour"), test::Scalar(2)},
       kUnknownNamedArg, "[]; 'RelTol'; 1; Colour:; 2"},
      {"a number first: 46", kOdeOptions, {test::Scalar(1), test::Text("RelTol"), test::Scalar(1)},
       kWrongTypeBuiltin, "1; 'RelTol'; 1"},
      {"a list first: 46", kOdeOptions, {test::ListOfScalars({1})}, kWrongTypeBuiltin,
       "list{1}"},
      {"a name that is no string: 108", kOdeOptions, {test::Scalar(3), test::Scalar(1)},
       kUnknownOption, "3; 1"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    TestEngine engine;
    PushArgs(engine, row.args);
    // Taken once the arguments are pushed, so the differences found later are those of the call
    // alone, and a refusal has to leave these very arguments in place.
    const test::StackSnapshot before(engine.ctx());
    // The sentinel is not counted: the call is told of the arguments above it only.
    const int n = static_cast<int>(row.args.size());
    EXPECT_EQ(engine.Run([&](InterpContext* c) { return BuildOptionStruct(c, n, row.table); }),
              row.status);
    InterpContext* ctx = engine.ctx();
    if (row.status == kOk) {
      // The n arguments give way to one structure, so the type stack drops by n - 1 entries: two
      // for three arguments, while with no arguments it grows by one. This is asserted first
      // because the text below is only meaningful at the right depth.
      ASSERT_EQ(ctx->typeTop, before.typeTop - kEntryWords * (n - 1));
      EXPECT_EQ(DescribeTop(ctx, 2), "-99; " + row.result);
    } else {
      EXPECT_EQ(before.Differences(ctx), "");
      // After a refusal the n arguments and the sentinel are described, which also shows that
      // names and values are still in their order.
      EXPECT_EQ(DescribeTop(ctx, n + 1), "-99; " + row.result);
    }
  }
}

// Every shortage of room on the way is refused with the stacks unchanged, and
// the operation then succeeds once there is room.
TEST(BuildOptionStruct, EveryShortageOfRoomLeavesTheStacks) {
  // Room grows by one unit a round, so the shortage moves along the operation step by step. Each
  // round has its own engine, so nothing from a refused attempt can help the next. The loop ends
  // at the first success.
  for (int units = 0;; ++units) {
    SCOPED_TRACE(units);
    TestEngine engine;
    // These arguments need room in two ways: the number in Events is replaced by a longer text,
    // and Stats is a field the structure did not have.
    PushArgs(engine, {test::StructOf({{"Events", test::Scalar(1)}}), test::Text("Events"),
                      test::Text("longer"), test::Text("Stats"), test::Scalar(1)});
    // The limit is set after the arguments are in place; set earlier, it could stop PushArgs
    // instead of the operation under test.
    test::LimitRoom(engine, 6, units);
    const test::UsedStacks before(engine.ctx());
    const int status = BuildOptionStruct(engine.ctx(), 5, kOdeOptions);
    if (status == kOk) {
      EXPECT_EQ(DescribeTop(engine.ctx(), 1), "struct{Events='longer' Stats=1}");
      break;
    }
    EXPECT_EQ(status, kDataOverflow);
    EXPECT_EQ(before.Differences(engine.ctx()), "");
    // Without this bound an operation that never succeeds would keep the loop running for ever.
    ASSERT_LT(units, 200);
  }
}

// --- CollectOptionArgs -------------------------------------------------------------------

TEST(CollectOptionArgs, ArgumentLayouts) {
  // One call on a fresh engine. Unlike the rows for BuildOptionStruct, the text here describes the
  // arguments after both outcomes, so a refused row repeats its input.
  struct Row {
    const char* what;
    std::vector<Build> args;
    // Zero or more counts down from the top argument, which is 0: with seven arguments, 5 is the
    // second deepest. Negative values let the call look for the options argument itself, each of
    // -1 to -4 by a different rule.
    int position;
    // When set, a call that finds nothing to gather adds no empty structure and leaves the
    // arguments alone.
    bool optional;
    int status;
    std::string after;  // the arguments afterwards, deepest first
  };
  // The rows widen the search in turn: -1 takes named arguments only, -2 also a structure directly
  // below them, -3 also [], and -4 a structure of options further down. In the row for -4 the
  // structure below 7 is taken out and the result stands above 7, where the named arguments were.
  // With position 5 and seven arguments, Refine and Stats both move into the structure at that
  // place, 'x' stays above it, and three arguments remain.
  const Row rows[] = {
      {"-1 without named arguments appends an empty structure", {test::Scalar(1)}, -1, false, kOk,
       "1; struct{}"},
      {"-1 optional without named arguments changes nothing", {test::Scalar(1)}, -1, true, kOk,
       "1"},
      {"-1 gathers the trailing named arguments in their place",
       {test::Scalar(1), NameMarker("RelTol"), test::Scalar(2), NameMarker("Stats"),
        test::Scalar(3)},
       -1, false, kOk, "1; struct{RelTol=2 Stats=3}"},
      {"-1 leaves named arguments that are no options",
       {test::Scalar(1), NameMarker("RelTol"), test::Scalar(2), NameMarker("Colour"),
        test::Scalar(3)},
       -1, true, kOk, "1; struct{RelTol=2}; Colour:; 3"},
      {"-1 does not take a structure below the named arguments",
       {test::StructOf({{"MaxStep", test::Scalar(5)}}), NameMarker("RelTol"), test::Scalar(2)}, -1,
       false, kOk, "struct{MaxStep=5}; struct{RelTol=2}"},
      {"-2 takes a structure below the named arguments",
       {test::StructOf({{"MaxStep", test::Scalar(5)}}), NameMarker("RelTol"), test::Scalar(2)}, -2,
       false, kOk, "struct{MaxStep=5 RelTol=2}"},
      {"-2 takes a structure alone",
       {test::Scalar(1), test::StructOf({{"MaxStep", test::Scalar(5)}})},
       -2, true, kOk, "1; struct{MaxStep=5}"},
      {"-2 does not take []", {Empty(), NameMarker("RelTol"), test::Scalar(2)}, -2, false, kOk,
       "[]; struct{RelTol=2}"},
      {"-3 takes []", {test::Scalar(1), Empty(), NameMarker("RelTol"), test::Scalar(2)}, -3, false,
       kOk, "1; struct{RelTol=2}"},
      {"-3 takes [] without named arguments", {Empty()}, -3, true, kOk, "struct{}"},
      {"-4 finds a structure of options anywhere",
       {test::StructOf({{"Past", test::Scalar(1)}}), test::Scalar(7), NameMarker("RelTol"),
        test::Scalar(2)},
       -4, false, kOk, "7; struct{Past=1 RelTol=2}"},
      {"-4 skips structures with other fields",
       {test::StructOf({{"Colour", test::Scalar(1)}}), NameMarker("RelTol"), test::Scalar(2)}, -4,
       false, kOk, "struct{Colour=1}; struct{RelTol=2}"},
      {"-4 without any falls back on -1", {test::Scalar(7)}, -4, false, kOk, "7; struct{}"},
      {"a position names the options argument; named ones anywhere above it move",
       {test::Scalar(1), test::StructOf({{"Past", test::Scalar(1)}}), NameMarker("Refine"),
        test::Scalar(4), test::Text("x"), NameMarker("Stats"), test::Scalar(0)},
       5, false, kOk, "1; struct{Past=1 Refine=4 Stats=0}; 'x'"},
      {"a position at [] gives a structure of the named options only",
       {Empty(), test::Text("x"), NameMarker("Stats"), test::Scalar(0)}, 3, false, kOk,
       "struct{Stats=0}; 'x'"},
      {"a position at another value: the structure takes its place",
       {test::Text("x"), NameMarker("Stats"), test::Scalar(0)}, 2, false, kOk,
       "struct{Stats=0}; 'x'"},
      {"a position at another value, optional, nothing to gather", {test::Text("x")}, 0, true,
       kOk, "'x'"},
      {"a position at another value, not optional: an empty structure", {test::Text("x")}, 0,
       false, kOk, "struct{}; 'x'"},
      {"a named argument below the position stays",
       {NameMarker("Stats"), test::Scalar(0), Empty(), NameMarker("Past"), test::Scalar(1)}, 2,
       false, kOk, "Stats:; 0; struct{Past=1}"},
      {"a non-empty number as the options argument: 46",
       {test::Scalar(3), NameMarker("Stats"), test::Scalar(0)}, 2, false, kWrongTypeBuiltin,
       "3; Stats:; 0"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    TestEngine engine;
    PushArgs(engine, row.args);
    const test::StackSnapshot before(engine.ctx());
    // Passed by address: the number of arguments goes in, and the number left after gathering
    // comes out.
    int count = static_cast<int>(row.args.size());
    EXPECT_EQ(engine.Run([&](InterpContext* c) {
      return CollectOptionArgs(c, &count, row.position, row.optional, kOdeOptions);
    }),
              row.status);
    InterpContext* ctx = engine.ctx();
    if (row.status != kOk) {
      EXPECT_EQ(before.Differences(ctx), "");
    }
    // The type stack must move by just as many entries as the count says: from seven arguments to
    // three it drops by four. After a refusal the stack is unchanged, so this also requires the
    // count to be unchanged.
    ASSERT_EQ(ctx->typeTop, before.typeTop + kEntryWords * (count - int(row.args.size())));
    EXPECT_EQ(DescribeTop(ctx, count + 1), "-99; " + row.after);
  }
}

// The call has to merge two named arguments, one of them a text, into a structure that already
// holds a field, so a shortage can strike at more than one step.
TEST(CollectOptionArgs, EveryShortageOfRoomLeavesTheStacks) {
  for (int units = 0;; ++units) {
    SCOPED_TRACE(units);
    TestEngine engine;
    PushArgs(engine,
             {test::Scalar(1), test::StructOf({{"Past", test::Scalar(1)}}), NameMarker("Refine"),
              test::Text("abc"), NameMarker("Stats"), test::Scalar(0)});
    // As in the test for BuildOptionStruct, the limit comes after the arguments, so that only the
    // gathering can run short.
    test::LimitRoom(engine, 12, units);
    const test::UsedStacks before(engine.ctx());
    int count = 6;
    const int status = CollectOptionArgs(engine.ctx(), &count, -2, false, kOdeOptions);
    if (status == kOk) {
      // Of six arguments two remain: the 1 below, and the structure that took in both markers and
      // their values.
      EXPECT_EQ(count, 2);
      EXPECT_EQ(DescribeTop(engine.ctx(), 2), "1; struct{Past=1 Refine='abc' Stats=0}");
      break;
    }
    EXPECT_EQ(status, kDataOverflow);
    // The count must not be changed by a refused call: a caller that trusted a smaller one would
    // lose track of arguments that are still on the stack.
    EXPECT_EQ(count, 6);
    EXPECT_EQ(before.Differences(engine.ctx()), "");
    ASSERT_LT(units, 200);
  }
}

// --- Reading single options --------------------------------------------------------------

TEST(PushOptionValue, FieldOrDefault) {
  // Here the options are one value and the name is looked up in them; the pushed text is compared
  // only when the call succeeds, so refused rows leave it empty.
  struct Row {
    const char* what;
    Build options;
    const char* name;
    int status;
    std::string pushed;
  };
  // The order of sources is the field, then the table. A field that is [] counts as not given, so
  // RelTol=[] yields 0.001. Only a name missing from both is refused as undefined, which is why
  // Colour succeeds in one row and fails in another.
  const Row rows[] = {
      {"a field", test::StructOf({{"RelTol", test::Scalar(5)}}), "RelTol", kOk, "5"},
      {"a field of [] takes the default", test::StructOf({{"RelTol", Empty()}}), "RelTol", kOk,
       "0.001"},
      {"an absent field takes the default", test::StructOf({{"RelTol", test::Scalar(5)}}),
       "AbsTol", kOk, "1e-06"},
      {"[] instead of a structure", Empty(), "PreArg", kOk, "list{}"},
      {"a field that is no option is still read",
       test::StructOf({{"Colour", test::Text("red")}}), "Colour", kOk, "'red'"},
      {"not an option and not a field: 39", test::StructOf({{"RelTol", test::Scalar(5)}}),
       "Colour", kUndefinedField, ""},
      {"a number instead of a structure: 45", test::Scalar(1), "RelTol", kWrongType, ""},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    TestEngine engine;
    // The 0 on top puts the options at position 1, so a call that looked at the top instead of the
    // given position would be noticed.
    PushArgs(engine, {row.options, test::Scalar(0)});
    // The name is interned, as a structure's field names are, so that the
    // structure route is taken.
    ASSERT_EQ(engine.Run([&](InterpContext* c) {
      return InternIdentifier(c, row.name, -1, kMaxNameLength, nullptr);
    }),
              kOk);
    // Taken after the name is interned, so that step cannot show up as a change made by the call.
    const test::StackSnapshot before(engine.ctx());
    EXPECT_EQ(engine.Run([&](InterpContext* c) {
      return PushOptionValue(c, 1, row.name, kOdeOptions);
    }),
              row.status);
    if (row.status == kOk)
      EXPECT_EQ(DescribeAt(engine.ctx(), 0), row.pushed);
    else
      EXPECT_EQ(before.Differences(engine.ctx()), "");
  }
}

TEST(PushOptionValue, RecordsBeyondTheEndAreIllegal) {
  // The first record carries 15 as its kind, and a proper end record follows, so the refusal is
  // due to the kind and not to a table without an end.
  const OptionDef broken[] = {{"Odd", 15, 0, {}}, {"", kOptionEnd, 0, {}}};
  TestEngine engine;
  // With [] as the options there is no field to read, so the call has to turn to the faulty record
  // for its default.
  PushArgs(engine, {Empty()});
  const test::UsedStacks before(engine.ctx());
  EXPECT_EQ(PushOptionValue(engine.ctx(), 0, "Odd", broken), kIllegal);
  EXPECT_EQ(before.Differences(engine.ctx()), "");
  // With no arguments the builder starts from the defaults and so meets the same record; it too
  // must refuse without leaving a partly built structure.
  EXPECT_EQ(BuildOptionStruct(engine.ctx(), 0, broken), kIllegal);
  EXPECT_EQ(before.Differences(engine.ctx()), "");
}

// The number is taken off the stack on success and left there on a refusal, so a caller still has
// the offending value.
TEST(PopRealScalarOrDefault, EmptyScalarOrBadSize) {
  struct Row {
    const char* what;
    Build value;
    int status;
    double result;
  };
  // The numeric classes listed come out as a double, and a complex scalar loses its imaginary
  // part: 2+3i gives 2. The size is checked before an integer array is converted, so the refused
  // int8 row stays int8.
  const Row rows[] = {
      {"[] gives the default", Empty(), kOk, 42},
      {"a scalar", test::Scalar(3.5), kOk, 3.5},
      {"a logical scalar", test::Logicals({1, 1}, {1}), kOk, 1},
      {"an int8 scalar", test::Integers(1, false, {1, 1}, {-3}), kOk, -3},
      {"a single scalar", test::Singles({1, 1}, {0.5f}), kOk, 0.5},
      {"the real part of a complex scalar", test::Complex(2, 3), kOk, 2},
      {"a row of two: 21", test::Matrix(1, 2, {1, 2}), kBadSize, 0},
      {"an int8 row of two: 21, not converted", test::Integers(1, false, {1, 2}, {1, 2}), kBadSize,
       0},
      {"a list: 45", test::ListOfScalars({1}), kWrongType, 0},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    TestEngine engine;
    PushArgs(engine, {row.value});
    const test::StackSnapshot before(engine.ctx());
    // No row expects -1, so a call that succeeds without storing a result is noticed.
    double x = -1;
    EXPECT_EQ(engine.Run([&](InterpContext* c) { return PopRealScalarOrDefault(c, 42, &x); }),
              row.status);
    if (row.status == kOk) {
      EXPECT_EQ(x, row.result);
      EXPECT_EQ(DescribeTop(engine.ctx(), 1), "-99");
    } else {
      // The snapshot holds the value as it was pushed, so a refusal that had already converted or
      // removed it would show as a difference.
      EXPECT_EQ(before.Differences(engine.ctx()), "");
    }
  }
}

TEST(GetRealOption, DefaultsByType) {
  struct Row {
    const char* what;
    Build options;
    const char* name;
    int status;
    double result;
  };
  // The caller's 42 counts only when both the field and the table's default are empty: AbsTol=[]
  // gives the table's 1e-6, while MaxStep=[] gives 42. A default that is no number, as PreArg's
  // list, is refused and not replaced by 42.
  const Row rows[] = {
      {"type 0 left empty: the table's default", test::StructOf({{"AbsTol", Empty()}}), "AbsTol",
       kOk, 1e-6},
      {"type 4 left empty: the table's default", test::StructOf({{"Past", Empty()}}), "Past", kOk,
       0},
      {"type 5 left empty: the caller's default", test::StructOf({{"MaxStep", Empty()}}),
       "MaxStep", kOk, 42},
      {"type 5 absent: the caller's default", Empty(), "Refine", kOk, 42},
      {"a value given", test::StructOf({{"MaxStep", test::Scalar(0.25)}}), "MaxStep", kOk, 0.25},
      {"a row: 21, nothing left behind", test::StructOf({{"MaxStep", test::Matrix(1, 2, {1, 2})}}),
       "MaxStep", kBadSize, 0},
      {"a list default: 45", Empty(), "PreArg", kWrongType, 0},
      {"not an option: 39", Empty(), "Speed", kUndefinedField, 0},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    TestEngine engine;
    PushArgs(engine, {row.options});
    const test::StackSnapshot before(engine.ctx());
    double x = -1;
    EXPECT_EQ(engine.Run([&](InterpContext* c) {
      return GetRealOption(c, 0, row.name, kOdeOptions, 42, &x);
    }),
              row.status);
    if (row.status == kOk)
      EXPECT_EQ(x, row.result);
    else
      EXPECT_EQ(before.typeTop, engine.ctx()->typeTop);
    // Checked for both outcomes: the options stay, and the value fetched on the way must be gone.
    // This matters most for the row of two numbers, since PopRealScalarOrDefault leaves a value it
    // refuses in place.
    EXPECT_EQ(engine.ctx()->dataUsed, before.dataUsed);
  }
}

// The number is turned into exactly 0 or 1, so -0.5 gives 1.
TEST(GetBoolOption, TruthOfTheNumber) {
  struct Row {
    const char* what;
    Build options;
    const char* name;
    uint8_t fallback;
    uint8_t result;
  };
  // In the first four rows the fallback is the opposite of the expected result, so taking it by
  // mistake would fail the row. Only the last row expects the fallback itself, because the table's
  // default for Events is empty.
  const Row rows[] = {
      {"NaN is false", test::StructOf({{"Stats", test::Scalar(NAN)}}), "Stats", 1, 0},
      {"a negative number is true", test::StructOf({{"Stats", test::Scalar(-0.5)}}), "Stats", 0,
       1},
      {"a logical true", test::StructOf({{"Stats", test::Logicals({1, 1}, {1})}}), "Stats", 0, 1},
      {"the table's false beats the caller's true", Empty(), "Stats", 1, 0},
      {"type 5: the caller's default", Empty(), "Events", 1, 1},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    TestEngine engine;
    PushArgs(engine, {row.options});
    // 7 is neither result, so an output that was never written cannot pass for a truth value.
    uint8_t truth = 7;
    EXPECT_EQ(engine.Run([&](InterpContext* c) {
      return GetBoolOption(c, 0, row.name, kOdeOptions, row.fallback, &truth);
    }),
              kOk);
    EXPECT_EQ(truth, row.result);
  }
}

// Libraries reach the operations through the engine API table.
TEST(OptionTables, ReachableThroughTheApiSlots) {
  // The loop relies on the option operations having consecutive slot numbers between these two.
  // EXPECT lets it go on, so one run names each slot that is not built.
  for (int slot = kApiBuildOptionStruct; slot <= kApiGetBoolOption; ++slot)
    EXPECT_TRUE(IsApiSlotBuilt(slot)) << slot;
  TestEngine engine;
  PushArgs(engine, {Empty(), test::Text("RelTol"), test::Scalar(0.5)});
  using BuildFn = int (*)(InterpContext*, int, const OptionDef*);
  // The slot does not carry the function's type, so the cast must repeat its signature exactly;
  // the compiler cannot notice a mismatch, and calling through a wrong type is undefined.
  const auto build = reinterpret_cast<BuildFn>(engine.ctx()->api.slot[kApiBuildOptionStruct]);
  // The three arguments become one structure on top, which is why the next call finds its options
  // at position 0.
  ASSERT_EQ(engine.Run([&](InterpContext* c) { return build(c, 3, kOdeOptions); }), kOk);
  using GetRealFn = int (*)(InterpContext*, int, const char*, const OptionDef*, double, double*);
  const auto getReal = reinterpret_cast<GetRealFn>(engine.ctx()->api.slot[kApiGetRealOption]);
  double x = 0;
  // The caller's 9 and the table's 0.001 both differ from the 0.5 put in, so the result can only
  // come from the structure built through the other slot.
  ASSERT_EQ(getReal(engine.ctx(), 0, "RelTol", kOdeOptions, 9, &x), kOk);
  EXPECT_EQ(x, 0.5);
}

}  // namespace
}  // namespace oxe
