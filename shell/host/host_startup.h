// The host's part of start-up, the same for every host: the hooks and
// tables, the host variable "winInstanceHandle" (0 here), the break poll,
// the compiler options, the clock, the interactive highlight, the display
// format, the figure callbacks over the view, and '/' as path separator.
// Each host passes its own parts.
#pragma once

#include "framework/framework_context.h"
#include "shell/host/engine_host.h"
#include "shell/host/host_hooks.h"

namespace oxe {

struct HostParts {
  HostHooks::Parts hooks;
  CancelPollFn cancel = nullptr;  // the break poll; null: never
  void* cancelData = nullptr;
  ClockFn clock = &ReadClock;
  void* timerSlots = nullptr;     // null: the hooks' own six slots
  CreateWindowFn createWindow = nullptr;
  FigureView* view = nullptr;     // what the figure-window requests act on
};

// 0, or the status that ended start-up.
int StartEngineHost(EngineHost& host, const HostParts& parts);

}  // namespace oxe
