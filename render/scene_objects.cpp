#include "render/scene_objects.h"

namespace oxe {

void Add3DPolylineObject(const double*, const ListObject&, const SubplotRecord*, DepthList*,
                         double*, int64_t) {}

void AddLine3Object(const double*, const ListObject&, const SubplotRecord*, DepthList*, double*,
                    int64_t) {}

void AddMeshObject(const double*, const ListObject&, int32_t, const SubplotRecord*,
                   const ColorMap&, DepthList*, double*, int64_t) {}

void DrawScene(DepthList*, const SubplotRecord*, const ColorMap&, const double*, int32_t, double*,
               int64_t, const DrawingCallbacks*, void*) {}

}  // namespace oxe
