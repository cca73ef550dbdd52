/*
 * Draws an instance's display list through a set of drawing callbacks. Both painters first fill a
 * background frame and then call DrawSubplotItems in a loop with a running index that starts at 0;
 * the loop ends at the first false. Each of those calls looks up the record and locates the list
 * afresh, because finding scratch memory may move the list between parts. PaintFigureOn also draws
 * the selection marks and clears the repaint state. The remaining functions address the committed
 * list by instance id.
 */
#include "framework/figure/figure_painting.h"

#include <algorithm>

#include "figures/plot_memory.h"
#include "framework/framework_context.h"
#include "framework/instances/instance_records.h"
#include "render/control_skin.h"
#include "render/figure_driver.h"
#include "render/figure_style_entries.h"
#include "framework/figure/subplot_layout.h"
#include "figures/styles.h"

namespace oxe {

namespace {

// Where an instance's list is, with the scratch memory beside it. The
// scratch comes first: finding the largest free run may compact plot memory.
bool LocateFigure(FrameworkContext* ctx, int32_t id, FigureParts* f) {
  f->skin = &BuiltinControlSkin();
  double* pm = FrameworkPlotMemory(ctx);
  const DisplayListWindow& window = ctx->window;
  if (window.owner >= 0) {
    // An open window is a free run that only its commit claims: nothing may
    // compact plot memory or write into the run. Its own figure is drawn
    // from the window, the slots after the fill being the scratch; another
    // figure draws with that same spare room.
    double* slots = DisplayListWindowSlots(pm, window);
    // With a capacity of 1000 slots and a fill of 300, the scratch starts at slot 300 and holds
    // 700 slots.
    f->scratch = slots + window.fill;
    f->scratchSize = std::max(0, window.capacity - window.fill);
    // A window that belongs to this figure but has no current subplot falls through to the
    // committed block below, still with the window's spare room as scratch.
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
    // The block size comes in bytes, while the scratch is counted in slots of 8 bytes: 8000 bytes
    // give 1000 slots.
    f->scratchSize = bytes / 8;
  }
  int32_t data = 0, n = 0;
  // The scratch fields are already filled when this fails, so a caller gets usable scratch memory
  // even for a figure without a list.
  if (!FindPlotBlock(pm, id, &data, &n)) return false;
  f->list = PlotSlot(pm, data);
  f->count = n;
  return true;
}

// A selected subplot's outline (the device's inverting rectangle when it has
// one) and, in free layout, the handles at its corners that resize it.
void DrawSelectionMark(const FrameworkContext* ctx, const InstanceRecord* record, int32_t k,
                       const DrawingCallbacks* callbacks, void* user) {
  const double* r = record->subplots[k].subplotRect;
  double x0 = r[0], x1 = r[1], y0 = r[2], y1 = r[3];
  // The shift is made before anything is drawn, so outline and handles move together.
  if (ctx->offsetActive) {
    x0 += ctx->offset[0];
    x1 += ctx->offset[0];
    y0 += ctx->offset[1];
    y1 += ctx->offset[1];
  }
  StyleRecord black{};
  black.LineStyle = '-';
  if (callbacks->FocusRect != nullptr) {
    callbacks->FocusRect(x0, y0, x1, y1, user);
  } else if (callbacks->Polyline != nullptr) {
    // The fifth point repeats the first to close the outline.
    const double xs[] = {x0, x1, x1, x0, x0}, ys[] = {y0, y0, y1, y1, y0};
    callbacks->Polyline(xs, ys, 5, &black, user);
  }
  if (!record->freeLayout || callbacks->Polyline == nullptr) return;
  black.LineStyle = '_';
  const double corners[4][2] = {{x0, y0}, {x1, y0}, {x0, y1}, {x1, y1}};
  for (const auto& c : corners) {
    // Each handle is a square of side 6 centred on its corner: a corner at x = 100 spans 97 to
    // 103.
    const double a = c[0] - 3, b = c[0] + 3, p = c[1] - 3, q = c[1] + 3;
    const double xs[] = {a, b, b, a, a}, ys[] = {p, p, q, q, p};
    callbacks->Polyline(xs, ys, 5, &black, user);
  }
}

}  // namespace

bool LocateFigureList(FrameworkContext* ctx, int32_t id, double** list, int32_t* count, double** scratch,
                      int64_t* scratchSize) {
  FigureParts f;
  const bool found = LocateFigure(ctx, id, &f);
  *list = f.list;
  *count = found ? f.count : 0;
  *scratch = f.scratch;
  *scratchSize = f.scratchSize;
  return found;
}

void PaintFigure(FrameworkContext* ctx, int32_t id) { PaintFigureOn(ctx, id, ctx->drawing, ctx->drawingContext); }

void PaintFigureOn(FrameworkContext* ctx, int32_t id, const DrawingCallbacks* callbacks, void* user) {
  InstanceRecord* record = FindInstanceRecord(ctx, id);
  if (record == nullptr) return;
  if (callbacks != nullptr) {
    // The frame reaches past the subplots by the view's size, so that a
    // view scrolled or larger than the layout shows no old pixels.
    double x0 = 0, x1 = 0, y0 = 0, y1 = 0;
    GetLayoutBounds(ctx, id, &x0, &x1, &y0, &y1);
    const double* e = record->figureExtents;
    // Either axis may run in either direction, and the larger end is the one extended. Layout
    // bounds 0 to 400 with view extents 0 to 300 give a frame from 0 to 700; with y bounds 400 to
    // 0 and extents 300 to 0, y0 becomes 700 and y1 stays 0.
    if (x1 > x0) {
      x0 = std::min(x0, 0.0);
      x1 = x1 + (e[1] - e[0]);
    } else {
      x1 = std::min(x1, 0.0);
      x0 = x0 + (e[0] - e[1]);
    }
    if (y0 > y1) {
      y1 = std::min(y1, 0.0);
      y0 = y0 + (e[2] - e[3]);
    } else {
      y0 = std::min(y0, 0.0);
      y1 = y1 + (e[3] - e[2]);
    }
    DrawClippedFrame(x0, x1, y0, y1, &record->figureStyle.styles[kStyleWinbg], callbacks, user);
    int32_t index = 0;
    while (DrawSubplotItems(ctx, id, &index, false, callbacks, user)) {
    }
    // Looked up again after the drawing calls, so that the marks and the flag update below use the
    // current record.
    record = FindInstanceRecord(ctx, id);
    // Bit k of the selection stands for subplot k, so a selection of 5 marks subplots 0 and 2. The
    // limit of 32 keeps the shift inside the word.
    for (int32_t k = 0, n = ShownSubplotCount(record); k < n && k < 32; ++k)
      if ((static_cast<uint32_t>(record->selection) >> k) & 1) DrawSelectionMark(ctx, record, k, callbacks, user);
  }
  // Reached without callbacks too: the repaint request is then cleared although nothing was drawn.
  ctx->rectangleShown = 0;
  record->changeFlags &= ~kChangeRepaint;
}

bool DrawSubplotItems(FrameworkContext* ctx, int32_t id, int32_t* index, bool noDraw,
                      const DrawingCallbacks* callbacks, void* user) {
  if (callbacks == nullptr) return false;
  InstanceRecord* record = FindInstanceRecord(ctx, id);
  if (record == nullptr) return false;
  FigureParts f;
  if (!LocateFigure(ctx, id, &f)) return false;
  f.subplots = record->subplots;
  f.subplotCount = kInstanceSubplots;
  // The product is formed in 64 bits and clamped before narrowing, so large counts cannot
  // overflow; a negative row or column count gives no cells.
  const int64_t cells = int64_t{std::max(record->rows, 0)} * std::max(record->columns, 0);
  f.gridCells = static_cast<int32_t>(std::min<int64_t>(cells, kInstanceSubplots));
  f.figureStyle = &record->figureStyle;
  f.edit = {record->focusSubplot, record->focusObject, record->selectionStart,
            record->selectionEnd};
  // PaintFigureOn clears rectangleShown only after its loop over the parts, so a rectangle that
  // was up before the repaint is still reported here.
  f.drag.shown = ctx->rectangleShown != 0;
  f.drag.x1 = ctx->dragRectangle[0];
  f.drag.y1 = ctx->dragRectangle[1];
  f.drag.x2 = ctx->dragRectangle[2];
  f.drag.y2 = ctx->dragRectangle[3];
  f.drag.dragSubplot = ctx->dragSubplot;
  f.drag.mask = ctx->rectangleSelection;
  return DrawFigurePart(f, index, noDraw, callbacks, user);
}

// Unlike PaintFigureOn, this fills exactly the figure extents, draws no selection marks and leaves
// the repaint flag and rectangleShown as they are.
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

// Looks only in plot memory, so a list still being written into an open window is not searched.
// The index counts from the start of the list.
bool FindSubplotMarker(FrameworkContext* ctx, int32_t id, int32_t n, int32_t* index) {
  int32_t data = 0, count = 0;
  const double* pm = FrameworkPlotMemory(ctx);
  if (!FindPlotBlock(pm, id, &data, &count)) return false;
  return FindSubplotMarkerInList(PlotSlot(pm, data), count, n, index);
}

int TruncateDisplayListAtSubplot(FrameworkContext* ctx, int32_t id, int32_t n) {
  int32_t at = 0;
  // The marker's index serves as the new length: a marker at 120 keeps slots 0 to 119. The result
  // is 0 whether or not the part was found.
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
