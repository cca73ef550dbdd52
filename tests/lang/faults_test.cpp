// Faults found in the runtime as a user meets them, each run as OXE text
// through the command line: outputs declared global or persistent, empty
// switch values, undefined locals, error and warning with an identifier
// alone, whole numbers and unsigned integers under %d, fractions beside an
// infinity, fractions of singles, with a NaN imaginary part and with terms
// beyond 2^63, and the integer display forms of NaN, Inf and numbers beyond
// 64 bits. Each case runs in a fresh engine.
#include <gtest/gtest.h>

#include <string>

#include "engine/status.h"
#include "lang_cases.h"
#include "support/oxe_runner.h"
#include "support/test_host.h"

namespace oxe {
namespace {

using Case = test::LangCase;

#define RUN_CASES(cases) test::RunLangCases(cases)

TEST(Faults, AnOutputDeclaredGlobalOrPersistentReturnsItsValue) {
  const Case cases[] = {
      // The caller's variable is a copy: changing it leaves the global alone,
      // and the result takes part in arithmetic.
      {"function y = f()\nglobal y\ny = 5;\nendfunction\n"
       "a = f(); a = a + 1; b = f() + 1; a, b\nglobal y\ny",
       "a =\n         6\nb =\n         6\ny =\n         5\n"},
      {"function y = counter()\npersistent y\nif y, y = y + 1; else, y = 1; end\nendfunction\n"
       "a = counter(); b = counter(); c = counter() + 10; a, b, c",
       "a =\n         1\nb =\n         2\nc =\n        13\n"},
      // The second of two outputs, and an output shown without a variable.
      {"function [p, q] = two()\nglobal q\np = 1; q = 7;\nendfunction\n[m, n] = two(); n = n * 2; n\n"
       "global q\nq",
       "n =\n        14\nq =\n         7\n"},
      {"function y = f()\nglobal y\ny = 3;\nendfunction\nf()", "ans =\n         3\n"},
      // A global output that never got a value is [] (a declared global
      // starts empty).
      {"function y = f()\nglobal y\nendfunction\nx = f()", "x =\n []\n"},
  };
  RUN_CASES(cases);
}

TEST(Faults, AnEmptySwitchValueMatchesNoCase) {
  const Case cases[] = {
      {"switch '', case '', disp(1), otherwise, disp(2), end", "         2\n"},
      {"switch '', case 'a', disp(1), case '', disp(3), end, disp(0)", "         0\n"},
      {"switch [], case 1, disp(1), otherwise, disp(2), end", "         2\n"},
      // A text that is not empty still matches its case.
      {"switch 'a', case '', disp(1), case 'a', disp(2), end", "         2\n"},
  };
  RUN_CASES(cases);
}

TEST(Faults, AnUndefinedInputIsNamedAsAnInputAndAnyOtherLocalAsAVariable) {
  const Case cases[] = {
      {"function y = f(a, b)\ny = b;\nendfunction\nf(1)", "", kUndefinedInputArgument,
       "Undefined input argument 'b' (_cli/f;2)"},
      {"function y = f(a)\nif a, t = 1; end\ny = t;\nendfunction\nf(0)", "", kUndefinedVariable,
       "Undefined variable 't' (_cli/f;3)"},
      // An output is no input either.
      {"function y = f(a)\nz = y;\nendfunction\nf(0)", "", kUndefinedVariable,
       "Undefined variable 'y' (_cli/f;2)"},
      // An input that received its argument and was cleared afterwards is
      // still an input of the function.
      {"function y = f(a)\nclear a\ny = a;\nendfunction\nf(0)", "", kUndefinedInputArgument,
       "Undefined input argument 'a' (_cli/f;3)"},
  };
  RUN_CASES(cases);
}

TEST(Faults, AnIdentifierAloneIsItsOwnMessageAndAWarningOnlyWarns) {
  const Case cases[] = {
      {"try, error('my:id'), catch, disp(lasterr), end", "my:id\n"},
      // Not the message of an earlier error.
      {"try, error('first one'), end\ntry, error('my:id'), catch, disp(lasterr), end", "my:id\n"},
      // An identifier of the engine's table keeps the table's message.
      {"try, error('OXE:badSize'), catch, disp(lasterr), end", "Bad size\n"},
      {"warning('my:id'); disp(1)", "         1\n", kOk, "my:id\n"},
      {"warning('OXE:badSize'); disp(1)", "         1\n", kOk, "OXE:badSize\n"},
      // With a format after it the identifier names the error as before.
      {"try, error('my:id', 'x=%d', 3), catch, disp(lasterr), end", "x=3\n"},
      {"warning('my:id', 'w=%d', 4); disp(1)", "         1\n", kOk, "w=4\n"},
  };
  RUN_CASES(cases);
  // Uncaught, the error ends the text with the identifier's code and prints
  // the identifier as its message.
  test::TestEngine engine;
  test::OxeSession session(engine);
  const test::OxeOutcome run = session.Run("error('my:id')");
  EXPECT_LT(run.status, 0);
  EXPECT_EQ(run.err.rfind("my:id", 0), 0u) << run.err;
}

TEST(Faults, AWholeNumberPrintsAllItsDigitsUnderDAndI) {
  const Case cases[] = {
      {"x = sprintf('%d', 1e15)", "x =\n1000000000000000\n"},
      {"x = sprintf('%i|%d', -3e9, 9007199254740992)", "x =\n-3000000000|9007199254740992\n"},
      {"x = sprintf('%d', 1e20)", "x =\n100000000000000000000\n"},
      // A number with a fraction keeps the rounded low 32 bits.
      {"x = sprintf('%d', 2.5)", "x =\n3\n"},
      {"x = sprintf('%d', 3e9 + 0.5)", "x =\n-1294967295\n"},
  };
  RUN_CASES(cases);
}

TEST(Faults, AnUnsignedIntegerPrintsItsValueUnderDAndI) {
  const Case cases[] = {
      {"x = sprintf('%d|%i', uint32(4000000000), intmax('uint32'))",
       "x =\n4000000000|4294967295\n"},
      {"x = sprintf('%+d|%.12d|%-11d|', uint32(3e9), uint32(2^31), uint32(2^31))",
       "x =\n+3000000000|002147483648|2147483648 |\n"},
      // The narrower and signed types around it keep their values.
      {"x = sprintf('%d|%d|%d|%d', int32(-2147483648), uint32(0), uint16(65535), int8(-128))",
       "x =\n-2147483648|0|65535|-128\n"},
  };
  RUN_CASES(cases);
}

TEST(Faults, InfinityAndNaNLeaveTheFractionsOfTheOtherNumbersAlone) {
  const Case cases[] = {
      // The tolerance follows the finite numbers: an infinity among them no
      // longer cuts every other number to its integer part.
      {"x = rat([Inf 0.5 1/3 2.7])", "x =\n       inf       0.5    0.3333       2.7\n"},
      {"[n, d] = rat([-Inf 0.5; NaN 2.7])",
       "n =\n      -inf         1\n       nan        27\nd =\n         1         2\n"
       "         1        10\n"},
      {"format rat; x = [Inf 0.5 1/3 2.7]", "x =\n inf  1/2  1/3  27/10 \n"},
      {"format rat; x = [NaN -0.25]", "x =\nnan -1/4 \n"},
      {"format rat; x = complex(0.5, Inf)", "x =\n 1/2+infj \n"},
      {"format rat; x = {complex(0.5, -Inf)}", "x =\n {1/2-infj}\n"},
  };
  RUN_CASES(cases);
}

TEST(Faults, SingleFractionsKeepNaNInfinityAndLargeNumbers) {
  const Case cases[] = {
      {"format rat; x = single([-Inf 0.5 0.25])", "x =\n1x3 single array\n-inf  1/2  1/4 \n"},
      {"format rat; x = single([NaN 3e9 -2])", "x =\n1x3 single array\nnan  3000000000 -2 \n"},
      {"format rat; x = single(-3e9)", "x =\n-3000000000 single\n"},
      {"format rat; x = {single(NaN), single(Inf)}", "x =\n {nansingle,infsingle}\n"},
      {"format rat; x = single(complex(0.5, -0.25))", "x =\n 1/2-1j/4  (single)\n"},
  };
  RUN_CASES(cases);
}

TEST(Faults, AFractionWithANaNImaginaryPartKeepsItsPlusSign) {
  const Case cases[] = {
      {"format rat; x = complex(0.5, NaN)", "x =\n 1/2+nanj \n"},
      {"format rat; x = {complex(NaN, NaN)}", "x =\n {nan+nanj}\n"},
      {"format rat; x = single(complex(1, NaN))", "x =\n 1+nanj  (single)\n"},
      {"format rat; x = [complex(1, -Inf) complex(2, Inf)]", "x =\n 1-infj  2+infj \n"},
  };
  RUN_CASES(cases);
}

TEST(Faults, AFractionTermBeyondTheInt64RangeKeepsItsDigits) {
  const Case cases[] = {
      {"format rat; x = [1 1.5e20]", "x =\n 1  1.5e20 \n"},
      {"format rat; x = {-2.5e19, realmax}", "x =\n {-2.5e19,1.7977e308}\n"},
      {"format rat; x = 1/1.5e20", "x =\n 1/1.5e20 \n"},
      {"format rat; x = single(1.5e20)", "x =\n 1.5e20 single\n"},
      // Below 2^63 a term is a whole number with all its digits.
      {"format rat; x = 2^63 - 1024", "x =\n 9223372036854774784 \n"},
  };
  RUN_CASES(cases);
}

TEST(Faults, TheIntegerDisplayFormsShowTheNumberOrItsWord) {
  const Case cases[] = {
      {"format int; x = [1.7 -2.9 2^63 -2^63]",
       "x =\n     1    -2 9223372036854775808 -9223372036854775808\n"},
      {"format int; x = [1e19 -1e19]", "x =\n 10000000000000000000 -10000000000000000000\n"},
      {"format int; x = [NaN Inf -Inf]", "x =\n   nan   inf  -inf\n"},
      // Unsigned: the whole 64-bit range, and two's complement below 0.
      {"format int u; x = [1e19 2^64 -1]",
       "x =\n 10000000000000000000 18446744073709551616 18446744073709551615\n"},
      {"format('int', 'x'); x = [255 NaN -Inf]", "x =\n  0xff   nan  -inf\n"},
      {"format('int', 'o'); x = [8 Inf]", "x =\n    010   inf\n"},
      {"format('int', 'b'); x = [5 NaN]", "x =\n 0b101   nan\n"},
  };
  RUN_CASES(cases);
}

}  // namespace
}  // namespace oxe

#undef RUN_CASES
