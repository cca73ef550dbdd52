// Statement code generation: control flow, line markers, stores and
// displays, error handlers, declarations, constant conditions, and the
// errors of unbalanced constructs.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "compiler/compiler.h"
#include "compiler/compiler_state.h"
#include "compiler_test_support.h"
#include "engine/code/code_layout.h"
#include "engine/context.h"
#include "engine/errors/errors.h"
#include "engine/code/identifiers.h"
#include "engine/status.h"

namespace oxe {
namespace {

using Words = std::vector<int16_t>;

using test::kGt;
using test::kUminus;
using test::Show;

constexpr int kFunction = 7;  // the function index line markers carry

struct Compiled {
  int status = 0;
  Words code;  // the instructions, after a function's header
  std::vector<std::string> names;
};

class StatementCodegenTest : public ::testing::Test {
 protected:
  InterpContext* ctx() { return engine_.ctx(); }

  // Compiles a function text (mode kFunction) or, with script set, a script
  // against the variables given.
  Compiled Compile(const std::string& text, bool profiling = true, int level = 1,
                   bool script = false, std::vector<std::string> variables = {}) {
    test::EnsureScratch(engine_, 4096, 4096);
    InterpContext* c = engine_.ctx();
    c->profilingAllowed = profiling;
    c->optimizationLevel = level;
    c->errorFunction = kFunction;
    Words buffer(70000, 0);
    std::vector<char> names(32 * 64, 0);
    for (size_t i = 0; i < variables.size(); ++i)
      std::memcpy(names.data() + 32 * i, variables[i].data(), variables[i].size());
    int count = static_cast<int>(variables.size());
    int length = 0;
    Compiled out;
    out.status = CompileFunctionBody(
        c, 0, text.data(), static_cast<int>(text.size()), false, buffer.data(),
        static_cast<int>(buffer.size()), &length, script ? names.data() : nullptr, &count, 64,
        script ? kModeScript : kFunction, 1, 0, nullptr, script, true, false, false);
    if (out.status != kOk) return out;
    int start = 0;
    if (!script) {
      const int variablesInHeader = buffer[kHeaderVariableCount];
      start = kCodeHeaderWords + buffer[kHeaderInputCount] + kVariableNameWords * variablesInHeader;
      for (int i = 0; i < variablesInHeader; ++i)
        out.names.emplace_back(reinterpret_cast<const char*>(buffer.data() + kCodeHeaderWords +
                                                             buffer[kHeaderInputCount] + 16 * i));
    } else {
      for (int i = 0; i < count; ++i) out.names.emplace_back(names.data() + 32 * i);
    }
    out.code.assign(buffer.begin() + start, buffer.begin() + length);
    return out;
  }

  Words Code(const std::string& text, bool profiling = false, int level = 1) {
    const Compiled out = Compile(text, profiling, level);
    EXPECT_EQ(out.status, kOk) << text;
    return out.code;
  }

