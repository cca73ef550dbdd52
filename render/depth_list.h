// The depth-ordered scene of a 3-D subplot, drawn by the painter's method:
// points, segments and triangles are collected with their window x and y and
// a depth that grows towards the viewer, then handed back farthest first.
// Where the plain order by depth is wrong (pieces that cross or overlap in a
// cycle) pairs are tested in projection, moved, and cut along a triangle's
// plane.
//
// The list lives entirely in a block the caller gives (plot memory, which
// may move or be saved) and stores no address; only the ordering, while it
// runs, keeps an index of its own (item positions and a grid that finds the
// items near an item), so that an item is tested against its neighbours
// rather than against every other item. The
// caller's object and datum are 32-bit numbers (list positions), handed back
// untouched. It knows nothing of display lists.
#pragma once

#include <cstdint>

namespace oxe {

struct DepthList;

// Item kinds.
inline constexpr int32_t kDepthPoint = 1;
inline constexpr int32_t kDepthLine = 2;
inline constexpr int32_t kDepthFacing = 3;
inline constexpr int32_t kDepthBackFacing = 4;

// Edge and end codes handed to the drawing functions.
inline constexpr int32_t kEdgeDrawn = 2;
inline constexpr int32_t kEdgeHidden = 3;  // a diagonal or a cut
inline constexpr int32_t kEndCut = 3;      // a line end made by a cut

// Results of the add operations.
inline constexpr int kDepthAdded = 0;  // also a primitive silently dropped
inline constexpr int kDepthNoList = 1;
inline constexpr int kDepthFull = 2;

// Bytes of the list's header and of one item with its order entry.
inline constexpr int64_t kDepthHeaderBytes = 48;
inline constexpr int64_t kDepthItemBytes = 96;

// Items a block of `bytes` holds.
constexpr int64_t DepthListCapacity(int64_t bytes) {
  return bytes < kDepthHeaderBytes ? 0 : (bytes - kDepthHeaderBytes) / kDepthItemBytes;
}

// A list in `bytes` bytes at `memory` (8-byte aligned), or null when the
// block is under the header's size. `yAscending` is true when the window's
// y grows from the plot area's first y limit to its second (a device whose
// y runs down): it decides which winding faces the viewer.
DepthList* InitDepthList(void* memory, int64_t bytes, bool yAscending);
// Turns clipping on: what lies wholly outside the rectangle is dropped.
void SetDepthListClip(DepthList* list, float xmin, float xmax, float ymin, float ymax);

int32_t DepthItemCount(const DepthList* list);
int32_t DepthListCapacityOf(const DepthList* list);

int AddDepthPoint(DepthList* list, int32_t object, int32_t data, int32_t value, float x, float y,
                  float z);
int AddDepthLine(DepthList* list, int32_t object, int32_t data, int32_t value, float x0, float y0,
                 float z0, float x1, float y1, float z1);
// Edge-flag bit i set: the edge from vertex i to vertex i + 1 is drawn.
int AddDepthTriangle(DepthList* list, int32_t object, int32_t data, int32_t value,
                     const float v0[3], const float v1[3], const float v2[3], bool keepFacing,
                     bool keepBackFacing, int edgeFlags);
// Two triangles (V0, V1, V2) and (V0, V2, V3); the diagonal is never drawn.
int AddDepthQuad(DepthList* list, int32_t object, int32_t data, int32_t value, const float v0[3],
                 const float v1[3], const float v2[3], const float v3[3], bool keepFacing,
                 bool keepBackFacing, int edgeFlags);

// The drawing functions: coordinates of the item's vertices (largest depth
// first) and their codes.
using DepthPointFunction = void (*)(void* user, int32_t object, int32_t data, int32_t value,
                                    float x, float y, float z);
using DepthLineFunction = void (*)(void* user, int32_t object, int32_t data, int32_t value,
                                   const float* x, const float* y, const float* z,
                                   const int32_t* codes);
using DepthTriangleFunction = void (*)(void* user, int32_t object, int32_t data, int32_t value,
                                       const float* x, const float* y, const float* z,
                                       const int32_t* codes, bool facing);

// Orders the items and draws each piece once, farthest first. Always ends,
// and soon: the cuts are at most one for each item added and a few more (and
// never past the capacity), the moves bounded by the moved flags.
void DrawDepthList(DepthList* list, DepthPointFunction point, DepthLineFunction line,
                   DepthTriangleFunction triangle, void* user);

}  // namespace oxe
