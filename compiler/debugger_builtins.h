// The debugger, profiler, help and lookfor builtins. No table of the system
// lists them: a host that wants them registers DebugToolsTable() of the
// library floor (or its own records pointing at these functions), as the oxe
// runner does.
//
// Each takes the extension-function convention fn(ctx, nargin, nargout,
// cookie); nargout < 0 means a statement call, which leaves a void value. A
// refusal leaves the arguments as they were.
#pragma once

#include <cstdint>

#include "engine/extensions/extensions.h"

namespace oxe {

struct InterpContext;

int DbframesBuiltin(InterpContext* ctx, int nargin, int nargout, intptr_t cookie);
int DbpauseBuiltin(InterpContext* ctx, int nargin, int nargout, intptr_t cookie);
int DbbreakBuiltin(InterpContext* ctx, int nargin, int nargout, intptr_t cookie);
int DbunbreakBuiltin(InterpContext* ctx, int nargin, int nargout, intptr_t cookie);
int DbbreaksBuiltin(InterpContext* ctx, int nargin, int nargout, intptr_t cookie);
int DbresumeBuiltin(InterpContext* ctx, int nargin, int nargout, intptr_t cookie);
int DbstepBuiltin(InterpContext* ctx, int nargin, int nargout, intptr_t cookie);
int DbabortBuiltin(InterpContext* ctx, int nargin, int nargout, intptr_t cookie);
int DblistBuiltin(InterpContext* ctx, int nargin, int nargout, intptr_t cookie);
int DbtraceBuiltin(InterpContext* ctx, int nargin, int nargout, intptr_t cookie);
int ProfilerBuiltin(InterpContext* ctx, int nargin, int nargout, intptr_t cookie);
int HelpBuiltin(InterpContext* ctx, int nargin, int nargout, intptr_t cookie);
int LookforBuiltin(InterpContext* ctx, int nargin, int nargout, intptr_t cookie);

}  // namespace oxe
