// The variable store read from a state image, on arbitrary bytes: the first
// twelve bytes are the sizes the image header gives, the rest the stream.
// Loading must end with a status and leave a sound store either way, and a
// loaded store must keep working: snapshots, writes, undo, compaction.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "framework/variables/variable_store.h"

namespace {

using namespace oxe;

void Check(bool condition) {
  if (!condition) std::abort();
}

struct Source {
  const uint8_t* data;
  size_t size;
  size_t at = 0;
};

bool Read(void* buffer, size_t count, void* user) {
  auto* source = static_cast<Source*>(user);
  if (source->size - source->at < count) return false;
  std::memcpy(buffer, source->data + source->at, count);
  source->at += count;
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 12) return 0;
  StoreImageSizes sizes;
  std::memcpy(&sizes, data, 12);
  constexpr int32_t kArea = 1 << 16;
  std::vector<uint64_t> cells(kArea / 8);
  uint8_t* store = reinterpret_cast<uint8_t*>(cells.data());
  Check(InitVariableStore(store, kArea) == 0);
  Source source{data + 12, size - 12};
  const int status = LoadVariableStore(store, sizes, Read, &source);
  Check(CheckVariableStore(store));
  if (status != 0) return 0;
  const int32_t entries = reinterpret_cast<const StoreHeader*>(store)->entryCount;
  int32_t offset = 0;
  for (int32_t e = 0; e < entries; ++e) {
    const StoreEntryHead head = *reinterpret_cast<const StoreEntryHead*>(store + sizeof(StoreHeader) + 4 * offset);
    offset += head.length;
    int32_t variable = 0;
    if (head.rowsInUse == 0 || GetStoreVariableId(store, head.instanceId, 0, false, &variable) != 0) continue;
    PushSnapshot(store, head.instanceId, 1);
    void* value = nullptr;
    if (PutStoredValue(store, head.instanceId, 0, variable, 3, &value) == 0) std::memset(value, 0, 24);
    StepHistoryBack(store, head.instanceId);
    Check(CheckVariableStore(store));
  }
  CompactStoreHeap(store);
  Check(CheckVariableStore(store));
  return 0;
}
