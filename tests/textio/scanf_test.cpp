// sscanf held to the contract of every builtin: with little room it either
// gives the very same results or refuses with the stacks as they were, and
// inputs of the wrong kind are refused untouched; random scans always end.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "engine/status.h"
#include "support/builtin_harness.h"
#include "support/value_builders.h"
#include "textio/scanf.h"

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

// Formats and inputs drawn from the characters the scanner reacts to: every
// scan ends, consumes no more than the input, and stores no more values than
// the characters it consumed.
TEST(ScanText, RandomFormatsEndWithinTheirInput) {
  const std::u16string alphabet = u"%*0123456789 \t.+-eExXbBcsdiofg%abz,\u00e9";
  std::mt19937 random(20261212);
  for (int trial = 0; trial < 20000; ++trial) {
    std::u16string format, input;
    const int formatLength = static_cast<int>(random() % 9);
    const int inputLength = static_cast<int>(random() % 24);
    for (int i = 0; i < formatLength; ++i) format.push_back(alphabet[random() % alphabet.size()]);
    for (int i = 0; i < inputLength; ++i) input.push_back(alphabet[random() % alphabet.size()]);
    std::vector<uint64_t> area(static_cast<size_t>(ScanAreaUnits(inputLength)));
    const ScanOutcome scan =
        ScanText(reinterpret_cast<const uint16_t*>(input.data()), inputLength,
                 reinterpret_cast<const uint16_t*>(format.data()), formatLength, area.data());
    ASSERT_GE(scan.consumed, 0);
    ASSERT_LE(scan.consumed, inputLength);
    ASSERT_LE(scan.stored, scan.consumed);
    ASSERT_GE(scan.count, 0);
  }
}

}  // namespace
}  // namespace oxe
