#include "framework/figure/layout_variables.h"

#include <cmath>
#include <cstring>

#include "engine/arguments/args.h"
#include "engine/values/lists.h"
#include "engine/values/push.h"
#include "engine/values/stack_ops.h"
#include "engine/images/value_image.h"
#include "base/convert.h"
#include "figures/scale_overview.h"
#include "figures/subplot_camera.h"
#include "figures/subplot_record.h"
#include "figures/subplot_scale.h"
#include "figures/subplot_zoom.h"
#include "framework/instances/instance_records.h"
#include "framework/variables/instance_variables.h"
#include "framework/figure/plot_choice.h"
#include "framework/variables/standard_variables.h"
#include "framework/status.h"
#include "framework/figure/subplot_layout.h"
#include "framework/variables/variable_store.h"

namespace oxe {

namespace {

// The subplot's scale flags and options as one flag word of _pl.
uint32_t LayoutFlagWord(const InstanceRecord* record, int32_t k) {
  const SubplotRecord* s = &record->subplots[k];
  uint32_t f = LayoutScaleAndOptionFlags(s->scaleFlags, GetSubplotOptionFlags(s));
  if (s->scaleFlags & ScaleEqual) f |= kLayoutEqualScales;
  if (s->scaleFlags & ScalePixel) f |= kLayoutPixelScale;
  if ((static_cast<uint32_t>(record->selection) >> k) & 1) f |= kLayoutSelected;
  if (s->overviewShown) f |= kLayoutOverview;
  return f;
}

}  // namespace

uint32_t LayoutScaleAndOptionFlags(uint32_t scale, uint32_t options) {
  uint32_t f = 0;
  if (scale & ScaleLogX) f |= kLayoutLogX;
  if (scale & ScaleLogY) f |= kLayoutLogY;
  if (scale & ScaleDbY) f |= kLayoutDbY;
  if (options & 0x4) f |= kLayoutGridX;
  if (options & 0x80) f |= kLayoutGridY;
  if (options & 0x20000) f |= kLayoutBasicGrid;
  if (options & 0x40000) f |= kLayoutFullGrid;
  if (!(options & OptionFrame)) f |= kLayoutNoFrame;
  if (!(options & OptionLabel)) f |= kLayoutNoLabel;
  if (options & OptionLegend) f |= kLayoutLegend;
  if (options & 0x400000) f |= kLayoutLegendCorner1;
  if (options & 0x800000) f |= kLayoutLegendCorner2;
  if (!(options & OptionMargin)) f |= kLayoutNoMargin;
  return f;
}

double LayoutSyncCode(int32_t mode) {
  switch (mode) {
    case 2: return 1;
    case 4: return 2;
    case 8:
    case 6: return 3;  // x and y given as the two separate bits
    default: return 0;
  }
}

namespace {

// The 32-bit word that begins with a flag byte of the record.
double WordAt(const uint8_t* p) {
  uint32_t word = 0;
  std::memcpy(&word, p, sizeof word);
  return word;
}

}  // namespace

void WriteCameraRow(const SubplotRecord* s, int32_t k, double* row) {
  row[0] = k;
  row[1] = s->cameraFlags;
  row[2] = WordAt(&s->orthographic);
  row[3] = WordAt(&s->autoDataAspect);
  for (int j = 0; j < 3; ++j) {
    row[4 + j] = s->cameraPosition[j];
    row[7 + j] = s->cameraTarget[j];
    row[10 + j] = s->upVector[j];
    row[14 + j] = s->dataAspect[j];
  }
  row[13] = s->viewFactor;
}

void ApplyCameraRow(SubplotRecord* s, const double* row) {
  s->cameraFlags = static_cast<uint32_t>(DoubleToInt64(row[1]));
  // The flag bytes begin their words; the rest of each word stays clear.
  s->orthographic = static_cast<uint8_t>(DoubleToInt64(row[2]) & 0xFF);
  s->autoDataAspect = static_cast<uint8_t>(DoubleToInt64(row[3]) & 0xFF);
  for (int j = 0; j < 3; ++j) {
    s->cameraPosition[j] = row[4 + j];
    s->cameraTarget[j] = row[7 + j];
    s->upVector[j] = row[10 + j];
    s->dataAspect[j] = row[14 + j];
  }
  s->viewFactor = row[13];
  // Only a 3-D subplot has a camera row: it is known as one before its
  // first drawing (a data file sets the cameras and then the
  // synchronisation, which leaves 3-D subplots alone).
  MarkSubplot3D(s, true);
  ComputeSubplotLayout(s);
}

namespace {

// Stores the value on top as the variable in the current row and pops it;
// the variables-changed flag stays as it is, since the figure's own state is
// no change of the application's.
int StoreTop(FrameworkContext* ctx, int32_t id, int32_t variable) {
  InterpContext* interp = FrameworkInterp(ctx);
  int units = 0;
  int status = GetValueCopySize(interp, 0, &units);
  void* data = nullptr;
  if (status == 0) status = PutStoredValue(FrameworkVariableStore(ctx), id, 0, variable, units, &data);
  if (status == 0) CopyValueOut(interp, 0, data);
  DeleteValues(interp, 0, 1);
  return status;
}

int SaveLayout(FrameworkContext* ctx, int32_t id) {
  const InstanceRecord* record = FindInstanceRecord(ctx, id);
  const int32_t n = ShownSubplotCount(record);
  bool overview = false;
  for (int32_t k = 0; k < n; ++k) overview = overview || record->subplots[k].overviewShown;
  const int32_t w = 6 + (overview ? 4 : 0) + (record->freeLayout ? 4 : 0);
  double* v = nullptr;
  if (const int status = PushMatrix(FrameworkInterp(ctx), 1, 2 + n * w, &v, nullptr)) return status;
  record = FindInstanceRecord(ctx, id);
  v[0] = record->rows;
  v[1] = record->columns;
  for (int32_t k = 0; k < n; ++k) {
    const SubplotRecord* s = &record->subplots[k];
    double* out = v + 2 + k * w;
    out[0] = s->plot;
    out[1] = LayoutFlagWord(record, k);
    out[2] = out[3] = out[4] = out[5] = 0;
    GetFixedLimits(s, &out[2], &out[3], &out[4], &out[5]);
    int at = 6;
    if (overview) {
      GetOverviewRect(s, &out[6], &out[7], &out[8], &out[9]);
      at = 10;
    }
    if (record->freeLayout) std::memcpy(&out[at], s->subplotRect, 4 * sizeof(double));
  }
  return StoreTop(ctx, id, kLayoutVariable);
}


int SaveSync(FrameworkContext* ctx, int32_t id) {
  const InstanceRecord* record = FindInstanceRecord(ctx, id);
  const int32_t n = ShownSubplotCount(record);
  bool any = false;
  for (int32_t k = 0; k < n; ++k) any = any || record->subplots[k].syncMode != 1;
  InterpContext* interp = FrameworkInterp(ctx);
  if (!any) {
    if (const int status = PushEmptyMatrix(interp)) return status;
    return StoreTop(ctx, id, kScaleSyncVariable);
  }
  double* v = nullptr;
  if (const int status = PushMatrix(interp, n, 2, &v, nullptr)) return status;
  record = FindInstanceRecord(ctx, id);
  for (int32_t k = 0; k < n; ++k) {
    v[2 * k] = LayoutSyncCode(record->subplots[k].syncMode);
    v[2 * k + 1] = record->subplots[k].syncGroup;
  }
  return StoreTop(ctx, id, kScaleSyncVariable);
}

int SaveCameras(FrameworkContext* ctx, int32_t id) {
  const InstanceRecord* record = FindInstanceRecord(ctx, id);
  const int32_t n = ShownSubplotCount(record);
  int32_t count = 0;
  for (int32_t k = 0; k < n; ++k) count += record->subplots[k].is3D ? 1 : 0;
  double* v = nullptr;
  if (const int status = PushMatrix(FrameworkInterp(ctx), count, kCameraRowValues, &v, nullptr))
    return status;
  record = FindInstanceRecord(ctx, id);
  for (int32_t k = 0; k < n; ++k) {
    const SubplotRecord* s = &record->subplots[k];
    if (!s->is3D) continue;
    WriteCameraRow(s, k, v);
    v += kCameraRowValues;
  }
  return StoreTop(ctx, id, kCameraVariable);
}

}  // namespace

void SaveFigureLayoutVariables(FrameworkContext* ctx, int32_t id) {
  if (FindInstanceRecord(ctx, id) == nullptr) return;
  if (SaveLayout(ctx, id) != 0) return;
  if (SaveSync(ctx, id) != 0) return;
  SaveCameras(ctx, id);
}

// --- Reading the variables back --------------------------------------------------------

namespace {

constexpr int kMostLayoutValues = 2 + kInstanceSubplots * 14;

bool IsWhole(double x, double low, double high) {
  return std::isfinite(x) && x == std::trunc(x) && x >= low && x <= high;
}

// What _pl says, checked against itself; valid only when every count,
// length and flag word fits.
struct SavedLayout {
  bool valid = false;
  int32_t rows = 0, columns = 0, count = 0, width = 0;
  bool overview = false, free = false;
  double values[kMostLayoutValues];
};

struct SavedCameras {
  bool shaped = false;  // present, and empty or of whole rows
  bool present[kInstanceSubplots] = {};
  double rows[kInstanceSubplots][kCameraRowValues];
};

struct SavedSync {
  bool shaped = false;  // present, and empty or of whole pairs
  bool present[kInstanceSubplots] = {};
  int32_t mode[kInstanceSubplots];
  int32_t group[kInstanceSubplots];
};

// Pushes the variable of the current row when it has a value; false when
// it has none or is no real matrix (the value is popped again then).
int PushStoredMatrix(FrameworkContext* ctx, int32_t id, int32_t variable, bool* pushed, int* rows,
                     int* columns, double** re) {
  *pushed = false;
  if (!HasStoredValue(FrameworkVariableStore(ctx), id, 0, variable)) return 0;
  if (const int status = PushInstanceVariable(ctx, id, 0, variable)) return status;
  InterpContext* interp = FrameworkInterp(ctx);
  double* im = nullptr;
  if (GetRealMatrixArg(interp, 0, rows, columns, re, &im) != 0 || im != nullptr) {
    DeleteValues(interp, 0, 1);
    return 0;
  }
  *pushed = true;
  return 0;
}

int ReadLayout(FrameworkContext* ctx, int32_t id, SavedLayout* out) {
  bool pushed = false;
  int rows = 0, columns = 0;
  double* v = nullptr;
  if (const int status = PushStoredMatrix(ctx, id, kLayoutVariable, &pushed, &rows, &columns, &v)) return status;
  if (!pushed) return 0;
  const int64_t size = int64_t{rows} * columns;
  // An empty _pl holds no grid: the figure keeps the one it has. The saved
  // grid is clamped already, so a larger one is no saved layout.
  if (size >= 2 && size <= kMostLayoutValues && IsWhole(v[0], 1, kInstanceSubplots) &&
      IsWhole(v[1], 1, kInstanceSubplots) && v[0] * v[1] <= kInstanceSubplots) {
    out->rows = static_cast<int32_t>(v[0]);
    out->columns = static_cast<int32_t>(v[1]);
    out->count = out->rows * out->columns;
    out->width = size > 2 ? static_cast<int32_t>((size - 2) / out->count) : 6;
    bool fits = size == 2 + int64_t{out->count} * out->width &&
                (out->width == 6 || out->width == 10 || out->width == 14);
    for (int32_t k = 0; fits && k < out->count; ++k) {
      const double flags = v[2 + k * out->width + 1];
      fits = IsWhole(flags, 0, 4294967295.0);
      if (fits && (static_cast<uint32_t>(flags) & kLayoutOverview)) out->overview = true;
    }
    // Ten values are four limits too many without either, fourteen need both.
    out->free = (out->width == 14 && out->overview) || (out->width == 10 && !out->overview);
    if (fits && out->width == 14 && !out->overview) fits = false;
    if (fits) {
      std::memcpy(out->values, v, static_cast<size_t>(size) * sizeof(double));
      out->valid = true;
    }
  }
  DeleteValues(FrameworkInterp(ctx), 0, 1);
  return 0;
}

int ReadCameras(FrameworkContext* ctx, int32_t id, SavedCameras* out) {
  bool pushed = false;
  int rows = 0, columns = 0;
  double* v = nullptr;
  if (const int status = PushStoredMatrix(ctx, id, kCameraVariable, &pushed, &rows, &columns, &v)) return status;
  if (!pushed) return 0;
  out->shaped = rows == 0 || columns == 0 || columns == kCameraRowValues;
  if (columns == kCameraRowValues) {
    for (int r = 0; r < rows; ++r) {
      const double* row = v + int64_t{r} * kCameraRowValues;
      // A row that names no subplot, has flag words that are no words, or
      // numbers that no camera has, is passed over.
      if (!IsWhole(row[0], 0, kInstanceSubplots - 1) || !IsWhole(row[1], 0, 4294967295.0) ||
          !IsWhole(row[2], 0, 4294967295.0) || !IsWhole(row[3], 0, 4294967295.0) ||
          !AllFinite(row + 4, kCameraRowValues - 4) || row[14] == 0 || row[15] == 0 || row[16] == 0)
        continue;
      const int k = static_cast<int>(row[0]);
      out->present[k] = true;
      std::memcpy(out->rows[k], row, sizeof out->rows[k]);
    }
  }
  DeleteValues(FrameworkInterp(ctx), 0, 1);
  return 0;
}

int ReadSync(FrameworkContext* ctx, int32_t id, SavedSync* out) {
  bool pushed = false;
  int rows = 0, columns = 0;
  double* v = nullptr;
  if (const int status = PushStoredMatrix(ctx, id, kScaleSyncVariable, &pushed, &rows, &columns, &v)) return status;
  if (!pushed) return 0;
  out->shaped = rows == 0 || columns == 0 || columns == 2;
  if (columns == 2) {
    for (int k = 0; k < rows && k < kInstanceSubplots; ++k) {
      const double code = v[2 * k], group = v[2 * k + 1];
      if (!IsWhole(group, INT32_MIN, INT32_MAX)) continue;
      out->present[k] = true;
      out->mode[k] = code == 1 ? kSyncX : code == 2 ? kSyncY : code == 3 ? kSyncXY : kSyncNone;
      out->group[k] = static_cast<int32_t>(group);
    }
  }
  DeleteValues(FrameworkInterp(ctx), 0, 1);
  return 0;
}

// The scale flags and options that a flag word of _pl stands for.
void ApplyFlagWord(SubplotRecord* s, uint32_t f) {
  uint32_t scale = 0;
  if (f & kLayoutLogX) scale |= ScaleLogX;
  if (f & kLayoutLogY) scale |= ScaleLogY;
  // Logarithmic y wins over dB.
  if ((f & kLayoutDbY) && !(f & kLayoutLogY)) scale |= ScaleDbY;
  if (f & kLayoutEqualScales) scale |= ScaleEqual;
  if (f & kLayoutPixelScale) scale |= ScalePixel;
  SetSubplotScaleFlags(s, scale, ScaleLogX | ScaleLogY | ScaleDbY | ScaleEqual | ScalePixel);
  uint32_t options = 0;
  if (f & kLayoutGridX) options |= 0x4;
  if (f & kLayoutGridY) options |= 0x80;
  if (f & kLayoutFullGrid)
    options |= 0x40000;
  else if (f & kLayoutBasicGrid)
    options |= 0x20000;
  else
    options |= 0x10000;
  if (!(f & kLayoutNoFrame)) options |= OptionFrame;
  if (!(f & kLayoutNoLabel)) options |= OptionLabel;
  if (f & kLayoutLegend) options |= OptionLegend;
  if (f & kLayoutLegendCorner1) options |= 0x400000;
  if (f & kLayoutLegendCorner2) options |= 0x800000;
  if (!(f & kLayoutNoMargin)) options |= OptionMargin;
  SetSubplotOptionFlags(s, options, 0x1FF0084);
}

void ApplyLayout(FrameworkContext* ctx, int32_t id, const SavedLayout& saved) {
  SetSubplotGrid(ctx, id, saved.rows, saved.columns);
  if (saved.free) SetSingleColumnFreeLayout(ctx, id);
  InstanceRecord* record = FindInstanceRecord(ctx, id);
  record->selection = 0;
  uint32_t selection = 0;
  for (int32_t k = 0; k < saved.count; ++k) {
    const double* v = saved.values + 2 + k * saved.width;
    // Anything but one of the instance's plots (or "none") is unknown here.
    const int32_t plot = IsWhole(v[0], INT32_MIN, INT32_MAX) ? static_cast<int32_t>(v[0]) : kUnknownPlot;
    AssignPlotKeepingParameters(ctx, id, k, plot);
    record = FindInstanceRecord(ctx, id);
    SubplotRecord* s = &record->subplots[k];
    const uint32_t f = static_cast<uint32_t>(v[1]);
    ApplyFlagWord(s, f);
    MarkPlotOptionsSet(s);
    SetScaleInitialised(s, 1);
    UnlockAxes(s);
    SetAxisLimits(s, v[2], v[3], v[4], v[5]);
    if (f & kLayoutSelected) selection |= 1u << k;
    int at = 6;
    if (saved.overview) {
      if (AllFinite(v + 6, 4)) SetOverviewRect(s, v[6], v[7], v[8], v[9], true);
      at = 10;
    }
    if (saved.free && AllFinite(v + at, 4)) SetSubplotViewport(s, v[at], v[at + 1], v[at + 2], v[at + 3]);
    s->syncGroup = 0;
    s->syncMode = kSyncNone;
  }
  record->selection = static_cast<int32_t>(selection);
}

void ApplyCameras(FrameworkContext* ctx, int32_t id, const SavedCameras& saved) {
  InstanceRecord* record = FindInstanceRecord(ctx, id);
  for (int32_t k = 0, n = ShownSubplotCount(record); k < n; ++k) {
    if (!saved.present[k]) continue;
    ApplyCameraRow(&record->subplots[k], saved.rows[k]);
  }
}

}  // namespace

int RestoreFromHistory(FrameworkContext* ctx, int32_t id) {
  if (FindInstanceRecord(ctx, id) == nullptr) return kNonexistentInstance;
  // Everything that needs room is read first: a refusal changes nothing.
  SavedLayout layout;
  SavedCameras cameras;
  SavedSync sync;
  if (const int status = ReadLayout(ctx, id, &layout)) return status;
  if (const int status = ReadCameras(ctx, id, &cameras)) return status;
  if (const int status = ReadSync(ctx, id, &sync)) return status;
  if (layout.valid) ApplyLayout(ctx, id, layout);
  ApplyCameras(ctx, id, cameras);
  // The subplot parameters stay in _ppl of the same row: nothing to apply.
  for (int32_t k = 0; k < kInstanceSubplots; ++k)
    if (sync.present[k]) SetSubplotSync(ctx, id, k, sync.group[k], sync.mode[k]);
  return 0;
}

namespace {

bool InMask(uint32_t mask, int32_t index) { return index >= 0 && index < 32 && ((mask >> index) & 1) != 0; }

// The cell whose content lands in (row, column); see MoveSelectedSubplots.
int32_t SourceCell(int32_t rows, int32_t columns, uint32_t mask, int32_t columnShift, int32_t rowShift, bool copy,
                   int32_t row, int32_t column, int32_t* cursor) {
  const int32_t fromRow = row - rowShift, fromColumn = column - columnShift;
  const auto inGrid = [&](int32_t r, int32_t c) { return r >= 0 && r < rows && c >= 0 && c < columns; };
  if (inGrid(fromRow, fromColumn) && InMask(mask, fromRow * columns + fromColumn)) return fromRow * columns + fromColumn;
  const int32_t here = row * columns + column;
  if (copy || !InMask(mask, here)) return here;
  // A vacated cell takes the next displaced content, in row-major order.
  for (; *cursor < rows * columns; ++*cursor) {
    const int32_t r = *cursor / columns, c = *cursor % columns;
    if (!InMask(mask, *cursor) && inGrid(r - rowShift, c - columnShift) &&
        InMask(mask, (r - rowShift) * columns + c - columnShift))
      return (*cursor)++;
  }
  return here;
}

// The subplot parameters of the row before the current one are used only
// when they are a list with at least one element.
int HasParameterList(FrameworkContext* ctx, int32_t id, bool* has) {
  *has = false;
  if (!HasStoredValue(FrameworkVariableStore(ctx), id, 1, kPlotParametersVariable)) return 0;
  InterpContext* ictx = FrameworkInterp(ctx);
  const StackMark mark(ictx);
  if (const int status = PushInstanceVariable(ctx, id, 1, kPlotParametersVariable)) return status;
  *has = IsListOrCell(ictx, 0) && PushListElement(ictx, 0, 1) == 0;
  mark.Restore(ictx);
  return 0;
}

}  // namespace

int MoveSelectedSubplots(FrameworkContext* ctx, int32_t id, int32_t mask, int32_t columnShift, int32_t rowShift,
                         bool copy) {
  InstanceRecord* record = FindInstanceRecord(ctx, id);
  if (record == nullptr) return kNonexistentInstance;
  SavedLayout layout;
  SavedCameras cameras;
  SavedSync sync;
  bool parameters = false;
  if (const int status = ReadLayout(ctx, id, &layout)) return status;
  if (const int status = ReadCameras(ctx, id, &cameras)) return status;
  if (const int status = ReadSync(ctx, id, &sync)) return status;
  if (const int status = HasParameterList(ctx, id, &parameters)) return status;
  // Application code may have written anything into these variables: a
  // grid that is not the figure's, or entries too short, move nothing.
  record = FindInstanceRecord(ctx, id);
  if (!layout.valid || !cameras.shaped || !sync.shaped || layout.rows != record->rows ||
      layout.columns != record->columns)
    return 0;
  const int32_t rows = layout.rows, columns = layout.columns;
  const auto bits = static_cast<uint32_t>(mask);
  InterpContext* ictx = FrameworkInterp(ctx);
  int32_t cursor = 0;
  for (int32_t row = 0; row < rows; ++row)
    for (int32_t column = 0; column < columns; ++column) {
      const int32_t source = SourceCell(rows, columns, bits, columnShift, rowShift, copy, row, column, &cursor);
      const int32_t target = row * columns + column;
      const double* v = layout.values + 2 + int64_t{source} * layout.width;
      const int32_t plot = IsWhole(v[0], INT32_MIN, INT32_MAX) ? static_cast<int32_t>(v[0]) : kUnknownPlot;
      if (const int status = AssignPlot(ctx, id, row, column, plot, false)) return status;
      record = FindInstanceRecord(ctx, id);
      SubplotRecord* s = &record->subplots[target];
      ApplyFlagWord(s, static_cast<uint32_t>(v[1]));
      MarkPlotOptionsSet(s);
      SetScaleInitialised(s, 1);
      SetAxisLimits(s, v[2], v[3], v[4], v[5]);
      if (cameras.present[source]) ApplyCameraRow(s, cameras.rows[source]);
      if (sync.present[source]) SetSubplotSync(ctx, id, target, sync.group[source], sync.mode[source]);
      else SetSubplotSync(ctx, id, target, 0, kSyncNone);
      if (parameters) {
        if (const int status = GetSubplotParameter(ctx, id, source, true)) return status;
        if (const int status = SetSubplotParameter(ctx, id, target)) {
          DeleteValues(ictx, 0, 1);
          return status;
        }
      }
    }
  return 0;
}

}  // namespace oxe
