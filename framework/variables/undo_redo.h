// One step back or forward in an instance's history: the variables of that
// row, the figure layout kept with them, a redraw and the "watch" handlers.
#pragma once

#include <cstdint>

#include "framework/framework_context.h"

namespace oxe {

// Nothing (0) at the first row (undo) or the newest (redo) and for an
// instance without application records; 10042 for an unknown instance.
int UndoInstance(FrameworkContext** holder, int32_t id);
int RedoInstance(FrameworkContext** holder, int32_t id);
bool CanUndo(FrameworkContext* ctx, int32_t id);
bool CanRedo(FrameworkContext* ctx, int32_t id);
// Opens an undo step for an action, growing the block while the history
// has no room.
int PushSnapshotGrowing(FrameworkContext** holder, int32_t id, int32_t action);

}  // namespace oxe
