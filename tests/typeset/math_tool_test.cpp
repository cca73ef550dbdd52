// The formula engine through `oxe-typeset layout` and `draw`, with the
// tool's fixed metrics: n characters are 10 n wide, 20 high and 5 deep at
// script level 0 and 0.7 of that deeper, so the em is 10 (7 in scripts).
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "support/runner_process.h"

namespace oxe::test {
namespace {

// Checks the complete printed output of the tool for a table of formulas. Each case becomes one
// run of the program, and its exit code and standard output are compared exactly. `layout` prints
// a line per node, parents first: name, x, y, lower edge, upper edge and width, with x and y
// relative to the parent. `draw` prints a line per drawing call in absolute coordinates, and a
// formula that fails prints only its status.
struct MathToolCase {
  const char* what;
  std::vector<std::string> arguments;  // the command and its options; the text follows
  std::string text;
  std::string out;
  // 1 for a formula that is answered with a status.
  int exitCode = 0;
  std::string input = "";  // standard input, for the text "-"
};

// Each case gets a directory of its own, so runs share no files. A mismatch is reported without
// stopping the remaining cases, and the trace names the case.
void RunMathToolCases(const std::vector<MathToolCase>& cases) {
  for (const MathToolCase& c : cases) {
    SCOPED_TRACE(c.what);
    ProgramDirectory dir("oxe_typeset_math");
    std::vector<std::string> all = c.arguments;
    // The formula goes last, after the command and its options.
    all.push_back(c.text);
    // Input is passed in every case; it is empty unless the text is "-".
    const RunnerOutcome outcome = dir.Run(OXE_TYPESET, all, dir.path(), c.input);
    EXPECT_EQ(outcome.exitCode, c.exitCode) << outcome.err;
    EXPECT_EQ(outcome.out, c.out);
  }
}

// In a row, neighbours stand 0.05 em apart. An operator's x lies behind its left space, while its
// width includes the space on both sides: in a = b the sign starts at 10 + 0.5 + 5 = 15.5 and is 5
// + 10 + 5 = 20 wide, so b follows at 10.5 + 20 + 0.5 = 31. A fraction leaves 2 on each side of
// its bar: the numerator's baseline is at 2 + 5 = 7, the denominator's at -2 - 20 = -22.
TEST(MathTool, LaysOutTokensFractionsRowsAndScripts) {
  // Limits also keep a distance of 2: over a sum reaching 18, the upper one sits at 18 + 2 + 3.5 =
  // 23.5. On the integral they move from the centred 6.5 by 0.32 * 18 = 5.76, where 18 is the
  // width without its spaces, to 0.74 and 12.26. The table's columns are 30, 20 and 10 wide with
  // 10 between them, so they start at 0, 40 and 70, and the right-aligned d moves to 50. Its two
  // rows of 25 with 3 between them are centred, hence 26.5 either way. Rows print no width because
  // the cells carry the offsets.
  RunMathToolCases({
      {"an identifier", {"layout"}, "<mi>x</mi>", "mi 0 0 -5 20 10\n"},
      {"the text from standard input", {"layout"}, "-", "mi 0 0 -5 20 10\n", 0, "<mi>x</mi>"},
      {"a fraction stacks numerator and denominator around its bar", {"layout"},
       "<mfrac><mi>a</mi><mi>b</mi></mfrac>", "mfrac 0 0 -27 27 10\nmi 0 7 -5 20 10\nmi 0 -22 -5 20 10\n"},
      {"a relation inside a row takes half an em on each side", {"layout"},
       "<mrow><mi>a</mi><mo>=</mo><mi>b</mi></mrow>",
       "mrow 0 0 -5 20 41\nmi 0 0 -5 20 10\nmo 15.5 0 -5 20 20\nmi 31 0 -5 20 10\n"},
      {"a lone relation loses its spacing", {"layout"}, "<mrow><mo>=</mo></mrow>",
       "mrow 0 0 -5 20 10\nmo 0 0 -5 20 10\n"},
      {"a lone relation in a script ends 0.3 em left and 0.6 em narrower", {"layout"},
       "<msup><mi>x</mi><mrow><mo>=</mo></mrow></msup>",
       "msup 0 0 -5 34 12.8\nmi 0 0 -5 20 10\nmrow 10 20 -3.5 14 2.8\nmo -2.1 0 -3.5 14 2.8\n"},
      {"a superscript sits on the base's top at the script size", {"layout"},
       "<msup><mi>x</mi><mn>2</mn></msup>", "msup 0 0 -5 34 17\nmi 0 0 -5 20 10\nmn 10 20 -3.5 14 7\n"},
      {"a subscript deeper than the base hangs from the baseline", {"layout"},
       "<msub><mi>x</mi><mi>i</mi></msub>", "msub 0 0 -17.5 20 17\nmi 0 0 -5 20 10\nmi 10 -14 -3.5 14 7\n"},
      {"a prefix minus has space on its right only", {"layout"}, "<mrow><mo>-</mo><mi>x</mi></mrow>",
       "mrow 0 0 -5 20 21.5\nmo 0 0 -5 20 11\nmi 11.5 0 -5 20 10\n"},
      {"an infix minus has 0.3 em on both sides", {"layout"}, "<mrow><mi>a</mi><mo>-</mo><mi>b</mi></mrow>",
       "mrow 0 0 -5 20 37\nmi 0 0 -5 20 10\nmo 13.5 0 -5 20 16\nmi 27 0 -5 20 10\n"},
      {"invisible times is an empty token with 0.025 em on each side", {"layout"},
       "<mrow><mi>a</mi><mo>&InvisibleTimes;</mo><mi>b</mi></mrow>",
       "mrow 0 0 -5 20 21.5\nmi 0 0 -5 20 10\nmo 10.75 0 0 0 0.5\nmi 11.5 0 -5 20 10\n"},
      {"apply function takes no room", {"layout"}, "<mrow><mi>a</mi><mo>&ApplyFunction;</mo><mi>b</mi></mrow>",
       "mrow 0 0 -5 20 21\nmi 0 0 -5 20 10\nmo 10.5 0 0 0 0\nmi 11 0 -5 20 10\n"},
      {"a stretchy slash is a fence", {"layout"}, "<mo stretchy=\"true\">/</mo>", "mo 1 0 -5 20 5.75\n"},
      {"a slash without the attribute is a character", {"layout"}, "<mo>/</mo>", "mo 1 0 -5 20 12\n"},
      {"stretchy kinds: a bar is a vertical fence", {"layout"}, "<mo>|</mo>", "mo 1 0 -5 20 5.75\n"},
      {"stretchy kinds: a hat is an accent 0.3 em high", {"layout"}, "<mo>^</mo>", "mo 1 0 -1.5 1.5 12\n"},
      {"stretchy kinds: an underbar is a thin accent", {"layout"}, "<mo>_</mo>", "mo 1 0 -0.5 0.5 12\n"},
      {"stretchy kinds: a product is a large operator on the letter S", {"layout"}, "<mo>&prod;</mo>",
       "mo 1 0 -18 18 14\n"},
      {"stretchy kinds: two letters are no operator of any kind", {"layout"}, "<mo>((</mo>", "mo 1 0 -5 20 22\n"},
      {"an empty row has the height and depth of M", {"layout"}, "<mrow></mrow>", "mrow 0 0 -5 20 0\n"},
      {"space lengths in em, points and pixels", {"layout"}, "<mspace width=\"0.5em\" height=\"3pt\" depth=\"2 px\"/>",
       "mspace 0 0 -1.44 3 5\n"},
      {"a fence with an empty close reserves room on the left only", {"layout"},
       "<mfenced open=\"[\" close=\"\"><mi>x</mi></mfenced>", "mfenced 0 0 -5 20 17\nmi 7 0 -5 20 10\n"},
      {"limits on a sum are centred", {"layout"}, "<munderover><mo>&sum;</mo><mi>i</mi><mi>n</mi></munderover>",
       "munderover 0 0 -37.5 37.5 14\nmo 1 0 -18 18 14\nmi 3.5 -34 -3.5 14 7\nmi 3.5 23.5 -3.5 14 7\n"},
      {"limits on an integral move apart by 0.32 of the sign's width", {"layout"},
       "<munderover><mo>&int;</mo><mi>i</mi><mi>n</mi></munderover>",
       "munderover 0 0 -45.5 45.5 20\nmo 1 0 -26 26 20\nmi 0.74 -42 -3.5 14 7\nmi 12.26 31.5 -3.5 14 7\n"},
      {"a table with rows of 2 and 3 cells, columns aligned left and right", {"layout"},
       "<mtable columnalign=\"left right\"><mtr><mtd><mi>a</mi></mtd><mtd><mi>bb</mi></mtd></mtr>"
       "<mtr><mtd><mi>ccc</mi></mtd><mtd><mi>d</mi></mtd><mtd><mi>e</mi></mtd></mtr></mtable>",
       "mtable 0 0 -26.5 26.5 80\nmtr 0 0 -5 20 0\nmtd 0 6.5 -5 20 10\nmi 0 0 -5 20 10\nmtd 40 6.5 -5 20 20\n"
       "mi 0 0 -5 20 20\nmtr 0 0 -5 20 0\nmtd 0 -21.5 -5 20 30\nmi 0 0 -5 20 30\nmtd 50 -21.5 -5 20 10\n"
       "mi 0 0 -5 20 10\nmtd 70 -21.5 -5 20 10\nmi 0 0 -5 20 10\n"},
      {"UTF-8 text counts characters", {"layout"}, "<mi>\xCE\xB1\xCE\xB2</mi>", "mi 0 0 -5 20 20\n"},
      {"UTF-16 text counts units", {"layout", "--utf16"}, "<mi>&alpha;\xCE\xB2</mi>", "mi 0 0 -5 20 20\n"},
      {"an unknown element has no rule", {"layout"}, "<mrow><foo/></mrow>", "mrow 0 0 0 0 0\n? 0 0 0 0 0\n"},
      {"an entity of several characters measures all of them", {"layout"}, "<mi>&true;</mi>", "mi 0 0 -5 20 40\n"},
      {"an entity of several characters in UTF-16", {"layout", "--utf16"}, "<mn>&NotANumber;</mn>",
       "mn 0 0 -5 20 30\n"},
      {"an entity of several characters beside other text", {"layout"}, "<mi>x&nan;y</mi>", "mi 0 0 -5 20 50\n"},
  });
}

// The numbers group the causes: 5 for a structure the element does not allow, 6 for characters
// where no text may stand, 21 for an unknown entity, 25 for an empty text and 29 for memory that
// ran out.
TEST(MathTool, AnswersTheStatusOfABadFormula) {
  // The expected output is the status line alone, so no node may be printed before the failure is
  // known. `draw` answers with the status of the layout that failed and draws nothing.
  RunMathToolCases({
      {"empty text", {"layout"}, "", "status 25\n", 1},
      {"text without elements", {"layout"}, "x", "status 6\n", 1},
      {"an empty math element", {"layout"}, "<math></math>", "status 5\n", 1},
      {"a fraction of three", {"layout"}, "<mfrac><mi>a</mi><mi>b</mi><mi>c</mi></mfrac>", "status 5\n", 1},
      {"a cell outside a row", {"layout"}, "<mtd><mi>a</mi></mtd>", "status 5\n", 1},
      {"a row outside a table", {"layout"}, "<mrow><mtr></mtr></mrow>", "status 5\n", 1},
      {"an end tag that closes another element", {"layout"}, "<mrow><mi>a</mrow></mi>", "status 5\n", 1},
      {"text between elements", {"layout"}, "<mrow><mi>a</mi>q<mi>b</mi></mrow>", "status 6\n", 1},
      {"text in a space", {"layout"}, "<mspace>q</mspace>", "status 6\n", 1},
      {"an unknown entity", {"layout"}, "<mi>&foo;</mi>", "status 21\n", 1},
      {"an arena of 16 bytes", {"layout", "--arena", "16"}, "<mi>x</mi>", "status 29\n", 1},
      {"drawing a failed layout", {"draw"}, "<mfrac><mi>a</mi></mfrac>", "status 5\n", 1},
  });
}

// A text line gives x, y, level, italic, bold, colour and the characters; a shape line gives the
// number of points, the code, the fill, the colour and the first two points only. A dash means
// that no colour was passed, which is also the result for a name that is not recognised. Children
// come before their parent's own strokes, so a fraction's bar follows both texts.
TEST(MathTool, DrawsTextsBarsAndStretchedSymbols) {
  // An arrow over a base of 10 runs from 0.7 to 9.3, 0.1 of the script em of 7 short at each end.
  // Its head is 0.3 of that em long, from 9.3 back to 7.2, and as high, from 22 to 24.1 around the
  // shaft at 23.05. The second head mirrors it at 0.7 + 2.1 = 2.8. The values near 2.56e-15 are
  // rounding residue where an arc meets the axis; they are compared as text, so reordering the
  // arithmetic of the arcs can change the expected lines.
  RunMathToolCases({
      {"a fraction's texts and its bar", {"draw"}, "<mfrac><mi>a</mi><mi>b</mi></mfrac>",
       "text 0 7 0 1 0 - a\ntext 0 -22 0 1 0 - b\npoly 2 0 0 - 0 0 10 0\n"},
      {"a fence with open bracket and no close", {"draw"}, "<mfenced open=\"[\" close=\"\"><mi>x</mi></mfenced>",
       "text 7 0 0 1 0 - x\npoly 4 0 0 - 5.375 20 5.375 -5\n"},
      {"parentheses are filled outlines of 46 points", {"draw"}, "<mrow><mo>(</mo><mi>x</mi><mo>)</mo></mrow>",
       "poly 46 0 1 - 4.75 20 4.8 20\ntext 6.25 0 0 1 0 - x\npoly 46 0 1 - 17.75 20 17.7 20\n"},
      {"a parenthesis as 10 control points", {"draw", "--curves"}, "<mo>(</mo>", "curve 10 0 1 - 3.75 20 3.8 20\n"},
      {"a brace is 76 points", {"draw"}, "<mo>{</mo>", "poly 76 0 1 - 3.75 20 3.65 20\n"},
      {"an integral sign is 106 points", {"draw"}, "<mo>&int;</mo>", "poly 106 0 1 - 18 23.2 17.9 23.2\n"},
      {"a double contour integral: two signs and four arcs", {"draw"}, "<mo>&Conint;</mo>",
       "poly 106 0 1 - 18 23.2 17.9 23.2\npoly 106 0 1 - 24 23.2 23.9 23.2\npoly 16 0 0 - 12 -8 4 -2.56462e-15\n"
       "poly 16 0 0 - 12 -8 20 -2.56462e-15\npoly 16 0 0 - 12 8 4 2.56462e-15\npoly 16 0 0 - 12 8 20 2.56462e-15\n"},
      {"a right arrow has one head", {"draw"}, "<mover><mi>x</mi><mo>&RightArrow;</mo></mover>",
       "text 0 0 0 1 0 - x\npoly 2 1 0 - 0.7 23.05 9.3 23.05\npoly 3 1 0 - 7.2 22 7.2 24.1\n"},
      {"a double arrow has two heads", {"draw"}, "<mover><mi>x</mi><mo>&LeftRightArrow;</mo></mover>",
       "text 0 0 0 1 0 - x\npoly 2 1 0 - 0.7 23.05 9.3 23.05\npoly 3 1 0 - 7.2 22 7.2 24.1\n"
       "poly 3 1 0 - 2.8 22 2.8 24.1\n"},
      {"a short colour", {"draw"}, "<mi mathcolor=\"#ABC\">x</mi>", "text 0 0 0 1 0 170,187,204 x\n"},
      {"colour names are lower case", {"draw"}, "<mi mathcolor=\"Red\">x</mi>", "text 0 0 0 1 0 - x\n"},
      {"an error is red", {"draw"}, "<merror><mi>x</mi></merror>", "text 0 0 0 1 0 255,0,0 x\n"},
      {"a phantom draws nothing", {"draw"}, "<mphantom><mi>x</mi></mphantom>", ""},
      {"a word in mi is upright", {"draw"}, "<mi>sin</mi>", "text 0 0 0 0 0 - sin\n"},
      {"mathvariant normal makes a letter upright", {"draw"}, "<mi mathvariant=\"normal\">x</mi>",
       "text 0 0 0 0 0 - x\n"},
      {"mathvariant bold", {"draw"}, "<mn mathvariant=\"bold\">2</mn>", "text 0 0 0 0 1 - 2\n"},
      {"ms is drawn as text", {"draw"}, "<ms>ab</ms>", "text 0 0 0 0 0 - ab\n"},
      {"an entity of several characters is drawn whole", {"draw"}, "<mi>&false;</mi>", "text 0 0 0 0 0 - false\n"},
      {"a minus sign is drawn as U+2212 where the caller puts the root", {"draw"}, "<mo>-</mo>",
       "text 0 0 0 0 0 - \xE2\x88\x92\n"},
  });
}

}  // namespace
}  // namespace oxe::test
