// Select mode's drags: subplots of a free layout moved or resized with
// their edges on the layout grid, and subplots of a fixed grid moved cell
// by cell (their contents permuted over the cells), drawn displaced under
// the pointer between cell changes.
#pragma once

#include <cstdint>

#include "framework/framework_context.h"

namespace oxe {

// One pointer move of a select-mode drag (MouseDrag's operation 5): 0, or
// the status of the redraw of a resize or of the draw handlers after a
// cell change.
int DragSelectedSubplots(FrameworkContext** holder, int32_t id, double x, double y, bool modifier);

// The free-layout step for one viewport (x0, x1, y0, y1) with margin
// totals (mx, my): grip 0 moves, 1 to 4 resize from a corner; (dx, dy) the
// pointer's move, adjusted so that the edges land on multiples of the
// units (a unit that is not positive snaps nothing). Exposed for tests.
struct FreeLayoutStep {
  double viewport[4];
  double dx, dy;
};
FreeLayoutStep StepFreeViewport(const double viewport[4], double mx, double my, int32_t grip, double dx, double dy,
                                double unitX, double unitY);

}  // namespace oxe
