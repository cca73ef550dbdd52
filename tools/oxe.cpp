// oxe: runs OXE text as a command line in a fresh engine.
//
//   oxe -e 'TEXT'    evaluates TEXT
//   oxe FILE         evaluates the contents of FILE
//
// What the program writes on descriptors 1 and 2 goes to standard output and
// standard error. An error is printed with its message and location, and the
// exit status is 1; otherwise it is 0.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "compiler/eval.h"
#include "engine/charset.h"
#include "engine/context.h"
#include "engine/extensions.h"
#include "engine/messages.h"
#include "engine/status.h"
#include "engine/vm.h"
#include "textio/fd.h"
#include "tools/host_files.h"

namespace oxe {
namespace {

constexpr int64_t kInitialBlock = int64_t{4} << 20;
constexpr int64_t kLargestBlock = kMaximumBlockSize;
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

// An engine in a block of its own that grows when an operation runs out of
// room, as a host does.
class Engine {
 public:
  ~Engine() { std::free(block_); }

  bool Start() {
    size_ = kInitialBlock;
    block_ = static_cast<char*>(std::calloc(1, static_cast<size_t>(size_)));
    if (block_ == nullptr || InitEngine(block_, size_, &ctx_) != kOk) return false;
    if (Run([](InterpContext* c) { return AddExtensionTable(c, EngineMessageTableHooks(), true); }) != kOk)
      return false;
    if (Run([](InterpContext* c) { return AddExtensionTable(c, kHostTable, true); }) != kOk)
      return false;
    EnableProfiling(ctx_, true);
    SetHostSettings(ctx_, 4, false);
    SetSourceCharset(ctx_, 'u');
    return Run([](InterpContext* c) { return ResetToBaseFrame(c); }) == kOk;
  }

  template <typename Op>
  int Run(Op op) {
    for (;;) {
      const int status = op(ctx_);
      if (!IsMemoryExhaustion(status) || !Grow(status)) return status;
    }
  }

 private:
  bool Grow(int status) {
    if (size_ >= kLargestBlock) return false;
    const int64_t newSize = size_ + size_ / 2 < kLargestBlock ? size_ + size_ / 2 : kLargestBlock;
    DetachContext(ctx_);
    char* moved = static_cast<char*>(std::realloc(block_, static_cast<size_t>(newSize)));
    if (moved == nullptr) {
      AttachContext(ctx_, size_, status);
      return false;
    }
    std::memset(moved + size_, 0, static_cast<size_t>(newSize - size_));
    block_ = moved;
    size_ = newSize;
    ctx_ = reinterpret_cast<InterpContext*>(block_);
    AttachContext(ctx_, size_, status);
    return true;
  }

  char* block_ = nullptr;
  int64_t size_ = 0;
  InterpContext* ctx_ = nullptr;
};

bool ReadFile(const char* path, std::string* text) {
  std::FILE* in = std::fopen(path, "rb");
  if (in == nullptr) return false;
  char buffer[65536];
  size_t n;
  while ((n = std::fread(buffer, 1, sizeof buffer, in)) > 0) {
    text->append(buffer, n);
    if (static_cast<int64_t>(text->size()) > kLargestSource) break;
  }
  const bool ok = !std::ferror(in) && static_cast<int64_t>(text->size()) <= kLargestSource;
  std::fclose(in);
  return ok;
}

// Function and library files are read from the main file's directory (the
// current directory for -e).
std::string DirectoryOf(const char* path) {
  const char* slash = std::strrchr(path, '/');
  return slash != nullptr ? std::string(path, static_cast<size_t>(slash - path + 1)) : std::string();
}

bool InstallProgramFiles(Engine& engine, const std::string& directory) {
  SetProgramDirectory(directory);
  if (engine.Run([](InterpContext* c) { return AddExtensionTable(c, FunctionFileTable(), true); }) != kOk)
    return false;
  return engine.Run([](InterpContext* c) { return AddExtensionTable(c, FileLibraryTable(), true); }) == kOk;
}

int Usage() {
  std::fprintf(stderr, "usage: oxe -e TEXT | oxe FILE\n");
  return 2;
}

}  // namespace
}  // namespace oxe

int main(int argc, char** argv) {
  using namespace oxe;
  std::string text;
  if (argc == 3 && std::strcmp(argv[1], "-e") == 0) {
    text = argv[2];
  } else if (argc == 2 && argv[1][0] != '-') {
    if (!ReadFile(argv[1], &text)) {
      std::fprintf(stderr, "oxe: cannot read %s\n", argv[1]);
      return 2;
    }
  } else {
    return Usage();
  }

  Engine engine;
  if (!engine.Start() || !InstallProgramFiles(engine, argc == 2 ? DirectoryOf(argv[1]) : std::string())) {
    std::fprintf(stderr, "oxe: the engine did not start\n");
    return 2;
  }
  const int length = static_cast<int>(text.size());
  int status = engine.Run([&](InterpContext* c) {
    // A source file may begin with a byte-order mark; the text starts after it.
    const auto* bytes = reinterpret_cast<const unsigned char*>(text.data());
    const int bom = GetByteOrderMarkLength(c, bytes, length);
    return ExecuteCommandLine(c, text.data() + bom, length - bom, true);
  });
  while (status == kSuspended)
    status = engine.Run([](InterpContext* c) { return ExecuteBytecode(c, false); });
  std::fflush(stdout);
  if (status != kOk && IsMemoryExhaustion(status))
    std::fprintf(stderr, "oxe: out of memory (status %d)\n", status);
  return status == kOk ? 0 : 1;
}
