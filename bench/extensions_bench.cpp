// Extension libraries: a loop calling the example's demo_add against the
// same loop with the builtin plus (the call through the callback table
// should cost at most twice the builtin's), and loading the folder of the
// example extensions into a fresh framework (at most 5 ms). The libraries
// are those the build put into VZRuntimeExt of the tools' folder.
//
// The loop with plus is all scalar arithmetic, which the machine replays
// as one scalar run; in the loops with demo_add and max the call is a step
// of such a run, which makes it as the instruction would and checks
// everything again after it. BM_PlusLoopStepByStep shows the plus loop run
// instruction by instruction, so that the cost of the calls can be told
// from the loop's.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "engine/vm/scalar_runs.h"
#include "framework/host_interface.h"
#include "shell/extensions/extension_loader.h"
#include "support/framework_host.h"

namespace {

using namespace oxe;

const char kFolder[] = EXAMPLE_EXTENSIONS;
constexpr int kPasses = 100000;

void Check(bool ok, int line = __builtin_LINE()) {
  if (ok) return;
  std::fprintf(stderr, "extensions benchmark: check at line %d failed\n", line);
  std::abort();
}

void RunLoop(benchmark::State& state, const char* call) {
  ExtensionLoader loader;
  test::TestFramework fw;
  loader.Attach(fw.ctx());
  Check(LoadExtensions(fw.ctx(), 97, kFolder, nullptr, "vzdemo", 6, nullptr, nullptr) == 0);
  const std::string text = "s = 0; for k = 1:" + std::to_string(kPasses) + ", s = " + call + "(s, 1); end";
  for (auto _ : state) Check(fw.Eval(text) == 0);
  state.SetItemsProcessed(int64_t{kPasses} * state.iterations());
}

void BM_DemoAddLoop(benchmark::State& state) { RunLoop(state, "demo_add"); }
void BM_PlusLoop(benchmark::State& state) { RunLoop(state, "plus"); }
// A builtin called by name outside the operators, for comparison.
void BM_MaxLoop(benchmark::State& state) { RunLoop(state, "max"); }
void BM_PlusLoopStepByStep(benchmark::State& state) {
  SetScalarRunsEnabled(false);
  RunLoop(state, "plus");
  SetScalarRunsEnabled(true);
}

// Both examples, opened, installed and registered; the framework is made
// outside the timing and the libraries are closed again each time.
void BM_LoadDemoFolder(benchmark::State& state) {
  for (auto _ : state) {
    state.PauseTiming();
    {
      ExtensionLoader loader;
      test::TestFramework fw;
      loader.Attach(fw.ctx());
      state.ResumeTiming();
      Check(LoadExtensions(fw.ctx(), 97, kFolder, nullptr, nullptr, 0, nullptr, nullptr) == 0);
      state.PauseTiming();
      Check(loader.protocol1Count() == 1 && loader.protocol2Count() == 1);
    }
    state.ResumeTiming();
  }
}

BENCHMARK(BM_DemoAddLoop)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PlusLoop)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MaxLoop)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PlusLoopStepByStep)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LoadDemoFolder)->Unit(benchmark::kMicrosecond);

}  // namespace
