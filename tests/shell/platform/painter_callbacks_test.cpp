// The QPainter drawing callbacks on pictures, SVG and PDF: exact pixels where
// the geometry fixes them, measured boxes for text.
#include <gtest/gtest.h>

#include <QBuffer>
#include <QFontInfo>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QImage>
#include <QPalette>
#include <QPdfWriter>
#include <QSvgGenerator>
#include <QXmlStreamReader>
#include <cmath>
#include <cstring>
#include <limits>
#include <string>

#include "figures/styles.h"
#include "shell/platform/painter_callbacks.h"
#include "shell/platform/painter_device.h"

namespace oxe::shell {
namespace {

// Draws through the painter callbacks onto small white pictures and compares pixels, ink boxes and
// run lengths with values worked out from the geometry. A callback gets its PainterDevice through
// the user pointer passed last, and painting has to be finished before the pixels are read. Clips,
// the current font and its colour live in the device, while the thick-lines and background
// preferences outlive it, so tests that change those set them back. The last tests send one sample
// drawing to SVG and PDF.
constexpr QRgb kWhite = 0xFFFFFFFF;
constexpr QRgb kBlack = 0xFF000000;

// A lineStyle of 0 means no line. Style colours keep red in the low byte, the reverse of QRgb:
// 0xFF0000FF is red here.
StyleRecord Line(uint8_t lineStyle = '_', uint32_t color = 0xFF000000) {
  StyleRecord s;
  InitStyleRecord(&s);
  s.lineStyle = lineStyle;
  s.color = color;
  return s;
}

// A white picture and a device drawing on it.
struct Picture {
  explicit Picture(int w = 200, int h = 120) : image(w, h, QImage::Format_RGB32) {
    image.fill(kWhite);
    device = std::make_unique<PainterDevice>(&image);
  }
  // Ends painting so that the pixels can be read.
  QImage& done() {
    // Pixels are stable only once the painter has ended; after this call a test may also read
    // image directly.
    device->finish();
    return image;
  }
  void* user() { return device->user(); }

