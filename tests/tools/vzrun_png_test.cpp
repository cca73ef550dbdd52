// vzrun's --png option: every figure with a display list painted at
// 640 x 480 into DIR/ID.png, read back pixel by pixel: lines and gaps, tick
// marks where the transform puts them, grid lines on the ticks, polar
// spokes and the legend's box in its corner.
#include <QColor>
#include <QImage>
#include <algorithm>
#include <cmath>
#include <filesystem>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "pixel_colours.h"
#include "support/runner_process.h"
#include "support/test_host.h"

namespace {

using Outcome = oxe::test::RunnerOutcome;

struct Pixel {
  int x, y;
};

using oxe::test::IsBlue;
using oxe::test::IsRed;

std::vector<Pixel> RedPixels(const QImage& image) {
  std::vector<Pixel> out;
  for (int y = 0; y < image.height(); ++y)
    for (int x = 0; x < image.width(); ++x)
      if (IsRed(image.pixel(x, y))) out.push_back({x, y});
  return out;
}

// Runs vzrun -e text --png DIR and reads DIR/ID.png.
QImage Paint(oxe::test::ProgramDirectory& dir, const std::string& text, int id = 0) {
  const std::string folder = (dir.path() / "pictures").string();
  const Outcome outcome = dir.Run(VZRUN, {"-e", text, "--png", folder}, dir.path());
  EXPECT_EQ(outcome.exitCode, 0) << outcome.err;
  QImage image;
  EXPECT_TRUE(image.load(QString::fromStdString(folder + "/" + std::to_string(id) + ".png")))
      << text;
  return image;
}

constexpr QRgb kWinbg = 0xFFEEEEEE, kPlotbg = 0xFFFFFFFF;

TEST(VzrunPng, PlotBackgroundOnWindowBackgroundAndARedLine) {
  oxe::test::ProgramDirectory dir("vzrun_png");
  const QImage image = Paint(dir, "plot([0 10], [0 5], 'r')");
  ASSERT_EQ(image.width(), 640);
  ASSERT_EQ(image.height(), 480);
  // The window's corners are "winbg".
  for (Pixel p : {Pixel{1, 1}, Pixel{638, 1}, Pixel{638, 478}, Pixel{1, 478}})
    EXPECT_EQ(image.pixel(p.x, p.y), kWinbg) << p.x << "," << p.y;
  const std::vector<Pixel> red = RedPixels(image);
  ASSERT_GT(red.size(), 100u);
  // The line's ends: the leftmost red pixel lowest, the rightmost highest.
  const auto [leftmost, rightmost] = std::minmax_element(
      red.begin(), red.end(), [](Pixel a, Pixel b) { return a.x < b.x; });
  const Pixel a = *leftmost, b = *rightmost;
  EXPECT_GT(b.x - a.x, 400);
  EXPECT_GT(a.y - b.y, 300);
  // Every red pixel lies on the segment between them.
  const double length = std::hypot(b.x - a.x, b.y - a.y);
  for (Pixel p : red) {
    const double distance =
        std::fabs((b.x - a.x) * double(a.y - p.y) - double(a.x - p.x) * (b.y - a.y)) / length;
    EXPECT_LT(distance, 2.0) << p.x << "," << p.y;
  }
  // "plotbg" white under the line's ends, on both sides of it.
  EXPECT_EQ(image.pixel(a.x + 40, b.y + 10), kPlotbg);
  EXPECT_EQ(image.pixel(b.x - 40, a.y - 10), kPlotbg);
}

TEST(VzrunPng, GapsAtNaNAndInf) {
  oxe::test::ProgramDirectory dir("vzrun_png");
  // Pieces over x 0..1 and 5..6; the point at x = 3 stands alone between
  // the NaN and the Inf and has no marker: nothing.
  const QImage image = Paint(dir, "plot([0 1 2 3 4 5 6], [0 1 0/0 3 1/0 5 6], 'r')");
  std::vector<int> columns;
  for (Pixel p : RedPixels(image)) columns.push_back(p.x);
  ASSERT_FALSE(columns.empty());
  std::sort(columns.begin(), columns.end());
  columns.erase(std::unique(columns.begin(), columns.end()), columns.end());
  int widest = 0;
  for (size_t k = 1; k < columns.size(); ++k) widest = std::max(widest, columns[k] - columns[k - 1]);
  const int span = columns.back() - columns.front();
  EXPECT_GT(span, 400);
  // The gap covers x 1 to 5 of 0 to 6.
  EXPECT_NEAR(double(widest) / span, 4.0 / 6.0, 0.02);
}

TEST(VzrunPng, OnePictureForEachFigureWithAList) {
  oxe::test::ProgramDirectory dir("vzrun_png");
  const std::string folder = (dir.path() / "out").string();
  const Outcome outcome =
      dir.Run(VZRUN, {"-e", "plot(1:3); figure; figure; plot([1 2], 'r')", "--png", folder},
              dir.path());
  EXPECT_EQ(outcome.exitCode, 0) << outcome.err;
  EXPECT_TRUE(std::filesystem::exists(folder + "/0.png"));
  EXPECT_FALSE(std::filesystem::exists(folder + "/1.png"));
  EXPECT_TRUE(std::filesystem::exists(folder + "/2.png"));
  // The option is listed in the help.
  const Outcome help = dir.Run(VZRUN, {"--help"}, dir.path());
  EXPECT_NE(help.out.find("--png"), std::string::npos);
  // A folder that cannot be made is reported.
  dir.Write("file", "x");
  const Outcome bad = dir.Run(VZRUN, {"-e", "plot(1)", "--png", (dir.path() / "file").string()},
                              dir.path());
  EXPECT_EQ(bad.exitCode, 1);
  EXPECT_NE(bad.err.find("vzrun: cannot make the folder"), std::string::npos) << bad.err;
}

// --- Ticks, grids and legends --------------------------------------------------------

bool IsBlack(QRgb c) { return qRed(c) < 60 && qGreen(c) < 60 && qBlue(c) < 60; }
// The "xygrid" style of the default figure style.
bool IsGridGrey(QRgb c) { return c == 0xFFC0C0C0; }
// A pixel that a smoothed grid line covers in part: a grey between the
// line's and white.
bool IsGridGreyCoverage(QRgb c) {
  return qRed(c) == qGreen(c) && qGreen(c) == qBlue(c) && qRed(c) >= 0xC0 && qRed(c) < 0xF0;
}

struct Frame {
  int left = -1, right = -1, top = -1, bottom = -1;
};

// The plot frame: from the picture's centre outwards, the first black
// pixels with black 3 pixels to either side along the edge (a tick mark is
// one pixel thick).
Frame FindFrame(const QImage& image) {
  const int cx = image.width() / 2, cy = image.height() / 2;
  auto vertical = [&](int x) {
    return IsBlack(image.pixel(x, cy - 3)) && IsBlack(image.pixel(x, cy)) &&
           IsBlack(image.pixel(x, cy + 3));
  };
  auto horizontal = [&](int y) {
    return IsBlack(image.pixel(cx - 3, y)) && IsBlack(image.pixel(cx, y)) &&
           IsBlack(image.pixel(cx + 3, y));
  };
  Frame f;
  for (int x = cx; x >= 0 && f.left < 0; --x)
    if (vertical(x)) f.left = x;
  for (int x = cx; x < image.width() && f.right < 0; ++x)
    if (vertical(x)) f.right = x;
  for (int y = cy; y >= 0 && f.top < 0; --y)
    if (horizontal(y)) f.top = y;
  for (int y = cy; y < image.height() && f.bottom < 0; ++y)
    if (horizontal(y)) f.bottom = y;
  EXPECT_GE(f.left, 0);
  EXPECT_GE(f.top, 0);
  return f;
}

// Columns strictly inside the frame where `is` holds in row y.
template <class Is>
std::vector<int> ColumnsWhere(const QImage& image, const Frame& f, int y, Is is) {
  std::vector<int> out;
  for (int x = f.left + 1; x < f.right; ++x)
    if (is(image.pixel(x, y))) out.push_back(x);
  return out;
}
template <class Is>
std::vector<int> RowsWhere(const QImage& image, const Frame& f, int x, Is is) {
  std::vector<int> out;
  for (int y = f.top + 1; y < f.bottom; ++y)
    if (is(image.pixel(x, y))) out.push_back(y);
  return out;
}

// Tick marks along the bottom edge: every one reaches one pixel in, the
// major ones three.
std::vector<int> BottomTicks(const QImage& image, const Frame& f, bool majorOnly) {
  return ColumnsWhere(image, f, f.bottom - (majorOnly ? 3 : 1), IsBlack);
}
std::vector<int> LeftTicks(const QImage& image, const Frame& f, bool majorOnly) {
  return RowsWhere(image, f, f.left + (majorOnly ? 3 : 1), IsBlack);
}

// Leftmost and rightmost (or topmost and lowest) red pixel: the ends of a
// red line, where the transform puts its data ends.
std::pair<int, int> RedExtent(const QImage& image, bool vertical) {
  int lo = 1 << 20, hi = -1;
  for (Pixel p : RedPixels(image)) {
    const int v = vertical ? p.y : p.x;
    lo = std::min(lo, v);
    hi = std::max(hi, v);
  }
  return {lo, hi};
}

// Each position within a pixel and a half of first + k * step for a whole
// k (the ends of the red line that give first and step are whole pixels).
void ExpectOnSteps(const std::vector<int>& positions, double first, double step,
                   const std::string& what) {
  for (int p : positions) {
    const double k = (p - first) / step;
    EXPECT_LE(std::fabs(k - std::round(k)) * std::fabs(step), 1.5) << what << " at " << p;
  }
}

TEST(VzrunPng, LinearTicksWhereTheTransformPutsThem) {
  oxe::test::ProgramDirectory dir("vzrun_png");
  const QImage image = Paint(dir, "plot([0 10], [0 10], 'r')");
  const Frame f = FindFrame(image);
  // The line's ends are data 0 and 10.
  const auto [x0, x10] = RedExtent(image, false);
  const double unit = (x10 - x0) / 10.0;
  const std::vector<int> ticks = BottomTicks(image, f, false), majors = BottomTicks(image, f, true);
  // At 640 x 480 majors at 0 and 10, minors every 0.2.
  ASSERT_EQ(majors.size(), 2u);
  EXPECT_LE(std::abs(majors.front() - x0), 1);
  EXPECT_LE(std::abs(majors.back() - x10), 1);
  EXPECT_EQ(ticks.size(), 51u);
  ExpectOnSteps(ticks, x0, unit / 5, "minor");
  // Every major is also a minor tick.
  for (int m : majors) EXPECT_NE(std::find(ticks.begin(), ticks.end(), m), ticks.end()) << m;
  // y: majors at 0 and 10, minors every 0.5.
  const auto [y10, y0] = RedExtent(image, true);
  const std::vector<int> yMajors = LeftTicks(image, f, true), yTicks = LeftTicks(image, f, false);
  ASSERT_EQ(yMajors.size(), 2u);
  EXPECT_LE(std::abs(yMajors.front() - y10), 1);
  EXPECT_LE(std::abs(yMajors.back() - y0), 1);
  EXPECT_EQ(yTicks.size(), 21u);
  ExpectOnSteps(yTicks, y0, (y10 - y0) / 20.0, "y minor");
}

TEST(VzrunPng, DecadeTicksEquallySpacedOnALogarithmicAxis) {
  oxe::test::ProgramDirectory dir("vzrun_png");
  const QImage image = Paint(dir, "scale('loglin'); plot([1 1000], [0 1], 'r')");
  const Frame f = FindFrame(image);
  const auto [x1, x1000] = RedExtent(image, false);
  const std::vector<int> majors = BottomTicks(image, f, true);
  // 1, 10, 100 and 1000, a third of the line apart.
  ASSERT_EQ(majors.size(), 4u);
  EXPECT_LE(std::abs(majors[0] - x1), 1);
  EXPECT_LE(std::abs(majors[3] - x1000), 1);
  ExpectOnSteps(majors, x1, (x1000 - x1) / 3.0, "decade");
  // Minor ticks between them crowd towards each decade's end: 2 is further
  // from 1 than 9 is from 8.
  const std::vector<int> ticks = BottomTicks(image, f, false);
  ASSERT_GE(ticks.size(), 10u);
  EXPECT_GT(ticks[1] - ticks[0], ticks[4] - ticks[3]);
}

TEST(VzrunPng, DecibelTicksEquallySpacedInDecibels) {
  oxe::test::ProgramDirectory dir("vzrun_png");
  // From -40 dB to 40 dB: the line's ends.
  const QImage image = Paint(dir, "scale('lindb'); plot([0 10], [0.01 100], 'r')");
  const Frame f = FindFrame(image);
  const auto [yTop, yBottom] = RedExtent(image, true);
  const std::vector<int> majors = LeftTicks(image, f, true);
  ASSERT_GE(majors.size(), 8u);
  ExpectOnSteps(majors, yBottom, (yTop - yBottom) / 8.0, "10 dB");
  ExpectOnSteps(LeftTicks(image, f, false), yBottom, (yTop - yBottom) / 40.0, "2 dB");
}

TEST(VzrunPng, TinySpanFarFromZeroFinishesWithItsPicture) {
  oxe::test::ProgramDirectory dir("vzrun_png");
  const QImage image = Paint(dir, "plot([1e10 1e10+1.5e-5], [0 1], 'r')");
  EXPECT_EQ(image.width(), 640);
  EXPECT_FALSE(RedPixels(image).empty());
}

TEST(VzrunPng, GridLinesStandOnTheMinorTicks) {
  oxe::test::ProgramDirectory dir("vzrun_png");
  const std::string curve = "plot([0 10], [0 10], 'r'); ";
  const QImage plain = Paint(dir, curve);
  const QImage grid = Paint(dir, curve + "plotoption('xgrid'); plotoption('ygrid')");
  const Frame f = FindFrame(grid);
  // Across the middle of the plot: grey wherever a minor tick is, except
  // where the red line crosses.
  const int row = (f.top + f.bottom) / 2 + 7, column = (f.left + f.right) / 2 + 7;
  std::vector<int> expected;
  for (int x : BottomTicks(grid, f, false))
    if (!IsRed(grid.pixel(x, row))) expected.push_back(x);
  EXPECT_GE(expected.size(), 40u);
  EXPECT_EQ(ColumnsWhere(grid, f, row, IsGridGrey), expected);
  std::vector<int> expectedRows;
  for (int y : LeftTicks(grid, f, false))
    if (!IsRed(grid.pixel(column, y))) expectedRows.push_back(y);
  EXPECT_GE(expectedRows.size(), 20u);
  EXPECT_EQ(RowsWhere(grid, f, column, IsGridGrey), expectedRows);
  // The ticks are the same with and without the grid; without it no grey.
  EXPECT_EQ(BottomTicks(plain, f, false), BottomTicks(grid, f, false));
  EXPECT_TRUE(ColumnsWhere(plain, f, row, IsGridGrey).empty());
  EXPECT_TRUE(RowsWhere(plain, f, column, IsGridGrey).empty());
}

TEST(VzrunPng, CustomGridLinesAtTheTicksObjectsPositionsOnly) {
  oxe::test::ProgramDirectory dir("vzrun_png");
  const QImage image =
      Paint(dir, "plot([0 10], [0 10], 'r'); ticks('x', [2 5 8]); plotoption('xgrid')");
  const Frame f = FindFrame(image);
  const auto [x0, x10] = RedExtent(image, false);
  const std::vector<int> ticks = BottomTicks(image, f, false);
  ASSERT_EQ(ticks.size(), 3u);
  for (int k = 0; k < 3; ++k)
    EXPECT_LE(std::fabs(ticks[k] - (x0 + (x10 - x0) * (2 + 3 * k) / 10.0)), 1.01) << k;
  const int row = f.top + (f.bottom - f.top) / 3;
  EXPECT_EQ(ColumnsWhere(image, f, row, IsGridGrey), ticks);
  // Without the option: the ticks and no lines.
  const QImage plain = Paint(dir, "plot([0 10], [0 10], 'r'); ticks('x', [2 5 8])");
  EXPECT_EQ(BottomTicks(plain, f, false), ticks);
  EXPECT_TRUE(ColumnsWhere(plain, f, row, IsGridGrey).empty());
}

TEST(VzrunPng, TwelvePolarLinesThroughTheOrigin) {
  oxe::test::ProgramDirectory dir("vzrun_png");
  const QImage image =
      Paint(dir, "polar(linspace(0, 6.3, 64), ones(1, 64), 'r'); plotoption('xgrid')");
  // The red unit circle gives the origin and the scale.
  int minX = 1 << 20, maxX = -1, minY = 1 << 20, maxY = -1;
  for (Pixel p : RedPixels(image)) {
    minX = std::min(minX, p.x);
    maxX = std::max(maxX, p.x);
    minY = std::min(minY, p.y);
    maxY = std::max(maxY, p.y);
  }
  const double cx = (minX + maxX) / 2.0, cy = (minY + maxY) / 2.0, r = (maxX - minX) / 2.0;
  // Around a circle of half the radius: grey where a spoke crosses it.
  std::vector<double> crossings;
  double last = -10;
  for (int tenth = 0; tenth < 3600; ++tenth) {
    const double degrees = tenth / 10.0, a = degrees * M_PI / 180;
    // A diagonal line of pixels can be crossed between two that touch at a
    // corner: the pixel's right and lower neighbours count too.
    const int x = int(std::lround(cx + 0.5 * r * std::cos(a)));
    const int y = int(std::lround(cy - 0.5 * r * std::sin(a)));
    if (!IsGridGreyCoverage(image.pixel(x, y)) && !IsGridGreyCoverage(image.pixel(x + 1, y)) &&
        !IsGridGreyCoverage(image.pixel(x, y + 1))) {
      continue;
    }
    if (degrees - last > 2) crossings.push_back(degrees);
    last = degrees;
  }
  // A spoke crossing at 0 degrees may also be seen just below 360.
  if (crossings.size() == 25 && crossings.back() > 355) crossings.pop_back();
  ASSERT_EQ(crossings.size(), 24u) << ::testing::PrintToString(crossings);
  for (size_t k = 0; k < crossings.size(); ++k)
    EXPECT_NEAR(crossings[k], 15.0 * k, 2.0) << k;
  // No spokes without the option.
  const QImage plain = Paint(dir, "polar(linspace(0, 6.3, 64), ones(1, 64), 'r')");
  const QRgb at30 = plain.pixel(int(std::lround(cx + 0.5 * r * std::cos(M_PI / 6))),
                                int(std::lround(cy - 0.5 * r * std::sin(M_PI / 6))));
  EXPECT_FALSE(IsGridGreyCoverage(at30));
}

struct LegendBox {
  int left = -1, right = -1, top = -1, bottom = -1;
};

// The black box whose corner is at (x, y), walking its edges from there.
LegendBox BoxFromCorner(const QImage& image, int x, int y, int dx, int dy) {
  int endX = x, endY = y;
  while (IsBlack(image.pixel(endX + dx, y))) endX += dx;
  while (IsBlack(image.pixel(x, endY + dy))) endY += dy;
  return {std::min(x, endX), std::max(x, endX), std::min(y, endY), std::max(y, endY)};
}

// Mean row of the pixels of one colour inside the box.
template <class Is>
double MeanRowInside(const QImage& image, const LegendBox& b, Is is) {
  double sum = 0;
  int n = 0;
  for (int y = b.top + 1; y < b.bottom; ++y)
    for (int x = b.left + 1; x < b.right; ++x)
      if (is(image.pixel(x, y))) sum += y, ++n;
  EXPECT_GT(n, 3);
  return n ? sum / n : -1;
}

TEST(VzrunPng, LegendBoxInsetEightUnitsInItsCorner) {
  oxe::test::ProgramDirectory dir("vzrun_png");
  const std::string curves =
      "plot([0 10], [0 10], 'r'); plot([0 10], [10 0], 'b'); "
      "legend(sprintf('rising\\nfalling'), 'r,b'); plotoption('legend'); ";
  struct Case {
    const char* corner;
    bool right, top;
  } cases[] = {{"", true, true}, {"plotoption('bllegend')", false, false}};
  for (const Case& c : cases) {
    const QImage image = Paint(dir, curves + c.corner);
    const Frame f = FindFrame(image);
    // The corner of the box 8 units in from the frame's corner.
    const int x = c.right ? f.right - 8 : f.left + 8, y = c.top ? f.top + 8 : f.bottom - 8;
    ASSERT_TRUE(IsBlack(image.pixel(x, y))) << c.corner;
    EXPECT_FALSE(IsBlack(image.pixel(c.right ? x + 1 : x - 1, y))) << c.corner;
    EXPECT_FALSE(IsBlack(image.pixel(x, c.top ? y - 1 : y + 1))) << c.corner;
    const LegendBox box = BoxFromCorner(image, x, y, c.right ? -1 : 1, c.top ? 1 : -1);
    EXPECT_GT(box.right - box.left, 40) << c.corner;
    EXPECT_GT(box.bottom - box.top, 20) << c.corner;
    // The red sample above the blue one.
    EXPECT_LT(MeanRowInside(image, box, IsRed), MeanRowInside(image, box, IsBlue)) << c.corner;
  }
  // Too wide for the plot: no box, nothing black inside the frame.
  const QImage wide = Paint(dir, "plot([0 10], [0 10], 'r'); legend(repmat('w', 1, 200)); "
                                 "plotoption('legend')");
  const Frame f = FindFrame(wide);
  int black = 0;
  for (int y = f.top + 6; y < f.bottom - 6; ++y)
    for (int x = f.left + 6; x < f.right - 6; ++x) black += IsBlack(wide.pixel(x, y));
  EXPECT_EQ(black, 0);
}

TEST(VzrunPng, RedStepResponseThroughItsValueAtOne) {
  oxe::test::ProgramDirectory dir("vzrun_png");
  // A blue line at value 1 from t = 0 to 5 gives the window's scale; the
  // step's lead-in before t = 0 lies at value 0.
  const QImage image =
      Paint(dir, "scale([0 5 0 1]); step(1, [1 1], 'r'); plot([0 5], [1 1], 'b')");
  const std::vector<Pixel> red = RedPixels(image);
  std::vector<Pixel> blue;
  for (int y = 0; y < image.height(); ++y)
    for (int x = 0; x < image.width(); ++x) {
      const QRgb c = image.pixel(x, y);
      if (qBlue(c) > 180 && qRed(c) < 90 && qGreen(c) < 90) blue.push_back({x, y});
    }
  ASSERT_GT(red.size(), 100u);
  ASSERT_GT(blue.size(), 100u);
  const auto [left, right] = std::minmax_element(
      blue.begin(), blue.end(), [](Pixel a, Pixel b) { return a.x < b.x; });
  const double x0 = left->x, x5 = right->x, y1 = left->y;
  const double y0 = std::min_element(red.begin(), red.end(), [](Pixel a, Pixel b) {
                      return a.x < b.x;
                    })->y;
  const double x = x0 + (x5 - x0) / 5.0;
  const double y = y0 + (y1 - y0) * (1 - std::exp(-1.0));
  double nearest = 1e9;
  for (Pixel p : red) nearest = std::min(nearest, std::hypot(p.x - x, p.y - y));
  EXPECT_LT(nearest, 2.0) << x << "," << y;
}

}  // namespace

