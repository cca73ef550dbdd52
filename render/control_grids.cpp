#include "render/control_grids.h"

namespace oxe {

void DrawZGrid(const SubplotRecord*, const StyleRecord*, bool, int, int, const DrawingCallbacks*,
               void*) {}
void DrawSGrid(const SubplotRecord*, const StyleRecord*, bool, int, int, const DrawingCallbacks*,
               void*) {}
void DrawHallGrid(const SubplotRecord*, const StyleRecord*, bool, const DrawingCallbacks*, void*) {}
void DrawNicholsGrid(const SubplotRecord*, const StyleRecord*, bool, const DrawingCallbacks*,
                     void*) {}
void DrawZFrequencyCurve(const SubplotRecord*, const StyleRecord*, bool, double,
                         const DrawingCallbacks*, void*) {}
void DrawZDampingCurve(const SubplotRecord*, const StyleRecord*, bool, double,
                       const DrawingCallbacks*, void*) {}
void DrawSFrequencyCircle(const SubplotRecord*, const StyleRecord*, bool, double,
                          const DrawingCallbacks*, void*) {}
void DrawSDampingLine(const SubplotRecord*, const StyleRecord*, bool, double,
                      const DrawingCallbacks*, void*) {}

}  // namespace oxe
