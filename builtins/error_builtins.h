// The language's error builtins: error and warning, rethrow, and lasterr and
// lasterror, which read back the last error.
#pragma once

namespace oxe {

struct InterpContext;

// error (opcode 346) and warning (347): an optional identifier, then a
// format and its values; the named argument throwAsCaller reports the error
// at the caller's location. Answers the error's code (0 for a warning or an
// empty message).
int ErrorBuiltin(InterpContext* ctx, int nargin, bool isWarning);
// rethrow (348): raises the error a structure {identifier, message} describes.
int RethrowBuiltin(InterpContext* ctx, int nargin);
// lasterr (selector 'l'), lasterror ('L') and the unnamed opcode 351 ('M').
int LastErrorBuiltin(InterpContext* ctx, int nargout, char selector);

}  // namespace oxe
