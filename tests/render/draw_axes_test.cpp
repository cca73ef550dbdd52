// The frame, ticks, tick labels and axis titles of a 2-D subplot, read from
// the calls they make on a recording device.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>
#include <string>
#include <vector>

#include "axes_fixture.h"
#include "figures/subplot_transforms.h"
#include "render/axes.h"

namespace oxe {
namespace {

using test::AxesPlot;
using test::CallsOf;
using test::Joined;
using test::MakeAxesSubplot;
using test::RecordingDevice;

using test::kFrameH;
using test::kXTicks;
using test::kXLabels;
using test::kXCustom;
using test::kFrameV;
using test::kYTicks;
using test::kYLabels;
using test::kYCustom;
constexpr uint32_t kXAll = kXTicks | kXLabels | OptionMargin;
constexpr uint32_t kYAll = kYTicks | kYLabels | OptionMargin;

struct AxesDrawing {
  RecordingDevice device;
  StyleRecord frame;
  FontRecord font;

  AxesDrawing() {
    InitStyleRecord(&frame);
    frame.color = 0xFF123456;
    InitFontRecord(&font);
    std::strcpy(font.name, "Label");
    font.size = 9;
  }
  void Draw(SubplotRecord* s, const char* const* formats = nullptr,
            const int* lengths = nullptr) {
    DrawAxes(s, &frame, &font, formats, lengths, &device.callbacks(), device.user());
  }
  std::string Lines() const { return Joined(CallsOf(device, "Polyline")); }
  std::string Texts() const { return Joined(CallsOf(device, "Text")); }
};

// "Polyline 2 [a,b c,d]" with b = d.
bool IsHorizontal(const std::string& line) {
  double a, b, c, d;
  return std::sscanf(line.c_str(), "Polyline 2 [%lf,%lf %lf,%lf]", &a, &b, &c, &d) == 4 && b == d;
}

// Labels only, in order: "0 1 2".
std::string LabelTexts(const AxesDrawing& d) {
  std::string out;
  for (const std::string& line : CallsOf(d.device, "Text")) {
    const size_t a = line.find('\''), b = line.rfind('\'');
    out += (out.empty() ? "" : " ") + line.substr(a + 1, b - a - 1);
  }
  return out;
}

TEST(DrawAxes, FrameForms) {
  struct Case {
    uint32_t options;
    const char* lines;
  } cases[] = {
      {kFrameH | kFrameV, "Polyline 5 [100,450 600,450 600,50 100,50 100,450]\n"},
      {kFrameH, "Polyline 2 [100,450 600,450]\nPolyline 2 [100,50 600,50]\n"},
      {kFrameV, "Polyline 2 [100,50 100,450]\nPolyline 2 [600,50 600,450]\n"},
      {0, ""},
  };
  for (const Case& c : cases) {
    AxesPlot p;
    p.options = c.options;
    SubplotRecord s = MakeAxesSubplot(p);
    AxesDrawing d;
    d.Draw(&s);
    EXPECT_EQ(c.lines, d.Lines()) << c.options;
    // Every line in the frame style, after the label font.
    for (const std::string& line : d.device.calls()) {
      if (line.rfind("Polyline", 0) == 0) {
        EXPECT_NE(line.find("color=FF123456"), std::string::npos);
      }
    }
    EXPECT_EQ("Font 'Label' 9 64", d.device.calls().at(0));
  }
}

TEST(DrawAxes, NothingWithoutPolyline) {
  AxesPlot p;
  p.options = OptionDefault;
  SubplotRecord s = MakeAxesSubplot(p);
  AxesDrawing d;
  d.device.callbacks().polyline = nullptr;
  d.Draw(&s);
  EXPECT_TRUE(d.device.calls().empty()) << d.device.log();
}

// Ticks reach into the plot area from both edges whichever way y grows.
TEST(DrawAxes, XTickSegmentsForBothOrdersOfY) {
  struct Case {
    double y0, y1;
    const char* lines;
  } cases[] = {
      {50, 450,
       "Polyline 2 [100,450 100,448]\nPolyline 2 [100,50 100,52]\n"
       "Polyline 2 [350,450 350,448]\nPolyline 2 [350,50 350,52]\n"
       "Polyline 2 [350,450 350,446]\nPolyline 2 [350,50 350,54]\n"},
      {450, 50,
       "Polyline 2 [100,50 100,52]\nPolyline 2 [100,450 100,448]\n"
       "Polyline 2 [350,50 350,52]\nPolyline 2 [350,450 350,448]\n"
       "Polyline 2 [350,50 350,54]\nPolyline 2 [350,450 350,446]\n"},
  };
  for (const Case& c : cases) {
    AxesPlot p;
    p.y0 = c.y0;
    p.y1 = c.y1;
    p.xmin = -5;
    p.xmax = 5;
    p.options = kXTicks;
    SubplotRecord s = MakeAxesSubplot(p);
    s.minTickSpacing = 100;  // minor ticks every 5, majors every 10
    AxesDrawing d;
    d.Draw(&s);
    EXPECT_EQ(c.lines, d.Lines()) << c.y0;
  }
}

TEST(DrawAxes, YTickSegmentsForBothOrdersOfY) {
  struct Case {
    double y0, y1;
    const char* lines;
  } cases[] = {
      {50, 450,
       "Polyline 2 [100,450 102,450]\nPolyline 2 [600,450 598,450]\n"
       "Polyline 2 [100,250 102,250]\nPolyline 2 [600,250 598,250]\n"
       "Polyline 2 [100,250 104,250]\nPolyline 2 [600,250 596,250]\n"},
      {450, 50,
       "Polyline 2 [100,50 102,50]\nPolyline 2 [600,50 598,50]\n"
       "Polyline 2 [100,250 102,250]\nPolyline 2 [600,250 598,250]\n"
       "Polyline 2 [100,250 104,250]\nPolyline 2 [600,250 596,250]\n"},
  };
  for (const Case& c : cases) {
    AxesPlot p;
    p.y0 = c.y0;
    p.y1 = c.y1;
    p.ymin = -5;
    p.ymax = 5;
    p.options = kYTicks;
    SubplotRecord s = MakeAxesSubplot(p);
    s.minTickSpacing = 100;
    AxesDrawing d;
    d.Draw(&s);
    EXPECT_EQ(c.lines, d.Lines()) << c.y0;
  }
}

TEST(DrawAxes, LabelsAndTitlesWithTheirAlignments) {
  AxesPlot p;
  p.options = kXAll | kYAll;
  SubplotRecord s = MakeAxesSubplot(p);
  test::SetTitles(&s, "time", "volts", "");
  AxesDrawing d;
  d.Draw(&s);
  std::string want;
  for (int v = 0; v <= 9; ++v) {
    want += "Text " + test::FormatPoint(100 + 50 * v, 451.8) + " '" + std::to_string(v) +
            "' flags=4\n";
  }
  want += "Text 600,451.8 'time' flags=6\n";
  for (int v = 0; v <= 9; ++v) {
    want += "Text " + test::FormatPoint(97, 450 - 40 * v) + " '" + std::to_string(v) +
            "' flags=2\n";
  }
  want += "Text 97,50 'volts' flags=6\n";
  EXPECT_EQ(want, d.Texts());
  // The titles were measured (the x title's width, the y title's height),
  // and the x labels, which must keep clear of each other and of the title.
  const std::vector<std::string> extents = CallsOf(d.device, "TextExtent");
  ASSERT_FALSE(extents.empty());
  EXPECT_EQ(extents.front(), "TextExtent 4");
  EXPECT_EQ(extents.back(), "TextExtent 5");
  EXPECT_EQ(std::count(extents.begin(), extents.end(), "TextExtent 1"), 20);
}

// The label is the stepped value; the one that lands a hair off 0 is 0.
TEST(DrawAxes, LabelsAreSteppedValuesWithZeroSnapped) {
  AxesPlot p;
  p.xmin = -1;
  p.xmax = 1;
  p.options = kXAll;
  SubplotRecord s = MakeAxesSubplot(p);
  AxesDrawing d;
  d.Draw(&s);
  // Five steps of 0.2 from -1 leave -1.1e-16, printed as 0.
  EXPECT_EQ("-1 -0.8 -0.6 -0.4 -0.2 0 0.2 0.4 0.6 0.8", LabelTexts(d));
  EXPECT_EQ("Text 350,451.8 '0' flags=4", CallsOf(d.device, "Text").at(5));
}

TEST(DrawAxes, LogarithmicWalks) {
  AxesPlot p;
  p.xmin = 1;
  p.xmax = 1000;
  p.scaleFlags = ScaleLogX;
  p.options = kXAll;
  SubplotRecord s = MakeAxesSubplot(p);
  AxesDrawing d;
  d.Draw(&s);
  EXPECT_EQ("1 2 5 10 20 50 100 200 500", LabelTexts(d));
  // Majors (4 long) once a decade, the decades equally spaced.
  std::vector<std::string> majors, minors;
  for (const std::string& line : CallsOf(d.device, "Polyline")) {
    if (line.find(",446]") != std::string::npos) majors.push_back(line);
    if (line.find(",448]") != std::string::npos) minors.push_back(line);
  }
  EXPECT_EQ(std::vector<std::string>({"Polyline 2 [100,450 100,446]",
                                      "Polyline 2 [266.667,450 266.667,446]",
                                      "Polyline 2 [433.333,450 433.333,446]"}),
            majors);
  // Minors at 1 2 4 6 8 of each decade.
  EXPECT_EQ(15u, minors.size());
  EXPECT_EQ("Polyline 2 [100,450 100,448]", minors[0]);
  const double at4 = 100 + 500 * std::log(4.0) / std::log(1000.0);
  EXPECT_EQ("Polyline 2 [" + test::FormatPoint(at4, 450) + " " + test::FormatPoint(at4, 448) + "]",
            minors[2]);

  // A logarithmic y with three-digit labels.
  AxesPlot q;
  q.ymin = 0.004;
  q.ymax = 0.4;
  q.scaleFlags = ScaleLogY;
  q.options = kYAll;
  SubplotRecord t = MakeAxesSubplot(q);
  AxesDrawing e;
  e.Draw(&t);
  EXPECT_EQ("0.005 0.01 0.02 0.05 0.1 0.2", LabelTexts(e));
}

TEST(DrawAxes, LabelScaleFactors) {
  AxesPlot p;
  p.options = kXAll | kYAll;
  SubplotRecord s = MakeAxesSubplot(p);
  SetSubplotScaleFactors(&s, 1000, 0.01, 1);
  AxesDrawing d;
  d.Draw(&s);
  const std::vector<std::string> texts = CallsOf(d.device, "Text");
  ASSERT_EQ(20u, texts.size());
  // Chosen on the scaled values, placed at the data values.
  EXPECT_EQ("Text 100,451.8 '0' flags=4", texts[0]);
  EXPECT_EQ("Text 150,451.8 '1000' flags=4", texts[1]);
  EXPECT_EQ("Text 550,451.8 '9000' flags=4", texts[9]);
  EXPECT_EQ("Text 97,410 '0.01' flags=2", texts[11]);
  EXPECT_EQ("Text 97,90 '0.09' flags=2", texts[19]);
}

// Decibels: 0.01 to 100 is -40 to 40 dB, 5 window units per dB (a hair
// less after the round trip through the transform, which makes the minor
// step 2 and the labels every 10 from -30).
SubplotRecord DecibelPlot(const char* title) {
  AxesPlot p;
  p.ymin = 0.01;
  p.ymax = 100;
  p.scaleFlags = ScaleDbY;
  p.options = kYAll;
  SubplotRecord s = MakeAxesSubplot(p);
  test::SetTitles(&s, "", title, "");
  return s;
}

TEST(DrawAxes, DecibelAxis) {
  struct Case {
    const char* title;
    const char* labels;
    const char* titleLines;
  } cases[] = {
      // A lone blank takes one line: "[dB]" at the top edge.
      {" ", "-30 -20 -10 0 10 20 30",
       "Text 97,50 ' ' flags=6\nText 97,50 '[dB]' flags=6\n"},
      // A title pushes "[dB]" one cell lower and the labels further down.
      {"gain", "-30 -20 -10 0 10 20",
       "Text 97,50 'gain' flags=6\nText 97,62 '[dB]' flags=6\n"},
      {"", "-30 -20 -10 0 10 20 30", ""},
  };
  for (const Case& c : cases) {
    SubplotRecord s = DecibelPlot(c.title);
    AxesDrawing d;
    d.Draw(&s);
    std::vector<std::string> texts = CallsOf(d.device, "Text");
    std::string labels, titles;
    for (const std::string& line : texts) {
      if (line.find("flags=2") != std::string::npos) {
        const size_t a = line.find('\''), b = line.rfind('\'');
        labels += (labels.empty() ? "" : " ") + line.substr(a + 1, b - a - 1);
      } else {
        titles += line + "\n";
      }
    }
    EXPECT_EQ(c.labels, labels) << c.title;
    EXPECT_EQ(c.titleLines, titles) << c.title;
    EXPECT_EQ("Text 97,400 '-30' flags=2", texts.at(0));
    EXPECT_EQ("Text 97,250 '0' flags=2", texts.at(3));
  }
}

TEST(DrawAxes, DecibelAxisWithoutPositiveMaximumDrawsNothing) {
  SubplotRecord s = DecibelPlot("gain");
  // Far beyond any window: the range comes from the stored limits.
  s.yFactor = 2e9;
  s.currentMin[AxisY] = -10;
  s.currentMax[AxisY] = -1;
  AxesDrawing d;
  d.Draw(&s);
  EXPECT_EQ("", d.Lines());
  EXPECT_EQ("", d.Texts());
}

TEST(DrawAxes, AlternateY) {
  AxesPlot p;
  p.options = kYAll;
  SubplotRecord s = MakeAxesSubplot(p);
  s.minTickSpacing = 100;  // ticks at 0 and 5 on the left, 0 and 50 on the right
  test::AddAlternateY(&s, 0, 100, false);
  test::SetTitles(&s, "", "left", "right");
  AxesDrawing d;
  d.Draw(&s);
  EXPECT_EQ(
      "Polyline 2 [100,450 102,450]\nPolyline 2 [100,250 102,250]\n"
      "Polyline 2 [100,450 104,450]\n"
      "Polyline 2 [600,450 598,450]\nPolyline 2 [600,250 598,250]\n"
      "Polyline 2 [600,450 596,450]\n",
      d.Lines());
  EXPECT_EQ(
      "Text 97,450 '0' flags=2\nText 97,250 '5' flags=2\nText 97,50 'left' flags=6\n"
      "Text 603,450 '0' flags=1\nText 603,250 '50' flags=1\nText 603,50 'right' flags=5\n",
      d.Texts());
}

TEST(DrawAxes, AlternateYLogarithmicInItsOwnRange) {
  AxesPlot p;
  p.options = kYTicks;
  SubplotRecord s = MakeAxesSubplot(p);
  s.minTickSpacing = 140;  // a ratio of 5 between ticks: one a decade
  test::AddAlternateY(&s, 1, 100, true);
  AxesDrawing d;
  d.Draw(&s);
  // One decade tick every 200 units on the right, from the alternate transform.
  std::string right;
  for (const std::string& line : CallsOf(d.device, "Polyline")) {
    if (line.rfind("Polyline 2 [600,", 0) == 0) right += line + "\n";
  }
  EXPECT_EQ(
      "Polyline 2 [600,450 598,450]\nPolyline 2 [600,250 598,250]\nPolyline 2 [600,50 598,50]\n"
      "Polyline 2 [600,450 596,450]\nPolyline 2 [600,250 596,250]\nPolyline 2 [600,50 596,50]\n",
      right);
}

TEST(DrawAxes, PolarLabels) {
  // x -2..3 and y -2..2: labels along the positive x axis only.
  AxesPlot p;
  p.xmin = -2;
  p.xmax = 3;
  p.ymin = -2;
  p.ymax = 2;
  p.options = kFrameH | kFrameV | kXAll | kYAll;
  SubplotRecord s = MakeAxesSubplot(p);
  s.polar = 1;
  test::SetTitles(&s, "x", "y", "");
  const char* formats[3] = {"%f", "%f", nullptr};
  const int lengths[3] = {2, 2, 0};
  AxesDrawing d;
  d.Draw(&s, formats, lengths);
  EXPECT_EQ("Polyline 5 [100,450 600,450 600,50 100,50 100,450]\n", d.Lines());
  EXPECT_EQ(
      "Text 300,451.8 '0' flags=4\nText 400,451.8 '1' flags=4\nText 500,451.8 '2' flags=4\n",
      d.Texts());

  // When y reaches as far: labels up the positive y axis, one decimal.
  p.xmax = 2;
  s = MakeAxesSubplot(p);
  s.polar = 1;
  AxesDrawing e;
  e.Draw(&s);
  EXPECT_EQ("Text 97,250 '0' flags=2\nText 97,150 '1' flags=2\n", e.Texts());

  // Neither axis crosses 0: no labels at all.
  p.xmin = 1;
  p.ymin = 1;
  s = MakeAxesSubplot(p);
  s.polar = 1;
  AxesDrawing f;
  f.Draw(&s);
  EXPECT_EQ("", f.Texts());
}

TEST(DrawAxes, TickFormatsAndPrecisions) {
  // 1 to 1.2 in steps of 0.02 on both axes.
  AxesPlot p;
  p.xmin = p.ymin = 1;
  p.xmax = p.ymax = 1.2;
  p.options = kXAll | kYAll;
  SubplotRecord s = MakeAxesSubplot(p);
  AxesDrawing plain;
  plain.Draw(&s);
  // Each axis carries the digits that tell its labels apart.
  EXPECT_EQ("1 1.02 1.04 1.06 1.08 1.1 1.12 1.14 1.16 1.18 "
            "1 1.02 1.04 1.06 1.08 1.1 1.12 1.14 1.16 1.18",
            LabelTexts(plain));

  // A format of the axis, default precision 3; lengths are honoured.
  const char* formats[3] = {"%fXXX", "<%d>", nullptr};
  const int lengths[3] = {2, 4, 0};
  AxesDrawing formatted;
  formatted.Draw(&s, formats, lengths);
  EXPECT_EQ("1.000 1.020 1.040 1.060 1.080 1.100 1.120 1.140 1.160 1.180 "
            "<1> <1> <1> <1> <1> <1> <1> <1> <1> <1>",
            LabelTexts(formatted));
}

// A span the chooser refuses leaves its axis bare: no ticks, labels or title.
TEST(DrawAxes, RefusedSpansLeaveTheAxisBare) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  struct Case {
    const char* what;
    double lo, hi;
  } cases[] = {
      {"NaN", nan, 10}, {"below 1e-8", 1, 1 + 1e-9}, {"near the largest doubles", 0, 1e307},
  };
  for (const Case& c : cases) {
    AxesPlot p;
    p.options = kXAll | kYAll;
    SubplotRecord s = MakeAxesSubplot(p);
    s.xFactor = 2e9;  // the range comes from the stored limits
    s.currentMin[AxisX] = c.lo;
    s.currentMax[AxisX] = c.hi;
    test::SetTitles(&s, "time", "volts", "");
    AxesDrawing d;
    d.Draw(&s);
    // Only y ticks: horizontal segments.
    for (const std::string& line : CallsOf(d.device, "Polyline")) {
      EXPECT_TRUE(IsHorizontal(line)) << c.what << ": " << line;
    }
    for (const std::string& line : CallsOf(d.device, "Text")) {
      EXPECT_NE(std::string::npos, line.find("flags=")) << line;
      EXPECT_EQ(std::string::npos, line.find("flags=4")) << c.what << ": " << line;
      EXPECT_EQ(std::string::npos, line.find("'time'")) << c.what << ": " << line;
    }
    EXPECT_EQ(11u, CallsOf(d.device, "Text").size()) << c.what;  // y labels and title
  }
}

// Data of size 1e20 and beyond keep their ticks, labels (with exponents) and
// title.
TEST(DrawAxes, SpansOfLargeDataKeepTheirAxis) {
  for (double size : {1e20, 1e100}) {
    AxesPlot p;
    p.options = kXAll | kYAll;
    p.xmax = 3 * size;
    SubplotRecord s = MakeAxesSubplot(p);
    test::SetTitles(&s, "time", "volts", "");
    AxesDrawing d;
    d.Draw(&s);
    const std::vector<std::string> texts = CallsOf(d.device, "Text");
    const auto has = [&](const std::string& part) {
      return std::any_of(texts.begin(), texts.end(),
                         [&](const std::string& t) { return t.find(part) != std::string::npos; });
    };
    EXPECT_TRUE(has("'time'")) << size;
    EXPECT_TRUE(has(size == 1e20 ? "'1e20'" : "'1e100'")) << size;
  }
}

TEST(DrawAxes, LogarithmicAxisOverUnshowableBoundsDrawsNoTicks) {
  AxesPlot p;
  p.xmin = 1;
  p.xmax = 1000;
  p.scaleFlags = ScaleLogX;
  p.options = kXAll | kYAll;
  const double bounds[][2] = {{-1, 10}, {0, 10}, {1, std::numeric_limits<double>::infinity()}};
  for (const auto& b : bounds) {
    SubplotRecord s = MakeAxesSubplot(p);
    s.xFactor = 2e9;
    s.currentMin[AxisX] = b[0];
    s.currentMax[AxisX] = b[1];
    test::SetTitles(&s, "f", "", "");
    AxesDrawing d;
    d.Draw(&s);
    for (const std::string& line : CallsOf(d.device, "Polyline")) {
      EXPECT_TRUE(IsHorizontal(line)) << b[0] << ": " << line;
    }
    for (const std::string& line : CallsOf(d.device, "Text")) {
      EXPECT_EQ(std::string::npos, line.find("flags=4")) << b[0] << ": " << line;
      EXPECT_EQ(std::string::npos, line.find("'f'")) << b[0] << ": " << line;
    }
    EXPECT_FALSE(CallsOf(d.device, "Text").empty());
  }
}

TEST(DrawAxes, WithoutTextFrameAndTicksRemain) {
  AxesPlot p;
  p.options = kFrameH | kFrameV | kXAll | kYAll;
  SubplotRecord s = MakeAxesSubplot(p);
  test::SetTitles(&s, "time", "volts", "");
  AxesDrawing full;
  full.Draw(&s);
  AxesDrawing bare;
  bare.device.callbacks().text = nullptr;
  bare.Draw(&s);
  EXPECT_EQ(full.Lines(), bare.Lines());
  EXPECT_GT(CallsOf(bare.device, "Polyline").size(), 40u);
  EXPECT_TRUE(CallsOf(bare.device, "Text").empty());

  // Without the margin option, the same: ticks without labels or titles.
  s.optionWord &= ~static_cast<uint32_t>(OptionMargin);
  AxesDrawing noMargin;
  noMargin.Draw(&s);
  EXPECT_EQ(full.Lines(), noMargin.Lines());
  EXPECT_TRUE(CallsOf(noMargin.device, "Text").empty());
}

TEST(DrawAxes, TitleSizesWithoutTextExtent) {
  // Measured, the long x title keeps labels left of 7.6; guessed from the
  // left margin (66 units), left of 8.68.
  AxesPlot p;
  p.options = kXAll;
  SubplotRecord s = MakeAxesSubplot(p);
  test::SetTitles(&s, "a much longer title", "", "");
  AxesDrawing measured;
  measured.Draw(&s);
  EXPECT_EQ("0 1 2 3 4 5 6 7 a much longer title", LabelTexts(measured));
  AxesDrawing guessed;
  guessed.device.callbacks().textExtent = nullptr;
  guessed.Draw(&s);
  EXPECT_EQ("0 1 2 3 4 5 6 7 8 a much longer title", LabelTexts(guessed));

  // A decibel y with a title: two lines measured (30 units) or twice the
  // title band (66 units).
  SubplotRecord db = DecibelPlot("gain");
  AxesDrawing dbGuessed;
  dbGuessed.device.callbacks().textExtent = nullptr;
  dbGuessed.Draw(&db);
  EXPECT_EQ("-30 -20 -10 0 10 gain [dB]", LabelTexts(dbGuessed));
}

TEST(DrawAxes, RestoresBothAlternateYBytesOnEveryPath) {
  struct Case {
    const char* what;
    void (*setup)(SubplotRecord* s, DrawingCallbacks* cb);
  } cases[] = {
      {"no polyline", [](SubplotRecord*, DrawingCallbacks* cb) { cb->polyline = nullptr; }},
      {"polar", [](SubplotRecord* s, DrawingCallbacks*) { s->polar = 1; }},
      {"plain", [](SubplotRecord*, DrawingCallbacks*) {}},
      {"alternate",
       [](SubplotRecord* s, DrawingCallbacks*) { test::AddAlternateY(s, 0, 5, false); }},
      {"alternate log refused",
       [](SubplotRecord* s, DrawingCallbacks*) {
         test::AddAlternateY(s, 0, 5, false);
         s->scaleFlags |= ScaleLogAltY;
         s->altYFactor = 2e9;
         s->currentMin[AxisAltY] = -1;
       }},
      {"decibel refused",
       [](SubplotRecord* s, DrawingCallbacks*) {
         s->scaleFlags |= ScaleDbY;
         s->yFactor = 2e9;
         s->currentMax[AxisY] = -1;
       }},
      {"linear refused", [](SubplotRecord* s, DrawingCallbacks*) {
         s->yFactor = 2e9;
         s->currentMax[AxisY] = s->currentMin[AxisY];
       }},
  };
  const uint8_t entries[][2] = {{0, 0}, {0, 1}, {1, 0}, {1, 1}};
  for (const Case& c : cases) {
    for (const auto& e : entries) {
      AxesPlot p;
      p.options = OptionDefault;
      SubplotRecord s = MakeAxesSubplot(p);
      AxesDrawing d;
      c.setup(&s, &d.device.callbacks());
      s.dataToAltY = e[0];
      s.altYTransform = e[1];
      d.Draw(&s);
      EXPECT_EQ(e[0], s.dataToAltY) << c.what;
      EXPECT_EQ(e[1], s.altYTransform) << c.what;
    }
  }
}

// Whatever the bytes on entry, each y axis is drawn on its own transform.
TEST(DrawAxes, EachYAxisOnItsOwnTransformWhateverTheBytesOnEntry) {
  AxesPlot p;
  p.options = kYAll;
  SubplotRecord s = MakeAxesSubplot(p);
  s.minTickSpacing = 100;
  test::AddAlternateY(&s, 0, 100, false);
  AxesDrawing first;
  first.Draw(&s);
  s.dataToAltY = s.altYTransform = 1;
  AxesDrawing second;
  second.Draw(&s);
  EXPECT_EQ(first.device.log(), second.device.log());
}

// A span of 1.5e-5 at 1e10: steps below one ulp end their walks, and the
// drawing finishes.
TEST(DrawAxes, TinySpanFarFromZeroFinishes) {
  AxesPlot p;
  p.xmin = 1e10;
  p.xmax = 1e10 + 1.5e-5;
  p.ymin = 1e10;
  p.ymax = 1e10 + 1.5e-5;
  p.options = OptionDefault;
  SubplotRecord s = MakeAxesSubplot(p);
  AxesDrawing d;
  d.Draw(&s);
  EXPECT_LT(d.device.calls().size(), 100u);
  EXPECT_GE(CallsOf(d.device, "Polyline").size(), 1u);
}

// Tick counts stay bounded when the spacing asks for nothing.
TEST(DrawAxes, ZeroSpacingStaysBounded) {
  AxesPlot p;
  p.options = OptionDefault;
  SubplotRecord s = MakeAxesSubplot(p);
  s.minTickSpacing = 0;
  AxesDrawing d;
  d.Draw(&s);
  EXPECT_LT(d.device.calls().size(), 2000u);
  s.minTickSpacing = std::numeric_limits<double>::quiet_NaN();
  AxesDrawing e;
  e.Draw(&s);
  EXPECT_LT(e.device.calls().size(), 2000u);
}

TEST(DrawAxes, CustomTickBitsLeaveTheirAxisToTheTicksObject) {
  AxesPlot p;
  p.options = kXAll | kYAll | kXCustom | kYCustom;
  SubplotRecord s = MakeAxesSubplot(p);
  test::SetTitles(&s, "time", "volts", "");
  AxesDrawing d;
  d.Draw(&s);
  EXPECT_EQ("", d.Lines());
  EXPECT_EQ("", d.Texts());
}

}  // namespace
}  // namespace oxe
