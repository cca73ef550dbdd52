// The shape and field commands typed as command lines into the headless
// runtime: the objects of area, bar, barh, circle, contour, contour3, image,
// pcolor, colormap and quiver in the figure dump, and their refusals. The
// style part of each object is left out of the compared text (the tables
// of the style readers check it) except where a command picks the colours.
#include <cmath>
#include <limits>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "support/runner_process.h"

namespace {

using Outcome = oxe::test::RunnerOutcome;

const std::string kEmptyFigureDump = "figure 0\n77 -1 -1 1 | - | 0\n";

// The dump of the figures after the command line, each style part cut.
Outcome DumpWithoutStyles(const std::string& text) {
  oxe::test::ProgramDirectory dir("vzrun_fields");
  Outcome outcome = dir.Run(VZRUN, {"-e", text, "--dump-figures"}, dir.path());
  outcome.out = std::regex_replace(outcome.out, std::regex(" \\| width=[^|]* \\| "), " | ");
  return outcome;
}

struct DumpCase {
  const char* text;
  const char* objects;  // after the subplot marker; null: only the marker
};

void RunDumpCases(const std::vector<DumpCase>& cases) {
  for (const DumpCase& c : cases) {
    const Outcome outcome = DumpWithoutStyles(c.text);
    EXPECT_EQ(outcome.exitCode, 0) << c.text << "\n" << outcome.err;
    EXPECT_EQ(outcome.out, kEmptyFigureDump + c.objects) << c.text;
  }
}

struct RefusalCase {
  const char* text;
  const char* err;
};

void RunRefusals(const std::vector<RefusalCase>& cases) {
  for (const RefusalCase& c : cases) {
    const Outcome outcome = DumpWithoutStyles(c.text);
    EXPECT_EQ(outcome.exitCode, 1) << c.text;
    EXPECT_NE(outcome.err.find(c.err), std::string::npos) << c.text << "\n" << outcome.err;
  }
}

TEST(VzrunFieldPlots, Areas) {
  RunDumpCases({
      // Stacked columns, the last (the row sums) first.
      {"area([1 2 3; 4 5 6])",
       "4 -1 3 17 | 4 1 2 2 1 6 15 0 0\n"
       "4 -1 2 17 | 4 1 2 2 1 3 9 0 0\n"
       "4 -1 1 17 | 4 1 2 2 1 1 4 0 0\n"},
      // A three-column x shares the one-column y: no stacking.
      {"area([1 2 3; 4 5 6], [1; 2])",
       "4 -1 3 17 | 4 3 6 6 3 1 2 0 0\n"
       "4 -1 2 17 | 4 2 5 5 2 1 2 0 0\n"
       "4 -1 1 17 | 4 1 4 4 1 1 2 0 0\n"},
      {"area([1; 2], [3; 4], 1)", "4 -1 1 17 | 4 1 2 2 1 3 4 1 1\n"},
      {"area([1; 2], 'r', 5)", "4 5 1 17 | 4 1 2 2 1 1 2 0 0\n"},
      // No rows: no polygon to close, nothing appended.
      {"area(zeros(0, 3)); plot(1)", "1 -1 1 11 | 1 1 1\n"},
      {"area(zeros(0, 1), [1; 2]); plot(1)", "1 -1 1 11 | 1 1 1\n"},
  });
}

TEST(VzrunFieldPlots, AreaColours) {
  // Without a style the areas take blue, red, green by column; a colour
  // letter fills red (the fill flag comes from the base style).
  oxe::test::ProgramDirectory dir("vzrun_fields");
  const Outcome plain = dir.Run(VZRUN, {"-e", "area([1 2 3])", "--dump-figures"}, dir.path());
  EXPECT_NE(plain.out.find("4 -1 3 15 | width=0 line=none flags=4 color=ff000000 fill=ff008000"),
            std::string::npos)
      << plain.out;
  EXPECT_NE(plain.out.find("4 -1 1 15 | width=0 line=none flags=4 color=ff000000 fill=ffff0000"),
            std::string::npos)
      << plain.out;
  const Outcome red = dir.Run(VZRUN, {"-e", "area([1; 2], 'r')", "--dump-figures"}, dir.path());
  EXPECT_NE(red.out.find("color=ff0000ff fill=ff0000ff"), std::string::npos) << red.out;
}

TEST(VzrunFieldPlots, Bars) {
  RunDumpCases({
      {"bar([1 2 3])", "8 -1 1 13 | 0 0.8 3 1 2 3 1 2 3\n"},
      {"bar([0 10 20], [1 2 3])", "8 -1 1 13 | 0 8 3 0 10 20 1 2 3\n"},
      {"barh([1 2])", "8 -1 1 11 | 1 0.8 2 1 2 1 2\n"},
      // Grouped: two series side by side in 0.8 of a step.
      {"bar([1 2; 3 4])",
       "8 -1 1 11 | 0 0.3555555555555556 2 0.7777777777777778 1.7777777777777777 1 2\n"
       "8 -1 2 11 | 0 0.3555555555555556 2 1.2222222222222223 2.2222222222222223 3 4\n"},
      // Stacked: the summed last row first; the input is summed once only.
      {"y = [1 2; 3 4]; bar(y, 'stacked'); bar(y, 's')",
       "8 -1 2 11 | 0 0.8 2 1 2 4 6\n8 -1 1 11 | 0 0.8 2 1 2 1 2\n"
       "8 -1 2 11 | 0 0.8 2 1 2 4 6\n8 -1 1 11 | 0 0.8 2 1 2 1 2\n"},
      {"bar([1 2; 3 4], 'interval')", "8 -1 1 13 | 2 0.8 2 1 2 3 4 1 2\n"},
      {"bar([1 2], [3 4], [0.5 0.5])", "8 -1 1 11 | 0 0.5 2 1 2 3 4\n"},
      {"bar([1 2 3], 'g', 'r')", "8 -1 1 13 | 0 0.8 3 1 2 3 1 2 3\n"},
      {"bar([1 2], [3 4], [], 'g', 'r', 6)", "8 6 1 11 | 0 0.8 2 1 2 3 4\n"},
      // A missing first position: the width follows the next two (the
      // renderer leaves its bar out), not NaN for every bar.
      {"bar([NaN 2 3], [1 2 3])", "8 -1 1 13 | 0 0.8 3 -nan 2 3 1 2 3\n"},
  });
}

TEST(VzrunFieldPlots, Circles) {
  RunDumpCases({
      {"circle(0, 0, [1 2 3])", "6 -1 -1 14 | 3 0 0 0 0 0 0 1 2 3\n"},
      {"circle([0 1], 0, 1, 'r,g')", "6 -1 1 8 | 1 0 0 1\n6 -1 2 8 | 1 1 0 1\n"},
      {"circle([0 1], 0, 1, 'r', 4)", "6 4 -1 11 | 2 0 1 0 0 1 1\n"},
      // No circles: nothing, not even the subplot marker.
      {"circle([], 0, 1); plot(1)", "1 -1 1 11 | 1 1 1\n"},
  });
}

TEST(VzrunFieldPlots, Contours) {
  std::string seven;
  for (const char* y : {"1.125", "1.25", "1.375", "1.5", "1.625", "1.75", "1.875"})
    seven += std::string("1 -1 -1 13 | 2 2 1 ") + y + " " + y + "\n";
  RunDumpCases({
      {"contour([0 0; 1 1])", seven.c_str()},
      {"contour([0 0; 1 1], [], [0.5 0.5])", "1 -1 -1 13 | 2 2 1 1.5 1.5\n"},
      {"contour([0 0; 1 1], [10 20 0 1], [0.5 0.25])",
       "1 -1 -1 13 | 2 20 10 0.5 0.5\n1 -1 -1 13 | 2 20 10 0.25 0.25\n"},
      // Limits with xmin equal to xmax keep the defaults.
      {"contour([0 0; 1 1], [5 5 0 1], [0.5 0.5])", "1 -1 -1 13 | 2 2 1 1.5 1.5\n"},
      {"contour3([0 0; 1 1], [], [0.5 0.5])", "15 -1 -1 15 | 2 2 1 1.5 1.5 0.5 0.5\n"},
      // A closed line about a single high value goes round once more to the
      // next eastward crossing, here its start edge: its first points repeat.
      {"contour([0 0 0; 0 1 0; 0 0 0], [], [0.5 0.5])",
       "1 -1 -1 27 | 9 2 2.5 2 1.5 2 2.5 2 1.5 2 2.5 2 1.5 2 2.5 2 1.5 2 2.5\n"},
      // A level equal to grid values on the boundary: the line leaves the
      // grid at each corner of the diamond and comes back in beside it, so
      // that all four sides are drawn (each side once).
      {"contour([2 1 2; 1 0 1; 2 1 2], [-1 1 -1 1], [1 1])",
       "1 -1 -1 13 | 2 0 1 -1 0\n1 -1 -1 13 | 2 0 -1 1 0\n"
       "1 -1 -1 13 | 2 -1 0 0 -1\n1 -1 -1 13 | 2 1 0 0 1\n"},
      // Automatic levels lie within the finite values: an infinite one (a
      // pole) does not take them all to infinity.
      {"contour([0 0; 1 Inf], [], 1)", "1 -1 -1 13 | 2 2 1 1 1.5\n"},
      // A missing value counts as low, as in the walk: the line beside it
      // starts at the edge it meets (its point there has no place, a gap)
      // and its stretch between finite values is drawn, where nothing was.
      {"contour([0 2; 3 0; NaN 2], [], [2 2])", "1 -1 -1 15 | 3 1 1.3333333333333333 1 -nan 2 1.6666666666666665\n"},
      // A grid of one row or column has no cells: nothing.
      {"contour(1:3); plot(1)", "1 -1 1 11 | 1 1 1\n"},
      {"contour([1; 2]); plot(1)", "1 -1 1 11 | 1 1 1\n"},
  });
  // 500 levels are traced as 100.
  const Outcome many = DumpWithoutStyles("contour([0 0; 1 1], [], 500)");
  size_t lines = 0;
  for (size_t at = many.out.find("\n1 -1 -1 13"); at != std::string::npos;
       at = many.out.find("\n1 -1 -1 13", at + 1))
    ++lines;
  EXPECT_EQ(lines, 100u);
}

TEST(VzrunFieldPlots, FilledContours) {
  RunDumpCases({
      // The lowest band under everything; a level below every value gives
      // the rectangle over the grid, before the polygons of smaller area;
      // a closed line ends where it began.
      {"contour([0 0 0; 0 1 0; 0 0 0], [], [-1 0.5], 'f')",
       "1 -1 -1 17 | 4 1 1 3 3 1 3 3 1\n"
       "1 -1 -1 17 | 4 1 1 3 3 1 3 3 1\n"
       "1 -1 -1 19 | 5 2 2.5 2 1.5 2 2.5 2 1.5 2 2.5\n"},
      // The same diamond filled: the four corners above the level, each a
      // triangle of the band above it over the band below.
      {"contour([2 1 2; 1 0 1; 2 1 2], [-1 1 -1 1], [1 1], 'f')",
       "1 -1 -1 17 | 4 -1 -1 1 1 -1 1 1 -1\n"
       "1 -1 -1 15 | 3 0 1 1 -1 0 -1\n1 -1 -1 15 | 3 0 -1 -1 1 0 1\n"
       "1 -1 -1 15 | 3 -1 0 -1 0 -1 -1\n1 -1 -1 15 | 3 1 0 1 0 1 1\n"},
      // A strip from the bottom to the top: one polygon, traced from its
      // first entry; its entry at the top is taken by it, not traced again.
      {"contour([0 1 0; 0 1 0; 0 1 0], [], [0.5 0.5], 'f')",
       "1 -1 -1 17 | 4 1 1 3 3 1 3 3 1\n1 -1 -1 21 | 6 1.5 1.5 1.5 2.5 2.5 2.5 1 2 3 3 2 1\n"},
      // A boundary above the level that no line meets: the band above it
      // over the grid, its hole around the low value after it.
      {"contour([1 1 1; 1 0 1; 1 1 1], [], [0.5 0.5], 'f')",
       "1 -1 -1 17 | 4 1 1 3 3 1 3 3 1\n"
       "1 -1 -1 17 | 4 1 1 3 3 1 3 3 1\n"
       "1 -1 -1 19 | 5 2 2.5 2 1.5 2 1.5 2 2.5 2 1.5\n"},
  });
}

// A filled polygon of the dump: its fill colour and its points.
struct FilledPolygon {
  std::string fill;
  std::vector<double> x, y;
};

std::vector<FilledPolygon> FilledPolygons(const std::string& dump) {
  std::vector<FilledPolygon> polygons;
  std::istringstream lines(dump);
  std::string line;
  const std::regex object("^1 -1 -1 \\d+ \\| .* fill=([0-9a-f]+) .* \\| (.*)$");
  std::smatch m;
  while (std::getline(lines, line)) {
    if (!std::regex_match(line, m, object)) continue;
    std::istringstream numbers(m[2].str());
    int n = 0;
    numbers >> n;
    FilledPolygon p{m[1].str(), std::vector<double>(size_t(n)), std::vector<double>(size_t(n))};
    for (double& v : p.x) numbers >> v;
    for (double& v : p.y) numbers >> v;
    polygons.push_back(p);
  }
  return polygons;
}

bool Inside(const FilledPolygon& p, double px, double py) {
  bool in = false;
  for (size_t k = 0, n = p.x.size(); k < n; ++k) {
    const double x1 = p.x[k], y1 = p.y[k], x2 = p.x[(k + 1) % n], y2 = p.y[(k + 1) % n];
    if ((y1 > py) != (y2 > py) && px < x1 + (py - y1) * (x2 - x1) / (y2 - y1)) in = !in;
  }
  return in;
}

// Filled contours at level 1.5: the centre of every cell whose four corners
// lie on one side of the level shows the colour of its band, as the last
// polygon painted there gives it, one colour per band. A grid that turns in
// and out of the boundary: a polygon that enters the grid through several
// boundary edges was traced again from each later entry, as a piece cut
// short and closed by a chord across other bands. A grid with a missing
// value (NaN, low as in the walk): its crossings lay at NaN, which split a
// polygon's outline and made its area, by which the polygons are painted,
// NaN, so that both bands came out in one colour.
TEST(VzrunFieldPlots, FilledContoursPaintEachCellInItsBand) {
  const double kNaN = std::numeric_limits<double>::quiet_NaN();
  const std::vector<std::vector<std::vector<double>>> grids = {
      {{1, 0, 1, 2, 0, 0, 0}, {1, 3, 3, 2, 3, 3, 2}, {2, 1, 1, 1, 0, 2, 3}, {2, 3, 2, 0, 0, 3, 1},
       {2, 1, 3, 3, 0, 0, 2}, {2, 2, 3, 3, 0, 0, 2}, {3, 0, 0, 2, 3, 2, 3}},
      {{3, 3, 0, 0}, {2, 3, 1, 0}, {2, 2, 2, 0}, {1, kNaN, 0, 1}},
  };
  const double level = 1.5;
  for (const auto& z : grids) {
    std::string text = "contour([";
    for (const auto& row : z) {
      for (double v : row) text += std::isnan(v) ? "NaN " : std::to_string(v) + " ";
      text += ";";
    }
    text += "], [], [1.5 1.5], 'f')";
    oxe::test::ProgramDirectory dir("vzrun_fields");
    const Outcome outcome = dir.Run(VZRUN, {"-e", text, "--dump-figures"}, dir.path());
    ASSERT_EQ(outcome.exitCode, 0) << outcome.err;
    const std::vector<FilledPolygon> polygons = FilledPolygons(outcome.out);
    ASSERT_FALSE(polygons.empty()) << text;
    std::string bandColour[2];
    int cells = 0;
    for (size_t i = 0; i + 1 < z.size(); ++i) {
      for (size_t j = 0; j + 1 < z[i].size(); ++j) {
        const double corners[4] = {z[i][j], z[i][j + 1], z[i + 1][j], z[i + 1][j + 1]};
        const bool above = corners[0] > level;
        bool oneBand = true;
        for (double v : corners) oneBand = oneBand && !std::isnan(v) && (v > level) == above;
        if (!oneBand) continue;
        std::string painted = "none";
        for (const FilledPolygon& p : polygons)
          if (Inside(p, 1 + j + 0.5, 1 + i + 0.5)) painted = p.fill;
        std::string& expected = bandColour[above ? 1 : 0];
        if (expected.empty()) expected = painted;
        EXPECT_EQ(painted, expected) << text << ": cell " << i << ", " << j << (above ? " above" : " below");
        ++cells;
      }
    }
    EXPECT_GE(cells, 3) << text;
    EXPECT_NE(bandColour[0], bandColour[1]) << text;
  }
}

TEST(VzrunFieldPlots, Images) {
  RunDumpCases({
      {"image(uint8([1 2 3; 4 5 6]))", "10 -1 0 8 | - | 0 2 3 0 0 3 2 1 2 3 4 5 6\n"},
      // Fractions clamped to 0..1 before 255.9 v: 1.01 stays white, NaN is 0.
      {"image([1 0.5 1.01 NaN -1])", "10 -1 0 8 | - | 0 1 5 0 0 5 1 255 127 255 0 0\n"},
      {"image(single([0.5 1]))", "10 -1 0 8 | - | 0 1 2 0 0 2 1 127 255\n"},
      {"image(uint16([1 2 300]))", "11 -1 0 8 | - | 0 1 3 0 0 3 1 1 2 300\n"},
      {"image(true(1, 2))", "10 -1 0 8 | - | 0 1 2 0 0 2 1 255 255\n"},
      {"image(uint8([1 2; 3 4]), [0 1 0 1], 'e', 7)", "10 7 0 8 | - | 2 2 2 0 0 1 1 1 2 3 4\n"},
      {"image(uint8(1), '1')", "10 -1 0 8 | - | 4 1 1 0 0 1 1 1\n"},
      {"image(uint8(1), '3')", "10 -1 0 8 | - | 12 1 1 0 0 1 1 1\n"},
      {"image(uint8(1), 'x')", "10 -1 0 8 | - | 0 1 1 0 0 1 1 1\n"},
      {"image(uint8([1 2]), uint8([3 4]), uint8([5 6]))",
       "10 -1 0 8 | - | 1 1 2 0 0 2 1 1 2 3 4 5 6\n"},
      {"image(cat(3, [1 0], [0 1], [0 0], [1 1]))",
       "10 -1 0 8 | - | 1 1 2 0 0 2 1 255 0 0 255 0 0\n"},
      // Nine samples of 16 bits: three slots.
      {"image(uint16(1:9))", "11 -1 0 10 | - | 0 1 9 0 0 9 1 1 2 3 4 5 6 7 8 9\n"},
  });
  RunRefusals({
      {"image(int8(1))", "Wrong type 'image'"},
      {"image(uint32(1))", "Wrong type 'image'"},
      {"image(uint8(1), uint8(1), true)", "Wrong type 'image'"},
      {"image(uint8(1), uint16(1), uint16(1))", "Wrong type 'image'"},
      {"image(zeros(2, 2, 2))", "Bad size 'image'"},
      {"image(zeros(2, 2, 3, 2))", "Bad size 'image'"},
      {"image(1, [0 1 0])", "Bad size 'image'"},
      {"image([1 2], [1 2 3], [1 2])", "Incompatible size 'image'"},
      {"image(1, 'e', 'x')", "Wrong type 'image'"},
      {"image(1, foo=3)", "Unknown named argument 'image'"},
  });
}

TEST(VzrunFieldPlots, PseudoColourCells) {
  RunDumpCases({
      {"pcolor(magic(3))", "12 -1 0 16 | 0 3 3 8 1 6 3 5 7 4 9 2\n"},
      {"pcolor(1:3, 1:2, ones(2, 3))", "12 -1 0 18 | 5 2 3 1 2 3 1 2 1 1 1 1 1 1\n"},
      {"pcolor([1 2; 3 4], [5 6; 7 8], [0 1; 1 0], 'r', 3)",
       "12 3 0 19 | 10 2 2 1 2 3 4 5 6 7 8 0 1 1 0\n"},
      {"pcolor(1, 'r', 2); plot(1)", "12 2 0 8 | 0 1 1 1\n1 -1 1 11 | 1 1 1\n"},
  });
  RunRefusals({
      {"pcolor(1:4, 1:2, ones(2, 3))", "Incompatible size 'pcolor'"},
      {"pcolor(1:3, 1:3, ones(2, 3))", "Incompatible size 'pcolor'"},
      {"pcolor({1})", "Wrong type 'pcolor'"},
      // Two arguments of which the second is no style: the style reader's answer.
      {"pcolor(magic(3), 5)", "Wrong type 'pcolor'"},
  });
}

TEST(VzrunFieldPlots, ColourMaps) {
  RunDumpCases({
      {"colormap([1 0 0; 0 0 1])", "13 -1 -1 7 | - | 2 1 0 0 0 0 1\n"},
      // Only the last colour map stays; the objects after the first slide down.
      {"colormap([1 0 0]); plot(1); colormap([0 1 0; 0 0 1])",
       "1 -1 1 11 | 1 1 1\n13 -1 -1 7 | - | 2 0 0 1 0 0 1\n"},
      {"colormap([])", "13 -1 -1 1 | - | 0\n"},
  });
  oxe::test::ProgramDirectory dir("vzrun_fields");
  const Outcome none = dir.Run(VZRUN, {"-e", "m = colormap(); disp(size(m))"}, dir.path());
  EXPECT_EQ(none.out, "         0         0\n") << none.err;
  const Outcome set =
      dir.Run(VZRUN, {"-e", "m = colormap([0.5 0 1]); disp(m); disp(colormap())"}, dir.path());
  EXPECT_EQ(set.out, "       0.5         0         1\n       0.5         0         1\n")
      << set.err;
  RunRefusals({
      {"colormap([2 0 0])", "Argument out of range 'colormap'"},
      {"colormap([0/0 0 0])", "Argument out of range 'colormap'"},
      {"colormap([1 0])", "Bad size 'colormap'"},
      {"colormap({1})", "Wrong type 'colormap'"},
  });
}

TEST(VzrunFieldPlots, Arrows) {
  RunDumpCases({
      {"quiver([1 0; 0 1], [0 1; 1 0], 0)",
       "1 -1 -1 13 | 2 1 2 1 1\n1 -1 -1 15 | 3 1.7 2 1.7 1.15 1 0.85\n"
       "1 -1 -1 13 | 2 2 2 1 2\n1 -1 -1 15 | 3 1.85 2 2.15 1.7 2 1.7\n"
       "1 -1 -1 13 | 2 1 1 2 3\n1 -1 -1 15 | 3 0.85 1 1.15 2.7 3 2.7\n"
       "1 -1 -1 13 | 2 2 3 2 2\n1 -1 -1 15 | 3 2.7 3 2.7 2.15 2 1.85\n"},
      // Scaled: the longest arrow spans 0.9 grid steps.
      {"quiver(1:2, 5, [1 0], [0 0])",
       "1 -1 -1 13 | 2 1 1.9 5 5\n1 -1 -1 15 | 3 1.5999999999999999 1.9 1.5999999999999999 5.15 5 4.85\n"
       "1 -1 -1 13 | 2 2 2 5 5\n1 -1 -1 15 | 3 2 2 2 5 5 5\n"},
      // One row: the spacing across it is the other axis's; one value: 1.
      {"quiver(2, 0)", "1 -1 -1 13 | 2 1 1.9 1 1\n1 -1 -1 15 | 3 1.5999999999999999 1.9 1.5999999999999999 1.15 1 0.85\n"},
      {"quiver([], []); plot(1)", "1 -1 1 11 | 1 1 1\n"},
      // An infinite arrow (which the renderer leaves out) does not set the
      // scale: the finite one still spans 0.9 grid steps.
      // A missing grid position leaves its arrow out, not the others.
      {"quiver([NaN 2 3], [1 1 1], [1 1 1], [0 0 0])",
       "1 -1 -1 13 | 2 -nan -nan 1 1\n1 -1 -1 15 | 3 -nan -nan -nan 1.075 1 0.925\n"
       "1 -1 -1 13 | 2 2 2.45 1 1\n1 -1 -1 15 | 3 2.3000000000000003 2.45 2.3000000000000003 1.075 1 0.925\n"
       "1 -1 -1 13 | 2 3 3.45 1 1\n1 -1 -1 15 | 3 3.3000000000000003 3.45 3.3000000000000003 1.075 1 0.925\n"},
      {"quiver([1 Inf], [0 0])",
       "1 -1 -1 13 | 2 1 1.9 1 1\n1 -1 -1 15 | 3 1.5999999999999999 1.9 1.5999999999999999 1.15 1 0.85\n"
       "1 -1 -1 13 | 2 2 inf 1 1\n1 -1 -1 15 | 3 -nan inf -nan inf 1 -inf\n"},
  });
  RunRefusals({
      {"quiver([1 2], [1 2 3])", "Incompatible size 'quiver'"},
      {"quiver(1:3, 1, [1 2], [1 2])", "Incompatible size 'quiver'"},
  });
}

TEST(VzrunFieldPlots, ShapeRefusals) {
  RunRefusals({
      {"bar([1 2 3], 'r')", "Unknown option 'bar'"},
      {"bar([1 2; 3 4; 5 6], 'interval')", "Bad size 'bar'"},
      {"bar([1 2], [1 2 3])", "Incompatible size 'bar'"},
      // Several rows of x but fewer than the objects.
      {"bar([1 2; 3 4], [1 2; 3 4; 5 6])", "Incompatible size 'bar'"},
      {"bar([1 2], [3 4], [1 2 3])", "Bad size 'bar'"},
      {"bar(1, 2, 3, 4, 'g')", "Bad argument 'bar'"},
      {"area(1, 2, 3, 4)", "Bad argument 'area'"},
      {"area([1 2; 3 4], [1 2 3; 4 5 6])", "Incompatible size 'area'"},
      {"circle([1 2], [1 2 3], 1)", "Incompatible size 'circle'"},
      {"contour(magic(3), [1 2 3])", "Bad size 'contour'"},
      {"contour({1})", "Wrong type 'contour'"},
  });
}

}  // namespace
