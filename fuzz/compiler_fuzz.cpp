// The expression compiler and the eval compiler on arbitrary text. The first
// byte chooses the settings (flags, values wanted, optimisation level,
// buffer sizes), the rest is the text. Whatever the text, compiling must end
// with a status, write nothing past its code buffer or operator stack, and,
// on success, leave code that decodes into whole instructions whose jumps
// land inside the code. Compiling an eval text must leave the workspace and
// the stacks as a host can use them again.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "compiler/compiler_state.h"
#include "compiler/eval.h"
#include "compiler/expression.h"
#include "engine/context.h"
#include "engine/frames/frame_slots.h"
#include "engine/frames/frames.h"
#include "engine/code/opcodes.h"
#include "engine/status.h"
#include "library/builtin_library.h"

namespace {

using namespace oxe;

constexpr int16_t kGuard = 0x5A5A;

void Check(bool condition) {
  if (!condition) std::abort();
}

InterpContext* Engine() {
  static std::vector<uint64_t> block(128 * 1024);  // 1 MiB
  static InterpContext* ctx = [] {
    InterpContext* c = nullptr;
    InstallBuiltinLibrary();
    Check(InitEngine(block.data(), 8 * int64_t(block.size()), &c) == kOk);
    Check(ResetToBaseFrame(c) == kOk);
    return c;
  }();
  return ctx;
}

void CheckCode(const int16_t* code, int length) {
  int at = 0;
  while (at < length) {
    const int opcode = static_cast<uint16_t>(code[at]);
    const int words = GetInstructionLength(code + at);
    Check(words >= 1 && at + words <= length);
    if (opcode == OP_JUMP || opcode == OP_JUMP_IF_FALSE || opcode == OP_OR_ELSE ||
        opcode == OP_AND_THEN) {
      const int target = at + 2 + code[at + 1];
      Check(target > at && target <= length);  // expressions only jump forward
    }
    at += words;
  }
  Check(at == length);
}

// Where the base frame's names end; its table grows with the workspace.
int BaseTableEnd(InterpContext* ctx) {
  return static_cast<int>(kFrameHeaderWords + InlineTableWords(FrameAt(ctx, 0)[kFrameInlineNameCount]));
}

void CompileExpression(InterpContext* ctx, const char* text, int length, uint8_t settings) {
  const int capacity = 16 + 64 * (settings >> 6);
  std::vector<int16_t> code(capacity + 8, kGuard);
  std::vector<int32_t> stack(7 * (4 + (settings & 7) * 4) + 8, 0x5A5A5A5A);
  const int stackCapacity = static_cast<int>(stack.size()) - 8;
  std::vector<char> names(4 * 32, 0);
  std::memcpy(names.data(), "a", 1);
  std::memcpy(names.data() + 32, "b", 1);
  std::memcpy(names.data() + 64, "end", 3);
  CompilerState state{};
  state.context = ctx;
  state.compileMode = kModeScript;
  state.codeBuffer = code.data();
  state.codeCapacity = capacity;
  state.codeBufferWord = -1;
  state.variableNames = names.data();
  state.variableCount = 3;
  ctx->optimizationLevel = (settings & 8) ? 4 : 1;
  int position = 0;
  int results = -1;
  int target = -1;
  const int flags = (settings >> 4) & 15;
  const int status = GenerateExpressionCode(state, text, &position, length, stack.data(),
                                            stackCapacity, (settings >> 3) & 1, flags, &results,
                                            &target);
  Check(position >= 0 && position <= length);
  Check(state.codeLength >= 0 && state.codeLength <= capacity);
  for (int i = capacity; i < capacity + 8; ++i) Check(code[i] == kGuard);
  for (int i = stackCapacity; i < stackCapacity + 8; ++i) Check(stack[i] == 0x5A5A5A5A);
  if (status != kOk) return;
  Check(results >= 0);
  Check(target >= -1 && target < state.codeLength);
  CheckCode(code.data(), state.codeLength);
}

// Compiled as a command line would be, without running it.
void CompileEval(InterpContext* ctx, const char* text, int length, uint8_t settings) {
  // The base frame may grow its table; what lies above it stays.
  const int spare = ctx->typeTop - BaseTableEnd(ctx);
  const int dataUsed = ctx->dataUsed;
  const int status = EvalText(ctx, text, length, 0, false, false, 0, false, false, true,
                              settings & 1, true, false);
  if (status == kOk) {
    Check(ctx->segmentKind == 3);
    Check(ctx->currentFrame > 0);
  }
  UnwindFrames(ctx, 0);
  Check(ctx->currentFrame == 0);
  Check(ctx->typeTop == BaseTableEnd(ctx) + spare);
  Check(ctx->dataUsed == dataUsed);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1 || size > (1 << 16)) return 0;
  InterpContext* ctx = Engine();
  const uint8_t settings = data[0];
  const char* text = reinterpret_cast<const char*>(data + 1);
  const int length = static_cast<int>(size - 1);
  CompileExpression(ctx, text, length, settings);
  if (settings & 4) {
    ResetEngine(ctx, false);
    Check(ResetToBaseFrame(ctx) == kOk);
    ctx->profilingAllowed = (settings & 2) != 0;
    CompileEval(ctx, text, length, settings);
  }
  return 0;
}