  test::TestEngine engine_;
};

TEST_F(StatementCodegenTest, AnIfElseFunctionCompilesWordForWord) {
  const Compiled out =
      Compile("function y = f(x)\nif x > 0\ny = 1;\nelse\ny = -1;\nend", true, 1);
  ASSERT_EQ(out.status, kOk);
  ASSERT_EQ(out.names, (std::vector<std::string>{"y", "x"}));
  const Words expected = {
      353, kFunction, 2, 96, 1, 1, kGt, 332, 11,  // if x > 0: jump to the else-branch
      353, kFunction, 3, 2, 98, 0,               // y = 1
      353, kFunction, 4, 330, 10,                // else: jump over it
      353, kFunction, 5, 2, kUminus, 98, 0,      // y = -1
      353, kFunction, 6,                         // end
      344,
  };
  EXPECT_EQ(out.code, expected) << Show(out.code);
}

TEST_F(StatementCodegenTest, LoopsAndTheirJumps) {
  // while: marker and test at the loop start, a jump back, the exit after it.
  EXPECT_EQ(Code("function f(x)\nwhile x\nx = 0;\nend"),
            (Words{96, 0, 332, 5, 1, 98, 0, 330, -9, 344}))
      << Show(Code("function f(x)\nwhile x\nx = 0;\nend"));
  // for over a range: the step, the store, the body, the jump back, the drop.
  EXPECT_EQ(Code("function f(n)\nfor i = 1:n\nend"),
            (Words{2, 96, 0, 337, 2, 336, 4, 98, 1, 330, -6, 41, 344}));
  // for over an array steps through its columns.
  EXPECT_EQ(Code("function f(a)\nfor i = a\nend"),
            (Words{96, 0, 335, 4, 98, 1, 330, -6, 41, 344}));
  // repeat ... until: the condition jumps back while false.
  EXPECT_EQ(Code("function f(x)\nrepeat\nx = 1;\nuntil x"),
            (Words{2, 98, 0, 96, 0, 332, -7, 344}));
}

TEST_F(StatementCodegenTest, ConstantConditionsNeedNoTest) {
  // if 0: a jump over the body; while 1: a test that never jumps.
  EXPECT_EQ(Code("function f(x)\nif 0\nx = 1;\nend"), (Words{330, 3, 2, 98, 0, 344}));
  EXPECT_EQ(Code("function f(x)\nwhile 1\nx = 1;\nend"),
            (Words{333, 5, 2, 98, 0, 330, -7, 344}));
  EXPECT_EQ(Code("function f(x)\nrepeat\nuntil 0"), (Words{330, -2, 344}));
  EXPECT_EQ(Code("function f(x)\nrepeat\nuntil 1"), (Words{333, -2, 344}));
  EXPECT_EQ(Code("function f(x)\nif true\nend"), (Words{333, 0, 344}));
  // At level 0 every condition is tested.
  EXPECT_EQ(Code("function f(x)\nif 0\nend", false, 0), (Words{1, 332, 0, 344}));
}

TEST_F(StatementCodegenTest, SwitchCompilesToCaseTests) {
  const Words code = Code("function f(x)\nswitch x\ncase 1\nx = 2;\notherwise\nx = 3;\nend");
  const Words expected = {
      96, 0, 330, 2,        // the switch value, then into the first case test
      330, 13,              // (end of a previous case: to the exit)
      2, 334, 6,            // case 1: on no match to the next case
      15, 2, 98, 0,         // x = 2
      330, 4,               // to the exit
      15, 3, 98, 0,         // otherwise: x = 3
      41,                   // the exit drops the switch value
      344,
  };
  EXPECT_EQ(code, expected) << Show(code);
  // Without any case the value is only dropped.
  EXPECT_EQ(Code("function f(x)\nswitch x\nend"), (Words{96, 0, 330, 0, 41, 344}));
}

TEST_F(StatementCodegenTest, BreakAndContinue) {
  // break inside a switch inside a for loop drops the switch value first and
  // lands on the loop's own drop.
  const Words code = Code("function f(a)\nfor i = a\nswitch i\ncase 1\nbreak\nend\nend");
  const Words expected = {
      96, 0, 335, 17, 98, 1,  // for i = a
      96, 1, 330, 2, 330, 6,  // switch i, the jump into the case tests, (exit jump)
      2, 334, 3,              // case 1
      41, 330, 3,             // break: drop the switch value, to the loop's exit
      41,                     // end of the switch
      330, -19,               // end of the loop
      41, 344,
  };
  EXPECT_EQ(code, expected) << Show(code);
  // Two continues in a repeat loop both land on the until condition.
  const Words repeat = Code("function f(x)\nrepeat\nif x, continue, end\ncontinue\nuntil x");
  EXPECT_EQ(repeat, (Words{96, 0, 332, 2, 330, 2, 330, 0, 96, 0, 332, -12, 344})) << Show(repeat);
  // continue in a while loop jumps back to the condition.
  EXPECT_EQ(Code("function f(x)\nwhile x\ncontinue\nend"),
            (Words{96, 0, 332, 4, 330, -6, 330, -8, 344}));
}

TEST_F(StatementCodegenTest, TryAndCatch) {
  const Words code = Code("function f(x)\ntry\nx = 1;\ncatch e\nx = 2;\nend");
  const Words expected = {
      352, 8, 0,          // try: the handler is the catch entry
      2, 98, 0,           // x = 1
      352, 0, 0,          // the body ended: no handler
      330, 10,            // over the catch body
      352, 0, 0,          // the catch body runs without handler
      351, 98, 1,         // catch e
      15, 2, 98, 0,       // x = 2
      344,
  };
  EXPECT_EQ(code, expected) << Show(code);
  // Without catch an error continues after the block.
  EXPECT_EQ(Code("function f(x)\ntry\nx = 1;\nend"),
            (Words{352, 3, 0, 2, 98, 0, 352, 0, 0, 344}));
  // Inside a for loop the handler keeps the loop's value.
  const Words loop = Code("function f(a)\nfor i = a\ntry\nend\nend");
  EXPECT_EQ(loop, (Words{96, 0, 335, 10, 98, 1, 352, 0, 1, 352, 0, 0, 330, -12, 41, 344}))
      << Show(loop);
}

TEST_F(StatementCodegenTest, BreakOutOfATryBodyRestoresTheLoopsHandler) {
  const Words code = Code("function f(a)\ntry\nfor i = a\ntry\nbreak\nend\nend\nend");
  const Words expected = {
      352, 20, 0,                 // the outer try
      96, 0, 335, 15, 98, 1,      // for i = a
      352, 5, 1,                  // the inner try (one loop value kept)
      352, 8, 0,                  // break: the outer handler again
      330, 5,                     // to the loop's exit
      352, 3, 0,                  // end of the inner try: the outer handler
      330, -17,                   // end of the loop
      41,
      352, 0, 0,                  // end of the outer try
      344,
  };
  EXPECT_EQ(code, expected) << Show(code);
}

TEST_F(StatementCodegenTest, ExpressionStatementsStoreDisplayOrDrop) {
  const int f = [&] {
    int index = -1;
    RegisterFunction(ctx(), "g", -1, nullptr, 0, 0, false, false, false, -1, &index);
    return FunctionEntry(ctx(), index)[kEntryKey];
  }();
  const auto g = static_cast<int16_t>(f);
  EXPECT_EQ(Code("function f(x)\na = g(1);"), (Words{2, 341, g, 1, 1, 98, 1, 344}));
  EXPECT_EQ(Code("function f(x)\n[a, ~, b] = g(1);"),
            (Words{2, 341, g, 1, 3, 98, 1, 41, 98, 2, 344}));
  EXPECT_EQ(Code("function f(x)\n[a, b] = g(1)"),
            (Words{2, 341, g, 1, 2, 98, 1, 100, 1, 98, 2, 100, 2, 344}));
  // A value nobody takes is dropped, or never computed when that is safe.
  EXPECT_EQ(Code("function f(x)\nsin(x);"), (Words{96, 0, 160, 41, 344}));
  EXPECT_EQ(Code("function f(x)\nsin(x);", false, 4), (Words{344}));
  EXPECT_EQ(Code("function f(x)\ng(x);", false, 4), (Words{96, 0, 341, g, 1, 0, 344}));
  // Shown without a store.
  EXPECT_EQ(Code("function f(x)\nx"), (Words{96, 0, 102, 0, 344}));
  EXPECT_EQ(Code("function f(x)\nx + 1"), (Words{96, 0, 2, 250, 44, 1, 344}));
  EXPECT_EQ(Code("function f(x)\nx(1) = 2;"), (Words{15, 2, 117, 0, 2, 121, 1, 0, 344}));
  EXPECT_EQ(Compile("function f(x)\nx + 1 = 2;").status, kBadAsgnVar);
}

TEST_F(StatementCodegenTest, TheCommandLineShowsAndKeepsAns) {
  const auto script = [&](const std::string& text) {
    const Compiled out = Compile(text, false, 1, true, {"ans", "x"});
    EXPECT_EQ(out.status, kOk) << text;
    return out.code;
  };
  // A lone variable is shown under its own name; ans does not change.
  EXPECT_EQ(script("x"), (Words{96, 1, 102, 1, 345}));
  EXPECT_EQ(script("x + 1"), (Words{96, 1, 2, 250, 101, 0, 345}));
  EXPECT_EQ(script("x + 1;"), (Words{96, 1, 2, 250, 98, 0, 345}));
  const Compiled assigned = Compile("y = x * 3", false, 1, true, {"ans", "x"});
  EXPECT_EQ(assigned.names, (std::vector<std::string>{"ans", "x", "y"}));
  EXPECT_EQ(assigned.code, (Words{96, 1, 15, 3, 252, 98, 2, 100, 2, 345}));
}

TEST_F(StatementCodegenTest, GlobalAndPersistentDeclarations) {
  const int before = ctx()->functionCount;
  EXPECT_EQ(Code("function f()\nglobal g h", false), (Words{94, 0, 0, 94, 1, 0, 344}));
  EXPECT_EQ(ctx()->functionCount, before + 2);
  const int32_t* entry = FunctionEntry(ctx(), before);
  EXPECT_EQ(entry[kEntryKey], kVariableKey);
  EXPECT_EQ(entry[kEntryOwner], FindIdentifier(ctx(), "g", -1));
  EXPECT_EQ(entry[kEntryQualifier], -1);
  // Declared again: the same entries.
  Code("function f()\nglobal g h", false);
  EXPECT_EQ(ctx()->functionCount, before + 2);
  // Persistent variables belong to their function.
  EXPECT_EQ(Code("function f()\npersistent p", true), (Words{353, kFunction, 2, 94, 0, 1, 344}));
  EXPECT_EQ(FunctionEntry(ctx(), before + 2)[kEntryQualifier], kFunction);
}

TEST_F(StatementCodegenTest, UnbalancedConstructs) {
  struct Row {
    const char* text;
    int status;
    int line;
  } rows[] = {
      {"function f(x)\nif x\nx = 1;", kUnboundedConstruct, 2},
      {"function f(x)\nx = 1;\nend", kUnexpectedEnd, 3},
      {"function f(x)\nelse", kUnexpectedElse, 2},
      {"function f(x)\nif x\nelse\nelse\nend", kUnexpectedElse, 4},
      {"function f(x)\ncase 1", kUnexpectedCase, 2},
      {"function f(x)\ncatch", kUnexpectedCatch, 2},
      {"function f(x)\nbreak", kUnexpectedBreak, 2},
      {"function f(x)\nuntil x", kUnexpectedUntil, 2},
      {"function f(x)\nparfor i = 1:3\nbreak\nend", kIllegalParBreak, 3},
      {"function f(x)\nfor x(1) = 1:3\nend", kBadForVar, 2},
      {"function f(x)\ntry\ncatch e(1)\nend", kBadCatchVar, 3},
      {"function f(x)\nif sin\nend", kIncorrectNargin, 2},
  };
  for (const Row& row : rows) {
    const Compiled out = Compile(row.text, false);
    EXPECT_EQ(out.status, row.status) << row.text;
    EXPECT_EQ(ctx()->errorLine, row.line) << row.text;
  }
  Compile("function f(x)\nwhile x\n", false);
  char message[128];
  GetErrorText(ctx(), kUnboundedConstruct, true, message, sizeof message, nullptr);
  EXPECT_NE(std::string(message).find("while"), std::string::npos) << message;
}

TEST_F(StatementCodegenTest, JumpsThatDoNotFitTheirOperandAreRefused) {
  // Room for the records of all those statements.
  test::EnsureScratch(engine_, 80000, 4096);
  // A body of more than 32767 words: the jump back cannot be written. No
  // growth of the block helps, so it is not a memory status.
  std::string body;
  for (int i = 0; i < 4200; ++i) body += "x = 40000.5;\n";  // 9 words each
  EXPECT_EQ(Compile("function f(x)\nfor i = 1:3\n" + body + "end", false).status,
            kExprTooLarge);
  EXPECT_EQ(Compile("function f(x)\nif x\n" + body + "end", false).status, kExprTooLarge);
  EXPECT_EQ(Compile("function f(x)\nwhile x\n" + body + "end", false).status,
            kExprTooLarge);
  // Just below the limit all is well.
  std::string fits;
  for (int i = 0; i < 3000; ++i) fits += "x = 40000.5;\n";
  EXPECT_EQ(Compile("function f(x)\nfor i = 1:3\n" + fits + "end", false).status, kOk);
}

TEST_F(StatementCodegenTest, ExpressionModeDealsWithExtraValues) {
  InterpContext* c = ctx();
  c->profilingAllowed = 0;
  Words buffer(256, 0);
  int length = 0;
  int count = 0;
  test::EnsureScratch(engine_, 1024, 1024);
  const std::string text = "size(1)";
  ASSERT_EQ(CompileFunctionBody(engine_.ctx(), 0, text.data(), 7, false, buffer.data(), 256,
                                &length, nullptr, &count, 0, kModeCodeValue, 1, 1, nullptr, false,
                                true, false, false),
            kOk);
  // The header, the call for one value, the end.
  EXPECT_EQ(Words(buffer.begin() + 5, buffer.begin() + length), (Words{2, 77, 1, 1, 345}));
  // A list of expressions compiles one value each and counts them.
  int results = 0;
  const std::string list = "1, 2, 3";
  ASSERT_EQ(CompileFunctionBody(engine_.ctx(), 0, list.data(), 7, false, buffer.data(), 256,
                                &length, nullptr, &count, 0, kModeScript, 1, 1, &results, false,
                                true, false, false),
            kOk);
  EXPECT_EQ(results, 3);
  EXPECT_EQ(Words(buffer.begin(), buffer.begin() + length), (Words{2, 15, 2, 15, 3, 345}));
}

}  // namespace
}  // namespace oxe
