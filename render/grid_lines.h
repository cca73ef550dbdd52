// Decorations drawn under a 2-D subplot's objects: the grid lines at the
// ticks, the circles and spokes of a polar plot, grid lines at a ticks
// object's own positions, and the scale-overview rectangle.
//
// Not drawn yet: these operations draw nothing.
#pragma once

namespace oxe {

struct DrawingCallbacks;
struct StyleRecord;
struct SubplotRecord;

void DrawGridLines(const SubplotRecord* s, const StyleRecord* style,
                   const DrawingCallbacks* callbacks, void* user);
void DrawPolarAxes(const SubplotRecord* s, const StyleRecord* style,
                   const DrawingCallbacks* callbacks, void* user);
// axis 0 x, 1 y; `count` positions in data units.
void DrawCustomGridLines(const SubplotRecord* s, const StyleRecord* style, int axis, int count,
                         const double* positions, const DrawingCallbacks* callbacks, void* user);
void DrawScaleOverviewBox(const SubplotRecord* s, const StyleRecord* style,
                          const DrawingCallbacks* callbacks, void* user);

}  // namespace oxe
