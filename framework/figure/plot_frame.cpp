/*
 * Runs the graphics commands inside a common frame, so that each worker deals with its own
 * arguments and drawing alone. RunPlotFrame makes sure there is a figure, finds the current
 * subplot, opens the display list for appending, calls the worker from the command's table row and
 * then marks the figure for repainting. A row's kind and option bits decide which of these steps
 * apply. When memory runs short and a repeat is possible, the shortage is noted in the context and
 * a quiet status goes back to the runner. The small adapters at the top translate the shared call
 * structure into each worker's own parameters.
 */
#include "framework/figure/plot_frame.h"

#include "engine/context.h"
#include "engine/values/push.h"
#include "engine/status.h"
#include "figures/display_list.h"
#include "figures/plot_memory.h"
#include "figures/contour_plots.h"
#include "figures/field_plots.h"
#include "figures/line_plots.h"
#include "figures/scene_commands.h"
#include "figures/surface_plots.h"
#include "figures/shape_plots.h"
#include "figures/styles.h"
#include "figures/subplot_record.h"
#include "framework/figure/control_plot_workers.h"
#include "framework/figure/frame_command_workers.h"
#include "framework/framework_context.h"
#include "framework/instances/instance_records.h"
#include "framework/status.h"
#include "framework/figure/text_control_workers.h"
#include "framework/variables/variable_store.h"