namespace {

struct Box {
  int x0 = 1 << 30, x1 = -1, y0 = 1 << 30, y1 = -1;
  double CentreX() const { return (x0 + x1) / 2.0; }
  double CentreY() const { return (y0 + y1) / 2.0; }
};

Box RedBox(const QImage& image) {
  Box b;
  for (Pixel p : RedPixels(image)) {
    b.x0 = std::min(b.x0, p.x);
    b.x1 = std::max(b.x1, p.x);
    b.y0 = std::min(b.y0, p.y);
    b.y1 = std::max(b.y1, p.y);
  }
  return b;
}

}  // namespace

TEST(VzrunPng, TextCentredOnItsPointOrStartingThere) {
  oxe::test::ProgramDirectory dir("vzrun_png");
  const std::string plot = "plot([0 10], [0 10], 'w'); ";
  const Box centred = RedBox(Paint(dir, plot + "text(5, 5, 'HELLO', Color = 'red')"));
  const Box left = RedBox(Paint(dir, plot + "text(5, 5, 'HELLO', 'l', Color = 'red')"));
  ASSERT_GT(centred.x1 - centred.x0, 20);
  // The same text, moved right by half its width, on the same line.
  EXPECT_NEAR(left.x1 - left.x0, centred.x1 - centred.x0, 1);
  EXPECT_NEAR(left.x0, centred.CentreX(), 3);
  EXPECT_NEAR(left.CentreY(), centred.CentreY(), 1);
  // The point (5, 5) is the middle of the plot rectangle.
  const Box corner = RedBox(Paint(dir, "plot([0 10], [0 10], 'r')"));
  EXPECT_NEAR(centred.CentreX(), corner.CentreX(), 4);
  EXPECT_NEAR(centred.CentreY(), corner.CentreY(), 4);
}

