/*
 * Adapts the subplot commands to the common PlotFrameCall signature. A worker picks the fields its
 * command takes and returns the command's status, so argument checks and error reporting are left
 * to the command. Only the altscale and legend workers add a step of their own.
 */
#include "framework/figure/frame_command_workers.h"

#include "engine/values/push.h"
#include "engine/status.h"
#include "figures/frame_commands.h"
#include "figures/styles.h"
#include "framework/figure/plot_frame.h"

namespace oxe {

int ScaleWorker(PlotFrameCall& c) {
  return ScaleCommand(c.interp, c.nargin, c.nargout, c.subplot, c.window);
}

int AltScaleWorker(PlotFrameCall& c) {
  // A failing command returns here, before the void value is pushed. After success that push
  // happens only for a negative nargout, and its own status becomes the result.
  if (const int status = AltScaleCommand(c.interp, c.subplot, c.window)) return status;
  return c.nargout < 0 ? PushVoid(c.interp) : kOk;
}

int DataAspectWorker(PlotFrameCall& c) {
  return DataAspectCommand(c.interp, c.nargin, c.nargout, c.subplot);
}

int ScaleFactorWorker(PlotFrameCall& c) {
  return ScaleFactorCommand(c.interp, c.nargin, c.nargout, c.subplot);
}

int PlotOptionWorker(PlotFrameCall& c) { return PlotOptionCommand(c.interp, c.nargin, c.subplot); }

int LabelWorker(PlotFrameCall& c) { return LabelCommand(c.interp, c.nargin, c.subplot); }

int TitleWorker(PlotFrameCall& c) { return TitleCommand(c.interp, c.subplot); }

int TicksWorker(PlotFrameCall& c) {
  return TicksCommand(c.interp, c.nargin, c.subplot, c.window);
}

int TickFormatWorker(PlotFrameCall& c) {
  return TickFormatCommand(c.interp, c.nargin, c.subplot, c.window);
}

// The legend's lines default to the figure's "draw" style.
int LegendWorker(PlotFrameCall& c) {
  // Without a figure style the command receives null.
  const StyleRecord* draw = c.figureStyle ? &c.figureStyle->styles[0] : nullptr;
  return LegendCommand(c.interp, c.nargin, c.subplot, c.window, draw);
}

int FigureStyleWorker(PlotFrameCall& c) {
  return FigureStyleCommand(c.interp, c.nargin, c.nargout, c.figureStyle);
}

}  // namespace oxe
