// The figure's state that the user changes with the mouse and the menus,
// kept in four standard variables of the instance so that undo, redo and
// data files carry it with the application's own variables:
//   _pl    [rows, columns, then per subplot: plot, flag word, four fixed
//          limits, four overview values (when any subplot has an overview),
//          the rectangle (in free layout)]
//   _ssync one row of (code, group) per subplot, [] when none is synchronised
//   _3d    one row of 17 camera values per 3-D subplot
//   _ppl   the subplot parameters (kept there by the parameter operations)
// Application code, data files and undo all write these variables, so
// reading them back treats them as outside input: a value that does not fit
// the layout is passed over, never used to address anything.
#pragma once

#include <cmath>
#include <cstdint>

#include "framework/framework_context.h"

namespace oxe {

// Whether the n values are all finite.
inline bool AllFinite(const double* v, int n) {
  for (int k = 0; k < n; ++k)
    if (!std::isfinite(v[k])) return false;
  return true;
}

struct InstanceRecord;
struct SubplotRecord;

// Bits of the flag word of one subplot in _pl.
enum LayoutFlagBits : uint32_t {
  kLayoutLogX = 0x1,
  kLayoutGridX = 0x20,
  kLayoutLogY = 0x40,
  kLayoutDbY = 0x80,
  kLayoutGridY = 0x800,
  kLayoutEqualScales = 0x1000,
  kLayoutBasicGrid = 0x2000,
  kLayoutFullGrid = 0x4000,
  kLayoutNoFrame = 0x8000,
  kLayoutNoLabel = 0x10000,
  kLayoutSelected = 0x20000,
  kLayoutLegend = 0x40000,
  kLayoutNoMargin = 0x80000,
  kLayoutLegendCorner1 = 0x100000,
  kLayoutLegendCorner2 = 0x200000,
  kLayoutPixelScale = 0x400000,
  kLayoutOverview = 0x800000,
};

// Values per row of _3d.
inline constexpr int kCameraRowValues = 17;

// The flags of a _pl row that come from a subplot's scale flags (logarithmic
// and decibel axes) and option word (grids, frame, label, legend and its
// corner, margin).
uint32_t LayoutScaleAndOptionFlags(uint32_t scale, uint32_t options);

// The code of _ssync for a synchronisation mode: 0 none, 1 x, 2 y, 3 both.
double LayoutSyncCode(int32_t mode);
// One row of _3d for subplot k, and a row given back to a subplot (whose
// layout is then computed again).
void WriteCameraRow(const SubplotRecord* s, int32_t k, double* row);
void ApplyCameraRow(SubplotRecord* s, const double* row);

// Writes _pl, _ssync and _3d into the current history row. Stops at the
// first step that fails (for lack of memory), leaving what that step would
// have replaced; reports nothing.
void SaveFigureLayoutVariables(FrameworkContext* ctx, int32_t id);
// Applies _pl, _3d, _ppl and _ssync of the current history row to the
// figure. A variable, or a row of one, that does not describe this figure
// is passed over. Memory statuses come before any change, so that the
// caller can grow the block and repeat; 10042 for a missing instance.
int RestoreFromHistory(FrameworkContext* ctx, int32_t id);

// Fixed layout: the contents of the subplots in `mask` (plot, scale and
// display flags, limits, 3-D view, synchronisation, parameter) move by the
// shift over the grid of _pl, read from the current history row (_ppl
// from the row before), and the contents they displace fill the cells they
// leave; with `copy` the moved cells keep their own. The shift must keep
// every moved subplot inside the grid. A variable that is missing, of the
// wrong shape or for another grid abandons the move. Memory statuses of the
// parameter store are returned (the move may be repeated: it starts from
// the same rows); 10042 without the instance.
int MoveSelectedSubplots(FrameworkContext* ctx, int32_t id, int32_t mask, int32_t columnShift, int32_t rowShift,
                         bool copy);

}  // namespace oxe
