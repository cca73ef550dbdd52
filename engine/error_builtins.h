// The language's error builtins: error and warning, rethrow, and lasterr and
// lasterror, which read back the last error.
#pragma once

namespace oxe {

struct InterpContext;

// lasterr (selector 'l'), lasterror ('L') and the unnamed opcode 351 ('M').
int LastErrorBuiltin(InterpContext* ctx, int nargout, char selector);

}  // namespace oxe
