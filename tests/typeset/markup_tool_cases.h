// Tables of markup cases run through `oxe-typeset markup` as a process:
// the arguments, the source on standard input, and the exact output and exit
// status. An HTML document begin is matched by its pattern (it carries the
// build's date and time) and stands as kHtmlHead in the expected text.
#pragma once

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "support/markup_html_head.h"
#include "support/runner_process.h"

namespace oxe::test {

struct MarkupToolCase {
  const char* what;
  std::vector<std::string> arguments;  // after "markup"
  std::string source;
  std::string out;
  int exitCode = 0;
};

// `oxe-typeset COMMAND ARGUMENTS` with the source on standard input.
inline RunnerOutcome RunTypesetTool(const char* command, const std::vector<std::string>& arguments,
                                    const std::string& source) {
  ProgramDirectory dir("oxe_typeset_markup");
  std::vector<std::string> all{command};
  all.insert(all.end(), arguments.begin(), arguments.end());
  return dir.Run(OXE_TYPESET, all, dir.path(), source);
}

inline RunnerOutcome RunMarkupTool(const std::vector<std::string>& arguments, const std::string& source) {
  return RunTypesetTool("markup", arguments, source);
}

inline void RunMarkupToolCases(const std::vector<MarkupToolCase>& cases) {
  for (const MarkupToolCase& c : cases) {
    SCOPED_TRACE(c.what);
    const RunnerOutcome outcome = RunMarkupTool(c.arguments, c.source);
    EXPECT_EQ(outcome.exitCode, c.exitCode) << outcome.err;
    EXPECT_EQ(WithHtmlHeadPlaceholder(outcome.out), c.out);
    // A usage error names the command on standard error; nothing else does.
    if (c.exitCode == 2)
      EXPECT_EQ(outcome.err.rfind("oxe-typeset markup: ", 0), 0u) << outcome.err;
    else
      EXPECT_EQ(outcome.err, "");
  }
}

}  // namespace oxe::test
