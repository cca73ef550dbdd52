// Operators and indexing on objects of a user class, dispatched to the
// class's methods, against the same loop calling a plain user function:
//
//   for i = 1:1e5, q = p + p; end      (pt::plus)
//   for i = 1:1e5, v = p.x; end        (pt::subsref)
//   for i = 1:1e5, q = f(s, s); end    (a plain function of two inputs)
//   for i = 1:1e5, v = g(s); end       (a plain function of one input)
//
// Every function returns its first input. The counter ns_per_call is the
// time of one pass of the loop body.
#include <cstdint>
#include <string>

#include "command_line_bench.h"

namespace oxe {
namespace {

constexpr int64_t kBlockBytes = int64_t{16} << 20;
constexpr double kPasses = 1e5;

const char kSetUp[] =
    "function r = pt::plus(a, b)\nr = a;\nendfunction\n"
    "function r = pt::subsref(a, S)\nr = a;\nendfunction\n"
    "function r = f(a, b)\nr = a;\nendfunction\n"
    "function r = g(a)\nr = a;\nendfunction\n"
    "p = class(struct('x', 3), 'pt'); s = struct('x', 3);";

void RunLoop(benchmark::State& state, const char* text) {
  bench::RunTimedText(state, kSetUp, text, kPasses, "ns_per_call", kBlockBytes);
}

void BM_PlusMethod(benchmark::State& state) { RunLoop(state, "for i = 1:1e5, q = p + p; end"); }
void BM_SubsrefMethod(benchmark::State& state) { RunLoop(state, "for i = 1:1e5, v = p.x; end"); }
void BM_PlainCallTwoInputs(benchmark::State& state) {
  RunLoop(state, "for i = 1:1e5, q = f(s, s); end");
}
void BM_PlainCallOneInput(benchmark::State& state) { RunLoop(state, "for i = 1:1e5, v = g(s); end"); }
BENCHMARK(BM_PlusMethod)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_SubsrefMethod)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_PlainCallTwoInputs)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_PlainCallOneInput)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
}  // namespace oxe
