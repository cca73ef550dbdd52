// oxe: runs an OXE program as a command line in a fresh engine.
//
//   oxe FILE         runs the contents of FILE
//   oxe -e 'TEXT'    runs TEXT
//   oxe -            runs the program read from standard input (so does oxe
//                    without arguments when standard input is not a terminal)
//   oxe --help       prints the usage, the options and the environment
//
// What the program writes on descriptors 1 and 2 goes to standard output and
// standard error. An error is printed with its message and location, and the
// exit status is 1; otherwise it is 0. A bad command line exits with 2.
//
// The debugger, profiler, help and lookfor builtins are there. When the
// program stops for debugging (a breakpoint, dbpause), command lines are read
// from standard input and run (an empty line steps) until the program ends;
// when the input ends first, the stopped program is abandoned and the exit
// status is 1.
//
// The block starts at 4 MiB, or at 16 bytes for each byte of the program's
// text when that is more (compiling a long text needs room for its characters,
// its code and its identifiers at once), and doubles whenever an operation
// runs out of room, or grows at once to the size that an operation needing
// a known amount asks for, up to OXE_MEM_MAX bytes (default: the largest
// block the engine takes); past that the lack of room is reported as an
// error, and a request that cannot fit even there is refused at once. With
// OXE_TEST_STRESS=1 the block starts at the smallest size and moves to a
// fresh allocation at every growth, as in the tests' stress mode.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>

#include <unistd.h>

#include "compiler/debugger.h"
#include "compiler/eval.h"
#include "engine/values/charset.h"
#include "engine/context.h"
#include "engine/errors/errors.h"
#include "engine/extensions/extensions.h"
#include "engine/descriptors/fd.h"
#include "engine/frames/frames.h"
#include "engine/errors/messages.h"
#include "engine/status.h"
#include "builtins/lapack/lapack_builtins.h"
#include "engine/vm/vm.h"
#include "library/builtin_library.h"
#include "library/core_library_table.h"
#include "shell/host/host_builtins.h"
#include "textio/file_library.h"
#include "tools/help_files.h"
#include "tools/host_files.h"
#include "shell/host/mapped_block.h"

namespace oxe {
namespace {

constexpr int64_t kInitialBlock = int64_t{4} << 20;
// Compiling a text takes its length in type-stack words and its records on
// the data stack: a block of this many bytes per text byte holds both in the
// usual proportions, so that a long text is compiled once, not again after
// each growth. The pages the compiler does not use are never touched.
constexpr int64_t kBlockBytesPerTextByte = 64;
constexpr int64_t kLargestSource = int64_t{64} << 20;
constexpr uint8_t kLineFeed = 1;  // the "+write" record's end-of-line byte

int WriteStandardStream(InterpContext*, int fd, const char* bytes, int length, intptr_t) {
  if (fd != kFdOutput && fd != kFdError) return kBadFileId;
  if (length <= 0) return kOk;
  if (fd == kFdError) {
    // Keep the order of the two streams on a terminal.
    std::fflush(stdout);
    std::fwrite(bytes, 1, static_cast<size_t>(length), stderr);
    std::fflush(stderr);
  } else {
    std::fwrite(bytes, 1, static_cast<size_t>(length), stdout);
  }
  return kOk;
}

const ExtFunctionRecord kHostTable[] = {
    {AsExtFn(&WriteStandardStream), 0, 0, "+write", kLineFeed, 0, 0, 0},
    {nullptr, 0, 0, "", 0, 0, 0, 0},
};

// The clock: seconds since the moment kept in *state, of process CPU time
// (the profiler's slot) or of wall-clock time.
double Seconds(clockid_t which) {
  timespec now{};
  clock_gettime(which, &now);
  return double(now.tv_sec) + 1e-9 * double(now.tv_nsec);
}
double ReadClock(void* state, bool cpuTime, bool restart) {
  auto* since = static_cast<double*>(state);
  const double now = Seconds(cpuTime ? CLOCK_PROCESS_CPUTIME_ID : CLOCK_MONOTONIC);
  const double elapsed = now - *since;
  if (restart) *since = now;
  return elapsed;
}
// {wall-clock moment, CPU-time moment}: the profiler reads the second slot.
double clockMoments[2] = {};

bool StressMode() {
  const char* value = std::getenv("OXE_TEST_STRESS");
  return value != nullptr && value[0] != '\0' && value[0] != '0';
}

// OXE_MEM_MAX: a positive number of bytes, at most the engine's largest
// block; anything else leaves the default.
int64_t LargestBlock() {
  const char* value = std::getenv("OXE_MEM_MAX");
  if (value == nullptr || *value == '\0') return kMaximumBlockSize;
  char* end = nullptr;
  const long long bytes = std::strtoll(value, &end, 10);
  if (*end != '\0' || bytes <= 0 || bytes > kMaximumBlockSize) return kMaximumBlockSize;
  return bytes;
}

// An engine in a block of its own that grows when an operation runs out of
// room, as a host does.
class Engine {
 public:
  ~Engine() {
    if (stress_) std::free(block_);
    else UnmapBlock(block_, size_);
  }

