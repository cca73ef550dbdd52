// Room for the axes' text: after FitPlotAreaToAxes every label, offset and
// title that DrawAxes writes lies inside the subplot's rectangle, no x label
// meets the x title, and a subplot whose text fits keeps its plot area.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "axes_fixture.h"
#include "figures/drawing_callbacks.h"
#include "figures/subplot_record.h"
#include "render/axes.h"
#include "render/axes_layout.h"

namespace oxe {
namespace {

constexpr double kCharWidth = 6, kTextHeight = 12;

struct Box {
  std::string text;
  double left, right, top, bottom;
};

// A device that keeps the box of every text, measured at 6 units a byte and
// 12 high, y growing downwards.
struct TextBoxes {
  DrawingCallbacks callbacks{};
  std::vector<Box> boxes;

  TextBoxes() {
    callbacks.polyline = [](const double*, const double*, int, const StyleRecord*, void*) {};
    callbacks.text = [](double x, double y, const char* text, int length, int flags,
                        const uint32_t*, void* user) {
      const double w = kCharWidth * length;
      const double left = (flags & 1) ? x : (flags & 2) ? x - w : x - w / 2;
      const double top = (flags & 4) ? y : (flags & 8) ? y - kTextHeight : y - kTextHeight / 2;
      static_cast<TextBoxes*>(user)->boxes.push_back(
          {std::string(text, size_t(length)), left, left + w, top, top + kTextHeight});
    };
    callbacks.textExtent = [](const char*, int length, double* w, double* h, double* d,
                              double* a, void*) {
      if (w) *w = kCharWidth * length;
      if (h) *h = kTextHeight;
      if (d) *d = -3;
      if (a) *a = 4;
    };
  }
};

constexpr uint32_t kAxes = test::kFrameH | test::kFrameV | test::kXTicks | test::kXLabels |
                           test::kYTicks | test::kYLabels | OptionMargin;

// The fixture's subplot with a rectangle only `left` wider than its plot
// area on the left and `below` taller under it.
SubplotRecord Subplot(double left, double below, double ymin, double ymax, double xmax = 10) {
  test::AxesPlot p;
  p.options = kAxes;
  p.ymin = ymin;
  p.ymax = ymax;
  p.xmax = xmax;
  SubplotRecord s = test::MakeAxesSubplot(p);
  s.subplotRect[0] = p.x0 - left;
  s.subplotRect[3] = p.y1 + below;
  s.titleLineHeight = 12;
  return s;
}

std::vector<Box> Laid(SubplotRecord* s) {
  TextBoxes device;
  FitPlotAreaToAxes(s, nullptr, nullptr, nullptr, &device.callbacks, &device);
  device.boxes.clear();
  DrawAxes(s, nullptr, nullptr, nullptr, nullptr, &device.callbacks, &device);
  return device.boxes;
}

TEST(AxesLayout, NoTextBeyondTheSubplot) {
  struct Case {
    const char* what;
    double left, below, ymin, ymax, xmax;
    const char* xTitle;
    const char* yTitle;
  };
  const Case cases[] = {
      {"a long y title in a narrow margin", 12, 30, 0, 1, 10, "", "amplitude"},
      {"long y labels", 12, 30, -5000, 0, 10, "", ""},
      {"labels with an offset", 12, 14, 1e6, 1e6 + 0.02, 10, "", ""},
      {"no room below for the x labels", 40, 2, 0, 1, 400, "time", ""},
  };
  for (const Case& c : cases) {
    SubplotRecord s = Subplot(c.left, c.below, c.ymin, c.ymax, c.xmax);
    test::SetTitles(&s, c.xTitle, c.yTitle, "");
    const std::vector<Box> boxes = Laid(&s);
    ASSERT_FALSE(boxes.empty()) << c.what;
    const double* r = s.subplotRect;
    for (const Box& b : boxes) {
      EXPECT_GE(b.left, r[0]) << c.what << ": '" << b.text << "'";
      EXPECT_LE(b.right, r[1]) << c.what << ": '" << b.text << "'";
      EXPECT_GE(b.top, r[2]) << c.what << ": '" << b.text << "'";
      EXPECT_LE(b.bottom, r[3]) << c.what << ": '" << b.text << "'";
    }
    // The plot area kept most of its rectangle.
    EXPECT_GT(s.plotArea[1] - s.plotArea[0], 0.6 * (r[1] - r[0])) << c.what;
  }
}

TEST(AxesLayout, XLabelsStayClearOfTheXTitle) {
  // 0 to 400 over 500 units: labels every 50 or 100; the title "time" takes
  // the right end, where the last labels would run into it.
  SubplotRecord s = Subplot(60, 40, 0, 1, 400);
  test::SetTitles(&s, "a long x title", "", "");
  const std::vector<Box> boxes = Laid(&s);
  const Box* title = nullptr;
  for (const Box& b : boxes)
    if (b.text == "a long x title") title = &b;
  ASSERT_NE(title, nullptr);
  int xLabels = 0;
  for (const Box& b : boxes) {
    if (&b == title || b.top != title->top) continue;
    ++xLabels;
    EXPECT_LT(b.right, title->left) << "'" << b.text << "' meets the title";
  }
  EXPECT_GT(xLabels, 2);
}

TEST(AxesLayout, TextThatFitsLeavesThePlotArea) {
  // The fixture's rectangle has 60 units on the left and 30 below: room for
  // the labels of 0..10.
  SubplotRecord s = Subplot(60, 30, 0, 10);
  const SubplotRecord before = s;
  Laid(&s);
  for (int i = 0; i < 4; ++i) EXPECT_EQ(s.plotArea[i], before.plotArea[i]) << i;
  EXPECT_EQ(s.yFactor, before.yFactor);
  // The margins the style asks for are not changed by a layout that grows.
  SubplotRecord grown = Subplot(12, 30, -5000, 0);
  const double margins[4] = {grown.margins[0], grown.margins[1], grown.margins[2],
                             grown.margins[3]};
  Laid(&grown);
  EXPECT_GT(grown.plotArea[0], before.plotArea[0]);
  for (int i = 0; i < 4; ++i) EXPECT_EQ(grown.margins[i], margins[i]) << i;
}

}  // namespace
}  // namespace oxe
