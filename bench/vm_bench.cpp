// The virtual machine's loop on a hand-assembled scalar loop:
//
//   s = 0; for i = 1:1e7, s = s + i*2; end
//
// nine instructions per iteration (the range step, a store, two loads, a
// literal, two builtin calls, a store and the backward jump). The builtins
// are either minimal scalar stand-ins, which measure the loop itself, or the
// element-wise builtins of the core library.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "builtins/arithmetic.h"
#include "engine/arguments/args.h"
#include "engine/code/code_layout.h"
#include "engine/context.h"
#include "engine/code/builtin_table.h"
#include "engine/frames/frames.h"
#include "engine/code/opcodes.h"
#include "engine/values/push.h"
#include "engine/values/stack_ops.h"
#include "engine/values/values.h"
#include "engine/status.h"
#include "engine/vm/vm.h"
#include "engine/vm/vm_calls.h"
#include "library/builtin_library.h"

namespace oxe {
namespace {

constexpr double kIterations = 1e7;
constexpr int64_t kBlockBytes = int64_t{4} << 20;

// The least a builtin can do: two real scalars in, their sum or product in
// place of the first.
int ScalarArithmetic(InterpContext* ctx, BuiltinCall call) {
  const int selector = call.selector;
  const ValueEntry* x = EntryAtDepth(ctx, 1);
  const ValueEntry* y = EntryAtDepth(ctx, 0);
  if (x->flags != VAL_REAL || x->size != 1 || x->aux != 1 || y->flags != VAL_REAL || y->size != 1)
    return kWrongTypeBuiltin;
  uint64_t* data = DataStack(ctx) + ctx->dataUsed - 2;
  double a, b;
  std::memcpy(&a, data, 8);
  std::memcpy(&b, data + 1, 8);
  const double r = selector == '+' ? a + b : a * b;
  std::memcpy(data, &r, 8);
  ctx->dataUsed -= 1;
  ctx->typeTop -= kEntryWords;
  return kOk;
}
int ScalarMtimes(InterpContext* ctx, BuiltinCall) {
  return ScalarArithmetic(ctx, {.nargin = 2, .selector = '*'});
}

std::vector<int16_t> LoopCode() {
  enum { s = 0, i = 1 };
  std::vector<int16_t> code = {
      OP_PUSH_ZERO, OP_STORE, s,
      OP_FOR_RANGE, 0,  // loop: to done
      OP_STORE, i,
      OP_LOAD, s, OP_LOAD, i, OP_PUSH_WORD, 2, OP_MTIMES, OP_PLUS, OP_STORE, s,
      OP_JUMP, 0,       // to loop
      OP_DROP, OP_RETURN,
  };
  const int loop = 3, done = 19;
  code[4] = static_cast<int16_t>(done - 5);
  code[18] = static_cast<int16_t>(loop - 19);
  return code;
}

// An engine in a block of its own with the loop's function in its code area.
class LoopEngine {
 public:
  LoopEngine() {
    block_ = static_cast<char*>(std::aligned_alloc(16, kBlockBytes));
    InstallBuiltinLibrary();
    if (InitEngine(block_, kBlockBytes, &ctx_) != kOk || ResetToBaseFrame(ctx_) != kOk) std::abort();
    const std::vector<int16_t> code = LoopCode();
    // The header: no flags, two variables (s, i), no inputs, one output;
    // no name table.
    header_ = ctx_->codeEnd;
    int16_t* h = reinterpret_cast<int16_t*>(CodeArea(ctx_) + header_);
    const int16_t words[] = {kFlagNoNameTable, 2, 0, 1, 1};
    std::memcpy(h, words, sizeof words);
    std::memcpy(h + 5, code.data(), 2 * code.size());
    ctx_->codeEnd += AlignCodeWords(5 + static_cast<int>(code.size()));
  }
  ~LoopEngine() { std::free(block_); }

  double Run() {
    const ExecPosition host{SEGMENT_NONE, 0, 0};
    const auto* h = reinterpret_cast<const int16_t*>(CodeArea(ctx_) + header_);
    if (PushCallFrame(ctx_, &host, h, 0, 0, 1, 0, false, false, false) != kOk) std::abort();
    double* range = nullptr;
    if (PushMatrix(ctx_, 1, 2, &range, nullptr) != kOk) std::abort();
    range[0] = 1;
    range[1] = kIterations;
    SetExecPosition(ctx_, SEGMENT_CODE_AREA, 2 * (header_ + 5));
    if (ExecuteBytecode(ctx_, false) != kOk) std::abort();
    double s = 0;
    if (PopRealScalar(ctx_, &s) != kOk) std::abort();
    return s;
  }

 private:
  char* block_ = nullptr;
  InterpContext* ctx_ = nullptr;
  int32_t header_ = 0;
};

// Runs the loop once per benchmark iteration and reports, besides the time,
// the nanoseconds one iteration of the language loop takes.
void RunLoop(benchmark::State& state, BuiltinFunction plus, BuiltinFunction mtimes) {
  const BuiltinFunctionTable saved = BuiltinFunctions();
  BuiltinFunctions()[BuiltinFamily::plus] = plus;
  BuiltinFunctions()[BuiltinFamily::mtimes] = mtimes;
  LoopEngine engine;
  double nanoseconds = 0;
  for (auto _ : state) {
    const auto start = std::chrono::steady_clock::now();
    benchmark::DoNotOptimize(engine.Run());
    nanoseconds += std::chrono::duration<double, std::nano>(std::chrono::steady_clock::now() - start).count();
  }
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * kIterations));
  state.counters["ns_per_iteration"] =
      benchmark::Counter(nanoseconds / kIterations, benchmark::Counter::kAvgIterations);
  BuiltinFunctions() = saved;
}

void BM_ScalarLoopWithStandIns(benchmark::State& state) { RunLoop(state, &ScalarArithmetic, &ScalarMtimes); }
BENCHMARK(BM_ScalarLoopWithStandIns)->Unit(benchmark::kMillisecond);

void BM_ScalarLoopWithElementwiseBuiltins(benchmark::State& state) { RunLoop(state, &PlusBuiltin, &MtimesBuiltin); }
BENCHMARK(BM_ScalarLoopWithElementwiseBuiltins)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace oxe
