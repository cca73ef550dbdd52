// The legend read from the calls it makes on a recording device (texts 6
// units per byte and 12 high, "M" 12 high, layout units 8 by 8): its size
// and corner, the samples of its entries, its fonts, a dragged legend and
// the box written back into the object; legend objects whose counts do not
// fit are not read.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "figures/styles.h"
#include "render/figure_style_entries.h"
#include "render/legend.h"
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

using test::kNaN;
constexpr uint32_t kLeft = 0x400000, kBottom = 0x800000;

// Plot area 100..600 by 50..450 (y growing downwards), or 450..50.
SubplotRecord LegendSubplot(uint32_t options = 0, bool yUp = false) {
  AxesPlot p;
  if (yUp) {
    p.y0 = 450;
    p.y1 = 50;
  }
  p.options = options | OptionLegend;
  return MakeAxesSubplot(p);
}

// Eight style slots per entry, written as the legend command writes them.
std::vector<double> EntrySlots(const std::vector<StyleRecord>& styles) {
  std::vector<double> slots(4 + 8 * styles.size(), 0.0);
  for (size_t i = 0; i < styles.size(); ++i)
    WriteObjectStyle(slots.data(), int(8 * i), &styles[i], false);
  return std::vector<double>(slots.begin() + 4, slots.end());
}

struct Box {
  double x = -7, y = -7, w = -7, h = -7;
};

struct LegendDrawing {
  RecordingDevice device;
  Box box;
  void Draw(const SubplotRecord& s, const char* text, int entries,
            const std::vector<StyleRecord>& styles, bool framed,
            const FigureStyleTable* figureStyle) {
    const std::vector<double> slots = EntrySlots(styles);
    DrawLegend(&s, entries, int(std::strlen(text)), text, slots.data(), framed, figureStyle,
               &box.x, &box.y, &box.w, &box.h, &device.callbacks(), device.user());
  }
};

std::vector<StyleRecord> Lines(int n) {
  std::vector<StyleRecord> out;
  for (int i = 0; i < n; ++i) out.push_back(test::LineStyle(0xFF0000FF));
  return out;
}

// "alpha" and "be": 30 units wide, 12 high; a sample column of 4 * 8 = 32
// between half-unit edges and a unit's gap before the text: W = 2 * 8 + 32 +
// 30 = 78, H = 2 * 12 + 8 = 32.
TEST(LayoutLegend, CornersAndInsets) {
  struct Case {
    uint32_t options;
    bool yUp, framed;
    double x, y, sampleX, firstRow, step;
  } cases[] = {
      {0, false, true, 553, 74, 534, 68, 12},
      {kLeft, false, true, 147, 74, 128, 68, 12},
      {kBottom, false, true, 553, 426, 534, 420, 12},
      {kLeft | kBottom, false, true, 147, 426, 128, 420, 12},
      // Not framed: one unit from the edges.
      {0, false, false, 560, 67, 541, 61, 12},
      {kLeft | kBottom, false, false, 140, 433, 121, 427, 12},
      // y growing upwards: the top edge is y0.
      {0, true, true, 553, 426, 534, 432, -12},
      {kBottom, true, true, 553, 74, 534, 80, -12},
  };
  for (const Case& c : cases) {
    SubplotRecord s = LegendSubplot(c.options, c.yUp);
    RecordingDevice d;
    double x, y, w, h, sampleX, firstRow, step, side;
    ASSERT_TRUE(LayoutLegend(&s, 2, 8, "alpha\nbe", c.framed, &d.callbacks(), d.user(), &x, &y,
                             &w, &h, &sampleX, &firstRow, &step, &side));
    EXPECT_EQ(x, c.x) << c.options << c.yUp << c.framed;
    EXPECT_EQ(y, c.y) << c.options << c.yUp << c.framed;
    EXPECT_EQ(w, 39);
    EXPECT_EQ(h, 16);
    EXPECT_EQ(sampleX, c.sampleX) << c.options;
    EXPECT_EQ(firstRow, c.firstRow) << c.options << c.yUp;
    EXPECT_EQ(step, c.step);
    EXPECT_EQ(side, 6);
  }
}

