#include "support/test_host.h"

#include <array>
#include <cstdlib>
#include <cstring>
#include <stdexcept>
#include <vector>

#include "engine/extensions/extensions.h"
#include "engine/descriptors/fd.h"
#include "engine/errors/messages.h"
#include "engine/status.h"
#include "library/builtin_library.h"
#include "library/core_library_table.h"

namespace oxe::test {
namespace {

// Every test program installs the builtin library before its first test, so
// that stand-ins a test puts into the tables are never overwritten later.
[[maybe_unused]] const bool gLibraryInstalled = (InstallBuiltinLibrary(), true);

constexpr int64_t kDefaultSize = 1 << 20;
// Tests never need more; a runaway retry loop stops here instead of taking
// the machine's memory.
constexpr int64_t kLargestTestBlock = int64_t{256} << 20;

// Blocks of the default size, kept for the next engine. Tests make many
// short-lived engines, and under the address sanitizer every fresh block of a
// mebibyte is a new mapping with its pages faulted in and its shadow
// poisoned: reusing them makes the suites several times faster. Stress mode
// keeps fresh allocations, so that a stale pointer into a freed block is
// still caught there.
struct Spares {
  std::vector<char*> blocks;
  ~Spares() {
    for (char* block : blocks) std::free(block);
  }
};
std::vector<char*>& SpareBlocks() {
  static Spares spares;
  return spares.blocks;
}
constexpr size_t kMostSpareBlocks = 8;

char* AllocateBlock(int64_t size) {
  if (size == kDefaultSize && !SpareBlocks().empty()) {
    char* block = SpareBlocks().back();
    SpareBlocks().pop_back();
    return block;
  }
  // Rounded up so that aligned_alloc accepts the size.
  return static_cast<char*>(std::aligned_alloc(16, (size + 15) & ~int64_t{15}));
}

void FreeBlock(char* block, int64_t size) {
  if (size == kDefaultSize && !StressMode() && SpareBlocks().size() < kMostSpareBlocks) {
    SpareBlocks().push_back(block);
    return;
  }
  std::free(block);
}

}  // namespace

bool StressMode() {
  const char* value = std::getenv("OXE_TEST_STRESS");
  return value != nullptr && value[0] != '\0' && value[0] != '0';
}

TestEngine::TestEngine(int64_t size, bool withBaseFrame, bool withMessageTable)
    : largest_(kLargestTestBlock) {
  size_ = size > 0 ? size : (StressMode() ? kMinimumBlockSize : kDefaultSize);
  block_ = AllocateBlock(size_);
  if (InitEngine(block_, size_, &ctx_) != kOk) throw std::runtime_error("InitEngine failed");
  SetLargestBlock(ctx_, largest_);
  InstallHostCallbacks();
  if (withBaseFrame && Run([](InterpContext* c) { return ResetToBaseFrame(c); }) != kOk)
    throw std::runtime_error("ResetToBaseFrame failed");
  // The engine's message table, as a real host publishes it with its main
  // table, so that engine-only tests see the real texts.
  if (withMessageTable &&
      Run([](InterpContext* c) { return AddExtensionTable(c, EngineMessageTableHooks(), true); }) !=
          kOk)
    throw std::runtime_error("registering the message table failed");
  // The core library, first in the list, as the framework registers it.
  if (withMessageTable && Run([](InterpContext* c) { return RegisterCoreLibraryTable(c); }) != kOk)
    throw std::runtime_error("registering the core library failed");
}

TestEngine::~TestEngine() { FreeBlock(block_, size_); }

void TestEngine::InstallHostCallbacks() {
  SetCaptureBuffer(ctx_, capture_, kCaptureCapacity, &captureLength_);
  // Each clock state is the moment of its last restart: tasks keep their own.
  SetClockCallback(ctx_, &ReadClock, &clockState_[0], 8);
  if (breakPoll_ != nullptr) SetBreakPollCallback(ctx_, breakPoll_, breakPollData_);
  else SetBreakPollCallback(ctx_, &PollBreak, this);
}

void TestEngine::setBreakPoll(BreakPollFn poll, void* data) {
  breakPoll_ = poll;
  breakPollData_ = data;
  InstallHostCallbacks();
}

double TestEngine::ReadClock(void* state, bool, bool restart) {
  auto* moment = static_cast<double*>(state);
  const double elapsed = now_ - *moment;
  if (restart) *moment = now_;
  return elapsed;
}

bool TestEngine::PollBreak(void* data) { return static_cast<TestEngine*>(data)->break_; }

// The cookie names the engine and, in its low bit, the kind of source.
int TestEngine::ReadSource(InterpContext*, const char* name, const char*, const char*,
                           char* buffer, int bufferSize, int* length, int* firstLine, int*,
                           intptr_t cookie) {
  auto* self = reinterpret_cast<TestEngine*>(cookie & ~intptr_t{1});
  const auto& sources = (cookie & 1) ? self->librarySources_ : self->functionSources_;
  const auto it = sources.find(name);
  if (it == sources.end()) return kFileNotFound;
  if (buffer == nullptr) return kOk;
  if (static_cast<int64_t>(it->second.size()) > bufferSize) return kDataOverflow;
  std::memcpy(buffer, it->second.data(), it->second.size());
  *length = static_cast<int>(it->second.size());
  if (firstLine != nullptr) *firstLine = 1;
  return kOk;
}

void TestEngine::RegisterSourceHooks() {
  if (sourceHooksRegistered_) return;
  auto fill = [this](ExtFunctionRecord& record, const char* name, intptr_t kind) {
    record.function = AsExtFn(&TestEngine::ReadSource);
    record.cookie = reinterpret_cast<intptr_t>(this) | kind;
    std::strncpy(record.name, name, sizeof record.name - 1);
  };
  fill(sourceHooks_[0], "+readfn", 0);
  fill(sourceHooks_[1], "+readlib", 1);
  if (Run([this](InterpContext* c) { return AddExtensionTable(c, sourceHooks_, false); }) != kOk)
    throw std::runtime_error("registering the source hooks failed");
  sourceHooksRegistered_ = true;
}

void TestEngine::addFunctionSource(const std::string& name, const std::string& text) {
  functionSources_[name] = text;
  RegisterSourceHooks();
}

void TestEngine::addLibrarySource(const std::string& name, const std::string& text) {
  librarySources_[name] = text;
  RegisterSourceHooks();
}

bool TestEngine::Grow(int status, int64_t minimum) {
  // What a request of known size asked for, at once.
  if (ctx_->roomWanted > minimum) minimum = ctx_->roomWanted;
  ctx_->roomWanted = 0;
  int64_t newSize = size_ + size_ / 2;
  if (newSize < minimum) newSize = minimum;
  if (newSize > largest_) newSize = largest_;
  if (newSize <= size_) return false;
  // Always a fresh allocation: the old block is freed, so anything still
  // pointing into it is caught.
  char* moved = AllocateBlock(newSize);
  if (moved == nullptr) return false;
  DetachContext(ctx_);
  std::memcpy(moved, block_, size_);
  // The engine must not read what it has not written: a host may hand it
  // fresh pages or reused memory alike, so the new room holds noise here.
  std::memset(moved + size_, 0xA5, newSize - size_);
  std::free(block_);
  block_ = moved;
  size_ = newSize;
  ctx_ = reinterpret_cast<InterpContext*>(block_);
  AttachContext(ctx_, newSize, status);
  InstallHostCallbacks();
  ++growths_;
  return true;
}

int TestEngine::Run(const std::function<int(InterpContext*)>& op) {
  auto areas = [this] {
    return std::array<int64_t, 4>{ctx_->typeCapacity, ctx_->dataCapacity, ctx_->heapCells,
                                  ctx_->codeSize};
  };
  for (;;) {
    const int status = op(ctx_);
    if (!IsMemoryExhaustion(status)) return status;
    const auto before = areas();
    if (Grow(status) && areas() != before) continue;
    // No room to give: the last pass reports the status as an error. When
    // the operation went on after that (a try handler took the error) and
    // ran short again, the refusal was spent and the loop goes on.
    SetGrowthRefused(ctx_, true);
    const int last = op(ctx_);
    const bool spent = ctx_->growthRefused == 0;
    SetGrowthRefused(ctx_, false);
    if (!spent || !IsMemoryExhaustion(last)) return last;
  }
}

}  // namespace oxe::test
