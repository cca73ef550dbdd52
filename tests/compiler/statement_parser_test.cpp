// The statement parser: the records it writes for each kind of statement,
// the normalised texts, command syntax, and the error codes it gives with
// the line of the failing statement.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "compiler/statement_parser.h"
#include "compiler_test_support.h"
#include "engine/context.h"
#include "engine/errors/errors.h"
#include "engine/extensions/extensions.h"
#include "engine/status.h"

namespace oxe {
namespace {

using test::ParseSetup;
using test::ParseText;
using test::RecordView;
using Records = std::vector<RecordView>;

// Record shorthands: kind, line, targets, left, right.
RecordView R(int kind, int line, int targets = 0, std::string left = "", std::string right = "") {
  return RecordView{kind, line, targets, std::move(left), std::move(right)};
}
// An expression without a target has its text on the right side, an empty left side and a count of
// 0. A command counts as one too: "hold on" is expected as E(1, "hold('on')").
RecordView E(int line, std::string right) { return R(kStatementDisplayed, line, 0, "", std::move(right)); }
// The target count defaults to 1 for a plain assignment. A silenced expression has no shorthand of
// its own and must pass the 0 itself, as in S(1, "", "x", 0) for "x;".
RecordView S(int line, std::string left, std::string right, int targets = 1) {
  return R(kStatementSilent, line, targets, std::move(left), std::move(right));
}
// Differs from S in the kind alone. Several targets need the count as last argument: "[c d ~] = g"
// is D(1, "[c,d,~]", "g", 3), so a "~" counts as a target although it names no variable.
RecordView D(int line, std::string left, std::string right, int targets = 1) {
  return R(kStatementDisplayed, line, targets, std::move(left), std::move(right));
}

struct RecordCase {
  // Becomes the suffix of the test's name, where GoogleTest takes only letters and digits and
  // wants each name once per suite.
  const char* name;
  std::string text;
  // Compared as a whole and in order, so a missing, extra or misplaced record fails the row just
  // as a wrong text does.
  Records expected;
};

class StatementRecords : public ::testing::TestWithParam<RecordCase> {};

// Runs once per row, with a new engine each time, so no row can depend on what an earlier one left
// in the context.
TEST_P(StatementRecords, AreWritten) {
  const RecordCase& c = GetParam();
  test::TestEngine engine;
  const auto out = ParseText(engine, c.text);
  // Stops the row here, since the records of a failed parse say nothing about the expected ones;
  // the message gives the line to look at.
  ASSERT_EQ(out.status, kOk) << "error line " << out.errorLine;
  EXPECT_EQ(out.records, c.expected);
}

const RecordCase kRecordCases[] = {
    {"SeparatorsAndDisplay", "a = 1, b = 2; c", {D(1, "a", "1"), S(1, "b", "2"), E(1, "c")}},
    {"IfOnOneLine", "if x, y = 1, end", {R(3, 1, 0, "", "x"), D(1, "y", "1"), R(6, 1)}},
    {"IfElseifElse",
     "if a > 1\n  b = 1;\nelseif a < -1\n  b = -1;\nelse\n  b = 0;\nend\n",
     {R(3, 1, 0, "", "a>1"), S(2, "b", "1"), R(4, 3, 0, "", "a<-1"), S(4, "b", "-1"), R(5, 5),
      S(6, "b", "0"), R(6, 7)}},
    {"ElseFollowedByAStatement", "else x = 1", {R(5, 1), D(1, "x", "1")}},
    {"While", "while k < 10\n k = k + 1;\nend", {R(11, 1, 0, "", "k<10"), S(2, "k", "k+1"), R(6, 3)}},
    {"For", "for i = 1:3, s = s + i; end",
     {R(10, 1, 1, "i", "1:3"), S(1, "s", "s+i"), R(6, 1)}},
    {"Switch",
     "switch s\n case 'a'\n  x = 1;\n case {2, 3}\n  x = 2;\n otherwise\n  x = 3;\nend",
     {R(7, 1, 0, "", "s"), R(8, 2, 0, "", "'a'"), S(3, "x", "1"), R(8, 4, 0, "", "{2,3}"),
      S(5, "x", "2"), R(9, 6), S(7, "x", "3"), R(6, 8)}},
    {"TryCatchWithVariable", "try\n f(1)\ncatch err\n disp(err)\nend",
     {R(20, 1), E(2, "f(1)"), R(21, 3, 1, "err"), E(4, "disp(err)"), R(6, 5)}},
    {"BareCatch", "try, x; catch, y; end",
     {R(20, 1), S(1, "", "x", 0), R(21, 1), S(1, "", "y", 0), R(6, 1)}},
    {"RepeatUntil", "repeat\n n = n - 1;\nuntil n <= 0",
     {R(12, 1), S(2, "n", "n-1"), R(13, 3, 0, "", "n<=0")}},
    {"BreakContinueReturn", "while 1, break; continue\nreturn, end",
     {R(11, 1, 0, "", "1"), R(14, 1), R(15, 1), R(18, 2), R(6, 2)}},
    {"Global", "global a b, c", {R(22, 1, 2, "a,b"), E(1, "c")}},
    {"CommentsAndLines",
     "% heading\nx = 1 % trailing\n// another\n/* block\n spanning */ y = 2 // end\n\n  z",
     {D(2, "x", "1"), D(5, "y", "2"), E(7, "z")}},
    {"ContinuationOverLines", "a = 1 + ...\n\n\n2\nb", {D(1, "a", "1+2"), E(5, "b")}},
    {"LineStartingWithDotsContinues", "a = 1 +\n... ignored\n 2\nb",
     {D(1, "a", "1+2"), E(4, "b")}},
    {"BracketRowsAndElements", "m = [1 2\n3 4]", {D(1, "m", "[1,2;3,4]")}},
    {"BinaryOperatorInBrackets", "v = [a - b]; w = [a -b]; u = [a == b]",
     {S(1, "v", "[a-b]"), S(1, "w", "[a,-b]"), D(1, "u", "[a==b]")}},
    {"SeparatorsInsideBrackets", "m = [1,,2;;3,;4,]", {D(1, "m", "[1,2;3;4]")}},
    {"BlanksBeforeClosingBracket", "m = [ 1 2 ]", {D(1, "m", "[1,2]")}},
    {"LineBreakInsideParenthesesVanishes", "f(1,\n  2)\ng", {E(1, "f(1,2)"), E(3, "g")}},
    {"TransposeAndStrings", "y = x{1}'; s = ['a b' 'c']; t = a.'",
     {S(1, "y", "x{1}'"), S(1, "s", "['a b','c']"), D(1, "t", "a.'")}},
    {"EscapedQuoteInString", "s = 'it\\'s'", {D(1, "s", "'it\\'s'")}},
    {"MultipleTargets", "[a, b(2), ~] = f(x); [c d ~] = g",
     {S(1, "[a,b(2),~]", "f(x)", 3), D(1, "[c,d,~]", "g", 3)}},
    {"ComparisonIsNoAssignment", "a == b; c <= d; e ~= f",
     {S(1, "", "a==b", 0), S(1, "", "c<=d", 0), E(1, "e~=f")}},
    {"InlineData", "x = @/ab cd\n ef=, y", {D(1, "x", "@/abcdef="), E(2, "y")}},
    {"Commands", "format long g\nhold on; disp it's\ncd 'My Files'\nx -1\nx - 1\ncd ../x",
     {E(1, "format('long','g')"), S(2, "", "hold('on')", 0), E(2, "disp('it\\'s')"),
      E(3, "cd('My Files')"), E(4, "x('-1')"), E(5, "x-1"), E(6, "cd('../x')")}},
    {"CommandArgumentEndsAtAComment", "hold on % keep\nx",
     {E(1, "hold('on')"), E(2, "x")}},
    {"UseAndAccessDirectivesAreSkipped", "use lib1, lib2\nprivate\nx = 1",
     {D(3, "x", "1")}},
    {"PragmaLineRenumbers", "x = 1\n_pragma line 10\ny = 2", {D(1, "x", "1"), D(11, "y", "2")}},
    {"UnknownPragmaIsIgnored", "_pragma whatever 1 2\nx", {E(2, "x")}},
    {"PragmaLineWithoutNumberIsIgnored", "_pragma line\nx", {E(2, "x")}},
};

// The lambda turns the row's name into the test name, so a failing row is reported by its name
// rather than by its index.
INSTANTIATE_TEST_SUITE_P(Parser, StatementRecords, ::testing::ValuesIn(kRecordCases),
                         [](const auto& info) { return std::string(info.param.name); });

// Errors: the status and the line of the statement that failed.
struct ErrorCase {
  const char* name;
  std::string text;
  int status;
  // Usually the line on which the statement starts. For a statement over several lines it is the
  // line where the error is found, and for a bracket left open the line on which that bracket
  // opened.
  int line;
  // The default lets a row end after its line number and be parsed as a script; rows about
  // functions or scarce room give a setup as fifth value.
  ParseSetup setup = {};
};

class StatementErrors : public ::testing::TestWithParam<ErrorCase> {};

// Both checks are EXPECT, so a row with a wrong code still shows which line was reported.
TEST_P(StatementErrors, GiveTheirCodeAndLine) {
  const ErrorCase& c = GetParam();
  test::TestEngine engine;
  const auto out = ParseText(engine, c.text, c.setup);
  EXPECT_EQ(out.status, c.status);
  EXPECT_EQ(out.errorLine, c.line);
}

// The setup for a text that holds a function. Such a text has to open with a header, and a
// persistent or endfunction in it is no longer refused as being in a script.
ParseSetup Function() {
  ParseSetup s;
  s.function = true;
  return s;
}

const ErrorCase kErrorCases[] = {
    {"NamesSeparatedByBlanks", "x = 1\ny = f(a b)", kSyntaxError, 2},
    {"BlanksInBraces", "\nc = {1 2}", kSyntaxError, 2},
    {"OperatorBeforeLineBreakInBrackets", "m = [1 - \n 2]", kSyntaxError, 1},
    {"StrayRightParenthesis", "x = 1\n\n)", kUnexpectedRightPar, 3},
    {"BracketClosedByParenthesis", "x = [1 2)", kUnexpectedRightPar, 1},
    {"ParenthesisClosedByBracket", "x\ny = (1]", kUnexpectedRightBracket, 2},
    {"StrayRightBrace", "}", kUnexpectedRightBrace, 1},
    {"BracketClosedByBrace", "x = [1}", kUnexpectedRightBrace, 1},
    {"TooDeeplyNested", "x = 1;\ny = " + std::string(31, '(') + "1" + std::string(31, ')'),
     kTooManyNestedPar, 2},
    {"UnterminatedString", "x = 1\ny = 'abc", kUnterminatedString, 2},
    {"StringCutByLineBreak", "y = 'abc\nz = 'd'", kUnterminatedString, 1},
    {"UnterminatedCommandArgument", "\ncd 'My Files", kUnterminatedString, 2},
    // Inside a statement that spans lines, the line where the error is found.
    {"StringCutOnALaterLine", "x = [1, ...\n 'abc\n", kUnterminatedString, 2},
    {"MismatchOnALaterLine", "x = 1\ny = [1\n2\n3)", kUnexpectedRightPar, 4},
    // A bracket left open takes the rest of the text: the line it opened on.
    {"BracketLeftOpen", "x = 1\ny = [1 2\nz = 3\n", kUnboundedConstruct, 2},
    {"InnermostLeftOpen", "y = f(1,\n[2\n3", kUnboundedConstruct, 2},
    {"IfWithoutCondition", "x\nif\n", kMissingExpr, 2},
    {"WhileEndedBySeparator", "while;", kMissingExpr, 1},
    {"SomethingAfterEnd", "if x\nend x", kUnexpectedExpr, 2},
    {"SomethingAfterReturn", "return 5", kUnexpectedExpr, 1},
    {"ForInParentheses", "for (i = 1:3)\nend", kBadForAssignment, 1},
    {"ForWithoutAssignment", "\n\nfor i", kBadForAssignment, 3},
    {"ParforWithoutAssignment", "parfor x", kBadParforAssignment, 1},
    {"GlobalOfANumber", "global a 3", kUnrecognizedToken, 1},
    {"PersistentInAScript", "persistent p", kUnexpectedPersistent, 1},
    {"IncludeIsExpandedEarlier", "x\ninclude other", kIncludeNotPermitted, 2},
    {"EndfunctionInAScript", "x\nendfunction", kUnexpectedEndFunction, 2},
    {"FunctionInAScript", "x = 1\nfunction f", kUnexpectedFunHeader, 2},
    {"DefinitionInAScript", "define c = 1", kUnexpectedConstDef, 1},
    {"BarePragma", "x = 1\n_pragma\ny = 2", kUnrecognizedToken, 2},
    {"BarePragmaAtTheEnd", "x = 1\n_pragma", kUnrecognizedToken, 2},
    {"PragmaWithoutWord", "_pragma 12", kUnrecognizedToken, 1},
    {"BadTarget", "x = 1\n3(2) = 4", kBadVarName, 2},
    {"TargetNameTooLong", std::string(33, 'v') + " = 1", kNameTooLong, 1},
    {"NoRoomForRecords", "a\nb\nc\nd", kCompilationOverflow, 3, [] {
       // The lambda is called on the spot, because a row needs a complete ParseSetup value and
       // only one of its members differs from the default.
       ParseSetup s;
       s.intermediateWords = 12;
       return s;
     }()},
    // Records live in the free data stack: a text without room there is a
    // lack of room that the host cures by growing the block.
    {"NoRoomForText", "a\nb = " + std::string(40, '1'), kCompilationOverflow, 2, [] {
       ParseSetup s;
       s.intermediateWords = 16;
       return s;
     }()},
    {"StatementBeforeHeader", "x = 1\nfunction f", kExpectedFunHeader, 1, Function()},
    {"EmptyFunctionText", "% nothing\n", kExpectedFunHeader, 2, Function()},
    {"SecondHeader", "function f\nx = 1\nfunction g", kUnexpectedFunHeader, 3, Function()},
    {"TextAfterEndfunction", "function f\nendfunction x", kSyntaxError, 2, Function()},
    {"PersistentNeedsProfiling", "function f\npersistent p", kNotSupported, 2, Function()},
};

INSTANTIATE_TEST_SUITE_P(Parser, StatementErrors, ::testing::ValuesIn(kErrorCases),
                         [](const auto& info) { return std::string(info.param.name); });

// The parentheses are refused as they are for a plain for loop, but with the code of parfor, so
// the two loops must keep their codes apart.
TEST(StatementParser, ParenthesisedParforHeaderIsAnError) {
  test::TestEngine engine;
  EXPECT_EQ(ParseText(engine, "parfor (i = 1:n)\nend").status, kBadParforAssignment);
}

TEST(StatementParser, UnrecognizedTokenNamesTheCharacter) {
  test::TestEngine engine;
  // ASSERT, since the message below means something only if this very error was raised last.
  ASSERT_EQ(ParseText(engine, "_pragma #").status, kUnrecognizedToken);
  char message[128];
  // The call passes the context and the code but not the character, so the '#' in the message has
  // to come from what the failed parse left behind in this engine.
  GetErrorText(engine.ctx(), kUnrecognizedToken, true, message, sizeof message, nullptr);
  EXPECT_STREQ(message, "Unrecognized token '#'");
}

TEST(StatementParser, ABracketLeftOpenIsNamed) {
  test::TestEngine engine;
  // Two brackets are open when the text ends, the brace and the parenthesis after it. The message
  // must name the inner one, '(' and not '{'.
  ASSERT_EQ(ParseText(engine, "x = {1, (2\n").status, kUnboundedConstruct);
  char message[128];
  GetErrorText(engine.ctx(), kUnboundedConstruct, true, message, sizeof message, nullptr);
  EXPECT_STREQ(message, "Unbounded language construct '('");
  // An anonymous function's parameter list left open is left to the
  // expression compiler, which names the function as bad.
  EXPECT_EQ(ParseText(engine, "f = @(x").status, kOk);
}

// Only names that get a value are entered, in the order of their first assignment. Functions that
// are merely called, such as deal, stay out of the table.
TEST(StatementParser, AssignedVariablesAreEntered) {
  test::TestEngine engine;
  ParseSetup setup;
  // The table already holds x, so "x = 1" must find that entry and add no second one.
  setup.callerNames = {"ans", "x"};
  const auto out = ParseText(engine,
                             "x = 1; y(3) = 2; s.a.b = 1; [p, ~, q{2}] = deal(1)\n"
                             "for k = 1:2, end\ntry, catch e, end\nglobal g h\nc('x') = 1",
                             setup);
  ASSERT_EQ(out.status, kOk);
  // An indexed or field target enters its base name alone: y(3) gives y, s.a.b gives s and q{2}
  // gives q, while "~" gives nothing. A loop variable, a catch variable and global names are
  // entered too. The last, c('x') = 1, shows that a name followed by a parenthesised string is
  // still taken as a target.
  EXPECT_EQ(out.names, (std::vector<std::string>{"ans", "x", "y", "s", "p", "q", "k", "e", "g",
                                                 "h", "c"}));
}

// Assigning to a name the table holds needs no room, so x passes even with a capacity of 0.
TEST(StatementParser, NewVariablesNeedRoomInTheCallersTable) {
  test::TestEngine engine;
  ParseSetup setup;
  setup.callerNames = {"x"};
  // With no capacity at all the new name y is reported as not found rather than as an overflow.
  setup.callerCapacity = 0;
  EXPECT_EQ(ParseText(engine, "x = 1", setup).status, kOk);
  EXPECT_EQ(ParseText(engine, "y = 1", setup).status, kVarNotFound);
  // Now the table has one place, which x already takes, so the same text gives the overflow code
  // instead.
  setup.callerCapacity = 1;
  EXPECT_EQ(ParseText(engine, "y = 1", setup).status, kVarTableOverflow);
}

TEST(StatementParser, FunctionBlocks) {
  test::TestEngine engine;
  // One setup serves the three parses; stopAtNextFunction is switched on between the second and
  // the third, so their order matters.
  ParseSetup setup = Function();
  const std::string text = "function y = f(x)\n y = x;\nendfunction\nfunction g\n z = 1";
  // endfunction ends the text of f.
  auto out = ParseText(engine, text, setup);
  ASSERT_EQ(out.status, kOk);
  EXPECT_EQ(out.records, (Records{S(2, "y", "x")}));
  // Both names come from the header, the output before the parameter: x is never assigned in the
  // body, and "y = x" finds y already entered. The function's own name f is not a variable.
  EXPECT_EQ(out.names, (std::vector<std::string>{"y", "x"}));

  // Without endfunction, the next header ends it only when asked to.
  const std::string two = "function f\n a = 1;\nfunction g\n b = 2;";
  // By default a second header is an error, so a forgotten endfunction does not pass unnoticed.
  EXPECT_EQ(ParseText(engine, two, setup).status, kUnexpectedFunHeader);
  setup.stopAtNextFunction = true;
  out = ParseText(engine, two, setup);
  ASSERT_EQ(out.status, kOk);
  EXPECT_EQ(out.records, (Records{S(2, "a", "1")}));
  // The position must stay on the keyword itself, not behind it, so that a caller can begin the
  // next parse there. The 8 is the length of "function".
  EXPECT_EQ(two.substr(out.position, 8), "function");
}

// f is skipped up to its endfunction and the define statement for itself. g has no endfunction, so
// it takes the rest of the text with it.
TEST(StatementParser, ScriptsCanSkipDefinitions) {
  test::TestEngine engine;
  ParseSetup setup;
  setup.skipDefinitions = true;
  const auto out = ParseText(engine,
                             "a = 1\nfunction f\n b = 2\n  endfunction\nc = 3\n"
                             "define k = 4\nfunction g\n d = 5",
                             setup);
  ASSERT_EQ(out.status, kOk);
  EXPECT_EQ(out.records, (Records{D(1, "a", "1"), D(5, "c", "3")}));
}

TEST(StatementParser, VerbatimBlocksAreCopiedWhole) {
  test::TestEngine engine;
  // The last argument chooses the kind of block: false for one that is a value inside an
  // expression, true for an output block that stands as a statement of its own.
  SetVerbatimMarkers(engine.ctx(), "{@", "@}", false);
  auto out = ParseText(engine, "x = {@ a % b\n [c @}\ny");
  ASSERT_EQ(out.status, kOk);
  EXPECT_EQ(out.records, (Records{D(1, "x", "{@ a % b\n [c @}"), E(3, "y")}));

  // An output block ends the statement that comes before it.
  SetVerbatimMarkers(engine.ctx(), "{@", "@}", true);
  out = ParseText(engine, "x {@text@} y");
  ASSERT_EQ(out.status, kOk);
  // No separator is written around the block, yet three records result, the expression before it,
  // the block and the expression after it.
  EXPECT_EQ(out.records, (Records{E(1, "x"), E(1, "{@text@}"), E(1, "y")}));

  // An unclosed block runs to the end of the text.
  out = ParseText(engine, "{@ open\n\n");
  ASSERT_EQ(out.status, kOk);
  EXPECT_EQ(out.records, (Records{E(1, "{@ open\n\n")}));
  // The line starts at 1 and the two line breaks inside the block raise it to 3, although no
  // further statement follows.
  EXPECT_EQ(out.line, 3);
}

// An operator record ("?" and its text in the name field) lets an output
// block continue its statement.
const ExtFunctionRecord kOperatorRecords[] = {
    {nullptr, 0, 0, {'?', '\0', '.', '.'}, 0, 0, 0, 0},
    {},
};

// The text after the block starts with "..", the operator entered by the record. Block and
// operator therefore form one statement with b, where the test above had the block end its
// statement.
TEST(StatementParser, OutputBlockFollowedByAnOperatorRecordGoesOn) {
  test::TestEngine engine;
  // The table has to be in place before the parse, as the parser consults it when it reaches the
  // closing marker.
  ASSERT_EQ(engine.Run([](InterpContext* c) { return AddExtensionTable(c, kOperatorRecords, false); }),
            kOk);
  SetVerbatimMarkers(engine.ctx(), "{@", "@}", true);
  const auto out = ParseText(engine, "{@a@}..b\nc");
  ASSERT_EQ(out.status, kOk);
  EXPECT_EQ(out.records, (Records{E(1, "{@a@}..b"), E(2, "c")}));
}

std::vector<std::string> gPragmaNotices;

// The host callback is a plain function and can capture nothing, so it leaves its notices in
// gPragmaNotices for the test to read.
int RecordPragmaNotice(InterpContext*, int code, int, int, int, const char* text, int length,
                       void*) {
  // The code is written as a character, so code '#' with the text "mode fast" becomes "#:mode
  // fast". The length bounds the copy, and a null text gives an empty one.
  gPragmaNotices.push_back(std::string(1, static_cast<char>(code)) + ":" +
                           (text ? std::string(text, length) : std::string()));
  return 0;
}

TEST(StatementParser, APragmaThatEndsTheTextIsReported) {
  test::TestEngine engine;
  engine.ctx()->hostNotify = &RecordPragmaNotice;
  // The vector outlives the test, so notices of an earlier run in the same process would otherwise
  // be counted again.
  gPragmaNotices.clear();
  ASSERT_EQ(ParseText(engine, "x\n_pragma mode fast").status, kOk);
  ASSERT_EQ(ParseText(engine, "_pragma early\nx").status, kOk);
  EXPECT_EQ(gPragmaNotices, (std::vector<std::string>{"#:mode fast"}));
  // Taken out again so that nothing after the check, the engine's end included, reaches the
  // callback.
  engine.ctx()->hostNotify = nullptr;
}

TEST(CopyStatementText, SplitsOnlyWithTargetCounting) {
  test::TestEngine engine;
  const std::string text = "a(1) = b + 1 % c\nnext";
  char out[64];
  // The -1 values can't be mistaken for results, so the checks below show that the call really
  // wrote both counts.
  int position = 0, right = 0, targets = -1, left = -1, line = 1;
  ASSERT_EQ(CopyStatementText(engine.ctx(), text.data(), static_cast<int>(text.size()), &position,
                              out, sizeof out, &right, &targets, &left, &line),
            kOk);
  EXPECT_EQ(targets, 1);
  EXPECT_EQ(std::string(out, left), "a(1)");
  // The right side follows the left one directly, with neither the "=" nor a terminator between
  // them. With 4 characters on the left it starts at out + 4, and both lengths are needed to read
  // the buffer.
  EXPECT_EQ(std::string(out + 4, right), "b+1");
  EXPECT_EQ(text.substr(position), "next");
  EXPECT_EQ(line, 2);

  // The position is read as well as written; without the reset the second call would copy "next".
  position = 0;
  ASSERT_EQ(CopyStatementText(engine.ctx(), text.data(), static_cast<int>(text.size()), &position,
                              out, sizeof out, &right, nullptr, nullptr, nullptr),
            kOk);
  // Without a place for the target count the "=" is copied like any other character, and the
  // length covers the whole statement.
  EXPECT_EQ(std::string(out, right), "a(1)=b+1");
}

TEST(CommandSyntaxToCall, NeedsRoomForItsClosing) {
  test::TestEngine engine;
  const std::string text = "hold on";
  char out[64];
  int length = 0, position = 0;
  ASSERT_EQ(CommandSyntaxToCall(engine.ctx(), text.data(), 7, &position, out, sizeof out, &length,
                                nullptr),
            kOk);
  EXPECT_EQ(std::string(out, length), "hold('on')");
  // "hold('o" leaves less than 5 bytes in a buffer of 11.
  position = 0;
  // The finished call has 10 characters and would fit into 11. It is refused all the same, because
  // after 7 characters only 4 bytes are left and the reserve for the closing is checked while the
  // argument is still being copied.
  EXPECT_EQ(CommandSyntaxToCall(engine.ctx(), text.data(), 7, &position, out, 11, &length, nullptr),
            kCompilationOverflow);
}

}  // namespace
}  // namespace oxe
