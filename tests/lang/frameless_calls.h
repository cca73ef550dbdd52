// Tables run with calls of scalar functions made without frames, then by
// the instructions alone: both must write the same text and end with the
// same status.
#pragma once

#include <string>

#include "engine/vm/scalar_calls.h"
#include "lang_cases.h"

namespace oxe::test {

// Runs `cases` with frameless calls, then without; `setUp` prepares each
// fresh engine. With `freshTier`, each case of the first run starts from a
// tier with nothing decoded: the thread's tier serves every engine of the
// thread, and a loop or a function an earlier case left at the same place
// with the same words would be taken as that case left it.
template <size_t N>
void RunWithFramelessCallsAndWithout(const LangCase (&cases)[N], void (*setUp)(TestEngine&),
                                     bool freshTier = false) {
  LangRun frameless;
  frameless.setUp = [setUp](TestEngine& engine, OxeSession&) { setUp(engine); };
  if (freshTier) {
    frameless.run = [](TestEngine&, OxeSession& session, const std::string& text) {
      SetScalarCallsEnabled(false);  // (which decodes everything anew)
      SetScalarCallsEnabled(true);
      return session.Run(text);
    };
  }
  RunLangCases(cases, frameless);
  LangRun instructions;
  instructions.setUp = frameless.setUp;
  instructions.run = [](TestEngine&, OxeSession& session, const std::string& text) {
    SetScalarCallsEnabled(false);
    const OxeOutcome outcome = session.Run(text);
    SetScalarCallsEnabled(true);
    return outcome;
  };
  RunLangCases(cases, instructions);
}

}  // namespace oxe::test
