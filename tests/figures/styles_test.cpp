// Style strings, colour texts, default records and object style slots.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "engine/status.h"
#include "figures/styles.h"

namespace oxe {
namespace {

// Returns a copy, so each test can change its starting record without affecting another.
StyleRecord Init() {
  StyleRecord r;
  InitStyleRecord(&r);
  return r;
}

// Folds both results into one number so that a table row needs one column: a count is zero or
// more, and a failure is the negated status, such as -108 for kUnknownOption.
int Count(const std::string& text) {
  int n = -1;
  const int status = CountStyles(text.data(), int(text.size()), &n);
  return status == kOk ? n : -status;
}

// A style holds at most one colour and one kind, in either order, so a second of either starts a
// new style without a comma: "rb" is 2 and "ro-" is 2. A trailing or doubled comma adds nothing,
// but a leading one is an error. The hex form needs closed brackets around 3, 4, 6 or 8 digits.
// Unknown letters are still counted, so "z" is 1.
TEST(StyleStrings, CountsStylesAndRejectsMalformedText) {
  struct Case {
    const char* text;
    int expected;  // count, or minus the status
  } cases[] = {
      {"", 0},         {"r", 1},         {"rb", 2},         {"r-,b", 2},      {"r-b:", 2},
      {",r", -108},    {"r,,b", 2},      {"r,", 1},         {"-o", 2},        {"-r,g", 2},
      {"z", 1},        {"h(12345)", -108}, {"h(12", -108},  {"h12", -108},    {"h(1g3)", -108},
      {"h(0f0)", 1},   {"H(ff0000)o", 1}, {"h(00ff0080)-", 1}, {"ro-", 2},    {"r-b", 2},
      {"h", -108},     {"h(0ff0Af008)", -108}, {"h(0123456789abcdef0)", -108}, {"h()", -108},     {"r--", 2},       {"-,", 1},         {" ", 1},
  };
  for (const Case& c : cases) EXPECT_EQ(Count(c.text), c.expected) << c.text;
}

// Status and record together, so that a table row can check both after one call.
struct Applied {
  int status;
  StyleRecord r;
};

// The output is preloaded with the start, so it holds defined values even when the call fails and
// writes nothing.
Applied Select(const std::string& text, int i, const StyleRecord& start) {
  Applied a{0, start};
  a.status = GetStyleFromString(text.data(), int(text.size()), i, &start, &a.r);
  return a;
}

TEST(StyleStrings, SelectedStyleSetsColoursKindAndFlags) {
  // The three special starts show that a colour alone acts on what is already there: a marker's
  // edge, a fill, or the plain line 'n'.
  StyleRecord withMarker = Init();
  withMarker.marker = 'x';
  StyleRecord filled = Init();
  filled.flags |= StyleFill;
  StyleRecord grid = Init();
  grid.lineStyle = 'n';
  // Where a colour lands depends on the kind. For a marker it goes to the edge and the line colour
  // stays as it was, for a fill it goes to both line and fill, and for stems and arrows to line
  // and edge. Short hex forms double their digits: h(1234) is 11, 22, 33, 44 and packs to
  // 0x44332211.
  struct Case {
    const char* text;
    int index;
    StyleRecord start;
    int status;
    uint8_t lineStyle, marker, flags;
    // Expected colours, red in the lowest byte. In rows with status 108 they are placeholders, as
    // the loop moves on after checking the status.
    uint32_t color, fill, edge;
  } cases[] = {
      // A colour alone: the line colour, no longer the default colour.
      {"r", 0, Init(), 0, '_', 0, 0, 0xFF0000FF, 0xFF000000, 0xFF000000},
      // A colour alone also colours an existing marker's edge and a fill.
      {"g", 0, withMarker, 0, '_', 'x', 0, 0xFF008000, 0xFF000000, 0xFF008000},
      {"b", 0, filled, 0, '_', 0, StyleFill, 0xFFFF0000, 0xFFFF0000, 0xFF000000},
      // A marker alone keeps the starting colour flags and drops the line.
      {"o", 0, Init(), 0, 0, 'o', StyleDefaultColor, 0xFF000000, 0xFF000000, 0xFF000000},
      {"R-", 0, Init(), 0, '-', 0, StyleBold, 0xFF0000FF, 0xFF000000, 0xFF000000},
      {"Rn", 0, Init(), 0, '_', 0, StyleBold, 0xFF0000FF, 0xFF000000, 0xFF000000},
      {"rn", 0, Init(), 0, 'n', 0, 0, 0xFF0000FF, 0xFF000000, 0xFF000000},
      // A bold colour alone turns the starting plain line into a solid one.
      {"K", 0, grid, 0, '_', 0, StyleBold, 0xFF000000, 0xFF000000,
       0xFF000000},
      {"r-,b:", 0, Init(), 0, '-', 0, 0, 0xFF0000FF, 0xFF000000, 0xFF000000},
      {"r-,b:", 1, Init(), 0, ':', 0, 0, 0xFFFF0000, 0xFF000000, 0xFF000000},
      // Index 5 of two styles is style 1.
      {"r-,b:", 5, Init(), 0, ':', 0, 0, 0xFFFF0000, 0xFF000000, 0xFF000000},
      {"h(0f0)", 0, Init(), 0, '_', 0, 0, 0xFF00FF00, 0xFF000000, 0xFF000000},
      {"h(00ff0080)", 0, Init(), 0, '_', 0, 0, 0x8000FF00, 0xFF000000, 0xFF000000},
      {"h(1234)", 0, Init(), 0, '_', 0, 0, 0x44332211, 0xFF000000, 0xFF000000},
      {"H(ff0000)o", 0, Init(), 0, 0, 'o', StyleBold, 0xFF000000, 0xFF000000, 0xFF0000FF},
      // '<' is the diamond; '>' is no style letter.
      {"<", 0, Init(), 0, 0, 'd', StyleDefaultColor, 0xFF000000, 0xFF000000, 0xFF000000},
      {"r<", 0, Init(), 0, 0, 'd', 0, 0xFF000000, 0xFF000000, 0xFF0000FF},
      {">", 0, Init(), 108, 0, 0, 0, 0, 0, 0},
      {"z", 0, Init(), 108, 0, 0, 0, 0, 0, 0},
      // Unknown letters in other styles matter only when selected.
      {"r,z", 0, Init(), 0, '_', 0, 0, 0xFF0000FF, 0xFF000000, 0xFF000000},
      {"r,z", 1, Init(), 108, 0, 0, 0, 0, 0, 0},
      // 'a' replaces the flags: no default colour although none was given.
      {"a", 0, Init(), 0, '_', 0, StyleArrowEnd, 0xFF000000, 0xFF000000, 0xFF000000},
      // An arrow's head takes the line's colour.
      {"RA", 0, Init(), 0, '_', 0, StyleArrowStart | StyleArrowEnd | StyleBold, 0xFF0000FF,
       0xFF000000, 0xFF0000FF},
      {"f", 0, Init(), 0, 0, 0, StyleFill | StyleDefaultColor, 0xFF000000, 0xFF000000,
       0xFF000000},
      {"bf", 0, Init(), 0, 0, 0, StyleFill, 0xFFFF0000, 0xFFFF0000, 0xFF000000},
      {"Bf", 0, Init(), 0, 0, 0, StyleFill, 0xFFFF0000, 0xFFFF0000, 0xFF000000},
      {"ms", 0, Init(), 0, '_', 0, StyleStairs, 0xFFFF00FF, 0xFF000000, 0xFF000000},
      {"ct", 0, Init(), 0, '_', 'o', StyleStems, 0xFFFFFF00, 0xFF000000, 0xFFFFFF00},
      {"y ", 0, Init(), 0, 0, 0, 0, 0xFF000000, 0xFF000000, 0xFF000000},
      {"", 0, Init(), 0, '_', 0, StyleDefaultColor, 0xFF000000, 0xFF000000, 0xFF000000},
      {",r", 0, Init(), 108, 0, 0, 0, 0, 0, 0},
      // A malformed colour after the selected style still fails: counting
      // comes first.
      {"r,h(12", 0, Init(), 108, 0, 0, 0, 0, 0, 0},
  };
  for (const Case& c : cases) {
    const Applied a = Select(c.text, c.index, c.start);
    SCOPED_TRACE(std::string("'") + c.text + "' #" + std::to_string(c.index));
    ASSERT_EQ(a.status, c.status);
    if (c.status) continue;
    EXPECT_EQ(a.r.lineStyle, c.lineStyle);
    EXPECT_EQ(a.r.marker, c.marker);
    EXPECT_EQ(a.r.flags, c.flags);
    EXPECT_EQ(a.r.color, c.color);
    EXPECT_EQ(a.r.fillColor, c.fill);
    EXPECT_EQ(a.r.markerEdgeColor, c.edge);
    // The face is the one colour without a column of its own: an arrow gives it the line colour,
    // and the other kinds must leave the start's value.
    const bool arrow = (c.flags & (StyleArrowStart | StyleArrowEnd)) != 0;
    EXPECT_EQ(a.r.markerFaceColor, arrow ? c.color : c.start.markerFaceColor)
        << "strings set no face but an arrow head's";
  }
}

TEST(StyleStrings, AllStylesAtOnceMatchOneByOne) {
  const std::string text = "r-,bo,Kx:,h(12345678)f,t,A<";
  int n = 0;
  ASSERT_EQ(CountStyles(text.data(), int(text.size()), &n), 0);
  // GetAllStylesFromString takes no capacity, so the caller has to size the array with CountStyles
  // on the same text.
  std::vector<StyleRecord> all(static_cast<size_t>(n));
  StyleRecord start = Init();
  // Not the default white, so a record built from fresh defaults instead of from start would be
  // noticed.
  start.markerFaceColor = 0xFF00FF00;
  ASSERT_EQ(GetAllStylesFromString(text.data(), int(text.size()), &start, all.data()), 0);
  for (int i = 0; i < n; ++i) {
    StyleRecord one;
    ASSERT_EQ(GetStyleFromString(text.data(), int(text.size()), i, &start, &one), 0);
    // Compares whole records, reserved bytes included. The record one is not initialised, so this
    // also requires the call to write all of its bytes.
    EXPECT_EQ(std::memcmp(&one, &all[size_t(i)], sizeof one), 0) << i;
  }
  // The first style is valid and the output is null, so the unknown '>' must be found before any
  // record is written. The null start is accepted as well.
  EXPECT_EQ(GetAllStylesFromString("r,>", 3, nullptr, nullptr), 108);
  // A long text is read in one pass, not once per style.
  std::string longText;
  // The text ends in a comma, which adds no style, so 100000 repeats give exactly 100000 records.
  for (int i = 0; i < 100000; ++i) longText += "r-,";
  std::vector<StyleRecord> many(100000);
  EXPECT_EQ(GetAllStylesFromString(longText.data(), int(longText.size()), nullptr, many.data()),
            0);
  EXPECT_EQ(many.back().lineStyle, '-');
}

TEST(StyleStrings, FailedSelectionLeavesTheOutputAlone) {
  StyleRecord out;
  // A pattern that no valid record would have, so that even a partial write is seen by the
  // comparison below.
  std::memset(&out, 0x5A, sizeof out);
  const StyleRecord before = out;
  EXPECT_EQ(GetStyleFromString("z", 1, 0, nullptr, &out), kUnknownOption);
  EXPECT_EQ(std::memcmp(&out, &before, sizeof out), 0);
}

// After '#' come 3, 4, 6 or 8 digits; the short forms double each digit, and without alpha the
// colour is opaque. Names ignore case but must match whole: "re" and "reddish" both fail. Red is
// the first pair of the text and the lowest byte of the result, so "#102030" becomes 0xFF302010.
TEST(ColorTexts, HexFormsAndNames) {
  struct Case {
    const char* text;
    bool ok;
    uint32_t color;
  } cases[] = {
      {"#ABC", true, 0xFFCCBBAA},     {"#abc", true, 0xFFCCBBAA},  {"#12345678", true, 0x78563412},
      {"#ff000080", true, 0x800000FF}, {"#1234", true, 0x44332211}, {"#102030", true, 0xFF302010},
      {"#12G", false, 0},             {"#12", false, 0},           {"#12345", false, 0},
      {"Navy", true, 0xFF800000},     {"NAVY", true, 0xFF800000},  {"darkgreen", true, 0xFF004000},
      {"orange", true, 0xFF00A5FF},   {"grey", true, 0xFF808080},  {"reddish", false, 0},
      {"", false, 0},                 {"re", false, 0},            {"#", false, 0},
  };
  for (const Case& c : cases) {
    uint32_t color = 0;
    // The length -1 means that the text runs up to its terminator.
    EXPECT_EQ(ParseColorText(c.text, -1, &color), c.ok) << c.text;
    if (c.ok) {
      EXPECT_EQ(color, c.color) << c.text;
    }
  }
}

// Several names can share one value, as "gray" and "grey" do with 0xFF808080, so the way back from
// value to name needs a fixed choice. The last row has no name and gives null.
TEST(ColorTexts, NamesOfColoursPreferTheFirstEntry) {
  struct Case {
    uint32_t color;
    const char* name;
  } cases[] = {{0xFFFFFF00, "cyan"},  {0xFFFF00FF, "magenta"}, {0xFF808080, "gray"},
               {0xFFA9A9A9, "darkgray"}, {0xFF000000, "black"}, {0xFF123456, nullptr}};
  for (const Case& c : cases) {
    const char* name = ColorName(c.color);
    if (c.name) EXPECT_STREQ(name, c.name); else EXPECT_EQ(name, nullptr);
  }
}

TEST(StyleRecords, DefaultsAndTheFigureStyleTable) {
  const StyleRecord r = Init();
  EXPECT_EQ(r.lineStyle, '_');
  EXPECT_EQ(r.flags, StyleDefaultColor);
  EXPECT_EQ(r.markerFaceColor, kColorWhite);
  FontRecord f;
  InitFontRecord(&f);
  EXPECT_EQ(f.name[0], 0);
  EXPECT_EQ(f.flags, FontNoColor);

  FigureStyleTable t;
  // Filled with a non-zero pattern first, so any byte that the copy leaves out shows up in the
  // checks below.
  std::memset(&t, 0xAA, sizeof t);
  CopyDefaultFigureStyles(&t);
  // Read as raw bytes because the layout itself is being tested. A style record takes 28 bytes, so
  // style 8 starts at 224, and the ten styles end at 280, where the fonts begin.
  const auto* bytes = reinterpret_cast<const uint8_t*>(&t);
  // The legend style at byte 224: line '_', flags 5, reserved 3, fill white.
  EXPECT_EQ(bytes[224 + 8], '_');
  EXPECT_EQ(bytes[224 + 10], 0x05);
  EXPECT_EQ(bytes[224 + 11], 3);
  EXPECT_EQ(t.styles[8].fillColor, 0xFFFFFFFF);
  EXPECT_EQ(t.styles[7].color, 0xFF0000FF);  // hilight is red
  EXPECT_EQ(t.styles[4].lineStyle, 'n');
  EXPECT_EQ(t.styles[9].lineStyle, 0);
  // Title font bold with no colour, the others only without colour; no
  // stray bytes anywhere in the fonts.
  EXPECT_EQ(bytes[280 + 44], 0x41);
  for (int i = 1; i < 5; ++i) EXPECT_EQ(t.fonts[i].flags, 0x40);
  for (int i = 0; i < 5; ++i) {
    EXPECT_EQ(t.fonts[i].size, 0.0);
    EXPECT_EQ(t.fonts[i].reserved[0] | t.fonts[i].reserved[1] | t.fonts[i].reserved[2], 0);
  }
  // Index 9 is the last style, and the first index past it gives null instead of reading beyond
  // the names.
  EXPECT_STREQ(FigureStyleName(9), "scaleoverview");
  EXPECT_STREQ(FigureFontName(3), "figfont");
  EXPECT_EQ(FigureStyleName(10), nullptr);
}

TEST(ObjectStyleSlots, RoundTripsAndDefaultColours) {
  // Nearly all fields get a value of their own, so two slots exchanged in writing or reading would
  // be noticed.
  StyleRecord s = Init();
  s.lineWidth = 2500000;
  s.markerSize = 4000000;
  s.lineStyle = ':';
  s.marker = '^';
  s.flags = StyleBold | StyleFill;
  s.color = 0x11223344;
  s.fillColor = 0x55667788;
  s.markerEdgeColor = 0x99AABBCC;
  s.markerFaceColor = 0xDDEEFF00;
  // Stands for the style that fills the gaps: it supplies the colours when the object has the
  // default colour, and the marker when the short form doesn't store one.
  StyleRecord other = Init();
  other.color = 0xFF0000FF;
  other.fillColor = 0xFF00FF00;

  struct Case {
    bool shortForm;
    uint8_t flags;
  } cases[] = {{false, StyleBold | StyleFill}, {true, StyleBold | StyleFill},
               {false, StyleDefaultColor}, {true, StyleDefaultColor}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.shortForm) + " " + std::to_string(c.flags));
    double list[20];
    // A value that no style slot would receive, so slots that must stay untouched can be
    // recognised.
    for (double& v : list) v = -7.25;
    StyleRecord in = s;
    in.flags = c.flags;
    // The object starts at index 3 of the list. Relative to that start the long form uses slots 4
    // to 11, with the width in slot 4 and the marker size in slot 8, which the short form leaves
    // alone.
    WriteObjectStyle(list, 3, &in, c.shortForm);
    EXPECT_EQ(list[3 + 3], -7.25) << "header slots untouched";
    EXPECT_EQ(list[3 + 4], 2500000.0);
    EXPECT_EQ(list[3 + 8], c.shortForm ? -7.25 : 4000000.0);
    EXPECT_EQ(list[3 + 12], -7.25) << "nothing written past the last style slot";
    StyleRecord out;
    ReadObjectStyle(list, 3, c.shortForm, &other, &out);
    // With StyleDefaultColor set, the stored colours are ignored on reading and the line and fill
    // colours come from other.
    const bool own = !(c.flags & StyleDefaultColor);
    EXPECT_EQ(out.lineWidth, in.lineWidth);
    EXPECT_EQ(out.lineStyle, in.lineStyle);
    EXPECT_EQ(out.flags, in.flags);
    EXPECT_EQ(out.color, own ? in.color : other.color);
    EXPECT_EQ(out.fillColor, own ? in.fillColor : other.fillColor);
    if (c.shortForm) {
      EXPECT_EQ(out.marker, other.marker);
      EXPECT_EQ(out.markerSize, other.markerSize);
    } else {
      EXPECT_EQ(out.marker, '^');
      EXPECT_EQ(out.markerSize, 4000000);
      // Under the default colour the edge reads as black and the face as white, not as the values
      // held in the record that was written.
      EXPECT_EQ(out.markerEdgeColor, own ? in.markerEdgeColor : 0xFF000000);
      EXPECT_EQ(out.markerFaceColor, own ? in.markerFaceColor : 0xFFFFFFFF);
    }
  }
}

// The slots are doubles and the fields 32-bit integers, and converting a double out of range is
// undefined in C++. Values have to be limited before the cast: 1e300 becomes INT32_MAX and NaN
// becomes 0.
TEST(ObjectStyleSlots, DamagedWidthsSaturate) {
  double list[12] = {};
  list[4] = 1e300;
  list[8] = std::nan("");
  StyleRecord out;
  ReadObjectStyle(list, 0, false, nullptr, &out);
  EXPECT_EQ(out.lineWidth, INT32_MAX);
  EXPECT_EQ(out.markerSize, 0);
}

}  // namespace
}  // namespace oxe
