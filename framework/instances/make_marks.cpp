#include "framework/instances/make_marks.h"

#include "framework/instances/app_records.h"
#include "framework/status.h"
#include "framework/variables/instance_variables.h"
#include "framework/variables/variable_store.h"

namespace oxe {
namespace {

// A row of one instance's store entry, as the marks see it.
struct MarkRow {
  uint8_t* store;
  int32_t instance;
  int32_t back;

  bool HasValue(int32_t id) const { return HasStoredValue(store, instance, back, id); }
  bool IsMarked(int32_t id) const { return IsStoredValueMarked(store, instance, back, id); }
  // Constants are not declared, so that they are never marked.
  bool Mark(int32_t id) const { return !IsConstantId(id) && MarkStoredValue(store, instance, back, id, true) == 0; }
  bool MarkIfMissing(int32_t id) const { return !HasValue(id) && !IsMarked(id) && Mark(id); }
  bool AnyMarked(const int32_t* ids, int32_t count) const {
    for (int32_t k = 0; k < count; ++k)
      if (IsMarked(ids[k])) return true;
    return false;
  }
};

bool IsEventVariable(int32_t id) { return id >= 1 && id <= 44; }

}  // namespace

bool MarkMissingVariables(FrameworkContext* ctx, int32_t instance, int32_t handler, bool previousRow) {
  const MarkRow row{FrameworkVariableStore(ctx), instance, previousRow ? 1 : 0};
  ClearStoredValueMarks(row.store, instance, row.back);
  bool marked = false;
  const auto markWanted = [&](int32_t id) {
    if (!IsEventVariable(id) && !IsConstantId(id)) marked |= row.MarkIfMissing(id);
  };
  if (handler < 0) {
    int32_t id = 0;
    for (int32_t k = 0; GetStoreVariableId(row.store, instance, k, false, &id) == 0; ++k) markWanted(id);
  } else {
    HandlerPayload wanted{};
    if (ReadHandlerAt(ctx, instance, handler, &wanted)) return false;
    for (int32_t k = 0; k < wanted.inputs; ++k) markWanted(wanted.inputIds()[k]);
  }
  if (!marked) return false;

  // What a marked output needs is wanted too, through chains of make
  // handlers: passes until one marks nothing. The marks only grow, so the
  // order of the passes does not change the result.
  for (bool again = true; again;) {
    again = false;
    ForEachRecordHandler(ctx, instance, kRecordMake, [&](const HandlerPayload& make) {
      if (!row.AnyMarked(make.outputIds(), make.outputs)) return;
      for (int32_t k = 0; k < make.inputs; ++k) again |= row.MarkIfMissing(make.inputIds()[k]);
    });
  }
  return true;
}

int InvalidateDependentVariables(FrameworkContext* ctx, int32_t instance, int32_t source, bool singleVariable) {
  const MarkRow row{FrameworkVariableStore(ctx), instance, 0};
  const int32_t* changed = &source;
  int32_t count = 1;
  if (!singleVariable) {
    HandlerPayload handler{};
    if (const int status = ReadHandlerAt(ctx, instance, source, &handler)) return status;
    changed = handler.outputIds();
    count = handler.outputs;
  }
  if (count == 0) return 0;
  const auto isChanged = [&](int32_t id) {
    for (int32_t k = 0; k < count; ++k)
      if (changed[k] == id) return true;
    return false;
  };

  // The make handlers that read a changed variable lose their outputs,
  // except the changed variables themselves.
  bool marked = false;
  int status = ForEachRecordHandler(ctx, instance, kRecordMake, [&](const HandlerPayload& make) {
    bool reads = false;
    for (int32_t k = 0; k < make.inputs && !reads; ++k) reads = isChanged(make.inputIds()[k]);
    if (!reads) return;
    for (int32_t k = 0; k < make.outputs; ++k)
      if (!isChanged(make.outputIds()[k])) marked |= row.Mark(make.outputIds()[k]);
  });
  // Then those that read what was dropped, through chains.
  while (status == 0 && marked) {
    marked = false;
    status = ForEachRecordHandler(ctx, instance, kRecordMake, [&](const HandlerPayload& make) {
      if (!row.AnyMarked(make.inputIds(), make.inputs)) return;
      for (int32_t k = 0; k < make.outputs; ++k) {
        const int32_t id = make.outputIds()[k];
        if (!row.IsMarked(id)) marked |= row.Mark(id);
      }
    });
  }
  if (status) return status;
  // Left without value, to be made again when a handler needs them.
  return ClearStoredValueMarks(row.store, instance, 0);
}

}  // namespace oxe
