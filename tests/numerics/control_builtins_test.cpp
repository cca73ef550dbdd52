// The control-design builtins of the framework's table written as OXE text:
// model conversions, stability margins and the response options, run
// through the framework test host with exact output.
#include <gtest/gtest.h>

#include <string>

#include "engine/status.h"
#include "support/framework_host.h"

namespace oxe {
namespace {

struct ControlCase {
  const char* text;
  const char* out;
  int status = kOk;
};

template <size_t N>
void RunControlCases(const ControlCase (&cases)[N]) {
  for (const ControlCase& c : cases) {
    test::TestFramework fw;
    EXPECT_EQ(fw.Eval(c.text), c.status) << c.text << "\n" << fw.err();
    EXPECT_EQ(fw.out(), c.out) << c.text;
    if (c.status == kOk) {
      EXPECT_EQ(fw.err(), "") << c.text;
    }
  }
}

TEST(ControlBuiltins, Discretisation) {
  const ControlCase cases[] = {
      // 1/(s + 1) with T = 0.1: numd = 1 - e^-0.1, dend = [1 -e^-0.1] for the
      // zero-order hold, and the matched form agrees in this first-order case.
      {"format long; [n, d] = c2dm(1, [1 1], 0.1)",
       "n =\n    0.095162581964040\nd =\n    1.000000000000000   -0.904837418035959\n"},
      {"format long; [n, d] = c2dm(1, [1 1], 0.1, 'm')",
       "n =\n    0.095162581964040\nd =\n    1.000000000000000   -0.904837418035960\n"},
      {"format long; [n, d] = c2dm(1, [1 1], 0.1, 't')",
       "n =\n    0.047619047619048    0.047619047619048\nd =\n    1.000000000000000   -0.904761904761905\n"},
      // First-order hold: ((T - 1 + e^-T) z + (1 - e^-T - T e^-T)) / T.
      {"format long; [n, d] = c2dm(1, [1 1], 0.1, 'f')",
       "n =\n    0.048374180359596    0.046788401604445\nd =\n    1.000000000000000   -0.904837418035959\n"},
      // One output is the denominator.
      {"d = c2dm(1, [1 1], 0.1)", "d =\n         1   -0.9048\n"},
      {"d = c2dm(1, [1 1], 0.1, '')", "d =\n         1   -0.9048\n"},
      // A biproper model keeps dd + 1 numerator coefficients: 1 + 1/(s + 1).
      {"[n, d] = c2dm([1 2], [1 1], 0.1)", "n =\n         1   -0.8097\nd =\n         1   -0.9048\n"},
      // (s + 1)/((s + 1)(s + 2)) is 1/(s + 2) with a zero at e^-0.1.
      {"[n, d] = c2dm([1 1], [1 3 2], 0.1, 'z')",
       "n =\n 9.0635e-2 -8.201e-2\nd =\n         1   -1.7236    0.7408\n"},
      // Matched: one zero at -1 for a relative degree of two.
      {"[n, d] = c2dm(1, [1 3 2], 0.1, 'm')",
       "n =\n 4.3125e-3 4.3125e-3\nd =\n         1   -1.7236    0.7408\n"},
      // State space: zero-order and first-order hold.
      {"[a, b, c, d] = c2dm([0 1; -2 -3], [0; 1], [1 0], 0, 0.1)",
       "a =\n    0.9909 8.6107e-2\n   -0.1722    0.7326\nb =\n  4.528e-3\n 8.6107e-2\nc =\n         1         0\nd =\n         0\n"},
      {"[a, b] = c2dm([0 1; -2 -3], [0; 1], [1 0], 0, 0.1, 'f')",
       "a =\n    0.9909 8.6107e-2\n   -0.1722    0.7326\nb =\n 8.4128e-3\n 7.3734e-2\n"},
      {"a = c2dm(-1, 1, 1, 0, 0.1)", "a =\n    0.9048\n"},
      // The bilinear maps of c2dm and d2cm undo each other.
      {"[nd, dd] = c2dm(1, [1 1], 0.1, 't'); [n, d] = d2cm(nd, dd, 0.1)",
       "n =\n         0         1\nd =\n         1         1\n"},
      {"[nd, dd] = c2dm([1 2; 0 3], [1 3 2; 1 1 1], 0.5, 't'); [n, d] = d2cm(nd, dd, 0.5, 't'); "
       "disp(max(max(abs(n - [0 1 2; 0 0 3]))) < 1e-14), disp(max(max(abs(d - [1 3 2; 1 1 1]))) < 1e-14)",
       "true\ntrue\n"},
      {"A = [0 1; -2 -3]; B = [0; 1]; C = [1 0]; D = 0.5; [a, b, c, d] = c2dm(A, B, C, D, 0.2, 't'); "
       "[a2, b2, c2, d2] = d2cm(a, b, c, d, 0.2); "
       "disp(max([max(max(abs(a2 - A))), max(abs(b2 - B)), max(abs(c2 - C)), abs(d2 - D)]) < 1e-14)",
       "true\n"},
      {"d = d2cm([0.5 0.5], [1 -0.5], 1)", "d =\n         1    0.6667\n"},
  };
  RunControlCases(cases);
}

TEST(ControlBuiltins, DiscretisationRefusals) {
  const ControlCase cases[] = {
      {"c2dm(1, [1 1], 0.1, 'q')", "", kUnknownOption},
      {"d2cm(1, [1 1], 0.1, 'z')", "", kUnknownOption},
      {"c2dm(-1, 1, 1, 0, 0.1, 'm')", "", kNotSupported},
      {"[a, b, c] = c2dm(1, [1 1], 0.1)", "", kTooManyArgout},
      {"[a, b, c] = d2cm(1, [1 1], 0.1)", "", kTooManyArgout},
      // Improper models and a zero leading denominator coefficient.
      {"c2dm([1 2 3], [1 1], 0.1)", "", kIncompatibleSize},
      {"d2cm([1 2 3], [1 1], 0.1)", "", kIncompatibleSize},
      {"c2dm(1, [0 1], 0.1)", "", kIncompatibleSize},
      {"c2dm(1, [1 1; 1 2], 0.1)", "", kIncompatibleSize},
      {"c2dm(-1, [1 1], 1, 0, 0.1)", "", kIncompatibleSize},
      {"c2dm(1, [1 1], [0.1 0.2])", "", kNonScalarArg},
      {"c2dm('a', [1 1], 0.1)", "", kWrongType},
      {"c2dm(1, [1 1], 0.1, 5)", "", kWrongType},
  };
  RunControlCases(cases);
}

TEST(ControlBuiltins, ModelForms) {
  const ControlCase cases[] = {
      // Companion form of 1/(s^2 + 3 s + 2): the zero leading column goes.
      {"[num, den] = ss2tf([-3 -2; 1 0], [1; 0], [0 1], 0)",
       "num =\n         1\nden =\n         1         3         2\n"},
      {"den = ss2tf([-3 -2; 1 0], [1; 0], [0 1], 0)", "den =\n         1         3         2\n"},
      {"[n, d] = ss2tf([0 1; -2 -3], [0; 1], [1 0], 2)",
       "n =\n         2         6         5\nd =\n         1         3         2\n"},
      {"[n, d] = ss2tf([0 1; -2 -3], [0; 1], [1 0], [])", "n =\n         1\nd =\n         1         3         2\n"},
      // The second input to both outputs: 2/(...) and 2 s/(...).
      {"[n, d] = ss2tf([0 1; -2 -3], [0 0; 1 2], [1 0; 0 1], [0 0; 0 0], 2); disp(round(n * 1e9) / 1e9)",
       "         0         2\n         2         0\n"},
      {"ss2tf([0 1; -2 -3], [0 0; 1 1], [1 0], [0 0])", "", kTooFewArgin},
      {"ss2tf([0 1; -2 -3], [0 0; 1 2], [1 0], [0 0], 3)", "", kIndexOutOfRange},
      {"ss2tf([0 1; -2 -3], [0 0; 1 2], [1 0], [0 0], [1 2])", "", kNonScalarArg},
      {"ss2tf([0 1], [0; 1], [1 0], 0)", "", kIncompatibleSize},
      {"[a, b, c, d] = tf2ss([1 2 3; 0 1 1], [2 3 4])",
       "a =\n      -1.5        -2\n         1         0\nb =\n         1\n         0\nc =\n      0.25       0.5\n       0.5       0.5\nd =\n       0.5\n         0\n"},
      {"[a, b, c, d] = tf2ss([], [1 1])", "a =\n []\nb =\n []\nc =\n []\nd =\n []\n"},
      {"try, tf2ss([1 2 3], [1 1]), catch, e = lasterror(); disp(e.identifier), disp(e.message), end",
       "OXE:incompSize\nNoncausal transfer function\n"},
      {"tf2ss([1 2 3], [1 1])", "", kIncompatibleSize},
      {"tf2ss(1, [1 1; 1 2])", "", 24},
      {"tf2ss(1, [0 1])", "", kIncompatibleSize},
      // One second-order section.
      {"[a, b, c, d] = zp2ss([], [-1+2j, -1-2j], 5)",
       "a =\n        -2        -5\n         1         0\nb =\n         1\n         0\nc =\n         0         5\nd =\n         0\n"},
      // The zero pair meets the last two poles in the section at the output;
      // the first pole makes the section at the input.
      {"[a, b, c, d] = zp2ss([1+1j 1-1j], [-1 -2 -3], 2)",
       "a =\n        -5        -6         1\n         1         0         0\n         0         0        -1\nb =\n         0\n         0\n         1\nc =\n       -14        -8         2\nd =\n         0\n"},
      {"[a, b, c, d] = zp2ss(-1, [-2 -3], 4); [n, den] = ss2tf(a, b, c, d)",
       "n =\n         4         4\nden =\n         1         5         6\n"},
      {"try, zp2ss(1j, [-1 -2], 1), catch, e = lasterror(); disp(e.identifier), disp(e.message), end",
       "OXE:badArg\nZeros or poles don't make polynomials with real coefficients\n"},
      {"zp2ss(1j, [-1 -2], 1)", "", kBadArg},
      {"try, zp2ss([1 2 3], [-1 -2], 1), catch, e = lasterror(); disp(e.message), end",
       "Noncausal transfer function\n"},
      {"zp2ss({1}, 1, 1)", "", kWrongTypeBuiltin},
      {"zp2ss(1, 1, [1 2])", "", kWrongTypeBuiltin},
  };
  RunControlCases(cases);
}

TEST(ControlBuiltins, Margins) {
  const ControlCase cases[] = {
      // 4/(s + 1)^3: the upper gain margin to the accuracy of the bisection.
      {"[gm, pm, wg, wp] = margin(4, [1 3 3 1])",
       "gm =\n     -0.25         2\npm =\n    0.4737\nwg =\n         0    1.7321\nwp =\n    1.2328\n"},
      {"[gm, pm, wg, wp] = margin(4, [1 3 3 1]); disp(abs(gm(2) - 2) < 1e-7), disp(abs(wg(2) - sqrt(3)) < 1e-8)",
       "true\ntrue\n"},
      {"gm = margin(4, [1 3 3 1])", "gm =\n     -0.25         2\n"},
      // |H| = 1 at zero frequency: a phase margin of pi there.
      {"[gm, pm, wg, wp] = margin(1, [1 3 3 1]); gm, pm, wg, disp(abs(wp) < 1e-6)",
       "gm =\n        -1         8\npm =\n    3.1416\nwg =\n         0    1.7321\ntrue\n"},
      // An unstable closed loop: empty results, no error.
      {"[gm, pm, wg, wp] = margin(10, [1 3 3 1])",
       "gm =\n []\npm =\n []\nwg =\n []\nwp =\n []\n"},
      // An integrator.
      {"[gm, pm, wg, wp] = margin(1, [1 1 0])",
       "gm =\n      -inf       inf\npm =\n    0.9046\nwg =\n         0       inf\nwp =\n    0.7862\n"},
      {"[gm, pm, wg, wp] = dmargin(0.5, [1 -0.5], 1); gm, pm, wg, disp(abs(wp) < 1e-6)",
       "gm =\n        -1         3\npm =\n    3.1416\nwg =\n         0    3.1416\ntrue\n"},
      {"[gm, pm, wg] = dmargin(0.5, [1 -0.5]); gm, wg", "gm =\n        -1         3\nwg =\n         0    3.1416\n"},
      // The sampling period divides the angles.
      {"[gm, pm, wg] = dmargin(0.5, [1 -0.5], 2); wg", "wg =\n         0    1.5708\n"},
      {"[gm, pm, wg, wp] = dmargin(0.3, [1 -1], 1)",
       "gm =\n      -inf    6.6667\npm =\n    1.4202\nwg =\n         0    3.1416\nwp =\n    0.3011\n"},
      // No gain crossing: the phase margin and its frequency are empty; the
      // loop tends to 0 at infinite frequency, an unbounded upper margin.
      {"[gm, pm, wg, wp] = margin(0.5, [1 1])",
       "gm =\n        -2       inf\npm =\n []\nwg =\n         0       inf\nwp =\n []\n"},
      {"margin(1, [1 2], 1)", "", kIllegal},
      {"dmargin(1, [1 1], 1, 2)", "", kIllegal},
      {"margin([1 2 3], [1 1])", "", kIncompatibleSize},
      {"margin([1; 2], [1 1])", "", 24},
      {"dmargin(1, [1 1], [1 2])", "", kNonScalarArg},
      {"margin({1}, [1 1])", "", kWrongType},
  };
  RunControlCases(cases);
}

TEST(ControlBuiltins, ResponseOptions) {
  const ControlCase cases[] = {
      {"r = responseset()", "r =\nDelay: 0\nNegFreq: false\nOffset: 0\n"},
      // Hidden options become fields when set.
      {"r = responseset('Range', [1 2])", "r =\nDelay: 0\nNegFreq: false\nOffset: 0\nRange: real 1x2\n"},
      {"r = responseset('Offset', 2, 'tOnly', true)", "r =\nDelay: 0\nNegFreq: false\nOffset: 2\ntOnly: true\n"},
      {"r = responseset(responseset('Delay', 1), 'NegFreq', 1)", "r =\nDelay: 1\nNegFreq: 1\nOffset: 0\n"},
      {"r = responseset(Delay=2)", "r =\nDelay: 2\nNegFreq: false\nOffset: 0\n"},
      {"responseset('Bogus', 1)", "", kUnknownOption},
      {"responseset(1, 'Delay', 1)", "", kWrongTypeBuiltin},
      {"responseset(Bogus=1)", "", kUnknownNamedArg},
  };
  RunControlCases(cases);
}

}  // namespace
}  // namespace oxe
