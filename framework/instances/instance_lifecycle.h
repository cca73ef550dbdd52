// The life of an instance: its start (the "init" handlers, after the
// "terminate" handlers on a restart), its end and its removal.
#pragma once

#include <cstdint>

#include "framework/framework_context.h"
#include "framework/status.h"

namespace oxe {

struct InstanceRecord;

// 10042 for an unknown instance, 10062 once a start has failed (no handler
// runs then); otherwise the status of the first failing "init" handler.
int StartInstance(FrameworkContext** holder, int32_t id);
// Every handler of the kind runs at top level in record order, with no
// subplot, until one fails; reaching the end of the records is success.
// *ran (may be null) counts the handlers started.
int RunHandlersOfKind(FrameworkContext** holder, int32_t id, int32_t kind, const char* name,
                      int* ran = nullptr);
// Runs the "terminate" handlers of a started instance in record order.
int RunTerminateHandlers(FrameworkContext** holder, int32_t id);
// Terminates, removes the application records and the instance record.
int CloseInstance(FrameworkContext** holder, int32_t id);
// After a change of language: the "init" handlers of the current
// language's sections run in record order until one fails; when any ran,
// the instance is to be drawn again. The language-changed flag gives way
// to menus-changed, so that the host rebuilds its menus.
void RerunLanguageInitHandlers(FrameworkContext** holder, int32_t id);

}  // namespace oxe
