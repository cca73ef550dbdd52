// The LAPACK-backed builtins on dense random matrices, to set beside the
// reference timings of `bench/octave_linalg.sh lapack` and the core
// builtins' figures of bench/linalg_builtins_bench and
// bench/linalg_builtins2_bench:
//   - BM_Lapack*: the builtin called directly on the splitmix64 matrices of
//     the reference script (A seed 1, B seed 2, b the first column of B),
//     pushed outside the timing;
//   - BM_Command*: the same calls as command lines on the runtime's tables
//     (the library registered in front of the core table, as the host does),
//     the uniform [-1, 1) matrices made untimed by rand;
//   - BM_ScalarLoop*: a scalar loop of products, `*` compiled to the
//     library's record (the runtime's tables) and to the engine's operator
//     (the core table alone, as `oxe -e` runs it): the record stands for
//     the operator, so both loops should cost the same.
// Run with OPENBLAS_NUM_THREADS=1 for the figures to set beside the
// reference script's, which sets it (the library reads it when it is loaded,
// before this program could). With --benchmark_repetitions the "min"
// aggregate compares with the best of the reference runs.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <chrono>
#include <cstring>
#include <string>
#include <vector>

#include "bench/bench_data.h"
#include "builtins/lapack/lapack_builtins.h"
#include "command_line_bench.h"
#include "engine/values/push.h"
#include "engine/values/stack_ops.h"

