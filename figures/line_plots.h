// The line plot commands: curves through data points (plot, plot3, polar),
// curves of a sampled function (fplot) and infinite lines and planes (line,
// line3). Each worker reads its arguments with the shared protocol of
// plot_args.h, appends one object per line to the window and widens the
// subplot's automatic axes with the data.
//
// Objects (after the four header slots):
//   1  curve:  8 style slots, n, x[n], y[n]
//   15 3-D curve: 8 style slots, n, x[n], y[n], z[n]
//   5  line a x + b y = c: 4 style slots, a, b, c
//   16 two planes a x + b y + c z = d whose intersection is a 3-D line (the
//      second all zeros: the first plane alone): 4 style slots, 8 values
//
// `figureStyle` may be null: the default drawing style is then the plain one.
#pragma once

#include <cstdint>

#include "figures/object_types.h"
#include "figures/plot_args.h"

namespace oxe {

struct FigureStyleTable;
struct InterpContext;
struct SubplotRecord;

// plot(y), plot(x, y), plot3(x, y, z), each [style [, id]].
int PlotLines(InterpContext* ctx, int nargin, SubplotRecord* subplot, bool is3D,
              const PlotWindow& window, const FigureStyleTable* figureStyle);
// polar(theta, rho [, style [, id]]).
int PlotPolar(InterpContext* ctx, int nargin, SubplotRecord* subplot, const PlotWindow& window,
              const FigureStyleTable* figureStyle);
// line(n, c) or line(d, p), line3 likewise, each [style [, id]].
int PlotInfiniteLines(InterpContext* ctx, int nargin, SubplotRecord* subplot, bool is3D,
                      const PlotWindow& window, const FigureStyleTable* figureStyle);
// fplot(fun [, limits [, style [, id [, p1, ...]]]]). The samples are taken
// by calling fun again and again: the worker answers 0 after setting up a
// call and is called anew (nargin < 0) with fun's result on top. Its state
// lies on the value stack, below that call. *calling is set while a call of
// fun is pending: the command is not over yet.
//
// The samples wait beyond the fill, x from slot fill + 13 and y half-way
// through the free part, so that they become the curve in place. Anything
// the sampled function appends to the same list would overwrite them: that
// is refused with 12.
int PlotFunction(InterpContext* ctx, int nargin, SubplotRecord* subplot, const PlotWindow& window,
                 const FigureStyleTable* figureStyle, bool* calling);

// Width of the samples fplot takes across its range: the step starts at
// 1/100 of the range and is never below 1/1000 of it.
inline constexpr int kSamplingSteps = 100;

}  // namespace oxe
