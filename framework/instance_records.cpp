#include "framework/instance_records.h"

namespace oxe {

InstanceRecord* FindInstanceRecord(FrameworkContext* ctx, int32_t id) {
  // A count read back from outside never sends the search below the area.
  const int32_t fitting = ctx->areaSize[1] / kInstanceRecordBytes;
  const int32_t count = ctx->instanceCount < fitting ? ctx->instanceCount : fitting;
  for (int32_t k = 0; k < count; ++k) {
    InstanceRecord* record = InstanceRecordAt(ctx, k);
    if (record->id == id) return record;
  }
  return nullptr;
}

}  // namespace oxe