TEST(LayoutLegend, SizesFromTheTextOrTheLayoutUnit) {
  SubplotRecord s = LegendSubplot();
  RecordingDevice d;
  double x, y, w, h;
  // Without TextExtent: 2 * 8 + 32 + 5 * 8 = 88 wide; rows as high as the
  // title margin (30).
  d.callbacks().textExtent = nullptr;
  ASSERT_TRUE(LayoutLegend(&s, 3, 13, "ab\nhello\nxyz", true, &d.callbacks(), d.user(), &x, &y,
                           &w, &h, nullptr, nullptr, nullptr, nullptr));
  EXPECT_EQ(w, 44);
  EXPECT_EQ(h, (3 * 30 + 8) / 2.0);
  // Only the first n lines count; missing lines are empty.
  RecordingDevice e;
  ASSERT_TRUE(LayoutLegend(&s, 1, 16, "ab\nmuch longer..", true, &e.callbacks(), e.user(), &x,
                           &y, &w, &h, nullptr, nullptr, nullptr, nullptr));
  EXPECT_EQ(w, (16 + 32 + 12) / 2.0);
  ASSERT_TRUE(LayoutLegend(&s, 3, 2, "ab", true, &e.callbacks(), e.user(), &x, &y, &w, &h,
                           nullptr, nullptr, nullptr, nullptr));
  EXPECT_EQ(w, (16 + 32 + 12) / 2.0);
  EXPECT_EQ(h, (3 * 12 + 8) / 2.0);
}

TEST(LayoutLegend, DoesNotFit) {
  struct Case {
    const char* name;
    double x1, y1;
    bool framed, fits;
  } cases[] = {
      // 78 wide: fits in 94 framed (78 <= 94 - 16), not in 93.
      {"just fits", 194, 450, true, true},
      {"one too narrow", 193, 450, true, false},
      {"unframed margin 2", 180, 450, false, true},
      {"unframed, one too narrow", 179, 450, false, false},
      // 32 high: 48 framed.
      {"just high enough", 600, 98, true, true},
      {"too low", 600, 97, true, false},
      {"NaN plot", kNaN, 450, true, false},
  };
  for (const Case& c : cases) {
    SubplotRecord s = LegendSubplot();
    s.plotArea[1] = c.x1;
    s.plotArea[3] = c.y1;
    RecordingDevice d;
    double x = -7, y = -7, w = -7, h = -7;
    EXPECT_EQ(LayoutLegend(&s, 2, 8, "alpha\nbe", c.framed, &d.callbacks(), d.user(), &x, &y, &w,
                           &h, nullptr, nullptr, nullptr, nullptr),
              c.fits)
        << c.name;
    if (!c.fits) {
      EXPECT_EQ(x + y + w + h, -28) << c.name;  // nothing written
    }
  }
}

