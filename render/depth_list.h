// The depth-ordered scene of a 3-D subplot: the renderer puts lines,
// markers, texts and polygons into it while it walks the objects, and draws
// it, farthest first, after the walk. It lives in the upper half of the
// renderer's scratch memory.
//
// Not built yet: InitDepthList makes no scene (null), and objects are then
// not collected.
#pragma once

#include <cstdint>

namespace oxe {

struct DepthList;

// A scene in `bytes` bytes at `memory`; `yDown` is true when the plot
// area's y0 is above its y1 on the device.
DepthList* InitDepthList(double* memory, int64_t bytes, bool yDown);

}  // namespace oxe
