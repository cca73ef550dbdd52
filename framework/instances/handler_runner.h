// The one way an application's handler runs: derived variables are made
// first, a second top-level run is refused while one is under way, the
// event is published for the standard-variable builtins, the compiled code
// runs in slices (so that the host can cancel it and show that it is busy),
// errors are reported with the handler's name, and the results go to the
// instance's variables or to their own destinations.
#pragma once

#include <cstdint>

#include "framework/framework_context.h"

namespace oxe {

struct HandlerRun {
  int32_t instance = -1;
  int32_t handler = 0;  // payload position relative to the instance's header
  bool previousRow = false;  // read the application's variables from the row before the current one
  bool retry = true;         // grow the block and run again on a memory status
  bool nested = false;       // inside another run: no make step, no busy guard
  int32_t subplot = -1;
  int32_t eventKind = 0;
  bool rememberSubplot = false;
  uint16_t key = 0;
  int32_t descriptor = 1;
  int32_t link = -1;
  char* buffer = nullptr;  // output buffer of `_xdata` with inOutLength, else an offered text
  int32_t bufferLength = 0;
  int32_t* inOutLength = nullptr;
  // The output buffer is the largest free block of plot memory, taken when
  // the outputs are (after any growth); its slot is written here.
  int32_t* plotMemorySlot = nullptr;
  const char* name = nullptr;  // the handler's kind in error messages; null: none
};

int RunHandler(FrameworkContext** holder, const HandlerRun& run);
// Makes the missing derived variables that the handler (-1: every
// variable) reads, running make handlers nested in record order.
int RunMakeHandlers(FrameworkContext** holder, int32_t instance, int32_t handler, bool previousRow, bool retry);
// Every make handler runs for the host's changes, whose row then merges
// into the one before: they are no undo step of their own.
int CommitHostChanges(FrameworkContext** holder, int32_t instance);

}  // namespace oxe
