// Commands that show fields of values rather than curves: images (image),
// cells coloured through the colour map (pcolor), the colour map itself
// (colormap) and arrow fields (quiver).
//
// Objects (after the four header slots type, id, line index, L):
//   10, 11 image (8-bit or 16-bit samples), line index 0, no style: flags
//      (1 three planes, 2 whole multiples, interpolation code times 4),
//      rows, columns, x0, y0, width, height, then the samples packed 8 bytes
//      a slot in memory order (16-bit ones little-endian): each plane row
//      after row, the planes one after the other
//   12 pseudo-colour cells, line index 0, 4 style slots: flags (1 x a vector,
//      2 x a matrix, 4 y a vector, 8 y a matrix), rows, columns, then x and
//      y when given, then the values row after row
//   13 colour map, id and line index -1: n, then the n red, n green and
//      n blue fractions; a list holds at most one
//   quiver: two curves (type 1) an arrow, the shaft and the head
#pragma once

#include <cstdint>

#include "figures/object_types.h"
#include "figures/plot_args.h"

namespace oxe {

struct InterpContext;
struct StyleRecord;
struct SubplotRecord;

// Slots of an image object before its samples, and the sample bytes that
// a slot packs.
inline constexpr int kImageSampleSlot = 11;
inline constexpr int kImageFlagColour = 1;
inline constexpr int kImageFlagWhole = 2;

// image(A [, rect] [, option [, id]]), image(R, G, B [, rect] [, option [, id]]).
int ImageCommand(InterpContext* ctx, int nargin, SubplotRecord* subplot, const PlotWindow& window);
// pcolor(C [, style [, id]]), pcolor(X, Y, C [, style [, id]]).
int PcolorCommand(InterpContext* ctx, int nargin, SubplotRecord* subplot, const PlotWindow& window);
// colormap(map), m = colormap(map), m = colormap(), colormap().
int ColormapCommand(InterpContext* ctx, int nargin, int nargout, SubplotRecord* subplot,
                    const PlotWindow& window);
// quiver(U, V [, s [, style]]), quiver(X, Y, U, V [, s [, style]]); the
// default style is the figure's drawing style (null: the plain one).
int QuiverCommand(InterpContext* ctx, int nargin, SubplotRecord* subplot, const PlotWindow& window,
                  const StyleRecord* defaultStyle);

}  // namespace oxe
