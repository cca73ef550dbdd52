// Builtins through which a program asks the engine about itself: its version,
// memory use, variables, functions, libraries, builtins, operators, error
// messages and tasks (info, inmem, memory), where a name is defined (which),
// whether a variable is global (isglobal), which words are keywords
// (iskeyword) and which platform it runs on (ispc, isunix, ismac). They are
// functions of the core library's extension table; all but iskeyword are
// privileged (refused in a sandbox).
#pragma once

#include <cstdint>

namespace oxe {

struct InterpContext;

// info (selector 'i'), inmem ('m') and memory ('M'). They print (on
// descriptor 1, or the one named by fd=...) when called for no output and
// return the listing otherwise.
int InfoBuiltin(InterpContext* ctx, int nargin, int nargout, intptr_t selector);
// ispc, isunix, ismac: logical true for the selector 't'.
int PlatformBuiltin(InterpContext* ctx, int nargin, int nargout, intptr_t selector);
int IsglobalBuiltin(InterpContext* ctx, int nargin, int nargout, intptr_t cookie);
int WhichBuiltin(InterpContext* ctx, int nargin, int nargout, intptr_t cookie);
int IskeywordBuiltin(InterpContext* ctx, int nargin, int nargout, intptr_t cookie);

// A byte count as memory prints it: below 65536 "n bytes", below 64 MB
// "n KB" (rounded down), else "n MB". Returns the text's length.
int FormatByteCount(double bytes, char* out, int size);

}  // namespace oxe
