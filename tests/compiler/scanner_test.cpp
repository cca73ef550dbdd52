// The scanner: what SkipBlanksAndComments passes over and answers, with its
// line counting; whole-word keywords; the variable table.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "compiler/scanner.h"
#include "engine/code/code_layout.h"
#include "engine/context.h"
#include "engine/status.h"
#include "support/test_host.h"

namespace oxe {
namespace {

// Runs the scanner's helpers on short literal texts and compares the return value with the
// position and line count they write back. Blank and comment skipping and keyword matching are
// driven by case tables, where a trace names the failing text. The variable table tests go through
// a fixture whose name buffer and count carry over from one call to the next within a test, so the
// order of their calls matters.
struct SkipCase {
  const char* text;
  bool separatorsEnd;
  // 0 when neither a blank nor a statement end was crossed, even if a block comment was; 1 after
  // blanks or a continuation; 2 after a line break, an accepted separator or the end of the text.
  // A later continuation turns an earlier line break back into 1.
  int result;
  const char* rest;  // the text where the scan stopped
  int lines;         // line breaks counted
};

TEST(Scanner, SkipBlanksAndComments) {
  const SkipCase cases[] = {
      {"x", false, 0, "x", 0},
      {"  \tx", false, 1, "x", 0},
      {"% comment\nx", false, 2, "x", 1},
      {"// comment\r\n  x", false, 2, "x", 1},
      {"/* a\nb\r\nc\rd */ x", false, 1, "x", 3},
      {"/*/x", false, 0, "x", 0},          // '/', '*', '/' is a whole comment
      {"/**/x", false, 0, "x", 0},
      {"/* never closed\n x = 1", false, 2, "", 1},  // swallows the rest
      {"\n\n  \n x", false, 2, "x", 3},
      {"... rest\n\n\n  2", false, 1, "2", 3},  // continuation over blank lines
      {"\n... more\n y", false, 1, "y", 2},      // a line starting with ... continues
      {" , x", true, 2, "x", 0},
      {" , x", false, 1, ", x", 0},
      {";;x", true, 2, "x", 0},
      {"", false, 2, "", 0},
      {"   ", false, 2, "", 0},
      {"..", false, 0, "..", 0},
      {"\r", false, 2, "", 1},
  };
  for (const SkipCase& c : cases) {
    SCOPED_TRACE(c.text);
    const int length = static_cast<int>(std::strlen(c.text));
    int position = 0;
    int line = 1;
    EXPECT_EQ(SkipBlanksAndComments(nullptr, c.text, length, &position, true, c.separatorsEnd,
                                    &line),
              c.result);
    EXPECT_STREQ(c.text + position, c.rest);
    // The counter starts at 1 and is only advanced, so the difference is what this scan added.
    EXPECT_EQ(line - 1, c.lines);
  }
}

TEST(Scanner, CommentsCanBeTurnedOff) {
  const char text[] = " % not a comment";
  int position = 0;
  // The single blank is skipped and the scan stops on the percent sign at index 1. The line
  // counter may be null.
  EXPECT_EQ(SkipBlanksAndComments(nullptr, text, sizeof text - 1, &position, false, false, nullptr),
            1);
  EXPECT_EQ(position, 1);
}

TEST(Scanner, AVerbatimOpenerIsNoComment) {
  test::TestEngine engine;
  InterpContext* ctx = engine.ctx();
  SetVerbatimMarkers(ctx, "%{", "%}", false);
  const char text[] = "  %{ text %}";
  int position = 0;
  // Only the two blanks are passed, leaving the position on the opener. With the same markers set,
  // a percent sign without the brace still starts a comment.
  EXPECT_EQ(SkipBlanksAndComments(ctx, text, sizeof text - 1, &position, true, false, nullptr), 1);
  EXPECT_EQ(position, 2);
  const char other[] = "  % other\nx";
  position = 0;
  EXPECT_EQ(SkipBlanksAndComments(ctx, other, sizeof other - 1, &position, true, false, nullptr), 2);
  EXPECT_STREQ(other + position, "x");
}

TEST(Scanner, MatchKeywordNeedsAWordBoundary) {
  struct Case {
    const char* text;
    const char* keyword;
    bool match;
  };
  // Letters, digits and underscores extend a word, while the byte 0xC3 does not.
  const Case cases[] = {
      {"end", "end", true},          {"end;", "end", true},     {"end(1)", "end", true},
      {"endfunction", "end", false}, {"end_x", "end", false},  {"end2", "end", false},
      {"en", "end", false},          {"End", "end", false},     {"end\xc3\xa9", "end", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    int position = 0;
    EXPECT_EQ(MatchKeyword(c.text, static_cast<int>(std::strlen(c.text)), &position, c.keyword),
              c.match);
    // A failed match must leave the position untouched, so "end2" stays at 0 while "end(1)" moves
    // to 3.
    EXPECT_EQ(position, c.match ? static_cast<int>(std::strlen(c.keyword)) : 0);
  }
}

class VariableTable : public ::testing::Test {
 protected:
  // Each call scans its text from position 0, while the table keeps what earlier calls added.
  int Add(const std::string& text, bool unique = false, bool tilde = false, int* slot = nullptr,
          int* kind = nullptr, int capacity = 4) {
    int position = 0;
    return FindOrAddVariable(text.data(), static_cast<int>(text.size()), &position, names_, &count_,
                             capacity, unique, tilde, slot, kind, engine_.ctx());
  }
  test::TestEngine engine_;
  // Room for four names, matching the default capacity of Add; a larger capacity needs a larger
  // buffer.
  char names_[4 * kVariableNameBytes] = {};
  int count_ = 0;
};

TEST_F(VariableTable, AddsFindsAndRefuses) {
  int slot = -5;
  EXPECT_EQ(Add("alpha = 1", false, false, &slot), kOk);
  EXPECT_EQ(slot, 0);
  EXPECT_EQ(Add("beta(3)", false, false, &slot), kOk);
  EXPECT_EQ(slot, 1);
  EXPECT_EQ(Add("alpha.x", false, false, &slot), kOk);  // found again
  EXPECT_EQ(slot, 0);
  EXPECT_EQ(count_, 2);
  EXPECT_EQ(Add("alpha", true), kReusedVarName);
  EXPECT_EQ(Add("alph"), kOk);  // a prefix is another name
  EXPECT_EQ(count_, 3);
  // The placeholder answers slot -1 and takes no entry, which is why gamma still fits as the
  // fourth name.
  EXPECT_EQ(Add("~", false, true, &slot), kOk);
  EXPECT_EQ(slot, -1);
  EXPECT_EQ(Add("~"), kBadVarName);
  EXPECT_EQ(Add("3x"), kBadVarName);
  EXPECT_EQ(Add("gamma", false, false, nullptr, nullptr, 0), kVarNotFound);  // lookup only
  EXPECT_EQ(Add("gamma"), kOk);
  // alpha, beta, alph and gamma fill the four entries, and the refused name leaves the count
  // alone.
  EXPECT_EQ(Add("delta"), kVarTableOverflow);
  EXPECT_EQ(count_, 4);
}

TEST_F(VariableTable, NamesOfThirtyTwoCharactersAreTheLongest) {
  const std::string longest(32, 'n');
  int slot = -1;
  EXPECT_EQ(Add(longest, false, false, &slot), kOk);
  EXPECT_EQ(std::string(names_, 32), longest);  // stored without a terminator
  // The name ends at the plus sign, so all 32 characters match the entry in slot 0.
  EXPECT_EQ(Add(longest + "+1", false, false, &slot), kOk);
  EXPECT_EQ(slot, 0);
  EXPECT_EQ(Add(longest + "n"), kNameTooLong);
  EXPECT_EQ(count_, 1);
}

TEST_F(VariableTable, TellsTheSpecialArgumentNames) {
  struct Case {
    const char* name;
    int kind;
  };
  const Case cases[] = {{"varargin", kVarargin}, {"namedargin", kNamedargin},
                        {"varargout", kVarargout}, {"vararginx", kPlainName}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Empties the table so that each name is added afresh; otherwise a fifth case would overflow
    // it.
    count_ = 0;
    int kind = -1;
    EXPECT_EQ(Add(c.name, false, false, nullptr, &kind), kOk);
    EXPECT_EQ(kind, c.kind);
  }
}

TEST_F(VariableTable, WithoutATableNothingIsFound) {
  int position = 0;
  // The null name buffer decides the answer here, although the capacity of 4 would leave room to
  // add.
  EXPECT_EQ(FindOrAddVariable("x", 1, &position, nullptr, &count_, 4, false, false, nullptr,
                              nullptr, engine_.ctx()),
            kVarNotFound);
}

}  // namespace
}  // namespace oxe
