// What a call made by the scalar tier's executor resolves to
// (scalar_executor.cpp): the decoded function a name stands for now, found
// again without a look-up while nothing but scalar functions ran, the
// checks every call without a frame begins with, and how a call starts and
// ends. The look-ups kept out of line are in scalar_call_resolution.cpp;
// what the executor inlines is here. Only the executor's files include it.
#pragma once

#include <algorithm>
#include <cstdint>

#include "engine/code/code_layout.h"
#include "engine/code/identifiers.h"
#include "engine/context.h"
#include "engine/frames/frame_slots.h"
#include "engine/frames/frames.h"
#include "engine/vm/scalar_calls.h"
#include "engine/vm/scalar_runs.h"
#include "engine/vm/scalar_steps.h"

namespace oxe {

// What a host's answer to the poll may have changed: a decoded call goes on
// only when all of it is as it was.
struct Watched {
  BlockOffset typeStack, dataStack, heap, codeArea;
  int32_t codeEnd, functionCount;
  uint32_t nameGeneration;
  int32_t typeTop, dataUsed, currentFrame;

  static Watched Of(const InterpContext* ctx) {
    return {ctx->typeStack, ctx->dataStack,    ctx->heap,           ctx->codeArea, ctx->codeEnd,
            ctx->functionCount, ctx->nameGeneration, ctx->typeTop, ctx->dataUsed, ctx->currentFrame};
  }
  bool operator==(const Watched&) const = default;
};

// The decoded function whose code header is at `header`: decoded on first
// sight or when the words there changed; null when it is no scalar
// function. A function found to be none is taken as none while its header
// reads the same: at worst a function rewritten in place into a scalar one
// runs with a frame.
[[gnu::noinline, gnu::cold]] const ScalarRun* DecodeFunction(InterpContext* ctx, ScalarRun* f, const int16_t* header,
                                                              const int16_t* end);

// (Out of line: in line, its registers crowd the steps' out.)
[[gnu::noinline]] bool SameFunctionWords(const ScalarRun* f, const int16_t* header, const int16_t* end);

// Whether each library record of an operator the function calls stands
// for the operator it stood for when the function was decoded, as the
// caller's frame sees it (a call without a frame runs as sandboxed as its
// caller).
[[gnu::noinline]] bool SameOperators(InterpContext* ctx, const ScalarRun* f);

// The decoded function whose code header is at `header`, decoded when it is
// not (*busy when no slot could take it).
[[gnu::always_inline]] inline const ScalarRun* FindFunction(InterpContext* ctx, ScalarTier* cache,
                                                            const int16_t* header, const int16_t* end,
                                                            bool* busy = nullptr) {
  ScalarRun* const pair = cache->FunctionPair(header);
  ScalarRun* f = pair[0].site == header ? &pair[0] : pair[1].site == header ? &pair[1] : nullptr;
  if (f == nullptr || !SameFunctionWords(f, header, end)) {
    if (f == nullptr) f = cache->PlaceForFunction(header);
    if (f == nullptr) {
      if (busy != nullptr) *busy = true;
      return nullptr;
    }
    f = const_cast<ScalarRun*>(DecodeFunction(ctx, f, header, end));
    if (f == nullptr) return nullptr;
  } else if (!f->usable) {
    return nullptr;
  }
  f->foundBy = cache->runSerial;
  return f->operatorCallCount == 0 || SameOperators(ctx, f) ? f : nullptr;
}

// The scalar function name `nameId` resolves to from library `library`, as
// EnterRememberedFunction resolves it; *owner is the library its own calls
// resolve from. `last`, when given, is what the run last resolved, and
// becomes what it resolves now. (Out of line: the calls that take `last`
// keep their registers for the steps.)
[[gnu::noinline]] const ScalarRun* ResolveAnew(InterpContext* ctx, ScalarTier* cache, int nameId, int library,
                                               int* owner, ResolvedCall* last);

[[gnu::always_inline]] inline const ScalarRun* Resolve(InterpContext* ctx, ScalarTier* cache, int nameId,
                                                       int library, int* owner, ResolvedCall* last = nullptr) {
  // The slot may have been decoded for another function since (a call of
  // one whose header shares it): its site tells.
  if (last != nullptr && last->function != nullptr && last->nameId == nameId && last->library == library &&
      last->generation == ctx->nameGeneration && last->function->site == last->site) {
    *owner = last->owner;
    return last->function;
  }
  return ResolveAnew(ctx, cache, nameId, library, owner, last);
}

// The same resolution for a call made by the instruction loop, taken from
// what the loop's last call of the name resolved to while that still
// stands. Whatever ran between the two calls cannot have made the name
// resolve to another function without advancing the name generation (a
// function the host keeps from re-entering is always looked up, as
// RememberedFunction leaves it). The code may have moved with its area
// without that, and the words at the function's header are not known
// otherwise to be those decoded: its entry places it anew, and its words
// are compared. (An empty place's generation, 0, is no engine's.)
[[gnu::always_inline]] inline const ScalarRun* ResolveKept(InterpContext* ctx, ScalarTier* cache, int nameId,
                                                           int library, int* owner) {
  ResolvedCall& kept = cache->KeptCallOf(nameId);
  if (kept.generation == ctx->nameGeneration && kept.nameId == nameId && kept.library == library &&
      kept.engine == ctx->engineSerial && kept.index < ctx->functionCount && kept.index != ctx->closedFunction) {
    const int32_t* entry = FunctionEntry(ctx, kept.index);
    const auto* base = reinterpret_cast<const int16_t*>(CodeArea(ctx));
    const int16_t* const header = base + entry[kEntryCode];
    const ScalarRun* const function = kept.function;
    // (The slot may have been decoded for another function since.)
    if (function->site == header && function->usable && SameWords<true>(*function, header, base + ctx->codeEnd) &&
        (function->operatorCallCount == 0 || SameOperators(ctx, function))) {
      const_cast<ScalarRun*>(function)->foundBy = cache->runSerial;
      *owner = OwnerLibrary(entry);
      return function;
    }
  }
  return ResolveAnew(ctx, cache, nameId, library, owner, &kept);
}

// The checks every call made without a frame begins with: the scalar
// function the name resolves to (*owner the library its calls resolve
// from), or null with the reason it is not tried.
// (`kFromInstructions`: a call made by the instruction loop, resolved as
// ResolveKept resolves it.)
template <bool kFromInstructions = false>
[[gnu::always_inline]] inline const ScalarRun* Admit(InterpContext* ctx, ScalarTier* cache, int nameId, int nin,
                                                     int pollCount, int skipLimit, int* owner,
                                                     ScalarCallResult* refusal, ResolvedCall* last = nullptr) {
  *refusal = ScalarCallResult::kNotTried;
  if (nin < 0 || nin > kBodyMaxArguments || skipLimit < 0 || pollCount > skipLimit) return nullptr;
  // (Answers still to replay belong to a call the instructions run again.)
  if (ctx->deferredCount > 0 || ctx->taskList != 0 || ctx->pendingError > 0 || ctx->breakAnswersToReplay > 0)
    return nullptr;
  // The frame a call would push notes lines only when its caller's does
  // not step into calls.
  int library = 0;
  if (ctx->currentFrame >= 0) {
    const int32_t* caller = FrameAt(ctx, ctx->currentFrame);
    if (caller[kFrameDebugState] != 0) return nullptr;
    library = std::max(caller[kFrameLibraryKey], 0);
  }
  *owner = -1;  // set once the name resolves
  const ScalarRun* function = kFromInstructions ? ResolveKept(ctx, cache, nameId, library, owner)
                                                : Resolve(ctx, cache, nameId, library, owner, last);
  if (function == nullptr) {
    if (*owner >= 0) *refusal = ScalarCallResult::kNoScalarFunction;
    return nullptr;
  }
  return nin > function->inputCount ? nullptr : function;
}

// A call's start: the library its calls resolve from, its `nin`
// arguments, the doubles at `from`, the count of outputs it asks for, and
// the poll count up to which instructions go straight on (as a loop's
// setting has it).
struct CallStart {
  int owner = 0;
  const void* from = nullptr;
  int nin = 0;
  int nout = 1;
  int skipLimit = 0;
};

// How a call made from the loop ended, and its result when it ran.
struct CallRan {
  ScalarCallResult result;
  int pollCount;
  double value = 0;
};

}  // namespace oxe
