// The 3-D objects of a subplot: curves with z, lines where two planes meet,
// meshes and surfaces, the material that shades them and the lights. They
// go into the subplot's depth list, which is drawn after the object walk.
// Scene items name their object and the material before it (-1 none) by
// list position.
#pragma once

#include <cstdint>

#include "render/display_list_walk.h"
#include "render/image_objects.h"

namespace oxe {

struct DepthList;
struct DrawingCallbacks;
struct SubplotRecord;

// Codes 1, 2, 4 (in the z = 0 plane) and 15 in a 3-D subplot, with the
// last material object met before it (-1 none), which lines carry unread.
void Add3DPolylineObject(const double* list, const ListObject& object, int32_t material,
                         const SubplotRecord* s, DepthList* scene, double* scratch,
                         int64_t scratchSize);
// Code 16: into the scene of a 3-D subplot, else drawn at once; two
// parallel planes meet nowhere and give nothing.
void AddLine3Object(const double* list, const ListObject& object, int32_t material,
                    const SubplotRecord* s, DepthList* scene, const DrawingCallbacks* callbacks,
                    void* user);
// Code 17, with the last material object met before it (-1 none).
void AddMeshObject(const double* list, const ListObject& object, int32_t material,
                   const SubplotRecord* s, const ColorMap& map, DepthList* scene,
                   double* scratch, int64_t scratchSize);
// Draws the scene, farthest first, lit by `lightCount` lights whose data
// start at `lights` (null: none); `list` holds `count` slots.
void DrawScene(DepthList* scene, const double* list, int32_t count, const ColorMap& map,
               const double* lights, int32_t lightCount, double* scratch, int64_t scratchSize,
               const DrawingCallbacks* callbacks, void* user);

// What the 3-D objects of a subplot need of the scene: depth-list items
// (an upper bound: every segment, marker, stem, facet triangle and text)
// and the doubles of window coordinates the largest object works in.
struct SceneNeeds {
  int64_t items = 0;
  int64_t workDoubles = 0;
};
// Adds the needs of one object of the part (objects that add nothing to a
// scene add nothing).
void MeasureSceneObject(const double* list, const ListObject& object, SceneNeeds* needs);

// Cuts a face of `n` window points into triangles by its ears; `work`
// holds 6 n doubles. emit(a, b, c, edgeCode) for each triangle, vertex
// numbers into the face, edge bit i set where edge i is an edge of the face.
// Returns the triangles made.
int32_t CutFaceIntoEars(const double* x, const double* y, int32_t n, double* work,
                        void (*emit)(int32_t a, int32_t b, int32_t c, int code, void* user),
                        void* user);

}  // namespace oxe
