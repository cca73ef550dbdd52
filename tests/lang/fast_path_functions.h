// What the tables of the loop's fast paths share, those of calls and
// returns (fast_paths_test.cpp) and those of elements and growth
// (fast_path_elements_test.cpp): the functions their cases call, and the
// run of a table both ways, as the loop runs it and through the general
// path alone, so that both files run their cases against the same
// functions and compare the same two paths.
#pragma once

#include <cstddef>
#include <string>

#include "engine/vm/scalar_runs.h"
#include "engine/vm/vm.h"
#include "lang_cases.h"
#include "support/oxe_runner.h"
#include "support/test_host.h"

namespace oxe {

// Defines in `engine` the functions the fast paths' tables call.
void AddFastPathFunctions(test::TestEngine& engine);

// Runs the table as the loop runs it, then through the general path alone.
// (Named apart from the other tables' runners: files of a batch share one
// anonymous namespace, where a runner of the same name would hide it.)
template <size_t N>
void RunWithAndWithoutFastPaths(const test::LangCase (&cases)[N]) {
  test::RunLangCases(cases, &AddFastPathFunctions);
  test::LangRun general;
  general.setUp = [](test::TestEngine& engine, test::OxeSession&) { AddFastPathFunctions(engine); };
  general.run = [](test::TestEngine&, test::OxeSession& session, const std::string& text) {
    SetFastPathsEnabled(false);
    SetScalarRunsEnabled(false);
    const test::OxeOutcome outcome = session.Run(text);
    SetFastPathsEnabled(true);
    SetScalarRunsEnabled(true);
    return outcome;
  };
  test::RunLangCases(cases, general);
}

}  // namespace oxe
