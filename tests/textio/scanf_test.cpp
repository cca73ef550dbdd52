// sscanf held to the contract of every builtin: with little room it either
// gives the very same results or refuses with the stacks as they were, and
// inputs of the wrong kind are refused untouched.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/status.h"
#include "support/builtin_harness.h"
#include "support/value_builders.h"

namespace oxe {
namespace {

constexpr int kSscanfOpcode = 49;

TEST(SscanfBuiltin, ResultsOrUntouchedRefusalsAtEveryRoom) {
  struct Case {
    std::string input;
    std::string format;
  };
  for (const Case& c : std::vector<Case>{
           {"1 2 3 4 5 6 7 8 9 10 11 12", "%d"},
           {"0.5 1e3 -2.25", "%f"},
           {"hello world", "%s"},
           {"x", "%d"},
       }) {
    for (int outputs = 1; outputs <= 3; ++outputs)
      EXPECT_EQ(test::RunBuiltin({test::Text(c.input), test::Text(c.format)},
                                 test::CallOpcode(kSscanfOpcode, 2, outputs), outputs),
                kOk)
          << c.input << " / " << c.format << " with " << outputs << " outputs";
  }
}

TEST(SscanfBuiltin, InputsThatAreNotStringsAreRefused) {
  EXPECT_EQ(test::RunBuiltin({test::Scalar(5), test::Text("%d")},
                             test::CallOpcode(kSscanfOpcode, 2, 1)),
            kWrongTypeBuiltin);
  EXPECT_EQ(test::RunBuiltin({test::Text("5"), test::Matrix(1, 2, {1, 2})},
                             test::CallOpcode(kSscanfOpcode, 2, 1)),
            kWrongTypeBuiltin);
}

}  // namespace
}  // namespace oxe