namespace oxe {
namespace {

// Here and in the adapters below, the variant is the number in the table row, through which two
// commands share one worker: "plot" passes 0 and "plot3" passes 1.
int PlotWorker(PlotFrameCall& c) {
  return PlotLines(c.interp, c.nargin, c.subplot, c.variant == 1, c.window, c.figureStyle);
}
int LineWorker(PlotFrameCall& c) {
  return PlotInfiniteLines(c.interp, c.nargin, c.subplot, c.variant == 1, c.window, c.figureStyle);
}
int PolarWorker(PlotFrameCall& c) {
  return PlotPolar(c.interp, c.nargin, c.subplot, c.window, c.figureStyle);
}
// The worker also receives the address of `calling`. When it sets that flag, RunPlotFrame returns
// its status at once, without a repaint request or a pushed result.
int FplotWorker(PlotFrameCall& c) {
  return PlotFunction(c.interp, c.nargin, c.subplot, c.window, c.figureStyle, &c.calling);
}

int CircleWorker(PlotFrameCall& c) {
  return PlotCircles(c.interp, c.nargin, c.subplot, c.window, c.figureStyle);
}
int AreaWorker(PlotFrameCall& c) { return PlotAreas(c.interp, c.nargin, c.subplot, c.window); }
int BarWorker(PlotFrameCall& c) {
  return PlotBars(c.interp, c.variant == 1, c.nargin, c.subplot, c.window);
}
int ContourWorker(PlotFrameCall& c) {
  return PlotContours(c.interp, c.nargin, c.subplot, c.variant == 1, c.window, c.figureStyle);
}
int ImageWorker(PlotFrameCall& c) { return ImageCommand(c.interp, c.nargin, c.subplot, c.window); }
int PcolorWorker(PlotFrameCall& c) {
  return PcolorCommand(c.interp, c.nargin, c.subplot, c.window);
}
int ColormapWorker(PlotFrameCall& c) {
  return ColormapCommand(c.interp, c.nargin, c.nargout, c.subplot, c.window);
}
// The worker wants a single style, so it gets the first one of the figure's styles, or null when
// the call carries no figure style.
int QuiverWorker(PlotFrameCall& c) {
  return QuiverCommand(c.interp, c.nargin, c.subplot, c.window,
                       c.figureStyle ? &c.figureStyle->styles[0] : nullptr);
}

int SurfaceWorker(PlotFrameCall& c) {
  return PlotSurface(c.interp, c.nargin, c.subplot, c.variant == 1, c.window);
}
int PolygonWorker(PlotFrameCall& c) {
  return PlotPolygons(c.interp, c.nargin, c.subplot, c.window);
}
int LightWorker(PlotFrameCall& c) {
  return LightAngleCommand(c.interp, c.nargin, c.subplot, c.window);
}
int MaterialWorker(PlotFrameCall& c) { return MaterialCommand(c.interp, c.subplot, c.window); }
int SensorWorker(PlotFrameCall& c) {
  return Sensor3Command(c.interp, c.nargin, c.subplot, c.window);
}
int CamDollyWorker(PlotFrameCall& c) { return CamDollyCommand(c.interp, c.subplot); }
int CamPanWorker(PlotFrameCall& c) { return CamPanCommand(c.interp, c.subplot); }
int CamRollWorker(PlotFrameCall& c) { return CamRollCommand(c.interp, c.subplot); }
int CamZoomWorker(PlotFrameCall& c) { return CamZoomCommand(c.interp, c.subplot); }
int CamOrbitWorker(PlotFrameCall& c) { return CamOrbitCommand(c.interp, c.nargin, c.subplot); }
// The variant carries a letter instead of a number: 'p', 't' and 'u' stand in the rows of
// "campos", "camtarget" and "camup".
int CameraVectorWorker(PlotFrameCall& c) {
  return CameraVectorCommand(c.interp, static_cast<char>(c.variant), c.nargin, c.nargout,
                             c.subplot);
}
int CamProjWorker(PlotFrameCall& c) {
  return CamProjCommand(c.interp, c.nargin, c.nargout, c.subplot);
}
int CamViewAngleWorker(PlotFrameCall& c) {
  return CamViewAngleCommand(c.interp, c.nargin, c.nargout, c.subplot);
}

using K = PlotFrameKind;
constexpr uint16_t kNoWindow = kFrameNoWindow;
constexpr uint16_t kOutputs = kFrameOutputs;
constexpr uint16_t kWithInputs = kFrameRepaintWithInputs;
constexpr uint16_t kNoCount = kFrameNoInputCount;

// Rows in the order of PlotCommand. Commands whose workers come later keep
// their row, so that their frame is settled here once.
const PlotFrameVariant kVariants[] = {
    {"plot", K::Standard, 0, 0, &PlotWorker},
    {"plot3", K::Standard, 0, 1, &PlotWorker},
    {"line", K::Standard, 0, 0, &LineWorker},
    {"line3", K::Standard, 0, 1, &LineWorker},
    {"polar", K::Standard, 0, 0, &PolarWorker},
    {"fplot", K::Standard, 0, 0, &FplotWorker},
    {"circle", K::Standard, 0, 0, &CircleWorker},
    {"area", K::Standard, 0, 0, &AreaWorker},
    {"plotpoly", K::Standard, 0, 0, &PolygonWorker},
    {"bar", K::Standard, 0, 0, &BarWorker},
    {"barh", K::Standard, 0, 1, &BarWorker},
    {"contour", K::Standard, 0, 0, &ContourWorker},
    {"contour3", K::Standard, 0, 1, &ContourWorker},
    {"mesh", K::Standard, 0, 0, &SurfaceWorker},
    {"surf", K::Standard, 0, 1, &SurfaceWorker},
    {"text", K::Standard, 0, 0, &TextWorker},
    {"math", K::Standard, 0, 1, &MathWorker},
    {"activeregion", K::Standard, 0, 0, &ActiveRegionWorker},
    {"settabs", K::Standard, kNoCount, 0, &SetTabsWorker},
    {"vertcontrols", K::Standard, kNoCount, 0, &VertControlsWorker},
    {"image", K::Standard, 0, 0, &ImageWorker},
    {"pcolor", K::Standard, 0, 0, &PcolorWorker},
    {"colormap", K::Standard, kOutputs, 0, &ColormapWorker},
    {"quiver", K::Standard, 0, 0, &QuiverWorker},
    {"response", K::Response, kOutputs | kFrameRepaintWithoutOutputs, 0, &ResponseWorker},
    {"lsim", K::Response, kOutputs | kFrameRepaintWithoutOutputs, 0, &LsimWorker},
    {"dlsim", K::Response, kOutputs | kFrameRepaintWithoutOutputs, 1, &LsimWorker},
    {"initial", K::Standard, kOutputs | kFrameRepaintWithoutOutputs, 0, &InitialWorker},
    {"dinitial", K::Standard, kOutputs | kFrameRepaintWithoutOutputs, 1, &InitialWorker},
    {"hstep", K::Standard, 0, 0, &HstepWorker},
    {"plotroots", K::Standard, 0, 0, &PlotRootsWorker},
    {"erlocus", K::Camera, 0, 0, &ErlocusWorker},
    {"zgrid", K::Standard, kFrameGridStyle, 'z', &ControlGridWorker},
    {"sgrid", K::Standard, kFrameGridStyle, 's', &ControlGridWorker},
    {"hgrid", K::Standard, kFrameGridStyle, 'h', &ControlGridWorker},
    {"ngrid", K::Standard, kFrameGridStyle, 'n', &ControlGridWorker},
    {"scale", K::Standard, kOutputs | kWithInputs, 0, &ScaleWorker},
    {"altscale", K::Standard, kOutputs | kWithInputs, 0, &AltScaleWorker},
    {"daspect", K::Standard, kOutputs | kWithInputs | kNoWindow, 0, &DataAspectWorker},
    {"plotoption", K::Standard, kNoWindow, 0, &PlotOptionWorker},
    {"label", K::Standard, kNoWindow, 0, &LabelWorker},
    {"title", K::Standard, kNoWindow | kNoCount, 0, &TitleWorker},
    {"scalefactor", K::Standard, kNoWindow | kOutputs, 0, &ScaleFactorWorker},
    {"ticks", K::Standard, 0, 0, &TicksWorker},
    {"tickformat", K::Standard, 0, 0, &TickFormatWorker},
    {"legend", K::Standard, 0, 0, &LegendWorker},
    {"defaultstyle", K::Unframed, kNoWindow | kOutputs, 0, &FigureStyleWorker},
    {"figurestyle", K::FigureStyle, kNoWindow | kOutputs, 0, &FigureStyleWorker},
    {"lightangle", K::Standard, 0, 0, &LightWorker},
    {"material", K::Standard, kNoCount, 0, &MaterialWorker},
    {"sensor3", K::NoRepaint, 0, 0, &SensorWorker},
    {"camdolly", K::Camera, kNoWindow, 0, &CamDollyWorker},
    {"campan", K::Camera, kNoWindow, 0, &CamPanWorker},
    {"camroll", K::Camera, kNoWindow, 0, &CamRollWorker},
    {"camzoom", K::Camera, kNoWindow, 0, &CamZoomWorker},
    {"camorbit", K::Camera, kNoWindow, 0, &CamOrbitWorker},
    {"campos", K::Camera, kNoWindow | kOutputs | kWithInputs, 'p', &CameraVectorWorker},
    {"camtarget", K::Camera, kNoWindow | kOutputs | kWithInputs, 't', &CameraVectorWorker},
    {"camup", K::Camera, kNoWindow | kOutputs | kWithInputs, 'u', &CameraVectorWorker},
    {"camproj", K::Camera, kNoWindow | kOutputs | kWithInputs, 0, &CamProjWorker},
    {"camva", K::Camera, kNoWindow | kOutputs | kWithInputs, 0, &CamViewAngleWorker},
};
// PlotFrameFor uses the command's value as an index into the table. This check catches a missing
// or surplus row but not two rows in the wrong order, so a new command has to take the same place
// in the enumeration and here.
static_assert(sizeof kVariants / sizeof kVariants[0] == static_cast<size_t>(PlotCommand::Count));

// Guards the indexing of the instance's subplot array. A current subplot outside the range counts
// as none.
bool HasSubplot(const FrameworkContext* ctx) {
  const int32_t s = ctx->window.currentSubplot;
  return s >= 0 && s < kInstanceSubplots;
}

// Tells a command that changes the picture from one that merely asks. "scale" without inputs is a
// query and leaves the figure alone, with one input it repaints. "response" with an output returns
// data and does not repaint. "figurestyle" counts as a change from two inputs on.
bool ChangesFigure(const PlotFrameVariant& v, int nargin, int nargout) {
  if (v.kind == K::NoRepaint || v.kind == K::Unframed) return false;
  if (v.kind == K::FigureStyle) return nargin >= 2;
  if ((v.options & kFrameRepaintWithInputs) && nargin < 1) return false;
  if ((v.options & kFrameRepaintWithoutOutputs) && nargout > 0) return false;
  return true;
}

}  // namespace

int CreateDefaultFigure(FrameworkContext* ctx) {
  // Without a callback to open windows, a figure can still be made when the host runs a single
  // instance, which then gets no window of its own.
  if (ctx->createWindow == nullptr && !ctx->singleInstance) return kVzCreateFigureUnsupported;
  int32_t id = -1;
  if (const int status = CreateInstanceRecord(ctx, &id)) return status;
  // One row of variables, so that the figure's texts can be set.
  if (const int status = ResetHistory(FrameworkVariableStore(ctx), id)) {
    DeleteInstanceRecord(ctx, id);
    return status;
  }
  if (ctx->createWindow != nullptr) {
    intptr_t window = -1;
    if (!ctx->createWindow(ctx, id, &window, ctx->figureUser)) {
      // A refused window takes the new record away again, so no instance without a window stays
      // behind.
      DeleteInstanceRecord(ctx, id);
      return kVzCannotCreateFigure;
    }
    // The instance is looked up by its ID after the callback, which is foreign code, rather than
    // through a pointer taken before it.
    FindInstanceRecord(ctx, id)->hostWindow = static_cast<int32_t>(window);
  }
  FindInstanceRecord(ctx, id)->plainFigure = 1;
  return MakeFigureCurrent(ctx, id);
}

int MakeFigureCurrent(FrameworkContext* ctx, int32_t id) {
  ctx->currentInstance = id;
  ctx->commandSubplot = 0;
  double* pm = FrameworkPlotMemory(ctx);
  // The list that is open now is committed before the context and the window switch to the new
  // figure. Afterwards the window describes another list, and the old one could no longer be
  // closed through it.
  CommitDisplayList(pm, &ctx->window);
  SetCurrentFigureContext(ctx, id, 1);
  // A failure here leaves the new figure already recorded as current, but with no subplot selected
  // by the line below.
  if (const int status = SelectDisplayList(pm, &ctx->window, id, false)) return status;
  SetCurrentSubplot(&ctx->window, 0);
  return kOk;
}

int EnsureCurrentFigure(FrameworkContext* ctx, int32_t instance) {
  // A figure is created only when the call names no instance and none is current. In the other
  // cases the caller still has to check that the instance exists.
  if (instance == -1 && ctx->currentInstance == -1) return CreateDefaultFigure(ctx);
  return kOk;
}

bool IsCancelledCode(const FrameworkContext* ctx, int status) {
  return status == kQuietStop && ctx->cancelRequested != 0;
}

// The command is not checked against the table size, so it has to be a real one, below Count.
const PlotFrameVariant& PlotFrameFor(PlotCommand command) {
  return kVariants[static_cast<size_t>(command)];
}

// How an overflowing plot command stops a handler that will be run again
// after growth: a status of the interpreter's own areas, which the machine
// answers without a report and without unwinding. The runner reads
// shortageNoted to grow the framework's area that ran short rather than the
// data stack.
constexpr int kQuietPlotShortage = kDataOverflow;

int RunPlotFrame(const PlotFrameVariant& v, InterpContext* interp, int nargin, int nargout,
                 intptr_t cookie) {
  if (v.worker == nullptr || v.kind == K::Own) return kNotSupported;
  // The cookie is the address of the call record, which must stay valid for the whole call because
  // the instance number is read from it a second time below.
  const auto* record = reinterpret_cast<const FigureCallRecord*>(cookie);
  FrameworkContext* ctx = record->context;
  PlotFrameCall call;
  call.interp = interp;
  call.nargin = nargin;
  call.nargout = nargout;
  call.variant = v.variant;
  // Unframed commands work on the default style of the context, so they run without a figure and
  // are finished before one would be created.
  if (v.kind == K::Unframed) {
    call.figureStyle = &ctx->defaultFigureStyle;
    return v.worker(call);
  }

  // Camera commands adjust an existing view and never create a figure. Without one they end in
  // kBadContext further down.
  if (v.kind != K::Camera) {
    const int status = EnsureCurrentFigure(ctx, record->instance);
    // A figure made here takes its record from plot memory's area and a row
    // of the store: when either is short, the runner grows it and runs
    // again, as for the plot itself.
    if (IsFrameworkMemoryStatus(status) && status >= kExhaustedResources && ctx->plotShortageQuiet &&
        !interp->growthRefused) {
      // The real status is kept in the context, while the returned one merely says that the
      // handler is to be run again. If growth was already refused, or quiet handling is off, the
      // real status is returned instead, so a repeat cannot go on forever.
      ctx->shortageNoted = status;
      return kQuietPlotShortage;
    }
    if (status != kOk) return status;
  }
  // A figure made just now has put its own ID into the record.
  const int32_t id = record->instance;
  const bool subplotCurrent = HasSubplot(ctx);
  // The lookup has to follow the creation above, since the record may not have existed before it.
  InstanceRecord* instance = FindInstanceRecord(ctx, id);
  if (v.kind == K::Response) {
    // A response command that returns data can do without a subplot, as nothing is drawn. With
    // nargout 1 and no current subplot it goes on, with nargout 0 it stops here.
    if (instance == nullptr || (!subplotCurrent && nargout <= 0)) return kBadContext;
  } else if (v.kind == K::FigureStyle) {
    if (instance == nullptr) return kBadContext;
  } else if (!subplotCurrent || instance == nullptr) {
    return kBadContext;
  }
  // The subplot pointer is left unset when there is no current subplot, which the response and
  // figure style kinds permit. The steps below therefore test it before use.
  if (subplotCurrent) call.subplot = &instance->subplots[ctx->window.currentSubplot];
  call.figureStyle = &instance->figureStyle;

  if (!(v.options & kFrameNoWindow) && call.subplot != nullptr) {
    // Appending needs the list of this figure open: an application's
    // handler or a command line opens it.
    if (ctx->window.owner != id) return kBadContext;
    // The worker appends straight into the open list: `fill` points at the context's own counter,
    // so what is added counts without copying back. `wanted` points at the context's field for the
    // slots asked for.
    call.window.base = DisplayListWindowSlots(FrameworkPlotMemory(ctx), ctx->window);
    call.window.capacity = ctx->window.capacity;
    call.window.fill = &ctx->window.fill;
    call.window.wanted = &ctx->plotSlotsWanted;
  }

  const int status = v.worker(call);
  // This test has to come before the general one below, which would hand the overflow to the
  // caller as an ordinary error.
  if (status == kPlotOverflow && ctx->plotShortageQuiet && !interp->growthRefused) {
    // The runner grows plot memory and runs the handler again: the lack of
    // room is no error to report, as for the interpreter's own areas.
    ctx->shortageNoted = kPlotOverflow;
    return kQuietPlotShortage;
  }
  if (status != kOk || call.calling) return status;
  if (ChangesFigure(v, nargin, nargout)) {
    // A new figure style can change the size of texts, so the subplot's metrics are requested
    // again along with the repaint.
    if (v.kind == K::FigureStyle && call.subplot != nullptr) RequestSubplotMetrics(call.subplot);
    // The flags are found through the ID once more, and a missing instance is passed over, because
    // the worker has run in the meantime.
    if (int32_t* flags = GetInstanceFlags(ctx, id)) *flags |= kChangeRepaint;
  }
  // A negative nargout asks for a value even from commands that have none, so those push a void.
  // Commands marked with kFrameOutputs are left to provide their own result.
  if (nargout < 0 && !(v.options & kFrameOutputs)) return PushVoid(interp);
  return kOk;
}

}  // namespace oxe
