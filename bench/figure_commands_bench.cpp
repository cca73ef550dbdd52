// The figure commands as the tool bar and the builtins use them.
//   CommandStatesOf25Subplots: the enabled and checked states of all 68
//     codes on a 5 x 5 grid with every subplot selected, as the tool bar
//     refreshes them after every event (target: at most 20 us).
//   PlainCallOfAFunction / VzcallOfAPublicHandler: a loop of 1000 calls of
//     a function with one input and one output, made directly and made
//     through vzcall of the public handler that wraps it (target: vzcall at
//     most 2 us more per call).
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "engine/values/push.h"
#include "framework/figure/figure_commands.h"
#include "framework/figure/plot_choice.h"
#include "framework/figure/redraw.h"
#include "framework/figure/subplot_layout.h"
#include "framework/framework_context.h"
#include "framework/instances/instance_builtins.h"
#include "framework/instances/instance_lifecycle.h"
#include "framework/instances/instance_records.h"
#include "framework/vz/vz_parser.h"
#include "support/framework_host.h"

namespace oxe {
namespace {

using test::TestFramework;

constexpr int kCalls = 1000;

constexpr char kApp[] =
    "title \"bench\"\n"
    "functions\n{@\n"
    "function show\n  scale('linlin/loglog'); plot(1:3);\n"
    "function y = inc(x)\n  y = x + 1;\n"
    "function plainloop(n)\n  for k = 1:n, y = inc(k); end\n"
    "function callloop(n)\n  id = vzcurrentinstance; for k = 1:n, y = vzcall(id, 'inc', k); end\n"
    "@}\n"
    "publichandler \"inc\" _xdata = inc(_xdata)\n"
    "publichandler \"plain\" plainloop(_xdata)\n"
    "publichandler \"called\" callloop(_xdata)\n"
    "figure \"P\"\ndraw show\n";

void Check(bool ok) {
  if (!ok) std::abort();
}

struct Application {
  TestFramework fw;
  int32_t id = -1;
  Application() {
    Check(LoadAppText(fw.holder(), &id, "bench", -1, nullptr, kApp, static_cast<int32_t>(std::strlen(kApp)), nullptr,
                      0, false, nullptr, nullptr) == 0);
    ResizeInstanceView(fw.holder(), id, 0, 1000, 0, 1000);
    Check(StartInstance(fw.holder(), id) == 0);
  }
};

void CommandStatesOf25Subplots(benchmark::State& state) {
  Application app;
  FrameworkContext* ctx = app.fw.ctx();
  const int32_t plot = GetSubplotPlot(ctx, app.id, 0, 0);
  SetSubplotGrid(ctx, app.id, 5, 5);
  FindInstanceRecord(ctx, app.id)->selection = (1 << 25) - 1;
  Check(AssignPlot(ctx, app.id, -1, -1, plot, false) == 0);
  Check(RedrawInstance(app.fw.holder(), app.id) == 0);
  ctx = app.fw.ctx();
  FindInstanceRecord(ctx, app.id)->selection = (1 << 25) - 1;
  for (auto _ : state) {
    int on = 0;
    for (int32_t code = 1; code <= kFigureCommandCount; ++code) {
      bool mixed = false;
      on += FigureCommandEnabled(ctx, app.id, code) ? 1 : 0;
      on += FigureCommandChecked(ctx, app.id, code, &mixed) ? 1 : 0;
      on += mixed ? 1 : 0;
    }
    benchmark::DoNotOptimize(on);
  }
}
BENCHMARK(CommandStatesOf25Subplots)->Unit(benchmark::kMicrosecond);

// Runs the public handler `loop` on kCalls.
void RunLoop(benchmark::State& state, const char* loop) {
  Application app;
  SetCurrentFigureContext(app.fw.ctx(), app.id, 0);
  for (auto _ : state) {
    const int status = app.fw.Run([&](FrameworkContext* c) {
      if (const int pushed = PushRealScalar(FrameworkInterp(c), kCalls)) return pushed;
      int outputs = -1;
      return CallPublicHandlerByName(c, app.id, loop, 1, &outputs);
    });
    if (status != 0) {
      std::fprintf(stderr, "%s: status %d\n%s", loop, status, app.fw.err().c_str());
      std::abort();
    }
  }
  state.counters["per call"] = benchmark::Counter(static_cast<double>(kCalls) * state.iterations(),
                                                  benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

void PlainCallOfAFunction(benchmark::State& state) { RunLoop(state, "plain"); }
BENCHMARK(PlainCallOfAFunction)->Unit(benchmark::kMicrosecond);

void VzcallOfAPublicHandler(benchmark::State& state) { RunLoop(state, "called"); }
BENCHMARK(VzcallOfAPublicHandler)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace oxe
