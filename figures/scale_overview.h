// The scale overview: a rectangle in a subplot's own data coordinates that
// marks the range another subplot shows. Synchronisation writes it; the user
// drags it or its edges, and the other subplots follow.
#pragma once

#include "figures/subplot_record.h"

namespace oxe {

// The edges a drag moves, chosen when it starts. 3, 12 and 15 move the whole
// rectangle along x, y or both; 5, 6, 9 and 10 are its corners.
enum OverviewHandles : int {
  OverviewEdgeX0 = 1,
  OverviewEdgeX1 = 2,
  OverviewEdgeY0 = 4,
  OverviewEdgeY1 = 8,
};

// Limits a window point to the plot area; true when a coordinate was set to
// a bound.
bool ClampToWindow(const SubplotRecord* s, double* x, double* y);
// A rectangle with width or height shows the overview and is stored, unless
// the user has moved the one shown and force is false; one without either
// hides the overview.
void SetOverviewRect(SubplotRecord* s, double x0, double x1, double y0, double y1, bool force);
// Whether the overview is shown; the bounds, or zeros when it is not.
bool GetOverviewRect(const SubplotRecord* s, double* x0, double* x1, double* y0, double* y1);
// Moves the chosen edges by the mouse's displacement since (lastX, lastY),
// keeping the rectangle at least minimumSize pixels wide and high where an
// edge moves alone; advances (lastX, lastY) by the motion taken up.
void DragOverviewRect(SubplotRecord* s, double mouseX, double mouseY, double* lastX,
                      double* lastY, int handles, double minimumSize);

}  // namespace oxe
