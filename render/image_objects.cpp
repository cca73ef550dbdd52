#include "render/image_objects.h"

namespace oxe {

void ReadColorMapObject(const double*, const ListObject&, ColorMap* map) { *map = ColorMap{}; }

void DrawImageObject(const double*, const ListObject&, const SubplotRecord*, const ColorMap&,
                     double*, int64_t, const DrawingCallbacks*, void*) {}

void DrawPcolorObject(const double*, const ListObject&, const SubplotRecord*, const ColorMap&,
                      double*, int64_t, const DrawingCallbacks*, void*) {}

void DrawErlocusObject(const double*, const ListObject&, const SubplotRecord*, const ColorMap&,
                       double*, int64_t, const DrawingCallbacks*, void*) {}

}  // namespace oxe
