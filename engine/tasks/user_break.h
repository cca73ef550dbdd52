// The user break: the host's poll callback tells whether the user asked to
// interrupt. On a break every "+onabort" hook runs, so that libraries can
// cancel pending work, and execution halts or is suspended for debugging.
#pragma once

#include "engine/context.h"

namespace oxe {

// True when the caller must stop and report 501.
bool PollUserBreak(InterpContext* ctx);
// 500 (suspended, no break), 501 (halted) or 505 (suspended for debugging).
int HandleUserBreak(InterpContext* ctx);
// Calls every "+onabort" hook once, in list order.
void RunAbortHooks(InterpContext* ctx);

// A call run without a frame that is abandoned after the host answered its
// polls leaves the answers to be replayed (scalar_calls.h); the deferred
// calls and tasks the host made due while answering are held until the
// last replayed answer, so that the instructions, running the call again,
// meet them where they met the host. Work posted meanwhile releases them
// first, so that nothing is overwritten or lost.
void HoldDueWork(InterpContext* ctx);
void ReleaseHeldWork(InterpContext* ctx);
// Stores the compiler's notification callback (no host of this system installs one).
void SetHostNotifyCallback(InterpContext* ctx, HostNotifyFn callback, void* data);

}  // namespace oxe
