#include "shell/window/figure_menu_commands.h"

#include "framework/figure_options.h"
#include "framework/plot_choice.h"
#include "framework/subplot_layout.h"
#include "shell/host/engine_host.h"

namespace oxe {
namespace {

enum : int {
  kLockedScale = 10030,
  kLogX = 10031,
  kDbY = 10033,
  kPerspective = 10040,
  kAutoUpVector = 10043,
  kFrame = 10050,
  kLegend = 10053,
  kNoGrid = 10060,
  kFullGrid = 10062,
  kXGrid = 10070,
  kZGrid = 10072,
  kNoSync = 10080,
  kBothSync = 10083,
  kSelectSyncGroup = 10084,
  kIdleProcessing = 10091,
  kLayout1x1 = 10150,
  kLayout4x4 = 10158,
  kFreeLayout = 10159,
  kFixedLayout = 10160,
};

// The scale bits of log x, log y and dB y; the user may change these three.
constexpr uint32_t kScaleBit[3] = {0x1, 0x2, 0x10};
constexpr uint32_t kUserScaleFlags = 0x13;
// Frame, margin, label, legend; the grid levels none, basic and full; the
// grid lines along x, y and z.
constexpr uint32_t kOptionBit[4] = {0x80000, 0x1000000, 0x100000, 0x200000};
constexpr uint32_t kGridLevel[3] = {0x10000, 0x20000, 0x40000};
constexpr uint32_t kGridLevels = 0x70000;
constexpr uint32_t kGridLineBit[3] = {0x4, 0x80, 0x1000};
constexpr int32_t kSyncMode[4] = {1, 2, 4, 8};
constexpr int32_t kLayoutRows[9] = {1, 1, 2, 2, 2, 2, 3, 3, 4};
constexpr int32_t kLayoutColumns[9] = {1, 2, 1, 2, 3, 4, 3, 4, 4};

// 2 where the selected subplots disagree, else the common bit.
int Mark(uint32_t common, uint32_t differ, uint32_t bit) { return (differ & bit) ? 2 : (common & bit) ? 1 : 0; }
int Mark(bool on, bool mixed) { return mixed ? 2 : on ? 1 : 0; }

// The 3-D option of the item (perspective, then the automatic target, view
// point and up vector) and whether the subplots disagree on it.
bool ViewOption(const ViewOptions3D& v, int k, bool* mixed) {
  switch (k) {
    case 0: *mixed = v.perspectiveMixed; return v.perspective;
    case 1: *mixed = v.autoTargetMixed; return v.autoTarget;
    case 2: *mixed = v.autoViewPointMixed; return v.autoViewPoint;
    default: *mixed = v.autoUpVectorMixed; return v.autoUpVector;
  }
}

void SetViewOption(FrameworkContext* ctx, int32_t id, int k, bool on) {
  switch (k) {
    case 0: SetPerspective(ctx, id, on); break;
    case 1: SetAutoTarget(ctx, id, on); break;
    case 2: SetAutoViewPoint(ctx, id, on); break;
    default: SetAutoUpVector(ctx, id, on); break;
  }
}

// The display option bit of a frame, margin, label, legend or grid-line item.
uint32_t DisplayBit(int command) {
  return command <= kLegend ? kOptionBit[command - kFrame] : kGridLineBit[command - kXGrid];
}

bool Within(int command, int first, int last) { return command >= first && command <= last; }

bool IsFigureMenuCommand(int command) {
  return command == kLockedScale || Within(command, kLogX, kDbY) || Within(command, kPerspective, kAutoUpVector) ||
         Within(command, kFrame, kLegend) || Within(command, kNoGrid, kFullGrid) || Within(command, kXGrid, kZGrid) ||
         Within(command, kNoSync, kSelectSyncGroup) || command == kIdleProcessing ||
         Within(command, kLayout1x1, kFixedLayout);
}

}  // namespace

FigureMenuOutcome RunFigureMenuCommand(EngineHost& host, int32_t id, int command) {
  if (!IsFigureMenuCommand(command)) return FigureMenuOutcome::kNotMine;
  if (!host.HasFramework()) return FigureMenuOutcome::kDone;
  FrameworkContext* ctx = host.framework();
  if (command == kLockedScale) {
    ToggleScaleLock(ctx, id);
  } else if (Within(command, kLogX, kDbY)) {
    uint32_t flags = 0;
    GetScaleOptions(ctx, id, &flags, nullptr, nullptr);
    SetScaleOptions(ctx, id, kUserScaleFlags, flags ^ kScaleBit[command - kLogX]);
  } else if (Within(command, kPerspective, kAutoUpVector)) {
    ViewOptions3D v;
    GetViewOptions3D(ctx, id, &v);
    bool mixed = false;
    SetViewOption(ctx, id, command - kPerspective, !ViewOption(v, command - kPerspective, &mixed));
  } else if (Within(command, kFrame, kLegend) || Within(command, kXGrid, kZGrid)) {
    uint32_t options = 0;
    GetDisplayOptions(ctx, id, &options, nullptr, nullptr);
    SetDisplayOptions(ctx, id, DisplayBit(command), ~options);
  } else if (Within(command, kNoGrid, kFullGrid)) {
    // The chosen level replaces the others.
    SetDisplayOptions(ctx, id, kGridLevels, kGridLevel[command - kNoGrid]);
  } else if (Within(command, kNoSync, kBothSync)) {
    SetScaleSync(ctx, id, kSyncMode[command - kNoSync]);
  } else if (command == kSelectSyncGroup) {
    SelectSyncGroup(ctx, id);
    return FigureMenuOutcome::kDone;
  } else if (command == kIdleProcessing) {
    SetIdleProcessing(ctx, id, !IsIdleProcessingOn(ctx, id));
    return FigureMenuOutcome::kDone;
  } else if (Within(command, kLayout1x1, kLayout4x4)) {
    host.ChangeLayout(id, kLayoutRows[command - kLayout1x1], kLayoutColumns[command - kLayout1x1]);
  } else {
    SetFreeLayout(ctx, id, command == kFixedLayout);
  }
  return FigureMenuOutcome::kRefresh;
}

bool FigureMenuCommandState(EngineHost& host, int32_t id, int command, shell::CommandState* state) {
  // Without a framework every item is disabled and shows no mark.
  FrameworkContext* ctx = host.HasFramework() ? host.framework() : nullptr;
  if (command == kLockedScale) {
    bool mixed = false;
    const bool locked = ctx != nullptr && IsScaleLocked(ctx, id, &mixed);
    state->enabled = ctx != nullptr && CanLockScale(ctx, id);
    state->check = Mark(locked, mixed);
    return true;
  }
  if (Within(command, kLogX, kDbY)) {
    uint32_t flags = 0, changeable = 0, differ = 0;
    if (ctx != nullptr) GetScaleOptions(ctx, id, &flags, &changeable, &differ);
    const uint32_t bit = kScaleBit[command - kLogX];
    state->enabled = (changeable & bit) != 0;
    state->check = Mark(flags, differ, bit);
    return true;
  }
  if (Within(command, kPerspective, kAutoUpVector)) {
    ViewOptions3D v;
    state->enabled = ctx != nullptr && GetViewOptions3D(ctx, id, &v);
    bool mixed = false;
    const bool on = ViewOption(v, command - kPerspective, &mixed);
    state->check = Mark(on, mixed);
    return true;
  }
  const bool display = Within(command, kFrame, kLegend) || Within(command, kNoGrid, kFullGrid) ||
                       Within(command, kXGrid, kZGrid);
  if (display) {
    uint32_t options = 0, applicable = 0, differ = 0;
    if (ctx != nullptr) GetDisplayOptions(ctx, id, &options, &applicable, &differ);
    const uint32_t bit = Within(command, kNoGrid, kFullGrid) ? kGridLevel[command - kNoGrid] : DisplayBit(command);
    state->enabled = (applicable & bit) != 0;
    state->check = Mark(options, differ, bit);
    state->radio = !Within(command, kFrame, kLegend);
    return true;
  }
  if (Within(command, kNoSync, kBothSync)) {
    int32_t offered = 0, differ = 0;
    const int32_t modes = ctx != nullptr ? GetScaleSync(ctx, id, &offered, &differ) : 0;
    const int32_t mode = kSyncMode[command - kNoSync];
    state->enabled = (offered & mode) != 0;
    state->check = Mark(static_cast<uint32_t>(modes), static_cast<uint32_t>(differ), static_cast<uint32_t>(mode));
    state->radio = true;
    return true;
  }
  if (command == kSelectSyncGroup) {
    state->enabled = ctx != nullptr && HasSyncGroup(ctx, id);
    return true;
  }
  if (command == kIdleProcessing) {
    state->enabled = ctx != nullptr && HasIdleHandler(ctx, id);
    state->check = ctx != nullptr && IsIdleProcessingOn(ctx, id) ? 1 : 0;
    return true;
  }
  if (Within(command, kLayout1x1, kFixedLayout)) {
    state->enabled = ctx != nullptr && HasPlotMenu(ctx, id);
    state->radio = true;
    bool anchored = false, proportional = false;
    const bool free = ctx != nullptr && GetFreeLayoutState(ctx, id, &anchored, &proportional);
    if (command == kFreeLayout) {
      state->check = proportional ? 1 : 0;
    } else if (command == kFixedLayout) {
      state->check = anchored ? 1 : 0;
    } else {
      int32_t rows = 0, columns = 0;
      if (ctx != nullptr) GetSubplotGrid(ctx, id, &rows, &columns);
      const int k = command - kLayout1x1;
      state->check = !free && rows == kLayoutRows[k] && columns == kLayoutColumns[k] ? 1 : 0;
    }
    return true;
  }
  return false;
}

}  // namespace oxe
