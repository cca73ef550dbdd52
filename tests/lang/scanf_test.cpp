// Formatted input through OXE text: sscanf's conversions, widths, format
// reuse and where a scan stops, and the shape and kind of what it returns.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/status.h"
#include "support/oxe_runner.h"
#include "support/test_host.h"

namespace oxe {
namespace {

struct ScanCase {
  std::string input;   // OXE literal text (quotes doubled)
  std::string format;  // the same
  std::string out;     // "rowsxcols char? values | count consumed"
};

// Runs sscanf with three outputs and prints its results in a form that shows
// (an empty result prints the blank before its missing values)
// the kind, the shape, every value to 15 digits, the count and the
// position.
std::string ScanProgram(const ScanCase& c) {
  return "[v, c, p] = sscanf('" + c.input + "', '" + c.format + "');\n"
         "fprintf('%dx%d %d', size(v), ischar(v)); fprintf(' %.15g', double(v));\n"
         "fprintf(' | %d %d\\n', c, p);";
}

void RunScanCases(const std::vector<ScanCase>& cases) {
  for (const ScanCase& c : cases) {
    test::TestEngine engine;
    test::OxeSession session(engine);
    const test::OxeOutcome run = session.Run(ScanProgram(c));
    EXPECT_EQ(run.status, kOk) << c.input << " / " << c.format << "\n" << run.err;
    EXPECT_EQ(run.out, c.out + "\n") << c.input << " / " << c.format;
  }
}

TEST(Sscanf, ConversionsAndFormatReuse) {
  RunScanCases({
      {"3 4 5", "%d", "3x1 0 3 4 5 | 3 5"},
      {"12abc", "%d%s", "4x1 0 12 97 98 99 | 2 5"},
      {"abc def", "%s", "1x6 1 97 98 99 100 101 102 | 2 7"},
      {"0x1F 010 0b11", "%i", "3x1 0 31 8 3 | 3 13"},
      {"0x1F", "%x", "1x1 0 0 | 1 1"},
      {"12345", "%3d%d", "2x1 0 123 45 | 2 5"},
      // A width of many digits saturates (it overflowed an int).
      {"12345", "%5555555555555555555d", "1x1 0 12345 | 1 5"},
      {"-1.5e2", "%f", "1x1 0 -150 | 1 6"},
      {"1.23456", "%3f", "2x1 0 1.23 456 | 2 7"},
      {"x", "%d", "0x0 0  | 0 0"},
      {"5 6", "%.2f", "0x0 0  | 0 0"},
      {"a%b", "a%%b", "0x0 0  | 0 3"},
      {"7", "%*d", "0x0 0  | 1 1"},
      {"ab", "%c", "1x2 1 97 98 | 2 2"},
      {" 17 -8 +9", "%o", "1x1 0 15 | 1 4"},
      {"-12 +7", "%d", "2x1 0 -12 7 | 2 6"},
      {"ff FF 1g", "%x", "3x1 0 255 255 1 | 3 7"},
      {"", "%d", "0x0 0  | 0 0"},
      {"5", "", "0x0 0  | 0 0"},
  });
}

// Decimal text scans to the nearest double: 0.3 is the same number as the
// literal 0.3, and long mantissas and exponents round once.
TEST(Sscanf, DecimalTextIsCorrectlyRounded) {
  RunScanCases({
      {"0.3", "%f", "1x1 0 0.3 | 1 3"},
      {"0.1 0.2", "%g", "2x1 0 0.1 0.2 | 2 7"},
      {"1e400 -1e400", "%e", "2x1 0 inf -inf | 2 12"},
      {"2.5e-3", "%f", "1x1 0 2.5e-3 | 1 6"},
      {".5", "%f", "1x1 0 0.5 | 1 2"},
      // An exponent letter without digits is consumed and counts as 0.
      {"4e", "%f", "1x1 0 4 | 1 2"},
      {"4e+x", "%f%s", "2x1 0 4 120 | 2 4"},
      // The width counts the exponent's characters as well.
      {"1.5e12", "%4f", "2x1 0 15 2 | 2 6"},
  });
  // The scanned text and the literal are the same double.
  test::TestEngine engine;
  test::OxeSession session(engine);
  const test::OxeOutcome run =
      session.Run("disp(sscanf('0.3', '%f') == 0.3); disp(sscanf('1.1e-5', '%g') == 1.1e-5)");
  EXPECT_EQ(run.out, "true\ntrue\n") << run.err;
}

// A scan that makes no progress ends: a format of blanks or of items that
// need input they cannot find never loops.
TEST(Sscanf, ScansWithoutProgressEnd) {
  RunScanCases({
      {"abc", " ", "0x0 0  | 0 0"},
      {"  abc", " ", "0x0 0  | 0 2"},
      {"abc", "%%", "0x0 0  | 0 0"},
      {"1 2", "%d %.3f", "2x1 0 1 2 | 2 3"},
      {"a  ", "%s", "1x1 1 97 | 1 3"},
      {"12", "%0d", "0x0 0  | 0 0"},
      {"%", "%", "0x0 0  | 0 1"},
      {"1 2 3", "%d,", "1x1 0 1 | 1 1"},
  });
}

TEST(Sscanf, WrongInputsAreRefused) {
  struct Refusal {
    std::string text;
    int status;
  };
  for (const Refusal& r : std::vector<Refusal>{
           {"sscanf(5, '%d')", kWrongTypeBuiltin},
           {"sscanf('5', 5)", kWrongTypeBuiltin},
       }) {
    test::TestEngine engine;
    test::OxeSession session(engine);
    EXPECT_EQ(session.Run(r.text).status, r.status) << r.text;
  }
}

TEST(Sscanf, OneOutputGivesTheValuesOnly) {
  test::TestEngine engine;
  test::OxeSession session(engine);
  const test::OxeOutcome run = session.Run("x = sscanf('1,2,3', '%d,')'");
  EXPECT_EQ(run.status, kOk) << run.err;
  EXPECT_EQ(run.out, "x =\n         1         2         3\n");
}

}  // namespace
}  // namespace oxe
