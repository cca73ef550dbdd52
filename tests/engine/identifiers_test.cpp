// The identifier table: ids, refusals in their order, the gap to the bytecode.
#include <gtest/gtest.h>

#include <string>

#include "engine/context.h"
#include "engine/code/identifiers.h"
#include "engine/status.h"
#include "support/test_host.h"

namespace oxe {
namespace {

// Checks the table that turns names into ids. An id is a negative byte offset from the end of the
// code area: entries of a length byte plus text are added downwards, towards the bytecode, and
// identifierFill holds the offset of the newest one. The tests intern names, look them up by text
// and by id, and compare identifierFill before and after a call to see whether the table grew.
// They also press on its limits: refused lengths, ids outside the table, the gap to the bytecode
// and the reach of a 16-bit operand.
TEST(Identifiers, TheSevenStartUpNamesTakeTheFirstPositions) {
  test::TestEngine engine;
  InterpContext* ctx = engine.ctx();
  struct Expected {
    const char* name;
    int id;
    int32_t InterpContext::*field;
  };
  // The ids follow from the order and the lengths: "dim" takes 3 bytes and a length byte, so it
  // sits at -4; "fd" takes 3 more and gets -7; "throwAsCaller" takes 14 after "subs" at -24 and
  // gets -38.
  const Expected table[] = {
      {"dim", -4, &InterpContext::idDim},     {"fd", -7, &InterpContext::idFd},
      {"id", -10, &InterpContext::idId},      {"tol", -14, &InterpContext::idTol},
      {"type", -19, &InterpContext::idType},  {"subs", -24, &InterpContext::idSubs},
      {"throwAsCaller", -38, &InterpContext::idThrowAsCaller},
  };
  for (const Expected& e : table) {
    SCOPED_TRACE(e.name);
    EXPECT_EQ(FindIdentifier(ctx, e.name, -1), e.id);
    EXPECT_EQ(ctx->*e.field, e.id);
  }
  EXPECT_EQ(ctx->identifierFill, -38);
  // Walking from the most recent entry gives them in reverse order.
  EXPECT_EQ(GetNthIdentifier(ctx, 0), -38);
  EXPECT_EQ(GetNthIdentifier(ctx, 6), -4);
  // Seven entries have positions 0 to 6. A position on either side of them gives 0, which cannot
  // be mistaken for an id because ids are negative.
  EXPECT_EQ(GetNthIdentifier(ctx, 7), 0);
  EXPECT_EQ(GetNthIdentifier(ctx, -1), 0);
}

TEST(Identifiers, RoundTrip) {
  test::TestEngine engine;
  InterpContext* ctx = engine.ctx();
  // The 32 letters are exactly as long as the limit passed below. The last name holds a zero byte,
  // so it survives only if lengths are passed and compared, not read up to a terminator.
  const std::string names[] = {"x", "ans", "Velocity", "x1", "X", std::string(32, 'q'),
                               std::string("a\0b", 3)};
  int ids[7];
  for (int i = 0; i < 7; ++i) {
    ASSERT_EQ(InternIdentifier(ctx, names[i].data(), static_cast<int>(names[i].size()), 32,
                               &ids[i]),
              kOk);
    ASSERT_LT(ids[i], 0);
  }
  for (int i = 0; i < 7; ++i) {
    SCOPED_TRACE(i);
    const char* text = nullptr;
    int length = 0;
    ASSERT_EQ(GetIdentifierText(ctx, ids[i], &text, &length), kOk);
    EXPECT_EQ(std::string(text, length), names[i]);
    EXPECT_EQ(FindIdentifier(ctx, names[i].data(), static_cast<int>(names[i].size())), ids[i]);
    // Interning again finds the same id without growing the table.
    const int fill = ctx->identifierFill;
    int again = 0;
    ASSERT_EQ(InternIdentifier(ctx, names[i].data(), static_cast<int>(names[i].size()), 32,
                               &again),
              kOk);
    EXPECT_EQ(again, ids[i]);
    EXPECT_EQ(ctx->identifierFill, fill);
  }
  // Case-sensitive, and a prefix is not a match.
  EXPECT_NE(ids[0], ids[4]);
  EXPECT_EQ(FindIdentifier(ctx, "Veloc", -1), 0);
  // A null id output is allowed.
  EXPECT_EQ(InternIdentifier(ctx, "quiet", -1, 32, nullptr), kOk);
  EXPECT_NE(FindIdentifier(ctx, "quiet", -1), 0);
}

TEST(Identifiers, RefusalsComeInTheirOrderAndChangeNothing) {
  test::TestEngine engine;
  InterpContext* ctx = engine.ctx();
  const std::string name33(33, 'n');
  struct Case {
    const char* what;
    const char* name;
    int length;
    int maxLength;
    int status;
  };
  const Case cases[] = {
      {"empty", "", -1, 32, kNullName},
      {"zero length", "abc", 0, 32, kNullName},
      {"33 characters as a name", name33.c_str(), -1, 32, kNameTooLong},
      // The length test comes before the look-up: an existing name is refused
      // under a smaller limit.
      {"existing name, smaller limit", "throwAsCaller", -1, 5, kNameTooLong},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const int fill = ctx->identifierFill;
    // A value the table would not hand out, so that a refusal which still wrote its output would
    // show.
    int id = 12345;
    EXPECT_EQ(InternIdentifier(ctx, c.name, c.length, c.maxLength, &id), c.status);
    EXPECT_EQ(id, 12345);
    EXPECT_EQ(ctx->identifierFill, fill);
  }
  // The same 33 characters are fine as an error identifier.
  int id = 0;
  EXPECT_EQ(InternIdentifier(ctx, name33.c_str(), -1, kMaxErrorIdLength, &id), kOk);
  EXPECT_EQ(GetIdentifierText(ctx, 0, nullptr, nullptr), kInvalidKey);
}

TEST(Identifiers, OnlyIdsOfEntriesInsideTheTableGiveAText) {
  test::TestEngine engine;
  InterpContext* ctx = engine.ctx();
  int dim = 0;
  ASSERT_EQ(InternIdentifier(ctx, "dimension", -1, kMaxNameLength, &dim), kOk);
  const int fill = ctx->identifierFill;
  struct Case {
    const char* what;
    int id;
    bool valid;
  };
  const Case cases[] = {
      {"an interned name", dim, true},
      {"the newest entry", fill, true},
      {"no identifier", 0, false},
      {"a positive operand", 30000, false},
      {"below the newest entry", fill - 1, false},
      {"far below the table", -32000, false},
      // The last byte of the table read as a length byte: its text would run
      // past the end of the code area.
      {"an entry that would pass the end", -1, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(IsIdentifier(ctx, c.id), c.valid);
    const char* text = nullptr;
    int length = 0;
    EXPECT_EQ(GetIdentifierText(ctx, c.id, &text, &length), c.valid ? kOk : kInvalidKey);
  }
}

TEST(Identifiers, TheGapToTheBytecodeMustHoldTheLengthByteToo) {
  test::TestEngine engine;
  InterpContext* ctx = engine.ctx();
  // Leave exactly 6 free bytes between the bytecode and the lowest entry.
  const int freeBytes = 2 * (ctx->codeSize - ctx->codeEnd) + ctx->identifierFill;
  ASSERT_EQ((freeBytes - 6) % 2, 0);
  ctx->codeEnd += (freeBytes - 6) / 2;
  const int fill = ctx->identifierFill;
  EXPECT_EQ(InternIdentifier(ctx, "sixsix", -1, 32, nullptr), kCodeOverflow);
  EXPECT_EQ(ctx->identifierFill, fill);
  int id = 0;
  // Five letters and the length byte fill the 6 bytes exactly, where the six letters above needed
  // 7.
  EXPECT_EQ(InternIdentifier(ctx, "fivef", -1, 32, &id), kOk);
  EXPECT_EQ(id, fill - 6);
  EXPECT_EQ(2 * (ctx->codeSize - ctx->codeEnd) + ctx->identifierFill, 0);
}

TEST(Identifiers, CodeOverflowIsAnsweredByGrowingTheCodeArea) {
  test::TestEngine engine;
  int count = 0;
  for (int i = 0; i < 2000; ++i) {
    const std::string name = "variable_" + std::to_string(i);
    ASSERT_EQ(engine.Run([&](InterpContext* c) {
                return InternIdentifier(c, name.c_str(), -1, 32, nullptr);
              }),
              kOk);
    ++count;
  }
  InterpContext* ctx = engine.ctx();
  for (int i = 0; i < count; i += 97) {
    const std::string name = "variable_" + std::to_string(i);
    EXPECT_NE(FindIdentifier(ctx, name.c_str(), -1), 0) << name;
  }
  // Ids count from the end of the code area, so growing it leaves the old ones valid.
  EXPECT_EQ(FindIdentifier(ctx, "dim", -1), -4);
}

TEST(Identifiers, TheTableNeverPassesWhatA16BitOperandAddresses) {
  // The loop below calls InternIdentifier directly, so nothing grows the code area between calls.
  // The engine must start with room for a full table, or the loop would end with kCodeOverflow.
  test::TestEngine engine(1 << 20);
  InterpContext* ctx = engine.ctx();
  int status = kOk;
  int i = 0;
  while (status == kOk) {
    std::string name(250, 'a');
    name += std::to_string(i++);
    status = InternIdentifier(ctx, name.c_str(), -1, kMaxErrorIdLength + 200, nullptr);
  }
  EXPECT_EQ(status, kSymbolTableTooLarge);
  EXPECT_LE(-ctx->identifierFill, kIdentifierTableLimit);
  // The refused name needs at most 254 bytes here: 250 letters, three digits and the length byte.
  // A table that still had 256 bytes to spare would have been refused too early.
  EXPECT_GT(-ctx->identifierFill + 256, kIdentifierTableLimit);
  // Every id still fits a signed 16-bit operand.
  EXPECT_GE(GetNthIdentifier(ctx, 0), -32768);
}

}  // namespace
}  // namespace oxe
