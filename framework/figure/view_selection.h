// The part of a figure the host shows or prints (the view limits) and the
// selection of subplots that menu commands and keys act on.
#pragma once

#include <cstdint>

#include "framework/framework_context.h"

namespace oxe {

// The only selected subplot's rectangle, else in free layout the union of
// the subplot rectangles, else the figure's extents. Nothing for an
// unknown instance.
void GetViewLimits(FrameworkContext* ctx, int32_t id, double* x0, double* x1, double* y0, double* y1);
// Draws the only selected subplot into the given rectangle and lays the
// figure out again; without such a subplot (or without its "draw"
// handler), or for a rectangle with a corner not finite, the figure is only
// painted. 10000 when the subplot's marker
// does not fit plot memory; 10042 for an unknown instance.
int SetViewLimits(FrameworkContext** holder, int32_t id, double x0, double x1, double y0, double y1);
// 0 in a 1 x 1 grid; otherwise the index when exactly one subplot is
// selected; -1 else and for an unknown instance.
int32_t GetSelectedSubplot(FrameworkContext* ctx, int32_t id);
// Nothing (0) when the application's options forbid selecting all.
int SelectAllSubplots(FrameworkContext* ctx, int32_t id, bool select);
bool CanSelectAll(FrameworkContext* ctx, int32_t id);

}  // namespace oxe
