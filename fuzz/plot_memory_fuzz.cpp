// Plot memory read from a state image, on arbitrary bytes: the structural
// check must end without reading outside the area, and memory it accepts
// must stay sound through what the framework does next (resizing to the
// area, drawing a figure, continuing a list, the renderer's scratch space).
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "figures/display_list.h"
#include "figures/plot_memory.h"

namespace {

using namespace oxe;

void Check(bool condition) {
  if (!condition) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const int32_t slots = 64 + static_cast<int32_t>(size / 8);
  std::vector<double> area(static_cast<size_t>(slots), 0.0);
  std::memcpy(area.data(), data, size - size % 8);
  double* pm = area.data();
  constexpr int32_t kInstances = 4;
  // Lists of other IDs may be there already: the drawing adds up to four.
  constexpr int32_t kLists = 2 * kInstances;
  if (!ValidatePlotMemory(pm, slots, kInstances)) return 0;
  if (ResizePlotMemory(pm, slots) != 0) return 0;
  Check(ValidatePlotMemory(pm, slots, kLists));
  for (int32_t id = 0; id < kInstances; ++id) {
    DisplayListWindow window;
    if (SelectDisplayList(pm, &window, id, id % 2 == 0) != 0) continue;
    double* base = DisplayListWindowSlots(pm, window);
    for (int32_t subplot = 0; AppendSubplotMarker(base, window.capacity, &window.fill, subplot) && subplot < 3;) ++subplot;
    CommitDisplayList(pm, &window);
    Check(ValidatePlotMemory(pm, slots, kLists));
  }
  int32_t scratch = 0;
  int64_t bytes = 0;
  GetLargestFreePlotBlock(pm, &scratch, &bytes);
  if (bytes > 0) std::memset(PlotSlot(pm, scratch), 0xFF, static_cast<size_t>(bytes));
  Check(ValidatePlotMemory(pm, slots, kLists));
  return 0;
}
