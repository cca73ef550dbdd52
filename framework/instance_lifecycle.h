// The life of an instance: its start (the "init" handlers, after the
// "terminate" handlers on a restart), its end and its removal.
#pragma once

#include <cstdint>

#include "framework/framework_context.h"

namespace oxe {

struct InstanceRecord;

// 10042 for an unknown instance, 10062 once a start has failed (no handler
// runs then); otherwise the status of the first failing "init" handler.
int StartInstance(FrameworkContext** holder, int32_t id);
// Runs the "terminate" handlers of a started instance in record order.
int RunTerminateHandlers(FrameworkContext** holder, int32_t id);
// Terminates, removes the application records and the instance record.
int CloseInstance(FrameworkContext** holder, int32_t id);

inline constexpr int kInstanceInitFailed = 10062;

}  // namespace oxe
