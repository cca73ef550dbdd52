// Scalar loops run from source text, the way the oxe tool runs them, compiled
// as a command line (line markers, optimisation level 4) and run by the
// virtual machine. The counter ns_per_iteration is the time of one pass of
// the loop body (or of one call), compilation included (it is negligible);
// the compile benchmark times compilation alone.
#include <chrono>
#include <cstdint>
#include <string>
#include <vector>

#include "command_line_bench.h"

namespace oxe {
namespace {

constexpr int64_t kBlockBytes = int64_t{16} << 20;

// The time of one pass of the loop of `text`, which runs `passes` times.
void RunLoopText(benchmark::State& state, const std::string& text, int64_t passes) {
  bench::RunTimedText(state, "", text, static_cast<double>(passes), "ns_per_iteration", kBlockBytes);
}

void BM_ScalarLoopFromSource(benchmark::State& state) {
  const int64_t iterations = state.range(0);
  RunLoopText(state, "s = 0; for i = 1:" + std::to_string(iterations) + ", s = s + i*2; end",
              iterations);
}
BENCHMARK(BM_ScalarLoopFromSource)->Arg(10000000)->Unit(benchmark::kMillisecond)->UseRealTime();

// A loop that records its sum now and then, in a statement the scalar
// tier cannot run:
//
//   v = []; s = 0; for i = 1:1e7, s = s + i*2; if mod(i, 1000) == 0, v = [v s]; end, end
void BM_LoopThatRecordsNowAndThenFromSource(benchmark::State& state) {
  const int64_t iterations = state.range(0);
  RunLoopText(state,
              "v = []; s = 0; for i = 1:" + std::to_string(iterations) +
                  ", s = s + i*2; if mod(i, 1000) == 0, v = [v s]; end, end",
              iterations);
}
BENCHMARK(BM_LoopThatRecordsNowAndThenFromSource)->Arg(10000000)->Unit(benchmark::kMillisecond)->UseRealTime();

// A loop driven by a comparison of real scalars:
//
//   k = 0; while k < 1e7, k = k + 1; end
void BM_WhileLoopFromSource(benchmark::State& state) {
  const int64_t iterations = state.range(0);
  RunLoopText(state, "k = 0; while k < " + std::to_string(iterations) + ", k = k + 1; end",
              iterations);
}
BENCHMARK(BM_WhileLoopFromSource)->Arg(10000000)->Unit(benchmark::kMillisecond)->UseRealTime();

// A loop whose body leaves its straight path now and then: the condition
// that skips the reset jumps forward out of the replayed body on most
// passes, and the rest of the pass runs instruction by instruction.
//
//   s = 0; for i = 1:1e7, if s > 100, s = 0; end, s = s + i; end
void BM_LoopWithABranchFromSource(benchmark::State& state) {
  const int64_t iterations = state.range(0);
  RunLoopText(state,
              "s = 0; for i = 1:" + std::to_string(iterations) + ", if s > 100, s = 0; end, s = s + i; end",
              iterations);
}
BENCHMARK(BM_LoopWithABranchFromSource)->Arg(10000000)->Unit(benchmark::kMillisecond)->UseRealTime();

// A call of a user function per pass: frame pushed, argument stored, output
// returned, frame popped (ns_per_iteration is the time of one call and of the
// loop's own pass, a few nanoseconds):
//
//   function y = f(x) y = x + 1; end
//   s = 0; for k = 1:1e6, s = f(s); end
void BM_UserFunctionCallFromSource(benchmark::State& state) {
  const int64_t calls = state.range(0);
  RunLoopText(state,
              "function y = f(x)\ny = x + 1;\nendfunction\n"
              "s = 0; for k = 1:" + std::to_string(calls) + ", s = f(s); end",
              calls);
}
BENCHMARK(BM_UserFunctionCallFromSource)->Arg(1000000)->Unit(benchmark::kMillisecond)->UseRealTime();

// Builtins of real scalars in a loop's body, each computed in place (sin,
// max of two, sqrt of a positive value):
//
//   s = 0; for i = 1:1e6, s = s + sin(i) * max(i, 3) + sqrt(i); end
void BM_BuiltinsOfScalarsInALoopFromSource(benchmark::State& state) {
  const int64_t iterations = state.range(0);
  RunLoopText(state,
              "s = 0; for i = 1:" + std::to_string(iterations) + ", s = s + sin(i) * max(i, 3) + sqrt(i); end",
              iterations);
}
BENCHMARK(BM_BuiltinsOfScalarsInALoopFromSource)->Arg(1000000)->Unit(benchmark::kMillisecond)->UseRealTime();

// A call per pass of a function whose body calls builtins computed in
// place: a scalar function, called without a frame.
//
//   function y = f(x) y = abs(x - 3) + floor(x / 2); end
//   s = 0; for k = 1:1e6, s = s + f(k); end
void BM_FunctionOfInPlaceBuiltinsFromSource(benchmark::State& state) {
  const int64_t calls = state.range(0);
  RunLoopText(state,
              "function y = f(x)\ny = abs(x - 3) + floor(x / 2);\nendfunction\n"
              "s = 0; for k = 1:" + std::to_string(calls) + ", s = s + f(k); end",
              calls);
}
BENCHMARK(BM_FunctionOfInPlaceBuiltinsFromSource)->Arg(1000000)->Unit(benchmark::kMillisecond)->UseRealTime();

// The same call of a function whose body calls builtins that no fast path
// computes (gamma, bitand): the general frame path, each builtin called out
// of the loop between the call and its return.
//
//   function y = f(x) y = gamma(3) + bitand(x, 7); end
//   s = 0; for k = 1:1e6, s = s + f(k); end
void BM_FunctionOfLibraryBuiltinsFromSource(benchmark::State& state) {
  const int64_t calls = state.range(0);
  RunLoopText(state,
              "function y = f(x)\ny = gamma(3) + bitand(x, 7);\nendfunction\n"
              "s = 0; for k = 1:" + std::to_string(calls) + ", s = s + f(k); end",
              calls);
}
BENCHMARK(BM_FunctionOfLibraryBuiltinsFromSource)->Arg(1000000)->Unit(benchmark::kMillisecond)->UseRealTime();

// A call made as a statement inside a function, asking for no output, of a
// function given a row: the general frame path with the plain return.
//
//   function keep(v) x = v; end
//   function apply(v, n) for k = 1:n, keep(v); end, end
//   apply([1 2 3], 1e6)
void BM_StatementCallInAFunctionFromSource(benchmark::State& state) {
  const int64_t calls = state.range(0);
  RunLoopText(state,
              "function keep(v)\nx = v;\nendfunction\n"
              "function apply(v, n)\nfor k = 1:n, keep(v); end\nendfunction\n"
              "apply([1 2 3], " + std::to_string(calls) + ")",
              calls);
}
BENCHMARK(BM_StatementCallInAFunctionFromSource)->Arg(1000000)->Unit(benchmark::kMillisecond)->UseRealTime();

// The same call of a function that gives its argument a default (nargin is
// the count of its call): a scalar function.
void BM_FunctionWithADefaultFromSource(benchmark::State& state) {
  const int64_t calls = state.range(0);
  RunLoopText(state,
              "function y = f(x)\nif nargin < 1, x = 0; end\ny = x + 1;\nendfunction\n"
              "s = 0; for k = 1:" + std::to_string(calls) + ", s = s + f(k); end",
              calls);
}
BENCHMARK(BM_FunctionWithADefaultFromSource)->Arg(1000000)->Unit(benchmark::kMillisecond)->UseRealTime();

// The same call of a function that checks its argument first, raising an
// error for one out of range: its calls that pass the check run without a
// frame.
void BM_FunctionWithACheckFromSource(benchmark::State& state) {
  const int64_t calls = state.range(0);
  RunLoopText(state,
              "function y = f(x)\nif x < 0, error('negative: %g', x); end\ny = x + 1;\nendfunction\n"
              "s = 0; for k = 1:" + std::to_string(calls) + ", s = s + f(k); end",
              calls);
}
BENCHMARK(BM_FunctionWithACheckFromSource)->Arg(1000000)->Unit(benchmark::kMillisecond)->UseRealTime();

// Two calls in one statement of the loop (ns_per_iteration is the time of
// a pass, both calls).
void BM_TwoCallsInAStatementFromSource(benchmark::State& state) {
  const int64_t passes = state.range(0);
  RunLoopText(state,
              "function y = f(x)\ny = x + 1;\nendfunction\n"
              "s = 0; for k = 1:" + std::to_string(passes) + ", s = s + f(k) - f(-k); end",
              passes);
}
BENCHMARK(BM_TwoCallsInAStatementFromSource)->Arg(1000000)->Unit(benchmark::kMillisecond)->UseRealTime();

// A function applied element by element: its call between an element's
// read and an element's write, in one statement (rows of 1e5, which the
// benchmark's block holds).
void BM_FunctionAppliedElementByElementFromSource(benchmark::State& state) {
  const int64_t n = state.range(0);
  RunLoopText(state,
              "function y = f(x)\ny = x + 1;\nendfunction\n"
              "x = 1:" + std::to_string(n) + "; y = zeros(1, " + std::to_string(n) + "); for k = 1:" +
                  std::to_string(n) + ", y(k) = f(x(k)); end",
              n);
}
BENCHMARK(BM_FunctionAppliedElementByElementFromSource)->Arg(100000)->Unit(benchmark::kMillisecond)->UseRealTime();

// A row given to a function: the general frame path, the row copied into
// the callee's frame.
void BM_FunctionOfARowFromSource(benchmark::State& state) {
  const int64_t calls = state.range(0);
  RunLoopText(state,
              "function y = f(v)\ny = v(2);\nendfunction\n"
              "v = [1 2 3]; s = 0; for k = 1:" + std::to_string(calls) + ", s = s + f(v); end",
              calls);
}
BENCHMARK(BM_FunctionOfARowFromSource)->Arg(1000000)->Unit(benchmark::kMillisecond)->UseRealTime();

// A row given to a function and given back, stored: the row copied into the
// callee's frame, the block its output holds handed to the store.
void BM_FunctionGivingBackARowFromSource(benchmark::State& state) {
  const int64_t calls = state.range(0);
  RunLoopText(state,
              "function y = f(v)\ny = v;\nendfunction\n"
              "v = [1 2 3]; for k = 1:" + std::to_string(calls) + ", w = f(v); end",
              calls);
}
BENCHMARK(BM_FunctionGivingBackARowFromSource)->Arg(1000000)->Unit(benchmark::kMillisecond)->UseRealTime();

// A point moved by a step each pass, and a row scaled and shifted: the
// arithmetic of real rows where they lie (ns_per_iteration is one pass).
void BM_ArithmeticOfRowsFromSource(benchmark::State& state) {
  const int64_t passes = state.range(0);
  RunLoopText(state,
              "p = [1 2]; d = [0.5 0.25]; v = [1 2 3]; for k = 1:" + std::to_string(passes) +
                  ", p = p + d; w = 2 - v .* v; end",
              passes);
}
BENCHMARK(BM_ArithmeticOfRowsFromSource)->Arg(1000000)->Unit(benchmark::kMillisecond)->UseRealTime();

// A row joined to a number, turned into a column and reduced: the joins,
// transposes and reductions of real vectors where they lie
// (ns_per_iteration is one pass).
void BM_JoinsAndReductionsOfRowsFromSource(benchmark::State& state) {
  const int64_t passes = state.range(0);
  RunLoopText(state,
              "v = [1 2 3]; s = 0; for k = 1:" + std::to_string(passes) +
                  ", w = [v k]; c = w'; s = s + sum(w) + max(c); end",
              passes);
}
BENCHMARK(BM_JoinsAndReductionsOfRowsFromSource)->Arg(1000000)->Unit(benchmark::kMillisecond)->UseRealTime();

// The distance of a point from the origin and its clamped angles: builtins
// of real scalars applied to each element of small rows where they lie
// (ns_per_iteration is one pass).
void BM_ElementwiseBuiltinsOfRowsFromSource(benchmark::State& state) {
  const int64_t passes = state.range(0);
  RunLoopText(state,
              "p = [3 4]; for k = 1:" + std::to_string(passes) +
                  ", r = sqrt(sum(p .^ 2)); a = max(sin(p), 0); end",
              passes);
}
BENCHMARK(BM_ElementwiseBuiltinsOfRowsFromSource)->Arg(1000000)->Unit(benchmark::kMillisecond)->UseRealTime();

// Two rows stacked into a matrix at every pass: the loads of both, four
// code words apart, are each found once to begin no join of their own
// (ns_per_iteration is one pass).
void BM_RowsStackedFromSource(benchmark::State& state) {
  const int64_t passes = state.range(0);
  RunLoopText(state, "x = [1 2 3]; y = [4 5 6]; for k = 1:" + std::to_string(passes) + ", p = [x; y]; end", passes);
}
BENCHMARK(BM_RowsStackedFromSource)->Arg(1000000)->Unit(benchmark::kMillisecond)->UseRealTime();

// A function whose last statement stores a local into its output: the
// local's block handed over (ns_per_iteration is one call).
void BM_FunctionEndingInALocalFromSource(benchmark::State& state) {
  const int64_t calls = state.range(0);
  RunLoopText(state,
              "function y = f(v)\nt = v + 1;\ny = t;\nendfunction\n"
              "v = [1 2 3]; for k = 1:" + std::to_string(calls) + ", w = f(v); end",
              calls);
}
BENCHMARK(BM_FunctionEndingInALocalFromSource)->Arg(1000000)->Unit(benchmark::kMillisecond)->UseRealTime();

// The sum of a variable of 200,000 elements, read where it lies
// (ns_per_iteration is one sum).
void BM_SumOfALargeVariableFromSource(benchmark::State& state) {
  const int64_t sums = state.range(0);
  RunLoopText(state, "x = (1:200000) / 3; s = 0; for k = 1:" + std::to_string(sums) + ", s = s + sum(x); end",
              sums);
}
BENCHMARK(BM_SumOfALargeVariableFromSource)->Arg(1000)->Unit(benchmark::kMillisecond)->UseRealTime();

// A function testing its argument with isnan and keeping a flag: a scalar
// function, called without a frame.
void BM_FunctionTestingItsArgumentFromSource(benchmark::State& state) {
  const int64_t calls = state.range(0);
  RunLoopText(state,
              "function y = f(x)\nbad = isnan(x) | isinf(x);\nif bad, y = 0; else, y = x; end\nendfunction\n"
              "s = 0; for k = 1:" + std::to_string(calls) + ", s = s + f(k); end",
              calls);
}
BENCHMARK(BM_FunctionTestingItsArgumentFromSource)->Arg(1000000)->Unit(benchmark::kMillisecond)->UseRealTime();

// Recursive calls, the frame push and return of a user function with a
// comparison and two additions (ns_per_iteration is the time of one call):
//
//   function r = fib(n) if n < 2, r = n; else r = fib(n-1) + fib(n-2); end
//   r = fib(20);      (21,891 calls)
void BM_RecursiveFibFromSource(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  int64_t previous = 0, current = 1;  // fib(0), fib(1)
  for (int i = 0; i < n; ++i) {
    const int64_t next = previous + current;
    previous = current;
    current = next;
  }
  const int64_t calls = 2 * current - 1;  // fib(n + 1) * 2 - 1
  RunLoopText(state,
              "function r = fib(n)\nif n < 2\nr = n;\nelse\nr = fib(n-1) + fib(n-2);\nend\n"
              "endfunction\nr = fib(" + std::to_string(n) + ");",
              calls);
}
BENCHMARK(BM_RecursiveFibFromSource)->Arg(20)->Unit(benchmark::kMillisecond)->UseRealTime();

// Loops over a list, a row cell array and a text, element by element: the
// cost of a step stays that of one element however long the value.
void BM_LoopOverValueFromSource(benchmark::State& state, const char* make) {
  const int64_t elements = state.range(0);
  const std::string n = std::to_string(elements);
  std::string text = make;
  for (size_t at = text.find('N'); at != std::string::npos; at = text.find('N', at + n.size()))
    text.replace(at, 1, n);
  RunLoopText(state, text + " k = 0; for v = x, k = k + 1; end", elements);
}
BENCHMARK_CAPTURE(BM_LoopOverValueFromSource, list, "x = num2list(1:N);")
    ->Arg(10000)->Arg(40000)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_CAPTURE(BM_LoopOverValueFromSource, cell, "x = num2cell(1:N);")
    ->Arg(10000)->Arg(40000)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_CAPTURE(BM_LoopOverValueFromSource, text, "x = repmat('a', 1, N);")
    ->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond)->UseRealTime();

// Compiling a command line of many short statements, without running it
// (ns_per_line is the time of one line):
//
//   x1 = 1 + 2 * 3;
//   x2 = 2 + 2 * 3;  ...
void BM_CompileCommandLinePerLine(benchmark::State& state) {
  const int lines = static_cast<int>(state.range(0));
  std::string text;
  for (int i = 1; i <= lines; ++i)
    text += "x" + std::to_string(i % 50) + " = " + std::to_string(i) + " + 2 * 3;\n";
  std::vector<uint64_t> block;
  double nanoseconds = 0;
  for (auto _ : state) {
    state.PauseTiming();
    InterpContext* ctx = bench::StartCommandLineEngine(block, int64_t{64} << 20);
    state.ResumeTiming();
    const auto start = std::chrono::steady_clock::now();
    const int status = ctx != nullptr ? ExecuteCommandLine(ctx, text.data(), static_cast<int>(text.size()), true)
                                      : kInit;
    nanoseconds += std::chrono::duration<double, std::nano>(std::chrono::steady_clock::now() - start).count();
    if (status != kSuspended) {
      state.SkipWithError("the text did not compile");
      return;
    }
  }
  state.counters["ns_per_line"] = nanoseconds / (lines * static_cast<double>(state.iterations()));
}
// A line costs the same in a long text: 1k, 20k and 100k lines beside 2k.
BENCHMARK(BM_CompileCommandLinePerLine)
    ->Arg(2000)
    ->Arg(1000)
    ->Arg(20000)
    ->Arg(100000)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

}  // namespace
}  // namespace oxe
