// Images, pseudo-colour cells and the colour map as the device receives
// them: the rectangle an image is handed in (whole multiples centred, cut at
// the plot's edges), its samples (nearest, bilinear, cubic clipped to the
// sample range, 16-bit grey, through the colour map), the cells' mean
// colours, the colour-map lookup itself, and objects whose counts do not
// fit their length.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "figures/subplot_camera.h"
#include "render/colour_map.h"
#include "render/image_objects.h"
#include "render_fixture.h"
#include "support/special_values.h"

namespace oxe {
namespace {

using test::ListBuilder;
using test::RecordingDevice;
using test::RenderSubplot;

using test::kNaN;

// What the Image slot received.
struct ImagePicture {
  int calls = 0;
  double x = 0, y = 0;
  int columns = 0, rows = 0;
  bool rgb = false;
  std::vector<uint8_t> red, green, blue;
  uint8_t At(int plane, int r, int c) const {
    const std::vector<uint8_t>& p = plane == 0 ? red : plane == 1 ? green : blue;
    return p[size_t(r) * columns + c];
  }
};
ImagePicture* g_picture = nullptr;

void CaptureImage(double x, double y, int columns, int rows, int pw, int ph, const uint8_t* r,
                  const uint8_t* g, const uint8_t* b, void*) {
  ImagePicture& p = *g_picture;
  ++p.calls;
  EXPECT_EQ(pw, 1);
  EXPECT_EQ(ph, 1);
  p.x = x;
  p.y = y;
  p.columns = columns;
  p.rows = rows;
  p.rgb = g && b;
  const size_t n = size_t(columns) * rows;
  p.red.assign(r, r + n);
  if (p.rgb) {
    p.green.assign(g, g + n);
    p.blue.assign(b, b + n);
  }
}

// An image object: samples packed as the command packs them.
int32_t ImageObject(ListBuilder& list, int flags, int rows, int columns,
                    const std::vector<int>& samples, double x0, double y0, double w, double h,
                    bool words = false) {
  const size_t bytes = samples.size() * (words ? 2 : 1);
  std::vector<double> data = {double(flags), double(rows), double(columns), x0, y0, w, h};
  std::vector<double> packed((bytes + 7) / 8, 0.0);
  auto* b = reinterpret_cast<uint8_t*>(packed.data());
  for (size_t k = 0; k < samples.size(); ++k) {
    if (words) {
      b[2 * k] = uint8_t(samples[k] & 0xFF);
      b[2 * k + 1] = uint8_t(samples[k] >> 8);
    } else {
      b[k] = uint8_t(samples[k]);
    }
  }
  data.insert(data.end(), packed.begin(), packed.end());
  return list.Object(words ? 11 : 10, data, -1, 0);
}

// The fixture's subplot: window x = 100 + 50 x, y = 450 - 40 y, the plot
// rectangle x 100..600, y 50..450.
ImagePicture Draw(ListBuilder& list, int32_t at, const ColorMap& map = {},
                  SubplotRecord s = RenderSubplot(), int64_t scratchSize = 1 << 20) {
  ImagePicture picture;
  g_picture = &picture;
  RecordingDevice device;
  device.callbacks().image = &CaptureImage;
  std::vector<double> scratch(size_t(scratchSize) + 1);
  ListObject object;
  EXPECT_TRUE(ReadListObject(list.data(), list.count(), at, &object));
  DrawImageObject(list.data(), object, &s, map, scratch.data(), scratchSize, &device.callbacks(),
                  device.user());
  g_picture = nullptr;
  return picture;
}

TEST(ImageObject, SourceRowZeroAtTheTopAndNearestSamples) {
  ListBuilder list;
  // 2 rows, 3 columns over x 0..3 (150 px) and y 0..2 (80 px).
  const int32_t at = ImageObject(list, 0, 2, 3, {10, 20, 30, 40, 50, 60}, 0, 0, 3, 2);
  const ImagePicture p = Draw(list, at);
  ASSERT_EQ(p.calls, 1);
  EXPECT_EQ(p.x, 100);
  EXPECT_EQ(p.y, 370);
  EXPECT_EQ(p.columns, 150);
  EXPECT_EQ(p.rows, 80);
  EXPECT_FALSE(p.rgb);  // grey without a colour map
  EXPECT_EQ(p.At(0, 0, 0), 10);
  EXPECT_EQ(p.At(0, 0, 149), 30);
  EXPECT_EQ(p.At(0, 39, 50), 20);
  EXPECT_EQ(p.At(0, 40, 50), 50);
  EXPECT_EQ(p.At(0, 79, 0), 40);
}

TEST(ImageObject, WholeMultiplesCentredInTheRectangle) {
  ListBuilder list;
  // 50 x 40 device pixels for 3 x 3 samples: 48 x 39, one pixel in from the
  // left and half a pixel down.
  const int32_t at = ImageObject(list, 2, 3, 3, std::vector<int>(9, 7), 0, 0, 1, 1);
  const ImagePicture p = Draw(list, at);
  ASSERT_EQ(p.calls, 1);
  EXPECT_EQ(p.columns, 48);
  EXPECT_EQ(p.rows, 39);
  EXPECT_EQ(p.x, 101);
  EXPECT_EQ(p.y, 410.5);
}

TEST(ImageObject, CutAtThePlotsEdges) {
  struct Case {
    double x0, width;
    double x;
    int columns;
  };
  const Case cases[] = {
      {-2, 6, 100, 200},   // window 0..300: from the plot's left edge on
      {8, 4, 500, 101},    // window 500..700: one device pixel beyond 600
      {-4, 20, 100, 501},  // both
  };
  for (const Case& c : cases) {
    ListBuilder list;
    const int32_t at = ImageObject(list, 0, 1, 2, {0, 255}, c.x0, 0, c.width, 1);
    const ImagePicture p = Draw(list, at);
    ASSERT_EQ(p.calls, 1) << c.x0;
    EXPECT_EQ(p.x, c.x) << c.x0;
    EXPECT_EQ(p.columns, c.columns) << c.x0;
    // The samples stay where the whole image would put them.
    const double middle = c.x0 + c.width / 2;  // between the two samples
    const int last = int(100 + 50 * middle - p.x) - 1;
    if (last >= 0 && last < p.columns) {
      EXPECT_EQ(p.At(0, 0, last), 0) << c.x0;
    }
    if (last + 1 >= 0 && last + 1 < p.columns) {
      EXPECT_EQ(p.At(0, 0, last + 1), 255) << c.x0;
    }
  }
  // Wholly outside: nothing.
  ListBuilder list;
  EXPECT_EQ(Draw(list, ImageObject(list, 0, 1, 1, {1}, 11, 0, 1, 1)).calls, 0);
  ListBuilder above;
  EXPECT_EQ(Draw(above, ImageObject(above, 0, 1, 1, {1}, 0, 11, 1, 1)).calls, 0);
}

TEST(ImageObject, SixteenBitGreyAndColourPlanes) {
  ListBuilder list;
  const int32_t grey = ImageObject(list, 0, 1, 2, {65535, 25700}, 0, 0, 1, 1, true);
  const ImagePicture g = Draw(list, grey);
  EXPECT_FALSE(g.rgb);
  EXPECT_EQ(g.At(0, 0, 0), 255);
  EXPECT_EQ(g.At(0, 0, 49), 100);
  const int32_t colour =
      ImageObject(list, 1, 1, 1, {65535, 257 * 20, 257 * 30}, 0, 0, 1, 1, true);
  const ImagePicture c = Draw(list, colour);
  ASSERT_TRUE(c.rgb);
  EXPECT_EQ(c.At(0, 0, 0), 255);
  EXPECT_EQ(c.At(1, 0, 0), 20);
  EXPECT_EQ(c.At(2, 0, 0), 30);
}

TEST(ImageObject, ThroughTheColourMap) {
  const double entries[6] = {1, 0, 0, 0, 0, 1};  // red, blue
  const ColorMap map{entries, 2};
  ListBuilder list;
  const int32_t at = ImageObject(list, 0, 1, 2, {0, 255}, 0, 0, 1, 1);
  const ImagePicture p = Draw(list, at, map);
  ASSERT_TRUE(p.rgb);
  EXPECT_EQ(p.At(0, 0, 0), 255);
  EXPECT_EQ(p.At(2, 0, 0), 0);
  EXPECT_EQ(p.At(0, 0, 49), 0);
  EXPECT_EQ(p.At(2, 0, 49), 255);
  // Without room for the table every sample is looked up alone: the same.
  const ImagePicture small = Draw(list, at, map, RenderSubplot(), 900);
  ASSERT_EQ(small.calls, 1);
  EXPECT_EQ(small.blue, p.blue);
}

TEST(ImageObject, BilinearAndCubicStayInTheSampleRange) {
  // A step from 0 to 255: the cubic overshoots on both sides and is clipped,
  // so no sample next to the step wraps around.
  ListBuilder list;
  const std::vector<int> step = {0, 0, 255, 255};
  const int32_t linear = ImageObject(list, 1 << 2, 1, 4, step, 0, 0, 4, 1);
  const int32_t cubic = ImageObject(list, 3 << 2, 1, 4, step, 0, 0, 4, 1);
  const ImagePicture l = Draw(list, linear);
  const ImagePicture c = Draw(list, cubic);
  ASSERT_EQ(l.columns, 200);
  ASSERT_EQ(c.columns, 200);
  for (int k = 1; k < 200; ++k) {
    EXPECT_GE(l.At(0, 0, k), l.At(0, 0, k - 1)) << k;
  }
  EXPECT_EQ(l.At(0, 0, 0), 0);
  EXPECT_EQ(l.At(0, 0, 199), 255);
  EXPECT_EQ(l.At(0, 0, 100), 129);  // 255 (300 / 199 - 1), truncated
  int low = 255, high = 0;
  for (int k = 0; k < 60; ++k) low = std::min<int>(low, c.At(0, 0, k));
  for (int k = 140; k < 200; ++k) high = std::max<int>(high, c.At(0, 0, k));
  EXPECT_EQ(low, 0);
  EXPECT_EQ(high, 255);
  for (int k = 140; k < 200; ++k) EXPECT_GE(c.At(0, 0, k), 200) << k;
  for (int k = 0; k < 60; ++k) EXPECT_LE(c.At(0, 0, k), 55) << k;
  // One-plane 16-bit samples with a colour map keep 65535 at the top.
  const double entries[6] = {0, 1, 0, 0, 0, 1};
  const int32_t wide = ImageObject(list, 3 << 2, 1, 4, {0, 0, 65535, 65535}, 0, 0, 4, 1, true);
  const ImagePicture w = Draw(list, wide, ColorMap{entries, 2});
  for (int k = 140; k < 200; ++k) EXPECT_EQ(w.At(0, 0, k), 255) << k;
  // A source of one row or column repeats it.
  const int32_t single = ImageObject(list, 1 << 2, 1, 1, {99}, 0, 0, 2, 2);
  const ImagePicture s = Draw(list, single);
  ASSERT_EQ(s.calls, 1);
  for (uint8_t v : s.red) EXPECT_EQ(v, 99);
}

TEST(ImageObject, DamagedAndThreeDimensionalSkipped) {
  ListBuilder list;
  // 3 x 3 samples need 2 slots: a length of 8 holds one.
  const int32_t shortObject = list.Object(10, {0, 3, 3, 0, 0, 1, 1, 0}, -1, 0);
  EXPECT_EQ(Draw(list, shortObject).calls, 0);
  const int32_t noRows = list.Object(10, {0, kNaN, 3, 0, 0, 1, 1, 0}, -1, 0);
  EXPECT_EQ(Draw(list, noRows).calls, 0);
  const int32_t badFlags = list.Object(10, {1e9, 1, 1, 0, 0, 1, 1, 0}, -1, 0);
  EXPECT_EQ(Draw(list, badFlags).calls, 0);
  const int32_t fine = ImageObject(list, 0, 1, 1, {5}, 0, 0, 1, 1);
  SubplotRecord s = RenderSubplot();
  MarkSubplot3D(&s, true);
  EXPECT_EQ(Draw(list, fine, {}, s).calls, 0);
  // Too little scratch for the planes.
  EXPECT_EQ(Draw(list, fine, {}, RenderSubplot(), 100).calls, 0);
}

TEST(ColourMapObject, ReadOnlyWhenItsCountFits) {
  ListBuilder list;
  const int32_t good = list.Object(13, {2, 1, 0, 0, 0, 0, 1});
  const int32_t bad = list.Object(13, {3, 1, 0, 0, 0, 0, 1});
  const int32_t nan = list.Object(13, {kNaN});
  ColorMap map;
  ListObject o;
  ASSERT_TRUE(ReadListObject(list.data(), list.count(), good, &o));
  ReadColorMapObject(list.data(), o, &map);
  EXPECT_EQ(map.count, 2);
  EXPECT_EQ(map.entries, list.data() + good + 5);
  for (int32_t at : {bad, nan}) {
    ASSERT_TRUE(ReadListObject(list.data(), list.count(), at, &o));
    ReadColorMapObject(list.data(), o, &map);
    EXPECT_EQ(map.count, 0);
  }
}

TEST(ColourFromMap, EntriesAndGreys) {
  // Four entries: red fractions 0, 1/3, 2/3, 1; green 1 - red; blue 0.5.
  const double map[12] = {0, 1.0 / 3, 2.0 / 3, 1, 1, 2.0 / 3, 1.0 / 3, 0, 0.5, 0.5, 0.5, 0.5};
  struct Case {
    double value;
    uint32_t mapped;
    uint32_t grey;
  };
  const Case cases[] = {
      {0.25, 0xFF7FAA55, 0xFF3F3F3F},   // entry 1; floor(255.9999 / 4)
      {0.2499, 0xFF7FFF00, 0xFF3F3F3F},  // entry 0
      {1.0, 0xFF7F00FF, 0xFFFFFFFF},    // the last entry from 1 on
      {7.0, 0xFF7F00FF, 0xFFFFFFFF},
      {-0.5, 0xFF7FFF00, 0xFF000000},   // the first for negative values
      {kNaN, 0xFF7FFF00, 0xFF000000},
      {0.5, 0xFF7F55AA, 0xFF7F7F7F},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ColourFromMapRgba(map, 4, c.value), c.mapped) << c.value;
    EXPECT_EQ(ColourFromMapRgba(map, 0, c.value), c.grey) << c.value;
    uint8_t bytes[4];
    ColourFromMap(map, 4, c.value, bytes);
    EXPECT_EQ(bytes[0], c.mapped & 0xFF);
    EXPECT_EQ(bytes[3], 255);
  }
}

// --- Pseudo-colour cells -----------------------------------------------------------------

std::string DrawCells(const std::vector<double>& data, const ColorMap& map = {},
                      const StyleRecord& style = [] {
                        StyleRecord s;
                        InitStyleRecord(&s);
                        s.lineStyle = 0;
                        return s;
                      }()) {
  ListBuilder list;
  const int32_t at = list.ShortStyled(12, style, data);
  RecordingDevice device;
  std::vector<double> scratch(1024);
  ListObject object;
  EXPECT_TRUE(ReadListObject(list.data(), list.count(), at, &object));
  const SubplotRecord s = RenderSubplot();
  DrawPcolorObject(list.data(), object, &s, map, scratch.data(), int64_t(scratch.size()),
                   &device.callbacks(), device.user());
  return test::CallsOfKinds(device, {"Polyline"});
}

TEST(PcolorObject, CellsTakeTheMeanOfTheirCorners) {
  // 2 x 3 values at x 1..3, y 1..2: two cells.
  const std::string grey = DrawCells({0, 2, 3, 0, 0.5, 1, 0.5, 1, 1});
  EXPECT_NE(grey.find("Polyline 4 [150,410 200,410 200,370 150,370]"), std::string::npos) << grey;
  // Means 0.5 (grey 127) and 0.875 (223).
  EXPECT_NE(grey.find("fill=FF7F7F7F"), std::string::npos) << grey;
  EXPECT_NE(grey.find("fill=FFDFDFDF"), std::string::npos) << grey;
  const double entries[6] = {1, 0, 0, 0, 0, 1};
  const std::string mapped = DrawCells({0, 2, 3, 0, 0.5, 1, 0.5, 1, 1}, ColorMap{entries, 2});
  EXPECT_NE(mapped.find("fill=FFFF0000"), std::string::npos) << mapped;  // 0.5: entry 1, blue
}

TEST(PcolorObject, CornersWithoutAPlaceLeaveTheirCellsAndLinesOut) {
  // x = [1 2 NaN 4] (a row of x given: flags 1), 2 x 4 values: of the three
  // cells only the first has four corners with a place; the rows' lines run
  // from the least to the largest x given, and the column at x = NaN is
  // left out.
  const std::vector<double> data = {1, 2, 4, 1, 2, NAN, 4, 0, 0, 0, 0, 1, 1, 1, 1};
  StyleRecord lined;
  InitStyleRecord(&lined);
  lined.lineStyle = '-';
  const std::string drawn = DrawCells(data, {}, lined);
  EXPECT_EQ(drawn,
            "Polyline 4 [150,410 200,410 200,370 150,370] ls=0 flags=04 w=0 color=FF7F7F7F fill=FF7F7F7F\n"
            "Polyline 2 [150,410 300,410] ls=- flags=01 w=0 color=FF000000 fill=FF000000\n"
            "Polyline 2 [150,370 300,370] ls=- flags=01 w=0 color=FF000000 fill=FF000000\n"
            "Polyline 2 [150,410 150,370] ls=- flags=01 w=0 color=FF000000 fill=FF000000\n"
            "Polyline 2 [200,410 200,370] ls=- flags=01 w=0 color=FF000000 fill=FF000000\n"
            "Polyline 2 [300,410 300,370] ls=- flags=01 w=0 color=FF000000 fill=FF000000\n");
  // Every corner at NaN: nothing has a place.
  EXPECT_EQ(DrawCells({1, 2, 2, NAN, NAN, 0, 1, 0, 1}), "");
}

TEST(PcolorObject, CellsWithAMissingValueAreLeftOut) {
  // 2 x 3 values, the middle of the first row NaN: both cells touch it and
  // have no colour (they were painted in the map's first colour, black).
  EXPECT_EQ(DrawCells({0, 2, 3, 0, NAN, 1, 0.5, 1, 1}), "");
  // 2 x 3 values, the last of the second row NaN: the first cell stays.
  const std::string drawn = DrawCells({0, 2, 3, 0, 0.5, 1, 0.5, 1, NAN});
  EXPECT_NE(drawn.find("Polyline 4 [150,410 200,410 200,370 150,370]"), std::string::npos) << drawn;
  EXPECT_EQ(drawn.find("[200,410 250,410"), std::string::npos) << drawn;
}

}  // namespace
}  // namespace oxe

