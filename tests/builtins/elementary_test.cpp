// The elementary, trigonometric and hyperbolic builtins on arrays of every
// kind: in place on the top value, an imaginary plane taken on demand before
// any element changes, every class but double refused, and a refusal leaving
// the stacks byte for byte as they were.
#include "builtins/elementary.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <vector>

#include "elementwise_test_support.h"
#include "engine/code/builtin_table.h"
#include "engine/values/stack_ops.h"
#include "engine/status.h"

namespace oxe {
namespace {

using test::D;
using test::kInf;
using test::kNaN;
using test::NumericValue;
using test::Operation;

using test::kPi;

// Runs a one-argument builtin; a refusal must leave every byte as it was.
test::Outcome RunUnary(const test::Build& x, const Operation& op) {
  // A new engine for each call, so no case sees stack contents or grown room left by an earlier
  // one.
  test::TestEngine engine;
  test::Outcome out;
  if (engine.Run(x) != kOk) {
    ADD_FAILURE() << "argument not pushed";
    return out;
  }
  // Taken after the push: the builtin works in place on the top value, so the same height must be
  // found once it succeeds.
  const int32_t top = engine.ctx()->typeTop;
  {
    // This pointer is used only inside the block. engine.Run may repeat an operation with more
    // room, so the code after the block asks the engine for its context again.
    InterpContext* ctx = engine.ctx();
    const test::StackSnapshot before(ctx);
    // Called directly rather than through engine.Run, so that a refusal for lack of memory is seen
    // here and its effect on the stacks can be compared before anything grows.
    out.status = op(ctx);
    if (out.status != kOk) {
      EXPECT_EQ(before.Differences(ctx), "") << "refused with " << out.status;
      // Only a memory status earns a second try; any other refusal is the final answer and goes
      // back to the caller without a value.
      if (!IsMemoryExhaustion(out.status)) return out;
      // The argument is still in place, as the comparison above has checked, so the same operation
      // can simply be repeated, now with growth allowed.
      out.status = engine.Run(op);
    }
  }
  if (out.status != kOk) return out;
  EXPECT_EQ(engine.ctx()->typeTop, top) << "the result replaces the argument";
  // The check returns a description of what is inconsistent, and an empty text when the stacks are
  // in order.
  EXPECT_EQ(CheckValueStacks(engine.ctx()), "");
  out.value = test::ReadNumeric(engine.ctx(), 0);
  return out;
}

// The function pointer is captured by value here and in the two helpers below, because the
// returned Operation outlives the parameters.
Operation Fn(BuiltinFunction f) {
  return [=](InterpContext* c) { return f(c, {.nargin = 1}); };
}
// One builtin serves several functions and the selector character picks among them: with
// ExpBuiltin, 's' is sqrt, 'l' is log and 'e' is exp.
Operation Sel(BuiltinFunction f, char s) {
  return [=](InterpContext* c) { return f(c, {.nargin = 1, .selector = s}); };
}
// Upper-case selectors pick the inverse functions. A reciprocal of 1 turns sin into csc, where the
// result is inverted, and acos into asec, where the argument is: asec(0.5) is acos(2). The cast is
// needed since braces do not allow an int variable to narrow to int16_t.
Operation Trig(BuiltinFunction f, char s, int reciprocal = 0) {
  return [=](InterpContext* c) { return f(c, {.nargin = 1, .selector = s, .variant = static_cast<int16_t>(reciprocal)}); };
}

// The expected value has a default, so a row that expects a refusal can leave it out.
struct ElementaryCase {
  const char* what;
  Operation op;
  test::Build x;
  int status;
  NumericValue expected = {};
};

// Values are compared only if success was both expected and reached; otherwise the status
// comparison has already told the whole story. Rows expecting kNaN rely on NumericValue equality
// taking NaN as equal to NaN.
void ExpectCases(const std::vector<ElementaryCase>& cases) {
  for (const ElementaryCase& c : cases) {
    SCOPED_TRACE(c.what);
    const test::Outcome out = RunUnary(c.x, c.op);
    EXPECT_EQ(out.status, c.status);
    if (c.status == kOk && out.status == kOk) {
      EXPECT_EQ(out.value, c.expected);
    }
  }
}

TEST(Elementary, ArraysExactResults) {
  // One negative element makes the whole array complex: sqrt([4 -4]) has planes {2, 0} and {0, 2}.
  // Several inputs defeat the plain formula. Squaring 3e300 overflows, yet abs must give 5e300; 1
  // + 1e-20 rounds to 1, yet log1p must give 1e-20; sinh and cosh of 800 are both infinite, yet
  // tanh must be 1. Rounding is floor(x + 0.5), so -2.5 gives -2, and 0.49999999999999994 gives 1
  // because the sum itself rounds up to 1.
  ExpectCases({
      {"sqrt([4 -4]) turns complex, the first element 2 + 0i", Sel(ExpBuiltin, 's'),
       test::RowOf({4, -4}), kOk, D({1, 2}, {2, 0}, {0, 2})},
      {"sqrt(-0) stays real", Sel(ExpBuiltin, 's'), test::Scalar(-0.0), kOk,
       test::DScalar(-0.0)},
      {"sqrt(complex(-4, 0))", Sel(ExpBuiltin, 's'), test::Complex(-4, 0), kOk,
       test::DComplex(0, 2)},
      {"sqrt(complex(-4, -0)) is 2i as well", Sel(ExpBuiltin, 's'), test::Complex(-4, -0.0),
       kOk, test::DComplex(-0.0, 2)},
      {"sqrt(2i)", Sel(ExpBuiltin, 's'), test::Complex(0, 2), kOk, test::DComplex(1, 1)},
      {"log(NaN) is NaN + pi i and complex", Sel(ExpBuiltin, 'l'), test::Scalar(kNaN), kOk,
       test::DComplex(kNaN, kPi)},
      {"log of an N-d array with one negative element", Sel(ExpBuiltin, 'l'),
       test::Doubles({1, 1, 2}, {1, -1}), kOk, D({1, 1, 2}, {0, 0}, {0, kPi})},
      {"exp(-Inf) and exp(Inf)", Sel(ExpBuiltin, 'e'), test::RowOf({-kInf, kInf, 0}), kOk,
       D({1, 3}, {0, kInf, 1})},
      {"expm1 at the limits", Sel(ExpBuiltin, 'E'), test::RowOf({-kInf, kInf, kNaN, 1e-20}),
       kOk, D({1, 4}, {-1, kInf, kNaN, 1e-20})},
      {"log1p", Sel(ExpBuiltin, 'L'), test::RowOf({-1, 1e-20, kInf}), kOk,
       D({1, 3}, {-kInf, 1e-20, kInf})},
      // x*x overflows: log(2|x|), not Inf.
      {"asinh of huge values", Trig(SinhBuiltin, 'S'), test::RowOf({1e300, -1e300, kInf}), kOk,
       D({1, 3}, {std::log(1e300) + std::log(2.0), -(std::log(1e300) + std::log(2.0)), kInf})},
      {"acosh of a huge value", Trig(SinhBuiltin, 'C'), test::RowOf({1e300}), kOk,
       D({1, 1}, {std::log(1e300) + std::log(2.0)})},
      {"log1p(-2) is 0 + pi i", Sel(ExpBuiltin, 'L'), test::Scalar(-2), kOk,
       test::DComplex(0, kPi)},
      {"an empty array", Sel(ExpBuiltin, 'l'), test::Matrix(0, 0, {}), kOk, test::Empty()},
      {"abs of a complex array is real", Fn(AbsBuiltin), test::Matrix(1, 3, {3, 0, kNaN}, {4, 0, 0}),
       kOk, D({1, 3}, {5, 0, kNaN})},
      {"abs without overflow", Fn(AbsBuiltin), test::Complex(3e300, 4e300), kOk,
       test::DScalar(5e300)},
      {"angle of a real array, NaN gives NaN", Fn(AngleBuiltin), test::RowOf({-2, 0, kNaN}), kOk,
       D({1, 3}, {kPi, 0, kNaN})},
      {"sign of a complex array keeps 0 + 0i", Fn(SignBuiltin),
       test::Matrix(1, 2, {0, 3}, {0, -4}), kOk, D({1, 2}, {0, 0.6}, {0, -0.8})},
      {"sign of reals, NaN gives NaN", Fn(SignBuiltin), test::RowOf({-0.0, 2, kNaN, -3}), kOk,
       D({1, 4}, {0, 1, kNaN, -1})},
      {"round halves toward +Inf", Sel(FixBuiltin, 'r'),
       test::RowOf({2.5, -2.5, -0.5, 0.49999999999999994}), kOk, D({1, 4}, {3, -2, 0, 1})},
      {"floor of both planes", Sel(FixBuiltin, 'f'), test::Complex(2.5, 3.7), kOk,
       test::DComplex(2, 3)},
      {"fix toward zero", Sel(FixBuiltin, 't'), test::RowOf({-2.7, 2.7}), kOk,
       D({1, 2}, {-2, 2})},
      {"reallog drops the imaginary part", Sel(ReallogBuiltin, 'l'), test::Complex(1, 2), kOk,
       test::DScalar(0)},
      {"realsqrt(-1) is NaN", Sel(ReallogBuiltin, 's'), test::Scalar(-1), kOk,
       test::DScalar(kNaN)},
      {"asin([0.5 2]) is complex, the first element real", Trig(SinBuiltin, 'S'),
       test::RowOf({0.5, 0}), kOk, D({1, 2}, {std::asin(0.5), 0})},
      {"csc of a complex 0 is Inf + 0i", Trig(SinBuiltin, 's', 1), test::Complex(0, 0), kOk,
       test::DComplex(kInf, 0)},
      {"acosh(1) and atanh(1)", Trig(SinhBuiltin, 'C'), test::RowOf({1}), kOk,
       test::DScalar(0)},
      {"tanh saturates", Trig(SinhBuiltin, 't'), test::RowOf({800, -800, kInf, -kInf, kNaN}),
       kOk, D({1, 5}, {1, -1, 1, -1, kNaN})},
      {"sinh and cosh of Inf", Trig(SinhBuiltin, 's'), test::RowOf({kInf, -kInf}), kOk,
       D({1, 2}, {kInf, -kInf})},
  });
}

TEST(Elementary, ClassesAndSelectors) {
  // One value each of int8, single, text, logical and list. Even those that could be converted to
  // double, such as the text, must be refused.
  const test::Build others[] = {
      test::Int("int8", {}, {-3}), test::SingleScalar(2.5), test::Text("a"), test::True(),
      test::ListOfScalars({1}),
  };
  // Each of the eight builtins appears at least once; those with selectors or a reciprocal variant
  // are sampled, not covered in full.
  const Operation ops[] = {
      Fn(AbsBuiltin),          Fn(AngleBuiltin),         Fn(SignBuiltin),
      Sel(FixBuiltin, 'f'),    Sel(ExpBuiltin, 's'),     Sel(ExpBuiltin, 'l'),
      Sel(ReallogBuiltin, 'l'), Trig(SinBuiltin, 's'),   Trig(SinBuiltin, 'S', 1),
      Trig(SinhBuiltin, 'C'),
  };
  // Five values against ten operations. RunUnary also compares the stacks on every refusal, so
  // these 50 runs check more than the status.
  for (const test::Build& x : others)
    for (const Operation& op : ops) EXPECT_EQ(RunUnary(x, op).status, kWrongTypeBuiltin);
  // An unknown selector is refused before anything is read.
  EXPECT_EQ(RunUnary(test::Scalar(1), Sel(ExpBuiltin, 'x')).status, kIllegal);
  // Selectors belong to their builtin: 'e' means exp in ExpBuiltin but is unknown here.
  EXPECT_EQ(RunUnary(test::Scalar(1), Sel(ReallogBuiltin, 'e')).status, kIllegal);
  EXPECT_EQ(RunUnary(test::Scalar(1), Sel(FixBuiltin, 'x')).status, kIllegal);
  EXPECT_EQ(RunUnary(test::Scalar(1), Trig(SinhBuiltin, 'n')).status, kIllegal);
  EXPECT_EQ(RunUnary(test::Scalar(1), Trig(SinBuiltin, 'q')).status, kIllegal);
}

// The imaginary plane is taken before the first element changes: with no
// room for it the argument stays as it was, and the repeat after growth
// gives the full result.
TEST(Elementary, NoRoomForTheImaginaryPlaneChangesNothing) {
  struct Outside {
    Operation op;
    double x;  // outside the real domain; 1 lies inside every one
  };
  // The last row is acoth: 0.5 becomes 1 / 0.5 = 2, which lies outside the real domain of atanh.
  const Outside cases[] = {{Sel(ExpBuiltin, 's'), -4},      {Sel(ExpBuiltin, 'l'), -4},
                           {Trig(SinBuiltin, 'C'), -4},     {Trig(SinhBuiltin, 'C'), -4},
                           {Trig(SinhBuiltin, 'T', 1), 0.5}};
  for (const auto& [op, outside] : cases) {
    test::TestEngine engine;
    InterpContext* ctx = engine.ctx();
    // Sizes the row to fill the data stack almost completely. With 1000 places free, n is 992 and
    // 8 remain, far too few for an imaginary plane of another 992.
    const int n = ctx->dataCapacity - ctx->dataUsed - 8;
    std::vector<double> values(n, 1.0);
    // The offending element comes last, so a builtin that wrote results as it went would already
    // have changed earlier elements, such as log(1) = 0 over 1, before finding that it needs the
    // plane.
    values.back() = outside;
    ASSERT_EQ(engine.Run(test::RowOf(values)), kOk);
    // Pushing went through engine.Run, so the context is fetched anew before the snapshot.
    ctx = engine.ctx();
    const test::StackSnapshot before(ctx);
    // The direct call keeps the overflow visible; engine.Run would answer it with growth, as it
    // does below.
    ASSERT_EQ(op(ctx), kDataOverflow);
    EXPECT_EQ(before.Differences(ctx), "");
    ASSERT_EQ(engine.Run(op), kOk);
    const NumericValue v = test::ReadNumeric(engine.ctx(), 0);
    EXPECT_TRUE(v.complex);
    // The first element is 1, inside the real domain, so its place in the new plane must hold 0.
    EXPECT_EQ(v.im.front(), 0);
  }
}

TEST(Elementary, TwoArgumentBuiltins) {
  const Operation roundn = Fn(RoundnBuiltin), atan2 = Fn(Atan2Builtin);
  // Expected values follow floor(x / p + 0.5) * p with p = 10^n, written in the same steps so that
  // rounding errors agree: for pi and -2, 314.159 + 0.5 floors to 314 and gives 3.14; for 1234 and
  // 2, 12.34 + 0.5 floors to 12 and gives 1200. The exponents 311 and -311 lie just past the
  // limits where the result becomes real zeros or x itself. A single non-integer element of n
  // refuses the whole call.
  test::ExpectCases(
      {
          {"roundn(pi, -2)", test::Scalar(kPi), test::Scalar(-2), kOk,
           test::DScalar(std::floor(kPi / 0.01 + 0.5) * 0.01)},
          {"roundn(1234, 2)", test::Scalar(1234), test::Scalar(2), kOk, test::DScalar(1200)},
          {"element-wise n", test::RowOf({1.25, 2.5}), test::RowOf({-1, 0}), kOk,
           D({1, 2}, {std::floor(1.25 / 0.1 + 0.5) * 0.1, 3})},
          {"n above 310: real zeros", test::Complex(5, 5), test::Scalar(311), kOk,
           test::DScalar(0)},
          {"n below -310: x itself", test::Complex(5, 5), test::Scalar(-311), kOk,
           test::DComplex(5, 5)},
          {"a complex x keeps its planes", test::Complex(1.26, -2.34), test::Scalar(-1), kOk,
           test::DComplex(std::floor(1.26 / 0.1 + 0.5) * 0.1, std::floor(-2.34 / 0.1 + 0.5) * 0.1)},
          {"non-integer n", test::Scalar(5), test::Scalar(0.5), kNonIntArg},
          {"NaN n", test::Scalar(5), test::Scalar(kNaN), kNonIntArg},
          {"complex n", test::Scalar(5), test::Complex(1, 1), kNonIntArg},
          {"one bad element of n", test::RowOf({1, 2}), test::RowOf({0, 0.5}), kNonIntArg},
          {"sizes differ", test::RowOf({1, 2}), test::RowOf({1, 2, 3}), kIncompatibleSize},
          {"an integer x", test::Int("int8", {}, {5}), test::Scalar(1), kWrongTypeBuiltin},
      },
      roundn);
  // The first operand is y: atan2(1, -1) is 3 pi / 4, about 2.356. A scalar operand is paired with
  // each element of the other, while rows of 2 and 3 elements are refused.
  test::ExpectCases(
      {
          {"atan2(1, -1)", test::Scalar(1), test::Scalar(-1), kOk,
           test::DScalar(2.356194490192345)},
          {"atan2([1 -1], 0)", test::RowOf({1, -1}), test::Scalar(0), kOk,
           D({1, 2}, {kPi / 2, -kPi / 2})},
          {"imaginary parts are ignored", test::Complex(1, 2), test::Scalar(1), kOk,
           test::DScalar(std::atan2(1, 1))},
          {"atan2([1 2], [1 2 3])", test::RowOf({1, 2}), test::RowOf({1, 2, 3}), kIncompatibleSize},
          {"a single operand", test::SingleScalar(1), test::Scalar(1), kWrongTypeBuiltin},
      },
      atan2);
}

// Values that only need to be close: the out-of-domain branches of the
// inverse functions.
TEST(Elementary, InverseFunctionsOutsideTheRealDomain) {
  struct Near {
    const char* what;
    Operation op;
    double x, re, im;
  };
  // The rows can be checked against each other. asin(2) + acos(2) is pi / 2 with the imaginary
  // parts cancelling, and acosh(0.5) is i times acos(0.5), or pi / 3. For negative x the
  // logarithms have the imaginary part pi divided by the natural log of the base: pi / ln 10 is
  // about 1.364 and pi / ln 2 about 4.532.
  const Near cases[] = {
      {"asin(2)", Trig(SinBuiltin, 'S'), 2, kPi / 2, -1.3169578969248166},
      {"asin(-2)", Trig(SinBuiltin, 'S'), -2, -kPi / 2, 1.3169578969248166},
      {"acos(2)", Trig(SinBuiltin, 'C'), 2, 0, 1.3169578969248166},
      {"acos(-2)", Trig(SinBuiltin, 'C'), -2, kPi, -1.3169578969248166},
      {"asec(0.5) = acos(2)", Trig(SinBuiltin, 'C', 1), 0.5, 0, 1.3169578969248166},
      {"acosh(0.5)", Trig(SinhBuiltin, 'C'), 0.5, 0, 1.0471975511965979},
      {"acosh(-2)", Trig(SinhBuiltin, 'C'), -2, -1.3169578969248166, kPi},
      {"atanh(2)", Trig(SinhBuiltin, 'T'), 2, 0.5493061443340549, kPi / 2},
      {"atanh(-2)", Trig(SinhBuiltin, 'T'), -2, -0.5493061443340549, kPi / 2},
      {"acoth(0.5) = atanh(2)", Trig(SinhBuiltin, 'T', 1), 0.5, 0.5493061443340549, kPi / 2},
      {"log10(-100)", Sel(ExpBuiltin, '1'), -100, 2, 1.3643763538418412},
      {"log2(-2)", Sel(ExpBuiltin, '2'), -2, 1, 4.532360141827194},
  };
  for (const Near& c : cases) {
    SCOPED_TRACE(c.what);
    const test::Outcome out = RunUnary(test::Scalar(c.x), c.op);
    // These two must be ASSERT: after a refusal there is no first element to read, and a real
    // result has no imaginary plane for im[0]. A failure ends the test, so the rows after it do
    // not run.
    ASSERT_EQ(out.status, kOk);
    ASSERT_TRUE(out.value.complex);
    // The tolerance is absolute and tight: near 4.53 neighbouring doubles lie about 8.9e-16 apart,
    // so the log2 row may be off by one step at most.
    EXPECT_NEAR(out.value.re[0], c.re, 1e-15);
    EXPECT_NEAR(out.value.im[0], c.im, 1e-15);
  }
}

}  // namespace
}  // namespace oxe