  QImage image;
  // Declared after image so that it is destroyed first: a QPainter has to end before the image it
  // paints on goes away.
  std::unique_ptr<PainterDevice> device;
};

// Pixels that are not white, as a bounding box; empty when none.
QRect InkBox(const QImage& image) {
  // A default QRect is null, and uniting it with a pixel's rectangle gives that rectangle, so the
  // first ink pixel starts the box.
  QRect box;
  for (int y = 0; y < image.height(); ++y)
    for (int x = 0; x < image.width(); ++x)
      if (image.pixel(x, y) != kWhite) box |= QRect(x, y, 1, 1);
  return box;
}

int InkCount(const QImage& image) {
  int n = 0;
  for (int y = 0; y < image.height(); ++y)
    for (int x = 0; x < image.width(); ++x) n += image.pixel(x, y) != kWhite;
  return n;
}

void Segment(Picture& p, double x0, double y0, double x1, double y1, const StyleRecord& s) {
  const double x[2] = {x0, x1}, y[2] = {y0, y1};
  PainterPolyline(x, y, 2, &s, p.user());
}

TEST(PainterRecords, SlotsAndMetrics) {
  // Both tables share the functions and factors checked in this loop; the layout units checked
  // after it differ, 8 for the screen and 24 for the printer.
  for (const DrawingCallbacks* r :
       {static_cast<const DrawingCallbacks*>(&ScreenDrawingCallbacks), &PrinterDrawingCallbacks}) {
    EXPECT_EQ(r->clipRect, &PainterClipRect);
    EXPECT_EQ(r->polyline, &PainterPolyline);
    EXPECT_EQ(r->focusRect, &PainterFocusRect);
    EXPECT_EQ(r->resolutionFactors, &PainterResolutionFactors);
    EXPECT_EQ(r->unused5, nullptr);
    EXPECT_EQ(r->unused12, nullptr);
    EXPECT_EQ(r->marginFactors[0], 5.0);
    EXPECT_EQ(r->marginFactors[1], 0.5);
    EXPECT_EQ(r->marginFactors[2], 1.5);
    EXPECT_EQ(r->marginFactors[3], 1.5);
    EXPECT_EQ(r->sizeFactors[0], 1.0);
    EXPECT_EQ(r->sizeFactors[1], 1.0);
    EXPECT_EQ(r->pickDistance, 20.0);
    EXPECT_EQ(r->yAxisUp, 0);
    EXPECT_EQ(r->linesOnly, 0);
  }
  EXPECT_EQ(ScreenDrawingCallbacks.layoutUnit[0], 8.0);
  EXPECT_EQ(ScreenDrawingCallbacks.layoutUnit[1], 8.0);
  EXPECT_EQ(PrinterDrawingCallbacks.layoutUnit[0], 24.0);
  EXPECT_EQ(PrinterDrawingCallbacks.layoutUnit[1], 24.0);
  double fx = 0, fy = 0;
  Picture p;
  PainterResolutionFactors(&fx, &fy, p.user());
  EXPECT_EQ(fx, 1.0);
  EXPECT_EQ(fy, 1.0);
}

// Coordinates are truncated and a line's last pixel is left out, so x 10.9 to 20.9 inks columns 10
// to 19. Lines reaching far outside must still show the part that crosses the picture, while a NaN
// or infinite end drops the segment.
TEST(PainterPolyline, WhatIsDrawnAndSkipped) {
  const double inf = std::numeric_limits<double>::infinity();
  const double nan = std::nan("");
  struct Case {
    const char* what;
    double x0, y0, x1, y1;
    QRect box;  // ink expected; empty for none
  } cases[] = {
      {"horizontal, last pixel left out", 10, 5, 20, 5, QRect(10, 5, 10, 1)},
      {"vertical", 7, 10, 7, 14, QRect(7, 10, 1, 4)},
      {"truncated toward zero", 10.9, 5.99, 20.9, 5.2, QRect(10, 5, 10, 1)},
      {"both ends far left", -30000, 5, -25000, 9, QRect()},
      {"one end far left", -30000, 5, 100, 5, QRect(0, 5, 100, 1)},
      {"both far below", 5, 30000, 9, 25000, QRect()},
      {"beyond the integer range", -1e300, 10, 1e300, 10, QRect(0, 10, 200, 1)},
      // Smoothing touches the pixel beside the diagonal's last one.
      {"diagonal beyond the integer range", -1e12, -1e12, 3e12, 3e12, QRect(0, 0, 121, 120)},
      {"NaN end", nan, 10, 50, 10, QRect()},
      {"infinite end", 10, 10, inf, 10, QRect()},
  };
  for (const Case& c : cases) {
    Picture p;
    Segment(p, c.x0, c.y0, c.x1, c.y1, Line());
    EXPECT_EQ(InkBox(p.done()), c.box) << c.what;
  }

  // One point, or a style with neither line nor fill, draws nothing.
  Picture one;
  const double x[1] = {5}, y[1] = {5};
  // With a single point there is nothing to join, and the null style must do no harm.
  PainterPolyline(x, y, 1, nullptr, one.user());
  StyleRecord s = Line();
  PainterPolyline(x, y, 1, &s, one.user());
  StyleRecord none = Line(0);
  // A marker alone does not make the polyline callback draw: with no line and no fill the segment
  // leaves no ink.
  none.marker = 'o';
  Segment(one, 0, 0, 50, 50, none);
  EXPECT_EQ(InkCount(one.done()), 0);
}

TEST(PainterPolyline, SmoothDiagonalsCrispAxes) {
  // A diagonal's edge pixels are partly covered; lines and a rectangle's
  // outline along the axes cover whole pixels only.
  const auto partial = [](const QImage& image) {
    // Counts pixels that are neither pure white nor pure black, which with a black line means
    // partly covered ones.
    int n = 0;
    for (int y = 0; y < image.height(); ++y)
      for (int x = 0; x < image.width(); ++x)
        n += image.pixel(x, y) != kWhite && image.pixel(x, y) != kBlack;
    return n;
  };
  Picture diagonal;
  Segment(diagonal, 10, 10, 90, 50, Line());
  EXPECT_GT(partial(diagonal.done()), 40);
  Picture axes;
  Segment(axes, 10, 10, 90, 10, Line());
  Segment(axes, 20, 30, 20, 90, Line());
  const double x[5] = {100, 150, 150, 100, 100}, y[5] = {20, 20, 60, 60, 20};
  const StyleRecord s = Line();
  PainterPolyline(x, y, 5, &s, axes.user());
  EXPECT_EQ(partial(axes.done()), 0);
  // The lines give 80 and 60 pixels. Each side of the closed rectangle leaves out its last pixel,
  // which the next side supplies, so the corners count once: 50 + 40 + 50 + 40 = 180.
  EXPECT_EQ(InkCount(axes.image), 80 + 60 + 2 * 50 + 2 * 40);
}

TEST(PainterPolyline, ColoursUseTheLowThreeBytes) {
  Picture p;
  // From 0x12345678 red is 0x78, green 0x56 and blue 0x34; the top byte 0x12 has no effect on the
  // pixel.
  Segment(p, 0, 0, 10, 0, Line('_', 0x12345678));
  EXPECT_EQ(p.done().pixel(3, 0), qRgb(0x78, 0x56, 0x34));
}

// Lengths of the complete runs of ink and gaps along row y from x0 (the run
// cut at x1 is left out).
std::string Runs(const QImage& image, int y, int x0, int x1) {
  std::string out;
  int run = 0;
  // The first run takes its kind from the pixel at x0, so the result may begin with ink or with a
  // gap.
  bool ink = image.pixel(x0, y) != kWhite;
  for (int x = x0; x < x1; ++x) {
    const bool now = image.pixel(x, y) != kWhite;
    if (now != ink) {
      out += std::to_string(run) + (ink ? "+ " : "- ");
      run = 0;
      ink = now;
    }
    ++run;
  }
  // The run still open at x1 is not written, so a row without a change gives an empty string, be
  // it all ink or all white.
  return out;
}

// The pattern lengths stay the same whatever the line's width: '-' is 18 on and 6 off at the
// default width and at 2 pixels alike. In 48 pixels that gives 18 + 6 + 18 = 42, and the gap that
// follows is cut off.
TEST(PainterPolyline, PatternsInPixelsAtEveryWidth) {
  struct Case {
    uint8_t lineStyle;
    int32_t width;
    bool thick;  // the Thick Lines preference
    const char* runs;  // along the first 48 pixels
  } cases[] = {
      {':', 0, false, "3+ 3- 3+ 3- 3+ 3- 3+ 3- 3+ 3- 3+ 3- 3+ 3- 3+ "},
      {'-', 0, false, "18+ 6- 18+ "},
      {'!', 0, false, "9+ 6- 3+ 6- 9+ 6- 3+ "},
      {'_', 0, false, ""},
      {'n', 0, false, ""},
      {':', 2000000, false, "3+ 3- 3+ 3- 3+ 3- 3+ 3- 3+ 3- 3+ 3- 3+ 3- 3+ "},
      {'-', 2000000, false, "18+ 6- 18+ "},
      {'!', 3000000, false, "9+ 6- 3+ 6- 9+ 6- 3+ "},
      {'-', 0, true, "18+ 6- 18+ "},
      {'_', 4000000, false, ""},
  };
  for (const Case& c : cases) {
    // The preference is not part of the style or the device, so it is set before each drawing.
    SetThickLines(c.thick);
    Picture p;
    StyleRecord s = Line(c.lineStyle);
    // Widths are in millionths of a pixel: 2000000 is 2 pixels, and 0 asks for the default width.
    s.lineWidth = c.width;
    // The line begins at x 10, where Runs begins to read, so the first run is a whole one; it ends
    // well past x 58.
    Segment(p, 10, 20, 150, 20, s);
    EXPECT_EQ(Runs(p.done(), 20, 10, 58), c.runs) << c.lineStyle << " " << c.width;
  }
  // A failed EXPECT does not leave the test, so this reset is reached; an ASSERT in the loop could
  // skip it and leave thick lines on for later tests.
  SetThickLines(false);
}

// Boldness and the preference each double the default width of 1, and together they give 4. An
// explicit width overrides both, so 3000000 stays 3 rows, and 5500000 is cut down to 5.
TEST(PainterPolyline, DefaultWidthsFollowBoldnessAndThickLines) {
  struct Case {
    bool thick;
    uint8_t flags;
    int32_t width;
    int rows;
  } cases[] = {
      {false, 0, 0, 1}, {false, StyleBold, 0, 2}, {true, 0, 0, 2},
      {true, StyleBold, 0, 4}, {true, StyleBold, 3000000, 3}, {false, 0, 5500000, 5},
  };
  for (const Case& c : cases) {
    SetThickLines(c.thick);
    Picture p;
    StyleRecord s = Line();
    s.flags = c.flags;
    s.lineWidth = c.width;
    Segment(p, 20, 50, 100, 50, s);
    const QRect box = InkBox(p.done());
    EXPECT_EQ(box.height(), c.rows) << c.thick << " " << int(c.flags) << " " << c.width;
    // Runs alone cannot tell solid ink from bare white, but the box height checked above shows
    // that there is ink.
    EXPECT_EQ(Runs(p.image, 50, 30, 90), "") << "solid";
  }
  SetThickLines(false);
}

TEST(PainterPolyline, FilledPolygons) {
  // The first shape is an ordinary square, given by four corners with the closing side left out.
  Picture p;
  StyleRecord s = Line(0);
  s.flags = StyleFill;
  s.fillColor = 0xFF0000FF;  // red
  const double x[4] = {10, 30, 30, 10}, y[4] = {10, 10, 30, 30};
  PainterPolyline(x, y, 4, &s, p.user());
  // A huge polygon is clipped in doubles and still covers the picture.
  const double bx[3] = {-1e200, 1e200, 0}, by[3] = {119, 119, -1e200};
  StyleRecord blue = s;
  // Blue, because the third byte of a style colour is the blue one.
  blue.fillColor = 0xFFFF0000;
  Picture q(40, 40);
  PainterPolyline(bx, by, 3, &blue, q.user());
  const QImage& image = p.done();
  EXPECT_EQ(image.pixel(20, 20), qRgb(255, 0, 0));
  EXPECT_EQ(image.pixel(5, 5), kWhite);
  EXPECT_EQ(q.done().pixel(20, 20), qRgb(0, 0, 255));
  // A non-finite vertex leaves the fill out.
  Picture r;
  const double nx[3] = {0, std::nan(""), 50}, ny[3] = {0, 50, 50};
  PainterPolyline(nx, ny, 3, &s, r.user());
  // One NaN among three vertices drops the whole fill, not just the sides that touch it.
  EXPECT_EQ(InkCount(r.done()), 0);
}

// A filled shape outlined thinner than a pixel (a formula's stretched
// symbol) lies where its points are; other fills keep whole-pixel edges.
TEST(PainterPolyline, ShapesOutlinedThinnerThanAPixelKeepTheirExactPoints) {
  StyleRecord fine = Line('_', 0xFF0000FF);
  fine.flags = StyleFill;
  fine.fillColor = 0xFF0000FF;
  fine.lineWidth = 400000;  // 0.4 pixel
  // The two styles differ only in the outline, which is what decides between exact points and
  // whole pixels.
  StyleRecord whole = fine;
  whole.lineStyle = 0;
  whole.lineWidth = 0;
  // A rectangle from x 10.6 to 30.6.
  const double x[4] = {10.6, 30.6, 30.6, 10.6}, y[4] = {10, 10, 30, 30};
  Picture p, q;
  PainterPolyline(x, y, 4, &fine, p.user());
  // Here x 10.6 and 30.6 are truncated to 10 and 30, so column 10 is fully red and column 31 stays
  // white.
  PainterPolyline(x, y, 4, &whole, q.user());
  const QImage& exact = p.done();
  const QImage& truncated = q.done();
  // The column at x 10 is covered by its right part only: a partial red.
  const QRgb edge = exact.pixel(10, 20);
  // Red on white keeps the red channel at 255 whatever the coverage, so green tells how much is
  // covered: near 255 the pixel is bare, near 0 it is full.
  EXPECT_EQ(qRed(edge), 255);
  EXPECT_GT(qGreen(edge), 30);
  EXPECT_LT(qGreen(edge), 225);
  EXPECT_EQ(exact.pixel(20, 20), qRgb(255, 0, 0));
  // The column at x 30 is covered by its left part; the next one is white.
  EXPECT_LT(qGreen(exact.pixel(30, 20)), 225);
  EXPECT_EQ(exact.pixel(32, 20), kWhite);
  // Without the fine outline the edges fall on whole pixels.
  EXPECT_EQ(truncated.pixel(10, 20), qRgb(255, 0, 0));
  EXPECT_EQ(truncated.pixel(31, 20), kWhite);
  EXPECT_EQ(truncated.pixel(9, 20), kWhite);
}

// The centre is truncated first, so 10.4, 20.9 becomes 10, 20. A radius of 0.5 collapses its
// direction to one pixel, while 0.7 still gives two, and a line spans twice its radius: 3 gives
// columns 7 to 12.
TEST(PainterEllipse, SmallAndLargeRadii) {
  StyleRecord outline = Line();
  // A count of -1 leaves the number of pixels unchecked, as for the circle, where only the box is
  // compared. An empty box with count 0 means that the ellipse is refused.
  struct Case {
    const char* what;
    double cx, cy, rx, ry;
    QRect box;
    int count;
  } cases[] = {
      {"2x2 block", 10.4, 20.9, 0.7, 0.7, QRect(9, 19, 2, 2), 4},
      {"single pixel", 10.4, 20.9, 0.5, 0.7, QRect(10, 20, 1, 1), 1},
      {"horizontal line", 10, 20, 3, 0.5, QRect(7, 20, 6, 1), 6},
      {"vertical line", 10, 20, 0.5, 3, QRect(10, 17, 1, 6), 6},
      {"circle within its box", 50, 50, 10, 10, QRect(40, 40, 20, 20), -1},
      {"radius 5001", 50, 50, 5001, 3, QRect(), 0},
      {"NaN radius", 50, 50, std::nan(""), 3, QRect(), 0},
      {"infinite centre", std::numeric_limits<double>::infinity(), 50, 3, 3, QRect(), 0},
      {"centre far away", 1e30, 50, 3, 3, QRect(), 0},
  };
  for (const Case& c : cases) {
    Picture p;
    PainterEllipse(c.cx, c.cy, c.rx, c.ry, &outline, p.user());
    const QImage& image = p.done();
    EXPECT_EQ(InkBox(image), c.box) << c.what;
    if (c.count >= 0) {
      EXPECT_EQ(InkCount(image), c.count) << c.what;
    }
  }
  // Filled without a line: the inside takes the fill colour.
  Picture f;
  // Without a line style the fill alone must be enough to draw the ellipse.
  StyleRecord fill = Line(0);
  fill.flags = StyleFill;
  fill.fillColor = 0xFF00FF00;
  PainterEllipse(50, 50, 10, 10, &fill, f.user());
  EXPECT_EQ(f.done().pixel(50, 50), qRgb(0, 255, 0));
  // Neither line nor fill: nothing.
  Picture n;
  StyleRecord bare = Line(0);
  PainterEllipse(50, 50, 10, 10, &bare, n.user());
  EXPECT_EQ(InkCount(n.done()), 0);
}

// The clip takes both x values before the y values, unlike the focus rectangle, which takes corner
// by corner. The same large polygon is drawn each time, so the ink box shows the clip itself.
TEST(PainterClip, NestedClipsAndTheirArgumentOrder) {
  StyleRecord fill = Line(0);
  fill.flags = StyleFill;
  const double x[4] = {0, 200, 200, 0}, y[4] = {0, 0, 120, 120};
  {
    Picture p;
    // x0, x1, y0, y1, either order.
    PainterClipRect(30, 10, 40, 50, p.user());
    PainterPolyline(x, y, 4, &fill, p.user());
    PainterEndClip(p.user());
    EXPECT_EQ(InkBox(p.done()), QRect(10, 40, 20, 10));
  }
  {
    Picture p;
    PainterClipRect(0, 50, 0, 50, p.user());
    // A nested clip meets the one around it: 0 to 50 and 40 to 100 leave 40 to 50, a box of 10 by
    // 10 pixels.
    PainterClipRect(40, 100, 40, 100, p.user());
    PainterPolyline(x, y, 4, &fill, p.user());
    PainterEndClip(p.user());
    // Ending the inner clip takes off one level only, so the outer one is in force again.
    EXPECT_EQ(p.device->clipDepth(), 1);
    fill.fillColor = 0xFF0000FF;
    // Two equal points enclose no area, so nothing may appear at (0, 0), although the outer clip
    // leaves that pixel open.
    Segment(p, 0, 0, 0, 0, fill);
    PainterEndClip(p.user());
    // An extra end must neither disturb the painter nor spoil the drawing that follows.
    PainterEndClip(p.user());  // unpaired: ignored
    // The row at y 100 lies outside both clips, so ink at x 150 proves that none is left.
    const double lx[2] = {0, 200}, ly[2] = {100, 100};
    StyleRecord line = Line();
    PainterPolyline(lx, ly, 2, &line, p.user());
    const QImage& image = p.done();
    // Only the top 99 rows are copied, which keeps the line at y 100 out of the box.
    EXPECT_EQ(InkBox(image.copy(0, 0, 200, 99)), QRect(40, 40, 10, 10));
    EXPECT_EQ(image.pixel(150, 100), kBlack) << "no clip after both ends";
  }
  // Bounds past the picture show as much of it as they cover: y from 20 to 1e300 leaves rows 20 to
  // 119.
  struct Far {
    const char* what;
    double x0, x1, y0, y1;
    QRect box;
  } far[] = {
      {"beyond the integer range", -1e30, 1e30, 20, 1e300, QRect(0, 20, 200, 100)},
      {"infinite", -std::numeric_limits<double>::infinity(), 50, 0, 10, QRect(0, 0, 50, 10)},
      {"NaN shows nothing", std::nan(""), 50, 0, 10, QRect()},
  };
  for (const Far& f : far) {
    Picture p;
    PainterClipRect(f.x0, f.x1, f.y0, f.y1, p.user());
    PainterPolyline(x, y, 4, &fill, p.user());
    PainterEndClip(p.user());
    // The NaN clip hides everything yet still counts as a level, so its end pairs with it and the
    // depth comes back to 0.
    EXPECT_EQ(p.device->clipDepth(), 0);
    EXPECT_EQ(InkBox(p.done()), f.box) << f.what;
  }
}

TEST(PainterFocusRect, DrawnCulledAndUndone) {
  // A rectangle lying wholly beside or above the picture is skipped, and one that crosses it is
  // drawn however far its corners reach. The last case gives its corners in reverse order and is
  // still drawn.
  struct Case {
    double x0, y0, x1, y1;
    bool drawn;
  } cases[] = {
      {-10, 5, 3000, 50, true}, {2100, 5, 2500, 50, false}, {-5, 5, -1, 50, false},
      {-1e300, 5, 1e300, 50, true},
      {10, -20, 50, -1, false}, {std::nan(""), 5, -3, 50, false}, {50, 60, 10, 20, true},
  };
  for (const Case& c : cases) {
    Picture p;
    StyleRecord line = Line('_', 0xFF0000FF);
    Segment(p, 0, 30, 200, 30, line);  // something under the rectangle
    // The next device is built before the assignment destroys this one, and an image takes only
    // one active painter, so this painter has to end first.
    p.device->painter().end();
    // A deep copy, so that later drawing on the image cannot change what it is compared with.
    const QImage before = p.image.copy();
    p.device = std::make_unique<PainterDevice>(&p.image);
    PainterFocusRect(c.x0, c.y0, c.x1, c.y1, p.user());
    p.device->finish();
    EXPECT_EQ(p.image != before, c.drawn) << c.x0 << " " << c.x1;
    p.device = std::make_unique<PainterDevice>(&p.image);
    // Drawing the same rectangle again on a fresh device must undo it, so the effect may not
    // depend on anything kept in the first device.
    PainterFocusRect(c.x0, c.y0, c.x1, c.y1, p.user());
    EXPECT_TRUE(p.done() == before) << "twice restores the picture";
  }
  // Corners are (x0, y0) and (x1, y1): the outline lies on x 10 and 49.
  Picture p;
  PainterFocusRect(10, 20, 50, 60, p.user());
  EXPECT_EQ(InkBox(p.done()), QRect(10, 20, 40, 40));
}

// Samples run row by row, and each one becomes a block of whole pixels. The corner is truncated,
// so 5.7, 7.2 starts at 5, 7, and 2 by 2 samples of 3 by 2 pixels cover 6 by 4.
TEST(PainterImage, BlocksGreyAndRefusedSizes) {
  const uint8_t red[4] = {255, 0, 10, 200}, green[4] = {0, 255, 20, 200},
                blue[4] = {0, 0, 30, 200};
  {
    Picture p;
    PainterImage(5.7, 7.2, 2, 2, 3, 2, red, green, blue, p.user());
    const QImage& image = p.done();
    EXPECT_EQ(InkBox(image), QRect(5, 7, 6, 4));
    for (int y = 7; y < 11; ++y)
      for (int x = 5; x < 11; ++x) {
        // The pixel at x 9, y 10 is in block row 3 / 2 = 1 and block column 4 / 3 = 1, which gives
        // sample 1 * 2 + 1 = 3.
        const int k = (y - 7) / 2 * 2 + (x - 5) / 3;
        EXPECT_EQ(image.pixel(x, y), qRgb(red[k], green[k], blue[k])) << x << "," << y;
      }
  }
  {
    Picture p;
    // Without a green plane the image is grey from the first plane alone, even though a blue one
    // is passed: the samples 255, 0 and 10 come out as white, black and dark grey.
    PainterImage(0, 0, 2, 2, 1, 1, red, nullptr, blue, p.user());
    const QImage& image = p.done();
    EXPECT_EQ(image.pixel(0, 0), qRgb(255, 255, 255));
    EXPECT_EQ(image.pixel(1, 0), qRgb(0, 0, 0));
    EXPECT_EQ(image.pixel(0, 1), qRgb(10, 10, 10));
  }
  // Besides zero and negative sizes, the last two cases have a total width or height of 2 to the
  // power 32, which does not fit a 32-bit integer.
  struct Refused {
    int columns, rows, pw, ph;
  } refused[] = {{2, 2, 0, 1}, {2, 2, 1, 0}, {0, 2, 1, 1}, {2, -1, 1, 1},
                 {1 << 20, 1, 1 << 12, 1}, {1, 1 << 16, 1, 1 << 16}};
  for (const Refused& r : refused) {
    Picture p;
    PainterImage(0, 0, r.columns, r.rows, r.pw, r.ph, red, green, blue, p.user());
    EXPECT_EQ(InkCount(p.done()), 0) << r.columns << " " << r.pw;
  }
}

// A null name, an empty one and "Arial" all lead to the same sans face. The expected names need
// the DejaVu fonts on the system.
TEST(PainterFont, FamiliesSizesAndTheInitialFont) {
  struct Case {
    const char* name;
    const char* family;
  } cases[] = {{nullptr, "DejaVu Sans"}, {"", "DejaVu Sans"}, {"Arial", "DejaVu Sans"},
               {"Times", "DejaVu Serif"}, {"Courier", "DejaVu Sans Mono"},
               {"DejaVu Serif", "DejaVu Serif"}};
  for (const Case& c : cases) {
    Picture p;
    PainterFont(c.name, 20, 0, nullptr, p.user());
    // QFontInfo reports the family really used, where the QFont itself would only repeat the one
    // asked for.
    EXPECT_EQ(QFontInfo(p.device->currentFont()).family().toStdString(), c.family)
        << (c.name ? c.name : "(null)");
    EXPECT_EQ(p.device->currentFont().pixelSize(), 20);
  }
  Picture p;
  EXPECT_EQ(QFontInfo(p.device->currentFont()).family().toStdString(), "DejaVu Sans");
  // 11 pixels is the size a device starts with, and the one it goes back to below.
  EXPECT_EQ(p.device->currentFont().pixelSize(), 11);
  const uint32_t red = 0xFF0000FF;
  // The three bits together ask for bold, italic and underline.
  PainterFont("Times", 30, 1 | 2 | 4, &red, p.user());
  EXPECT_TRUE(p.device->currentFont().bold());
  EXPECT_TRUE(p.device->currentFont().italic());
  EXPECT_TRUE(p.device->currentFont().underline());
  ASSERT_NE(p.device->fontColor(), nullptr);
  for (const char* none : {static_cast<const char*>(nullptr), ""}) {
    // Sets a bold, coloured font anew in each round, so that the reset after it has something to
    // undo.
    PainterFont("Times", 30, 1, &red, p.user());
    // No name and size 0 bring back the initial font and also drop the colour, which fontColor
    // reports as null.
    PainterFont(none, 0, 0, nullptr, p.user());
    EXPECT_EQ(p.device->currentFont().pixelSize(), 11);
    EXPECT_FALSE(p.device->currentFont().bold());
    EXPECT_EQ(p.device->fontColor(), nullptr);
  }
  // Fractional sizes take the nearest whole pixel (a formula's scripts
  // come at three quarters of its size).
  PainterFont("Times", 8.58, 0, nullptr, p.user());
  EXPECT_EQ(p.device->currentFont().pixelSize(), 9);
  PainterFont("Times", 11.44, 0, nullptr, p.user());
  EXPECT_EQ(p.device->currentFont().pixelSize(), 11);
  // A size with no name keeps the default face; absurd sizes fall back.
  PainterFont(nullptr, 1e300, 0, nullptr, p.user());
  EXPECT_EQ(p.device->currentFont().pixelSize(), 11);
  PainterFont(nullptr, std::nan(""), 0, &red, p.user());
  EXPECT_EQ(p.device->currentFont().pixelSize(), 11);
}

// The cell of text drawn at (x, y) with flags, from the measured extent.
struct Cell {
  int width, height;
};
// The metrics are given the picture, so the cell is measured at that picture's resolution and in
// the font its device currently holds.
Cell Measure(Picture& p, const char* text) {
  const QFontMetrics m(p.device->currentFont(), &p.image);
  return {m.horizontalAdvance(QString::fromUtf8(text)), m.height()};
}

// Flags 1 and 2 put the text right or left of the point, 4 and 8 below or above it; a direction
// without a flag is centred. With a cell 20 wide at x 100, flag 2 covers columns 79 to 98.
TEST(PainterText, PlacementAgainstTheMeasuredBox) {
  const char* text = "Hg0";
  struct Case {
    int flags;
    int left, top;  // cell corner relative to the point, from width w and height h
  };
  // Used only for measuring: each picture in the loop starts with the same initial font, so its
  // cell has the same size.
  Picture probe;
  const Cell cell = Measure(probe, text);
  const int w = cell.width, h = cell.height;
  const Case cases[] = {
      {0, -w / 2, -h / 2},   // centred both ways
      {1 | 4, 0, 1},         // top-left one pixel below the point
      {2, -w - 1, -h / 2},   // right edge
      {8, -w / 2, -h - 1},   // bottom edge
      {2 | 8, -w - 1, -h - 1},
  };
  for (const Case& c : cases) {
    Picture p;
    PainterText(100, 60, text, 3, c.flags, nullptr, p.user());
    const QRect ink = InkBox(p.done());
    const QRect box(100 + c.left, 60 + c.top, w, h);
    SCOPED_TRACE("flags " + std::to_string(c.flags));
    ASSERT_FALSE(ink.isEmpty());
    // One pixel of slack at the left and right allows for glyph edges that reach just past their
    // advance; above and below there is none.
    EXPECT_TRUE(box.adjusted(-1, 0, 1, 0).contains(ink)) << "ink outside its cell";
    // Text fills most of its cell: the ink is not shifted out of place.
    EXPECT_LE(std::abs(ink.center().x() - box.center().x()), 2);
    EXPECT_GE(ink.height(), h / 2);
  }
}

TEST(PainterText, Colours) {
  const uint32_t blue = 0xFFFF0000, green = 0xFF00FF00;
  // Smoothed glyph edges blend with the white behind them, so the darkest pixel is the one closest
  // to the colour of the text.
  auto darkest = [](const QImage& image) {
    QRgb best = kWhite;
    int bestSum = 3 * 255;
    for (int y = 0; y < image.height(); ++y)
      for (int x = 0; x < image.width(); ++x) {
        const QRgb v = image.pixel(x, y);
        const int sum = qRed(v) + qGreen(v) + qBlue(v);
        if (sum < bestSum) bestSum = sum, best = v;
      }
    return best;
  };
  Picture p;
  PainterFont(nullptr, 30, 1, &green, p.user());
  PainterText(50, 50, "M", 1, 0, &blue, p.user());  // the passed colour wins
  PainterText(150, 50, "M", 1, 0, nullptr, p.user());  // then the font's
  // This drops the font's green as well as its size, which leaves nothing but the default black
  // for the last letter.
  PainterFont(nullptr, 0, 0, nullptr, p.user());
  PainterText(100, 100, "M", 1, 0, nullptr, p.user());  // then black
  const QImage& image = p.done();
  // The three letters are far enough apart for each cut-out to hold only its own.
  EXPECT_EQ(darkest(image.copy(0, 0, 100, 80)), qRgb(0, 0, 255));
  EXPECT_EQ(qGreen(darkest(image.copy(100, 0, 100, 80))), 255);
  EXPECT_EQ(darkest(image.copy(60, 81, 80, 39)), kBlack);
}

TEST(PainterTextExtent, MeasuresInTheCurrentFont) {
  Picture p;
  PainterFont("Times", 40, 0, nullptr, p.user());
  const Cell cell = Measure(p, "Wide text");
  // The third output starts at 1, so the check for a negative value also proves that it was
  // written.
  double w = 0, h = 0, d = 1, a = 0;
  PainterTextExtent("Wide text", 9, &w, &h, &d, &a, p.user());
  EXPECT_EQ(w, cell.width);
  // The reported height is the font's own plus a tenth: a cell 40 high is reported as 44.
  EXPECT_DOUBLE_EQ(h, cell.height * 1.1);
  EXPECT_LT(d, 0);
  EXPECT_GT(d, -cell.height / 2.0);
  const QFontMetrics m(p.device->currentFont(), &p.image);
  // Allows a twentieth of the ascent either way: for an ascent of 40 the value must lie between 14
  // and 18.
  EXPECT_NEAR(a, 0.4 * m.ascent(), 0.5 * m.ascent() * 0.1);
  // Only the outputs asked for are written; none asked is no work.
  double only = -1;
  PainterTextExtent("x", 1, nullptr, &only, nullptr, nullptr, p.user());
  EXPECT_GT(only, 0);
  PainterTextExtent("x", 1, nullptr, nullptr, nullptr, nullptr, p.user());
  // The byte length counts, not a terminator.
  double w3 = 0, w6 = 0;
  PainterTextExtent("abcdef", 3, &w3, nullptr, nullptr, nullptr, p.user());
  PainterTextExtent("abcdef", 6, &w6, nullptr, nullptr, nullptr, p.user());
  // The shorter call must stop after "abc", although the string goes on behind it.
  EXPECT_LT(w3, w6);
}

TEST(PrepareFigureDevice, FillsTheClipBoxWithWhite) {
  QImage image(50, 40, QImage::Format_RGB32);
  image.fill(qRgb(1, 2, 3));
  {
    PainterDevice d(&image);
    // The fill has to stay within a clip that is already set: pixel 15, 15 turns white while 5, 5
    // keeps its colour.
    PainterClipRect(10, 20, 10, 20, d.user());
    PrepareFigureDevice(d);
    PainterEndClip(d.user());
  }
  const QRgb window = qRgb(255, 255, 255);
  EXPECT_EQ(image.pixel(15, 15), window);
  EXPECT_EQ(image.pixel(5, 5), qRgb(1, 2, 3));
  {
    // A new device starts without a clip, so this time the fill reaches the whole image. The scope
    // ends the device before the pixel is read.
    PainterDevice d(&image);
    PrepareFigureDevice(d);
  }
  EXPECT_EQ(image.pixel(5, 5), window);
}

TEST(Preferences, BackgroundColour) {
  EXPECT_EQ(GetBackgroundColor(), 0xE5E5E5u);
  SetBackgroundColor(0x123456);
  EXPECT_EQ(GetBackgroundColor(), 0x123456u);
  // The preference outlives the test, and the first check above relies on finding the default.
  SetBackgroundColor(0xE5E5E5);
}

// Sends a line, an ellipse, text, a focus rectangle and a grey image to the device, so one drawing
// takes a vector format through each of these callbacks.
void DrawSample(PainterDevice& d) {
  StyleRecord s = Line('_', 0xFF0000FF);
  const double x[3] = {10, 100, 150}, y[3] = {10, 80, 20};
  PainterPolyline(x, y, 3, &s, d.user());
  PainterEllipse(60, 60, 20, 10, &s, d.user());
  PainterText(20, 20, "Hello figure", 12, 1 | 4, nullptr, d.user());
  PainterFocusRect(5, 5, 50, 50, d.user());
  const uint8_t grey[4] = {0, 80, 160, 240};
  PainterImage(150, 80, 2, 2, 4, 4, grey, nullptr, nullptr, d.user());
}

TEST(VectorDevices, SvgHoldsItsTextAndParses) {
  QBuffer buffer;
  buffer.open(QIODevice::WriteOnly);
  QSvgGenerator svg;
  svg.setOutputDevice(&buffer);
  svg.setSize(QSize(200, 120));
  // The view box equals the size, so one unit of the drawing is one pixel of the picture.
  svg.setViewBox(QRect(0, 0, 200, 120));
  {
    // The generator writes out its document when painting ends, so the device has to be gone
    // before the buffer is read.
    PainterDevice d(&svg);
    EXPECT_EQ(d.kind(), DeviceKind::Svg);
    DrawSample(d);
  }
  const QByteArray data = buffer.data();
  QXmlStreamReader xml(data);
  std::string text;
  bool inText = false;
  // atEnd is also true after a parse error, so the loop stops on broken XML and hasError tells the
  // two endings apart.
  while (!xml.atEnd()) {
    xml.readNext();
    // The flag changes only at a start tag, so white space after a closing tag may be collected
    // too; the search below does not mind it.
    if (xml.isStartElement()) inText = xml.name() == QLatin1String("text");
    if (xml.isCharacters() && inText) text += xml.text().toString().toStdString();
  }
  EXPECT_FALSE(xml.hasError()) << xml.errorString().toStdString();
  EXPECT_NE(text.find("Hello figure"), std::string::npos);
  EXPECT_TRUE(data.contains("DejaVu Sans")) << "the text keeps its resolved family";
  // No raster operation reaches the vector file: the focus rectangle is a
  // dotted outline.
  EXPECT_TRUE(data.contains("stroke-dasharray")) << data.toStdString();
}

TEST(VectorDevices, PdfAtPrinterResolution) {
  QBuffer buffer;
  buffer.open(QIODevice::WriteOnly);
  QPdfWriter pdf(&buffer);
  {
    PainterDevice d(&pdf);
    EXPECT_EQ(d.kind(), DeviceKind::Pdf);
    // Nothing here sets a resolution on the writer: the 300 comes from building the PainterDevice
    // on it.
    EXPECT_EQ(pdf.resolution(), 300);
    DrawSample(d);
  }
  // Read after the device's scope has closed, when painting on the writer is over.
  EXPECT_TRUE(buffer.data().startsWith("%PDF"));
}

}  // namespace
}  // namespace oxe::shell

int main(int argc, char** argv) {
  // Fonts and text drawing need a QGuiApplication, so it is built before the first test and
  // outlives the last one.
  QGuiApplication app(argc, argv);
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
