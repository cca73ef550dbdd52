// The grids of control-design plots read from the calls they make on a
// recording device: z-plane spirals and frequency curves, s-plane lines and
// circles, Hall and Nichols grids; the renderer's conditions for objects 49
// to 56; loops that end whatever the subplot holds.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <limits>
#include <string>
#include <vector>

#include "render/control_grids.h"
#include "render/grid_lines.h"
#include "render/subplot_renderer.h"
#include "render_fixture.h"
#include "support/special_values.h"

namespace oxe {
namespace {

using test::AxesPlot;
using test::CallsOf;
using test::Joined;
using test::MakeAxesSubplot;
using test::RecordingDevice;

constexpr double kPi = 3.141592653589793;
using test::kNaN;
using test::kInf;

struct Points {
  std::vector<double> x, y;
};

// Every polyline's points, in call order.
std::vector<Points> Polylines(const RecordingDevice& device) {
  std::vector<Points> out;
  for (const std::string& line : CallsOf(device, "Polyline")) {
    Points p;
    const char* at = std::strchr(line.c_str(), '[') + 1;
    double x, y;
    int used = 0;
    while (std::sscanf(at, "%lf,%lf%n", &x, &y, &used) == 2) {
      p.x.push_back(x);
      p.y.push_back(y);
      at += used;
    }
    out.push_back(p);
  }
  return out;
}

// Plot area 100..400 by 100..400 showing -1.5..1.5 both ways: the origin at
// (250, 250), 100 units per data unit.
SubplotRecord UnitSubplot(uint32_t scaleFlags = 0) {
  AxesPlot p;
  p.x0 = 100;
  p.x1 = 400;
  p.y0 = 100;
  p.y1 = 400;
  p.xmin = p.ymin = -1.5;
  p.xmax = p.ymax = 1.5;
  if (scaleFlags) {
    p.xmin = p.ymin = 0.1;
    p.scaleFlags = scaleFlags;
  }
  return MakeAxesSubplot(p);
}

StyleRecord GreyStyle() {
  StyleRecord s = test::LineStyle(0xFFC0C0C0);
  s.lineStyle = 'n';
  return s;
}

TEST(ZGrid, BasicIsTheUnitCircle) {
  SubplotRecord s = UnitSubplot();
  StyleRecord style = GreyStyle();
  RecordingDevice d;
  DrawZGrid(&s, &style, false, 10, 10, &d.callbacks(), d.user());
  EXPECT_EQ(d.log(), "Ellipse 250,250 r=100,100 ls=n flags=00 w=0 color=FFC0C0C0 fill=FF000000\n");
  // No unit circle on logarithmic axes.
  for (uint32_t flags : {ScaleLogX, ScaleLogY}) {
    SubplotRecord log = UnitSubplot(flags);
    RecordingDevice none;
    DrawZGrid(&log, &style, false, 10, 10, &none.callbacks(), none.user());
    EXPECT_EQ(none.log(), "") << flags;
  }
}

TEST(ZGrid, FullIsNineSpiralsAndTenFrequencyCurves) {
  SubplotRecord s = UnitSubplot();
  StyleRecord style = GreyStyle();
  RecordingDevice full, parts;
  DrawZGrid(&s, &style, true, 10, 10, &full.callbacks(), full.user());
  DrawUnitCircle(&s, &style, &parts.callbacks(), parts.user());
  for (int k = 1; k <= 9; ++k)
    DrawZDampingCurve(&s, &style, true, k / 10.0, &parts.callbacks(), parts.user());
  for (int k = 1; k <= 10; ++k)
    DrawZFrequencyCurve(&s, &style, true, k * kPi / 10, &parts.callbacks(), parts.user());
  EXPECT_EQ(full.log(), parts.log());
  // Fewer than one line of a kind: only the unit circle.
  RecordingDevice few;
  DrawZGrid(&s, &style, true, 0, -3, &few.callbacks(), few.user());
  EXPECT_EQ(few.log(), "Ellipse 250,250 r=100,100 ls=n flags=00 w=0 color=FFC0C0C0 fill=FF000000\n");
}

TEST(ZDampingCurve, ChunksOfAtMostSixteenPointsEachWithItsMirror) {
  for (double zeta : {0.0, 0.1, 0.5, 0.9, 0.99}) {
    SubplotRecord s = UnitSubplot();
    StyleRecord style = GreyStyle();
    RecordingDevice d;
    DrawZDampingCurve(&s, &style, false, zeta, &d.callbacks(), d.user());
    const std::vector<Points> lines = Polylines(d);
    ASSERT_FALSE(lines.empty()) << zeta;
    ASSERT_EQ(lines.size() % 2, 0u) << zeta;
    for (size_t k = 0; k < lines.size(); k += 2) {
      const Points &chunk = lines[k], &mirror = lines[k + 1];
      EXPECT_LE(chunk.x.size(), 16u) << zeta;
      EXPECT_GE(chunk.x.size(), 2u) << zeta;
      ASSERT_EQ(mirror.x.size(), chunk.x.size()) << zeta;
      for (size_t i = 0; i < chunk.x.size(); ++i) {
        EXPECT_EQ(mirror.x[i], chunk.x[i]) << zeta;
        EXPECT_NEAR(mirror.y[i] - 250, 250 - chunk.y[i], 1e-3) << zeta;
        // Above the real axis (window y below 250).
        EXPECT_LE(chunk.y[i], 250) << zeta;
      }
      // Chunks join at their ends.
      if (k > 0) {
        EXPECT_EQ(chunk.x[0], lines[k - 2].x.back()) << zeta;
        EXPECT_EQ(chunk.y[0], lines[k - 2].y.back()) << zeta;
      }
    }
    // From z = 1 to the negative real axis.
    EXPECT_EQ(lines[0].x[0], 350);
    EXPECT_EQ(lines[0].y[0], 250);
    EXPECT_EQ(lines.back().y.back(), 250) << zeta;
    EXPECT_LE(lines.back().x.back(), 250) << zeta;
    if (zeta == 0) {
      EXPECT_NEAR(lines.back().x.back(), 150, 0.05);  // the unit circle's half
    }
  }
}

TEST(ZDampingCurve, OneIsTheSegmentToOneAndOutsideIsNothing) {
  SubplotRecord s = UnitSubplot();
  StyleRecord style = GreyStyle();
  struct Case {
    double zeta;
    const char* lines;
  } cases[] = {
      {1.0, "Polyline 2 [250,250 350,250]\n"},
      {1.0000001, ""},
      {-0.1, ""},
      {kNaN, ""},
      {kInf, ""},
  };
  for (const Case& c : cases) {
    RecordingDevice d;
    DrawZDampingCurve(&s, &style, false, c.zeta, &d.callbacks(), d.user());
    EXPECT_EQ(Joined(CallsOf(d, "Polyline")), c.lines) << c.zeta;
  }
  // Damping just below 1 shrinks the point to nothing at once and ends.
  RecordingDevice d;
  DrawZDampingCurve(&s, &style, false, 1 - 1e-16, &d.callbacks(), d.user());
  EXPECT_EQ(Joined(CallsOf(d, "Polyline")),
            "Polyline 2 [350,250 250,250]\nPolyline 2 [350,250 250,250]\n");
}

TEST(ZFrequencyCurve, SixteenPointsToTheRealAxisAndTheirMirror) {
  SubplotRecord s = UnitSubplot();
  StyleRecord style = GreyStyle();
  RecordingDevice d;
  DrawZFrequencyCurve(&s, &style, false, kPi, &d.callbacks(), d.user());
  const std::vector<Points> lines = Polylines(d);
  ASSERT_EQ(lines.size(), 2u);
  for (const Points& p : lines) {
    ASSERT_EQ(p.x.size(), 16u);
    // From exp(i pi) = -1 to exp(-pi) on the real axis.
    EXPECT_NEAR(p.x[0], 150, 1e-9);
    EXPECT_NEAR(p.y[0], 250, 1e-9);
    EXPECT_NEAR(p.x[15], 250 + 100 * std::exp(-kPi), 1e-3);
    EXPECT_EQ(p.y[15], 250);
  }
  for (size_t i = 0; i < 16; ++i) EXPECT_NEAR(lines[1].y[i] - 250, 250 - lines[0].y[i], 1e-3);
}

// x from xmin to xmin + 4 on 100 units (or 500 units over the range for a
// wide one), y from -2 to 2: the origin's window x is 100 - 100 xmin.
SubplotRecord SPlane(double xmin, double xmax) {
  AxesPlot p;
  p.x1 = 600;
  p.xmin = xmin;
  p.xmax = xmax;
  p.ymin = -2;
  p.ymax = 2;
  return MakeAxesSubplot(p);
}

std::string WithoutStyles(const std::vector<std::string>& lines) {
  std::string out;
  for (const std::string& line : lines) out += line.substr(0, line.find(" ls=")) + "\n";
  return out;
}

std::string Radii(const RecordingDevice& d) {
  std::string out;
  for (const std::string& line : CallsOf(d, "Ellipse")) {
    double cx, cy, rx, ry;
    std::sscanf(line.c_str(), "Ellipse %lf,%lf r=%lf,%lf", &cx, &cy, &rx, &ry);
    char buffer[40];
    std::snprintf(buffer, sizeof buffer, "%.6g ", rx);
    out += buffer;
  }
  return out;
}

TEST(SGrid, FrequencySpacingFromTheLeftEndOfTheView) {
  StyleRecord style = GreyStyle();
  {
    // -3 .. 2 over 500 units: 100 per unit, circles of radius k pi / 10.
    SubplotRecord s = SPlane(-3, 2);
    RecordingDevice d;
    DrawSGrid(&s, &style, true, 10, 10, &d.callbacks(), d.user());
    EXPECT_EQ(Radii(d),
              "31.4159 62.8319 94.2478 125.664 157.08 188.496 219.911 251.327 282.743 314.159 ");
    // The imaginary axis, nine damping lines through the origin.
    const std::vector<Points> lines = Polylines(d);
    ASSERT_EQ(lines.size(), 10u);
    EXPECT_EQ(Joined(CallsOf(d, "Polyline")).substr(0, 29), "Polyline 2 [400,450 400,50]\nP");
    for (size_t k = 1; k < lines.size(); ++k) {
      ASSERT_EQ(lines[k].x.size(), 3u);
      EXPECT_EQ(lines[k].x[0], 100);
      EXPECT_EQ(lines[k].x[1], 400);
      EXPECT_EQ(lines[k].y[1], 250);
      EXPECT_NEAR(lines[k].y[0] - 250, 250 - lines[k].y[2], 1e-2);
    }
  }
  {
    // -40 .. 10 over 500 units: 10 per unit, w = 100 pi, radii 10 k pi.
    SubplotRecord s = SPlane(-40, 10);
    RecordingDevice d;
    DrawSGrid(&s, &style, true, 10, 10, &d.callbacks(), d.user());
    EXPECT_EQ(Radii(d),
              "314.159 628.319 942.478 1256.64 1570.8 1884.96 2199.11 2513.27 2827.43 3141.59 ");
  }
}

TEST(SGrid, LoopsThatCouldNotEndDrawNothing) {
  StyleRecord style = GreyStyle();
  struct Case {
    const char* name;
    double xmin, xmax;
    int n, m;
    size_t lines, circles;
  } cases[] = {
      // No left end to reach: no circles.
      {"view starts at 0", 0, 5, 10, 10, 10, 0},
      {"NaN view", kNaN, 5, 10, 10, 10, 0},
      {"tiny left end", -1e-300, 5, 10, 10, 10, 10},
      {"huge left end", -1e300, 5, 10, 10, 10, 0},
      // Fewer than one line: the axis alone.
      {"no damping lines", -3, 2, 0, 10, 1, 10},
      {"nothing", -3, 2, -1, 0, 1, 0},
  };
  for (const Case& c : cases) {
    SubplotRecord s = SPlane(c.xmin, c.xmax);
    if (!std::isfinite(c.xmin) || std::fabs(c.xmin) < 1e-100 || std::fabs(c.xmin) > 1e100) {
      // The visible range is then the stored limits.
      s.xFactor = 1e12;
      s.currentMin[AxisX] = c.xmin;
    }
    RecordingDevice d;
    DrawSGrid(&s, &style, true, c.n, c.m, &d.callbacks(), d.user());
    EXPECT_LE(CallsOf(d, "Polyline").size(), c.lines) << c.name;
    EXPECT_EQ(CallsOf(d, "Ellipse").size(), c.circles) << c.name;
    for (const std::string& line : d.calls()) {
      EXPECT_EQ(line.find("nan"), std::string::npos) << c.name << ": " << line;
      EXPECT_EQ(line.find("inf"), std::string::npos) << c.name << ": " << line;
    }
  }
}

TEST(SDampingLine, ZeroIsTheAxisAndAboveOneNothing) {
  SubplotRecord s = SPlane(-3, 2);
  StyleRecord style = GreyStyle();
  struct Case {
    double zeta;
    const char* lines;
  } cases[] = {
      {0, "Polyline 2 [400,450 400,50]\n"},
      // k = sqrt(1 - 0.36) / 0.6 = 4/3: (-3, 4) and (-3, -4).
      {0.6, "Polyline 3 [100,-150 400,250 100,650]\n"},
      {1, "Polyline 3 [100,250 400,250 100,250]\n"},
      {1.5, ""},
  };
  for (const Case& c : cases) {
    RecordingDevice d;
    DrawSDampingLine(&s, &style, false, c.zeta, &d.callbacks(), d.user());
    EXPECT_EQ(Joined(CallsOf(d, "Polyline")), c.lines) << c.zeta;
  }
  RecordingDevice d;
  DrawSFrequencyCircle(&s, &style, false, 2, &d.callbacks(), d.user());
  EXPECT_EQ(Radii(d), "200 ");
  d.callbacks().ellipse = nullptr;
  d.clear();
  DrawSFrequencyCircle(&s, &style, false, 2, &d.callbacks(), d.user());
  EXPECT_EQ(d.log(), "");
}

// Limits [-4, 2] x [-3, 3] on 100 units per unit: (x, y) at
// (500 + 100 x, 350 - 100 y).
SubplotRecord HallSubplot(uint32_t scaleFlags = 0) {
  AxesPlot p;
  p.x1 = 700;
  p.y1 = 650;
  p.xmin = -4;
  p.xmax = 2;
  p.ymin = -3;
  p.ymax = 3;
  p.scaleFlags = scaleFlags;
  return MakeAxesSubplot(p);
}

TEST(HallGrid, ConstantPhaseCirclesWithinTheSizeTheViewShows) {
  SubplotRecord s = HallSubplot();
  StyleRecord style = GreyStyle();
  RecordingDevice basic;
  DrawHallGrid(&s, &style, false, &basic.callbacks(), basic.user());
  EXPECT_EQ(WithoutStyles(CallsOf(basic, "Ellipse")), "Ellipse 500,350 r=100,100\n");
  EXPECT_EQ(Joined(CallsOf(basic, "Polyline")), "Polyline 2 [100,350 700,350]\n");

  RecordingDevice d;
  DrawHallGrid(&s, &style, true, &d.callbacks(), d.user());
  std::vector<std::string> circles;
  for (const std::string& line : CallsOf(d, "Ellipse")) circles.push_back(line.substr(0, line.find(" ls=")));
  // The unit circle, ten magnitude circles, the circle about -0.5 and the
  // circles of 20 and 10 degrees (d = 1.2: radii between 1.2 and 30).
  ASSERT_EQ(circles.size(), 16u);
  // -20 dB: M = 0.1, centre 1/99, radius 10/99.
  EXPECT_EQ(circles[1], "Ellipse 501.01,350 r=10.101,10.101");
  EXPECT_EQ(circles[11], "Ellipse 450,350 r=50,50");
  EXPECT_EQ(circles[12], "Ellipse 450,212.626 r=146.19,146.19");
  EXPECT_EQ(circles[13], "Ellipse 450,487.374 r=146.19,146.19");
  EXPECT_EQ(circles[14], "Ellipse 450,66.4359 r=287.939,287.939");
  EXPECT_EQ(circles[15], "Ellipse 450,633.564 r=287.939,287.939");
  // The real axis, then the 0 dB line x = -0.5 after the five circles below
  // 0 dB.
  EXPECT_EQ(Joined(CallsOf(d, "Polyline")),
            "Polyline 2 [100,350 700,350]\nPolyline 2 [450,650 450,50]\n");
  EXPECT_EQ(d.calls()[7].substr(0, 27), "Polyline 2 [450,650 450,50]");
  // Both slots are needed.
  RecordingDevice none;
  none.callbacks().ellipse = nullptr;
  DrawHallGrid(&s, &style, true, &none.callbacks(), none.user());
  EXPECT_EQ(none.log(), "");
}

TEST(HallGrid, LogarithmicAxesGetOnlyFiniteCircles) {
  SubplotRecord s = HallSubplot(ScaleLogX);
  s.currentMin[AxisX] = 0.01;
  StyleRecord style = GreyStyle();
  RecordingDevice d;
  DrawHallGrid(&s, &style, true, &d.callbacks(), d.user());
  for (const std::string& line : d.calls()) {
    EXPECT_EQ(line.find("nan"), std::string::npos) << line;
    EXPECT_EQ(line.find("inf"), std::string::npos) << line;
  }
}

// Phase -10 .. 0 over 100..600 (50 units per radian), magnitude 0 .. 5.
SubplotRecord NicholsSubplot(double xmin = -10, double xmax = 0) {
  AxesPlot p;
  p.xmin = xmin;
  p.xmax = xmax;
  p.ymin = 0;
  p.ymax = 5;
  return MakeAxesSubplot(p);
}

TEST(NicholsGrid, EveryContourAtThePeriodsTheViewShows) {
  SubplotRecord s = NicholsSubplot();
  StyleRecord style = GreyStyle();
  RecordingDevice d;
  DrawNicholsGrid(&s, &style, true, &d.callbacks(), d.user());
  const std::vector<Points> lines = Polylines(d);
  // Five phase lines at -pi - 2 pi k and the unit gain line first.
  ASSERT_GE(lines.size(), 6u);
  for (int k = 0; k < 5; ++k) {
    EXPECT_NEAR(lines[k].x[0], 600 + 50 * (-kPi - 2 * kPi * k), 1e-3) << k;
    EXPECT_EQ(lines[k].x[0], lines[k].x[1]);
  }
  EXPECT_EQ(lines[5].y[0], 370);
  EXPECT_EQ(lines[5].y[1], 370);
  // Seven contours: two pieces (M = 1: one), each with its mirror, each
  // three times: shifted by 0, -2 pi and -4 pi.
  ASSERT_EQ(lines.size(), 6u + 6 * 12 + 6);
  const double period = 2 * kPi * 50;
  for (size_t k = 6; k < lines.size(); k += 3) {
    for (int copy = 1; copy < 3; ++copy) {
      const Points &first = lines[k], &shifted = lines[k + copy];
      ASSERT_EQ(shifted.x.size(), first.x.size());
      for (size_t i = 0; i < first.x.size(); ++i) {
        EXPECT_NEAR(shifted.x[i], first.x[i] - copy * period, 1e-3);
        EXPECT_EQ(shifted.y[i], first.y[i]);
      }
    }
  }
  // The first piece of M = 4 starts at phase -pi, magnitude |m + c| = 4/3.
  EXPECT_NEAR(lines[6].x[0], 600 - 50 * kPi, 1e-3);
  EXPECT_NEAR(lines[6].y[0], 450 - 80 * 4.0 / 3, 1e-3);
  // Its mirror is reflected about -pi.
  for (size_t i = 0; i < lines[6].x.size(); ++i)
    EXPECT_NEAR(lines[9].x[i] - (600 - 50 * kPi), (600 - 50 * kPi) - lines[6].x[i], 1e-3);
}

TEST(NicholsGrid, CopiesCountedAsWholeNumbers) {
  StyleRecord style = GreyStyle();
  struct Case {
    const char* name;
    double xmin, xmax;
    size_t lines;
  } cases[] = {
      // Phases far to the left: the contours' copies are more than 1e9
      // periods away; only the six straight lines (pulled in to the limit).
      {"huge phases", -1e300, -1e299, 6},
      {"very wide", -1e300, 0, 6},
      // At most five copies.
      {"wide", -100, 0, 6 + 6 * 5 * 4 + 5 * 2},
      // Right of every copy: none (kmax below kmin).
      {"right", 20, 40, 6},
  };
  for (const Case& c : cases) {
    SubplotRecord s = NicholsSubplot(c.xmin, c.xmax);
    RecordingDevice d;
    DrawNicholsGrid(&s, &style, true, &d.callbacks(), d.user());
    EXPECT_EQ(CallsOf(d, "Polyline").size(), c.lines) << c.name;
    for (const std::string& line : d.calls()) {
      EXPECT_EQ(line.find("nan"), std::string::npos) << c.name << ": " << line;
      EXPECT_EQ(line.find("inf"), std::string::npos) << c.name << ": " << line;
    }
  }
  // A view without positive magnitudes, or not a number: the lines alone.
  SubplotRecord s = NicholsSubplot();
  s.xFactor = 1e12;
  s.currentMin[AxisX] = kNaN;
  RecordingDevice d;
  DrawNicholsGrid(&s, &style, true, &d.callbacks(), d.user());
  EXPECT_LE(CallsOf(d, "Polyline").size(), 6u);
}

// Objects 49 to 56 through the renderer: grid objects need a grid level,
// single curves do not, and no grid object is drawn in a 3-D subplot.
TEST(ControlGridObjects, DrawnByTheRendererUnderTheirConditions) {
  struct Case {
    const char* name;
    int type;
    double value;
    uint32_t options;
    bool is3D;
    const char* calls;  // Ellipse and Polyline calls
  } cases[] = {
      {"zgrid without a grid level", 49, 0, 0, false, ""},
      {"zgrid basic", 49, 0, 0x20000, false, "Ellipse 250,250 r=100,100 ls=_ flags=00 w=0 color=FF00FF00 fill=FF000000\n"},
      {"zgrid in 3-D", 49, 0, 0x20000, true, ""},
      {"sgrid basic", 50, 0, 0x20000, false, "Polyline 2 [250,400 250,100] ls=_ flags=00 w=0 color=FF00FF00 fill=FF000000\n"},
      {"hgrid basic", 51, 0, 0x20000, false,
       "Ellipse 250,250 r=100,100 ls=_ flags=00 w=0 color=FF00FF00 fill=FF000000\n"
       "Polyline 2 [100,250 400,250] ls=_ flags=00 w=0 color=FF00FF00 fill=FF000000\n"},
      {"frequency circle at any level", 55, 1, 0, false, "Ellipse 250,250 r=100,100 ls=_ flags=00 w=0 color=FF00FF00 fill=FF000000\n"},
      {"damping segment", 54, 1, 0, false, "Polyline 2 [250,250 350,250] ls=_ flags=00 w=0 color=FF00FF00 fill=FF000000\n"},
      {"damping line in 3-D", 56, 0, 0, true, ""},
  };
  for (const Case& c : cases) {
    test::ListBuilder list;
    list.Marker(0);
    std::vector<double> data = {};
    if (c.type >= 53) data.push_back(c.value);
    list.ShortStyled(c.type, test::LineStyle(0xFF00FF00), data);
    SubplotRecord s = UnitSubplot();
    s.optionWord = c.options;
    s.metricsStale = 0;
    s.is3D = c.is3D;
    RecordingDevice d;
    std::vector<double> scratch(4096);
    int32_t index = 0;
    const SubplotPart part{.list = list.data(), .count = list.count(), .scratch = scratch.data(),
                           .scratchSize = int64_t(scratch.size()), .subplot = &s,
                           .callbacks = &d.callbacks(), .user = d.user()};
    RenderSubplotItems(part, &index);
    EXPECT_EQ(test::CallsOfKinds(d, {"Ellipse", "Polyline"}), c.calls) << c.name;
  }
}

}  // namespace
}  // namespace oxe
