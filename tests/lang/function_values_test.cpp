// Function values and the code they run through: the core library records
// reached by name, and the optimiser's rewrites that must keep what a loop
// or a folded expression means, at every optimisation level.
#include <gtest/gtest.h>

#include <string>

#include "engine/context.h"
#include "engine/extensions/extensions.h"
#include "engine/status.h"
#include "lang_cases.h"
#include "library/core_library_table.h"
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
      {"x = findstr('abc', 'b')", "", kNotSupported, "Not supported"},
      // A record built since answers.
      {"x = latex2mathml('a')", "x =\n<mi>a</mi>\n"},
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


// Function files the cases below call.
void AddFunctionValueFunctions(test::TestEngine& engine) {
  engine.addFunctionSource("twoout", "function [u, v] = twoout(x)\n  u = x + 1;\n  v = 10 * x;\n");
  engine.addFunctionSource("cellsum",
                           "function r = cellsum(c)\n  r = sum(cellfun(@(y) 2 * y, c));\n");
  engine.addFunctionSource("failing", "function r = failing(x)\n  r = x(5);\n");
  engine.addFunctionSource("failslate",
                           "function r = failslate(x)\n  if x == 4, r = x(5); else r = x; end\n");
  engine.addFunctionSource("countdown",
                           "function r = countdown(n)\n"
                           "  if n == 0\n    r = 0;\n  else\n"
                           "    r = n + cellfun(@countdown, {n - 1});\n  end\n");
}

TEST(AnonymousFunctions, CaptureCallAndDisplay) {
  const LangCase cases[] = {
      // Captured values are copies taken when the function is made.
      {"a = 2; f = @(x) x*a; a = 5; y = f(3)", "y =\n         6\n"},
      {"a = 1; b = 2; f = @(x) x + a + b; a = 10; b = 20; y = f(1)", "y =\n         4\n"},
      {"a = 3; f = @(x) x + a; clear a; y = f(1)", "y =\n         4\n"},
      {"h = @() 42; y = h()", "y =\n        42\n"},
      {"g = @(x) x.^2 + 1; g", "g =\n<inline function>\n"},
      {"g = @(x) x.^2 + 1; g(3)", "ans =\n        10\n"},
      {"f = @(x, y) x + y; z = f(1, 2)", "z =\n         3\n"},
      {"f = @(varargin) numel(varargin); y = f(1, 2, 3)", "y =\n         3\n"},
      // Nested: the inner function captures the outer one's parameter.
      {"f = @(x) @(y) x + y; g = f(2); z = g(3)", "z =\n         5\n"},
      {"a = 100; f = @(x) @(y) x + y + a; g = f(2); a = 0; z = g(3)", "z =\n       105\n"},
      // A parameter hides a variable of the same name.
      {"x = 7; f = @(x) x + 1; y = f(1)", "y =\n         2\n"},
      {"y = 7; f = @(y) 2 * y; z = f(4)", "z =\n         8\n"},
      // A body that is one call passes every output through.
      {"f = @(x) size(x); [r, c] = f(ones(2, 3))", "r =\n         2\nc =\n         3\n"},
      // Shown as a statement's value.
      {"h = @(x) max(x); h([1 3])", "ans =\n         3\n"},
      {"f = @(x) twoout(x); [u, v] = f(3)", "u =\n         4\nv =\n        30\n"},
      {"k = 2; f = @(x) twoout(x * k); [u, v] = f(3)", "u =\n         7\nv =\n        60\n"},
      {"x = fun2str(@(x) x + 1)", "x =\nfunction y=f(x);y=x+1;\n"},
      {"x = isfun(@(x) 1)", "x =\ntrue\n"},
  };
  test::RunLangCases(cases, AddFunctionValueFunctions);
}

