/*
 * Turns menu command names into numeric codes and, for one instance, answers whether a code is
 * enabled, whether it shows as checked, and carries it out. The three functions that take a code
 * split the same number ranges and index small tables with the code less the start of its range,
 * so a moved code must be changed in all of them and in kNames. Execution asks
 * FigureCommandEnabled first, and toggles set the opposite of the state that FigureCommandChecked
 * reports.
 */
#include "framework/figure/figure_commands.h"

#include <cstring>

#include "base/strings.h"
#include "engine/status.h"
#include "figures/subplot_record.h"
#include "framework/events/mouse_events.h"
#include "framework/figure/figure_options.h"
#include "framework/figure/plot_choice.h"
#include "framework/figure/subplot_layout.h"
#include "framework/figure/view_selection.h"
#include "framework/host_interface.h"
#include "framework/instances/instance_records.h"
#include "framework/variables/variable_store.h"

namespace oxe {

namespace {

// Names by code; codes without a name are executed by code only. The
// layout codes 41 to 65 are decoded from their name instead.
constexpr const char* kNames[kFigureCommandCount + 1] = {
    nullptr,
    "file/reset",
    "action/manipulate",
    "action/zoom",
    nullptr,
    "action/zoom-x",
    nullptr,
    "action/drag",
    nullptr,
    "action/select",
    "edit/select-all",
    "edit/unselect-all",
    "scale/locked",
    "scale/zoom-in",
    "scale/zoom-out",
    "scale/zoom-x-in",
    "scale/zoom-x-out",
    "scale/log-x",
    "scale/log-y",
    "scale/db-y",
    "scale-sync/no",
    "scale-sync/x",
    "scale-sync/y",
    "scale-sync/xy",
    "scale-sync/select",
    "3d/perspective",
    "3d/auto-target",
    "3d/auto-view-point",
    "3d/auto-up-vector",
    "figure/frame",
    "figure/margin",
    "figure/label",
    "figure/legend",
    "grid/no",
    "grid/basic",
    "grid/full",
    "grid/x",
    "grid/y",
    "grid/z",
    "vz/idle-processing",
    "vz/sandbox",
    // 41 to 66: the layouts, decoded below.
    nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
    nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
    nullptr, nullptr, nullptr, nullptr,
    "layout/free",
    "layout/fixed",
};

// A layout code is 41 + 5 * rows + columns with counts of 1 to 4, so 1x1 is 47 and 4x4 is 65.
// Numbers in the range that would mean a zero count, such as 41 to 46 and 51, are not layouts.
constexpr int32_t kFirstLayoutCode = 41;
constexpr int32_t kLastLayoutCode = 65;
constexpr int32_t kNoOperationCode = 66;
constexpr int32_t kFreeLayoutCode = 67;
constexpr int32_t kFixedLayoutCode = 68;
constexpr char kLayoutPrefix[] = "layout/";
constexpr int32_t kLayoutNameLength = 10;

// The interaction mode each of the codes 2 to 9 stores.
constexpr int32_t kModeOfCode[10] = {0, 0, 1, 2, 6, 3, 7, 4, 8, 5};
// Scale flags of 17 to 19, synchronisation modes of 20 to 23, display
// options of 29 to 38.
constexpr uint32_t kScaleBit[3] = {ScaleLogX, ScaleLogY, ScaleDbY};
constexpr int32_t kSyncMode[4] = {1, 2, 4, 8};
// Indexed by code less 29. The entries for 33 to 35 are the three grid levels, which kGridLevels
// joins into one mask: 0x10000 | 0x20000 | 0x40000 is 0x70000.
constexpr uint32_t kOptionBit[10] = {0x80000, 0x1000000, 0x100000, 0x200000, 0x10000,
                                     0x20000, 0x40000,   0x4,      0x80,     0x1000};

constexpr uint32_t kGridLevels = 0x70000;
constexpr uint32_t kUserScaleFlags = 0x13;

bool IsDigit1To4(char c) { return c >= '1' && c <= '4'; }

// Rows and columns of a layout code; false for the codes that decode to a
// zero count.
bool DecodeLayout(int32_t code, int32_t* rows, int32_t* columns) {
  *rows = (code - kFirstLayoutCode) / 5;
  *columns = (code - kFirstLayoutCode) % 5;
  // Code 53 gives 12 / 5 = 2 rows and 12 % 5 = 2 columns. Code 46 gives 1 row and 0 columns and is
  // refused; the outputs are written even then, so callers must test the result.
  return *rows >= 1 && *rows <= 4 && *columns >= 1 && *columns <= 4;
}

// The 3-D option of codes 25 to 28 as read, and its setter.
bool ViewOption(const ViewOptions3D& v, int32_t code, bool* mixed) {
  // The default stands for 28, so callers restrict the code to 25 to 28 first. SetViewOption pairs
  // the same codes with the same options and must stay in step.
  switch (code) {
    case 25: *mixed = v.perspectiveMixed; return v.perspective;
    case 26: *mixed = v.autoTargetMixed; return v.autoTarget;
    case 27: *mixed = v.autoViewPointMixed; return v.autoViewPoint;
    default: *mixed = v.autoUpVectorMixed; return v.autoUpVector;
  }
}

void SetViewOption(FrameworkContext* ctx, int32_t id, int32_t code, bool on) {
  switch (code) {
    case 25: SetPerspective(ctx, id, on); break;
    case 26: SetAutoTarget(ctx, id, on); break;
    case 27: SetAutoViewPoint(ctx, id, on); break;
    default: SetAutoUpVector(ctx, id, on); break;
  }
}

// The grid level of codes 33 to 35: the level, or its neighbour when every
// selected subplot has it already.
uint32_t GridLevelValue(int32_t code, uint32_t common) {
  // Choosing a level that is already on moves off it: no grid becomes basic, basic becomes none,
  // and full drops to basic. With code 35 and 0x40000 set, the result is 0x20000.
  constexpr uint32_t kLevel[3] = {0x10000, 0x20000, 0x40000};
  constexpr uint32_t kWhenOn[3] = {0x20000, 0x10000, 0x20000};
  const int k = code - 33;
  return (common & kLevel[k]) ? kWhenOn[k] : kLevel[k];
}

// One undo row for the new grid, which is drawn at the next redraw.
void ChangeGrid(FrameworkContext* ctx, int32_t id, int32_t rows, int32_t columns) {
  // The snapshot must come before the new grid is set, since undo has to bring back the old one.
  PushSnapshot(FrameworkVariableStore(ctx), id, kLayoutAction);
  SetSubplotGrid(ctx, id, rows, columns);
}

}  // namespace

int32_t FigureCommandCode(const char* name, int32_t length) {
  if (name == nullptr || length <= 0) return 0;
  for (int32_t code = 1; code <= kFigureCommandCount; ++code) {
    if (code == kFirstLayoutCode) {
      // The length is tested first, so that reading characters 7 to 9 stays inside the name.
      // layout/2x3 gives 41 + 10 + 3 = 54; a digit of 0 or above 4 gives no code.
      if (length == kLayoutNameLength && EqualStrings(name, 7, kLayoutPrefix, 7, true) && IsDigit1To4(name[7]) &&
          name[8] == 'x' && IsDigit1To4(name[9]))
        return kFirstLayoutCode + 5 * (name[7] - '0') + (name[9] - '0');
      // The loop's increment then moves on to 67, past the layout codes and the nameless 66, to
      // the last two names.
      code = kLastLayoutCode + 1;
      continue;
    }
    const char* entry = kNames[code];
    if (entry != nullptr && EqualStrings(name, length, entry, static_cast<int>(std::strlen(entry)), true))
      return code;
  }
  return 0;
}

bool FigureCommandEnabled(FrameworkContext* ctx, int32_t id, int32_t code) {
  if (FindInstanceRecord(ctx, id) == nullptr) return false;
  if (code >= 17 && code <= 19) {
    uint32_t changeable = 0;
    GetScaleOptions(ctx, id, nullptr, &changeable, nullptr);
    return (changeable & kScaleBit[code - 17]) != 0;
  }
  if (code >= 20 && code <= 23) {
    int32_t offered = 0;
    GetScaleSync(ctx, id, &offered, nullptr);
    return (offered & kSyncMode[code - 20]) != 0;
  }
  if (code >= 29 && code <= 38) {
    uint32_t applicable = 0;
    GetDisplayOptions(ctx, id, nullptr, &applicable, nullptr);
    return (applicable & kOptionBit[code - 29]) != 0;
  }
  // The whole layout range is answered alike, including numbers that DecodeLayout refuses;
  // ExecuteFigureCommand rejects those.
  if ((code >= kFirstLayoutCode && code <= kLastLayoutCode) || code == kFreeLayoutCode || code == kFixedLayoutCode)
    return HasPlotMenu(ctx, id);
  switch (code) {
    case 12: case 13: case 14: case 15: case 16:
      return CanLockScale(ctx, id);
    case 24:
      return HasSyncGroup(ctx, id);
    case 25: case 26: case 27: case 28:
      return GetViewOptions3D(ctx, id, nullptr);
    case 39:
      return HasIdleHandler(ctx, id);
    default:
      // The instance exists: file/reset, the sandbox, the modes, the
      // selection, and the codes that name no operation.
      return true;
  }
}

bool FigureCommandChecked(FrameworkContext* ctx, int32_t id, int32_t code, bool* mixed) {
  bool ignored = false;
  // Binding to a local when mixed is null lets the code below write the flag without testing the
  // pointer.
  bool& disagree = mixed != nullptr ? *mixed : ignored;
  disagree = false;
  if (FindInstanceRecord(ctx, id) == nullptr) return false;
  // The interaction mode is read from the context, not the instance, so existing instances all get
  // the same answer.
  if (code >= 2 && code <= 9) return GetInteractionMode(ctx) == kModeOfCode[code];
  if (code >= 17 && code <= 19) {
    uint32_t flags = 0, differ = 0;
    GetScaleOptions(ctx, id, &flags, nullptr, &differ);
    disagree = (differ & kScaleBit[code - 17]) != 0;
    return (flags & kScaleBit[code - 17]) != 0;
  }
  if (code >= 20 && code <= 23) {
    int32_t differ = 0;
    const int32_t modes = GetScaleSync(ctx, id, nullptr, &differ);
    disagree = (differ & kSyncMode[code - 20]) != 0;
    return (modes & kSyncMode[code - 20]) != 0;
  }
  if (code >= 25 && code <= 28) {
    ViewOptions3D v;
    GetViewOptions3D(ctx, id, &v);
    return ViewOption(v, code, &disagree);
  }
  if (code >= 29 && code <= 38) {
    uint32_t options = 0, differ = 0;
    GetDisplayOptions(ctx, id, &options, nullptr, &differ);
    disagree = (differ & kOptionBit[code - 29]) != 0;
    return (options & kOptionBit[code - 29]) != 0;
  }
  if (code >= kFirstLayoutCode && code <= kLastLayoutCode) {
    int32_t rows = 0, columns = 0, gridRows = 0, gridColumns = 0;
    if (!DecodeLayout(code, &rows, &columns)) return false;
    bool anchored = false, proportional = false;
    // While a free layout is in force no grid entry is checked, even if the rows and columns
    // happen to agree.
    if (GetFreeLayoutState(ctx, id, &anchored, &proportional)) return false;
    GetSubplotGrid(ctx, id, &gridRows, &gridColumns);
    return rows == gridRows && columns == gridColumns;
  }
  if (code == kFreeLayoutCode || code == kFixedLayoutCode) {
    bool anchored = false, proportional = false;
    if (!GetFreeLayoutState(ctx, id, &anchored, &proportional)) return false;
    return code == kFreeLayoutCode ? proportional : anchored;
  }
  switch (code) {
    case 12:
      return IsScaleLocked(ctx, id, &disagree);
    case 39:
      return IsIdleProcessingOn(ctx, id);
    case kFigureCommandSandbox:
      return GetInstanceSandbox(ctx, id);
    default:
      return false;
  }
}

int ExecuteFigureCommand(FrameworkContext* ctx, int32_t id, int32_t code) {
  // A code that does not apply now, or an instance that is gone, counts as success without effect.
  // Passing this test also means that the record exists before its flags are dereferenced.
  if (!FigureCommandEnabled(ctx, id, code)) return 0;
  int32_t* changes = GetInstanceFlags(ctx, id);
  *changes |= kChangeVariables;
  if (code >= 2 && code <= 9) {
    SetInteractionMode(ctx, kModeOfCode[code]);
    return 0;
  }
  if (code >= 17 && code <= 19) {
    uint32_t flags = 0;
    GetScaleOptions(ctx, id, &flags, nullptr, nullptr);
    // The exclusive or flips the one flag of this command and leaves the others as they were read.
    SetScaleOptions(ctx, id, kUserScaleFlags, flags ^ kScaleBit[code - 17]);
    return 0;
  }
  if (code >= 20 && code <= 23) {
    SetScaleSync(ctx, id, kSyncMode[code - 20]);
    return 0;
  }
  if (code >= 25 && code <= 28) {
    ViewOptions3D v;
    GetViewOptions3D(ctx, id, &v);
    bool differ = false;
    SetViewOption(ctx, id, code, !ViewOption(v, code, &differ));
    return 0;
  }
  if (code >= 29 && code <= 38) {
    uint32_t options = 0;
    GetDisplayOptions(ctx, id, &options, nullptr, nullptr);
    // The grid levels exclude each other, so the mask covers all three and the new level replaces
    // the old. The other options pass a one-bit mask, under which ~options flips just that bit:
    // with 0x4 set, code 36 clears it.
    if (code >= 33 && code <= 35)
      SetDisplayOptions(ctx, id, kGridLevels, GridLevelValue(code, options));
    else
      SetDisplayOptions(ctx, id, kOptionBit[code - 29], ~options);
    return 0;
  }
  if (code >= kFirstLayoutCode && code <= kLastLayoutCode) {
    int32_t rows = 0, columns = 0;
    if (!DecodeLayout(code, &rows, &columns)) return kNotSupported;
    ChangeGrid(ctx, id, rows, columns);
    return 0;
  }
  switch (code) {
    // Only marks the restart as wanted; nothing is restarted inside this call.
    case 1:
      *changes |= kChangeRestart;
      return 0;
    case 10:
    case 11:
      return SelectAllSubplots(ctx, id, code == 10);
    case 12:
      ToggleScaleLock(ctx, id);
      return 0;
    // The in and out factors are reciprocal, and the x-only commands pass 1.0 for y to leave that
    // axis unscaled.
    case 13: ZoomSelectedSubplots(ctx, id, 2.0, 2.0); return 0;
    case 14: ZoomSelectedSubplots(ctx, id, 0.5, 0.5); return 0;
    case 15: ZoomSelectedSubplots(ctx, id, 2.0, 1.0); return 0;
    case 16: ZoomSelectedSubplots(ctx, id, 0.5, 1.0); return 0;
    case 24:
      SelectSyncGroup(ctx, id);
      return 0;
    case 39:
      SetIdleProcessing(ctx, id, !IsIdleProcessingOn(ctx, id));
      return 0;
    case kFigureCommandSandbox:
      SetInstanceSandbox(ctx, id, !GetInstanceSandbox(ctx, id));
      return 0;
    case kFreeLayoutCode:
    case kFixedLayoutCode:
      SetFreeLayout(ctx, id, code == kFixedLayoutCode);
      return 0;
    // FigureCommandEnabled answers true for codes that name no operation, so they get here and are
    // refused, whereas a command that is merely disabled has already returned 0.
    case kNoOperationCode:
    default:
      return kNotSupported;
  }
}

}  // namespace oxe
