/*
 * Turns a host's press, drag, release, hover, wheel and zoom events on a figure into picks,
 * handler runs, zooms, pans, camera moves and undo snapshots. A gesture lives in the context:
 * MouseDown stores the operation in mouseAction, the subplot in dragSubplot and the starting
 * values in dragRectangle; MouseDrag switches on that operation and updates them, and MouseUp
 * finishes it. A negative dragSubplot means that no gesture is running. Functions given a
 * FrameworkContext** can put another context behind it, so the code reads *holder and looks the
 * instance record up again after such calls instead of keeping old pointers.
 */
#include "framework/events/mouse_events.h"

#include <algorithm>
#include <iterator>
#include <cmath>
#include <cstring>

#include "engine/status.h"
#include "figures/scale_overview.h"
#include "figures/subplot_camera.h"
#include "figures/subplot_record.h"
#include "figures/subplot_transforms.h"
#include "figures/subplot_zoom.h"
#include "framework/events/idle_handler.h"
#include "framework/events/text_field_editing.h"
#include "framework/figure/figure_painting.h"
#include "framework/figure/layout_variables.h"
#include "framework/figure/plot_choice.h"
#include "framework/figure/redraw.h"
#include "framework/figure/subplot_arrangement.h"
#include "framework/figure/subplot_layout.h"
#include "framework/host_interface.h"
#include "framework/instances/app_records.h"
#include "framework/instances/handler_runner.h"
#include "framework/instances/instance_records.h"
#include "framework/status.h"
#include "framework/variables/standard_variable_builtins.h"
#include "framework/variables/undo_redo.h"
#include "framework/variables/variable_store.h"
#include "render/figure_driver.h"
#include "render/hit_test.h"

