// Styled polylines with their markers, and arrow heads, drawn through the
// drawing callbacks in window coordinates.
#pragma once

namespace oxe {

struct DrawingCallbacks;
struct StyleRecord;

// The line (or fill) through all n points, then the style's marker at each
// point unless the device draws lines only.
void DrawStyledPolyline(const double* x, const double* y, int n, const StyleRecord* style,
                        const DrawingCallbacks* callbacks, void* user);
// The head at (tipX, tipY) of the segment coming from the neighbour: 2L long
// and 2L wide (L = the style's marker size, 6 by default), filled with the
// face colour unless the style has no face colour.
void DrawArrowHead(double tipX, double tipY, double neighbourX, double neighbourY,
                   const StyleRecord* style, const DrawingCallbacks* callbacks, void* user);

}  // namespace oxe
