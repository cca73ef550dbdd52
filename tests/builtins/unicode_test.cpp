// The run table and its two lookups: the runs cover every code unit exactly
// once, the rows the table must hold answer as they should, and the case
// mappings agree with each other. The builtins through the harness: results
// replace the argument and refusals leave the stacks as they were, at every
// cut of the room.
#include <gtest/gtest.h>

#include "builtins/unicode.h"
#include "builtins/unicode_table.h"
#include "engine/status.h"
#include "support/builtin_harness.h"
#include "support/value_builders.h"

namespace oxe {
namespace {

TEST(UnicodeRunTable, CoversEveryCodeUnitOnce) {
  int64_t total = 0;
  for (int i = 0; i < kUnicodeRunCount; ++i) {
    const UnicodeRun& row = kUnicodeRunTable[i];
    EXPECT_EQ(row.zero, 0) << i;
    EXPECT_TRUE(row.code <= 28 || row.code == kAlternatingRun || row.code == kLongRun) << i;
    if (row.code == kLongRun) {
      ASSERT_LT(i + 1, kUnicodeRunCount);
      EXPECT_LE(kUnicodeRunTable[i + 1].code, 28) << "a long row lends from a plain row";
      total += row.length * 256;
    } else {
      total += row.length;
    }
    // Only letters carry a case delta.
    const bool letter = row.code <= 1 || row.code == kAlternatingRun;
    if (!letter) {
      EXPECT_EQ(row.delta, 0) << i;
    }
  }
  EXPECT_EQ(total, 65536);
  EXPECT_LT(kUnicodeRunCount, 4096) << "the lookup's start index holds 4096 rows";
}

TEST(UnicodeRunTable, AnswersForTheKnownRanges) {
  struct Range {
    uint16_t first, last;
    int category;
    int lowerDelta;  // lower-case form minus unit, for upper-case units
  };
  const Range ranges[] = {
      {0x0000, 0x001F, 25, 0}, {0x0020, 0x0020, 22, 0}, {0x0030, 0x0039, 8, 0},
      {0x0041, 0x005A, 0, 32}, {0x00C0, 0x00D6, 0, 32}, {0x0391, 0x03A1, 0, 32},
      {0x4E00, 0xA014, 4, 0},  {0xAC00, 0xD7A3, 4, 0},  {0xD800, 0xDFFF, 27, 0},
      {0xE000, 0xF8FF, 28, 0}, {0xFFFC, 0xFFFD, 21, 0},
  };
  for (const Range& r : ranges) {
    for (uint32_t c = r.first; c <= r.last; ++c) {
      const auto u = static_cast<uint16_t>(c);
      ASSERT_EQ(GetUnicodeCategory(u), r.category) << std::hex << c;
      ASSERT_EQ(MapUnicodeCase(u, false), static_cast<uint16_t>(c + r.lowerDelta)) << std::hex << c;
    }
  }
  EXPECT_EQ(GetUnicodeCategory(0x61), 1);
  EXPECT_EQ(MapUnicodeCase(0x61, true), 0x41);
  EXPECT_EQ(MapUnicodeCase(0xDF, true), 0xDF);    // no simple upper-case form
  EXPECT_EQ(MapUnicodeCase(0xFF, true), 0x178);
  EXPECT_EQ(MapUnicodeCase(0x1E9E, false), 0xDF);
  EXPECT_EQ(MapUnicodeCase(0x41, true), 0x41);    // already upper case
  EXPECT_STREQ(UnicodeCategoryName(GetUnicodeCategory(0xFFFF)), "So");
}

TEST(UnicodeRunTable, CaseMappingsRoundTripForSimplePairs) {
  // An upper-case letter whose lower-case form maps back to it, and the same
  // from the other side: where both directions exist they agree.
  int pairs = 0;
  for (uint32_t c = 0; c <= 0xFFFF; ++c) {
    const auto u = static_cast<uint16_t>(c);
    if (GetUnicodeCategory(u) != 0) continue;
    const uint16_t lower = MapUnicodeCase(u, false);
    if (lower == u || GetUnicodeCategory(lower) != 1) continue;
    const uint16_t back = MapUnicodeCase(lower, true);
    if (back == u) ++pairs;
  }
  EXPECT_GT(pairs, 900);
  EXPECT_EQ(MapUnicodeCase(0x130, false), 0x69);
  EXPECT_EQ(MapUnicodeCase(0x131, true), 0x49);
  // U+0100 to U+012F are pairs; U+0130 and U+0131 map to the ASCII i and I.
  for (uint32_t c = 0x100; c <= 0x12F; c += 2) {
    EXPECT_EQ(MapUnicodeCase(static_cast<uint16_t>(c), false), c + 1);
    EXPECT_EQ(MapUnicodeCase(static_cast<uint16_t>(c + 1), true), c);
  }
}

TEST(UnicodeBuiltins, ResultsAndRefusalsAtEveryCut) {
  using test::Text;
  const auto encode = test::CallRecord(&Utf8EncodeBuiltin, 1);
  const auto decode = test::CallRecord(&Utf8DecodeBuiltin, 1);
  const auto category = test::CallRecord(&UnicodeClassBuiltin, 1);
  const auto upper = test::CallRecord(&UnicodeCaseBuiltin, 1, 1, 'u');
  EXPECT_EQ(test::RunBuiltin({Text("h\xC3\xA9llo \xE2\x82\xAC")}, encode), kOk);
  EXPECT_EQ(test::RunBuiltin({Text("")}, encode), kOk);
  EXPECT_EQ(test::RunBuiltin({Text("a")}, category), kOk);
  EXPECT_EQ(test::RunBuiltin({Text("\xC3\xA9t\xC3\xA9")}, upper), kOk);
  EXPECT_EQ(test::RunBuiltin({test::Scalar(3)}, encode), kWrongTypeBuiltin);
  EXPECT_EQ(test::RunBuiltin({Text("ab")}, decode), kWrongTypeBuiltin);
  EXPECT_EQ(test::RunBuiltin({Text("ab")}, category), kWrongTypeBuiltin);
  EXPECT_EQ(test::RunBuiltin({test::Scalar(3)}, upper), kWrongTypeBuiltin);
}

}  // namespace
}  // namespace oxe
