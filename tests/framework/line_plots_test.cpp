// Line plots typed in a command window: what each command appends to the
// current figure's display list, compared as the figure dump.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

#include "framework/framework_context.h"
#include "plot_style_texts.h"
#include "support/framework_host.h"

namespace oxe {
namespace {

using test::TestFramework;

// Style texts of the dump for the styles the cases use.
using test::kPlain;
// Colours have alpha in the top byte and red in the lowest, so opaque black is ff000000 and opaque
// red ff0000ff.
const std::string kRed =
    "width=0 line=_ flags=0 color=ff0000ff fill=ff000000 size=0 marker=none edge=ffffffff "
    "face=ffffffff";
const std::string kStairs =
    "width=0 line=_ flags=64 color=ff000000 fill=ff000000 size=0 marker=none edge=ffffffff "
    "face=ffffffff";
// Infinite lines carry a shorter style without size, marker, edge and face. Flags is 1 when no
// style was given and 0 when one was.
const std::string kShort = "width=0 line=_ flags=1 color=ff000000 fill=ff000000";
const std::string kGreenShort = "width=0 line=_ flags=0 color=ff008000 fill=ff000000";
// Heads the list of a figure once, before its first object, however many commands follow.
const std::string kMarker = "77 -1 -1 1 | - | 0\n";

std::string Object(const std::string& header, const std::string& style, const std::string& data) {
  return header + " | " + style + " | " + data + "\n";
}

struct DumpCase {
  const char* what;
  std::vector<std::string> lines;  // run one after the other in a command window
  // Lets a case prepare a figure with commands that must succeed and then test a single one that
  // fails.
  int status;                      // of the last line; the others succeed
  std::string dump;
};

// Each case gets a framework of its own, so no figure or id carries over. The dump is compared
// after the last line even when that line was refused, which shows what a failed command left
// behind. The comparison is textual, so even the sign of a zero counts.
void RunDumpCases(const std::vector<DumpCase>& cases) {
  for (const DumpCase& c : cases) {
    TestFramework fw;
    ASSERT_EQ(fw.EnableFigureWindows(), 0);
    for (size_t k = 0; k < c.lines.size(); ++k) {
      const int expected = k + 1 == c.lines.size() ? c.status : 0;
      EXPECT_EQ(fw.RunInFigure(c.lines[k]), expected) << c.what << ": " << c.lines[k] << "\n"
                                                      << fw.errWithoutGrowth();
    }
    EXPECT_EQ(fw.DumpFigures(), c.dump) << c.what;
  }
}

TEST(LinePlots, CurvesOfPlotAndPlot3) {
  // Data is the point count, then all x, then all y, and for plot3 all z. Stairs repeat points to
  // draw the steps, so n points become 2n - 1: x 1 2 3 with y 4 5 6 is stored as x 1 2 2 3 3 and y
  // 4 4 5 5 6. An empty y succeeds and still leaves the marker.
  RunDumpCases({
      {"a style and a positional id", {"plot([0 1], [0 2], 'r', 7)"}, 0,
       "figure 0\n" + kMarker + Object("1 7 1 13", kRed, "2 0 1 0 2")},
      {"y alone: x counts from 1", {"plot([4 5 6])"}, 0,
       "figure 0\n" + kMarker + Object("1 -1 1 15", kPlain, "3 1 2 3 4 5 6")},
      {"each row of y is a line", {"plot([1 2; 3 4])"}, 0,
       "figure 0\n" + kMarker + Object("1 -1 1 13", kPlain, "2 1 2 1 2") +
           Object("1 -1 2 13", kPlain, "2 1 2 3 4")},
      {"a shared x and a column y: horizontal lines", {"plot([1 2 3], [5; 6])"}, 0,
       "figure 0\n" + kMarker + Object("1 -1 1 15", kPlain, "3 1 2 3 5 5 5") +
           Object("1 -1 2 15", kPlain, "3 1 2 3 6 6 6")},
      {"rows of x and y paired", {"plot([1 2; 3 4], [5 6; 7 8])"}, 0,
       "figure 0\n" + kMarker + Object("1 -1 1 13", kPlain, "2 1 2 5 6") +
           Object("1 -1 2 13", kPlain, "2 3 4 7 8")},
      {"a complex y plots its real part", {"plot([1+2i 3-1i])"}, 0,
       "figure 0\n" + kMarker + Object("1 -1 1 13", kPlain, "2 1 2 1 3")},
      {"stairs: 3 points stored as 5", {"plot([1 2 3], [4 5 6], 's')"}, 0,
       "figure 0\n" + kMarker + Object("1 -1 1 19", kStairs, "5 1 2 2 3 3 4 4 5 5 6")},
      {"the named id", {"plot([1 2], id=4)"}, 0,
       "figure 0\n" + kMarker + Object("1 4 1 13", kPlain, "2 1 2 1 2")},
      {"styles cycle over the lines", {"plot([1 2; 3 4], 'r,s')"}, 0,
       "figure 0\n" + kMarker + Object("1 -1 1 13", kRed, "2 1 2 1 2") +
           Object("1 -1 2 15", kStairs, "3 1 2 2 3 3 4")},
      {"plot3", {"plot3([1 2], [3 4], [5 6])"}, 0,
       "figure 0\n" + kMarker + Object("15 -1 1 15", kPlain, "2 1 2 3 4 5 6")},
      {"a second command appends to the same list", {"plot(1)", "plot(2)"}, 0,
       "figure 0\n" + kMarker + Object("1 -1 1 11", kPlain, "1 1 1") +
           Object("1 -1 1 11", kPlain, "1 1 2")},
      {"an empty y: only the marker", {"plot([])"}, 0, "figure 0\n" + kMarker},
  });
}

TEST(LinePlots, RefusedPlotsAppendNothing) {
  // An empty dump means that not even the marker was appended, so the arguments are checked before
  // the list is touched. In the last case the marker and the curve come from the first command.
  RunDumpCases({
      {"a number is no style", {"plot(1:3, [4 5 6], 5)"}, 45, ""},
      {"an int32 y", {"plot(int32([1 2]))"}, 45, ""},
      {"a logical y", {"plot([true false])"}, 45, ""},
      {"two arguments after the style", {"plot([1 2], 'r', 1, 2)"}, 45, ""},
      {"three data arguments for plot", {"plot(1, 2, 3)"}, 45, ""},
      {"a string y", {"plot('ab')"}, 45, ""},
      {"x and y of other lengths", {"plot([1 2 3], [1 2])"}, 20, ""},
      {"rows that do not pair", {"plot([1 2; 3 4; 5 6], [1 2; 3 4])"}, 20, ""},
      {"a positional id that is no scalar", {"plot([1 2], 'r', [1 2])"}, 104, ""},
      {"an unknown named argument", {"plot([1 2], foo=1)"}, 130, ""},
      {"a cell is no data", {"plot({1, 2})"}, 45, ""},
      {"an error keeps what came before", {"plot(1)", "plot(int8(1))"}, 45,
       "figure 0\n" + kMarker + Object("1 -1 1 11", kPlain, "1 1 1")},
  });
}

TEST(LinePlots, PolarCurves) {
  // The points are stored as x = rho cos(theta) and y = rho sin(theta). For the angle pi and
  // radius 2 the y value is 2.4492935982947064e-16 and not 0, since pi is rounded in a double.
  RunDumpCases({
      {"a point on the x axis", {"polar(0, 1)"}, 0,
       "figure 0\n" + kMarker + Object("1 -1 1 11", kPlain, "1 1 0")},
      {"a positional id after the style", {"polar([0 pi], [2 2], 'r', 3)"}, 0,
       "figure 0\n" + kMarker + Object("1 3 1 13", kRed, "2 2 -2 0 2.4492935982947064e-16")},
      {"one theta row for two rho rows", {"polar(0, [1; 2])"}, 0,
       "figure 0\n" + kMarker + Object("1 -1 1 11", kPlain, "1 1 0") +
           Object("1 -1 2 11", kPlain, "1 2 0")},
      {"more arguments than the form", {"polar(1, 2, 'r', 3, 4)"}, 124, ""},
      {"columns that differ", {"polar([1 2], [1 2 3])"}, 20, ""},
      {"a cell is no angle", {"polar({1}, 1)"}, 46, ""},
  });
}

TEST(LinePlots, InfiniteLinesAndPlanes) {
  // A line is stored as a normal n and a constant c with n · p = c. Given a direction and a point,
  // the normal is the direction turned by a right angle: (1, 0) through (2, 3) gives (0, -1) and c
  // = -3. A 3-D line is two such planes of four numbers: (0, 0, 2) through (1, 1, 1) gives normals
  // (0, 2, 0) and (-2, 0, 0) with constants 2 and -2. A single plane is filled up with zeros.
  RunDumpCases({
      {"y = 2 from constants", {"line([0 1], 2)"}, 0,
       "figure 0\n" + kMarker + Object("5 -1 1 7", kShort, "0 1 2")},
      {"through (2, 3) along (1, 0)", {"line([1 0], [2 3])"}, 0,
       "figure 0\n" + kMarker + Object("5 -1 1 7", kShort, "0 -1 -3")},
      {"a style and an id", {"line([0 1], 2, 'g', 9)"}, 0,
       "figure 0\n" + kMarker + Object("5 9 1 7", kGreenShort, "0 1 2")},
      {"one normal for two constants", {"line([1 1], [1; 2])"}, 0,
       "figure 0\n" + kMarker + Object("5 -1 1 7", kShort, "1 1 1") +
           Object("5 -1 2 7", kShort, "1 1 2")},
      {"two planes make one 3-D line", {"line3([1 0 0; 0 1 0], [1; 2])"}, 0,
       "figure 0\n" + kMarker + Object("16 -1 1 12", kShort, "1 0 0 1 0 1 0 2")},
      {"a single plane", {"line3([0 0 1], 4)"}, 0,
       "figure 0\n" + kMarker + Object("16 -1 1 12", kShort, "0 0 1 4 0 0 0 0")},
      {"a 3-D line through a point along x", {"line3([1 0 0], [0 0 0])"}, 0,
       "figure 0\n" + kMarker + Object("16 -1 1 12", kShort, "0 -1 0 0 -0 0 1 0")},
      {"a 3-D line along z", {"line3([0 0 2], [1 1 1])"}, 0,
       "figure 0\n" + kMarker + Object("16 -1 1 12", kShort, "0 2 -0 2 -2 0 0 -2")},
      {"nothing against one row: nothing at all", {"line(zeros(0, 2), 1)"}, 0, ""},
      {"more arguments than the form", {"line([0 1], 2, 'r', 1, 2)"}, 124, ""},
      {"a normal of one column", {"line(1, 2)"}, 21, ""},
      {"constants of three columns for line", {"line([0 1], [1 2 3])"}, 21, ""},
      {"rows that do not pair", {"line([1 2; 3 4], [1; 2; 3])"}, 20, ""},
      {"planes come in pairs", {"line3([1 0 0; 0 1 0; 0 0 1], [1; 2; 3])"}, 21, ""},
      {"several points for line3", {"line3([1 0 0; 0 1 0], [0 0 0; 1 1 1])"}, 21, ""},
  });
}

TEST(LinePlots, ClearedAndSeveralFigures) {
  // Clearing removes the marker along with the curves, so the next command has to write it again.
  // Line numbers start at 1 in each command, which is why two curves in one figure can both carry
  // 1.
  RunDumpCases({
      {"clf empties the list", {"plot(1)", "clf"}, 0, ""},
      {"the next command starts with the marker", {"plot(1)", "clf", "plot(2)"}, 0,
       "figure 0\n" + kMarker + Object("1 -1 1 11", kPlain, "1 1 2")},
      {"two figures", {"plot(1)", "figure", "plot(2)"}, 0,
       "figure 0\n" + kMarker + Object("1 -1 1 11", kPlain, "1 1 1") + "figure 1\n" + kMarker +
           Object("1 -1 1 11", kPlain, "1 1 2")},
      {"back to the first", {"plot(1)", "figure", "figure(0)", "plot(2)"}, 0,
       "figure 0\n" + kMarker + Object("1 -1 1 11", kPlain, "1 1 1") +
           Object("1 -1 1 11", kPlain, "1 1 2")},
  });
}

// The numbers of one object line of the dump: header, then the data.
std::vector<double> DataOf(const std::string& line) {
  std::vector<double> values;
  const size_t bar = line.rfind(" | ");
  std::istringstream in(line.substr(bar + 3));
  for (std::string word; in >> word;) values.push_back(std::strtod(word.c_str(), nullptr));
  return values;
}

TEST(LinePlots, FplotSamplesAStraightLineAtTheLargestStep) {
  TestFramework fw;
  ASSERT_EQ(fw.EnableFigureWindows(), 0);
  ASSERT_EQ(fw.RunInFigure("fplot(@(x) 2*x + 1, [0 1])"), 0) << fw.err();
  const std::string dump = fw.DumpFigures();
  std::istringstream lines(dump);
  std::string figure, marker, curve;
  std::getline(lines, figure);
  std::getline(lines, marker);
  std::getline(lines, curve);
  // Thirteen characters of header and separator plus the first one of the style. The length 211 is
  // 8 plus the 203 data numbers: the count and 101 pairs.
  EXPECT_EQ(curve.substr(0, 14), "1 -1 1 211 | " + kPlain.substr(0, 1));
  const std::vector<double> data = DataOf(curve);
  ASSERT_EQ(data.size(), 203u);
  const int n = static_cast<int>(data[0]);
  ASSERT_EQ(n, 101);
  EXPECT_EQ(data[1], 0.0);
  EXPECT_EQ(data[n], 1.0);  // the last sample is the end of the range
  // Starts at 1 so that the previous x, data[k], exists. The step is 1/100 of the range, and the y
  // belonging to data[1 + k] lies n places further on.
  for (int k = 1; k < n; ++k) {
    EXPECT_NEAR(data[1 + k] - data[k], 0.01, 1e-12) << k;
    EXPECT_DOUBLE_EQ(data[1 + n + k], 2 * data[1 + k] + 1) << k;
  }
}

// The kink of abs(x) at 0 forces shorter steps. Over a range of 2 the largest step is 0.02 and the
// smallest allowed 0.002, so the shortest step found must lie between the two, and there must be
// more than the 101 samples of a straight line.
TEST(LinePlots, FplotRefinesASharpFeatureDownToTheSmallestStep) {
  TestFramework fw;
  ASSERT_EQ(fw.EnableFigureWindows(), 0);
  // A scale is set first, so that errors are measured in pixels.
  ASSERT_EQ(fw.RunInFigure("fplot(@(x) abs(x) * 100, [-1 1])"), 0) << fw.err();
  std::istringstream lines(fw.DumpFigures());
  std::string figure, marker, curve;
  std::getline(lines, figure);
  std::getline(lines, marker);
  std::getline(lines, curve);
  const std::vector<double> data = DataOf(curve);
  const int n = static_cast<int>(data[0]);
  ASSERT_GT(n, 101);
  double smallest = 1;
  // The last step may be cut short by the end of the range.
  for (int k = 1; k + 1 < n; ++k) smallest = std::min(smallest, data[1 + k] - data[k]);
  EXPECT_GE(smallest, 0.002 - 1e-12);  // 1/1000 of the range of 2
  EXPECT_LT(smallest, 0.02 - 1e-12);
  EXPECT_EQ(data[n], 1.0);
}

struct FplotCase {
  const char* what;
  const char* line;
  int status;
  int points;  // of the curve; -1 none
};

TEST(LinePlots, FplotArgumentsAndRanges) {
  // The default range is -5 to 5, whose steps of 0.1 give 101 samples and one more at the end.
  // Arguments after the style and the id are handed to the function, so 3 arrives as a. A reversed
  // range succeeds without a curve, unlike infinite limits.
  const FplotCase cases[] = {
      // Steps of 1/10 do not add up to 5 exactly: a last sample at 5 follows.
      {"the default range", "fplot(@(x) x)", 0, 102},
      {"an empty range plots nothing", "fplot(@(x) x, [1 0])", 0, -1},
      {"limits of three values", "fplot(@(x) x, [1 2 3])", 21, -1},
      {"extra arguments reach the function", "fplot(@(x, a) a * x, [0 1], '', -1, 3)", 0, 101},
      {"a number is no function", "fplot(3)", 46, -1},
      {"a function of two results keeps the first", "fplot(@(x) deal(x, 2), [0 1])", 0, 101},
      {"a function that gives a vector", "fplot(@(x) [x x], [0 1])", 104, -1},
      {"infinite limits", "fplot(@(x) x, [0 Inf])", 107, -1},
  };
  for (const FplotCase& c : cases) {
    TestFramework fw;
    ASSERT_EQ(fw.EnableFigureWindows(), 0);
    EXPECT_EQ(fw.RunInFigure(c.line), c.status) << c.what << "\n" << fw.err();
    std::istringstream lines(fw.DumpFigures());
    std::string figure, marker, curve;
    // When nothing was plotted the dump has no lines to read and the strings stay empty, which is
    // what the cases with -1 points look for.
    std::getline(lines, figure);
    std::getline(lines, marker);
    std::getline(lines, curve);
    if (c.points < 0) {
      EXPECT_EQ(curve, "") << c.what;
    } else {
      // Ends the test before DataOf is given an empty line.
      ASSERT_FALSE(curve.empty()) << c.what;
      EXPECT_EQ(DataOf(curve)[0], c.points) << c.what;
    }
  }
}

// The first entry only defines g and has to succeed. The dump holds one curve from plot(1),
// although fplot would call g once per sample, so sampling stops at the first call that appends to
// the list.
TEST(LinePlots, FplotRefusesAFunctionThatPlotsIntoTheSameList) {
  // The plot lies over the samples: refused, and what was appended stays.
  RunDumpCases({
      {"a plot inside the sampled function",
       {"function y = g(x)\nplot(1); y = x;", "fplot(@g, [0 1])"}, 12,
       "figure 0\n" + kMarker + Object("1 -1 1 11", kPlain, "1 1 1")},
  });
}

// A range of [0 0] gives a single sample, which keeps the expected data down to one point at the
// origin.
TEST(LinePlots, FplotIdComesFromTheFourthArgumentOrTheName) {
  RunDumpCases({
      {"positional", {"fplot(@(x) 0 * x, [0 0], 'r', 5)"}, 0,
       "figure 0\n" + kMarker + Object("1 5 1 11", kRed, "1 0 0")},
      {"named", {"fplot(@(x) 0 * x, [0 0], id=6)"}, 0,
       "figure 0\n" + kMarker + Object("1 6 1 11", kPlain, "1 0 0")},
  });
}

}  // namespace
}  // namespace oxe