TEST(DrawLegend, BoxSamplesAndTexts) {
  SubplotRecord s = LegendSubplot();
  StyleRecord line = test::LineStyle(0xFF0000FF);
  StyleRecord marked = test::LineStyle(0xFF00FF00, 'o');
  StyleRecord filled = test::LineStyle(0xFFFF0000, 0, StyleFill);
  filled.lineStyle = 0;
  filled.fillColor = 0xFFFF0000;
  LegendDrawing d;
  d.device.callbacks().textExtent = nullptr;  // rows 30 high, squares 8 wide
  d.Draw(s, "a\nbb\nc", 3, {line, marked, filled}, true, nullptr);
  // W = 16 + 32 + 16 = 64, H = 90 + 8 = 98: centre (560, 107), samples
  // centred at x 548, rows at 77, 107, 137.
  EXPECT_EQ(d.box.x, 560);
  EXPECT_EQ(d.box.y, 107);
  EXPECT_EQ(d.box.w, 32);
  EXPECT_EQ(d.box.h, 49);
  const std::string log = d.device.log();
  EXPECT_EQ(log.substr(0, log.find("Polyline 2")),
            "Font '' 0 0\n"
            "Polyline 5 [528,58 528,156 592,156 592,58 528,58] ls=_ flags=01 w=0 color=FF000000 "
            "fill=FF000000\n");
  // A line 32 long (four units: more than a dash period); a line with its
  // marker in the middle; a filled square of side 8; each text a unit after
  // the end of its sample.
  const std::vector<std::string> lines = CallsOf(d.device, "Polyline");
  ASSERT_GE(lines.size(), 4u);
  EXPECT_EQ(lines[1], "Polyline 2 [532,77 564,77]");
  EXPECT_EQ(lines[2], "Polyline 2 [532,107 564,107]");
  EXPECT_EQ(lines.back(), "Polyline 4 [544,133 552,133 552,141 544,141]");
  EXPECT_NE(log.find("Polyline 4 [544,133 552,133 552,141 544,141] ls=0 flags=04 w=0 "
                     "color=FFFF0000 fill=FFFF0000"),
            std::string::npos);
  EXPECT_EQ(Joined(CallsOf(d.device, "Text")),
            "Text 572,77 'a' flags=1\nText 572,107 'bb' flags=1\nText 572,137 'c' flags=1\n");
  // The marker alone at the sample's centre, between the line and the text.
  const size_t second = log.find("Polyline 2 [532,107 564,107]");
  const std::string marker = log.substr(second, log.find("Text 572,107") - second);
  const size_t afterLine = marker.find('\n') + 1;
  EXPECT_NE(marker.substr(afterLine).find("548,107"), std::string::npos) << marker;
}

TEST(DrawLegend, FontsOfTheFigureStyle) {
  FigureStyleTable table;
  CopyDefaultFigureStyles(&table);
  std::strcpy(table.fonts[kFontLegend].name, "Small");
  table.fonts[kFontLegend].size = 7;
  table.fonts[kFontLegend].flags = FontNoColor;
  std::strcpy(table.fonts[kFontFigure].name, "Figure");
  table.fonts[kFontFigure].size = 10;
  table.fonts[kFontFigure].flags = 0;
  table.fonts[kFontFigure].color = 0xFF112233;
  SubplotRecord s = LegendSubplot();
  LegendDrawing d;
  d.Draw(s, "a", 1, Lines(1), true, &table);
  EXPECT_EQ(Joined(CallsOf(d.device, "Font")),
            "Font 'Small' 7 64\nFont 'Figure' 10 0 color=FF112233\n");
  // The box in the "legend" style.
  EXPECT_NE(d.device.log().find("ls=_ flags=05 w="),
            std::string::npos);
  // Too wide: the fonts as before, nothing drawn, the box's size 0.
  s.plotArea[1] = 120;
  LegendDrawing narrow;
  narrow.Draw(s, "a", 1, Lines(1), true, &table);
  EXPECT_EQ(narrow.device.log(),
            "Font 'Small' 7 64\nTextExtent 1\nTextExtent 1\nFont 'Figure' 10 0 color=FF112233\n");
  EXPECT_EQ(narrow.box.w, 0);
  EXPECT_EQ(narrow.box.h, 0);
}