TEST(VzrunPng, TwoSlidersOfOneRowOnOneCentreLine) {
  oxe::test::ProgramDirectory dir("vzrun_png");
  // Red thumbs at 3 and 7 of two sliders sharing a row (a tab after the
  // first caption).
  const QImage image = Paint(dir, "slider(sprintf('a\\tb'), [3; 7], [0 10], '', 'r')");
  const std::vector<Pixel> red = RedPixels(image);
  ASSERT_FALSE(red.empty());
  int split = 0;
  for (Pixel p : red) split += p.x;
  split /= int(red.size());
  Box first, second;
  for (Pixel p : red) {
    Box& b = p.x < split ? first : second;
    b.x0 = std::min(b.x0, p.x);
    b.x1 = std::max(b.x1, p.x);
    b.y0 = std::min(b.y0, p.y);
    b.y1 = std::max(b.y1, p.y);
  }
  ASSERT_GE(first.x1, 0);
  ASSERT_GE(second.x1, 0);
  EXPECT_EQ(first.y0, second.y0);
  EXPECT_EQ(first.y1, second.y1);
  EXPECT_GT(second.x0, first.x1 + 50);
  // Inside the picture, away from its edges.
  EXPECT_GT(first.x0, 20);
  EXPECT_LT(second.x1, 620);
}

