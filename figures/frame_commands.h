// The commands that set up a subplot's frame rather than its data: its
// scale (scale, altscale, daspect, scalefactor), its display options
// (plotoption), its texts (label, title), its ticks (ticks, tickformat), its
// legend, and the figure styles (defaultstyle, figurestyle).
//
// Most change the subplot record; altscale, ticks, tickformat and legend
// append objects that the renderer reads while it draws the subplot (after
// the four header slots, all values doubles, text bytes packed 8 per slot in
// memory order with the rest of the last slot zero):
//   65 alternate scale: the flag (1 or 0)
//   63 ticks:  axis (0 x, 1 y), na, na values, nb, nb values, t, t text bytes
//   64 tick format: axis, t, t text bytes
//   62 legend: k lines, t, four zeros, k groups of eight style slots, t text bytes
//
// Each worker reads its arguments by depth (the first deepest), removes them
// when it succeeds and leaves them when it refuses. A refusal keeps what the
// command changed before it (a plotoption list applied up to the bad
// keyword, the subplot part that scale opened).
#pragma once

#include "figures/object_types.h"
#include "figures/plot_args.h"

namespace oxe {

struct FigureStyleTable;
struct InterpContext;
struct StyleRecord;
struct SubplotRecord;

// --- Scale ---------------------------------------------------------------------------

// scale(): the visible limits (and the kind text as the second output).
// scale([kind [, mask]] [, limits]): kind a keyword, "lock", a slash form
// or a numeric scale code; limits 2, 4 or 6 values, always last.
int ScaleCommand(InterpContext* ctx, int nargin, int nargout, SubplotRecord* subplot,
                 const PlotWindow& window);
// altscale(flag): the following plot data go to the alternate y axis.
int AltScaleCommand(InterpContext* ctx, SubplotRecord* subplot, const PlotWindow& window);
// daspect([]), daspect([ax ay az]), r = daspect().
int DataAspectCommand(InterpContext* ctx, int nargin, int nargout, SubplotRecord* subplot);
// scalefactor(f), scalefactor([fx fy]), scalefactor([fx fy fz]), r = scalefactor().
int ScaleFactorCommand(InterpContext* ctx, int nargin, int nargout, SubplotRecord* subplot);

// --- Display options -------------------------------------------------------------------

// plotoption(keyword, ...): "frame", "nogrid", "tllegend" ...
int PlotOptionCommand(InterpContext* ctx, int nargin, SubplotRecord* subplot);

// --- Texts, ticks and legend -------------------------------------------------------------

// label(x [, y [, z]]): labels not given become empty.
int LabelCommand(InterpContext* ctx, int nargin, SubplotRecord* subplot);
// title(text).
int TitleCommand(InterpContext* ctx, SubplotRecord* subplot);
// The axis argument of ticks and tickformat (the first, of nargin):
// 'x' or 'X' or 1 gives 0, 'y' or 'Y' or 2 gives 1; 107 for anything else.
int ReadTickAxis(InterpContext* ctx, int nargin, int* axis);
// ticks(axis, values [, values2] [, labels]).
int TicksCommand(InterpContext* ctx, int nargin, SubplotRecord* subplot, const PlotWindow& window);
// tickformat(axis, format).
int TickFormatCommand(InterpContext* ctx, int nargin, SubplotRecord* subplot,
                      const PlotWindow& window);
// legend(text [, styles]): one line per line of text; the default style is
// the figure's "draw" style.
int LegendCommand(InterpContext* ctx, int nargin, SubplotRecord* subplot, const PlotWindow& window,
                  const StyleRecord* defaultStyle);

// --- Figure styles ---------------------------------------------------------------------

// defaultstyle(name [, value]) and figurestyle(name [, value]) on the table
// given: the entry's options structure, after the change when there is one.
int FigureStyleCommand(InterpContext* ctx, int nargin, int nargout, FigureStyleTable* table);

}  // namespace oxe