  bool Start(int64_t textBytes) {
    stress_ = StressMode();
    largest_ = LargestBlock();
    size_ = stress_ ? kMinimumBlockSize : std::max(kInitialBlock, kBlockBytesPerTextByte * textBytes);
    if (size_ > largest_) size_ = largest_;
    block_ = stress_ ? static_cast<char*>(std::calloc(1, static_cast<size_t>(size_))) : MapBlock(size_);
    InstallBuiltinLibrary();
    if (block_ == nullptr || InitEngine(block_, size_, &ctx_) != kOk) return false;
    // A large value stored in a variable leaves the data stack page by page.
    SetRoomReleaseCallback(ctx_, [](void* start, int64_t bytes, void*) { ReleasePages(start, bytes); }, nullptr);
    // The engine refuses at once only what no block it takes could hold.
    // A request that a larger OXE_MEM_MAX would let through goes the way of
    // growth instead, up to the limit, so that its error is followed by the
    // line that names the limit.
    SetLargestBlock(ctx_, kMaximumBlockSize);
    if (Run([](InterpContext* c) { return AddExtensionTable(c, EngineMessageTableHooks(), true); }) != kOk)
      return false;
    if (Run([](InterpContext* c) { return AddExtensionTable(c, kHostTable, true); }) != kOk)
      return false;
    // The host's builtins an application has (clock, tic, toc, getenv ...).
    if (Run([](InterpContext* c) { return AddExtensionTable(c, HostLibraryTable(), true); }) != kOk)
      return false;
    // The debugger, profiler, help and lookfor builtins: the runner offers them.
    if (Run([](InterpContext* c) { return AddExtensionTable(c, DebugToolsTable(), true); }) != kOk)
      return false;
    if (Run([](InterpContext* c) { return RegisterCoreLibraryTable(c); }) != kOk) return false;
    // The dense matrix builtins on LAPACK and BLAS, in front of the core
    // library's of the same names, as the application runners have them: both
    // kinds of runner give the same numbers at the same speed.
    if (Run([](InterpContext* c) { return AddExtensionTable(c, LapackBuiltinTable(), true); }) != kOk)
      return false;
    EnableProfiling(ctx_, true);
    InstallClock();
    SetHostSettings(ctx_, 4, false);
    SetSourceCharset(ctx_, 'u');
    return Run([](InterpContext* c) { return ResetToBaseFrame(c); }) == kOk;
  }

  InterpContext* ctx() const { return ctx_; }

