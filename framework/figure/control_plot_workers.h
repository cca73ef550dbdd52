// The plot-frame workers of the control-design commands, and the builtin of
// each response command: the response frame run with the command's row of
// the response table as its variant.
#pragma once

#include <cstdint>

#include "framework/figure/plot_frame.h"

namespace oxe {

int ResponseWorker(PlotFrameCall& call);
int LsimWorker(PlotFrameCall& call);
int InitialWorker(PlotFrameCall& call);
int HstepWorker(PlotFrameCall& call);
int PlotRootsWorker(PlotFrameCall& call);
int ErlocusWorker(PlotFrameCall& call);
int ControlGridWorker(PlotFrameCall& call);

// Row: the command's place in the response table (figures/control_plot_commands.h).
template <int Row>
int ResponseCommandBuiltin(InterpContext* interp, int nargin, int nargout, intptr_t cookie) {
  PlotFrameVariant variant = PlotFrameFor(PlotCommand::Response);
  variant.variant = Row;
  return RunPlotFrame(variant, interp, nargin, nargout, cookie);
}

}  // namespace oxe
