// Rebuilding an instance's display list from its "draw" handlers, the
// "watch" handlers that follow a user action, and the restarts and redraws
// that change flags ask for. The host paints what these build; nothing here
// paints.
#pragma once

#include <cstdint>

#include "framework/framework_context.h"

namespace oxe {

// Every subplot's "draw" handler into a fresh list, then the layout
// variables and the change flags (repaint and variables on, redraw off).
// Starts an application that has not been started; an application without
// a "figure" record is only started, never drawn; a plain script runs
// again into its list. A failing handler stops the drawing at its subplot:
// the subplots before it stay in the committed list. Nothing (0) while the
// instance is being loaded; 10042 for an unknown instance.
int RedrawInstance(FrameworkContext** holder, int32_t id);
// The same drawing without a start, layout variables or change flags: the
// mouse and idle code call it between two events.
int RunDrawHandlers(FrameworkContext** holder, int32_t id);
// The "watch" handlers in record order: one with watched variables runs
// when one of them was written in the current history row, one without
// runs always. The first failure ends it.
int RunWatchHandlers(FrameworkContext** holder, int32_t id);
// In storage order: a restart (flag 0x08), else the language's "init"
// handlers again (0x10), then a redraw (0x02). The first failure ends it.
int ProcessPendingUpdates(FrameworkContext** holder);

// Draws subplots of id into the open list: a marker, the axis limits
// reset, its "draw" handler (event 41). from and to (exclusive) bound the
// subplots; *failed receives the first failing status. False when a marker
// did not fit. markDrawn records success in each subplot.
bool DrawSubplotRange(FrameworkContext** holder, int32_t id, int32_t from, int32_t to, bool rememberSubplot,
                      bool markDrawn, int* failed);

}  // namespace oxe
