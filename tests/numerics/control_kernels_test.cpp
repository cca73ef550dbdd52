// The control-design builtins held to the contract of every builtin (with
// any room the results are the same, and a refusal leaves the stacks as they
// were), and the frequency kernels that have no OXE surface of their own.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

#include "engine/status.h"
#include "numerics/control/control.h"
#include "numerics/control/frequency_eval.h"
#include "support/builtin_harness.h"
#include "support/value_builders.h"

namespace oxe {
namespace {

using test::Build;
using test::Matrix;
using test::RunBuiltin;
using test::Scalar;
using test::Text;

// Each call names the output count twice, in CallRecord after the argument count and again as the
// last argument of RunBuiltin, so a changed case has to keep these in step with its argument list.
TEST(ControlBuiltinContract, ResultsAreTheSameWithAnyRoom) {
  // The model is (s + 2)/(s^2 + 3 s + 2), strictly proper, so no method refuses it for its degree.
  // A below has the same characteristic polynomial: s (s + 3) + 2.
  const Build num = Matrix(1, 2, {1, 2});
  const Build den = Matrix(1, 3, {1, 3, 2});
  const Build A = Matrix(2, 2, {0, 1, -2, -3});
  const Build B = Matrix(2, 1, {0, 1});
  const Build C = Matrix(1, 2, {1, 0});
  const Build D = Scalar(0.5);
  for (const char* method : {"z", "f", "t", "m"}) {
    EXPECT_EQ(
        RunBuiltin({num, den, Scalar(0.1), Text(method)}, test::CallRecord(C2dmBuiltin, 4, 2), 2),
        kOk)
        << method;
    EXPECT_EQ(
        RunBuiltin({num, den, Scalar(0.1), Text(method)}, test::CallRecord(C2dmBuiltin, 4, 1), 1),
        kOk)
        << method;
  }
  // The state-space form leaves out "m", which C2dmBuiltin refuses with kNotSupported for that
  // form, as the refusals below check.
  for (const char* method : {"z", "f", "t"})
    EXPECT_EQ(
        RunBuiltin({A, B, C, D, Scalar(0.1), Text(method)}, test::CallRecord(C2dmBuiltin, 6, 4), 4),
        kOk)
        << method;
  EXPECT_EQ(RunBuiltin({num, den, Scalar(0.1)}, test::CallRecord(D2cmBuiltin, 3, 2), 2), kOk);
  EXPECT_EQ(RunBuiltin({A, B, C, D, Scalar(0.1)}, test::CallRecord(D2cmBuiltin, 5, 3), 3), kOk);
  EXPECT_EQ(RunBuiltin({A, B, C, D}, test::CallRecord(Ss2tfBuiltin, 4, 2), 2), kOk);
  EXPECT_EQ(RunBuiltin({A, B, C, D, Scalar(1)}, test::CallRecord(Ss2tfBuiltin, 5, 1), 1), kOk);
  // Two numerator rows give a model with two outputs, and the leading denominator coefficient 2
  // makes the conversion normalise: the feedthrough of the first row is 1/2.
  EXPECT_EQ(RunBuiltin({Matrix(2, 3, {1, 2, 3, 0, 1, 1}), Matrix(1, 3, {2, 3, 4})},
                       test::CallRecord(Tf2ssBuiltin, 2, 4), 4),
            kOk);
  // The second list of Matrix holds imaginary parts, so the zeros are the pair 1 + j and 1 - j.
  // With three poles the sections cannot all be of second order.
  EXPECT_EQ(RunBuiltin({Matrix(1, 2, {1, 1}, {1, -1}), Matrix(1, 3, {-1, -2, -3}), Scalar(2)},
                       test::CallRecord(Zp2ssBuiltin, 3, 4), 4), kOk);
  EXPECT_EQ(
      RunBuiltin({Scalar(4), Matrix(1, 4, {1, 3, 3, 1})}, test::CallRecord(MarginBuiltin, 2, 4), 4),
      kOk);
  // The loop 10/(s + 1)^3 closes to s^3 + 3 s^2 + 3 s + 11, which is unstable because 3 * 3 < 11.
  // That is an ordinary outcome with empty results, so the status is still kOk.
  EXPECT_EQ(RunBuiltin({Scalar(10), Matrix(1, 4, {1, 3, 3, 1})},
                       test::CallRecord(MarginBuiltin, 2, 3), 3),
            kOk);
  EXPECT_EQ(RunBuiltin({Scalar(0.5), Matrix(1, 2, {1, -0.5}), Scalar(2)},
                       test::CallRecord(DmarginBuiltin, 3, 4), 4),
            kOk);
  EXPECT_EQ(RunBuiltin({Text("Offset"), Scalar(2)}, test::CallRecord(ResponsesetBuiltin, 2, 1), 1),
            kOk);
}

// Each case fails for one reason of its own, so the expected status tells which check refused it.
// With den = s + 1, for example, the numerator {1, 2, 3} has degree two over degree one and is
// improper.
TEST(ControlBuiltinContract, RefusalsLeaveTheArguments) {
  const Build den = Matrix(1, 2, {1, 1});
  struct Case {
    std::vector<Build> args;
    test::RecordFn fn;
    int nargout;
    int status;
  };
  const Case cases[] = {
      {{Scalar(1), den, Scalar(0.1), Text("q")}, C2dmBuiltin, 1, kUnknownOption},
      {{Matrix(1, 3, {1, 2, 3}), den, Scalar(0.1)}, C2dmBuiltin, 1, kIncompatibleSize},
      {{Scalar(1), den, Scalar(0.1)}, C2dmBuiltin, 3, kTooManyArgout},
      {{Scalar(1), Scalar(1), Scalar(1), Scalar(0), Scalar(0.1), Text("m")}, C2dmBuiltin, 1, kNotSupported},
      {{Matrix(1, 3, {1, 2, 3}), den}, Tf2ssBuiltin, 1, kIncompatibleSize},
      {{test::Complex(0, 1), Matrix(1, 2, {-1, -2}), Scalar(1)}, Zp2ssBuiltin, 1, kBadArg},
      {{Scalar(1), den, Scalar(1)}, MarginBuiltin, 1, kIllegal},
      {{Scalar(1), Matrix(2, 1, {1, 1})}, MarginBuiltin, 1, 24},
  };
  // The argument count comes from the vector itself, so a new case cannot disagree with its call
  // record.
  for (const Case& c : cases)
    EXPECT_EQ(RunBuiltin(c.args, test::CallRecord(c.fn, static_cast<int>(c.args.size()), c.nargout),
                         c.nargout),
              c.status);
}

// Polynomials are passed with the highest power first and with their degree, not their length: {1,
// 0} with degree 1 is s. The point follows as a real and an imaginary part.
TEST(FrequencyKernels, RationalAtAPoint) {
  const double one[] = {1}, s[] = {1, 0}, sPlusOne[] = {1, 1};
  double re = 0, im = 0;
  // A zero denominator with a real numerator: an infinity of its sign.
  EvalRationalAtComplex(one, 0, s, 1, 0, 0, &re, &im);
  EXPECT_EQ(re, std::numeric_limits<double>::infinity());
  EXPECT_EQ(im, 0.0);
  EvalRationalAtComplex(s, 1, s, 1, 0, 0, &re, &im);
  // s/s at 0 is 0/0, which has no sign to give an infinity, so it must come out as NaN.
  EXPECT_TRUE(std::isnan(re));
  // 1/(j + 1) = (1 - j)/2, through either branch of the division.
  EvalRationalAtComplex(one, 0, sPlusOne, 1, 0, 1, &re, &im);
  EXPECT_DOUBLE_EQ(re, 0.5);
  EXPECT_DOUBLE_EQ(im, -0.5);
  // At 3j the denominator is 1 + 3j, whose imaginary part is the larger, while at j the two parts
  // tie. The value is (1 - 3j)/10.
  EvalRationalAtComplex(one, 0, sPlusOne, 1, 0, 3, &re, &im);
  EXPECT_DOUBLE_EQ(re, 0.1);
  EXPECT_DOUBLE_EQ(im, -0.3);
}

TEST(FrequencyKernels, DefaultRanges) {
  double work[32];
  // Neither bound can legitimately be -1, so a first call that leaves one unwritten fails.
  double lo = -1, hi = -1;
  const double sPlusOne[] = {1, 1}, sSquared[] = {1, 0, 0}, constant[] = {3};
  // The root at -1 has magnitude 1, and the range reaches a decade to each side: 0.1 to 10.
  DefaultFrequencyRangeTf(sPlusOne, 1, true, work, &lo, &hi);
  EXPECT_DOUBLE_EQ(lo, 0.1);
  EXPECT_DOUBLE_EQ(hi, 10);
  // Both roots are 0 and offer no magnitude to scale by, so the upper end falls back to 10. A
  // constant, which has no roots, gets the same upper end below.
  DefaultFrequencyRangeTf(sSquared, 2, false, work, &lo, &hi);
  EXPECT_EQ(lo, 0);
  EXPECT_EQ(hi, 10);
  DefaultFrequencyRangeTf(constant, 0, true, work, &lo, &hi);
  EXPECT_EQ(lo, 1);
  EXPECT_EQ(hi, 10);
  // Poles at 1 and 1e3: six decades, cut to four on a logarithmic axis; from
  // 0 on a linear one.
  const double wide[] = {1, 1001, 1000};
  DefaultFrequencyRangeTf(wide, 2, true, work, &lo, &hi);
  // The upper end is a decade above the largest root, 10 * 1000. Four decades below it is 1e4/1e4
  // = 1, which replaces the 0.1 that the smaller root would give.
  EXPECT_DOUBLE_EQ(hi, 1e4);
  EXPECT_DOUBLE_EQ(lo, 1);
  DefaultFrequencyRangeTf(wide, 2, false, work, &lo, &hi);
  EXPECT_EQ(lo, 0);
  const double A[] = {0, 1, -4, 0};  // poles +-2j
  DefaultFrequencyRangeSs(A, 2, true, work, &lo, &hi);
  EXPECT_DOUBLE_EQ(lo, 0.2);
  EXPECT_DOUBLE_EQ(hi, 20);
}

// Stable means that the roots lie strictly inside the unit circle, so {1, -1}, with its root
// exactly on it, is not. A polynomial of zeros alone has no root to violate this and counts as
// stable.
TEST(FrequencyKernels, SchurCohn) {
  struct Case {
    std::vector<double> p;
    bool stable;
  };
  const Case cases[] = {
      {{1, -1.5, 0.7}, true},
      {{1, -1}, false},
      {{-2, 1}, true},       // a negative leading coefficient
      {{0, 0, 1, 0.5}, true},  // leading zeros skipped
      {{0, 0}, true},
      {{1, 0, -1.01}, false},
      {{1, 0.5, 0.5, 0.5}, true},
      {{1, 2.5, 1}, false},  // roots -0.5 and -2
  };
  for (const Case& c : cases) {
    // The kernel gets a copy, so the const table stays intact whatever it does with the array. The
    // second argument is the degree, one less than the number of coefficients.
    std::vector<double> p = c.p;
    EXPECT_EQ(IsSchurStable(p.data(), static_cast<int32_t>(p.size()) - 1), c.stable);
  }
}

TEST(FrequencyKernels, StateSpaceAtAPoint) {
  // 1/(s^2 + 3 s + 2) and s/(...) from one input at s = j.
  const double A[] = {0, 1, -2, -3}, B[] = {0, 1}, C[] = {1, 0, 0, 1};
  double re[2], im[2], work[64];
  // C is the identity, so the outputs are the two states, and the null pointer stands for a zero
  // feedthrough. At s = j the denominator is -1 + 3j + 2 = 1 + 3j.
  EvalStateSpaceAtComplex(A, B, C, nullptr, 2, 2, 0, 1, re, im, work);
  // 1/(1 + 3j) = (1 - 3j)/10; j/(1 + 3j) = (3 + j)/10.
  EXPECT_NEAR(re[0], 0.1, 1e-15);
  EXPECT_NEAR(im[0], -0.3, 1e-15);
  EXPECT_NEAR(re[1], 0.3, 1e-15);
  EXPECT_NEAR(im[1], 0.1, 1e-15);
  double values[1];
  std::vector<double> svWork(static_cast<size_t>(SingularValuesWorkSize(2, 1, 2)));
  SingularValuesAtComplex(A, B, C, nullptr, 2, 1, 2, 0, 1, values, svWork.data());
  // With one input the response is a single column, whose only singular value is its Euclidean
  // norm. Both entries have squared magnitude 0.1, hence the root of 0.2.
  EXPECT_NEAR(values[0], std::sqrt(0.2), 1e-15);
}

}  // namespace
}  // namespace oxe
