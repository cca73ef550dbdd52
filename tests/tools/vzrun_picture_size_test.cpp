// The size an application asks for is held to what a picture can be: a
// few bytes of text (vzwindowsize, a data file's _winsize) must not make
// the runtime paint gigabytes. Headless a side is at most 16384 pixels; a
// window stays on its screen.
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include <QImage>
#include <gtest/gtest.h>

#include "support/environment_scope.h"
#include "support/runner_process.h"

namespace {

using Outcome = oxe::test::RunnerOutcome;

// The size is printed as the application reads it back.
const char kSizedApp[] =
    "title \"sized\"\n"
    "variable k\n"
    "init k = 0\n"
    "figure \"f\"\n"
    "draw plot([0 1], [0 1])\n"
    "keydown \"s\" fprintf('%d %d\\n', vzwindowsize)\n"
    "keydown \"w\" vzwindowsize([20000 30])\n"
    "keydown \"h\" vzwindowsize([1e6 1e6])\n"
    "keydown \"n\" vzwindowsize([300 200])\n";

TEST(VzrunPictureSize, RequestsAreHeldToTheLargestPicture) {
  oxe::test::ProgramDirectory dir("vzrun_size");
  dir.Write("sized.vz", kSizedApp);
  dir.Write("wide.vzd", "%VZ sized.vz\r\n\r\n_winsize = [20000 20000];\r\n");
  dir.Write("huge.vzd", "%VZ sized.vz\r\n\r\n_winsize = [1e300 1e6];\r\n");
  const struct {
    std::vector<std::string> arguments;
    const char* out;
  } cases[] = {
      {{"sized.vz", "--key", "s", "--key", "h", "--key", "s", "--key", "n", "--key", "s"},
       "640 480\n16384 16384\n300 200\n"},
      {{"wide.vzd", "--key", "s"}, "16384 16384\n"},
      {{"huge.vzd", "--key", "s", "--key", "n", "--key", "s"}, "16384 16384\n300 200\n"},
      {{"-e", "figure; vzwindowsize([1e9 77]); fprintf('%d %d\\n', vzwindowsize)"}, "16384 77\n"},
  };
  for (const auto& c : cases) {
    const Outcome outcome = dir.Run(VZRUN, c.arguments, dir.path());
    EXPECT_EQ(outcome.exitCode, 0) << c.arguments.front() << "\n" << outcome.err;
    EXPECT_EQ(outcome.out, c.out) << c.arguments.front();
    EXPECT_EQ(outcome.err, "") << c.arguments.front();
  }
}

// The picture is painted at the bounded size (a narrow one, to stay small).
TEST(VzrunPictureSize, ThePictureHasTheBoundedSize) {
  oxe::test::ProgramDirectory dir("vzrun_size");
  dir.Write("sized.vz", kSizedApp);
  const Outcome outcome = dir.Run(VZRUN, {"sized.vz", "--key", "w", "--png", "pictures"}, dir.path());
  ASSERT_EQ(outcome.exitCode, 0) << outcome.err;
  EXPECT_EQ(outcome.err, "");
  const QImage picture((dir.path() / "pictures" / "sized.png").c_str());
  EXPECT_EQ(picture.width(), 16384);
  EXPECT_EQ(picture.height(), 30);
}

// The window takes no more than its screen (the offscreen platform's).
TEST(VzrunPictureSize, AWindowStaysOnItsScreen) {
  oxe::test::ProgramDirectory dir("vzrun_size");
  dir.Write("big.vz", "title \"big\"\ninit vzwindowsize([20000 20000])\ninit fprintf('%d %d\\n', vzwindowsize)\n"
                      "figure \"f\"\ndraw plot([0 1], [0 1])\n");
  const oxe::test::EnvironmentScope offscreen({{"QT_QPA_PLATFORM", "offscreen"},
                                               {"VZ_EXIT_AFTER_FIRST_PAINT", "1"},
                                               {"XDG_CONFIG_HOME", dir.path().string()},
                                               {"XDG_DATA_HOME", dir.path().string()}});
  const Outcome outcome = dir.Run(VZRUN, {"--window", "big.vz"}, dir.path());
  ASSERT_EQ(outcome.exitCode, 0) << outcome.err;
  int width = 0, height = 0;
  ASSERT_EQ(std::sscanf(outcome.out.c_str(), "%d %d", &width, &height), 2) << outcome.out;
  EXPECT_GT(width, 0);
  EXPECT_GT(height, 0);
  // The offscreen platform's screen is no larger than 800 x 800.
  EXPECT_LE(width, 800);
  EXPECT_LE(height, 800);
}

}  // namespace
