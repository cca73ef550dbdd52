/*
 * Implements the interpreter commands that read and set a figure's subplot grid, plot choice,
 * scales, scale linking, free positions, springs, size and parameters. A command takes its
 * instance from the call record, reads its arguments from the value stack, where depth 0 is the
 * last argument, and works directly on the subplot records of that instance. The matrices for
 * properties, linking, positions and springs hold one row per shown subplot, so what a command
 * returns can be passed back to it. Layout changes end in MarkLayoutChanged, which saves the
 * layout variables and requests a redraw. A setter that succeeds must either remove its inputs
 * from the stack or leave one there on purpose as the result.
 */
#include "framework/figure/subplot_builtins.h"

#include <algorithm>
#include <cmath>
#include <string_view>

#include "base/convert.h"
#include "engine/arguments/args.h"
#include "engine/arguments/builtin_support.h"
#include "engine/arguments/conversions.h"
#include "engine/values/lists.h"
#include "engine/values/push.h"
#include "engine/values/stack_ops.h"
#include "engine/status.h"
#include "engine/values/text_args.h"
#include "figures/display_list.h"
#include "figures/plot_memory.h"
#include "figures/scale_overview.h"
#include "figures/subplot_camera.h"
#include "figures/subplot_record.h"
#include "figures/subplot_scale.h"
#include "figures/subplot_transforms.h"
#include "figures/subplot_zoom.h"
#include "framework/figure/layout_variables.h"
#include "framework/figure/plot_choice.h"
#include "framework/figure/plot_frame.h"
#include "framework/figure/subplot_layout.h"
#include "framework/framework_context.h"
#include "framework/instances/app_records.h"
#include "framework/instances/instance_records.h"
#include "framework/variables/instance_variables.h"

