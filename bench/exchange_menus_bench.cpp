// Menus and exchange texts as the window's menu bar and clipboard use them.
//   MenuStatesOf200Items: the states of 200 menu items whose flags read 100
//     variables, recomputed by one "_menuFlags" run (target: 1 ms).
//   ReadMatrixExchangeText / EvalSameExpression: a 1 MB exchange text of a
//     matrix read as `_xdata` reads it, against the same expression run as
//     eval text (target: at most 1.25 times as long).
//   WriteMatrixAsTabText: a 1000 x 100 matrix written as tab-separated rows
//     (target: 30 ms).
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "compiler/eval.h"
#include "engine/frames/frames.h"
#include "engine/values/stack_ops.h"
#include "engine/vm/vm.h"
#include "framework/data/exchange_text.h"
#include "framework/events/menu_states.h"
#include "framework/events/menu_walk.h"
#include "framework/instances/instance_lifecycle.h"
#include "framework/instances/instance_records.h"
#include "framework/vz/vz_parser.h"
#include "support/framework_host.h"

namespace oxe {
namespace {

using test::TestFramework;

void Check(bool ok) {
  if (!ok) std::abort();
}

int32_t Load(TestFramework& fw, const std::string& text) {
  int32_t id = -2;
  Check(LoadAppText(fw.holder(), &id, "bench", -1, nullptr, text.data(), static_cast<int32_t>(text.size()), nullptr,
                    0, false, nullptr, nullptr) == 0);
  Check(StartInstance(fw.holder(), id) == 0);
  return id;
}

void MenuStatesOf200Items(benchmark::State& state) {
  std::string app = "title \"menus\"\nvariable v0";
  for (int k = 1; k < 100; ++k) app += ", v" + std::to_string(k);
  // Every variable has a value: a comparison of an empty one would make the
  // flags' rows of different sizes, and "_menuFlags" would fail.
  app += "\ninit (v0";
  for (int k = 1; k < 100; ++k) app += ", v" + std::to_string(k);
  app += ") = deal(1)\nbeginmenu \"M\"\n";
  for (int k = 0; k < 200; ++k)
    app += "menu \"item " + std::to_string(k) + "\" _enable(v" + std::to_string(k % 100) +
           " > 0) _checkmark(isempty(v" + std::to_string(k % 100) + ")) v0 = 1\n";
  app += "endmenu\n";
  TestFramework fw(int64_t{32} << 20);
  const int32_t id = Load(fw, app);
  int32_t key = 0;
  for (auto _ : state) {
    ++key;
    int32_t enabled = 0;
    for (int32_t p = -1;;) {
      MenuWalkStep step;
      if (NextMenuItem(fw.ctx(), id, 'm', &p, &step, true, true) != 0) break;
      enabled += UpdateMenuStates(fw.ctx(), id, p, key, nullptr, 0) & kItemEnabled;
    }
    benchmark::DoNotOptimize(enabled);
  }
}
BENCHMARK(MenuStatesOf200Items)->Unit(benchmark::kMillisecond);

// About 1 MB of source text: a 250 x 250 matrix of 15-digit numbers.
std::string MatrixSource() {
  std::string text = "[";
  char number[32];
  for (int r = 0; r < 250; ++r) {
    for (int c = 0; c < 250; ++c) {
      std::snprintf(number, sizeof number, "%.15g", (r * 250 + c) * 0.123456789012345);
      text += number;
      text += c + 1 < 250 ? "," : "";
    }
    text += r + 1 < 250 ? ";\n" : "]";
  }
  return text;
}

// Runs one read or evaluation untimed, growing the block as a host does, so
// that the timed ones find the room the text needs in the interpreter.
void GrowFor(TestFramework& fw, int (*once)(InterpContext*, const std::string&), const std::string& text) {
  Check(fw.Run([&](FrameworkContext* ctx) { return once(FrameworkInterp(ctx), text); }) == 0);
}

int ReadExchangeOnce(InterpContext* ictx, const std::string& text) {
  const int status = PushExchangeData(ictx, kExchangeValueRequest, text.data(), static_cast<int32_t>(text.size()));
  if (status == 0) DeleteValues(ictx, 0, 1);
  return status;
}

int EvalOnce(InterpContext* ictx, const std::string& text) {
  int count = 0;
  int status = PrepareEvalText(ictx, text.data(), static_cast<int>(text.size()), &count);
  if (status == 0) status = ExecuteBytecode(ictx, false);
  if (status == 0) DeleteValues(ictx, 0, 1);
  return status;
}

void ReadMatrixExchangeText(benchmark::State& state) {
  TestFramework fw(int64_t{64} << 20);
  const std::string text = "%VZ xdata \"matrix\"\n" + MatrixSource();
  GrowFor(fw, &ReadExchangeOnce, text);
  InterpContext* ictx = FrameworkInterp(fw.ctx());
  for (auto _ : state) {
    if (const int status = ReadExchangeOnce(ictx, text)) {
      state.SkipWithError(("status " + std::to_string(status)).c_str());
      break;
    }
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(text.size()));
}
BENCHMARK(ReadMatrixExchangeText)->Unit(benchmark::kMillisecond);

void EvalSameExpression(benchmark::State& state) {
  TestFramework fw(int64_t{64} << 20);
  const std::string text = MatrixSource();
  GrowFor(fw, &EvalOnce, text);
  InterpContext* ictx = FrameworkInterp(fw.ctx());
  for (auto _ : state) {
    if (const int status = EvalOnce(ictx, text)) {
      state.SkipWithError(("status " + std::to_string(status)).c_str());
      break;
    }
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(text.size()));
}
BENCHMARK(EvalSameExpression)->Unit(benchmark::kMillisecond);

void WriteMatrixAsTabText(benchmark::State& state) {
  TestFramework fw(int64_t{64} << 20);
  Check(fw.Eval("m = reshape((1:100000) * 0.123456789012345, 1000, 100);") == 0);
  FrameworkContext* ctx = fw.ctx();
  InterpContext* ictx = FrameworkInterp(ctx);
  int count = 0;
  Check(PrepareEvalText(ictx, "m", 1, &count) == 0 && ExecuteBytecode(ictx, false) == 0);
  std::vector<char> buffer(int64_t{8} << 20);
  for (auto _ : state) {
    int32_t length = 0;
    const ExchangeBuffer out{buffer.data(), static_cast<int32_t>(buffer.size()), &length};
    Check(WriteExchangeData(ctx, out, 0, false) == 0);
    benchmark::DoNotOptimize(length);
  }
  DeleteValues(ictx, 0, 1);
}
BENCHMARK(WriteMatrixAsTabText)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace oxe
