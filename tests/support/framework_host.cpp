#include "support/framework_host.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <stdexcept>

#include "compiler/eval.h"
#include "engine/frames.h"
#include "engine/status.h"
#include "engine/vm.h"
#include "framework/host_interface.h"
#include "library/framework_main_table.h"
#include "support/test_host.h"

namespace oxe::test {
namespace {

constexpr int64_t kDefaultFrameworkBlock = int64_t{8} << 20;

HeadlessOptions TestOptions(int64_t size, bool singleInstance, bool createWindows) {
  HeadlessOptions options;
  options.initialBytes = size > 0 ? size : (StressMode() ? kSmallestFrameworkBlock : kDefaultFrameworkBlock);
  options.moveOnGrowth = StressMode();
  options.singleInstance = singleInstance;
  options.createWindows = createWindows;
  options.lineEnd = 1;  // lines end with LF
  return options;
}

}  // namespace

TestFramework::TestFramework(int64_t size, bool singleInstance, bool createWindows)
    : host_(TestOptions(size, singleInstance, createWindows)) {
  if (host_.Start() != kOk) throw std::runtime_error("the framework did not start");
  host_.setOutput([this](int fd, const char* bytes, int length) {
    if (fd == 1 || fd == 2) (fd == 1 ? out_ : err_).append(bytes, static_cast<size_t>(length));
  });
}

TestFramework::~TestFramework() = default;

int TestFramework::Eval(const std::string& text) {
  const int length = static_cast<int>(text.size());
  int status = Run([&](FrameworkContext* c) {
    return ExecuteCommandLine(FrameworkInterp(c), text.data(), length, true);
  });
  while (status == kSuspended)
    status = Run([](FrameworkContext* c) { return ExecuteBytecode(FrameworkInterp(c), false); });
  if (status != kOk) UnwindFrames(FrameworkInterp(ctx()), -1);
  return status;
}

}  // namespace oxe::test
