// Which plot definition each subplot shows and which handlers it runs, the
// subplots that free layout adds and removes, the drawing order of the
// selection, and the groups through which subplots share their x or y scale.
//
// A plot is the position of its "figure" record counted in words from the
// instance's header record; -3 stands for no plot and -2 for a plot that
// matched nothing. A position that is not one of the instance's "figure"
// records is treated as -2: nothing is ever read from an arbitrary word.
// Handler references are positions relative to the header as well, -2 none.
#pragma once

#include <cstdint>

#include "framework/framework_context.h"

namespace oxe {

struct SubplotRecord;

inline constexpr int32_t kNoPlot = -3;
inline constexpr int32_t kUnknownPlot = -2;
inline constexpr int32_t kNoHandler = -2;

// Synchronisation modes.
enum SubplotSyncMode : int32_t {
  kSyncNone = 1,
  kSyncX = 2,
  kSyncY = 4,
  kSyncXY = 8,
};

// The handlers a subplot runs for one plot and one picked object.
struct PlotHandlers {
  int32_t draw = kNoHandler;
  int32_t mouse[10] = {kNoHandler, kNoHandler, kNoHandler, kNoHandler, kNoHandler,
                       kNoHandler, kNoHandler, kNoHandler, kNoHandler, kNoHandler};  // kinds 31 to 40
  bool mouseOver = false;   // the "mouseover" handler names an object
  bool figHandler = true;   // a "fighandler" has an output (or none was met)
};

// True when `plot` is the position of one of the instance's "figure" records.
bool IsPlotOfInstance(FrameworkContext* ctx, int32_t id, int32_t plot);
// The instance exists, its options leave plot choice on, and it declares a plot.
bool HasPlotMenu(FrameworkContext* ctx, int32_t id);
// The plot's handlers for the object (-1: general handlers only); a later
// record replaces an earlier one. 10042 without header record.
int GetPlotHandlers(FrameworkContext* ctx, int32_t id, int32_t plot, int32_t objectId, PlotHandlers* out);
// The plot declares one of the handlers that a button or the wheel runs.
bool PlotHasMouseHandlers(FrameworkContext* ctx, int32_t id, int32_t plot);

// Shows the plot in subplot (row, column), or, with a negative row or
// column, in the only subplot of a 1 × 1 grid or else in every selected
// one. Without force a subplot that shows the plot already is left alone.
// The first failure ends it; the targets after it keep their plots.
int AssignPlot(FrameworkContext* ctx, int32_t id, int32_t row, int32_t column, int32_t plot, bool force);
// AssignPlot (not forced) of subplot `index` that leaves the subplot
// parameters alone: restoring a history row brings them back with _ppl.
int AssignPlotKeepingParameters(FrameworkContext* ctx, int32_t id, int32_t index, int32_t plot);
// The command of the plot-choice menu: a negative plot in free layout
// removes the selected subplots; a plot chosen in free layout with nothing
// selected goes to a new subplot; otherwise the selection shows it. One undo
// step; the instance is drawn again. 10042 for a missing instance.
int ChoosePlot(FrameworkContext** holder, int32_t id, int32_t plot);
// Free layout without the selected subplots (the last one stays, emptied,
// when all are selected).
void RemoveSelectedSubplots(FrameworkContext* ctx, int32_t id);
// In free layout, the selected subplots move, in their order, behind the
// others so that they are drawn last; *tracked (may be null) follows the
// subplot it names.
void BringSelectionToFront(FrameworkContext* ctx, int32_t id, int32_t* tracked);

// The plot of subplot (row, column), or of the only selected subplot for a
// negative row or column; -1 when that names no subplot, -2 for a missing
// instance.
int32_t GetSubplotPlot(FrameworkContext* ctx, int32_t id, int32_t row, int32_t column);
// The title of that subplot's "figure" record (NUL-ended, in the records:
// good until they change or the block moves); null when there is none.
const char* GetSubplotPlotName(FrameworkContext* ctx, int32_t id, int32_t row, int32_t column);
// The first shown subplot with the plot and its record; -1 when none.
int32_t FindSubplotOfPlot(FrameworkContext* ctx, int32_t id, int32_t plot, SubplotRecord** record);

// --- Scale synchronisation -----------------------------------------------------------

// Group 0 when mode is 0. Nothing for an index outside the grid.
void SetSubplotSync(FrameworkContext* ctx, int32_t id, int32_t index, int32_t group, int32_t mode);
// The destination takes the source's x scale (mode 2 or 8) or y scale (4 or 8).
void CopySubplotScale(FrameworkContext* ctx, int32_t id, int32_t source, int32_t destination, int32_t mode);
// One more than the largest group in use among the shown subplots; 0 when none.
int32_t NewSyncGroupId(FrameworkContext* ctx, int32_t id);

}  // namespace oxe
