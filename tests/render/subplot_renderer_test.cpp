// The pass over one subplot's part of a display list, read from the calls it
// makes on a recording device: the order of backgrounds, objects, axes and
// title; the end of a part; the alternate y scale; drawing nothing; a
// device with only Polyline; lists that do not fit their own lengths.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "figures/subplot_camera.h"
#include "figures/subplot_transforms.h"
#include "render/subplot_renderer.h"
#include "render_fixture.h"
#include "support/special_values.h"

namespace oxe {
namespace {

using test::ListBuilder;
using test::RecordingDevice;
using test::RenderSubplot;

using test::kNaN;
constexpr uint32_t kFramed = OptionFrame | OptionMargin | OptionLabel;
// The horizontal and vertical frame edges of the axes.
constexpr uint32_t kFrameEdges = 0x1 | 0x20;

struct RendererPass {
  RecordingDevice device;
  std::vector<double> scratch = std::vector<double>(4096);
  int32_t index = 0;
  bool more = false;

  bool Run(ListBuilder& list, SubplotRecord* s, int32_t start = 0, bool noDraw = false,
           const FigureStyleTable* style = nullptr) {
    index = start;
    const SubplotPart part{.list = list.data(), .count = list.count(), .scratch = scratch.data(),
                           .scratchSize = int64_t(scratch.size()), .subplot = s,
                           .figureStyle = style, .noDraw = noDraw, .callbacks = &device.callbacks(),
                           .user = device.user()};
    more = RenderSubplotItems(part, &index);
    return more;
  }
};

TEST(RenderSubplotItems, FramedSubplotWithTitleAndOnePlot) {
  ListBuilder list;
  list.Marker(0);
  list.Curve(test::LineStyle(), {0, 5, 10}, {0, 10, 5});
  SubplotRecord s = RenderSubplot(kFramed | kFrameEdges);
  SetSubplotTitle(&s, "Title", -1);
  RendererPass p;
  EXPECT_FALSE(p.Run(list, &s));
  EXPECT_EQ(p.index, list.count());
  // Clip to the plot area, the white "plotbg" filled, the curve through the
  // window points of (0,0), (5,10), (10,5), end clip; clip to the viewport,
  // the frame, the title font and the title half-way between the plot
  // area's and the viewport's top edges, end clip.
  EXPECT_EQ(p.device.log(),
            "TextExtent 1\n"
            "ClipRect 100 600 50 450\n"
            "Polyline 5 [100,50 600,50 600,450 100,450 100,50] ls=0 flags=04 w=0 "
            "color=FFFFFFFF fill=FFFFFFFF\n"
            "Polyline 3 [100,450 350,50 600,250] ls=_ flags=00 w=0 color=FF0000FF "
            "fill=FF000000\n"
            "EndClip\n"
            "ClipRect 40 610 20 480\n"
            "Font '' 0 64\n"
            "Polyline 5 [100,450 600,450 600,50 100,50 100,450] ls=_ flags=01 w=0 "
            "color=FF000000 fill=FF000000\n"
            "Font '' 0 65\n"
            "Text 100,35 'Title' flags=1\n"
            "EndClip\n");
}

TEST(RenderSubplotItems, TitleNeedsMarginAndTitleBitsAndText) {
  struct Case {
    uint32_t options;
    const char* title;
    bool withText;
    bool shown;
  } cases[] = {
      {kFramed, "T", true, true},
      {OptionFrame | OptionLabel, "T", true, false},
      {OptionFrame | OptionMargin, "T", true, false},
      {kFramed, "", true, false},
      {kFramed, "T", false, false},
      // Not framed: the title is still drawn.
      {OptionMargin | OptionLabel, "T", true, true},
  };
  for (const Case& c : cases) {
    ListBuilder list;
    list.Marker(0);
    SubplotRecord s = RenderSubplot(c.options);
    SetSubplotTitle(&s, c.title, -1);
    RendererPass p;
    if (!c.withText) p.device.callbacks().text = nullptr;
    p.Run(list, &s);
    EXPECT_EQ(p.device.log().find("Text 100,35 'T' flags=1") != std::string::npos, c.shown)
        << c.options << " '" << c.title << "' " << c.withText;
  }
}

TEST(RenderSubplotItems, TitleOfFullLengthIsNotReadPastItsField) {
  ListBuilder list;
  list.Marker(0);
  SubplotRecord s = RenderSubplot(kFramed);
  std::memset(s.title, 'a', sizeof s.title);
  RendererPass p;
  p.Run(list, &s);
  EXPECT_NE(p.device.log().find("'" + std::string(kSubplotTitleSize, 'a') + "'"),
            std::string::npos);
}

TEST(RenderSubplotItems, PartWithOnlyItsMarker) {
  // Parts [marker 0][marker 1, curve][marker 2]: the part of marker 0 draws
  // background, frame and title and stops at the next marker; objects follow.
  ListBuilder list;
  list.Marker(0);
  const int32_t second = list.Marker(1);
  list.Curve(test::LineStyle(), {1, 2}, {1, 2});
  const int32_t third = list.Marker(2);
  SubplotRecord s = RenderSubplot(kFramed | kFrameEdges);
  SetSubplotTitle(&s, "A", -1);
  RendererPass p;
  EXPECT_TRUE(p.Run(list, &s));
  EXPECT_EQ(p.index, second);
  EXPECT_EQ(test::SlotsCalled(p.device),
            "TextExtent\nClipRect\nPolyline\nEndClip\nClipRect\nFont\nPolyline\nFont\nText\n"
            "EndClip\n");
  // The middle part ends at the third marker; the last part answers false.
  RendererPass middle;
  EXPECT_TRUE(middle.Run(list, &s, second));
  EXPECT_EQ(middle.index, third);
  EXPECT_EQ(test::CallsOf(middle.device, "Polyline").size(), 3u);
  RendererPass last;
  EXPECT_FALSE(last.Run(list, &s, third));
  EXPECT_EQ(last.index, list.count());
}

TEST(RenderSubplotItems, UnframedOrThreeDimensionalSubplotHasNoPlotBackground) {
  struct Case {
    const char* name;
    bool inUse;
    uint32_t options;
    bool is3D;
  } cases[] = {
      {"not in use", false, kFramed, false},
      {"no frame bit", true, OptionMargin, false},
      {"3-D", true, kFramed, true},
  };
  for (const Case& c : cases) {
    ListBuilder list;
    list.Marker(0);
    SubplotRecord s = RenderSubplot(c.options);
    s.scaleValid = c.inUse;
    MarkSubplot3D(&s, c.is3D);
    s.metricsStale = 0;
    RendererPass p;
    p.Run(list, &s);
    // No filled rectangle: a 3-D subplot draws its box instead.
    for (const std::string& call : test::CallsOf(p.device, "Polyline"))
      EXPECT_NE(call.rfind("Polyline 5 ", 0), 0u) << c.name;
    if (!c.is3D) {
      EXPECT_EQ(test::CallsOf(p.device, "Polyline").size(), 0u) << c.name;
    }
    EXPECT_EQ(test::CallsOf(p.device, "ClipRect").size(), 2u) << c.name;
  }
}

TEST(RenderSubplotItems, AltscaleSwitchesTheYTransformForLaterObjects) {
  // Main y 0..10 and alternate y 0..100 over the same plot area: y = 5 on
  // the main scale and y = 50 on the alternate one are both at window 250.
  ListBuilder list;
  list.Marker(0);
  list.Curve(test::LineStyle(), {0, 10}, {5, 5});
  list.Object(65, {1});
  list.Curve(test::LineStyle(), {0, 10}, {50, 50});
  list.Object(65, {0});
  list.Curve(test::LineStyle(), {0, 10}, {5, 5});
  list.Object(65, {1});
  SubplotRecord s = RenderSubplot(0);
  test::AddAlternateY(&s, 0, 100, false);
  RendererPass p;
  p.Run(list, &s);
  EXPECT_EQ(test::Joined(test::CallsOf(p.device, "Polyline")),
            "Polyline 2 [100,250 600,250]\n"
            "Polyline 2 [100,250 600,250]\n"
            "Polyline 2 [100,250 600,250]\n");
  // The part ended on the alternate scale; the pass leaves the main one.
  EXPECT_EQ(s.altYTransform, 0);
}

TEST(RenderSubplotItems, AltscaleAppliesToCustomTicksAndTheirGridWalk) {
  // Custom y ticks (option bit 0x200) after an altscale object are placed
  // by the alternate transform: y = 50 of 0..100 lies at window 250.
  ListBuilder list;
  list.Marker(0);
  list.Object(65, {1});
  // axis 1, one major at 50, no minors, no labels.
  list.Object(63, {1, 1, 50, 0, 0});
  SubplotRecord s = RenderSubplot(kFramed | 0x200);
  test::AddAlternateY(&s, 0, 100, false);
  RendererPass p;
  p.Run(list, &s);
  bool tickAt250 = false;
  for (const std::string& line : test::CallsOf(p.device, "Polyline"))
    if (line.find(",250 ") != std::string::npos) tickAt250 = true;
  EXPECT_TRUE(tickAt250) << p.device.log();
  EXPECT_EQ(s.altYTransform, 0);
}

TEST(RenderSubplotItems, NoDrawCallsOnlyFontAndTextExtent) {
  ListBuilder list;
  list.Marker(0);
  list.Curve(test::LineStyle(), {0, 5, 10}, {0, 10, 5});
  list.ShortStyled(5, test::LineStyle(), {1, 0, 5});
  list.Object(65, {1});
  list.Object(64, {0, 2, 0});
  list.Object(75, {0});
  list.Object(76, {});
  list.Marker(1);
  SubplotRecord s = RenderSubplot(kFramed | kFrameEdges | 0x10);
  SetSubplotTitle(&s, "Title", -1);
  RequestSubplotMetrics(&s);
  RendererPass p;
  EXPECT_TRUE(p.Run(list, &s, 0, true));
  EXPECT_EQ(p.index, list.count() - 5);
  for (const std::string& line : p.device.calls()) {
    const std::string slot = line.substr(0, line.find(' '));
    EXPECT_TRUE(slot == "Font" || slot == "TextExtent") << line;
  }
  // The metrics were measured.
  EXPECT_TRUE(SubplotMetricsValid(&s));
  EXPECT_EQ(s.altYTransform, 0);
}

TEST(RenderSubplotItems, DeviceWithOnlyPolyline) {
  ListBuilder list;
  list.Marker(0);
  list.Curve(test::LineStyle(0xFF0000FF, 'o'), {0, 10}, {0, 10});
  list.ShortStyled(6, test::LineStyle(), {1, 5, 5, 1});
  list.Object(58, {0, 0, 0, 0, 0, 0});
  SubplotRecord s = RenderSubplot(kFramed | kFrameEdges);
  SetSubplotTitle(&s, "Title", -1);
  RequestSubplotMetrics(&s);
  RendererPass p;
  DrawingCallbacks only{};
  only.polyline = p.device.callbacks().polyline;
  p.device.callbacks() = only;
  p.Run(list, &s);
  // Background, curve, two 'o' markers as diamonds, frame; no circle, no text.
  const auto lines = test::CallsOf(p.device, "Polyline");
  ASSERT_EQ(lines.size(), 5u) << p.device.log();
  // (The metrics are measured anew, which moves the plot area's edges.)
  EXPECT_EQ(lines[1].substr(0, 12), "Polyline 2 [");
  EXPECT_EQ(lines[2].substr(0, 12), "Polyline 5 [");
  EXPECT_EQ(lines[3].substr(0, 12), "Polyline 5 [");
  EXPECT_EQ(test::SlotsCalled(p.device), "Polyline\nPolyline\nPolyline\nPolyline\nPolyline\n");
  // Without TextExtent the character cell is 10 by 12.
  EXPECT_EQ(s.charWidth, 10);
}

TEST(RenderSubplotItems, UnknownCodesAreSteppedOver) {
  ListBuilder list;
  list.Marker(0);
  for (double code : {0.0, 3.0, 14.0, 20.0, 21.0, 47.0, 78.0, -5.0, 1e300, kNaN, 77.5})
    list.Object(code, {1, 2, 3});
  list.Curve(test::LineStyle(), {0, 10}, {0, 10});
  SubplotRecord s = RenderSubplot(0);
  RendererPass p;
  EXPECT_FALSE(p.Run(list, &s));
  EXPECT_EQ(test::Joined(test::CallsOf(p.device, "Polyline")), "Polyline 2 [100,450 600,50]\n");
}

TEST(RenderSubplotItems, CorruptedListsEndThePart) {
  // Each list: a marker, a broken object, a curve and a second marker. The
  // broken object ends the walk at the list's end: neither the curve nor
  // the part after it is reached, and nothing reads outside the list.
  struct Case {
    const char* name;
    std::vector<double> broken;  // header and data as stored
  } cases[] = {
      {"length NaN", {1, -1, -1, kNaN}},
      {"length negative", {1, -1, -1, -1}},
      {"length fractional", {1, -1, -1, 2.5}},
      {"length past the list", {1, -1, -1, 1e6}},
      {"length infinite", {1, -1, -1, INFINITY}},
  };
  for (const Case& c : cases) {
    ListBuilder list;
    list.Marker(0);
    list.slots().insert(list.slots().end(), c.broken.begin(), c.broken.end());
    list.Curve(test::LineStyle(), {0, 10}, {0, 10});
    list.Marker(1);
    SubplotRecord s = RenderSubplot(0);
    RendererPass p;
    EXPECT_FALSE(p.Run(list, &s)) << c.name;
    EXPECT_EQ(p.index, list.count()) << c.name;
    EXPECT_TRUE(test::CallsOf(p.device, "Polyline").empty()) << c.name;
  }
}

TEST(RenderSubplotItems, ObjectsWhoseCountsDoNotFitAreSkipped) {
  // Each broken object claims more data than its length holds; the walk
  // goes on to the curve after it.
  struct Case {
    const char* name;
    int type;
    std::vector<double> data;  // after the style slots
    bool fullStyle;
  } cases[] = {
      {"curve n too large", 1, {5, 1, 2}, true},
      {"curve n negative", 1, {-1}, true},
      {"curve n NaN", 1, {kNaN}, true},
      {"curve without n", 1, {}, true},
      {"plot3 n counts three arrays", 15, {2, 1, 2, 3, 4}, true},
      {"line without c", 5, {1, 1}, false},
      {"circles n too large", 6, {2, 1, 1, 1}, false},
      {"bars n too large", 8, {0, 1, 3, 1, 2, 3, 4, 5}, false},
      {"bars with bases", 8, {2, 1, 2, 1, 2, 3, 4}, false},
      {"polyline list k too large", 9, {3, 1, 2, 1, 2}, false},
      {"grid curve without value", 53, {}, false},
      {"ticks n too large", 63, {}, false},
      {"tick format text too long", 64, {}, false},
  };
  for (const Case& c : cases) {
    ListBuilder list;
    list.Marker(0);
    if (c.type == 63) {
      list.Object(63, {0, 9, 1});
    } else if (c.type == 64) {
      list.Object(64, {0, 20, 0});
    } else if (c.fullStyle) {
      std::vector<double> data(8, 0.0);
      data.insert(data.end(), c.data.begin(), c.data.end());
      const int32_t at = list.Object(c.type, data);
      const StyleRecord style = test::LineStyle();
      WriteObjectStyle(list.data(), at, &style, false);
    } else {
      list.ShortStyled(c.type, test::LineStyle(), c.data);
    }
    list.Curve(test::LineStyle(), {0, 10}, {0, 10});
    SubplotRecord s = RenderSubplot(kFramed | 0x10 | 0x20000);
    RendererPass p;
    p.Run(list, &s);
    const auto lines = test::CallsOf(p.device, "Polyline");
    ASSERT_EQ(lines.size(), 2u) << c.name << "\n" << p.device.log();
    EXPECT_EQ(lines[1], "Polyline 2 [100,450 600,50]") << c.name;
  }
}

TEST(RenderSubplotItems, ObjectsThatDoNotFitTheScratchAreSkipped) {
  // A curve of n points needs 3n doubles; circles 4n; a polyline list 2k.
  struct Case {
    const char* name;
    int64_t scratch;
    int drawn;
  } cases[] = {{"room for all", 12, 3}, {"curve needs 9", 8, 2}, {"circle needs 4", 3, 1},
               {"list needs 2", 1, 0}};
  for (const Case& c : cases) {
    ListBuilder list;
    list.Marker(0);
    list.Curve(test::LineStyle(), {0, 5, 10}, {0, 5, 10});
    list.ShortStyled(6, test::LineStyle(), {1, 5, 5, 1});
    list.ShortStyled(9, test::LineStyle(), {1, 5, 5, -1});
    SubplotRecord s = RenderSubplot(0);
    RecordingDevice device;
    std::vector<double> scratch(size_t(c.scratch) + 1);
    int32_t index = 0;
    const SubplotPart part{.list = list.data(), .count = list.count(), .scratch = scratch.data(),
                           .scratchSize = c.scratch, .subplot = &s,
                           .callbacks = &device.callbacks(), .user = device.user()};
    RenderSubplotItems(part, &index);
    int drawn = 0;
    for (const std::string& line : device.calls())
      if (line.rfind("Polyline", 0) == 0 || line.rfind("Ellipse", 0) == 0) ++drawn;
    EXPECT_EQ(drawn, c.drawn) << c.name << "\n" << device.log();
  }
}

TEST(RenderSubplotItems, GridObjectsNeedAGridBitButSingleCurvesDoNot) {
  // The grids themselves are drawn by operations of their own (see their
  // tests); here the walk past them: the curve after them still appears,
  // last.
  for (uint32_t options : {0u, 0x20000u, 0x40000u}) {
    ListBuilder list;
    list.Marker(0);
    for (int code = 49; code <= 56; ++code) list.ShortStyled(code, test::LineStyle(), {0.5});
    list.Curve(test::LineStyle(), {0, 10}, {0, 10});
    SubplotRecord s = RenderSubplot(options);
    RendererPass p;
    p.Run(list, &s);
    const std::vector<std::string> lines = test::CallsOf(p.device, "Polyline");
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines.back(), "Polyline 2 [100,450 600,50]") << options;
  }
}

TEST(RenderSubplotItems, ScrollMarksNeedAControlPanel) {
  // The control panel's height comes from the control rows, which draw
  // nothing yet: no part has a panel, so no scroll marks and no band.
  ListBuilder list;
  list.Marker(0);
  list.Object(68, {0, 0, 0, 0});
  SubplotRecord s = RenderSubplot(0);
  s.scaleValid = 0;
  s.axisState[AxisY] = 2;
  s.yOffset = 5;
  RendererPass p;
  p.Run(list, &s);
  EXPECT_TRUE(test::CallsOf(p.device, "Text").empty());
  EXPECT_TRUE(test::CallsOf(p.device, "Polyline").empty());
}

TEST(RenderSubplotItems, FigureStyleGivesThePlotBackground) {
  FigureStyleTable style;
  CopyDefaultFigureStyles(&style);
  style.styles[2].fillColor = 0xFF00FF00;
  style.styles[2].color = 0xFF00FF00;
  ListBuilder list;
  list.Marker(0);
  SubplotRecord s = RenderSubplot(kFramed);
  RendererPass p;
  p.Run(list, &s, 0, false, &style);
  EXPECT_NE(p.device.log().find("Polyline 5 [100,50 600,50 600,450 100,450 100,50] ls=0 flags=04 "
                                "w=0 color=FF00FF00 fill=FF00FF00"),
            std::string::npos)
      << p.device.log();
}

}  // namespace
}  // namespace oxe
