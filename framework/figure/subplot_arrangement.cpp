/*
 * Turns pointer movement into a new arrangement of the selected subplots. In a free layout the
 * viewports themselves are moved or resized in snapped steps; in a grid the contents move between
 * cells, and between two crossings only a drawing offset follows the pointer. The context carries
 * the drag from call to call: dragRectangle holds the start point and then the last point,
 * rectangleSelection the mask of subplots, targetCell the cell reached so far.
 */
#include "framework/figure/subplot_arrangement.h"

#include <algorithm>
#include <cmath>

#include "figures/subplot_record.h"
#include "figures/subplot_scale.h"
#include "framework/events/mouse_events.h"
#include "framework/figure/layout_variables.h"
#include "framework/figure/redraw.h"
#include "framework/figure/subplot_layout.h"
#include "framework/instances/instance_records.h"
#include "framework/status.h"

namespace oxe {
namespace {

// Set by "noplotchoice": the figure's arrangement is not the user's to change.
constexpr int32_t kNoPlotChoice = 4;

// Rounds to the nearest multiple, halves upwards: 26 with unit 10 gives 30. A zero, negative, NaN
// or infinite unit switches snapping off.
double Snap(double v, double unit) {
  if (!(unit > 0) || !std::isfinite(unit)) return v;
  return std::floor(v / unit + 0.5) * unit;
}

bool Ascending(double y0, double y1) { return y0 <= y1; }

int FreeLayoutDrag(FrameworkContext** holder, int32_t id, double x, double y) {
  FrameworkContext* ctx = *holder;
  InstanceRecord* r = FindInstanceRecord(ctx, id);
  const int32_t grip = ctx->selectionState;
  const double unitX = ctx->drawing != nullptr ? ctx->drawing->LayoutUnit[0] : 0;
  const double unitY = ctx->drawing != nullptr ? ctx->drawing->LayoutUnit[1] : 0;
  double* last = ctx->dragRectangle + 2;
  const auto mask = static_cast<uint32_t>(ctx->rectangleSelection);
  for (int32_t k = 0, n = std::min(ShownSubplotCount(r), kInstanceSubplots); k < n; ++k) {
    if (((mask >> k) & 1) == 0) continue;
    SubplotRecord* s = &r->subplots[k];
    double v[4], mx = 0, my = 0;
    GetSubplotViewport(s, &v[0], &v[1], &v[2], &v[3]);
    GetSubplotMarginTotals(s, &mx, &my);
    const FreeLayoutStep step = StepFreeViewport(v, mx, my, grip, x - last[0], y - last[1], unitX, unitY);
    // The pointer is replaced by the point the step accepted, so the next subplot starts from the
    // same limited shift and small movements add up. With unit 10, a left edge at 20 and the last
    // x at 100, a move to 103 leaves both unchanged; a later 106 takes the edge to 30 and the last
    // x to 110.
    x = last[0] + step.dx;
    y = last[1] + step.dy;
    SetSubplotViewport(s, step.viewport[0], step.viewport[1], step.viewport[2], step.viewport[3]);
  }
  last[0] = x;
  last[1] = y;
  // A resize runs the draw handlers again for the new size; a plain move only needs repainting.
  if (grip > 0) return RedrawInstance(holder, id);
  r->changeFlags |= kChangeRepaint;
  return 0;
}

// Shrinks a shift so that every index of the mask stays in 0 .. count - 1
// along one direction (`of` gives an index's position along it).
template <typename Position>
int32_t KeepInside(int32_t shift, int32_t count, uint32_t mask, int32_t cells, Position of) {
  // Each selected index can only pull the shift towards 0. With 3 columns and columns 1 and 2
  // selected, a shift of 2 becomes 1 and then 0.
  for (int32_t k = 0; k < cells && k < 32; ++k) {
    if (((mask >> k) & 1) == 0) continue;
    const int32_t at = of(k);
    if (at + shift < 0) shift = -at;
    if (at + shift > count - 1) shift = count - 1 - at;
  }
  return shift;
}

// The shifts must have passed KeepInside, or bits would land in a wrong row or outside the mask.
// With 3 columns, bit 1 shifted by one column and one row becomes bit 5.
uint32_t ShiftMask(uint32_t mask, int32_t columns, int32_t cells, int32_t columnShift, int32_t rowShift) {
  uint32_t moved = 0;
  for (int32_t k = 0; k < cells && k < 32; ++k)
    if ((mask >> k) & 1) moved |= 1u << ((k / columns + rowShift) * columns + k % columns + columnShift);
  return moved;
}

// 1 when the pointer brought the dragged subplot into another cell and the
// contents moved; 0 when it stays; a status of the move or of the draw
// handlers.
int MoveToCell(FrameworkContext** holder, int32_t id, double x, double y, bool copy, bool* moved) {
  *moved = false;
  FrameworkContext* ctx = *holder;
  InstanceRecord* r = FindInstanceRecord(ctx, id);
  const int32_t drag = ctx->dragSubplot;
  const int32_t columns = std::max(r->columns, 1), rows = std::max(r->rows, 1);
  const int32_t cells = std::min(rows * columns, kInstanceSubplots);
  int32_t target = FindSubplotAtPoint(ctx, id, x, y, true);
  // A pointer outside the cells counts as the home cell, so the contents go back there.
  if (target < 0 || target >= cells) target = drag;
  // Until the subplot first leaves its cell, its own cell is the target.
  const int32_t current = ctx->targetCell >= 0 ? ctx->targetCell : drag;
  if (target == current) return 0;
  const auto mask = static_cast<uint32_t>(ctx->rectangleSelection);
  // Shifts count from the cell where the drag began, not from the last target, and so fit the
  // unchanged mask. With 3 columns, dragging 1 to 5 gives one column and one row.
  int32_t columnShift = target % columns - drag % columns, rowShift = target / columns - drag / columns;
  columnShift = KeepInside(columnShift, columns, mask, cells, [columns](int32_t k) { return k % columns; });
  rowShift = KeepInside(rowShift, rows, mask, cells, [columns](int32_t k) { return k / columns; });
  const int32_t next = drag + columnShift + rowShift * columns;
  if (next == current) return 0;
  r->selection = static_cast<int32_t>(ShiftMask(mask, columns, cells, columnShift, rowShift));
  for (;;) {
    const int status = MoveSelectedSubplots(*holder, id, static_cast<int32_t>(mask), columnShift, rowShift, copy);
    if (status == 0) break;
    if (!IsFrameworkMemoryStatus(status) || !GrowFrameworkMemory(holder, status)) return status;
  }
  r = FindInstanceRecord(*holder, id);
  // The old cell's corner is saved before ComputeSubplotViewports recalculates the rectangles; the
  // start point later moves by the difference.
  const double before[2] = {r->subplots[current].subplotRect[0], r->subplots[current].subplotRect[2]};
  ComputeSubplotViewports(r);
  const int status = RunDrawHandlers(holder, id);
  ctx = *holder;
  r = FindInstanceRecord(ctx, id);
  // The displaced drawing starts again from the new cell, the first
  // crossing too (the press's own cell counts as the old target).
  ctx->dragRectangle[0] += r->subplots[next].subplotRect[0] - before[0];
  ctx->dragRectangle[1] += r->subplots[next].subplotRect[2] - before[1];
  ctx->targetCell = next;
  ctx->offsetActive = 0;
  *moved = true;
  return status;
}

}  // namespace

// Grip 0 moves all four edges; 1 to 4 each move one x edge and one y edge. The returned dx and dy
// are the distances really applied after snapping and limiting.
FreeLayoutStep StepFreeViewport(const double viewport[4], double mx, double my, int32_t grip, double dx, double dy,
                                double unitX, double unitY) {
  const double x0 = viewport[0], x1 = viewport[1], y0 = viewport[2], y1 = viewport[3];
  const bool resize = grip != 0;
  FreeLayoutStep out{{x0, x1, y0, y1}, dx, dy};
  double* v = out.viewport;
  if (grip == 0 || grip == 1 || grip == 3) {
    v[0] = Snap(x0 + out.dx, unitX);
    if (resize) v[0] = std::min(v[0], x1 - mx);
    out.dx = v[0] - x0;
  }
  if (grip == 0 || grip == 2 || grip == 4) {
    if (resize) {
      // Snaps the width, not the edge, so a left edge off the raster is respected: 5 to 42 dragged
      // by 6 with unit 10 gives width 40 and a right edge of 45.
      v[1] = std::max(x0 + Snap(x1 - x0 + out.dx, unitX), x0 + mx);
      out.dx = v[1] - x1;
    } else {
      v[1] = x1 + out.dx;
    }
  }
  const bool ascending = Ascending(y0, y1);
  if (grip == 0 || grip == 1 || grip == 2) {
    v[2] = Snap(y0 + out.dy, unitY);
    if (resize) v[2] = ascending ? std::min(v[2], y1 - my) : std::max(v[2], y1 + my);
    out.dy = v[2] - y0;
  }
  if (grip == 0 || grip == 3 || grip == 4) {
    if (resize) {
      v[3] = y0 + Snap(y1 - y0 + out.dy, unitY);
      v[3] = ascending ? std::max(v[3], y0 + my) : std::min(v[3], y0 - my);
      out.dy = v[3] - y1;
    } else {
      // Uses the dy already snapped for the first edge, so a move keeps the height.
      v[3] = y1 + out.dy;
    }
  }
  return out;
}

int DragSelectedSubplots(FrameworkContext** holder, int32_t id, double x, double y, bool modifier) {
  FrameworkContext* ctx = *holder;
  InstanceRecord* r = FindInstanceRecord(ctx, id);
  if (r == nullptr) return kNonexistentInstance;
  if (r->userInterfaceOptions & kNoPlotChoice) return 0;
  double* last = ctx->dragRectangle + 2;
  if (x == last[0] && y == last[1]) return 0;
  ctx->offsetActive = 0;
  if (r->freeLayout) return FreeLayoutDrag(holder, id, x, y);
  bool moved = false;
  if (const int status = MoveToCell(holder, id, x, y, modifier, &moved)) return status;
  if (moved) return 0;
  ctx = *holder;
  ctx->dragRectangle[2] = x;
  ctx->dragRectangle[3] = y;
  // The offset counts from the start point: from (100, 50) to (130, 45) it is 30 and -5.
  if (x != ctx->dragRectangle[0] || y != ctx->dragRectangle[1]) {
    ctx->offsetActive = 1;
    ctx->offset[0] = x - ctx->dragRectangle[0];
    ctx->offset[1] = y - ctx->dragRectangle[1];
  }
  if ((r = FindInstanceRecord(ctx, id)) != nullptr) r->changeFlags |= kChangeRepaint;
  return 0;
}

}  // namespace oxe
