// The callback table that protocol-2 extension libraries work through, and
// the call of one of their functions: a fresh table per call, the
// function's answer interpreted (done, failed, or asking for a line of
// input and to be called again), and exactly the requested results left
// on the value stack in place of the arguments.
#pragma once

#include "shell/extensions/vzext.h"

namespace oxe {

struct InterpContext;

// The table with the call's own bookkeeping behind it. Every ExtensionApi a
// library sees is the head of one of these, so a callback can find the
// length of the string buffer it reserved.
struct ExtensionCall {
  ::ExtensionApi api;
  int32_t reservedLength;  // characters of the open string buffer
};

// Version words, the 34 callbacks, the context; counts 0, no string
// buffer, no scratch block.
void FillExtensionApi(InterpContext* ctx, ExtensionCall* call);

// Calls a library function on the top nargin values and leaves its results
// in their place; the status (503 while it waits for a line of input, the
// call then runs again once the line has come).
int CallExtensionFunction(InterpContext* ctx, ExtensionFunction function, int nargin, int nargout);

}  // namespace oxe
