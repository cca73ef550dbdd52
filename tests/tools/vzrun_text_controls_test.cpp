// The text, formula, active-region and control commands typed as command
// lines into the headless runtime: their objects in the figure dump (texts
// as one quoted item) and their refusals.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "support/runner_process.h"
#include "vzrun_line_cases.h"

namespace {

using LineCase = oxe::test::VzrunLineCase;

// The dump flag holds for a whole list, so a test that checks both accepted lines and refusals
// calls this once for each kind. A case gives the command line, the exit code, the standard output
// and the standard error text, in that order. With dump the expected output carries the figure
// listing; without it, just what the line itself prints.
void RunLineCases(const std::vector<LineCase>& cases, bool dump) {
  oxe::test::RunVzrunLineCases(cases, dump);
}

using Outcome = oxe::test::RunnerOutcome;

// What the dump holds ahead of the first object a command appends. After it, an object's line has
// its type number, its id (-1 when none is given), an index, and the number of 8-byte slots of the
// data after the bar.
const std::string kFigure = "figure 0\n77 -1 -1 1 | - | 0\n";

// The dump spells a NUL byte as the four characters \x00, so the backslash is doubled here and no
// real NUL enters the expected text. Nuls(2) gives eight characters; zero or a negative n gives an
// empty string.
std::string Nuls(int n) {
  std::string s;
  for (int k = 0; k < n; ++k) s += "\\x00";
  return s;
}

// Text is packed eight bytes to a slot behind its length: 'hello' needs 1 + 1 = 2 slots, and the
// 33 bytes of the converted TeX need 5 after 8 numbers, hence 13. The alignment letters add up, l
// = 1, r = 2, t = 4 and b = 8, so 'tr' gives 6 and 'LB' gives 9, while 'c' gives 0. Colours have
// red in the lowest byte: 4278190335 is FF0000FF in hexadecimal, and the default 4278190080 is
// FF000000.
TEST(VzrunTextControls, TextObjects) {
  RunLineCases(
      {
          {"text('hello')", 0, kFigure + "57 -1 -1 2 | 5 \"hello\"\n", ""},
          {"text(1, 2, 'hi', 'tr')", 0, kFigure + "58 -1 -1 6 | 1 2 0 6 2 \"hi\"\n", ""},
          {"text(1, 2, 'hi', 'LB')", 0, kFigure + "58 -1 -1 6 | 1 2 0 9 2 \"hi\"\n", ""},
          {"text(1, 2, 'hi', 'c')", 0, kFigure + "58 -1 -1 6 | 1 2 0 0 2 \"hi\"\n", ""},
          // The bytes of the selected character set; quotes and backslashes
          // written as bytes in the dump.
          {"text('\xC3\xA9')", 0, kFigure + "57 -1 -1 2 | 2 \"\\xC3\\xA9\"\n", ""},
          {"text(['a' 34 92 'b'])", 0, kFigure + "57 -1 -1 2 | 4 \"a\\x22\\x5Cb\"\n", ""},
          {"text('')", 0, kFigure + "57 -1 -1 1 | 0 \"\"\n", ""},
          // Nine bytes take two slots.
          {"text('123456789')", 0, kFigure + "57 -1 -1 3 | 9 \"123456789\"\n", ""},
          {"text(1, 2, 'hi', fontset('Bold', true))", 0,
           kFigure + "75 -1 -1 4 | 0 65 4278190080 \"\"\n58 -1 -1 6 | 1 2 0 0 2 \"hi\"\n"
                     "76 -1 -1 0 | \n",
           ""},
          // Font properties as named arguments, with a face name.
          {"text('hi', Font = 'Serif', Size = 12)", 0,
           kFigure + "75 -1 -1 4 | 12 64 4278190080 \"Serif\"\n57 -1 -1 2 | 2 \"hi\"\n"
                     "76 -1 -1 0 | \n",
           ""},
          {"math(0, 0, '<mi>x</mi>')", 0,
           kFigure + "59 -1 -1 10 | 0 0 0 0 0 4278190080 0 10 \"<mi>x</mi>\"\n", ""},
          {"math(1, 2, '<mn>1</mn>', 'r', debug = true)", 0,
           kFigure + "59 -1 -1 10 | 1 2 0 2 0 4278190080 1 10 \"<mn>1</mn>\"\n", ""},
          {"math(0, 0, '<mi>x</mi>', fontset('Size', 20, 'Color', 'red'))", 0,
           kFigure + "59 -1 -1 10 | 0 0 0 0 20 4278190335 0 10 \"<mi>x</mi>\"\n", ""},
          // TeX is stored as MathML.
          {"math(0, 0, '  $x^2$')", 0,
           kFigure + "59 -1 -1 13 | 0 0 0 0 0 4278190080 0 33 "
                     "\"<msup><mi>x</mi><mn>2</mn></msup>\"\n",
           ""},
      },
      true);
}

// A third number before the string selects other object types, 60 for text and 61 for formulas,
// with the same layout as 58 and 59; z takes the place of the 0 that the 2-D objects store.
TEST(VzrunTextControls, ThreeDimensionalText) {
  RunLineCases(
      {
          {"text(1, 2, 3, 'hi')", 0, kFigure + "60 -1 -1 6 | 1 2 3 0 2 \"hi\"\n", ""},
          {"text(1, 2, 3, 'hi', 'l')", 0, kFigure + "60 -1 -1 6 | 1 2 3 1 2 \"hi\"\n", ""},
          {"math(1, 2, 3, '<mi>z</mi>')", 0,
           kFigure + "61 -1 -1 10 | 1 2 3 0 0 4278190080 0 10 \"<mi>z</mi>\"\n", ""},
      },
      true);
  // The 3-D text marks the subplot 3-D: its scale has six limits before
  // anything is drawn.
  RunLineCases({{"text(1, 2, 3, 'hi'); disp(numel(scale()))", 0, "         6\n", ""},
                {"text(1, 2, 'hi'); disp(numel(scale()))", 0, "         0\n", ""}},
               false);
}

// The backslash of a TeX command is escaped twice, once for C++ and once for the OXE string
// literal: four in this source are two in the command line and one in the formula.
TEST(VzrunTextControls, TextRefusals) {
  // An alignment must be a string of known letters in an accepted combination, so 'x', 'lbc' and
  // the number 3 all fail as a wrong type. Numbers with no string among them, as in text(1, 2),
  // are reported as too many arguments, not too few.
  RunLineCases(
      {
          {"text(1, 2, 'hi', 'x')", 1, "", "Wrong type 'text'"},
          {"text(1, 2, 'hi', 'lbc')", 1, "", "Wrong type 'text'"},
          {"text(1, 2, 'hi', 3)", 1, "", "Wrong type 'text'"},
          {"text(1, 2)", 1, "", "Too many input arguments 'text'"},
          {"text('a', 'b')", 1, "", "Too many input arguments 'text'"},
          {"text(1, 2, 3, 4, 5, 6)", 1, "", "Too many input arguments 'text'"},
          {"text([1 2], 2, 'hi')", 1, "", "Non-scalar argument 'text'"},
          {"math(0, 0, '$\\\\frac{$')", 1, "", "Cannot convert from TeX to MathML 'math'"},
          {"fontset('Weight', 1)", 1, "", "Unknown option 'fontset'"},
          {"fontset(3)", 1, "", "Wrong type 'fontset'"},
          {"fontset(Weight = 1)", 1, "", "Unknown named argument 'fontset'"},
      },
      false);
  // Nothing of a failed TeX formula is appended, not even the marker.
  RunLineCases({{"try, math(0, 0, '$\\\\frac{$'), end; text('a')", 0,
                 kFigure + "57 -1 -1 2 | 1 \"a\"\n", ""}},
               true);
}

// Options come as name and value pairs or as named arguments, and an existing font set can be the
// base: Size 9 survives when Italic is added. Italic reads as false when it was not given.
TEST(VzrunTextControls, Fontset) {
  RunLineCases(
      {
          {"f = fontset('Bold', true); disp(f.Bold); disp(f.Italic)", 0, "true\nfalse\n", ""},
          {"f = fontset(fontset('Size', 9), Italic = true); disp(f.Size); disp(f.Italic)", 0,
           "         9\ntrue\n", ""},
      },
      false);
}

// Four scalars are the limits of a rectangle, stored as its corners: 0, 1, 2, 3 become x values 0
// 1 1 0 and y values 2 2 3 3. Two vectors are stored as they are. The data is a point count, the x
// values, then the y values, so n points take 2n + 1 slots: 9, 7 and 5 here.
TEST(VzrunTextControls, ActiveRegions) {
  RunLineCases(
      {
          {"activeregion(0, 1, 0, 1, 7)", 0, kFigure + "14 7 -1 9 | 4 0 1 1 0 0 0 1 1\n", ""},
          {"activeregion([0 1 1], [0 0 1], 3)", 0, kFigure + "14 3 -1 7 | 3 0 1 1 0 0 1\n", ""},
          {"activeregion([0 1], [2 3], id = 5)", 0, kFigure + "14 5 -1 5 | 2 0 1 2 3\n", ""},
          {"activeregion(0, 1, 2, 3, id = 4)", 0, kFigure + "14 4 -1 9 | 4 0 1 1 0 2 2 3 3\n",
           ""},
      },
      true);
  // The id is required, by position or by name. With four scalars and no id, the last one is used
  // up as the id and too few limits remain.
  RunLineCases(
      {
          // The last argument is taken for the id.
          {"activeregion([0 1 1], [0 0 1])", 1, "", "Non-scalar argument 'activeregion'"},
          {"activeregion([0 1 1], [0 0], 1)", 1, "", "Incompatible size 'activeregion'"},
          {"activeregion(0, 1, 2, 3)", 1, "", "Too few input arguments 'activeregion'"},
          {"activeregion(0, 1, 2, 3, 4, 5)", 1, "", "Illegal error 'activeregion'"},
          {"activeregion([0 1], [2 3], 1, other = 2)", 1, "",
           "Unknown named argument 'activeregion'"},
      },
      false);
}

// Lines of the label make separate sliders, with the values spread over them by row, and a single
// range row serves them all. The thumb count comes before the thumb values, so a second thumb with
// its own colour adds two slots, 14 instead of 12.
TEST(VzrunTextControls, Sliders) {
  // The empty range expects no kFigure either: a figure in which nothing was appended leaves no
  // trace in the dump.
  RunLineCases(
      {
          {"slider(sprintf('a\\nb'), [1; 2], [0 10])", 0,
           kFigure + "66 -1 1 12 | 0 10 -1 0 0 0 0 1 1 1 1 \"a\"\n"
                     "66 -1 2 12 | 0 10 -1 0 0 0 0 1 2 1 1 \"b\"\n",
           ""},
          // Tabs put the next slider two columns on in the same row; a
          // kind letter l makes it logarithmic; a style gives the thumbs'
          // colours; the sixth argument is the id.
          {"slider(sprintf('a\\tb'), [1 2; 3 4], [0 10; 1 100], 'xl', 'r,g', 9)", 0,
           kFigure + "66 9 1 14 | 0 10 0 0 0 0 0 2 1 2 4278190335 4278222848 1 \"a\"\n"
                     "67 9 2 14 | 1 100 2 0 0 0 0 2 3 4 4278190335 4278222848 1 \"b\"\n",
           ""},
          // An empty range appends nothing.
          {"slider('a', 1, []); disp(1)", 0, "         1\n", ""},
      },
      true);
  // A range row has two limits, and the three value rows fit neither the single label nor the two
  // range rows. The id in sixth place is the last argument accepted.
  RunLineCases(
      {
          {"slider('a', 1, [0 1 2])", 1, "", "Bad size 'slider'"},
          {"slider('a', [1; 2; 3], [0 1; 0 2])", 1, "", "Incompatible size 'slider'"},
          {"slider('a', 1, [0 1], 'l', 'r', 1, 2)", 1, "", "Too many input arguments 'slider'"},
      },
      false);
}

// The kind letter decides how the label is split. Kinds r and b make an object for each line, with
// value 0 when the values are empty; kind C and pushbutton make one object and keep the tabs
// inside its text, so "Opts", "x" and "y" with two tabs count 8 bytes.
TEST(VzrunTextControls, Buttons) {
  RunLineCases(
      {
          {"button(sprintf('a\\nb'), [1; 0], 'r')", 0,
           kFigure + "70 -1 1 8 | 1 0 0 0 0 1 1 \"a\"\n70 -1 2 8 | 0 0 0 0 0 1 1 \"b\"\n", ""},
          {"button(sprintf('a\\nb\\nc'), [], 'b')", 0,
           kFigure + "68 -1 1 8 | 0 0 0 0 0 1 1 \"a\"\n68 -1 2 8 | 0 0 0 0 0 1 1 \"b\"\n"
                     "68 -1 3 8 | 0 0 0 0 0 1 1 \"c\"\n",
           ""},
          {"button(sprintf('Opts\\tx\\ty'), 3, 'C', 'r', 4)", 0,
           kFigure + "69 4 1 8 | 3 0 0 0 0 4278190335 8 \"Opts\\x09x\\x09y\"\n", ""},
          {"pushbutton(sprintf('Go\\tRun'), 'g', id = 2)", 0,
           kFigure + "68 2 1 8 | 0 0 0 0 0 4278222848 6 \"Go\\x09Run\"\n", ""},
      },
      true);
  // Kind c has one value for its whole group, so a vector is refused where kind r takes one.
  RunLineCases(
      {
          {"button('a', [1 0], 'c')", 1, "", "Bad size 'button'"},
          {"button('a', 1, 'q')", 1, "", "Unknown option 'button'"},
          {"pushbutton('a', 'r', 1, 2)", 1, "", "Too many input arguments 'pushbutton'"},
          {"button('a', 1, 'c', other = 1)", 1, "", "Unknown named argument 'button'"},
      },
      false);
}

// In the menu, 1 and 5 are the byte lengths of the title and of the items. The title has no NUL
// after it but each item does, giving 1 + 2 + 3 = 6 bytes. The text field stores its label with a
// NUL, then the formatted value padded with NULs to leave room for editing in place: 2 + 4 + 13 =
// 19 bytes.
TEST(VzrunTextControls, PopupMenusAndTextFields) {
  RunLineCases(
      {
          {"popupmenu('M', {'a', 'bc'}, 2)", 0,
           kFigure + "71 -1 0 15 | 2 -1 2 1 5 0 0 0 0 0 0 0 0 1 \"Ma\\x00bc\\x00\"\n", ""},
          {"textfield('x', '%.2f', pi)", 0,
           kFigure + "72 -1 1 12 | 0 0 0 0 0 3.141592653589793 1 10 19 \"x\\x003.14" + Nuls(13) + "\"\n",
           ""},
      },
      true);
  // The selected item counts from 1, so with two items both 0 and 3 are out of range. A field's
  // format needs the percent sign and a known conversion letter at its end.
  RunLineCases(
      {
          {"popupmenu('Menu', {'a', 'b'}, 3)", 1, "", "Index out of range 'popupmenu'"},
          {"popupmenu('Menu', {'a', 'b'}, 0)", 1, "", "Index out of range 'popupmenu'"},
          {"popupmenu('Menu', 'ab', 1)", 1, "", "Wrong type 'popupmenu'"},
          {"textfield('x', '%q', 1)", 1, "", "Unknown option 'textfield'"},
          {"textfield('x', 'f', 1)", 1, "", "Unknown option 'textfield'"},
          {"textfield('x', '%.2', 1)", 1, "", "Unknown option 'textfield'"},
      },
      false);
}

TEST(VzrunTextControls, TabsAndVerticalControls) {
  RunLineCases(
      {
          {"settabs([3 5])", 0, kFigure + "73 -1 -1 6 | 2 0 0 10 \"xxx\\x09xxxxx\\x09\"\n", ""},
          // NaN and negative widths count as 0.
          {"settabs([NaN -2 1.9])", 0, kFigure + "73 -1 -1 6 | 3 0 0 0 4 \"\\x09\\x09x\\x09\"\n",
           ""},
          {"settabs(sprintf('ab\\tc'))", 0, kFigure + "73 -1 -1 5 | 2 0 0 4 \"ab\\x09c\"\n", ""},
          {"settabs(sprintf('ab\\t'))", 0, kFigure + "73 -1 -1 4 | 1 0 3 \"ab\\x09\"\n", ""},
          {"vertcontrols(true)", 0, kFigure + "74 -1 -1 1 | 1\n", ""},
          {"vertcontrols(0)", 0, kFigure + "74 -1 -1 1 | 0\n", ""},
      },
      true);
  // 1e300 fits no 64-bit integer, so it covers a width that cannot simply be converted and added
  // up.
  RunLineCases(
      {
          // The text length is counted in 64 bits before anything is written.
          {"settabs(1e9)", 1, "", "Plot memory overflow"},
          {"settabs(1e300)", 1, "", "Plot memory overflow"},
          {"settabs({1})", 1, "", "Wrong type 'settabs'"},
          {"vertcontrols({1})", 1, "", "Wrong type 'vertcontrols'"},
      },
      false);
}

}  // namespace
