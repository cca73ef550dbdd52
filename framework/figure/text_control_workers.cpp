/*
 * Runs the text and control commands against the current subplot and its display-list window. The
 * plot-frame workers are handed a ready frame in the call and pass its parts on. The control
 * builtins get only a cookie, so they share one function that finds the context, instance, subplot
 * and window, picks the command by an enum value and sets the repaint bit afterwards.
 */
#include "framework/figure/text_control_workers.h"

#include "engine/values/push.h"
#include "engine/status.h"
#include "figures/display_list.h"
#include "figures/text_control_commands.h"
#include "framework/figure/plot_frame.h"
#include "framework/framework_context.h"
#include "framework/instances/instance_records.h"
#include "framework/variables/variable_store.h"

namespace oxe {
namespace {

enum class Control : uint8_t { Slider, Button, PushButton, PopupMenu, TextField };

// The frame of the controls: the plot frame's steps, with the repaint bit
// set whenever objects were appended, also by a command that then failed.
int RunControlFrame(Control control, InterpContext* interp, int nargin, int nargout,
                    intptr_t cookie) {
  const auto* record = reinterpret_cast<const FigureCallRecord*>(cookie);
  FrameworkContext* ctx = record->context;
  // Comes before the window's subplot, owner and fill are read; a failure ends the call with
  // nothing appended.
  if (const int status = EnsureCurrentFigure(ctx, record->instance)) return status;
  const int32_t id = record->instance;
  const int32_t current = ctx->window.currentSubplot;
  InstanceRecord* instance = FindInstanceRecord(ctx, id);
  // The index is held to the kInstanceSubplots records, not to the shown grid: that is the bound
  // the address taken below needs. An index of -1 ends here.
  if (current < 0 || current >= kInstanceSubplots || instance == nullptr) return kBadContext;
  // In a window owned by another instance, the control would be appended to that instance's list.
  if (ctx->window.owner != id) return kBadContext;
  SubplotRecord* subplot = &instance->subplots[current];
  PlotWindow window;
  window.base = DisplayListWindowSlots(FrameworkPlotMemory(ctx), ctx->window);
  window.capacity = ctx->window.capacity;
  // A pointer to the context's own counter, not a copy, so that what a command appends shows in
  // the comparison after the switch.
  window.fill = &ctx->window.fill;
  const int32_t before = ctx->window.fill;

  int status = kOk;
  switch (control) {
    case Control::Slider: status = SliderCommand(interp, nargin, subplot, window); break;
    case Control::Button: status = ButtonCommand(interp, nargin, false, subplot, window); break;
    case Control::PushButton: status = ButtonCommand(interp, nargin, true, subplot, window); break;
    case Control::PopupMenu: status = PopupMenuCommand(interp, nargin, subplot, window); break;
    case Control::TextField:
      status = TextFieldCommand(interp, nargin, subplot, window, &instance->figureStyle.styles[0]);
      break;
  }
  // The fill decides, not the status: a command that moves it from 40 to 52 and then fails still
  // sets the bit.
  if (ctx->window.fill != before)
    if (int32_t* flags = GetInstanceFlags(ctx, id)) *flags |= kChangeRepaint;
  if (status != kOk) return status;
  return nargout < 0 ? PushVoid(interp) : kOk;
}

}  // namespace

int TextWorker(PlotFrameCall& c) {
  return MakeTextObject(c.interp, false, c.nargin, c.subplot, c.window);
}
int MathWorker(PlotFrameCall& c) {
  return MakeTextObject(c.interp, true, c.nargin, c.subplot, c.window);
}
int ActiveRegionWorker(PlotFrameCall& c) {
  return AddActiveRegion(c.interp, c.nargin, c.subplot, c.window);
}
int SetTabsWorker(PlotFrameCall& c) { return SetControlTabs(c.interp, c.subplot, c.window); }
int VertControlsWorker(PlotFrameCall& c) {
  return SetVerticalControls(c.interp, c.subplot, c.window);
}

int SliderBuiltin(InterpContext* interp, int nargin, int nargout, intptr_t cookie) {
  return RunControlFrame(Control::Slider, interp, nargin, nargout, cookie);
}
int ButtonBuiltin(InterpContext* interp, int nargin, int nargout, intptr_t cookie) {
  return RunControlFrame(Control::Button, interp, nargin, nargout, cookie);
}
int PushButtonBuiltin(InterpContext* interp, int nargin, int nargout, intptr_t cookie) {
  return RunControlFrame(Control::PushButton, interp, nargin, nargout, cookie);
}
int PopupMenuBuiltin(InterpContext* interp, int nargin, int nargout, intptr_t cookie) {
  return RunControlFrame(Control::PopupMenu, interp, nargin, nargout, cookie);
}
int TextFieldBuiltin(InterpContext* interp, int nargin, int nargout, intptr_t cookie) {
  return RunControlFrame(Control::TextField, interp, nargin, nargout, cookie);
}

}  // namespace oxe
