/*
 * Runs a framework inside a test with its output, clock, cancel check and window callbacks
 * replaced. The constructor passes this object as the user pointer, and the static callbacks that
 * receive it cast it back and write into its strings, lists and picture. Eval drives a command
 * line to its end, growing the block between attempts, while RunInFigure hands that work to the
 * figure code. Growth can move the block, so the context is fetched anew with ctx().
 */
#include "support/framework_host.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <stdexcept>

#include "compiler/eval.h"
#include "engine/frames/frames.h"
#include "engine/status.h"
#include "engine/vm/vm.h"
#include "framework/figure/figure_command_line.h"
#include "framework/figure/figure_dump.h"
#include "framework/host_interface.h"
#include "library/framework_main_table.h"
#include "shell/host/host_startup.h"
#include "support/test_host.h"

namespace oxe::test {
namespace {

constexpr int64_t kDefaultFrameworkBlock = int64_t{8} << 20;

constexpr int64_t kLargestFrameworkBlock = int64_t{256} << 20;

EngineHostSettings TestSettings(bool singleInstance) {
  EngineHostSettings settings;
  settings.memory = StressMode() ? &MovingBlockMemory() : &HeapBlockMemory();
  settings.singleInstance = singleInstance;
  return settings;
}

// The tests read no library files.
int NoLibraryFile(const char*, uint8_t, char*, int, int*) { return kFileNotFound; }

}  // namespace

TestFramework::TestFramework(int64_t size, bool singleInstance, bool createWindows)
    : host_(size > 0 ? size : (StressMode() ? kSmallestFrameworkBlock : kDefaultFrameworkBlock),
            kLargestFrameworkBlock, TestSettings(singleInstance)) {
  // StartEngineHost receives the addresses of picture_ and timers_, which are declared after host_
  // and so exist only once the body runs.
  HostParts parts;
  parts.hooks.writer = &Capture;
  parts.hooks.writerData = this;
  parts.hooks.libraryReader = &NoLibraryFile;
  parts.cancel = &PollCancel;
  parts.cancelData = this;
  parts.clock = &FakeClock;
  parts.timerSlots = timers_;
  parts.view = &picture_;
  if (StartEngineHost(host_, parts) != kOk) throw std::runtime_error("the framework did not start");
  // The create-window and notify callbacks share one user pointer: this
  // host, which records the windows and passes requests to its picture.
  if (createWindows) SetFigureCallbacks(ctx(), &MakeWindow, &NotifyPicture, this);
  SetMessageCallback(ctx(), &RecordMessage, this);
}

TestFramework::~TestFramework() = default;

// Elapsed time is taken before the slot is reset: with the slot at 2 and the time at 5, a call
// with reset returns 3 and leaves 5 in the slot. The time is static, so one setTime call holds for
// every TestFramework.
double TestFramework::FakeClock(void* slot, bool, bool reset) {
  auto* moment = static_cast<double*>(slot);
  const double elapsed = fakeNow_ - *moment;
  if (reset) *moment = fakeNow_;
  return elapsed;
}

bool TestFramework::NotifyPicture(FrameworkContext* ctx, int32_t instance, int code, const char* text,
                                  int32_t* values, intptr_t window, void* user) {
  return HandleFigureWindowRequest(ctx, instance, code, text, values, window,
                                   &static_cast<TestFramework*>(user)->picture_);
}

bool TestFramework::PollCancel(void* user) { return static_cast<TestFramework*>(user)->cancel_; }

// Descriptor 1 goes to out_ and any other to err_.
void TestFramework::Capture(int fd, const char* bytes, int length, void* user) {
  auto* self = static_cast<TestFramework*>(user);
  (fd == 1 ? self->out_ : self->err_).append(bytes, static_cast<size_t>(length));
}

void TestFramework::RecordMessage(FrameworkContext*, int32_t instance, const char* text, void* user) {
  static_cast<TestFramework*>(user)->messages_.emplace_back(instance, text);
}

int TestFramework::Eval(const std::string& text) {
  const int length = static_cast<int>(text.size());
  for (;;) {
    int status = Run([&](FrameworkContext* c) {
      return ExecuteCommandLine(FrameworkInterp(c), text.data(), length, true);
    });
    // The interpreter's own lack of room leaves the failed instruction to run
    // again after growth. The framework's (a builtin that ran out of the
    // records area, say) is an error that unwound the line: the whole line
    // runs again.
    while (status == kSuspended || (IsMemoryExhaustion(status) && GrowFrameworkMemory(holder(), status)))
      status = ExecuteBytecode(FrameworkInterp(ctx()), false);
    // The failed line's frames must be gone before the line runs again or the status is returned.
    if (status != kOk) UnwindFrames(FrameworkInterp(ctx()), -1);
    // The whole line is repeated only for a framework memory status other than the interpreter's
    // exhaustion, and only if the block grew; a refused growth ends the loop with that status.
    if (!IsFrameworkMemoryStatus(status) || IsMemoryExhaustion(status) ||
        !GrowFrameworkMemory(holder(), status))
      return status;
  }
}

std::string TestFramework::errWithoutGrowth() const {
  static const char* const kGrowthLines[] = {"VZ memory expanded to ", "Exhausted resources",
                                             "Plot memory overflow", "Out of memory"};
  std::string kept;
  size_t start = 0;
  while (start < err_.size()) {
    size_t end = err_.find('\n', start);
    // The newline stays with its line, and a last line without one runs to the end of the text. Of
    // "Out of memory", a newline and "abc", only "abc" is kept.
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
  // RecordNotice takes the place of NotifyPicture here, so figure requests are listed in notices_
  // instead of reaching picture_.
  return SetFigureCallbacks(ctx(), &MakeWindow, &RecordNotice, this);
}

bool TestFramework::MakeWindow(FrameworkContext*, int32_t instance, intptr_t* window, void* user) {
  auto* self = static_cast<TestFramework*>(user);
  // A refusal uses up no number: after window 100 the next accepted one is 101, however many were
  // refused between.
  if (!self->acceptWindows_) return false;
  *window = 100 + static_cast<intptr_t>(self->windowsMade_.size());
  self->windowsMade_.push_back(instance);
  return true;
}

bool TestFramework::RecordNotice(FrameworkContext*, int32_t instance, int code, const char* text,
                                 int32_t* size, intptr_t window, void* user) {
  auto* self = static_cast<TestFramework*>(user);
  // The notice is stored before the answer is settled, so a refused size query is listed too. For
  // 'S' the size is input and copied; for 's' it is output, and the notice keeps 0, 0.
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
  return RunFigureCommandLine(holder(), text.data(), static_cast<int32_t>(text.size()));
}

std::string TestFramework::DumpFigures() {
  std::string text;
  // The qualifier is needed because the member function of the same name hides the free one.
  oxe::DumpFigures(
      ctx(),
      [](const char* bytes, int32_t length, void* user) {
        static_cast<std::string*>(user)->append(bytes, static_cast<size_t>(length));
      },
      &text);
  return text;
}

}  // namespace oxe::test