  // Runs `op`, growing the block and repeating it while it answers a lack of
  // room. When the block can grow no more, or a growth left the areas as
  // they were, `op` runs a last time with growth refused, so that it
  // reports the lack of room as an error.
  template <typename Op>
  int Run(Op op) {
    for (;;) {
      const int status = op(ctx_);
      if (!IsMemoryExhaustion(status)) return status;
      const AreaSizes before = Areas();
      if (Grow(status) && Areas() != before) continue;
      // When the code went on after the reported error (a try handler took
      // it) and ran short again, the refusal was spent: once more.
      SetGrowthRefused(ctx_, true);
      const int last = op(ctx_);
      const bool spent = ctx_->growthRefused == 0;
      SetGrowthRefused(ctx_, false);
      if (!IsMemoryExhaustion(last)) return last;
      if (!spent) {
        // The lack of room was reported as an error: say why the block did
        // not grow, when it was the limit.
        if (size_ >= largest_) ExplainLimit();
        return last;
      }
    }
  }

 private:
  struct AreaSizes {
    int32_t type, data, heap, code;
    bool operator==(const AreaSizes&) const = default;
  };
  AreaSizes Areas() const {
    return {ctx_->typeCapacity, ctx_->dataCapacity, ctx_->heapCells, ctx_->codeSize};
  }

  bool Grow(int status) {
    const int64_t wanted = ctx_->roomWanted;
    ctx_->roomWanted = 0;
    if (size_ >= largest_) return false;
    // A request of known size gets its room and an eighth more, so that
    // small requests in a row still grow the block geometrically; doubling
    // there would take room the other areas may need later, since no area
    // ever gives any back. Otherwise the block doubles.
    int64_t newSize = size_ < largest_ - size_ ? 2 * size_ : largest_;
    if (wanted > 0) newSize = std::min(std::max(wanted, size_ + size_ / 8), largest_);
    DetachContext(ctx_);
    char* moved = nullptr;
    if (stress_) {
      // A fresh allocation every time: the old block is freed, so that a
      // pointer kept across the growth is caught.
      moved = static_cast<char*>(std::malloc(static_cast<size_t>(newSize)));
      if (moved != nullptr) {
        std::memcpy(moved, block_, static_cast<size_t>(size_));
        std::free(block_);
      }
    } else {
      moved = RemapBlock(block_, size_, newSize);
    }
    if (moved == nullptr) {
      AttachContext(ctx_, size_, status);
      return false;
    }
    // The new room is left as the system gives it: the engine writes before
    // it reads, and clearing it would touch every page of a block that may
    // never be used.
    block_ = moved;
    size_ = newSize;
    ctx_ = reinterpret_cast<InterpContext*>(block_);
    AttachContext(ctx_, size_, status);
    return true;
  }

  // One line after the error: the limit that stopped the block, and how to
  // give it more room when there is more to give.
  void ExplainLimit() const {
    std::fflush(stdout);
    if (largest_ < kMaximumBlockSize) {
      std::fprintf(stderr,
                   "oxe: the memory block stopped at OXE_MEM_MAX=%lld bytes; "
                   "raise OXE_MEM_MAX (at most %lld) for more room\n",
                   static_cast<long long>(largest_), static_cast<long long>(kMaximumBlockSize));
    } else {
      std::fprintf(stderr, "oxe: the memory block stopped at %lld bytes, the largest the engine takes\n",
                   static_cast<long long>(largest_));
    }
  }

  void InstallClock() {
    SetClockCallback(ctx_, &ReadClock, clockMoments, static_cast<int>(sizeof clockMoments[0]));
  }

