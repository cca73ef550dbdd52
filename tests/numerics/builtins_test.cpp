// The numerical builtins held to the contract of every builtin (results
// replace the arguments; with too little room they refuse and leave the
// stacks as they were), and the failures that leave their traces on purpose.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "engine/arguments/args.h"
#include "engine/context.h"
#include "engine/values/stack_ops.h"
#include "engine/values/values.h"
#include "engine/status.h"
#include "numerics/builtin_support.h"
#include "numerics/numerics.h"
#include "support/builtin_harness.h"
#include "support/test_host.h"
#include "support/value_builders.h"

namespace oxe {
namespace {

using test::Build;
using test::Complex;
using test::Doubles;
using test::Integers;
using test::Matrix;
using test::RunBuiltin;
using test::Scalar;
using test::Text;

// Repeatable test data of mixed sign. Counting from i + 1 avoids a leading sin(0) = 0, and another
// scale gives an imaginary part that differs from the real one: the first elements are 0.841 for
// scale 1 and 0.909 for scale 2.
std::vector<double> Ramp(int n, double scale = 1.0) {
  std::vector<double> v(static_cast<size_t>(n));
  for (int i = 0; i < n; ++i) v[static_cast<size_t>(i)] = std::sin(scale * (i + 1));
  return v;
}

// The assertions here look at the status alone; comparing results under different amounts of room
// is left to RunBuiltin. In a CallRecord the builtin is followed by its argument count, which must
// match the list of values, then the result count and a selector. RunBuiltin takes the result
// count again when it is more than one.
TEST(NumericsBuiltins, ResultsAreTheSameWithAnyRoom) {
  const Build square = Matrix(3, 3, {2, 1, 0, 1, 3, 1, 0, 1, 4});
  const Build complexSquare = Matrix(2, 2, {1, 2, 3, 0}, {0, 0, 0, 4});
  EXPECT_EQ(RunBuiltin({square}, test::CallRecord(PolyBuiltin, 1)), kOk);
  EXPECT_EQ(RunBuiltin({complexSquare}, test::CallRecord(PolyBuiltin, 1)), kOk);
  // A conjugate pair, 1 + 2i and 1 - 2i, multiplies out to x^2 - 2x + 5: complex input with real
  // coefficients.
  EXPECT_EQ(RunBuiltin({Matrix(1, 2, {1, 1}, {2, -2})}, test::CallRecord(PolyBuiltin, 1)), kOk);
  EXPECT_EQ(RunBuiltin({Matrix(3, 2, {1, 1, -3, 0, 2, 1})}, test::CallRecord(RootsBuiltin, 1)),
            kOk);
  EXPECT_EQ(RunBuiltin({Matrix(1, 3, {1, 2, 3}, {0, 1, 0})}, test::CallRecord(RootsBuiltin, 1)),
            kOk);
  // The same two arguments run twice, asking for two results and then for one, so that both forms
  // of the call are covered.
  EXPECT_EQ(RunBuiltin({Matrix(1, 3, {1, 0, -1}), Matrix(1, 2, {1, 2})},
                       test::CallRecord(PolyderBuiltin, 2, 2), 2),
            kOk);
  EXPECT_EQ(RunBuiltin({Matrix(1, 3, {1, 0, -1}), Matrix(1, 2, {1, 2})},
                       test::CallRecord(PolyderBuiltin, 2, 1)),
            kOk);
  // A real polynomial with a complex constant: the result needs an imaginary part that the first
  // argument lacks.
  EXPECT_EQ(
      RunBuiltin({Matrix(1, 3, {3, 2, 1}), Complex(0, 2)}, test::CallRecord(PolyintBuiltin, 2)),
      kOk);
  EXPECT_EQ(RunBuiltin({Matrix(1, 2, {1, 0}, {1, 0}), Matrix(1, 3, {1, 2, 3})},
                       test::CallRecord(PolyvalBuiltin, 2)),
            kOk);
  // Transforms: padding, a prime length, paired real columns, two dimensions.
  EXPECT_EQ(RunBuiltin({Matrix(1, 5, Ramp(5)), Scalar(8)}, test::CallRecord(FftBuiltin, 2, 1, 'f')),
            kOk);
  EXPECT_EQ(RunBuiltin({Matrix(1, 7, Ramp(7))}, test::CallRecord(FftBuiltin, 1, 1, 'i')), kOk);
  EXPECT_EQ(RunBuiltin({Matrix(6, 4, Ramp(24))}, test::CallRecord(FftBuiltin, 1, 1, 'f')), kOk);
  // Power-of-two lengths read the argument itself.
  EXPECT_EQ(RunBuiltin({Matrix(8, 2, Ramp(16))}, test::CallRecord(FftBuiltin, 1, 1, 'f')), kOk);
  // The empty second argument holds the place of the length, so that the third can choose
  // dimension 2, where the length is eight.
  EXPECT_EQ(RunBuiltin({Matrix(2, 8, Ramp(16), Ramp(16, 3)), Matrix(0, 0, {}), Scalar(2)},
                       test::CallRecord(FftBuiltin, 3, 1, 'i')),
            kOk);
  // The 2-by-3-by-2 array grows to 3-by-3-by-2, so padding happens in the first dimension alone.
  EXPECT_EQ(RunBuiltin({Doubles({2, 3, 2}, Ramp(12)), Matrix(1, 3, {3, 3, 2})},
                       test::CallRecord(FftMultiBuiltin, 2, 1, 'f')),
            kOk);
  // One dimension is cut and the other padded in the same call: 3-by-3 becomes 2-by-4.
  EXPECT_EQ(RunBuiltin({Matrix(3, 3, Ramp(9), Ramp(9, 2)), Scalar(2), Scalar(4)},
                       test::CallRecord(FftMultiBuiltin, 3, 1, '2')),
            kOk);
  // Element-wise builtins that push their results.
  EXPECT_EQ(RunBuiltin({Text("gamma"), Matrix(1, 4, {0.5, 1, 2, 3}), Scalar(2), Scalar(1.5)},
                       test::CallRecord(DistributionBuiltin, 4, 1, 'c')), kOk);
  EXPECT_EQ(RunBuiltin({Text("norm"), Integers(1, false, {1, 3}, {-1, 0, 1})},
                       test::CallRecord(DistributionBuiltin, 2, 1, 'p')),
            kOk);
  // 1e300 overflows if squared, the first element is complex, and the scalar 4 is paired with each
  // of the three elements.
  EXPECT_EQ(RunBuiltin({Matrix(1, 3, {3, 1e300, 0}, {1, 0, 0}), Scalar(4)},
                       test::CallRecord(HypotBuiltin, 2)),
            kOk);
  EXPECT_EQ(RunBuiltin({Matrix(1, 2, {1, 0}), Matrix(1, 2, {0, 2}), Scalar(1)},
                       test::CallRecord(CoordinateTransformBuiltin, 3, 3, 's'), 3),
            kOk);
  EXPECT_EQ(RunBuiltin({Matrix(1, 3, {0.5, 1, 2}), Scalar(0.5)},
                       test::CallRecord(JacobiEllipticBuiltin, 2, 3, 'j'), 3),
            kOk);
  // Both ends of the parameter range are included: at 0 both integrals are pi/2, while at 1 the
  // first is infinite and the second is 1.
  EXPECT_EQ(RunBuiltin({Matrix(1, 3, {0, 0.5, 1})}, test::CallRecord(EllipkeBuiltin, 1, 2), 2),
            kOk);
  EXPECT_EQ(RunBuiltin({Matrix(1, 2, {0.3, 10}), Scalar(2)},
                       test::CallRecord(EllipticIntegralBuiltin, 2, 1, 'e')),
            kOk);
  // 360 = 2 * 2 * 2 * 3 * 3 * 5, so one scalar argument turns into a result of six elements.
  EXPECT_EQ(RunBuiltin({Scalar(360)}, test::CallRecord(FactorBuiltin, 1)), kOk);
  // 65535 is the largest two-byte unsigned value and is composite, 3 * 5 * 17 * 257; 9 is the
  // square of a prime.
  EXPECT_EQ(RunBuiltin({Integers(2, true, {1, 4}, {2, 9, 97, 65535})},
                       test::CallRecord(IsprimeBuiltin, 1)),
            kOk);
  // The bound 300 does not fit the one-byte type of the first argument.
  EXPECT_EQ(RunBuiltin({Integers(1, false, {1, 3}, {-1, 2, 2}), Scalar(300)},
                       test::CallRecord(InthistBuiltin, 2)),
            kOk);
  // The query 5 lies beyond the last node, 4, so this case also reaches the fill value -1. The
  // values have two complex columns.
  EXPECT_EQ(RunBuiltin({Matrix(1, 3, {1, 2, 4}), Matrix(3, 2, {1, 10, 2, 20, 3, 30}, {0, 1, 0, 1, 0, 1}),
                        Matrix(1, 3, {1.5, 3, 5}), Text("pchip"), Scalar(-1)},
                       test::CallRecord(Interp1Builtin, 5)),
            kOk);
  EXPECT_EQ(RunBuiltin({Integers(1, false, {1, 3}, {1, 2, 3}), Matrix(1, 3, {1, 4, 9}), Matrix(1, 2, {1.5, 2.5}),
                        Text("cubic")},
                       test::CallRecord(Interp1Builtin, 4)),
            kOk);
  // The first grid vector runs downwards, and the third query point, (2, 0), lies outside the
  // second grid's range of 1 to 3.
  EXPECT_EQ(RunBuiltin({Matrix(1, 2, {2, 1}), Matrix(1, 3, {1, 2, 3}), Matrix(2, 3, {1, 2, 3, 4, 5, 6}),
                        Matrix(1, 3, {1.5, 1, 2}), Matrix(1, 3, {2.5, 3, 0})},
                       test::CallRecord(InterpnBuiltin, 5)),
            kOk);
  // In place.
  EXPECT_EQ(RunBuiltin({Matrix(1, 3, {0, 4, 8}), Matrix(0, 0, {}), Scalar(2)},
                       test::CallRecord(UnwrapBuiltin, 3)),
            kOk);
  // The scalar 2 serves all three elements: 10, 15 and 21.
  EXPECT_EQ(RunBuiltin({Matrix(1, 3, {5, 6, 7}), Scalar(2)}, test::CallRecord(NchoosekBuiltin, 2)),
            kOk);
  EXPECT_EQ(
      RunBuiltin({Matrix(1, 2, {1, 2}, {1, 1})}, test::CallRecord(ErrorFunctionBuiltin, 1, 1, 1)),
      kOk);
}

TEST(NumericsBuiltins, RefusalsLeaveTheArgumentsAsTheyWere) {
  // The harness checks that every refusal leaves both stacks untouched.
  EXPECT_EQ(RunBuiltin({Matrix(2, 3, {1, 1, 1, 1, 1, 1})}, test::CallRecord(PolyBuiltin, 1)),
            kNonVector);
  EXPECT_EQ(RunBuiltin({Matrix(1, 2, {1, 2}), Scalar(3)}, test::CallRecord(RootsBuiltin, 2)),
            kBadArg);
  EXPECT_EQ(RunBuiltin({Text("unif"), Scalar(0.5), Scalar(2), Scalar(1)},
                       test::CallRecord(DistributionBuiltin, 4, 1, 'c')),
            kNoConvergence);
  EXPECT_EQ(RunBuiltin({Text("exp"), Scalar(0.5), Scalar(1)},
                       test::CallRecord(DistributionBuiltin, 3, 1, 'i')),
            kNotSupported);
  // The first pair, 5 over 2, is valid and the second, 6 over 7, is not. The valid one must leave
  // no trace in the arguments.
  EXPECT_EQ(RunBuiltin({Matrix(1, 2, {5, 6}), Matrix(1, 2, {2, 7})},
                       test::CallRecord(NchoosekBuiltin, 2)),
            kBadArg);
  EXPECT_EQ(
      RunBuiltin({Matrix(1, 2, {4, 6}), Scalar(1.5)}, test::CallRecord(GcdLcmBuiltin, 2, 1, 'd')),
      kBadArg);
  EXPECT_EQ(RunBuiltin({Matrix(1, 2, {0.5, 1}), Scalar(-0.5)},
                       test::CallRecord(JacobiEllipticBuiltin, 2, 3, 'j'), 3),
            kNoConvergence);
  // Dimensions count from 1, so 0 is refused.
  EXPECT_EQ(RunBuiltin({Matrix(1, 2, {1, 2}), Scalar(1), Scalar(0)},
                       test::CallRecord(FftBuiltin, 3, 1, 'f')),
            kBadDim);
  EXPECT_EQ(RunBuiltin({Scalar(-1)}, test::CallRecord(IsprimeBuiltin, 1)), kOutOfRangeArg);
  // The method name decides this case: "pchip" and "cubic" are accepted above, "spline" is not.
  EXPECT_EQ(RunBuiltin({Matrix(1, 3, {1, 2, 3}), Matrix(1, 3, {1, 2, 3}), Scalar(2), Text("spline")},
                       test::CallRecord(Interp1Builtin, 4)),
            kUnknownOption);
  // Two grid vectors call for two query arrays, so five arguments are needed and four are too few.
  EXPECT_EQ(RunBuiltin({Matrix(1, 2, {1, 2}), Matrix(1, 2, {1, 2}), Matrix(2, 2, {1, 2, 3, 4}), Scalar(1)},
                       test::CallRecord(InterpnBuiltin, 4)),
            kTooFewArgin);
}

// An in-place kernel that gives up ends the builtin with 9; the elements
// before the failing one already hold their results.
TEST(NumericsBuiltins, NonConvergenceInPlaceKeepsTheElementsDone) {
  // Calls the builtin directly on an engine of its own, because RunBuiltin holds a refusal to
  // leaving the stacks untouched and this failure changes an argument. Both arguments hold the
  // same numbers, so the elements computed are P(1, 1), P(1000, 1000) and P(2, 2).
  test::TestEngine engine;
  ASSERT_EQ(engine.Run(Matrix(1, 3, {1, 1000, 2})), kOk);
  ASSERT_EQ(engine.Run(Matrix(1, 3, {1, 1000, 2})), kOk);
  EXPECT_EQ(GammaincBuiltin(engine.ctx(), 2, 1, 0), kNoConvergence);
  double* x = nullptr;
  ASSERT_EQ(GetRealMatrixArg(engine.ctx(), 1, nullptr, nullptr, &x, nullptr), kOk);
  // P(1, x) = 1 - exp(-x), which is about 0.632 here and cannot be mistaken for the input 1.
  EXPECT_NEAR(x[0], 1 - std::exp(-1.0), 1e-15);  // P(1, 1) written
  EXPECT_EQ(x[1], 1000);                         // the failing element kept
  EXPECT_EQ(x[2], 2);
}

// Odd factors are combined with the user break polled: a prime length
// stops with 501 and leaves the argument; a power of two is never polled.
TEST(NumericsBuiltins, UserBreakDuringTransforms) {
  test::TestEngine engine;
  // The break stays set for the whole test, so the power-of-two run below meets the same pending
  // break as the prime one.
  engine.setBreak(true);
  // Taken before the push, so that top + kEntryWords later means exactly one entry on the type
  // stack.
  const int32_t top = engine.ctx()->typeTop;
  // 1031 is prime, so the length cannot be split into smaller factors.
  ASSERT_EQ(engine.Run(Matrix(1, 1031, std::vector<double>(1031, 1.0))), kOk);
  EXPECT_EQ(engine.Run(test::CallRecord(FftBuiltin, 1, 1, 'f')), kHalted);
  EXPECT_EQ(engine.ctx()->typeTop, top + kEntryWords);  // the argument alone
  // The halted call left its argument behind; it is removed so that the next call finds just its
  // own.
  DeleteValues(engine.ctx(), 0, 1);
  ASSERT_EQ(engine.Run(Matrix(1, 1024, std::vector<double>(1024, 1.0))), kOk);
  EXPECT_EQ(engine.Run(test::CallRecord(FftBuiltin, 1, 1, 'f')), kOk);
}

}  // namespace
}  // namespace oxe
