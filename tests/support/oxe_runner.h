// Runs OXE text the way the command-line tool does: as one command line in
// the engine's workspace, with the host's settings (line markers, full
// optimisation, results shown and kept in "ans"), then the virtual machine
// until the code returns. What descriptors 1 and 2 receive is captured.
#pragma once

#include <string>

#include "support/console.h"
#include "support/test_host.h"

namespace oxe::test {

struct OxeOutcome {
  int status = 0;   // 0, or the status of the error that ended the text
  std::string out;  // descriptor 1
  std::string err;  // descriptor 2
};

class OxeSession {
 public:
  explicit OxeSession(TestEngine& engine);
  OxeSession(const OxeSession&) = delete;
  OxeSession& operator=(const OxeSession&) = delete;

  // Runs one command line; the variables it leaves stay for the next one.
  OxeOutcome Run(const std::string& text);

  TestEngine& engine() { return engine_; }

 private:
  TestEngine& engine_;
  Console console_;
};

}  // namespace oxe::test
