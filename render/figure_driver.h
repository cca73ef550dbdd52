// The layer between a figure's records and the renderer: drawing a figure
// part by part, its window frame, the zoom and selection rectangles of a
// mouse drag, finding a subplot's part in a display list, and two small
// helpers of the mouse code (a drag scaled to a plot area, an item of a
// comma-separated list). The framework hands in what it keeps in its own
// records (framework/figure/figure_painting.h); nothing here reads them.
#pragma once

#include <cstdint>

#include "render/text_objects.h"

namespace oxe {

struct ControlSkin;
struct DrawingCallbacks;
struct FigureStyleTable;
struct StyleRecord;
struct SubplotRecord;

// The rectangle a drag shows: press point and last point in the drag
// subplot's window units, drawn on the drag subplot and on every subplot
// whose bit is in the mask.
struct DragRectangles {
  bool shown = false;
  double x1 = 0, y1 = 0, x2 = 0, y2 = 0;
  int32_t dragSubplot = -1;
  int32_t mask = 0;
};

// One figure as the driver needs it.
struct FigureParts {
  double* list = nullptr;
  int32_t count = 0;
  double* scratch = nullptr;
  int64_t scratchSize = 0;  // doubles
  SubplotRecord* subplots = nullptr;
  int32_t subplotCount = 0;  // records at `subplots`
  int32_t gridCells = 0;     // rows x columns of the figure's grid
  const FigureStyleTable* figureStyle = nullptr;
  const ControlSkin* skin = nullptr;
  TextEditState edit;
  DragRectangles drag;
};

// Draws the part whose marker is at *index and moves *index past it. False,
// drawing nothing and leaving *index, when *index is not at a subplot marker
// naming one of the figure's subplots; false too after the last part.
// The drag rectangles are drawn once, after the last part, so that they lie
// over every part and an even number of parts cannot invert them away.
bool DrawFigurePart(FigureParts& figure, int32_t* index, bool noDraw,
                    const DrawingCallbacks* callbacks, void* user);

// The drag rectangles alone (see DragRectangles).
void DrawDragRectangles(const DragRectangles& drag, SubplotRecord* subplots,
                        int32_t subplotCount, int32_t gridCells,
                        const DrawingCallbacks* callbacks, void* user);

// The rectangle's outline with the style, clipped to the rectangle so that a
// wide line stays inside; filled with the style's Fill flag.
void DrawClippedFrame(double x0, double x1, double y0, double y1, const StyleRecord* style,
                      const DrawingCallbacks* callbacks, void* user);
// The same outline without clipping.
void DrawRectangleOutline(double x0, double x1, double y0, double y1, const StyleRecord* style,
                          const DrawingCallbacks* callbacks, void* user);

// Part n of a list: n < 0 gives the position after the last marker (0
// without one) and true. n >= 0 counts the objects before the first marker
// as part 0 when the list does not begin with one; true when part n exists,
// *index its position. A walk that meets an object that does not fit the
// list stops there: parts after it are not found.
bool FindSubplotMarkerInList(const double* list, int32_t count, int32_t n, int32_t* index);

// dx and dy divided by half the larger side of the plot area.
void ScaleByWindowHalfSize(const SubplotRecord* s, double* dx, double* dy);

// Item n (from 0) of a list text separated by ',', line feeds and carriage
// returns (CR LF counts once), followed by the separator when the item does
// not end with it and the suffix does not begin with it, then the suffix.
// The text lives in one static 512-byte buffer that the next call
// overwrites: not reentrant. Null when the list ends before item n.
// *length (may be null) gets the text's length.
const char* ComposeListItem(const char* suffix, const char* listText, int n, int* length,
                            char separator);

}  // namespace oxe