  char* block_ = nullptr;
  int64_t size_ = 0;
  int64_t largest_ = kMaximumBlockSize;
  bool stress_ = false;
  InterpContext* ctx_ = nullptr;
};

// Reads a program text of at most kLargestSource bytes.
bool ReadStream(std::FILE* in, std::string* text) {
  char buffer[65536];
  size_t n;
  while ((n = std::fread(buffer, 1, sizeof buffer, in)) > 0) {
    text->append(buffer, n);
    if (static_cast<int64_t>(text->size()) > kLargestSource) break;
  }
  return !std::ferror(in) && static_cast<int64_t>(text->size()) <= kLargestSource;
}

bool ReadFile(const char* path, std::string* text) {
  std::FILE* in = std::fopen(path, "rb");
  if (in == nullptr) return false;
  const bool ok = ReadStream(in, text);
  std::fclose(in);
  return ok;
}

// The main file's directory, where function and library files are looked
// for after the current directory ("" for a file of the current directory).
std::string DirectoryOf(const char* path) {
  const char* slash = std::strrchr(path, '/');
  return slash != nullptr ? std::string(path, static_cast<size_t>(slash - path + 1)) : std::string();
}

bool InstallProgramFiles(Engine& engine, const std::string& directory) {
  SetProgramDirectory(directory);
  if (engine.Run([](InterpContext* c) { return AddExtensionTable(c, FunctionFileTable(), true); }) != kOk)
    return false;
  if (engine.Run([](InterpContext* c) { return AddExtensionTable(c, FileLibraryTable(), true); }) != kOk)
    return false;
  // Behind the file library: a help file of the current directory comes first.
  return engine.Run([](InterpContext* c) { return AddExtensionTable(c, HelpFileTable(), false); }) == kOk;
}

// Compiles one command line (past a byte-order mark when it is the main
// text) and runs it until it ends or stops for debugging.
int RunCommandLine(Engine& engine, const std::string& text, bool mainText) {
  const int length = static_cast<int>(text.size());
  int status = engine.Run([&](InterpContext* c) {
    const auto* bytes = reinterpret_cast<const unsigned char*>(text.data());
    const int bom = mainText ? GetByteOrderMarkLength(c, bytes, length) : 0;
    return ExecuteCommandLine(c, text.data() + bom, length - bom, true);
  });
  while (status == kSuspended)
    status = engine.Run([](InterpContext* c) { return ExecuteBytecode(c, false); });
  // An error leaves its frames to the host: down to a run that is stopped
  // for debugging, which goes on waiting for commands.
  if (status != kOk && status != kDebugging) UnwindFrames(engine.ctx(), -1);
  return status;
}

// One line of standard input without its line break; false at its end.
bool ReadInputLine(std::string* line) {
  std::fflush(stdout);
  char chunk[4096];
  bool any = false;
  while (std::fgets(chunk, sizeof chunk, stdin) != nullptr) {
    any = true;
    line->append(chunk);
    if (!line->empty() && line->back() == '\n') {
      line->pop_back();
      if (!line->empty() && line->back() == '\r') line->pop_back();
      return true;
    }
    if (static_cast<int64_t>(line->size()) > kLargestSource) return true;
  }
  return any;
}

constexpr char kUsage[] = "usage: oxe FILE | oxe -e TEXT | oxe - | oxe --help\n";

// A format: the engine's largest block fills in its number.
constexpr char kHelp[] =
    "Runs an OXE program in a fresh engine. What the program writes on descriptors\n"
    "1 and 2 goes to standard output and standard error.\n"
    "\n"
    "  FILE     run the program in FILE; function files NAME.oxe and libraries\n"
    "           NAME.oxl are looked for in the current directory, then in the\n"
    "           directory of FILE\n"
    "  -e TEXT  run TEXT\n"
    "  -        run the program read from standard input (so does oxe without\n"
    "           arguments when standard input is not a terminal)\n"
    "  --help   print this help and exit\n"
    "\n"
    "Environment:\n"
    "  OXE_MEM_MAX      the largest memory block in bytes, at most %lld\n"
    "                   (the default); past it the lack of room is an error\n"
    "  OXE_TEST_STRESS  1: start from the smallest block and move it at every\n"
    "                   growth, as the tests' stress mode does\n"
    "\n"
    "Exit status: 0 when the program ends, 1 after an error, 2 for a bad command\n"
    "line or a file that cannot be read.\n";

int Usage(const char* complaint, const char* argument) {
  std::fprintf(stderr, "oxe: %s", complaint);
  if (argument != nullptr) std::fprintf(stderr, " '%s'", argument);
  std::fprintf(stderr, "\n%s", kUsage);
  return 2;
}

// Where the program comes from, as the command line says.
struct Invocation {
  enum Source { kFile, kText, kStandardInput, kHelpWanted } source = kFile;
  const char* argument = nullptr;  // the file name or the text
};

// Answers 0 with the invocation filled in, or the exit status of a bad
// command line after saying what is wrong.
int ParseArguments(int argc, char** argv, Invocation* invocation) {
  if (argc == 1) {
    // A terminal would wait for a whole program up to end of file: a user
    // who typed only "oxe" is better served with the usage.
    if (::isatty(STDIN_FILENO)) return Usage("no program given", nullptr);
    invocation->source = Invocation::kStandardInput;
    return 0;
  }
  const char* first = argv[1];
  if (std::strcmp(first, "--help") == 0) {
    if (argc != 2) return Usage("--help takes no argument", nullptr);
    invocation->source = Invocation::kHelpWanted;
  } else if (std::strcmp(first, "-e") == 0) {
    if (argc != 3) return Usage(argc < 3 ? "-e needs the program text" : "too many arguments", nullptr);
    invocation->source = Invocation::kText;
    invocation->argument = argv[2];
  } else if (std::strcmp(first, "-") == 0) {
    if (argc != 2) return Usage("too many arguments", nullptr);
    invocation->source = Invocation::kStandardInput;
  } else if (first[0] == '-') {
    return Usage("unknown option", first);
  } else {
    if (argc != 2) return Usage("too many arguments", nullptr);
    invocation->source = Invocation::kFile;
    invocation->argument = first;
  }
  return 0;
}

}  // namespace
}  // namespace oxe