TEST(DrawLegend, DraggedLegendLeavesAShadeAtItsPlace) {
  FigureStyleTable table;
  CopyDefaultFigureStyles(&table);
  struct Case {
    const FigureStyleTable* style;
    const char* shade;
  } cases[] = {
      // (line 0x00 + 3 fill 0xFF) / 4 = 0xBF per byte.
      {&table, "fill=FFBFBFBF"},
      {nullptr, "fill=FF636363"},
  };
  for (const Case& c : cases) {
    SubplotRecord s = LegendSubplot();
    s.legendX = 200;
    s.legendY = 300;
    LegendDrawing d;
    d.Draw(s, "alpha\nbe", 2, Lines(2), true, c.style);
    const std::vector<std::string> boxes = CallsOf(d.device, "Polyline 5");
    ASSERT_EQ(boxes.size(), 2u);
    // The automatic place shaded, then the box with its top-left corner at
    // the position; the moved box is what the slots keep.
    EXPECT_EQ(boxes[0], "Polyline 5 [514,58 514,90 592,90 592,58 514,58]");
    EXPECT_EQ(boxes[1], "Polyline 5 [200,300 200,332 278,332 278,300 200,300]");
    EXPECT_NE(d.device.log().find("ls=0 flags=04 w=0 color=FF000000 " + std::string(c.shade)),
              std::string::npos);
    EXPECT_EQ(d.box.x, 239);
    EXPECT_EQ(d.box.y, 316);
    EXPECT_EQ(d.box.w, 39);
    // Samples and texts moved along.
    EXPECT_EQ(Joined(CallsOf(d.device, "Text")),
              "Text 244,310 'alpha' flags=1\nText 244,322 'be' flags=1\n");
  }
  // y growing upwards: the top edge is the larger y.
  SubplotRecord up = LegendSubplot(0, true);
  up.legendX = 200;
  up.legendY = 300;
  LegendDrawing d;
  d.Draw(up, "alpha\nbe", 2, Lines(2), true, nullptr);
  EXPECT_EQ(CallsOf(d.device, "Polyline 5")[1],
            "Polyline 5 [200,268 200,300 278,300 278,268 200,268]");
  // Positions that are none: no shade, the automatic place.
  for (double x : {-1e9, kNaN, std::numeric_limits<double>::infinity(), 1e300}) {
    SubplotRecord s = LegendSubplot();
    s.legendX = x;
    s.legendY = 300;
    LegendDrawing none;
    none.Draw(s, "alpha\nbe", 2, Lines(2), true, nullptr);
    EXPECT_EQ(CallsOf(none.device, "Polyline 5").size(), 1u) << x;
    EXPECT_EQ(none.box.x, 553) << x;
  }
}

// The renderer's action for code 62: the option bit, the counts checked
// against the object, the box written back into slots 6 to 9.
TEST(LegendObject, DrawnWithTheLegendOptionIntoItsSlots) {
  auto build = [](test::ListBuilder& list, double n, double t) {
    list.Marker(0);
    std::vector<double> data = {n, t, 0, 0, 0, 0};
    const std::vector<double> styles = EntrySlots(Lines(2));
    data.insert(data.end(), styles.begin(), styles.end());
    double text[2] = {};
    std::memcpy(text, "alpha\nbe", 8);
    data.insert(data.end(), text, text + 1);
    return list.Object(62, data);
  };
  struct Case {
    const char* name;
    double n, t;
    uint32_t options;
    bool drawn;
  } cases[] = {
      {"shown", 2, 8, OptionLegend, true},
      {"legend option off", 2, 8, 0, false},
      {"too many entries", 3, 8, OptionLegend, false},
      {"text past the object", 2, 9, OptionLegend, false},
      {"fractional count", 1.5, 8, OptionLegend, false},
      {"NaN text length", 2, kNaN, OptionLegend, false},
  };
  for (const Case& c : cases) {
    test::ListBuilder list;
    const int32_t at = build(list, c.n, c.t);
    SubplotRecord s = LegendSubplot();
    s.optionWord = c.options | OptionFrame;
    s.metricsStale = 0;
    RecordingDevice d;
    std::vector<double> scratch(1024);
    int32_t index = 0;
    const SubplotPart part{.list = list.data(), .count = list.count(), .scratch = scratch.data(),
                           .scratchSize = int64_t(scratch.size()), .subplot = &s,
                           .callbacks = &d.callbacks(), .user = d.user()};
    RenderSubplotItems(part, &index);
    const double* o = list.data() + at;
    if (c.drawn) {
      EXPECT_EQ(o[6], 553) << c.name;
      EXPECT_EQ(o[7], 74) << c.name;
      EXPECT_EQ(o[8], 39) << c.name;
      EXPECT_EQ(o[9], 16) << c.name;
      EXPECT_EQ(Joined(CallsOf(d, "Text")),
                "Text 558,68 'alpha' flags=1\nText 558,80 'be' flags=1\n");
    } else {
      EXPECT_EQ(o[6] + o[7] + o[8] + o[9], 0) << c.name;
      EXPECT_TRUE(CallsOf(d, "Text").empty()) << c.name;
    }
  }
}

}  // namespace
}  // namespace oxe
