// Colour arguments, plot-options structures and style arguments on the value
// stack: what they read, and that a failure leaves the stack as it was.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "engine/arguments/args.h"
#include "engine/errors/errors.h"
#include "engine/code/identifiers.h"
#include "engine/values/lists.h"
#include "engine/values/push.h"
#include "engine/values/stack_ops.h"
#include "engine/status.h"
#include "engine/values/values.h"
#include "figures/styles.h"
#include "render/styled_lines.h"
#include "support/recording_device.h"
#include "support/test_host.h"
#include "support/used_stacks.h"
#include "support/value_test_support.h"
#include "support/value_builders.h"

namespace oxe {
namespace {

using test::Build;
using test::TestEngine;
using test::UsedStacks;

using Fields = std::vector<std::pair<std::string, Build>>;

// A structure with the given fields; on failure nothing stays pushed.
Build Struct(Fields fields) {
  // The fields are captured by value, so the returned Build owns its texts and nested builds and
  // can be run again later. Run may repeat an operation after the stacks have grown, so a failed
  // build has to take back what it pushed, or a second attempt would start on top of leftovers.
  return [=](InterpContext* c) {
    if (const int s = PushEmptyStruct(c)) return s;
    for (const auto& [name, build] : fields) {
      int id = 0;
      int s = InternIdentifier(c, name.data(), int(name.size()), kMaxNameLength, &id);
      if (s == kOk) s = build(c);
      // Until the field's value has been built, the structure is the one thing this build has
      // pushed, so a single delete restores the stack.
      if (s != kOk) {
        DeleteValues(c, 0, 1);
        return s;
      }
      // The new value now lies above the structure. A failed append leaves both in place, which is
      // why this branch deletes two values where the earlier one deletes one.
      s = AppendStructField(c, id);
      if (s != kOk) {
        DeleteValues(c, 0, 2);
        return s;
      }
    }
    return int(kOk);
  };
}

// A list of the values the builds push; with `toStructArray` a structure array.
Build List(std::vector<Build> items, bool toStructArray = false) {
  return [=](InterpContext* c) {
    // Counts finished pushes, not attempts. If the third of four builds fails, pushed is 2 and
    // exactly those two items are removed below.
    int pushed = 0;
    int s = kOk;
    for (const Build& b : items) {
      if ((s = b(c)) != kOk) break;
      ++pushed;
    }
    // On success the pushed items are folded into a single list value. On failure they still lie
    // there one by one, so the cleanup deletes pushed values; with no items that is a delete of
    // zero.
    if (s == kOk) s = MakeList(c, pushed, false, nullptr, 0);
    if (s != kOk) {
      DeleteValues(c, 0, pushed);
      return s;
    }
    // After MakeList there is one value whatever the number of items, so a failed conversion
    // removes one, not pushed.
    if (toStructArray && (s = ListToStructArray(c)) != kOk) DeleteValues(c, 0, 1);
    return s;
  };
}

// Takes the text by value and moves it on, so a temporary string may be passed.
Build Str(std::string text) { return test::Text(std::move(text)); }
Build Num(double v) { return test::Scalar(v); }
Build LogicalTrue() {
  return [](InterpContext* c) { return PushLogicalScalar(c, true); };
}
Build EmptyArg() {
  return [](InterpContext* c) { return PushEmptyMatrix(c); };
}

// Base fixture of the tests on value-stack arguments. GoogleTest constructs a new fixture for each
// test, so values that one test leaves on its stack don't reach the next one.
class StyleArgs : public ::testing::Test {
 protected:
  TestEngine engine;
  InterpContext* ctx() { return engine.ctx(); }
  // A fatal assertion returns from the function it stands in, so a failed Push ends here and the
  // calling test carries on.
  void Push(const Build& b) { ASSERT_EQ(engine.Run(b), kOk); }
};

// --- Colour arguments -----------------------------------------------------------------

TEST_F(StyleArgs, ColourArgumentsByType) {
  // Colours are packed with red in the lowest byte and alpha in the highest: "#abc" doubles to AA,
  // BB, CC and becomes 0xFFCCBBAA. Real components are clamped to 0..1, scaled by 255 and
  // truncated, so 0.5 gives 127 (0x7F) and 0.25 gives 63 (0x3F). A uint16 component contributes
  // its high byte, so 0x8011 becomes 0x80 and 0x00FF becomes 0.
  struct Case {
    const char* what;
    Build value;
    int status;
    // False for an empty string or empty matrix, which succeed without naming a colour.
    bool given;
    // Compared on success alone. For an empty argument it is the preset 0x12345678, which shows
    // that the caller's colour is left as it was.
    uint32_t color;
  } cases[] = {
      {"name", Str("red"), 0, true, 0xFF0000FF},
      {"hex", Str("#abc"), 0, true, 0xFFCCBBAA},
      {"empty string", Str(""), 0, false, 0x12345678},
      {"grey fraction", test::Matrix(1, 1, {0.5}), 0, true, 0xFF7F7F7F},
      {"rgb", test::Matrix(1, 3, {1, 0, 0}), 0, true, 0xFF0000FF},
      {"rgba", test::Matrix(1, 4, {0, 0, 1, 0.5}), 0, true, 0x7FFF0000},
      {"column rgb", test::Matrix(3, 1, {0, 1, 0}), 0, true, 0xFF00FF00},
      {"too bright clamps", test::Matrix(1, 3, {2.0, -1.0, 0.25}), 0, true, 0xFF3F00FF},
      {"NaN is dark", test::Matrix(1, 1, {std::nan("")}), 0, true, 0xFF000000},
      {"empty matrix", EmptyArg(), 0, false, 0x12345678},
      {"single", test::Singles({1, 3}, {0, 0, 1}), 0, true, 0xFFFF0000},
      {"uint8", test::Integers(1, true, {1, 3}, {255, 128, 0}), 0, true, 0xFF0080FF},
      {"uint16 high bytes", test::Integers(2, true, {1, 3}, {0xFF00, 0x8011, 0x00FF}), 0, true,
       0xFF0080FF},
      {"two elements", test::Matrix(1, 2, {1, 2}), kBadSize, false, 0},
      {"five uint8", test::Integers(1, true, {1, 5}, {1, 2, 3, 4, 5}), kBadSize, false, 0},
      {"int8", test::Integers(1, false, {1, 3}, {1, 2, 3}), kWrongType, false, 0},
      {"uint32", test::Integers(4, true, {1, 3}, {1, 2, 3}), kWrongType, false, 0},
      {"complex", test::Complex(1, 1), kWrongType, false, 0},
      {"logical", test::Logicals({1, 3}, {1, 0, 1}), kWrongType, false, 0},
      {"list", List({Num(1)}), kWrongType, false, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Push(Num(99));  // a value below must survive
    Push(c.value);
    // Taken after both pushes, because a failure must leave the colour argument itself on the
    // stack as well as the value below it.
    const UsedStacks before(ctx());
    // The height that remains once one entry, the colour, has been popped and 99 is on top again.
    const int32_t belowTop = ctx()->typeTop - kEntryWords;
    // Both outputs start with values that a reader doing nothing would leave wrong: given has to
    // be cleared for an empty argument, and the odd colour makes an unwanted write visible.
    uint32_t color = 0x12345678;
    bool given = true;
    const int status = GetColorArg(ctx(), &color, &given);
    ASSERT_EQ(status, c.status);
    if (status == kOk) {
      EXPECT_EQ(ctx()->typeTop, belowTop) << "the colour is popped";
      EXPECT_EQ(given, c.given);
      EXPECT_EQ(color, c.color);
      // The colour has been consumed, so one value is left to remove; in the failing branch both
      // are still there.
      DeleteValues(ctx(), 0, 1);
    } else {
      EXPECT_EQ(before.Differences(ctx()), "");
      DeleteValues(ctx(), 0, 2);
    }
  }
}

// The texts go wrong in different ways: a known name with letters added, a bad hex digit, a byte
// sequence outside ASCII and an overlong word. They all have to end in the same identifier.
TEST_F(StyleArgs, UnknownColourNamesRaiseTheirIdentifier) {
  for (const char* text : {"reddish", "#12G", "r\xC3\xA9", "averyveryverylongcolourname"}) {
    Push(Str(text));
    const UsedStacks before(ctx());
    uint32_t color = 0;
    const int status = GetColorArg(ctx(), &color, nullptr);
    EXPECT_NE(status, kOk) << text;
    // The status is the number of an interned identifier, not one of the fixed status codes, so it
    // is looked up by name here instead of being compared with a constant.
    EXPECT_EQ(status, FindIdentifier(ctx(), "vz:colorname", -1)) << text;
    EXPECT_EQ(before.Differences(ctx()), "") << text;
    char message[64] = {};
    int length = 0;
    TakePendingError(ctx());
    GetErrorText(ctx(), status, false, message, sizeof message, &length);
    // The text is built from the reported length and not from a terminator, so a wrong length
    // fails the comparison too.
    EXPECT_EQ(std::string(message, size_t(length)), "Unknown color name") << text;
    DeleteValues(ctx(), 0, 1);
  }
  // A character beyond eight bits never aliases the letter in its low byte.
  const uint16_t wide[3] = {0x172, 'e', 'd'};
  // The low byte of 0x172 is 0x72, the letter 'r', so cutting the characters to eight bits would
  // turn this text into "red" and wrongly succeed. The units are copied straight into the pushed
  // string, and only after a successful push, since chars is null until then.
  ASSERT_EQ(engine.Run([&](InterpContext* c) {
              uint16_t* chars = nullptr;
              const int s = PushString(c, 3, &chars);
              if (s == kOk) std::memcpy(chars, wide, sizeof wide);
              return s;
            }),
            kOk);
  uint32_t color = 0;
  EXPECT_NE(GetColorArg(ctx(), &color, nullptr), kOk);
}

// --- Recognising plot options ---------------------------------------------------------------

TEST_F(StyleArgs, WhatCountsAsPlotOptions) {
  // A structure counts when it has at least one field and all its fields are option names spelled
  // with the right case; one foreign field is enough to refuse it. The field values play no part
  // in these rows. A list can count although a later element is a plain number, and a string
  // inside a nested list is still found.
  struct Case {
    const char* what;
    Build value;
    bool expected;
  } cases[] = {
      {"style string", Str("r-"), true},
      {"empty string", Str(""), true},
      {"options", Struct({{"Color", Str("red")}, {"Marker", Str("o")}}), true},
      {"lower-case field", Struct({{"color", Str("red")}}), false},
      {"one foreign field", Struct({{"Color", Str("red")}, {"Colour", Str("red")}}), false},
      {"empty structure", Struct({}), false},
      {"number", Num(1), false},
      {"empty list", List({}), false},
      {"list of options", List({Struct({{"Fill", LogicalTrue()}}), Num(3)}), true},
      {"list of a string", List({Str("b")}), true},
      {"list of numbers", List({Num(1)}), false},
      {"list in a list", List({List({Str("b")})}), true},
      {"structure array",
       List({Struct({{"LineWidth", Num(2)}}), Struct({{"LineWidth", Num(3)}})}, true), true},
  };
  for (const Case& c : cases) {
    Push(c.value);
    EXPECT_EQ(IsPlotOptionsArg(ctx(), 0), c.expected) << c.what;
    // The query leaves its argument on the stack, so the test removes it after each case.
    DeleteValues(ctx(), 0, 1);
  }
}

// --- Style arguments ----------------------------------------------------------------------

struct StyleRead {
  int status;
  // Copies, because the array that ReadPlotStyles hands out lives in a stack value that Read
  // deletes before it returns. Stays empty when the read fails.
  std::vector<StyleRecord> records;
};

// Adds Read, which puts the argument between two known numbers and reads it at index 1. Working
// below the top matters: a reader that assumed index 0, or that moved a neighbour while replacing
// its argument, would disturb the 41 below or the 42 above.
class ReadStyles : public StyleArgs {
 protected:
  // Reads the style argument pushed by `value` under one other value, and
  // checks the stack: the argument replaced on success, untouched on failure.
  StyleRead Read(const Build& value, const StyleRecord* defaults = nullptr) {
    StyleRead result{0, {}};
    EXPECT_EQ(engine.Run(Num(41)), kOk);
    EXPECT_EQ(engine.Run(value), kOk);
    EXPECT_EQ(engine.Run(Num(42)), kOk);
    // Records the state with all three values in place, which is what an attempt that runs out of
    // room has to restore.
    UsedStacks before(ctx());
    StyleRecord* styles = nullptr;
    int count = -1;
    // Each failure for room must leave the stack as it was, so that the
    // operation can be repeated after growth.
    result.status = engine.Run([&](InterpContext* c) {
      const int s = ReadPlotStyles(c, 1, defaults, &styles, &count);
      // The comparison is made inside the lambda because Run may grow the stacks and call it
      // again, after which the state left by the failed attempt could no longer be seen.
      if (s == kStackOverflow || s == kDataOverflow) {
        EXPECT_EQ(before.Differences(c), "") << "after status " << s;
      }
      if (s != kOk) before = UsedStacks(c);
      return s;
    });
    if (result.status == kOk) {
      int kind = -1;
      void* payload = nullptr;
      // The argument has been replaced by a blob, and the returned pointer is the blob's own
      // payload. The records therefore live as long as that stack value and are copied out before
      // the delete at the end.
      EXPECT_EQ(GetBlobArg(ctx(), 1, &kind, nullptr, &payload), kOk);
      EXPECT_EQ(payload, static_cast<void*>(styles));
      result.records.assign(styles, styles + count);
      double top = 0, bottom = 0;
      // Both start at 0, so a failed read can't pass for 42 or 41, and the two numbers differ so
      // that an exchange of the neighbours would show.
      EXPECT_EQ(GetRealScalarArg(ctx(), 0, &top), kOk);
      EXPECT_EQ(GetRealScalarArg(ctx(), 2, &bottom), kOk);
      EXPECT_EQ(top, 42);
      EXPECT_EQ(bottom, 41);
    } else {
      EXPECT_EQ(before.Differences(ctx()), "");
    }
    // The replacement is one value for one value, so three are on the stack after success and
    // after failure alike.
    DeleteValues(ctx(), 0, 3);
    return result;
  }
};

TEST_F(ReadStyles, StringsGiveOneRecordPerStyle) {
  const StyleRead r = Read(Str("r-,bo,k:"));
  ASSERT_EQ(r.status, kOk);
  ASSERT_EQ(r.records.size(), 3u);
  EXPECT_EQ(r.records[0].lineStyle, '-');
  EXPECT_EQ(r.records[1].marker, 'o');
  // In "bo" the colour belongs to the marker, so blue (0xFFFF0000, with blue in the third byte) is
  // expected as the edge colour.
  EXPECT_EQ(r.records[1].markerEdgeColor, 0xFFFF0000);
  EXPECT_EQ(r.records[2].lineStyle, ':');
  EXPECT_EQ(Read(Str("")).records.size(), 0u);
  StyleRecord start;
  InitStyleRecord(&start);
  // Widths are stored in millionths, so this is a width of 3. The string "g" says nothing about
  // width, so the value must come through from the defaults.
  start.lineWidth = 3000000;
  const StyleRead withDefault = Read(Str("g"), &start);
  ASSERT_EQ(withDefault.records.size(), 1u);
  EXPECT_EQ(withDefault.records[0].lineWidth, 3000000);
}

// The statuses separate two kinds of mistake. A value of the wrong type gives kWrongType, while an
// unknown text, or a width with two elements, gives kUnknownOption. A colour keeps the status of
// the colour reader, so two elements there give kBadSize. A single number is a valid grey, so the
// structure array with Num(1) as its second colour is read with kOk.
TEST_F(ReadStyles, BadArgumentsLeaveTheStackAlone) {
  struct Case {
    const char* what;
    Build value;
    int status;
  } cases[] = {
      {"unknown kind in a later style", Str("r,>"), kUnknownOption},
      {"leading comma", Str(",r"), kUnknownOption},
      {"number", Num(3), kWrongType},
      {"list of numbers", List({Num(3)}), kWrongType},
      {"unknown marker text", Struct({{"Marker", Str("q")}}), kUnknownOption},
      {"numeric marker", Struct({{"Marker", Num(1)}}), kWrongType},
      {"numeric line style", Struct({{"LineStyle", Num(1)}}), kWrongType},
      {"two widths", Struct({{"LineWidth", test::Matrix(1, 2, {1, 2})}}), kUnknownOption},
      {"bad colour size", Struct({{"Color", test::Matrix(1, 2, {1, 2})}}), kBadSize},
      {"bad colour in the second element",
       List({Struct({{"Color", Str("red")}}), Struct({{"Color", Num(1)}})}, true), kOk},
      {"bad colour type", Struct({{"FillColor", test::Integers(1, false, {1, 1}, {1})}}),
       kWrongType},
  };
  for (const Case& c : cases) {
    // Read makes many checks of its own, and the trace adds the name of the case to whatever fails
    // inside it.
    SCOPED_TRACE(c.what);
    EXPECT_EQ(Read(c.value).status, c.status);
  }
  // An unknown colour name raises its own identifier, with the stack kept.
  const StyleRead named = Read(Struct({{"Color", Str("nosuchcolour")}}));
  // A colour name inside a structure fails with the same identifier as a bare colour argument, so
  // the status passes through the structure reader unchanged.
  EXPECT_EQ(named.status, FindIdentifier(ctx(), "vz:colorname", -1));
}

// Fields left out are treated in different ways. Width and size become 0 even though the start has
// a width, and the fill colour keeps its start value. The edge colour follows the line colour, and
// the face becomes white with StyleNoMarkerFace set. A marker without a width or line style drops
// the line.
TEST_F(ReadStyles, StructuresFollowTheirFields) {
  StyleRecord start;
  InitStyleRecord(&start);
  // A width of 7, which must not appear in any result: a row without LineWidth expects 0.
  start.lineWidth = 7000000;
  // Differs from black and from the colours used in the rows, so a kept start value can't be
  // confused with a default or with a copied line colour.
  start.fillColor = 0xFF445566;
  struct Case {
    const char* what;
    Build value;
    // The marker is a single code even where the option text has two characters: "<>" is stored as
    // 'd' and "[]" as '['.
    uint8_t lineStyle, marker, flags;
    // Both in millionths: LineWidth 2.5 is stored as 2500000 and Size 4 as 4000000.
    int32_t width, size;
    // Packed like the colour arguments, red lowest. In the last row the face {1, 1, 0} becomes
    // 0xFF00FFFF, and "green" is the half-bright 0xFF008000, not 0xFF00FF00.
    uint32_t color, fill, edge, face;
  } cases[] = {
      {"width is dropped when absent", Struct({{"Marker", Str("<>")}}), 0, 'd',
       StyleDefaultColor | StyleNoMarkerFace, 0, 0, 0xFF000000, 0xFF445566, 0xFF000000,
       0xFFFFFFFF},
      {"colour and fill: fill keeps its start",
       Struct({{"Color", Str("red")}, {"Fill", LogicalTrue()}}), '_', 0,
       StyleFill | StyleNoMarkerFace, 0, 0, 0xFF0000FF, 0xFF445566, 0xFF0000FF, 0xFFFFFFFF},
      {"fill colour alone colours the line", Struct({{"FillColor", Str("blue")}}), '_', 0,
       StyleFill | StyleNoMarkerFace, 0, 0, 0xFFFF0000, 0xFFFF0000, 0xFFFF0000, 0xFFFFFFFF},
      {"width gives a line to a marker", Struct({{"Marker", Str("x")}, {"LineWidth", Num(2.5)}}),
       '_', 'x', StyleDefaultColor | StyleNoMarkerFace, 2500000, 0, 0xFF000000, 0xFF445566,
       0xFF000000, 0xFFFFFFFF},
      {"line style text", Struct({{"LineStyle", Str(" ")}, {"Size", Num(4)}}), 0, 0,
       StyleDefaultColor | StyleNoMarkerFace, 0, 4000000, 0xFF000000, 0xFF445566, 0xFF000000,
       0xFFFFFFFF},
      {"empty values keep defaults",
       Struct({{"LineStyle", EmptyArg()}, {"Size", EmptyArg()}, {"Fill", EmptyArg()}}), '_', 0,
       StyleDefaultColor | StyleNoMarkerFace, 0, 0, 0xFF000000, 0xFF445566, 0xFF000000,
       0xFFFFFFFF},
      {"stems bring a marker and a line",
       Struct({{"Stems", LogicalTrue()}, {"LineStyle", Str(" ")}}), '_', 'o',
       StyleDefaultColor | StyleStems | StyleNoMarkerFace, 0, 0, 0xFF000000,
       0xFF445566, 0xFF000000, 0xFFFFFFFF},
      {"marker colours",
       Struct({{"Marker", Str("[]")},
               {"MarkerEdgeColor", Str("green")},
               {"MarkerFaceColor", test::Matrix(1, 3, {1, 1, 0})},
               {"ArrowEnd", Num(1)},
               {"ArrowStart", LogicalTrue()},
               {"Stairs", LogicalTrue()}}),
       0, '[', StyleArrowEnd | StyleArrowStart | StyleStairs, 0, 0, 0xFF000000, 0xFF445566,
       0xFF008000, 0xFF00FFFF},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const StyleRead r = Read(c.value, &start);
    ASSERT_EQ(r.status, kOk);
    // A single structure gives a single record, however many fields it has.
    ASSERT_EQ(r.records.size(), 1u);
    const StyleRecord& s = r.records[0];
    EXPECT_EQ(s.lineStyle, c.lineStyle);
    EXPECT_EQ(s.marker, c.marker);
    EXPECT_EQ(s.flags, c.flags);
    EXPECT_EQ(s.lineWidth, c.width);
    EXPECT_EQ(s.markerSize, c.size);
    EXPECT_EQ(s.color, c.color);
    EXPECT_EQ(s.fillColor, c.fill);
    EXPECT_EQ(s.markerEdgeColor, c.edge);
    EXPECT_EQ(s.markerFaceColor, c.face);
  }
}

// Records come out in element order, for a list of structures and for a structure array alike,
// which is why the checks go by position.
TEST_F(ReadStyles, ListsAndStructureArraysGiveOneRecordPerElement) {
  const StyleRead r = Read(List({Struct({{"Color", Str("red")}}),
                                 Struct({{"Color", Str("blue")}}),
                                 Struct({{"Color", Str("#0f0")}})}));
  ASSERT_EQ(r.status, kOk);
  ASSERT_EQ(r.records.size(), 3u);
  EXPECT_EQ(r.records[0].color, 0xFF0000FF);
  EXPECT_EQ(r.records[1].color, 0xFFFF0000);
  EXPECT_EQ(r.records[2].color, 0xFF00FF00);
  const StyleRead array = Read(List({Struct({{"Size", Num(2)}}), Struct({{"Size", Num(3)}})}, true));
  ASSERT_EQ(array.status, kOk);
  ASSERT_EQ(array.records.size(), 2u);
  EXPECT_EQ(array.records[1].markerSize, 3000000);
  EXPECT_EQ(Read(List({})).records.size(), 0u);
  // Lists whose structures differ in fields are refused as they are.
  EXPECT_NE(Read(List({Struct({{"Size", Num(2)}}), Struct({{"Color", Num(1)}})})).status, kOk);
}

// With every amount of room from none upwards, a read either succeeds or
// answers a memory status with the stack exactly as it was.
TEST_F(StyleArgs, EveryShortageLeavesTheStackAsItWas) {
  // One value for each way of reading: a string, a single structure, and a list that needs further
  // work before its elements can be read.
  const Build values[] = {
      Str("r-,bo,k:"),
      Struct({{"Marker", Str("o")}, {"Color", Str("red")}, {"LineWidth", Num(2)}}),
      List({Struct({{"Size", Num(2)}}), Struct({{"Size", Num(3)}})}),
  };
  for (const Build& value : values) {
    bool succeeded = false;
    // Stops at the first amount that is enough. The step of 3 keeps the run short while still
    // stopping at many different points inside the read.
    for (int room = 0; room < 400 && !succeeded; room += 3) {
      Push(Num(1));
      Push(value);
      // Real room is made first and the limits are lowered afterwards, so a shortage exists on
      // paper alone. It must come before the capacities are saved, since those saved values are
      // put back after the read.
      test::EnsureRoom(engine, 2000, 2000);
      InterpContext* c = ctx();
      const int32_t typeCapacity = c->typeCapacity, dataCapacity = c->dataCapacity;
      // The type stack gets half the room of the data stack: at room 12 that is 6 and 12 words.
      // With unequal limits, either of the two can be the one that runs out.
      c->typeCapacity = c->typeTop + room / 2;
      c->dataCapacity = c->dataUsed + room;
      const UsedStacks before(c);
      StyleRecord* styles = nullptr;
      int count = 0;
      // Called directly and not through engine.Run, which would answer a shortage by growing the
      // stacks and trying again, so the failure would never be seen here.
      const int status = ReadPlotStyles(c, 0, nullptr, &styles, &count);
      // Put back before any assertion, because a failed ASSERT leaves the test at once and the
      // engine would otherwise be torn down with false limits.
      c->typeCapacity = typeCapacity;
      c->dataCapacity = dataCapacity;
      if (status == kOk) {
        succeeded = true;
        EXPECT_GT(count, 0);
      } else {
        ASSERT_TRUE(status == kStackOverflow || status == kDataOverflow) << status;
        EXPECT_EQ(before.Differences(c), "") << "room " << room;
      }
      // The read replaces its argument on success and keeps it on failure, so two values are there
      // in both cases.
      DeleteValues(c, 0, 2);
    }
    // Without this check, a read that still fails at the largest room tried would pass, as its
    // memory statuses are accepted inside the loop.
    EXPECT_TRUE(succeeded);
  }
}

// Options structures say whether a face colour was given; style strings
// never do, so their arrow heads stay filled.
TEST_F(ReadStyles, ArrowHeadsOfOptionsAndStrings) {
  struct Case {
    const char* what;
    Build value;
    // Number of points in the drawn outline: 3 for an open head, 4 for a filled one.
    int points;
  } cases[] = {
      {"options without a face", Struct({{"ArrowEnd", LogicalTrue()}}), 3},
      {"options with a face",
       Struct({{"ArrowEnd", LogicalTrue()}, {"MarkerFaceColor", Str("red")}}), 4},
      {"string", Str("a"), 4},
  };
  for (const Case& c : cases) {
    const StyleRead r = Read(c.value);
    ASSERT_EQ(r.records.size(), 1u) << c.what;
    EXPECT_TRUE(r.records[0].flags & StyleArrowEnd) << c.what;
    test::RecordingDevice device;
    // The tip is at (10, 0), which reappears as the second point of the expected polyline.
    DrawArrowHead(10, 0, 0, 0, &r.records[0], &device.callbacks(), device.user());
    ASSERT_EQ(device.calls().size(), 1u);
    // rfind with position 0 can match at the start alone, so this is a prefix test. It fixes the
    // point count and the first two points and leaves the rest of the call open.
    EXPECT_EQ(device.calls()[0].rfind("Polyline " + std::to_string(c.points) + " [-2,6 10,0", 0),
              0u)
        << c.what << ": " << device.calls()[0];
  }
}

// --- Describing records -----------------------------------------------------------------------

// "Name=value" for each field of the structure on top: strings quoted,
// logicals as true/false, numbers with %g, uint8 vectors as u8[...].
std::string Describe(InterpContext* ctx) {
  ListShape shape;
  if (GetListShapeArg(ctx, 0, 's', &shape) != kOk) return "not a structure";
  std::string out;
  // Field numbers start at 1.
  for (int f = 1; f <= shape.fieldCount; ++f) {
    const char* name = nullptr;
    int length = 0;
    int id = 0;
    GetStructFieldName(ctx, 0, f, &name, &length);
    GetStructFieldId(ctx, 0, f, &id);
    out += (f > 1 ? " " : "") + std::string(name, size_t(length)) + "=";
    // Pushes the field's value above the structure, so index 0 means the value from here to the
    // delete at the end of the loop, and the structure again after it.
    if (PushStructField(ctx, 0, id) != kOk) return out + "?";
    uint16_t* chars = nullptr;
    int n = 0, ndims = 0, numel = 0, size = 0;
    int32_t dims[16];
    uint8_t isUnsigned = 0;
    void* elements = nullptr;
    double x = 0;
    // The kinds are tried in turn, and a value that none of them accepts is written as []. That is
    // how the empty Size of a default font appears in the expected text.
    if (IsString(ctx, 0) && GetStringArg(ctx, 0, &chars, &n) == kOk) {
      out += "'" + std::string(chars, chars + n) + "'";
    } else if (IsLogical(ctx, 0)) {
      uint8_t truth = 0;
      GetBoolArg(ctx, 0, &truth);
      out += truth ? "true" : "false";
    } else if (GetIntegerArrayArg(ctx, 0, &ndims, dims, &numel, &size, &isUnsigned, &elements) ==
               kOk) {
      out += "u8[";
      for (int k = 0; k < numel; ++k)
        out += (k ? " " : "") + std::to_string(static_cast<uint8_t*>(elements)[k]);
      out += "]";
    } else if (GetRealScalarArg(ctx, 0, &x) == kOk) {
      char buffer[32];
      std::snprintf(buffer, sizeof buffer, "%g", x);
      out += buffer;
    } else {
      out += "[]";
    }
    // Brings the structure back to index 0, where the next round looks for it.
    DeleteValues(ctx, 0, 1);
  }
  return out;
}

TEST_F(StyleArgs, StylesAndFontsAsOptionsStructures) {
  StyleRecord init;
  InitStyleRecord(&init);
  StyleRecord full = init;
  full.flags = StyleArrowEnd | StyleFill | StyleStairs | StyleStems;
  full.lineStyle = '-';
  full.lineWidth = 1500000;
  full.marker = 'o';
  full.markerSize = 6000000;
  // Colours without a name are written as bytes in the order red, green, blue. This one has alpha
  // 0x80, so a fourth byte follows: u8[0 0 255 128]. The opaque 0xFF123456 below needs three:
  // 0x56, 0x34, 0x12 are 86, 52, 18.
  full.color = 0x80FF0000;
  full.fillColor = 0xFF123456;
  full.markerEdgeColor = 0xFFFFFF00;
  full.markerFaceColor = 0xFF808080;
  StyleRecord fillOnly = init;
  fillOnly.flags = StyleFill | StyleDefaultColor;
  fillOnly.lineStyle = 0;
  fillOnly.markerSize = 2000000;  // no marker and no arrow: no size
  struct Case {
    const char* what;
    StyleRecord style;
    const char* expected;
  } cases[] = {
      {"default", init, "Color='black' LineStyle='_'"},
      {"everything", full,
       "ArrowEnd=true Color=u8[0 0 255 128] Fill=true FillColor=u8[86 52 18] LineStyle='-' "
       "LineWidth=1.5 Marker='o' MarkerEdgeColor='cyan' MarkerFaceColor='gray' Size=6 "
       "Stairs=true Stems=true"},
      {"fill without a line", fillOnly, "Color='black' Fill=true FillColor='black'"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ASSERT_EQ(engine.Run([&](InterpContext* x) { return StyleToOptions(x, &c.style); }), kOk);
    EXPECT_EQ(Describe(ctx()), c.expected);
    // Whatever StyleToOptions writes must be accepted as plot options, so its field names have to
    // stay in step with the names that IsPlotOptionsArg knows.
    EXPECT_TRUE(IsPlotOptionsArg(ctx(), 0));
    // What the structure says reads back as the same style.
    StyleRecord* back = nullptr;
    int count = 0;
    // The structure is replaced by the blob that back points into, so back is valid up to the
    // delete at the end of the loop.
    ASSERT_EQ(engine.Run([&](InterpContext* x) {
                return ReadPlotStyles(x, 0, nullptr, &back, &count);
              }),
              kOk);
    ASSERT_EQ(count, 1);
    EXPECT_EQ(back->color, c.style.color);
    // Without a LineStyle field (a fill without a line) the default's stays.
    if (c.style.lineStyle) {
      EXPECT_EQ(back->lineStyle, c.style.lineStyle);
    }
    // Two flags can't survive the round trip and are masked out. A structure without a
    // MarkerFaceColor field reads back with StyleNoMarkerFace, and the Color field, written even
    // for a default colour, makes it an explicit one.
    EXPECT_EQ(back->flags & ~(StyleNoMarkerFace | StyleDefaultColor),
              c.style.flags & ~StyleDefaultColor);
    DeleteValues(ctx(), 0, 1);
  }

  FontRecord font;
  InitFontRecord(&font);
  std::strcpy(font.name, "Times");
  font.size = 14;
  font.flags = FontBold | FontOutline;
  font.color = 0xFF0000FF;
  ASSERT_EQ(engine.Run([&](InterpContext* x) { return FontToOptions(x, &font); }), kOk);
  // Outline and Color are written when they apply; the default font further down has neither
  // field, while Bold, Italic and Underline are there even when false.
  EXPECT_EQ(Describe(ctx()),
            "Font='Times' Size=14 Bold=true Italic=false Underline=false Outline=true "
            "Color='red'");
  FontRecord back;
  // Unlike ReadPlotStyles, this leaves the structure on the stack, so the delete below removes the
  // options themselves.
  ASSERT_EQ(ReadFontOptions(ctx(), 0, &back), kOk);
  EXPECT_STREQ(back.name, "Times");
  EXPECT_EQ(back.size, 14);
  EXPECT_EQ(back.flags, FontBold | FontOutline);
  EXPECT_EQ(back.color, 0xFF0000FF);
  DeleteValues(ctx(), 0, 1);

  // Resets the name, size and flags set above. A size of 0 stands for no size, is written as an
  // empty matrix and reads back as 0.
  InitFontRecord(&font);
  ASSERT_EQ(engine.Run([&](InterpContext* x) { return FontToOptions(x, &font); }), kOk);
  EXPECT_EQ(Describe(ctx()), "Font='' Size=[] Bold=false Italic=false Underline=false");
  ASSERT_EQ(ReadFontOptions(ctx(), 0, &back), kOk);
  // No Color field was written, and its absence is what sets FontNoColor again.
  EXPECT_EQ(back.flags, FontNoColor);
  EXPECT_EQ(back.size, 0);
  DeleteValues(ctx(), 0, 1);
}

TEST_F(StyleArgs, FontOptionsOfTheWrongKind) {
  // Follows the rules for plot options: a wrong type gives kWrongType, a size with two elements
  // kUnknownOption, and a colour of the wrong length the colour reader's kBadSize.
  struct Case {
    const char* what;
    Build value;
    int status;
  } cases[] = {
      {"numeric name", Struct({{"Font", Num(3)}}), kWrongType},
      {"two sizes", Struct({{"Size", test::Matrix(1, 2, {1, 2})}}), kUnknownOption},
      {"string flag", Struct({{"Bold", Str("yes")}}), kWrongType},
      {"bad colour", Struct({{"Color", test::Matrix(1, 2, {1, 2})}}), kBadSize},
  };
  for (const Case& c : cases) {
    Push(c.value);
    const UsedStacks before(ctx());
    FontRecord f;
    InitFontRecord(&f);
    EXPECT_EQ(ReadFontOptions(ctx(), 0, &f), c.status) << c.what;
    // The options are read in place, so an error must also take away anything that was pushed on
    // the way to it.
    EXPECT_EQ(before.Differences(ctx()), "") << c.what;
    DeleteValues(ctx(), 0, 1);
  }
}

TEST_F(StyleArgs, FontNamesAreCutToWholeCharacters) {
  // 30 ASCII letters and a two-byte character: the character does not fit
  // the 31 bytes and is left out whole.
  std::string name(30, 'a');
  // Writes 16-bit units into the pushed string itself. 0xE9 is one unit here but two bytes in
  // UTF-8, so 31 units need 32 bytes.
  Push(Struct({{"Font", [&](InterpContext* c) {
                  uint16_t* chars = nullptr;
                  const int s = PushString(c, 31, &chars);
                  if (s == kOk) {
                    for (int k = 0; k < 30; ++k) chars[k] = 'a';
                    chars[30] = 0xE9;
                  }
                  return s;
                }}}));
  FontRecord f;
  ASSERT_EQ(ReadFontOptions(ctx(), 0, &f), kOk);
  // Half a character would leave a stray byte after the 30 letters and make the strings differ.
  EXPECT_EQ(std::string(f.name), name);
  DeleteValues(ctx(), 0, 1);
}

}  // namespace
}  // namespace oxe