namespace oxe {
namespace {

// The engine gives the data stack a part of the block: room for the 500 x 500
// factorisations, their placeholders and buffers.
constexpr int64_t kBlockBytes = int64_t{256} << 20;
using BuiltinFn = int (*)(InterpContext*, int, int, intptr_t);

using bench::Fastest;

struct Operand {
  int rows, columns;
  std::vector<double> values;
};

Operand Square(int n, uint64_t seed) { return {n, n, bench::RandomMatrix(n, seed)}; }

// The first column of the seed's matrix.
Operand Column(int n, uint64_t seed) {
  const std::vector<double> b = bench::RandomMatrix(n, seed);
  Operand column{n, 1, std::vector<double>(static_cast<size_t>(n))};
  for (int i = 0; i < n; ++i) column.values[i] = b[static_cast<size_t>(i) * n];
  return column;
}

// Pushes the operands untimed, then times fn(ctx, inputs, outputs) alone.
void RunBuiltin(benchmark::State& state, BuiltinFn fn, const std::vector<Operand>& args,
                int outputs) {
  std::vector<uint64_t> block;
  InterpContext* ctx = bench::StartCommandLineEngine(block, kBlockBytes);
  if (ctx == nullptr) {
    state.SkipWithError("no engine");
    return;
  }
  const int inputs = static_cast<int>(args.size());
  for (auto _ : state) {
    state.PauseTiming();
    for (const Operand& a : args) {
      double* re = nullptr;
      if (PushMatrix(ctx, a.rows, a.columns, &re, nullptr) != 0) {
        state.SkipWithError("no room");
        return;
      }
      std::memcpy(re, a.values.data(), sizeof(double) * a.values.size());
    }
    state.ResumeTiming();
    const int status = fn(ctx, inputs, outputs, 0);
    state.PauseTiming();
    if (status != 0) {
      state.SkipWithError(("the builtin refused with " + std::to_string(status)).c_str());
      return;
    }
    DeleteValues(ctx, 0, outputs);
    state.ResumeTiming();
  }
}

int N(const benchmark::State& state) { return static_cast<int>(state.range(0)); }

void BM_LapackSolve(benchmark::State& state) {
  RunBuiltin(state, &lapack::MldivideBuiltin, {Square(N(state), 1), Column(N(state), 2)}, 1);
}
void BM_LapackProduct(benchmark::State& state) {
  RunBuiltin(state, &lapack::MtimesBuiltin, {Square(N(state), 1), Square(N(state), 2)}, 1);
}
void BM_LapackEigValues(benchmark::State& state) {
  RunBuiltin(state, &lapack::EigBuiltin, {Square(N(state), 1)}, 1);
}
void BM_LapackEigVectors(benchmark::State& state) {
  RunBuiltin(state, &lapack::EigBuiltin, {Square(N(state), 1)}, 2);
}
void BM_LapackSvdValues(benchmark::State& state) {
  RunBuiltin(state, &lapack::SvdBuiltin, {Square(N(state), 1)}, 1);
}
void BM_LapackSvdFactors(benchmark::State& state) {
  RunBuiltin(state, &lapack::SvdBuiltin, {Square(N(state), 1)}, 3);
}

// `text` as a command line, timed, after `setUp` untimed, on an engine with
// the library in front of the core table or with the core table alone; the
// counter `counter` is the time of one of `passes`.
void RunText(benchmark::State& state, bool withLibrary, const std::string& setUp, const std::string& text,
             double passes, const char* counter) {
  std::vector<uint64_t> block;
  double nanoseconds = 0;
  for (auto _ : state) {
    state.PauseTiming();
    InterpContext* ctx = bench::StartCommandLineEngine(block, kBlockBytes);
    int status = ctx != nullptr ? kOk : kInit;
    if (status == kOk && withLibrary) status = AddExtensionTable(ctx, LapackBuiltinTable(), true);
    if (status == kOk && !setUp.empty()) status = bench::RunCommandText(ctx, setUp);
    state.ResumeTiming();
    const auto start = std::chrono::steady_clock::now();
    if (status == kOk) status = bench::RunCommandText(ctx, text);
    nanoseconds +=
        std::chrono::duration<double, std::nano>(std::chrono::steady_clock::now() - start).count();
    if (status != kOk) {
      state.SkipWithError("the text did not run");
      return;
    }
  }
  state.counters[counter] = nanoseconds / passes / static_cast<double>(state.iterations());
}

// A command line on an engine with the library in front of the core table.
void RunCommand(benchmark::State& state, const char* text) {
  const std::string n = std::to_string(N(state));
  const std::string setUp = "A = 2 * rand(" + n + ") - 1; B = 2 * rand(" + n + ") - 1; b = B(:, 1);";
  RunText(state, true, setUp, text, 1e6, "ms");
}

//   s = 1; for i = 1:1e7, s = s * 1.0000001; end
void RunScalarLoop(benchmark::State& state, bool withLibrary) {
  const int64_t passes = state.range(0);
  RunText(state, withLibrary, "", "s = 1; for i = 1:" + std::to_string(passes) + ", s = s * 1.0000001; end",
          static_cast<double>(passes), "ns_per_iteration");
}
void BM_ScalarLoopLibraryRecord(benchmark::State& state) { RunScalarLoop(state, true); }
void BM_ScalarLoopCoreOperator(benchmark::State& state) { RunScalarLoop(state, false); }

// Small products through the library's record in a loop, as a figure's
// handlers transform points: a 2-by-2 matrix times a column, a row times a
// scalar, a 3-by-3 matrix times 100 points (ns per product).
void RunSmallProducts(benchmark::State& state, const char* setUp, const char* product) {
  const int64_t passes = state.range(0);
  RunText(state, true, setUp, "for i = 1:" + std::to_string(passes) + ", " + product + " end",
          static_cast<double>(passes), "ns_per_product");
}
void BM_SmallProductRotation(benchmark::State& state) {
  RunSmallProducts(state, "R = [0.8 -0.6; 0.6 0.8]; p = [1; 2];", "q = R * p;");
}
void BM_SmallProductScaledRow(benchmark::State& state) {
  RunSmallProducts(state, "v = [1 2 3];", "w = v * i;");
}
void BM_SmallProductPoints(benchmark::State& state) {
  RunSmallProducts(state, "R = rand(3); P = rand(3, 100);", "Q = R * P;");
}

void BM_CommandSolve(benchmark::State& state) { RunCommand(state, "x = A \\ b;"); }
void BM_CommandProduct(benchmark::State& state) { RunCommand(state, "C = A * B;"); }
void BM_CommandEigValues(benchmark::State& state) { RunCommand(state, "e = eig(A);"); }
void BM_CommandEigVectors(benchmark::State& state) { RunCommand(state, "[V, D] = eig(A);"); }
void BM_CommandSvdValues(benchmark::State& state) { RunCommand(state, "s = svd(A);"); }
void BM_CommandSvdFactors(benchmark::State& state) { RunCommand(state, "[U, S, V] = svd(A);"); }

// eig of a symmetric matrix, which goes to the symmetric driver, beside the
// same matrix with one element nudged by an ulp off symmetry, which goes to
// the general routine: the pair shows what the choice of routine gains.
void RunSymmetricEig(benchmark::State& state, const char* text, bool nudged) {
  const std::string n = std::to_string(N(state));
  std::string setUp = "A = 2 * rand(" + n + ") - 1; A = A + A';";
  if (nudged) setUp += " A(1, 2) = A(1, 2) + eps(A(1, 2));";
  RunText(state, true, setUp, text, 1e6, "ms");
}
void BM_CommandSymmetricEigValues(benchmark::State& state) { RunSymmetricEig(state, "e = eig(A);", false); }
void BM_CommandSymmetricEigVectors(benchmark::State& state) {
  RunSymmetricEig(state, "[V, D] = eig(A);", false);
}
void BM_CommandNudgedEigValues(benchmark::State& state) { RunSymmetricEig(state, "e = eig(A);", true); }
void BM_CommandNudgedEigVectors(benchmark::State& state) { RunSymmetricEig(state, "[V, D] = eig(A);", true); }

#define LAPACK_BENCH(name) \
  BENCHMARK(name)->Arg(200)->Arg(500)->Unit(benchmark::kMillisecond)->ComputeStatistics("min", Fastest)

LAPACK_BENCH(BM_LapackSolve);
LAPACK_BENCH(BM_LapackProduct);
LAPACK_BENCH(BM_LapackEigValues);
LAPACK_BENCH(BM_LapackEigVectors);
LAPACK_BENCH(BM_LapackSvdValues);
LAPACK_BENCH(BM_LapackSvdFactors);
LAPACK_BENCH(BM_CommandSolve);
LAPACK_BENCH(BM_CommandProduct);
LAPACK_BENCH(BM_CommandEigValues);
LAPACK_BENCH(BM_CommandEigVectors);
LAPACK_BENCH(BM_CommandSvdValues);
LAPACK_BENCH(BM_CommandSvdFactors);
#define SYMMETRIC_BENCH(name) \
  BENCHMARK(name)->Arg(300)->Arg(600)->Unit(benchmark::kMillisecond)->ComputeStatistics("min", Fastest)
SYMMETRIC_BENCH(BM_CommandSymmetricEigValues);
SYMMETRIC_BENCH(BM_CommandSymmetricEigVectors);
SYMMETRIC_BENCH(BM_CommandNudgedEigValues);
SYMMETRIC_BENCH(BM_CommandNudgedEigVectors);
BENCHMARK(BM_ScalarLoopLibraryRecord)->Arg(10000000)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_ScalarLoopCoreOperator)->Arg(10000000)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_SmallProductRotation)->Arg(1000000)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_SmallProductScaledRow)->Arg(1000000)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_SmallProductPoints)->Arg(100000)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
}  // namespace oxe
