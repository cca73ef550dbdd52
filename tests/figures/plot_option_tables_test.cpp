// The builtin plotset and the gathering of named plot properties into a
// plot-options argument, called as the graphics library calls them: on
// arguments pushed in the test host. A refusal leaves the arguments as they
// were.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/code/identifiers.h"
#include "engine/options/options.h"
#include "engine/values/push.h"
#include "engine/status.h"
#include "engine/values/values.h"
#include "figures/styles.h"
#include "support/container_builders.h"
#include "support/test_host.h"
#include "support/used_stacks.h"
#include "support/value_test_support.h"
#include "support/value_builders.h"
#include "support/value_text.h"

namespace oxe {
namespace {

using test::Build;
using test::DescribeTop;
using test::TestEngine;

// Pushes only the marker of a named argument; the value must follow as its own entry, so
// Name("Color") with test::Text("red") counts as two arguments. A failed interning returns its
// status before anything is pushed here. The lambda keeps the pointer rather than the characters,
// so the name has to outlive the Build, as a string literal does.
Build Name(const char* name) {
  return [name](InterpContext* c) {
    int id = 0;
    if (const int status = InternIdentifier(c, name, -1, kMaxNameLength, &id)) return status;
    return PushNamedArgMarker(c, id);
  };
}
Build Empty() { return [](InterpContext* c) { return PushEmptyMatrix(c); }; }
// A 1-by-1 logical rather than the number 1, so the expected texts read true and not 1.
Build True() { return test::Logicals({1, 1}, {1}); }

// The comparison is on text, so the field order counts as well as the values: a property added to
// the table, moved or given another default changes this string.
const std::string kPlotDefaults =
    "struct{ArrowEnd=false ArrowStart=false Color=[] Fill=false FillColor=[] LineStyle='' "
    "LineWidth=[] Marker='' MarkerEdgeColor=[] MarkerFaceColor=[] Size=[] Stairs=false "
    "Stems=false}";

// Pushes a sentinel and the arguments.
void PushArgs(TestEngine& engine, const std::vector<Build>& args) {
  // The sentinel lies beneath the arguments. Describing one entry more than a call should leave
  // shows that the call did not reach below its own arguments.
  ASSERT_EQ(engine.Run(test::Scalar(-99)), kOk);
  for (const Build& b : args) ASSERT_EQ(engine.Run(b), kOk);
}

TEST(Plotset, Arguments) {
  struct Row {
    const char* what;
    std::vector<Build> args;
    int status;
    std::string result;  // the output, or the arguments left after a refusal
  };
  // Defaults are filled in only when the call does not begin with a structure or []; after [] the
  // result holds just the given properties. The way a name is passed decides the refusal: an
  // unknown name as text gives kUnknownOption, the same name as a marker gives kUnknownNamedArg.
  const Row rows[] = {
      {"no inputs: the defaults in table order", {}, kOk, kPlotDefaults},
      {"pairs set properties on the defaults",
       {test::Text("Marker"), test::Text("o"), test::Text("Size"), test::Scalar(3)}, kOk,
       "struct{ArrowEnd=false ArrowStart=false Color=[] Fill=false FillColor=[] LineStyle='' "
       "LineWidth=[] Marker='o' MarkerEdgeColor=[] MarkerFaceColor=[] Size=3 Stairs=false "
       "Stems=false}"},
      {"an options structure first is extended",
       {test::StructOf({{"Stems", True()}}), test::Text("LineWidth"), test::Scalar(2)}, kOk,
       "struct{Stems=true LineWidth=2}"},
      {"[] first: only the properties given", {Empty(), test::Text("Fill"), True()}, kOk,
       "struct{Fill=true}"},
      {"named arguments", {Empty(), Name("Color"), test::Text("red")}, kOk,
       "struct{Color='red'}"},
      {"the later value wins",
       {Empty(), test::Text("Size"), test::Scalar(1), Name("Size"), test::Scalar(2)}, kOk,
       "struct{Size=2}"},
      {"an unknown property: 108", {test::Text("Colour"), test::Scalar(1)}, kUnknownOption,
       "'Colour'; 1"},
      {"a property of another case: 108", {Empty(), test::Text("color"), test::Scalar(1)},
       kUnknownOption, "[]; 'color'; 1"},
      {"an unknown named property: 130", {Empty(), Name("Colour"), test::Scalar(1)},
       kUnknownNamedArg, "[]; Colour:; 1"},
      {"a number first: 46", {test::Scalar(1), test::Text("Size"), test::Scalar(1)},
       kWrongTypeBuiltin, "1; 'Size'; 1"},
      {"a font property is no plot property", {Empty(), test::Text("Bold"), True()},
       kUnknownOption, "[]; 'Bold'; true"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    // A fresh engine for each row, because a refusal leaves its arguments on the stack.
    TestEngine engine;
    PushArgs(engine, row.args);
    // Taken after the pushes, so that later differences come from the call alone.
    const test::UsedStacks before(engine.ctx());
    const int n = static_cast<int>(row.args.size());
    EXPECT_EQ(engine.Run([&](InterpContext* c) { return plotset(c, n, 1, 0); }), row.status);
    if (row.status == kOk) {
      // One result replaces n arguments: four arguments lower the top by three entries, while none
      // raise it by one, since n - 1 is then -1.
      ASSERT_EQ(engine.ctx()->typeTop, before.typeTop - kEntryWords * (n - 1));
      EXPECT_EQ(DescribeTop(engine.ctx(), 2), "-99; " + row.result);
    } else {
      EXPECT_EQ(before.Differences(engine.ctx()), "");
      EXPECT_EQ(DescribeTop(engine.ctx(), n + 1), "-99; " + row.result);
    }
  }
}

// The font table leaves its hidden property out of the defaults but takes it
// when it is set.
TEST(FontPropertyTable, DefaultsAndTheHiddenOutline) {
  TestEngine engine;
  PushArgs(engine, {});
  // With a count of 0 there is no structure to extend, so the result is the table's defaults.
  ASSERT_EQ(engine.Run([](InterpContext* c) { return BuildOptionStruct(c, 0, FontPropertyTable); }),
            kOk);
  EXPECT_EQ(DescribeTop(engine.ctx(), 1),
            "struct{Font='' Size=[] Bold=false Italic=false Underline=false Color=[]}");
  ASSERT_EQ(engine.Run(test::Text("Outline")), kOk);
  ASSERT_EQ(engine.Run(True()), kOk);
  // The three entries are the structure left by the first call, the name and the value. Outline is
  // not yet a field there, so it is appended after Color.
  ASSERT_EQ(engine.Run([](InterpContext* c) { return BuildOptionStruct(c, 3, FontPropertyTable); }),
            kOk);
  EXPECT_EQ(DescribeTop(engine.ctx(), 1),
            "struct{Font='' Size=[] Bold=false Italic=false Underline=false Color=[] "
            "Outline=true}");
}

TEST(MergePlotOptionArgs, ArgumentLayouts) {
  struct Row {
    const char* what;
    std::vector<Build> args;
    std::string after;  // the arguments afterwards, deepest first
  };
  // Markers and values count separately. In the second row five arguments become two, the number
  // and the new structure; in the third, Parent and its value stay behind the structure built from
  // Color.
  const Row rows[] = {
      {"nothing to gather: nothing changes", {test::Scalar(1), test::Text("r-")},
       "1; 'r-'"},
      {"named properties become a structure in their place",
       {test::Scalar(1), Name("Color"), test::Text("red"), Name("Size"), test::Scalar(4)},
       "1; struct{Color='red' Size=4}"},
      {"named arguments that are no properties stay",
       {test::Scalar(1), Name("Color"), test::Text("red"), Name("Parent"), test::Scalar(4)},
       "1; struct{Color='red'}; Parent:; 4"},
      {"merged into the last options structure",
       {test::StructOf({{"Fill", True()}}), test::Scalar(2), Name("Stems"), True()},
       "struct{Fill=true Stems=true}; 2"},
      {"a later named value replaces the structure's",
       {test::StructOf({{"Size", test::Scalar(1)}}), Name("Size"), test::Scalar(9)},
       "struct{Size=9}"},
      {"the last of two options structures takes them",
       {test::StructOf({{"Fill", True()}}), test::StructOf({{"Size", test::Scalar(1)}}),
        Name("Marker"), test::Text("o")},
       "struct{Fill=true}; struct{Size=1 Marker='o'}"},
      {"a structure with other fields is no options structure",
       {test::StructOf({{"Colour", test::Scalar(1)}}), Name("Marker"), test::Text("o")},
       "struct{Colour=1}; struct{Marker='o'}"},
      {"a structure array of two elements is left alone",
       {test::StructArrayOf({1, 2}, {{{"Size", test::Scalar(1)}}, {{"Size", test::Scalar(2)}}}),
        Name("Marker"), test::Text("o")},
       "?; Marker:; 'o'"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    TestEngine engine;
    PushArgs(engine, row.args);
    const int32_t top = engine.ctx()->typeTop;
    // Goes in as the number of arguments and comes back as the number left after the merge.
    int count = static_cast<int>(row.args.size());
    ASSERT_EQ(engine.Run([&](InterpContext* c) { return MergePlotOptionArgs(c, &count); }), kOk);
    // The top must move by exactly the change in count: from 5 to 2 it falls by three entries, and
    // with nothing gathered it stays.
    ASSERT_EQ(engine.ctx()->typeTop, top + kEntryWords * (count - int(row.args.size())));
    EXPECT_EQ(DescribeTop(engine.ctx(), count + 1), "-99; " + row.after);
  }
}

// The gathering runs out of room at every step on the way, each time without
// a trace, then succeeds.
TEST(MergePlotOptionArgs, EveryShortageOfRoomLeavesTheArguments) {
  // The loop has no bound of its own: it ends at the first success, or at the assertion on units
  // below.
  for (int units = 0;; ++units) {
    SCOPED_TRACE(units);
    TestEngine engine;
    PushArgs(engine, {test::StructOf({{"Fill", True()}}), Name("Color"), test::Text("blue"),
                      Name("Size"), test::Scalar(3)});
    // The limit comes after the pushes, so a shortage can only strike the merge and not the setup.
    test::LimitRoom(engine, 12, units);
    const test::UsedStacks before(engine.ctx());
    // One structure and two pairs of marker and value; success folds them all into the structure,
    // which leaves 1.
    int count = 5;
    const int status = MergePlotOptionArgs(engine.ctx(), &count);
    if (status == kOk) {
      EXPECT_EQ(count, 1);
      EXPECT_EQ(DescribeTop(engine.ctx(), 1), "struct{Fill=true Color='blue' Size=3}");
      break;
    }
    EXPECT_EQ(status, kDataOverflow);
    // A caller finds its arguments by this count, so a refusal must not leave it already reduced.
    EXPECT_EQ(count, 5);
    EXPECT_EQ(before.Differences(engine.ctx()), "");
    // Ends the test with a failure if the merge still runs short at 200 units, instead of looping
    // forever.
    ASSERT_LT(units, 200);
  }
}

}  // namespace
}  // namespace oxe
