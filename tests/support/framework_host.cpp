#include "support/framework_host.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <stdexcept>

#include "compiler/eval.h"
#include "engine/frames.h"
#include "engine/status.h"
#include "engine/vm.h"
#include "framework/figure_command_line.h"
#include "framework/figure_dump.h"
#include "framework/host_interface.h"
#include "library/framework_main_table.h"
#include "support/test_host.h"

namespace oxe::test {
namespace {

constexpr int64_t kDefaultFrameworkBlock = int64_t{8} << 20;

void* AllocateBlock(int64_t size) {
  return std::aligned_alloc(16, static_cast<size_t>((size + 15) & ~int64_t{15}));
}

}  // namespace

TestFramework::TestFramework(int64_t size, bool singleInstance) {
  size_ = size > 0 ? size : (StressMode() ? kSmallestFrameworkBlock : kDefaultFrameworkBlock);
  block_ = AllocateBlock(size_);
  if (InitFramework(&holder_, block_, size_, false, singleInstance, nullptr, 2,
                    FrameworkMainTable()) != kOk)
    throw std::runtime_error("InitFramework failed");
  SetMemoryGrowthCallback(holder_, &GrowBlock, this);
  SetCancelCallback(holder_, &PollCancel, this);
  SetMessageCallback(holder_, &RecordMessage, this);
  SetTimerCallback(holder_, &ReadClock, timers_, sizeof(double));
  // At the end of the list, so that the main table keeps its positions.
  writeHooks_[0].function = AsExtFn(&WriteHook);
  writeHooks_[0].cookie = reinterpret_cast<intptr_t>(this);
  std::strncpy(writeHooks_[0].name, "+write", sizeof writeHooks_[0].name - 1);
  writeHooks_[0].minInputs = 1;  // lines end with LF
  if (AddExtensionTable(FrameworkInterp(holder_), writeHooks_, false) != kOk)
    throw std::runtime_error("registering the output hook failed");
}

TestFramework::~TestFramework() { std::free(block_); }

bool TestFramework::GrowBlock(void** block, int64_t* size, void* user) {
  auto* self = static_cast<TestFramework*>(user);
  // Computed in 64 bits: 1.5 times a block of some hundreds of megabytes
  // does not fit 32.
  const int64_t wanted = std::min(*size + *size / 2, self->largest_);
  if (wanted <= *size) {
    ++self->refusals_;
    return false;
  }
  void* moved = nullptr;
  if (StressMode()) {
    moved = AllocateBlock(wanted);
    if (moved == nullptr) return false;
    std::memcpy(moved, *block, static_cast<size_t>(*size));
    std::free(*block);
  } else {
    moved = std::realloc(*block, static_cast<size_t>(wanted));
    if (moved == nullptr) return false;
  }
  std::memset(static_cast<char*>(moved) + *size, 0, static_cast<size_t>(wanted - *size));
  self->block_ = *block = moved;
  self->size_ = *size = wanted;
  ++self->growths_;
  return true;
}

int TestFramework::Run(const std::function<int(FrameworkContext*)>& op) {
  for (;;) {
    const int status = op(holder_);
    if (!IsFrameworkMemoryStatus(status) || !GrowFrameworkMemory(&holder_, status)) return status;
  }
}

int TestFramework::Eval(const std::string& text) {
  const int length = static_cast<int>(text.size());
  int status = Run([&](FrameworkContext* c) {
    return ExecuteCommandLine(FrameworkInterp(c), text.data(), length, true);
  });
  while (status == kSuspended)
    status = Run([](FrameworkContext* c) { return ExecuteBytecode(FrameworkInterp(c), false); });
  if (status != kOk) UnwindFrames(FrameworkInterp(holder_), -1);
  return status;
}

int TestFramework::WriteHook(InterpContext*, int fd, const char* bytes, int length,
                             intptr_t cookie) {
  auto* self = reinterpret_cast<TestFramework*>(cookie);
  if (fd != 1 && fd != 2) return kBadFileId;
  (fd == 1 ? self->out_ : self->err_).append(bytes, static_cast<size_t>(std::max(length, 0)));
  return kOk;
}

double TestFramework::ReadClock(void* state, bool, bool restart) {
  auto* moment = static_cast<double*>(state);
  const double elapsed = now_ - *moment;
  if (restart) *moment = now_;
  return elapsed;
}

bool TestFramework::PollCancel(void* user) { return static_cast<TestFramework*>(user)->cancel_; }

void TestFramework::RecordMessage(FrameworkContext*, int32_t instance, const char* text,
                                  void* user) {
  static_cast<TestFramework*>(user)->messages_.emplace_back(instance, text);
}

std::string TestFramework::errWithoutGrowth() const {
  static const char* const kGrowthLines[] = {"VZ memory expanded to ", "Exhausted resources",
                                             "Plot memory overflow", "Out of memory"};
  std::string kept;
  size_t start = 0;
  while (start < err_.size()) {
    size_t end = err_.find('\n', start);
    end = end == std::string::npos ? err_.size() : end + 1;
    const std::string line = err_.substr(start, end - start);
    bool growth = false;
    for (const char* prefix : kGrowthLines) growth = growth || line.rfind(prefix, 0) == 0;
    if (!growth) kept += line;
    start = end;
  }
  return kept;
}

int TestFramework::EnableFigureWindows() {
  return SetFigureCallbacks(holder_, &MakeWindow, &RecordNotice, this);
}

bool TestFramework::MakeWindow(FrameworkContext*, int32_t instance, intptr_t* window, void* user) {
  auto* self = static_cast<TestFramework*>(user);
  if (!self->acceptWindows_) return false;
  *window = 100 + static_cast<intptr_t>(self->windowsMade_.size());
  self->windowsMade_.push_back(instance);
  return true;
}

bool TestFramework::RecordNotice(FrameworkContext*, int32_t instance, int code, const char* text,
                                 int32_t* size, intptr_t window, void* user) {
  auto* self = static_cast<TestFramework*>(user);
  FigureNotice notice{instance, static_cast<char>(code), text ? text : "", {0, 0}, window};
  if (code == 'S' && size != nullptr) {
    notice.size[0] = size[0];
    notice.size[1] = size[1];
  }
  self->notices_.push_back(notice);
  if (code == 's') {
    if (!self->sizeAnswer_) return false;
    size[0] = self->windowSize_[0];
    size[1] = self->windowSize_[1];
  }
  return true;
}

int TestFramework::RunInFigure(const std::string& text) {
  return RunFigureCommandLine(&holder_, text.data(), static_cast<int32_t>(text.size()));
}

std::string TestFramework::DumpFigures() {
  std::string text;
  oxe::DumpFigures(
      holder_,
      [](const char* bytes, int32_t length, void* user) {
        static_cast<std::string*>(user)->append(bytes, static_cast<size_t>(length));
      },
      &text);
  return text;
}

}  // namespace oxe::test
