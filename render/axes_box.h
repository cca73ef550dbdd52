// The box, grids and axis labels of a 3-D subplot.
//
// Not drawn yet: these operations draw nothing.
#pragma once

namespace oxe {

struct DrawingCallbacks;
struct StyleRecord;
struct SubplotRecord;

void Draw3DBox(const SubplotRecord* s, const StyleRecord* frame, const StyleRecord* grid,
               const StyleRecord* background, const DrawingCallbacks* callbacks, void* user);
void Draw3DAxisLabels(const SubplotRecord* s, const StyleRecord* frame, const StyleRecord* grid,
                      const DrawingCallbacks* callbacks, void* user);

}  // namespace oxe
