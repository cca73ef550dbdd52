// The runtime in a window: the one start-up of vzruntime and of
// `vzrun --window`. The settings are read, the window's engine host is made
// and started as vzrun's (the same tables, so that packed images fit), the
// main window is created and the application is loaded into it: from the
// text of a VZ or data file, or from the image at the end of an executable
// (a failed restore asks for another executable).
#pragma once

#include <QString>
#include <memory>

#include "shell/host/host_hooks.h"
#include "shell/window/vz_app.h"
#include "shell/window/window_host.h"

namespace oxe {

struct WindowRunRequest {
  const char* file = nullptr;                 // a VZ or data file to load as text; null: the image
  const char* executable = "/proc/self/exe";  // where the image is looked for
  StandardWriter writer = nullptr;            // descriptors 1 and 2; null: dropped
  void* writerData = nullptr;
};

// The window's runtime in a process whose QApplication exists.
class WindowRuntime {
 public:
  explicit WindowRuntime(const QString& programName) : app_(programName) {}
  ~WindowRuntime() { app_.DestroyWindow(); }

  // Start-up: the host and its hooks, the window, the application loaded.
  // 0; -1 when the file cannot be read; else the status that ended the
  // host's start (no window then) or the load (an empty window stays).
  int Start(const WindowRunRequest& request);
  VZApp& app() { return app_; }
  WindowHost& host() { return *host_; }

 private:
  VZApp app_;
  std::unique_ptr<WindowHost> host_;
};

// Runs the window until it closes; the exit status (1 when the host could
// not start).
int RunWindowRuntime(int argc, char** argv, const WindowRunRequest& request);

}  // namespace oxe
