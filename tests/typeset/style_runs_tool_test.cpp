// Style runs as `oxe-typeset runs` shows them: the plain text, "--", then
// START END CODE LEVEL per run in table order. Codes: 1 bold, 9 a term's
// bold, 10 a header cell's bold, 11 paragraph, 12 heading, 13 cell, 16
// term, 17 definition.
#include <string>
#include <vector>

#include "markup_tool_cases.h"

namespace oxe::test {
namespace {

struct RunsCase {
  const char* what;
  std::vector<std::string> arguments;  // after "runs"
  std::string source;
  std::string out;
  int exitCode = 0;
};

void RunRunsCases(const std::vector<RunsCase>& cases) {
  for (const RunsCase& c : cases) {
    SCOPED_TRACE(c.what);
    const RunnerOutcome outcome = RunTypesetTool("runs", c.arguments, c.source);
    EXPECT_EQ(outcome.exitCode, c.exitCode) << outcome.err;
    EXPECT_EQ(outcome.out, c.out);
    if (c.exitCode == 2)
      EXPECT_EQ(outcome.err.rfind("oxe-typeset runs: ", 0), 0u) << outcome.err;
    else
      EXPECT_EQ(outcome.err, "");
  }
}

const std::vector<std::string> kChars = {"-c"};

TEST(StyleRunsTool, BlocksAndTheirExtraRuns) {
  RunRunsCases({
      {"a heading, a paragraph and bold inside it", kChars, "= Title\nSome **bold** text.",
       "Title\nSome bold text.\n--\n0 6 12 1\n6 22 11 0\n11 15 1 -1\n"},
      {"a term with its bold, then its definition", kChars, "; term\n: def",
       "term def\n--\n0 5 16 1\n0 5 9 1\n5 9 17 1\n"},
      {"a header cell's bold covers that cell only", kChars, "|=A|B",
       "A\tB\t\n--\n0 2 13 0\n0 2 10 0\n2 4 13 0\n"},
      {"item numbers and bullets lie inside their runs", kChars, "# one\n* two",
       "1. one * two\n--\n0 13 15 1\n"},
      {"blanks before a cell mark stay when a run began after them", kChars, "|a ** **|b",
       "a  \tb\t\n--\n0 4 13 0\n2 3 1 -1\n4 6 13 0\n"},
      {"a level-3 heading, a rule and a link", kChars, "=== H\n----\n[[u|see]]",
       "H\n\nsee\n--\n0 2 12 3\n2 3 11 0\n3 7 11 0\n3 6 7 -1\n"},
  });
}

TEST(StyleRunsTool, PositionsCountCharactersWithMinusC) {
  // An emoji is two UTF-16 units and four bytes.
  RunRunsCases({
      {"characters", kChars, "\xF0\x9F\x98\x80 **b**", "\xF0\x9F\x98\x80 b\n--\n0 5 11 0\n3 4 1 -1\n"},
      {"bytes", {}, "\xF0\x9F\x98\x80 **b**", "\xF0\x9F\x98\x80 b\n--\n0 7 11 0\n5 6 1 -1\n"},
      {"unknown option", {"-x"}, "a", "", 2},
  });
}

TEST(StyleRunsTool, AFullTableDoublesAndTheTextIsConvertedAgain) {
  // 50 bold words in 300 bytes: the first table holds 13 runs.
  std::string source, text, runs;
  for (int k = 0; k < 50; ++k) {
    source += "**w** ";
    runs += std::to_string(2 * k) + " " + std::to_string(2 * k + 1) + " 1 -1\n";
  }
  for (int k = 0; k < 50; ++k) text += k == 0 ? "w" : " w";
  RunRunsCases({{"51 runs", kChars, source, text + "\n--\n0 100 11 0\n" + runs}});
}

}  // namespace
}  // namespace oxe::test
