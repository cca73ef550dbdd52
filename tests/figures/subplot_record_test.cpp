// The subplot record: its fresh values, raw bytes, labels, option and scale
// words, metrics and axis states, on a plain record.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "figures/drawing_callbacks.h"
#include "figures/styles.h"
#include "figures/subplot_record.h"
#include "figures/subplot_scale.h"
#include "support/recording_device.h"

namespace oxe {
namespace {

using test::RecordingDevice;

SubplotRecord Fresh() {
  SubplotRecord s;
  std::memset(&s, 0, sizeof s);
  InitSubplot(&s);
  return s;
}

TEST(SubplotRecordLayout, FreshValues) {
  const SubplotRecord s = Fresh();
  EXPECT_EQ(s.scaleValid, 0);
  for (int i = 0; i < 4; ++i) {
    EXPECT_EQ(s.axisState[i], 0) << i;
    // A minimum above the maximum marks a range without data, which ComputeScaleFactors reports as
    // nothing to show.
    EXPECT_EQ(s.currentMin[i], 1e30) << i;
    EXPECT_EQ(s.currentMax[i], -1e30) << i;
    EXPECT_EQ(s.commandedMin[i], 1e30) << i;
    EXPECT_EQ(s.commandedMax[i], -1e30) << i;
  }
  EXPECT_EQ(s.optionWord, 0x1382D6Bu);
  EXPECT_EQ(s.charWidth, 12.0);
  EXPECT_EQ(s.labelLineHeight, 20.0);
  EXPECT_EQ(s.titleLineHeight, 20.0);
  EXPECT_EQ(s.metricsStale, 1);
  EXPECT_EQ(s.cameraPosition[0], -3);
  EXPECT_EQ(s.cameraPosition[1], -2);
  EXPECT_EQ(s.cameraPosition[2], 1);
  EXPECT_EQ(s.upVector[2], 1);
  EXPECT_EQ(s.cameraFlags, 15u);
  EXPECT_EQ(s.orthographic, 1);
  EXPECT_EQ(s.title[0], 0);
  const char *x, *y, *z;
  // Started at -1 so that the zeros below must have been written by the call.
  int nx = -1, ny = -1, nz = -1;
  GetSubplotLabels(&s, &x, &nx, &y, &ny, &z, &nz);
  EXPECT_EQ(nx, 0);
  EXPECT_EQ(ny, 0);
  EXPECT_EQ(nz, 0);
  EXPECT_EQ(s.plotArea[1], 1000);
  EXPECT_EQ(s.subplotRect[3], 1000);
  EXPECT_EQ(s.minTickSpacing, 10.0);
  EXPECT_EQ(s.majorTickLength, 4.0);
  EXPECT_EQ(s.minorTickLength, 2.0);
  EXPECT_EQ(s.legendX, -1e9);
  EXPECT_EQ(s.tickValueFactors[1], 1.0);
  EXPECT_EQ(s.inverseDataAspect[0], 1.0);
  EXPECT_EQ(s.viewMatrix[15], 1.0);
}

// The gaps and unused doubles are cleared; the fields that whoever creates a
// subplot sets (synchronisation, plot and handler references) are left.
TEST(SubplotRecordLayout, FreeBytesClearedOwnerFieldsKept) {
  SubplotRecord s;
  // A nonzero fill makes a byte that InitSubplot cleared distinguishable from one that it never
  // wrote.
  std::memset(&s, 0xAB, sizeof s);
  InitSubplot(&s);
  const auto* bytes = reinterpret_cast<const uint8_t*>(&s);
  const struct {
    size_t offset, size;
  } free[] = {{1, 3},   {21, 3},  {88, 24},  {307, 5},  {389, 3}, {396, 4},
              {473, 7}, {489, 7}, {737, 7}, {1017, 3}, {1057, 7}};
  // The table holds byte offsets into the record, so {1, 3} means bytes 1 to 3. Moving or resizing
  // a field means working these ranges out again.
  for (const auto& range : free) {
    for (size_t i = 0; i < range.size; ++i) {
      EXPECT_EQ(bytes[range.offset + i], 0) << "byte " << range.offset + i;
    }
  }
  // The last 56 bytes must keep the fill: initialising a record does not wipe what its creator
  // stored there.
  for (size_t i = 1064; i < 1120; ++i) EXPECT_EQ(bytes[i], 0xAB) << "byte " << i;

  // Two records initialised from different garbage agree but for those fields.
  SubplotRecord t;
  std::memset(&t, 0x5C, sizeof t);
  InitSubplot(&t);
  // The three comparisons cover bytes 0 to 271, 304 to 367 and 384 to 1063. The stretches between
  // them, 272 to 303 and 368 to 383, keep their different fills and would make a comparison of the
  // whole record fail.
  EXPECT_EQ(std::memcmp(&s, &t, 272), 0);
  EXPECT_EQ(std::memcmp(reinterpret_cast<const uint8_t*>(&s) + 304,
                        reinterpret_cast<const uint8_t*>(&t) + 304, 368 - 304),
            0);
  EXPECT_EQ(std::memcmp(reinterpret_cast<const uint8_t*>(&s) + 384,
                        reinterpret_cast<const uint8_t*>(&t) + 384, 1064 - 384),
            0);
}

TEST(SubplotRecordLayout, ResetKeepsGeometryAndOptionsOnRequest) {
  SubplotRecord s = Fresh();
  SetSubplotViewport(&s, 10, 510, 20, 420);
  s.charWidth = 7;
  s.metricsStale = 0;
  // Each value set here differs from its fresh one, so that keeping it and restoring it give
  // different results.
  s.optionWord = 0x1000000;
  s.legendX = 33;
  s.axisState[0] = 3;
  SetSubplotTitle(&s, "a long title", -1);
  // With false, axis states and title are cleared while options, legend position, metrics and
  // rectangle stay. With true the options and legend position return to their fresh values as
  // well, but the rectangle is still kept.
  ResetSubplotScale(&s, false);
  EXPECT_EQ(s.subplotRect[0], 10);
  EXPECT_EQ(s.charWidth, 7);
  EXPECT_EQ(s.metricsStale, 0);
  EXPECT_EQ(s.optionWord, 0x1000000u);
  EXPECT_EQ(s.legendX, 33);
  EXPECT_EQ(s.axisState[0], 0);
  // Compares the whole buffer, so no part of the old title may remain behind the first NUL.
  EXPECT_EQ(std::string(s.title, sizeof s.title), std::string(sizeof s.title, '\0'));
  ResetSubplotScale(&s, true);
  EXPECT_EQ(s.optionWord, 0x1382D6Bu);
  EXPECT_EQ(s.legendX, -1e9);
  EXPECT_EQ(s.subplotRect[0], 10);
}

// The three labels share one buffer of 128 bytes, each with its own NUL, which leaves 125
// characters. They are served in the order x, y, z: with 100, 40 and 10 characters x takes 100, y
// the remaining 25 and z none.
TEST(SubplotRecordText, Labels) {
  const std::string x200(200, 'x'), x100(100, 'x'), y40(40, 'y'), z10(10, 'z');
  struct Case {
    std::string x, y, z;
    int nx, ny, nz;
  } cases[] = {
      {x200, "y", "z", 125, 0, 0},
      {x100, y40, z10, 100, 25, 0},
      {"ab", "", "xyz", 2, 0, 3},
      {"", std::string(130, 'y'), "zz", 0, 125, 0},
      {"", "", std::string(130, 'z'), 0, 0, 125},
  };
  for (const Case& c : cases) {
    SubplotRecord s = Fresh();
    SetSubplotLabels(&s, c.x.data(), int(c.x.size()), c.y.data(), int(c.y.size()), c.z.data(),
                     int(c.z.size()));
    const char *x, *y, *z;
    int nx, ny, nz;
    GetSubplotLabels(&s, &x, &nx, &y, &ny, &z, &nz);
    EXPECT_EQ(nx, c.nx) << c.x.size();
    EXPECT_EQ(ny, c.ny) << c.x.size();
    EXPECT_EQ(nz, c.nz) << c.x.size();
    EXPECT_EQ(std::string(x, size_t(nx)), c.x.substr(0, size_t(c.nx)));
    EXPECT_EQ(std::string(y, size_t(ny)), c.y.substr(0, size_t(c.ny)));
    EXPECT_EQ(std::string(z, size_t(nz)), c.z.substr(0, size_t(c.nz)));
    // The last byte stays NUL even when the text uses up all the room, as with 125 characters and
    // three terminators.
    EXPECT_EQ(s.labels[127], 0);
  }
  // Lengths below 0 read up to the NUL.
  SubplotRecord s = Fresh();
  SetSubplotLabels(&s, "time", -1, "value", -1, nullptr, 0);
  int nx, ny, nz;
  // Text outputs may be null when only the lengths are wanted.
  GetSubplotLabels(&s, nullptr, &nx, nullptr, &ny, nullptr, &nz);
  EXPECT_EQ(nx, 4);
  EXPECT_EQ(ny, 5);
  EXPECT_EQ(nz, 0);
}

// A label buffer restored from an image without terminators is read within
// its 128 bytes.
TEST(SubplotRecordText, UnterminatedLabelBuffer) {
  SubplotRecord s = Fresh();
  std::memset(s.labels, 'a', sizeof s.labels);
  const char *x, *y, *z;
  int nx, ny, nz;
  GetSubplotLabels(&s, &x, &nx, &y, &ny, &z, &nz);
  // With no NUL to be found, x takes the whole buffer, and y and z are placed on its last byte
  // with length 0, so their pointers never leave the array.
  EXPECT_EQ(nx, 128);
  EXPECT_EQ(ny, 0);
  EXPECT_EQ(nz, 0);
  EXPECT_EQ(y, s.labels + 127);
  EXPECT_EQ(z, s.labels + 127);
  s.labels[126] = 0;
  GetSubplotLabels(&s, &x, &nx, &y, &ny, &z, &nz);
  EXPECT_EQ(nx, 126);
  // With the NUL at index 126, x ends there and y starts at 127, where the one remaining 'a' gives
  // it length 1.
  EXPECT_EQ(ny, 1);
  EXPECT_EQ(nz, 0);
}

TEST(SubplotRecordText, TitleFillsWithoutTerminator) {
  SubplotRecord s = Fresh();
  const std::string long_title(140, 't');
  SetSubplotTitle(&s, long_title.data(), int(long_title.size()));
  // A title of 128 characters or more fills the field and leaves no NUL, so code reading it must
  // stop at the size of the field.
  EXPECT_EQ(std::string(s.title, sizeof s.title), std::string(128, 't'));
  SetSubplotTitle(&s, "Step", -1);
  EXPECT_EQ(std::string(s.title, 5), std::string("Step\0", 5));
  // The long title had put a 't' here, so a shorter one must also clear the rest of the field.
  EXPECT_EQ(s.title[127], 0);
}

TEST(SubplotRecordOptions, OptionWordAsRead) {
  struct Case {
    bool scaleValid;
    const char* title;
    uint32_t expected;
  } cases[] = {
      {false, "", 0x1202D6B},
      {true, "", 0x1282D6B},
      {true, "T", 0x1382D6B},
      {false, "T", 0x1302D6B},
  };
  for (const Case& c : cases) {
    SubplotRecord s = Fresh();
    s.scaleValid = c.scaleValid;
    SetSubplotTitle(&s, c.title, -1);
    // The stored word has both bits set, and reading masks them: 0x80000 is dropped without a
    // valid scale and 0x100000 without a title. With neither, 0x1382D6B reads as 0x1202D6B.
    EXPECT_EQ(GetSubplotOptionFlags(&s), c.expected) << c.scaleValid << c.title;
    // The masking applies to the returned value only, so the bits show again once a scale or title
    // exists.
    EXPECT_EQ(s.optionWord, 0x1382D6Bu);
  }
}

TEST(SubplotRecordOptions, FrameOrMarginChangeRecomputesPlotArea) {
  SubplotRecord s = Fresh();
  SetSubplotMargins(&s, 5, 0.5, 2, 2);  // 12 x 20 cell
  // Left 5 * 12 = 60, right 1000 - 0.5 * 12 = 994, top 2 * 20 = 40 and bottom 1000 - 2 * 20 = 960.
  EXPECT_EQ(s.plotArea[0], 60);
  EXPECT_EQ(s.plotArea[1], 994);
  EXPECT_EQ(s.plotArea[2], 40);
  EXPECT_EQ(s.plotArea[3], 960);
  s.plotArea[0] = 61;  // a marker that only a recomputation removes
  SetSubplotOptionFlags(&s, 0, OptionLegend);
  // The marker survives because the legend option does not affect the plot area. Only the bit
  // 0x200000 leaves the word.
  EXPECT_EQ(s.plotArea[0], 61);
  EXPECT_EQ(s.optionWord, 0x1182D6Bu);
  SetSubplotOptionFlags(&s, 0, OptionFrame);
  EXPECT_EQ(s.plotArea[0], 60);
  SetSubplotOptionFlags(&s, 0, OptionMargin);
  // Without the margin option the plot area is the subplot rectangle itself, whatever margins are
  // stored.
  EXPECT_EQ(s.plotArea[0], 0);
  EXPECT_EQ(s.plotArea[3], 1000);
}

TEST(SubplotRecordOptions, StyleFlagsAndGridDefaults) {
  SubplotRecord s = Fresh();
  EXPECT_EQ(GetSubplotStyleFlags(&s), 0x1000000u);
  s.scaleValid = 1;
  s.applicableOptions = 0xFFFFFFFF;
  EXPECT_EQ(GetSubplotStyleFlags(&s), 0x1E80084u | 0x70000u);
  s.is3D = 1;
  SetSubplotTitle(&s, "T", -1);
  EXPECT_EQ(GetSubplotStyleFlags(&s), 0x1FF1084u);
  s.optionWord &= ~static_cast<uint32_t>(OptionMargin);
  // Clearing the margin option takes 0x100000 out of the result although the title is still set.
  EXPECT_EQ(GetSubplotStyleFlags(&s), 0x1EF1084u);

  SubplotRecord g = Fresh();
  SetPlotGridDefaults(&g, 0x270000, 0x20000);
  EXPECT_EQ(g.applicableOptions, 0x270000u);
  // The fresh option word lacks 0x20000, so this bit comes from the call. optionsFixed then marks
  // the style as chosen.
  EXPECT_EQ(g.optionWord & OptionGridStyle, 0x20000u);
  EXPECT_EQ(g.optionsFixed, 1);
  SetPlotGridDefaults(&g, 0x70000, 0x40000);  // chosen already: kept
  // A second call still replaces the applicable options; only the chosen grid style is protected
  // from the new default.
  EXPECT_EQ(g.applicableOptions, 0x70000u);
  EXPECT_EQ(g.optionWord & OptionGridStyle, 0x20000u);
}

TEST(SubplotRecordOptions, ScaleFlags) {
  SubplotRecord s = Fresh();
  SetSubplotScaleFlags(&s, 0x41, 0x43);
  uint32_t flags = 0;
  GetSubplotScaleFlags(&s, &flags);
  EXPECT_EQ(flags, 0x41u);
  GetSubplotScaleFlags(&s, nullptr);

  // Before the first scale command the flags are taken as given and the
  // transform is computed at once.
  SubplotRecord c = Fresh();
  SetScaleCommandFlags(&c, 0x13, 0x42);
  EXPECT_EQ(c.scaleFlags, 0x42u);
  EXPECT_EQ(c.changeableScaleFlags, 0x13u);
  EXPECT_EQ(c.scaleInitialised, 1);
  EXPECT_EQ(c.scaleValid, 0);  // no limits yet: nothing to show
  // Afterwards the user's logarithmic x survives a command with flags 0.
  c.scaleFlags |= ScaleLogX;
  SetScaleCommandFlags(&c, 0x3, 0);
  // The flags were 0x42 with the logarithmic x bit added, 0x43. Bits inside the changeable mask
  // 0x3 are kept and the others come from the command, so 0x40 is lost.
  EXPECT_EQ(c.scaleFlags, 0x3u);
  EXPECT_EQ(GetScaleOptionMask(&c), 0x3u);
  SetScaleOptionMask(&c, 0x10);
  EXPECT_EQ(c.changeableScaleFlags, 0x10u);
}

TEST(SubplotRecordOptions, DataAspectTickFactorsDefaultLimits) {
  SubplotRecord s = Fresh();
  const double aspect[3] = {2, 3, 4};
  SetSubplotDataAspect(&s, aspect);
  double out[3];
  EXPECT_TRUE(GetSubplotDataAspect(&s, out));
  EXPECT_EQ(out[1], 3);
  // The inverse is stored beside the aspect, 1 / 4 = 0.25, and must change with it. A null aspect
  // sets the inverse back to 1 and makes the getter return false.
  EXPECT_EQ(s.inverseDataAspect[2], 0.25);
  SetSubplotDataAspect(&s, nullptr);
  EXPECT_FALSE(GetSubplotDataAspect(&s, out));
  EXPECT_EQ(s.inverseDataAspect[2], 1);

  SetSubplotScaleFactors(&s, 2, 3, 4);
  double fx, fz;
  GetSubplotScaleFactors(&s, &fx, nullptr, &fz);
  EXPECT_EQ(fx, 2);
  EXPECT_EQ(fz, 4);
  SetSubplotTickLengths(&s, 6, 3);
  EXPECT_EQ(s.majorTickLength, 6);
  EXPECT_EQ(s.minorTickLength, 3);

  SetDefaultLimits(&s, 0, 10, -1, 1);
  EXPECT_EQ(s.commandedMax[AxisX], 10);
  EXPECT_EQ(s.commandedMin[AxisY], -1);
  // The span limits follow from the default range by a factor of 20 either way: 10 / 20 = 0.5 for
  // the smallest x span and 2 * 20 = 40 for the largest y span.
  EXPECT_EQ(s.smallestSpan[0], 0.5);
  EXPECT_EQ(s.largestSpan[1], 40);
  s.dataToAltY = 1;
  SetDefaultLimits(&s, 0, 10, 5, 7);
  EXPECT_EQ(s.commandedMin[AxisAltY], 5);
  // While data go to the alternate y the pair lands there, and the main y keeps its earlier
  // default of -1.
  EXPECT_EQ(s.commandedMin[AxisY], -1);
}

TEST(SubplotRecordMetrics, MeasuredThroughTheDevice) {
  RecordingDevice device;
  FontRecord label, title;
  InitFontRecord(&label);
  InitFontRecord(&title);
  std::strcpy(title.name, "Serif");
  title.size = 14;
  title.flags = FontBold;
  title.color = 0xFF0000FF;
  SubplotRecord s = Fresh();
  EXPECT_FALSE(SubplotMetricsValid(&s));
  UpdateSubplotMetrics(&s, &label, &title, &device.callbacks(), device.user());
  EXPECT_TRUE(SubplotMetricsValid(&s));
  // Two fonts, each selected and then measured. The first two entries show that the title font
  // comes first.
  EXPECT_EQ(device.calls().size(), 4u);
  EXPECT_EQ(device.calls()[0], "Font 'Serif' 14 1 color=FF0000FF");
  EXPECT_EQ(device.calls()[1], "TextExtent 1");
  EXPECT_EQ(s.charWidth, RecordingDevice::kCharWidth);
  EXPECT_EQ(s.labelLineHeight, RecordingDevice::kTextHeight);
  EXPECT_EQ(s.margins[0], 5.0);
  EXPECT_EQ(s.margins[3], 2.0);
  EXPECT_EQ(s.plotArea[0], 30);   // 5 character widths of 6
  EXPECT_EQ(s.plotArea[3], 976);  // 2 label lines of 12

  // No font slot: the current font is measured once.
  device.clear();
  device.callbacks().font = nullptr;
  RequestSubplotMetrics(&s);
  UpdateSubplotMetrics(&s, &label, &title, &device.callbacks(), device.user());
  // Without a way to select fonts, a second measurement would give the same result, so one serves
  // both labels and title.
  EXPECT_EQ(device.log(), "TextExtent 1\n");
  EXPECT_EQ(s.titleLineHeight, RecordingDevice::kTextHeight);

  // No device: fixed cell and margins.
  SubplotRecord n = Fresh();
  UpdateSubplotMetrics(&n, &label, &title, nullptr, nullptr);
  EXPECT_EQ(n.charWidth, 10);
  EXPECT_EQ(n.labelLineHeight, 12);
  EXPECT_EQ(n.margins[2], 1.5);
  EXPECT_EQ(n.plotArea[0], 50);
  // The fixed cell is 10 by 12: the left margin is 5 * 10 = 50 and the top margin 1.5 * 12 = 18.
  EXPECT_EQ(n.plotArea[2], 18);
  EXPECT_EQ(n.metricsStale, 0);
}

TEST(SubplotRecordMetrics, HeightsSignedByPlotAreaDirection) {
  SubplotRecord s = Fresh();
  SetSubplotFontMetrics(&s, 8, 16, 18);
  EXPECT_EQ(s.labelLineHeight, 16);
  s.plotArea[2] = 500;
  s.plotArea[3] = 0;
  SetSubplotFontMetrics(&s, 8, 16, -18);
  // The sign comes from the direction of the plot area, not from the argument: here y runs from
  // 500 down to 0, so 16 and -18 both end up negative.
  EXPECT_EQ(s.labelLineHeight, -16);
  EXPECT_EQ(s.titleLineHeight, -18);
  // A rectangle whose y runs upwards turns the heights with it.
  SubplotRecord u = Fresh();
  SetSubplotMargins(&u, 1, 1, 1, 1);
  SetSubplotViewport(&u, 0, 100, 100, 0);
  EXPECT_EQ(u.labelLineHeight, -20);
  // The signed height lets one formula serve both directions: 100 + 1 * -20 = 80 at one end and 0
  // - 1 * -20 = 20 at the other, both inwards.
  EXPECT_EQ(u.plotArea[2], 80);
  EXPECT_EQ(u.plotArea[3], 20);
}

TEST(SubplotRecordMetrics, SelectTextFontFallbacks) {
  FontRecord font, fallback;
  InitFontRecord(&font);
  InitFontRecord(&fallback);
  std::strcpy(fallback.name, "Sans");
  fallback.size = 11;
  fallback.color = 0xFF00FF00;
  fallback.flags = FontItalic;
  struct Case {
    const char* name;
    double size;
    uint8_t flags, fallbackFlags;
    const char* expected;
  } cases[] = {
      {"Mono", 9, 0, 0, "Font 'Mono' 9 0 color=FF000000"},
      {"", 0, FontNoColor, FontItalic, "Font 'Sans' 11 64 color=FF00FF00"},
      {"", 0, FontNoColor | FontBold, FontNoColor, "Font 'Sans' 11 65"},
  };
  for (const Case& c : cases) {
    RecordingDevice device;
    std::strcpy(font.name, c.name);
    font.size = c.size;
    font.flags = c.flags;
    font.color = kColorBlack;
    fallback.flags = c.fallbackFlags;
    // Name, size and colour are replaced separately: an empty name, size 0 or FontNoColor takes
    // the fallback's value. The flags stay the font's own, so the fallback's italic is not passed
    // on, and if both fonts have FontNoColor no colour is passed.
    SelectTextFont(&font, &fallback, &device.callbacks(), device.user());
    EXPECT_EQ(device.log(), std::string(c.expected) + "\n");
  }
  // Without a font slot nothing happens; no name anywhere passes none.
  RecordingDevice device;
  fallback.name[0] = 0;
  font.name[0] = 0;
  font.flags = 0;
  SelectTextFont(&font, &fallback, &device.callbacks(), device.user());
  // The size is still 0 from the last case, so 11 comes from the fallback, while the colour is the
  // font's own black.
  EXPECT_EQ(device.log(), "Font '' 11 0 color=FF000000\n");
  device.clear();
  device.callbacks().font = nullptr;
  SelectTextFont(&font, &fallback, &device.callbacks(), device.user());
  EXPECT_EQ(device.log(), "");
}

TEST(SubplotRecordScales, ScalesMatch) {
  struct Case {
    double factorRatio, offsetShift, yFactorRatio;
    uint32_t flagsB;
    bool xOnly, expected;
  } cases[] = {
      {1.0005, 0.05, 1, 0, false, true},
      {1.002, 0, 1, 0, false, false},
      {1, 0.2, 1, 0, false, false},
      {1, 0, 1.002, 0, true, true},
      {1, 0, 1.002, 0, false, false},
      {1, 0, 1, ScaleLogX, true, false},
      {1, 0, 1, ScaleDbY, true, true},
      {1, 0, 1, ScaleDbY, false, false},
      {1, 0, 1, ScaleEqual, true, false},
      {1, 0, 1, ScalePixel, true, false},
  };
  for (const Case& c : cases) {
    SubplotRecord a = Fresh(), b = Fresh();
    a.xFactor = 2;
    a.xOffset = 100;
    a.yFactor = -3;
    a.yOffset = 400;
    // Both records start out equal, so each case tests just the one difference applied below.
    b = a;
    b.xFactor *= c.factorRatio;
    b.xOffset += c.offsetShift;
    b.yFactor *= c.yFactorRatio;
    b.scaleFlags = c.flagsB;
    // A factor ratio of 1.0005 and a shift of 0.05 pass, while 1.002 and 0.2 do not. With xOnly, y
    // factors and the dB y flag are ignored, but ScaleEqual and ScalePixel still count because
    // they also determine the x factor.
    EXPECT_EQ(SubplotScalesMatch(&a, &b, c.xOnly), c.expected)
        << c.factorRatio << " " << c.offsetShift << " " << c.yFactorRatio << " " << c.flagsB;
  }
  // Offsets are compared relative to each plot area.
  SubplotRecord a = Fresh(), b = Fresh();
  b.plotArea[0] += 300;
  b.xOffset += 300;
  b.plotArea[2] += 40;
  b.yOffset += 40;
  // Each offset moved with its plot area, so the data lie at the same place within both areas.
  EXPECT_TRUE(SubplotScalesMatch(&a, &b, false));
  double x = 5, y = 7;
  AddSubplotOffset(&a, &b, &x, &y);
  EXPECT_EQ(x, 305);
  EXPECT_EQ(y, 47);
  AddSubplotOffset(&a, &b, nullptr, &y);
  // The call adds to the value passed in, so the second one moves 47 on by another 40. The null x
  // is skipped.
  EXPECT_EQ(y, 87);
}

TEST(SubplotRecordScales, ResetAxisLimitsAndStateFlag) {
  SubplotRecord s = Fresh();
  const int32_t before[4] = {0, 2, 3, 0x41};
  for (int i = 0; i < 4; ++i) {
    s.axisState[i] = before[i];
    s.commandedMin[i] = i;
    s.commandedMax[i] = 10 + i;
    s.currentMin[i] = -5;
    s.currentMax[i] = 50;
  }
  s.dataToAltY = s.altYTransform = s.altYAxisShown = 1;
  ResetAxisLimits(&s, false);
  // States 0 and 2 become 1 and take the commanded limits, so axis 1 goes from -5..50 to 1..11.
  // State 3 and the one with the 0x40 flag keep both their state and their current limits.
  const int32_t after[4] = {1, 1, 3, 0x41};
  const double mins[4] = {0, 1, -5, -5}, maxs[4] = {10, 11, 50, 50};
  for (int i = 0; i < 4; ++i) {
    EXPECT_EQ(s.axisState[i], after[i]) << i;
    EXPECT_EQ(s.currentMin[i], mins[i]) << i;
    EXPECT_EQ(s.currentMax[i], maxs[i]) << i;
  }
  EXPECT_EQ(s.altYAxisShown, 1);
  ResetAxisLimits(&s, true);
  // Only with true are the three alternate y fields cleared; the sum is 0 only if each of them is.
  EXPECT_EQ(s.dataToAltY + s.altYTransform + s.altYAxisShown, 0);

  SubplotRecord f = Fresh();
  const int32_t states[4] = {0, 1, 2, 3};
  std::memcpy(f.axisState, states, sizeof states);
  SetAxisStateFlag(&f, true);
  // Setting the flag twice must give the same as once: 0x40 is a bit put into the state, not an
  // amount added, and clearing it brings the plain states back.
  SetAxisStateFlag(&f, true);
  for (int i = 0; i < 4; ++i) EXPECT_EQ(f.axisState[i], 0x40 + i);
  SetAxisStateFlag(&f, false);
  for (int i = 0; i < 4; ++i) EXPECT_EQ(f.axisState[i], i);
}

}  // namespace
}  // namespace oxe
