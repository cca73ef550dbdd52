// The expression compiler: literals, operators and their precedence,
// brackets, ranges, the conditional and short-circuit operators, names and
// calls, index keywords, errors, and constant folding. Texts are given as
// the statement parser hands them over (no blanks).
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "compiler/compiler.h"
#include "compiler/compiler_state.h"
#include "compiler/expression.h"
#include "compiler_test_support.h"
#include "engine/code/code_layout.h"
#include "engine/extensions/extensions.h"
#include "engine/context.h"
#include "engine/errors/errors.h"
#include "engine/code/identifiers.h"
#include "engine/code/opcodes.h"
#include "engine/status.h"

namespace oxe {
namespace {

using Words = std::vector<int16_t>;

// Opcodes of the builtins the texts below call.
using test::kUminus;
constexpr int kUplus = 126;
constexpr int kCtranspose = 135;
constexpr int kColon = 91;
constexpr int kMinus = 251;
constexpr int kMpower = 265;
constexpr int kRdivide = 256;
constexpr int kEq = 269;
constexpr int kNot = 281;
constexpr int kOr = 279;
using test::kGt;
constexpr int kSin = 160;

struct CompiledExpression {
  int status = 0;
  Words code;
  int results = -1;
  int target = -1;
  int position = 0;
};

struct Options {
  int wanted = 1;
  int flags = 0;
  int level = 1;
  std::vector<std::string> variables = {"a", "b", "c", "x", "y", "z"};
  int stackEntries = 64;  // room of the operator stack
};

class ExpressionTest : public ::testing::Test {
 protected:
  InterpContext* ctx() { return engine_.ctx(); }

  CompiledExpression Compile(const std::string& text, const Options& setup = {}) {
    InterpContext* c = engine_.ctx();
    c->optimizationLevel = setup.level;
    std::vector<char> names(32 * setup.variables.size() + 32, 0);
    for (size_t i = 0; i < setup.variables.size(); ++i)
      std::memcpy(names.data() + 32 * i, setup.variables[i].data(), setup.variables[i].size());
    Words buffer(4096, 0x5555);
    std::vector<int32_t> stack(7 * static_cast<size_t>(setup.stackEntries));
    CompilerState state{};
    state.context = c;
    state.compileMode = kModeScript;
    state.codeBuffer = buffer.data();
    state.codeCapacity = static_cast<int>(buffer.size());
    state.codeBufferWord = -1;
    state.variableNames = names.data();
    state.variableCount = static_cast<int>(setup.variables.size());
    CompiledExpression out;
    out.status = GenerateExpressionCode(state, text.data(), &out.position,
                                        static_cast<int>(text.size()), stack.data(),
                                        static_cast<int>(stack.size()), setup.wanted,
                                        setup.flags, &out.results, &out.target);
    out.code.assign(buffer.begin(), buffer.begin() + state.codeLength);
    return out;
  }

  Words Code(const std::string& text, const Options& setup = {}) {
    const CompiledExpression out = Compile(text, setup);
    EXPECT_EQ(out.status, kOk) << text;
    return out.code;
  }

  int Status(const std::string& text, const Options& setup = {}) { return Compile(text, setup).status; }

  int Intern(const std::string& name) {
    int id = 0;
    EXPECT_EQ(InternIdentifier(ctx(), name.data(), static_cast<int>(name.size()), 32, &id), kOk);
    return id;
  }

  int RegisterUserFunction(const std::string& name) {
    int index = -1;
    EXPECT_EQ(RegisterFunction(ctx(), name.data(), static_cast<int>(name.size()), nullptr, 0, 0,
                               false, false, false, -1, &index),
              kOk);
    return index;
  }