// A body that begins with a string: the quote after the parameter list opens
// it (it transposes nothing), so its blanks, '%' and ',' stay in the string.
// After an operand inside the body a quote still transposes.
TEST(AnonymousFunctions, BodiesThatBeginWithAString) {
  const LangCase cases[] = {
      {"f = @(x) 'a  b'; y = f(1)", "y =\na  b\n"},
      {"f = @(x) 'a%b,c;'; y = f(1)", "y =\na%b,c;\n"},
      {"f = @(x)'ab'; y = f(1)", "y =\nab\n"},
      {"f = @() 'x'''; y = f()", "y =\nx'\n"},
      {"f = @(x) '\u00e9'; y = double(f(1))", "y =\n       233\n"},
      {"f = {@(x) 'a b', 1}; y = f{1}(0)", "y =\na b\n"},
      {"f = @(x) x'; y = f([1 2])", "y =\n         1\n         2\n"},
      {"f = @(x) (x)' + 1; y = f([1 2])", "y =\n         2\n         3\n"},
  };
  test::RunLangCases(cases);
}

TEST(AnonymousFunctions, Refusals) {
  const LangCase cases[] = {
      {"f = @(x", "", kBadAnonFun, "Bad anonymous function"},
      {"f = @(x=1) x", "", kBadAnonFun, "Bad anonymous function"},
      {"f = @(x)", "", kBadAnonFun, "Bad anonymous function"},
      {"f = @", "", kBadFunRef, "Bad function reference"},
      {"f = @1", "", kBadFunRef, "Bad function reference '1'"},
      {"f = @(x) x; y = f(1, 2)", "", kTooManyArgin, "Too many input arguments"},
      {"g = @(x) nosuchfunction(x); y = g(1)", "", kUndefinedFunction, "nosuchfunction"},
      // An error inside the function unwinds to the caller's handler.
      {"f = @(x) x(5); try, y = f(1); catch, disp('caught'), end; z = 1",
       "caught\nz =\n         1\n"},
  };
  test::RunLangCases(cases, AddFunctionValueFunctions);
}

// An anonymous function is compiled into half of the free data stack, its
// variable table with it: a table that has no room there is a lack of room
// like any other, and the compilation runs again once the block has grown.
// Every engine starts from the smallest block.
TEST(AnonymousFunctions, ManyCapturedVariablesInASmallBlock) {
  std::string names, values;
  for (int i = 0; i < 100; ++i) {
    names += (i > 0 ? " + v" : "v") + std::to_string(i);
    values += "v" + std::to_string(i) + " = " + std::to_string(i) + "; ";
  }
  const std::string texts[] = {
      values + "f = @(x) x + " + names + "; disp(f(1))",
      "function g()\n" + values + "\nX = zeros(1, 1000);\nf = @(x) x + " + names +
          ";\ndisp(f(2))\nendfunction\ng()",
      "y = inline('" + names + "', " + [] {
        std::string args;
        for (int i = 0; i < 100; ++i) args += (i > 0 ? ", 'v" : "'v") + std::to_string(i) + "'";
        return args;
      }() + "); disp(class(y))",
  };
  const char* const outputs[] = {"      4951\n", "      4952\n", "inline\n"};
  for (int i = 0; i < 3; ++i) {
    test::TestEngine engine(kMinimumBlockSize);
    test::OxeSession session(engine);
    const test::OxeOutcome run = session.Run(texts[i]);
    EXPECT_EQ(run.status, kOk) << texts[i] << "\n" << run.err;
    EXPECT_EQ(run.out, outputs[i]) << texts[i];
  }
}

