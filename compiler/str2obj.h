// str2obj(text): a value written as OXE text (what dumpvar writes, say) read
// back without running any other code: the text is compiled as an
// expression list and runs only when every instruction of it is harmless.
#pragma once

#include <cstdint>

namespace oxe {

struct InterpContext;

// The extension-record signature; nargout values are left, the first on top.
// 107 for a text whose code is not safe or that holds a character above 255;
// 127 or 126 when the text yields more or fewer values than asked for.
int Str2objBuiltin(InterpContext* ctx, int nargin, int nargout, intptr_t cookie);

}  // namespace oxe
