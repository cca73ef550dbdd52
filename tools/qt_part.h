// vzrun's Qt part: the pictures (--png, and the picture the mouse events
// act on) and the window (--window). It is a module of its own, carried in
// vzrun's file and loaded the first time a run needs it: loading and
// binding the Qt libraries costs a run that paints nothing several times
// what the run itself does. The module calls back into vzrun, which keeps
// and exports the whole library for it, so that both work on one engine
// and one framework.
#pragma once

#include <cstdint>

#include "shell/host/host_hooks.h"
#include "tools/figure_pictures.h"

namespace oxe {

struct FrameworkContext;

struct VzrunQtPart {
  // Both as declared in tools/figure_pictures.h.
  int (*writeFigurePictures)(FrameworkContext** holder, const char* directory, int32_t namedId, const char* name,
                             int* painted, const PictureSettings& settings);
  int (*runOnPicture)(FrameworkContext** holder, int32_t id, int (*event)(FrameworkContext** holder, void* data),
                      int (*after)(void* data), void* data);
  // The runtime's window on FILE (null: the image after the executable),
  // until it closes; the exit status (tools/window_runtime.h).
  int (*runWindow)(int argc, char** argv, const char* file, StandardWriter writer);
};

// The module's name (its file in memory) and the function that hands out
// its table.
inline constexpr char kVzrunQtModule[] = "vzrun-qt.so";
inline constexpr char kVzrunQtEntry[] = "OxeVzrunQtPart";
using VzrunQtEntry = const VzrunQtPart* (*)();

// The table, the module loaded at the first call; null after a message on
// standard error when it cannot be loaded.
const VzrunQtPart* LoadVzrunQtPart();

}  // namespace oxe