TEST(Inline, ExpressionsAndFunctionTexts) {
  const LangCase cases[] = {
      // The argument nearest to 'x' among the lone letters.
      {"f = inline('a*x+b'); x = fun2str(f)", "x =\nfunction y=f(x);y=a*x+b;\n"},
      {"f = inline('t + s'); x = fun2str(f)", "x =\nfunction y=f(t);y=t + s;\n"},
      {"f = inline('2 * pi'); x = fun2str(f)", "x =\nfunction y=f(x);y=2 * pi;\n"},
      {"f = inline('a*x+b', 'a', 'x'); x = fun2str(f)", "x =\nfunction y=f(a,x);y=a*x+b;\n"},
      {"f = inline('t * 2'); y = f(4)", "y =\n         8\n"},
      // A parameters structure: one field binds its value alone, several
      // are unpacked by deal.
      {"p.k = 3; f = inline('k * x', 'x', p); y = f(2)", "y =\n         6\n"},
      {"p.a = 1; p.b = 2; f = inline('a*x+b', 'x', p); y = f(3)", "y =\n         5\n"},
      {"p.a = 1; p.b = 2; f = inline('a*x+b', 'x', p); x = fun2str(f)",
       "x =\nfunction y=f(_,x);(a,b)=deal(_{:});y=a*x+b;\n"},
      {"p.a = 1; p.b = 2; f = inline('a+b+_3', '_3', p); x = fun2str(f)",
       "x =\nfunction y=f(_4,_3);(a,b)=deal(_4{:});y=a+b+_3;\n"},
      // The variable-outputs form calls through apply.
      {"f = inline('twoout(x)', 'x', true); x = fun2str(f)",
       "x =\nfunction varargout=f(x);varargout=apply(@twoout,{x},max(nargout,1));\n"},
      {"f = inline('twoout(x)', 'x', true); [u, v] = f(2)", "u =\n         3\nv =\n        20\n"},
      // A whole function text, with a bound first argument.
      {"f = inline('function r = g(q, x)\\n r = q + x;', 10); y = f(1)", "y =\n        11\n"},
      {"f = inline('function r = g(x)\\n r = -x;'); y = f(1)", "y =\n        -1\n"},
      {"f = inline('function r = g(x)\\n r = -x;', 'a')", "", kTooManyArgin},
      {"f = inline('   ')", "", kBadArg},
      // The generated text is measured before it is written: one that a
      // value cannot keep is refused.
      {"t = repmat('x+', 1, 20000); f = inline([t 'x'])", "", kObjectTooLarge},
      {"t = repmat('x+', 1, 2000); f = inline([t 'x']); y = f(1)", "y =\n      2001\n"},
      {"f = inline(3)", "", kWrongTypeBuiltin},
      {"f = inline('x +* 2'); y = 1", "", kUnrecognizedToken},
  };
  test::RunLangCases(cases, AddFunctionValueFunctions);
}

TEST(Deal, CopiesAndSelections) {
  const LangCase cases[] = {
      {"[a, b] = deal(1, 2)", "a =\n         1\nb =\n         2\n"},
      {"[a, b] = deal(1, 2, 3)", "a =\n         1\nb =\n         2\n"},
      {"[a, b, c] = deal(5)", "a =\n         5\nb =\n         5\nc =\n         5\n"},
      {"x = deal(7)", "x =\n         7\n"},
      {"[a, b, c] = deal(1, 2)", "", kTooManyArgout},
      {"c = {4, 5}; [a, b] = deal(c{:})", "a =\n         4\nb =\n         5\n"},
  };
  test::RunLangCases(cases);
}

