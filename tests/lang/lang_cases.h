// Tables of OXE text with what it must write and the status it must end
// with, each case run as a command line in a fresh engine.
#pragma once

#include <gtest/gtest.h>

#include <functional>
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

// How a table runs: `setUp` prepares each fresh engine (function sources,
// variables built by the host); `run` runs a case's text (by default as one
// command line).
struct LangRun {
  std::function<void(TestEngine&, OxeSession&)> setUp;
  std::function<OxeOutcome(TestEngine&, OxeSession&, const std::string&)> run;
};

template <size_t N>
void RunLangCases(const LangCase (&cases)[N], const LangRun& how) {
  for (const LangCase& c : cases) {
    TestEngine engine;
    OxeSession session(engine);
    if (how.setUp) how.setUp(engine, session);
    const OxeOutcome run = how.run ? how.run(engine, session, c.text) : session.Run(c.text);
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

// `setUp` prepares each fresh engine (function and library sources, say).
template <size_t N>
void RunLangCases(const LangCase (&cases)[N], void (*setUp)(TestEngine&) = nullptr) {
  LangRun how;
  if (setUp) how.setUp = [setUp](TestEngine& engine, OxeSession&) { setUp(engine); };
  RunLangCases(cases, how);
}

}  // namespace oxe::test
