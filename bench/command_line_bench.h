// Benchmarks of OXE text run the way the oxe tool runs it: compiled as a
// command line (line markers, optimisation level 4) in a fresh engine and
// run by the virtual machine until it returns.
#pragma once

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdint>
#include <string>
#include <vector>

#include "compiler/eval.h"
#include "engine/context.h"
#include "engine/extensions/extensions.h"
#include "engine/errors/messages.h"
#include "engine/status.h"
#include "engine/vm/vm.h"
#include "library/builtin_library.h"
#include "library/core_library_table.h"

namespace oxe::bench {

// A fresh engine in `block` with the settings and the core library table of
// the command-line tool.
inline InterpContext* StartCommandLineEngine(std::vector<uint64_t>& block, int64_t bytes) {
  block.assign(static_cast<size_t>(bytes / 8), 0);
  InterpContext* ctx = nullptr;
  InstallBuiltinLibrary();
  if (InitEngine(block.data(), bytes, &ctx) != kOk) return nullptr;
  if (AddExtensionTable(ctx, EngineMessageTableHooks(), true) != kOk) return nullptr;
  // The core library (apply, cellfun, ...), as the oxe tool registers it.
  if (RegisterCoreLibraryTable(ctx) != kOk) return nullptr;
  EnableProfiling(ctx, true);
  SetHostSettings(ctx, 4, false);
  if (ResetToBaseFrame(ctx) != kOk) return nullptr;
  return ctx;
}

inline int RunCommandText(InterpContext* ctx, const std::string& text) {
  int status = ExecuteCommandLine(ctx, text.data(), static_cast<int>(text.size()), true);
  while (status == kSuspended) status = ExecuteBytecode(ctx, false);
  return status;
}

// Once per benchmark iteration, in a fresh engine of `blockBytes`: runs
// `setUp` untimed (when not empty), then `text` timed; the counter `counter`
// is the time of one of the `passes` passes of its loop.
inline void RunTimedText(benchmark::State& state, const std::string& setUp,
                         const std::string& text, double passes, const char* counter,
                         int64_t blockBytes) {
  std::vector<uint64_t> block;
  double nanoseconds = 0;
  for (auto _ : state) {
    state.PauseTiming();
    InterpContext* ctx = StartCommandLineEngine(block, blockBytes);
    int status = ctx != nullptr ? kOk : kInit;
    if (status == kOk && !setUp.empty()) status = RunCommandText(ctx, setUp);
    state.ResumeTiming();
    const auto start = std::chrono::steady_clock::now();
    if (status == kOk) status = RunCommandText(ctx, text);
    nanoseconds +=
        std::chrono::duration<double, std::nano>(std::chrono::steady_clock::now() - start).count();
    if (status != kOk) {
      state.SkipWithError("the text did not run");
      return;
    }
  }
  state.counters[counter] = nanoseconds / (passes * static_cast<double>(state.iterations()));
}

}  // namespace oxe::bench
