// vzrun as the headless runtime: the events of its command line run in
// their order (keys, idle ticks, pictures, command lines), each followed
// by the redraws it asks for, on small applications; and the main job's
// drag demo painted before and after its right-arrow key.
#include <QColor>
#include <QImage>
#include <cmath>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "pixel_colours.h"
#include "support/runner_process.h"

namespace {

using Outcome = oxe::test::RunnerOutcome;

struct EventCase {
  const char* what;
  const char* app;
  std::vector<std::string> events;
  int exitCode;
  const char* out;
  const char* err;  // what standard error contains
};

constexpr char kCounter[] =
    "title \"keys\"\nvariable n\ninit n = 0\n"
    "functions {@\nfunction n = broken(n)\n  error('b is broken');\n@}\n"
    "keydown \"a\" n = n + 1\n"
    "keydown \"b\" n = broken(n)\n"
    "keydown \"q\" quit\n"
    "watch {n} fprintf('n=%d\\n', n)\n";

constexpr char kTicks[] =
    "title \"ticks\"\nvariable k\ninit k = 0\n"
    "functions {@\nfunction [k, r] = tick(k)\n  k = k + 1; fprintf('tick %d\\n', k); r = 0.25;\n@}\n"
    "idle (k, _idlerate) = tick(k)\n";

constexpr char kLayout[] = "title \"layout\"\nfigure \"A\"\ndraw plot(1:3)\n";

const EventCase kEventCases[] = {
    {"keys run their handler, then the watch handler; undo and redo step through the rows",
     kCounter, {"--key", "a", "--key", "a", "--key", "z", "--key", "z", "--key", "Z"}, 0,
     "n=1\nn=2\nn=1\nn=0\nn=1\n", ""},
    {"a key nothing handles is no failure", kCounter, {"--key", "x", "--key", "a"}, 0, "n=1\n", ""},
    {"a failing key handler: its message, the next events, exit status 1", kCounter,
     {"--key", "b", "--key", "a"}, 1, "n=1\n", "in keydown handler"},
    // The watch handler follows q's handler too: n has its value in every row.
    {"quit ends the run after its event", kCounter, {"--key", "a", "--key", "q", "--key", "a"}, 0, "n=1\nn=1\n",
     ""},
    {"a command line in the application's figure after a key", kCounter,
     {"--key", "a", "-e", "fprintf('%d\\n', 6 * 7)"}, 0, "n=1\n42\n", ""},
    // 0.1 s a tick: due at 0.1, then 0.35 (at 0.4), then 0.65 (at 0.7).
    {"idle ticks on the fake clock", kTicks, {"--idle", "7"}, 0, "tick 1\ntick 2\ntick 3\n", ""},
    {"idle ticks go on across options", kTicks, {"--idle", "2", "--idle", "2"}, 0, "tick 1\ntick 2\n", ""},
    {"a failing idle handler stops idle processing", "title \"i\"\nfunctions {@\nfunction broken\n  error('idle is broken');\n@}\nidle broken\n",
     {"--idle", "3"}, 1, "", "in idle handler"},
    {"no idle handler: nothing happens", kCounter, {"--idle", "3"}, 0, "", ""},
    {"an unknown key name is a bad command line", kCounter, {"--key", "nokey"}, 2, "", "unknown key"},
    {"a tick count must be a number", kTicks, {"--idle", "x"}, 2, "", "not a tick count"},
};

TEST(VzrunEvents, RunInTheirOrder) {
  for (const EventCase& c : kEventCases) {
    oxe::test::ProgramDirectory dir("vzrun_events");
    dir.Write("app.vz", c.app);
    std::vector<std::string> args{"app.vz"};
    args.insert(args.end(), c.events.begin(), c.events.end());
    const Outcome outcome = dir.Run(VZRUN, args, dir.path());
    EXPECT_EQ(outcome.exitCode, c.exitCode) << c.what << "\n" << outcome.err;
    EXPECT_EQ(outcome.out, c.out) << c.what;
    EXPECT_NE(outcome.err.find(c.err), std::string::npos) << c.what << "\n" << outcome.err;
  }
}

// Runs the events on kLayout and dumps its figure at the end.
Outcome RunLayout(const std::vector<std::string>& events) {
  oxe::test::ProgramDirectory dir("vzrun_events");
  dir.Write("app.vz", kLayout);
  std::vector<std::string> args{"app.vz"};
  args.insert(args.end(), events.begin(), events.end());
  args.push_back("--dump-figures");
  return dir.Run(VZRUN, args, dir.path());
}

int CountMarkers(const std::string& dump) {
  int n = 0;
  for (size_t at = dump.find("77 -1 -1 1 |"); at != std::string::npos; at = dump.find("77 -1 -1 1 |", at + 1)) ++n;
  return n;
}

// The layout keys change the grid and draw at once, one subplot marker
// each; undo and redo bring layouts back from the history rows.
TEST(VzrunEvents, LayoutKeysUndoAndRedo) {
  struct Case {
    std::vector<std::string> keys;
    int subplots;
  };
  const Case cases[] = {
      {{}, 1},
      {{"--key", "m", "--key", "k"}, 4},
      {{"--key", "m", "--key", "k", "--key", "z"}, 2},
      {{"--key", "m", "--key", "k", "--key", "z", "--key", "z"}, 1},
      {{"--key", "m", "--key", "k", "--key", "z", "--key", "z", "--key", "Z"}, 2},
      {{"--key", "m", "--key", "m", "--key", "m", "--key", "m"}, 4},
      {{"--key", "k", "--key", "k", "--key", "k", "--key", "k", "--key", "j"}, 3},
      {{"--key", "n", "--key", "j"}, 1},
  };
  for (const Case& c : cases) {
    const Outcome outcome = RunLayout(c.keys);
    EXPECT_EQ(outcome.exitCode, 0) << outcome.err;
    EXPECT_EQ(CountMarkers(outcome.out), c.subplots) << outcome.out;
  }
}

// Backspace takes the plot away at once; undo brings it back.
TEST(VzrunEvents, BackspaceRemovesThePlotAndUndoBringsItBack) {
  struct Case {
    std::vector<std::string> keys;
    bool drawn;
  };
  const Case cases[] = {{{}, true}, {{"--key", "\b"}, false}, {{"--key", "\x7f", "--key", "z"}, true}};
  for (const Case& c : cases) {
    oxe::test::ProgramDirectory dir("vzrun_events");
    dir.Write("app.vz", kLayout);
    std::vector<std::string> args{"app.vz"};
    args.insert(args.end(), c.keys.begin(), c.keys.end());
    args.push_back("--dump-figures");
    const Outcome outcome = dir.Run(VZRUN, args, dir.path());
    EXPECT_EQ(outcome.exitCode, 0) << outcome.err;
    EXPECT_EQ(outcome.out.find("| 3 1 2 3 1 2 3") != std::string::npos, c.drawn) << outcome.out;
  }
}

struct Spot {
  double x = 0, y = 0;
  int count = 0;
};

using oxe::test::IsBlue;
using oxe::test::IsRed;

// The centre of the pixels of a colour.
template <class Test>
Spot Centre(const QImage& image, Test test) {
  Spot s;
  for (int y = 0; y < image.height(); ++y)
    for (int x = 0; x < image.width(); ++x)
      if (test(image.pixel(x, y))) {
        s.x += x;
        s.y += y;
        ++s.count;
      }
  if (s.count > 0) {
    s.x /= s.count;
    s.y /= s.count;
  }
  return s;
}

// The blue line's end nearest the bottom left: the window point of (0, 0).
Spot Origin(const QImage& image) {
  Spot best;
  double score = -1e9;
  for (int y = 0; y < image.height(); ++y)
    for (int x = 0; x < image.width(); ++x)
      if (IsBlue(image.pixel(x, y)) && y - x > score) {
        score = y - x;
        best = {double(x), double(y), 1};
      }
  return best;
}

TEST(VzrunEvents, TheDragDemoBeforeAndAfterItsKey) {
  oxe::test::ProgramDirectory dir("vzrun_drag");
  const std::string before = (dir.path() / "before").string(), after = (dir.path() / "after").string();
  const Outcome outcome =
      dir.Run(VZRUN, {OXE_EXAMPLES "/dragdemo.vz", "--png", before, "--key", "right", "--png", after}, dir.path());
  ASSERT_EQ(outcome.exitCode, 0) << outcome.err;
  QImage one, two;
  ASSERT_TRUE(one.load(QString::fromStdString(before + "/dragdemo.png")));
  ASSERT_TRUE(two.load(QString::fromStdString(after + "/dragdemo.png")));
  for (const QImage* image : {&one, &two}) {
    EXPECT_EQ(image->width(), 640);
    EXPECT_EQ(image->height(), 480);
  }
  // The red marker at (1, 2) and the blue line from (0, 0) to it; after
  // the key the marker is at (2, 2) and the line follows.
  const Spot origin = Origin(one), red1 = Centre(one, IsRed), red2 = Centre(two, IsRed);
  ASSERT_GT(red1.count, 4);
  ASSERT_GT(red2.count, 4);
  EXPECT_EQ(Origin(two).x, origin.x);
  EXPECT_NEAR(Origin(two).y, origin.y, 1);
  const double unitX = red1.x - origin.x, unitY = (origin.y - red1.y) / 2;
  // Both axes span 0 to 5 over a plot area of about 600 by 440 pixels.
  EXPECT_NEAR(unitX, 115, 15);
  EXPECT_NEAR(unitY, 84, 15);
  EXPECT_NEAR(red2.x - origin.x, 2 * unitX, 1.5);
  EXPECT_NEAR(red2.y, red1.y, 1.0);
  // The blue line ends at the marker in both pictures.
  for (const auto& [image, red] : {std::pair{&one, red1}, std::pair{&two, red2}}) {
    Spot far;
    for (int y = 0; y < image->height(); ++y)
      for (int x = 0; x < image->width(); ++x)
        if (IsBlue(image->pixel(x, y)) && x > far.x) far = {double(x), double(y), 1};
    EXPECT_NEAR(far.x, red.x, 6);
    EXPECT_NEAR(far.y, red.y, 6);
  }
  // The same events give the same pixels.
  const std::string again = (dir.path() / "again").string();
  ASSERT_EQ(dir.Run(VZRUN, {OXE_EXAMPLES "/dragdemo.vz", "--key", "right", "--png", again}, dir.path()).exitCode, 0);
  QImage three;
  ASSERT_TRUE(three.load(QString::fromStdString(again + "/dragdemo.png")));
  EXPECT_TRUE(three == two);
}

}  // namespace
