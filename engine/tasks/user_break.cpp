/*
 * Turns the host's answer to the break poll into a choice between running on, halting and stopping
 * in the debugger. PollUserBreak and HandleUserBreak both ask through BreakRequested, which uses
 * up answers left for replay before it calls the host again, and both run the abort hooks before
 * they choose. The replay count, the pending flag and the held work live in the context, so they
 * last from one poll to the next.
 */
#include "engine/tasks/user_break.h"

#include <cstdint>

#include "engine/context.h"
#include "engine/extensions/extensions.h"
#include "engine/frames/frames.h"
#include "engine/status.h"

namespace oxe {
namespace {

constexpr int kFrameDebugStateWord = 20;

bool BreakRequested(InterpContext* ctx) {
  // The host answered this poll already, to a call that was abandoned and
  // is now run again.
  if (ctx->breakAnswersToReplay > 0) {
    // With a count of 3, the first two polls answer false and the third gives the kept answer, so
    // held work comes back exactly at the last replayed poll.
    if (--ctx->breakAnswersToReplay > 0) return false;
    ReleaseHeldWork(ctx);
    return ctx->lastBreakAnswer != 0;
  }
  return ctx->breakPoll != nullptr && ctx->breakPoll(ctx->breakPollData);
}

}  // namespace

void RunAbortHooks(InterpContext* ctx) {
  using AbortHook = int (*)(InterpContext*, intptr_t);
  for (const ExtFunctionRecord* hook = FindExtensionRecord(ctx, "+onabort", nullptr, 0, nullptr);
       hook != nullptr; hook = FindExtensionRecord(ctx, "+onabort", hook, 0, nullptr)) {
    if (hook->function)
      HookFunction<AbortHook>(hook)(ctx, RecordCookie(ctx, hook));
  }
}

bool PollUserBreak(InterpContext* ctx) {
  if (!BreakRequested(ctx)) return false;
  RunAbortHooks(ctx);
  if (!ctx->breakEntersDebugger) return true;
  // With the debugger on, breaks alternate: the first one seen only arms the
  // debugger (the next line marker stops), the second one halts.
  const bool wasPending = ctx->breakPending != 0;
  ctx->breakPending = !wasPending;
  return wasPending;
}

void HoldDueWork(InterpContext* ctx) {
  // A zero count is not copied, so a call with nothing due leaves work already held as it was.
  if (ctx->deferredCount > 0) {
    ctx->heldDeferredCount = ctx->deferredCount;
    ctx->deferredCount = 0;
  }
  if (ctx->taskList != 0) {
    ctx->heldTaskList = ctx->taskList;
    ctx->taskList = 0;
  }
}

void ReleaseHeldWork(InterpContext* ctx) {
  if (ctx->heldDeferredCount > 0) {
    ctx->deferredCount = ctx->heldDeferredCount;
    ctx->heldDeferredCount = 0;
  }
  if (ctx->heldTaskList != 0) {
    ctx->taskList = ctx->heldTaskList;
    ctx->heldTaskList = 0;
  }
}

int HandleUserBreak(InterpContext* ctx) {
  // Cleared before the poll, so that the next break PollUserBreak sees with the debugger on arms
  // it again instead of halting.
  ctx->breakPending = 0;
  if (!BreakRequested(ctx)) return kSuspended;
  RunAbortHooks(ctx);
  if (!ctx->breakEntersDebugger) return kHalted;
  // A negative currentFrame would index before the type stack, so no frame is marked then.
  if (ctx->currentFrame >= 0)
    TypeStack(ctx)[ctx->currentFrame + kFrameDebugStateWord] = kDebugStopAtNextLine;
  return kDebugging;
}

void SetHostNotifyCallback(InterpContext* ctx, HostNotifyFn callback, void* data) {
  ctx->hostNotify = callback;
  ctx->hostNotifyData = data;
}

}  // namespace oxe
