// Reductions, statistics, min, max, find, the unary operators and the signal
// builtins through their opcodes, held to the contract of every builtin by
// the shared harness: a refusal leaves every byte of the stacks as it was,
// also when the room runs out at any point, and a run that fits gives the
// same result as a roomy one. Also the median selection on its own.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "builtins/reductions.h"
#include "engine/status.h"
#include "support/builtin_harness.h"
#include "support/test_host.h"
#include "support/used_stacks.h"
#include "support/value_builders.h"

namespace oxe {
namespace {

using test::Build;

using test::kNaN;

using test::Row;
// The shape is always one row, as long as the list: Int8({1, 2}) is 1 by 2. Values come in as
// int64_t, so a row can name the end of the class, such as -128, without a cast.
Build Int8(std::vector<int64_t> values) {
  // The leading 1 is the element size in bytes and false means signed. The cast is needed because
  // a size_t that is not a constant may not narrow to int32_t inside braces.
  return test::Integers(1, false, {1, static_cast<int32_t>(values.size())}, values);
}
using test::EmptyMatrix;

// One row of the tables below. The argument count is not a field, since it is taken from args, so
// a row cannot contradict itself there. The outputs are stated because several builtins accept or
// refuse a call by how many results are asked for.
struct ReductionCall {
  const char* what;
  int opcode;
  std::vector<Build> args;
  int outputs;
  int status;  // what it answers once it has room
};

// Shared by the three opcode tests. It uses EXPECT rather than ASSERT, so a row that fails does
// not keep the later rows from running.
void SweepReduction(const ReductionCall& call) {
  // Rows of a table fail at the same source line, so the trace is what tells which call went
  // wrong.
  SCOPED_TRACE(call.what);
  const int n = static_cast<int>(call.args.size());
  // The output count goes in twice, once into the instruction and once to the harness, and the two
  // have to agree.
  EXPECT_EQ(test::RunBuiltin(call.args, test::CallOpcode(call.opcode, n, call.outputs),
                             call.outputs),
            call.status);
}

// Rows state a status, not a number: a row with kOk says that the call is accepted, and its result
// is not compared with a value written here. To pin down a computed value, write a separate test,
// as is done for the median below.
TEST(ReductionOpcodes, RefuseWithoutATrace) {
  // Refusals are told apart by their cause, so the exact code matters. For sum, a dimension of 0
  // is kBadDim but 1.5 is kNonIntArg, while an int8 operand is kWrongTypeBuiltin. The list given
  // as a flag to var answers kWrongType instead, a different code from the one for a bad operand.
  const ReductionCall calls[] = {
      {"any", 282, {test::Matrix(2, 2, {0, 1, 0, 0})}, 1, kOk},
      {"all along 2", 283, {test::Matrix(2, 2, {0, 1, 1, 1}), test::Scalar(2)}, 1, kOk},
      {"any of nothing", 282, {EmptyMatrix()}, 1, kOk},
      {"any of a single", 282, {test::Singles({}, {1})}, 1, kWrongTypeBuiltin},
      {"all with dim 0", 283, {Row({1, 2}), test::Scalar(0)}, 1, kBadDim},
      {"sum", 189, {test::Matrix(2, 2, {1, 2, 3, 4})}, 1, kOk},
      {"sum of complex along 2", 189, {test::Matrix(1, 2, {1, 2}, {3, 4}), test::Scalar(2)}, 1, kOk},
      {"sum along a size of 1", 189, {Row({1, 2}), test::Scalar(1)}, 1, kOk},
      {"sum of nothing", 189, {EmptyMatrix()}, 1, kOk},
      {"sum of nothing along 1", 189, {EmptyMatrix(), test::Scalar(1)}, 1, kOk},
      {"sum of int8", 189, {Int8({1, 2})}, 1, kWrongTypeBuiltin},
      {"sum of logical", 189, {test::Logicals({1, 2}, {1, 0})}, 1, kWrongTypeBuiltin},
      {"sum with dim 0", 189, {Row({1, 2}), test::Scalar(0)}, 1, kBadDim},
      {"sum with dim 1.5", 189, {Row({1, 2}), test::Scalar(1.5)}, 1, kNonIntArg},
      {"prod of an N-d array", 190, {test::Doubles({2, 1, 2}, {1, 2, 3, 4})}, 1, kOk},
      {"mean along 3", 191, {test::Doubles({1, 2, 2}, {1, 2, 3, 4}), test::Scalar(3)}, 1, kOk},
      {"median", 192, {test::Matrix(2, 3, {3, 1, 2, 6, 5, 4})}, 1, kOk},
      {"median of complex", 192, {test::Matrix(1, 3, {3, 1, 2}, {1, 1, 1})}, 1, kOk},
      {"var normalized along 2", 193, {test::Matrix(2, 2, {1, 2, 3, 5}), test::Scalar(1), test::Scalar(2)}, 1, kOk},
      {"var with a list flag", 193, {Row({1, 2}), test::ListOfScalars({1})}, 1, kWrongType},
      {"std of complex", 194, {test::Matrix(1, 2, {1, 1}, {1, -1})}, 1, kOk},
      {"moment", 195, {Row({1, 2, 3, 4}), test::Scalar(3)}, 1, kOk},
      {"moment of order -1", 195, {Row({1, 2}), test::Scalar(-1)}, 1, kOutOfRangeArg},
      {"skewness of complex", 196, {test::Matrix(1, 3, {1, 2, 5}, {0, 1, 0})}, 1, kOk},
      {"kurtosis", 197, {Row({1, 2, 3, 10})}, 1, kOk},
      {"cumsum", 199, {test::Matrix(2, 2, {1, 2, 3, 4})}, 1, kOk},
      {"cumprod of complex along 2", 200, {test::Matrix(1, 2, {0, 0}, {1, 1}), test::Scalar(2)}, 1, kOk},
      {"cumsum of characters", 199, {test::Text("ab")}, 1, kWrongTypeBuiltin},
      {"cumsum with dim -1", 199, {Row({1}), test::Scalar(-1)}, 1, kBadDim},
      {"nnz", 289, {Row({0, kNaN, 1})}, 1, kOk},
      {"nnz of a list", 289, {test::ListOfScalars({1})}, 1, kWrongTypeBuiltin},
      {"nnz of an object", 289, {test::Object()}, 1, kWrongTypeBuiltin},
      {"cov", 198, {test::Matrix(3, 2, {1, 2, 3, 4, 5, 6})}, 1, kOk},
      {"cov of complex, normalized", 198, {test::Matrix(2, 2, {1, 0, 2, 0}, {0, 1, 0, 2}), test::Scalar(1)}, 1, kOk},
      {"cov of one row", 198, {Row({1, 2, 3})}, 1, kOk},
      {"cov of characters", 198, {test::Text("ab")}, 1, kWrongTypeBuiltin},
      {"cov with a row as norm", 198, {Row({1, 2}), Row({1, 2})}, 1, kWrongTypeBuiltin},
  };
  for (const ReductionCall& call : calls) SweepReduction(call);
}

// For min and max the number of arguments picks the form. Two arguments compare element by element
// and give one output, so asking for two is kTooManyArgout. With a dimension in third place the
// second argument has to be empty: {1, 2} with an empty matrix and a dimension reduces, but with 5
// in the middle it is kBadSize.
TEST(MinMaxFindOpcodes, RefuseWithoutATrace) {
  // For find, the outputs decide what is legal: one to three are accepted and four are refused.
  // Two outputs on a 1 by 1 by 2 array answer kBadSize.
  const ReductionCall calls[] = {
      {"min element-wise", 284, {Row({1, 5, 2}), test::Scalar(3)}, 1, kOk},
      {"max of complex and real", 285, {test::Complex(0, 1), test::Scalar(-1)}, 1, kOk},
      {"min of int8 and a double", 284, {Int8({5}), test::Scalar(2.5)}, 1, kOk},
      {"max of uint16 and int8", 285, {test::Integers(2, true, {1, 2}, {1, 65535}), Int8({-1, 3})}, 1, kOk},
      {"min of sizes that differ", 284, {Row({1, 2}), Row({1, 2, 3})}, 1, kIncompatibleSize},
      {"max with a list", 285, {Row({1}), test::ListOfScalars({1})}, 1, kWrongTypeBuiltin},
      {"min element-wise, two outputs", 284, {Row({1}), Row({2})}, 2, kTooManyArgout},
      {"max with index", 285, {Row({1, 5, 5, 2})}, 2, kOk},
      {"min of singles along 2", 284, {test::Singles({2, 2}, {1, 0, 3, 2}), EmptyMatrix(), test::Scalar(2)}, 2, kOk},
      {"max of complex", 285, {test::Matrix(1, 2, {0, -1}, {1, 0})}, 2, kOk},
      {"max of characters", 285, {test::Text("abc")}, 1, kOk},
      {"min of nothing with index", 284, {EmptyMatrix()}, 2, kOk},
      {"min with a middle value", 284, {Row({1, 2}), test::Scalar(5), test::Scalar(1)}, 1, kBadSize},
      {"min with dim 0", 284, {Row({1, 2}), EmptyMatrix(), test::Scalar(0)}, 1, kBadDim},
      {"max of a structure", 285, {test::StructOneField()}, 1, kWrongTypeBuiltin},
      {"find", 288, {Row({0, 3, 0, 5})}, 1, kOk},
      {"find rows, columns, values", 288, {test::Matrix(2, 2, {0, 7, -2, 0}, {0, 1, 0, 0})}, 3, kOk},
      {"find the last two", 288, {Row({1, 1, 1, 1}), test::Scalar(2), test::Text("last")}, 1, kOk},
      {"find of characters, values", 288, {test::Text("a b")}, 3, kOk},
      {"find in the middle", 288, {Row({1}), test::Scalar(1), test::Text("middle")}, 1,
       kUnknownOption},
      {"find with a numeric direction", 288, {Row({1}), test::Scalar(1), test::Scalar(5)}, 1, kWrongTypeBuiltin},
      {"find rows of an N-d array", 288, {test::Doubles({1, 1, 2}, {1, 1})}, 2, kBadSize},
      {"find of an object", 288, {test::Object()}, 1, kWrongTypeBuiltin},
      {"find of nothing", 288, {EmptyMatrix()}, 2, kOk},
      {"find with four outputs", 288, {Row({1})}, 4, kTooManyArgout},
      {"max with three outputs", 285, {Row({1})}, 3, kTooManyArgout},
  };
  for (const ReductionCall& call : calls) SweepReduction(call);
}

// The third argument of conv may be a word or a dimension, and each has its own refusal:
// "sideways" is kUnknownOption, 3 is kBadDim. The operands of conv and deconv are related: {1, 2}
// with {1, 3} gives 1, 3 + 2, 6, and deconv divides that same {1, 5, 6} by {1, 2}.
TEST(UnaryAndSignalOpcodes, RefuseWithoutATrace) {
  // The filter rows with an initial state depend on the coefficient lengths. With two values in b
  // and one in a, each filtered vector carries one state value. Filtering a 2 by 2 matrix along 2
  // therefore takes two values, {5, 6}, one per row, while a single row given {5, 0} has one too
  // many and is kIncompatibleSize.
  const ReductionCall calls[] = {
      {"uminus", 127, {Row({1, -2})}, 1, kOk},
      {"uminus of int8", 127, {Int8({-128, 5})}, 1, kOk},
      {"uminus of characters", 127, {test::Text("a")}, 1, kOk},
      {"uminus of logical", 127, {test::Logicals({1, 2}, {1, 0})}, 1, kOk},
      {"uminus of a complex single", 127, {test::Singles({1, 1}, {1}, {2})}, 1, kOk},
      {"uminus of a list", 127, {test::ListOfScalars({1})}, 1, kWrongTypeBuiltin},
      {"conj", 128, {test::Complex(3, 4)}, 1, kOk},
      {"conj of int8", 128, {Int8({5})}, 1, kOk},
      {"conj of null", 128, {test::Null()}, 1, kWrongTypeBuiltin},
      {"conv", 260, {Row({1, 2}), Row({1, 3})}, 1, kOk},
      {"conv same", 260, {Row({1, 2, 3}), Row({1, 1}), test::Text("same")}, 1, kOk},
      {"conv of complex along 1", 260, {test::Matrix(2, 1, {1, 2}, {1, 0}), Row({1, 1, 1}), test::Scalar(1)}, 1, kOk},
      {"conv with an empty operand", 260, {Row({1, 2}), EmptyMatrix(), test::Scalar(1)}, 1, kOk},
      {"conv sideways", 260, {Row({1, 2}), Row({1, 2}), test::Text("sideways")}, 1, kUnknownOption},
      {"conv along 3", 260, {Row({1, 2}), Row({1, 2}), test::Scalar(3)}, 1, kBadDim},
      {"conv of columns that differ", 260, {test::Matrix(2, 2, {1, 2, 3, 4}), test::Matrix(2, 3, {1, 2, 3, 4, 5, 6})}, 1, kIncompatibleSize},
      {"conv of int8", 260, {Int8({1}), Row({1})}, 1, kWrongTypeBuiltin},
      {"conv2", 261, {test::Matrix(2, 2, {1, 1, 1, 1}), test::Matrix(2, 2, {1, 1, 1, 1})}, 1, kOk},
      {"conv2 same of complex", 261, {test::Matrix(2, 2, {1, 2, 3, 4}), test::Matrix(1, 2, {1, 1}, {1, 0}), test::Text("same")}, 1, kOk},
      {"conv2 with an empty kernel", 261, {Row({1, 2}), EmptyMatrix()}, 1, kOk},
      {"conv2 valid, nothing left", 261, {Row({1, 2}), Row({1, 2, 3}), test::Text("v")}, 1, kOk},
      {"conv2 of a shape word", 261, {Row({1}), Row({1}), test::Text("x")}, 1, kUnknownOption},
      {"conv2 of characters", 261, {Row({1}), test::Text("a")}, 1, kWrongTypeBuiltin},
      {"deconv", 262, {Row({1, 5, 6}), Row({1, 2})}, 2, kOk},
      {"deconv of a short dividend", 262, {test::Scalar(5), Row({1, 2, 3})}, 2, kOk},
      {"deconv by complex", 262, {Row({1, 1}), test::Complex(0, 1)}, 2, kOk},
      {"deconv by nothing", 262, {Row({1, 2}), EmptyMatrix()}, 1, kIncompatibleSize},
      {"deconv of a matrix", 262, {test::Matrix(2, 2, {1, 2, 3, 4}), Row({1})}, 1, kIncompatibleSize},
      {"deconv of a list", 262, {test::ListOfScalars({1}), Row({1})}, 1, kWrongTypeBuiltin},
      {"filter", 263, {Row({1}), Row({1, -0.5}), Row({1, 1, 1})}, 1, kOk},
      {"filter with state out", 263, {Row({1, 1}), Row({2, 1}), test::Matrix(2, 2, {1, 2, 3, 4})}, 2, kOk},
      {"filter with zi along 2", 263, {Row({1, 1}), Row({1}), test::Matrix(2, 2, {1, 2, 3, 4}), test::Matrix(1, 2, {5, 6}), test::Scalar(2)}, 2, kOk},
      {"filter of singles, complex a", 263, {Row({1}), test::Matrix(1, 2, {1, 0}, {0, 1}), test::Singles({1, 2}, {1, 1})}, 2, kOk},
      {"filter with int8 coefficients", 263, {Int8({1, 1}), Int8({2}), Row({1, 2})}, 1, kOk},
      {"filter of int8", 263, {Row({1, 1}), Row({1}), Int8({1, 2})}, 1, kWrongType},
      {"filter with a wrong zi", 263, {Row({1, 1}), Row({1}), Row({1, 2, 3}), Row({5, 0})}, 1, kIncompatibleSize},
      {"filter with a column b", 263, {test::Matrix(2, 1, {1, 1}), Row({1}), Row({1})}, 1, kNonScalarArg},
      {"filter with an empty b", 263, {EmptyMatrix(), Row({1}), Row({1})}, 1, kBadSize},
      {"filter along 0", 263, {Row({1}), Row({1}), Row({1}), EmptyMatrix(), test::Scalar(0)}, 1,
       kBadDim},
      {"filter of an object", 263, {Row({1}), Row({1}), test::Object()}, 1, kWrongTypeBuiltin},
      {"addpol", 264, {Row({1, 2, 3}), Row({1, 1})}, 1, kOk},
      {"addpol of complex", 264, {Row({1, 2}), test::Complex(0, 1)}, 1, kOk},
      {"addpol of nothing", 264, {EmptyMatrix(), Row({1, 2})}, 1, kOk},
      {"addpol of characters", 264, {test::Text("a"), Row({1})}, 1, kWrongTypeBuiltin},
  };
  for (const ReductionCall& call : calls) SweepReduction(call);
}

// A break asked for while conv2 runs stops it after the row in progress;
// the partial result goes and the operands stay as they were.
TEST(Conv2, UserBreakLeavesTheOperands) {
  // Run both ways because the optional word adds a third operand, which must also survive the halt
  // and be removed by the run that succeeds.
  for (const bool shapeWord : {false, true}) {
    test::TestEngine engine;
    InterpContext* ctx = engine.ctx();
    ASSERT_EQ(engine.Run(test::Matrix(3, 3, {1, 2, 3, 4, 5, 6, 7, 8, 9})), kOk);
    // A complex kernel against a real matrix, so the interrupted run is one with mixed operands.
    ASSERT_EQ(engine.Run(test::Matrix(2, 2, {1, 0, 0, 1}, {0, 1, 1, 0})), kOk);
    if (shapeWord) {
      ASSERT_EQ(engine.Run(test::Text("same")), kOk);
    }
    // This has to match the number of values pushed above; the call and the final check of typeTop
    // both rely on it.
    const int n = shapeWord ? 3 : 2;
    // Recorded once the operands are on the stacks, so that the comparison after the halt covers
    // them too.
    const test::UsedStacks before(ctx);
    // Set only after the pushes and before the call, so the request is already pending when conv2
    // starts and the test needs no second thread or timing.
    engine.setBreak(true);
    EXPECT_EQ(CallBuiltinOpcode(ctx, 261, n, 1, 0), kHalted);
    // Differences answers with text, so a failure prints what changed instead of a bare false.
    EXPECT_EQ(before.Differences(ctx), "");
    // With the request withdrawn, the same call is repeated without pushing anything again. It can
    // succeed only if the halted run left usable operands.
    engine.setBreak(false);
    EXPECT_EQ(CallBuiltinOpcode(ctx, 261, n, 1, 0), kOk);
    // The n operand entries give way to one result, so the top falls by n - 1 entries: one without
    // the word, two with it.
    EXPECT_EQ(ctx->typeTop, before.typeTop - kEntryWords * (n - 1));
  }
}

// The median does not depend on the order of the elements, and its selection
// stays linear on the orders that defeat a fixed pivot.
TEST(MedianOfVector, AnyOrderGivesTheMiddle) {
  // Odd, so there is a single middle element, at index 100000 of the sorted order. The size also
  // makes slow selection show: quadratic work would be about 2 * 10^10 steps, which would appear
  // as a very long run, since no time is checked.
  const int n = 200001;
  // The flat vector matters because a partition that sends all equal elements to one side shrinks
  // by only one element per pass.
  std::vector<double> up(n), down(n), flat(n, 7.0), sawtooth(n);
  // up and down hold the same numbers, 0 to 200000, in opposite orders, so they must give the same
  // median.
  for (int k = 0; k < n; ++k) {
    up[k] = k;
    down[k] = n - 1 - k;
    sawtooth[k] = k % 100;
  }
  EXPECT_EQ(MedianOfVector(up.data(), n, 1), 100000);
  EXPECT_EQ(MedianOfVector(down.data(), n, 1), 100000);
  EXPECT_EQ(MedianOfVector(flat.data(), n, 1), 7);
  // The values 0 to 48 take 2001 + 48 * 2000 = 98001 places, so 49 fills indices 98001 to 100000.
  // The middle is the very last 49, and a selection one place too high would answer 50.
  EXPECT_EQ(MedianOfVector(sawtooth.data(), n, 1), 49);  // 2001 zeros, then 2000 of each
  // An even count has two middle elements, here 2 and 3, and the answer is their mean.
  std::vector<double> even = {4, 1, 3, 2};
  EXPECT_EQ(MedianOfVector(even.data(), 4, 1), 2.5);
  // Every other element of a strided vector.
  std::vector<double> strided = {9, -1, 1, -1, 5, -1};
  // The count is of elements taken, not of the span: 3 with a step of 2 reads 9, 1 and 5. Ignoring
  // the step would read 9, -1, 1 and answer 1.
  EXPECT_EQ(MedianOfVector(strided.data(), 3, 2), 5);
  // A count of zero answers 0, not NaN, and the null pointer must not be read.
  EXPECT_EQ(MedianOfVector(nullptr, 0, 1), 0);
}

TEST(MedianOfVector, FirstNaNIsTheMedian) {
  // The NaN is neither first nor last, so it has to be found by looking through the vector.
  // Comparisons with NaN are false, so ordering alone would not bring it to the middle reliably.
  std::vector<double> v = {3, 1, kNaN, 2};
  EXPECT_TRUE(std::isnan(MedianOfVector(v.data(), 4, 1)));
  // The one met first, payload and all.
  const double first = std::nan("1"), second = std::nan("2");
  // A number comes ahead of both NaNs, so returning the element at index 0 would not pass.
  std::vector<double> w = {0, first, second};
  const double m = MedianOfVector(w.data(), 3, 1);
  // The doubles are compared as bits because NaN is unequal even to itself, and isnan could not
  // tell the two payloads apart. Copying with memcpy reads the bits without breaking the aliasing
  // rules.
  uint64_t bits, expected;
  std::memcpy(&bits, &m, 8);
  std::memcpy(&expected, &first, 8);
  EXPECT_EQ(bits, expected);
}

}  // namespace
}  // namespace oxe
