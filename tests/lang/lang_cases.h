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
  const char* err = "";  // a part of what descriptor 2 receives
};

template <size_t N>
void RunLangCases(const LangCase (&cases)[N]) {
  for (const LangCase& c : cases) {
    TestEngine engine;
    OxeSession session(engine);
    const OxeOutcome run = session.Run(c.text);
    EXPECT_EQ(run.status, c.status) << c.text << "\n" << run.err;
    EXPECT_EQ(run.out, c.out) << c.text;
    if (c.err[0] != '\0') {
      EXPECT_NE(run.err.find(c.err), std::string::npos) << c.text << "\n" << run.err;
    }
    if (c.status == kOk) {
      EXPECT_EQ(run.err, "") << c.text;
    }
  }
}

}  // namespace oxe::test
