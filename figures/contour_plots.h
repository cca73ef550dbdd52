// Contour plots (contour, contour3): the iso-lines of a matrix of heights
// at a set of levels, traced cell by cell straight into the display list.
// Every traced line is one object of id -1 and line index -1 with the full
// style: type 1 (n, x[n], y[n]) for contour, type 15 (n, x[n], y[n], z[n],
// every z the level) for contour3. A filled level closes its lines along the
// grid boundary into polygons, each coloured as the band just inside it (the
// band above its level, or below it for a hole), and the polygons of a
// filled command are ordered from the largest to the smallest area over the
// lowest band, so that nested bands stay whole.
#pragma once

#include <cstdint>

#include "figures/plot_args.h"

namespace oxe {

struct FigureStyleTable;
struct InterpContext;
struct StyleRecord;
struct SubplotRecord;

// Colours of levels whose style brings none, by level number k mod 7:
// black, blue, red, magenta, green, cyan, yellow.
inline constexpr uint32_t kContourColorCycle[7] = {0xFF000000u, 0xFFFF0000u, 0xFF0000FFu,
                                                   0xFFFF00FFu, 0xFF008000u, 0xFFFFFF00u,
                                                   0xFF00FFFFu};

// contour(z [, limits [, levels [, style]]]) and contour3 (is3D).
int PlotContours(InterpContext* ctx, int nargin, SubplotRecord* subplot, bool is3D,
                 const PlotWindow& window, const FigureStyleTable* figureStyle);

// The grid: z has `rows` x `columns` values row by row; row i lies at
// y = ymin + i dy and column j at x = xmin + j dx.
struct ContourGrid {
  const double* z;
  int32_t rows;
  int32_t columns;
  double xmin, xmax, ymin, ymax;
};

// Directions of travel: 0 east (increasing j), 1 north (increasing i),
// 2 west, 3 south. The traveller keeps the high side (values above the
// level) on its right. Directions 0 and 2 stand on the vertical edge at
// column j between rows i and i + 1, 1 and 3 on the horizontal edge at row i
// between columns j and j + 1.
//
// Traces one iso-line from the start crossing (i0, j0, *direction),
// appending its points to the buffers from *count on; bufferSize counts the
// slots of both buffers together. `visited` holds a byte per grid value,
// the marks below of the edges at (i, j). Returns false when the line was
// cut short because the buffers were full.
//
// A polygon closed along the boundary enters the grid through several
// boundary edges; each is marked as it is taken (its start and the entries
// its boundary walk meets), so that the scan for starts traces the polygon
// once, not again from each of its other entries as a piece cut short.
inline constexpr uint8_t kCrossedEastward = 1;      // the vertical edge, crossed in direction 0
inline constexpr uint8_t kEnteredThroughRow = 2;     // the top or bottom edge, entered
inline constexpr uint8_t kEnteredThroughColumn = 4;  // the left or right edge, entered
bool TraceIsoLine(const ContourGrid& grid, double level, bool closeAlongBoundary, int32_t i0,
                  int32_t j0, int* direction, uint8_t* visited, double* xBuffer, double* yBuffer,
                  int64_t bufferSize, int64_t* count);

// Completes the object at *fill whose data were written from slot
// *fill + 12 up to `end`: header (type, id -1, line index -1, length) and
// the full style; *fill becomes `end`.
void AppendIsoLine(double* base, int32_t* fill, int64_t end, int type, const StyleRecord* style);

}  // namespace oxe
