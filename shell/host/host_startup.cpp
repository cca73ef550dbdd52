/*
 * Brings a host up in a fixed order and stops with a status when the framework, the tables or the
 * figure callbacks fail; a host variable that cannot be created does not stop it.
 */
#include "shell/host/host_startup.h"

#include <cstring>

#include "compiler/library_path.h"
#include "engine/status.h"

namespace oxe {

int StartEngineHost(EngineHost& host, const HostParts& parts) {
  if (!host.HasFramework()) return host.initStatus();
  if (const int status = host.hooks().Install(host, parts.hooks, parts.createWindow)) return status;
  void* handle = nullptr;
  if (host.CreateHostVariable("winInstanceHandle", 4, &handle) == kOk && handle != nullptr)
    std::memset(handle, 0, 4);
  host.SetCancelCallback(parts.cancel, parts.cancelData);
  host.SetCompilerOptions(4, false);
  host.SetTimerCallback(parts.clock, parts.timerSlots != nullptr ? parts.timerSlots : host.hooks().timerSlots(),
                        8);
  host.SetInteractiveHighlight(true);
  host.SetNumberFormat('g', 4, 'j', false, 24, false);
  // Install passed null for the request callback and the view; this second call supplies both.
  if (const int status = host.SetFigureCallbacks(parts.createWindow, &HandleFigureWindowRequest, parts.view))
    return status;
  SetPathSeparator('/');
  return kOk;
}

}  // namespace oxe