// An application's controls composed from the skin: the checked box (the
// first of its row) shows the skin's blue mark and the unchecked one none;
// the push buttons below show the skin's 0xE5E5E5 fill between the edges
// of their frames.
TEST(VzrunPng, SkinnedCheckBoxAndPushButton) {
  oxe::test::ProgramDirectory dir("vzrun_png");
  dir.Write("app.vz",
            "title \"skin\"\nfigure \"A\"\ndraw show\nfunctions {@\nfunction show\n"
            "  button(sprintf('Check\\tone\\ttwo'), 1, 'c');\n"
            "  button(sprintf('Push\\tGo\\tStop'), 0, 'b');\n@}\n");
  const std::string folder = (dir.path() / "pictures").string();
  const Outcome outcome = dir.Run(VZRUN, {"app.vz", "--png", folder}, dir.path());
  ASSERT_EQ(outcome.exitCode, 0) << outcome.err;
  QImage image;
  ASSERT_TRUE(image.load(QString::fromStdString(folder + "/app.png"))) << outcome.out << outcome.err;
  Box blue, fill;
  int fillCount = 0;
  for (int y = 0; y < image.height(); ++y)
    for (int x = 0; x < image.width(); ++x) {
      const QRgb c = image.pixel(x, y);
      if (qBlue(c) - qRed(c) > 80) {
        blue.x0 = std::min(blue.x0, x);
        blue.x1 = std::max(blue.x1, x);
        blue.y0 = std::min(blue.y0, y);
        blue.y1 = std::max(blue.y1, y);
      }
      if (c == 0xFFE5E5E5) {
        ++fillCount;
        fill.x0 = std::min(fill.x0, x);
        fill.x1 = std::max(fill.x1, x);
        fill.y0 = std::min(fill.y0, y);
        fill.y1 = std::max(fill.y1, y);
      }
    }
  ASSERT_GE(blue.x1, 0) << "no blue mark";
  // One mark, about 10 pixels across, in the left half: the second box has none.
  EXPECT_LE(blue.x1 - blue.x0, 14);
  EXPECT_LE(blue.y1 - blue.y0, 14);
  EXPECT_LT(blue.x1, image.width() / 2);
  // Two buttons' fills, in the row below the check boxes.
  EXPECT_GT(fillCount, 40);
  EXPECT_GT(fill.y0, blue.y1);
  EXPECT_LT(fill.x0, image.width() / 2);
  EXPECT_GT(fill.x1, image.width() / 2);
}