TEST(Apply, CallsOnceWithTheListsElements) {
  const LangCase cases[] = {
      {"r = apply(@plus, {1, 2})", "r =\n {3}\n"},
      {"r = apply(@size, {ones(2, 3)}, 2)", "r =\n {2,3}\n"},
      {"r = apply(@twoout, {4})", "r =\n {5,40}\n"},
      {"r = apply(@twoout, {4}, 1)", "r =\n {5}\n"},
      {"r = apply('twoout', {4}, 0)", "r =\n {}\n"},
      {"f = @(x) 2 * x; r = apply(f, {21})", "r =\n {42}\n"},
      {"r = apply(@plus, {1}, 70000)", "", kOutOfRangeArg},
      {"r = apply(@plus, {1}, 2^31)", "", kOutOfRangeArg},
      {"r = apply(@plus, {1}, -1e300)", "", kOutOfRangeArg},
      {"r = apply(@plus, {1}, NaN)", "", kOutOfRangeArg},
      {"r = apply(@plus, {1}, 1.5)", "", kOutOfRangeArg},
      {"r = apply(@plus, 1)", "", kWrongTypeBuiltin},
      {"r = apply(@plus, {1}, 1, 2)", "", kWrongTypeBuiltin},
      {"r = apply(@(x) x(5), {1})", "", kIndexOutOfRange},
  };
  test::RunLangCases(cases, AddFunctionValueFunctions);
}

TEST(Cellfun, GathersScalarsIntoAnArray) {
  const LangCase cases[] = {
      {"c = cellfun(@(x) x * 2, {1, 2, 3})", "c =\n         2         4         6\n"},
      {"c = cellfun(@(x) x * 2, {1, 2; 3, 4})", "c =\n         2         4\n         6         8\n"},
      {"c = cellfun(@sin, {0, 0})", "c =\n         0         0\n"},
      {"c = cellfun('abs', {-1, 2})", "c =\n         1         2\n"},
      {"c = cellfun(@(x, y) x + y, {1, 2}, 5)", "c =\n         6         7\n"},
      {"c = cellfun(@(x) int8(x), {1, 2})", "c =\n1x2 int8 array\n    1    2\n"},
      {"c = cellfun(@(x) x > 1, {1, 2})", "c =\n F T\n"},
      {"c = cellfun(@(x) upper(x), {'a', 'b'})", "c =\nAB\n"},
      {"c = cellfun(@(x) x * 1i, {1, 2})", "c =\n       0 +      1j       0 +      2j\n"},
      {"c = cellfun(@(x) x, {})", "c =\n []\n"},
      {"c = cellfun(@(x) x, {1, int8(2)})", "", kWrongTypeBuiltin},
      {"c = cellfun(@(x) x, {int8(1), int16(2)})", "", kWrongTypeBuiltin},
      {"c = cellfun(@(x) [x x], {1})", "", kBadSize},
      {"c = cellfun(@(x) {x}, {1})", "", kWrongTypeBuiltin},
      {"c = cellfun(@(x) x, [1 2])", "", kWrongTypeBuiltin},
      {"c = cellfun(3, {1})", "", kWrongTypeBuiltin},
      // Nested: cellfun inside a function that cellfun calls, and recursion.
      {"c = cellfun(@cellsum, {{1, 2}, {3}})", "c =\n         6         6\n"},
      {"c = cellfun(@(x) cellsum({x, x}), {1, 2})", "c =\n         4         8\n"},
      {"c = countdown(4)", "c =\n        10\n"},
      // Re-entered through a call by name, and inside one another.
      {"c = feval('cellfun', @(x) x + 1, {1, 2})", "c =\n         2         3\n"},
      {"r = apply(@cellfun, {@(x) x + 1, {1, 2}}); c = r{1}", "c =\n         2         3\n"},
      {"c = cellfun(@(x) apply(@plus, {x, 1}){1}, {1, 2})", "c =\n         2         3\n"},
      // An error inside leaves nothing behind once a handler runs.
      {"try, c = cellfun(@failing, {1, 2}); catch, disp('caught'), end; x = 1",
       "caught\nx =\n         1\n"},
      {"c = cellfun(@failing, {1})", "", kIndexOutOfRange},
      // An error at a later element, once the calls share one frame.
      {"try, c = cellfun(@failslate, {1, 2, 3, 4, 5}); catch, disp('caught'), end; c = cellfun(@failslate, {1, 2, 3})",
       "caught\nc =\n         1         2         3\n"},
      {"c = cellfun(@failslate, {1, 2, 3, 4})", "", kIndexOutOfRange},
  };
  test::RunLangCases(cases, AddFunctionValueFunctions);
}

