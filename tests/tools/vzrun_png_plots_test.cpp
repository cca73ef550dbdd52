// Pictures of plots that once came out wrong, painted by vzrun --png and
// read back: the head of an arrow line in the line's colour.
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

}  // namespace oxe::test::png_plots
