// Data files of an application with one large array of random doubles
// (1e5 elements, and 1000 x 500, a file of about 10 MB), in the test host
// whose block starts at 8 MiB and grows: the load and start that imports
// the file, the same assignment text run as a command line
// (the interpreter's own time for it, which the import is to stay within
// 1.25 times of), and the data written back with SaveAppWithData (target:
// at most 1 s for the 10 MB file).
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>
#include <vector>

#include "engine/descriptors/fd.h"
#include "framework/data/data_writer.h"
#include "framework/instances/instance_lifecycle.h"
#include "framework/vz/vz_parser.h"
#include "support/framework_host.h"

namespace oxe {
namespace {

using test::TestFramework;

constexpr char kApp[] = "title \"data\"\nvariable m\ninit m = 0\n";

void Require(bool condition) {
  if (!condition) std::abort();
}

// "m = [...];" with rows x columns random doubles in the shortest exact text.
std::string Assignment(int rows, int columns) {
  std::mt19937_64 random(7);
  std::uniform_real_distribution<double> value(-1e3, 1e3);
  std::string text = "m = [";
  char number[32];
  for (int r = 0; r < rows; ++r) {
    for (int c = 0; c < columns; ++c) {
      std::snprintf(number, sizeof number, "%.17g", value(random));
      text += number;
      text += c + 1 < columns ? "," : r + 1 < rows ? "\n" : "];\n";
    }
  }
  return text;
}

int32_t LoadWithData(TestFramework& fw, const std::string& data) {
  int32_t id = -1;
  const int status = fw.Run([&](FrameworkContext*) {
    return LoadAppText(fw.holder(), &id, "data.vz", -1, nullptr, kApp, static_cast<int32_t>(sizeof kApp - 1),
                       data.data(), static_cast<int32_t>(data.size()), false, nullptr, nullptr);
  });
  if (status != 0) std::fprintf(stderr, "load: %d %s\n", status, fw.err().c_str());
  Require(status == 0);
  return id;
}

void BM_ImportDataFile(benchmark::State& state) {
  const std::string data = "%VZ data.vz\r\n\r\n" + Assignment(static_cast<int>(state.range(0)),
                                                             static_cast<int>(state.range(1)));
  for (auto _ : state) {
    state.PauseTiming();
    {
      TestFramework fw;
      state.ResumeTiming();
      const int32_t id = LoadWithData(fw, data);
      const int started = StartInstance(fw.holder(), id);
      if (started != 0) std::fprintf(stderr, "start: %d %s\n", started, fw.err().c_str());
      Require(started == 0);
      state.PauseTiming();
    }
    state.ResumeTiming();
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(data.size()));
}
BENCHMARK(BM_ImportDataFile)->Args({1, 100000})->Args({1000, 500})->Unit(benchmark::kMillisecond);

// The same text as a command line: the interpreter's time for it.
void BM_AssignmentText(benchmark::State& state) {
  const std::string text = Assignment(static_cast<int>(state.range(0)), static_cast<int>(state.range(1)));
  TestFramework fw;
  for (auto _ : state) Require(fw.Eval(text) == 0);
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(text.size()));
}
BENCHMARK(BM_AssignmentText)->Args({1, 100000})->Args({1000, 500})->Unit(benchmark::kMillisecond);

void BM_SaveDataFile(benchmark::State& state) {
  const std::string data = "%VZ data.vz\r\n\r\n" + Assignment(static_cast<int>(state.range(0)),
                                                             static_cast<int>(state.range(1)));
  TestFramework fw;
  const int32_t id = LoadWithData(fw, data);
  Require(StartInstance(fw.holder(), id) == 0);
  std::vector<char> out(data.size() * 2 + 4096);
  int length = 0;
  // The text of a large value is made on the data stack: the first save
  // grows the block and is repeated, as a host does.
  const auto save = [&](FrameworkContext* c) {
    length = 0;
    SetOutputCapture(FrameworkInterp(c), out.data(), static_cast<int>(out.size()), &length);
    const int status = SaveAppWithData(fw.holder(), id, kFdCapture, false, 0);
    SetOutputCapture(FrameworkInterp(fw.ctx()), nullptr, 0, nullptr);
    return status;
  };
  Require(fw.Run(save) == 0);
  for (auto _ : state) Require(fw.Run(save) == 0);
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * length);
}
BENCHMARK(BM_SaveDataFile)->Args({1, 100000})->Args({1000, 500})->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace oxe