// The basic z-plane grid is the unit circle: it passes through the ends of a
// red diameter, the top of a blue radius and the point at 45 degrees, and
// leaves the inside empty.
TEST(VzrunPng, ZPlaneGridIsTheUnitCircle) {
  oxe::test::ProgramDirectory dir("vzrun_png");
  const QImage image = Paint(dir,
                             "scale([-1.5 1.5 -1.5 1.5]); zgrid;"
                             "plot([-1 1], [0 0], 'r'); plot([0 0], [0 1], 'b')");
  const Box red = RedBox(image);
  ASSERT_GT(red.x1, red.x0);
  int blueTop = 1 << 30;
  for (int y = 0; y < image.height(); ++y)
    for (int x = 0; x < image.width(); ++x)
      if (IsBlue(image.pixel(x, y))) blueTop = std::min(blueTop, y);
  const auto gridNear = [&](double x, double y) {
    for (int dy = -2; dy <= 2; ++dy)
      for (int dx = -2; dx <= 2; ++dx) {
        const int px = static_cast<int>(std::lround(x)) + dx, py = static_cast<int>(std::lround(y)) + dy;
        if (px < 0 || py < 0 || px >= image.width() || py >= image.height()) continue;
        const QRgb c = image.pixel(px, py);
        if (qGray(c) < 230 && !IsRed(c) && !IsBlue(c)) return true;
      }
    return false;
  };
  const double cx = red.CentreX(), cy = red.CentreY();
  const double rx = (red.x1 - red.x0) / 2.0, ry = cy - blueTop;
  EXPECT_TRUE(gridNear(red.x0, cy));
  EXPECT_TRUE(gridNear(red.x1, cy));
  EXPECT_TRUE(gridNear(cx, blueTop));
  EXPECT_TRUE(gridNear(cx + rx * std::sqrt(0.5), cy + ry * std::sqrt(0.5)));
  EXPECT_FALSE(gridNear(cx + rx / 2, cy - ry / 2));
}