namespace oxe {
namespace {

// One flag word and four axis limits, 1 + 4 = 5 values. SetProps accepts only this width and the
// next one, and ApplyPropsRow relies on that when it reads past the limits.
constexpr int kPropsColumns = 5;
// The five values above followed by the four of the overview rectangle.
constexpr int kPropsOverviewColumns = 9;
// Three springs for each of two directions; the first three and the last three values are
// normalised as separate groups.
constexpr int kSpringColumns = 6;
// The option bits a props row sets; the margin stays as it is.
constexpr uint32_t kPropsOptionMask = 0xFF0084;
// Log and dB scaling of y are both in the mask, so choosing one of them also clears the other.
constexpr uint32_t kPropsScaleMask = ScaleLogX | ScaleLogY | ScaleDbY;
// Room a layout text needs after a cell before another may follow.
constexpr int kLayoutTextReserve = 10;

// The instance whose code runs, with a default figure made for a command
// line that has none; 400 without an instance record.
int OpenFrame(intptr_t cookie, FrameworkContext** ctx, int32_t* id) {
  // A reference and not a copy: the ID is read through it again after the figure has been made.
  const FigureCallRecord& call = FigureCallOf(cookie);
  *ctx = call.context;
  if (const int status = EnsureCurrentFigure(*ctx, call.instance)) return status;
  // A figure made just now has put its own ID into the record.
  *id = call.instance;
  // Callers dereference the record of this ID without a null test, so this check has to stay in
  // front of them.
  return FindInstanceRecord(*ctx, *id) != nullptr ? kOk : kBadContext;
}

// A numeric argument as a real double matrix (integer, character, logical
// and single values converted in place; an imaginary part is not looked at).
int RealMatrixArg(InterpContext* interp, int depth, int* rows, int* columns, double** re) {
  // The conversion has to come before the pointer is fetched, since it may replace the stored
  // data. Whatever goes wrong in either step is reported as a wrong type.
  if (ConvertArgToFloat(interp, depth, false, nullptr) != kOk) return kWrongTypeBuiltin;
  double* im = nullptr;
  if (GetRealMatrixArg(interp, depth, rows, columns, re, &im) != kOk) return kWrongTypeBuiltin;
  return kOk;
}

// Window units per position unit, and whether the device's y axis points up.
struct PositionUnits {
  // Eight window units per position unit hold when there are no drawing callbacks or when theirs
  // cannot be used.
  double x = 8, y = 8;
  bool yUp = false;
};

// The setters multiply by these units and the getters divide by them, so both must be finite and
// above zero; each axis is checked by itself and keeps its default if it fails.
PositionUnits UnitsOf(const FrameworkContext* ctx) {
  PositionUnits units;
  if (const DrawingCallbacks* d = ctx->drawing) {
    // A unit that could not divide keeps the window's.
    if (std::isfinite(d->layoutUnit[0]) && d->layoutUnit[0] > 0) units.x = d->layoutUnit[0];
    if (std::isfinite(d->layoutUnit[1]) && d->layoutUnit[1] > 0) units.y = d->layoutUnit[1];
    units.yUp = d->yAxisUp != 0;
  }
  return units;
}

// The two details are required by the call but not needed here; only the return value counts.
bool IsFreeLayout(FrameworkContext* ctx, int32_t id) {
  bool anchored = false, proportional = false;
  return GetFreeLayoutState(ctx, id, &anchored, &proportional);
}

// Must run after the records have their new values, because it saves the layout from them. The
// flag is set with an or, so changes already pending are kept.
void MarkLayoutChanged(FrameworkContext* ctx, int32_t id) {
  SaveFigureLayoutVariables(ctx, id);
  if (int32_t* flags = GetInstanceFlags(ctx, id)) *flags |= kChangeRedraw;
}

// A one-input setter called with one output leaves its input as the result;
// otherwise the inputs go (and a statement gets the void value).
int EndSetter(InterpContext* interp, int nargin, int nargout) {
  if (nargout >= 1 && nargin == 1) return kOk;
  return EndWithoutResult(interp, nargin, nargout);
}

// --- subplots ----------------------------------------------------------------------

bool IsRowEnd(uint8_t c) { return c == '\r' || c == '\n'; }

// The whole cell text (control characters left out) against a plot's title.
bool SameName(const uint8_t* cell, int32_t length, const char* title, int32_t titleLength) {
  // Counts the title characters matched so far, which may lag behind k because control characters
  // in the cell are skipped.
  int32_t t = 0;
  for (int32_t k = 0; k < length; ++k) {
    if (cell[k] < ' ') continue;
    // Both sides are compared as unsigned bytes; a plain char may be negative above 127 and would
    // then never equal the cell's byte.
    if (t >= titleLength || static_cast<uint8_t>(title[t]) != cell[k]) return false;
    ++t;
  }
  // The title must be used up as well, otherwise the cell "Plo" would match the title "Plot". An
  // empty cell matches only an empty title.
  return t == titleLength;
}

// The position of the application's plot definition with that title; -2
// when none has it.
int32_t FindPlotByName(FrameworkContext* ctx, int32_t id, int32_t header, const uint8_t* cell, int32_t length) {
  // The search starts before the first record and stops at the first match, so of two plots with
  // the same title the earlier one is chosen. The result is counted from the application's header
  // record, not from the start of the record memory.
  for (int32_t p = -1; NextAppRecordOfKind(ctx, id, &p, kRecordFigure) == 0;) {
    TextPart part{};
    if (ReadTextPart(AppRecordWords(ctx) + p, AppRecordSizeAt(ctx, p), 2, &part) &&
        SameName(cell, length, part.text, part.length))
      return p - header;
  }
  return kUnknownPlot;
}

// A cell the grid holds is given the plot; cells outside it are passed over.
int AssignCell(FrameworkContext* ctx, int32_t id, int32_t row, int32_t column, int32_t plot) {
  // The bounds are read from the record on each call, so they are those of the grid as it was
  // really set. A negative row or column is not tested for; the text parser only counts upwards
  // from 0.
  const InstanceRecord* record = FindInstanceRecord(ctx, id);
  if (record == nullptr || row >= record->rows || column >= record->columns) return kOk;
  return AssignPlot(ctx, id, row, column, plot, false);
}

// Works in two passes: the first counts rows and tabs to size the grid, the second fills the
// cells. For the text "a", tab, "b", line feed, "c" the first pass finds 2 rows and 2 columns, and
// the second puts a at (0,0), b at (0,1) and c at (1,0), leaving (1,1) unassigned.
int SetLayoutText(FrameworkContext* ctx, int32_t id, const uint8_t* text, int32_t length) {
  int32_t header = 0;
  // The header position is needed for the plot numbers. It is fetched before anything is cleared,
  // so a failure here leaves the old layout untouched.
  if (FindInstanceHeaderRecord(ctx, id, &header) != 0) return kBadContext;
  ClearSubplotPlots(ctx, id);
  int32_t rows = 1, columns = 1, tabs = 0;
  for (int32_t k = 0; k < length; ++k) {
    if (text[k] == '\t') {
      // One tab separates two cells, hence the count plus one; the widest row decides the number
      // of columns.
      columns = std::max(columns, ++tabs + 1);
    } else if (IsRowEnd(text[k])) {
      ++rows;
      tabs = 0;
    }
  }
  // Each direction is limited to the number of subplots an instance can hold. A text of 30 rows
  // gets at most 25, and the cells of the remaining rows are dropped later by AssignCell.
  SetSubplotGrid(ctx, id, std::min(rows, kInstanceSubplots), std::min(columns, kInstanceSubplots));
  int32_t row = 0, column = 0;
  for (int32_t k = 0; k < length;) {
    const uint8_t c = text[k];
    int status = kOk;
    if (c == '\t') {
      // Entering a cell first gives it no plot; a name that follows then replaces that. An empty
      // cell between two tabs therefore ends up without a plot.
      status = AssignCell(ctx, id, row, ++column, kNoPlot);
      ++k;
    } else if (IsRowEnd(c)) {
      column = 0;
      status = AssignCell(ctx, id, ++row, column, kNoPlot);
      ++k;
    } else {
      // The inner loop stops on the separator without consuming it, so the next round of the outer
      // loop handles the step to the next cell. At least one character is consumed here, so the
      // outer loop always advances.
      const int32_t start = k;
      bool named = false;
      for (; k < length && text[k] != '\t' && !IsRowEnd(text[k]); ++k)
        if (text[k] >= ' ') named = true;
      // A cell of control characters only names nothing.
      if (named) status = AssignCell(ctx, id, row, column, FindPlotByName(ctx, id, header, text + start, k - start));
    }
    if (status != kOk) return status;
  }
  MarkLayoutChanged(ctx, id);
  return kOk;
}

// Builds the text that SetLayoutText reads: tabs between columns and a line feed between rows,
// with none after the last row, as a trailing one would be counted as another row.
int PushLayoutText(InterpContext* interp, FrameworkContext* ctx, int32_t id) {
  // Half the free room: the commit turns the bytes into characters from a
  // copy it keeps above the buffer. The text is cut to its length then.
  int capacity = -2;
  char* buffer = nullptr;
  if (const int status = ReserveCharsetBuffer(interp, &capacity, &buffer)) return status;
  const InstanceRecord* record = FindInstanceRecord(ctx, id);
  const int32_t rows = record->rows, columns = record->columns;
  int n = 0;
  for (int32_t r = 0; r < rows; ++r) {
    for (int32_t c = 0; c < columns; ++c) {
      // This write and the line feed below are not checked themselves. They fit because the loop
      // goes on only while more than kLayoutTextReserve bytes are free after a cell.
      if (c > 0) buffer[n++] = '\t';
      if (const char* name = GetSubplotPlotName(ctx, id, r, c)) {
        // A name is cut at the capacity, but a cut text is never returned, since a full buffer
        // also fails the reserve test that follows. With a capacity of 100 the loop gives up at 90
        // bytes used and goes on at 89.
        for (; *name != '\0' && n < capacity; ++name) buffer[n++] = *name;
      }
      // The framework grows its memory and the handler runs again.
      if (capacity - n <= kLayoutTextReserve) {
        // Committing no characters ends the reservation, and the empty value this leaves is
        // deleted, so the stack is as it was before the call.
        CommitCharsetBuffer(interp, 0);
        DeleteValues(interp, 0, 1);
        return kDataOverflow;
      }
    }
    if (r + 1 < rows) buffer[n++] = '\n';
  }
  return CommitCharsetBuffer(interp, n);
}

// --- subplotprops ------------------------------------------------------------------

// The flag word of a props row from the subplot's own option word: what the
// setter stored reads back whether or not the subplot has been drawn since
// (the drawn frame and label depend on the scale and the title), so that
// values written back and read again are the same.
uint32_t PropsFlagWord(const SubplotRecord* s) {
  return LayoutScaleAndOptionFlags(s->scaleFlags, s->optionWord);
}

// The limits of fixed axes as they were given: the visible range computed
// back from the plot area differs from them in the last bits, and a pair
// written back would move a little at every save.
void FixedLimits(const SubplotRecord* s, double* row) {
  // An axis that is not fixed reports 0 and 0 for its limits, so the row has defined values in all
  // four places.
  row[0] = row[1] = row[2] = row[3] = 0;
  if (s->axisState[AxisX] == AxisFixed) {
    row[0] = s->currentMin[AxisX];
    row[1] = s->currentMax[AxisX];
  }
  // The y limits come from the axis the data uses, which need not be the first y axis.
  const int y = DataYAxis(s);
  if (s->axisState[y] == AxisFixed) {
    row[2] = s->currentMin[y];
    row[3] = s->currentMax[y];
  }
}

// Translates one row into the record, the reverse of PropsFlagWord and FixedLimits. The caller has
// already checked that the row has 5 or 9 values. Scale flags are set before the limits, and
// options that the row does not switch on are passed as zero bits under the mask.
void ApplyPropsRow(SubplotRecord* s, const double* row, int columns) {
  const uint32_t f = static_cast<uint32_t>(DoubleToInt64(row[0]));
  uint32_t scale = 0;
  if (f & kLayoutLogX) scale |= ScaleLogX;
  if (f & kLayoutLogY)
    scale |= ScaleLogY;
  else if (f & kLayoutDbY)
    scale |= ScaleDbY;
  // The mark is taken off only while the scale flags change and is back on before the axis limits
  // are set; keep these three calls together.
  SetScaleInitialised(s, 0);
  SetSubplotScaleFlags(s, scale, kPropsScaleMask);
  SetScaleInitialised(s, 1);
  uint32_t options = 0;
  if (f & kLayoutGridX) options |= 0x4;
  if (f & kLayoutGridY) options |= 0x80;
  // Exactly one of three grid bits is set: full wins over basic when the row carries both flags,
  // and neither flag gives 0x10000.
  options |= (f & kLayoutFullGrid) ? 0x40000 : (f & kLayoutBasicGrid) ? 0x20000 : 0x10000;
  // Frame and label are stored the other way round in the flag word: a flag there means absent. A
  // flag word of 0 therefore gives a subplot with frame and label but no legend.
  if (!(f & kLayoutNoFrame)) options |= OptionFrame;
  if (!(f & kLayoutNoLabel)) options |= OptionLabel;
  if (f & kLayoutLegend) options |= OptionLegend;
  if (f & kLayoutLegendCorner1) options |= 0x400000;
  if (f & kLayoutLegendCorner2) options |= 0x800000;
  SetSubplotOptionFlags(s, options, kPropsOptionMask);
  MarkPlotOptionsSet(s);
  SetAxisLimits(s, row[1], row[2], row[3], row[4]);
  // A row whose four rectangle values are not all finite leaves the overview alone, which lets one
  // matrix cover subplots with and without one.
  if (columns == kPropsOverviewColumns && AllFinite(row + 5, 4)) SetOverviewRect(s, row[5], row[6], row[7], row[8], true);
}

// A camera row is applied only when it names a subplot and holds numbers a
// camera can have.
int CheckCameraRows(const double* v, int rows, int32_t n) {
  // Written as a negated condition so that NaN is refused along with negative, fractional and too
  // large numbers. With n = 4 the values 0 to 3 pass, while 1.5 and 4 do not. SetProps casts this
  // value to an index without another test.
  for (int r = 0; r < rows; ++r) {
    const double* row = v + int64_t{r} * kCameraRowValues;
    if (!(row[0] >= 0 && row[0] < n && row[0] == std::trunc(row[0]))) return kIndexOutOfRange;
  }
  // The second pass runs only when all subplot numbers are good. As nothing is applied during the
  // checks, one bad row keeps all the camera rows from being applied.
  for (int r = 0; r < rows; ++r) {
    const double* row = v + int64_t{r} * kCameraRowValues;
    if (!AllFinite(row + 1, kCameraRowValues - 1) || row[14] == 0 || row[15] == 0 || row[16] == 0) return kBadArg;
  }
  return kOk;
}

// The property matrix is the first argument and so lies at depth nargin - 1; the optional camera
// matrix is the last, at depth 0.
int SetProps(InterpContext* interp, FrameworkContext* ctx, int32_t id, int nargin) {
  if (const int status = CheckArgSignature(interp, nargin, nullptr)) return status;
  // All inputs are converted before any is used, so a second argument of the wrong type is refused
  // while the subplots are still unchanged.
  for (int depth = 0; depth < nargin; ++depth)
    if (ConvertArgToFloat(interp, depth, false, nullptr) != kOk) return kWrongTypeBuiltin;
  int rows = 0, columns = 0;
  double* v = nullptr;
  if (const int status = RealMatrixArg(interp, nargin - 1, &rows, &columns, &v)) return status;
  // An empty first matrix changes nothing; the second is then not read.
  if (int64_t{rows} * columns == 0) return kOk;
  InstanceRecord* record = FindInstanceRecord(ctx, id);
  const int32_t n = ShownSubplotCount(record);
  if ((columns != kPropsColumns && columns != kPropsOverviewColumns) || rows != n) return kBadSize;
  // Matrices are stored row by row, so row i starts at i * columns; the product is formed in 64
  // bits to keep it from overflowing.
  for (int32_t i = 0; i < n; ++i) ApplyPropsRow(&record->subplots[i], v + int64_t{i} * columns, columns);
  if (nargin >= 2) {
    int cameraRows = 0, cameraColumns = 0;
    double* cameras = nullptr;
    if (const int status = RealMatrixArg(interp, 0, &cameraRows, &cameraColumns, &cameras)) return status;
    if (int64_t{cameraRows} * cameraColumns != 0) {
      if (cameraColumns != kCameraRowValues) return kBadSize;
      if (const int status = CheckCameraRows(cameras, cameraRows, n)) return status;
      // Rows may come in any order and need not cover all subplots, since each names its own in
      // the first value. If a subplot is named twice, the later row is applied last.
      for (int r = 0; r < cameraRows; ++r) {
        const double* row = cameras + int64_t{r} * kCameraRowValues;
        ApplyCameraRow(&record->subplots[static_cast<int32_t>(row[0])], row);
      }
    }
  }
  MarkLayoutChanged(ctx, id);
  return kOk;
}

// Returns a row for each 3-D subplot only, headed by the subplot's number counted from 0, which is
// the form CheckCameraRows accepts. With 3-D subplots at 1 and 3 the matrix has two rows,
// beginning with 1 and 3.
int PushCameras(InterpContext* interp, FrameworkContext* ctx, int32_t id) {
  const InstanceRecord* record = FindInstanceRecord(ctx, id);
  const int32_t n = ShownSubplotCount(record);
  int32_t count = 0;
  for (int32_t k = 0; k < n; ++k) count += IsSubplot3D(&record->subplots[k]) ? 1 : 0;
  double* v = nullptr;
  if (const int status = PushMatrix(interp, count, kCameraRowValues, &v, nullptr)) return status;
  // The record is looked up again rather than carried across the push.
  record = FindInstanceRecord(ctx, id);
  for (int32_t k = 0; k < n; ++k) {
    // Must be the same test as in the counting loop, since the matrix has exactly as many rows as
    // that loop counted.
    if (!IsSubplot3D(&record->subplots[k])) continue;
    WriteCameraRow(&record->subplots[k], k, v);
    v += kCameraRowValues;
  }
  return kOk;
}

// The matrix has one width for all rows: a single subplot with an overview makes it 9 columns for
// the others too.
int PushProps(InterpContext* interp, FrameworkContext* ctx, int32_t id) {
  const InstanceRecord* record = FindInstanceRecord(ctx, id);
  const int32_t n = ShownSubplotCount(record);
  bool overview = false;
  for (int32_t k = 0; k < n; ++k) overview = overview || GetOverviewRect(&record->subplots[k], nullptr, nullptr, nullptr, nullptr);
  const int columns = overview ? kPropsOverviewColumns : kPropsColumns;
  double* v = nullptr;
  if (const int status = PushMatrix(interp, n, columns, &v, nullptr)) return status;
  record = FindInstanceRecord(ctx, id);
  for (int32_t k = 0; k < n; ++k) {
    const SubplotRecord* s = &record->subplots[k];
    double* row = v + int64_t{k} * columns;
    row[0] = PropsFlagWord(s);
    FixedLimits(s, row + 1);
    if (overview) GetOverviewRect(s, &row[5], &row[6], &row[7], &row[8]);
  }
  return kOk;
}

// --- subplotsync ----------------------------------------------------------------------

int SetSync(InterpContext* interp, FrameworkContext* ctx, int32_t id) {
  int rows = 0, columns = 0;
  double* v = nullptr;
  if (const int status = RealMatrixArg(interp, 0, &rows, &columns, &v)) return status;
  const int32_t n = ShownSubplotCount(FindInstanceRecord(ctx, id));
  const bool empty = int64_t{rows} * columns == 0;
  if (!empty && (columns != 2 || rows != n)) return kBadSize;
  for (int32_t i = 0; i < n; ++i) {
    if (empty) {
      SetSubplotSync(ctx, id, i, 0, kSyncNone);
      continue;
    }
    const double code = v[2 * i];
    // Compared exactly: 1, 2 and 3 select x, y and both, and any other value, NaN included, means
    // no linking.
    const int32_t mode = code == 1.0 ? kSyncX : code == 2.0 ? kSyncY : code == 3.0 ? kSyncXY : kSyncNone;
    const int32_t group = DoubleToInt32(v[2 * i + 1]);
    SetSubplotSync(ctx, id, i, group, mode);
    if (mode == kSyncNone) continue;
    const InstanceRecord* record = FindInstanceRecord(ctx, id);
    // A linked subplot is matched with the first earlier one that has the same mode and group.
    // With the rows (1,1), (1,1), (3,1) the second is paired with the first, while the third stays
    // alone because its mode differs. One match is enough, as earlier members of the group were
    // already paired in the same way.
    for (int32_t j = 0; j < i; ++j) {
      if (record->subplots[j].syncMode != mode || record->subplots[j].syncGroup != record->subplots[i].syncGroup) continue;
      CopySubplotScale(ctx, id, j, i, mode);
      break;
    }
  }
  MarkLayoutChanged(ctx, id);
  return kOk;
}

int PushSync(InterpContext* interp, FrameworkContext* ctx, int32_t id) {
  const InstanceRecord* record = FindInstanceRecord(ctx, id);
  const int32_t n = ShownSubplotCount(record);
  bool any = false;
  for (int32_t k = 0; k < n; ++k) any = any || record->subplots[k].syncMode != kSyncNone;
  // No linking at all reads as an empty matrix, which SetSync takes as the request to remove all
  // links, so the value can be written back.
  if (!any) return PushEmptyMatrix(interp);
  double* v = nullptr;
  if (const int status = PushMatrix(interp, n, 2, &v, nullptr)) return status;
  record = FindInstanceRecord(ctx, id);
  for (int32_t k = 0; k < n; ++k) {
    v[2 * k] = LayoutSyncCode(record->subplots[k].syncMode);
    v[2 * k + 1] = record->subplots[k].syncGroup;
  }
  return kOk;
}

// --- Free layout ------------------------------------------------------------------

int SetPositions(InterpContext* interp, FrameworkContext* ctx, int32_t id) {
  int rows = 0, columns = 0;
  double* v = nullptr;
  if (const int status = RealMatrixArg(interp, 0, &rows, &columns, &v)) return status;
  if (int64_t{rows} * columns == 0) return kOk;
  InstanceRecord* record = FindInstanceRecord(ctx, id);
  const int32_t n = ShownSubplotCount(record);
  if (columns != 4 || rows != n) return kBadSize;
  // A rectangle without numbers places nothing.
  if (!AllFinite(v, 4 * n)) return kBadArg;
  // Positions are relative to the figure's first corner. With units of 8 and that corner at (0,
  // 0), the row 10, 40, 0, 20 becomes x 80 to 320 and y 0 to 160; on a device whose y axis points
  // up, y runs from 0 to -160.
  const PositionUnits u = UnitsOf(ctx);
  const double x0 = record->figureExtents[0], y0 = record->figureExtents[2];
  const double ySign = u.yUp ? -1 : 1;
  for (int32_t i = 0; i < n; ++i) {
    const double* row = v + 4 * i;
    SetSubplotViewport(&record->subplots[i], x0 + u.x * row[0], x0 + u.x * row[1], y0 + ySign * u.y * row[2],
                       y0 + ySign * u.y * row[3]);
  }
  // Only the change to a free layout resets the springs, and it does so for all the subplots an
  // instance can hold, not just the shown ones. In a layout that is already free, the springs set
  // earlier are kept.
  if (!record->freeLayout) {
    for (int32_t i = 0; i < kInstanceSubplots; ++i)
      std::copy(std::begin(kAnchoredSprings), std::end(kAnchoredSprings), record->layoutSprings[i]);
    // A free layout is one column of the subplots, as the layout menu
    // makes it, and the free layout's code counts its subplots by rows: a
    // grid of several columns left as it was lost all but its first subplot
    // when a plot chosen for a new subplot had to be repeated.
    SetSingleColumnFreeLayout(ctx, id);
  }
  MarkLayoutChanged(ctx, id);
  return kOk;
}

// The exact reverse of SetPositions, including the sign of y. A fixed grid has no positions of its
// own and gives an empty matrix.
int PushPositions(InterpContext* interp, FrameworkContext* ctx, int32_t id) {
  if (!IsFreeLayout(ctx, id)) return PushEmptyMatrix(interp);
  const InstanceRecord* record = FindInstanceRecord(ctx, id);
  const int32_t n = ShownSubplotCount(record);
  double* v = nullptr;
  if (const int status = PushMatrix(interp, n, 4, &v, nullptr)) return status;
  record = FindInstanceRecord(ctx, id);
  const PositionUnits u = UnitsOf(ctx);
  const double x0 = record->figureExtents[0], y0 = record->figureExtents[2];
  for (int32_t i = 0; i < n; ++i) {
    double r[4] = {0, 0, 0, 0};
    GetSubplotViewport(&record->subplots[i], &r[0], &r[1], &r[2], &r[3]);
    v[4 * i] = (r[0] - x0) / u.x;
    v[4 * i + 1] = (r[1] - x0) / u.x;
    v[4 * i + 2] = u.yUp ? (y0 - r[2]) / u.y : (r[2] - y0) / u.y;
    v[4 * i + 3] = u.yUp ? (y0 - r[3]) / u.y : (r[3] - y0) / u.y;
  }
  return kOk;
}

// Three springs of one direction: one alone that gives way takes all of
// it, the other two share; all three at once leave the far gap fixed.
void NormaliseSprings(double* t) {
  // Each value is first limited to 0 to 1. Then (0, 0.3, 0) becomes (0.5, 1, 0.5), (2, 5, 1)
  // becomes (1, 1, 0), and two nonzero values such as (0.2, 0.4, 0) stay as they are. Three zeros
  // also stay zeros.
  int nonzero = 0, which = 0;
  for (int k = 0; k < 3; ++k) {
    // NaN counts as 0.
    t[k] = t[k] >= 1 ? 1 : t[k] > 0 ? t[k] : 0;
    if (t[k] != 0) {
      ++nonzero;
      which = k;
    }
  }
  // With a single nonzero value its size no longer matters: it becomes 1, and the two zeros become
  // 0.5.
  if (nonzero == 1) {
    for (int k = 0; k < 3; ++k) t[k] = k == which ? 1 : 0.5;
  } else if (t[0] == 1 && t[1] == 1 && t[2] == 1) {
    t[2] = 0;
  }
}

int SetSprings(InterpContext* interp, FrameworkContext* ctx, int32_t id) {
  int rows = 0, columns = 0;
  double* v = nullptr;
  if (const int status = RealMatrixArg(interp, 0, &rows, &columns, &v)) return status;
  if (int64_t{rows} * columns == 0) return kOk;
  const int32_t n = ShownSubplotCount(FindInstanceRecord(ctx, id));
  if (columns != kSpringColumns || rows != n) return kBadSize;
  if (!IsFreeLayout(ctx, id)) SetFreeLayout(ctx, id, true);
  InstanceRecord* record = FindInstanceRecord(ctx, id);
  // Setting free layout may have changed the subplot count (one column).
  for (int32_t i = 0; i < n && i < ShownSubplotCount(record); ++i) {
    double springs[kSpringColumns];
    // Normalising works on a copy, because the input matrix may stay on the stack as the command's
    // result.
    std::copy(v + kSpringColumns * i, v + kSpringColumns * (i + 1), springs);
    NormaliseSprings(springs);
    NormaliseSprings(springs + 3);
    std::copy(springs, springs + kSpringColumns, record->layoutSprings[i]);
  }
  MarkLayoutChanged(ctx, id);
  return kOk;
}

int PushSprings(InterpContext* interp, FrameworkContext* ctx, int32_t id) {
  if (!IsFreeLayout(ctx, id)) return PushEmptyMatrix(interp);
  const InstanceRecord* record = FindInstanceRecord(ctx, id);
  const int32_t n = ShownSubplotCount(record);
  double* v = nullptr;
  if (const int status = PushMatrix(interp, n, kSpringColumns, &v, nullptr)) return status;
  record = FindInstanceRecord(ctx, id);
  for (int32_t i = 0; i < n; ++i) std::copy(record->layoutSprings[i], record->layoutSprings[i] + kSpringColumns, v + kSpringColumns * i);
  return kOk;
}

// The two forms differ in their units. A matrix of two values is in position units, so 80 and 25
// at the default 8 mean 640 by 200 window units; two separate numbers are taken as window units
// directly.
int SetSize(InterpContext* interp, FrameworkContext* ctx, int32_t id, int nargin) {
  if (const int status = CheckArgSignature(interp, nargin, nullptr)) return status;
  const PositionUnits u = UnitsOf(ctx);
  double width = 0, height = 0;
  if (nargin == 1) {
    int rows = 0, columns = 0;
    double* v = nullptr;
    if (const int status = RealMatrixArg(interp, 0, &rows, &columns, &v)) return status;
    const int64_t count = int64_t{rows} * columns;
    if (count == 0) return kOk;
    if (count != 2) return kBadSize;
    width = u.x * v[0];
    height = u.y * v[1];
  } else {
    if (GetRealScalarArg(interp, 1, &width) != kOk || GetRealScalarArg(interp, 0, &height) != kOk) return kBadArg;
  }
  // The test comes after the scaling, so a product that overflows to infinity is refused as well,
  // and so are NaN, zero and negative sizes.
  if (!(std::isfinite(width) && width > 0 && std::isfinite(height) && height > 0)) return kBadArg;
  ResizeFreeLayout(ctx, id, width, height);
  MarkLayoutChanged(ctx, id);
  return kOk;
}

int PushSize(InterpContext* interp, FrameworkContext* ctx, int32_t id, int nargout) {
  double x0 = 0, x1 = 0, y0 = 0, y1 = 0;
  GetFigureExtents(ctx, id, &x0, &x1, &y0, &y1);
  // The height takes the absolute value because the second y edge is the smaller one when the y
  // axis points up.
  const double width = x1 - x0, height = std::fabs(y1 - y0);
  if (nargout >= 2) {
    // The first output has to end up on top of the stack, so the height is pushed before the
    // width. Both are in window units, matching the two-number form of the setter, while the
    // matrix below is in position units.
    if (const int status = PushRealScalar(interp, height)) return status;
    return PushRealScalar(interp, width);
  }
  const PositionUnits u = UnitsOf(ctx);
  double* v = nullptr;
  if (const int status = PushMatrix(interp, 1, 2, &v, nullptr)) return status;
  v[0] = width / u.x;
  v[1] = height / u.y;
  return kOk;
}

// --- Parameters -------------------------------------------------------------------

int SetParameters(InterpContext* interp, FrameworkContext* ctx, int32_t id) {
  if (!IsListOrCell(interp, 0)) return kWrongTypeBuiltin;
  int count = 0;
  if (const int status = ExpandList(interp, &count)) return status;
  // Runs backwards because the expanded list has its last element on top, and each successful call
  // uses up the value there. Of 27 elements, those at 26 and 25 are discarded and 24 down to 0 are
  // stored.
  for (int k = count - 1; k >= 0; --k) {
    // An instance holds 25 subplots: more parameters have nowhere to go.
    if (k >= kInstanceSubplots) {
      DeleteValues(interp, 0, 1);
      continue;
    }
    if (const int status = SetSubplotParameter(ctx, id, k)) {
      // The element that failed is still on the stack with the ones below it: a failure at k = 3
      // leaves elements 3, 2, 1 and 0, which makes k + 1 = 4 values to remove.
      DeleteValues(interp, 0, k + 1);
      return status;
    }
  }
  if (int32_t* flags = GetInstanceFlags(ctx, id)) *flags |= kChangeRedraw;
  return kOk;
}

int PushParameters(InterpContext* interp, FrameworkContext* ctx, int32_t id) {
  const int32_t n = ShownSubplotCount(FindInstanceRecord(ctx, id));
  for (int32_t k = 0; k < n; ++k) {
    if (const int status = GetSubplotParameter(ctx, id, k, false)) {
      // Exactly k values have been pushed when number k fails; they are removed so that an error
      // leaves no partial list.
      DeleteValues(interp, 0, k);
      return status;
    }
  }
  return MakeList(interp, n, false, nullptr, 0);
}

// --- Options ------------------------------------------------------------------------

// "x", "y" or "xy" (the default when absent) as a synchronisation mode; 108
// for any other text.
int AxesMode(InterpContext* interp, int depth, int32_t* mode) {
  if (!IsString(interp, depth)) return kWrongTypeBuiltin;
  char text[4];
  int length = 0;
  if (GetByteStringArg(interp, depth, text, sizeof text, &length) != kOk) return kUnknownOption;
  // The view takes its length from the conversion and does not depend on a terminating zero.
  const std::string_view word(text, static_cast<size_t>(length));
  if (word == "x") *mode = kSyncX;
  else if (word == "y") *mode = kSyncY;
  else if (word == "xy") *mode = kSyncXY;
  else return kUnknownOption;
  return kOk;
}

// The subplot code of `subplot`: three digits 1 to 9, as text or number.
int ReadSubplotCode(InterpContext* interp, int nargin, int32_t* rows, int32_t* columns, int32_t* index) {
  if (nargin == 2) return kTooManyArgin;
  if (nargin == 3) {
    double v[3];
    // The first argument lies deepest, at depth 2, so the depth falls as k rises. The values are
    // not checked for range here; SubplotBuiltin does that for all forms.
    for (int k = 0; k < 3; ++k)
      if (GetRealScalarArg(interp, 2 - k, &v[k]) != kOk) return kBadArg;
    *rows = DoubleToInt32(v[0]);
    *columns = DoubleToInt32(v[1]);
    *index = DoubleToInt32(v[2]);
    return kOk;
  }
  if (IsString(interp, 0)) {
    char text[4];
    int length = 0;
    if (GetByteStringArg(interp, 0, text, sizeof text, &length) != kOk || length != 3) return kBadArg;
    // Subtracting '0' below gives a digit only for these characters, so the text "235" yields 2, 3
    // and 5.
    for (int k = 0; k < 3; ++k)
      if (text[k] < '1' || text[k] > '9') return kBadArg;
    *rows = text[0] - '0';
    *columns = text[1] - '0';
    *index = text[2] - '0';
    return kOk;
  }
  double code = 0;
  if (GetRealScalarArg(interp, 0, &code) != kOk || !(code >= 111 && code <= 999)) return kBadArg;
  // The number 235 is split into 235 / 100 = 2, 235 / 10 % 10 = 3 and 235 % 10 = 5. A zero digit,
  // as in 205, passes this function and is refused by the range check in SubplotBuiltin.
  const int32_t digits = DoubleToInt32(code);
  *rows = digits / 100;
  *columns = digits / 10 % 10;
  *index = digits % 10;
  return kOk;
}

}  // namespace

// Unlike the commands that go through OpenFrame, this one makes no default figure and fails when
// no instance is current.
int SubplotsBuiltin(InterpContext* interp, int nargin, int nargout, intptr_t cookie) {
  const FigureCallRecord& call = FigureCallOf(cookie);
  FrameworkContext* ctx = call.context;
  const int32_t id = call.instance;
  if (id == -1 || FindInstanceRecord(ctx, id) == nullptr) return kBadContext;
  if (nargin == 0) return nargout == 0 ? kOk : PushLayoutText(interp, ctx, id);
  // The input stays as the result: the text is read from a copy.
  const bool keep = nargout >= 1;
  if (keep)
    if (const int status = DuplicateValues(interp, 0, 1)) return status;
  uint8_t* bytes = nullptr;
  int length = 0;
  int status = kOk;
  if (IsString(interp, 0))
    status = ConvertArgToByteString(interp, 0, false, &bytes, &length);
  else if (GetArraySize(interp, 0, nullptr, nullptr, &length) != kOk || length != 0)
    status = kWrongTypeBuiltin;
  if (status == kOk) status = SetLayoutText(ctx, id, bytes, length);
  if (keep) {
    // Removes the copy whether or not the text was accepted, which uncovers the caller's input
    // again.
    DeleteValues(interp, 0, 1);
    return status;
  }
  if (status != kOk) return status;
  return EndWithoutResult(interp, nargin, nargout);
}

// With inputs and outputs together the values are set first and then read back, so the result
// shows what the records hold and not just what was passed in.
int SubplotpropsBuiltin(InterpContext* interp, int nargin, int nargout, intptr_t cookie) {
  FrameworkContext* ctx = nullptr;
  int32_t id = -1;
  if (const int status = OpenFrame(cookie, &ctx, &id)) return status;
  if (nargin >= 1) {
    if (const int status = SetProps(interp, ctx, id, nargin)) return status;
    // The inputs go before any result is pushed, so that the results take their place on the
    // stack.
    DeleteValues(interp, 0, nargin);
    if (nargout < 0) return PushVoid(interp);
  }
  if (nargout == 0) return kOk;
  if (nargout >= 2)
    if (const int status = PushCameras(interp, ctx, id)) return status;
  if (const int status = PushProps(interp, ctx, id)) {
    if (nargout >= 2) DeleteValues(interp, 0, 1);
    return status;
  }
  return kOk;
}

// The result is read back from the records, so an unknown mode code in the input comes back as no
// linking.
int SubplotsyncBuiltin(InterpContext* interp, int nargin, int nargout, intptr_t cookie) {
  FrameworkContext* ctx = nullptr;
  int32_t id = -1;
  if (const int status = OpenFrame(cookie, &ctx, &id)) return status;
  if (nargin >= 1) {
    if (const int status = CheckArgSignature(interp, nargin, nullptr)) return status;
    if (const int status = SetSync(interp, ctx, id)) return status;
    DeleteValues(interp, 0, nargin);
    if (nargout < 0) return PushVoid(interp);
  }
  if (nargout == 0) return kOk;
  return PushSync(interp, ctx, id);
}

int SubplotposBuiltin(InterpContext* interp, int nargin, int nargout, intptr_t cookie) {
  FrameworkContext* ctx = nullptr;
  int32_t id = -1;
  if (const int status = OpenFrame(cookie, &ctx, &id)) return status;
  if (nargin == 0) return nargout == 0 ? kOk : PushPositions(interp, ctx, id);
  if (const int status = CheckArgSignature(interp, nargin, nullptr)) return status;
  if (const int status = SetPositions(interp, ctx, id)) return status;
  return EndSetter(interp, nargin, nargout);
}

int SubplotspringBuiltin(InterpContext* interp, int nargin, int nargout, intptr_t cookie) {
  FrameworkContext* ctx = nullptr;
  int32_t id = -1;
  if (const int status = OpenFrame(cookie, &ctx, &id)) return status;
  if (nargin == 0) return nargout == 0 ? kOk : PushSprings(interp, ctx, id);
  if (const int status = CheckArgSignature(interp, nargin, nullptr)) return status;
  if (const int status = SetSprings(interp, ctx, id)) return status;
  return EndSetter(interp, nargin, nargout);
}

int SubplotsizeBuiltin(InterpContext* interp, int nargin, int nargout, intptr_t cookie) {
  FrameworkContext* ctx = nullptr;
  int32_t id = -1;
  if (const int status = OpenFrame(cookie, &ctx, &id)) return status;
  if (nargin == 0) return nargout == 0 ? kOk : PushSize(interp, ctx, id, nargout);
  if (const int status = SetSize(interp, ctx, id, nargin)) return status;
  // One input follows the rule of the other setters and may stay as the result. Two inputs cannot
  // serve as one result, so they are removed and the size is read back from the figure.
  if (nargin == 1) return EndSetter(interp, nargin, nargout);
  DeleteValues(interp, 0, nargin);
  if (nargout < 0) return PushVoid(interp);
  return nargout == 0 ? kOk : PushSize(interp, ctx, id, nargout);
}

int SubplotparamBuiltin(InterpContext* interp, int nargin, int nargout, intptr_t cookie) {
  const FigureCallRecord& call = FigureCallOf(cookie);
  FrameworkContext* ctx = call.context;
  const int32_t id = call.instance;
  if (id == -1 || FindInstanceRecord(ctx, id) == nullptr) return kBadContext;
  if (nargin == 0) return nargout == 0 ? kOk : PushParameters(interp, ctx, id);
  if (nargout >= 1)
    if (const int status = DuplicateValues(interp, 0, 1)) return status;
  const int status = SetParameters(interp, ctx, id);
  if (status != kOk) {
    if (nargout >= 1) DeleteValues(interp, 0, 1);
    return status;
  }
  // The list was taken apart: nothing of the input is left.
  return nargout < 0 ? PushVoid(interp) : kOk;
}

// Links the subplots listed in the first argument, numbered from 1, as one new group; the optional
// second argument picks the axes. An empty list links nothing.
int ScalesyncBuiltin(InterpContext* interp, int nargin, int nargout, intptr_t cookie) {
  const FigureCallRecord& call = FigureCallOf(cookie);
  FrameworkContext* ctx = call.context;
  const int32_t id = call.instance;
  if (id == -1) return kBadContext;
  if (const int status = CheckArgSignature(interp, nargin, nullptr)) return status;
  int32_t mode = kSyncXY;
  if (nargin >= 2)
    if (const int status = AxesMode(interp, 0, &mode)) return status;
  int rows = 0, columns = 0;
  double* v = nullptr;
  if (const int status = RealMatrixArg(interp, nargin - 1, &rows, &columns, &v)) return status;
  const int64_t count = int64_t{rows} * columns;
  // A number below 1 names no subplot (and the least int has no index
  // one below it).
  auto indexOf = [](double number) {
    const int32_t n = DoubleToInt32(number);
    return n >= 1 ? n - 1 : -1;
  };
  // The order matters: all listed subplots leave their old groups first, then the new number is
  // drawn, and only then do they join. A subplot listed twice simply ends in the new group.
  for (int64_t k = 0; k < count; ++k) SetSubplotSync(ctx, id, indexOf(v[k]), 0, kSyncNone);
  const int32_t group = NewSyncGroupId(ctx, id);
  for (int64_t k = 0; k < count; ++k) SetSubplotSync(ctx, id, indexOf(v[k]), group, mode);
  return EndWithoutResult(interp, nargin, nargout);
}

int ScaleoverviewBuiltin(InterpContext* interp, int nargin, int nargout, intptr_t cookie) {
  FrameworkContext* ctx = nullptr;
  int32_t id = -1;
  if (const int status = OpenFrame(cookie, &ctx, &id)) return status;
  // The overview belongs to the subplot being drawn, so the index must be valid before it is used
  // on the record's array; a 3-D subplot is refused.
  const int32_t current = ctx->window.currentSubplot;
  if (current < 0 || current >= kInstanceSubplots) return kBadContext;
  if (const int status = CheckArgSignature(interp, nargin, nullptr)) return status;
  SubplotRecord* s = &FindInstanceRecord(ctx, id)->subplots[current];
  if (IsSubplot3D(s)) return kBadContext;
  int32_t mode = kSyncXY;
  if (nargin >= 2)
    if (const int status = AxesMode(interp, 0, &mode)) return status;
  int rows = 0, columns = 0;
  double* v = nullptr;
  if (const int status = RealMatrixArg(interp, nargin - 1, &rows, &columns, &v)) return status;
  // Both axes need two pairs of limits and one axis a single pair. The shape does not matter, so a
  // row, a column or a 2 by 2 matrix will do.
  if (int64_t{rows} * columns != (mode == kSyncXY ? 4 : 2)) return kBadSize;
  double r[4] = {0, 0, 0, 0};
  // The x pair goes to the first two places and the y pair to the last two; the pair that was not
  // given stays 0, 0.
  if (mode == kSyncXY) std::copy(v, v + 4, r);
  else std::copy(v, v + 2, r + (mode == kSyncX ? 0 : 2));
  SetOverviewRect(s, r[0], r[1], r[2], r[3], false);
  if (int32_t* flags = GetInstanceFlags(ctx, id)) *flags |= kChangeRepaint;
  return EndWithoutResult(interp, nargin, nargout);
}

// Selects the cell that the plotting commands after it draw into, changing the grid first if it
// differs. All checks, including that the drawing window belongs to this instance, come before the
// first change.
int SubplotBuiltin(InterpContext* interp, int nargin, int nargout, intptr_t cookie) {
  const FigureCallRecord& call = FigureCallOf(cookie);
  FrameworkContext* ctx = call.context;
  if (const int status = EnsureCurrentFigure(ctx, call.instance)) return status;
  const int32_t id = call.instance;
  const int32_t current = ctx->window.currentSubplot;
  if (call.figureFlag != 1 || current < 0 || current >= kInstanceSubplots) return kBadContext;
  InstanceRecord* record = FindInstanceRecord(ctx, id);
  if (record == nullptr || ctx->window.owner != id) return kBadContext;
  int32_t rows = 0, columns = 0, index = 0;
  if (const int status = ReadSubplotCode(interp, nargin, &rows, &columns, &index)) return status;
  // At most 4 by 4 cells, so the index is at most 16 and stays within the 25 subplots of an
  // instance.
  if (rows < 1 || rows > 4 || columns < 1 || columns > 4 || index < 1 || index > rows * columns) return kBadArg;
  if (record->rows != rows || record->columns != columns) {
    SetSubplotGrid(ctx, id, rows, columns);
    // A different grid makes what was drawn so far useless: the display list is emptied, the plot
    // block freed and the scales of the new cells reset. With an unchanged grid all of this is
    // kept, so repeated calls can fill one cell after another.
    ctx->window.fill = 0;
    FreePlotBlock(FrameworkPlotMemory(ctx), id);
    record = FindInstanceRecord(ctx, id);
    for (int32_t k = 0; k < rows * columns; ++k) ResetSubplotScale(&record->subplots[k], false);
    record->changeFlags |= kChangeRepaint;
  }
  // Cells are numbered row by row from 1. Index 5 in a grid of 2 rows and 3 columns gives k = 4,
  // which is row 4 / 3 = 1 and column 4 % 3 = 1, both counted from 0.
  const int32_t k = index - 1;
  if (const int status = AssignPlot(ctx, id, k / columns, k % columns, kNoPlot, true)) return status;
  SetCurrentSubplot(&ctx->window, k);
  ctx->commandSubplot = k;
  // The marker records the switch in the display list, so entries after it belong to subplot k. It
  // is appended after the fill count may have been reset above, and a list without room for it is
  // reported as an overflow.
  if (!AppendSubplotMarker(DisplayListWindowSlots(FrameworkPlotMemory(ctx), ctx->window), ctx->window.capacity,
                           &ctx->window.fill, k))
    return kPlotOverflow;
  return EndWithoutResult(interp, nargin, nargout);
}

}  // namespace oxe
