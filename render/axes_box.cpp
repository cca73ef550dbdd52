#include "render/axes_box.h"

namespace oxe {

void Draw3DBox(const SubplotRecord*, const StyleRecord*, const StyleRecord*, const StyleRecord*,
               const DrawingCallbacks*, void*) {}

void Draw3DAxisLabels(const SubplotRecord*, const StyleRecord*, const StyleRecord*,
                      const DrawingCallbacks*, void*) {}

}  // namespace oxe