// A formula is laid out and drawn in the picture: a fraction stands taller
// than its numerator alone, and a square root is wider than its radicand.
TEST(VzrunPng, FormulasDrawnByTheirLayout) {
  const auto redBoxOf = [](const std::string& mathml) {
    oxe::test::ProgramDirectory dir("vzrun_png");
    return RedBox(Paint(dir, "math(0, 0, '" + mathml + "', fontset('Size', 20, 'Color', 'red'))"));
  };
  const Box numerator = redBoxOf("<mi>a</mi>");
  const Box fraction = redBoxOf("<mfrac><mi>a</mi><mi>b</mi></mfrac>");
  const Box root = redBoxOf("<msqrt><mi>a</mi></msqrt>");
  ASSERT_GT(numerator.y1, numerator.y0);
  EXPECT_GT(fraction.y1 - fraction.y0, 2 * (numerator.y1 - numerator.y0));
  EXPECT_GT(root.x1 - root.x0, numerator.x1 - numerator.x0);
  EXPECT_GT(root.y1 - root.y0, numerator.y1 - numerator.y0);
}

namespace {

// Data to picture pixels from two reference segments drawn by the case: a
// red horizontal one from x = xa to x = xb and a blue vertical one from
// y = ya to y = yb.
struct DataToPixels {
  double xa, xb, ya, yb;
  Box red, blue;
  double X(double x) const { return red.x0 + (x - xa) / (xb - xa) * (red.x1 - red.x0); }
  double Y(double y) const { return blue.y1 - (y - ya) / (yb - ya) * (blue.y1 - blue.y0); }
};

template <class Is>
Box ColourBox(const QImage& image, Is is) {
  Box b;
  for (int y = 0; y < image.height(); ++y)
    for (int x = 0; x < image.width(); ++x)
      if (is(image.pixel(x, y))) {
        b.x0 = std::min(b.x0, x);
        b.x1 = std::max(b.x1, x);
        b.y0 = std::min(b.y0, y);
        b.y1 = std::max(b.y1, y);
      }
  return b;
}

// A grid-grey pixel within two pixels of the data point; a line between
// pixel centres is drawn lighter, so any neutral grey from the grid's own
// to near white counts.
bool IsGridShade(QRgb c) {
  return qRed(c) == qGreen(c) && qGreen(c) == qBlue(c) && qRed(c) >= 0xA0 && qRed(c) <= 0xF4;
}

bool GridNear(const QImage& image, const DataToPixels& map, double x, double y) {
  const long cx = std::lround(map.X(x)), cy = std::lround(map.Y(y));
  for (long dy = -2; dy <= 2; ++dy)
    for (long dx = -2; dx <= 2; ++dx) {
      const int px = static_cast<int>(cx + dx), py = static_cast<int>(cy + dy);
      if (px >= 0 && py >= 0 && px < image.width() && py < image.height() &&
          IsGridShade(image.pixel(px, py)))
        return true;
    }
  return false;
}

struct GridProbe {
  double x, y;
  bool grid;
};

struct GridPicture {
  const char* name;
  std::string text;  // draws the grid
  std::vector<GridProbe> probes;
  double left = -2, right = 0, bottom = -2, top = 2;  // the reference segments
};

}  // namespace

