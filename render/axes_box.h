// The box, grids and axis labels of a 3-D subplot: the three walls that
// face away from the camera with their back edges, grid lines and ticks,
// and the silhouette outline with the tick labels and axis titles along the
// front edges.
#pragma once

namespace oxe {

struct DrawingCallbacks;
struct StyleRecord;
struct SubplotRecord;

// The axis limits, the box face coordinates farther from (back) and nearer
// to (front) the camera per axis, and the silhouette: 7 window points (the
// six corners other than the back and front ones, and the first again),
// points that do not project replaced by a neighbour.
void ComputeBoxOutline(const SubplotRecord* s, double lo[3], double hi[3], double back[3],
                       double front[3], double outlineX[7], double outlineY[7],
                       double outlineZ[7]);

void Draw3DBox(const SubplotRecord* s, const StyleRecord* frame, const StyleRecord* grid,
               const StyleRecord* background, const DrawingCallbacks* callbacks, void* user);
// The grid style is not read.
void Draw3DAxisLabels(const SubplotRecord* s, const StyleRecord* frame, const StyleRecord* grid,
                      const DrawingCallbacks* callbacks, void* user);

}  // namespace oxe
