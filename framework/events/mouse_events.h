// framework/events/ takes the user's input to an instance's figure; this
// header, the mouse, is its entry. Also here: mouse_cursor.h (the cursor a
// point shows), key_events.h and text_field_editing.h (keys, and a focused
// text field), idle_handler.h (the "idle" handler at the host's ticks),
// menu_walk.h, menu_states.h and app_commands.h (the application's menus,
// their states and their commands).
//
// The mouse in a figure: press, drag, release, double click, hover, leave,
// wheel and zoom about a point, with the pick and the drag tracking of
// render/hit_test.h applied to an instance's list and event, and the mode
// accessors the view uses. Every entry re-finds its records after each
// handler run and redraw: the block may have moved.
#pragma once

#include <cstdint>

#include "framework/framework_context.h"
#include "framework/status.h"

namespace oxe {

struct SubplotRecord;


// Gestures a press starts.
enum MouseOperation : int32_t {
  kMouseManipulate = 1,
  kMouseSelect = 5,
  kMouseOrbit = 11,
  kMouseCameraPan = 12,
  kMouseRoll = 13,
  kMouseDollySideways = 14,
  kMouseDollyForward = 15,
  kMouseLegend = 16,
  kMouseOverview = 17,
};

bool InstanceExists(FrameworkContext* ctx, int32_t id);
// The instance has a "figure" record, or is a plain script.
bool HasFigureRecords(FrameworkContext* ctx, int32_t id);
// 9 and 10 store 2, 11 to 15 store 4, any other value is stored as it is.
void SetInteractionMode(FrameworkContext* ctx, int32_t mode);
int32_t GetInteractionMode(const FrameworkContext* ctx);

// The pick distance of the context's drawing callbacks (20 without them).
double ContextPickDistance(const FrameworkContext* ctx);
// The last shown subplot whose plot rectangle (viewport with `viewport`)
// holds the point; -1 when none.
int32_t FindSubplotAtPoint(FrameworkContext* ctx, int32_t id, double x, double y, bool viewport);

// The pick of render/hit_test.h on subplot `subplot` of id's list, into
// *event; with apply, a pressed control's state and the text-field focus
// change. False without a list, without the subplot's part, or when a
// control of it has never been drawn.
bool PickObjectAtPoint(FrameworkContext* ctx, int32_t id, int32_t subplot, double x, double y,
                       double distance, bool modifier, bool apply, EventRecord* event);
void TrackDraggedObject(FrameworkContext* ctx, int32_t id, int32_t subplot, double x, double y,
                        bool modifier, EventRecord* event, bool* out);
void SetEventDelta(double dx, double dy, EventRecord* event);

int32_t ChooseMouseOperation(FrameworkContext* ctx, bool modifier, int32_t id, int32_t subplot, double x,
                             double y);
// The scale-overview rectangle's grip under the point (*grip may be null).
bool FindOverviewGrip(FrameworkContext* ctx, const SubplotRecord* s, double x, double y, int32_t* grip);
// Select mode: a corner of a selected subplot's viewport within 3 pixels.
bool FindLayoutGrip(FrameworkContext* ctx, int32_t id, double x, double y, int32_t* subplot, int32_t* grip);
void ToggleSubplotSelection(FrameworkContext* ctx, int32_t id, int32_t subplot, bool toggle);
void SyncLinkedSubplots(FrameworkContext* ctx, int32_t id, int32_t subplot);

int MouseDown(FrameworkContext** holder, int32_t id, double x, double y, bool modifier);
int MouseDrag(FrameworkContext** holder, int32_t id, double x, double y, bool modifier);
int MouseUp(FrameworkContext** holder, int32_t id, bool modifier);
int MouseDoubleClick(FrameworkContext** holder, int32_t id, double x, double y, bool modifier);
int MouseHover(FrameworkContext** holder, int32_t id, double x, double y, bool modifier);
int MouseLeave(FrameworkContext** holder, int32_t id, bool redraw, bool* needsRedraw);
int LeaveIfNotDragging(FrameworkContext** holder, int32_t id);
int MouseScroll(FrameworkContext** holder, int32_t id, double x, double y, double dx, double dy, bool modifier);
int ZoomAtPoint(FrameworkContext** holder, int32_t id, double x, double y, double factor);
int SelectSubplotAtPoint(FrameworkContext** holder, int32_t id, double x, double y);
inline int32_t GetMouseEventInterval(const FrameworkContext*) { return 1000; }

}  // namespace oxe