namespace oxe {

namespace {

// One timer slot serves drags, hover and ZoomAtPoint through TooSoon, so an accepted event of one
// kind also delays the others.
constexpr int kMouseTimer = 2;
// Undo actions of the gestures.
constexpr int32_t kSelectAction = 1, kObjectAction = 9, kZoomAction = 10, kPanAction = 11,
                  kCameraAction = 12, kZoomAtPointAction = 13;

// Copies the event into the form the hit test works on. FromPick must mirror this list: a field
// added to one side alone would be lost or left stale on the round trip.
PickEvent ToPick(const EventRecord& e) {
  PickEvent p;
  p.subplot = e.subplot;
  p.downX = e.down[0];
  p.downY = e.down[1];
  p.x = e.x;
  p.y = e.y;
  p.x0 = e.x0;
  p.y0 = e.y0;
  p.z0 = e.z0;
  p.pointerX = e.windowPoint[0];
  p.pointerY = e.windowPoint[1];
  p.x1 = e.x1;
  p.y1 = e.y1;
  p.z1 = e.z1;
  p.dx = e.dx;
  p.dy = e.dy;
  p.q[0] = e.q[0];
  p.q[1] = e.q[1];
  p.id = e.id;
  p.nb = e.nb;
  p.ix = e.ix;
  p.alternateScale = e.alternateAxis;
  std::copy(std::begin(e.controlBox), std::end(e.controlBox), p.controlBox);
  p.flags = e.flags;
  return p;
}

// Writes back the fields ToPick copied, so what the hit test changed reaches the event, whether
// that is the live one or a caller's probe copy.
void FromPick(const PickEvent& p, EventRecord* e) {
  e->subplot = p.subplot;
  e->down[0] = p.downX;
  e->down[1] = p.downY;
  e->x = p.x;
  e->y = p.y;
  e->x0 = p.x0;
  e->y0 = p.y0;
  e->z0 = p.z0;
  e->windowPoint[0] = p.pointerX;
  e->windowPoint[1] = p.pointerY;
  e->x1 = p.x1;
  e->y1 = p.y1;
  e->z1 = p.z1;
  e->dx = p.dx;
  e->dy = p.dy;
  e->q[0] = p.q[0];
  e->q[1] = p.q[1];
  e->id = p.id;
  e->nb = p.nb;
  e->ix = p.ix;
  e->alternateAxis = p.alternateScale;
  std::copy(std::begin(p.controlBox), std::end(p.controlBox), e->controlBox);
  e->flags = p.flags;
}

// Guards the indexing of the record's subplots array; it also turns away -1, the value used for no
// subplot.
bool ValidSubplot(int32_t subplot) { return subplot >= 0 && subplot < kInstanceSubplots; }

// The subplot's part of the list, the scratch memory taken first.
bool LocatePart(FrameworkContext* ctx, int32_t id, int32_t subplot, PickList* part, bool* listFound) {
  *listFound = LocateFigureList(ctx, id, &part->list, &part->count, &part->scratch, &part->scratchSize);
  // A size without a buffer means nothing, so it is zeroed and later code sees no scratch memory
  // at all.
  if (part->scratch == nullptr) part->scratchSize = 0;
  return *listFound && FindSubplotMarkerInList(part->list, part->count, subplot, &part->marker);
}

// Takes the holder, not a context, so the lookup goes through whichever context stands behind it
// now.
InstanceRecord* Record(FrameworkContext** holder, int32_t id) { return FindInstanceRecord(*holder, id); }

// Half-open test that accepts the ends in either order, since an axis may run either way. With a =
// 100 and b = 20 the value 20 is inside and 100 is outside; with equal ends nothing is inside.
bool Holds(double v, double a, double b) { return (v >= a && v < b) || (v < a && v >= b); }

// A negative plot number means the subplot shows no plot, so it is tested before the handlers are
// asked for.
bool Interactive(FrameworkContext* ctx, int32_t id, const SubplotRecord& s) {
  return s.plot >= 0 && PlotHasMouseHandlers(ctx, id, s.plot);
}

// Takes back the snapshot of a gesture that failed or changed nothing, so that it leaves no undo
// step.
void Drop(FrameworkContext** holder, int32_t id) { DropSnapshot(FrameworkVariableStore(*holder), id); }

// Adds bits and keeps those already set; an instance that no longer exists is passed over
// silently.
void ChangeFlag(FrameworkContext* ctx, int32_t id, int32_t bits) {
  if (InstanceRecord* r = FindInstanceRecord(ctx, id)) r->changeFlags |= bits;
}

// The subplot's handler of kind 31 to 40 as the last press filled it.
int32_t HandlerOf(FrameworkContext* ctx, int32_t id, int32_t subplot, int32_t kind) {
  const InstanceRecord* r = FindInstanceRecord(ctx, id);
  if (r == nullptr || !ValidSubplot(subplot)) return kNoHandler;
  // kRecordMouseDown is the first of the kinds and so has index 0. The kind itself is not checked,
  // so callers must pass one from the range.
  return r->subplots[subplot].mouseHandlers[kind - kRecordMouseDown];
}
// Answers from the references LoadHandlers stored last, so the result belongs to the object they
// were loaded for, not to whatever is under the pointer now.
bool HasHandler(FrameworkContext* ctx, int32_t id, int32_t subplot, int32_t kind) {
  return HandlerOf(ctx, id, subplot, kind) != kNoHandler;
}

// Fills the subplot's handler references for the object; the figure
// handler's highlight setting to *highlight (may be null).
int LoadHandlers(FrameworkContext* ctx, int32_t id, int32_t subplot, int32_t objectId, bool* highlight) {
  InstanceRecord* r = FindInstanceRecord(ctx, id);
  if (r == nullptr || !ValidSubplot(subplot)) return kNonexistentInstance;
  PlotHandlers handlers;
  const int status = GetPlotHandlers(ctx, id, r->subplots[subplot].plot, objectId, &handlers);
  // GetPlotHandlers works on the same context, so the record is looked up afresh before anything
  // is written into it.
  r = FindInstanceRecord(ctx, id);
  // The references are stored whatever the status was; a caller that depends on them tests the
  // result, as the drag into another subplot does.
  std::copy(std::begin(handlers.mouse), std::end(handlers.mouse), r->subplots[subplot].mouseHandlers);
  if (highlight != nullptr) *highlight = handlers.figHandler;
  return status;
}

// Indexed by kind minus kRecordMouseDown, so the order must follow that of the handler kinds.
const char* const kHandlerNames[] = {"mousedown", "mousedrag", "mousedragcont", "mouseup", "mousedoubleclick",
                                     "mouseover", "mouseout", "mousescroll", "dragin", "dragout"};

int RunMouseHandler(FrameworkContext** holder, int32_t id, int32_t subplot, int32_t kind, bool firstCall,
                    bool rememberSubplot = false) {
  // The handler reference is not tested here, so callers ask HasHandler first. firstCall is handed
  // on as previousRow; rememberSubplot is set by the hover alone.
  HandlerRun run;
  run.instance = id;
  run.handler = HandlerOf(*holder, id, subplot, kind);
  run.previousRow = firstCall;
  run.subplot = subplot;
  run.eventKind = kind;
  run.rememberSubplot = rememberSubplot;
  run.name = kHandlerNames[kind - kRecordMouseDown];
  return RunHandler(holder, run);
}

// The drag handlers of a move: "mousedrag" (and "mousedragcont" after a
// cancel), else "mousedragcont"; a failure drops the press's snapshot.
int RunDragHandlers(FrameworkContext** holder, int32_t id, int32_t subplot) {
  int status = 0;
  // Asked before a handler runs, so the choice does not depend on what that run does to the stored
  // references.
  const bool cont = HasHandler(*holder, id, subplot, kRecordMouseDragCont);
  if (HasHandler(*holder, id, subplot, kRecordMouseDrag)) {
    status = RunMouseHandler(holder, id, subplot, kRecordMouseDrag, true);
    // After a quiet stop the second handler's status replaces the first one's, so a cancel in
    // "mousedrag" does not end the drag if "mousedragcont" succeeds. Other failures skip the
    // second handler.
    if (status == kQuietStop && cont) status = RunMouseHandler(holder, id, subplot, kRecordMouseDragCont, false);
  } else if (cont) {
    status = RunMouseHandler(holder, id, subplot, kRecordMouseDragCont, false);
  }
  if (status != 0) Drop(holder, id);
  return status;
}

// Leaves mouseAction alone on purpose: MouseUp calls this first and reads the operation
// afterwards.
void EndDrag(FrameworkContext* ctx) {
  ctx->dragSubplot = -1;
  ctx->actionSubplot = -1;
}

// The host's callback is optional. An empty text is passed on too; MouseHover sends one when no
// message was shown.
void ShowHint(FrameworkContext* ctx, int32_t id, const char* text) {
  if (ctx->message != nullptr) ctx->message(ctx, id, text, ctx->messageUser);
}

// The modifier reverses the sense: 2 and 3 zoom in without it, 6 and 7 with it. Operation 6
// without the modifier therefore zooms out, and an operation that is no zoom gives false.
bool ZoomInSense(int32_t operation, bool modifier) {
  return ((operation == 2 || operation == 3) && !modifier) || ((operation == 6 || operation == 7) && modifier);
}

// The rate limit shared by drags and hover: true when the move is too soon.
bool TooSoon(FrameworkContext* ctx) {
  // Without a clock there is nothing to measure, so every move is let through.
  if (ctx->clock == nullptr) return false;
  if (ReadFrameworkTimer(ctx, kMouseTimer, false) < ctx->mouseIntervalInForce) return true;
  ReadFrameworkTimer(ctx, kMouseTimer, true);
  // Reached by accepted events alone. A different value in mouseIntervalInForce thus lasts until
  // the next accepted event, and then the configured interval applies again.
  ctx->mouseIntervalInForce = ctx->mouseInterval;
  return false;
}

// Gives an idle handler that is due its turn before the event. Not being due is no error and
// becomes 0, so callers can stop on any nonzero result.
int IdleDue(FrameworkContext** holder, int32_t id) {
  const int status = RunIdleHandler(holder, id, true);
  return status == kIdleNotDue ? 0 : status;
}

// Needs both indices; MouseDown ends the focus by setting both to -1.
bool TextFieldFocused(const InstanceRecord* r) { return r->focusSubplot >= 0 && r->focusObject >= 0; }

}  // namespace

// --- Accessors -------------------------------------------------------------------------

bool InstanceExists(FrameworkContext* ctx, int32_t id) {
  int32_t header = 0;
  return FindInstanceHeaderRecord(ctx, id, &header) == 0;
}

bool HasFigureRecords(FrameworkContext* ctx, int32_t id) {
  int32_t position = -1;
  // A result of 0 is not enough: the position must also have moved on from its starting value of
  // -1.
  if (NextAppRecordOfKind(ctx, id, &position, kRecordFigure) == 0 && position >= 0) return true;
  return IsScriptInstance(ctx, id);
}

// Folds modes with the same basic behaviour, 9 and 10 into 2 and 11 to 15 into 4, so the rest of
// the code tests fewer values. Mode 12 is stored, and read back by GetInteractionMode, as 4.
void SetInteractionMode(FrameworkContext* ctx, int32_t mode) {
  if (mode == 9 || mode == 10) mode = 2;
  if (mode >= 11 && mode <= 15) mode = 4;
  ctx->interactionMode = mode;
}
int32_t GetInteractionMode(const FrameworkContext* ctx) { return ctx->interactionMode; }

// Gives 20 while there is no drawing to take the distance from.
double ContextPickDistance(const FrameworkContext* ctx) {
  return ctx->drawing != nullptr ? ctx->drawing->PickDistance : 20.0;
}

// Searches from the last shown subplot down, so where areas overlap the higher index wins. With
// viewport set it tests the whole subplot rectangle, as select mode needs, else just the plot
// area. Returns -1 for no hit and for an unknown instance.
int32_t FindSubplotAtPoint(FrameworkContext* ctx, int32_t id, double x, double y, bool viewport) {
  const InstanceRecord* r = FindInstanceRecord(ctx, id);
  if (r == nullptr) return -1;
  for (int32_t k = std::min(ShownSubplotCount(r), kInstanceSubplots) - 1; k >= 0; --k) {
    const double* b = viewport ? r->subplots[k].subplotRect : r->subplots[k].plotArea;
    if (Holds(x, b[0], b[1]) && Holds(y, b[2], b[3])) return k;
  }
  return -1;
}

// --- Pick and track ----------------------------------------------------------------------

bool PickObjectAtPoint(FrameworkContext* ctx, int32_t id, int32_t subplot, double x, double y, double distance,
                       bool modifier, bool apply, EventRecord* event) {
  // Picks on a copy of *event and writes the result back. With apply false it is a probe that the
  // caller can run on a copied event; with apply true the press may also change the subplot. True
  // means that the subplot's part of the list was found and PickInList reported a hit.
  InstanceRecord* r = FindInstanceRecord(ctx, id);
  if (r == nullptr || !ValidSubplot(subplot)) return false;
  PickList part;
  bool listFound = false;
  const bool found = LocatePart(ctx, id, subplot, &part, &listFound);
  r = FindInstanceRecord(ctx, id);
  PickEvent pick = ToPick(*event);
  PickEffects effects;
  PickList empty;
  // Without a marker an empty list is still run through the pick, so the event is brought up to
  // date as for a miss instead of keeping an older object.
  const bool drawn = PickInList(found ? part : empty, &r->subplots[subplot], subplot, x, y, distance, modifier,
                                apply && found, &pick, &effects);
  FromPick(pick, event);
  if (!found) return false;
  // MouseUp makes the opposite change, from 1 back to 2.
  if (effects.releaseIdle && r->idleState == 2) r->idleState = 1;
  if (effects.changed) r->changeFlags |= kChangeRepaint;
  // From here on TextFieldFocused holds, so MouseDrag and MouseUp return early, and the next
  // MouseDown commits the text.
  if (effects.focusText) {
    r->focusSubplot = subplot;
    r->focusObject = effects.focusObject;
    r->selectionStart = 0;
    r->selectionEnd = 32000;
  }
  return drawn;
}

// Carries the object of the last pick along to (x, y) by updating *event in place. An unknown
// instance or subplot leaves the event untouched; without a figure list just the modifier bit is
// refreshed; without the subplot's marker an empty list is tracked. *out starts as false on each
// of these paths.
void TrackDraggedObject(FrameworkContext* ctx, int32_t id, int32_t subplot, double x, double y, bool modifier,
                        EventRecord* event, bool* out) {
  if (out != nullptr) *out = false;
  InstanceRecord* r = FindInstanceRecord(ctx, id);
  if (r == nullptr || !ValidSubplot(subplot)) return;
  PickList part;
  bool listFound = false;
  const bool found = LocatePart(ctx, id, subplot, &part, &listFound);
  if (!listFound) {
    // The bit follows the modifier key. It is cleared first so that a key released meanwhile does
    // not linger.
    event->flags = (event->flags & ~0x400) | (modifier ? 0x400 : 0);
    return;
  }
  r = FindInstanceRecord(ctx, id);
  PickEvent pick = ToPick(*event);
  bool changed = false;
  PickList empty;
  TrackInList(found ? part : empty, &r->subplots[subplot], x, y, modifier, &pick, out, &changed);
  FromPick(pick, event);
  if (changed) r->changeFlags |= kChangeRepaint;
}

// Must come after a pick, because FromPick overwrites dx, dy and flags. The added bit marks the
// two fields as a delta; a legend drag reads the same fields as offsets from the pointer.
void SetEventDelta(double dx, double dy, EventRecord* event) {
  event->dx = dx;
  event->dy = dy;
  event->flags |= 0x4000;
}

// --- Operation choice and grips ---------------------------------------------------------

int32_t ChooseMouseOperation(FrameworkContext* ctx, bool modifier, int32_t id, int32_t subplot, double x,
                             double y) {
  const InstanceRecord* r = FindInstanceRecord(ctx, id);
  const int32_t mode = ctx->interactionMode;
  if (r == nullptr || !ValidSubplot(subplot)) return mode;
  // Without a valid scale there is nothing to zoom or pan, so modes other than select fall back to
  // manipulating objects.
  if (!r->subplots[subplot].scaleValid) return mode == 5 ? 5 : 1;
  if (mode != 5) {
    // Picks into a copy with apply false, so asking for the operation disturbs neither the current
    // event nor the subplot.
    EventRecord probe = ctx->event;
    PickObjectAtPoint(ctx, id, subplot, x, y, ContextPickDistance(ctx), modifier, false, &probe);
    // The legend comes before the mode's own operation, so it can be dragged in zoom and pan modes
    // too. Select mode skips this test, since there the whole subplot is moved.
    if (probe.flags & kPickLegend) return kMouseLegend;
    r = FindInstanceRecord(ctx, id);
  }
  const SubplotRecord& s = r->subplots[subplot];
  if (!IsSubplot3D(&s)) return mode;
  // In 3D an x-only zoom has no counterpart, so it becomes a forward dolly. That needs
  // perspective, because without it distance does not change the size seen; the mode is then kept.
  if (mode == 3 || mode == 7) return IsPerspective(&s) ? kMouseDollyForward : mode;
  // Panning becomes an orbit, or a sideways dolly with the modifier.
  if (mode == 4 || mode == 8) return modifier ? kMouseDollySideways : kMouseOrbit;
  return mode;
}

// Returns true whenever an overview rectangle is in play, even if the point misses it; the caller
// must look at *grip, where 0 means a miss. In the grip, 1 and 2 are the x edges and 4 and 8 the y
// edges. An edge pair together means inside that range, so 5 is a corner and 15 the whole
// rectangle.
bool FindOverviewGrip(FrameworkContext* ctx, const SubplotRecord* s, double x, double y, int32_t* grip) {
  if (!s->overviewShown || ctx->interactionMode == 5) return false;
  const double d = ContextPickDistance(ctx);
  double X[2] = {0, 0}, Y[2] = {0, 0};
  const double dx[2] = {s->overview[0], s->overview[1]}, dy[2] = {s->overview[2], s->overview[3]};
  DataToWindow(s, dx, dy, nullptr, 2, X, Y, nullptr);
  const auto part = [d](double v, double a, double b, int32_t nearA, int32_t nearB, int32_t inside) {
    int32_t g = std::fabs(v - a) < d ? nearA : std::fabs(v - b) < d ? nearB : 0;
    const bool between = (v >= a && v <= b) || (v >= b && v <= a);
    // The middle half counts as inside even if an edge is within reach, so a small rectangle can
    // still be moved. With edges at 100 and 120 and d = 20, the point 110 is near the first edge
    // but lies between 105 and 115, so it moves the rectangle; 103 takes the edge.
    const double m0 = (b + 3 * a) / 4, m1 = (a + 3 * b) / 4;
    const bool middle = (v >= m0 && v <= m1) || (v >= m1 && v <= m0);
    if (between && (g == 0 || middle)) g = inside;
    return g;
  };
  int32_t gx = part(x, X[0], X[1], 1, 2, 3), gy = part(y, Y[0], Y[1], 4, 8, 12);
  const bool xRange = dx[0] != dx[1], yRange = dy[0] != dy[1];
  // A direction whose two data values are equal has no extent to drag and drops out, leaving the
  // other one to decide alone.
  if (!xRange) gx = 0;
  if (!yRange) gy = 0;
  // With two ranges the point must hit in both directions; being level with an edge but far to the
  // side is a miss.
  if (xRange && yRange && (gx == 0 || gy == 0)) gx = gy = 0;
  // Beside an edge but away from the corners just that edge moves: 3 with 4 becomes 4, and 1 with
  // 12 becomes 1. Inside both ranges 3 and 12 stay together as 15.
  if (gx == 3 && (gy == 4 || gy == 8)) gx = 0;
  if (gy == 12 && (gx == 1 || gx == 2)) gy = 0;
  if (grip != nullptr) *grip = gx | gy;
  return true;
}

// Finds a corner of a selected subplot within 3 units of the point, in select mode only. The
// highest index comes first, and on false the outputs are left as they were.
bool FindLayoutGrip(FrameworkContext* ctx, int32_t id, double x, double y, int32_t* subplot, int32_t* grip) {
  const InstanceRecord* r = FindInstanceRecord(ctx, id);
  if (r == nullptr || ctx->interactionMode != 5) return false;
  // The selection is a signed 32-bit mask; stopping at 31 subplots keeps the shifts off its sign
  // bit.
  for (int32_t k = std::min(ShownSubplotCount(r), 31) - 1; k >= 0; --k) {
    if (((static_cast<uint32_t>(r->selection) >> k) & 1) == 0) continue;
    const double* v = r->subplots[k].subplotRect;
    // Indexed by the x end and then the y end: second x with first y is 2, first x with second y
    // is 3.
    const int32_t grips[2][2] = {{1, 3}, {2, 4}};
    for (int i = 0; i < 2; ++i)
      for (int j = 0; j < 2; ++j)
        if (std::fabs(x - v[i]) <= 3 && std::fabs(y - v[2 + j]) <= 3) {
          *subplot = k;
          *grip = grips[i][j];
          return true;
        }
  }
  return false;
}

// A plain press on a subplot that is already selected keeps the whole selection, so several can be
// dragged together. With subplots 1 and 2 selected, a press on 1 changes nothing, a press on 0
// selects 0 alone, and a toggle of 1 leaves just 2.
void ToggleSubplotSelection(FrameworkContext* ctx, int32_t id, int32_t subplot, bool toggle) {
  InstanceRecord* r = FindInstanceRecord(ctx, id);
  if (r == nullptr || subplot < 0 || subplot >= std::min(ShownSubplotCount(r), 31)) return;
  const int32_t bit = int32_t{1} << subplot;
  if (toggle)
    r->selection ^= bit;
  else if ((r->selection & bit) == 0)
    r->selection = bit;
}

// Copies this subplot's scale to the other shown subplots with the same group and the same mode.
// It must run after the change to the scale, and does nothing for an unlinked subplot.
void SyncLinkedSubplots(FrameworkContext* ctx, int32_t id, int32_t subplot) {
  const InstanceRecord* r = FindInstanceRecord(ctx, id);
  if (r == nullptr || !ValidSubplot(subplot)) return;
  const int32_t mode = r->subplots[subplot].syncMode, group = r->subplots[subplot].syncGroup;
  if (mode == kSyncNone) return;
  for (int32_t k = 0, n = std::min(ShownSubplotCount(r), kInstanceSubplots); k < n; ++k) {
    // CopySubplotScale gets the context, so the record is looked up again on each turn.
    r = FindInstanceRecord(ctx, id);
    if (k != subplot && r->subplots[k].syncGroup == group && r->subplots[k].syncMode == mode)
      CopySubplotScale(ctx, id, subplot, k, mode);
  }
}

// --- Press -------------------------------------------------------------------------------

namespace {

// The operation-1 part of a press.
int PressManipulate(FrameworkContext** holder, int32_t id, int32_t i, double x, double y, bool modifier) {
  FrameworkContext* ctx = *holder;
  const bool script = IsScriptInstance(ctx, id);
  // Here apply is true: the press itself may change the object and give a text field the focus,
  // unlike the probes made while hovering or choosing the operation.
  PickObjectAtPoint(ctx, id, i, x, y, ContextPickDistance(ctx), modifier, true, &ctx->event);
  if (script) TrackDraggedObject(ctx, id, i, x, y, modifier, &ctx->event, nullptr);
  InstanceRecord* r = Record(holder, id);
  // No scale and no object under the pointer leaves one use for the press: scrolling the contents,
  // handled in the else branch.
  if (r->subplots[i].scaleValid || ctx->event.id >= 0) {
    if (ctx->event.flags & kPickLegend) {
      // A legend drag runs no handlers at the press. The layout variables are saved before the
      // snapshot is pushed, so that it includes the legend's present place.
      SaveFigureLayoutVariables(ctx, id);
      const int status = PushSnapshotGrowing(holder, id, kObjectAction);
      (*holder)->offsetActive = 0;
      if (status != 0) EndDrag(*holder);
      return status;
    }
    LoadHandlers(ctx, id, i, ctx->event.id, nullptr);
    r = Record(holder, id);
    // A press that put the focus in a text field runs no handlers now; it just asks for a repaint.
    if (!TextFieldFocused(r)) {
      // The flag stays set while the button is down; MouseUp clears it, and so does the failure
      // path below.
      SetAxisStateFlag(&r->subplots[i], true);
      int status = 0;
      if (HasHandler(*holder, id, i, kRecordMouseDown)) {
        status = RunMouseHandler(holder, id, i, kRecordMouseDown, false);
        // Redraws before the drag handlers are considered, so the tracking below works on a figure
        // that shows what "mousedown" changed.
        if (status == 0) status = RedrawInstance(holder, id);
      }
      if (status == 0) {
        const bool drag = HasHandler(*holder, id, i, kRecordMouseDrag) ||
                          HasHandler(*holder, id, i, kRecordMouseDragCont);
        if (!drag) {
          if (HasHandler(*holder, id, i, kRecordMouseUp)) {
            status = PushSnapshotGrowing(holder, id, kObjectAction);
            // Even without drag handlers the event is tracked once, so "mouseup" gets values for a
            // click that involves no movement.
            TrackDraggedObject(*holder, id, i, x, y, modifier, &(*holder)->event, nullptr);
          } else if (!script) {
            // Nothing would react to a drag or a release, so the gesture ends at once through the
            // failure path below.
            status = kNoDragFollows;
          }
        } else {
          status = PushSnapshotGrowing(holder, id, kObjectAction);
          if (status == 0) {
            TrackDraggedObject(*holder, id, i, x, y, modifier, &(*holder)->event, nullptr);
            // The drag handlers run once at the press, so a click alone already has an effect. A
            // consumed control skips them, and MouseUp runs "mousedrag" for it instead.
            if (((*holder)->event.flags & kPickControlConsumed) == 0) status = RunDragHandlers(holder, id, i);
            // Redraws even after a failed handler, but the handler's status takes precedence over
            // that of the redraw.
            const int redraw = RedrawInstance(holder, id);
            if (status == 0) status = redraw;
          }
        }
      }
      if (status != 0) {
        // The handlers may have removed the instance, so the lookup is tested before the flag is
        // cleared.
        if ((r = Record(holder, id)) != nullptr) SetAxisStateFlag(&r->subplots[i], false);
        EndDrag(*holder);
        (*holder)->mouseAction = 0;
        return status;
      }
    }
  } else {
    const SubplotRecord& s = r->subplots[i];
    if (s.axisState[AxisY] == 0) {
      EndDrag(ctx);
      return 0;
    }
    // Stores the press point shifted by the present scroll, so DragManipulate gets the new offset
    // by one subtraction. With y rising, a press at 100 and an offset of 30 store 130; dragging to
    // 90 then gives 40.
    ctx->event.down[1] = s.plotArea[3] > s.plotArea[2] ? y + s.yOffset : y - s.yOffset;
  }
  ChangeFlag(*holder, id, kChangeRepaint);
  return 0;
}

}  // namespace

// The order matters: commit an edited text, end the hover, find the subplot, choose the operation,
// then push its snapshot and store the starting values. A nonzero result means that no drag is to
// follow, because of a failure or because the press is already complete.
int MouseDown(FrameworkContext** holder, int32_t id, double x, double y, bool modifier) {
  InstanceRecord* r = Record(holder, id);
  if (r == nullptr) return kNonexistentInstance;
  if (!HasFigureRecords(*holder, id)) return kNoDragFollows;
  // A press elsewhere commits the edited text and ends the focus.
  if (TextFieldFocused(r)) {
    const int committed = CommitTextField(holder, id, true);
    // The commit may have changed the records. The focus is ended even if the commit failed, or
    // the next press would try the same commit again.
    if ((r = Record(holder, id)) == nullptr) return kNonexistentInstance;
    r->focusSubplot = r->focusObject = -1;
    if (committed != 0) return committed;
  }
  const int32_t mode = (*holder)->interactionMode;
  if (mode != 1) MouseLeave(holder, id, true, nullptr);
  FrameworkContext* ctx = *holder;
  EndDrag(ctx);
  ctx->selectionState = 0;
  int32_t i = -1;
  if (mode == 5) {
    int32_t grip = 0;
    // Corners are tried first because they reach 3 units beyond the subplot's rectangle, where the
    // plain search would miss.
    if (FindLayoutGrip(ctx, id, x, y, &i, &grip)) ctx->selectionState = grip;
    else i = FindSubplotAtPoint(ctx, id, x, y, true);
  } else {
    i = FindSubplotAtPoint(ctx, id, x, y, false);
  }
  r = Record(holder, id);
  if (i < 0) {
    // In select mode a press on empty space clears the selection.
    if (mode == 5) {
      r->selection = 0;
      r->changeFlags |= kChangeRepaint;
    }
    return kNoDragFollows;
  }
  // A plot without mouse handlers takes no zoom or pan either; script instances and select mode
  // are exempt.
  if (!Interactive(ctx, id, r->subplots[i]) && !IsScriptInstance(ctx, id) && mode != 5) return kNoDragFollows;
  ctx->dragSubplot = ctx->actionSubplot = i;
  int32_t op = ChooseMouseOperation(ctx, modifier, id, i, x, y);
  // The legend is dragged as part of operation 1; PressManipulate's own pick sets the legend flag
  // again.
  if (op == kMouseLegend) op = kMouseManipulate;
  ctx->mouseAction = op;
  r = Record(holder, id);
  if (r->selection != 0) {
    if (op != 1 && op != 5) {
      // For x-only operations the scales are compared with xOnly set. Panning follows the rule
      // MouseDrag uses: 4 with the modifier and 8 without it.
      const bool xOnly = op == 3 || (op == 8 && !modifier) || (op == 4 && modifier);
      int32_t mask = 0, members = 0;
      for (int32_t k = 0, n = std::min(ShownSubplotCount(r), 31); k < n; ++k)
        if (((static_cast<uint32_t>(r->selection) >> k) & 1) && SubplotScalesMatch(&r->subplots[k], &r->subplots[i], xOnly)) {
          mask |= int32_t{1} << k;
          ++members;
        }
      // The selected subplots with a matching scale take part in the zoom or pan together. If 0, 2
      // and 3 are selected, the press is on 2 and 3 has another scale, the mask holds 0 and 2. A
      // single match gives 0. The visible selection is cleared meanwhile, and MouseUp restores it
      // from this mask.
      ctx->rectangleSelection = members >= 2 ? mask : 0;
      r->selection = 0;
      r->changeFlags |= kChangeRepaint;
    } else if (op == 1) {
      r->selection = 0;
      r->changeFlags |= kChangeRepaint;
    }
  } else {
    ctx->rectangleSelection = 0;
  }
  // Flags left by an earlier pick must not pass for this press's; MouseDrag relies on them to
  // recognise an overview drag.
  ctx->event.flags = 0;
  // Holds a copy of the context pointer, so it may be used only before a call that can replace the
  // context.
  const auto fail = [ctx]() {
    EndDrag(ctx);
    ctx->mouseAction = 0;
    return kNoDragFollows;
  };
  int32_t grip = 0;
  if (FindOverviewGrip(ctx, &r->subplots[i], x, y, &grip)) {
    if (grip != 0) {
      ctx->event.flags = kPickOverview;
      // ix carries the grip from here to MouseDrag, which hands it to DragOverviewRect.
      ctx->event.ix = grip;
      ctx->event.down[0] = ctx->dragRectangle[0] = x;
      ctx->event.down[1] = ctx->dragRectangle[1] = y;
      SaveFigureLayoutVariables(ctx, id);
      const int status = PushSnapshotGrowing(holder, id, kObjectAction);
      (*holder)->offsetActive = 0;
      (*holder)->mouseAction = kMouseOverview;
      if (status != 0) EndDrag(*holder);
      return status;
    }
    // With an overview rectangle shown, a press beside it goes on just for handlers; direct zooms
    // and pans are refused.
    if (op != 1 || !PlotHasMouseHandlers(ctx, id, r->subplots[i].plot)) return fail();
  }
  SubplotRecord* s = &r->subplots[i];
  int status = 0;
  switch (op) {
    case 1:
      return PressManipulate(holder, id, i, x, y, modifier);
    case 2: case 6: case 3: case 7: {
      const bool xOnly = op == 3 || op == 7;
      const bool zoomIn = ZoomInSense(op, modifier);
      // An x-only zoom would break an equal or a pixel scale, a full zoom just a pixel scale. The
      // limits are tested before the snapshot is pushed, so a refused zoom leaves no undo step.
      if ((s->scaleFlags & (xOnly ? ScaleEqual | ScalePixel : ScalePixel)) != 0 ||
          !(xOnly ? CanZoom(s, zoomIn) : EnsureNonEmptyLimits(s, zoomIn)))
        return fail();
      status = PushSnapshotGrowing(holder, id, kZoomAction);
      ctx = *holder;
      // Both corners start at the press point. MouseUp gets no coordinates, so it zooms with what
      // is stored here and updated by the drags.
      ctx->dragRectangle[0] = ctx->dragRectangle[2] = x;
      ctx->dragRectangle[1] = ctx->dragRectangle[3] = y;
      ctx->rectangleShown = 0;
      break;
    }
    case 4: case 8:
      // This one snapshot covers the whole pan, since the drag steps push none.
      status = PushSnapshotGrowing(holder, id, kPanAction);
      (*holder)->dragRectangle[0] = x;
      (*holder)->dragRectangle[1] = y;
      break;
    case 5: {
      ToggleSubplotSelection(ctx, id, i, modifier);
      r = Record(holder, id);
      // Remembers the selection as it stands after this press. targetCell at -1 means no new cell,
      // which MouseUp tests to decide whether to keep the undo step.
      ctx->rectangleSelection = r->selection;
      ctx->offsetActive = 0;
      ctx->targetCell = -1;
      ctx->dragRectangle[0] = ctx->dragRectangle[2] = x;
      ctx->dragRectangle[1] = ctx->dragRectangle[3] = y;
      SaveFigureLayoutVariables(ctx, id);
      status = PushSnapshotGrowing(holder, id, kSelectAction);
      if (status == 0) {
        r = Record(holder, id);
        if (r->freeLayout) {
          // Bringing subplots to the front renumbers them, so the pressed one is followed through
          // tracked, and the selection mask is read again.
          int32_t tracked = i;
          BringSelectionToFront(*holder, id, &tracked);
          (*holder)->dragSubplot = (*holder)->actionSubplot = tracked;
          (*holder)->rectangleSelection = Record(holder, id)->selection;
          // Saved a second time, because the order has changed since the save before the snapshot.
          SaveFigureLayoutVariables(*holder, id);
          status = RedrawInstance(holder, id);
        } else {
          r->changeFlags |= kChangeRepaint;
        }
      }
      // With the modifier the press has done its work by changing the selection, and a script
      // instance does not follow with a drag.
      if (status == 0 && (modifier || IsScriptInstance(*holder, id))) status = kNoDragFollows;
      break;
    }
    case kMouseDollyForward: {
      status = PushSnapshotGrowing(holder, id, kCameraAction);
      s = &Record(holder, id)->subplots[i];
      const double* p = s->plotArea;
      (*holder)->dragRectangle[0] = GetCameraDistance(s);
      (*holder)->dragRectangle[1] = std::hypot(x - (p[0] + p[1]) / 2, y - (p[2] + p[3]) / 2);
      break;
    }
    case kMouseOrbit: case kMouseCameraPan: case kMouseRoll: case kMouseDollySideways:
      status = PushSnapshotGrowing(holder, id, kCameraAction);
      (*holder)->dragRectangle[0] = x;
      (*holder)->dragRectangle[1] = y;
      break;
    default:
      return fail();
  }
  if (status != 0) {
    EndDrag(*holder);
    (*holder)->mouseAction = 0;
  }
  return status;
}

// --- Drag -----------------------------------------------------------------------------------

namespace {

// Applies one step of camera movement from the stored point to (x, y). The step is relative, so
// the caller must set the stored point to (x, y) afterwards, or the next step would repeat this
// one.
void CameraDrag(FrameworkContext* ctx, SubplotRecord* s, int32_t op, double x, double y, bool modifier) {
  const double* press = ctx->dragRectangle;
  double a = (x - press[0]) * M_PI / 2, b = (y - press[1]) * M_PI / 2;
  // The sign of labelLineHeight tells which way y runs, so an upward movement has the same effect
  // in both orientations.
  if (s->labelLineHeight >= 0) b = -b;
  ScaleByWindowHalfSize(s, &a, &b);
  const double* p = s->plotArea;
  const double cx = (p[0] + p[1]) / 2, cy = (p[2] + p[3]) / 2;
  switch (op) {
    case kMouseOrbit: OrbitCamera(s, -a, b); break;
    // Dividing by viewFactor makes the step smaller for the same pointer movement as the factor
    // grows.
    case kMouseCameraPan: PanCamera(s, 0.06 * a / s->viewFactor, -0.06 * b / s->viewFactor); break;
    // Turns by the change of the pointer's angle about the centre of the plot area; a quarter
    // circle of the pointer gives a quarter turn.
    case kMouseRoll: RollCamera(s, std::atan2(y - cy, x - cx) - std::atan2(press[1] - cy, press[0] - cx)); break;
    case kMouseDollySideways:
      // Uses the plain pointer movement, not the scaled a and b of the other cases.
      DollyCameraByDrag(s, press[0] - x, s->labelLineHeight >= 0 ? y - press[1] : press[1] - y, 0, false);
      break;
    default: break;
  }
  (void)modifier;
}

// Operation 1 during a drag.
int DragManipulate(FrameworkContext** holder, int32_t id, int32_t d, double x, double y, bool modifier) {
  // Takes one of four ways: scrolling contents without a scale, moving the legend, following a
  // script's control, or running the plot's drag handlers. The first two just change the record
  // and ask for a repaint.
  FrameworkContext* ctx = *holder;
  InstanceRecord* r = Record(holder, id);
  SubplotRecord* s = &r->subplots[d];
  EventRecord& e = ctx->event;
  if (!s->scaleValid && s->axisState[AxisY] != 0 && e.id < 0) {
    double offset = s->plotArea[3] > s->plotArea[2] ? e.down[1] - y : y - e.down[1];
    offset = std::min(std::max(offset, 0.0), s->currentMax[AxisY]);
    // Catches a NaN, which min and max let through in this argument order, and the negative result
    // of a negative currentMax.
    if (!(offset >= 0)) offset = 0;
    s->yOffset = offset;
    r->changeFlags |= kChangeRepaint;
    return 0;
  }
  if (e.flags & kPickLegend) {
    // Keeps the distance between the pointer and the legend's origin. Pressed at 310 with the
    // origin at 300, a pointer at 330 puts it at 320.
    const double lx = x + e.x0 - e.down[0], ly = y + e.y0 - e.down[1];
    if (lx != s->legendX || ly != s->legendY) r->changeFlags |= kChangeRepaint;
    s->legendX = lx;
    s->legendY = ly;
    const double cx = x + e.dx, cy = y + e.dy;
    const double* p = s->plotArea;
    // Keeps the quarter of the plot area the legend is in: 0x400000 for the half with smaller x,
    // 0x800000 for the half next to plotArea[3], whichever way y runs. MouseUp discards the exact
    // position, so these bits are what remains of the move.
    uint32_t bits = 0;
    if (cx < (p[0] + p[1]) / 2) bits |= 0x400000;
    if (((p[2] + p[3]) / 2 > cy) != (p[3] > p[2])) bits |= 0x800000;
    if ((s->optionWord & 0xC00000u) != bits) {
      s->optionWord = (s->optionWord & ~0xC00000u) | bits;
      r->changeFlags |= kChangeRepaint;
    }
    return 0;
  }
  int status = 0;
  if (IsScriptInstance(ctx, id)) {
    TrackDraggedObject(ctx, id, d, x, y, modifier, &ctx->event, nullptr);
    Record(holder, id)->scriptEventSeen = 1;
    status = RedrawInstance(holder, id);
    // The redraw may have replaced the list the event was picked from, so the object is picked and
    // tracked again at the same point.
    PickObjectAtPoint(*holder, id, d, x, y, ContextPickDistance(*holder), modifier, false, &(*holder)->event);
    TrackDraggedObject(*holder, id, d, x, y, modifier, &(*holder)->event, nullptr);
  } else {
    bool out = false;
    TrackDraggedObject(ctx, id, d, x, y, modifier, &ctx->event, &out);
    if (out && HasHandler(ctx, id, d, kRecordDragOut)) {
      const int32_t to = FindSubplotAtPoint(ctx, id, x, y, false);
      // Tested on a copy, so the dragged object's event survives if the other subplot turns out
      // not to accept it.
      EventRecord probe = ctx->event;
      // The order counts: the target's handlers must be loaded before HasHandler can find
      // "dragin", and the pick must hit something there. If one test fails, the drag goes on in
      // the old subplot.
      if (to >= 0 && to != d && LoadHandlers(ctx, id, to, ctx->event.id, nullptr) == 0 &&
          HasHandler(ctx, id, to, kRecordDragIn) &&
          PickObjectAtPoint(ctx, id, to, x, y, ContextPickDistance(ctx), modifier, false, &probe)) {
        // The press's snapshot is dropped before the two handlers run, and a new one is pushed
        // after them for the rest of the drag.
        Drop(holder, id);
        status = RunMouseHandler(holder, id, d, kRecordDragOut, false);
        if (status != 0) {
          RedrawInstance(holder, id);
          EndDrag(*holder);
          return status;
        }
        // A cancel in "dragout" keeps the object in its old subplot; the drag goes on there with a
        // fresh snapshot.
        if ((*holder)->cancelRequested) {
          status = PushSnapshotGrowing(holder, id, kObjectAction);
          if (status != 0) return status;
        } else {
          const EventRecord saved = (*holder)->event;
          // Combines the two events: the place and the remaining values come from the target's
          // pick, while the object's identity, its positions and the flag bits in 0x381B stay
          // those of the dragged object.
          EventRecord moved = probe;
          moved.id = saved.id;
          moved.nb = saved.nb;
          moved.ix = saved.ix;
          moved.x = saved.x;
          moved.y = saved.y;
          moved.x0 = saved.x0;
          moved.y0 = saved.y0;
          moved.flags = (probe.flags & ~0x381B) | (saved.flags & 0x381B);
          (*holder)->event = moved;
          const int in = RunMouseHandler(holder, id, to, kRecordDragIn, false);
          status = PushSnapshotGrowing(holder, id, kObjectAction);
          // A failing "dragin" does not end the drag: the old event is put back and the old
          // subplot keeps it. On success the context and d switch to the target, so the drag
          // handlers below run there.
          if (in != 0)
            (*holder)->event = saved;
          else
            (*holder)->dragSubplot = (*holder)->actionSubplot = d = to;
        }
      }
    }
    if (status == 0 && ((*holder)->event.flags & kPickControlConsumed) == 0) status = RunDragHandlers(holder, id, d);
    const int redraw = RedrawInstance(holder, id);
    if (status == 0) status = redraw;
  }
  if (status == 0) {
    ChangeFlag(*holder, id, kChangeRepaint);
  } else {
    EndDrag(*holder);
  }
  return status;
}

}  // namespace

// Does one step of the operation MouseDown chose. A move that comes too soon leaves the stored
// point alone, so the next accepted one covers its distance as well.
int MouseDrag(FrameworkContext** holder, int32_t id, double x, double y, bool modifier) {
  if (const int status = IdleDue(holder, id)) {
    EndDrag(*holder);
    return status;
  }
  FrameworkContext* ctx = *holder;
  if (ctx->dragSubplot < 0) return kNoDragFollows;
  if (TooSoon(ctx)) return kMouseEventTooSoon;
  InstanceRecord* r = Record(holder, id);
  if (r == nullptr) {
    EndDrag(ctx);
    return kNonexistentInstance;
  }
  // While a text field has the focus the pointer must not run drag handlers.
  if (TextFieldFocused(r)) return 0;
  const int32_t d = ctx->dragSubplot;
  if (!ValidSubplot(d)) {
    EndDrag(ctx);
    return kNoDragFollows;
  }
  SubplotRecord* s = &r->subplots[d];
  const int32_t op = ctx->mouseAction;
  double* press = ctx->dragRectangle;
  switch (op) {
    case 1:
      return DragManipulate(holder, id, d, x, y, modifier);
    case 2: case 6:
      // There is no rectangle to draw when zooming out or in 3D. The stored point follows the
      // pointer instead, so the release acts where the pointer was last seen.
      if (IsSubplot3D(s) || !ZoomInSense(op, modifier)) {
        press[0] = x;
        press[1] = y;
        return 0;
      }
      ClampToWindow(s, &x, &y);
      ctx->rectangleShown = 1;
      press[2] = x;
      press[3] = y;
      r->changeFlags |= kChangeRepaint;
      return 0;
    case 3: case 7:
      if (s->scaleFlags & (ScaleEqual | ScalePixel)) {
        EndDrag(ctx);
        return kNoDragFollows;
      }
      if (!ZoomInSense(op, modifier)) {
        press[0] = x;
        return 0;
      }
      ClampToWindow(s, &x, &y);
      ctx->rectangleShown = 1;
      press[2] = x;
      // An x-only zoom uses just the two x values, so the y entries are zeroed.
      press[3] = 0;
      press[1] = 0;
      r->changeFlags |= kChangeRepaint;
      return 0;
    case 4: case 8: {
      ClampToWindow(s, &x, &y);
      const bool xOnly = (op == 4 && modifier) || (op == 8 && !modifier);
      // A linked subplot passes its scale on through SyncLinkedSubplots, so the joint selection is
      // used for unlinked ones only.
      const int32_t mask = s->syncMode == kSyncNone ? ctx->rectangleSelection : 0;
      // The turn with k = -1 handles the dragged subplot first; the rest go through the mask and
      // skip it, so it does not move twice.
      for (int32_t k = -1; k < 31; ++k) {
        const int32_t j = k < 0 ? d : k;
        if (k >= 0 && (j == d || ((static_cast<uint32_t>(mask) >> k) & 1) == 0 || !ValidSubplot(j))) continue;
        SubplotRecord* t = &Record(holder, id)->subplots[j];
        if (IsSubplot3D(s)) {
          CameraDrag(ctx, t, modifier ? kMouseRoll : kMouseOrbit, x, y, modifier);
        } else if (xOnly) {
          PanSubplotX(t, x - press[0]);
        } else {
          PanSubplot(t, x - press[0], y - press[1]);
        }
        if (k < 0 && !IsSubplot3D(s)) SyncLinkedSubplots(ctx, id, d);
      }
      // The stored point moves on after the loop, because all subplots in it must get the same
      // step.
      press[0] = x;
      press[1] = y;
      return RedrawInstance(holder, id);
    }
    case kMouseOrbit: case kMouseCameraPan: case kMouseRoll: case kMouseDollySideways:
      CameraDrag(ctx, s, op, x, y, modifier);
      press[0] = x;
      press[1] = y;
      return RedrawInstance(holder, id);
    case kMouseDollyForward: {
      const double* p = s->plotArea;
      const double radius = std::hypot(x - (p[0] + p[1]) / 2, y - (p[2] + p[3]) / 2);
      // The change in the pointer's distance from the centre drives the step, and a closer camera
      // gives a larger one. In a 300 by 400 plot area with xFactor 1 and the distance unchanged
      // since the press, going from 50 to 100 gives 100, which divided by the diagonal of 500 is
      // 0.2.
      const double step = press[0] * 2 * s->xFactor / GetCameraDistance(s) * (radius - press[1]);
      DollyCameraByDrag(s, 0, 0, step / std::hypot(p[1] - p[0], p[3] - p[2]), modifier);
      press[1] = radius;
      return RedrawInstance(holder, id);
    }
    case kMouseOverview:
      if (ctx->event.flags != kPickOverview) return 0;
      // Gets the stored point by address, so it can move the reference point along with the
      // rectangle.
      DragOverviewRect(s, x, y, &press[0], &press[1], ctx->event.ix, ContextPickDistance(ctx));
      SyncLinkedSubplots(ctx, id, d);
      return RedrawInstance(holder, id);
    case kMouseSelect:
      return DragSelectedSubplots(holder, id, x, y, modifier);
    default:
      EndDrag(ctx);
      return kNoDragFollows;
  }
}

// --- Release --------------------------------------------------------------------------------

int MouseUp(FrameworkContext** holder, int32_t id, bool modifier) {
  FrameworkContext* ctx = *holder;
  if (ctx->dragSubplot < 0) return kNoDragFollows;
  InstanceRecord* r = Record(holder, id);
  if (r == nullptr) return kNonexistentInstance;
  // The counterpart of the change PickObjectAtPoint makes at the press. It comes before the focus
  // test returns.
  if (r->idleState == 1 && !TextFieldFocused(r)) r->idleState = 2;
  if (TextFieldFocused(r)) return 0;
  const int32_t d = ctx->dragSubplot;
  // Ends the drag before handlers run, so a further drag event finds no gesture; d and mouseAction
  // still say what to finish.
  EndDrag(ctx);
  const int32_t op = ctx->mouseAction;
  const int32_t mode = ctx->interactionMode;
  if (!ValidSubplot(d)) return 0;
  if ((mode == 2 || mode == 3 || mode == 4 || mode == 6 || mode == 7 || mode == 8) && !r->subplots[d].scaleValid &&
      ctx->event.id < 0)
    return 0;
  switch (op) {
    case 1: {
      int status = 0;
      // A consumed control held back "mousedrag" during the drag, so it runs now with the final
      // values, before "mouseup".
      if ((ctx->event.flags & kPickControlConsumed) && HasHandler(ctx, id, d, kRecordMouseDrag)) {
        status = RunMouseHandler(holder, id, d, kRecordMouseDrag, true);
        if (status != 0) Drop(holder, id);
      }
      if (HasHandler(*holder, id, d, kRecordMouseUp)) {
        status = RunMouseHandler(holder, id, d, kRecordMouseUp, true);
        if (status != 0) Drop(holder, id);
      }
      if ((r = Record(holder, id)) != nullptr) {
        SetAxisStateFlag(&r->subplots[d], false);
        r->subplots[d].legendX = r->subplots[d].legendY = -1e9;
      }
      // Redraws whatever the handlers returned; the caller still gets their status.
      RedrawInstance(holder, id);
      RunWatchHandlers(holder, id);
      // Later events must not refer to the object just released.
      ClearObjectRef(&(*holder)->event);
      (*holder)->mouseAction = 0;
      return status;
    }
    case 2: case 6: case 3: case 7: {
      const bool xOnly = op == 3 || op == 7;
      if (xOnly && (r->subplots[d].scaleFlags & (ScaleEqual | ScalePixel))) {
        ctx->mouseAction = 0;
        return kNoDragFollows;
      }
      const bool zoomOut = !ZoomInSense(op, modifier);
      const int32_t mask = r->subplots[d].syncMode == kSyncNone ? ctx->rectangleSelection : 0;
      for (int32_t k = -1; k < 31; ++k) {
        const int32_t j = k < 0 ? d : k;
        if (k >= 0 && (j == d || ((static_cast<uint32_t>(mask) >> k) & 1) == 0 || !ValidSubplot(j))) continue;
        r = Record(holder, id);
        SubplotRecord* from = &r->subplots[d];
        SubplotRecord* t = &r->subplots[j];
        double px = ctx->dragRectangle[0], py = ctx->dragRectangle[1];
        double lx = ctx->dragRectangle[2], ly = ctx->dragRectangle[3];
        // The stored points belong to the dragged subplot; they are shifted by the distance to the
        // other one, so each zooms about the corresponding place.
        AddSubplotOffset(from, t, &px, &py);
        if (zoomOut) {
          if (xOnly) ZoomOutXAtPoint(t, px);
          else ZoomOutAtPoint(t, px, py);
        } else {
          AddSubplotOffset(from, t, &lx, &ly);
          if (xOnly) ZoomXToInterval(t, px, lx);
          else ZoomToRectangle(t, px, lx, py, ly);
        }
        // Linked subplots are brought in line once, after the dragged one has its new limits.
        if (k < 0) SyncLinkedSubplots(ctx, id, d);
      }
      ctx->rectangleShown = 0;
      RedrawInstance(holder, id);
      break;
    }
    case 4: case 8: case 11: case 12: case 13: case 14: case 15:
      // The pan took effect during the drag, so the release just restores the selection and saves
      // the layout below.
      break;
    case 5: {
      ctx->offsetActive = 0;
      // A press and release that left the cell alone leaves no undo step.
      if (r->freeLayout || ctx->targetCell >= 0) SaveFigureLayoutVariables(ctx, id);
      else Drop(holder, id);
      ChangeFlag(*holder, id, kChangeRepaint);
      (*holder)->mouseAction = 0;
      return 0;
    }
    default:
      ctx->mouseAction = 0;
      return 0;
  }
  ctx = *holder;
  if ((r = Record(holder, id)) != nullptr) {
    // Brings back the joint selection MouseDown took away; if fewer than two subplots matched, it
    // stays empty.
    r->selection = ctx->rectangleSelection;
    SaveFigureLayoutVariables(ctx, id);
    r = Record(holder, id);
    r->changeFlags |= kChangeRepaint;
  }
  ctx->mouseAction = 0;
  return 0;
}

int MouseDoubleClick(FrameworkContext** holder, int32_t id, double x, double y, bool modifier) {
  FrameworkContext* ctx = *holder;
  if (ctx->interactionMode != 1) return 0;
  InstanceRecord* r = Record(holder, id);
  if (r == nullptr) return kNonexistentInstance;
  EndDrag(ctx);
  ctx->selectionState = 0;
  const int32_t i = FindSubplotAtPoint(ctx, id, x, y, false);
  // Relies on the handler references loaded by an earlier press or hover, since the pick for this
  // event comes later.
  if (i < 0 || !HasHandler(ctx, id, i, kRecordMouseDoubleClick)) return 0;
  if (r->selection != 0) {
    r->selection = 0;
    r->changeFlags |= kChangeRepaint;
  } else {
    ctx->rectangleSelection = 0;
  }
  PickObjectAtPoint(ctx, id, i, x, y, ContextPickDistance(ctx), modifier, false, &ctx->event);
  int status = RunMouseHandler(holder, id, i, kRecordMouseDoubleClick, false);
  if (status == 0) {
    status = RedrawInstance(holder, id);
    if (status == 0) status = RunWatchHandlers(holder, id);
  }
  return status;
}

// --- Hover, leave, wheel ---------------------------------------------------------------------

namespace {

// A null result means no hint: the operation is unknown, or the subplot's scale does not allow it
// here.
const char* OperationHint(FrameworkContext* ctx, int32_t id, int32_t i, int32_t op, bool modifier) {
  SubplotRecord* s = &FindInstanceRecord(ctx, id)->subplots[i];
  switch (op) {
    case 2: case 6: case 9:
      if (op != 9 && ((s->scaleFlags & ScalePixel) || !EnsureNonEmptyLimits(s, ZoomInSense(op, modifier)))) return nullptr;
      return "Zoom (hold down the Shift key to zoom out)";
    case 3: case 7:
      if ((s->scaleFlags & (ScaleEqual | ScalePixel)) || !CanZoom(s, ZoomInSense(op, modifier))) return nullptr;
      return "Zoom along x axis (hold down the Shift key to zoom out)";
    case 4: case 8: return "Drag (hold down the Shift key to drag along x axis)";
    case 5: return ctx->selectionState != 0 ? "Resize" : "Select (hold down the Shift key for multiple selection)";
    case 10: return "Move closer (hold down the Shift key to move away)";
    case kMouseOrbit: return "Orbit around target";
    case kMouseCameraPan: return "Pan and tilt camera";
    case kMouseRoll: return "Roll camera around view axis";
    case kMouseDollySideways: return "Make camera dolly laterally";
    case kMouseDollyForward:
      return modifier ? "Make camera dolly forward (fixed target)" : "Make camera dolly forward";
    case kMouseLegend: return "Drag legend";
    default: return nullptr;
  }
}

// Whether every output of the handler is one of the standard variables
// that never change the figure (38 to 44).
bool OnlyQuietOutputs(FrameworkContext* ctx, int32_t id, int32_t handler);

}  // namespace

// Runs "mouseout" for the subplot hovered last. A caller that passes redraw as false learns
// through needsRedraw that one is due, and can join it with its own.
int MouseLeave(FrameworkContext** holder, int32_t id, bool redraw, bool* needsRedraw) {
  if (needsRedraw != nullptr) *needsRedraw = false;
  InstanceRecord* r = Record(holder, id);
  if (r == nullptr) return kNonexistentInstance;
  const int32_t last = r->hoverSubplot;
  int status = 0;
  if (ValidSubplot(last) && HasHandler(*holder, id, last, kRecordMouseOut)) {
    // The pointer has left, so the handler is to see no object.
    ClearObjectRef(&(*holder)->event);
    status = RunMouseHandler(holder, id, last, kRecordMouseOut, false);
    if (status == 0) {
      if (redraw) status = RedrawInstance(holder, id);
      else if (needsRedraw != nullptr) *needsRedraw = true;
    }
  }
  // Cleared even after a failure, so the same departure is not reported twice.
  if ((r = Record(holder, id)) != nullptr) r->hoverSubplot = -1;
  return status;
}

int LeaveIfNotDragging(FrameworkContext** holder, int32_t id) {
  return (*holder)->dragSubplot < 0 ? MouseLeave(holder, id, true, nullptr) : kNoDragFollows;
}

int MouseHover(FrameworkContext** holder, int32_t id, double x, double y, bool modifier) {
  FrameworkContext* ctx = *holder;
  if (TooSoon(ctx)) return kMouseEventTooSoon;
  const int32_t mode = ctx->interactionMode;
  if (mode != 1) MouseLeave(holder, id, true, nullptr);
  ctx = *holder;
  InstanceRecord* r = Record(holder, id);
  if (r == nullptr) return kNonexistentInstance;
  if (TextFieldFocused(r)) return kTextFieldHasFocus;
  // A hover means that no button is held, so a gesture still marked as running is ended.
  EndDrag(ctx);
  const int32_t i = FindSubplotAtPoint(ctx, id, x, y, false);
  if (i >= 0) {
    int32_t grip = 0;
    // The overview's hint comes first, except in mode 1 beside the grips, where the plot's own
    // handlers take over.
    if (FindOverviewGrip(ctx, &r->subplots[i], x, y, &grip) &&
        (grip != 0 || mode != 1 || !PlotHasMouseHandlers(ctx, id, r->subplots[i].plot))) {
      ShowHint(ctx, id, "Drag or resize the scale overview rectangle");
      return 0;
    }
  }
  if (mode != 1) {
    if (i >= 0 && Interactive(ctx, id, r->subplots[i])) {
      const int32_t op = ChooseMouseOperation(ctx, modifier, id, i, x, y);
      if (const char* hint = OperationHint(ctx, id, i, op, modifier)) ShowHint(ctx, id, hint);
    }
    return 0;
  }
  if (i < 0 || !Interactive(ctx, id, r->subplots[i])) return MouseLeave(holder, id, true, nullptr);
  // Cleared before the handler runs; if it is still 0 at the end, the old message is replaced by
  // an empty one.
  r->messageShown = 0;
  ctx->actionSubplot = i;
  bool leaveRedraw = false;
  if (r->hoverSubplot >= 0 && r->hoverSubplot != i) {
    if (const int status = MouseLeave(holder, id, false, &leaveRedraw)) return status;
  }
  ctx = *holder;
  PickObjectAtPoint(ctx, id, i, x, y, ContextPickDistance(ctx), modifier, false, &ctx->event);
  bool figureHighlight = true;
  LoadHandlers(ctx, id, i, ctx->event.id, &figureHighlight);
  int status = 0;
  if (ctx->event.flags & kPickLegend) {
    ctx->cursorFlag = 1;
    ShowHint(ctx, id, "Drag legend");
    Record(holder, id)->messageShown = 1;
  } else if (!HasHandler(ctx, id, i, kRecordMouseOver)) {
    // Without a handler that could turn it off the hand stays: a press
    // here runs the plot's handlers, before and after any drag.
    ctx->cursorFlag = 1;
  } else {
    ctx->cursorFlag = figureHighlight ? 1 : 0;
    // Read before the run, which may change the stored references; it is needed afterwards to look
    // at the handler's outputs.
    const int32_t handler = HandlerOf(ctx, id, i, kRecordMouseOver);
    status = RunMouseHandler(holder, id, i, kRecordMouseOver, false, true);
    if (status == 0) {
      Record(holder, id)->hoverSubplot = i;
      // Hovering is frequent, so the figure is not drawn again after a cancel or when the outputs
      // cannot change it.
      if (!(*holder)->cancelRequested && !OnlyQuietOutputs(*holder, id, handler))
        status = RedrawInstance(holder, id);
    }
  }
  // Makes up for the redraw that MouseLeave was told to leave to this function.
  if (leaveRedraw && status == 0) status = RedrawInstance(holder, id);
  if ((r = Record(holder, id)) == nullptr) return status;
  // Set without a "mouseover" handler too, so that "mouseout" still runs when the pointer moves
  // on.
  if (status == 0) r->hoverSubplot = i;
  if (!r->messageShown) ShowHint(*holder, id, "");
  if (leaveRedraw && status == 0) r->changeFlags |= kChangeRepaint;
  return status;
}

int MouseScroll(FrameworkContext** holder, int32_t id, double x, double y, double dx, double dy, bool modifier) {
  if ((*holder)->interactionMode != 1) MouseLeave(holder, id, true, nullptr);
  if (const int status = IdleDue(holder, id)) return status;
  FrameworkContext* ctx = *holder;
  InstanceRecord* r = Record(holder, id);
  if (r == nullptr) return kNonexistentInstance;
  const int32_t i = FindSubplotAtPoint(ctx, id, x, y, false);
  if (i < 0) return 0;
  SubplotRecord* s = &r->subplots[i];
  // Contents without a scale but with the y axis state set are scrolled below; everything else
  // goes through the interaction mode.
  if (s->scaleValid || s->axisState[AxisY] == 0) {
    const int32_t op = ChooseMouseOperation(ctx, modifier, id, i, x, y);
    if (op == 1) {
      if (LoadHandlers(ctx, id, i, ctx->event.id, nullptr) != 0) return 0;
      if (!HasHandler(ctx, id, i, kRecordMouseScroll)) return 0;
      PickObjectAtPoint(ctx, id, i, x, y, ContextPickDistance(ctx), modifier, false, &ctx->event);
      // Must follow the pick, which writes dx and dy as well.
      SetEventDelta(dx, dy, &ctx->event);
      const int32_t handler = HandlerOf(ctx, id, i, kRecordMouseScroll);
      if (RunMouseHandler(holder, id, i, kRecordMouseScroll, false) != 0) return 0;
      Record(holder, id)->hoverSubplot = i;
      if (OnlyQuietOutputs(*holder, id, handler)) return 0;
      return RedrawInstance(holder, id);
    }
    if (op == 4 || op == 8) {
      // The deltas count characters and lines. The absolute values keep the direction independent
      // of the signs: dy = 2 with a line height of -12 pans by -24.
      PanSubplot(s, -dx * std::fabs(s->charWidth), -dy * std::fabs(s->labelLineHeight));
      SyncLinkedSubplots(ctx, id, i);
      return RedrawInstance(holder, id);
    }
    return 0;
  }
  double offset = s->yOffset + dy * std::fabs(s->labelLineHeight);
  offset = std::min(offset, s->currentMax[AxisY]);
  // Stops at the top and also turns a NaN into 0. An offset of 10 with dy = -2 and a line height
  // of 12 would be -14 and becomes 0.
  s->yOffset = offset > 0 ? offset : 0;
  r->changeFlags |= kChangeRepaint;
  return 0;
}

int ZoomAtPoint(FrameworkContext** holder, int32_t id, double x, double y, double factor) {
  if (!InstanceExists(*holder, id)) return 0;
  if ((*holder)->interactionMode != 1) MouseLeave(holder, id, true, nullptr);
  if (const int status = IdleDue(holder, id)) {
    EndDrag(*holder);
    return status;
  }
  FrameworkContext* ctx = *holder;
  if (TooSoon(ctx)) return kMouseEventTooSoon;
  InstanceRecord* r = Record(holder, id);
  if (r == nullptr) return kNonexistentInstance;
  if (TextFieldFocused(r)) return 0;
  const int32_t i = FindSubplotAtPoint(ctx, id, x, y, false);
  if (i < 0 || r->subplots[i].overviewShown) return 0;
  // Successive steps share one snapshot: while the latest one is already of this kind no other is
  // pushed, so a single undo takes back the whole run of zooms.
  if (GetSnapshotAction(FrameworkVariableStore(ctx), id) != kZoomAtPointAction) {
    if (const int status = PushSnapshotGrowing(holder, id, kZoomAtPointAction)) return status;
  }
  ctx = *holder;
  SubplotRecord* s = &Record(holder, id)->subplots[i];
  if (IsSubplot3D(s)) {
    ZoomCamera(s, factor);
  } else if (EnsureNonEmptyLimits(s, factor > 1)) {
    ScaleXLimitsAbout(s, x, y, factor);
    SyncLinkedSubplots(ctx, id, i);
  }
  ChangeFlag(ctx, id, kChangeRepaint);
  return 0;
}

// Plays a press and a release in select mode, then restores the caller's mode whatever the result.
// The hover is ended before the switch, and the release is left out if the press reports that no
// drag follows.
int SelectSubplotAtPoint(FrameworkContext** holder, int32_t id, double x, double y) {
  const int32_t mode = (*holder)->interactionMode;
  if (mode != 1) MouseLeave(holder, id, true, nullptr);
  (*holder)->interactionMode = 5;
  int status = MouseDown(holder, id, x, y, false);
  if (status == 0) status = MouseUp(holder, id, false);
  (*holder)->interactionMode = mode;
  return status;
}

namespace {

bool OnlyQuietOutputs(FrameworkContext* ctx, int32_t id, int32_t handler) {
  HandlerPayload payload{};
  // A handler that cannot be read counts as changing the figure, so the caller redraws. One
  // without outputs counts as quiet.
  if (ReadHandlerAt(ctx, id, handler, &payload) != 0) return false;
  for (int32_t k = 0; k < payload.outputs; ++k) {
    const int32_t output = payload.outputIds()[k];
    if (output < 38 || output > 44) return false;
  }
  return true;
}

}  // namespace

}  // namespace oxe
