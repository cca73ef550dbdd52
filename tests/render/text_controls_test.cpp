// Texts, fonts, formulas and the control panel on the recording device:
// the panel's pre-pass, its rows and columns, the boxes written back for
// the hit test, the controls' vector drawing and the formula adapter.
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "figures/styles.h"
#include "render/control_rows.h"
#include "render/figure_controls.h"
#include "render/figure_style_entries.h"
#include "render/math_text.h"
#include "render/subplot_renderer.h"
#include "render_fixture.h"
#include "support/recording_device.h"

namespace oxe::test {
namespace {

// Bytes packed 8 per slot, as the commands store them.
std::vector<double> TextSlots(const std::string& text) {
  std::vector<double> slots((text.size() + 7) / 8, 0.0);
  if (!text.empty()) std::memcpy(slots.data(), text.data(), text.size());
  return slots;
}

std::vector<double> Join(std::vector<double> a, const std::vector<double>& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

// Objects as the commands write them.
int32_t Label(ListBuilder& l, const std::string& text) {
  return l.Object(57, Join({double(text.size())}, TextSlots(text)));
}
int32_t Slider(ListBuilder& l, double column, const std::vector<double>& values, double lo,
               double hi, const std::string& caption = "s", int type = 66) {
  std::vector<double> d{lo, hi, column, 0, 0, 0, 0, double(values.size())};
  d.insert(d.end(), values.begin(), values.end());
  for (size_t k = 0; k < values.size(); ++k) d.push_back(1);
  d.push_back(double(caption.size()));
  return l.Object(type, Join(d, TextSlots(caption)));
}
int32_t Buttons(ListBuilder& l, int type, double value, const std::string& text) {
  return l.Object(type, Join({value, 0, 0, 0, 0, 1, double(text.size())}, TextSlots(text)));
}
int32_t Popup(ListBuilder& l, double chosen, double open, const std::string& caption,
              const std::string& items, double count) {
  std::vector<double> d{chosen, open, count, double(caption.size()), double(items.size())};
  d.insert(d.end(), 8, 0.0);
  d.push_back(1);
  return l.Object(71, Join(d, TextSlots(caption + items)));
}
int32_t Field(ListBuilder& l, double column, const std::string& caption, const std::string& value) {
  std::string text = caption + '\0' + value;
  text.resize(caption.size() + 18, '\0');
  return l.Object(72, Join({0, 0, 0, 0, column, 0, 1, 10, double(text.size())}, TextSlots(text)));
}

struct TextControlPass {
  RecordingDevice device;
  SubplotRecord s = RenderSubplot();
  std::vector<double> scratch = std::vector<double>(1 << 16);
  FigureStyleTable style = DefaultRenderFigureStyle();
  void Run(ListBuilder& list, bool noDraw = false) {
    int32_t index = 0;
    const SubplotPart part{.list = list.data(), .count = list.count(), .scratch = scratch.data(),
                           .scratchSize = int64_t(scratch.size()), .subplot = &s,
                           .figureStyle = &style, .noDraw = noDraw,
                           .callbacks = &device.callbacks(), .user = device.user()};
    RenderSubplotItems(part, &index);
  }
};

// The metrics of the recording device: scale 12 / 10, label above and below
// floor(12 / 2 + 5 s) = 12, slider 11 s = 13.2 each side.
constexpr double kScale = 1.2;
constexpr double kLabelHalf = 12;
constexpr double kSliderHalf = 11 * kScale;

TEST(ControlColumnX, EvenSplitAndTabs) {
  // Columns at least 80 units apart.
  EXPECT_DOUBLE_EQ(ControlColumnX(0, 300, 5, nullptr, 0, 1), 80);
  EXPECT_DOUBLE_EQ(ControlColumnX(0, 300, 5, nullptr, 0, 3), 240);
  EXPECT_DOUBLE_EQ(ControlColumnX(0, 500, 5, nullptr, 0, 2), 200);
  EXPECT_DOUBLE_EQ(ControlColumnX(300, 0, 5, nullptr, 0, 1), 220);
  const double tabs[2] = {50, 120};
  const double expected[5] = {10, 60, 130, 200, 270};
  for (int k = 0; k < 5; ++k) EXPECT_DOUBLE_EQ(ControlColumnX(10, 500, 3, tabs, 2, k), expected[k]);
  // One tab: a regular grid of its step.
  EXPECT_DOUBLE_EQ(ControlColumnX(0, 500, 3, tabs, 1, 3), 150);
  // A tab stop without a number (a list from outside, found by the render
  // fuzz target) gives the column no tabs would give, not NaN.
  const double missing[2] = {50, NAN};
  EXPECT_DOUBLE_EQ(ControlColumnX(10, 500, 3, missing, 2, 1), 60);
  EXPECT_DOUBLE_EQ(ControlColumnX(10, 500, 3, missing, 2, 2), 10 + 2 * 490.0 / 3);
  EXPECT_DOUBLE_EQ(ControlColumnX(10, 500, 3, missing, 2, 4), 10 + 4 * 490.0 / 3);
}

TEST(ControlPanel, PrePassCountsRowsAndColumns) {
  const FigureStyleTable& fs = DefaultRenderFigureStyle();
  struct Case {
    std::string text;
    double rows;
    int columns;
  } cases[] = {
      {"a\tb\nc", 2, 2}, {"a\tb\nc\n", 2, 2}, {"a", 1, 1}, {"a\t\t\tb", 1, 4}, {"\n\n", 2, 1},
  };
  for (const Case& c : cases) {
    ListBuilder l;
    Label(l, c.text);
    ListObject o;
    ASSERT_TRUE(ReadListObject(l.data(), l.count(), 0, &o));
    ControlPass pass;
    pass.figureStyle = &fs;
    for (int k = 0; k < kControlMetricsCount; ++k) pass.metrics[k] = 10;  // every height 20
    MeasureControlObject(l.data(), o, &pass, nullptr, nullptr);
    EXPECT_EQ(pass.panelHeight, 20 * c.rows) << c.text;
    EXPECT_EQ(pass.columns, c.columns) << c.text;
  }
}

TEST(ControlPanel, SlidersOfOneRowShareItsCentreLine) {
  TextControlPass p;
  ListBuilder l;
  l.Marker(0);
  const int32_t a = Slider(l, 0, {1}, 0, 10);
  const int32_t b = Slider(l, 2, {2}, 0, 10);
  const int32_t c = Slider(l, -1, {3}, 0, 10);
  p.Run(l);
  const double* v = l.data();
  EXPECT_EQ(v[a + 9], v[b + 9]);
  EXPECT_DOUBLE_EQ(v[c + 9] - v[a + 9], 2 * kSliderHalf);
  EXPECT_DOUBLE_EQ(v[a + 10], kSliderHalf);
  // Two rows centred in the plot rectangle (50..450).
  EXPECT_DOUBLE_EQ(v[a + 9], 250 - 2 * kSliderHalf + kSliderHalf);
  // Tracks inside the plot rectangle; the second starts where its column does.
  for (int32_t at : {a, b, c}) {
    EXPECT_GE(v[at + 7], 100);
    EXPECT_LE(v[at + 8], 600);
    EXPECT_LT(v[at + 7], v[at + 8]);
  }
  // No-draw keeps the layout and draws nothing.
  TextControlPass q;
  q.Run(l, true);
  EXPECT_EQ(CallsOfKinds(q.device, {"Polyline", "Text ", "Ellipse"}), "");
  EXPECT_EQ(l.data()[b + 9], v[a + 9]);
}

TEST(ControlPanel, TextFieldInTheRowBeforeAndBandsWrittenBack) {
  TextControlPass p;
  ListBuilder l;
  l.Marker(0);
  const int32_t buttons = Buttons(l, 68, 0, "Go\tRun");
  const int32_t first = Field(l, 0, "x", "1");
  const int32_t second = Field(l, 2, "y", "2");
  p.Run(l);
  const double* v = l.data();
  // The part's column count (the second field reaches column 4); the push
  // button row's band one push-button height.
  EXPECT_EQ(v[buttons + 6], 4);
  EXPECT_GT(v[buttons + 8], v[buttons + 7]);
  EXPECT_EQ(v[first + 6], v[buttons + 8]);
  // The second field shares the first's band, two columns on.
  EXPECT_EQ(v[second + 6], v[first + 6]);
  EXPECT_EQ(v[second + 7], v[first + 7]);
  EXPECT_GT(v[second + 4], v[first + 5] - 1e-9);
}

TEST(ControlPanel, OpenPopupIsDrawnAgainOverTheRowsBelow) {
  TextControlPass p;
  ListBuilder l;
  l.Marker(0);
  const int32_t popup = Popup(l, 2, 2, "Menu", std::string("aa\0bb\0cc\0", 9), 3);
  Label(l, "below");
  p.Run(l);
  const std::string texts = CallsOfKinds(p.device, {"Text "});
  // Closed in its row (the chosen item), the label below, then the list.
  const size_t closed = texts.find("'bb'");
  const size_t label = texts.find("'below'");
  const size_t list = texts.find("'aa'");
  ASSERT_NE(closed, std::string::npos);
  ASSERT_NE(list, std::string::npos) << texts;
  EXPECT_LT(closed, label);
  EXPECT_LT(label, list);
  const double* v = l.data();
  // Menu box, and the list box reaching below the menu's row.
  EXPECT_LT(v[popup + 9], v[popup + 10]);
  EXPECT_LT(v[popup + 15], v[popup + 16]);
  EXPECT_GT(v[popup + 16], v[popup + 12]);
  // Slot 5 = 0: drawn again, closed.
  TextControlPass q;
  ListBuilder m;
  m.Marker(0);
  Popup(m, 2, 0, "Menu", std::string("aa\0bb\0cc\0", 9), 3);
  q.Run(m);
  const std::string again = CallsOfKinds(q.device, {"Text "});
  EXPECT_NE(again.find("'bb'", again.find("'bb'") + 1), std::string::npos) << again;
  EXPECT_EQ(again.find("'aa'"), std::string::npos);
}

TEST(ControlPanel, SettabsPositions) {
  for (bool measured : {false, true}) {
    TextControlPass p;
    if (!measured) p.device.callbacks().textExtent = nullptr;
    ListBuilder l;
    l.Marker(0);
    const std::string text = std::string("xxx\t") + "\b" + "xxxxx\t";
    const int32_t tabs = l.Object(73, Join({2, 0, 0, double(text.size())}, TextSlots(text)));
    p.Run(l, true);
    if (measured) {
      // 3 characters of 6; then 5 without the backspace, plus 30 s.
      EXPECT_DOUBLE_EQ(l.data()[tabs + 5], 18);
      EXPECT_DOUBLE_EQ(l.data()[tabs + 6], 18 + 30 + 30 * kScale);
    } else {
      // 10 units per character, the backspace counted.
      EXPECT_DOUBLE_EQ(l.data()[tabs + 5], 30);
      EXPECT_DOUBLE_EQ(l.data()[tabs + 6], 90);
    }
  }
  // Extra pieces are ignored: only k positions are written.
  TextControlPass p;
  p.device.callbacks().textExtent = nullptr;
  ListBuilder l;
  l.Marker(0);
  const int32_t tabs = l.Object(73, Join({1, 0, 5}, TextSlots("ab\tcd")));
  l.Object(74, {0});
  p.Run(l, true);
  EXPECT_DOUBLE_EQ(l.data()[tabs + 5], 20);
  EXPECT_EQ(l.data()[tabs + 6], 5);
}

TEST(ControlPanel, FontObjectOfSizeZeroAndNoNameTakesTheFigureFont) {
  TextControlPass p;
  std::strcpy(p.style.fonts[kFontFigure].name, "Fig");
  p.style.fonts[kFontFigure].size = 17;
  ListBuilder l;
  l.Marker(0);
  l.Object(75, {0, 2, double(0xFF0000FFu), 0});
  l.Object(76, {});
  p.Run(l);
  EXPECT_EQ(CallsOfKinds(p.device, {"Font 'Fig' 17"}), "Font 'Fig' 17 2 color=FF0000FF\nFont 'Fig' 17 64\n");
  // The figure font's own colour with style bit 0x40.
  TextControlPass q;
  q.style.fonts[kFontFigure].flags = 0;
  q.style.fonts[kFontFigure].color = 0xFF00FF00u;
  ListBuilder m;
  m.Marker(0);
  m.Object(75, {12, 0x41, double(0xFF0000FFu), 0});
  q.Run(m);
  EXPECT_NE(q.device.log().find(" 12 1 color=FF00FF00"), std::string::npos) << q.device.log();
}

TEST(ControlRows, LabelRowPiecesAndRows) {
  RecordingDevice d;
  double metrics[kControlMetricsCount] = {};
  metrics[1] = metrics[2] = 10;
  ControlRows r;
  r.device = {nullptr, &d.callbacks(), d.user()};
  r.metrics = metrics;
  r.x0 = 0;
  r.x1 = 400;
  r.columns = 2;
  double y = 100;
  d.callbacks().font = nullptr;
  DrawLabelRow(r, &y, "a\tb\nc\n", 6, 0, nullptr);
  EXPECT_EQ(CallsOfKinds(d, {"Text "}),
            "Text 5,110 'a' flags=1\nText 205,110 'b' flags=1\nText 5,130 'c' flags=1\n");
  EXPECT_EQ(y, 140);
}

TEST(Controls, CheckBoxRowWithValueFiveAndPressedItem) {
  RecordingDevice d;
  d.callbacks().textExtent = nullptr;
  double metrics[kControlMetricsCount];
  ControlMetricsTable(nullptr, nullptr, 1, metrics, &d.callbacks(), d.user());
  ControlRows r;
  r.device = {nullptr, &d.callbacks(), d.user()};
  r.metrics = metrics;
  r.x0 = 0;
  r.x1 = 400;
  r.columns = 4;
  double y = 0, out[3];
  DrawButtonRow(r, &y, 'c', 5, 2, "c\t1\t2\t3", 7, nullptr, out, false);
  // Items 1 and 3 on (their diagonals follow), item 2 pressed (thick:
  // style flag 2 besides the fill).
  // Column i at 100 i (4 columns over 400 units), the centre line at the
  // check box's above, 11; the box from x + 5 to x + 17, y 5 to 17.
  EXPECT_EQ(CallsOfKinds(d, {"Polyline"}),
            "Polyline 5 [105,5 117,5 117,17 105,17 105,5] ls=_ flags=04 w=0 color=FF000000 fill=FFFFFFFF\n"
            "Polyline 2 [105,5 117,17] ls=_ flags=00 w=0 color=FF000000 fill=FF000000\n"
            "Polyline 2 [105,17 117,5] ls=_ flags=00 w=0 color=FF000000 fill=FF000000\n"
            "Polyline 5 [205,5 217,5 217,17 205,17 205,5] ls=_ flags=06 w=0 color=FF000000 fill=FFFFFFFF\n"
            "Polyline 5 [305,5 317,5 317,17 305,17 305,5] ls=_ flags=04 w=0 color=FF000000 fill=FFFFFFFF\n"
            "Polyline 2 [305,5 317,17] ls=_ flags=00 w=0 color=FF000000 fill=FF000000\n"
            "Polyline 2 [305,17 317,5] ls=_ flags=00 w=0 color=FF000000 fill=FF000000\n");
  EXPECT_EQ(out[0], 4);
}

TEST(Controls, RadioButtonFallsBackToABoxWithoutEllipse) {
  RecordingDevice d;
  DrawRadioButton(1, nullptr, 0, 0, 1, {nullptr, &d.callbacks(), d.user()});
  EXPECT_EQ(SlotsCalled(d), "Ellipse\nEllipse\n");
  d.clear();
  d.callbacks().ellipse = nullptr;
  DrawRadioButton(1, nullptr, 0, 0, 1, {nullptr, &d.callbacks(), d.user()});
  EXPECT_EQ(SlotsCalled(d), "Polyline\nPolyline\nPolyline\n");
}

TEST(Controls, SliderThumbs) {
  RecordingDevice d;
  double metrics[kControlMetricsCount];
  ControlMetricsTable(nullptr, nullptr, 1, metrics, &d.callbacks(), d.user());
  ControlRows r;
  r.device = {nullptr, &d.callbacks(), d.user()};
  r.metrics = metrics;
  r.x0 = 0;
  r.x1 = 400;
  r.columns = 2;
  const double colors[12] = {1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1};
  std::vector<double> twelve(12, 5.0);
  double y = 0, out[4];
  DrawSliderRow(r, &y, -1, twelve.data(), 12, 0, 10, false, "", 0, colors, out, false);
  int thumbs = 0;
  for (const std::string& line : d.calls())
    if (line.rfind("Polyline 2", 0) == 0) ++thumbs;
  EXPECT_EQ(thumbs, 10);
  // Logarithmic from 1 to 100: 10 in the middle of the track.
  d.clear();
  const double ten = 10;
  DrawSliderRow(r, &y, -1, &ten, 1, 1, 100, true, "", 0, colors, out, false);
  const double middle = (out[0] + out[1]) / 2;
  EXPECT_NE(CallsOfKinds(d, {"Polyline 2"}).find("[" + FormatPoint(middle, out[2] - 6)),
            std::string::npos)
      << d.log();
  // A value whose logarithmic place is no number shows no thumb.
  d.clear();
  const double zero = 0;
  DrawSliderRow(r, &y, -1, &zero, 1, 1, 100, true, "", 0, colors, out, false);
  EXPECT_EQ(CallsOfKinds(d, {"Polyline 2"}), "");
}

TEST(Controls, PlaceControlPanelScrolls) {
  SubplotRecord s = RenderSubplot();  // y 50..450
  double start = 0;
  PlaceControlPanel(false, &s, 100, &start);
  EXPECT_EQ(start, 200);
  EXPECT_EQ(s.axisState[AxisY], 0);
  PlaceControlPanel(false, &s, 1000, &start);
  EXPECT_EQ(s.axisState[AxisY], 2);
  EXPECT_EQ(s.currentMax[AxisY], 600);
  EXPECT_EQ(start, 50);
  s.yOffset = 500;
  PlaceControlPanel(false, &s, 1000, &start);
  EXPECT_EQ(start, -450);
  // Shrinking the content limits the offset to the new overflow.
  PlaceControlPanel(false, &s, 600, &start);
  EXPECT_EQ(s.yOffset, 200);
  EXPECT_EQ(start, -150);
}

TEST(Controls, TextFittingAndSelection) {
  RecordingDevice d;
  const ControlDevice device{nullptr, &d.callbacks(), d.user()};
  struct Case {
    char alignment;
    int start0, end0;
    int start, length, selectionStart, selectionEnd;
  } cases[] = {
      // 10 characters of 6 into 30 units: 5 remain.
      {'l', 1, 3, 0, 5, 1, 3},
      {'l', 6, 8, 0, 5, -1, -1},
      {'l', 2, 8, 0, 5, 2, 5},
      {'r', 7, 9, 5, 5, 2, 4},
      {'r', 2, 9, 5, 5, 0, 4},
  };
  for (const Case& c : cases) {
    int start = 0, length = 10, s = c.start0, e = c.end0;
    double width = 30;
    FitControlText("0123456789", &start, &length, &width, c.alignment, &s, &e, device);
    EXPECT_EQ(start, c.start) << c.alignment << c.start0;
    EXPECT_EQ(length, c.length);
    EXPECT_EQ(s, c.selectionStart) << c.alignment << c.start0;
    EXPECT_EQ(e, c.selectionEnd) << c.alignment << c.start0;
  }
  int start = 0, length = 4, s = -1, e = -1;
  double width = -1;
  FitControlText("abcd", &start, &length, &width, 'c', &s, &e, device);
  EXPECT_EQ(width, 24);
}

TEST(Controls, PopupListPlacement) {
  RecordingDevice d;
  const ControlDevice device{nullptr, &d.callbacks(), d.user()};
  const char items[] = "a\0b\0c\0";
  double w, above, below;
  int count = 0;
  PopupListMetrics(1, items, 6, 0, 1, &w, &above, &below, &count, device);
  EXPECT_EQ(count, 3);
  EXPECT_EQ(above, below);
  PopupListMetrics(1, items, 6, 0, 0, &w, &above, &below, &count, device);
  EXPECT_EQ(above, 12 / 2 + 5);
  EXPECT_EQ(below, 12 / 2 + 5 + 2 * (10 + 12));
  double textX, right, top, bottom;
  DrawPopupList(1, 0, 100, items, 6, 0, 0, -1, &textX, &right, &top, &bottom, device);
  EXPECT_EQ(top, 100 - above);
  EXPECT_EQ(bottom, 100 + below);
  // The chosen item's text centred on y.
  EXPECT_NE(d.log().find("Text 5,100 'a'"), std::string::npos) << d.log();
}

TEST(MathText, MeasuresOfRuns) {
  RecordingDevice d;
  MathTextContext m;
  m.callbacks = &d.callbacks();
  m.user = d.user();
  m.fontSize = 10;
  MathBox box{};
  // Height 12, descent -3, axis height 4: lower -7 (halved: no letter of
  // "ab" descends), upper 9.6 - 7.
  MeasureMathText("ab", 2, 0, 0, 0, &box, &m);
  EXPECT_DOUBLE_EQ(box.lower, -3.5);
  EXPECT_DOUBLE_EQ(box.upper, 0.8 * 12 - 7);
  EXPECT_DOUBLE_EQ(box.width, 12);
  MeasureMathText("acex", 4, 0, 0, 0, &box, &m);
  EXPECT_DOUBLE_EQ(box.upper, 0.6 * 12 - 7);
  EXPECT_DOUBLE_EQ(box.lower, -3.5);
  MeasureMathText("Ab1", 3, 0, 0, 0, &box, &m);
  EXPECT_DOUBLE_EQ(box.lower, -3.5);
  MeasureMathText("ag", 2, 0, 0, 0, &box, &m);
  EXPECT_DOUBLE_EQ(box.lower, -7);
  // Scripts at three quarters of the size, in Times.
  d.clear();
  MeasureMathText("x", 1, 1, 1, 0, &box, &m);
  EXPECT_EQ(d.calls().front(), "Font 'Times' 7.5 2 color=FF000000");
  d.callbacks().textExtent = nullptr;
  MeasureMathText("abc", 3, 0, 0, 0, &box, &m);
  EXPECT_EQ(box.lower, -5);
  EXPECT_EQ(box.upper, 20);
  EXPECT_EQ(box.width, 30);
}

TEST(MathText, PolylinesKeepAllTheirPointsOnAYDownDevice) {
  RecordingDevice d;
  std::vector<double> arena(256);
  MathTextContext m;
  m.callbacks = &d.callbacks();
  m.user = d.user();
  m.arena = reinterpret_cast<uint8_t*>(arena.data());
  m.capacity = arena.size() * sizeof(double);
  double xs[25], ys[25];
  for (int k = 0; k < 25; ++k) {
    xs[k] = k;
    ys[k] = 2 * k;
  }
  DrawMathPolyline(xs, ys, 25, 1000, nullptr, 0, &m);
  ASSERT_EQ(d.calls().size(), 1u);
  EXPECT_EQ(d.calls()[0].rfind("Polyline 25 [0,-0 1,-2", 0), 0u) << d.calls()[0];
  EXPECT_EQ(m.used, 0u);
  // A full arena falls back to the first 20 points.
  d.clear();
  m.capacity = 100;
  DrawMathPolyline(xs, ys, 25, 1000, nullptr, 0, &m);
  EXPECT_EQ(d.calls()[0].rfind("Polyline 20 ", 0), 0u);
  // Upwards the points go unchanged.
  d.clear();
  d.callbacks().yAxisUp = 1;
  DrawMathPolyline(xs, ys, 25, 1000, nullptr, 0, &m);
  EXPECT_EQ(d.calls()[0].rfind("Polyline 25 [0,0 1,2", 0), 0u);
}

TEST(MathText, FailedLayoutsDrawNothing) {
  RecordingDevice d;
  std::vector<double> arena(1 << 14);
  // No element.
  EXPECT_EQ(DrawMathText(10, 10, 0, "", 0, 12, nullptr, false, arena.data(),
                         arena.size() * 8, &d.callbacks(), d.user()),
            kMathNoData);
  EXPECT_EQ(CallsOfKinds(d, {"Text ", "Polyline", "Ellipse"}), "");
  // An arena too small for the layout.
  const char formula[] = "<mfrac><mi>a</mi><mi>b</mi></mfrac>";
  EXPECT_EQ(DrawMathText(10, 10, 0, formula, int32_t(sizeof formula - 1), 12, nullptr, false,
                         arena.data(), 64, &d.callbacks(), d.user()),
            kMathNoMemory);
  EXPECT_EQ(CallsOfKinds(d, {"Text ", "Polyline", "Ellipse"}), "");
  // With room it is drawn: both letters and the fraction bar.
  EXPECT_EQ(DrawMathText(10, 10, 1, formula, int32_t(sizeof formula - 1), 12, nullptr, false,
                         arena.data(), arena.size() * 8, &d.callbacks(), d.user()),
            0);
  EXPECT_NE(d.log().find("'a'"), std::string::npos);
  EXPECT_NE(d.log().find("'b'"), std::string::npos);
}

TEST(ControlPanel, VerticalControlsDrawOnlySliders) {
  TextControlPass p;
  ListBuilder l;
  l.Marker(0);
  l.Object(74, {1});
  Label(l, "label");
  Buttons(l, 68, 0, "b\tpush");
  Field(l, 0, "f", "1");
  Slider(l, -1, {5}, 0, 10, "s");
  p.Run(l);
  const std::string texts = CallsOfKinds(p.device, {"Text "});
  EXPECT_EQ(texts.find("label"), std::string::npos);
  EXPECT_EQ(texts.find("push"), std::string::npos);
  EXPECT_NE(texts.find("'s'"), std::string::npos);
}

TEST(TextObjects, TextAtItsPointWithItsAlignment) {
  TextControlPass p;
  ListBuilder l;
  l.Marker(0);
  l.Object(58, Join({5, 5, 0, 6, 2}, TextSlots("hi")));
  // A damaged length is skipped.
  l.Object(58, Join({5, 5, 0, 6, 99}, TextSlots("hi")));
  p.Run(l);
  EXPECT_EQ(CallsOfKinds(p.device, {"Text "}), "Text 350,250 'hi' flags=6\n");
}

// Texts and formulas (2-D and 3-D) too short to hold their point are
// skipped without reading past them: each stands last in its list, so a
// read beyond it leaves the list's memory.
TEST(TextObjects, ObjectsTooShortForTheirPointAreSkipped) {
  for (int type : {58, 59, 60, 61}) {
    for (int slots = 0; slots < (type == 60 || type == 61 ? 3 : 2); ++slots) {
      TextControlPass p;
      ListBuilder l;
      l.Marker(0);
      l.Object(type, std::vector<double>(size_t(slots), 5.0));
      std::vector<double> exact(l.data(), l.data() + l.count());
      int32_t index = 0;
      const SubplotPart part{.list = exact.data(), .count = int32_t(exact.size()),
                             .scratch = p.scratch.data(), .scratchSize = int64_t(p.scratch.size()),
                             .subplot = &p.s, .figureStyle = &p.style,
                             .callbacks = &p.device.callbacks(), .user = p.device.user()};
      RenderSubplotItems(part, &index);
      EXPECT_EQ(CallsOfKinds(p.device, {"Text "}), "") << type << " with " << slots;
    }
  }
}

}  // namespace
}  // namespace oxe::test
