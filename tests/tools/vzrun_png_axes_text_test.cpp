// vzrun's pictures of what surrounds the data: axis titles and tick labels
// kept inside the picture, the title in its style's weight, legend samples
// long enough for a line with its marker and a dash pattern, and the polar
// grid with its outer circle round the data, and data of sizes from 1e-300
// to 1e200 drawn and labelled. Each figure is an application
// whose draw handler holds the commands, painted with --png.
#include <QColor>
#include <QImage>
#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "pixel_colours.h"
#include "support/runner_process.h"

namespace {

// The application of one figure whose draw handler runs `body`.
QImage PaintApp(const std::string& body) {
  oxe::test::ProgramDirectory dir("vzrun_axes_text");
  dir.Write("app.vz", "title \"t\"\nfunctions\n{@\nfunction show\n  " + body +
                          "\n@}\nfigure \"A\"\ndraw show\n");
  const std::string folder = (dir.path() / "pictures").string();
  const oxe::test::RunnerOutcome outcome =
      dir.Run(VZRUN, {"app.vz", "--png", folder}, dir.path());
  EXPECT_EQ(outcome.exitCode, 0) << body << "\n" << outcome.err;
  // The one picture, named after the application.
  QImage image;
  EXPECT_TRUE(image.load(QString::fromStdString(folder + "/app.png"))) << body;
  return image;
}

bool IsDark(QRgb c) { return qRed(c) < 110 && qGreen(c) < 110 && qBlue(c) < 110; }
// The grey of the "xygrid" style, or an edge of it.
bool IsGrey(QRgb c) {
  return qRed(c) == qGreen(c) && qGreen(c) == qBlue(c) && qRed(c) > 150 && qRed(c) < 230;
}

// Dark pixels within `band` pixels of the picture's edges.
int DarkAtTheEdges(const QImage& image, int band) {
  int n = 0;
  for (int y = 0; y < image.height(); ++y)
    for (int x = 0; x < image.width(); ++x) {
      const bool edge = x < band || y < band || x >= image.width() - band ||
                        y >= image.height() - band;
      if (edge && IsDark(image.pixel(x, y))) ++n;
    }
  return n;
}

TEST(VzrunPngAxesText, TitlesAndLabelsStayInsideThePicture) {
  const char* bodies[] = {
      // A y title wider than the default margin.
      "x = linspace(0, 10, 100); plot(x, sin(x)); label('time', 'amplitude');",
      // Labels of a logarithmic axis down to 1e-4.
      "x = logspace(-4, 1, 50); plot(x, x.^2); scale('loglog');",
      // Long negative labels in a grid of small subplots.
      "for k = 1:9, subplot(3, 3, k); x = linspace(0, 400, 50); plot(x, -5000 + 10*x); "
      "label('time', 'y'); end",
      // Labels that need a common offset, written once below the x labels.
      "x = 1000000 + (0:0.001:0.02); plot(x, 0.5 + 1e-4 * sin(300 * x));",
  };
  for (const char* body : bodies) {
    const QImage image = PaintApp(body);
    ASSERT_FALSE(image.isNull()) << body;
    EXPECT_EQ(DarkAtTheEdges(image, 2), 0) << body;
  }
}

// Dark pixels of the title band above the plot.
int TitleInk(const QImage& image) {
  int n = 0;
  for (int y = 0; y < 18; ++y)
    for (int x = 0; x < image.width(); ++x) n += IsDark(image.pixel(x, y));
  return n;
}

// Dark pixels of a rectangle of the picture, its columns x0 to x1 (pixels)
// and its rows from y0 to y1 (fractions of its height).
int InkIn(const QImage& image, int x0, int x1, double y0, double y1) {
  int n = 0;
  for (int y = int(y0 * image.height()); y < int(y1 * image.height()); ++y)
    for (int x = x0; x < x1; ++x) n += IsDark(image.pixel(x, y));
  return n;
}

// The column of the plot frame's left side: the first one dark over most of
// the picture's middle rows.
int FrameLeft(const QImage& image) {
  const int rows = int(0.6 * image.height());
  for (int x = 0; x < image.width() / 2; ++x)
    if (InkIn(image, x, x + 1, 0.2, 0.8) > rows / 2) return x;
  return 0;
}

// Data of every size fill their plot and have their y labels: the marker of
// the middle point lies in the middle of the picture, and labels ink the
// strip left of the frame (no y title: nothing else is drawn there).
TEST(VzrunPngAxesText, DataOfEverySizeAreDrawnAndLabelled) {
  const char* bodies[] = {
      "plot([1 2 3], [1 2 3] * 1e-15, 'o');",  "plot([1 2 3], [1 2 3] * 1e-300, 'o');",
      "plot([1 2 3], [1 2 3] * 1e20, 'o');",   "plot([1 2 3], [1 2 3] * 1e200, 'o');",
      "plot([1 2 3], -[1 2 3] * 1e40, 'o');",  "plot([1 2 3], [1e-14 1e-12 1e-10], 'o'); scale('linlog');",
  };
  for (const char* body : bodies) {
    const QImage image = PaintApp(body);
    ASSERT_FALSE(image.isNull()) << body;
    const int w = image.width();
    EXPECT_GT(InkIn(image, int(0.4 * w), int(0.6 * w), 0.35, 0.65), 10) << body;
    EXPECT_GT(InkIn(image, 0, FrameLeft(image) - 2, 0.1, 0.9), 20) << body;
  }
}

TEST(VzrunPngAxesText, TheTitleTakesItsStylesWeight) {
  const std::string plot = "plot(1:10); title('Weighty Title Here');";
  const int bold = TitleInk(PaintApp(plot));
  const int regular =
      TitleInk(PaintApp("figurestyle('titlefont', struct('Bold', false)); " + plot));
  EXPECT_GT(regular, 30);
  EXPECT_GT(bold, regular * 1.15) << bold << " " << regular;
}

// The columns of pixels of a colour in rows y0..y1 of the picture.
std::vector<int> Columns(const QImage& image, int y0, int y1, bool (*is)(QRgb)) {
  std::vector<int> out;
  for (int x = 0; x < image.width(); ++x)
    for (int y = y0; y <= y1; ++y)
      if (is(image.pixel(x, y))) {
        out.push_back(x);
        break;
      }
  return out;
}

TEST(VzrunPngAxesText, LegendSamplesShowLineMarkerAndPattern) {
  // A red line with circles and a blue dashed line, both low in the plot;
  // the legend in the top left corner.
  const QImage image = PaintApp(
      "a = struct('LineStyle', '_', 'Marker', 'o', 'Color', [1 0 0]); "
      "b = struct('LineStyle', '-', 'Color', [0 0 1]); "
      "plot(1:10, zeros(1, 10), a); plot(1:10, 0.1 * ones(1, 10), b); scale([0 11 0 5]); "
      "legend(sprintf('markers\\ndashes'), [a, b]); plotoption('legend'); "
      "plotoption('tllegend');");
  ASSERT_FALSE(image.isNull());
  // The legend's rows lie in the top 80 pixels, where nothing else is red
  // or blue.
  const std::vector<int> red = Columns(image, 0, 80, oxe::test::IsRed);
  const std::vector<int> blue = Columns(image, 0, 80, oxe::test::IsBlue);
  ASSERT_FALSE(red.empty());
  ASSERT_FALSE(blue.empty());
  // Line and marker: the red sample reaches well beyond the marker's size.
  EXPECT_GE(red.back() - red.front(), 20);
  // Long enough for a dash and a gap: blue with a gap inside it.
  EXPECT_GE(blue.back() - blue.front(), 20);
  EXPECT_LT(int(blue.size()), blue.back() - blue.front() + 1);
  // The text starts clear of the sample: no dark pixel within 4 columns
  // right of the red sample in its rows.
  int top = 80, bottom = 0;
  for (int y = 0; y <= 80; ++y)
    for (int x = red.front(); x <= red.back(); ++x)
      if (oxe::test::IsRed(image.pixel(x, y))) {
        top = std::min(top, y);
        bottom = std::max(bottom, y);
      }
  for (int x = red.back() + 1; x <= red.back() + 4; ++x)
    for (int y = top; y <= bottom; ++y)
      EXPECT_FALSE(IsDark(image.pixel(x, y))) << x << "," << y;
}

// The polar plot's origin: the row and the column that are grey over most
// of the plot (the two axes).
struct Origin {
  int x = -1, y = -1;
};

Origin FindOrigin(const QImage& image) {
  Origin o;
  int bestRow = 0, bestColumn = 0;
  for (int y = 0; y < image.height(); ++y) {
    int n = 0;
    for (int x = 0; x < image.width(); ++x) n += IsGrey(image.pixel(x, y));
    if (n > bestRow) bestRow = n, o.y = y;
  }
  for (int x = 0; x < image.width(); ++x) {
    int n = 0;
    for (int y = 0; y < image.height(); ++y) n += IsGrey(image.pixel(x, y));
    if (n > bestColumn) bestColumn = n, o.x = x;
  }
  return o;
}

// Distances from the origin, along one direction up to the frame, of the
// grey and of the blue pixels, skipping the first `from` pixels.
void Along(const QImage& image, Origin o, int dx, int dy, int from, std::vector<int>* grey,
           int* farthestBlue) {
  for (int k = from;; ++k) {
    const int x = o.x + k * dx, y = o.y + k * dy;
    if (x < 0 || y < 0 || x >= image.width() || y >= image.height()) break;
    const QRgb c = image.pixel(x, y);
    if (IsDark(c)) break;  // the frame
    if (IsGrey(c)) grey->push_back(k);
    if (oxe::test::IsBlue(c)) *farthestBlue = std::max(*farthestBlue, k);
  }
}

TEST(VzrunPngAxesText, PolarOuterCircleAndGrid) {
  const std::string rose = "t = linspace(0, 2*pi, 400); polar(t, 1 + 0.5 * cos(5*t), 'b');";
  // Without grid options: the two axes and one circle, whole, round the
  // data: met at the same distance up, down, left and right, beyond the
  // farthest blue pixel of the rose (whose tip lies on the positive x axis).
  {
    const QImage image = PaintApp(rose);
    ASSERT_FALSE(image.isNull());
    const Origin o = FindOrigin(image);
    ASSERT_GT(o.x, 0);
    std::vector<int> radii;
    int blue = 0;
    for (const auto& [dx, dy] : {std::pair{1, 0}, {-1, 0}, {0, 1}, {0, -1}}) {
      // Off the axis by two pixels so the axis itself is not met.
      Origin beside = o;
      if (dx == 0) beside.x += 2; else beside.y += 2;
      std::vector<int> grey;
      Along(image, beside, dx, dy, 3, &grey, &blue);
      ASSERT_FALSE(grey.empty()) << dx << "," << dy;
      radii.push_back(grey.back());
    }
    const auto [least, most] = std::minmax_element(radii.begin(), radii.end());
    EXPECT_LE(*most - *least, 3);
    EXPECT_GE(*least, blue - 2);
  }
  // With the x and y grid options, reached from OXE as for a cartesian
  // plot: spokes (grey on the diagonal) and many circles along the axis.
  {
    const QImage image = PaintApp(rose + " plotoption('xygrid');");
    ASSERT_FALSE(image.isNull());
    const Origin o = FindOrigin(image);
    std::vector<int> grey;
    int blue = 0;
    Origin beside = o;
    beside.y += 2;
    Along(image, beside, 1, 0, 3, &grey, &blue);
    int circles = 0;
    for (size_t k = 0; k < grey.size(); ++k) circles += k == 0 || grey[k] > grey[k - 1] + 1;
    EXPECT_GE(circles, 5);
    // A spoke at 45 degrees: grey on (or a pixel beside) the diagonal.
    int spoke = 0;
    for (int k = 20; k < 60; ++k) {
      bool grey = false;
      for (int d = -1; d <= 1; ++d) grey = grey || IsGrey(image.pixel(o.x + k + d, o.y - k));
      spoke += grey;
    }
    EXPECT_GT(spoke, 10);
  }
}

}  // namespace
