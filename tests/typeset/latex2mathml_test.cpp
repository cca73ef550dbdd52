// latex2mathml as programs see it: the MathML of formulas, the messages of
// malformed ones, parameters, the display style, and formulas large or deep
// enough to need memory growth or to be refused.
#include <gtest/gtest.h>

#include <string>

#include "engine/status.h"
#include "lang/lang_cases.h"
#include "support/oxe_runner.h"
#include "support/test_host.h"

namespace oxe {
namespace {

// A formula as an OXE string literal: backslashes and quotes doubled.
std::string Quoted(const std::string& tex) {
  std::string out = "'";
  for (const char c : tex) {
    if (c == '\\' || c == '\'') out += c;
    out += c;
  }
  return out + "'";
}

struct TexCase {
  const char* tex;
  const char* out;  // the MathML, or "identifier: message" of the error raised
};

// Each formula converted by a program that prints the result or the error.
void RunTexCases(std::initializer_list<TexCase> cases, const char* options = "") {
  for (const TexCase& c : cases) {
    test::TestEngine engine;
    test::OxeSession session(engine);
    const std::string text = "try, disp(latex2mathml(" + Quoted(c.tex) + options +
                             ")), catch e, fprintf('%s: %s\\n', e.identifier, e.message), end";
    const test::OxeOutcome run = session.Run(text);
    EXPECT_EQ(run.status, kOk) << c.tex << "\n" << run.err;
    EXPECT_EQ(run.out, std::string(c.out) + "\n") << c.tex;
  }
}

TEST(Latex2MathML, ScriptsOperatorsAndNumbers) {
  RunTexCases({
      {"x^2", "<msup><mi>x</mi><mn>2</mn></msup>"},
      // Both orders of the scripts give base, subscript, superscript.
      {"x_i^2", "<msubsup><mi>x</mi><mi>i</mi><mn>2</mn></msubsup>"},
      {"x^2_i", "<msubsup><mi>x</mi><mi>i</mi><mn>2</mn></msubsup>"},
      {"x_{i}^{2}", "<msubsup><mi>x</mi><mi>i</mi><mn>2</mn></msubsup>"},
      {"x\\sb i\\sp 2", "<msubsup><mi>x</mi><mi>i</mi><mn>2</mn></msubsup>"},
      // A script takes one character: x^23 is x squared followed by 3.
      {"x^23", "<mrow><msup><mi>x</mi><mn>2</mn></msup><mo>&it;</mo><mn>3</mn></mrow>"},
      {"x^{23}", "<msup><mi>x</mi><mn>23</mn></msup>"},
      {"^2", "<msup><none/><mn>2</mn></msup>"},
      // Primes: one identifier of all the apostrophes; after a subscript they
      // are its superscript.
      {"x''", "<msup><mi>x</mi><mi>''</mi></msup>"},
      {"x_i'", "<msubsup><mi>x</mi><mi>i</mi><mi>'</mi></msubsup>"},
      // One row for a chain of the same associative operator.
      {"a+b+c", "<mrow><mi>a</mi><mo>+</mo><mi>b</mi><mo>+</mo><mi>c</mi></mrow>"},
      {"a-b+c",
       "<mrow><mrow><mi>a</mi><mo>-</mo><mi>b</mi></mrow><mo>+</mo><mi>c</mi></mrow>"},
      {"ab", "<mrow><mi>a</mi><mo>&it;</mo><mi>b</mi></mrow>"},
      {"abc", "<mrow><mi>a</mi><mo>&it;</mo><mi>b</mi><mo>&it;</mo><mi>c</mi></mrow>"},
      {"12.5", "<mn>12.5</mn>"},
      {"1 2", "<mn>12</mn>"},
      {"2x", "<mrow><mn>2</mn><mo>&it;</mo><mi>x</mi></mrow>"},
      // '/' does not associate: a chain nests to the left.
      {"a/b/c", "<mrow><mrow><mi>a</mi><mo>/</mo><mi>b</mi></mrow><mo>/</mo><mi>c</mi></mrow>"},
      {"-a", "<mrow><mo>-</mo><mi>a</mi></mrow>"},
      {"x<y", "<mrow><mi>x</mi><mo>&lt;</mo><mi>y</mi></mrow>"},
      {"a>b", "<mrow><mi>a</mi><mo>&gt;</mo><mi>b</mi></mrow>"},
      {"=b", "<mrow><none/><mo>=</mo><mi>b</mi></mrow>"},
      {"a, b", "<mrow><mi>a</mi><mo>,</mo><mi>b</mi></mrow>"},
      {"a \\cdot b", "<mrow><mi>a</mi><mo>\xE2\x8B\x85</mo><mi>b</mi></mrow>"},
      {"a \\not= b", "<mrow><mi>a</mi><mo>\xE2\x89\xA0</mo><mi>b</mi></mrow>"},
      {"a \\not\\in B", "<mrow><mi>a</mi><mo>\xE2\x88\x89</mo><mi>B</mi></mrow>"},
      {"\\alpha", "<mi>\xCE\xB1</mi>"},
      {"\\infty", "<mi>\xE2\x88\x9E</mi>"},
      {"\xC3\xA9", "<mi>\xC3\xA9</mi>"},
  });
}

TEST(Latex2MathML, FractionsRootsAccentsAndFonts) {
  RunTexCases({
      {"\\frac{a}{b}", "<mfrac><mi>a</mi><mi>b</mi></mfrac>"},
      {"\\frac ab", "<mfrac><mi>a</mi><mi>b</mi></mfrac>"},
      {"a \\over b", "<mfrac><mi>a</mi><mi>b</mi></mfrac>"},
      {"a+b \\over c",
       "<mfrac><mrow><mi>a</mi><mo>+</mo><mi>b</mi></mrow><mi>c</mi></mfrac>"},
      {"{a \\over b} c",
       "<mrow><mfrac><mi>a</mi><mi>b</mi></mfrac><mo>&it;</mo><mi>c</mi></mrow>"},
      {"a \\atop b", "<mtable><mtr><mtd><mi>a</mi></mtd></mtr><mtr><mtd><mi>b</mi></mtd></mtr></mtable>"},
      {"\\sqrt{x}", "<msqrt><mi>x</mi></msqrt>"},
      {"\\root 3 \\of x", "<mroot><mi>x</mi><mn>3</mn></mroot>"},
      {"\\root n+1 \\of {x}",
       "<mroot><mi>x</mi><mrow><mi>n</mi><mo>+</mo><mn>1</mn></mrow></mroot>"},
      {"\\hat x", "<mover><mi>x</mi><mo stretchy=\"false\">^</mo></mover>"},
      {"\\underline{x}", "<munder><mi>x</mi><mo>&UnderBar;</mo></munder>"},
      {"\\vec v", "<mover><mi>v</mi><mo>&RightArrow;</mo></mover>"},
      {"\\bf x", "<mi mathvariant=\"bold\">x</mi>"},
      {"\\rm 2", "<mn mathvariant=\"normal\">2</mn>"},
      // A font and a colour last to the end of their group.
      {"{\\mit x} y",
       "<mrow><mi mathvariant=\"italic\">x</mi><mo>&it;</mo><mi>y</mi></mrow>"},
      {"\\color{red} x", "<mi mathcolor=\"red\">x</mi>"},
      {"\\color{blue} x+y",
       "<mrow mathcolor=\"blue\"><mi>x</mi><mo>+</mo><mi>y</mi></mrow>"},
      {"x+{\\color{green} y}",
       "<mrow><mi>x</mi><mo>+</mo><mi mathcolor=\"green\">y</mi></mrow>"},
      // Text of \hbox is ready-made: '&' reaches the output unchanged; the
      // characters that would end an element do not.
      {"\\hbox{a & b}", "<mtext>a & b</mtext>"},
      {"\\hbox{x<y}", "<mtext>x&lt;y</mtext>"},
      {"\\hbox{}", "<mtext></mtext>"},
  });
}

TEST(Latex2MathML, FencesFunctionsAndLimits) {
  RunTexCases({
      {"(a)", "<mrow><mo stretchy=\"false\">(</mo><mi>a</mi><mo stretchy=\"false\">)</mo></mrow>"},
      {"f(x)",
       "<mrow><mi>f</mi><mo>&af;</mo><mrow><mo stretchy=\"false\">(</mo><mi>x</mi>"
       "<mo stretchy=\"false\">)</mo></mrow></mrow>"},
      // A closing fence closes whatever fence is open (half-open intervals).
      {"[a,b)",
       "<mrow><mo stretchy=\"false\">[</mo><mrow><mi>a</mi><mo>,</mo><mi>b</mi></mrow>"
       "<mo stretchy=\"false\">)</mo></mrow>"},
      // Characters keep their order where a fence has no partner.
      {"a)", "<mrow><mi>a</mi><mo stretchy=\"false\">)</mo></mrow>"},
      {"(a", "<mrow><mo stretchy=\"false\">(</mo><mi>a</mi></mrow>"},
      {"n!", "<mrow><mi>n</mi><mo stretchy=\"false\">!</mo></mrow>"},
      {"\\left( x \\right)", "<mrow><mo>(</mo><mi>x</mi><mo>)</mo></mrow>"},
      {"\\left\\{ x \\right.", "<mrow><mo>{</mo><mi>x</mi><none/></mrow>"},
      {"\\left< x \\right>", "<mrow><mo>&lang;</mo><mi>x</mi><mo>&rang;</mo></mrow>"},
      {"\\left/ x \\right\\backslash",
       "<mrow><mo stretchy=\"true\">/</mo><mi>x</mi><mo stretchy=\"true\">\\</mo></mrow>"},
      {"\\sin x", "<mrow><mi>sin</mi><mo>&af;</mo><mi>x</mi></mrow>"},
      {"\\sin^2 x",
       "<mrow><msup><mi>sin</mi><mn>2</mn></msup><mo>&af;</mo><mi>x</mi></mrow>"},
      {"\\liminf x", "<mrow><mi>lim inf</mi><mo>&af;</mo><mi>x</mi></mrow>"},
      {"\\lim_{x\\to 0} f",
       "<mrow><munder><mi>lim</mi><mrow><mi>x</mi><mo>\xE2\x86\x92</mo><mn>0</mn></mrow>"
       "</munder><mo>&af;</mo><mi>f</mi></mrow>"},
      {"\\sum_{i=1}^n x",
       "<mrow><munderover><mrow><mo>&sum;</mo></mrow><mrow><mi>i</mi><mo>=</mo><mn>1</mn>"
       "</mrow><mi>n</mi></munderover><mo>&af;</mo><mi>x</mi></mrow>"},
      // Integrals keep their limits at the side; \limits puts them under and over.
      {"\\int_0^1 x",
       "<mrow><msubsup><mrow><mo>&int;</mo></mrow><mn>0</mn><mn>1</mn></msubsup><mo>&af;</mo>"
       "<mi>x</mi></mrow>"},
      {"\\int\\limits_0^1 x",
       "<mrow><munderover><mrow><mo>&int;</mo></mrow><mn>0</mn><mn>1</mn></munderover>"
       "<mo>&af;</mo><mi>x</mi></mrow>"},
      {"\\sum\\nolimits_i x",
       "<mrow><msub><mrow><mo>&sum;</mo></mrow><mi>i</mi></msub><mo>&af;</mo><mi>x</mi></mrow>"},
      {"\\sum x", "<mrow><mo>&sum;</mo><mi>x</mi></mrow>"},
      {"a\\,b", "<mrow><mi>a</mi><mspace width=\"0.17em\"/><mi>b</mi></mrow>"},
      {"\\quad x", "<mrow><mspace width=\"1em\"/><mi>x</mi></mrow>"},
  });
  // Inline style: named functions take their limits at the side, large
  // operators keep them under and over.
  RunTexCases({{"\\lim_{x\\to 0} f",
                "<mrow><msub><mi>lim</mi><mrow><mi>x</mi><mo>\xE2\x86\x92</mo><mn>0</mn></mrow>"
                "</msub><mo>&af;</mo><mi>f</mi></mrow>"},
               {"\\sum_{i=1}^n x",
                "<mrow><munderover><mrow><mo>&sum;</mo></mrow><mrow><mi>i</mi><mo>=</mo><mn>1</mn>"
                "</mrow><mi>n</mi></munderover><mo>&af;</mo><mi>x</mi></mrow>"}},
              ", displaymath = false");
}

TEST(Latex2MathML, MatricesAndArrays) {
  RunTexCases({
      {"\\matrix{a & b \\cr c & d}",
       "<mtable><mtr><mtd><mi>a</mi></mtd><mtd><mi>b</mi></mtd></mtr><mtr><mtd><mi>c</mi></mtd>"
       "<mtd><mi>d</mi></mtd></mtr></mtable>"},
      {"\\pmatrix{1 \\\\ 2}",
       "<mfenced><mtable><mtr><mtd><mn>1</mn></mtd></mtr><mtr><mtd><mn>2</mn></mtd></mtr></mtable>"
       "</mfenced>"},
      {"\\bmatrix{x}", "<mfenced open=\"[\" close=\"]\"><mtable><mtr><mtd><mi>x</mi></mtd></mtr></mtable></mfenced>"},
      {"\\Vmatrix{x}",
       "<mfenced open=\"&Vert;\" close=\"&Vert;\"><mtable><mtr><mtd><mi>x</mi></mtd></mtr></mtable></mfenced>"},
      // An empty cell holds the empty operand; a final \cr adds no row.
      {"\\matrix{a & \\cr b & c \\cr}",
       "<mtable><mtr><mtd><mi>a</mi></mtd><mtd><none/></mtd></mtr><mtr><mtd><mi>b</mi></mtd>"
       "<mtd><mi>c</mi></mtd></mtr></mtable>"},
      {"\\begin{array}{lcr} a & b & c \\\\ d & e & f \\\\ \\end{array}",
       "<mtable columnalign=\"left center right\"><mtr><mtd><mi>a</mi></mtd><mtd><mi>b</mi></mtd>"
       "<mtd><mi>c</mi></mtd></mtr><mtr><mtd><mi>d</mi></mtd><mtd><mi>e</mi></mtd><mtd><mi>f</mi>"
       "</mtd></mtr></mtable>"},
      {"\\begin{array}{ccc} x \\end{array}", "<mtable><mtr><mtd><mi>x</mi></mtd></mtr></mtable>"},
      {"\\begin {array} {lc} x \\end{array}",
       "<mtable columnalign=\"left\"><mtr><mtd><mi>x</mi></mtd></mtr></mtable>"},
  });
}

TEST(Latex2MathML, DollarsAndParameters) {
  RunTexCases({
      {"$x$", "<mi>x</mi>"},
      {"$$x$$", "<mi>x</mi>"},
      {"  $x$  ", "<mi>x</mi>"},
      {"x$", "<mi>x</mi>"},
      {"$x$ y", "tex:convert: Garbage after final $"},
      {"$$", "tex:convert: Empty math"},
      // '#' stands for itself in a script argument.
      {"x^#", "<msup><mi>x</mi><mi>#</mi></msup>"},
  });
  const test::LangCase cases[] = {
      {"disp(latex2mathml('#1+x', '<mi>y</mi>'))",
       "<mrow><mi>y</mi><mo>+</mo><mi>x</mi></mrow>\n"},
      {"disp(latex2mathml('#2+#1', 'a', '<mn>b</mn>'))", "<mrow><mn>b</mn><mo>+</mo>a</mrow>\n"},
      {"disp(latex2mathml('x^{#1}', '<mi>y</mi>'))", "<msup><mi>x</mi><mi>y</mi></msup>\n"},
      // A parameter's text is ready-made MathML: nothing in it is escaped.
      {"disp(latex2mathml('#1', '<mi>a&amp;b</mi>'))", "<mi>a&amp;b</mi>\n"},
      {"try, latex2mathml('#2', 'y'), catch e, fprintf('%s: %s', e.identifier, e.message), end",
       "tex:param: TeX parameter out of range"},
      {"try, latex2mathml('#0', 'y'), catch e, fprintf('%s: %s', e.identifier, e.message), end",
       "tex:param: TeX parameter out of range"},
      // Every text must be a string; displaymath is the only option.
      {"latex2mathml('#1', 2)", "", kWrongType, "Wrong type"},
      {"latex2mathml(2)", "", kWrongType, "Wrong type"},
      {"latex2mathml('x', size = 2)", "", kUnknownNamedArg, "Unknown named argument"},
      {"disp(latex2mathml('x', displaymath = false))", "<mi>x</mi>\n"},
  };
  test::RunLangCases(cases);
}

TEST(Latex2MathML, MessagesOfMalformedFormulas) {
  RunTexCases({
      {"", "tex:convert: Empty math"},
      {"\\bf", "tex:convert: Empty math"},
      {"\\color", "tex:convert: End"},
      {"\\begin", "tex:convert: End"},
      {"x\\", "tex:convert: Trailing backslash"},
      {"\\abcdefghijklmnopqrstuvwxyzabcd", "tex:convert: Unknown control sequence"},
      {"\\abcdefghijklmnopqrstuvwxyzabcde", "tex:convert: Token too large"},
      {"\\foo", "tex:convert: Unknown control sequence"},
      {"\\#", "tex:convert: Unknown control sequence"},
      {"\\begin{matrix}", "tex:convert: Unknown environment name"},
      {"\\left x", "tex:convert: Invalid parenthesis token"},
      {"a \\over b \\over c", "tex:convert: Multiple \\over"},
      {"x^", "tex:convert: Missing argument"},
      {"x^}", "tex:convert: Missing argument"},
      {"x^$", "tex:convert: Missing argument"},
      {"\\hbox x", "tex:convert: Missing argument"},
      {"\\not", "tex:convert: Missing argument"},
      {"x^\\frac", "tex:convert: Invalid argument"},
      {"\\begin{arr\xC3\xA9y}", "tex:convert: Invalid argument"},
      {"\\root 3", "tex:convert: \\root without \\of"},
      {"\\not+", "tex:convert: Invalid argument of \\not"},
      {"x\\limits", "tex:convert: Invalid limit control"},
      {"{x", "tex:convert: Unclosed group"},
      {"\\left( x", "tex:convert: Unclosed group"},
      {"\\hbox{x", "tex:convert: Unclosed group"},
      {"\\color{red", "tex:convert: Unclosed group"},
      {"}", "tex:convert: Unexpected }"},
      {"x^2^3", "tex:convert: Multiple superscripts"},
      {"x^2'", "tex:convert: Multiple superscripts"},
      {"x_1_2", "tex:convert: Multiple subscripts"},
      {"#a", "tex:convert: Illegal parameter number"},
      {"#", "tex:convert: Illegal parameter number"},
      {"a & b", "tex:convert: Unexpected &"},
      {"a \\cr b", "tex:convert: Unexpected \\cr"},
      {"\\right)", "tex:convert: Unexpected \\right"},
      {"\\end{array}", "tex:convert: Unexpected \\end"},
      {"\\begin{array}{c} \\matrix{x \\end{array}}", "tex:convert: Mismatched \\end"},
      {"\\of x", "tex:convert: Unexpected \\of"},
      {"\\color{orange} x", "tex:convert: Unknown color"},
      {"{\\left( x}", "tex:convert: Missing \\right"},
      // The converter's own codes are no text.
      {"\xEE\x80\x80", "tex:convert: Invalid token"},
  });
  // Characters outside the basic plane only in the text of \hbox; controls
  // nowhere.
  const test::LangCase cases[] = {
      {"try, latex2mathml(char([55357 56832])), catch e, disp(e.message), end", "Invalid token\n"},
      {"try, latex2mathml(char(56832)), catch e, disp(e.message), end", "Invalid token\n"},
      {"try, latex2mathml(['x' char(1)]), catch e, disp(e.message), end", "Invalid token\n"},
      {"r = latex2mathml(['\\\\hbox{' char([55357 56832]) '}']); fprintf('%d ', double(r(8:9)))",
       "55357 56832 "},
  };
  test::RunLangCases(cases);
}

// Trees deeper than the writer walks are refused at once; memory grows for
// long formulas and for deep ones it can write.
TEST(Latex2MathML, DepthAndSize) {
  const test::LangCase cases[] = {
      {"s = [repmat('x^{', 1, 2000), 'x', repmat('}', 1, 2000)];\n"
       "try, latex2mathml(s), catch e, fprintf('%s: %s', e.identifier, e.message), end",
       "tex:convert: Stack overflow"},
      {"s = ['a', repmat('/a', 1, 4999)];\n"
       "try, latex2mathml(s), catch e, fprintf('%s: %s', e.identifier, e.message), end",
       "tex:convert: Stack overflow"},
      {"s = [repmat('x^{', 1, 500), 'x', repmat('}', 1, 500)]; r = latex2mathml(s);\n"
       "fprintf('%d %d %s', length(r), length(strfind(r, '<msup>')), r(end-13:end))",
       "11510 500 </msup></msup>"},
      {"r = latex2mathml(['a', repmat('+a', 1, 20000)]); fprintf('%d %s', length(r), r(end-16:end))",
       "400023 <mi>a</mi></mrow>"},
  };
  test::RunLangCases(cases);
}

}  // namespace
}  // namespace oxe
