// Ticks of a ticks object at positions of its own, read from the calls on a
// recording device; and the tick formats the renderer collects.
#include <gtest/gtest.h>

#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "axes_fixture.h"
#include "render/axes.h"
#include "render/tick_formats.h"

namespace oxe {
namespace {

using test::AxesPlot;
using test::CallsOf;
using test::Joined;
using test::MakeAxesSubplot;
using test::RecordingDevice;

struct Ticks {
  int axis = 0;
  std::vector<double> majors, minors;
  std::string labels;
};

struct TickDrawing {
  RecordingDevice device;
  StyleRecord frame;
  FontRecord font;

  TickDrawing() {
    InitStyleRecord(&frame);
    InitFontRecord(&font);
    std::strcpy(font.name, "Label");
  }
  void Draw(const SubplotRecord& s, const Ticks& t) {
    DrawCustomTicks(&s, &frame, &font, t.axis, int(t.majors.size()), t.majors.data(),
                    int(t.minors.size()), t.minors.data(), int(t.labels.size()),
                    t.labels.data(), &device.callbacks(), device.user());
  }
  std::string Lines() const { return Joined(CallsOf(device, "Polyline")); }
  std::string Texts() const { return Joined(CallsOf(device, "Text")); }
};

// x and y from 0 to 10 on x 100..600, y 450 (bottom) .. 50 (top); labels on.
SubplotRecord Plot(double y0 = 50, double y1 = 450) {
  AxesPlot p;
  p.y0 = y0;
  p.y1 = y1;
  p.options = OptionMargin;
  return MakeAxesSubplot(p);
}

TEST(DrawCustomTicks, LabelsCycleThroughTheLines) {
  SubplotRecord s = Plot();
  Ticks t;
  t.majors = {1, 3, 5, 7, 9};
  t.labels = "a\nb";
  TickDrawing d;
  d.Draw(s, t);
  EXPECT_EQ(
      "Text 150,451.8 'a' flags=4\nText 250,451.8 'b' flags=4\nText 350,451.8 'a' flags=4\n"
      "Text 450,451.8 'b' flags=4\nText 550,451.8 'a' flags=4\n",
      d.Texts());
  EXPECT_EQ("Font 'Label' 0 64", d.device.calls().at(0));
}

TEST(DrawCustomTicks, PositionsOutsideTakeTheirLine) {
  SubplotRecord s = Plot();
  Ticks t;
  // Every major takes a line, drawn or not: -1 a, 2 b, 11 c, 4 a, then
  // from the first again (a final line feed ends the last line) 0 b, 6 c,
  // 10 a, 8 b. Neither -1 and 11 nor the range ends 0 and 10 are drawn.
  t.majors = {-1, 2, 11, 4, 0, 6, 10, 8};
  t.labels = "a\nb\nc\n";
  TickDrawing d;
  d.Draw(s, t);
  EXPECT_EQ("Text 200,451.8 'b' flags=4\nText 300,451.8 'a' flags=4\n"
            "Text 400,451.8 'c' flags=4\nText 500,451.8 'b' flags=4\n",
            d.Texts());
  EXPECT_EQ(
      "Polyline 2 [200,450 200,446]\nPolyline 2 [200,50 200,54]\n"
      "Polyline 2 [300,450 300,446]\nPolyline 2 [300,50 300,54]\n"
      "Polyline 2 [400,450 400,446]\nPolyline 2 [400,50 400,54]\n"
      "Polyline 2 [500,450 500,446]\nPolyline 2 [500,50 500,54]\n",
      d.Lines());
}

TEST(DrawCustomTicks, MinorsFirstWithoutLabels) {
  SubplotRecord s = Plot();
  Ticks t;
  t.majors = {5};
  t.minors = {2.5, 7.5, 12};
  t.labels = "mid";
  TickDrawing d;
  d.Draw(s, t);
  EXPECT_EQ(
      "Polyline 2 [225,450 225,448]\nPolyline 2 [225,50 225,52]\n"
      "Polyline 2 [475,450 475,448]\nPolyline 2 [475,50 475,52]\n"
      "Polyline 2 [350,450 350,446]\nPolyline 2 [350,50 350,54]\n",
      d.Lines());
  EXPECT_EQ("Text 350,451.8 'mid' flags=4\n", d.Texts());
}

TEST(DrawCustomTicks, XLabelsStayClearOfTheTitle) {
  SubplotRecord s = Plot();
  test::SetTitles(&s, "abc", "", "");  // 24 wide: labels left of 552
  Ticks t;
  t.majors = {9, 9.5};
  t.labels = "p\nq";
  TickDrawing d;
  d.Draw(s, t);
  EXPECT_EQ("Text 550,451.8 'p' flags=4\nText 600,451.8 'abc' flags=6\n", d.Texts());
  EXPECT_EQ(4u, CallsOf(d.device, "Polyline").size());
}

// A y title 18 high: labels at least 24 below the top edge, or, on a device
// whose y grows upwards, 24 less the signed half cell... as the rule reads.
TEST(DrawCustomTicks, YLabelsAndTheYAxisUpRule) {
  struct Case {
    const char* what;
    double y0, y1;
    bool yAxisUp;
    const char* texts;
  } cases[] = {
      {"y down", 50, 450, false,
       "Text 97,90 'c' flags=2\nText 97,50 't' flags=6\n"},
      {"y up", 450, 50, true,
       "Text 97,430 'b' flags=2\nText 97,410 'c' flags=2\nText 97,450 't' flags=6\n"},
      // The device's flag decides, not the plot area's orientation.
      {"y up without the flag", 450, 50, false, "Text 97,450 't' flags=6\n"},
  };
  for (const Case& c : cases) {
    SubplotRecord s = Plot(c.y0, c.y1);
    test::SetTitles(&s, "", "t", "");
    Ticks t;
    t.axis = 1;
    t.majors = {9.8, 9.5, 9};
    t.labels = "a\nb\nc";
    TickDrawing d;
    d.device.callbacks().yAxisUp = c.yAxisUp;
    d.Draw(s, t);
    EXPECT_EQ(c.texts, d.Texts()) << c.what;
    EXPECT_EQ(6u, CallsOf(d.device, "Polyline").size()) << c.what;
  }
}

TEST(DrawCustomTicks, AlternateAxisOnTheRightOnly) {
  SubplotRecord s = Plot();
  test::AddAlternateY(&s, 0, 100, false);
  test::SetTitles(&s, "", "main", "other");
  Ticks t;
  t.axis = 1;
  t.majors = {50};
  t.minors = {25};
  t.labels = "half";

  // On the main axis 50 and 25 lie outside its range 0..10: only the title.
  TickDrawing main;
  main.Draw(s, t);
  EXPECT_EQ("", main.Lines());
  EXPECT_EQ("Text 97,50 'main' flags=6\n", main.Texts());

  // The alternate axis (its transform selected) in its own range: right
  // segments, labels left-aligned right of x1, the third title.
  s.altYTransform = 1;
  TickDrawing alt;
  alt.Draw(s, t);
  EXPECT_EQ("Polyline 2 [600,350 598,350]\nPolyline 2 [600,250 596,250]\n", alt.Lines());
  EXPECT_EQ("Text 603,250 'half' flags=1\nText 603,50 'other' flags=5\n", alt.Texts());
  EXPECT_EQ(0, s.dataToAltY);  // left as it was

  // Main-axis positions inside its range, on the left only.
  s.altYTransform = 0;
  t.majors = {5};
  t.minors = {2.5};
  TickDrawing left;
  left.Draw(s, t);
  EXPECT_EQ("Polyline 2 [100,350 102,350]\nPolyline 2 [100,250 104,250]\n", left.Lines());

  // Each axis in decibels marks its own title.
  s.scaleFlags |= ScaleDbY | ScaleDbAltY;
  Ticks none;
  none.axis = 1;
  TickDrawing mainDb;
  mainDb.Draw(s, none);
  EXPECT_EQ("Text 97,50 'main' flags=6\nText 97,62 '[dB]' flags=6\n", mainDb.Texts());
  s.altYTransform = 1;
  TickDrawing altDb;
  altDb.Draw(s, none);
  EXPECT_EQ("Text 603,50 'other' flags=5\nText 603,62 '[dB]' flags=5\n", altDb.Texts());
}

TEST(DrawCustomTicks, DecibelMarkBesideALoneBlankTitle) {
  SubplotRecord s = Plot();
  s.scaleFlags |= ScaleDbY;
  test::SetTitles(&s, "", " ", "");
  Ticks t;
  t.axis = 1;
  TickDrawing d;
  d.Draw(s, t);
  EXPECT_EQ("Text 97,50 ' ' flags=6\nText 97,50 '[dB]' flags=6\n", d.Texts());
}

TEST(DrawCustomTicks, WhatIsLeftOut) {
  Ticks t;
  t.majors = {5};
  t.labels = "five";
  {
    // Without Polyline: nothing at all.
    SubplotRecord s = Plot();
    TickDrawing d;
    d.device.callbacks().polyline = nullptr;
    d.Draw(s, t);
    EXPECT_TRUE(d.device.calls().empty());
  }
  {
    // Without the margin option: ticks, no font, labels or title.
    SubplotRecord s = Plot();
    s.optionWord = 0;
    test::SetTitles(&s, "x", "", "");
    TickDrawing d;
    d.Draw(s, t);
    EXPECT_EQ(2u, d.device.calls().size()) << d.device.log();
    EXPECT_EQ("", d.Texts());
  }
  {
    // Without Text: ticks only.
    SubplotRecord s = Plot();
    TickDrawing d;
    d.device.callbacks().text = nullptr;
    d.Draw(s, t);
    EXPECT_EQ(2u, CallsOf(d.device, "Polyline").size());
    EXPECT_TRUE(CallsOf(d.device, "Font").empty());
  }
  for (int axis : {2, -1, 7}) {
    SubplotRecord s = Plot();
    Ticks u = t;
    u.axis = axis;
    TickDrawing d;
    d.Draw(s, u);
    EXPECT_TRUE(d.device.calls().empty()) << axis;
  }
}

TEST(DrawCustomTicks, TitleSizeWithoutTextExtent) {
  // Guessed from the title band: 30 + 6 = 36 high, so labels from 92 down.
  SubplotRecord s = Plot();
  test::SetTitles(&s, "", "t", "");
  Ticks t;
  t.axis = 1;
  t.majors = {9.5, 9};  // at 70 and 90
  t.labels = "a\nb";
  TickDrawing measured;
  measured.Draw(s, t);
  EXPECT_EQ("Text 97,90 'b' flags=2\nText 97,50 't' flags=6\n", measured.Texts());
  TickDrawing guessed;
  guessed.device.callbacks().textExtent = nullptr;
  guessed.Draw(s, t);
  EXPECT_EQ("Text 97,50 't' flags=6\n", guessed.Texts());
}

// --- Tick formats -------------------------------------------------------------------

// {64, -1, -1, L, axis, length, text packed 8 bytes a slot}.
std::vector<double> TickFormatObject(double axis, const std::string& text, double length = -1) {
  const size_t slots = (text.size() + 7) / 8;
  std::vector<double> object(6 + slots, 0.0);
  object[0] = kTickFormatType;
  object[1] = object[2] = -1;
  object[3] = double(2 + slots);
  object[4] = axis;
  object[5] = length < 0 ? double(text.size()) : length;
  std::memcpy(object.data() + 6, text.data(), text.size());
  return object;
}

TEST(TickFormatObjects, EachAxisTakesItsFormat) {
  TickFormats f;
  ClearTickFormats(&f);
  for (int axis = 0; axis < 3; ++axis) EXPECT_EQ(nullptr, f.text[axis]);

  const std::vector<double> y = TickFormatObject(1, "%.1f V");
  const std::vector<double> x = TickFormatObject(0, "%g s");
  const std::vector<double> later = TickFormatObject(1, "<%d>");
  const std::vector<double> third = TickFormatObject(2.7, "%e");
  ApplyTickFormatObject(y.data(), &f);
  ApplyTickFormatObject(x.data(), &f);
  EXPECT_EQ("%.1f V", std::string(f.text[1], size_t(f.length[1])));
  EXPECT_EQ("%g s", std::string(f.text[0], size_t(f.length[0])));
  // A later object of the same axis replaces the earlier one; the text is
  // read in place.
  ApplyTickFormatObject(later.data(), &f);
  EXPECT_EQ("<%d>", std::string(f.text[1], size_t(f.length[1])));
  EXPECT_EQ(reinterpret_cast<const char*>(later.data() + 6), f.text[1]);
  // Slots are truncated to integers.
  ApplyTickFormatObject(third.data(), &f);
  EXPECT_EQ("%e", std::string(f.text[2], size_t(f.length[2])));
}

TEST(TickFormatObjects, OthersAreIgnored) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  struct Case {
    const char* what;
    std::vector<double> object;
  } cases[] = {
      {"axis 3", TickFormatObject(3, "%f")},
      {"axis -1", TickFormatObject(-1, "%f")},
      {"axis NaN", TickFormatObject(nan, "%f")},
      {"axis huge", TickFormatObject(1e300, "%f")},
      {"text past the object", TickFormatObject(0, "%f", 9)},
      {"negative length", TickFormatObject(0, "%f", -5)},
  };
  for (Case& c : cases) {
    if (std::string(c.what) == "negative length") c.object[5] = -5;
    TickFormats f;
    ClearTickFormats(&f);
    ApplyTickFormatObject(c.object.data(), &f);
    for (int axis = 0; axis < 3; ++axis) EXPECT_EQ(nullptr, f.text[axis]) << c.what;
  }
}

}  // namespace
}  // namespace oxe
