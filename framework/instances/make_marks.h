// The marks of the make machinery. Make handlers (records of kind 21)
// compute derived variables from others; a derived value is made only when
// a handler needs it and dropped when one of its inputs changes. Marks are
// the store's kMarkedValue handles of one history row: a marked variable
// has no value and is wanted.
//
// Make records are visited in record order as NextAppRecordOfKind finds
// them, so those in the sections of other languages take no part. A
// handler is addressed by the position of its payload relative to the
// instance's header.
#pragma once

#include <cstdint>

#include "framework/framework_context.h"

namespace oxe {

// Marks, in the current row or the one before it, the variables without
// value that the handler reads (every declared variable for handler -1;
// event variables and constants never), then every input without value of
// each make handler that outputs a marked variable, through chains. True
// when anything was marked.
bool MarkMissingVariables(FrameworkContext* ctx, int32_t instance, int32_t handler, bool previousRow);

// The changed variables are the handler's outputs, or the variable `source`
// itself when singleVariable is set. Every output of a make handler that
// reads a changed variable, directly or through other make handlers, loses
// its value in the current row. A changed variable is spared only as the
// output of a make handler that reads a changed variable directly; reached
// through another make handler it loses its value too.
int InvalidateDependentVariables(FrameworkContext* ctx, int32_t instance, int32_t source, bool singleVariable);

}  // namespace oxe
