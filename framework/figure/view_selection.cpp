/*
 * Answers which rectangle of a figure is in view, shows one subplot in a rectangle given by the
 * caller, and reads and sets the subplot selection. Both view functions depend on the selection
 * resolving to a single subplot; with none or several, reading falls back to the whole layout and
 * setting just paints the figure.
 */
#include "framework/figure/view_selection.h"

#include "figures/display_list.h"
#include "figures/plot_memory.h"
#include "figures/subplot_scale.h"
#include "framework/events/menu_states.h"
#include "framework/figure/figure_painting.h"
#include "framework/figure/layout_variables.h"
#include "framework/figure/plot_choice.h"
#include "framework/figure/redraw.h"
#include "framework/figure/subplot_layout.h"
#include "framework/instances/instance_records.h"
#include "framework/status.h"

namespace oxe {

namespace {

// The userinterface option that forbids selecting all subplots.
constexpr int32_t kSelectAllOption = 10;

}  // namespace

// For a missing instance the outputs stay untouched, so the caller has to initialise them.
void GetViewLimits(FrameworkContext* ctx, int32_t id, double* x0, double* x1, double* y0, double* y1) {
  const InstanceRecord* record = FindInstanceRecord(ctx, id);
  if (record == nullptr) return;
  const int32_t selected = GetSelectedSubplot(ctx, id);
  if (selected >= 0) {
    const double* r = record->subplots[selected].subplotRect;
    *x0 = r[0];
    *x1 = r[1];
    *y0 = r[2];
    *y1 = r[3];
  } else if (record->freeLayout) {
    GetLayoutBounds(ctx, id, x0, x1, y0, y1);
  } else {
    const double* e = record->figureExtents;
    *x0 = e[0];
    *x1 = e[1];
    *y0 = e[2];
    *y1 = e[3];
  }
}

int SetViewLimits(FrameworkContext** holder, int32_t id, double x0, double x1, double y0, double y1) {
  FrameworkContext* ctx = *holder;
  InstanceRecord* record = FindInstanceRecord(ctx, id);
  if (record == nullptr) return kNonexistentInstance;
  const int32_t k = GetSelectedSubplot(ctx, id);
  // A rectangle with a corner at NaN or at infinity has no place in the
  // view: nothing is laid out in it, as a restored layout's is not.
  const double limits[4] = {x0, x1, y0, y1};
  if (k < 0 || record->subplots[k].drawHandler == kNoHandler || !AllFinite(limits, 4)) {
    PaintFigure(ctx, id);
    return 0;
  }
  // The rectangle must be in place before the subplot is drawn below, since drawing works from the
  // viewport.
  SetSubplotViewport(&record->subplots[k], x0, x1, y0, y1);
  double* pm = FrameworkPlotMemory(ctx);
  FreePlotBlock(pm, id);
  if (const int status = SelectDisplayList(pm, &ctx->window, id, true)) return status;
  int failed = 0;
  if (!DrawSubplotRange(holder, id, k, k + 1, false, false, &failed)) {
    ctx = *holder;
    CommitDisplayList(FrameworkPlotMemory(ctx), &ctx->window);
    return kExhaustedResources;
  }
  // Drawing gets the holder and may replace the context behind it, so the pointer is read again
  // before use.
  ctx = *holder;
  CommitDisplayList(FrameworkPlotMemory(ctx), &ctx->window);
  SetCurrentSubplot(&ctx->window, -1);
  if (failed == 0) {
    int32_t index = 0;
    DrawSubplotItems(ctx, id, &index, false, ctx->drawing, ctx->drawingContext);
  }
  // Looked up again rather than reused, because the instance may not have survived the drawing.
  record = FindInstanceRecord(ctx, id);
  if (record == nullptr) return kNonexistentInstance;
  // In grid layout this puts the subplot back into its cell, worked out from figureExtents.
  ComputeSubplotViewports(record);
  RedrawInstance(holder, id);
  return 0;
}

// Gives -1 for no or several selected subplots. In a 2 × 2 grid, selection 4 gives 2, while 6
// finds bit 1, then bit 2, and gives -1. A 1 × 1 grid gives 0 whatever the selection holds.
int32_t GetSelectedSubplot(FrameworkContext* ctx, int32_t id) {
  const InstanceRecord* record = FindInstanceRecord(ctx, id);
  if (record == nullptr) return -1;
  if (record->rows == 1 && record->columns == 1) return 0;
  int32_t only = -1;
  // The selection word has a bit for each of the grid's at most 25 subplots.
  for (int32_t k = 0, n = ShownSubplotCount(record); k < n && k < 32; ++k) {
    if (!((static_cast<uint32_t>(record->selection) >> k) & 1)) continue;
    if (only >= 0) return -1;
    only = k;
  }
  return only;
}

bool CanSelectAll(FrameworkContext* ctx, int32_t id) {
  return IsUserInterfaceOptionEnabled(ctx, id, kSelectAllOption);
}

int SelectAllSubplots(FrameworkContext* ctx, int32_t id, bool select) {
  InstanceRecord* record = FindInstanceRecord(ctx, id);
  if (record == nullptr) return kNonexistentInstance;
  // With the option off, clearing is refused as well as selecting, and the result is still 0.
  if (!CanSelectAll(ctx, id)) return 0;
  const int32_t n = ShownSubplotCount(record);
  // One bit per shown subplot: n = 4 gives 15, and n = 0 gives 0.
  record->selection = select ? static_cast<int32_t>((uint64_t{1} << n) - 1) : 0;
  record->changeFlags |= kChangeRepaint;
  return 0;
}

}  // namespace oxe