// An error in the called function, caught by the caller, leaves none of the
// builtin's arguments or work values on the stack: the stacks end as after
// the same line whose calls succeed.
TEST(Cellfun, AnErrorLeavesNoWorkValues) {
  auto stackAfter = [](const char* function) {
    test::TestEngine engine;
    AddFunctionValueFunctions(engine);
    test::OxeSession session(engine);
    const std::string text = std::string("for k = 1:20, try, c = cellfun(@") + function +
                             ", {1, 2, 3, 4, 5}); catch, end, end; x = 1;";
    EXPECT_EQ(session.Run(text).status, kOk) << text;
    return std::pair<int32_t, int32_t>(engine.ctx()->typeTop, engine.ctx()->dataUsed);
  };
  EXPECT_EQ(stackAfter("failing"), stackAfter("abs"));
  EXPECT_EQ(stackAfter("failslate"), stackAfter("abs"));
}

TEST(Arrayfun, GathersEachOutput) {
  const LangCase cases[] = {
      {"c = arrayfun(@(x) x * 2, [1 2; 3 4])", "c =\n         2         4\n         6         8\n"},
      {"[a, b] = arrayfun(@twoout, [1 2])", "a =\n         2         3\nb =\n        10        20\n"},
      {"c = arrayfun(@(x, y) x * y, [1 2], [3 4])", "c =\n         3         8\n"},
      {"c = arrayfun(@(x) x, zeros(1, 0))", "c =\n []\n"},
      {"c = arrayfun(@(x) class(x), int8([1 2]))", "", kNonScalarArg},
      {"c = arrayfun(@(x) x, int8([1 2]))", "c =\n1x2 int8 array\n    1    2\n"},
      {"c = arrayfun(@(x) x, 'ab')", "c =\nab\n"},
      {"c = arrayfun(@(x) x * 2, {1, 2})", "c =\n         2         4\n"},
      {"c = arrayfun(@(x, y) x, [1 2], [1 2 3])", "", kIncompatibleSize},
      {"c = arrayfun(@(e) numel(e.b), structarray('a', {1, 2}, 'b', {'xy', 'xyz'}))",
       "c =\n         2         3\n"},
      {"c = cellfun(@(e) e.a * 2, structarray('a', {1, 2, 3}))", "c =\n         2         4         6\n"},
  };
  test::RunLangCases(cases, AddFunctionValueFunctions);
}

TEST(Map, GathersListsOfAnyValues) {
  const LangCase cases[] = {
      {"c = map(@(x) x * 2, {1, 2})", "c =\n {2,4}\n"},
      {"c = map(@(x, y) x + y, {1, 2, 3}, {10})", "c =\n {11,12,13}\n"},
      {"c = map(@(x) [x x], {1, 2})", "c =\n {real 1x2,real 1x2}\n"},
      {"c = map(@(x) x, {})", "c =\n {}\n"},
      {"c = map(@(x) x, {1, 2}, {1, 2, 3})", "", kIncompatibleSize},
      {"c = map(@(x) cellsum(x), {{1}, {2, 3}})", "c =\n {2,10}\n"},
      // Struct arrays element by element, one element given to every call.
      {"s = structarray('a', {1, 2, 3}, 'b', {'x', 'y', 'z'}); c = map(@(e) [e.b e.b], s)",
       "c =\n {'xx','yy','zz'}\n"},
      {"t = structarray('a', {7}); c = map(@(e, x) e.a + x, t, {1, 2, 3})", "c =\n {8,9,10}\n"},
      {"c = map(@(e, x) [e.b x], structarray('b', {'p', 'q'}), {'1', '2'})", "c =\n {'p1','q2'}\n"},
      // Each output gathered into a list of its own.
      {"[p, q] = map(@(x) deal(x, -x), {1, 2, 3})", "p =\n {1,2,3}\nq =\n {-1,-2,-3}\n"},
      {"c = map(@(x) x + 1, num2cell(1:3000)); disp(numel(c)); disp(c{1}); disp(c{3000})",
       "      3000\n         2\n      3001\n"},
  };
  test::RunLangCases(cases, AddFunctionValueFunctions);
}

