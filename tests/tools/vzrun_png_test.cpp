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
