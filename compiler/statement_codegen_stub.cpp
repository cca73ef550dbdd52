// Stand-in for statement code generation until the code generator and the
// expression compiler exist. It compiles exactly what needs neither: a body
// without statements, which ends with the return instruction (functions) or
// the end instruction (scripts and code values). Anything else answers 1000
// ("Not supported"). Remove this file when the real generator is added.

#include "compiler/stages.h"
#include "engine/context.h"
#include "engine/status.h"

namespace oxe {
namespace {
constexpr int16_t kReturnInstruction = 344;
constexpr int16_t kEndInstruction = 345;
}  // namespace

int GenerateStatementCode(CompilerState& state) {
  const bool expressionMode = state.compileMode == kModeCodeValue ||
                              (state.compileMode == kModeScript && state.outputsWanted > 0) ||
                              state.isDefinition;
  if (state.intermediateCount != 0 || expressionMode) return kNotSupported;
  if (state.codeLength >= state.codeCapacity) return kCodeOverflow;
  const bool function = CompilesFunction(state);
  state.codeBuffer[state.codeLength++] = function ? kReturnInstruction : kEndInstruction;
  if (function) return NotifyHost(state.context, '}', 0, 0, nullptr, 0);
  return kOk;
}

}  // namespace oxe
