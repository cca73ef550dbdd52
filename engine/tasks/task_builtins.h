// The task and semaphore builtins. No table of the runtime names them; a host
// that offers tasks registers them (fn(ctx, nargin, nargout)).
#pragma once

#include "engine/options/options.h"

namespace oxe {

struct InterpContext;

// "Priority" (0), "Running" (hidden, true), "Sandbox" (false), "StackSize" (8192).
extern const OptionDef kTaskOptions[];

int TaskStartFn(InterpContext* ctx, int nargin, int nargout);       // id = taskstart(f, [options,] args...)
int TaskKillFn(InterpContext* ctx, int nargin, int nargout);        // taskkill(id)
int TaskPauseFn(InterpContext* ctx, int nargin, int nargout);       // taskpause(seconds [, periodic])
int TaskOptionsFn(InterpContext* ctx, int nargin, int nargout);     // taskoptions(name, value, ...)
int SemaphoreNewFn(InterpContext* ctx, int nargin, int nargout);    // id = semaphorenew()
int SemaphoreDeleteFn(InterpContext* ctx, int nargin, int nargout); // semaphoredelete(id)
int SemaphoreLockFn(InterpContext* ctx, int nargin, int nargout);   // [ok =] semaphorelock(id)
int SemaphoreUnlockFn(InterpContext* ctx, int nargin, int nargout); // semaphoreunlock(id)

}  // namespace oxe
