// The retry as class dispatch runs it after a refusal: the operands of the
// failed instruction become double in place, wholly or not at all, at every
// room the stacks may have.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "compiler/class_builtins.h"
#include "engine/arguments/args.h"
#include "engine/context.h"
#include "engine/status.h"
#include "engine/values/values.h"
#include "support/builtin_harness.h"
#include "support/value_builders.h"

namespace oxe {
namespace {

using test::Build;
using test::RunBuiltin;
using test::StackOperation;

constexpr int16_t kSin = 160;
constexpr int16_t kPlus = 250;

// The dispatch that follows a 46 of the instruction made of `words`.
StackOperation AfterRefusal(std::vector<int16_t> words) {
  return [words](InterpContext* ctx) {
    bool reload = false;
    const int s = DispatchToClassMethod(ctx, words.data(), kWrongTypeBuiltin, &reload);
    EXPECT_EQ(reload, s == kOk);
    return s;
  };
}

// The double elements of the value at `depth`, which must be a double array.
std::vector<double> DoublesAt(InterpContext* ctx, int depth) {
  int ndims = 0, numel = 0;
  int32_t dims[kMaxDims];
  double *re = nullptr, *im = nullptr;
  EXPECT_EQ(GetDoubleArrayArg(ctx, depth, &ndims, dims, &numel, &re, &im), kOk);
  if (re == nullptr) return {};
  std::vector<double> out(re, re + numel);
  if (im != nullptr) out.insert(out.end(), im, im + numel);
  return out;
}

struct Converted {
  const char* what;
  std::vector<Build> operands;
  int16_t opcode;
  // The elements of each operand afterwards, the deepest first (real parts,
  // then imaginary parts).
  std::vector<std::vector<double>> doubles;
};

TEST(DoubleRetry, OperandsBecomeDoubleAtEveryRoom) {
  const Converted cases[] = {
      {"int8", {test::Integers(1, false, {1, 3}, {1, -2, 3})}, kSin, {{1, -2, 3}}},
      {"uint64 beyond 2^63",
       {test::Integers(8, true, {1, 1}, {int64_t(0x8000000000000000ull)})},
       kSin,
       {{9223372036854775808.0}}},
      {"characters", {test::Text("ab")}, kSin, {{97, 98}}},
      {"logical", {test::Logicals({2, 1}, {1, 0})}, kSin, {{1, 0}}},
      {"complex single", {test::Singles({1, 2}, {1, 2}, {3, 4})}, kSin, {{1, 2, 3, 4}}},
      {"empty int16", {test::Integers(2, false, {0, 0}, {})}, kSin, {{}}},
      {"three dimensions",
       {test::Integers(4, false, {2, 1, 2}, {5, 6, 7, 8})},
       kSin,
       {{5, 6, 7, 8}}},
      // Both operands, a double among them staying as it is.
      {"int8 and double", {test::Integers(1, false, {1, 1}, {4}), test::Scalar(2.5)}, kPlus,
       {{4}, {2.5}}},
      {"double and characters", {test::Matrix(1, 2, {1, 2}), test::Text("xy")}, kPlus,
       {{1, 2}, {120, 121}}},
      // The deeper operand is converted first and needs less room than the
      // one on top: a room between the two must not leave it half done.
      {"int8 and a longer text",
       {test::Integers(1, false, {1, 1}, {4}), test::Text(std::string(40, 'a'))},
       kPlus,
       {{4}, std::vector<double>(40, 97)}},
  };
  for (const Converted& c : cases) {
    SCOPED_TRACE(c.what);
    const int n = static_cast<int>(c.operands.size());
    const int status = RunBuiltin(c.operands, AfterRefusal({c.opcode}), n, [&](InterpContext* ctx) {
      for (int k = 0; k < n; ++k) EXPECT_EQ(DoublesAt(ctx, n - 1 - k), c.doubles[k]) << k;
    });
    EXPECT_EQ(status, kOk);
  }
}

struct Refused {
  const char* what;
  std::vector<Build> operands;
  int16_t opcode;
  int status;
};

// Without anything to convert, or with something that cannot be, the
// refusal stands and the stacks stay as they were.
TEST(DoubleRetry, RefusalsStandWithStacksUnchanged) {
  const Refused cases[] = {
      {"all double", {test::Scalar(1), test::Matrix(1, 2, {1, 2})}, kPlus, kWrongTypeBuiltin},
      {"a cell beside an integer",
       {test::Integers(1, false, {1, 1}, {4}), test::Cell2x2()},
       kPlus,
       kWrongTypeBuiltin},
      {"an integer beside a list",
       {test::ListOfScalars({1}), test::Integers(1, false, {1, 1}, {4})},
       kPlus,
       kWrongTypeBuiltin},
      {"null", {test::Null()}, kSin, kWrongTypeBuiltin},
      {"function reference", {test::FunctionReference()}, kSin, kWrongTypeBuiltin},
      {"named argument marker",
       {test::Marker(test::kFieldA), test::Integers(1, false, {1, 1}, {4})},
       kPlus,
       kWrongTypeBuiltin},
  };
  for (const Refused& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(RunBuiltin(c.operands, AfterRefusal({c.opcode}), 0), c.status);
  }
}

// Concatenation may have expanded sequences in place of its operands: what
// lies on the stack need not be what it counts, and nothing is converted.
TEST(DoubleRetry, ConcatenationIsNotRetried) {
  const std::vector<Build> operands = {test::Integers(1, false, {1, 1}, {4}), test::Text("a")};
  EXPECT_EQ(RunBuiltin(operands, AfterRefusal({67, 2}), 0), kWrongTypeBuiltin);
}

// A second refusal of the same instruction finds only doubles: it stands,
// the stacks as they were, so that the retry never repeats itself.
TEST(DoubleRetry, ASecondRefusalStands) {
  test::TestEngine engine;
  ASSERT_EQ(engine.Run(test::Integers(1, false, {1, 2}, {1, 2})), kOk);
  ASSERT_EQ(engine.Run(test::Text("a")), kOk);
  const StackOperation dispatch = AfterRefusal({kPlus});
  ASSERT_EQ(dispatch(engine.ctx()), kOk);
  EXPECT_EQ(DoublesAt(engine.ctx(), 1), (std::vector<double>{1, 2}));
  EXPECT_EQ(DoublesAt(engine.ctx(), 0), (std::vector<double>{97}));
  const test::UsedStacks before(engine.ctx());
  EXPECT_EQ(dispatch(engine.ctx()), kWrongTypeBuiltin);
  EXPECT_EQ(before.Differences(engine.ctx()), "");
}

// An object among the operands is its class's business: the integer beside
// it is handed on unconverted, even when the class has no such method.
TEST(DoubleRetry, ObjectsAreNotConverted) {
  const std::vector<Build> operands = {test::Integers(1, false, {1, 1}, {4}), test::Object()};
  const int status = RunBuiltin(operands, AfterRefusal({kPlus}), 0);
  EXPECT_NE(status, kOk);
  EXPECT_FALSE(IsMemoryExhaustion(status)) << status;
}

}  // namespace
}  // namespace oxe