// The control-design grids in data coordinates: each probe point lies on a
// curve the grid must draw (or away from every curve it draws). A red
// segment along y = 0 and a blue one along x = 0.5, as long as the scale
// allows, give the scale.
TEST(VzrunPng, ControlDesignGridsPassThroughTheirCurves) {
  const double r3 = std::sqrt(3.0), h = std::sqrt(0.5);
  const GridPicture cases[] = {
      // The imaginary axis alone at the basic level.
      {"sgrid", "scale([-2 1 -2 2]); sgrid",
       {{0, 1.5, true}, {0, -1.5, true}, {-1, r3, false}, {-h, h, false}}},
      // A damping ratio of one half: the rays at 60 degrees from the
      // negative real axis.
      {"sgrid damping", "scale([-2 1 -2 2]); sgrid(0.5)",
       {{-1, r3, true}, {-1, -r3, true}, {-0.5, 0.5 * r3, true}, {-1, 1, false}}},
      // A natural frequency of one: the unit circle about the origin.
      {"sgrid frequency", "scale([-2 1 -2 2]); sgrid([], 1)",
       {{-h, h, true}, {-h, -h, true}, {-0.6, 0.8, true}, {-0.3, 0.3, false}}},
      // The Hall grid: the unit circle and the real axis; the 0 dB line
      // x = -1/2 and the circle about (-1/2, 0) of radius 1/2 only when full.
      {"hgrid", "scale([-2 2 -2 2]); hgrid",
       {{0.6, 0.8, true}, {-0.8, -0.6, true}, {1.5, 0, true}, {-0.5, 1.5, false},
        {-0.5, 0.5, false}}},
      {"hgrid full", "scale([-2 2 -2 2]); plotoption('fullgrid'); hgrid",
       {{0.6, 0.8, true}, {-0.5, 1.5, true}, {-0.5, 0.5, true}, {-0.5 + 0.5 * h, -0.5 * h, true}}},
      // The Nichols grid: phase -180 degrees (x = -pi) and unit gain.
      {"ngrid", "scale([-7 1 0 3]); ngrid",
       {{-M_PI, 2.5, true}, {-M_PI, 0.5, true}, {-5, 1, true}, {0.8, 1, true}, {-5, 2.5, false}},
       -6, 0, 0, 3},
  };
  oxe::test::ProgramDirectory dir("vzrun_png");
  for (const GridPicture& c : cases) {
    SCOPED_TRACE(c.name);
    const auto number = [](double v) { return std::to_string(v); };
    const QImage image =
        Paint(dir, c.text + "; plot([" + number(c.left) + " " + number(c.right) + "], [0 0], 'r');" +
                       "plot([0.5 0.5], [" + number(c.bottom) + " " + number(c.top) + "], 'b')");
    DataToPixels map{c.left, c.right, c.bottom, c.top, RedBox(image), ColourBox(image, IsBlue)};
    ASSERT_GT(map.red.x1, map.red.x0);
    ASSERT_GT(map.blue.y1, map.blue.y0);
    for (const GridProbe& p : c.probes)
      EXPECT_EQ(GridNear(image, map, p.x, p.y), p.grid) << "at (" << p.x << ", " << p.y << ")";
  }
}

// The root locus of s(s + 2) + k over a red reference: its branches meet on
// the real axis at -1 and leave it vertically, so the locus passes through
// (-1, +-1).
TEST(VzrunPng, RootLocusBranchesLeaveTheRealAxisAtTheirMeetingPoint) {
  oxe::test::ProgramDirectory dir("vzrun_png");
  const QImage image = Paint(dir,
                             "scale([-3 1 -2 2]); rlocus(1, [1 2 0]);"
                             "plot([-1 0], [0 0], 'r'); plot([0.5 0.5], [0 1], 'b')");
  DataToPixels map{-1, 0, 0, 1, RedBox(image), ColourBox(image, IsBlue)};
  ASSERT_GT(map.red.x1, map.red.x0);
  const auto inkNear = [&](double x, double y) {
    const long cx = std::lround(map.X(x)), cy = std::lround(map.Y(y));
    for (long dy = -2; dy <= 2; ++dy)
      for (long dx = -2; dx <= 2; ++dx) {
        const QRgb c = image.pixel(static_cast<int>(cx + dx), static_cast<int>(cy + dy));
        if (qGray(c) < 200 && !IsRed(c) && !IsBlue(c)) return true;
      }
    return false;
  };
  EXPECT_TRUE(inkNear(-1, 1));
  EXPECT_TRUE(inkNear(-1, -1));
  EXPECT_TRUE(inkNear(-1, 1.5));
  EXPECT_FALSE(inkNear(-0.5, 1));
  EXPECT_FALSE(inkNear(-2, 1));
}

// The root statistic map of (s + 1)^2 with unit coefficient covariance:
// black at the double root, the level colours by the statistic along the
// real axis, and the same colour in mirrored rows. A red line at y = 1.5
// and a magenta one at x = 0.8 give the scale.
TEST(VzrunPng, RootStatisticMapBlackAtTheRootAndMirroredAboutTheAxis) {
  oxe::test::ProgramDirectory dir("vzrun_png");
  const QImage image = Paint(dir,
                             "scale([-2 1 -2 2]); erlocus([1 2 1], [1 0; 0 1]);"
                             "plot([-1 0], [1.5 1.5], 'r'); plot([0.8 0.8], [0 1], 'm')");
  const auto isMagenta = [](QRgb c) { return c == 0xFFFF00FF; };
  DataToPixels map{-1, 0, 0, 1, RedBox(image), ColourBox(image, isMagenta)};
  ASSERT_GT(map.red.x1, map.red.x0);
  ASSERT_GT(map.blue.y1, map.blue.y0);
  const auto at = [&](double x, double y) {
    return image.pixel(static_cast<int>(std::lround(map.X(x))),
                       static_cast<int>(std::lround(map.Y(y)))) & 0xFFFFFF;
  };
  // On the real axis the statistic is P(s)^2 / (s^2 + 1): 0 at -1, 2.6 at
  // 0.3 (above 1, grey) and 8 at 0.9 (above 4, white).
  EXPECT_EQ(at(-1, 0), 0x000000u);
  EXPECT_EQ(at(0.9, 0), 0xFFFFFFu);
  // The real axis is the one row computed with y = 0 (its own statistic):
  // find it near where the scale puts it; every other row has its mirror.
  const int x03 = static_cast<int>(std::lround(map.X(0.3)));
  int axisRow = -1;
  for (int y = static_cast<int>(map.Y(0)) - 3; y <= map.Y(0) + 3; ++y)
    if ((image.pixel(x03, y) & 0xFFFFFF) == 0xCCCCCCu) axisRow = y;
  ASSERT_GE(axisRow, 0);
  EXPECT_EQ(image.pixel(x03, axisRow - 1) & 0xFFFFFF, 0xFFFFFFu);
  int compared = 0;
  for (int r = 1; r < 120; r += 3)
    for (int x = static_cast<int>(map.X(-1.8)); x < map.X(0.6); x += 5) {
      EXPECT_EQ(image.pixel(x, axisRow - r), image.pixel(x, axisRow + r)) << x << " " << r;
      ++compared;
    }
  EXPECT_GT(compared, 100);
}

