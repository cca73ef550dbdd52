// The compiler driver: what each compile mode writes in front of the code,
// name stripping, the error location after success, and names interned while
// code is written into the code area.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "compiler/compiler.h"
#include "compiler/compiler_state.h"
#include "compiler_test_support.h"
#include "engine/code/code_layout.h"
#include "engine/context.h"
#include "engine/code/identifiers.h"
#include "engine/status.h"

namespace oxe {
namespace {

// Compiles short source texts and compares the words, status codes and context fields that come
// back with exact values. Most tests go through Compile, which reserves scratch space, hands the
// driver a buffer of its own and returns the status with the words written. The interning test
// instead sets up a CompilerState over the engine's own code area, and the last test defines
// functions through the engine so that the area has to grow. Growth can move the context, so a
// context pointer is fetched again after a step that may have grown it.
constexpr int16_t kEndInstruction = 345;

struct CompiledBody {
  int status;
  std::vector<int16_t> code;
};

// EnsureScratch comes first, and engine.ctx() is read only in the call after it, because growing
// the stacks may replace the context.
CompiledBody Compile(test::TestEngine& engine, const std::string& text, int mode, int firstLine = 1,
                     bool stripNames = false, int outputs = 0) {
  test::EnsureScratch(engine, 1024, 256);
  std::vector<int16_t> buffer(2048, -7);
  int length = 0;
  int count = 0;
  const int status = CompileFunctionBody(
      engine.ctx(), 0, text.data(), static_cast<int>(text.size()), false, buffer.data(),
      static_cast<int>(buffer.size()), &length, nullptr, &count, 0, mode, firstLine, outputs,
      nullptr, false, true, false, stripNames);
  // On success exactly the words written remain. After an error the first 8 words are kept as the
  // driver left them, with -7 wherever nothing was stored, so the code means something only with
  // kOk.
  buffer.resize(status == kOk ? length : 8);
  return {status, buffer};
}

TEST(CompilerDriver, ScriptCodeHasNoHeader) {
  test::TestEngine engine;
  const auto out = Compile(engine, "% only a comment\n", kModeScript);
  ASSERT_EQ(out.status, kOk);
  EXPECT_EQ(out.code, (std::vector<int16_t>{kEndInstruction}));
}

TEST(CompilerDriver, FunctionCodeStartsWithItsHeaderAndNames) {
  test::TestEngine engine;
  // Reserving the space here means that the same request inside Compile finds it already free,
  // after the error fields have been set.
  test::EnsureScratch(engine, 1024, 256);
  InterpContext* ctx = engine.ctx();
  ctx->errorFunction = 4;
  ctx->errorLine = 9;
  ctx->errorLocationFlag = 1;
  const auto out = Compile(engine, "\nfunction y = f(x)", 0, 12);
  ctx = engine.ctx();
  ASSERT_EQ(out.status, kOk);
  // Five header words, one word for the input, two names of 16 words each and the closing return
  // make 39 words.
  ASSERT_EQ(out.code.size(), size_t(5 + 1 + 2 * 16 + 1));
  EXPECT_EQ(std::vector<int16_t>(out.code.begin(), out.code.begin() + 6),
            (std::vector<int16_t>{0, 2, 1, 1, 12, 1}));
  // The length of 2 makes the comparison include the zero byte that follows the name in its slot.
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(out.code.data() + 6), 2), std::string("y\0", 2));
  EXPECT_EQ(out.code.back(), test::kReturnInstruction);
  // Success clears the error location.
  EXPECT_EQ(ctx->errorFunction, -1);
  EXPECT_EQ(ctx->errorLine, 0);
  EXPECT_EQ(ctx->errorLocationFlag, 0);
}

TEST(CompilerDriver, StrippingRemovesTheNameTable) {
  test::TestEngine engine;
  const auto out = Compile(engine, "function [a, b] = f(x, ~)", 0, 1, true);
  ASSERT_EQ(out.status, kOk);
  // a, b and x are variables 0, 1 and 2, so the input words are 2 for x and -1 for the ignored
  // input, which counts as an input but not as a variable. The return follows directly, without
  // the 48 words that three names would take.
  EXPECT_EQ(out.code,
            (std::vector<int16_t>{kFlagNoNameTable, 3, 2, 2, 1, 2, -1, test::kReturnInstruction}));
}

TEST(CompilerDriver, InlineFunctionsHaveTheirOwnHeader) {
  test::TestEngine engine;
  const auto out = Compile(engine, "function r = inl(p, q)", kModeInline);
  ASSERT_EQ(out.status, kOk);
  EXPECT_EQ(out.code[kHeaderInputCount], 2);
  EXPECT_EQ(out.code[kHeaderOutputCount], 1);
}

TEST(CompilerDriver, ACodeValueGetsAHeaderWithoutNames) {
  test::TestEngine engine;
  const auto out = Compile(engine, "1 + 2", kModeCodeValue, 5, false, 1);
  ASSERT_EQ(out.status, kOk);
  // The header, then 1, 2, plus and the end of the code.
  EXPECT_EQ(out.code, (std::vector<int16_t>{kFlagNoNameTable, 0, 0, 1, 5, 2, 15, 2, 250, 345}));
  // Two values cannot come from one sum.
  EXPECT_EQ(Compile(engine, "1 + 2", kModeCodeValue, 5, false, 2).status, kTooFewArgout);
}

