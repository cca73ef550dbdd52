// The builtins through which a handler addresses its own instance and the
// others: `vzcall` runs a public handler of an instance with data and
// returns its `_xdata` output, `vzcurrentinstance`, `vzinstances` and
// `vzinstancetitle` tell which instances exist, `vzguicmd` executes or
// queries a figure command, and `vzselect` reads or sets the selected
// subplots. Each receives the figure-call record as its cookie.
#pragma once

#include <cstdint>

#include "framework/framework_context.h"

namespace oxe {

struct InterpContext;

// vzcall(instance, name [, data]): called twice, the second time by the
// engine with the handler's results on the stack.
int VzcallBuiltin(InterpContext* interp, int nargin, int nargout, intptr_t cookie);
int VzcurrentinstanceBuiltin(InterpContext* interp, int nargin, int nargout, intptr_t cookie);
int VzinstancesBuiltin(InterpContext* interp, int nargin, int nargout, intptr_t cookie);
int VzinstancetitleBuiltin(InterpContext* interp, int nargin, int nargout, intptr_t cookie);
int VzguicmdBuiltin(InterpContext* interp, int nargin, int nargout, intptr_t cookie);
int VzselectBuiltin(InterpContext* interp, int nargin, int nargout, intptr_t cookie);

// Runs the public handler `name` of the instance on the top n values, as
// vzcall does, to the end. *outputs < 0 asks for one output when the
// handler outputs `_xdata`, else none, and receives the count used.
int CallPublicHandlerByName(FrameworkContext* ctx, int32_t id, const char* name, int n, int* outputs);

}  // namespace oxe
