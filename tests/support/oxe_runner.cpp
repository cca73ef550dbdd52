/*
 * Runs a command line in the test engine and returns its status with the text the console
 * captured, after resuming suspended code and unwinding the frames of an error.
 */
#include "support/oxe_runner.h"

#include "compiler/eval.h"
#include "engine/values/charset.h"
#include "engine/context.h"
#include "engine/frames/frames.h"
#include "engine/status.h"
#include "engine/vm/vm.h"

namespace oxe::test {

OxeSession::OxeSession(TestEngine& engine) : engine_(engine), console_(engine) {
  EnableProfiling(engine_.ctx(), true);
  SetHostSettings(engine_.ctx(), 4, false);
  SetSourceCharset(engine_.ctx(), 'u');
}

OxeOutcome OxeSession::Run(const std::string& text) {
  // Clearing first limits the outcome to this line's output.
  console_.clear();
  const int length = static_cast<int>(text.size());
  int status = engine_.Run([&](InterpContext* c) {
    return ExecuteCommandLine(c, text.data(), length, true);
  });
  // Resumed code may suspend again, so this repeats until another status comes.
  while (status == kSuspended)
    status = engine_.Run([](InterpContext* c) { return ExecuteBytecode(c, false); });
  // An error leaves its frames for the host to unwind.
  if (status != kOk) UnwindFrames(engine_.ctx(), -1);
  return OxeOutcome{status, console_.out(kFdOutput), console_.out(kFdError)};
}

}  // namespace oxe::test
