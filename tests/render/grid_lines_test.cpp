// Grid lines, polar axes, grid lines of ticks objects and the scale-overview
// box, read from the calls they make on a recording device.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <limits>
#include <set>
#include <string>
#include <vector>

#include "axes_fixture.h"
#include "render/axes.h"
#include "render/grid_lines.h"
#include "support/special_values.h"

namespace oxe {
namespace {

using test::AxesPlot;
using test::CallsOf;
using test::Joined;
using test::MakeAxesSubplot;
using test::RecordingDevice;

using test::kXTicks;
using test::kXGrid;
using test::kXCustom;
using test::kYTicks;
using test::kYGrid;
using test::kYCustom;
using test::kNaN;

// A two-point polyline's ends in device units, as read back from the recorded text.
struct Segment {
  double xa, ya, xb, yb;
};

// Reads the segments back out of the log text, so coordinates carry the precision the log prints.
// A polyline with another number of points fails at the "2" of the pattern and is skipped without
// a word; callers that must rule such calls out also compare the count of "Polyline" calls.
std::vector<Segment> Segments(const RecordingDevice& device) {
  std::vector<Segment> out;
  for (const std::string& line : CallsOf(device, "Polyline")) {
    Segment s;
    if (std::sscanf(line.c_str(), "Polyline 2 [%lf,%lf %lf,%lf]", &s.xa, &s.ya, &s.xb, &s.yb) == 4)
      out.push_back(s);
  }
  return out;
}

// Where vertical (or horizontal) segments of the given length stand.
std::set<double> Positions(const std::vector<Segment>& segments, bool vertical, double length) {
  // A set drops duplicates, so a line drawn twice shows only when the number of segments is
  // compared with the number of positions.
  std::set<double> out;
  for (const Segment& s : segments) {
    // The fixed coordinate must agree exactly, since both ends were parsed from printed numbers.
    // The length is taken without its sign, as y runs downwards on the device and a line may be
    // drawn from either end.
    if (vertical && s.xa == s.xb && std::fabs(std::fabs(s.yb - s.ya) - length) < 1e-9)
      out.insert(s.xa);
    if (!vertical && s.ya == s.yb && std::fabs(std::fabs(s.xb - s.xa) - length) < 1e-9)
      out.insert(s.ya);
  }
  return out;
}

// The line style and colour are set to values that can be recognised in the log as "ls=n" and
// "color=FFC0C0C0"; the other fields keep what InitStyleRecord gives them.
StyleRecord GridStyle() {
  StyleRecord style;
  InitStyleRecord(&style);
  style.lineStyle = 'n';
  style.color = 0xFFC0C0C0;
  return style;
}

// Whatever the scale, every grid line stands where the axes put a minor
// tick: the segments of the minor tick length mark the places.
TEST(DrawGridLines, LinesLieOnTheMinorTicksOfTheAxes) {
  // A count of 0 in the last field means that the number of lines is not checked for that case,
  // not that none are expected. The comparison with the ticks still applies to it.
  struct Case {
    const char* name;
    double xmin, xmax, ymin, ymax;
    uint32_t scaleFlags;
    double fx, fy;
    double minTickSpacing;
    size_t lines;  // grid lines of x and y together
  } cases[] = {
      {"linear", 0, 10, 0, 10, 0, 1, 1, 25, 20},
      {"odd bounds", -3.7, 123.4, -0.02, 0.013, 0, 1, 1, 12, 0},
      {"label factors", 0, 10, -5, 5, 0, 1000, 0.5, 25, 0},
      {"logarithmic x", 1, 1000, 0, 10, ScaleLogX, 1, 1, 20, 0},
      {"logarithmic y", 0, 10, 0.5, 2e5, ScaleLogY, 1, 1, 8, 0},
      {"decibel y", 0, 10, 0.01, 100, ScaleDbY, 1, 1, 10, 0},
      {"decibel y factor", 0, 10, 0.003, 7, ScaleDbY, 1, 3, 30, 0},
  };
  for (const Case& c : cases) {
    AxesPlot p;
    p.xmin = c.xmin;
    p.xmax = c.xmax;
    p.ymin = c.ymin;
    p.ymax = c.ymax;
    p.scaleFlags = c.scaleFlags;
    p.options = kXTicks | kYTicks | kXGrid | kYGrid;
    SubplotRecord s = MakeAxesSubplot(p);
    // Axes and grid are drawn from the same record, so factors, spacing and scale flags reach both
    // drawings alike, and a difference in the positions can only come from how each one uses them.
    s.tickValueFactors[0] = c.fx;
    s.tickValueFactors[1] = c.fy;
    s.minTickSpacing = c.minTickSpacing;
    // The two tick lengths must differ: the length is all that lets Positions tell minor ticks
    // from major ones in the recorded calls.
    s.majorTickLength = 5;
    s.minorTickLength = 3;
    StyleRecord frame, grid = GridStyle();
    InitStyleRecord(&frame);
    // Two devices keep the calls apart, so that what DrawAxes draws is never counted as a grid
    // line.
    RecordingDevice axes, lines;
    DrawAxes(&s, &frame, nullptr, nullptr, nullptr, &axes.callbacks(), axes.user());
    DrawGridLines(&s, &grid, &lines.callbacks(), lines.user());
    const std::vector<Segment> ticks = Segments(axes), grids = Segments(lines);
    // Ticks of the x axis are vertical strokes and those of the y axis horizontal ones, hence true
    // for x and false for y.
    const std::set<double> xTicks = Positions(ticks, true, 3), yTicks = Positions(ticks, false, 3);
    // The plot area is 500 wide and 400 high, from (100, 50) to (600, 450). A vertical grid line
    // is therefore 400 long and a horizontal one 500, and a line that stops short of the far edge
    // is not found here.
    const std::set<double> xLines = Positions(grids, true, 400), yLines = Positions(grids, false, 500);
    // Keeps the comparisons below from passing on two empty or nearly empty sets.
    EXPECT_GT(xTicks.size(), 3u) << c.name;
    EXPECT_GT(yTicks.size(), 3u) << c.name;
    EXPECT_EQ(xLines, xTicks) << c.name;
    EXPECT_EQ(yLines, yTicks) << c.name;
    // Nothing but those lines, each once.
    EXPECT_EQ(grids.size(), xLines.size() + yLines.size()) << c.name;
    // Segments leaves out polylines that do not have two points, so this count catches any such
    // extra call.
    EXPECT_EQ(CallsOf(lines, "Polyline").size(), grids.size()) << c.name;
    if (c.lines) {
      EXPECT_EQ(grids.size(), c.lines) << c.name;
    }
  }
}

TEST(DrawGridLines, ExactLinesOfALinearGrid) {
  AxesPlot p;
  p.options = kXGrid | kYGrid;
  SubplotRecord s = MakeAxesSubplot(p);
  // With x from 0 to 10 over 500 units, a step of 5 is 250 units: lines stand at 100 and 350. For
  // y the step is 200 units, giving 450 and 250. The lower limit gets a line and the upper limit,
  // at 600 or 50, does not.
  s.minTickSpacing = 100;  // minor steps of 5 on both axes
  StyleRecord grid = GridStyle();
  RecordingDevice d;
  DrawGridLines(&s, &grid, &d.callbacks(), d.user());
  EXPECT_EQ(d.log(),
            "Polyline 2 [100,450 100,50] ls=n flags=01 w=0 color=FFC0C0C0 fill=FF000000\n"
            "Polyline 2 [350,450 350,50] ls=n flags=01 w=0 color=FFC0C0C0 fill=FF000000\n"
            "Polyline 2 [100,450 600,450] ls=n flags=01 w=0 color=FFC0C0C0 fill=FF000000\n"
            "Polyline 2 [100,250 600,250] ls=n flags=01 w=0 color=FFC0C0C0 fill=FF000000\n");
}

TEST(DrawGridLines, WhichAxesGetLines) {
  // The tick bits are absent from all cases: the grid bits alone bring the lines. Two per axis are
  // expected because the spacing of 100 gives the steps of 5 seen in the exact test, with lines at
  // 0 and 5.
  struct Case {
    uint32_t options;
    size_t vertical, horizontal;
  } cases[] = {
      {kXGrid, 2, 0},
      {kYGrid, 0, 2},
      {kXGrid | kYGrid, 2, 2},
      // Custom ticks take over their axis's grid.
      {kXGrid | kXCustom, 0, 0},
      {kXGrid | kYGrid | kYCustom, 2, 0},
      {kXGrid | kXCustom | kYGrid, 0, 2},
      {kYCustom, 0, 0},
      {0, 0, 0},
  };
  for (const Case& c : cases) {
    AxesPlot p;
    p.options = c.options;
    SubplotRecord s = MakeAxesSubplot(p);
    s.minTickSpacing = 100;
    StyleRecord grid = GridStyle();
    RecordingDevice d;
    DrawGridLines(&s, &grid, &d.callbacks(), d.user());
    const std::vector<Segment> lines = Segments(d);
    EXPECT_EQ(Positions(lines, true, 400).size(), c.vertical) << c.options;
    EXPECT_EQ(Positions(lines, false, 500).size(), c.horizontal) << c.options;
    EXPECT_EQ(lines.size(), c.vertical + c.horizontal) << c.options;
  }
}

TEST(DrawGridLines, FollowTheMainYAxisAndLeaveTheAlternateBytes) {
  AxesPlot p;
  p.options = kYGrid;
  SubplotRecord s = MakeAxesSubplot(p);
  s.minTickSpacing = 100;
  test::AddAlternateY(&s, 0, 1000, false);
  // Both bytes are nonzero before the call, so a drawing that cleared them to work on the main
  // axis and did not put them back would fail the last two checks.
  s.dataToAltY = 1;
  s.altYTransform = 1;
  StyleRecord grid = GridStyle();
  RecordingDevice d;
  DrawGridLines(&s, &grid, &d.callbacks(), d.user());
  EXPECT_EQ(Joined(CallsOf(d, "Polyline")),
            "Polyline 2 [100,450 600,450]\nPolyline 2 [100,250 600,250]\n");
  EXPECT_EQ(s.dataToAltY, 1);
  EXPECT_EQ(s.altYTransform, 1);
}

TEST(DrawGridLines, SpansTheAxesCannotShowGetNoLines) {
  // The huge span of 2e307 is still a finite double, so looking for an infinite difference would
  // not be enough to stop it. The logarithmic case starts at -1, which has no logarithm.
  struct Case {
    const char* name;
    double xmin, xmax;
    uint32_t scaleFlags;
  } cases[] = {
      {"NaN", kNaN, 10, 0},
      {"tiny span", 1, 1 + 1e-9, 0},
      {"huge span", -1e307, 1e307, 0},
      {"logarithmic through 0", -1, 10, ScaleLogX},
      {"decibel", 0, 10, ScaleDbY},
  };
  for (const Case& c : cases) {
    AxesPlot p;
    p.options = kXGrid | kYGrid;
    p.scaleFlags = c.scaleFlags;
    SubplotRecord s = MakeAxesSubplot(p);
    s.minTickSpacing = 20;
    // The limits are written after MakeAxesSubplot has built the record, so the bad values arrive
    // in the stored current limits directly and not through the fixture's own setup.
    s.currentMin[AxisX] = c.xmin;
    s.currentMax[AxisX] = c.xmax;
    s.xFactor = 1e12;  // the visible range is then the stored limits
    if (c.scaleFlags == ScaleDbY) {
      // Decibels of a maximum that is not positive: no y lines.
      s.yFactor = 1e12;
      s.currentMin[AxisY] = -5;
      s.currentMax[AxisY] = -1;
    }
    StyleRecord grid = GridStyle();
    RecordingDevice d;
    DrawGridLines(&s, &grid, &d.callbacks(), d.user());
    const std::vector<Segment> lines = Segments(d);
    // Only the axis that was spoiled is checked. The other one keeps its usual limits and may draw
    // its lines, so the whole log need not be empty.
    if (c.scaleFlags == ScaleDbY) {
      EXPECT_TRUE(Positions(lines, false, 500).empty()) << c.name;
    } else {
      EXPECT_TRUE(Positions(lines, true, 400).empty()) << c.name;
    }
  }
}

// x and y from -2 to 2 on 100 units each: the origin at (300, 250).
SubplotRecord PolarSubplot(uint32_t options, double extent = 2) {
  // Moving the right edge to 500 makes the plot area 400 by 400, so x and y share one scale and
  // the circles have equal radii. The scale is 400 / (2 * extent): 100 units per data unit for an
  // extent of 2, and about 86.96 for 2.3.
  AxesPlot p;
  p.x1 = 500;
  p.xmin = p.ymin = -extent;
  p.xmax = p.ymax = extent;
  p.options = options;
  SubplotRecord s = MakeAxesSubplot(p);
  s.polar = 1;
  s.minTickSpacing = 25;
  return s;
}

TEST(DrawGridLines, PolarCirclesUpToTheFarthestCorner) {
  // The x grid bit is left out, so no polar lines are drawn and the polyline check after the
  // circles can demand none. The x tick bit is there for the polar axes drawn later.
  SubplotRecord s = PolarSubplot(kYGrid | kYTicks | kXTicks);
  StyleRecord grid = GridStyle();
  RecordingDevice d;
  // The corner lies at 2.83, or 283 device units from the origin. The circle at 2.5 has a radius
  // of 250 and is the last; one at 3 would lie wholly outside the view.
  DrawGridLines(&s, &grid, &d.callbacks(), d.user());
  // Minor steps of 0.5 up to 2 sqrt 2.
  EXPECT_EQ(Joined(CallsOf(d, "Ellipse")),
            "Ellipse 300,250 r=50,50 ls=n flags=01 w=0 color=FFC0C0C0 fill=FF000000\n"
            "Ellipse 300,250 r=100,100 ls=n flags=01 w=0 color=FFC0C0C0 fill=FF000000\n"
            "Ellipse 300,250 r=150,150 ls=n flags=01 w=0 color=FFC0C0C0 fill=FF000000\n"
            "Ellipse 300,250 r=200,200 ls=n flags=01 w=0 color=FFC0C0C0 fill=FF000000\n"
            "Ellipse 300,250 r=250,250 ls=n flags=01 w=0 color=FFC0C0C0 fill=FF000000\n");
  EXPECT_TRUE(CallsOf(d, "Polyline").empty());
  // The polar axes: both axes through the origin, no outer circle.
  d.clear();
  // The y tick bit would ask for an outer circle, but the y grid bit is set too and its circles
  // stand in for it.
  DrawPolarAxes(&s, &grid, &d.callbacks(), d.user());
  EXPECT_EQ(Joined(CallsOf(d, "Polyline")),
            "Polyline 2 [100,250 500,250]\nPolyline 2 [300,450 300,50]\n");
  EXPECT_TRUE(CallsOf(d, "Ellipse").empty());
}

TEST(DrawPolarAxes, OuterCircleAtTheLastWholeLabelStep) {
  // Radii follow from the extent's scale. At 2.3 a circle at 2 has 2 * 400 / 4.6 = 173.913. The
  // fitted data reach 0.96 * 2.3 = 2.208, beyond 2, so the circle goes to the edge at 200. At 2.05
  // they reach 1.968, short of 2, and the circle at 2 has 2 * 400 / 4.1 = 195.122.
  struct Case {
    double extent;
    uint32_t options;
    bool fixed;
    const char* calls;
  } cases[] = {
      // Labels every 0.5: in a view the user set, 2.3 rounds down to 2.
      {2.3, kYTicks, true, "Ellipse 300,250 r=173.913,173.913\n"},
      {2, kYTicks, true, "Ellipse 300,250 r=200,200\n"},
      // In a view fitted to the data, whose reach is 96 % of it, a circle at
      // 2 would cut through the data: it goes round the view instead; at 2.05
      // the whole step of 2 lies beyond the data's reach.
      {2.3, kYTicks, false, "Ellipse 300,250 r=200,200\n"},
      {2.05, kYTicks, false, "Ellipse 300,250 r=195.122,195.122\n"},
      // The grid's circles replace it; no y ticks, no circle.
      {2.3, kYTicks | kYGrid, false, ""},
      {2.3, 0, false, ""},
      {2.3, kXTicks, false, "Polyline 2 [100,250 500,250]\nPolyline 2 [300,450 300,50]\n"},
  };
  for (const Case& c : cases) {
    SubplotRecord s = PolarSubplot(c.options, c.extent);
    // Both axes are marked as fixed, which is what separates a view set by the user from one
    // fitted to the data; the default state from the fixture counts as fitted.
    if (c.fixed) s.axisState[AxisX] = s.axisState[AxisY] = AxisFixed;
    StyleRecord grid = GridStyle();
    RecordingDevice d;
    DrawPolarAxes(&s, &grid, &d.callbacks(), d.user());
    std::string calls;
    // The text from " ls=" onwards is cut off, so the cases compare shape and place only. All
    // calls are taken, not just ellipses, so a stray polyline would show up.
    for (const std::string& line : d.calls()) calls += line.substr(0, line.find(" ls=")) + "\n";
    EXPECT_EQ(calls, c.calls) << c.extent << " " << c.options;
  }
  // Not polar: nothing.
  SubplotRecord s = PolarSubplot(kXTicks | kYTicks);
  // The tick bits remain set, so it is the polar flag alone that silences the drawing.
  s.polar = 0;
  StyleRecord grid = GridStyle();
  RecordingDevice d;
  DrawPolarAxes(&s, &grid, &d.callbacks(), d.user());
  EXPECT_EQ(d.log(), "");
}

TEST(DrawGridLines, TwelvePolarLinesThroughTheOriginEveryFifteenDegrees) {
  SubplotRecord s = PolarSubplot(kXGrid);
  StyleRecord grid = GridStyle();
  RecordingDevice d;
  DrawGridLines(&s, &grid, &d.callbacks(), d.user());
  const std::vector<Segment> lines = Segments(d);
  // Lines through the origin repeat after 180 degrees, so steps of 15 degrees give 180 / 15 = 12
  // of them.
  ASSERT_EQ(lines.size(), 12u);
  std::vector<long> degrees;
  for (const Segment& l : lines) {
    // Through (300, 250); x and y both 100 units per data unit.
    const double cross = (l.xb - l.xa) * (250 - l.ya) - (l.yb - l.ya) * (300 - l.xa);
    // The cross product divided by the segment's length is the distance of the origin from the
    // line, so the tolerance is in device units.
    EXPECT_NEAR(cross / std::hypot(l.xb - l.xa, l.yb - l.ya), 0, 1e-6);
    // The y difference is negated because device y grows downwards. A line may be drawn from
    // either end, so angles are folded into half a turn. The remainder after rounding is needed
    // too: an angle of 179.9999 rounds to 180 and must count as 0.
    double angle = std::atan2(-(l.yb - l.ya), l.xb - l.xa) * 180 / M_PI;
    if (angle < 0) angle += 180;
    degrees.push_back(std::lround(angle) % 180);
  }
  std::sort(degrees.begin(), degrees.end());
  EXPECT_EQ(degrees, (std::vector<long>{0, 15, 30, 45, 60, 75, 90, 105, 120, 135, 150, 165}));
  // None on a logarithmic or decibel axis.
  for (uint32_t flags : {ScaleLogX, ScaleLogY, ScaleDbX, ScaleDbY}) {
    SubplotRecord bent = PolarSubplot(kXGrid);
    bent.scaleFlags = flags;
    RecordingDevice none;
    DrawGridLines(&bent, &grid, &none.callbacks(), none.user());
    EXPECT_EQ(none.log(), "") << flags;
  }
}

TEST(DrawCustomGridLines, AtTheTicksPositionsStrictlyInsideInTheirOrder) {
  // The values are out of order on purpose and mix inner positions with both limits (0 and 10),
  // one outside (-1) and a NaN. Only 8, 2 and 5 survive, in that order: at x = 500, 200 and 350,
  // and at y = 130, 370 and 250.
  const double positions[] = {8, 0, 2, 10, 5, -1, kNaN};
  struct Case {
    int axis;
    uint32_t options;
    const char* lines;
  } cases[] = {
      {0, kXGrid,
       "Polyline 2 [500,450 500,50]\nPolyline 2 [200,450 200,50]\nPolyline 2 [350,450 350,50]\n"},
      {1, kYGrid,
       "Polyline 2 [100,130 600,130]\nPolyline 2 [100,370 600,370]\nPolyline 2 [100,250 600,250]\n"},
      // The grid bit of the axis is needed.
      {0, kYGrid, ""},
      {1, kXGrid, ""},
      // The third axis has no place in a 2-D subplot; other numbers neither.
      {2, kXGrid | kYGrid | 0x1000, ""},
      {-1, kXGrid | kYGrid, ""},
      {7, kXGrid | kYGrid, ""},
  };
  for (const Case& c : cases) {
    AxesPlot p;
    p.options = c.options;
    SubplotRecord s = MakeAxesSubplot(p);
    StyleRecord grid = GridStyle();
    RecordingDevice d;
    // The 7 is the number of positions, not an axis.
    DrawCustomGridLines(&s, &grid, c.axis, 7, positions, &d.callbacks(), d.user());
    EXPECT_EQ(Joined(CallsOf(d, "Polyline")), c.lines) << c.axis;
  }
}

TEST(DrawCustomGridLines, NoneForTheAlternateY) {
  AxesPlot p;
  p.options = kYGrid;
  SubplotRecord s = MakeAxesSubplot(p);
  test::AddAlternateY(&s, 0, 100, false);
  const double positions[] = {5};
  StyleRecord grid = GridStyle();
  RecordingDevice d;
  // While this byte is set, axis 1 means the alternate y axis. The y grid bit is on and 5 lies
  // inside the limits, so nothing but this byte holds the line back.
  s.altYTransform = 1;
  DrawCustomGridLines(&s, &grid, 1, 1, positions, &d.callbacks(), d.user());
  EXPECT_EQ(d.log(), "");
  // The main axis of the same subplot has its line.
  s.altYTransform = 0;
  DrawCustomGridLines(&s, &grid, 1, 1, positions, &d.callbacks(), d.user());
  EXPECT_EQ(Joined(CallsOf(d, "Polyline")), "Polyline 2 [100,250 600,250]\n");
}

TEST(DrawScaleOverviewBox, RectangleAndBands) {
  // At 50 units per x and 40 per y, the limits 2 to 6 and 1 to 4 become 200 to 400 and 410 to 290.
  // The outline has five points because the first is repeated to close it. A NaN limit leaves out
  // the whole box.
  struct Case {
    double x0, x1, y0, y1;
    const char* line;
  } cases[] = {
      {2, 6, 1, 4, "Polyline 5 [200,410 400,410 400,290 200,290 200,410]\n"},
      // Equal x limits: a band over the whole width.
      {3, 3, 2, 6, "Polyline 5 [100,370 600,370 600,210 100,210 100,370]\n"},
      // Equal y limits: over the whole height.
      {2, 6, 5, 5, "Polyline 5 [200,50 400,50 400,450 200,450 200,50]\n"},
      {kNaN, 6, 1, 4, ""},
  };
  for (const Case& c : cases) {
    SubplotRecord s = MakeAxesSubplot(AxesPlot{});
    s.overviewShown = 1;
    s.overview[0] = c.x0;
    s.overview[1] = c.x1;
    s.overview[2] = c.y0;
    s.overview[3] = c.y1;
    StyleRecord style;
    InitStyleRecord(&style);
    RecordingDevice d;
    DrawScaleOverviewBox(&s, &style, &d.callbacks(), d.user());
    EXPECT_EQ(Joined(CallsOf(d, "Polyline")), c.line) << c.x0;
    // Not shown, or a 3-D subplot: nothing.
    d.clear();
    // Each of the two conditions is tried alone: first hidden in a 2-D subplot, then shown in a
    // 3-D one. The log is read once after both, so either one drawing would fail.
    s.overviewShown = 0;
    DrawScaleOverviewBox(&s, &style, &d.callbacks(), d.user());
    s.overviewShown = 1;
    s.is3D = 1;
    DrawScaleOverviewBox(&s, &style, &d.callbacks(), d.user());
    EXPECT_EQ(d.log(), "");
  }
}

TEST(GridDecorations, NothingWithoutTheirSlots) {
  SubplotRecord s = PolarSubplot(kXGrid | kYGrid | kXTicks | kYTicks);
  s.overviewShown = 1;
  s.overview[1] = 1;
  const double positions[] = {0.5};
  StyleRecord grid = GridStyle();
  // Both kinds of subplot are needed: the polar one leads to circles and lines through the origin,
  // the other to straight grid lines, and each path must check for an empty slot before calling
  // it.
  for (bool polar : {true, false}) {
    s.polar = polar;
    RecordingDevice d;
    d.callbacks().polyline = nullptr;
    d.callbacks().ellipse = nullptr;
    DrawGridLines(&s, &grid, &d.callbacks(), d.user());
    DrawPolarAxes(&s, &grid, &d.callbacks(), d.user());
    DrawCustomGridLines(&s, &grid, 0, 1, positions, &d.callbacks(), d.user());
    DrawScaleOverviewBox(&s, &grid, &d.callbacks(), d.user());
    EXPECT_EQ(d.log(), "") << polar;
  }
  // Without Ellipse the polar lines remain and the circles go.
  RecordingDevice d;
  d.callbacks().ellipse = nullptr;
  s.polar = 1;
  DrawGridLines(&s, &grid, &d.callbacks(), d.user());
  DrawPolarAxes(&s, &grid, &d.callbacks(), d.user());
  // Twelve polar grid lines from DrawGridLines and the two axes from DrawPolarAxes.
  EXPECT_EQ(CallsOf(d, "Polyline").size(), 14u);
  EXPECT_TRUE(CallsOf(d, "Ellipse").empty());
}

}  // namespace
}  // namespace oxe
