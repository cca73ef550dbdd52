// Drawing a 3-D subplot's depth list: the three functions the list calls,
// farthest first, for points (markers, 3-D texts and formulas), segments and
// mesh facets (lit and coloured), and the adding of polyline runs to it.
// Objects are found again by their list position; material by the position
// of its object (-1 none).
#pragma once

#include <cstdint>

#include "render/display_list_walk.h"

namespace oxe {

struct DepthList;
struct DrawingCallbacks;
struct StyleRecord;

// A polygon-mesh object (code 17) read and checked against its length:
// lists come back from state images, so nothing is used before it fits.
struct MeshView {
  int32_t flags = 0;
  int32_t perFace = 0;  // vertices of each face
  int32_t vertices = 0;
  const double* x = nullptr;
  const double* y = nullptr;
  const double* z = nullptr;
  double zLow = 0, zHigh = 0;   // with flag 0x10
  const double* values = nullptr;  // flag 0x20: one or n
  const double* rgb = nullptr;     // flag 0x40: three planes of one or n
  int32_t faces = 0;
  const int32_t* indices = nullptr;  // faces x perFace, 0-based
};

// Mesh flag bits.
inline constexpr int32_t kMeshFaces = 1;
inline constexpr int32_t kMeshEdges = 2;
inline constexpr int32_t kMeshConcave = 4;
inline constexpr int32_t kMeshZRange = 0x10;
inline constexpr int32_t kMeshValues = 0x20;
inline constexpr int32_t kMeshRgb = 0x40;
inline constexpr int32_t kMeshSingle = 0x80;
inline constexpr int32_t kMeshEdgesComputed = 0x100;
inline constexpr int32_t kMeshEdgesStyled = 0x200;
inline constexpr int32_t kMeshFillComputed = 0x400;
inline constexpr int32_t kMeshFillStyled = 0x800;

// False when the counts do not fit the object or an index is outside the
// vertices (`checkIndices`).
bool ReadMeshView(const double* list, const ListObject& object, bool checkIndices, MeshView* m);

// What the drawing functions share.
struct SceneContext {
  const DrawingCallbacks* callbacks = nullptr;
  void* user = nullptr;
  const double* list = nullptr;
  int32_t listCount = 0;
  const double* colorMap = nullptr;
  int32_t colorCount = 0;
  const double* lights = nullptr;  // records of 6, the direction first
  int32_t lightCount = 0;
  double* arena = nullptr;  // formula layouts
  int64_t arenaDoubles = 0;
};

// Segments between neighbouring points when the style has a line style,
// points when it has a marker.
void AddLineToDepthList(int32_t object, const double* x, const double* y, const double* z,
                        int32_t count, const StyleRecord* style, int32_t datum, DepthList* list);

void DrawDepthScene(DepthList* list, const SceneContext& scene);

void DrawDepthPoint(void* scene, int32_t object, int32_t datum, int32_t value, float x, float y,
                    float z);
void DrawDepthLine(void* scene, int32_t object, int32_t datum, int32_t value, const float* x,
                   const float* y, const float* z, const int32_t* codes);
void DrawDepthTriangle(void* scene, int32_t object, int32_t material, int32_t facet,
                       const float* x, const float* y, const float* z, const int32_t* codes,
                       bool facing);

// The intensity of a facet of data normal (nx, ny, nz) under the lights:
// 1 without lights, else ambient plus the diffuse share of every light in
// front of it, at most 1.
double FacetIntensity(double nx, double ny, double nz, bool facing, const double* lights,
                      int32_t lightCount, double ambient, double diffuse);

}  // namespace oxe
