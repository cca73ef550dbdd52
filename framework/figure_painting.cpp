#include "framework/figure_painting.h"

#include <algorithm>

#include "figures/plot_memory.h"
#include "framework/framework_context.h"
#include "framework/instance_records.h"
#include "render/figure_driver.h"
#include "render/figure_style_entries.h"

namespace oxe {

namespace {

// Where an instance's list is, with the scratch memory beside it. The
// scratch comes first: finding the largest free run may compact plot memory.
bool LocateFigure(FrameworkContext* ctx, int32_t id, FigureParts* f) {
  double* pm = FrameworkPlotMemory(ctx);
  const DisplayListWindow& window = ctx->window;
  if (window.owner >= 0) {
    // An open window is a free run that only its commit claims: nothing may
    // compact plot memory or write into the run. Its own figure is drawn
    // from the window, the slots after the fill being the scratch; another
    // figure draws with that same spare room.
    double* slots = DisplayListWindowSlots(pm, window);
    f->scratch = slots + window.fill;
    f->scratchSize = std::max(0, window.capacity - window.fill);
    if (window.owner == id && window.currentSubplot >= 0) {
      f->list = slots;
      f->count = window.fill;
      return true;
    }
  } else {
    int32_t data = 0;
    int64_t bytes = 0;
    GetLargestFreePlotBlock(pm, &data, &bytes);
    f->scratch = bytes > 0 ? PlotSlot(pm, data) : nullptr;
    f->scratchSize = bytes / 8;
  }
  int32_t data = 0, n = 0;
  if (!FindPlotBlock(pm, id, &data, &n)) return false;
  f->list = PlotSlot(pm, data);
  f->count = n;
  return true;
}

}  // namespace

bool DrawSubplotItems(FrameworkContext* ctx, int32_t id, int32_t* index, bool noDraw,
                      const DrawingCallbacks* callbacks, void* user) {
  if (callbacks == nullptr) return false;
  InstanceRecord* record = FindInstanceRecord(ctx, id);
  if (record == nullptr) return false;
  FigureParts f;
  if (!LocateFigure(ctx, id, &f)) return false;
  f.subplots = record->subplots;
  f.subplotCount = kInstanceSubplots;
  const int64_t cells = int64_t{std::max(record->rows, 0)} * std::max(record->columns, 0);
  f.gridCells = static_cast<int32_t>(std::min<int64_t>(cells, kInstanceSubplots));
  f.figureStyle = &record->figureStyle;
  f.edit = {record->focusSubplot, record->focusObject, record->selectionStart,
            record->selectionEnd};
  f.drag.shown = ctx->rectangleShown != 0;
  f.drag.x1 = ctx->dragRectangle[0];
  f.drag.y1 = ctx->dragRectangle[1];
  f.drag.x2 = ctx->dragRectangle[2];
  f.drag.y2 = ctx->dragRectangle[3];
  f.drag.dragSubplot = ctx->dragSubplot;
  f.drag.mask = ctx->rectangleSelection;
  return DrawFigurePart(f, index, noDraw, callbacks, user);
}

void PaintFigureParts(FrameworkContext* ctx, int32_t id, const DrawingCallbacks* callbacks,
                      void* user) {
  const InstanceRecord* record = FindInstanceRecord(ctx, id);
  if (record == nullptr || callbacks == nullptr) return;
  const double* e = record->figureExtents;
  DrawClippedFrame(e[0], e[1], e[2], e[3], &record->figureStyle.styles[kStyleWinbg], callbacks,
                   user);
  int32_t index = 0;
  while (DrawSubplotItems(ctx, id, &index, false, callbacks, user)) {
  }
}

bool FindSubplotMarker(FrameworkContext* ctx, int32_t id, int32_t n, int32_t* index) {
  int32_t data = 0, count = 0;
  const double* pm = FrameworkPlotMemory(ctx);
  if (!FindPlotBlock(pm, id, &data, &count)) return false;
  return FindSubplotMarkerInList(PlotSlot(pm, data), count, n, index);
}

int TruncateDisplayListAtSubplot(FrameworkContext* ctx, int32_t id, int32_t n) {
  int32_t at = 0;
  if (FindSubplotMarker(ctx, id, n, &at)) TruncatePlotBlock(FrameworkPlotMemory(ctx), id, at);
  return 0;
}

int ReleaseFigureDisplayList(FrameworkContext* ctx, int32_t id) {
  FreePlotBlock(FrameworkPlotMemory(ctx), id);
  return 0;
}

void ClearObjectRef(EventRecord* event) {
  event->subplot = 0;
  event->alternateAxis = 0;
  event->flags = 0;
}

}  // namespace oxe
