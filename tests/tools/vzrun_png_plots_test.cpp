// Pictures of plots that once came out wrong, painted by vzrun --png and
// read back: the head of an arrow line in the line's colour, filled
// contour bands nested whole in colours that follow their values.
#include <QColor>
#include <QImage>
#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include <gtest/gtest.h>


#include "pixel_colours.h"
#include "support/runner_process.h"
#include "support/test_host.h"

namespace oxe::test::png_plots {

using Outcome = oxe::test::RunnerOutcome;
using oxe::test::IsRed;

// Runs vzrun -e text --png DIR and reads DIR/0.png.
QImage Paint(oxe::test::ProgramDirectory& dir, const std::string& text) {
  const std::string folder = (dir.path() / "pictures").string();
  const Outcome outcome = dir.Run(VZRUN, {"-e", text, "--png", folder}, dir.path());
  EXPECT_EQ(outcome.exitCode, 0) << outcome.err;
  QImage image;
  EXPECT_TRUE(image.load(QString::fromStdString(folder + "/0.png"))) << text;
  return image;
}

struct Pixel {
  int x, y;
};

std::vector<Pixel> PixelsWhere(const QImage& image, bool (*test)(QRgb)) {
  std::vector<Pixel> out;
  for (int y = 0; y < image.height(); ++y)
    for (int x = 0; x < image.width(); ++x)
      if (test(image.pixel(x, y))) out.push_back({x, y});
  return out;
}

TEST(VzrunPngPlots, ArrowHeadInTheLineColour) {
  oxe::test::ProgramDirectory dir("vzrun_png_plots");
  // A rising line whose head is at its upper right end, over a grid; the
  // colour given before and after the arrow.
  for (const char* style : {"ra", "ar"}) {
    const QImage image =
        Paint(dir, std::string("plot([0 1], [0 1], '") + style + "'); plotoption('xygrid')");
    const std::vector<Pixel> red = PixelsWhere(image, IsRed);
    ASSERT_FALSE(red.empty()) << style;
    const Pixel tip = *std::min_element(red.begin(), red.end(),
                                        [](Pixel a, Pixel b) { return a.y < b.y; });
    // The line alone leaves about one pixel per row near its tip; a filled
    // head of six pixels' length many more.
    int near = 0;
    for (Pixel p : red) near += std::hypot(p.x - tip.x, p.y - tip.y) < 12;
    EXPECT_GT(near, 45) << style;
  }
}

// The colours of the runs of at least `least` equal pixels along row y,
// leaving out the window's and the frame's greys and black.
std::vector<QRgb> ColourRuns(const QImage& image, int y, int least) {
  std::vector<QRgb> out;
  int x = 0;
  while (x < image.width()) {
    const QRgb c = image.pixel(x, y);
    int end = x;
    while (end < image.width() && image.pixel(end, y) == c) ++end;
    const bool grey = qRed(c) == qGreen(c) && qGreen(c) == qBlue(c) && c != 0xFFFFFFFF;
    if (end - x >= least && !grey && (out.empty() || out.back() != c)) out.push_back(c);
    x = end;
  }
  return out;
}

TEST(VzrunPngPlots, FilledContourBandsNestedAndOrdered) {
  oxe::test::ProgramDirectory dir("vzrun_png_plots");
  // A bowl: along the middle row the heights fall to 0 and rise again to
  // 4, crossing levels 0.5 to 3.5 on each side. Every band is filled (no
  // white), the bands are whole rings (the same colours in mirror order),
  // and no two bands share a colour.
  const QImage image = Paint(dir,
                             "[X, Y] = meshgrid(-2:0.05:2, -2:0.05:2); "
                             "contour(X.^2 + Y.^2, [-2 2 -2 2], 0.5:5.5, 'f')");
  std::vector<QRgb> runs = ColourRuns(image, image.height() / 2, 3);
  // The plot area's white margin around the grid.
  if (!runs.empty() && runs.back() == 0xFFFFFFFF) runs.pop_back();
  if (!runs.empty() && runs.front() == 0xFFFFFFFF) runs.erase(runs.begin());
  std::string seen;
  for (QRgb c : runs) seen += QColor(c).name().toStdString() + " ";
  ASSERT_EQ(runs.size(), 9u) << seen;
  for (size_t k = 0; k < runs.size(); ++k) {
    EXPECT_NE(runs[k], 0xFFFFFFFF) << k;
    EXPECT_EQ(runs[k], runs[runs.size() - 1 - k]) << k;
  }
  for (size_t a = 0; a < 5; ++a)
    for (size_t b = a + 1; b < 5; ++b) EXPECT_NE(runs[a], runs[b]) << a << " " << b;
}

}  // namespace oxe::test::png_plots
