/*
 * Undo and redo share one path: move the current history row, restore that row's values, redraw,
 * then run the watch handlers, stopping at the first failure. Calls that may grow the framework's
 * memory take the holder rather than the context, since growth can replace the context it points
 * to.
 */
#include "framework/variables/undo_redo.h"

#include "framework/figure/layout_variables.h"
#include "framework/figure/redraw.h"
#include "framework/instances/app_records.h"
#include "framework/instances/instance_records.h"
#include "framework/status.h"
#include "framework/variables/variable_store.h"

namespace oxe {

namespace {

int StepAndRestore(FrameworkContext** holder, int32_t id, bool back) {
  if (FindInstanceRecord(*holder, id) == nullptr) return kNonexistentInstance;
  int32_t header = 0;
  if (FindInstanceHeaderRecord(*holder, id, &header) != 0) return 0;
  // Good only until the loop below, where growth can move the store.
  uint8_t* store = FrameworkVariableStore(*holder);
  const int stepped = back ? StepHistoryBack(store, id) : StepHistoryForward(store, id);
  if (stepped == kCannotUndo || stepped == kCannotRedo) return 0;
  if (stepped != 0) return stepped;
  // Only the restore is repeated after growth; the step stays outside, or one undo could go back
  // two rows.
  for (;;) {
    const int status = RestoreFromHistory(*holder, id);
    if (!IsFrameworkMemoryStatus(status) || !GrowFrameworkMemory(holder, status)) {
      // Reached on success, on an error that growth cannot cure, or when growth fails, which
      // returns the memory status.
      if (status != 0) return status;
      break;
    }
  }
  if (const int status = RedrawInstance(holder, id)) return status;
  return RunWatchHandlers(holder, id);
}

}  // namespace

int UndoInstance(FrameworkContext** holder, int32_t id) { return StepAndRestore(holder, id, true); }
int RedoInstance(FrameworkContext** holder, int32_t id) { return StepAndRestore(holder, id, false); }

bool CanUndo(FrameworkContext* ctx, int32_t id) {
  return FindInstanceRecord(ctx, id) != nullptr && HistoryCanStepBack(FrameworkVariableStore(ctx), id);
}

bool CanRedo(FrameworkContext* ctx, int32_t id) {
  return FindInstanceRecord(ctx, id) != nullptr && HistoryCanStepForward(FrameworkVariableStore(ctx), id);
}

int PushSnapshotGrowing(FrameworkContext** holder, int32_t id, int32_t action) {
  for (;;) {
    // The store is looked up again on each pass, because growth may have moved it.
    const int status = PushSnapshot(FrameworkVariableStore(*holder), id, action);
    if (!IsFrameworkMemoryStatus(status) || !GrowFrameworkMemory(holder, status)) return status;
  }
}

}  // namespace oxe