int main(int argc, char** argv) {
  using namespace oxe;
  Invocation invocation;
  if (const int bad = ParseArguments(argc, argv, &invocation)) return bad;
  std::string text;
  switch (invocation.source) {
    case Invocation::kHelpWanted:
      std::fputs(kUsage, stdout);
      std::printf(kHelp, static_cast<long long>(kMaximumBlockSize));
      return 0;
    case Invocation::kText:
      text = invocation.argument;
      break;
    case Invocation::kStandardInput:
      if (!ReadStream(stdin, &text)) {
        std::fprintf(stderr, "oxe: cannot read the program from standard input\n");
        return 2;
      }
      break;
    case Invocation::kFile:
      if (!ReadFile(invocation.argument, &text)) {
        std::fprintf(stderr, "oxe: cannot read %s\n", invocation.argument);
        return 2;
      }
      break;
  }

  const std::string directory =
      invocation.source == Invocation::kFile ? DirectoryOf(invocation.argument) : std::string();
  Engine engine;
  if (!engine.Start(static_cast<int64_t>(text.size())) || !InstallProgramFiles(engine, directory)) {
    std::fprintf(stderr, "oxe: the engine did not start\n");
    return 2;
  }
  // An error of a file program is reported after the file's name, as
  // "prog.oxe: message (location)", so that it can be told from the
  // program's own output and found in a script's log.
  const std::string errorPrefix =
      invocation.source == Invocation::kFile ? std::string(invocation.argument) + ": " : std::string();
  if (!errorPrefix.empty()) SetErrorMessagePrefix(engine.ctx(), errorPrefix.c_str());
  int status = RunCommandLine(engine, text, true);
  while (IsSuspended(engine.ctx())) {
    std::string line;
    if (!ReadInputLine(&line)) {
      // Nobody is left to resume it: abandoned as dbabort does.
      UnwindFrames(engine.ctx(), 0);
      status = kDebugging;
      break;
    }
    status = RunCommandLine(engine, line, false);
  }
  CloseAllFiles();
  std::fflush(stdout);
  return status == kOk ? 0 : 1;
}
