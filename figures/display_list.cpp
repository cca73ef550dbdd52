/*
 * Opens one block of plot memory at a time as a window for appending objects. SelectDisplayList
 * commits a window still open before it sets up the next, and CommitDisplayList claims the slots
 * up to the fill and closes the window. Callers advance the fill themselves as they write.
 */
#include "figures/display_list.h"

#include "figures/plot_memory.h"

namespace oxe {

int ObjectStyleSlots(int type) {
  switch (type) {
    case 1:   // 2-D curve
    case 2:   // curve of the frequency-response generators
    case 4:   // area
    case 15:  // 3-D curve
    case 17:  // polygon mesh
      return 8;
    case 5:   // infinite line
    case 6:   // circles
    case 8:   // bars
    case 9:   // root-locus branches
    case 12:  // colour grid
    case 16:  // plane or line in 3-D
      return 4;
    default:
      return type >= 49 && type <= 56 ? 4 : 0;  // the control-design grids
  }
}

int SelectDisplayList(double* pm, DisplayListWindow* window, int32_t id, bool fresh) {
  if (window->owner >= 0) CommitDisplayList(pm, window);
  int32_t start = 0;
  int32_t fill = 0;
  int32_t capacity = 0;
  if (fresh) {
    FreePlotBlock(pm, id);
    // The largest free space is only borrowed here; it belongs to the id once the commit claims
    // it.
    const PlotFreeSpace space = MergeFreePlotBlocks(pm, true);
    start = space.largestData;
    capacity = space.largestCapacity;
  } else if (const int status = GetPlotBlockForWriting(pm, id, &start, &fill, &capacity)) {
    return status;
  }
  window->owner = id;
  window->start = start;
  window->capacity = capacity;
  window->fill = fill;
  window->currentSubplot = -1;
  return 0;
}

void SetCurrentSubplot(DisplayListWindow* window, int32_t subplot) { window->currentSubplot = subplot; }

void CommitDisplayList(double* pm, DisplayListWindow* window) {
  if (window->owner < 0) return;
  // An empty list claims nothing, so a fresh window left unfilled leaves its id without a block.
  if (window->fill > 0) ClaimPlotBlock(pm, window->owner, window->start, window->fill);
  window->owner = -1;
  window->fill = 0;
  window->capacity = 0;
}

double* DisplayListWindowSlots(double* pm, const DisplayListWindow& window) { return PlotSlot(pm, window.start); }

bool AppendSubplotMarker(double* base, int32_t capacity, int32_t* fill, int32_t subplot) {
  // The sum is widened so it cannot overflow; on failure neither the slots nor the fill change.
  if (int64_t{*fill} + kSubplotMarkerSlots > capacity) return false;
  double* marker = base + *fill;
  marker[0] = kSubplotMarkerType;
  marker[1] = -1;
  marker[2] = -1;
  marker[3] = 1;
  marker[4] = subplot;
  *fill += kSubplotMarkerSlots;
  return true;
}

}  // namespace oxe
