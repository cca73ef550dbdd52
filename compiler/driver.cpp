// The compiler driver: lays out the scratch areas, then runs the statement
// parser, the statement code generator and, by optimisation level, the
// peephole pass.

#include <cstring>

#include "compiler/compiler.h"
#include "compiler/compiler_state.h"
#include "compiler/stages.h"
#include "compiler/statement_parser.h"
#include "compiler/variable_index.h"
#include "engine/code/code_layout.h"
#include "engine/context.h"
#include "engine/errors/errors.h"
#include "engine/code/identifiers.h"
#include "engine/status.h"

namespace oxe {
namespace {

// The code-value header: no name table, no inputs.
int WriteCodeValueHeader(CompilerState& state, int firstLine) {
  if (state.codeCapacity < kCodeHeaderWords) return CodeBufferFull(state);
  int16_t* code = state.codeBuffer;
  code[kHeaderFlags] = kFlagNoNameTable;
  code[kHeaderVariableCount] = 0;
  code[kHeaderInputCount] = 0;
  code[kHeaderOutputCount] = static_cast<int16_t>(state.outputsWanted);
  code[kHeaderFirstLine] = static_cast<int16_t>(firstLine);
  state.codeLength = kCodeHeaderWords;
  return kOk;
}

// Words of the header in front of the instructions.
int HeaderLength(const CompilerState& state) {
  if (state.compileMode == kModeScript) return 0;
  const int16_t* code = state.codeBuffer;
  int length = kCodeHeaderWords + code[kHeaderInputCount];
  if ((code[kHeaderFlags] & kFlagNoNameTable) == 0)
    length += kVariableNameWords * code[kHeaderVariableCount];
  return length;
}

// Moves the instructions down over the name table.
void StripNameTable(CompilerState& state) {
  int16_t* code = state.codeBuffer;
  if ((code[kHeaderFlags] & kFlagNoNameTable) != 0) return;
  const int namesStart = kCodeHeaderWords + code[kHeaderInputCount];
  const int namesWords = kVariableNameWords * code[kHeaderVariableCount];
  std::memmove(code + namesStart, code + namesStart + namesWords,
               2 * size_t(state.codeLength - namesStart - namesWords));
  code[kHeaderFlags] = static_cast<int16_t>(code[kHeaderFlags] | kFlagNoNameTable);
  state.codeLength -= namesWords;
}

// Word offset of `buffer` in the code area, -1 when it lies elsewhere.
int32_t CodeAreaWord(InterpContext* ctx, const int16_t* buffer) {
  const auto* base = reinterpret_cast<const int16_t*>(CodeArea(ctx));
  if (buffer < base || buffer >= base + ctx->codeSize) return -1;
  return static_cast<int32_t>(buffer - base);
}

}  // namespace

int NotifyHost(InterpContext* ctx, int code, int a, int b, const char* text, int length) {
  if (ctx->hostNotify == nullptr) return kOk;
  if (text != nullptr && length < 0) length = static_cast<int>(std::strlen(text));
  return ctx->hostNotify(ctx, code, a, b, 0, text, text ? length : 0, ctx->hostNotifyData);
}

int RaiseCompileError(InterpContext* ctx, int code, int identifierId, int number,
                      const char* text) {
  const int32_t function = ctx->errorFunction;
  const int32_t line = ctx->errorLine;
  const uint8_t flag = ctx->errorLocationFlag;
  RaiseDetailedError(ctx, code, -1, identifierId, number, text);
  ctx->errorFunction = function;
  ctx->errorLine = line;
  ctx->errorLocationFlag = flag;
  return code;
}

int InternCompilerName(CompilerState& state, const char* name, int length, int* id) {
  InterpContext* ctx = state.context;
  if (state.codeBufferWord < 0) return InternIdentifier(ctx, name, length, kMaxNameLength, id);
  // The code written so far counts as used code while the name is interned.
  const int32_t codeEnd = ctx->codeEnd;
  ctx->codeEnd = state.codeBufferWord + state.codeLength;
  const int status = InternIdentifier(ctx, name, length, kMaxNameLength, id);
  ctx->codeEnd = codeEnd;
  // What is left below the identifiers, in whole blocks (code blocks are
  // padded to them).
  const int32_t limit =
      (ctx->codeSize + ctx->identifierFill / 2 - 1 - state.codeBufferWord) & ~(kCodeAlignment - 1);
  if (state.codeCapacity > limit)
    state.codeCapacity = limit > state.codeLength ? limit : state.codeLength;
  return status;
}

int CompileFunctionBody(InterpContext* ctx, int libraryIndex, const char* source,
                        int sourceLength, bool stopAtNextFunction, int16_t* codeBuffer,
                        int codeCapacity, int* codeLength, char* callerNames, int* callerCount,
                        int callerCapacity, int compileMode, int firstLine, int outputsWanted,
                        int* resultCount, bool ansMode, bool lateBinding, bool skipDefinitions,
                        bool stripNames) {
  ctx->errorFunctionName[0] = '\0';
  CompilerState state{};
  VariableIndex variableIndex;  // buckets left unset until a table needs them
  state.variableIndex = &variableIndex;
  state.context = ctx;
  state.libraryIndex = libraryIndex;
  state.compileMode = compileMode;
  state.source = source;
  state.sourceLength = source != nullptr && sourceLength > 0 ? sourceLength : 0;
  state.line = firstLine;
  // Scratch: the free space of the data stack for the records, the free
  // space of the type stack for the code generator's stacks.
  state.intermediate = reinterpret_cast<int32_t*>(DataStack(ctx) + ctx->dataUsed);
  state.intermediateCapacity = 2 * (ctx->dataCapacity - ctx->dataUsed);
  state.workArea = TypeStack(ctx) + ctx->typeTop;
  state.workCapacity = ctx->typeCapacity - ctx->typeTop;
  state.codeBuffer = codeBuffer;
  state.codeCapacity = codeCapacity > 0 ? codeCapacity : 0;
  state.codeBufferWord = CodeAreaWord(ctx, codeBuffer);
  state.outputsWanted = outputsWanted;
  state.resultCount = resultCount;
  state.ansMode = ansMode;
  state.lateBinding = lateBinding;
  state.skipDefinitions = skipDefinitions;
  state.stopAtNextFunction = stopAtNextFunction;

  if (compileMode == kModeScript) {
    state.variableNames = callerNames;
    state.variableCount = callerCount != nullptr ? *callerCount : 0;
    state.variableCapacity = callerNames != nullptr ? callerCapacity : 0;
  } else if (compileMode == kModeCodeValue) {
    if (const int status = WriteCodeValueHeader(state, firstLine)) return status;
  }

  const bool function = CompilesFunction(state);
  if (const int status = ParseStatements(state, function)) {
    // A function's variable table lives in its code buffer: a table full
    // below the header's limit means that the buffer is short, which the
    // host cures by growing the area it lies in (the code area, or the data
    // stack for an inline function).
    if (status == kVarTableOverflow && function && state.variableCapacity < kMaxHeaderCount)
      return CodeBufferFull(state);
    return status;
  }

  state.isDefinition = function && (state.codeBuffer[kHeaderFlags] & kFlagDefinition) != 0;
  if (state.isDefinition) state.outputsWanted = 1;
  if (compileMode != kModeScript && (state.codeBuffer[kHeaderFlags] & kFlagNoNameTable) != 0) {
    state.variableNames = nullptr;
    state.variableCount = 0;
    state.variableCapacity = 0;
  }
  if (const int status = GenerateStatementCode(state)) return status;

  if (stripNames && function) StripNameTable(state);
  if (ctx->optimizationLevel > 1) {
    const int start = HeaderLength(state);
    OptimizePeephole(state.codeBuffer + start, state.codeLength - start,
                     ctx->optimizationLevel > 2);
  }

  *codeLength = state.codeLength;
  if (compileMode == kModeScript && callerCount != nullptr) *callerCount = state.variableCount;
  ctx->errorFunction = -1;
  ctx->errorLine = 0;
  ctx->errorLocationFlag = 0;
  return kOk;
}

}  // namespace oxe
