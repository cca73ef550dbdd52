/*
 * Adapts plot commands to one call shape: each worker unpacks a PlotFrameCall, adds a style from
 * the figure's table where the command takes one, and returns the command's status unchanged.
 */
#include "framework/figure/control_plot_workers.h"

#include "figures/control_plot_commands.h"
#include "figures/styles.h"

namespace oxe {
namespace {

constexpr int kDrawStyle = 0;
constexpr int kGridStyle = 4;

// Points into the figure's own style table, so figureStyle must be set and outlive the command.
const StyleRecord* DrawStyle(const PlotFrameCall& c) {
  return &c.figureStyle->styles[kDrawStyle];
}

}  // namespace

// Here variant is looked up through ResponseCommandAt to choose the response command.
int ResponseWorker(PlotFrameCall& c) {
  return ResponsePlotCommand(c.interp, c.nargin, c.nargout, c.subplot, c.window, DrawStyle(c),
                             ResponseCommandAt(c.variant));
}

// Variant 1 passes true, any other value false.
int LsimWorker(PlotFrameCall& c) {
  return LsimCommand(c.variant == 1, c.interp, c.nargin, c.nargout, c.subplot, c.window,
                     DrawStyle(c));
}

int InitialWorker(PlotFrameCall& c) {
  return InitialResponseCommand(c.variant == 1, c.interp, c.nargin, c.nargout, c.subplot,
                                c.window, DrawStyle(c));
}

int HstepWorker(PlotFrameCall& c) {
  return HybridStepCommand(c.interp, c.nargin, c.subplot, c.window, DrawStyle(c));
}

int PlotRootsWorker(PlotFrameCall& c) {
  return PlotRootsCommand(c.interp, c.nargin, c.subplot, c.window, DrawStyle(c));
}

int ErlocusWorker(PlotFrameCall& c) {
  return ErlocusCommand(c.interp, c.nargin, c.subplot, c.window);
}

// The variant is narrowed to a char, which the command takes as its selector.
int ControlGridWorker(PlotFrameCall& c) {
  return ControlGridCommand(c.interp, static_cast<char>(c.variant), c.nargin, c.subplot,
                            c.window, &c.figureStyle->styles[kGridStyle]);
}

}  // namespace oxe
