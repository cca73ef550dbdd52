// The figure options of the selected subplots of an instance, as the
// figure menus, the tool bar, the keys and `vzguicmd` see and change them:
// logarithmic and decibel scales, frame, margin, label, legend and grids,
// the scale lock, zooming, scale synchronisation, the 3-D view options and
// idle processing.
//
// The selected subplots are the only subplot of a 1 × 1 grid, else the
// shown subplots whose selection bit is set. A getter combines them: the
// value of the first subplot AND-ed (option and scale words) or OR-ed (3-D
// flags, synchronisation modes) with each further one, and a "mixed" word
// whose bits are set where they disagree. A getter leaves its outputs alone
// for a missing instance and answers 0 in every output when nothing is
// selected; every output pointer may be null. A setter does nothing in
// either case, and otherwise records one undo row.
#pragma once

#include <cstdint>

#include "framework/framework_context.h"

namespace oxe {

// The display-option bits that only the figure options offer; without them
// (userinterface "nofigoptions") they are never applicable.
inline constexpr uint32_t kFigureOptionBits = 0x1F80000;

// --- Scales --------------------------------------------------------------------------

// flags: the scale flags common to all; changeable: OR of what each allows.
void GetScaleOptions(FrameworkContext* ctx, int32_t id, uint32_t* flags, uint32_t* changeable, uint32_t* mixed);
// Each subplot takes `value` on the bits of `mask` that it allows, after the
// value is made consistent with it (log and dB of one axis exclude each
// other: the one the subplot does not have yet wins).
void SetScaleOptions(FrameworkContext* ctx, int32_t id, uint32_t mask, uint32_t value);

// --- Display options --------------------------------------------------------------------

void GetDisplayOptions(FrameworkContext* ctx, int32_t id, uint32_t* options, uint32_t* applicable, uint32_t* mixed);
void SetDisplayOptions(FrameworkContext* ctx, int32_t id, uint32_t mask, uint32_t value);

// --- Lock and zoom ------------------------------------------------------------------------

// Over the selected subplots that draw (a "draw" handler, or a plain
// script) and have a valid scale: whether x and y are fixed in all of them.
bool IsScaleLocked(FrameworkContext* ctx, int32_t id, bool* mixed);
bool CanLockScale(FrameworkContext* ctx, int32_t id);
void ToggleScaleLock(FrameworkContext* ctx, int32_t id);
// factor > 1 zooms in by 2 about each subplot's centre, else out by 2;
// yFactor exactly 1 keeps y. Synchronised partners that are not selected
// follow.
void ZoomSelectedSubplots(FrameworkContext* ctx, int32_t id, double factor, double yFactor);

// --- Scale synchronisation ------------------------------------------------------------

// mode 1 ends the synchronisation of the selected subplots; 2, 4 or 8 puts
// them into a new group, all showing the first one's scale.
void SetScaleSync(FrameworkContext* ctx, int32_t id, int32_t mode);
// The modes OR-ed; offered: 1 when the first selected subplot is
// synchronised, 0xF when more than one is selected.
int32_t GetScaleSync(FrameworkContext* ctx, int32_t id, int32_t* offered, int32_t* mixed);
// The selection becomes the first synchronised selected subplot and the
// later members of its group.
void SelectSyncGroup(FrameworkContext* ctx, int32_t id);
bool HasSyncGroup(FrameworkContext* ctx, int32_t id);

// --- 3-D view options --------------------------------------------------------------------

struct ViewOptions3D {
  bool autoTarget = false, autoTargetMixed = false;
  bool autoViewPoint = false, autoViewPointMixed = false;
  bool autoUpVector = false, autoUpVectorMixed = false;
  bool perspective = false, perspectiveMixed = false;
};
// True when a selected subplot is 3-D.
bool GetViewOptions3D(FrameworkContext* ctx, int32_t id, ViewOptions3D* out);
void SetAutoTarget(FrameworkContext* ctx, int32_t id, bool on);
void SetAutoViewPoint(FrameworkContext* ctx, int32_t id, bool on);
void SetAutoUpVector(FrameworkContext* ctx, int32_t id, bool on);
void SetPerspective(FrameworkContext* ctx, int32_t id, bool on);

// --- Idle processing ------------------------------------------------------------------------

bool HasIdleHandler(FrameworkContext* ctx, int32_t id);
bool IsIdleProcessingOn(FrameworkContext* ctx, int32_t id);
// Off: idle state 0. On: a stopped instance starts (state 2, output 0); a
// running or starting one is left alone.
void SetIdleProcessing(FrameworkContext* ctx, int32_t id, bool on);

}  // namespace oxe
