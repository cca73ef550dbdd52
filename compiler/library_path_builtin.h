// The library search path as the program sees it: a builtin that shows,
// replaces or extends the path of compiler/library_path.h. No table lists
// it; a host registers it when its programs may change where libraries are
// read from.
#pragma once

namespace oxe {

struct InterpContext;

// No input and no output wanted: writes each entry on its own line to
// descriptor 1 (void pushed when nargout < 0). path(p): the path becomes p,
// ending with ';'. path(p, q): p, then q, each ending with ';'. With one
// output the path (after any change) is pushed as a string. 109 for a text
// that does not fit the path's 1023 characters.
int LibraryPathBuiltin(InterpContext* ctx, int nargin, int nargout);

}  // namespace oxe
