// Saving and loading an engine image that holds about 1 MB of variables and
// some compiled code, through in-memory writer and reader callbacks.
#include <benchmark/benchmark.h>

#include <cstring>
#include <string>
#include <vector>

#include "command_line_bench.h"
#include "engine/images/engine_image.h"

namespace oxe::bench {
namespace {

constexpr int64_t kBlockBytes = int64_t{32} << 20;
constexpr int64_t kStartBytes = int64_t{1} << 20;

bool IsMemoryStatus(int status) { return status == 1 || status == 3 || status == 5 || status == 6; }

// A command-line engine that grows its block as a host does: each memory
// status gives 2 MB more to the area that ran out, and the text is repeated.
InterpContext* EngineHolding(std::vector<uint64_t>& block, const char* text) {
  InterpContext* ctx = StartCommandLineEngine(block, kStartBytes);
  if (ctx == nullptr) return nullptr;
  block.resize(kBlockBytes / 8);  // the context stays at the block's start
  ctx = reinterpret_cast<InterpContext*>(block.data());
  int64_t size = kStartBytes;
  int status = RunCommandText(ctx, text);
  while (IsMemoryStatus(status) && size + (2 << 20) <= kBlockBytes) {
    size += 2 << 20;
    AttachContext(ctx, size, status);
    status = RunCommandText(ctx, text);
  }
  return status == kOk ? ctx : nullptr;
}

// About 1 MB of doubles in three variables, a string and a structure, and a
// loop compiled into the code area.
const char* const kState =
    "a = zeros(1, 65536) + 1; b = a * 2; c = rand(128, 128);\n"
    "s = char(zeros(1, 10000) + 65); t.x = 1; t.y = 'two';\n"
    "acc = 0; for k = 1:100, acc = acc + k * 2; if acc > 1e9, acc = 0; end, end\n";

struct Memory {
  std::vector<char> bytes;
  size_t read = 0;
};

bool Write(const void* data, int length, void* user) {
  auto* m = static_cast<Memory*>(user);
  m->bytes.insert(m->bytes.end(), static_cast<const char*>(data), static_cast<const char*>(data) + length);
  return true;
}
bool Seek(int operation, int64_t* position, void* user) {
  if (operation != 0) return false;
  *position = static_cast<int64_t>(static_cast<Memory*>(user)->bytes.size());
  return true;
}
bool Read(void* buffer, int length, void* user) {
  auto* m = static_cast<Memory*>(user);
  if (m->read + static_cast<size_t>(length) > m->bytes.size()) return false;
  std::memcpy(buffer, m->bytes.data() + m->read, static_cast<size_t>(length));
  m->read += static_cast<size_t>(length);
  return true;
}

void BM_SaveEngineImage(benchmark::State& state) {
  std::vector<uint64_t> block;
  InterpContext* ctx = EngineHolding(block, kState);
  if (ctx == nullptr) {
    state.SkipWithError("no state to save");
    return;
  }
  Memory memory;
  memory.bytes.reserve(4 << 20);
  for (auto _ : state) {
    memory.bytes.clear();
    if (SaveEngineImage(ctx, &Write, &Seek, &memory) != kOk) {
      state.SkipWithError("save failed");
      return;
    }
  }
  state.counters["image_bytes"] = static_cast<double>(memory.bytes.size());
}
BENCHMARK(BM_SaveEngineImage)->Unit(benchmark::kMicrosecond);

void BM_LoadEngineImage(benchmark::State& state) {
  std::vector<uint64_t> source, target;
  InterpContext* ctx = EngineHolding(source, kState);
  Memory memory;
  if (ctx == nullptr || SaveEngineImage(ctx, &Write, &Seek, &memory) != kOk) {
    state.SkipWithError("no image to load");
    return;
  }
  // A fresh context of another size receives it.
  InterpContext* fresh = EngineHolding(target, "x = zeros(1, 200000);");
  if (fresh == nullptr) {
    state.SkipWithError("no receiving engine");
    return;
  }
  for (auto _ : state) {
    memory.read = 0;
    if (LoadEngineImage(fresh, &Read, &memory) != kOk) {
      state.SkipWithError("load failed");
      return;
    }
  }
  state.counters["image_bytes"] = static_cast<double>(memory.bytes.size());
}
BENCHMARK(BM_LoadEngineImage)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace oxe::bench
