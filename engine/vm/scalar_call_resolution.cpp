// The look-ups of the scalar tier's call resolution
// (scalar_call_resolution.h) kept out of line.
#include "engine/vm/scalar_call_resolution.h"

#include "engine/code/code_layout.h"
#include "engine/code/identifiers.h"
#include "engine/extensions/operator_records.h"
#include "engine/frames/frames.h"
#include "engine/vm/scalar_runs.h"
#include "engine/vm/scalar_steps.h"

namespace oxe {

// The decoded function whose code header is at `header`: decoded on first
// sight or when the words there changed; null when it is no scalar
// function. A function found to be none is taken as none while its header
// reads the same: at worst a function rewritten in place into a scalar one
// runs with a frame.
[[gnu::noinline, gnu::cold]] const ScalarRun* DecodeFunction(InterpContext* ctx, ScalarRun* f, const int16_t* header,
                                                              const int16_t* end) {
  DecodeScalarFunction(ctx, header, end, f);
  return f->usable ? f : nullptr;
}

// (Out of line: in line, its registers crowd the steps' out.)
[[gnu::noinline]] bool SameFunctionWords(const ScalarRun* f, const int16_t* header, const int16_t* end) {
  return SameWords<true>(*f, header, end);
}

// Whether each library record of an operator the function calls stands
// for the operator it stood for when the function was decoded, as the
// caller's frame sees it (a call without a frame runs as sandboxed as its
// caller).
[[gnu::noinline]] bool SameOperators(InterpContext* ctx, const ScalarRun* f) {
  for (int k = 0; k < f->operatorCallCount; ++k)
    if (ScalarOperatorOfInstruction(ctx, f->operatorCalls[k]) != f->operatorOpcodes[k]) return false;
  return true;
}

// The scalar function name `nameId` resolves to from library `library`, as
// EnterRememberedFunction resolves it; *owner is the library its own calls
// resolve from. `last`, when given, is what the run last resolved, and
// becomes what it resolves now. (Out of line: the calls that take `last`
// keep their registers for the steps.)
[[gnu::noinline]] const ScalarRun* ResolveAnew(InterpContext* ctx, ScalarTier* cache, int nameId, int library,
                                               int* owner, ResolvedCall* last) {
  const int index = RememberedFunction(ctx, nameId, library);
  if (index < 0) return nullptr;
  const int32_t* entry = FunctionEntry(ctx, index);
  const int32_t code = entry[kEntryCode];
  if (code <= 0 || code >= ctx->codeEnd) return nullptr;
  *owner = OwnerLibrary(entry);
  const auto* base = reinterpret_cast<const int16_t*>(CodeArea(ctx));
  bool busy = false;
  const ScalarRun* const function = FindFunction(ctx, cache, base + code, base + ctx->codeEnd, &busy);
  // A function not looked at is not known to be no scalar function.
  if (busy) *owner = -1;
  if (last != nullptr && function != nullptr)
    *last = {function, base + code, nameId, library, *owner, ctx->nameGeneration, ctx->engineSerial, index};
  return function;
}

}  // namespace oxe
