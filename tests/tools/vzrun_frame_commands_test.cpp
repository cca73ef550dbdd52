// The commands that set up a subplot's frame, typed as command lines into
// the headless runtime: what scale, daspect and scalefactor answer, the
// keywords and statuses of scale, plotoption and figurestyle, and the
// objects of ticks, tickformat, legend and altscale in the figure dump.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "support/runner_process.h"
#include "vzrun_line_cases.h"

namespace {

using LineCase = oxe::test::VzrunLineCase;

// Hands a table to the shared runner of vzrun line cases. The tables sent through here pass false
// for dump because they expect printed answers or messages; the two tests that read the figure
// dump call vzrun themselves with --dump-figures.
void RunFrameLineCases(const std::vector<LineCase>& cases, bool dump) {
  oxe::test::RunVzrunLineCases(cases, dump);
}

using Outcome = oxe::test::RunnerOutcome;

// The kind is read back as the second output of scale, and the limits as the first, which is 0 by
// 0 until something sets them. Of a pair such as 'linlin/loglog' the part before the slash is
// answered. In the numeric rows 64 with the ignored bits 2 and 4 answers linlog, and adding 1 to
// 64 makes it loglog. The 'equal' row shows the margin of automatic axes: limits 0 to 1 come back
// as -1/48 = -0.020833 and 1 + 1/48 = 1.0208.
TEST(VzrunFrameCommands, ScaleKinds) {
  RunFrameLineCases(
      {
          {"[l, k] = scale(); disp(size(l)); disp(k)", 0, "         0         0\nlinlin\n", ""},
          {"scale('logdb'); [l, k] = scale(); disp(k)", 0, "logdb\n", ""},
          {"scale('lindb'); [l, k] = scale(); disp(k)", 0, "lindb\n", ""},
          {"scale('linlog'); [l, k] = scale(); disp(k)", 0, "linlog\n", ""},
          {"scale(1 + 64); [l, k] = scale(); disp(k)", 0, "loglog\n", ""},
          {"scale(128); [l, k] = scale(); disp(k)", 0, "lindb\n", ""},
          // Bits other than the five codes are ignored.
          {"scale(2 + 4 + 64); [l, k] = scale(); disp(k)", 0, "linlog\n", ""},
          {"scale('linlin/loglog'); [l, k] = scale(); disp(k)", 0, "linlin\n", ""},
          {"scale('loglog/linlin'); [l, k] = scale(); disp(k)", 0, "loglog\n", ""},
          // After the first scale command the kind of the user's axes stays.
          {"scale('loglog'); scale('linlin'); [l, k] = scale(); disp(k)", 0, "loglog\n", ""},
          {"scale('equal', [0 1 0 1]); disp(scale())", 0,
           " -2.0833e-2    1.0208 -2.0833e-2    1.0208\n", ""},
      },
      false);
}

// The message depends on what is wrong. A lone text that is no kind, in either half of a pair or
// in the wrong case, is an unknown option, while the same bad word after limits is a bad argument.
// Numeric vectors of 0, 3 or 8 elements are refused as bad arguments, where 2, 4 and 6 limits are
// taken in the test below. Asking for an output while also passing a kind is refused for its input
// arguments.
TEST(VzrunFrameCommands, ScaleRefusals) {
  RunFrameLineCases(
      {
          {"scale('linlin/xyz')", 1, "", "Unknown option 'scale'"},
          {"scale('linlin/equal')", 1, "", "Unknown option 'scale'"},
          {"scale('/loglog')", 1, "", "Unknown option 'scale'"},
          {"scale('linlin/')", 1, "", "Unknown option 'scale'"},
          {"scale('lin')", 1, "", "Unknown option 'scale'"},
          {"scale('Loglog')", 1, "", "Unknown option 'scale'"},
          {"scale([0 1], 'lin')", 1, "", "Bad argument 'scale'"},
          {"scale('loglog', 'linlin')", 1, "", "Wrong type 'scale'"},
          {"scale(1, 2, 3)", 1, "", "Bad argument 'scale'"},
          {"scale([1 2 3])", 1, "", "Bad argument 'scale'"},
          {"scale([])", 1, "", "Bad argument 'scale'"},
          {"scale(1:8)", 1, "", "Bad argument 'scale'"},
          {"scale({1})", 1, "", "Wrong type 'scale'"},
          {"x = scale('linlin')", 1, "", "Too many input arguments 'scale'"},
      },
      false);
}

// Limits are answered in pairs for x, y and z, and a shorter vector leaves the later pairs alone:
// after six limits, [2 3] changes x and keeps -1 1 0 5. The margin is 1/48 of each range, so x
// from 0 to 20 gains 20/48 = 0.4167 and y from 1 to 3 gains 2/48 = 0.0417 at each end. Limits
// given with the lock come back as typed, while 0 to 10 given without it comes back as -0.2083 to
// 10.2083.
TEST(VzrunFrameCommands, ScaleLimitsAndLock) {
  RunFrameLineCases(
      {
          {"scale([0 10 -1 1 0 5]); disp(scale())", 0,
           "         0        10        -1         1         0         5\n", ""},
          // A 3-D subplot takes later pairs as they are.
          {"plot([1 2]); scale([0 10 -1 1 0 5]); scale([2 3]); disp(scale())", 0,
           "         2         3        -1         1         0         5\n", ""},
          // The data ranges widened by 1/48 on each side.
          {"plot([0 10 20], [1 2 3]); scale('lock'); disp(scale())", 0,
           "   -0.4167   20.4167    0.9583    3.0417\n", ""},
          {"plot([0 10 20], [1 2 3]); scale('lock'); scale()", 0,
           "ans =\n   -0.4167   20.4167    0.9583    3.0417\n", ""},
          // Without the lock the automatic axes are not reported.
          {"plot([0 10 20], [1 2 3]); disp(size(scale()))", 0, "         0         0\n", ""},
          // "lock" locks only alone.
          {"plot([0 10 20], [1 2 3]); scale('lock', 1); disp(size(scale()))", 0,
           "         0         0\n", ""},
          // Nothing to lock before there is a scale.
          {"scale('lock'); disp(size(scale()))", 0, "         0         0\n", ""},
          {"plot([0 10 20], [1 2 3]); scale('lock', [0 10]); disp(scale())", 0,
           "         0        10\n", ""},
          // x fixed at [2 3] stays: other limits with the lock leave it.
          {"plot([0 10 20], [1 2 3]); scale('lock', [2 3]); scale('lock', [0 10]); disp(scale())", 0,
           "         2         3\n", ""},
          {"plot([0 10 20], [1 2 3]); scale('lock', [2 3]); scale('lock', [2 3]); disp(scale())", 0,
           "         2         3\n", ""},
          // Only x was fixed: x and y given with the lock take effect.
          {"scale('lock', [2 3]); scale('lock', [2 3 0 1]); disp(scale())", 0,
           "         2         3         0         1\n", ""},
          // Limits without the lock keep the margin of automatic axes.
          {"plot(1:3); scale([0 10 -1 1]); disp(scale())", 0,
           "   -0.2083   10.2083   -1.0417    1.0417\n", ""},
      },
      false);
}

// The two commands treat short input differently. daspect takes three numbers, or an empty array
// that brings back 1 1 1; scalefactor refuses the empty array, spreads one number over the three
// axes and fills a missing third with 1. With no ratio given, daspect answers from the data: the
// ranges 10, 20.3 and 10 stand as 1 : 2.03 : 1 and are answered as 1 2 1.
TEST(VzrunFrameCommands, DataAspectAndScaleFactors) {
  RunFrameLineCases(
      {
          {"daspect([1 2 3]); disp(daspect())", 0, "         1         2         3\n", ""},
          {"daspect([1 2 3]); daspect([]); disp(daspect())", 0, "         1         1         1\n", ""},
          {"daspect()", 0, "ans =\n         1         1         1\n", ""},
          {"daspect([1 2])", 1, "", "Bad size 'daspect'"},
          {"daspect([1 2 3 4])", 1, "", "Bad size 'daspect'"},
          {"daspect({1, 2, 3})", 1, "", "Wrong type 'daspect'"},
          {"plot3([0 10], [0 20.3], [0 10]); disp(daspect())", 0, "         1         2         1\n", ""},
          {"scalefactor(2); disp(scalefactor())", 0, "         2         2         2\n", ""},
          {"scalefactor([2 3]); disp(scalefactor())", 0, "         2         3         1\n", ""},
          {"scalefactor([2 3 4]); disp(scalefactor())", 0, "         2         3         4\n", ""},
          {"scalefactor()", 0, "ans =\n         1         1         1\n", ""},
          {"scalefactor([])", 1, "", "Bad size 'scalefactor'"},
          {"scalefactor([1 2 3 4])", 1, "", "Bad size 'scalefactor'"},
          {"scalefactor({2})", 1, "", "Wrong type 'scalefactor'"},
      },
      false);
}

// Keywords must match whole and in lower case. The prefix "no" belongs to certain keywords:
// 'noframe' is accepted, but 'nofullgrid', 'notllegend' and a bare 'no' are not. Accepted options
// and texts print nothing, so those rows expect empty output and status 0. One argument that is
// not a string is enough to refuse the command, even after a good one.
TEST(VzrunFrameCommands, PlotOptionKeywordsAndTexts) {
  RunFrameLineCases(
      {
          {"plotoption('noframe', 'tllegend')", 0, "", ""},
          {"plotoption()", 0, "", ""},
          {"plotoption('Frame')", 1, "", "Unknown option 'plotoption'"},
          {"plotoption('nofullgrid')", 1, "", "Unknown option 'plotoption'"},
          {"plotoption('notllegend')", 1, "", "Unknown option 'plotoption'"},
          {"plotoption('no')", 1, "", "Unknown option 'plotoption'"},
          {"plotoption('frames')", 1, "", "Unknown option 'plotoption'"},
          {"plotoption('frame', 1)", 1, "", "Wrong type 'plotoption'"},
          {"label('x', 'y', 'z'); title('t')", 0, "", ""},
          {"label(1)", 1, "", "Wrong type 'label'"},
          {"label('x', {1})", 1, "", "Wrong type 'label'"},
          {"title({1})", 1, "", "Wrong type 'title'"},
      },
      false);
}

// Without a style the command answers the entry as a structure, and with one it changes the entry,
// so most rows set and then read back. Short colors are answered by name, 'r' as red. The fields
// depend on the kind of entry: a grid refuses Bold and a title font refuses LineWidth, each as an
// unknown named argument. LineWidth is not listed for the untouched grid but can be read once it
// has been set.
TEST(VzrunFrameCommands, FigureStyles) {
  RunFrameLineCases(
      {
          {"figurestyle('titlefont')", 0,
           "ans =\nFont: ''\nSize: []\nBold: true\nItalic: false\nUnderline: false\n", ""},
          {"s = figurestyle('grid')", 0, "s =\nColor: 'silver'\nLineStyle: 'n'\n", ""},
          {"figurestyle('grid', 'r'); disp(figurestyle('grid').Color)", 0, "red\n", ""},
          // An empty style leaves the entry.
          {"figurestyle('grid', ''); disp(figurestyle('grid').Color)", 0, "silver\n", ""},
          {"figurestyle('grid', LineWidth=2); disp(figurestyle('grid').LineWidth)", 0,
           "         2\n", ""},
          {"figurestyle('labelfont', Size=14, Italic=true); f = figurestyle('labelfont'); "
           "disp([f.Size, f.Italic])",
           0, "        14         1\n", ""},
          // A new figure starts from the default styles.
          {"defaultstyle('draw', 'b'); figure; disp(figurestyle('draw').Color)", 0, "blue\n", ""},
          {"figurestyle('Grid', 'r')", 1, "", "Unknown option 'figurestyle'"},
          {"figurestyle('grid', Bold=true)", 1, "", "Unknown named argument 'figurestyle'"},
          {"figurestyle('titlefont', LineWidth=2)", 1, "", "Unknown named argument 'figurestyle'"},
          {"figurestyle({1})", 1, "", "Wrong type 'figurestyle'"},
          // A font is given as a structure only; the entry stays.
          {"figurestyle('legendfont', 'Arial')", 1, "", "Wrong type 'figurestyle'"},
          {"figurestyle('titlefont', struct('Font', 'Serif', 'Size', 9)); "
           "f = figurestyle('titlefont'); disp(f.Font); disp(f.Size)",
           0, "Serif\n         9\n", ""},
      },
      false);
}

// The text a dump starts with as soon as a command has put an object into the figure. Rows whose
// commands leave no object expect an empty dump, without even these two lines.
const char kMarker[] = "figure 0\n77 -1 -1 1 | - | 0\n";

TEST(VzrunFrameCommands, ObjectsInTheDump) {
  // A std::string copy, because two character arrays cannot be joined with + in the rows below.
  const std::string marker = kMarker;
  // In the ticks, tickformat and altscale lines the fourth field counts the numbers after the last
  // bar. For ticks these are the axis from 0, the number of ticks, the ticks, the number of minor
  // ticks, those, and the length of the text: x with 0 5 10 gives 0, 3, 0 5 10, 0, 0, which is 7
  // numbers. The axis is typed as a letter in either case or counted from 1, so 2 and int8(2) are
  // dumped as 1.
  const std::vector<std::pair<LineCase, std::string>> cases = {
      {{"ticks('x', [0 5 10])", 0, "", ""}, marker + "63 -1 -1 7 | - | 0 3 0 5 10 0 0\n"},
      {{"ticks(2, [1; 2], [1.5])", 0, "", ""}, marker + "63 -1 -1 7 | - | 1 2 1 2 1 1.5 0\n"},
      {{"ticks('x', [1 2], zeros(0, 1))", 0, "", ""}, marker + "63 -1 -1 6 | - | 0 2 1 2 0 0\n"},
      {{"ticks(int8(2), 4)", 0, "", ""}, marker + "63 -1 -1 5 | - | 1 1 4 0 0\n"},
      {{"ticks('X', [])", 0, "", ""}, marker + "63 -1 -1 4 | - | 0 0 0 0\n"},
      {{"tickformat('X', '')", 0, "", ""}, marker + "64 -1 -1 2 | - | 0 0\n"},
      // After other objects no second marker.
      {{"plot(1); tickformat(2, '')", 0, "", ""},
       marker +
           "1 -1 1 11 | width=0 line=_ flags=1 color=ff000000 fill=ff000000 size=0 marker=none "
           "edge=ff000000 face=ffffffff | 1 1 1\n64 -1 -1 2 | - | 1 0\n"},
      {{"altscale(true)", 0, "", ""}, marker + "65 -1 -1 1 | - | 1\n"},
      {{"altscale(false)", 0, "", ""}, marker + "65 -1 -1 1 | - | 0\n"},
      {{"legend('')", 0, "", ""}, ""},
      // Only the refused command's objects are missing.
      {{"ticks('x', 1); ticks('z', 1)", 1, "", "Bad argument 'ticks'"},
       marker + "63 -1 -1 5 | - | 0 1 1 0 0\n"},
      {{"ticks(3, 1:3)", 1, "", "Bad argument 'ticks'"}, ""},
      {{"ticks('xy', 1)", 1, "", "Bad argument 'ticks'"}, ""},
      {{"ticks(1.5, 1)", 1, "", "Non-integer"}, ""},
      {{"ticks('x', 1, 'a', 2)", 1, "", "Wrong type 'ticks'"}, ""},
      {{"ticks('x', 1, 2, 3)", 1, "", "Wrong type 'ticks'"}, ""},
      {{"ticks('x', 1, {2})", 1, "", "Wrong type 'ticks'"}, ""},
      {{"tickformat('z', '%g')", 1, "", "Bad argument 'tickformat'"}, ""},
      {{"altscale({1})", 1, "", "Wrong type 'altscale'"}, ""},
      {{"legend('a', 5)", 1, "", "Wrong type 'legend'"}, ""},
  };
  // The third field of a LineCase is not read here; the expected output is the dump paired with
  // it.
  for (const auto& [c, dump] : cases) {
    oxe::test::ProgramDirectory dir("vzrun");
    const Outcome outcome = dir.Run(VZRUN, {"-e", c.text, "--dump-figures"}, dir.path());
    EXPECT_EQ(outcome.exitCode, c.exitCode) << c.text << "\n" << outcome.err;
    // The comparison is exact: these commands print nothing of their own, so the dump must be the
    // whole of standard output.
    EXPECT_EQ(outcome.out, dump) << c.text;
    // An empty text is found at position 0 of whatever was written, so a row constrains standard
    // error only when it names a message.
    EXPECT_NE(outcome.err.find(c.err), std::string::npos) << c.text << "\n" << outcome.err;
  }
}

// The texts of ticks, tickformat and legend: their lengths and slot counts,
// the lines of a legend and the bytes packed 8 to a slot, read back by OXE
// from the dump's numbers.
TEST(VzrunFrameCommands, TextObjectsCountTheirBytes) {
  struct TextCase {
    const char* text;
    const char* header;  // the object's header and counts, up to its text
  };
  // The count in the header covers the numbers and the text, packed at 8 bytes a slot: '%8.3f
  // units' has 11 bytes, so 2 numbers and 2 slots make 4. A legend has 6 numbers, 8 more for each
  // line and then its text: two lines in 4 bytes give 6 + 16 + 1 = 23. A newline at the end adds a
  // byte but no line; an empty line in the middle counts as one.
  const TextCase cases[] = {
      {"ticks('Y', [1 2], [1.5], 'a|b')", "63 -1 -1 8 | - | 1 2 1 2 1 1.5 3 "},
      {"ticks(2, [1 2], 'ab')", "63 -1 -1 7 | - | 1 2 1 2 0 2 "},
      {"tickformat('y', '%.1f')", "64 -1 -1 3 | - | 1 4 "},
      {"tickformat(1, '%8.3f units')", "64 -1 -1 4 | - | 0 11 "},
      {"legend('abc')", "62 -1 -1 15 | - | 1 3 0 0 0 0 "},
      {"legend(sprintf('a\\nb\\n'), 'r,b')", "62 -1 -1 23 | - | 2 4 0 0 0 0 "},
      {"legend(sprintf('a\\n\\nb'))", "62 -1 -1 31 | - | 3 4 0 0 0 0 "},
      {"legend('sixteen chars...', 'r')", "62 -1 -1 16 | - | 1 16 0 0 0 0 "},
  };
  for (const TextCase& c : cases) {
    oxe::test::ProgramDirectory dir("vzrun");
    const Outcome outcome = dir.Run(VZRUN, {"-e", c.text, "--dump-figures"}, dir.path());
    EXPECT_EQ(outcome.exitCode, 0) << c.text << "\n" << outcome.err;
    // With a start position of 0, rfind can match only at the beginning, which makes this a test
    // of the prefix.
    EXPECT_EQ(outcome.out.rfind(kMarker, 0), 0u) << c.text << "\n" << outcome.out;
    // The newline in front ties the header to the start of a line, and the space at its end keeps
    // a length of 3 from matching 30. The packed text behind it is not compared.
    EXPECT_NE(outcome.out.find(std::string("\n") + c.header), std::string::npos)
        << c.text << "\n" << outcome.out;
  }
}

}  // namespace
