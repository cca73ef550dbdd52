// vzrun's pictures of formulas: laid out at the size of the text around
// them, the integral sign stretched to its laid-out height, and a formula
// beside the frame drawn on to the subplot's edge. Each figure is an
// application whose draw handler holds the commands, painted with --png.
#include <QColor>
#include <QImage>
#include <algorithm>
#include <climits>
#include <string>

#include <gtest/gtest.h>

#include "pixel_colours.h"
#include "support/runner_process.h"

namespace vzrun_formulas {

// The application of one figure whose draw handler runs `body`.
QImage PaintApp(const std::string& body) {
  oxe::test::ProgramDirectory dir("vzrun_formulas");
  dir.Write("app.vz", "title \"t\"\nfunctions\n{@\nfunction show\n  " + body +
                          "\n@}\nfigure \"A\"\ndraw show\n");
  const std::string folder = (dir.path() / "pictures").string();
  const oxe::test::RunnerOutcome outcome =
      dir.Run(VZRUN, {"app.vz", "--png", folder}, dir.path());
  EXPECT_EQ(outcome.exitCode, 0) << body << "\n" << outcome.err;
  QImage image;
  EXPECT_TRUE(image.load(QString::fromStdString(folder + "/app.png"))) << body;
  return image;
}

// Ink of a colour, smoothed edges included: the colour's channel stands
// well above the other two.
bool IsRedInk(QRgb c) { return qRed(c) - std::max(qGreen(c), qBlue(c)) > 60; }
bool IsBlueInk(QRgb c) { return qBlue(c) - std::max(qRed(c), qGreen(c)) > 60; }

struct Ink {
  int x0 = INT_MAX, x1 = INT_MIN, y0 = INT_MAX, y1 = INT_MIN;
  int Height() const { return y1 >= y0 ? y1 - y0 + 1 : 0; }
};

// The ink of a colour between columns `from` and `to`.
template <class Is>
Ink InkOf(const QImage& image, Is is, int from, int to) {
  Ink ink;
  for (int y = 0; y < image.height(); ++y)
    for (int x = std::max(from, 0); x < std::min(to, image.width()); ++x)
      if (is(image.pixel(x, y))) {
        ink.x0 = std::min(ink.x0, x);
        ink.x1 = std::max(ink.x1, x);
        ink.y0 = std::min(ink.y0, y);
        ink.y1 = std::max(ink.y1, y);
      }
  return ink;
}

// Axes from 0 to 1 both ways, drawn in a colour the checks do not look for.
const std::string kUnitAxes = "plot([0 1], [0 1], 'g'); ";

// Texts in red and formulas in blue, alternating at the default size: every
// formula stands as tall as the text, and so does the text after them.
TEST(VzrunPngFormulas, FormulasTakeTheSizeOfTheTextAroundThem) {
  const QImage image = PaintApp(
      kUnitAxes +
      "text(0.05, 0.8, '12', 'l', Color = 'red'); "
      "math(0.3, 0.8, '<mn>12</mn>', 'l', fontset('Color', 'blue')); "
      "math(0.6, 0.8, '<mn>12</mn>', 'l', fontset('Color', 'blue')); "
      "text(0.85, 0.8, '12', 'l', Color = 'red');");
  ASSERT_FALSE(image.isNull());
  const int middle = image.width() / 2;
  const Ink firstText = InkOf(image, IsRedInk, 0, middle);
  const Ink lastText = InkOf(image, IsRedInk, middle, image.width());
  const Ink firstFormula = InkOf(image, IsBlueInk, 0, middle);
  const Ink secondFormula = InkOf(image, IsBlueInk, middle, image.width());
  ASSERT_GT(firstText.Height(), 5);
  EXPECT_GE(firstFormula.Height(), firstText.Height());
  EXPECT_GE(secondFormula.Height(), firstText.Height());
  EXPECT_EQ(lastText.Height(), firstText.Height());
  // A formula of a given size draws its digits as tall as a text of that size.
  const QImage sized = PaintApp(kUnitAxes +
                                "text(0.1, 0.5, '12', 'l', Color = 'red', Size = 30); "
                                "math(0.6, 0.5, '<mn>12</mn>', 'l', "
                                "fontset('Color', 'blue', 'Size', 30));");
  const int text = InkOf(sized, IsRedInk, 0, sized.width()).Height();
  EXPECT_GT(text, 15);
  EXPECT_GE(InkOf(sized, IsBlueInk, 0, sized.width()).Height(), text);
}

// The integral sign is stretched over the height of its operand's letters:
// well above the x-height of the text beside it, at the default size and
// at a large one.
TEST(VzrunPngFormulas, TheIntegralSignStandsTallerThanTheLetters) {
  for (const std::string size : {"", ", 'Size', 40"}) {
    const std::string textSize = size.empty() ? "" : ", Size = 40";
    const QImage image =
        PaintApp(kUnitAxes + "text(0.1, 0.5, 'x', 'l', Color = 'red'" + textSize + "); " +
                 "math(0.6, 0.5, '<mo>&#x222B;</mo>', 'l', fontset('Color', 'blue'" + size +
                 "));");
    ASSERT_FALSE(image.isNull());
    const int xHeight = InkOf(image, IsRedInk, 0, image.width()).Height();
    const Ink sign = InkOf(image, IsBlueInk, 0, image.width());
    ASSERT_GT(xHeight, 4) << size;
    EXPECT_GE(sign.Height(), 1.6 * xHeight) << size;
    // A stroke, not a blot: narrower than it is tall.
    EXPECT_LT(sign.x1 - sign.x0, sign.Height()) << size;
  }
}

// A formula whose point lies on the frame's top edge, aligned by its bottom,
// reaches above the frame into the subplot's top margin; it is cut only
// where the subplot ends.
TEST(VzrunPngFormulas, AFormulaBesideTheFrameIsCutOnlyAtTheSubplotsEdge) {
  const QImage image = PaintApp(
      "plot([0 1], [0 1], 'g'); scale([0 1 0 1]); "
      "math(0.5, 1, '<mfrac><mi>a</mi><mi>b</mi></mfrac>', 'b', "
      "fontset('Color', 'blue', 'Size', 16));");
  ASSERT_FALSE(image.isNull());
  // The frame's top: the first dark pixel from the top in a column that no
  // label or formula crosses.
  const int column = image.width() / 4;
  int frameTop = -1;
  for (int y = 0; y < image.height() && frameTop < 0; ++y) {
    const QRgb c = image.pixel(column, y);
    if (qRed(c) < 80 && qGreen(c) < 80 && qBlue(c) < 80) frameTop = y;
  }
  ASSERT_GT(frameTop, 5);
  const Ink formula = InkOf(image, IsBlueInk, 0, image.width());
  ASSERT_GT(formula.Height(), 0);
  EXPECT_LT(formula.y0, frameTop - 5);
  EXPECT_GE(formula.y0, 0);
}

}  // namespace vzrun_formulas
