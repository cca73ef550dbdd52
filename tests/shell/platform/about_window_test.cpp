// The About window: where the picture and the texts land for a small and a
// large picture (pixel checks of the painted window), and the keys and the
// timer that close it.
#include <gtest/gtest.h>

#include <QFontMetrics>
#include <QPainter>
#include <QPointer>
#include <QTest>
#include <vector>

#include "shell/platform/about_window.h"
#include "shell/platform/painter_device.h"

namespace oxe::shell {
namespace {

const QRgb kPictureColor = qRgb(0xA0, 0xC0, 0xE0);

// Rows of dark (text) pixels, grouped into bands of consecutive rows.
struct Band {
  int top, bottom;  // rows, inclusive
  int left, right;  // columns, inclusive
};

bool Dark(QRgb pixel) { return qRed(pixel) < 100 && qGreen(pixel) < 100 && qBlue(pixel) < 100; }

std::vector<Band> TextBands(const QImage& image) {
  std::vector<Band> bands;
  bool open = false;
  for (int y = 0; y < image.height(); ++y) {
    int left = image.width(), right = -1;
    for (int x = 0; x < image.width(); ++x)
      if (Dark(image.pixel(x, y))) left = std::min(left, x), right = std::max(right, x);
    if (right < 0) {
      open = false;
      continue;
    }
    if (!open) bands.push_back({y, y, left, right});
    Band& band = bands.back();
    band.bottom = y;
    band.left = std::min(band.left, left);
    band.right = std::max(band.right, right);
    open = true;
  }
  return bands;
}

QImage Painted(int pictureWidth, int pictureHeight, const AboutTexts& texts) {
  QImage picture(pictureWidth, pictureHeight, QImage::Format_RGB32);
  picture.fill(kPictureColor);
  QImage window(kAboutWidth, kAboutHeight, QImage::Format_RGB32);
  window.fill(Qt::black);
  QPainter painter(&window);
  PaintAboutWindow(painter, picture, texts);
  return window;
}

// Every text has the same tallest and lowest glyphs ('d', 'g'), so its ink
// starts the same distance below the text's top.
AboutTexts Texts() { return {QStringLiteral("Heading dg"), QStringLiteral("Body dg one\r\n\r\nBody dg two"),
                             QStringLiteral("Footer dg")}; }

int LineHeight(QPaintDevice* device) {
  QFont font(ResolveFontFamily("Arial"));
  font.setPointSizeF(8.5);
  return QFontMetrics(font, device).height();
}

// A small picture (below 200 pixels) sits 10 pixels from the top with the
// texts centred under it; a large one is centred in the window with the
// texts right-aligned at x = 505 over it. The empty body line vanishes.
TEST(AboutWindow, PictureAndTextsLaidOutByThePicturesHeight) {
  const struct {
    const char* what;
    int width, height;  // of the picture
    int left, top;      // where it lands
    int headingTop, bodyTop;
    bool centred;
  } kCases[] = {
      {"150 pixels high", 300, 150, 110, 10, 150 + 20, 150 + 40, true},
      {"250 pixels high", 400, 250, 60, (355 - 250) / 2, 95, 150, false},
  };
  const QRgb white = qRgb(255, 255, 255);
  for (const auto& c : kCases) {
    QImage window = Painted(c.width, c.height, Texts());
    const int right = c.left + c.width - 1, bottom = c.top + c.height - 1;
    EXPECT_EQ(window.pixel(c.left, c.top), kPictureColor) << c.what;
    EXPECT_EQ(window.pixel(right, bottom), kPictureColor) << c.what;
    EXPECT_EQ(window.pixel(c.left - 1, c.top), white) << c.what;
    EXPECT_EQ(window.pixel(c.left, c.top - 1), white) << c.what;
    EXPECT_EQ(window.pixel(right + 1, bottom), white) << c.what;
    const std::vector<Band> bands = TextBands(window);
    ASSERT_EQ(bands.size(), 4u) << c.what;  // heading, two body lines, footer
    const int ink = bands[0].top - c.headingTop;
    EXPECT_GE(ink, 0) << c.what;
    EXPECT_EQ(bands[1].top, c.bodyTop + ink) << c.what;
    EXPECT_EQ(bands[2].top - bands[1].top, LineHeight(&window)) << c.what;
    EXPECT_EQ(bands[3].top, 335 + ink) << c.what;
    for (const Band& band : bands) {
      if (c.centred) {
        EXPECT_NEAR((band.left + band.right) / 2.0, 260, 3) << c.what << " " << band.top;
      } else {
        EXPECT_LE(band.right, 505) << c.what << " " << band.top;
        EXPECT_GE(band.right, 500) << c.what << " " << band.top;
      }
    }
  }
}

TEST(AboutWindow, EmptyTextsDrawNothingAndOurPictureFillsTheWindow) {
  const QImage picture = AboutPicture();
  EXPECT_EQ(picture.size(), QSize(kAboutWidth, kAboutHeight));
  QImage window(kAboutWidth, kAboutHeight, QImage::Format_RGB32);
  QPainter painter(&window);
  PaintAboutWindow(painter, picture, {});
  painter.end();
  EXPECT_EQ(window, picture.convertToFormat(QImage::Format_RGB32));
}

TEST(AboutWindow, AnyCharacterOrEscapeEndsAModalWindow) {
  for (const int key : {int(Qt::Key_X), int(Qt::Key_Escape), int(Qt::Key_Space)}) {
    AboutWindow window({}, true);
    window.show();
    EXPECT_EQ(window.size(), QSize(kAboutWidth, kAboutHeight));
    EXPECT_EQ(window.windowTitle(), QStringLiteral("About This Application"));
    QTest::keyClick(&window, static_cast<Qt::Key>(key));
    EXPECT_FALSE(window.isVisible()) << key;
    EXPECT_EQ(window.result(), QDialog::Rejected) << key;
  }
  // A key without a character (Shift alone) leaves it open.
  AboutWindow window({}, true);
  window.show();
  QTest::keyClick(&window, Qt::Key_Shift);
  EXPECT_TRUE(window.isVisible());
}

TEST(AboutWindow, AModelessWindowGoesAtAKeyOrItsTimer) {
  QPointer<AboutWindow> byKey = ShowAboutWindowModeless({QStringLiteral("h"), {}, {}}, 0);
  ASSERT_TRUE(byKey->isVisible());
  QTest::keyClick(byKey.data(), Qt::Key_A);
  EXPECT_TRUE(QTest::qWaitFor([&] { return byKey.isNull(); }, 2000));
  QPointer<AboutWindow> byTimer = ShowAboutWindowModeless({}, 20);
  EXPECT_TRUE(QTest::qWaitFor([&] { return byTimer.isNull(); }, 2000));
}

}  // namespace
}  // namespace oxe::shell