TEST(Fevalx, ExpandsToACommonSize) {
  const LangCase cases[] = {
      {"c = fevalx(@plus, [1; 2], [10 20 30])",
       "c =\n        11        21        31\n        12        22        32\n"},
      {"c = fevalx(@(a, b) size(a), [1; 2], [10 20 30])", "c =\n         2         3\n"},
      {"c = fevalx(@plus, 1, 2)", "c =\n         3\n"},
      {"c = fevalx(@plus, [1 2], [1 2 3])", "", kIncompatibleSize},
      {"c = fevalx(@(a, b) a, {1}, [1 2])", "", kWrongTypeBuiltin},
      {"c = fevalx(3, 1)", "", kWrongTypeBuiltin},
  };
  test::RunLangCases(cases, AddFunctionValueFunctions);
}

TEST(Split, DropsEmptyPieces) {
  const LangCase cases[] = {
      {"c = split('a,,b,', ',')", "c =\n {'a','b'}\n"},
      {"c = split(',a', ',')", "c =\n {'a'}\n"},
      {"c = split('', ',')", "c =\n {}\n"},
      {"c = split('abc', '')", "c =\n {'abc'}\n"},
      {"c = split('a--b---c', '--')", "c =\n {'a','b','-c'}\n"},
      {"c = split('abc', 'abcd')", "c =\n {'abc'}\n"},
      {"c = split(1, ',')", "", kWrongTypeBuiltin},
      {"c = split(repmat('ab,', 1, 3000), ','); disp(numel(c)); disp(c{1}); disp(c{3000})",
       "      3000\nab\nab\n"},
  };
  test::RunLangCases(cases);
}

TEST(Eval, RunsInTheCallersScope) {
  const LangCase cases[] = {
      {"x = 1; eval('x = 5;'); x", "x =\n         5\n"},
      {"y = eval('2 + 3')", "y =\n         5\n"},
      {"eval('1 + 1')", "ans =\n         2\n"},
      {"y = evaldouble(4)", "y =\n         8\n"},
      {"try, eval('x = = 1'), catch, disp('refused'), end", "refused\n"},
      {"x = eval(3)", "", kWrongTypeBuiltin},
  };
  test::RunLangCases(cases, [](test::TestEngine& engine) {
    engine.addFunctionSource("evaldouble",
                             "function r = evaldouble(q)\n  r = 0;\n  eval('r = 2 * q;');\n");
  });
}

