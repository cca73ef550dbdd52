// Curves, the line a x + b y = c, circles, bars and polyline lists as the
// device receives them: pieces at NaN and infinities, segments cut at the
// coordinate limit, stems, arrow heads, half-planes, logarithmic axes,
// folded bars.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "render/line_objects.h"
#include "render_fixture.h"
#include "support/special_values.h"

namespace oxe {
namespace {

using test::ListBuilder;
using test::RecordingDevice;
using test::RenderSubplot;

using test::kNaN;
using test::kInf;

// The fixture's subplot maps x 0..10 to 100..600 and y 0..10 to 450..50:
// window x = 100 + 50 x, window y = 450 - 40 y. Its limit is 90000.
struct LineObjectDrawing {
  RecordingDevice device;
  std::vector<double> scratch = std::vector<double>(1024);

  void Draw(ListBuilder& list, int32_t at, const SubplotRecord& s) {
    ListObject object;
    ASSERT_TRUE(ReadListObject(list.data(), list.count(), at, &object));
    const LineDrawing d{&s, scratch.data(), int64_t(scratch.size()), CoordinateLimit(&s),
                        &device.callbacks(), device.user()};
    switch (object.type) {
      case 5: DrawInfiniteLineObject(list.data(), object, d); break;
      case 6: DrawCircleObject(list.data(), object, d); break;
      case 8: DrawBarObject(list.data(), object, d); break;
      case 9: DrawPolylineListObject(list.data(), object, d); break;
      default: DrawPolylineObject(list.data(), object, d); break;
    }
  }
  std::string Lines() const { return test::Joined(test::CallsOf(device, "Polyline")); }
};

std::string DrawCurve(const std::vector<double>& x, const std::vector<double>& y,
                      const StyleRecord& style = test::LineStyle(), int type = 1,
                      SubplotRecord s = RenderSubplot()) {
  ListBuilder list;
  const int32_t at = list.Curve(style, x, y, type, type == 15 ? std::vector<double>(x.size(), 0)
                                                              : std::vector<double>{});
  LineObjectDrawing d;
  d.Draw(list, at, s);
  return d.Lines();
}

TEST(CoordinateLimit, IsAHundredTimesWidthPlusHeight) {
  const SubplotRecord s = RenderSubplot();
  EXPECT_EQ(CoordinateLimit(&s), 90000);
}

TEST(ClipSegmentToLimit, CutsAlongTheSegment) {
  struct Case {
    const char* name;
    double x0, y0, x1, y1;
    bool inside;
    double cx0, cy0, cx1, cy1;
  } cases[] = {
      {"inside", 1, 2, 3, 4, true, 1, 2, 3, 4},
      {"on the limit", -10, 10, 10, -10, true, -10, 10, 10, -10},
      {"second end beyond x", 0, 0, 20, 10, true, 0, 0, 10, 5},
      {"first end beyond y", 0, -40, 2, 0, true, 1.5, -10, 2, 0},
      {"an end in a corner region", 0, 0, 40, 20, true, 0, 0, 10, 5},
      {"both beyond, across", -20, -20, 20, 20, true, -10, -10, 10, 10},
      {"both beyond one side", 20, -5, 30, 5, false, 0, 0, 0, 0},
      {"both beyond, cutting a corner", 15, 0, 0, 15, true, 10, 5, 5, 10},
      {"both beyond, missing a corner", 25, 0, 0, 25, false, 0, 0, 0, 0},
      {"a far end costs no digits", 1, 1, 1 + 1e300, 1 + 2e300, true, 1, 1, 5.5, 10},
      // Differences that overflow leave no slope: nothing, not NaN points.
      {"overflowing differences", -1.5e308, -1.5e308, 1.5e308, 1.5e308, false, 0, 0, 0, 0},
  };
  for (const Case& c : cases) {
    double x0 = c.x0, y0 = c.y0, x1 = c.x1, y1 = c.y1;
    ASSERT_EQ(ClipSegmentToLimit(10, &x0, &y0, &x1, &y1), c.inside) << c.name;
    if (!c.inside) continue;
    EXPECT_DOUBLE_EQ(x0, c.cx0) << c.name;
    EXPECT_DOUBLE_EQ(y0, c.cy0) << c.name;
    EXPECT_DOUBLE_EQ(x1, c.cx1) << c.name;
    EXPECT_DOUBLE_EQ(y1, c.cy1) << c.name;
  }
}

TEST(ClampToLimit, PullsPointsInToTheLimit) {
  struct Case {
    double x, y, ex, ey;
  } cases[] = {
      {5, -7, 5, -7},            // inside
      {10, 10, 10, 10},          // on the limit
      {5, 1e300, 5, 10},         // y beyond: y at the limit with its sign
      {5, -1e300, 5, -10},
      {-1e300, 3, -10, 3},       // x beyond
      {30, 10, 6, 2},            // both beyond the limit 10? no: only x
      {40, -60, 4, -6},          // both beyond: scaled onto |x| + |y| = 10
      {1e308, 1e308, 5, 5},      // the sum of the two overflows
      {-1e308, 1e308, -5, 5},
  };
  // Row 6 has y = 10, which is not beyond the limit: only x moves.
  cases[5].ex = 10;
  cases[5].ey = 10;
  for (const Case& c : cases) {
    double x = c.x, y = c.y;
    ClampToLimit(10, &x, &y);
    EXPECT_EQ(x, c.ex) << c.x << "," << c.y;
    EXPECT_EQ(y, c.ey) << c.x << "," << c.y;
  }
}

TEST(PolylineObject, PiecesAtNaNAndInfinities) {
  struct Case {
    const char* name;
    std::vector<double> x, y;
    const char* lines;
  } cases[] = {
      {"all finite", {0, 1, 2}, {1, 2, 3}, "Polyline 3 [100,410 150,370 200,330]\n"},
      {"NaN in y", {0, 1, 2, 3, 4}, {1, 2, kNaN, 4, 5},
       "Polyline 2 [100,410 150,370]\nPolyline 2 [250,290 300,250]\n"},
      {"Inf ends a piece like NaN", {0, 1, 2, 3}, {1, kInf, 3, 4},
       "Polyline 1 [100,410]\nPolyline 2 [200,330 250,290]\n"},
      {"-Inf in x", {0, -kInf, 2, 3}, {1, 2, 3, 4},
       "Polyline 1 [100,410]\nPolyline 2 [200,330 250,290]\n"},
      {"a lone point between gaps", {0, 1, 2}, {kNaN, 5, kNaN}, "Polyline 1 [150,250]\n"},
      {"nothing finite", {0, 1}, {kNaN, kNaN}, ""},
      {"no points", {}, {}, ""},
      // A segment to a point beyond the limit is cut where it meets the
      // limit, along itself: what shows of it lies where it lies.
      {"1e300 is cut at the limit", {5, 1e300}, {5, 5}, "Polyline 2 [350,250 90000,250]\n"},
      {"-1e300 in y", {5, 6}, {5, -1e300}, "Polyline 2 [350,250 350,90000]\n"},
      {"both coordinates beyond", {5, 1e300}, {5, 1e300}, "Polyline 2 [350,250 90000,-71470]\n"},
      // Pulling the far end in to the limit turned these segments: the
      // line of slope -0.8 through (100, 450) ended at (90000, -79550).
      {"x beyond, y within", {0, 2000}, {0, 2000}, "Polyline 2 [100,450 90000,-71470]\n"},
      {"both ends beyond, across the plot", {-2000, 2000}, {-2000, 2000},
       "Polyline 2 [-90000,72530 90000,-71470]\n"},
      // A far point in the middle: two stretches, each ending at the limit.
      {"a far point between near ones", {0, 0, 1}, {0, 1e6, 0},
       "Polyline 2 [100,450 100,-90000]\nPolyline 2 [149.887,-90000 150,450]\n"},
      {"a segment that misses the square", {0, 1e6, 1e6, 1}, {0, 0, 1e6, 0},
       "Polyline 2 [100,450 90000,450]\nPolyline 2 [90000,-71430.1 150,450]\n"},
  };
  for (const Case& c : cases) EXPECT_EQ(DrawCurve(c.x, c.y), c.lines) << c.name;
}

TEST(PolylineObject, QuiverAndPlot3TakeTheSamePath) {
  for (int type : {2, 15})
    EXPECT_EQ(DrawCurve({0, 1, 2}, {1, kNaN, 3}, test::LineStyle(), type),
              "Polyline 1 [100,410]\nPolyline 1 [200,330]\n")
        << type;
}

// An area object is its curve and two points closing it down to the base
// (below the last x, then below the first). A gap in the curve makes each
// piece an area of its own, closed below its own ends; without a gap, or
// with a base that has no place, it is drawn as any curve.
TEST(PolylineObject, AreaPiecesCloseDownToTheBase) {
  const int area = 4;
  struct Case {
    const char* name;
    std::vector<double> x, y;
    const char* lines;
  } cases[] = {
      {"no gap", {0, 1, 2, 2, 0}, {1, 2, 3, 0, 0},
       "Polyline 5 [100,410 150,370 200,330 200,450 100,450]\n"},
      {"a NaN in the curve", {0, 1, 2, 3, 4, 4, 0}, {1, 2, kNaN, 4, 5, 0, 0},
       "Polyline 4 [100,410 150,370 150,450 100,450]\nPolyline 4 [250,290 300,250 300,450 250,450]\n"},
      {"an infinity and a lone point", {0, 1, 2, 3, 3, 0}, {kInf, 5, -kInf, 7, 0, 0},
       "Polyline 3 [150,250 150,450 150,450]\nPolyline 3 [250,170 250,450 250,450]\n"},
      {"nothing finite", {0, 1, 1, 0}, {kNaN, kNaN, 0, 0}, ""},
      {"a base without a place", {0, 1, 2, 2, 0}, {1, kNaN, 3, kNaN, kNaN},
       "Polyline 1 [100,410]\nPolyline 1 [200,330]\n"},
  };
  for (const Case& c : cases) EXPECT_EQ(DrawCurve(c.x, c.y, test::LineStyle(), area), c.lines) << c.name;
}

TEST(PolylineObject, LonePointShowsItsMarker) {
  const std::string lines = DrawCurve({0, 1, 2}, {kNaN, 5, kNaN}, test::LineStyle(0xFF0000FF, '+'));
  // The one-point line (which the device ignores), then the two bars of '+'.
  EXPECT_EQ(lines, "Polyline 1 [150,250]\nPolyline 2 [146,250 154,250]\n"
                   "Polyline 2 [150,246 150,254]\n");
}

TEST(PolylineObject, StemsOnBothSidesOfAGapAndNoJoiningLine) {
  const StyleRecord style = test::LineStyle(0xFF0000FF, 'x', StyleStems);
  ListBuilder list;
  const int32_t at = list.Curve(style, {0, 1, 2}, {1, kNaN, 3});
  LineObjectDrawing d;
  d.Draw(list, at, RenderSubplot());
  // Each stem from the baseline y = 0 (window 450) in the line style
  // without marker; the points themselves get markers only.
  std::vector<std::string> stems, joined;
  for (const std::string& line : d.device.calls()) {
    if (line.rfind("Polyline 2 [100,450 100,410] ls=_", 0) == 0 ||
        line.rfind("Polyline 2 [200,450 200,330] ls=_", 0) == 0)
      stems.push_back(line);
    if (line.rfind("Polyline 1 [", 0) == 0) joined.push_back(line);
  }
  EXPECT_EQ(stems.size(), 2u) << d.device.log();
  ASSERT_EQ(joined.size(), 2u) << d.device.log();
  for (const std::string& line : joined) EXPECT_NE(line.find("ls=0"), std::string::npos) << line;
}

TEST(PolylineObject, StemBaseOnLogarithmicAxesAndRadialStemsInPolarPlots) {
  struct Case {
    const char* name;
    uint32_t scaleFlags;
    bool polar;
    const char* stem;
  } cases[] = {
      // Linear: from (x, window of y = 0).
      {"linear", 0, false, "Polyline 2 [350,450 350,250]"},
      // Log y from 1 to 100 over 450..50: y = 1 is the baseline, window 450;
      // y = 10 at 250.
      {"log y", ScaleLogY, false, "Polyline 2 [350,450 350,250]"},
      // Polar: from the window point of (0, 0).
      {"polar", 0, true, "Polyline 2 [100,450 350,250]"},
  };
  for (const Case& c : cases) {
    SubplotRecord s = c.scaleFlags ? RenderSubplot(0, c.scaleFlags, 0, 10, 1, 100)
                                   : RenderSubplot();
    s.polar = c.polar;
    const double y = c.scaleFlags ? 10 : 5;
    const std::string lines = DrawCurve({5}, {y}, test::LineStyle(0xFF0000FF, 0, StyleStems),
                                        1, s);
    EXPECT_NE(lines.find(c.stem), std::string::npos) << c.name << "\n" << lines;
  }
}

TEST(PolylineObject, ArrowHeadsNeedTheirTwoEndPointsFinite) {
  struct Case {
    const char* name;
    uint8_t flags;
    std::vector<double> y;
    int heads;
  } cases[] = {
      {"start", StyleArrowStart, {1, 2, 3}, 1},
      {"end", StyleArrowEnd, {1, 2, 3}, 1},
      {"both", StyleArrowStart | StyleArrowEnd, {1, 2, 3}, 2},
      {"start with second point NaN", StyleArrowStart, {1, kNaN, 3}, 0},
      {"end with last point Inf", StyleArrowEnd, {1, 2, kInf}, 0},
      {"end with the one before NaN", StyleArrowEnd, {1, kNaN, 3}, 0},
      {"both, only the start finite", StyleArrowStart | StyleArrowEnd, {1, 2, 3, kNaN}, 1},
      {"a single point has no direction", StyleArrowStart | StyleArrowEnd, {1}, 0},
  };
  for (const Case& c : cases) {
    std::vector<double> x;
    for (size_t i = 0; i < c.y.size(); ++i) x.push_back(double(i));
    const std::string lines = DrawCurve(x, c.y, test::LineStyle(0xFF0000FF, 0, c.flags));
    int heads = 0;
    for (size_t at = 0; (at = lines.find("Polyline 4 [", at)) != std::string::npos; ++at) ++heads;
    EXPECT_EQ(heads, c.heads) << c.name << "\n" << lines;
  }
}

TEST(PolylineObject, DeviceWithoutPolylineGetsNothing) {
  ListBuilder list;
  const int32_t at = list.Curve(test::LineStyle(), {0, 1}, {0, 1});
  LineObjectDrawing d;
  d.device.callbacks().polyline = nullptr;
  d.Draw(list, at, RenderSubplot());
  EXPECT_EQ(d.device.log(), "");
}

std::string DrawLine(double a, double b, double c, uint8_t flags = 0,
                     SubplotRecord s = RenderSubplot()) {
  ListBuilder list;
  const int32_t at = list.ShortStyled(5, test::LineStyle(0xFF0000FF, 0, flags), {a, b, c});
  LineObjectDrawing d;
  d.Draw(list, at, s);
  return d.Lines();
}

TEST(InfiniteLineObject, EndsAtTheVisibleRange) {
  struct Case {
    const char* name;
    double a, b, c;
    uint8_t flags;
    const char* lines;
  } cases[] = {
      {"x = 1", 1, 0, 1, 0, "Polyline 2 [150,450 150,50]\n"},
      {"y = 5", 0, 1, 5, 0, "Polyline 2 [100,250 600,250]\n"},
      {"x + y = 10", 1, 1, 10, 0, "Polyline 2 [600,450 100,50]\n"},
      // The side where a x + b y < c: left of x = 1, right of -x = -1.
      {"half-plane x < 1", 1, 0, 1, StyleFill, "Polyline 4 [150,450 150,50 100,50 100,450]\n"},
      {"half-plane -x < -1", -1, 0, -1, StyleFill,
       "Polyline 4 [150,450 150,50 600,50 600,450]\n"},
      {"half-plane y < 5", 0, 1, 5, StyleFill, "Polyline 4 [100,250 600,250 600,450 100,450]\n"},
      {"half-plane -y < -5", 0, -1, -5, StyleFill,
       "Polyline 4 [100,250 600,250 600,50 100,50]\n"},
      // No line at all: its ends are not numbers.
      {"a = b = 0", 0, 0, 1, 0, ""},
      {"a = b = 0, c = 0", 0, 0, 0, StyleFill, ""},
      {"a NaN", kNaN, 1, 1, 0, ""},
  };
  for (const Case& c : cases) EXPECT_EQ(DrawLine(c.a, c.b, c.c, c.flags), c.lines) << c.name;
}

TEST(InfiniteLineObject, LogarithmicAxisReachingZeroOrBelow) {
  // x from 1 to 100 on a log axis (window 100..600), y 0..10 linear.
  const SubplotRecord logX = RenderSubplot(0, ScaleLogX, 1, 100, 0, 10);
  EXPECT_EQ(DrawLine(1, 1, 5, 0, logX), "");      // x = 5 - y reaches -5
  EXPECT_EQ(DrawLine(1, 0, 0, 0, logX), "");      // x = 0
  EXPECT_EQ(DrawLine(1, 0, 10, 0, logX), "Polyline 2 [350,450 350,50]\n");
  // y from 1 to 100 on a log axis, x linear.
  const SubplotRecord logY = RenderSubplot(0, ScaleLogY, 0, 10, 1, 100);
  EXPECT_EQ(DrawLine(0, 1, -1, 0, logY), "");
  EXPECT_EQ(DrawLine(0, 1, 10, 0, logY), "Polyline 2 [100,250 600,250]\n");
}

TEST(CircleObject, EllipsesWhereTheAxesAllowThem) {
  struct Case {
    const char* name;
    uint32_t scaleFlags;
    bool ellipse;
    const char* calls;
  } cases[] = {
      // Radius 1 is 50 units in x and 40 in y: an ellipse.
      {"linear", 0, true,
       "Ellipse 350,250 r=50,40 ls=_ flags=00 w=0 color=FF0000FF fill=FF000000\n"
       "Ellipse 150,410 r=100,80 ls=_ flags=00 w=0 color=FF0000FF fill=FF000000\n"},
      {"log x", ScaleLogX, true, ""},
      {"log y", ScaleLogY, true, ""},
      {"dB y", ScaleDbY, true, ""},
      {"no Ellipse slot", 0, false, ""},
  };
  for (const Case& c : cases) {
    ListBuilder list;
    // Two circles, a negative radius drawn as its size, and a NaN centre.
    const int32_t at = list.ShortStyled(6, test::LineStyle(),
                                        {3, 5, 1, kNaN, 5, 1, 1, 1, -2, 1});
    SubplotRecord s = c.scaleFlags ? RenderSubplot(0, c.scaleFlags, 1, 10, 1, 10) : RenderSubplot();
    LineObjectDrawing d;
    if (!c.ellipse) d.device.callbacks().ellipse = nullptr;
    d.Draw(list, at, s);
    EXPECT_EQ(d.device.log(), c.calls) << c.name;
  }
}

std::string DrawBars(const std::vector<double>& data, const SubplotRecord& s = RenderSubplot()) {
  ListBuilder list;
  const int32_t at = list.ShortStyled(8, test::LineStyle(), data);
  LineObjectDrawing d;
  d.Draw(list, at, s);
  return d.Lines();
}

TEST(BarObject, BarsFoldedAndSkipped) {
  struct Case {
    const char* name;
    std::vector<double> data;  // flags, width, n, positions, values (, bases)
    const char* lines;
  } cases[] = {
      {"vertical", {0, 2, 1, 5, 8}, "Polyline 5 [300,450 400,450 400,130 300,130 300,450]\n"},
      {"horizontal", {1, 2, 1, 5, 8}, "Polyline 5 [100,290 500,290 500,210 100,210 100,290]\n"},
      {"with bases", {2, 2, 1, 5, 8, 2},
       "Polyline 5 [300,370 400,370 400,130 300,130 300,370]\n"},
      // Top at y = 30 (window -750) folds to one plot height above: -350.
      {"top folded", {0, 2, 1, 5, 30}, "Polyline 5 [300,450 400,450 400,-350 300,-350 300,450]\n"},
      // Wholly right of the plot area: both x fold to 2 x1 - x0 = 1100.
      {"wholly outside", {0, 2, 1, 50, 8},
       "Polyline 5 [1100,450 1100,450 1100,130 1100,130 1100,450]\n"},
      {"infinite value folds", {0, 2, 1, 5, kInf},
       "Polyline 5 [300,450 400,450 400,-350 300,-350 300,450]\n"},
      {"NaN value", {0, 2, 2, 5, 7, kNaN, 8},
       "Polyline 5 [400,450 500,450 500,130 400,130 400,450]\n"},
      // Any x beyond the right edge becomes 2 x1 - x0, however near.
      {"right edge beyond", {0, 2, 1, 10, 8},
       "Polyline 5 [550,450 1100,450 1100,130 550,130 550,450]\n"},
      {"NaN position", {0, 2, 1, kNaN, 8}, ""},
      {"NaN base", {2, 2, 1, 5, 8, kNaN}, ""},
  };
  for (const Case& c : cases) EXPECT_EQ(DrawBars(c.data), c.lines) << c.name;
}

// A base at 0 on a logarithmic axis lies below every value: it folds one
// plot beyond the edge, and the bar is the rectangle of its two corners. A
// curve's transform repeated the previous corner's coordinate for the base,
// which folded a horizontal bar into its bottom and right edges.
TEST(BarObject, BaseAtZeroOnALogarithmicAxis) {
  // Log x from 1 to 100 over 100..600; y 0..10 linear: 10 lies at 350, the
  // base folds to 2 x 100 - 600 = -400.
  EXPECT_EQ(DrawBars({1, 2, 1, 5, 10}, RenderSubplot(0, ScaleLogX, 1, 100, 0, 10)),
            "Polyline 5 [-400,290 350,290 350,210 -400,210 -400,290]\n");
  // Log y from 1 to 100 over 450..50: the base folds to 2 x 450 - 50 = 850.
  EXPECT_EQ(DrawBars({0, 2, 1, 5, 10}, RenderSubplot(0, ScaleLogY, 0, 10, 1, 100)),
            "Polyline 5 [300,850 400,850 400,250 300,250 300,850]\n");
}

// An area's closing points on a base at 0 of a logarithmic axis fold below
// the plot on their own: the area lies under its curve. They repeated the
// curve's last value, which closed the area along it and filled the other
// side of the curve.
TEST(PolylineObject, AreaBaseAtZeroOnALogarithmicAxis) {
  const SubplotRecord logY = RenderSubplot(0, ScaleLogY, 0, 10, 1, 100);
  // Curve (1, 1), (9, 100), then the base under the last x and the first.
  EXPECT_EQ(DrawCurve({1, 9, 9, 1}, {1, 100, 0, 0}, test::LineStyle(), 4, logY),
            "Polyline 4 [150,450 550,50 550,850 150,850]\n");
}

// A missing value on a logarithmic axis is a gap, as on a linear one; a
// value at 0 or below repeats the previous point's coordinate.
TEST(PolylineObject, MissingValueOnALogarithmicAxisIsAGap) {
  const SubplotRecord logY = RenderSubplot(0, ScaleLogY, 0, 10, 1, 100);
  EXPECT_EQ(DrawCurve({1, 2, 3, 4}, {1, 10, kNaN, 100}, test::LineStyle(), 1, logY),
            "Polyline 2 [150,450 200,250]\nPolyline 1 [300,50]\n");
  EXPECT_EQ(DrawCurve({1, 2, 3, 4}, {1, 10, 0, 100}, test::LineStyle(), 1, logY),
            "Polyline 4 [150,450 200,250 250,250 300,50]\n");
}

TEST(PolylineListObject, GroupsUntilANegativeCount) {
  struct Case {
    const char* name;
    std::vector<double> data;
    const char* lines;
  } cases[] = {
      {"two groups", {2, 0, 10, 0, 10, 1, 5, 5, -1},
       "Polyline 2 [100,450 600,50]\nPolyline 1 [350,250]\n"},
      {"stops at the negative count", {1, 5, 5, -1, 1, 0, 0}, "Polyline 1 [350,250]\n"},
      {"an empty group", {0, 1, 5, 5, -1}, "Polyline 1 [350,250]\n"},
      {"a NaN cuts a group", {3, 0, 5, 10, 0, kNaN, 10, -1},
       "Polyline 1 [100,450]\nPolyline 1 [600,50]\n"},
      {"1e300 cut at the limit", {2, 5, 1e300, 5, 5, -1}, "Polyline 2 [350,250 90000,250]\n"},
      // Cut along the segment: (0, 0) to (2000, 2000) has slope -0.8 in
      // the window; pulled in, its end lay at (90000, -79550).
      {"a segment cut along itself", {2, 0, 2000, 0, 2000, -1}, "Polyline 2 [100,450 90000,-71470]\n"},
      {"a count past the object ends it", {1, 5, 5, 4, 1, 2}, "Polyline 1 [350,250]\n"},
      {"a fractional count ends it", {1.5, 5, 5, -1}, ""},
  };
  for (const Case& c : cases) {
    ListBuilder list;
    const int32_t at = list.ShortStyled(9, test::LineStyle(), c.data);
    LineObjectDrawing d;
    d.Draw(list, at, RenderSubplot());
    EXPECT_EQ(d.Lines(), c.lines) << c.name;
  }
}

}  // namespace
}  // namespace oxe
