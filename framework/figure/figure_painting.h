// Drawing a figure from the framework's records: its display list (the
// committed block in plot memory, or the window it is being written into),
// its subplot records, styles, text-field focus and the drag rectangle of
// the mouse code, handed to the figure driver of render/. Also the
// operations that address a figure's list by subplot, and the reset of the
// event fields a pick fills.
#pragma once

#include <cstdint>

namespace oxe {

struct DrawingCallbacks;
struct EventRecord;
struct FrameworkContext;

// Draws the part of instance id's list whose marker is at *index and moves
// *index to the next part. False, drawing nothing, without callbacks, an
// instance, a list or a marker at *index; false too after the last part.
// The renderer's scratch memory is the largest free run of plot memory,
// taken before the list is located because taking it may compact plot
// memory and move the list.
bool DrawSubplotItems(FrameworkContext* ctx, int32_t id, int32_t* index, bool noDraw,
                      const DrawingCallbacks* callbacks, void* user);

// Where id's list is and the scratch memory beside it, for code that walks
// the list without drawing (the hit test). The scratch is taken first, as
// for drawing. False without a list; *scratch may be null.
bool LocateFigureList(FrameworkContext* ctx, int32_t id, double** list, int32_t* count, double** scratch,
                      int64_t* scratchSize);

// Paints the whole figure: its extents in the figure style's "winbg", then
// every part of its list in list order.
void PaintFigureParts(FrameworkContext* ctx, int32_t id, const DrawingCallbacks* callbacks,
                      void* user);

// The figure as the host's repaint shows it, through the context's drawing
// callbacks: a frame over the subplots and the rest of the view in the
// figure's window style, every part of the list, the marks of the selected
// subplots; then the drag rectangle counts as gone and the repaint request
// (change flag 0x01) is served. Nothing for an unknown instance.
void PaintFigure(FrameworkContext* ctx, int32_t id);
// The same through other callbacks (a picture, a printer).
void PaintFigureOn(FrameworkContext* ctx, int32_t id, const DrawingCallbacks* callbacks, void* user);

// Part n of the committed list of id (see FindSubplotMarkerInList); false
// when id has no list in plot memory.
bool FindSubplotMarker(FrameworkContext* ctx, int32_t id, int32_t n, int32_t* index);
// Keeps the list before part n and frees the rest; nothing changes when
// there is no part n.
int TruncateDisplayListAtSubplot(FrameworkContext* ctx, int32_t id, int32_t n);
// Frees id's list.
int ReleaseFigureDisplayList(FrameworkContext* ctx, int32_t id);

// The subplot, the alternate-axis byte and the validity word of the event
// back to empty; nothing else of it changes.
void ClearObjectRef(EventRecord* event);

}  // namespace oxe