  test::TestEngine engine_;
};

using test::Show;

// The double operand of the instruction at `at`.
double DoubleAt(const Words& code, int at) {
  double d;
  std::memcpy(&d, code.data() + at + 1, sizeof d);
  return d;
}

// --- Literals ------------------------------------------------------------------

TEST_F(ExpressionTest, NumberLiteralsTakeTheirShortestForm) {
  struct Row {
    const char* text;
    Words code;
  } rows[] = {
      {"0", {1}},           {"1", {2}},          {"1i", {3}},         {"1j", {3}},
      {"0i", {1}},          {"2", {15, 2}},      {"2i", {16, 2}},     {"1e2", {15, 100}},
      {"0x1F", {15, 31}},   {"0b101", {15, 5}},  {"017", {15, 15}},   {"32767", {15, 32767}},
      {"1.0", {2}},         {"010", {15, 8}},
  };
  for (const Row& row : rows) EXPECT_EQ(Code(row.text), row.code) << row.text << Show(Code(row.text));
}

TEST_F(ExpressionTest, NonIntegralLiteralsAreAlignedDoubles) {
  struct Row {
    const char* text;
    int opcode;
    double value;
  } rows[] = {
      {"2.0", 17, 2.0}, {"2.", 17, 2.0},     {"2e-0", 17, 2.0},      {"40000", 17, 40000},
      {".5", 17, 0.5},  {"2.5i", 18, 2.5},   {"1.5single", 19, 1.5}, {"2isingle", 20, 2},
      {"32768", 17, 32768},
  };
  for (const Row& row : rows) {
    const Words code = Code(row.text);
    ASSERT_EQ(code.size(), 8u) << row.text << Show(code);
    // No-operation words put the double on an 8-byte boundary.
    EXPECT_EQ(code, (Words{0, 0, 0, static_cast<int16_t>(row.opcode), code[4], code[5], code[6], code[7]}));
    EXPECT_EQ(DoubleAt(code, 3), row.value) << row.text;
  }
}

TEST_F(ExpressionTest, DecimalLiteralsAreTheNearestDouble) {
  // A digit-by-digit sum would give 0.30000000000000004 and 0.7000000000000001.
  for (const char* text : {"0.3", "0.7", "1.1", "2.675", "1e-5", "123.456e7", "9007199254740993"}) {
    const Words code = Code(text);
    ASSERT_GE(code.size(), 8u) << text;
    EXPECT_EQ(DoubleAt(code, 3), std::strtod(text, nullptr)) << text;
  }
}

TEST_F(ExpressionTest, IntegerClassLiterals) {
  struct Row {
    const char* text;
    Words code;
  } rows[] = {
      {"255uint8", {24, 255}},
      {"300int8", {21, 300}},
      {"65535uint16", {25, -1}},
      {"4294967295uint32", {26, -1}},
      {"100000int32", {27, static_cast<int16_t>(0x86a0), 1}},
      {"4294967296int64", {31, 0, 0, 1, 0}},
      {"70000uint64", {32, static_cast<int16_t>(70000 & 0xffff), 1, 0, 0}},
      {"0xffffint32", {27, -1, 0}},
      {"7int64", {29, 7}},
  };
  for (const Row& row : rows) EXPECT_EQ(Code(row.text), row.code) << row.text;
  EXPECT_EQ(Status("5int12"), kUnsupportedIntSize);
  EXPECT_EQ(Status("5xint8"), kUnrecognizedToken);
  EXPECT_EQ(Status("5int"), kUnrecognizedToken);
  EXPECT_EQ(Status("09"), kUnrecognizedToken);
}

TEST_F(ExpressionTest, APointBeforeAnOperatorBelongsToTheOperator) {
  EXPECT_EQ(Code("2./x"), (Words{15, 2, 96, 3, kRdivide}));
  EXPECT_EQ(Code("2.'"), (Words{0, 0, 0, 17, 0, 0, 0, 0x4000, kCtranspose}));
}

TEST_F(ExpressionTest, StringLiteralsAndEscapes) {
  EXPECT_EQ(Code("'it''s'"), (Words{34, 4, 't' << 8 | 'i', 's' << 8 | '\''}));
  EXPECT_EQ(Code("'\\101'"), (Words{34, 1, 'A'}));
  EXPECT_EQ(Code("'\\x41\\n\\t'"), (Words{34, 3, '\n' << 8 | 'A', '\t'}));
  EXPECT_EQ(Code("'\\u00e9'"), (Words{34, 1, 0xe9}));
  // A character beyond a byte widens what was stored so far.
  EXPECT_EQ(Code("'a\\u0100'"), (Words{35, 2, 'a', 0x100}));
  EXPECT_EQ(Code("''"), (Words{34, 0}));
  EXPECT_EQ(Status("'\\q'"), kUnknownEscape);
  EXPECT_EQ(Status("'abc"), kUnterminatedString);
  ctx()->wideStringLiterals = 1;
  EXPECT_EQ(Code("'ab'"), (Words{35, 2, 'a', 'b'}));
}

TEST_F(ExpressionTest, FunctionReferencesAndInlineData) {
  EXPECT_EQ(Code("@sin"), (Words{34, 3, 'i' << 8 | 's', 'n', 327, 0}));
  EXPECT_EQ(Status("@"), kBadFunRef);
  EXPECT_EQ(Status("@1"), kBadFunRef);
  EXPECT_EQ(Code("@/base64AAEC"), (Words{36, 3, 0, 1 << 8, 2}));
  EXPECT_EQ(Code("@/base64AA=="), (Words{36, 1, 0, 0}));
  EXPECT_EQ(Code("@/base64AAA="), (Words{36, 2, 0, 0}));
  EXPECT_EQ(Status("@/base64AA"), kBadBase64Data);
  EXPECT_EQ(Status("@/base64AA="), kBadBase64Data);
  EXPECT_EQ(Status("@/hex00"), kBadInlineDataType);
}

TEST_F(ExpressionTest, AnonymousFunctions) {
  // The body text, the parameters, then each captured variable's name and
  // value, the structure of them, and inline with its input count.
  EXPECT_EQ(Code("@(x)x+a"), (Words{34, 3, '+' << 8 | 'x', 'a', 34, 1, 'x', 34, 1, 'a', 96, 0,
                                    303, 2, 325, 3}));
  EXPECT_EQ(Code("@()1"), (Words{34, 1, '1', 325, 1}));
  // A name that is no variable is resolved when the function is made.
  EXPECT_EQ(Code("@(x)x+q"), (Words{34, 3, '+' << 8 | 'x', 'q', 34, 1, 'x', 325, 2}));
  // A parameter hides the variable of its name; a variable read twice is
  // captured once.
  EXPECT_EQ(Code("@(a)a*b+b"), (Words{34, 5, '*' << 8 | 'a', '+' << 8 | 'b', 'b', 34, 1, 'a',
                                      34, 1, 'b', 96, 1, 303, 2, 325, 3}));
  // Two parameters; the nested function's parameter is no capture.
  EXPECT_EQ(Code("@(p,q)@(r)p+r")[0], 34);
  EXPECT_EQ(Code("@(p,q)@(r)p+r").back(), 3);
  for (const char* bad : {"@(x=1)x", "@(x)", "@(x"}) EXPECT_EQ(Status(bad), kBadAnonFun) << bad;
}

// --- Operators and brackets ---------------------------------------------------------

TEST_F(ExpressionTest, PrecedenceAndAssociativity) {
  struct Row {
    const char* text;
    Words code;
  } rows[] = {
      {"a+b", {96, 0, 96, 1, 250}},
      {"-2^2", {15, 2, 15, 2, kMpower, kUminus}},
      {"2^-2", {15, 2, 15, 2, kUminus, kMpower}},
      {"2^3^2", {15, 2, 15, 3, kMpower, 15, 2, kMpower}},
      {"~a==b", {96, 0, 96, 1, kEq, kNot}},
      {"a:b+1", {96, 0, 96, 1, 2, 250, kColon, 2}},
      {"a|b:c", {96, 0, 96, 1, kOr, 96, 2, kColon, 2}},
      {"1:2:3:4", {2, 15, 2, 15, 3, kColon, 3, 15, 4, kColon, 2}},
      {"-a*b", {96, 0, kUminus, 96, 1, 252}},
      {"a'", {96, 0, kCtranspose}},
      {"+a", {96, 0, kUplus}},
  };
  for (const Row& row : rows) EXPECT_EQ(Code(row.text), row.code) << row.text << Show(Code(row.text));
}

TEST_F(ExpressionTest, MatrixAndListLiterals) {
  EXPECT_EQ(Code("[]"), (Words{66}));
  EXPECT_EQ(Code("{}"), (Words{71, 0}));
  EXPECT_EQ(Code("[a]"), (Words{96, 0, 67, 1}));
  // Rows joined by vertcat, which takes a count of inputs.
  EXPECT_EQ(Code("[1,2;3,4]"), (Words{2, 15, 2, 67, 2, 15, 3, 15, 4, 67, 2, 68, 2}));
  EXPECT_EQ(Code("[a;b;c]"), (Words{96, 0, 67, 1, 96, 1, 67, 1, 68, 2, 96, 2, 67, 1, 68, 2}));
  // "end" counts the rows joined so far, which wait on the stack.
  EXPECT_EQ(Code("x([a;b;end])"),
            (Words{116, 3, 96, 0, 67, 1, 96, 1, 67, 1, 68, 2, 113, 1, 1, 1, 67, 1, 68, 2, 119, 1, 0, 1}));
  EXPECT_EQ(Code("{a,'x'}"), (Words{96, 0, 34, 1, 'x', 71, 2}));
}

TEST_F(ExpressionTest, ConditionalAndShortCircuitJumps) {
  // x, jump when false to the else-branch, y, jump over it, z.
  EXPECT_EQ(Code("x?y:z"), (Words{96, 3, 332, 4, 96, 4, 330, 2, 96, 5}));
  // Right-associative: the else-branch holds the second conditional.
  EXPECT_EQ(Code("x?y:z?a:b"),
            (Words{96, 3, 332, 4, 96, 4, 330, 10, 96, 5, 332, 4, 96, 0, 330, 2, 96, 1}));
  // A ':' after a complete conditional completes the one it is nested in.
  EXPECT_EQ(Code("x?a?b:c:z"),
            (Words{96, 3, 332, 12, 96, 0, 332, 4, 96, 1, 330, 2, 96, 2, 330, 2, 96, 5}));
  EXPECT_EQ(Code("a&&b"), (Words{96, 0, 340, 2, 96, 1}));
  EXPECT_EQ(Code("a||b"), (Words{96, 0, 339, 2, 96, 1}));
  EXPECT_EQ(Code("a&&b||c"), (Words{96, 0, 340, 2, 96, 1, 339, 2, 96, 2}));
  EXPECT_EQ(Compile("a?b").status, kIncorrectNargin);
  // A range in an else-branch needs parentheses.
  EXPECT_EQ(Status("c?a:1:3"), kUnexpectedColon);
}

TEST_F(ExpressionTest, RangesBecomeRangeObjectsOnlyAtTheTopOfAForRange) {
  const Options range{1, kRangeObject};
  EXPECT_EQ(Code("1:x", range), (Words{2, 96, 3, 337, 2}));
  EXPECT_EQ(Code("1:2:x", range), (Words{2, 15, 2, 96, 3, 337, 3}));
  EXPECT_EQ(Code("[1:x]", range), (Words{2, 96, 3, kColon, 2, 67, 1}));
  EXPECT_EQ(Code("1:x"), (Words{2, 96, 3, kColon, 2}));
}

TEST_F(ExpressionTest, SyntaxErrors) {
  struct Row {
    const char* text;
    int status;
  } rows[] = {
      {"", kIncompleteExpr},       {"a+", kIncompleteExpr},       {"sin(1,", kIncompleteExpr},
      {"(a,b)", kUnexpectedComma}, {"]", kUnexpectedRightBracket}, {"a]", kUnexpectedExprEnd},
      {"!a", kUnrecognizedToken},  {"a!b", kUnrecognizedToken},   {"\"a\"", kUnrecognizedToken},
      {"a;b", kUnexpectedSemicolon}, {":", kUnexpectedColon},     {"(a=1)", kUnrecognizedToken},
      {"a)", kUnexpectedExprEnd},  {"(a]", kUnexpectedRightBracket},
      // A row separator needs a row after it.
      {"[a;]", kUnexpectedRightBracket}, {"{a;}", kUnexpectedRightBrace},
  };
  for (const Row& row : rows) EXPECT_EQ(Status(row.text), row.status) << row.text;
  // A ',' at the top leaves the position on it, for callers that compile
  // lists one expression at a time.
  const CompiledExpression list = Compile("a,b");
  EXPECT_EQ(list.status, kUnexpectedExprEnd);
  EXPECT_EQ(list.position, 1);
  EXPECT_EQ(list.code, (Words{96, 0}));
}

// The operator stack is the free part of the type stack: a stack short of
// room is a lack of room, which the host cures by growing the block; only
// past a depth that no sensible expression reaches is it an error.
TEST_F(ExpressionTest, TooDeepNestingIsRefused) {
  const std::string nested = std::string(100, '(') + "a" + std::string(100, ')');
  EXPECT_EQ(Status(nested), kCompilationOverflow);
  Options roomy;
  roomy.stackEntries = 5000;
  EXPECT_EQ(Status(nested, roomy), kOk);
  EXPECT_EQ(Status(std::string(4200, '-') + "a", roomy), kTooManyNestedSubexpr);
  EXPECT_EQ(Status(std::string(4000, '-') + "a", roomy), kOk);
}

TEST_F(ExpressionTest, NoExpressionWritesBeyondItsCodeBuffer) {
  InterpContext* c = ctx();
  std::vector<char> names(32, 0);
  names[0] = 'a';
  for (int capacity = 0; capacity < 24; ++capacity) {
    Words buffer(capacity + 8, 0x5555);
    std::vector<int32_t> stack(7 * 16);
    CompilerState state{};
    state.context = c;
    state.compileMode = kModeScript;
    state.codeBuffer = buffer.data();
    state.codeCapacity = capacity;
    state.codeBufferWord = -1;
    state.variableNames = names.data();
    state.variableCount = 1;
    int position = 0;
    const std::string text = "[a+1.5,'abcdef';sin(a)]@/base64AAEC";
    const int status = GenerateExpressionCode(state, text.data(), &position, 23, stack.data(),
                                              static_cast<int>(stack.size()), 1, 0, nullptr, nullptr);
    // Outside the code area the buffer is a reservation on the data stack,
    // which is what must grow.
    EXPECT_TRUE(status == kOk || status == kDataOverflow) << capacity;
    EXPECT_LE(state.codeLength, capacity);
    for (size_t i = capacity; i < buffer.size(); ++i) EXPECT_EQ(buffer[i], 0x5555) << capacity;
  }
}

// --- Names, calls and indexes ----------------------------------------------------------

TEST_F(ExpressionTest, CallsOfBuiltinsCheckTheirCounts) {
  EXPECT_EQ(Code("sin(a)"), (Words{96, 0, kSin}));
  // A call nested in an expression asks for one output.
  EXPECT_EQ(Code("size(a)+1", {1}), (Words{96, 0, 77, 1, 1, 2, 250}));
  // At the top it asks for what the statement wants.
  EXPECT_EQ(Code("size(a)", {2}), (Words{96, 0, 77, 1, 2}));
  EXPECT_EQ(Status("sin(a,b)"), kIncorrectNargin);
  EXPECT_EQ(Status("sin(a)", {2}), kIncorrectNargout);
  // A builtin without an argument list.
  EXPECT_EQ(Code("pi"), (Words{4}));
  EXPECT_EQ(Code("pi()"), (Words{4}));
  EXPECT_EQ(Code("true"), (Words{13, 0}));
  // disp gives nothing; with a display wanted nothing changes.
  EXPECT_EQ(Code("disp(a)", {0, kKeepOptionalResult}), (Words{96, 0, 44, 1}));
  // feval may give a value: one if it comes.
  EXPECT_EQ(Code("feval(a)", {0, kKeepOptionalResult}), (Words{96, 0, 323, 1, -1}));
  EXPECT_EQ(Code("feval(a)", {0, 0}), (Words{96, 0, 323, 1, 0}));
}

TEST_F(ExpressionTest, NamedArgumentsOnlyWhereAccepted) {
  // struct accepts them: marker, value, marker, value.
  const int p = Intern("p");
  const int q = Intern("q");
  EXPECT_EQ(Code("struct(p=1,q=2)"), (Words{38, static_cast<int16_t>(p), 2, 38,
                                            static_cast<int16_t>(q), 15, 2, 303, 4}));
  EXPECT_EQ(Status("sin(p=1)"), kNamedArgNotAccepted);
}

TEST_F(ExpressionTest, UserFunctionsAreCalledByName) {
  const int f = RegisterUserFunction("f");
  const int id = FunctionEntry(ctx(), f)[0];
  EXPECT_EQ(Code("f(a,2)"), (Words{96, 0, 15, 2, 341, static_cast<int16_t>(id), 2, 1}));
  EXPECT_EQ(Code("f()", {0, kKeepOptionalResult}), (Words{341, static_cast<int16_t>(id), 0, -1}));
  EXPECT_EQ(Code("f", {0, 0}), (Words{341, static_cast<int16_t>(id), 0, 0}));
  EXPECT_EQ(Code("f+1"), (Words{341, static_cast<int16_t>(id), 0, 1, 2, 250}));
  EXPECT_EQ(Code("f(1)", {3}), (Words{2, 341, static_cast<int16_t>(id), 1, 3}));
  // Referencing a function whose source is known marks it pending.
  FunctionEntry(ctx(), f)[2] = 0;
  Code("f(1)");
  EXPECT_EQ(FunctionEntry(ctx(), f)[2], -1);
}

TEST_F(ExpressionTest, AUserFunctionOverridesAnOperator) {
  const int plus = RegisterUserFunction("plus");
  const int id = FunctionEntry(ctx(), plus)[0];
  EXPECT_EQ(Code("a+b"), (Words{96, 0, 96, 1, 341, static_cast<int16_t>(id), 2, 1}));
  EXPECT_EQ(Code("a-b"), (Words{96, 0, 96, 1, kMinus}));
}

int OtherMinus(InterpContext*, int, int, intptr_t) { return kOk; }

// An operator calls a registered record of its name in front of the core
// builtin.
TEST_F(ExpressionTest, OperatorsCallRecordsOfTheirNames) {
  static const ExtFunctionRecord kOwn[] = {{&OtherMinus, 0, 0, "minus", 2, 2, 1, 1}, {}};
  EXPECT_EQ(Code("a-b"), (Words{96, 0, 96, 1, kMinus}));
  ASSERT_EQ(AddExtensionTable(ctx(), kOwn, true), kOk);
  int index = -1;
  ASSERT_NE(FindExtensionRecord(ctx(), "minus", nullptr, 0, &index), nullptr);
  EXPECT_EQ(Code("a-b"), (Words{96, 0, 96, 1, static_cast<int16_t>(kFirstExtensionOpcode + index), 2, 1}));
}

TEST_F(ExpressionTest, UnknownNames) {
  const CompiledExpression unknown = Compile("nosuchname+1");
  EXPECT_EQ(unknown.status, kUnknownFunction);
  char message[128];
  GetErrorText(ctx(), kUnknownFunction, true, message, sizeof message, nullptr);
  EXPECT_NE(std::string(message).find("nosuchname"), std::string::npos) << message;
  // Late binding calls the name when the code runs.
  const Words late = Code("nosuchname(1)", {1, kLateBinding});
  const int id = FindIdentifier(ctx(), "nosuchname", -1);
  EXPECT_EQ(late, (Words{2, 341, static_cast<int16_t>(id), 1, 1}));
}

TEST_F(ExpressionTest, VariablesAndAssignmentTargets) {
  const CompiledExpression lone = Compile("x");
  EXPECT_EQ(lone.code, (Words{96, 3}));
  EXPECT_EQ(lone.target, 0);
  EXPECT_EQ(Compile("x+1").target, -1);
  // Targets: a plain variable, an indexed one.
  const CompiledExpression plain = Compile("x", {0, kAssignTarget});
  EXPECT_EQ(plain.target, 0);
  const CompiledExpression indexed = Compile("x(2)", {0, kAssignTarget});
  EXPECT_EQ(indexed.code, (Words{117, 3, 15, 2, 121, 1, 0}));
  EXPECT_EQ(indexed.target, 0);
  const CompiledExpression field = Compile("x.f", {0, kAssignTarget});
  EXPECT_EQ(field.code, (Words{117, 3, 106, static_cast<int16_t>(FindIdentifier(ctx(), "f", -1)), 120}));
}

TEST_F(ExpressionTest, IndexChainsAndIndexKeywords) {
  EXPECT_EQ(Code("a(:,end)"), (Words{116, 0, 113, 0, 2, 2, 119, 2, 1, 1}));
  EXPECT_EQ(Code("a(2,end-1)"), (Words{116, 0, 15, 2, 113, 1, 2, 2, 2, kMinus, 119, 2, 0, 1}));
  EXPECT_EQ(Code("a(:)"), (Words{116, 0, 119, 1, 1, 1}));
  EXPECT_EQ(Code("a{1}"), (Words{116, 0, 2, 109, 1, 0, 118}));
  // A value called with no arguments: feval of it.
  EXPECT_EQ(Code("x()"), (Words{116, 3, 118, 323, 1, 1}));
  EXPECT_EQ(Status("end"), kMisplacedEnd);
  EXPECT_EQ(Status("beginning+1"), kMisplacedBeginning);
  EXPECT_EQ(Status("a(1,matrixrow)"), kWrongIndex);
  EXPECT_EQ(Code("a(matrixcol)"), (Words{116, 0, 115, 0, 1, 1, 119, 1, 0, 1}));
  // A variable named end hides the keyword.
  EXPECT_EQ(Code("a(end)", {1, 0, 1, {"a", "end"}}), (Words{116, 0, 96, 1, 119, 1, 0, 1}));
  // Sixteen bare colons fit the colon mask, a seventeenth does not.
  std::string colons = "a(:";
  for (int i = 1; i < 16; ++i) colons += ",:";
  EXPECT_EQ(Status(colons + ")"), kOk);
  EXPECT_EQ(Status(colons + ",:)"), kIndexOutOfRange);
}

TEST_F(ExpressionTest, FreeArgumentListsGoThroughFeval) {
  RegisterUserFunction("f");
  // c{:} may expand to several values: f's argument count is known when run.
  EXPECT_EQ(Code("f(a{:})"), (Words{116, 0, 109, 1, 1, 118, 34, 1, 'f', 343, 2, 1}));
  EXPECT_EQ(Code("feval(a{:})"), (Words{116, 0, 109, 1, 1, 118, 66, 343, 2, 1}));
}

TEST_F(ExpressionTest, IsdefinedTestsAVariableWithoutReadingIt) {
  EXPECT_EQ(Code("isdefined(x)"), (Words{237, 3}));
  EXPECT_EQ(Status("isdefined(x(1))"), kBadIsDefArg);
  EXPECT_EQ(Status("isdefined(1)"), kBadIsDefArg);
  EXPECT_EQ(Status("isdefined(x+1)"), kBadIsDefArg);
}

TEST_F(ExpressionTest, AssertionsVanishForAHostThatAsksSo) {
  ctx()->hostFlag = 1;
  const CompiledExpression dropped = Compile("assert(x>0)", {0, 0});
  EXPECT_EQ(dropped.status, kOk);
  EXPECT_TRUE(dropped.code.empty());
  EXPECT_EQ(dropped.results, 0);
  ctx()->hostFlag = 0;
  EXPECT_EQ(Code("assert(x>0)", {0, 0}), (Words{96, 3, 1, kGt, 355, 1}));
}

// --- Constant folding -----------------------------------------------------------------

TEST_F(ExpressionTest, FoldingMergesLiteralsAndUnaryOperations) {
  const Options folding{1, 0, 4};
  struct Row {
    const char* text;
    Words code;
  } rows[] = {
      {"-1", {15, -1}},
      {"-5", {15, -5}},
      {"-2i", {16, -2}},
      {"--x", {96, 3, kUplus}},
      {"2*i", {16, 2}},
      {"i*2", {16, 2}},
      {"int8(300)", {21, 44}},
      {"int8(200)", {21, -56}},
      {"uint8(-1)", {24, 255, 0}},
      {"uint16(-1)", {25, -1, 0}},
      {"sqrt(-1)", {3, 0, 0}},
      {"-(5)", {15, -5}},
      {"-(-5)", {15, 5, 0}},
      {"imag(2.5)", {1}},
      {"exp(2)", {15, 2, 153}},
      {"sin(2)", {15, 2, kSin}},
      {"-(x)", {96, 3, kUminus}},
      {"2.5*i", {0, 0, 0, 17, 0, 0, 0, 0x4004, 3, 252}},
  };
  for (const Row& row : rows)
    EXPECT_EQ(Code(row.text, folding), row.code) << row.text << Show(Code(row.text, folding));
  // Below level 4 nothing is folded.
  EXPECT_EQ(Code("-5", {1, 0, 3}), (Words{15, 5, kUminus}));
}

TEST_F(ExpressionTest, FoldedDoublesStayAligned) {
  const Options folding{1, 0, 4};
  for (const char* text : {"-1.5", "-40000", "abs(-2.5)", "sin(0.5)", "-1+-0.5", "[-1,-2,0.25]"}) {
    const Words code = Code(text, folding);
    for (size_t at = 0; at < code.size();) {
      const int opcode = code[at];
      if (opcode >= 17 && opcode <= 20) {
        EXPECT_EQ((at + 1) % 4, 0u) << text << Show(code);
      }
      at += GetInstructionLength(code.data() + at);
    }
  }
  const Words negative = Code("-1.5", folding);
  EXPECT_EQ(DoubleAt(negative, 3), -1.5);
  EXPECT_EQ(DoubleAt(Code("sin(0.5)", folding), 3), std::sin(0.5));
  EXPECT_EQ(DoubleAt(Code("abs(-2.5)", folding), 3), 2.5);
}

TEST_F(ExpressionTest, FoldingKeepsJumpsAndTheirTargets) {
  const Options folding{1, 0, 4};
  // After the jump every fold keeps its length.
  EXPECT_EQ(Code("a&&-2", folding), (Words{96, 0, 340, 3, 15, -2, 0}));
  // The negation is where the then-branch lands: both branches stay.
  const Words conditional = Code("-(c?5:6)", folding);
  EXPECT_EQ(conditional, (Words{96, 2, 332, 4, 15, 5, 330, 2, 15, 6, kUminus}))
      << Show(conditional);
  EXPECT_EQ(Code("-(a||1)", folding), (Words{96, 0, 339, 1, 2, kUminus}));
}

}  // namespace
}  // namespace oxe
