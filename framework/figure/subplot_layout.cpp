#include "framework/figure/subplot_layout.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "figures/drawing_callbacks.h"
#include "figures/subplot_record.h"
#include "figures/subplot_scale.h"
#include "framework/figure/layout_variables.h"
#include "framework/figure/redraw.h"
#include "framework/instances/app_records.h"
#include "framework/instances/instance_lifecycle.h"
#include "framework/instances/instance_records.h"
#include "framework/status.h"
#include "framework/variables/variable_store.h"

namespace oxe {

namespace {

constexpr int32_t kLayoutUndoAction = 1;

// Spring slots of one direction, near gap first.
struct SpringSlots {
  int nearGap, extent, farGap;
};
constexpr SpringSlots kXSprings{0, 1, 2};
constexpr SpringSlots kYDownSprings{3, 4, 5};
constexpr SpringSlots kYUpSprings{5, 4, 3};

// A stiffness as the spring rule reads it: a value from outside [0, 1]
// (only a restored image holds one) is brought to the nearest end, and a
// NaN keeps its segment as a stiffness of 1 would.
double Stiffness(double p) {
  if (std::isnan(p)) return 1;
  return std::clamp(p, 0.0, 1.0);
}

// How far the near and far edges of a subplot move, away from the figure's
// near edge, when the figure's size S changes by D. The subplot's edges lie
// at distances a and b from the figure's near edge.
void SpringShares(double a, double b, double size, const double* springs, const SpringSlots& slots,
                  double* u, double* v) {
  const double pn = Stiffness(springs[slots.nearGap]);
  const double pm = Stiffness(springs[slots.extent]);
  const double pf = Stiffness(springs[slots.farGap]);
  const double lengths[3] = {std::max(a, 0.0), std::max(b - a, 0.0), std::max(size - b, 0.0)};
  const double p[3] = {pn, pm, pf};
  if (pn == 0 && pf == 0) {
    // Both gaps give way without resistance, which the end rules below would
    // split as "near gap takes all" and "far gap takes all" at once, turning
    // the subplot inside out. The soft segments share the change instead by
    // their lengths (what equal small stiffnesses tend to).
    double soft[3];
    for (int k = 0; k < 3; ++k) soft[k] = p[k] == 0 ? lengths[k] : 0;
    const double total = soft[0] + soft[1] + soft[2];
    *u = total > 0 ? soft[0] / total : 0;
    *v = total > 0 ? (soft[0] + soft[1]) / total : 0;
    return;
  }
  if (pn == 0 || pm == 0 || pf == 0) {
    // A segment of stiffness 0 takes the whole change, the others none.
    *u = pn == 0 ? 1 : 0;
    *v = pf == 0 ? 0 : 1;
    return;
  }
  double weight[3];
  for (int k = 0; k < 3; ++k) weight[k] = (1 - p[k]) / p[k] * lengths[k];
  const double sum = weight[0] + weight[1] + weight[2];
  if (!(sum > 0) || !std::isfinite(sum)) {
    // Nothing gives way (every segment stiff or of no length): neither edge
    // moves, rather than dividing by zero.
    *u = *v = 0;
    return;
  }
  *u = weight[0] / sum;
  *v = (weight[0] + weight[1]) / sum;
}

// One direction of a subplot in free layout. `nearEdge`/`direction` place
// the figure's near edge and which way distances grow; the subplot's edges
// `*first` and `*second` are measured from there, moved by the spring rule
// for a figure of `size` changed by `change`, and placed again from
// `newNear` in `newDirection`.
struct Axis {
  double nearEdge, direction, size, change, newNear, newDirection;
};
void MoveEdges(const Axis& axis, const double* springs, const SpringSlots& slots, double* nearSide,
               double* farSide) {
  const double a = (*nearSide - axis.nearEdge) * axis.direction;
  const double b = (*farSide - axis.nearEdge) * axis.direction;
  double u = 0, v = 0;
  SpringShares(a, b, axis.size, springs, slots, &u, &v);
  const double na = a + u * axis.change, nb = b + v * axis.change;
  if (std::isfinite(na) && std::isfinite(nb)) {
    *nearSide = axis.newNear + axis.newDirection * na;
    *farSide = axis.newNear + axis.newDirection * nb;
  }
}

double DirectionOf(double from, double to) { return to >= from ? 1 : -1; }

// Moves every shown subplot's free-layout rectangle. The old extents give
// where distances are measured from, the new ones where they are placed;
// sizes are those of the old extents unless `laidOutFor` names them.
void FollowSprings(const FrameworkContext* ctx, InstanceRecord* record, const double* newExtents,
                   const double* laidOutFor) {
  const double* old = record->figureExtents;
  const bool yUp = ctx->drawing != nullptr && ctx->drawing->YAxisUp;
  // y distances run from the title side, or from the label side when the
  // device's y axis points up.
  const double oldYNear = yUp ? old[3] : old[2], oldYFar = yUp ? old[2] : old[3];
  const double newYNear = yUp ? newExtents[3] : newExtents[2];
  const double newYFar = yUp ? newExtents[2] : newExtents[3];
  const double oldWidth = std::fabs(old[1] - old[0]), oldHeight = std::fabs(old[3] - old[2]);
  const double width = laidOutFor ? laidOutFor[0] : oldWidth;
  const double height = laidOutFor ? laidOutFor[1] : oldHeight;
  const Axis x{old[0], DirectionOf(old[0], old[1]), width,
               std::fabs(newExtents[1] - newExtents[0]) - width, newExtents[0],
               DirectionOf(newExtents[0], newExtents[1])};
  const Axis y{oldYNear, DirectionOf(oldYNear, oldYFar), height,
               std::fabs(newExtents[3] - newExtents[2]) - height, newYNear,
               DirectionOf(newYNear, newYFar)};
  const SpringSlots& ySlots = yUp ? kYUpSprings : kYDownSprings;
  for (int32_t k = 0, n = ShownSubplotCount(record); k < n; ++k) {
    double* rect = record->subplots[k].subplotRect;
    const double* springs = record->layoutSprings[k];
    MoveEdges(x, springs, kXSprings, &rect[0], &rect[1]);
    if (yUp)
      MoveEdges(y, springs, ySlots, &rect[3], &rect[2]);
    else
      MoveEdges(y, springs, ySlots, &rect[2], &rect[3]);
  }
}

void CopySubplot(InstanceRecord* record, int32_t to, int32_t from) {
  if (to != from)
    std::memcpy(static_cast<void*>(&record->subplots[to]), &record->subplots[from], sizeof(SubplotRecord));
}

bool AllSpringsEqual(const InstanceRecord* record, const double* springs, bool firstFour) {
  for (int32_t k = 0, n = ShownSubplotCount(record); k < n; ++k) {
    const double* s = record->layoutSprings[k];
    if (firstFour) {
      // Anchored: the left gap, width, top gap and height keep their length.
      if (s[0] != springs[0] || s[1] != springs[1] || s[3] != springs[3] || s[4] != springs[4])
        return false;
    } else {
      for (int j = 0; j < 6; ++j)
        if (s[j] != springs[j]) return false;
    }
  }
  return true;
}

}  // namespace

// --- Helpers -------------------------------------------------------------------------

int32_t ShownSubplotCount(const InstanceRecord* record) {
  const int64_t n = int64_t{record->rows} * record->columns;
  // A count read back from outside never addresses past the records.
  return static_cast<int32_t>(std::clamp<int64_t>(n, 0, kInstanceSubplots));
}

bool IsSubplotSelected(const InstanceRecord* record, int32_t index) {
  if (record->rows == 1 && record->columns == 1) return index == 0;
  if (index < 0 || index >= ShownSubplotCount(record)) return false;
  return (static_cast<uint32_t>(record->selection) >> index) & 1;
}

void EmptySubplot(SubplotRecord* s) {
  InitSubplot(s);
  s->syncGroup = 0;
  s->syncMode = 1;
  s->plot = -3;
  s->drawHandler = -2;
  for (int32_t& handler : s->mouseHandlers) handler = -2;
}

void ClampSubplotGrid(int32_t* rows, int32_t* columns) {
  // At least one subplot: a grid without cells has nothing to draw into.
  *rows = std::max(*rows, 1);
  *columns = std::max(*columns, 1);
  while (int64_t{*rows} * *columns > kInstanceSubplots) {
    if (*columns > *rows)
      --*columns;
    else
      --*rows;
  }
}

// --- Layout -----------------------------------------------------------------------------

void ComputeSubplotViewports(InstanceRecord* record) {
  const int32_t n = ShownSubplotCount(record);
  if (record->freeLayout) {
    for (int32_t k = 0; k < n; ++k) {
      SubplotRecord* s = &record->subplots[k];
      const double r[4] = {s->subplotRect[0], s->subplotRect[1], s->subplotRect[2], s->subplotRect[3]};
      SetSubplotViewport(s, r[0], r[1], r[2], r[3]);
    }
    return;
  }
  if (record->rows < 1 || record->columns < 1) return;
  const double* e = record->figureExtents;
  const double w = (e[1] - e[0]) / record->columns;
  const double h = std::fabs(e[2] - e[3]) / record->rows;
  // Row 0 lies at the y0 edge whichever way y runs.
  const double down = e[2] <= e[3] ? 1 : -1;
  for (int32_t k = 0; k < n; ++k) {
    const int32_t j = k / record->columns, c = k % record->columns;
    const double x0 = e[0] + c * w;
    const double y0 = e[2] + down * j * h;
    SetSubplotViewport(&record->subplots[k], x0, x0 + w, y0, y0 + down * h);
  }
}

void SetSubplotGrid(FrameworkContext* ctx, int32_t id, int32_t rows, int32_t columns) {
  InstanceRecord* record = FindInstanceRecord(ctx, id);
  if (record == nullptr) return;
  if (!record->freeLayout && rows == record->rows && columns == record->columns) return;
  ClampSubplotGrid(&rows, &columns);
  const int32_t oldRows = record->rows, oldColumns = record->columns;
  const int32_t oldCount = ShownSubplotCount(record);
  const uint32_t selection = static_cast<uint32_t>(record->selection);
  uint32_t shownSelection = 0;
  for (int32_t k = 0; k < oldCount; ++k) shownSelection |= selection & (1u << k);
  const bool smaller = rows < oldRows || columns < oldColumns;
  if (record->freeLayout || (shownSelection != 0 && smaller)) {
    int32_t next = 0;
    for (int32_t k = 0; k < oldCount; ++k) {
      const bool keep = shownSelection != 0 ? ((shownSelection >> k) & 1) != 0 : true;
      if (keep) CopySubplot(record, next++, k);
    }
    for (int32_t k = next; k < kInstanceSubplots; ++k) EmptySubplot(&record->subplots[k]);
    record->freeLayout = 0;
  } else {
    const int32_t count = rows * columns;
    // Records move to higher indices when the rows grow longer: walk
    // backwards then, so that none is overwritten before it has moved.
    const bool backwards = columns > oldColumns;
    for (int32_t step = 0; step < count; ++step) {
      const int32_t k = backwards ? count - 1 - step : step;
      const int32_t j = k / columns, c = k % columns;
      if (j < oldRows && c < oldColumns && j * oldColumns + c < kInstanceSubplots)
        CopySubplot(record, k, j * oldColumns + c);
      else
        EmptySubplot(&record->subplots[k]);
    }
  }
  record->rows = rows;
  record->columns = columns;
  for (int32_t k = rows * columns; k < kInstanceSubplots; ++k) EmptySubplot(&record->subplots[k]);
  ctx->commandSubplot = 0;
  record->selection = 0;
  ComputeSubplotViewports(record);
  record->changeFlags |= kChangeRedraw;
}

int ChangeLayout(FrameworkContext** holder, int32_t id, int32_t rows, int32_t columns) {
  FrameworkContext* ctx = *holder;
  if (FindInstanceRecord(ctx, id) == nullptr) return kNonexistentInstance;
  if (const int status = PushSnapshot(FrameworkVariableStore(ctx), id, kLayoutUndoAction)) return status;
  SetSubplotGrid(ctx, id, rows, columns);
  return RedrawInstance(holder, id);
}

void SetSingleColumnFreeLayout(FrameworkContext* ctx, int32_t id) {
  InstanceRecord* record = FindInstanceRecord(ctx, id);
  if (record == nullptr) return;
  record->rows = ShownSubplotCount(record);
  record->columns = 1;
  record->freeLayout = 1;
}

void SetFreeLayout(FrameworkContext* ctx, int32_t id, bool anchored) {
  InstanceRecord* record = FindInstanceRecord(ctx, id);
  if (record == nullptr) return;
  PushSnapshot(FrameworkVariableStore(ctx), id, kLayoutUndoAction);
  SetSingleColumnFreeLayout(ctx, id);
  const double* springs = anchored ? kAnchoredSprings : kProportionalSprings;
  for (int32_t k = 0, n = ShownSubplotCount(record); k < n; ++k)
    std::memcpy(record->layoutSprings[k], springs, sizeof kAnchoredSprings);
  SaveFigureLayoutVariables(ctx, id);
  record = FindInstanceRecord(ctx, id);
  if (record != nullptr) record->changeFlags |= kChangeRedraw;
}

bool GetFreeLayoutState(FrameworkContext* ctx, int32_t id, bool* anchored, bool* proportional) {
  *anchored = *proportional = false;
  const InstanceRecord* record = FindInstanceRecord(ctx, id);
  if (record == nullptr || !record->freeLayout) return false;
  *anchored = AllSpringsEqual(record, kAnchoredSprings, true);
  *proportional = AllSpringsEqual(record, kProportionalSprings, false);
  return true;
}

void GetSubplotGrid(FrameworkContext* ctx, int32_t id, int32_t* rows, int32_t* columns) {
  const InstanceRecord* record = FindInstanceRecord(ctx, id);
  *rows = record ? record->rows : 0;
  *columns = record ? record->columns : 0;
}

// --- Sizes ----------------------------------------------------------------------------

void ResizeInstanceView(FrameworkContext** holder, int32_t id, double x0, double x1, double y0,
                        double y1) {
  FrameworkContext* ctx = *holder;
  InstanceRecord* record = FindInstanceRecord(ctx, id);
  if (record == nullptr) return;
  const double extents[4] = {x0, x1, y0, y1};
  if (record->freeLayout) FollowSprings(ctx, record, extents, nullptr);
  std::memcpy(record->figureExtents, extents, sizeof extents);
  ComputeSubplotViewports(record);
  if (!record->started) return;
  // What the handlers report is theirs to show; the new size stands.
  RunHandlersOfKind(holder, id, kRecordResize, "resize");
}

void ResizeFreeLayout(FrameworkContext* ctx, int32_t id, double width, double height) {
  InstanceRecord* record = FindInstanceRecord(ctx, id);
  if (record == nullptr) return;
  const double* e = record->figureExtents;
  if (record->freeLayout &&
      (std::fabs(e[1] - e[0]) != width || std::fabs(e[3] - e[2]) != height)) {
    const double laidOutFor[2] = {width, height};
    const double extents[4] = {e[0], e[1], e[2], e[3]};
    FollowSprings(ctx, record, extents, laidOutFor);
    ComputeSubplotViewports(record);
  }
  record->requestedWindowSize[0] = width;
  record->requestedWindowSize[1] = height;
}

bool GetRequestedWindowSize(FrameworkContext* ctx, int32_t id, double* width, double* height) {
  const InstanceRecord* record = FindInstanceRecord(ctx, id);
  if (record != nullptr && record->requestedWindowSize[0] > 0 && record->requestedWindowSize[1] > 0) {
    *width = record->requestedWindowSize[0];
    *height = record->requestedWindowSize[1];
    return true;
  }
  *width = *height = 1;
  return false;
}

int GetFigureExtents(FrameworkContext* ctx, int32_t id, double* x0, double* x1, double* y0,
                     double* y1) {
  const InstanceRecord* record = FindInstanceRecord(ctx, id);
  if (record == nullptr) return kNonexistentInstance;
  const double* e = record->figureExtents;
  *x0 = e[0];
  *x1 = e[1];
  *y0 = e[2];
  *y1 = e[3];
  return 0;
}

void GetLayoutBounds(FrameworkContext* ctx, int32_t id, double* x0, double* x1, double* y0,
                     double* y1) {
  const InstanceRecord* record = FindInstanceRecord(ctx, id);
  if (record == nullptr) return;
  const int32_t n = ShownSubplotCount(record);
  if (n == 0) return;
  const double* first = record->subplots[0].subplotRect;
  double lowX = first[0], highX = first[0], lowY = first[2], highY = first[2];
  for (int32_t k = 0; k < n; ++k) {
    const double* r = record->subplots[k].subplotRect;
    lowX = std::min({lowX, r[0], r[1]});
    highX = std::max({highX, r[0], r[1]});
    lowY = std::min({lowY, r[2], r[3]});
    highY = std::max({highY, r[2], r[3]});
  }
  const bool xReversed = first[0] > first[1], yReversed = first[2] > first[3];
  *x0 = xReversed ? highX : lowX;
  *x1 = xReversed ? lowX : highX;
  *y0 = yReversed ? highY : lowY;
  *y1 = yReversed ? lowY : highY;
}

void SetAllSubplotMargins(FrameworkContext* ctx, int32_t id, double left, double right,
                          double titleSide, double labelSide) {
  InstanceRecord* record = FindInstanceRecord(ctx, id);
  if (record == nullptr) return;
  for (int32_t k = 0, n = ShownSubplotCount(record); k < n; ++k)
    SetSubplotMargins(&record->subplots[k], left, right, titleSide, labelSide);
  ComputeSubplotViewports(record);
}

void InvalidateSubplots(FrameworkContext* ctx, int32_t id) {
  InstanceRecord* record = FindInstanceRecord(ctx, id);
  if (record == nullptr) return;
  for (int32_t k = 0, n = ShownSubplotCount(record); k < n; ++k) RequestSubplotMetrics(&record->subplots[k]);
}

void ClearSubplotPlots(FrameworkContext* ctx, int32_t id) {
  InstanceRecord* record = FindInstanceRecord(ctx, id);
  if (record == nullptr) return;
  for (SubplotRecord& s : record->subplots) {
    s.plot = -3;
    s.drawHandler = -2;
    ResetSubplotScale(&s, true);
  }
}

}  // namespace oxe
