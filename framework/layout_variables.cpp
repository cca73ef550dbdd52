/*
 * Copies a figure's subplot state into variables in the current history row of its instance: grid
 * and limits, scale synchronisation, and 3D cameras. Each saver pushes a matrix on the
 * interpreter's stack, fills it through the returned pointer and leaves it to StoreTop, which
 * moves it into the store and pops it. The savers run in a fixed order, and the first failure
 * skips the rest without a status for the caller.
 */
#include "framework/layout_variables.h"

#include <cmath>
#include <cstring>

#include "engine/push.h"
#include "engine/stack_ops.h"
#include "engine/value_image.h"
#include "figures/scale_overview.h"
#include "figures/subplot_record.h"
#include "figures/subplot_zoom.h"
#include "framework/instance_records.h"
#include "framework/instance_variables.h"
#include "framework/subplot_layout.h"
#include "framework/variable_store.h"

namespace oxe {

namespace {

// The subplot's scale flags and options as one flag word of _pl.
uint32_t LayoutFlagWord(const InstanceRecord* record, int32_t k) {
  const SubplotRecord* s = &record->subplots[k];
  const uint32_t scale = s->scaleFlags;
  const uint32_t options = GetSubplotOptionFlags(s);
  uint32_t f = 0;
  if (scale & ScaleLogX) f |= kLayoutLogX;
  if (scale & ScaleLogY) f |= kLayoutLogY;
  if (scale & ScaleDbY) f |= kLayoutDbY;
  if (scale & ScaleEqual) f |= kLayoutEqualScales;
  if (scale & ScalePixel) f |= kLayoutPixelScale;
  if (options & 0x4) f |= kLayoutGridX;
  if (options & 0x80) f |= kLayoutGridY;
  if (options & 0x20000) f |= kLayoutBasicGrid;
  if (options & 0x40000) f |= kLayoutFullGrid;
  // Frame, label and margin are recorded by their absence, so a subplot that has all three sets
  // none of these bits.
  if (!(options & OptionFrame)) f |= kLayoutNoFrame;
  if (!(options & OptionLabel)) f |= kLayoutNoLabel;
  if (options & OptionLegend) f |= kLayoutLegend;
  if (options & 0x400000) f |= kLayoutLegendCorner1;
  if (options & 0x800000) f |= kLayoutLegendCorner2;
  if (!(options & OptionMargin)) f |= kLayoutNoMargin;
  // The selection holds one bit per subplot: with the value 8, only k = 3 is selected. The
  // unsigned cast keeps the sign bit from being copied down by the shift.
  if ((static_cast<uint32_t>(record->selection) >> k) & 1) f |= kLayoutSelected;
  if (s->overviewShown) f |= kLayoutOverview;
  return f;
}

// Stores the value on top as the variable in the current row and pops it;
// the variables-changed flag stays as it is, since the figure's own state is
// no change of the application's.
int StoreTop(FrameworkContext* ctx, int32_t id, int32_t variable) {
  InterpContext* interp = FrameworkInterp(ctx);
  int units = 0;
  // The size comes first because the store must reserve the block before the value is copied into
  // it.
  int status = GetValueCopySize(interp, 0, &units);
  void* data = nullptr;
  if (status == 0) status = PutStoredValue(FrameworkVariableStore(ctx), id, 0, variable, units, &data);
  if (status == 0) CopyValueOut(interp, 0, data);
  // Popped after a failure too, so the savers leave the stack at the depth they found.
  DeleteValues(interp, 0, 1);
  return status;
}

int SaveLayout(FrameworkContext* ctx, int32_t id) {
  const InstanceRecord* record = FindInstanceRecord(ctx, id);
  const int32_t n = ShownSubplotCount(record);
  bool overview = false;
  for (int32_t k = 0; k < n; ++k) overview = overview || record->subplots[k].overviewShown;
  // One overview anywhere widens the entries of all subplots, which keeps them equally long. Four
  // shown subplots with an overview and no free layout give w = 10 and 2 + 4 * 10 = 42 values.
  const int32_t w = 6 + (overview ? 4 : 0) + (record->freeLayout ? 4 : 0);
  double* v = nullptr;
  if (const int status = PushMatrix(FrameworkInterp(ctx), 1, 2 + n * w, &v, nullptr)) return status;
  // Looked up again, so that nothing below relies on the record staying in place during the push.
  record = FindInstanceRecord(ctx, id);
  v[0] = record->rows;
  v[1] = record->columns;
  for (int32_t k = 0; k < n; ++k) {
    const SubplotRecord* s = &record->subplots[k];
    double* out = v + 2 + k * w;
    out[0] = s->plot;
    out[1] = LayoutFlagWord(record, k);
    // Zeros stand for any limit that GetFixedLimits leaves unset.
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

// Codes of _ssync by synchronisation mode.
double SyncCode(int32_t mode) {
  switch (mode) {
    case 2: return 1;
    case 4: return 2;
    case 8:
    case 6: return 3;  // x and y given as the two separate bits
    default: return 0;
  }
}

int SaveSync(FrameworkContext* ctx, int32_t id) {
  const InstanceRecord* record = FindInstanceRecord(ctx, id);
  const int32_t n = ShownSubplotCount(record);
  bool any = false;
  for (int32_t k = 0; k < n; ++k) any = any || record->subplots[k].syncMode != 1;
  InterpContext* interp = FrameworkInterp(ctx);
  // When every subplot has mode 1, an empty matrix replaces whatever an earlier save stored.
  if (!any) {
    if (const int status = PushEmptyMatrix(interp)) return status;
    return StoreTop(ctx, id, kScaleSyncVariable);
  }
  double* v = nullptr;
  if (const int status = PushMatrix(interp, n, 2, &v, nullptr)) return status;
  record = FindInstanceRecord(ctx, id);
  for (int32_t k = 0; k < n; ++k) {
    v[2 * k] = SyncCode(record->subplots[k].syncMode);
    v[2 * k + 1] = record->subplots[k].syncGroup;
  }
  return StoreTop(ctx, id, kScaleSyncVariable);
}

// The 32-bit word that begins with a flag byte of the record.
double WordAt(const uint8_t* p) {
  uint32_t word = 0;
  // Copies the flag byte and the three bytes after it; memcpy needs no alignment of p.
  std::memcpy(&word, p, sizeof word);
  return word;
}

int SaveCameras(FrameworkContext* ctx, int32_t id) {
  const InstanceRecord* record = FindInstanceRecord(ctx, id);
  const int32_t n = ShownSubplotCount(record);
  int32_t count = 0;
  // The matrix needs its row count before it is filled, hence a separate pass over the subplots.
  for (int32_t k = 0; k < n; ++k) count += record->subplots[k].is3D ? 1 : 0;
  double* v = nullptr;
  if (const int status = PushMatrix(FrameworkInterp(ctx), count, kCameraRowValues, &v, nullptr))
    return status;
  record = FindInstanceRecord(ctx, id);
  for (int32_t k = 0; k < n; ++k) {
    const SubplotRecord* s = &record->subplots[k];
    if (!s->is3D) continue;
    double* row = v;
    v += kCameraRowValues;
    // 2D subplots have no row, so each row must carry its subplot's index.
    row[0] = k;
    row[1] = s->cameraFlags;
    row[2] = WordAt(&s->orthographic);
    row[3] = WordAt(&s->autoDataAspect);
    // The triples fill columns 4 to 12 and 14 to 16; column 13 is left for the view factor.
    for (int j = 0; j < 3; ++j) {
      row[4 + j] = s->cameraPosition[j];
      row[7 + j] = s->cameraTarget[j];
      row[10 + j] = s->upVector[j];
      row[14 + j] = s->dataAspect[j];
    }
    row[13] = s->viewFactor;
  }
  return StoreTop(ctx, id, kCameraVariable);
}

}  // namespace

void SaveFigureLayoutVariables(FrameworkContext* ctx, int32_t id) {
  // The savers use the record without a null check, so an unknown instance must stop here.
  if (FindInstanceRecord(ctx, id) == nullptr) return;
  if (SaveLayout(ctx, id) != 0) return;
  if (SaveSync(ctx, id) != 0) return;
  SaveCameras(ctx, id);
}

}  // namespace oxe
