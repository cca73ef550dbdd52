// Costs of the variable store on the paths a user action takes: a drag step
// that writes a large value into a store whose history fills its heap (to
// compare with a plain copy of the value), a snapshot of an instance of 200
// variables, and the compaction of a fragmented heap under full histories.
#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

#include "framework/variables/variable_store.h"

namespace oxe {
namespace {

constexpr int32_t kDragStoreBytes = 32 << 20;
constexpr int32_t kDragValueCells = 1 << 20;  // 8 MB

struct Area {
  std::vector<uint64_t> cells;
  explicit Area(int32_t bytes) : cells(size_t(bytes) / 8) {}
  uint8_t* s() { return reinterpret_cast<uint8_t*>(cells.data()); }
};

void Fill(uint8_t* store, int32_t variable, int32_t cells, const std::vector<uint64_t>& value) {
  void* data = nullptr;
  if (PutStoredValue(store, 1, 0, variable, cells, &data) != 0) std::abort();
  std::memcpy(data, value.data(), 8 * size_t(cells));
}

void BM_CopyOfTheDragValue(benchmark::State& state) {
  const std::vector<uint64_t> value(kDragValueCells, 7);
  std::vector<uint64_t> target(kDragValueCells);
  for (auto _ : state) {
    std::memcpy(target.data(), value.data(), 8 * size_t(kDragValueCells));
    benchmark::DoNotOptimize(target.data());
  }
  state.SetBytesProcessed(state.iterations() * 8 * int64_t{kDragValueCells});
}
BENCHMARK(BM_CopyOfTheDragValue)->Unit(benchmark::kMillisecond);

// The same copy into the store's area, where a drag step writes it: the
// area is larger than the caches, as in the drag step.
void BM_CopyOfTheDragValueIntoAStore(benchmark::State& state) {
  const std::vector<uint64_t> value(kDragValueCells, 7);
  Area area(kDragStoreBytes);
  const size_t slots = area.cells.size() / kDragValueCells;
  size_t k = 0;
  for (auto _ : state) {
    std::memcpy(area.cells.data() + (k++ % slots) * kDragValueCells, value.data(), 8 * size_t(kDragValueCells));
    benchmark::DoNotOptimize(area.s());
  }
  state.SetBytesProcessed(state.iterations() * 8 * int64_t{kDragValueCells});
}
BENCHMARK(BM_CopyOfTheDragValueIntoAStore)->Unit(benchmark::kMillisecond);

// Each step snapshots the row, then writes and fills a fresh 8 MB value: the
// heap holds three such values, so every step gives up the oldest row and
// compacts.
void BM_DragStep(benchmark::State& state) {
  Area area(kDragStoreBytes);
  uint8_t* store = area.s();
  InitVariableStore(store, kDragStoreBytes);
  AddStoreEntry(store, 1);
  for (int32_t v = 0; v < 20; ++v) DeclareStoreVariable(store, 1, 100 + v, false);
  ResetHistory(store, 1);
  const std::vector<uint64_t> value(kDragValueCells, 7);
  for (int32_t v = 1; v < 20; ++v) Fill(store, 100 + v, 4, value);
  for (int k = 0; k < 6; ++k) {
    PushSnapshot(store, 1, 8);
    Fill(store, 100, kDragValueCells, value);
  }
  for (auto _ : state) {
    PushSnapshot(store, 1, 8);
    Fill(store, 100, kDragValueCells, value);
    benchmark::DoNotOptimize(store);
  }
  state.SetBytesProcessed(state.iterations() * 8 * int64_t{kDragValueCells});
}
BENCHMARK(BM_DragStep)->Unit(benchmark::kMillisecond);

// An instance of 200 variables whose history is full: every snapshot
// releases the oldest row, moves the others down and copies the current one.
void BM_PushSnapshot200Variables(benchmark::State& state) {
  Area area(4 << 20);
  uint8_t* store = area.s();
  InitVariableStore(store, 4 << 20);
  AddStoreEntry(store, 1);
  for (int32_t v = 0; v < 200; ++v) DeclareStoreVariable(store, 1, 109 + v, false);
  ResetHistory(store, 1);
  const std::vector<uint64_t> value(64, 3);
  for (int32_t v = 0; v < 200; ++v) Fill(store, 109 + v, 1 + v % 64, value);
  for (int k = 0; k < 40; ++k) {
    PushSnapshot(store, 1, 8);
    Fill(store, 109 + k % 200, 1 + k % 64, value);
  }
  int32_t step = 0;
  for (auto _ : state) {
    PushSnapshot(store, 1, 8 + step++ % 6);
    benchmark::DoNotOptimize(store);
  }
}
BENCHMARK(BM_PushSnapshot200Variables);

// 2,000 blocks, each behind a hole, named by 16 rows of 2,000 handles.
void BM_CompactStoreHeap(benchmark::State& state) {
  constexpr int32_t kBytes = 2 << 20;
  constexpr int32_t kVariables = 2000;
  Area pristine(kBytes);
  uint8_t* store = pristine.s();
  InitVariableStore(store, kBytes);
  AddStoreEntry(store, 1);
  for (int32_t v = 0; v < kVariables; ++v) DeclareStoreVariable(store, 1, 109 + v, false);
  ResetHistory(store, 1);
  const std::vector<uint64_t> value(16, 5);
  for (int32_t v = 0; v < kVariables; ++v) {
    Fill(store, 109 + v, 4, value);   // released by the next put: a hole
    Fill(store, 109 + v, 16, value);
  }
  for (int k = 0; k < 15; ++k) PushSnapshot(store, 1, 8);
  Area area(kBytes);
  for (auto _ : state) {
    state.PauseTiming();
    area.cells = pristine.cells;
    state.ResumeTiming();
    CompactStoreHeap(area.s());
    benchmark::DoNotOptimize(area.s());
  }
}
BENCHMARK(BM_CompactStoreHeap)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace oxe
