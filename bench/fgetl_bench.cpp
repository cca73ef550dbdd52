// Reading a 10 MB text file of 100 000 lines with an fgetl loop through the
// file library, as a program run by oxe does, in binary and in text mode.
// The reference is the same loop in GNU Octave on the same file:
//   octave-cli --eval "tic; fd = fopen('/tmp/oxe_fgetl_bench.txt'); n = 0;
//     while true, s = fgetl(fd); if ~ischar(s), break; end; n = n + 1; end;
//     fclose(fd); toc"
// (bench/fgetl_octave.sh runs it).
#include <benchmark/benchmark.h>

#include <cstdio>
#include <string>
#include <vector>

#include "bench/command_line_bench.h"
#include "engine/extensions/extensions.h"
#include "textio/file_library.h"

namespace oxe {
namespace {

constexpr const char* kPath = "/tmp/oxe_fgetl_bench.txt";
constexpr int kLines = 100000;

const ExtFunctionRecord kFileTable[] = {
    {&FopenBuiltin, 0, 0, "fopen", 1, 2, 1, 1},
    {AsExtFn(&FileReadHook), 0, 0, "+read", 0, 0, 0, 0},
    {AsExtFn(&FileWriteHook), 0, 0, "+write", 1, 0, 0, 0},
    {AsExtFn(&FileCloseHook), 0, 0, "+fclose", 0, 0, 0, 0},
    {AsExtFn(&FileIoControlHook), 0, 0, "+iocontrol", 0, 0, 0, 0},
    {nullptr, 0, 0, "", 0, 0, 0, 0},
};

// 100 000 lines of 99 characters and a CR LF: about 10 MB.
void WriteTestFile() {
  static bool written = false;
  if (written) return;
  std::FILE* out = std::fopen(kPath, "wb");
  if (out == nullptr) return;
  std::string line;
  for (int i = 0; i < kLines; ++i) {
    line.assign(99, static_cast<char>('a' + i % 26));
    line += "\r\n";
    std::fwrite(line.data(), 1, line.size(), out);
  }
  std::fclose(out);
  written = true;
}

void ReadLines(benchmark::State& state, const char* mode) {
  WriteTestFile();
  const std::string text = std::string("fd = fopen('") + kPath + "', '" + mode +
                           "'); n = 0; while ~feof(fd), s = fgetl(fd); n = n + 1; end; fclose(fd);";
  std::vector<uint64_t> block;
  for (auto _ : state) {
    state.PauseTiming();
    ResetFileLibrary();
    InterpContext* ctx = bench::StartCommandLineEngine(block, int64_t{16} << 20);
    if (ctx == nullptr || AddExtensionTable(ctx, kFileTable, true) != kOk) {
      state.SkipWithError("the engine did not start");
      return;
    }
    state.ResumeTiming();
    if (bench::RunCommandText(ctx, text) != kOk) {
      state.SkipWithError("the text did not run");
      return;
    }
  }
  state.SetBytesProcessed(state.iterations() * int64_t{kLines} * 101);
  state.counters["lines"] = kLines;
}

void BM_FgetlBinary(benchmark::State& state) { ReadLines(state, "r"); }
BENCHMARK(BM_FgetlBinary)->Unit(benchmark::kMillisecond);

void BM_FgetlText(benchmark::State& state) { ReadLines(state, "rt"); }
BENCHMARK(BM_FgetlText)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace oxe
