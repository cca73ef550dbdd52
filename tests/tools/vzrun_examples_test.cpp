// The applications of examples/ that show figures, run headless by vzrun
// with --png: each picture has the runner's size, its curve's colour where
// the plot is, and answers the example's key or mouse gesture by moving what
// the gesture moves. docs/examples.md shows each of them, and must show them
// as they are.
#include <QColor>
#include <QImage>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "pixel_colours.h"
#include "support/runner_process.h"

namespace {

using oxe::test::IsBlue;
using oxe::test::IsRed;

constexpr int kExampleWidth = 640, kExampleHeight = 480;
constexpr QRgb kExampleWindowBackground = 0xFFEEEEEE, kExamplePlotBackground = 0xFFFFFFFF;

// The rows of the picture that a test looks at: the upper and lower subplot
// of a two-row application.
struct RowBand {
  int top, bottom;
};
constexpr RowBand kAllRows{0, kExampleHeight}, kUpperHalf{0, kExampleHeight / 2}, kLowerHalf{kExampleHeight / 2, kExampleHeight};

struct PixelSpread {
  double x = 0, y = 0;
  int count = 0;
  int top = kExampleHeight, bottom = -1;
};

// The centre and the vertical extent of the pixels that `is` picks in a band.
template <class Pick>
PixelSpread Spread(const QImage& image, Pick is, RowBand band) {
  PixelSpread s;
  for (int y = band.top; y < band.bottom; ++y)
    for (int x = 0; x < image.width(); ++x)
      if (is(image.pixel(x, y))) {
        s.x += x;
        s.y += y;
        ++s.count;
        s.top = std::min(s.top, y);
        s.bottom = std::max(s.bottom, y);
      }
  if (s.count) s.x /= s.count, s.y /= s.count;
  return s;
}

bool IsPainted(QRgb c) { return c != kExampleWindowBackground && c != kExamplePlotBackground; }

// The colour map's dark blue, as the light leaves it: darker than IsBlue's.
bool IsTroughBlue(QRgb c) { return qBlue(c) > 90 && qRed(c) < 40 && qGreen(c) < 40; }

// Runs vzrun on FILE of examples/ with the events given and paints after
// each group of events: pictures[k] is the state after groups[0..k].
std::vector<QImage> PaintExample(const std::string& file, const std::vector<std::vector<std::string>>& groups) {
  oxe::test::ProgramDirectory dir("vzrun_examples");
  std::vector<std::string> args{std::string(OXE_EXAMPLES) + "/" + file};
  std::vector<std::string> folders;
  for (size_t k = 0; k < groups.size(); ++k) {
    args.insert(args.end(), groups[k].begin(), groups[k].end());
    folders.push_back((dir.path() / ("p" + std::to_string(k))).string());
    args.insert(args.end(), {"--png", folders.back()});
  }
  const oxe::test::RunnerOutcome outcome = dir.Run(VZRUN, args, dir.path());
  EXPECT_EQ(outcome.exitCode, 0) << file << "\n" << outcome.err;
  const std::string name = file.substr(0, file.find('.'));
  std::vector<QImage> pictures;
  for (const std::string& folder : folders) {
    QImage image;
    EXPECT_TRUE(image.load(QString::fromStdString(folder + "/" + name + ".png"))) << file;
    EXPECT_EQ(image.width(), kExampleWidth) << file;
    EXPECT_EQ(image.height(), kExampleHeight) << file;
    pictures.push_back(image);
  }
  return pictures;
}

TEST(VzrunExamples, TheCurveFollowsItsPointKeyAndSlider) {
  // The slider's thumb sits at a = 1, halfway along its track in the lower
  // subplot; dragged to the track's right end it doubles the amplitude.
  const std::vector<QImage> p = PaintExample("curve_slider.vz", {{}, {"--key", "right"}, {"--drag", "485,360,640,360"}});
  ASSERT_EQ(p.size(), 3u);
  const PixelSpread curve = Spread(p[0], IsBlue, kUpperHalf), point = Spread(p[0], IsRed, kUpperHalf);
  ASSERT_GT(curve.count, 200);
  ASSERT_GT(point.count, 4);
  EXPECT_EQ(Spread(p[0], IsBlue, kLowerHalf).count, 0) << "the curve stays in its subplot";
  EXPECT_GT(Spread(p[0], IsPainted, kLowerHalf).count, 50) << "the slider is drawn";
  // The key moves the point half a unit to the right, along the curve.
  const PixelSpread moved = Spread(p[1], IsRed, kUpperHalf);
  ASSERT_GT(moved.count, 4);
  EXPECT_GT(moved.x, point.x + 20);
  // The slider's drag stretches the curve upwards and downwards.
  const PixelSpread taller = Spread(p[2], IsBlue, kUpperHalf);
  EXPECT_LT(taller.top, curve.top - 10);
  EXPECT_GT(taller.bottom, curve.bottom + 10);
}

TEST(VzrunExamples, TheGainFollowsADraggedPole) {
  // The pole at -1 is the red cross nearer the right of the lower subplot.
  const std::vector<QImage> p = PaintExample("bode_poles.vz", {{}, {"--drag", "569,360,440,360"}});
  ASSERT_EQ(p.size(), 2u);
  const PixelSpread poles = Spread(p[0], IsRed, kLowerHalf), gain = Spread(p[0], IsBlue, kUpperHalf);
  ASSERT_GT(poles.count, 10);
  ASSERT_GT(gain.count, 200);
  const PixelSpread movedPoles = Spread(p[1], IsRed, kLowerHalf), newGain = Spread(p[1], IsBlue, kUpperHalf);
  EXPECT_LT(movedPoles.x, poles.x - 30) << "one cross went left";
  EXPECT_NEAR(movedPoles.y, poles.y, 2) << "along the real axis";
  // Two faster poles attenuate less: the gain curve lies higher on the
  // same decibel axis.
  EXPECT_LT(newGain.y, gain.y - 5);
}

TEST(VzrunExamples, TheLightTurnsOverTheSurface) {
  const std::vector<QImage> p = PaintExample("lit_surface.vz", {{}, {"--key", "right"}});
  ASSERT_EQ(p.size(), 2u);
  // The surface fills the middle of the picture, coloured by height from
  // the colour map's dark blue trough to its red peak.
  const PixelSpread surface = Spread(p[0], IsPainted, {120, 360});
  EXPECT_GT(surface.count, 20000);
  EXPECT_GT(Spread(p[0], IsRed, kAllRows).count, 100);
  EXPECT_GT(Spread(p[0], IsTroughBlue, kAllRows).count, 100);
  // Turning the light shades the same surface differently.
  int changed = 0;
  for (int y = 120; y < 360; ++y)
    for (int x = 0; x < kExampleWidth; ++x)
      if (p[0].pixel(x, y) != p[1].pixel(x, y)) ++changed;
  EXPECT_GT(changed, 2000);
  EXPECT_NEAR(Spread(p[1], IsPainted, {120, 360}).count, surface.count, surface.count / 10);
}

TEST(VzrunExamples, TheDataFileReplacesTheDefaults) {
  const std::vector<QImage> own = PaintExample("measurements.vz", {{}});
  const std::vector<QImage> data = PaintExample("measurements.vzd", {{}});
  ASSERT_EQ(own.size(), 1u);
  ASSERT_EQ(data.size(), 1u);
  // Both show the blue measurements and the red line through them.
  for (const QImage* image : {&own[0], &data[0]}) {
    EXPECT_GT(Spread(*image, IsBlue, kAllRows).count, 100);
    EXPECT_GT(Spread(*image, IsRed, kAllRows).count, 100);
  }
  EXPECT_NE(own[0], data[0]) << "the data file's measurements are drawn, not the defaults";
}

// docs/examples.md shows every example's text as it is in examples/ (a line
// "% file: NAME" that tells the documentation's painter where to keep a
// block is no part of the example).
TEST(VzrunExamples, TheGuideShowsTheExamplesAsTheyAre) {
  const std::string guide = oxe::test::ReadWholeFile(std::string(OXE_EXAMPLES) + "/../docs/examples.md");
  std::string shown;
  for (size_t from = 0; from < guide.size();) {
    size_t end = guide.find('\n', from);
    if (end == std::string::npos) end = guide.size();
    const std::string line = guide.substr(from, end - from);
    if (line.rfind("% file:", 0) != 0) shown += line + "\n";
    from = end + 1;
  }
  for (const char* file : {"curve_slider.vz", "bode_poles.vz", "lit_surface.vz", "measurements.vz", "measurements.vzd"}) {
    const std::string text = oxe::test::ReadWholeFile(std::string(OXE_EXAMPLES) + "/" + file);
    ASSERT_FALSE(text.empty()) << file;
    EXPECT_NE(shown.find(text), std::string::npos) << file << " differs from its copy in docs/examples.md";
  }
}

}  // namespace
