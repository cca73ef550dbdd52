// The "idle" handler: run at the host's view-timer ticks when it is due,
// at a time its `_idlerate` or `_idleamount` output sets, and followed by
// the "draw" handlers so that what it computed is shown.
#pragma once

#include <cstdint>

#include "framework/framework_context.h"
#include "framework/status.h"

namespace oxe {

// A tick of the host: 10201 while a handler runs, else RunIdleHandler with
// the redraw.
int OnIdleStep(FrameworkContext** holder, int32_t id);
// Runs the "idle" handler when idle processing is on, the instance is
// started with one and its time has come (framework timer 0); after a
// successful run the "draw" handlers run when redraw is asked. A failure
// of either stops idle processing. 0 when the instance has no "idle"
// handler.
int RunIdleHandler(FrameworkContext** holder, int32_t id, bool redraw);
// -1 for an unknown instance.
double GetIdleValue(FrameworkContext* ctx, int32_t id);

}  // namespace oxe