namespace oxe {
namespace {

// --- Root statistic map ------------------------------------------------------------------

struct Row {
  double x, y;
  std::vector<uint8_t> rgb;
};
std::vector<Row>* g_rows = nullptr;

void CaptureRow(double x, double y, int columns, int rows, int, int, const uint8_t* r,
                const uint8_t* g, const uint8_t* b, void*) {
  ASSERT_EQ(rows, 1);
  Row row{x, y, {}};
  row.rgb.insert(row.rgb.end(), r, r + columns);
  row.rgb.insert(row.rgb.end(), g, g + columns);
  row.rgb.insert(row.rgb.end(), b, b + columns);
  g_rows->push_back(row);
}

TEST(RootStatistic, MahalanobisDistanceOfTheValue) {
  // P(s) = s^2 + 1 with identity covariance: on the real axis (x^2 + 1);
  // zero at the root j; at 1 + j: P = 1 + 2j, v = (1 + j, 1).
  const double p[3] = {1, 0, 1};
  const double q[4] = {1, 0, 0, 1};
  double work[4];
  EXPECT_DOUBLE_EQ(PolynomialRootStatistic(p, q, 2, 2, 0, work), 5);
  EXPECT_DOUBLE_EQ(PolynomialRootStatistic(p, q, 2, 0, 1, work), 0);
  // B = 2, A = 1, w = 1: (1 * 1 + 2 * 4 - 2 * 1 * 1 * 2) / (2 - 1) = 5.
  EXPECT_DOUBLE_EQ(PolynomialRootStatistic(p, q, 2, 1, 1, work), 5);
}

TEST(RootStatistic, MapIsSymmetricAboutTheRealAxis) {
  // Object: d = 2, P, Q, two levels (squared) and their colours.
  ListBuilder list;
  std::vector<double> data = {2, 1, 0, 1, 1, 0, 0, 1, 2, 0.5, 3};
  double packed = 0;
  const uint8_t colours[6] = {255, 0, 0, 0, 255, 0};
  std::memcpy(&packed, colours, 6);
  data.push_back(packed);
  const int32_t at = list.Object(48, data);
  std::vector<Row> rows;
  g_rows = &rows;
  RecordingDevice device;
  device.callbacks().image = &CaptureRow;
  std::vector<double> scratch(4096);
  const SubplotRecord s = RenderSubplot(0, 0, -1, 1, -2, 2);  // y 0 at window 250
  ListObject object;
  ASSERT_TRUE(ReadListObject(list.data(), list.count(), at, &object));
  DrawErlocusObject(list.data(), object, &s, ColorMap{}, scratch.data(), 4096,
                    &device.callbacks(), device.user());
  g_rows = nullptr;
  ASSERT_GT(rows.size(), 300u);
  int pairs = 0, red = 0;
  for (const Row& r : rows) {
    EXPECT_EQ(r.x, 100);
    EXPECT_GT(r.y, 50);
    EXPECT_LT(r.y, 450);
    if (r.y >= 250) continue;
    for (const Row& mirror : rows) {
      if (mirror.y != 500 - r.y) continue;
      EXPECT_EQ(mirror.rgb, r.rgb) << r.y;
      ++pairs;
    }
    // Near the roots +-j (window y 150 and 350, x 0 at 350) the first colour.
    if (r.y == 150 && r.rgb[250] == 255 && r.rgb[500 + 250] == 0) ++red;
  }
  EXPECT_GT(pairs, 150);
  EXPECT_EQ(red, 1);
  // A damaged object (k beyond the length) draws nothing.
  list.slots()[at + 4 + 1 + 3 + 4] = 50;
  rows.clear();
  g_rows = &rows;
  DrawErlocusObject(list.data(), object, &s, ColorMap{}, scratch.data(), 4096,
                    &device.callbacks(), device.user());
  g_rows = nullptr;
  EXPECT_TRUE(rows.empty());
}

}  // namespace
}  // namespace oxe
