// Programs that fill fresh memory, run as a user runs them: each iteration
// starts the oxe tool anew, so that its block and every page the program
// touches come fresh from the system, as they do on a command line. The
// figures are the process's wall, user and system time and, where the
// program times its own statement with tic/toc, that statement's time
// (statement_ms) in the fresh process, growth of the block included.
//
// Beside them, what touching fresh memory costs a plain C program in the
// same moment: a calloc'ed array filled (the way a numeric environment makes
// zeros(5000)) and a mapped block of large pages filled. The price of a
// fresh page depends on the machine's state (its load, how much memory the
// system has to gather), so the oxe figures are read against these.
#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/time.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <string>
#include <vector>

#include "shell/host/mapped_block.h"

extern char** environ;

namespace oxe {
namespace {

struct ProcessRun {
  std::string output;  // standard output
  int exitStatus = -1;
  double wallSeconds = 0, userSeconds = 0, systemSeconds = 0;
  double peakMegabytes = 0;  // the largest resident set the process had
};

double Seconds(const timeval& t) { return double(t.tv_sec) + 1e-6 * double(t.tv_usec); }

// Runs `oxe -e text`, its standard error discarded, with OXE_MEM_MAX set to
// `memoryLimit` when that is given.
bool RunOxe(const std::string& text, const char* memoryLimit, ProcessRun* run) {
  std::vector<std::string> settings;
  for (char** setting = environ; *setting != nullptr; ++setting)
    if (std::strncmp(*setting, "OXE_MEM_MAX=", 12) != 0) settings.emplace_back(*setting);
  if (memoryLimit != nullptr) settings.push_back(std::string("OXE_MEM_MAX=") + memoryLimit);
  std::vector<char*> environment;
  for (std::string& setting : settings) environment.push_back(setting.data());
  environment.push_back(nullptr);
  int pipeEnds[2];
  if (::pipe(pipeEnds) != 0) return false;
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, pipeEnds[1], STDOUT_FILENO);
  posix_spawn_file_actions_addclose(&actions, pipeEnds[0]);
  posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
  char* argv[] = {const_cast<char*>(OXE_RUNNER), const_cast<char*>("-e"), const_cast<char*>(text.c_str()),
                  nullptr};
  const auto start = std::chrono::steady_clock::now();
  pid_t pid = 0;
  const int spawned = posix_spawn(&pid, OXE_RUNNER, &actions, nullptr, argv, environment.data());
  posix_spawn_file_actions_destroy(&actions);
  ::close(pipeEnds[1]);
  if (spawned != 0) {
    ::close(pipeEnds[0]);
    return false;
  }
  char buffer[4096];
  ssize_t n;
  while ((n = ::read(pipeEnds[0], buffer, sizeof buffer)) > 0) run->output.append(buffer, size_t(n));
  ::close(pipeEnds[0]);
  int status = 0;
  rusage usage{};
  if (::wait4(pid, &status, 0, &usage) != pid) return false;
  run->wallSeconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  run->userSeconds = Seconds(usage.ru_utime);
  run->systemSeconds = Seconds(usage.ru_stime);
  run->peakMegabytes = static_cast<double>(usage.ru_maxrss) / 1024.0;
  run->exitStatus = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return true;
}

struct FreshCase {
  const char* name;
  const char* text;
  int exitStatus;  // 1: the program ends with its error
  bool timesStatement;  // prints the statement's toc
  const char* memoryLimit = nullptr;  // OXE_MEM_MAX, or the default limit
};

// The statement's time is printed by the program itself; `1;` is the cost
// of starting the tool.
const FreshCase kCases[] = {
    {"start", "1;", 0, false},
    {"complex_vector_2^20",
     "tic; x = rand(1, 2^20) + 1i*rand(1, 2^20); fprintf('%.9f\\n', toc);", 0, true},
    {"zeros_5000", "tic; z = zeros(5000); fprintf('%.9f\\n', toc);", 0, true},
    // Runaways up to the default limit of 2 GiB, ending with their error.
    {"runaway_recursion", "function down(n)\ndown(n + 1);\nendfunction\ndown(1)\n", 1, false},
    {"runaway_sprintf_width", "w = 1; while true, x = sprintf('%*d', w, 1); w = 2*w; end", 1, false},
    // The same recursion up to a limit of 256 MiB: the path to the error at
    // an eighth of the memory, quick enough to run while working on it.
    {"runaway_recursion_256MiB", "function down(n)\ndown(n + 1);\nendfunction\ndown(1)\n", 1, false,
     "268435456"},
    // A global read at every level of a deep recursion: each level's
    // declaration takes a block while an early hole lies in the heap.
    {"global_in_recursion_2e4",
     "global G\nG = 3;\nfunction r = g(n)\nglobal G\nif n == 0\nr = 0;\nelse\nr = g(n - 1) + G;\nend\n"
     "endfunction\ndisp(g(20000))\n",
     0, false},
};

void BM_FreshOxe(benchmark::State& state) {
  const FreshCase& c = kCases[state.range(0)];
  state.SetLabel(c.name);
  double wall = 0, user = 0, system = 0, statement = 0, peak = 0;
  for (auto _ : state) {
    ProcessRun run;
    if (!RunOxe(c.text, c.memoryLimit, &run) || run.exitStatus != c.exitStatus) {
      state.SkipWithError("oxe did not end as expected");
      return;
    }
    wall += run.wallSeconds;
    user += run.userSeconds;
    system += run.systemSeconds;
    peak = std::max(peak, run.peakMegabytes);
    if (c.timesStatement) statement += std::strtod(run.output.c_str(), nullptr);
  }
  const double runs = static_cast<double>(state.iterations());
  state.counters["wall_ms"] = 1e3 * wall / runs;
  state.counters["user_ms"] = 1e3 * user / runs;
  state.counters["sys_ms"] = 1e3 * system / runs;
  state.counters["peak_MB"] = peak;
  if (c.timesStatement) state.counters["statement_ms"] = 1e3 * statement / runs;
}
BENCHMARK(BM_FreshOxe)
    ->DenseRange(0, std::size(kCases) - 1)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(3);

// Fills n doubles of fresh memory with a value the compiler cannot know.
void Fill(double* values, int64_t n, double value) {
  for (int64_t k = 0; k < n; ++k) values[k] = value;
  benchmark::DoNotOptimize(values);
  benchmark::ClobberMemory();
}

// 5000^2 doubles (200 MB) from calloc, then filled: the cost of zeros(5000)
// in a program that takes its arrays from the C heap.
void BM_CallocAndFill200MB(benchmark::State& state) {
  constexpr int64_t kCount = int64_t{5000} * 5000;
  volatile double zero = 0.0;
  const double value = zero;
  for (auto _ : state) {
    auto* values = static_cast<double*>(std::calloc(kCount, sizeof(double)));
    if (values == nullptr) {
      state.SkipWithError("no memory");
      return;
    }
    Fill(values, kCount, value);
    std::free(values);
  }
}
BENCHMARK(BM_CallocAndFill200MB)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

// A mapped block of `range(0)` MiB (large pages) filled: the least that
// making a block of that size hold data costs.
void BM_MappedBlockFill(benchmark::State& state) {
  const int64_t bytes = state.range(0) << 20;
  for (auto _ : state) {
    char* block = MapBlock(bytes);
    if (block == nullptr) {
      state.SkipWithError("no memory");
      return;
    }
    Fill(reinterpret_cast<double*>(block), bytes / 8, 0.0);
    UnmapBlock(block, bytes);
  }
}
BENCHMARK(BM_MappedBlockFill)->Arg(200)->Arg(2047)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

// A mapped block of `range(0)` MiB filled, given back, and at once mapped
// and filled again: the second fill mostly gets the pages the first gave
// back, the first whatever the system has. Where the first is many times
// slower, the system's fresh pages are dear (a virtual machine whose host
// takes back the memory its guest frees), and so is every first touch of a
// program's memory: the figure to read a slow runaway against.
void BM_MappedBlockFillTwice(benchmark::State& state) {
  const int64_t bytes = state.range(0) << 20;
  double first = 0, again = 0;
  for (auto _ : state) {
    for (double* seconds : {&first, &again}) {
      char* block = MapBlock(bytes);
      if (block == nullptr) {
        state.SkipWithError("no memory");
        return;
      }
      const auto start = std::chrono::steady_clock::now();
      Fill(reinterpret_cast<double*>(block), bytes / 8, 0.0);
      *seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
      UnmapBlock(block, bytes);
    }
  }
  const double runs = static_cast<double>(state.iterations());
  state.counters["first_ms"] = 1e3 * first / runs;
  state.counters["again_ms"] = 1e3 * again / runs;
}
BENCHMARK(BM_MappedBlockFillTwice)->Arg(512)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

}  // namespace
}  // namespace oxe
