// A host for the fuzz targets that run an application: started as the
// runtime starts it, without a window, what the program writes dropped, and
// a "user" who breaks handlers that run too long.
#pragma once

#include <chrono>

#include "shell/host/engine_host.h"
#include "shell/host/host_hooks.h"
#include "shell/host/host_startup.h"
#include "tools/runtime_start.h"

namespace oxe::fuzz {

// Handler code may loop for ever, as a user's program may: the user's
// break, at the poll the runtime reaches in every loop, ends it at an
// input's thousandth poll or at its first poll after a second (a handler
// joining arrays of megabytes polls seldom).
class BreakingUser {
 public:
  static void NewInput() {
    polls_ = 0;
    started_ = std::chrono::steady_clock::now();
  }
  static bool Breaks(void*) {
    return ++polls_ > kPollLimit || std::chrono::steady_clock::now() - started_ > kTimeLimit;
  }

 private:
  static constexpr int kPollLimit = 1000;
  static constexpr auto kTimeLimit = std::chrono::seconds(1);
  static inline int polls_ = 0;
  static inline std::chrono::steady_clock::time_point started_;
};

// Starts `host` with its figure requests acting on `picture`, then registers
// the tables vzrun and vzpack register after the start (an image records
// them and is refused by a host whose tables differ, so that without them
// no packed program would restore). False when either fails.
inline bool StartQuietHost(EngineHost& host, PictureView* picture) {
  HostParts parts;
  parts.hooks.writer = [](int, const char*, int, void*) {};
  parts.view = picture;
  parts.cancel = &BreakingUser::Breaks;
  return StartEngineHost(host, parts) == 0 && RegisterRuntimeTables(host) == 0;
}

}  // namespace oxe::fuzz
