/*
 * Folds the settings of an instance's selected subplots into one answer for the getters and
 * rewrites each subplot record for the setters, both by walking a bit mask of the selection.
 * Setters that touch scales, locks, zoom or the 3-D view change the records first and then share
 * one routine that pushes the undo row, saves the layout variables and asks for a redraw. Display
 * options take their undo row before the change instead. Synchronisation copies one subplot's
 * scale to others, so the order of the walk decides which subplot is the source.
 */
#include "framework/figure/figure_options.h"

#include "figures/subplot_camera.h"
#include "figures/subplot_record.h"
#include "figures/subplot_scale.h"
#include "figures/subplot_zoom.h"
#include "framework/events/menu_states.h"
#include "framework/figure/layout_variables.h"
#include "framework/figure/plot_choice.h"
#include "framework/figure/subplot_layout.h"
#include "framework/instances/app_records.h"
#include "framework/instances/instance_records.h"
#include "framework/variables/variable_store.h"

namespace oxe {

namespace {

// The selected subplots as a bit set over the shown ones.
uint32_t SelectedMask(const InstanceRecord* r) {
  // A 1 × 1 grid ignores the stored selection, so its only subplot counts as selected even when no
  // bit is set.
  if (r->rows == 1 && r->columns == 1) return 1;
  const int32_t shown = ShownSubplotCount(r);
  // Shifting a 32-bit one by 32 is undefined, hence the separate case for 32 or more. With 3 shown
  // the mask is 0b111, so a stored selection of 0b1010 yields 0b0010: bits of subplots no longer
  // shown are dropped.
  const uint32_t all = shown >= 32 ? ~0u : (1u << shown) - 1;
  return static_cast<uint32_t>(r->selection) & all;
}

// Calls f(index, subplot) for each selected subplot in index order.
template <class F>
void ForEachSelected(InstanceRecord* r, F f) {
  // The mask is computed once, so a change to the selection inside f does not alter the walk. Each
  // step clears the lowest set bit: 0b1010 visits subplot 1, then 3. The test for zero also keeps
  // __builtin_ctz away from 0, where its result is undefined.
  for (uint32_t mask = SelectedMask(r); mask != 0; mask &= mask - 1) {
    const int32_t k = __builtin_ctz(mask);
    f(k, r->subplots[k]);
  }
}

// The combination rule of the getters: a running value and the bits on
// which a further subplot disagrees with it.
struct Combination {
  uint32_t value = 0, mixed = 0;
  // Marks that a first value was taken. Without it And would start from 0, stay 0 and report every
  // set bit as mixed.
  bool any = false;
  void And(uint32_t p) {
    // Example: 0b110 followed by 0b011 gives mixed 0b101 and value 0b010. Bits once mixed stay
    // mixed, whatever later subplots hold.
    if (any) {
      mixed |= value ^ p;
      value &= p;
    } else {
      value = p;
      any = true;
    }
  }
  void Or(uint32_t p) {
    if (any) {
      mixed |= value ^ p;
      value |= p;
    } else {
      value = p;
      any = true;
    }
  }
};

template <class T>
void Put(T* out, T value) {
  if (out != nullptr) *out = value;
}

// An undo row taken after the change: the new row holds the figure as it
// is now, the row before it the figure as it was.
void RecordChangeAfter(FrameworkContext* ctx, int32_t id, int32_t action) {
  PushSnapshot(FrameworkVariableStore(ctx), id, action);
  SaveFigureLayoutVariables(ctx, id);
  if (int32_t* flags = GetInstanceFlags(ctx, id)) *flags |= kChangeRedraw;
}

// A plain script needs no draw handler, but the scale must be valid in both cases. IsScaleLocked
// and CanLockScale share this test so that they judge the same subplots.
bool Draws(const SubplotRecord& s, bool script) {
  return (script || s.drawHandler != kNoHandler) && s.scaleValid;
}

// The selection of an instance that exists and has one; null otherwise.
InstanceRecord* WithSelection(FrameworkContext* ctx, int32_t id) {
  // Null for an empty selection too, so setters leave before an undo row is written for a change
  // that touches nothing.
  InstanceRecord* r = FindInstanceRecord(ctx, id);
  return r != nullptr && SelectedMask(r) != 0 ? r : nullptr;
}

// Each selected subplot's 3-D flags: camera flags 1, 2, 4 and perspective (8).
uint32_t ViewFlags(const SubplotRecord& s) {
  // The record stores the opposite of perspective, so bit 8 is set when orthographic is false.
  return (s.cameraFlags & (CameraAutoTarget | CameraAutoViewPoint | CameraAutoUp)) | (s.orthographic ? 0u : 8u);
}

// Applies one setter to the whole selection and then records a single undo row, however many
// subplots it touched.
template <class Set>
void SetViewOption(FrameworkContext* ctx, int32_t id, bool on, Set set) {
  InstanceRecord* r = WithSelection(ctx, id);
  if (r == nullptr) return;
  ForEachSelected(r, [&](int32_t, SubplotRecord& s) { set(&s, on); });
  RecordChangeAfter(ctx, id, kScaleAction);
}

}  // namespace

// --- Scales --------------------------------------------------------------------------

void GetScaleOptions(FrameworkContext* ctx, int32_t id, uint32_t* flags, uint32_t* changeable, uint32_t* mixed) {
  InstanceRecord* r = FindInstanceRecord(ctx, id);
  if (r == nullptr) return;
  Combination common;
  uint32_t allowed = 0;
  ForEachSelected(r, [&](int32_t, const SubplotRecord& s) {
    common.And(s.scaleFlags);
    // One subplot that allows a flag is enough to offer it; SetScaleOptions then leaves the flag
    // alone in subplots that do not allow it.
    allowed |= s.changeableScaleFlags;
  });
  Put(flags, common.value);
  Put(changeable, allowed);
  Put(mixed, common.mixed);
}

void SetScaleOptions(FrameworkContext* ctx, int32_t id, uint32_t mask, uint32_t value) {
  InstanceRecord* r = WithSelection(ctx, id);
  if (r == nullptr) return;
  ForEachSelected(r, [&](int32_t, SubplotRecord& s) {
    uint32_t v = value;
    // When the value asks for both log and dB, one is removed per subplot: a subplot with log x
    // turns to dB, any other to log.
    if ((v & ScaleAnyLogX) == ScaleAnyLogX) v &= ~((s.scaleFlags & ScaleLogX) ? ScaleLogX : ScaleDbX);
    if ((v & ScaleAnyLogY) == ScaleAnyLogY) v &= ~((s.scaleFlags & ScaleLogY) ? ScaleLogY : ScaleDbY);
    // Bits outside m keep their old state. With flags 0b0011, m 0b0110 and v 0b0100 the result is
    // 0b0001 | 0b0100 = 0b0101.
    const uint32_t m = mask & s.changeableScaleFlags;
    s.scaleFlags = (s.scaleFlags & ~m) | (v & m);
  });
  RecordChangeAfter(ctx, id, kScaleAction);
}

// --- Display options --------------------------------------------------------------------

void GetDisplayOptions(FrameworkContext* ctx, int32_t id, uint32_t* options, uint32_t* applicable, uint32_t* mixed) {
  InstanceRecord* r = FindInstanceRecord(ctx, id);
  if (r == nullptr) return;
  Combination common;
  uint32_t offered = 0;
  ForEachSelected(r, [&](int32_t, const SubplotRecord& s) {
    common.And(GetSubplotOptionFlags(&s));
    offered |= GetSubplotStyleFlags(&s);
  });
  // Only the applicable word loses these bits; the options word still reports their current state.
  if (offered != 0 && !IsUserInterfaceOptionEnabled(ctx, id, 8)) offered &= ~kFigureOptionBits;
  Put(options, common.value);
  Put(applicable, offered);
  Put(mixed, common.mixed);
}

void SetDisplayOptions(FrameworkContext* ctx, int32_t id, uint32_t mask, uint32_t value) {
  if (WithSelection(ctx, id) == nullptr) return;
  // The row before the change keeps the options as they were.
  PushSnapshot(FrameworkVariableStore(ctx), id, kDisplayAction);
  // The record is looked up afresh here, so no pointer to it is held across PushSnapshot.
  ForEachSelected(FindInstanceRecord(ctx, id),
                  [&](int32_t, SubplotRecord& s) { SetSubplotOptionFlags(&s, value, mask); });
  SaveFigureLayoutVariables(ctx, id);
  if (int32_t* flags = GetInstanceFlags(ctx, id)) *flags |= kChangeRepaint | kChangeVariables;
}

// --- Lock and zoom ------------------------------------------------------------------------

bool IsScaleLocked(FrameworkContext* ctx, int32_t id, bool* mixed) {
  // Written before the lookup, so a missing instance also yields a defined answer.
  Put(mixed, false);
  InstanceRecord* r = FindInstanceRecord(ctx, id);
  if (r == nullptr) return false;
  const bool script = IsScriptInstance(ctx, id);
  Combination locked;
  ForEachSelected(r, [&](int32_t, const SubplotRecord& s) {
    // Subplots that do not draw are left out, so they cannot make the state mixed. Locked, locked,
    // unlocked gives value 0 and mixed 1: the answer is false with mixed true.
    if (Draws(s, script)) locked.And(AxesLocked(&s) ? 1 : 0);
  });
  Put(mixed, locked.mixed != 0);
  return locked.any && locked.value != 0;
}

bool CanLockScale(FrameworkContext* ctx, int32_t id) {
  InstanceRecord* r = FindInstanceRecord(ctx, id);
  if (r == nullptr) return false;
  const bool script = IsScriptInstance(ctx, id);
  bool any = false;
  ForEachSelected(r, [&](int32_t, const SubplotRecord& s) { any = any || Draws(s, script); });
  return any;
}

void ToggleScaleLock(FrameworkContext* ctx, int32_t id) {
  if (WithSelection(ctx, id) == nullptr) return;
  // The direction is settled once, before any subplot changes. A mixed selection therefore gets
  // locked as a whole, and only a uniformly locked one is unlocked.
  const bool unlock = IsScaleLocked(ctx, id, nullptr);
  ForEachSelected(FindInstanceRecord(ctx, id), [&](int32_t, SubplotRecord& s) {
    if (unlock)
      UnlockAxes(&s);
    else
      LockAxes(&s);  // only a subplot with a valid scale
  });
  RecordChangeAfter(ctx, id, kScaleAction);
}

void ZoomSelectedSubplots(FrameworkContext* ctx, int32_t id, double factor, double yFactor) {
  InstanceRecord* r = WithSelection(ctx, id);
  if (r == nullptr) return;
  // Neither factor is used as a magnitude: yFactor is only compared with 1, and factor only
  // chooses between in and out.
  const bool xOnly = yFactor == 1.0;
  const uint32_t selected = SelectedMask(r);
  const int32_t shown = ShownSubplotCount(r);
  ForEachSelected(r, [&](int32_t k, SubplotRecord& s) {
    double x0 = 0, x1 = 0, y0 = 0, y1 = 0;
    GetSubplotWindowRect(&s, &x0, &x1, &y0, &y1);
    // A window from 2 to 6 has its centre at 4. Zooming in passes this point as both ends of the
    // interval.
    const double cx = (x0 + x1) / 2, cy = (y0 + y1) / 2;
    if (factor > 1) {
      if (xOnly)
        ZoomXToInterval(&s, cx, cx);
      else
        ZoomToRectangle(&s, cx, cx, cy, cy);
    } else if (xOnly) {
      ZoomOutXAtPoint(&s, cx);
    } else {
      ZoomOutAtPoint(&s, cx, cy);
    }
    // Leaves only the lambda; the walk goes on with the next selected subplot.
    if (s.syncMode <= kSyncNone) return;
    for (int32_t j = 0; j < shown; ++j) {
      const SubplotRecord& partner = r->subplots[j];
      // Selected partners are skipped because the walk zooms them itself, and a copy would
      // overwrite their own zoom. With only subplot 0 selected in a group of 0, 1 and 2, its new
      // scale goes to 1 and 2, each by the partner's own mode.
      if ((selected >> j) & 1 || partner.syncMode <= kSyncNone || partner.syncGroup != s.syncGroup) continue;
      CopySubplotScale(ctx, id, k, j, partner.syncMode);
    }
  });
  RecordChangeAfter(ctx, id, kScaleAction);
}

// --- Scale synchronisation ------------------------------------------------------------

void SetScaleSync(FrameworkContext* ctx, int32_t id, int32_t mode) {
  InstanceRecord* r = WithSelection(ctx, id);
  if (r == nullptr) return;
  // Old memberships are cleared first for either outcome. Members of an old group that are not
  // selected keep their group and mode.
  ForEachSelected(r, [](int32_t, SubplotRecord& s) {
    s.syncGroup = 0;
    s.syncMode = kSyncNone;
  });
  if (mode != kSyncNone) {
    const int32_t group = NewSyncGroupId(ctx, id);
    int32_t first = -1;
    ForEachSelected(r, [&](int32_t k, SubplotRecord& s) {
      s.syncGroup = group;
      s.syncMode = mode;
      // The lowest selected subplot is the source: a selection of 0b1110 copies the scale of
      // subplot 1 to 2 and 3.
      if (first < 0)
        first = k;
      else
        CopySubplotScale(ctx, id, first, k, mode);
    });
  }
  // _ssync follows at once: an undo row taken before the next redraw would
  // otherwise bring the old groups back.
  SaveFigureLayoutVariables(ctx, id);
}

int32_t GetScaleSync(FrameworkContext* ctx, int32_t id, int32_t* offered, int32_t* mixed) {
  Put(offered, 0);
  Put(mixed, 0);
  InstanceRecord* r = FindInstanceRecord(ctx, id);
  if (r == nullptr) return 0;
  Combination modes;
  int32_t count = 0;
  ForEachSelected(r, [&](int32_t, const SubplotRecord& s) {
    // Modes are single bits, so OR keeps them apart: modes 2 and 4 give value 6 and mixed 6.
    modes.Or(static_cast<uint32_t>(s.syncMode));
    ++count;
  });
  // An existing instance with nothing selected answers kSyncNone, a missing one 0. Past this point
  // the mask is not zero, as __builtin_ctz below requires.
  if (count == 0) return kSyncNone;
  const int32_t firstMode = r->subplots[__builtin_ctz(SelectedMask(r))].syncMode;
  Put(offered, count > 1 ? 0xF : firstMode != kSyncNone ? 1 : 0);
  Put(mixed, static_cast<int32_t>(modes.mixed));
  return static_cast<int32_t>(modes.value);
}

void SelectSyncGroup(FrameworkContext* ctx, int32_t id) {
  InstanceRecord* r = WithSelection(ctx, id);
  if (r == nullptr) return;
  int32_t first = -1;
  ForEachSelected(r, [&](int32_t k, const SubplotRecord& s) {
    if (first < 0 && s.syncMode > kSyncNone) first = k;
  });
  if (first < 0) return;
  // The group grows forward from the first synchronised subplot only.
  uint32_t selection = 1u << first;
  const int32_t group = r->subplots[first].syncGroup;
  // Looks at all shown subplots, selected or not. If 0, 1 and 3 form a group and only 1 is
  // selected, the new selection is 0b1010.
  for (int32_t j = first + 1, n = ShownSubplotCount(r); j < n; ++j)
    if (r->subplots[j].syncMode > kSyncNone && r->subplots[j].syncGroup == group) selection |= 1u << j;
  r->selection = static_cast<int32_t>(selection);
  r->changeFlags |= kChangeRepaint;
}

bool HasSyncGroup(FrameworkContext* ctx, int32_t id) {
  InstanceRecord* r = FindInstanceRecord(ctx, id);
  if (r == nullptr) return false;
  bool any = false;
  // The same test by which SelectSyncGroup finds its starting subplot, so true means that command
  // has a group to select.
  ForEachSelected(r, [&](int32_t, const SubplotRecord& s) { any = any || s.syncMode > kSyncNone; });
  return any;
}

// --- 3-D view options --------------------------------------------------------------------

bool GetViewOptions3D(FrameworkContext* ctx, int32_t id, ViewOptions3D* out) {
  InstanceRecord* r = FindInstanceRecord(ctx, id);
  if (r == nullptr) return false;
  Combination flags;
  bool any3D = false;
  ForEachSelected(r, [&](int32_t, const SubplotRecord& s) {
    // 2-D subplots in the selection contribute their flags too and can make an option mixed.
    flags.Or(ViewFlags(s));
    any3D = any3D || IsSubplot3D(&s);
  });
  if (out != nullptr) {
    out->autoTarget = flags.value & CameraAutoTarget, out->autoTargetMixed = flags.mixed & CameraAutoTarget;
    out->autoViewPoint = flags.value & CameraAutoViewPoint;
    out->autoViewPointMixed = flags.mixed & CameraAutoViewPoint;
    out->autoUpVector = flags.value & CameraAutoUp, out->autoUpVectorMixed = flags.mixed & CameraAutoUp;
    out->perspective = flags.value & 8, out->perspectiveMixed = flags.mixed & 8;
  }
  return any3D;
}

void SetAutoTarget(FrameworkContext* ctx, int32_t id, bool on) { SetViewOption(ctx, id, on, &SetSubplotAutoTarget); }
void SetAutoViewPoint(FrameworkContext* ctx, int32_t id, bool on) {
  SetViewOption(ctx, id, on, &SetSubplotAutoViewPoint);
}
void SetAutoUpVector(FrameworkContext* ctx, int32_t id, bool on) {
  SetViewOption(ctx, id, on, &SetSubplotAutoUpVector);
}
void SetPerspective(FrameworkContext* ctx, int32_t id, bool on) {
  SetViewOption(ctx, id, on, [](SubplotRecord* s, bool perspective) { SetOrthographic(s, !perspective); });
}

// --- Idle processing ------------------------------------------------------------------------

bool HasIdleHandler(FrameworkContext* ctx, int32_t id) {
  if (FindInstanceRecord(ctx, id) == nullptr) return false;
  int32_t position = -1;
  // The search starts from position -1, and a result of 0 is taken as found.
  return NextAppRecordOfKind(ctx, id, &position, kRecordIdle) == 0;
}

bool IsIdleProcessingOn(FrameworkContext* ctx, int32_t id) {
  const InstanceRecord* r = FindInstanceRecord(ctx, id);
  // A nonzero state alone is not enough: SetIdleProcessing does not look for a handler, so without
  // one the processing still reads as off.
  return r != nullptr && r->idleState != 0 && HasIdleHandler(ctx, id);
}

void SetIdleProcessing(FrameworkContext* ctx, int32_t id, bool on) {
  InstanceRecord* r = FindInstanceRecord(ctx, id);
  if (r == nullptr) return;
  if (!on) {
    r->idleState = 0;
  } else if (r->idleState == 0) {
    r->idleState = 2;
    // Output is reset on starting, not on stopping, so a stopped instance keeps its last value.
    r->idleOutput = 0;
  }
  r->changeFlags |= kChangeVariables;
}

}  // namespace oxe
