// The grids of control-design plots: z-plane, s-plane, Hall and Nichols
// grids, and the single curves of one damping ratio or natural frequency.
// `fullGrid` asks for the dense form of a grid. Curves are computed in data
// units and drawn through the subplot's transform as polylines of at most
// 16 points, so the grids follow zooming and logarithmic axes; every loop
// has a bound that no subplot content can lift.
#pragma once

namespace oxe {

struct DrawingCallbacks;
struct StyleRecord;
struct SubplotRecord;

void DrawZGrid(const SubplotRecord* s, const StyleRecord* style, bool fullGrid, int dampingLines,
               int frequencyLines, const DrawingCallbacks* callbacks, void* user);
void DrawSGrid(const SubplotRecord* s, const StyleRecord* style, bool fullGrid, int dampingLines,
               int frequencyLines, const DrawingCallbacks* callbacks, void* user);
void DrawHallGrid(const SubplotRecord* s, const StyleRecord* style, bool fullGrid,
                  const DrawingCallbacks* callbacks, void* user);
void DrawNicholsGrid(const SubplotRecord* s, const StyleRecord* style, bool fullGrid,
                     const DrawingCallbacks* callbacks, void* user);
void DrawZFrequencyCurve(const SubplotRecord* s, const StyleRecord* style, bool fullGrid,
                         double frequency, const DrawingCallbacks* callbacks, void* user);
void DrawZDampingCurve(const SubplotRecord* s, const StyleRecord* style, bool fullGrid,
                       double damping, const DrawingCallbacks* callbacks, void* user);
void DrawSFrequencyCircle(const SubplotRecord* s, const StyleRecord* style, bool fullGrid,
                          double frequency, const DrawingCallbacks* callbacks, void* user);
void DrawSDampingLine(const SubplotRecord* s, const StyleRecord* style, bool fullGrid,
                      double damping, const DrawingCallbacks* callbacks, void* user);

}  // namespace oxe
