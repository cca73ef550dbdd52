// The builtins that no table of the runtime names (the engine's tasks and
// semaphores, the directory builtins beside the file library), registered
// under the names a host would give them, for tests that reach them as OXE
// text.
#pragma once

#include "engine/extensions/extensions.h"
#include "engine/tasks/task_builtins.h"
#include "textio/directory_builtins.h"

namespace oxe::test {

inline int CdRecord(InterpContext* ctx, int nargin, int nargout, intptr_t) {
  return CurrentDirectoryFn(ctx, nargin, nargout);
}
inline int DirRecord(InterpContext* ctx, int nargin, int nargout, intptr_t) {
  return DirectoryListFn(ctx, nargin, nargout);
}

template <int (*Fn)(InterpContext*, int, int)>
int Record(InterpContext* ctx, int nargin, int nargout, intptr_t) {
  return Fn(ctx, nargin, nargout);
}

// Input counts 65: any number, named arguments accepted.
inline const ExtFunctionRecord kEngineBuiltinsTable[] = {
    {&CdRecord, 0, 0, "cd", 0, 1, 0, 1},
    {&DirRecord, 0, 0, "dir", 0, 1, 0, 1},
    {&Record<TaskStartFn>, 0, 0, "taskstart", 1, 65, 0, 1},
    {&Record<TaskKillFn>, 0, 0, "taskkill", 1, 1, 0, 0},
    {&Record<TaskPauseFn>, 0, 0, "taskpause", 1, 2, 0, 0},
    {&Record<TaskOptionsFn>, 0, 0, "taskoptions", 0, 65, 0, 1},
    {&Record<SemaphoreNewFn>, 0, 0, "semaphorenew", 0, 0, 0, 1},
    {&Record<SemaphoreDeleteFn>, 0, 0, "semaphoredelete", 1, 1, 0, 0},
    {&Record<SemaphoreLockFn>, 0, 0, "semaphorelock", 1, 1, 0, 1},
    {&Record<SemaphoreUnlockFn>, 0, 0, "semaphoreunlock", 1, 1, 0, 0},
    {},
};

}  // namespace oxe::test