// A text that is no name names no function in the message, not even the
// builtin that was asked.
TEST(FunctionNames, RefusedNamesNameNoFunction) {
  const LangCase cases[] = {
      {"feval('../x', 1)", "", kUndefinedFunction, "Undefined function"},
      {"feval('nosuch', 1)", "", kUndefinedFunction, "Undefined function 'nosuch' 'feval'"},
  };
  test::RunLangCases(cases);
  test::TestEngine engine;
  test::OxeSession session(engine);
  const test::OxeOutcome run = session.Run("feval('../x', 1)");
  EXPECT_EQ(run.err.find("feval"), std::string::npos) << run.err;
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

namespace oxe {
namespace {

// A body that is one call passes on as many outputs as are asked of it,
// none included: callbacks that only act (`@() disp(x)`) are the common case.
TEST(AnonymousFunctions, OneCallBodiesGiveWhatIsAsked) {
  const test::LangCase cases[] = {
      {"f = @() disp('hi'); f()", "hi\n"},
      {"g = @(x) disp(x); g(3)", "         3\n"},
      {"f = @() max(3); disp(f())", "         3\n"},
      {"f = @() max([1 5]); [m, i] = f(); disp([m i])", "         5         2\n"},
      {"h = @(x) max(x); h([1 3])", "ans =\n         3\n"},
      {"k = @() disp(1); c = k()", "         1\n", kNotEnoughVarargout, "Not enough elements in varargout"},
      // The statement around an anonymous function asks nothing of its body.
      {"[x, f] = fminbnd(@(x) abs(x - 1), [0 3]); disp(round(x * 1e6) / 1e6)", "         1\n"},
      {"[a, b] = max(arrayfun(@(x) sin(x) + 0, [1 2 3])); disp(b)", "         2\n"},
  };
  test::RunLangCases(cases);
}

}  // namespace
}  // namespace oxe

namespace oxe {
namespace {

// eval at the command line names new variables in the workspace's free
// slots; the line itself was compiled before they existed, so it reaches
// them where it assigns them, and later lines and texts reach them by name.
TEST(Eval, NewVariablesAtTheCommandLine) {
  test::TestEngine engine;
  test::OxeSession session(engine);
  test::OxeOutcome run = session.Run("eval('y = 3;'); x = 1; eval('z = x + y;');");
  EXPECT_EQ(run.status, kOk) << run.err;
  run = session.Run("disp([y z])");
  EXPECT_EQ(run.status, kOk) << run.err;
  EXPECT_EQ(run.out, "         3         4\n");
  run = session.Run("for k = 1:3, eval(sprintf('v%d = k * 10;', k)); end");
  EXPECT_EQ(run.status, kOk) << run.err;
  run = session.Run("disp(v1 + v2 + v3), eval('q = 5'); q = q + 1");
  EXPECT_EQ(run.status, kOk) << run.err;
  EXPECT_EQ(run.out, "        60\nq =\n         5\nq =\n         6\n");
}

}  // namespace
}  // namespace oxe

namespace oxe {
namespace {

// A body that is one builtin taking no inputs (`@(t, y) 0`, `@(x) NaN`):
// the statement around the anonymous function asks nothing of it, whatever
// number of outputs the statement wants; the function gives one value to
// whoever calls it, a solver re-entered under that statement included.
TEST(AnonymousFunctions, BareBuiltinBodiesUnderStatementsOfSeveralOutputs) {
  const test::LangCase cases[] = {
      {"[x, v] = fminbnd(@(x) pi, [-1 2]); fprintf('%g %.4f\\n', x, v)", "2 3.1416\n"},
      {"[x, v] = fminbnd(@(x) NaN, [-1 2])", "", kNoConvergence},
      // Compiled and called: the solver itself refuses a logical value.
      {"[x, v] = fminbnd(@(x) false, [-1 2])", "", kWrongType, "'fminbnd'"},
      {"[t, y] = ode45(@(t, y) pi, [0 1], 1); fprintf('%g %.4f\\n', t(end), y(end))",
       "1 4.1416\n"},
      {"[t, y] = ode45(@(t, y) 0, [0 1], 1); fprintf('%g %g\\n', t(end), y(end))", "1 1\n"},
      {"[x, f] = fminsearch(@(x) eps, 1); disp(f == eps)", "true\n"},
      {"[x, v] = fminbnd(@(c) c^2 + fminbnd(@(y) pi, [0 1]), [-1 2]); fprintf('%.4f\\n', v)",
       "1.0000\n"},
      {"[a, b] = deal(@() NaN, 2); disp([a() b])", "       nan         2\n"},
      {"[a, b] = deal(@(t, y) true, @() eps); disp(a(1, 2)), disp(b() == eps)",
       "true\ntrue\n"},
      // Asked for two outputs itself, such a body still gives one.
      {"f = @() false; [a, b] = f()", "", kTooManyArgout},
  };
  test::RunLangCases(cases);
}

}  // namespace
}  // namespace oxe
