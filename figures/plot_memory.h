// Plot memory: the heap of 8-byte slots in area 1 of the framework's block
// that holds one block per figure, the figure's display list. Slot 0 is the
// header; the slots after it form the block region. A block starts with its
// size in slots (a double, the size slot included; negative for a free run)
// and, when used, its instance ID, followed by the data slots.
//
// Plot memory is saved byte for byte in state images, so the layouts below
// are part of that format. Positions are block-region indices, never
// addresses: "data" is the index of a block's first data slot (the block's
// index + 2), and PlotSlot turns it into an address for the moment. No
// address may be kept across an operation that merges, compacts or resizes.
#pragma once

#include <cstdint>

namespace oxe {

enum PlotMemoryStatus : int {
  kExhaustedResources = 10000,  // used blocks do not compact below a new end
  kPlotOverflow = 10001,        // a list needs more slots than its window offers
};

// Slot 0.
struct PlotMemoryHeader {
  int32_t count;      // slots of the block region
  uint8_t compacted;  // 1 after formatting and compaction; 0 once a block is freed or truncated
  uint8_t unused[3];
};
static_assert(sizeof(PlotMemoryHeader) == 8);

// The first two slots of a used block; a free run has only the size slot.
struct PlotBlockHeader {
  double size;  // whole number of slots: positive used, negative free
  double id;    // instance ID
};
static_assert(sizeof(PlotBlockHeader) == 16);

// Formatting n slots leaves the last three outside the block region.
inline constexpr int32_t kPlotMemoryReservedSlots = 4;  // the header and the three spare slots

inline PlotMemoryHeader* PlotHeader(double* pm) { return reinterpret_cast<PlotMemoryHeader*>(pm); }
inline const PlotMemoryHeader* PlotHeader(const double* pm) {
  return reinterpret_cast<const PlotMemoryHeader*>(pm);
}
inline double* PlotSlot(double* pm, int32_t index) { return pm + 1 + index; }
inline const double* PlotSlot(const double* pm, int32_t index) { return pm + 1 + index; }

// Formats n slots as one free run over the block region.
void InitPlotMemory(double* pm, int32_t n);
// Sets the region for n slots; shrinking compacts and answers
// kExhaustedResources, count unchanged, when the used blocks reach the end.
int ResizePlotMemory(double* pm, int32_t n);
// Copies plot memory to dst (the areas may overlap either way), then sizes it
// for n slots. The free runs after the last used block are not copied, except
// the slots before region index keep: an open window's written part, which
// lies in a free run, ends there (0 without a window).
int MovePlotMemory(const double* src, double* dst, int32_t n, int32_t keep);
// Slides the used blocks down over the free runs; answers the data index a
// block at the start of the free tail would have.
int32_t CompactPlotMemory(double* pm);

struct PlotFreeSpace {
  int32_t largestData;      // data index of the largest free run
  int32_t largestCapacity;  // its size - 2; -3 when there is no free run
  int64_t totalFree;        // slots of all free runs
};
// Joins adjacent free runs and reports the largest; with compact set, also
// compacts once when the free space is fragmented past the thresholds.
PlotFreeSpace MergeFreePlotBlocks(double* pm, bool compact);

// Turns the free run whose data index is data into a used block of n data
// slots for id; false, writing nothing, when there is no such run or it is
// smaller than n + 2.
bool ClaimPlotBlock(double* pm, int32_t id, int32_t data, int32_t n);
bool FindPlotBlock(const double* pm, int32_t id, int32_t* data, int32_t* n);
void FreePlotBlock(double* pm, int32_t id);
void TruncatePlotBlock(double* pm, int32_t id, int32_t n);
// Where id's list can be continued: in place when the run after it is large
// enough, else moved once to the largest free run. kPlotOverflow, nothing
// moved, when the list does not fit that run even after compaction.
int GetPlotBlockForWriting(double* pm, int32_t id, int32_t* data, int32_t* fill, int32_t* capacity);
// Scratch space for the renderer: the largest free run after merging (with
// compaction allowed) and its capacity in bytes (0 when there is none).
void GetLargestFreePlotBlock(double* pm, int32_t* data, int64_t* bytes);

// Structural check of plot memory read from outside (a state image), over an
// area of areaSlots slots that holds at most maxLists used blocks (one per
// instance): every size finite, whole, non-zero and inside the region, used
// blocks of at least two slots with whole IDs, no ID twice. Reads nothing
// outside the area and cannot loop.
bool ValidatePlotMemory(const double* pm, int32_t areaSlots, int32_t maxLists);

}  // namespace oxe
