// The graphics-library side of text, math, activeregion, settabs and
// vertcontrols (plot-frame workers) and of the GUI controls slider, button,
// pushbutton, popupmenu and textfield, which frame themselves: each object
// they append marks the figure for repainting, so that the controls a
// command appended before a later one failed are shown.
#pragma once

#include <cstdint>

namespace oxe {

struct InterpContext;
struct PlotFrameCall;

int TextWorker(PlotFrameCall& call);
int MathWorker(PlotFrameCall& call);
int ActiveRegionWorker(PlotFrameCall& call);
int SetTabsWorker(PlotFrameCall& call);
int VertControlsWorker(PlotFrameCall& call);

int SliderBuiltin(InterpContext* interp, int nargin, int nargout, intptr_t cookie);
int ButtonBuiltin(InterpContext* interp, int nargin, int nargout, intptr_t cookie);
int PushButtonBuiltin(InterpContext* interp, int nargin, int nargout, intptr_t cookie);
int PopupMenuBuiltin(InterpContext* interp, int nargin, int nargout, intptr_t cookie);
int TextFieldBuiltin(InterpContext* interp, int nargin, int nargout, intptr_t cookie);

}  // namespace oxe
