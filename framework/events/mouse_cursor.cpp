/*
 * Turns the mouse position, the interaction mode and the modifier key into a numeric cursor code,
 * and lists the rectangles of an instance together with the codes that hold inside them.
 * GetCursorAtPoint answers for one point, trying layout grips, then overview grips, then the
 * operation that ChooseMouseOperation picks. GetActiveArea answers without a point and is called
 * with rising n until it reports kIndexOutOfRange. Both translate operations other than 1 through
 * OperationCursor, while operation 1 depends on mouse handlers or on a pick.
 */
#include "framework/events/mouse_cursor.h"

#include <algorithm>
#include <cmath>

#include "engine/status.h"
#include "figures/subplot_camera.h"
#include "figures/subplot_record.h"
#include "figures/subplot_transforms.h"
#include "figures/subplot_zoom.h"
#include "framework/events/mouse_events.h"
#include "framework/figure/plot_choice.h"
#include "framework/figure/subplot_layout.h"
#include "framework/instances/app_records.h"
#include "framework/instances/instance_records.h"
#include "framework/status.h"
#include "render/hit_test.h"

namespace oxe {

namespace {

// Operations 2 and 3 zoom out with the modifier, 6 and 7 without it, so the two pairs are mirror
// images of each other.
bool ZoomOutForm(int32_t op, bool modifier) { return ((op == 2 || op == 3) && modifier) || ((op == 6 || op == 7) && !modifier); }

// The grip numbers combine as bits: 1 and 2 are the x ends, 4 and 8 the y ends, so 5 (1 with 4) is
// a corner and 15 the whole range. A combination without its own case, such as 7, gives 1.
int32_t OverviewGripCursor(int32_t g) {
  switch (g) {
    case 1: return 12;
    case 2: return 13;
    case 3: return 7;
    case 4: return 11;
    case 5: return 16;
    case 6: return 17;
    case 8: return 10;
    case 9: return 14;
    case 10: return 15;
    case 12: return 8;
    case 15: return 6;
    default: return g != 0 ? 1 : 0;
  }
}

// The codes of operations other than 1 (shared by points and areas).
int32_t OperationCursor(SubplotRecord* s, int32_t op, bool modifier, int32_t layoutGrip, bool askZoom) {
  switch (op) {
    case 2: case 6:
      // With askZoom false the limits are not consulted, so the code tells which zoom the mode
      // offers, not whether it can be carried out now.
      if ((s->scaleFlags & ScalePixel) || (askZoom && !EnsureNonEmptyLimits(s, !ZoomOutForm(op, modifier)))) return 0;
      return ZoomOutForm(op, modifier) ? 3 : 2;
    case 3: case 7:
      if ((s->scaleFlags & (ScaleEqual | ScalePixel)) || (askZoom && !CanZoom(s, !ZoomOutForm(op, modifier)))) return 0;
      return ZoomOutForm(op, modifier) ? 5 : 4;
    case 4: case 8:
      if (!s->scaleValid) return 0;
      if (IsSubplot3D(s)) return modifier ? kCursorRoll : kCursorOrbit;
      return (op == 4 && modifier) || (op == 8 && !modifier) ? 7 : 6;
    case 5:
      // Grips 1 to 4 map to codes 14 to 17, the codes the overview corners use too; without a grip
      // the answer is 9.
      return layoutGrip >= 1 && layoutGrip <= 4 ? 13 + layoutGrip : 9;
    case kMouseOrbit: return modifier ? kCursorOrbitWithModifier : kCursorOrbit;
    case kMouseCameraPan: return kCursorCameraPan;
    case kMouseRoll: return kCursorRoll;
    case kMouseDollySideways: return kCursorDollySideways;
    case kMouseDollyForward: return kCursorDollyForward;
    case kMouseLegend: return 1;
    default: return 0;
  }
}

}  // namespace

int32_t GetCursorAtPoint(FrameworkContext* ctx, int32_t id, double x, double y, bool modifier) {
  InstanceRecord* r = FindInstanceRecord(ctx, id);
  if (r == nullptr) return 0;
  const int32_t mode = ctx->interactionMode;
  const bool script = IsScriptInstance(ctx, id);
  int32_t i = -1, layoutGrip = 0;
  // A layout grip also determines the subplot, so the search by point runs only when no grip was
  // found.
  if (mode == 5 && r->freeLayout) FindLayoutGrip(ctx, id, x, y, &i, &layoutGrip);
  if (i < 0) i = FindSubplotAtPoint(ctx, id, x, y, mode == 5);
  // The record is looked up again after calls that receive the context, here and below, instead of
  // relying on the earlier pointer.
  r = FindInstanceRecord(ctx, id);
  if (i < 0) return 0;
  const bool interactive = r->subplots[i].plot >= 0 && PlotHasMouseHandlers(ctx, id, r->subplots[i].plot);
  if (!interactive && !script && mode != 5) return 0;
  int32_t grip = 0;
  // True with grip 0 means that the overview claims the point without offering a grip. Only mode 1
  // on a plot with handlers then goes on to the ordinary operation.
  if (FindOverviewGrip(ctx, &r->subplots[i], x, y, &grip)) {
    if (grip != 0) return OverviewGripCursor(grip);
    if (!(mode == 1 && interactive)) return 0;
  }
  const int32_t op = ChooseMouseOperation(ctx, modifier, id, i, x, y);
  r = FindInstanceRecord(ctx, id);
  if (op != 1) return OperationCursor(&r->subplots[i], op, modifier, layoutGrip, true);
  // The pick fills a copy, so asking for a cursor does not use the context's current event as its
  // output.
  EventRecord probe = ctx->event;
  if (script) {
    if (!PickObjectAtPoint(ctx, id, i, x, y, ContextPickDistance(ctx), modifier, false, &probe)) return kCursorNoPickYet;
    if (probe.flags & kPickLegend) return 6;
    return probe.id >= 0 ? 1 : 0;
  }
  const int32_t* handlers = r->subplots[i].mouseHandlers;
  // The references the last press or hover filled; a plot whose handlers
  // were never loaded asks its records.
  const bool any = handlers[0] != kNoHandler || handlers[1] != kNoHandler || handlers[2] != kNoHandler ||
                   handlers[3] != kNoHandler || interactive;
  if (!any) return 0;
  // Without a valid scale the objects have to be picked. A miss answers at once, with 6 or 0
  // depending on the y axis state; a hit sets cursorFlag, which makes the last line return 1 and
  // stays set after this call.
  if (!r->subplots[i].scaleValid) {
    if (!PickObjectAtPoint(ctx, id, i, x, y, ContextPickDistance(ctx), modifier, false, &probe)) return kCursorNoPickYet;
    r = FindInstanceRecord(ctx, id);
    if (probe.id < 0) return r->subplots[i].axisState[AxisY] != 0 ? 6 : 0;
    ctx->cursorFlag = 1;
  }
  return ctx->cursorFlag != 0 || (ctx->cursorSubplot >= 0 && ctx->cursorSubplot != i) ? 1 : 0;
}

// Computes the overview's ends in window coordinates and, inside them, the limits between its edge
// bands and its middle. On false no output is written.
bool GetOverviewGripBands(FrameworkContext* ctx, const SubplotRecord* s, double* X0, double* X1, double* Y1,
                          double* Y0, double* ix0, double* ix1, double* iy0, double* iy1, double* distance) {
  if (!s->overviewShown || ctx->interactionMode == 5) return false;
  const double d = ContextPickDistance(ctx);
  double X[2] = {0, 0}, Y[2] = {0, 0};
  const double dx[2] = {s->overview[0], s->overview[1]}, dy[2] = {s->overview[2], s->overview[3]};
  DataToWindow(s, dx, dy, nullptr, 2, X, Y, nullptr);
  *X0 = X[0];
  *X1 = X[1];
  *Y0 = Y[0];
  *Y1 = Y[1];
  // Narrow ranges give a quarter to each band so that a middle remains: from 100 to 112 with d = 5
  // the limits are 103 and 109, where a fixed distance would make them cross. From 100 to 200 they
  // are 105 and 195. At a width of exactly 4d both formulas agree.
  if (4 * d >= X[1] - X[0]) {
    *ix0 = (X[1] + 3 * X[0]) / 4;
    *ix1 = (3 * X[1] + X[0]) / 4;
  } else {
    *ix0 = X[0] + d;
    *ix1 = X[1] - d;
  }
  if (std::fabs(Y[1] - Y[0]) <= 4 * d) {
    *iy1 = (3 * Y[1] + Y[0]) / 4;
    *iy0 = (3 * Y[0] + Y[1]) / 4;
  } else {
    // Window y may run either way, so the sign moves both limits inwards: Y0 = 200, Y1 = 100 and d
    // = 5 give 195 and 105.
    const double towards = Y[0] > Y[1] ? 1 : -1;
    *iy1 = Y[1] + towards * d;
    *iy0 = Y[0] - towards * d;
  }
  *distance = d;
  return true;
}

// Numbers the areas from 0 across all shown subplots, the last subplot first. A subplot with an
// overview in both directions takes nine numbers, so if it comes first the next subplot's areas
// start at 9.
int GetActiveArea(FrameworkContext* ctx, int32_t id, int32_t n, int32_t* code, int32_t* codeWithModifier,
                  double* x0, double* x1, double* y0, double* y1) {
  InstanceRecord* r = FindInstanceRecord(ctx, id);
  if (r == nullptr) return kNonexistentInstance;
  int32_t seen = 0;
  for (int32_t i = std::min(ShownSubplotCount(r), kInstanceSubplots) - 1; i >= 0; --i) {
    r = FindInstanceRecord(ctx, id);
    SubplotRecord* s = &r->subplots[i];
    double X0, X1, Y0, Y1, ix0, ix1, iyA, iyB, d;
    if (GetOverviewGripBands(ctx, s, &X0, &X1, &Y1, &Y0, &ix0, &ix1, &iyB, &iyA, &d)) {
      // iyB lies near Y1, iyA near Y0.
      const bool xRange = s->overview[0] != s->overview[1], yRange = s->overview[2] != s->overview[3];
      const double yl = std::min(Y0, Y1), yh = std::max(Y0, Y1);
      const double iyl = yl == Y1 ? iyB : iyA, iyh = yh == Y1 ? iyB : iyA;
      // Codes 10 and 11 follow the data ends Y1 and Y0, not the window sides, and therefore swap
      // when y runs the other way. The corner codes 14 and 15 go with Y1 and 16 and 17 with Y0 in
      // the same manner.
      const int32_t top = yh == Y1 ? 10 : 11, bottom = yh == Y1 ? 11 : 10;
      struct Area {
        double a, b, c, e;
        int32_t code;
      };
      Area areas[9];
      int32_t count = 0;
      if (xRange && yRange) {
        const int32_t cornerHigh0 = yh == Y1 ? 14 : 16, cornerHigh1 = yh == Y1 ? 15 : 17;
        const int32_t cornerLow0 = yh == Y1 ? 16 : 14, cornerLow1 = yh == Y1 ? 17 : 15;
        const Area all[9] = {{ix0, ix1, iyl, iyh, 6},           {X0 - d, ix0, iyl, iyh, 12},
                             {ix1, X1 + d, iyl, iyh, 12},       {ix0, ix1, iyh, yh + d, top},
                             {ix0, ix1, yl - d, iyl, bottom},   {X0 - d, ix0, iyh, yh + d, cornerHigh0},
                             {ix1, X1 + d, iyh, yh + d, cornerHigh1}, {X0 - d, ix0, yl - d, iyl, cornerLow0},
                             {ix1, X1 + d, yl - d, iyl, cornerLow1}};
        std::copy(all, all + 9, areas);
        count = 9;
      } else if (xRange) {
        // With only an x range the areas span the plot area's full height.
        const double* p = s->plotArea;
        const double pl = std::min(p[2], p[3]), ph = std::max(p[2], p[3]);
        areas[0] = {ix0, ix1, pl, ph, 7};
        areas[1] = {X0 - d, ix0, pl, ph, 12};
        areas[2] = {ix1, X1 + d, pl, ph, 12};
        count = 3;
      } else {
        const double* p = s->plotArea;
        areas[0] = {p[0], p[1], iyl, iyh, 8};
        areas[1] = {p[0], p[1], iyh, yh + d, top};
        areas[2] = {p[0], p[1], yl - d, iyl, bottom};
        count = 3;
      }
      if (n < seen + count) {
        const Area& a = areas[n - seen];
        *code = *codeWithModifier = a.code;
        *x0 = a.a;
        *x1 = a.b;
        *y0 = a.c;
        *y1 = a.e;
        return 0;
      }
      seen += count;
      // The overview's areas stand in for the plot area, which gets no number of its own here.
      continue;
    }
    int32_t codes[2] = {0, 0};
    for (int m = 0; m < 2; ++m) {
      // The point lies far beyond window coordinates, so the operation is chosen for the subplot
      // as a whole and not for something under the mouse. The two passes ask without and with the
      // modifier.
      const int32_t op = ChooseMouseOperation(ctx, m != 0, id, i, 1e30, 1e30);
      r = FindInstanceRecord(ctx, id);
      s = &r->subplots[i];
      codes[m] = op == 1 ? (s->plot >= 0 && PlotHasMouseHandlers(ctx, id, s->plot) ? 1 : 0)
                         : OperationCursor(s, op, m != 0, 0, false);
      if (op == 16) codes[m] = 0;
    }
    // A subplot without a cursor in either state uses up no number, so the numbering has no gaps.
    if (codes[0] == 0 && codes[1] == 0) continue;
    if (n == seen) {
      *code = codes[0];
      *codeWithModifier = codes[1];
      *x0 = s->plotArea[0];
      *x1 = s->plotArea[1];
      *y0 = std::min(s->plotArea[2], s->plotArea[3]);
      *y1 = std::max(s->plotArea[2], s->plotArea[3]);
      return 0;
    }
    ++seen;
  }
  return kIndexOutOfRange;
}

}  // namespace oxe
