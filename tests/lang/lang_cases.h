// Tables of OXE text with what it must write and the status it must end
// with, each case run as a command line in a fresh engine.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "engine/status.h"
#include "support/oxe_runner.h"
#include "support/test_host.h"

namespace oxe::test {

struct LangCase {
  const char* text;
  const char* out;       // everything descriptor 1 receives
  int status = kOk;      // the status the text ends with
  const char* err = "";  // a part of what descriptor 2 receives ("" with kOk: nothing)
};

// `setUp` prepares each fresh engine (function and library sources, say).
template <size_t N>
void RunLangCases(const LangCase (&cases)[N], void (*setUp)(TestEngine&) = nullptr) {
  for (const LangCase& c : cases) {
    TestEngine engine;
    if (setUp) setUp(engine);
    OxeSession session(engine);
    const OxeOutcome run = session.Run(c.text);
    EXPECT_EQ(run.status, c.status) << c.text << "\n" << run.err;
    EXPECT_EQ(run.out, c.out) << c.text;
    // A case that names what descriptor 2 receives may also end well (a
    // warning); otherwise a case that ends well writes nothing there.
    if (c.err[0] != '\0') {
      EXPECT_NE(run.err.find(c.err), std::string::npos) << c.text << "\n" << run.err;
    } else if (c.status == kOk) {
      EXPECT_EQ(run.err, "") << c.text;
    }
  }
}

}  // namespace oxe::test
