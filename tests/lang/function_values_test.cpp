// Function values and the code they run through: the core library records
// reached by name, and the optimiser's rewrites that must keep what a loop
// or a folded expression means, at every optimisation level.
#include <gtest/gtest.h>

#include <string>

#include "engine/context.h"
#include "engine/extensions.h"
#include "engine/status.h"
#include "lang_cases.h"
#include "shell/core_library_table.h"
#include "support/oxe_runner.h"
#include "support/test_host.h"

namespace oxe {
namespace {

using test::LangCase;

void RunAtLevel(const LangCase& c, int level) {
  test::TestEngine engine;
  test::OxeSession session(engine);
  SetHostSettings(engine.ctx(), level, false);
  const test::OxeOutcome run = session.Run(c.text);
  EXPECT_EQ(run.status, c.status) << c.text << " at level " << level << "\n" << run.err;
  EXPECT_EQ(run.out, c.out) << c.text << " at level " << level;
  if (c.err[0] != '\0') {
    EXPECT_NE(run.err.find(c.err), std::string::npos) << c.text << "\n" << run.err;
  }
}

TEST(CoreLibrary, BuiltRecordsRunAsOxeText) {
  const LangCase cases[] = {
      {"x = md5('abc')", "x =\n900150983cd24fb0d6963f7d28e17f72\n"},
      {"x = sha1('abc')", "x =\na9993e364706816aba3e25717850c26c9cd0d89d\n"},
      {"x = base64encode('Man')", "x =\nTWFu\n"},
      {"x = base64decode('TWFu')", "x =\nMan\n"},
      {"x = bitand(12, 10)", "x =\n         8\n"},
      {"x = bitor(12, 10)", "x =\n        14\n"},
      {"x = bitxor(12, 10)", "x =\n         6\n"},
      {"x = intmax('uint8')", "x =\n 255uint8\n"},
      {"x = julian2cal(cal2julian([2000 1 1 12 0 0]))",
       "x =\n      2000         1         1        12         0         0\n"},
  };
  test::RunLangCases(cases);
}

TEST(CoreLibrary, RecordsNotBuiltAnswerNotSupported) {
  const LangCase cases[] = {
      {"x = ispc", "", kNotSupported, "Not supported"},
      {"x = polyval([1 2], 3)", "", kNotSupported, "Not supported"},
      {"x = fionread(1)", "", kNotSupported, "Not supported"},
      {"x = latex2mathml('a')", "", kNotSupported, "Not supported"},
      // A core builtin of the same name keeps answering.
      {"x = upper('ab')", "x =\nAB\n"},
  };
  test::RunLangCases(cases);
}

TEST(CoreLibrary, KeepsEveryRecordInItsPlace) {
  const ExtFunctionRecord* table = CoreLibraryTable();
  int count = 0;
  while (table[count].name[0] != '\0') ++count;
  EXPECT_EQ(count, kCoreLibraryRecordCount);
  struct Place {
    int index;
    const char* name;
  };
  const Place places[] = {{0, "+read"},   {3, "@OXE"},       {15, "!OXE"},  {26, "apply"},
                          {36, "md5"},    {158, "!OXE"},     {161, "!quaternion"},
                          {224, "+dump"}, {247, "+readlib"}};
  for (const Place& p : places) EXPECT_STREQ(table[p.index].name, p.name) << p.index;
  // Markers and hooks without a function stay without one.
  for (int i = 0; i < count; ++i) {
    const char first = table[i].name[0];
    if (first == '!' || first == '@' || first == '=' || first == '^') {
      EXPECT_EQ(table[i].function, nullptr) << table[i].name;
    }
  }
}

TEST(FunctionReferences, CallAndDisplay) {
  const LangCase cases[] = {
      {"f = @plus", "f =\n@plus\n"},
      {"f = @plus; x = f(2, 3)", "x =\n         5\n"},
      {"f = @sin; x = f(0)", "x =\n         0\n"},
      {"f = @md5; x = f('abc')", "x =\n900150983cd24fb0d6963f7d28e17f72\n"},
      {"f = str2fun('abs'); x = f(-4)", "x =\n         4\n"},
      {"f = @plus; x = feval(f, 1, 2)", "x =\n         3\n"},
      {"f = @nosuchfunction; x = f(1)", "", kUndefinedFunction},
      {"f = str2fun('a b')", "", kUndefinedFunction},
  };
  test::RunLangCases(cases);
}

TEST(Exist, ByKind) {
  const LangCase cases[] = {
      {"v = 1; x = exist('v')", "x =\ntrue\n"},
      {"v = 1; x = exist('v', 'var')", "x =\ntrue\n"},
      {"v = 1; x = exist('v', 'builtin')", "x =\nfalse\n"},
      {"x = exist('sin')", "x =\ntrue\n"},
      {"x = exist('sin', 'b')", "x =\ntrue\n"},
      {"x = exist('sin', 'v')", "x =\nfalse\n"},
      {"x = exist('sin', 'f')", "x =\nfalse\n"},
      {"x = exist('md5')", "x =\ntrue\n"},
      {"x = exist('sin x')", "x =\nfalse\n"},
      {"x = exist('si')", "x =\nfalse\n"},
      {"x = exist('')", "x =\nfalse\n"},
      {"x = exist('nosuchname')", "x =\nfalse\n"},
      {"x = exist(3)", "", kWrongTypeBuiltin},
  };
  test::RunLangCases(cases);
}

// A library function counts once it is compiled, not while only its source
// is known; a function file too.
TEST(Exist, UserFunctionsOnlyOnceCompiled) {
  const LangCase cases[] = {
      {"use lib\nx = exist('fromlib')", "x =\nfalse\n"},
      {"use lib\ny = fromlib(1); x = exist('fromlib')", "x =\ntrue\n"},
      {"use lib\ny = fromlib(1); x = exist('fromlib', 'f')", "x =\ntrue\n"},
      {"use lib\ny = fromlib(1); x = exist('fromlib', 'b')", "x =\nfalse\n"},
      {"y = sq(2); x = exist('sq', 'f')", "x =\ntrue\n"},
      {"y = sq(2); x = exist('sq', 'v')", "x =\nfalse\n"},
  };
  for (const LangCase& c : cases) {
    test::TestEngine engine;
    engine.addFunctionSource("sq", "function y = sq(x)\n  y = x * x;\n");
    engine.addLibrarySource("lib", "function r = fromlib(x)\n  r = x + 1;\n");
    test::OxeSession session(engine);
    const test::OxeOutcome run = session.Run(c.text);
    EXPECT_EQ(run.status, c.status) << c.text << "\n" << run.err;
    EXPECT_EQ(run.out, c.out) << c.text;
  }
}

TEST(EmptyLoopRewrite, LeavesTheVariableOnAnEmptyRange) {
  const LangCase cases[] = {
      {"i = 7; for i = 1:0, end; i", "i =\n         7\n"},
      {"i = 7; for i = 5:-1:6, end; i", "i =\n         7\n"},
      {"i = 7; for i = 1:3, end; i", "i =\n         3\n"},
      {"i = 7; for i = 1:2:6, end; i", "i =\n         5\n"},
      {"i = 7; for i = int8(1):int8(0), end; i", "i =\n         7\n"},
      {"i = 7; for i = int8(1):int8(4), end; i", "i =\n    4int8\n"},
      // A zero step is refused as the range itself refuses it, never
      // divided by.
      {"i = 7; for i = 1:0:5, end; i", "", kObjectTooLarge},
      {"i = 7; for i = int8(1):int8(0):int8(5), end; i", "", kObjectTooLarge},
  };
  for (const int level : {0, 2, 3, 4})
    for (const LangCase& c : cases) RunAtLevel(c, level);
}

TEST(Folding, StaysOffJumpTargets) {
  const LangCase cases[] = {
      // int8 of 300 wraps to 44; || gives its second operand when the
      // first is false.
      {"c = true; x = int8(c ? 300 : 6)", "x =\n   44int8\n"},
      {"c = false; x = int8(c ? 300 : 6)", "x =\n    6int8\n"},
      {"a = true; x = int8(a || 300)", "x =\n    1int8\n"},
      {"a = false; x = int8(a || 300)", "x =\n   44int8\n"},
      {"c = true; x = -(c ? 5 : 6)", "x =\n        -5\n"},
      {"c = false; x = -(c ? 5 : 6)", "x =\n        -6\n"},
  };
  for (const int level : {3, 4})
    for (const LangCase& c : cases) RunAtLevel(c, level);
}

}  // namespace
}  // namespace oxe
