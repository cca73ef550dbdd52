// The filled shape commands: areas under curves (area), bars (bar, barh)
// and circles (circle). Each worker reads its arguments with the shared
// protocol of plot_args.h and appends its objects to the window.
//
// Objects (after the four header slots):
//   4  area: 8 style slots, m, x[m], y[m]: a closed polygon along the curve
//      and back along the base level
//   8  bars: 4 style slots, flags (1 horizontal, 2 interval bars), bar
//      width, n, positions[n], then values[n], or for interval bars the
//      pair's second row and then its first row
//   6  circles: 4 style slots, n, x[n], y[n], r[n]
#pragma once

#include <cstdint>

#include "figures/object_types.h"
#include "figures/plot_args.h"

namespace oxe {

struct FigureStyleTable;
struct InterpContext;
struct SubplotRecord;

// The fill colours of shapes that bring none: shape k takes entry k mod 7
// (blue, red, green, yellow, black, cyan, magenta).
inline constexpr uint32_t kAreaColorCycle[7] = {0xFFFF0000u, 0xFF0000FFu, 0xFF008000u,
                                                0xFF00FFFFu, 0xFF000000u, 0xFFFFFF00u,
                                                0xFFFF00FFu};

// area(y), area(x, y), area(x, y, base), each [style [, id]]: one area per
// column, stacked when x is absent or has one column.
int PlotAreas(InterpContext* ctx, int nargin, SubplotRecord* subplot, const PlotWindow& window);
// bar and barh (isHorizontal): y, x and y, or x, y and widths, then
// [kind] [style] [id].
int PlotBars(InterpContext* ctx, bool isHorizontal, int nargin, SubplotRecord* subplot,
             const PlotWindow& window);
// circle(x, y, r [, style [, id]]).
int PlotCircles(InterpContext* ctx, int nargin, SubplotRecord* subplot, const PlotWindow& window,
                const FigureStyleTable* figureStyle);

}  // namespace oxe
