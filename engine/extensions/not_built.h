// The function of a record that keeps its place in an extension table while
// its library function is not built: it answers 1000 ("Not supported").
// Callers that would use a record only when it does something pass over
// records holding it.
#pragma once

#include <cstdint>

namespace oxe {

struct InterpContext;

int NotBuiltExtension(InterpContext* ctx, int nargin, int nargout, intptr_t cookie);

}  // namespace oxe
