// The integer-type and calendar builtins written as OXE text. No library
// table of this runtime names them yet, so each case runs with a table of
// this test's own that registers them as a host would.
#include <gtest/gtest.h>

#include <string>

#include "builtins/integer_calendar.h"
#include "engine/extensions/extensions.h"
#include "engine/status.h"
#include "lang_cases.h"
#include "support/oxe_runner.h"
#include "support/test_host.h"

namespace oxe {
namespace {

const ExtFunctionRecord kTable[] = {
    {&IntmaxBuiltin, 'a', 0, "intmax", 0, 1, 0, 1},
    {&IntmaxBuiltin, 'i', 0, "intmin", 0, 1, 0, 1},
    {&Map2intBuiltin, 0, 0, "map2int", 1, 4, 0, 1},
    {&Cal2julianBuiltin, 0, 0, "cal2julian", 1, 6, 0, 1},
    {&Julian2calBuiltin, 0, 0, "julian2cal", 1, 1, 0, 6},
    {},
};

template <size_t N>
void RunWithTable(const test::LangCase (&cases)[N]) {
  for (const test::LangCase& c : cases) {
    test::TestEngine engine;
    ASSERT_EQ(engine.Run([](InterpContext* x) { return AddExtensionTable(x, kTable, false); }), kOk);
    test::OxeSession session(engine);
    const test::OxeOutcome run = session.Run(c.text);
    EXPECT_EQ(run.status, c.status) << c.text << "\n" << run.err;
    EXPECT_EQ(run.out, c.out) << c.text;
    if (c.err[0] != '\0') {
      EXPECT_NE(run.err.find(c.err), std::string::npos) << c.text << "\n" << run.err;
    }
    if (c.status == kOk) {
      EXPECT_EQ(run.err, "") << c.text;
    }
  }
}

TEST(IntegerTypes, IntmaxIntminAndMap2int) {
  const test::LangCase cases[] = {
      {"x = intmax", "x =\n  2147483647int32\n"},
      {"x = intmax('uint8')", "x =\n 255uint8\n"},
      {"x = intmin('int16')", "x =\n -32768int16\n"},
      {"x = intmax('int') ", "", kUnknownOption, "Unknown option"},
      {"x = intmax('int12')", "", kUnknownOption, "Unknown option"},
      {"x = map2int([0 0.5 1])", "x =\n1x3 uint8 array\n   0 127 255\n"},
      {"x = map2int([0-1 NaN 2], 0, 1, 'int8')", "x =\n1x3 int8 array\n -128 -128  127\n"},
      {"x = map2int([0 1], 0, 1, 'UINT8')", "", kUnknownOption, "Unknown option"},
      {"x = map2int([0 1], 0)", "", kTooFewArgin},
      // No range to map from: the type's smallest value.
      {"x = map2int([1 2 3], 2, 2)", "x =\n1x3 uint8 array\n   0   0   0\n"},
  };
  RunWithTable(cases);
}

TEST(Calendar, JulianDates) {
  const test::LangCase cases[] = {
      {"x = cal2julian(2000, 1, 1, 12)", "x =\n   2451545\n"},
      {"x = cal2julian([2000 1 1])", "x =\n 2451544.5\n"},
      {"x = cal2julian(2000, 1.5)", "", kNonIntArg, "Non-integer argument"},
      {"x = cal2julian([2000 1.5 1])", "x =\n 2451544.5\n"},
      {"x = cal2julian([2000 1 1 0 0 0 0])", "", kBadSize, "Bad size"},
      {"x = julian2cal(2451545)", "x =\n      2000         1         1        12         0         0\n"},
      {"[y, m, d] = julian2cal(2451545)", "y =\n      2000\nm =\n         1\nd =\n         1\n"},
      // A time within 0.00005 s of midnight carries into the next date.
      {"x = julian2cal(cal2julian(2024, 2, 29, 23, 59, 59.99999))", "x =\n      2024         3         1         0         0         0\n"},
  };
  RunWithTable(cases);
}

}  // namespace
}  // namespace oxe
