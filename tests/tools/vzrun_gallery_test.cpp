// The gallery: a fixed set of applications, one per plot kind (tests/tools/
// gallery/*.vz), painted by vzrun at a size of the command line's. Each
// picture is kept under build/<config>/gallery for a look and checked for
// what holds for every plot: it runs without a message, has the size asked
// for, nothing reaches the picture's edge (text or lines cut there), and
// lines are antialiased. Not
// run in stress mode: growth has tests of its own.
#include <QColor>
#include <QImage>
#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "support/runner_process.h"

namespace {

namespace fs = std::filesystem;
using Outcome = oxe::test::RunnerOutcome;

constexpr int kWidth = 800, kHeight = 600;

bool GalleryStressMode() {
  const char* value = std::getenv("OXE_TEST_STRESS");
  return value != nullptr && value[0] != '\0' && value[0] != '0';
}

// Standard error without the growth lines and the platform's notes.
std::string GalleryErrors(const std::string& err) {
  std::istringstream in(err);
  std::string line, kept;
  while (std::getline(in, line))
    if (line.rfind("VZ memory expanded to ", 0) != 0 && line.rfind("QStandardPaths: ", 0) != 0)
      kept += line + "\n";
  return kept;
}

// Ink: text, lines and fills, as against the window's and the plot's light
// backgrounds.
bool IsGalleryInk(QRgb pixel) { return qGray(pixel) < 160; }

// The ink on the picture's outermost ring of pixels, as "x,y" of the first.
std::string InkOnTheEdge(const QImage& image) {
  const int w = image.width(), h = image.height();
  for (int x = 0; x < w; ++x)
    for (int y : {0, h - 1})
      if (IsGalleryInk(image.pixel(x, y))) return std::to_string(x) + "," + std::to_string(y);
  for (int y = 0; y < h; ++y)
    for (int x : {0, w - 1})
      if (IsGalleryInk(image.pixel(x, y))) return std::to_string(x) + "," + std::to_string(y);
  return "";
}

// Pixels of a blue line blended with the white behind it: blue at full
// strength, red and green equal and neither 0 nor 255.
int BlendedBluePixels(const QImage& image) {
  int count = 0;
  for (int y = 0; y < image.height(); ++y)
    for (int x = 0; x < image.width(); ++x) {
      const QRgb p = image.pixel(x, y);
      if (qBlue(p) == 255 && qRed(p) == qGreen(p) && qRed(p) > 0 && qRed(p) < 255) ++count;
    }
  return count;
}

std::vector<fs::path> GalleryApplications() {
  std::vector<fs::path> apps;
  for (const fs::directory_entry& entry : fs::directory_iterator(OXE_GALLERY_APPS))
    if (entry.path().extension() == ".vz") apps.push_back(entry.path());
  std::sort(apps.begin(), apps.end());
  return apps;
}

TEST(VzrunGallery, EveryPlotKindIsPaintedWholeAtTheSizeAskedFor) {
  if (GalleryStressMode()) GTEST_SKIP() << "pictures are checked outside stress mode";
  const fs::path pictures = OXE_GALLERY_PICTURES;
  fs::create_directories(pictures);
  const std::vector<fs::path> apps = GalleryApplications();
  ASSERT_GE(apps.size(), 20u);
  oxe::test::ProgramDirectory dir("vzrun_gallery");
  const std::string size = std::to_string(kWidth) + "x" + std::to_string(kHeight);
  for (const fs::path& app : apps) {
    const std::string name = app.stem().string();
    const Outcome outcome = dir.Run(VZRUN, {app.string(), "--png", pictures.string(), "--size", size}, dir.path());
    EXPECT_EQ(outcome.exitCode, 0) << name << "\n" << outcome.err;
    EXPECT_EQ(GalleryErrors(outcome.err), "") << name;
    QImage image;
    ASSERT_TRUE(image.load(QString::fromStdString((pictures / (name + ".png")).string()))) << name;
    EXPECT_EQ(image.width(), kWidth) << name;
    EXPECT_EQ(image.height(), kHeight) << name;
    EXPECT_EQ(InkOnTheEdge(image), "") << name << ": ink on the picture's edge";
    if (name == "lines" || name == "million_points") {
      // Antialiased lines blend into the background; aliased ones do not.
      EXPECT_GT(BlendedBluePixels(image), 0) << name << ": no antialiased edge pixels";
    }
  }
}

}  // namespace
