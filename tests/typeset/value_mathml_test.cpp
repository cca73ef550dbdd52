// mathml and mathmlpoly as programs see them: numbers, complex numbers,
// matrices and polynomials as MathML text, the number format options, the
// statuses of wrong arguments, and texts that need memory growth.
#include <gtest/gtest.h>

#include "engine/status.h"
#include "lang/lang_cases.h"

namespace oxe {
namespace {

// Runs short scripts that print MathML text for values and compares the output, or the error
// status and message, with literal tables. The tests share no state: each fills a local table and
// hands it to RunLangCases, so a new case is just another row. Scripts that succeed list only
// source and output, while the failing ones add a status and a message. The first two tests check
// the markup itself, and the last checks lengths, because its texts are too long to write out.
TEST(MathMLOfValues, NumbersAndMatrices) {
  // The line feed that ends each expected text comes from disp and is not part of the MathML, as
  // the lengths in LargeTexts confirm. A false argument drops the math wrapper, and a number
  // before it limits the matrix size: a 2x3 matrix is written in full with limit 3 but shrinks to
  // a size note with limit 2. The empty matrix has a space before its closing mrow and the size
  // note has none, so keep that difference when editing the strings.
  const test::LangCase cases[] = {
      {"disp(mathml(5))", "<math>\n<mn>5</mn>\n</math>\n"},
      {"disp(mathml(5, false))", "<mn>5</mn>\n"},
      {"disp(mathml(-5))", "<math>\n<mrow><mo>-</mo><mn>5</mn></mrow>\n</math>\n"},
      {"disp(mathml(2-3i))",
       "<math>\n<mrow><mn>2</mn><mo>-</mo><mn>3</mn><mo>&it;</mo><mi>&ImaginaryI;</mi></mrow>\n"
       "</math>\n"},
      {"disp(mathml(1i))", "<math>\n<mi>&ImaginaryI;</mi>\n</math>\n"},
      {"disp(mathml(-1i, false))", "<mrow><mo>-</mo><mi>&ImaginaryI;</mi></mrow>\n"},
      {"disp(mathml(2i, false))", "<mrow><mn>2</mn><mo>&it;</mo><mi>&ImaginaryI;</mi></mrow>\n"},
      {"disp(mathml(1+1i, false))",
       "<mrow><mn>1</mn><mo>+</mo><mi>&ImaginaryI;</mi></mrow>\n"},
      {"disp(mathml([1 2; 3 4]))",
       "<math>\n<mfenced open=\"[\" close=\"]\">\n <mtable>\n  <mtr>\n   <mtd><mn>1</mn></mtd>\n"
       "   <mtd><mn>2</mn></mtd>\n  </mtr>\n  <mtr>\n   <mtd><mn>3</mn></mtd>\n"
       "   <mtd><mn>4</mn></mtd>\n  </mtr>\n </mtable>\n</mfenced>\n</math>\n"},
      {"disp(mathml([1 1i], false))",
       "<mfenced open=\"[\" close=\"]\">\n <mtable>\n  <mtr>\n   <mtd><mn>1</mn></mtd>\n"
       "   <mtd><mi>&ImaginaryI;</mi></mtd>\n  </mtr>\n </mtable>\n</mfenced>\n"},
      {"disp(mathml([]))", "<math>\n<mrow>\n <mo>[</mo>\n <mo>]</mo>\n </mrow>\n</math>\n"},
      {"disp(mathml(ones(2, 3), 2))",
       "<math>\n<mrow>\n <mo>[</mo>\n <mtext>2x3 matrix</mtext>\n <mo>]</mo>\n</mrow>\n</math>\n"},
      {"disp(mathml(ones(2, 3), 3, false))",
       "<mfenced open=\"[\" close=\"]\">\n <mtable>\n  <mtr>\n   <mtd><mn>1</mn></mtd>\n"
       "   <mtd><mn>1</mn></mtd>\n   <mtd><mn>1</mn></mtd>\n  </mtr>\n  <mtr>\n"
       "   <mtd><mn>1</mn></mtd>\n   <mtd><mn>1</mn></mtd>\n   <mtd><mn>1</mn></mtd>\n"
       "  </mtr>\n </mtable>\n</mfenced>\n"},
      {"disp(mathml(Inf, false)), disp(mathml(-Inf, false)), disp(mathml(NaN, false))",
       "<mn>&#x221E;</mn>\n<mrow><mo>-</mo><mn>&#x221E;</mn></mrow>\n<mn>nan</mn>\n"},
      // A NaN part is not zero.
      {"disp(mathml(complex(0, NaN), false))",
       "<mrow><mn>nan</mn><mo>&it;</mo><mi>&ImaginaryI;</mi></mrow>\n"},
      // Exponents: a mantissa 1 or -1 is left out.
      {"disp(mathml(1e5, false, Format = 'e', NPrec = 0))",
       "<msup><mn>10</mn><mn>5</mn></msup>\n"},
      {"disp(mathml(-1e5, false, Format = 'e', NPrec = 0))",
       "<mrow><mo>-</mo><msup><mn>10</mn><mn>5</mn></msup></mrow>\n"},
      {"disp(mathml(1.5e-7, false))",
       "<mrow><mn>1.5</mn><mo>&CenterDot;</mo><msup><mn>10</mn><mrow><mo>-</mo><mn>7</mn></mrow>"
       "</msup></mrow>\n"},
      {"disp(mathml(-2.5e-7, false))",
       "<mrow><mo>-</mo><mn>2.5</mn><mo>&CenterDot;</mo><msup><mn>10</mn><mrow><mo>-</mo><mn>7</mn>"
       "</mrow></msup></mrow>\n"},
      // An exponent of 0 is no exponent.
      {"disp(mathml(3, false, Format = 'e', NPrec = 1))", "<mn>3.0</mn>\n"},
      {"disp(mathml(pi, false)), disp(mathml(pi, false, NPrec = 2))",
       "<mn>3.1416</mn>\n<mn>3.14</mn>\n"},
      // Format 'E' acts as 'e'.
      {"disp(mathml(1500, false, Format = 'E', NPrec = 1))",
       "<mrow><mn>1.5</mn><mo>&CenterDot;</mo><msup><mn>10</mn><mn>3</mn></msup></mrow>\n"},
      {"disp(mathml(12, NPrec = 2, Format = 'f', false))", "<mn>12.00</mn>\n"},
  };
  test::RunLangCases(cases);
}

// Without a power vector the powers run from the coefficient count minus one down to 0, so [1 -2
// 3] gets 2, 1 and 0. Terms with a zero coefficient vanish, and if none is left a bare 0 is
// written without the mrow.
TEST(MathMLOfValues, Polynomials) {
  // A numeric second argument gives the powers and a text one names the variable. A coefficient
  // with both real and imaginary parts is put in parentheses, while for a purely real or imaginary
  // one the sign becomes the operator between terms. The value 1.25 is exact in binary, so 1.3 at
  // one decimal pins ties rounding away from zero; rounding to even would give 1.2.
  const test::LangCase cases[] = {
      {"disp(mathmlpoly([1 -2 3]))",
       "<math>\n<mrow><msup><mi>x</mi><mn>2</mn></msup><mo>-</mo><mn>2</mn><mo>&it;</mo><mi>x</mi>"
       "<mo>+</mo><mn>3</mn></mrow>\n</math>\n"},
      {"disp(mathmlpoly([-1 0 1], 's', false))",
       "<mrow><mo>-</mo><msup><mi>s</mi><mn>2</mn></msup><mo>+</mo><mn>1</mn></mrow>\n"},
      {"disp(mathmlpoly([0 0]))", "<math>\n<mn>0</mn>\n</math>\n"},
      {"disp(mathmlpoly([2 1], [0.5 0], false))",
       "<mrow><mn>2</mn><mo>&it;</mo><msup><mi>x</mi><mn>0.5</mn></msup><mo>+</mo><mn>1</mn></mrow>\n"},
      // Powers of exactly 1 are not shown; the variable may be ready-made MathML.
      {"disp(mathmlpoly([3 1], '<mi>t</mi>', [1 0], false))",
       "<mrow><mn>3</mn><mo>&it;</mo><mi>t</mi><mo>+</mo><mn>1</mn></mrow>\n"},
      {"disp(mathmlpoly([1 1 0], 'z', false))",
       "<mrow><msup><mi>z</mi><mn>2</mn></msup><mo>+</mo><mi>z</mi></mrow>\n"},
      // Complex and imaginary coefficients.
      {"disp(mathmlpoly([1+2i 3i -4], false))",
       "<mrow><mrow><mo>(</mo><mrow><mn>1</mn><mo>+</mo><mn>2</mn><mo>&it;</mo><mi>&ImaginaryI;</mi>"
       "</mrow><mo>)</mo></mrow><mo>&it;</mo><msup><mi>x</mi><mn>2</mn></msup><mo>+</mo><mn>3</mn>"
       "<mo>&it;</mo><mi>&ImaginaryI;</mi><mo>&it;</mo><mi>x</mi><mo>-</mo><mn>4</mn></mrow>\n"},
      {"disp(mathmlpoly([2 -1i], false))",
       "<mrow><mn>2</mn><mo>&it;</mo><mi>x</mi><mo>-</mo><mi>&ImaginaryI;</mi></mrow>\n"},
      {"disp(mathmlpoly([1.25 0], false, NPrec = 1))",
       "<mrow><mn>1.3</mn><mo>&it;</mo><mi>x</mi></mrow>\n"},
      {"disp(mathmlpoly(5, 'y', false))", "<mrow><mn>5</mn></mrow>\n"},
      {"disp(mathmlpoly([1 2], '\xC3\xA9', false))",
       "<mrow><mi>\xC3\xA9</mi><mo>+</mo><mn>2</mn></mrow>\n"},
  };
  test::RunLangCases(cases);
}

TEST(MathMLOfValues, WrongArguments) {
  // Two different statuses share the message "Wrong type", so the status column is what tells a
  // cell or 3-D argument of mathml from a bad option value.
  const test::LangCase cases[] = {
      {"mathml(1, Format = '')", "", kWrongType, "Wrong type"},
      {"mathml(1, Format = 'ee')", "", kWrongType, "Wrong type"},
      {"mathml(1, Format = 2)", "", kWrongType, "Wrong type"},
      {"mathml(1, NPrec = 1.5)", "", kNonIntArg, "Non-integer argument"},
      {"mathml(1, Foo = 1)", "", kUnknownNamedArg, "Unknown named argument"},
      {"mathmlpoly(1, Foo = 1)", "", kUnknownNamedArg, "Unknown named argument"},
      {"mathmlpoly([1 2], Format = 'ee')", "", kWrongType, "Wrong type"},
      {"mathml({1})", "", kWrongTypeBuiltin, "Wrong type"},
      {"mathml(ones(2, 2, 2))", "", kWrongTypeBuiltin, "Wrong type"},
      {"mathmlpoly([1 2], [1 2 3])", "", kIncompatibleSize, "Incompatible size"},
      {"mathmlpoly({1})", "", kWrongType, "Wrong type"},
      {"mathmlpoly([1 2], 3, 4)", "", kWrongType, "Wrong type"},
  };
  test::RunLangCases(cases);
}

// Texts larger than the first block: the host grows memory and calls again.
TEST(MathMLOfValues, LargeTexts) {
  // For the full 200x200 matrix, a row takes 8 + 200 * 25 + 9 = 5017 characters, and 200 rows plus
  // 60 for the outer tags give 1003460. Without a limit the same matrix becomes a size note of 84
  // characters, math wrapper included. The polynomial has 2998 terms with powers 2999 to 2, at 32
  // characters plus the digits of the power (106824 together), then 10 each for x and the
  // constant, 2999 plus signs of 10 and 13 for the mrow: 136847. Any change to spacing or tags
  // shifts these numbers.
  const test::LangCase cases[] = {
      {"r = mathml(ones(200), 1000, false); fprintf('%d %s', length(r), r(end-9:end))",
       "1003460 </mfenced>"},
      {"r = mathml(ones(200)); fprintf('%d', length(r))", "84"},
      {"r = mathmlpoly(ones(1, 3000), false); fprintf('%d', length(r))", "136847"},
  };
  test::RunLangCases(cases);
}

}  // namespace
}  // namespace oxe
