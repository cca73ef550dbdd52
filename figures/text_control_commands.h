// The commands that put texts, formulas, active regions and GUI controls
// into a figure: text, math, fontset, activeregion, settabs, vertcontrols,
// slider, button, pushbutton, popupmenu and textfield. None of their objects
// has style slots; texts are a length slot and bytes packed 8 per slot:
//   57 text without a position: t, text
//   58 / 60 2-D / 3-D text: x, y, z, alignment, t, text
//   59 / 61 2-D / 3-D formula: x, y, z, alignment, size, colour, debug, t, MathML
//   75 font of the next text: size, flags, colour, name and NUL; 76 its end
//   14 active region: n, x[n], y[n]
//   66 / 67 slider (linear / logarithmic): min, max, column, 4 zeros, p,
//      values[p], colours[p], t, caption
//   68 / 69 / 70 push buttons, check boxes, radio buttons: value, 4 zeros,
//      colour, t, text
//   71 pop-up menu: chosen, -1, items, t, items bytes, 8 zeros, colour, the
//      caption and each item followed by a NUL
//   72 text field: 4 zeros, column, value, colour, radix, t, caption, NUL,
//      the value formatted, NULs
//   73 settabs: k, k tab positions (the renderer's), t, text
//   74 vertcontrols: the flag
// The renderer writes into the zero slots of controls what the hit test
// needs. Each command reads its arguments by depth and removes them when it
// succeeds; the controls keep the objects appended before a later one of the
// same command failed.
#pragma once

#include "figures/object_types.h"
#include "figures/plot_args.h"

namespace oxe {

struct InterpContext;
struct StyleRecord;
struct SubplotRecord;

// text(...) (isMath false) and math(...).
int MakeTextObject(InterpContext* ctx, bool isMath, int nargin, SubplotRecord* subplot,
                   const PlotWindow& window);
// Builtin fontset(...): a font-options structure.
int FontsetBuiltin(InterpContext* ctx, int nargin, int nargout, intptr_t cookie);

int AddActiveRegion(InterpContext* ctx, int nargin, SubplotRecord* subplot,
                    const PlotWindow& window);
int SetControlTabs(InterpContext* ctx, SubplotRecord* subplot, const PlotWindow& window);
int SetVerticalControls(InterpContext* ctx, SubplotRecord* subplot, const PlotWindow& window);

// The control commands; `drawStyle` is the figure's default drawing style
// (text fields read their styles against it).
int SliderCommand(InterpContext* ctx, int nargin, SubplotRecord* subplot, const PlotWindow& window);
int ButtonCommand(InterpContext* ctx, int nargin, bool pushbutton, SubplotRecord* subplot,
                  const PlotWindow& window);
int PopupMenuCommand(InterpContext* ctx, int nargin, SubplotRecord* subplot,
                     const PlotWindow& window);
int TextFieldCommand(InterpContext* ctx, int nargin, SubplotRecord* subplot,
                     const PlotWindow& window, const StyleRecord* drawStyle);

}  // namespace oxe