// Painting writes each slider's box back into its object: a dump taken after
// --png shows boxes inside the picture, one row below the other, and the
// thumb drawn where the value puts it between the box's ends.
TEST(VzrunPng, SliderBoxesWrittenBackByThePaint) {
  oxe::test::ProgramDirectory dir("vzrun_png");
  const std::string folder = (dir.path() / "pictures").string();
  const Outcome outcome =
      dir.Run(VZRUN,
              {"-e", "slider('a', 0.5, [0 1]); slider('b', 0.2, [0 1])", "--png", folder,
               "--dump-figures"},
              dir.path());
  ASSERT_EQ(outcome.exitCode, 0) << outcome.err;
  QImage image;
  ASSERT_TRUE(image.load(QString::fromStdString(folder + "/0.png")));
  struct Slider {
    double x0, x1, y, height, value;
  };
  std::vector<Slider> sliders;
  std::istringstream lines(outcome.out);
  for (std::string line; std::getline(lines, line);) {
    if (line.rfind("66 ", 0) != 0) continue;
    std::istringstream fields(line.substr(line.find('|') + 1));
    double skip, x0, x1, y, height, value;
    fields >> skip >> skip >> skip >> x0 >> x1 >> y >> height >> skip >> value;
    sliders.push_back({x0, x1, y, height, value});
  }
  ASSERT_EQ(sliders.size(), 2u) << outcome.out;
  for (const Slider& s : sliders) {
    EXPECT_GE(s.x0, 0);
    EXPECT_GT(s.x1, s.x0 + 50);
    EXPECT_LE(s.x1, image.width());
    EXPECT_GT(s.y, 0);
    EXPECT_LT(s.y, image.height());
    EXPECT_GT(s.height, 4);
    // The thumb: the dark outline of the skin's knob crosses the track's
    // centre line near where the value lies, and nowhere else inside it.
    // The stress run's smallest block leaves the skin no canvas, and a
    // control without one is not drawn.
    if (oxe::test::StressMode()) continue;
    const int thumbX = static_cast<int>(std::lround(s.x0 + s.value * (s.x1 - s.x0)));
    const int row = static_cast<int>(std::lround(s.y));
    const auto dark = [&](int x) { return qGray(image.pixel(x, row)) < 170; };
    bool thumb = false, elsewhere = false;
    for (int x = static_cast<int>(s.x0) + 4; x < static_cast<int>(s.x1) - 4; ++x) {
      if (!dark(x)) continue;
      if (std::abs(x - thumbX) <= 7) thumb = true;
      else elsewhere = true;
    }
    EXPECT_TRUE(thumb) << "thumb of value " << s.value << " at " << thumbX;
    EXPECT_FALSE(elsewhere) << "slider of value " << s.value;
  }
  EXPECT_GE(sliders[1].y - sliders[0].y, sliders[0].height);
}

// A legend dragged towards the lower left of an application's figure: in
// the picture painted after the release, its box stands 8 units in from the
// frame's bottom-left corner, with the red sample above the blue one.
TEST(VzrunPng, LegendDraggedIntoTheBottomLeftCorner) {
  oxe::test::ProgramDirectory dir("vzrun_png");
  dir.Write("app.vz",
            "title \"legend\"\nvariable p\ninit p = 0\nfigure \"A\"\ndraw show\nmousedrag 9 p = _x1\n"
            "functions {@\nfunction show\n  plot(0:4, 0:4, 'r');\n  plot(0:4, 4:-1:0, 'b');\n"
            "  legend(sprintf('up\\ndown'), 'r,b');\n@}\n");
  const std::string folder = (dir.path() / "pictures").string();
  const Outcome outcome = dir.Run(VZRUN, {"app.vz", "--drag", "600,50,60,440", "--png", folder}, dir.path());
  ASSERT_EQ(outcome.exitCode, 0) << outcome.err;
  QImage image;
  ASSERT_TRUE(image.load(QString::fromStdString(folder + "/app.png")));
  const Frame f = FindFrame(image);
  const int x = f.left + 8, y = f.bottom - 8;
  ASSERT_TRUE(IsBlack(image.pixel(x, y)));
  EXPECT_FALSE(IsBlack(image.pixel(x - 1, y)));
  EXPECT_FALSE(IsBlack(image.pixel(x, y + 1)));
  const LegendBox box = BoxFromCorner(image, x, y, 1, -1);
  EXPECT_GT(box.right - box.left, 20);
  EXPECT_GT(box.bottom - box.top, 20);
  EXPECT_LT(MeanRowInside(image, box, IsRed), MeanRowInside(image, box, IsBlue));
  // Nothing left of it at the top right.
  EXPECT_FALSE(IsBlack(image.pixel(f.right - 8, f.top + 8)));
}
