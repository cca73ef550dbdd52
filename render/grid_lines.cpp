#include "render/grid_lines.h"

namespace oxe {

void DrawGridLines(const SubplotRecord*, const StyleRecord*, const DrawingCallbacks*, void*) {}

void DrawPolarAxes(const SubplotRecord*, const StyleRecord*, const DrawingCallbacks*, void*) {}

void DrawCustomGridLines(const SubplotRecord*, const StyleRecord*, int, int, const double*,
                         const DrawingCallbacks*, void*) {}

void DrawScaleOverviewBox(const SubplotRecord*, const StyleRecord*, const DrawingCallbacks*,
                          void*) {}

}  // namespace oxe
