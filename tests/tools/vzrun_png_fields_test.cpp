// Pictures of images, cells and areas painted by vzrun --png and read back:
// where the colours land and which grey a value gives.
#include <QColor>
#include <QImage>
#include <cstdlib>
#include <string>

#include <gtest/gtest.h>

#include "support/runner_process.h"

namespace {

using Outcome = oxe::test::RunnerOutcome;

// The picture planes of an image are made in the renderer's scratch memory,
// the free part of plot memory; stress mode starts from the smallest block,
// where a picture-sized image does not fit and is skipped.
bool SmallPlotMemory() { return std::getenv("OXE_TEST_STRESS") != nullptr; }

QImage PaintFields(oxe::test::ProgramDirectory& dir, const std::string& text) {
  const std::string folder = (dir.path() / "pictures").string();
  const Outcome outcome = dir.Run(VZRUN, {"-e", text, "--png", folder}, dir.path());
  EXPECT_EQ(outcome.exitCode, 0) << outcome.err;
  QImage image;
  EXPECT_TRUE(image.load(QString::fromStdString(folder + "/0.png"))) << text;
  return image.convertToFormat(QImage::Format_RGB32);
}

// The bounding box of the pixels of one colour.
struct FieldBox {
  int x0 = 1 << 30, y0 = 1 << 30, x1 = -1, y1 = -1;
  int count = 0;
};
FieldBox BoxOf(const QImage& image, QRgb colour) {
  FieldBox b;
  for (int y = 0; y < image.height(); ++y) {
    for (int x = 0; x < image.width(); ++x) {
      if ((image.pixel(x, y) & 0xFFFFFF) != (colour & 0xFFFFFF)) continue;
      b.x0 = std::min(b.x0, x);
      b.y0 = std::min(b.y0, y);
      b.x1 = std::max(b.x1, x);
      b.y1 = std::max(b.y1, y);
      ++b.count;
    }
  }
  return b;
}

TEST(VzrunPngFields, ColourImageRowZeroAtTheTop) {
  if (SmallPlotMemory()) GTEST_SKIP() << "images need a block larger than the smallest";
  oxe::test::ProgramDirectory dir("vzrun_png_fields");
  // Red at row 0, column 1 (top right); blue at row 1, column 1 (bottom right).
  const QImage image =
      PaintFields(dir, "image(cat(3, [0 1; 0 0], [0 0; 0 0], [0 0; 0 1])); plotoption('noframe')");
  const FieldBox red = BoxOf(image, qRgb(255, 0, 0));
  const FieldBox blue = BoxOf(image, qRgb(0, 0, 255));
  const FieldBox black = BoxOf(image, qRgb(0, 0, 0));
  ASSERT_GT(red.count, 1000);
  ASSERT_GT(blue.count, 1000);
  // Right half: both start where the black left half ends.
  EXPECT_EQ(red.x0, blue.x0);
  EXPECT_EQ(red.x1, blue.x1);
  EXPECT_GT(red.x0, black.x0 + 100);
  EXPECT_EQ(red.y1 + 1, blue.y0);
  // Each is a full quadrant: a rectangle with every pixel of its colour.
  EXPECT_EQ(red.count, (red.x1 - red.x0 + 1) * (red.y1 - red.y0 + 1));
  EXPECT_EQ(blue.count, (blue.x1 - blue.x0 + 1) * (blue.y1 - blue.y0 + 1));
}

TEST(VzrunPngFields, GreyAndColourMappedCells) {
  oxe::test::ProgramDirectory dir("vzrun_png_fields");
  // One cell of mean 0.5: grey 127 without a colour map.
  const QImage grey = PaintFields(dir, "pcolor([0.5 0.5; 0.5 0.5])");
  EXPECT_GT(BoxOf(grey, qRgb(127, 127, 127)).count, 50000);
  // Through a two-entry map the same cell takes the second entry.
  const QImage mapped = PaintFields(dir, "colormap([1 0 0; 0 1 0]); pcolor([0.5 0.5; 0.5 0.5])");
  EXPECT_GT(BoxOf(mapped, qRgb(0, 255, 0)).count, 50000);
  EXPECT_EQ(BoxOf(mapped, qRgb(127, 127, 127)).count, 0);
  // A grey image with the map: 0 red, 255 green.
  if (SmallPlotMemory()) return;
  const QImage image = PaintFields(dir, "colormap([1 0 0; 0 1 0]); image(uint8([0 255]))");
  const FieldBox red = BoxOf(image, qRgb(255, 0, 0));
  const FieldBox green = BoxOf(image, qRgb(0, 255, 0));
  ASSERT_GT(red.count, 1000);
  EXPECT_EQ(red.x1 + 1, green.x0);
}

TEST(VzrunPngFields, AreaFilledBelowItsCurve) {
  oxe::test::ProgramDirectory dir("vzrun_png_fields");
  // A triangle 0, 1, 0 over x 1..3, filled blue from the curve down to 0.
  const QImage image = PaintFields(dir, "area([0; 1; 0])");
  const FieldBox blue = BoxOf(image, qRgb(0, 0, 255));
  ASSERT_GT(blue.count, 10000);
  const int middle = (blue.x0 + blue.x1) / 2;
  const int quarter = (blue.x0 + middle) / 2;
  // Filled straight down from the curve: at the middle from the top of the
  // box, at a quarter only from half-way down.
  EXPECT_EQ(image.pixel(middle, blue.y0 + 3) & 0xFFFFFF, 0x0000FFu);
  EXPECT_EQ(image.pixel(middle, blue.y1 - 1) & 0xFFFFFF, 0x0000FFu);
  EXPECT_NE(image.pixel(quarter, blue.y0 + 3) & 0xFFFFFF, 0x0000FFu);
  EXPECT_EQ(image.pixel(quarter, blue.y1 - 1) & 0xFFFFFF, 0x0000FFu);
  EXPECT_EQ(image.pixel(quarter, (blue.y0 + 3 * blue.y1) / 4) & 0xFFFFFF, 0x0000FFu);
}

}  // namespace
