// Function and definition headers: the FunctionCodeHeader words, input
// slots and names they give, the records of default values, their errors and
// the events sent to the host.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "compiler/compiler.h"
#include "compiler_test_support.h"
#include "engine/code/code_layout.h"
#include "engine/context.h"
#include "engine/status.h"

namespace oxe {
namespace {

using test::ParseSetup;
using test::ParseText;
using test::RecordView;
using Names = std::vector<std::string>;

// Fills in only the function switch and the starting line. Whatever the caller leaves out of
// ParseSetup keeps that type's own defaults.
ParseSetup FunctionSetup(int firstLine = 1) {
  ParseSetup s;
  s.function = true;
  s.firstLine = firstLine;
  return s;
}

// One accepted header and the words it must produce. The name becomes part of the test's name, so
// gtest requires it to be unique within the table and made of letters, digits and underscores.
struct HeaderCase {
  const char* name;
  std::string text;
  int16_t flags;
  // Counts the outputs that get a name. An ignored output is left out, so `[~, b]` gives 1, while
  // `varargout` counts like any other and `[a, varargout]` gives 2.
  int outputs;
  // Each input holds its index into names, or -1 for "~". In `[a, b] = f(x, ~)` the outputs take
  // slots 0 and 1, x takes slot 2, and the list is {2, -1}.
  std::vector<int16_t> inputSlots;
  Names names;  // every variable in slot order
};

class FunctionHeaders : public ::testing::TestWithParam<HeaderCase> {};

TEST_P(FunctionHeaders, AreWrittenInFront) {
  const HeaderCase& c = GetParam();
  test::TestEngine engine;
  const auto out = ParseText(engine, c.text, FunctionSetup(7));
  ASSERT_EQ(out.status, kOk) << "line " << out.errorLine;
  const int k = static_cast<int>(c.inputSlots.size());
  const int n = static_cast<int>(c.names.size());
  // The equality also shows that nothing follows the name table. It has to be an ASSERT, because
  // the reads below index the code by k and n. For `[a, b] = f(x, ~)`, k is 2 and n is 3: 5 header
  // words, 2 slots and 3 names of 16 words make 55.
  ASSERT_EQ(out.code.size(), size_t(kCodeHeaderWords + k + kVariableNameWords * n));
  EXPECT_EQ(out.code[kHeaderFlags], c.flags);
  EXPECT_EQ(out.code[kHeaderVariableCount], n);
  EXPECT_EQ(out.code[kHeaderInputCount], k);
  EXPECT_EQ(out.code[kHeaderOutputCount], c.outputs);
  EXPECT_EQ(out.code[kHeaderFirstLine], 7);
  EXPECT_EQ(std::vector<int16_t>(out.code.begin() + kCodeHeaderWords,
                                 out.code.begin() + kCodeHeaderWords + k),
            c.inputSlots);
  EXPECT_EQ(out.names, c.names);
  // The names follow the input slots, 32 bytes each, NUL-padded.
  const char* table = reinterpret_cast<const char*>(out.code.data() + kCodeHeaderWords + k);
  // Compares by the length of the expected name, since a name of 32 characters fills its field and
  // leaves no NUL to stop at.
  for (int i = 0; i < n; ++i)
    EXPECT_EQ(std::string(table + 32 * i, c.names[i].size()), c.names[i]);
}

// Slots are handed out to the outputs, then to the inputs, then to the variables the body assigns,
// in order of first appearance. An input that repeats an output shares its slot: `x = f(x)` has
// one name and the input list {0}.
const HeaderCase kHeaderCases[] = {
    {"OutputsThenInputs", "function [a, b] = f(x, ~)", 0, 2, {2, -1}, {"a", "b", "x"}},
    {"OutputListInParentheses", "function (a b) = f", 0, 2, {}, {"a", "b"}},
    {"IgnoredOutput", "function [~, b] = f", 0, 1, {}, {"b"}},
    {"SingleOutput", "function y = g(u, v)", 0, 1, {1, 2}, {"y", "u", "v"}},
    {"InputRepeatsOutput", "function x = f(x)", 0, 1, {0}, {"x"}},
    {"NoArguments", "function f", 0, 0, {}, {}},
    {"EmptyInputList", "function f()", 0, 0, {}, {}},
    {"QualifiedName", "function r = Point::norm(p)", 0, 1, {1}, {"r", "p"}},
    {"Varargin", "function f(a, varargin)", kFlagVarargin, 0, {0, 1}, {"a", "varargin"}},
    {"VararginAndNamedargin", "function f(varargin, namedargin)",
     kFlagVarargin | kFlagNamedargin, 0, {0, 1}, {"varargin", "namedargin"}},
    {"Varargout", "function [a, varargout] = f", kFlagVarargout, 2, {}, {"a", "varargout"}},
    {"SingleVarargout", "function varargout = f", kFlagVarargout, 1, {}, {"varargout"}},
    {"BodyVariablesFollow", "function y = f(x)\n t = x; y = t;\n [u, w] = deal(t)", 0, 1, {1},
     {"y", "x", "t", "u", "w"}},
    {"ContinuedHeader", "function [a, ...\n b] = f(x, ...\n y)", 0, 2, {2, 3},
     {"a", "b", "x", "y"}},
    {"LongestName", "function f(" + std::string(32, 'p') + ")", 0, 0, {0},
     {std::string(32, 'p')}},
};

INSTANTIATE_TEST_SUITE_P(Headers, FunctionHeaders, ::testing::ValuesIn(kHeaderCases),
                         [](const auto& info) { return std::string(info.param.name); });

struct HeaderError {
  const char* name;
  std::string text;
  int status;
  int line;
};

class FunctionHeaderErrors : public ::testing::TestWithParam<HeaderError> {};

TEST_P(FunctionHeaderErrors, AreReported) {
  const HeaderError& c = GetParam();
  test::TestEngine engine;
  const auto out = ParseText(engine, c.text, FunctionSetup());
  EXPECT_EQ(out.status, c.status);
  EXPECT_EQ(out.errorLine, c.line);
}

const HeaderError kHeaderErrors[] = {
    {"NothingAfterFunction", "% f\nfunction", kMissingFunName, 2},
    {"NoNameAfterOutputs", "function [a] = ", kMissingFunName, 1},
    {"NotAName", "function 3", kBadFunHeader, 1},
    {"TextAfterTheName", "function f x", kBadFunHeader, 1},
    {"OutputsWithoutAssignment", "function [a, b] f", kBadFunHeader, 1},
    {"UnclosedInputs", "function f(x", kBadFunHeader, 1},
    {"UnclosedOutputs", "function [a, b\n = f", kBadFunHeader, 1},
    {"TrailingComma", "function f(x,)", kBadFunHeader, 1},
    {"HalfQualifiedName", "function A::(x)", kBadFunHeader, 1},
    {"DefaultForIgnoredInput", "function f(~ = 1)", kBadFunHeader, 1},
    {"EmptyDefault", "function f(x = )", kBadFunHeader, 1},
    {"OutputTwice", "function [a, a] = f", kReusedVarName, 1},
    {"InputTwice", "function f(x, y, x)", kReusedVarName, 1},
    {"VararginAsOutput", "function [varargin] = f", kMisplacedVarargin, 1},
    {"NamedarginAsOutput", "function namedargin = f", kMisplacedNamedargin, 1},
    {"VarargoutNotLast", "function [varargout, a] = f", kMisplacedVarargout, 1},
    {"VarargoutAsInput", "function f(varargout)", kMisplacedVarargout, 1},
    {"InputAfterVarargin", "function f(varargin, x)", kMisplacedVarargin, 1},
    {"VararginAfterNamedargin", "function f(namedargin, varargin)", kMisplacedNamedargin, 1},
    {"NameTooLong", "function f(" + std::string(33, 'p') + ")", kNameTooLong, 1},
    {"BadDefinition", "define", kBadDefinition, 1},
    {"DefinitionWithoutValue", "define x", kBadDefinition, 1},
    {"DefinitionOfANumber", "define 3 = 1", kBadDefinition, 1},
};

INSTANTIATE_TEST_SUITE_P(Headers, FunctionHeaderErrors, ::testing::ValuesIn(kHeaderErrors),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(FunctionHeader, DefaultValuesBecomeRecordsBeforeTheBody) {
  test::TestEngine engine;
  const auto out =
      ParseText(engine, "function y = f(x = 2, s = max([1 2], 3), t)\n y = x + s;", FunctionSetup());
  ASSERT_EQ(out.status, kOk);
  const std::vector<RecordView> expected = {
      {kStatementIf, 1, 0, "", "~isdefined(x)"},
      {kStatementSilent, 1, 1, "x", "2"},
      {kStatementEnd, 1, 0, "", ""},
      {kStatementIf, 1, 0, "", "~isdefined(s)"},
      {kStatementSilent, 1, 1, "s", "max([1,2],3)"},
      {kStatementEnd, 1, 0, "", ""},
      {kStatementSilent, 2, 1, "y", "x+s"},
  };
  EXPECT_EQ(out.records, expected);
  // `max` is called and never assigned, so it takes no variable slot.
  EXPECT_EQ(out.names, (Names{"y", "x", "s", "t"}));
}

TEST(FunctionHeader, DefinitionsHoldOneExpression) {
  test::TestEngine engine;
  auto out = ParseText(engine, "\n\ndefine twopi = 2 * pi;", FunctionSetup());
  ASSERT_EQ(out.status, kOk);
  // A definition leaves the five header words and no name table, so its own name is not stored
  // there. The last word is 3 because two empty lines come before `define`.
  EXPECT_EQ(out.code, (std::vector<int16_t>{kFlagDefinition, 0, 0, 0, 3}));
  // Its value is always shown, even after ';', and it is no command.
  EXPECT_EQ(out.records, (std::vector<RecordView>{{kStatementDisplayed, 3, 0, "", "2*pi"}}));
  // With a space before the sign and none after it, `a -1` has the shape of a command word and its
  // argument. The record must show a subtraction.
  out = ParseText(engine, "define c = a -1", FunctionSetup());
  ASSERT_EQ(out.status, kOk);
  EXPECT_EQ(out.records, (std::vector<RecordView>{{kStatementDisplayed, 1, 0, "", "a-1"}}));
}

struct HeaderNotice {
  char code;
  std::string text;
  bool operator==(const HeaderNotice&) const = default;
};
// The notices and the abort position are globals because the callback is a plain function that
// makes no use of its user pointer. Each use has to clear the list first.
std::vector<HeaderNotice> gHeaderNotices;
// Position, counted from 1, of the notice to answer with 77. With -1 no notice is refused, as the
// list already holds at least one entry when the two are compared.
int gAbortAt = -1;

int RecordHeaderNotice(InterpContext*, int code, int, int, int, const char* text, int length,
                       void*) {
  gHeaderNotices.push_back({static_cast<char>(code), text ? std::string(text, length) : ""});
  return static_cast<int>(gHeaderNotices.size()) == gAbortAt ? 77 : 0;
}

TEST(FunctionHeader, TheHostHearsNameArgumentsAndLocals) {
  test::TestEngine engine;
  engine.ctx()->hostNotify = &RecordHeaderNotice;
  gHeaderNotices.clear();
  gAbortAt = -1;
  ASSERT_EQ(ParseText(engine, "function [a, b] = Shape::area(s, ~)\n t = 1;", FunctionSetup()).status,
            kOk);
  // Inputs are announced before outputs, the reverse of their slot order. "~" is announced too
  // although it gets no name, and the local t comes last.
  const std::vector<HeaderNotice> expected = {{'{', "Shape::area"}, {'i', "s"}, {'i', "~"},
                                              {'o', "a"},           {'o', "b"}, {'O', "t"}};
  EXPECT_EQ(gHeaderNotices, expected);

  gHeaderNotices.clear();
  ASSERT_EQ(ParseText(engine, "define k = 1", FunctionSetup()).status, kOk);
  EXPECT_EQ(gHeaderNotices, (std::vector<HeaderNotice>{{'<', "k"}}));

  // A non-zero answer stops the compilation with it.
  gHeaderNotices.clear();
  // Going by the order above, the second notice for `f(x, y)` is the input x, so the compilation
  // stops inside the argument list.
  gAbortAt = 2;
  EXPECT_EQ(ParseText(engine, "function f(x, y)", FunctionSetup()).status, 77);
  engine.ctx()->hostNotify = nullptr;
}

TEST(FunctionHeader, NeedsACodeBufferWithRoomForItsNames) {
  // The table has room for m names and m input slots, m = words / 17 - 5.
  test::TestEngine engine;
  ParseSetup setup = FunctionSetup();
  // 101 / 17 is 5 in whole numbers, and 5 - 5 leaves no room, so even a function without variables
  // is refused.
  setup.codeWords = 101;  // m = 0
  // A buffer outside the code area stands for a reservation on the data
  // stack: that is the area to grow.
  EXPECT_EQ(ParseText(engine, "function f", setup).status, kDataOverflow);
  // 119 / 17 is 7, which leaves 2: a and b fit, and a third name or a third input slot does not.
  setup.codeWords = 119;  // m = 2
  EXPECT_EQ(ParseText(engine, "function f(a, b)", setup).status, kOk);
  EXPECT_EQ(ParseText(engine, "function f(a, b, c)", setup).status, kVarTableOverflow);
  // "~" takes an input slot but no name.
  EXPECT_EQ(ParseText(engine, "function f(~, ~, ~)", setup).status, kVarTableOverflow);
}

}  // namespace
}  // namespace oxe
