// Checks of an application's handlers. The make machinery runs make
// handlers in record order, each when its inputs have values; it ends only
// when no variable depends on itself through make handlers, which every
// load checks. The consistency report is a warning a host may ask for.
#pragma once

#include <cstdint>

#include "framework/framework_context.h"

namespace oxe {

// 10007 after naming, on descriptor 2 and in declaration order, every
// variable that depends on itself through the make handlers found in the
// current language; the interpreter's status when no scratch memory is
// left for the dependence relation (grow and repeat).
int OrderMakeHandlers(FrameworkContext* ctx, int32_t instance);

// Writes on descriptor 2, held while it is written, the warnings on the
// application's declarations: several userinterface statements, variables
// that no init or make handler sets, init handlers with inputs, terminate
// handlers with outputs. Nothing for an instance without application
// records or a plain script.
int ReportHandlerConsistency(FrameworkContext* ctx, int32_t instance);

}  // namespace oxe
