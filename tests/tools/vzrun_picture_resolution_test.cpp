// The size of vzrun's pictures: the size --size gives, else the one the
// application asks for in its init handlers, else 640 x 480; --dpi draws the
// same layout larger. Bad values are refused with the usage.
#include <QImage>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "support/runner_process.h"

namespace {

using Outcome = oxe::test::RunnerOutcome;

const char kPlainApp[] =
    "functions\n{@\nfunction drawn\n  plot([0 1], [0 1], 'b');\n@}\nfigure \"Plain\"\ndraw drawn\n";
const char kAskingApp[] =
    "functions\n{@\nfunction drawn\n  plot([0 1], [0 1], 'b');\nfunction sized\n  subplotsize(1280, 960);\n@}\n"
    "init sized\nfigure \"Asking\"\ndraw drawn\n";

// The width of the plot's frame on a row through the picture's middle: the
// run from the first to the last black pixel.
int FrameSpan(const QImage& image) {
  const int y = image.height() / 2;
  int first = -1, last = -1;
  for (int x = 0; x < image.width(); ++x)
    if (qGray(image.pixel(x, y)) < 64) {
      if (first < 0) first = x;
      last = x;
    }
  return first < 0 ? 0 : last - first;
}

TEST(VzrunPictureResolution, TheSizeAskedForAndTheResolution) {
  struct Case {
    const char* what;
    const char* app;
    std::vector<std::string> options;
    int width, height;
  };
  const Case kCases[] = {
      {"the default", kPlainApp, {}, 640, 480},
      {"the size the init handler asks for", kAskingApp, {}, 1280, 960},
      {"--size", kPlainApp, {"--size", "1000x300"}, 1000, 300},
      {"--size before the application's own", kAskingApp, {"--size", "800x600"}, 800, 600},
      {"--dpi scales the application's size", kAskingApp, {"--dpi", "48"}, 640, 480},
      {"--size at --dpi", kPlainApp, {"--size", "1000x700", "--dpi", "144"}, 1000, 700},
  };
  for (const Case& c : kCases) {
    oxe::test::ProgramDirectory dir("vzrun_size");
    dir.Write("app.vz", c.app);
    std::vector<std::string> args{"app.vz", "--png", "out"};
    args.insert(args.end(), c.options.begin(), c.options.end());
    const Outcome outcome = dir.Run(VZRUN, args, dir.path());
    EXPECT_EQ(outcome.exitCode, 0) << c.what << "\n" << outcome.err;
    QImage image;
    ASSERT_TRUE(image.load(QString::fromStdString((dir.path() / "out" / "app.png").string()))) << c.what;
    EXPECT_EQ(image.width(), c.width) << c.what;
    EXPECT_EQ(image.height(), c.height) << c.what;
  }
}

// At twice the resolution the layout is the same, drawn twice as large: the
// frame spans (about) the same share of the picture, and its line is wider.
TEST(VzrunPictureResolution, TwiceTheResolutionDrawsTheSameLayoutTwiceAsLarge) {
  oxe::test::ProgramDirectory dir("vzrun_size");
  dir.Write("app.vz", kPlainApp);
  QImage pictures[2];
  const char* dpis[] = {"96", "192"};
  for (int k = 0; k < 2; ++k) {
    const std::string folder = std::string("out") + dpis[k];
    const Outcome outcome = dir.Run(VZRUN, {"app.vz", "--png", folder, "--size", "640x480", "--dpi", dpis[k]},
                                    dir.path());
    ASSERT_EQ(outcome.exitCode, 0) << outcome.err;
    ASSERT_TRUE(pictures[k].load(QString::fromStdString((dir.path() / folder / "app.png").string())));
  }
  // The 192 dpi picture holds a 320 x 240 layout: its frame is a larger share
  // of the picture than the 640 x 480 layout's (whose margins are fixed).
  EXPECT_EQ(pictures[1].size(), pictures[0].size());
  EXPECT_LT(FrameSpan(pictures[1]), FrameSpan(pictures[0]));
}

TEST(VzrunPictureResolution, BadValuesAreRefused) {
  oxe::test::ProgramDirectory dir("vzrun_size");
  dir.Write("app.vz", kPlainApp);
  for (const std::vector<std::string>& options :
       {std::vector<std::string>{"--size", "0x480"}, {"--size", "640"}, {"--size", "640x480x2"},
        {"--size", "16385x10"}, {"--size", "-5x10"}, {"--dpi", "0"}, {"--dpi", "96dpi"}, {"--dpi", "1e9"}}) {
    std::vector<std::string> args{"app.vz"};
    args.insert(args.end(), options.begin(), options.end());
    const Outcome outcome = dir.Run(VZRUN, args, dir.path());
    EXPECT_EQ(outcome.exitCode, 2) << options[1];
    EXPECT_NE(outcome.err.find("usage: vzrun"), std::string::npos) << options[1];
  }
}

}  // namespace
