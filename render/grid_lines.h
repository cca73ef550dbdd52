// Decorations drawn under a 2-D subplot's objects: the grid lines at the
// ticks, the circles and spokes of a polar plot, grid lines at a ticks
// object's own positions, and the scale-overview rectangle; and the small
// line and circle drawings the control-design grids are made of.
//
// Grid lines lie on the minor ticks the axes draw: the same choosers, the
// same arguments and the same bounded walks. Devices only receive finite
// coordinates: a line or circle whose window position is not finite is left
// out, and polylines are cut at such points.
#pragma once

namespace oxe {

struct DrawingCallbacks;
struct StyleRecord;
struct SubplotRecord;

void DrawGridLines(const SubplotRecord* s, const StyleRecord* style,
                   const DrawingCallbacks* callbacks, void* user);
void DrawPolarAxes(const SubplotRecord* s, const StyleRecord* style,
                   const DrawingCallbacks* callbacks, void* user);
// axis 0 x, 1 y; `count` positions in data units. Any other axis has no
// place in a 2-D subplot and draws nothing.
void DrawCustomGridLines(const SubplotRecord* s, const StyleRecord* style, int axis, int count,
                         const double* positions, const DrawingCallbacks* callbacks, void* user);
void DrawScaleOverviewBox(const SubplotRecord* s, const StyleRecord* style,
                          const DrawingCallbacks* callbacks, void* user);

// The data ends of the line a x + b y = c across the visible range: along
// the y range when |b| <= |a|, else along the x range. Answers which.
bool LineEndsAcrossPlot(const SubplotRecord* s, double a, double b, double c, double x[2],
                        double y[2]);
// The line a x + b y = c; nothing on a logarithmic or decibel axis.
void DrawLineAcrossPlot(const SubplotRecord* s, const StyleRecord* style, double a, double b,
                        double c, const DrawingCallbacks* callbacks, void* user);
// A circle of data radius r about (x, y). Callers test the Ellipse slot.
void DrawDataCircle(const SubplotRecord* s, const StyleRecord* style, double x, double y,
                    double r, const DrawingCallbacks* callbacks, void* user);
// The circle of radius 1 about the origin; nothing on logarithmic axes.
void DrawUnitCircle(const SubplotRecord* s, const StyleRecord* style,
                    const DrawingCallbacks* callbacks, void* user);
// Across the plot area at data y, and from edge to edge at data x.
void DrawHorizontalDataLine(const SubplotRecord* s, const StyleRecord* style, double y,
                            const DrawingCallbacks* callbacks, void* user);
void DrawVerticalDataLine(const SubplotRecord* s, const StyleRecord* style, double x,
                          const DrawingCallbacks* callbacks, void* user);
// n data points (at most kDataPolylinePoints) transformed and drawn; shift
// is added to every window x. Cut into pieces at points that are not finite.
inline constexpr int kDataPolylinePoints = 16;
void DrawDataPolyline(const SubplotRecord* s, const StyleRecord* style, const double* x,
                      const double* y, int n, double shift, const DrawingCallbacks* callbacks,
                      void* user);

}  // namespace oxe
