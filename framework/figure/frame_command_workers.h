// The plot-frame workers of the commands that set up a subplot's frame
// (scale, altscale, daspect, scalefactor, plotoption, label, title, ticks,
// tickformat, legend, defaultstyle, figurestyle): each hands what the frame
// prepared to its command in figures/frame_commands.h.
#pragma once

namespace oxe {

struct PlotFrameCall;

int ScaleWorker(PlotFrameCall& call);
int AltScaleWorker(PlotFrameCall& call);
int DataAspectWorker(PlotFrameCall& call);
int ScaleFactorWorker(PlotFrameCall& call);
int PlotOptionWorker(PlotFrameCall& call);
int LabelWorker(PlotFrameCall& call);
int TitleWorker(PlotFrameCall& call);
int TicksWorker(PlotFrameCall& call);
int TickFormatWorker(PlotFrameCall& call);
int LegendWorker(PlotFrameCall& call);
int FigureStyleWorker(PlotFrameCall& call);

}  // namespace oxe
