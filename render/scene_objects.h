// The 3-D objects of a subplot: curves with z, lines where two planes meet,
// meshes and surfaces, the material that shades them and the lights. They
// go into the subplot's depth list, which is drawn after the object walk.
//
// Not drawn yet: these actions collect and draw nothing.
#pragma once

#include <cstdint>

#include "render/display_list_walk.h"
#include "render/image_objects.h"

namespace oxe {

struct DepthList;
struct DrawingCallbacks;
struct SubplotRecord;

// Codes 1, 2, 4 and 15 in a 3-D subplot.
void Add3DPolylineObject(const double* list, const ListObject& object, const SubplotRecord* s,
                         DepthList* scene, double* scratch, int64_t scratchSize);
// Code 16.
void AddLine3Object(const double* list, const ListObject& object, const SubplotRecord* s,
                    DepthList* scene, double* scratch, int64_t scratchSize);
// Code 17, with the last material object met before it (-1 none).
void AddMeshObject(const double* list, const ListObject& object, int32_t material,
                   const SubplotRecord* s, const ColorMap& map, DepthList* scene,
                   double* scratch, int64_t scratchSize);
// Draws the scene, farthest first, lit by `lightCount` lights whose data
// start at `lights` (null: none).
void DrawScene(DepthList* scene, const SubplotRecord* s, const ColorMap& map,
               const double* lights, int32_t lightCount, double* scratch, int64_t scratchSize,
               const DrawingCallbacks* callbacks, void* user);

}  // namespace oxe
