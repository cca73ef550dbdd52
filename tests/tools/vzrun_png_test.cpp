// vzrun's --png option: every figure with a display list painted at
// 640 x 480 into DIR/ID.png, read back pixel by pixel.
#include <QColor>
#include <QImage>
#include <algorithm>
#include <cmath>
#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "support/runner_process.h"

namespace {

using Outcome = oxe::test::RunnerOutcome;

struct Pixel {
  int x, y;
};

bool IsRed(QRgb c) { return qRed(c) > 180 && qGreen(c) < 90 && qBlue(c) < 90; }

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
