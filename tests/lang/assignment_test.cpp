// Indexed assignment as a user writes it: a(i, j) = v, c{i} = v, s(k).f = v,
// a(i) = [], x(end+1) = v and subsasgn, written as OXE text. Every case runs
// its lines one command line at a time and checks the stacks and every
// variable's heap cell after each line, so that a size word gone wrong in
// the middle of a case is caught where it happens.
#include <gtest/gtest.h>

#include <cstring>
#include <sstream>
#include <string>
#include <vector>

#include "engine/context.h"
#include "engine/frames/frames.h"
#include "engine/values/heap.h"
#include "engine/indexing/index_assign.h"
#include "engine/values/lists.h"
#include "engine/values/push.h"
#include "engine/indexing/references.h"
#include "engine/status.h"
#include "engine/values/value_check.h"
#include "engine/values/values.h"
#include "engine/values/variables.h"
#include "lang_cases.h"
#include "support/oxe_runner.h"
#include "support/test_host.h"

namespace oxe {
namespace {

// The statements of a line that end with ';' outside brackets and quotes,
// each with its ';'; a line holding a loop stays whole.
std::vector<std::string> Statements(const std::string& line) {
  if (line.find("for ") != std::string::npos) return {line};
  std::vector<std::string> out;
  std::string piece;
  int depth = 0;
  bool quoted = false;
  for (char ch : line) {
    piece += ch;
    if (ch == '\'') quoted = !quoted;
    if (quoted) continue;
    if (ch == '(' || ch == '[' || ch == '{') ++depth;
    if (ch == ')' || ch == ']' || ch == '}') --depth;
    if (ch == ';' && depth == 0) {
      out.push_back(piece);
      piece.clear();
    }
  }
  if (piece.find_first_not_of(' ') != std::string::npos) out.push_back(piece);
  return out;
}

// Runs the text statement by statement as command lines of one session;
// the heap and the stacks are checked after every statement.
test::OxeOutcome RunLines(test::TestEngine& engine, test::OxeSession& session,
                          const std::string& text) {
  test::OxeOutcome all;
  std::vector<std::string> statements;
  std::istringstream lines(text);
  std::string line;
  while (std::getline(lines, line))
    for (const std::string& statement : Statements(line)) statements.push_back(statement);
  for (const std::string& line : statements) {
    const test::OxeOutcome run = session.Run(line);
    all.out += run.out;
    all.err += run.err;
    all.status = run.status;
    const std::string fault = CheckValueStacks(engine.ctx());
    EXPECT_EQ(fault, "") << "after: " << line;
    if (run.status != kOk) break;
  }
  return all;
}

// The index of the command line's variable `name`, -1 when it has none.
int VariableNamed(InterpContext* ctx, const std::string& name) {
  const char* names = nullptr;
  int count = 0;
  GetVariableTable(ctx, &names, &count);
  for (int i = 0; i < count; ++i)
    if (names + kLocalNameBytes * i == name) return i;
  return -1;
}

// Every table of this file runs statement by statement.
void RunAssignmentCases(const auto& cases) {
  test::LangRun how;
  how.run = RunLines;
  test::RunLangCases(cases, how);
}

TEST(Assignment, CreationOfVariables) {
  const test::LangCase cases[] = {
      {"x(3) = 7", "x =\n         0         0         7\n"},
      {"x(2, 3) = 1", "x =\n         0         0         0\n         0         0         1\n"},
      {"c{3} = 7\nsize(c)", "c =\n {[],[],7}\nans =\n         1         3\n"},
      {"s.a = 1\ns.a", "s =\na: 1\nans =\n         1\n"},
      {"s.a.b = 2;\ns.a.b", "ans =\n         2\n"},
      {"c = {}; c{2}.a = 5;\nc{2}.a", "ans =\n         5\n"},
      {"x = int8(1); x(3) = 5", "x =\n1x3 int8 array\n    1    0    5\n"},
      {"x = {}; x(3) = {4}\nx{3}", "x =\n1x3 cell array\nans =\n         4\n"},
      {"a(:) = [1 2; 3 4]", "a =\n         1         2\n         3         4\n"},
      {"a = int8([]); a(:) = [1 2]", "a =\n1x2 int8 array\n    1    2\n"},
      {"c = {}; c(:) = {1, 2}", "c =\n {1,2}\n"},
  };
  RunAssignmentCases(cases);
}

// The rows of growth and assignment into arrays.
TEST(Assignment, GrowthAndAssignmentOfArrays) {
  const test::LangCase cases[] = {
      {"a = [1 2 3]; a(5) = 7", "a =\n         1         2         3         0         7\n"},
      {"a = [1 2; 3 4]; a(3, 3) = 9",
       "a =\n         1         2         0\n         3         4         0\n"
       "         0         0         9\n"},
      {"a = [1 2; 3 4]; a(:) = 5", "a =\n         5         5\n         5         5\n"},
      {"a = [1 2; 3 4]; a(:) = [1 2 3]", "", 42,
       "Incompatible size of right-hand side expression in assignment to variable 'a'"},
      {"x = int8([1 2]); x([1 2]) = [1 2 3]", "", 42, "in assignment to variable 'x'"},
      {"s.a = [1 2]; s.a(1:2) = [1 2 3]", "", 42, "in assignment to variable 's'"},
      {"c = {[1 2]}; c{1}(:) = [1 2 3]", "", 42, "in assignment to variable 'c'"},
      {"a = [1 2; 3 4]; a(:, 1) = [7; 8]", "a =\n         7         2\n         8         4\n"},
      {"a = [1 2 3]; a(1) = 1i\nimag(a)",
       "a =\n       0 +      1j       2                3         \n"
       "ans =\n         1         0         0\n"},
      {"a = zeros(2, 3); a(:, logical([0 1 1])) = 7",
       "a =\n         0         7         7\n         0         7         7\n"},
      {"a = [1 2 3 4]; a(a > 2) = 0", "a =\n         1         2         0         0\n"},
      {"a = 1:5; a(end+1:end+2) = [8 9]",
       "a =\n         1         2         3         4         5         8         9\n"},
      {"x = 5; x(2, 1) = 3", "x =\n         5\n         3\n"},
      // Growth moves each row of the value, pages and imaginary parts too.
      {"a = reshape(1:12, 2, 3, 2); a(3, 4, 3) = 99;\nsize(a)\na(:, :, 2)",
       "ans =\n         3         4         3\nans =\n         7         8         9         0\n"
       "        10        11        12         0\n         0         0         0         0\n"},
      {"b = [1+2i 3; 4 5i]; b(3, 3) = 7",
       "b =\n       1 +      2j       3                0         \n"
       "       4                0 +      5j       0         \n"
       "       0                0                7         \n"},
      {"m = magic(3); m(:, end+1) = [1; 2; 3]",
       "m =\n         8         1         6         1\n         3         5         7         2\n"
       "         4         9         2         3\n"},
      {"x = zeros(0, 1); x(end+1) = 3", "x =\n         3\n"},
      {"a = int8([1 2]); a(2) = 300", "a =\n1x2 int8 array\n    1   44\n"},
      {"a = 'abc'; a(5) = 'x';\ndouble(a)",
       "ans =\n        97        98        99         0       120\n"},
      {"b = true(1, 2); b(4) = 1", "b =\n T T F T\n"},
      {"z = zeros(2, 2); z(1, 1, 2) = 5;\nsize(z)", "ans =\n         2         2         2\n"},
      {"x = 1:3; x(2, :) = 4:6", "x =\n         1         2         3\n         4         5         6\n"},
      {"a = single([1 2]); a(3) = 2.5", "a =\n1x3 single array\n         1         2       2.5\n"},
      {"a = [1 2]; a(0) = 1", "", kIndexOutOfRange, "Index out of range (0) for variable 'a'"},
      {"a = [1 2]; a(1.5) = 1", "", 28, "Non-integer index for variable 'a'"},
  };
  RunAssignmentCases(cases);
}

// An empty array filled through colons alone takes the right-hand side's
// shape and keeps its own class: characters stay characters, though they
// share their element class with uint16.
TEST(Assignment, AnEmptyArrayFilledThroughColonsKeepsItsClass) {
  const test::LangCase cases[] = {
      {"a = ''; a(:) = 'abc'\nclass(a)", "a =\nabc\nans =\nchar\n"},
      {"a = ''; a(:, :) = [72 105]", "a =\nHi\n"},
      {"s.t = ''; s.t(:) = 'ab'; class(s.t)", "ans =\nchar\n"},
      {"c = {''}; c{1}(:) = 'ab'; class(c{1})", "ans =\nchar\n"},
      {"a = logical([]); a(:) = [1 0]", "a =\n T F\n"},
      {"a = int8([]); a(:) = 'ab'", "a =\n1x2 int8 array\n   97   98\n"},
  };
  RunAssignmentCases(cases);
}

// The rows of deletion from arrays.
TEST(Assignment, DeletionFromArrays) {
  const test::LangCase cases[] = {
      {"a = [1 2 3 4]; a([2 2]) = []", "a =\n         1         3         4\n"},
      {"a = [1 2; 3 4; 5 6]; a(1) = []", "a =\n         2         3         4         5         6\n"},
      {"a = [1; 2; 3]; a(2) = []", "a =\n         1\n         3\n"},
      {"a = magic(3); a(2, :) = []", "a =\n         8         1         6\n         4         9         2\n"},
      {"a = zeros(3, 4); a(:, 2) = [];\nsize(a)", "ans =\n         3         3\n"},
      {"a = magic(3); a(2, [1 2]) = []", "", 30, "Deleting elements along multiple dimensions"},
      {"a = magic(3); a(2, 2) = []", "", 30},
      {"x = 1:3; x([true false true]) = []", "x =\n         2\n"},
      {"x = 1:3; x([]) = []", "x =\n         1         2         3\n"},
      {"x = 1:3; x(:) = []", "x =\n []\n"},
      {"x = 1:3; x(5) = []", "", kIndexOutOfRange},
      {"z = zeros(2, 2, 2); z(:, :, 1) = [];\nsize(z)", "ans =\n         2         2\n"},
      {"z = zeros(2, 3, 2); z(1, :, :) = [];\nsize(z)", "ans =\n         1         3         2\n"},
      {"a = [1 2 3] + 1i; a(2) = []", "a =\n       1 +      1j       3 +      1j\n"},
      {"a = int16([5 6 7]); a(1) = []", "a =\n1x2 int16 array\n      6      7\n"},
  };
  RunAssignmentCases(cases);
}

// Lists, cell arrays and structure arrays.
TEST(Assignment, ListsCellsAndStructures) {
  const test::LangCase cases[] = {
      {"c = {1, 2, 3}; c(2) = []", "c =\n {1,3}\n"},
      {"c = {1, 2, 3}; c(2) = {}", "c =\n {1,3}\n"},
      // The right-hand list is refused before any position is known: the
      // message does not name the variable.
      {"c = {1, 2, 3}; c(2) = {5, 6}", "", 42,
       "Incompatible size of right-hand side expression in assignment\n"},
      {"c = {1, 2, 3}; c([2 3]) = {5}", "c =\n {1,5,5}\n"},
      // Positions that go back: each element where its index puts it.
      {"c = {1, 'a', [2 3], {4}, 5}; c(5:-1:1) = c", "c =\n {5,list,real 1x2,'a',1}\n"},
      {"c = num2cell(1:6); c([6 4 2]) = {60, 40, 20}; [c{:}]",
       "ans =\n         1        20         3        40         5        60\n"},
      {"c = num2cell(1:3000); c(3000:-1:1) = c; [c{1} c{2} c{3000}]", "ans =\n      3000      2999         1\n"},
      {"c = {1, 2, 3}; c(logical([1 0 1])) = []", "c =\n {2}\n"},
      {"c = {1, 2}; c{2} = []", "c =\n {1,[]}\n"},
      {"c = {1, 2}; c(2) = 5", "", kWrongTypeBuiltin},
      {"c([2 2]) = {5, 6}\nc{1}\nc{2}", "c =\n1x2 cell array\nans =\n []\nans =\n         6\n"},
      {"c = {1, 2; 3, 4}; c(:, 1) = [];\nsize(c)\nc{2}", "ans =\n         2         1\nans =\n         4\n"},
      {"c = {1, 2; 3, 4}; c{3, 1} = 9;\nsize(c)\nc{3, 1}", "ans =\n         3         2\nans =\n         9\n"},
      {"s.a = 1; s(2).a = 1;\nsize(s)\ns(2).a", "ans =\n         1         2\nans =\n         1\n"},
      {"s.a = 1; s.b = 2; s(2).a = 5;\ns(2).b\ns(1).b", "ans =\n []\nans =\n         2\n"},
      {"s.a = 1; s(2).b = 3;\ns(1).b\ns(2).b", "ans =\n []\nans =\n         3\n"},
      {"s.a = 1; s(3).a = 2; s(2) = [];\nsize(s)\ns(2).a", "ans =\n         1         2\nans =\n         2\n"},
      {"s.a = 1; s(2) = {5}", "", kWrongTypeBuiltin},
      {"n = 'abc'; s.(n) = 4;\ns.abc", "ans =\n         4\n"},
      {"n = 'q'; s.a = 1; s(2).(n) = 3;\ns(2).q\ns(1).q", "ans =\n         3\nans =\n []\n"},
      {"x(2).a = 1;\nsize(x)\nx(1).a", "ans =\n         1         2\nans =\n []\n"},
      {"c = {1, 2}; c{2}(3) = 5;\nc{2}", "ans =\n         2         0         5\n"},
      {"s.a = {}; s.a{2} = 'z';\ns.a", "ans =\n {[],'z'}\n"},
      {"c = {}; c{2, 2} = 1;\nsize(c)", "ans =\n         2         2\n"},
  };
  RunAssignmentCases(cases);
}

// A list that a parenthesis assignment grows becomes a cell array; one that
// keeps its shape stays a list, and a brace assignment appends to the list.
TEST(Assignment, GrownListsBecomeCellArrays) {
  const test::LangCase cases[] = {
      {"c = {1, 2, 3}; c(5) = {9}\nclass(c)\nsize(c)\nc{4}\nc{5}",
       "c =\n1x5 cell array\nans =\ncell\nans =\n         1         5\nans =\n []\n"
       "ans =\n         9\n"},
      {"c = {1, 2, 3}; c{5} = 9\nclass(c)", "c =\n {1,2,3,[],9}\nans =\nlist\n"},
      {"c = {1, 2, 3}; c(2) = {7}\nclass(c)", "c =\n {1,7,3}\nans =\nlist\n"},
      {"c = {1, 2, 3}; c([1 3]) = {0}\nclass(c)", "c =\n {0,2,0}\nans =\nlist\n"},
      {"c = {1, 2}; c(1, 3) = {3};\nclass(c)\nc{3}", "ans =\ncell\nans =\n         3\n"},
      {"c = {1, 2}; c(4) = {'d'};\nc(2) = {5};\nclass(c)\nc{2}\nc{4}",
       "ans =\ncell\nans =\n         5\nans =\nd\n"},
      {"c = {1, 2}; c(end+1) = {3};\nclass(c)\nnumel(c)", "ans =\ncell\nans =\n         3\n"},
      {"c = {1, 2}; c(4) = {5, 6}", "", 42},
  };
  RunAssignmentCases(cases);
}

// An assignment into an element that exists keeps what it holds; only what
// a step creates, or what has no data, is open to retyping.
TEST(Assignment, ExistingElementsKeepTheirContent) {
  const test::LangCase cases[] = {
      {"s.f = [1 2]; s(1).f(3) = 7;\ns.f", "ans =\n         1         2         7\n"},
      {"c = {1, {2, 3}}; c{2}{1} = 5;\nc{2}", "ans =\n {5,3}\n"},
      {"s.a.b = 1; s.a.c = 2;\ns.a.b\ns.a.c", "ans =\n         1\nans =\n         2\n"},
      {"c = {[1 2 3]}; c{1}(2) = 9;\nc{1}", "ans =\n         1         9         3\n"},
      {"c = {[]}; c{1}.a = 4;\nc{1}.a", "ans =\n         4\n"},
      {"x = 3; x.a = 1", "", 37},
      {"x = []; x.a = 1;\nx.a", "ans =\n         1\n"},
      {"x = {}; x{2} = 1", "x =\n {[],1}\n"},
      {"x = ''; x(3) = 'c';\ndouble(x)", "ans =\n         0         0        99\n"},
      {"x = 3; x{2} = 1", "", 38},
  };
  RunAssignmentCases(cases);
}

// A nested element that grows moves the whole variable and keeps every
// enclosing size right; the checker after each line sees the cell.
TEST(Assignment, NestedGrowthKeepsEnclosingSizes) {
  const test::LangCase cases[] = {
      {"c = {1, {2, {3}}, 4};\nc{2}{2}{1}(5) = 8;\nc{2}{2}{1}\nc{3}",
       "ans =\n         3         0         0         0         8\nans =\n         4\n"},
      {"s.a.b = [1 2]; s.z = 9;\ns.a.b(4) = 4;\ns.a.b(2) = [];\ns.z",
       "ans =\n         9\n"},
      {"s.a = 1;\ns.b = 'text';\ns.a = [];\ns.b", "ans =\ntext\n"},
      {"c = {1, 2, 3};\nc{2} = zeros(1, 50);\nc{2} = 1;\nc{3}", "ans =\n         3\n"},
  };
  RunAssignmentCases(cases);
}

// A failing assignment leaves the variable as it was, and a variable it
// would have created stays undefined.
TEST(Assignment, FailureLeavesNothingBehind) {
  const test::LangCase cases[] = {
      {"x(0) = 5", "", kIndexOutOfRange},
      {"a = [1 2]; a(:) = [1 2 3]", "", 42},
  };
  RunAssignmentCases(cases);
  const char* undefinedAfter[] = {"x(0) = 5", "x{0} = 5", "x(1.5) = 1", "x.a(0) = 1",
                                  "x{2}.a(0) = 1", "x(2).a(0) = 1"};
  for (const char* text : undefinedAfter) {
    test::TestEngine engine;
    test::OxeSession session(engine);
    EXPECT_NE(session.Run(text).status, kOk) << text;
    EXPECT_EQ(CheckValueStacks(engine.ctx()), "") << text;
    const test::OxeOutcome read = session.Run("x");
    EXPECT_NE(read.err.find("Undefined function 'x'"), std::string::npos) << text;
  }
  test::TestEngine engine;
  test::OxeSession session(engine);
  ASSERT_EQ(session.Run("a = [1 2];").status, kOk);
  EXPECT_EQ(session.Run("a(:) = [1 2 3]").status, 42);
  EXPECT_EQ(session.Run("a").out, "a =\n         1         2\n");
}

TEST(Assignment, Subsasgn) {
  const test::LangCase cases[] = {
      {"a = [1 2 3]; d.type = '()'; d.subs = {2};\nb = subsasgn(a, d, 7)\na",
       "b =\n         1         7         3\na =\n         1         2         3\n"},
      {"a = [1 2; 3 4]; d.type = '()'; d.subs = {':', 1};\nsubsasgn(a, d, 0)\na(1)",
       "ans =\n         0         2\n         0         4\nans =\n         1\n"},
      {"a = [1 2 3]; d.type = '()'; d.subs = {2};\nsubsasgn(a, d, [])",
       "ans =\n         1         3\n"},
      {"c = {1, 2}; d.type = '{}'; d.subs = {3};\ne = subsasgn(c, d, 'x');\ne{3}\nsize(c)",
       "ans =\nx\nans =\n         1         2\n"},
      {"c = {1, 2}; d.type = '{}'; d.subs = {2};\ne = subsasgn(c, d, []);\nsize(e)",
       "ans =\n         1         2\n"},
      {"s.a = 1; d.type = '.'; d.subs = 'b';\nt = subsasgn(s, d, 2);\nt.b\nt.a\ns",
       "ans =\n         2\nans =\n         1\ns =\na: 1\n"},
      {"subsasgn([1 2], 3, 9)", "ans =\n         1         2         9\n"},
      {"d.type = '()'; d.subs = {'a'};\nsubsasgn([1 2], d, 9)", "", 27},
      {"d.type = '[]'; d.subs = {1};\nsubsasgn([1 2], d, 9)", "", 108},
      {"d.type = '()'; d.subs = {3};\nsubsasgn({1}, d, 9)", "", kWrongTypeBuiltin},
  };
  RunAssignmentCases(cases);
}

// Appending keeps spare room in the variable's block: the block grows
// geometrically, so that a loop of appends moves the variable only a few
// times, and the cell stays consistent throughout.
TEST(Assignment, AppendsInPlace) {
  const test::LangCase cases[] = {
      {"x = []; for k = 1:60, x(end+1) = k; end\nx(1)\nx(37)\nsize(x)",
       "ans =\n         1\nans =\n        37\nans =\n         1        60\n"},
      {"x = 7; for k = 1:50, x(end+1, 1) = k; end\nsize(x)\nx(51)",
       "ans =\n        51         1\nans =\n        50\n"},
      {"x = []; for k = 1:30, x(k, 1) = k; end\nsize(x)\nx(30)", "ans =\n        30         1\nans =\n        30\n"},
      {"a = [1 2]; for k = 1:20, a(end+1, :) = [k 2*k]; end\nsize(a)\na(21, :)\na(3, 1)",
       "ans =\n        21         2\nans =\n        20        40\nans =\n         2\n"},
      {"a = [1 2]; a(end+1, :) = 5", "a =\n         1         2\n         5         5\n"},
      {"a = [1 2]; a(end+1, :) = [1 2 3]", "", 42},
      {"x = []; for k = 1:30, x(end+1) = k; end\nx(10:end) = [];\nx(end+1) = 1;\nsize(x)",
       "ans =\n         1        10\n"},
  };
  RunAssignmentCases(cases);
}

// A write that keeps a real array's shape and class (a(k, :) = row,
// a(:, j) = column, a(i) = values, b(k) = true) is made where the elements
// lie, in the order the general path writes its copy; anything else
// (growth, a complex value, deletion, logical or bad indices, more than two
// dimensions) takes the general path.
TEST(Assignment, WritesWithinAMatrixInPlace) {
  const test::LangCase cases[] = {
      {"m = zeros(3, 2); for k = 1:3, m(k, :) = [k 10*k]; end\ndisp(m)",
       "         1        10\n         2        20\n         3        30\n"},
      {"m = zeros(2); b = m; m(2, :) = [7 8]; disp(b); disp(m)",
       "         0         0\n         0         0\n         0         0\n         7         8\n"},
      {"m = zeros(2, 3); m(:, 2) = [1; 2]; m(:, [3 1]) = [5 6; 7 8]; disp(m)",
       "         6         1         5\n         8         2         7\n"},
      {"a = zeros(2, 3); a(1:3) = [1 2 3]; a([6 4]) = 9; disp(a)",
       "         1         2         3\n         9         0         9\n"},
      {"a = zeros(2, 3); a([1 2], [1 3]) = [1 2 3 4]; disp(a)",
       "         1         0         2\n         3         0         4\n"},
      {"a = zeros(1, 3); a([2 2]) = [4 6]; disp(a)",
       "         0         6         0\n"},
      {"a = ones(2); a(:) = [1 2 3 4]; disp(a); a(:, :) = 5; disp(a)",
       "         1         2\n         3         4\n         5         5\n         5         5\n"},
      {"c = {zeros(2), 1}; c{1}(2, :) = [5 6]; s.m = zeros(2); s.m(:, 1) = [3; 4]; disp(c{1}); disp(s.m)",
       "         0         0\n         5         6\n         3         0\n         4         0\n"},
      {"a = zeros(1, 3); a(2:3) = [NaN -0]; disp(1 ./ a)",
       "       inf       nan      -inf\n"},
      {"a = zeros(1, 3); a(2:3) = int8([1 2]); disp(class(a)); a(1:2) = [1i 2]; disp(a)",
       "double\n       0 +      1j       2                2         \n"},
      {"a = zeros(2); a(3, :) = [1 2]; a(:, 3) = 1; disp(a)",
       "         0         0         1\n         0         0         1\n         1         2         1\n"},
      {"a = zeros(2, 3); a(2, :) = []; disp(size(a))",
       "         1         3\n"},
      {"global g; g = zeros(2); g(1, :) = [1 2]; disp(g)",
       "         1         2\n         0         0\n"},
      {"a = zeros(2, 3); a(logical([0 1]), :) = 4; a(:, logical([1 0 1])) = [1 2; 3 4]; disp(a)",
       "         1         0         2\n         3         4         4\n"},
      // Logical, integer, character and single arrays, the value converted
      // to the array's class as the general path converts it.
      {"b = false(2, 3); b(2, :) = true; b(1, [1 3]) = [1 0]; disp(b); disp(class(b))",
       " T F F\n T T T\nlogical\n"},
      {"b = false(1, 4); b([4 1]) = 2; disp(b)",
       " T F F T\n"},
      {"b = false(1, 4); b(2) = NaN",
       "b =\n F F F F\n"},
      {"x = zeros(2, 3, 'int32'); x(2, :) = [1.5 2.5 -7]; x(1, 2) = 1e12; disp(x); disp(class(x))",
       "2x3 int32 array\n           0  -727379968           0\n           1           2          -7\nint32\n"},
      {"x = zeros(1, 3, 'uint8'); x(:) = [-1 300 7.49]; disp(x)",
       "1x3 uint8 array\n 255  44   7\n"},
      {"x = zeros(1, 3, 'int16'); x(2:3) = int16([5 6]); x(1) = true; disp(x)",
       "1x3 int16 array\n      1      5      6\n"},
      {"x = zeros(1, 3, 'int8'); x(2) = 1i",
       "x =\n1x3 int8 array\n    0    0    0\n"},
      {"x = zeros(1, 3, 'int8'); x(2:3) = int16([100 200]); disp(x); disp(class(x))",
       "1x3 int8 array\n    0  100  -56\nint8\n"},
      {"c = char(zeros(2, 3) + 65); c(2, :) = 'xyz'; c(1, 2) = 98; disp(c)",
       "AbA\nxyz\n"},
      {"c = 'hello'; c([1 5]) = 'HO'; c(3) = 'L'; disp(c)",
       "HeLlO\n"},
      {"c = 'hello'; c(2:3) = 1.7; disp(double(c))",
       "       104         1         1       108       111\n"},
      {"g = single(zeros(2)); g(1, :) = [1 2]; g(:, 2) = int8([5; 6]); disp(g); disp(class(g))",
       "2x2 single array\n     1     5\n     0     6\nsingle\n"},
      {"g = single(zeros(1, 2)); g(1) = 1 + 2i; disp(g)",
       "1x2 complex single array\n   1 +  2j   0     \n"},
      {"h = zeros(2); h(1, :) = single([1.1 2]); disp(class(h)); disp(h)",
       "double\n       1.1         2\n         0         0\n"},
      {"h = zeros(2); h(2, :) = int8([3 4]); disp(class(h)); disp(h)",
       "double\n         0         0\n         3         4\n"},
      {"h = zeros(2); h(:, 1) = 'ab'; disp(h)",
       "        97         0\n        98         0\n"},
      {"h = zeros(2); h(:, 1) = [true; false]; disp(h)",
       "         1         0\n         0         0\n"},
      {"x = zeros(2, 2, 2); x(1, :) = 5; disp(size(x)); disp(x(:)')",
       "         2         2         2\n         5         5         0         0         5         5         0         0\n"},
      {"x = zeros(2, 2, 2, 'int8'); x(3) = 5; disp(x(:)')",
       "1x8 int8 array\n    0    0    5    0    0    0    0    0\n"},
      {"b = false(1, 10); for k = 2:10, if ~b(k), b(2*k:k:10) = true; end, end; disp(find(~b))",
       "         1         2         3         5         7\n"},
      {"s = 'abc'; t = s; t(2) = 'X'; disp(s); disp(t)",
       "abc\naXc\n"},
      {"a = zeros(2, 3); a(2, :) = [1 2]", "", 42, "Incompatible size"},
      {"x = zeros(2, 3, 'int32'); x(2, :) = [1 2]", "", 42, "Incompatible size"},
      {"a = zeros(2, 3); a(0, :) = 1", "", kIndexOutOfRange, "Index out of range (0)"},
      {"a = zeros(2, 3); a(1.5, 1:2) = 1", "", kNonIntegerIndex, "Non-integer index"},
  };
  RunAssignmentCases(cases);
}

// A statement that joins to a variable its own value appends in the
// variable's cell: rows and operands beside a row, rows below a matrix, a
// column, a text, a field, a global, and a cell array given cells of one;
// each statement leaves every value consistent.
TEST(Assignment, JoinsAppendWhereTheValueLies) {
  const test::LangCase cases[] = {
      {"x = [1 2]; a = 3; r = [4 5]; x = [x a]; x = [x r 0 1 2.5]; x = [x 7]\nnumel(x)",
       "x =\n         1         2         3         4         5         0         1       2.5         7\nans =\n         9\n"},
      {"p = [1 2]; p = [p; 3 4]; r = [5 6]; p = [p; r]; a = 7; p = [p; a 8]\nsize(p)",
       "p =\n         1         2\n         3         4\n         5         6\n         7         8\nans =\n         4         2\n"},
      {"x = [1; 2]; x = [x; 3]; y = [4; 5]; x = [x; y]\nx'",
       "x =\n         1\n         2\n         3\n         4\n         5\nans =\n         1         2         3         4         5\n"},
      {"s = 'ab'; s = [s 'cd']; t = 'e'; s = [s t]\nlength(s)",
       "s =\nabcde\nans =\n         5\n"},
      {"s.a = 1; s.v = [1 2]; s.w = 'x'; s.v = [s.v 3]; s.w = [s.w 'yz']; s.v = [s.v; 4 5 6]\ns.v",
       "s =\na: 1\nv: real 2x3\nw: 'xyz'\nans =\n         1         2         3\n         4         5         6\n"},
      {"c = cell(1, 2); c = [c {1}]; t = 'ab'; c = [c {t}]; m = [1 2; 3 4]; c = [c {m}]; l = {1, {2}}; c = [c {l}]; c = [c {c}]\nsize(c)",
       "c =\n1x7 cell array\nans =\n         1         7\n"},
      {"global g; g = [1 2]; g = [g 3]; g = [g; 4 5 6]\nsize(g)",
       "g =\n         1         2         3\n         4         5         6\nans =\n         2         3\n"},
      {"c = cell(1, 2); for k = 1:50, c = [c {k}]; end\nn = numel(c)\nc(end) = [];\nc = [c {'z'}];\nnumel(c)\nc{end}",
       "n =\n        52\nans =\n        52\nans =\nz\n"},
  };
  RunAssignmentCases(cases);
}

// Deleting the end of a real vector, or the last rows of a real matrix
// (x(end) = [], x(k:end) = [], m(end, :) = []), cuts the variable's value
// short where it lies, its block shrinking once it is much too large;
// every other deletion takes the general path. A vector popped down to a
// few elements and grown again stays consistent.
TEST(Assignment, DeletionsAtTheEndCutTheValueShort) {
  const test::LangCase cases[] = {
      {"x = 1:5; x(end) = []; disp(x); disp(size(x)); x(3:end) = []; disp(x); x(end) = []; disp(x); disp(size(x))",
       "         1         2         3         4\n         1         4\n         1         2\n         1\n         1         1\n"},
      {"x = (1:5)'; x(4:5) = []; disp(x'); disp(size(x)); x(end) = []; disp(size(x))",
       "         1         2         3\n         3         1\n         2         1\n"},
      {"x = 1:5; x([5 4]) = []; disp(x); x([3 3]) = []; disp(x)",
       "         1         2         3\n         1         2\n"},
      {"x = 1:5; x(end) = ''; disp(x)",
       "         1         2         3         4\n"},
      {"x = 7; x(end) = []; disp(size(x))",
       "         0         0\n"},
      {"x = [1 2]; x(1:2) = []; disp(size(x))",
       "         0         0\n"},
      {"x = [1 2]; x(2) = []; disp(x); disp(size(x)); x(1) = []; disp(size(x))",
       "         1\n         1         1\n         0         0\n"},
      {"m = magic(4); m(3:4, :) = []; disp(m); m(end, :) = []; disp(m); disp(size(m))",
       "        16         2         3        13\n         5        11        10         8\n        16         2         3        13\n         1         4\n"},
      {"m = magic(3); m(end) = []; disp(m)",
       "         8         1         6         3         5         7         4         9\n"},
      {"m = magic(3); m(:, end) = []; disp(m)",
       "         8         1\n         3         5\n         4         9\n"},
      {"m = magic(3); m(1:3, :) = []; disp(size(m))",
       "         0         0\n"},
      {"m = magic(3); m([3 2], :) = []; disp(m)",
       "         8         1         6\n"},
      {"x = 1:5; y = x; x(end) = []; disp(y); disp(x)",
       "         1         2         3         4         5\n         1         2         3         4\n"},
      {"c = {1:5, 2}; c{1}(end) = []; disp(c{1})",
       "         1         2         3         4\n"},
      {"s.v = 1:4; s.v(end) = []; disp(s.v)",
       "         1         2         3\n"},
      {"x = [1+2i 3 4]; x(end) = []; disp(x)",
       "       1 +      2j       3         \n"},
      {"x = int8(1:5); x(end) = []; disp(x)",
       "1x4 int8 array\n    1    2    3    4\n"},
      {"x = 1:5; x(end+1) = 6; x(end) = []; x(end+1) = 7; disp(x)",
       "         1         2         3         4         5         7\n"},
      {"x = 1:5; x(logical([0 0 0 0 1])) = []; disp(x)",
       "         1         2         3         4\n"},
      {"global g; g = 1:4; g(end) = []; disp(g)",
       "         1         2         3\n"},
      {"x = zeros(1, 100000); for k = 1:99990, x(end) = []; end; disp(size(x)); x(end+1) = 3; disp(x)",
       "         1        10\n         0         0         0         0         0         0         0         0         0         0         3\n"},
      {"m = ones(4, 2); m(end, :) = []; m(end+1, :) = [5 6]; disp(m)",
       "         1         1\n         1         1\n         1         1\n         5         6\n"},
      {"x = 1:5; x(6) = []", "", kIndexOutOfRange, "Index out of range (6)"},
      {"x = 1:5; x(2.5) = []", "", kNonIntegerIndex, "Non-integer index"},
  };
  RunAssignmentCases(cases);
}

// Deleting the end of a list or of a cell array that is a row or a column
// (c(end) = [], c(k:end) = []) cuts the variable's value short where it
// lies: the count and shape stay right through pops, appends after them and
// pops after appends (each of which finds its first element another way),
// whatever the elements hold. Every other deletion takes the general path
// with the same outcome.
TEST(Assignment, DeletionsAtTheEndOfCellsCutTheValueShort) {
  const test::LangCase cases[] = {
      {"c = num2cell(1:5); c(end) = []; disp(size(c)); c(end) = []; c(end) = []; disp(size(c)); disp(c{end})",
       "         1         4\n         1         2\n         2\n"},
      {"c = num2cell((1:5)'); c(end) = []; disp(size(c)); c(3:end) = []; disp(size(c)); disp(c{2})",
       "         4         1\n         2         1\n         2\n"},
      {"c = num2cell(1:6); c(4:end) = []; disp(numel(c)); c(end-1:end) = []; disp(numel(c)); disp(isempty(c))",
       "         3\n         1\nfalse\n"},
      {"c = {'abc', 'de', 'fgh'}; c(end) = []; disp(class(c)); disp(numel(c)); c{end+1} = 'xyz'; disp([c{:}])",
       "list\n         2\nabcdexyz\n"},
      {"c = num2cell(1:3); c(end) = []; c{end+1} = 9; c{end+1} = 10; disp(size(c)); disp([c{:}]); c(end) = []; c(end+1) = {7}; disp([c{:}])",
       "         1         4\n         1         2         9        10\n         1         2         9         7\n"},
      {"c = cell(3, 1); c(2:3) = []; c{end+1} = 4; disp(size(c)); disp(isempty(c{1}))",
       "         1         2\ntrue\n"},
      {"c = {{1, 2}, {3, {4, 5}}, 6}; c(end) = []; disp(c{2}{2}{2}); c{2}{2}(end) = []; disp(numel(c{2}{2})); c(end) = []; disp(c{1}{2})",
       "         5\n         1\n         2\n"},
      {"c = {zeros(1, 1000), 'hello', 1:3}; c(2:end) = []; disp(size(c{1})); c{end+1} = 'x'; disp(numel(c)); disp(c{2})",
       "         1      1000\n         2\nx\n"},
      {"c = num2cell(1:4); d = c; c(end) = []; disp(numel(d)); disp(numel(c))",
       "         4\n         3\n"},
      {"c = num2cell(1:4); for k = 1:4, c(end) = []; end; disp(size(c)); disp(isempty(c)); c{end+1} = 5; disp(size(c))",
       "         0         0\ntrue\n         1         1\n"},
      {"c = {1, 2, 3}; for k = 1:3, disp(numel(c)); c(end) = []; end; disp(class(c)); disp(size(c))",
       "         3\n         2\n         1\nlist\n         0         0\n"},
      {"c = num2cell(1:3); c{end+1} = 4; c(end) = []; c(end) = []; c{end+1} = 5; c(end-1:end) = []; disp([c{:}])",
       "         1\n"},
      {"c = num2cell(1:20); for k = 1:8, c(end) = []; c{end+1} = -k; c(end) = []; end; disp(numel(c)); disp(c{end})",
       "        12\n        12\n"},
      {"global g; g = num2cell(1:4); g(end) = []; disp(size(g))",
       "         1         3\n"},
      {"c = num2cell(1:5); c(end) = {}; disp(size(c)); c(end) = ''; disp(size(c)); c(end) = zeros(1, 0); disp(size(c))",
       "         1         4\n         1         3\n         1         2\n"},
      {"c = num2cell(1:5); c(int8(4):int8(5)) = []; disp(size(c)); c([2; 3]) = []; disp(size(c))",
       "         1         3\n         1         1\n"},
      {"c = num2cell(1:5); c(5.0) = []; disp(c{4})",
       "         4\n"},
      {"c = num2cell(1:5); c([5 4]) = []; disp(size(c)); c([2 2]) = []; disp([c{:}])",
       "         1         3\n         1         3\n"},
      {"c = num2cell(1:5); c(logical([0 0 0 0 1])) = []; disp(size(c))",
       "         1         4\n"},
      {"c = num2cell(1:5); c(1:5) = []; disp(size(c))",
       "         0         0\n"},
      {"c = num2cell(1:5); c(:) = []; disp(size(c))",
       "         0         0\n"},
      {"c = {1}; c(end) = []; disp(size(c)); disp(class(c))",
       "         0         0\nlist\n"},
      {"c = num2cell(7); c(end) = []; disp(size(c)); disp(class(c))",
       "         0         0\ncell\n"},
      {"c = num2cell(magic(3)); c(end) = []; disp(size(c))",
       "         1         8\n"},
      {"c = num2cell(magic(3)); c(end, :) = []; disp(size(c))",
       "         2         3\n"},
      {"c = {1, 'a'; 2, 'b'}; c(end) = []; disp(size(c))",
       "         1         3\n"},
      {"c = num2cell(ones(1, 1, 3)); c(end) = []; disp(size(c))",
       "         1         2\n"},
      {"c = {1:5, 2}; c{1}(end) = []; disp(c{1})",
       "         1         2         3         4\n"},
      {"c = {num2cell(1:4)}; c{1}(end) = []; disp(size(c{1}))",
       "         1         3\n"},
      {"s.c = num2cell(1:4); s.c(end) = []; disp(size(s.c))",
       "         1         3\n"},
      {"s(1).a = 1; s(2).a = 2; s(3).a = 3; s(end) = []; disp(size(s))",
       "         1         2\n"},
      {"c = num2cell(1:5); c(6) = []", "", kIndexOutOfRange, "Index out of range (6) for variable 'c'"},
      {"c = num2cell(1:5); c(5:6) = []", "", kIndexOutOfRange, "Index out of range (6) for variable 'c'"},
      {"c = num2cell(1:5); c(2.5) = []", "", kNonIntegerIndex, "Non-integer index for variable 'c'"},
      {"c = num2cell(1:5); c(0) = []", "", kIndexOutOfRange, "Index out of range (0) for variable 'c'"},
      {"c = num2cell(1:5); c(end) = 3", "", kWrongTypeBuiltin, "Wrong type"},
  };
  RunAssignmentCases(cases);
}

// Popping a large last element gives the block's room back, as the general
// path's copy would: the cell array of one scalar left keeps a block of
// about its own size.
TEST(Assignment, PoppingALargeElementGivesItsRoomBack) {
  test::TestEngine engine;
  test::OxeSession session(engine);
  ASSERT_EQ(session.Run("c = {1, 2, zeros(1, 100000)}; c(end) = [];").status, kOk);
  InterpContext* ctx = engine.ctx();
  const int c = VariableNamed(ctx, "c");
  ASSERT_GE(c, 0);
  constexpr uint32_t kAFewElementsCells = 64;
  const int32_t block = *FindVariableSlot(ctx, c, true);
  EXPECT_LE(HeapHeaderAt(ctx, block - 1) & kHeapSizeMask, kAFewElementsCells);
  EXPECT_EQ(CheckValueStacks(ctx), "");
  EXPECT_EQ(session.Run("c{end+1} = 3; disp([c{:}])").out, "         1         2         3\n");
}

// A cell array or a structure array grown by assignment keeps each
// element at its subscripts: rows appended, columns appended (every row
// moving), pages, and a list that becomes a cell array of two rows.
TEST(Assignment, GrownContainersKeepTheirElementsWhereTheyWere) {
  const test::LangCase cases[] = {
      {"c = {1, 2; 3, 4}; c(3, :) = {5, 6}; disp(size(c)); disp([c{:}])",
       "         3         2\n         1         2         3         4         5         6\n"},
      {"c = {1, 2; 3, 4; 5, 6}; c(:, 3) = {7; 8; 9}; disp([c{:}])",
       "         1         2         7         3         4         8         5         6         9\n"},
      {"d = reshape({1, 2, 3, 4, 5, 6, 7, 8}, 2, 2, 2); d(3, 3, 2) = {9}; disp(size(d)); disp([d{3, 3, 2} d{2, 2, 2} d{1, 2, 1}])",
       "         3         3         2\n         9         8         2\n"},
      {"s(2, 2).a = 1; s(3, 1).a = 2; disp(size(s)); disp([s(2, 2).a s(3, 1).a])",
       "         3         2\n         1         2\n"},
      {"e = cell(0, 1); for k = 1:3, e{end+1, 1} = k; end, disp(size(e)); disp([e{:}])",
       "         3         1\n         1         2         3\n"},
      {"l = {1, 2}; l(2, 1) = {3}; disp(size(l)); disp(l{2, 1}); disp(isempty(l{2, 2}))",
       "         2         2\n         3\ntrue\n"},
  };
  RunAssignmentCases(cases);
}

// The elements of a structure array without fields take no room, yet their
// count must fit a shape: growth past it is refused before anything
// changes, where it used to leave an array whose field reached only some of
// its elements (and that struct2cell then read past its end).
TEST(Assignment, GrowthOfAStructureArrayWithoutFieldsStaysCountable) {
  const test::LangCase cases[] = {
      {"s = struct(); s(65537, 65537).a = 1", "", kObjectTooLarge, "Object too large"},
      {"s(65537, 65537).a = 1", "", kObjectTooLarge, "Object too large"},
      {"s = struct(); s(65536, 65536, 2).a = 1", "", kObjectTooLarge, "Object too large"},
      {"s = struct(); s(2^31 - 1, 2).a = 1", "", kObjectTooLarge, "Object too large"},
      {"s = struct(); s(3, 4).a = 1; disp(size(s)); disp(s(3, 4).a)",
       "         3         4\n         1\n"},
  };
  RunAssignmentCases(cases);
  // Whole lines: the array the refused statement leaves behind is read.
  const test::LangCase after[] = {
      {"s = struct(); try, s(65537, 65537).a = 1; catch, end; disp(size(s)); disp(numel(s)); "
       "disp(size(struct2cell(s)))",
       "         1         1\n         1\n         0         0\n"},
  };
  test::RunLangCases(after, test::LangRun{});
}

// A join right after a statement the general path ran (a row made by a
// join, stored) still appends where the value lies: the line marker
// between them, taken by the general path too, calls nothing and leaves
// the fast paths after it as they were. The joined value's block then
// keeps spare room, which a copy stored by the general path has not.
TEST(Assignment, AJoinAfterAStatementOfTheGeneralPathAppendsWhereTheValueLies) {
  const char* const programs[] = {
      "x = zeros(1, 100);\nfor k = 1:3\nt = [k k];\nx = [x t];\nend",
      "x = zeros(1, 100);\nfor k = 1:3\nt = sprintf('%d', k);\nx = [x k];\nend",
  };
  for (const char* program : programs) {
    test::TestEngine engine;
    test::OxeSession session(engine);
    ASSERT_EQ(session.Run(program).status, kOk) << program;
    InterpContext* ctx = engine.ctx();
    const int x = VariableNamed(ctx, "x");
    ASSERT_GE(x, 0);
    const int32_t block = *FindVariableSlot(ctx, x, true);
    const ListElementHeader record = ReadElementHeader(HeapBase(ctx) + block);
    ASSERT_GT(record.size, 100) << program;
    EXPECT_GT(HeapHeaderAt(ctx, block - 1) & kHeapSizeMask, uint32_t(kElementHeaderUnits + record.size)) << program;
    EXPECT_EQ(CheckValueStacks(ctx), "");
  }
}

// Instruction 120 refuses what is not a reference on top: a value sequence
// gives 43, anything else 12.
TEST(Assignment, StoreRefusesWhatIsNoReference) {
  test::TestEngine engine;
  InterpContext* ctx = engine.ctx();
  ASSERT_EQ(PushRealScalar(ctx, 1), kOk);
  ASSERT_EQ(PushRealScalar(ctx, 2), kOk);
  EXPECT_EQ(StoreThroughReference(ctx), kIllegal);
  ASSERT_EQ(MakeList(ctx, 1, false, nullptr, 0), kOk);
  EntryAtDepth(ctx, 0)->aux = LIST_FIELD_VALUES;
  EXPECT_EQ(StoreThroughReference(ctx), 43);
  EXPECT_EQ(CheckValueStacks(ctx), "");
}

// What compiled code leaves below the reference of 120 and 121 is one
// value: a call without results or a value sequence is refused before.
TEST(Assignment, CompiledCodeStoresOneValue) {
  const test::LangCase cases[] = {
      {"e = {}; c = {1, 2}; c{1} = e{:}", "", 129},
      {"e = {5, 6}; c = {1, 2}; c{1} = e{:}", "", 129},
      {"e = {5}; c = {1, 2}; c{1} = e{:};\nc{1}", "ans =\n         5\n"},
      {"c = {1, 2}; c{1} = disp(3)", "", 192},
      {"x = 1:3; x(2) = disp(3)", "", 192},
      {"e = {}; x = 1:3; x(2) = e{:}", "", 129},
      {"e = {7}; x = 1:3; x(2) = e{:}", "x =\n         1         7         3\n"},
  };
  RunAssignmentCases(cases);
}

TEST(Assignment, GlobalVariables) {
  const test::LangCase cases[] = {
      {"global g; g(3) = 1\ng(end+1) = 2;\nglobal g; g", "g =\n         0         0         1\n"
       "g =\n         0         0         1         2\n"},
      {"global h; h.a{2} = 5;\nglobal h; h.a{2}", "ans =\n         5\n"},
  };
  RunAssignmentCases(cases);
}

// With the heap full, an assignment that must grow the variable answers 5
// and leaves the variable and the stacks exactly as they were; after room is
// made, the same instruction succeeds.
TEST(Assignment, FullHeapLeavesTheVariable) {
  test::TestEngine engine;
  test::OxeSession session(engine);
  ASSERT_EQ(session.Run("x = [1 2 3]; y = 0;").status, kOk);
  InterpContext* ctx = engine.ctx();
  const int x = VariableNamed(ctx, "x");
  ASSERT_GE(x, 0);
  // Fill every free heap block.
  int32_t fillers[4096];
  int filled = 0;
  for (int size = 1 << 16; size >= 1 && filled < 4096;) {
    int32_t block = 0;
    if (AllocHeapCells(ctx, size, &block) == kOk) fillers[filled++] = block;
    else size /= 2;
  }
  const int32_t typeTop = ctx->typeTop, dataUsed = ctx->dataUsed;
  ASSERT_EQ(PushRealScalar(ctx, 9), kOk);
  ASSERT_EQ(PushReference(ctx, x, true), kOk);
  const std::string before(reinterpret_cast<const char*>(DataStack(ctx) + dataUsed),
                           8 * size_t(ctx->dataUsed - dataUsed));
  const int32_t belowIndex = ctx->dataUsed;
  ASSERT_EQ(PushRealScalar(ctx, 20), kOk);
  const int32_t top = ctx->typeTop;
  EXPECT_EQ(IndexedAssignThroughReference(ctx, 1, 0), kVarOverflow);
  EXPECT_EQ(ctx->typeTop, top);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(DataStack(ctx) + dataUsed),
                        8 * size_t(belowIndex - dataUsed)),
            before);
  // The variable keeps its cell: [1 2 3].
  const int32_t block = *FindVariableSlot(ctx, x, true);
  int32_t record[4];
  std::memcpy(record, HeapBase(ctx) + block, sizeof record);
  EXPECT_EQ(record[1], 3);
  EXPECT_EQ(record[2], 3);

  EXPECT_EQ(CheckValueStacks(ctx), "");
  for (int i = 0; i < filled; ++i) FreeHeapCell(ctx, fillers[i]);
  EXPECT_EQ(IndexedAssignThroughReference(ctx, 1, 0), kOk);
  EXPECT_EQ(ctx->typeTop, typeTop);
  EXPECT_EQ(CheckValueStacks(ctx), "");
  EXPECT_EQ(session.Run("size(x)\nx(20)").out, "ans =\n         1        20\nans =\n         9\n");
}

}  // namespace
}  // namespace oxe