TEST(CompilerDriver, ParseErrorsKeepTheirLine) {
  test::TestEngine engine;
  const auto out = Compile(engine, "function f\n x = 1;\n y = (2]", 0);
  EXPECT_EQ(out.status, kUnexpectedRightBracket);
  EXPECT_EQ(engine.ctx()->errorLine, 3);
}

std::vector<std::string> gFunctionNotices;
// The host hook is a plain function pointer and cannot capture, so the notices go to a global that
// a test must clear first. Each one is stored as its code character followed by the text, or the
// character alone when text is null, as for the closing brace.
int RecordFunctionNotice(InterpContext*, int code, int, int, int, const char* text, int length,
                         void*) {
  gFunctionNotices.push_back(std::string(1, static_cast<char>(code)) +
                             (text ? std::string(text, length) : ""));
  return 0;
}

TEST(CompilerDriver, NotifiesTheHostOfTheFunction) {
  test::TestEngine engine;
  engine.ctx()->hostNotify = &RecordFunctionNotice;
  gFunctionNotices.clear();
  ASSERT_EQ(Compile(engine, "function f(a)", 0).status, kOk);
  EXPECT_EQ(gFunctionNotices, (std::vector<std::string>{"{f", "ia", "}"}));
  engine.ctx()->hostNotify = nullptr;
}

// Names interned while a function's code is written in the code area come
// from the free space above the code; they must not reach the words written.
TEST(CompilerDriver, NamesInternedDuringCompilationStayClearOfTheCode) {
  test::TestEngine engine;
  InterpContext* ctx = engine.ctx();
  CompilerState state{};
  state.context = ctx;
  // Code blocks start on aligned words, so the buffer begins at codeEnd rounded up.
  state.codeBufferWord = AlignCodeWords(ctx->codeEnd);
  state.codeBuffer = reinterpret_cast<int16_t*>(CodeArea(ctx) + state.codeBufferWord);
  // identifierFill is zero or a negative byte count from the end of the area. Halving it truncates
  // towards zero, which the -1 makes up for: with codeSize 1000 and a fill of -21 the identifiers
  // start at byte 1979, and 990 words would reach byte 1980, while 989 stop at 1978.
  state.codeCapacity = ctx->codeSize + ctx->identifierFill / 2 - 1 - state.codeBufferWord;
  // Pretend that all but 40 words are written: the next names must fit above.
  state.codeLength = state.codeCapacity - 40;
  int id = 0;
  const int32_t codeEndBefore = ctx->codeEnd;
  // The name needs 11 bytes, a length byte and ten characters, and 40 free words are 80 bytes.
  ASSERT_EQ(InternCompilerName(state, "a_new_name", -1, &id), kOk);
  const int32_t lowestIdentifier = 2 * ctx->codeSize + ctx->identifierFill;  // in bytes
  EXPECT_GE(lowestIdentifier, 2 * (state.codeBufferWord + state.codeLength));
  // Interning has to lower codeCapacity as well, or code written later could run over the new
  // name.
  EXPECT_LE(2 * (state.codeBufferWord + state.codeCapacity), lowestIdentifier);
  EXPECT_EQ(state.codeCapacity % kCodeAlignment, 0);
  EXPECT_GE(state.codeCapacity, state.codeLength);
  // The buffer lies beyond codeEnd and is not yet registered code, so interning must leave codeEnd
  // alone.
  EXPECT_EQ(ctx->codeEnd, codeEndBefore);

  // With no room left, interning fails and nothing moves.
  const int32_t codeEnd = ctx->codeEnd;
  const int32_t fill = ctx->identifierFill;
  state.codeLength = state.codeCapacity;
  EXPECT_EQ(InternCompilerName(state, std::string(30, 'z').c_str(), -1, &id), kCodeOverflow);
  EXPECT_EQ(ctx->codeEnd, codeEnd);
  EXPECT_EQ(ctx->identifierFill, fill);
  EXPECT_TRUE(test::CodeAreaIsConsistent(ctx));
}

TEST(CompilerDriver, ManyFunctionsGrowTheCodeAreaAsNeeded) {
  test::TestEngine engine;
  for (int i = 0; i < 60; ++i) {
    const std::string name = "fn" + std::to_string(i);
    const std::string text = "function [r, s] = " + name + "(a, b, c)\n";
    // The lambda uses the context it is handed, not one captured earlier, since Run may grow the
    // block and call it again.
    ASSERT_EQ(engine.Run([&](InterpContext* c) {
                return DefineFunction(c, name.c_str(), nullptr, 0, text.data(),
                                      static_cast<int>(text.size()), 1, false);
              }),
              kOk);
    ASSERT_TRUE(test::CodeAreaIsConsistent(engine.ctx()));
  }
  // Looking the functions up only after all 60 are defined shows that the early ones survived the
  // later growth.
  for (int i = 0; i < 60; ++i) {
    const std::string name = "fn" + std::to_string(i);
    const int index = FindQualifiedFunction(engine.ctx(), name.c_str(), -1, 0);
    ASSERT_GE(index, 0);
    const int32_t code = FunctionEntry(engine.ctx(), index)[kEntryCode];
    ASSERT_GT(code, 0);
    const auto* header = reinterpret_cast<const int16_t*>(CodeArea(engine.ctx())) + code;
    EXPECT_EQ(header[kHeaderVariableCount], 5);
    EXPECT_EQ(header[kHeaderInputCount], 3);
    // The five header words, three input words and five names of 16 words fill words 0 to 87, so
    // the return is word 88.
    EXPECT_EQ(header[5 + 3 + 16 * 5], test::kReturnInstruction);
  }
}

}  // namespace
}  // namespace oxe
