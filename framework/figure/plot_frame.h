// The plot-command frame: what every plot builtin of the graphics library
// does around its worker. It finds (or creates) the figure the command draws
// into, checks that a subplot is current, hands the worker the subplot's
// record, the display-list window and the figure's styles, and marks the
// figure for repainting when the worker succeeded.
//
// The commands differ only in a few choices (whether a figure may be
// created, whether the worker gets the styles or the number of outputs,
// when the repaint bit is set), so the frame is one function driven by one
// table of variants, a row per command.
#pragma once

#include <cstdint>

#include "figures/plot_args.h"

namespace oxe {

struct FigureStyleTable;
struct FrameworkContext;
struct InterpContext;
struct SubplotRecord;

// A plain figure for command lines and plot commands run without any
// instance: 10043 when the host cannot make windows (and the framework is
// not in single-instance mode), 10044 when the host refused the window (the
// instance is deleted again), or the memory status of creating the record.
// The new figure becomes current, with subplot 0 and its display list open.
int CreateDefaultFigure(FrameworkContext* ctx);
// The figure becomes current for command lines: its subplot 0 current and
// its display list open for appending (what was open committed first).
int MakeFigureCurrent(FrameworkContext* ctx, int32_t id);
// A default figure when neither the call nor the framework has an instance.
int EnsureCurrentFigure(FrameworkContext* ctx, int32_t instance);
// A 402 that `cancel(false)` asked for: a quiet end of the handler.
bool IsCancelledCode(const FrameworkContext* ctx, int status);

// What the frame hands a worker.
struct PlotFrameCall {
  InterpContext* interp = nullptr;
  int nargin = 0;   // negative: re-entered after a function the worker called
  int nargout = 0;
  SubplotRecord* subplot = nullptr;  // null only in the response frame with outputs
  PlotWindow window;                 // empty when the variant has none
  FigureStyleTable* figureStyle = nullptr;
  int variant = 0;
  // Set by a worker that has set up a call of a function and will be
  // called again when it returns: the command is not over.
  bool calling = false;
};
using PlotFrameWorker = int (*)(PlotFrameCall& call);

enum class PlotFrameKind : uint8_t {
  Standard,     // default figure, current subplot, record, worker, repaint
  NoRepaint,    // the same without the repaint bit
  Response,     // with outputs, no subplot is needed and none is drawn
  Camera,       // no default figure
  FigureStyle,  // no subplot is needed; a change re-measures the subplot
  Unframed,     // the framework's default styles, nothing else
  Own,          // the builtin frames itself
};

enum PlotFrameOption : uint16_t {
  kFrameNoWindow = 1,               // the worker appends nothing
  kFrameOutputs = 2,                // the worker takes the number of outputs and pushes its results
  kFrameRepaintWithInputs = 4,      // only a call with inputs changes the figure
  kFrameRepaintWithoutOutputs = 8,  // a call with outputs only computes
  kFrameGridStyle = 16,             // the worker uses the "grid" entry of the styles
  kFrameNoInputCount = 32,          // the worker reads its single argument itself
};

struct PlotFrameVariant {
  const char* name;
  PlotFrameKind kind;
  uint16_t options;
  int8_t variant;          // the worker's variant (2-D or 3-D, a letter, a row)
  PlotFrameWorker worker;  // null: not built yet (1000)
};

// The commands framed here, in the order of their rows.
enum class PlotCommand : uint8_t {
  Plot, Plot3, Line, Line3, Polar, Fplot,
  Circle, Area, Plotpoly, Bar, Barh, Contour, Contour3, Mesh, Surf, Text, Math, Activeregion,
  Settabs, Vertcontrols, Image, Pcolor, Colormap, Quiver, Response, Lsim, Dlsim, Initial,
  Dinitial, Hstep, Plotroots, Erlocus, Zgrid, Sgrid, Hgrid, Ngrid, Scale, Altscale, Daspect,
  Plotoption, Label, Title, Scalefactor, Ticks, Tickformat, Legend, Defaultstyle, Figurestyle,
  Lightangle, Material, Sensor3, Camdolly, Campan, Camroll, Camzoom, Camorbit, Campos,
  Camtarget, Camup, Camproj, Camva,
  Count,
};

const PlotFrameVariant& PlotFrameFor(PlotCommand command);

// The frame of one call of a command's builtin; the cookie is the
// figure-call record.
int RunPlotFrame(const PlotFrameVariant& variant, InterpContext* interp, int nargin, int nargout,
                 intptr_t cookie);

// The builtin of a command, for the library table.
template <PlotCommand C>
int PlotCommandBuiltin(InterpContext* interp, int nargin, int nargout, intptr_t cookie) {
  return RunPlotFrame(PlotFrameFor(C), interp, nargin, nargout, cookie);
}

}  // namespace oxe
