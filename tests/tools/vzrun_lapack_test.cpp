// The LAPACK-backed solvers, products and factorisations through the
// runtime's own tables (where the operators call the library's records):
// the edge cases the library's tests run in the test host, all in one
// `vzrun -e`, each case after a clear and in a try block of its own.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "builtins/lapack/lapack_edge_cases.h"
#include "support/runner_process.h"

namespace oxe::test {
namespace {

constexpr const char kCaseMark[] = "@@case\n";

template <size_t N>
void AddCases(const LangCase (&cases)[N], std::string* script, std::vector<const LangCase*>* added) {
  for (const LangCase& c : cases) {
    *script += std::string("clear; fprintf('@@case\\n'); try, ") + c.text +
               ", catch failure, fprintf('!%s\\n', failure.message); end\n";
    added->push_back(&c);
  }
}

TEST(VzrunLapack, EdgeCasesThroughTheRuntime) {
  std::string script;
  std::vector<const LangCase*> cases;
  AddCases(kLapackProducts, &script, &cases);
  AddCases(kLapackFactors, &script, &cases);
  AddCases(kLapackDecompositions, &script, &cases);
  ProgramDirectory dir("vzrun_lapack");
  const RunnerOutcome outcome = dir.Run(VZRUN, {"-e", script}, dir.path());
  ASSERT_EQ(outcome.exitCode, 0) << outcome.err;
  // What each case wrote, after its mark.
  std::vector<std::string> written;
  for (size_t at = outcome.out.find(kCaseMark); at != std::string::npos;) {
    const size_t from = at + sizeof kCaseMark - 1;
    at = outcome.out.find(kCaseMark, from);
    written.push_back(outcome.out.substr(from, at == std::string::npos ? std::string::npos : at - from));
  }
  ASSERT_EQ(written.size(), cases.size()) << outcome.out;
  for (size_t k = 0; k < cases.size(); ++k) {
    const LangCase& c = *cases[k];
    if (c.status == kOk) {
      EXPECT_EQ(written[k], c.out) << c.text;
      continue;
    }
    // A refusal: what the case wrote before it, then the message.
    EXPECT_EQ(written[k].rfind(std::string(c.out) + "!", 0), 0u) << c.text << "\n" << written[k];
    EXPECT_NE(written[k].find(c.err), std::string::npos) << c.text << "\n" << written[k];
  }
}

}  // namespace
}  // namespace oxe::test
