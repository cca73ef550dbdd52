// Where an instance's subplots lie: a grid of rows × columns that divides
// the figure's extents into equal cells, or free layout, in which each
// subplot keeps its own rectangle and six springs (left gap, width, right
// gap, top gap, height, bottom gap) that say how the rectangle follows a
// change of the figure's size. The springs and the free-layout rectangles
// belong to the position index, not to the subplot record that sits there.
//
// Operations on a missing instance do nothing (queries answer zeros).
#pragma once

#include <cstdint>

#include "framework/framework_context.h"

namespace oxe {

struct InstanceRecord;
struct SubplotRecord;

// The springs of the proportional and anchored settings.
inline constexpr double kProportionalSprings[6] = {0.5, 0.5, 0.5, 0.5, 0.5, 0.5};
inline constexpr double kAnchoredSprings[6] = {1, 1, 0, 1, 1, 0};

// --- Helpers shared with plot choice and the layout variables ---------------------

// Subplots shown: rows × columns.
int32_t ShownSubplotCount(const InstanceRecord* record);
// The only subplot of a 1 × 1 grid, else a shown subplot whose bit is set.
bool IsSubplotSelected(const InstanceRecord* record, int32_t index);
// A fresh subplot: no plot, no handlers, no synchronisation.
void EmptySubplot(SubplotRecord* s);
// Grid sizes whose product exceeds the 25 subplots shrink: columns first
// while there are more columns than rows, else rows.
void ClampSubplotGrid(int32_t* rows, int32_t* columns);

// --- Layout ----------------------------------------------------------------------------

// Sets the rectangle of every shown subplot from the grid or its free-layout
// rectangle; fixed axes keep what they show.
void ComputeSubplotViewports(InstanceRecord* record);
// Changes the grid, keeping or compacting the subplot records; leaves free
// layout; clears the selection; the command subplot becomes 0; asks for the
// "draw" handlers to run again.
void SetSubplotGrid(FrameworkContext* ctx, int32_t id, int32_t rows, int32_t columns);
// The layout command of the menu: an undo step, then the new grid. 10042
// for a missing instance.
int ChangeLayout(FrameworkContext** holder, int32_t id, int32_t rows, int32_t columns);
// An undo step, then one column of all shown subplots in free layout, each
// keeping its rectangle, with anchored or proportional springs.
void SetFreeLayout(FrameworkContext* ctx, int32_t id, bool anchored);
// rows := rows × columns, columns := 1, free layout on.
void SetSingleColumnFreeLayout(FrameworkContext* ctx, int32_t id);
// False (and both flags false) unless the instance is in free layout.
bool GetFreeLayoutState(FrameworkContext* ctx, int32_t id, bool* anchored, bool* proportional);
// 0 and 0 for a missing instance.
void GetSubplotGrid(FrameworkContext* ctx, int32_t id, int32_t* rows, int32_t* columns);

// --- Sizes -------------------------------------------------------------------------

// The host's new extents of the figure (y0 the title side): free-layout
// rectangles follow their springs, every viewport is computed again, and a
// started instance's "resize" handlers run at top level, their failures
// swallowed.
void ResizeInstanceView(FrameworkContext** holder, int32_t id, double x0, double x1, double y0,
                        double y1);
// The free-layout rectangles were laid out for width × height: they are
// fitted to the actual extents by their springs. The size is remembered as
// the one the application asked for, in grid layout too.
void ResizeFreeLayout(FrameworkContext* ctx, int32_t id, double width, double height);
// The size the application asked for and true; 1, 1 and false when none.
bool GetRequestedWindowSize(FrameworkContext* ctx, int32_t id, double* width, double* height);
// 10042 for a missing instance.
int GetFigureExtents(FrameworkContext* ctx, int32_t id, double* x0, double* x1, double* y0,
                     double* y1);
// The smallest rectangle holding every shown subplot, oriented as subplot 0's.
void GetLayoutBounds(FrameworkContext* ctx, int32_t id, double* x0, double* x1, double* y0,
                     double* y1);
void SetAllSubplotMargins(FrameworkContext* ctx, int32_t id, double left, double right,
                          double titleSide, double labelSide);
// Character metrics are measured again at the next drawing (figure font changed).
void InvalidateSubplots(FrameworkContext* ctx, int32_t id);
// No plot and no "draw" handler in any of the 25 subplots, scales and
// options reset; the mouse handlers stay.
void ClearSubplotPlots(FrameworkContext* ctx, int32_t id);

}  // namespace oxe
