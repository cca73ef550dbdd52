// The engine's builtins that no table of the runtime names, registered under
// the names a host would give them, for tests that reach them as OXE text.
#pragma once

#include "engine/directory_builtins.h"
#include "engine/extensions.h"

namespace oxe::test {

inline int CdRecord(InterpContext* ctx, int nargin, int nargout, intptr_t) {
  return CurrentDirectoryFn(ctx, nargin, nargout);
}
inline int DirRecord(InterpContext* ctx, int nargin, int nargout, intptr_t) {
  return DirectoryListFn(ctx, nargin, nargout);
}

inline const ExtFunctionRecord kEngineBuiltinsTable[] = {
    {&CdRecord, 0, 0, "cd", 0, 1, 0, 1},
    {&DirRecord, 0, 0, "dir", 0, 1, 0, 1},
    {},
};

}  // namespace oxe::test
