// The window end to end on a virtual X display: the runtime opened on an
// application, a figure's point dragged with the real mouse (xdotool), and
// a screenshot of the view (xwd) compared with vzrun's picture of the same
// drag; a `dialog` answered with keys typed on the real keyboard; the file
// dialogs of getfile and putfile answered and cancelled with keys, and
// launchurl starting a stand-in of the desktop's opener; the status bar
// after a change of mouse mode; the About window of an application run
// from its text as its packed program shows it. Skipped where the X tools
// are not installed.
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QImage>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "support/background_process.h"
#include "support/runner_process.h"


namespace {

constexpr char kPoint[] =
    "title \"drag\"\nvariable px py\ninit (px, py) = start\n"
    "functions\n{@\n"
    "function [x, y] = start\n  x = 1; y = 2;\n"
    "function show(x, y)\n  scale([0 5 0 5]);\n  plot(x, y, 'ro', 1);\n"
    "function [x, y] = dragto(mx, my)\n  x = mx; y = my;\n"
    "@}\n"
    "figure \"Point\"\ndraw show(px, py)\n"
    "mousedrag 1 (px, py) = dragto(_x1, _y1)\n";

using Background = oxe::test::BackgroundProcess;

bool Installed(const char* program) { return oxe::test::ProgramInstalled(program); }

std::string Output(const std::string& command) { return oxe::test::CommandOutput(command); }

uint32_t Big32(const std::string& bytes, size_t at) {
  const auto* b = reinterpret_cast<const unsigned char*>(bytes.data()) + at;
  return uint32_t{b[0]} << 24 | uint32_t{b[1]} << 16 | uint32_t{b[2]} << 8 | b[3];
}

// An xwd dump of 32-bit pixels as an image; null for any other form.
QImage ReadXwd(const std::filesystem::path& path) {
  const std::string bytes = oxe::test::ReadWholeFile(path);
  if (bytes.size() < 100) return {};
  const uint32_t headerSize = Big32(bytes, 0), width = Big32(bytes, 16), height = Big32(bytes, 20);
  const uint32_t byteOrder = Big32(bytes, 28), bitsPerPixel = Big32(bytes, 44), bytesPerLine = Big32(bytes, 48);
  const uint32_t colours = Big32(bytes, 76);
  const size_t pixels = size_t{headerSize} + size_t{colours} * 12;
  if (bitsPerPixel != 32 || byteOrder != 0 || pixels + size_t{bytesPerLine} * height > bytes.size()) return {};
  QImage image(static_cast<int>(width), static_cast<int>(height), QImage::Format_RGB32);
  for (uint32_t y = 0; y < height; ++y)
    std::memcpy(image.scanLine(static_cast<int>(y)), bytes.data() + pixels + size_t{bytesPerLine} * y, width * 4);
  return image;
}

// The rows of the screenshot where the picture starts (the view lies below
// the menu and tool bars, at the window's left edge); -1 when nowhere.
int FindPicture(const QImage& shot, const QImage& picture) {
  for (int top = 0; top + picture.height() <= shot.height(); ++top) {
    bool same = true;
    for (int y = 0; y < picture.height() && same; y += 7)
      for (int x = 0; x < picture.width() && same; x += 3)
        same = (shot.pixel(x, top + y) & 0xFFFFFF) == (picture.pixel(x, y) & 0xFFFFFF);
    if (same) return top;
  }
  return -1;
}

int DifferentPixels(const QImage& shot, int top, const QImage& picture) {
  int differ = 0;
  for (int y = 0; y < picture.height(); ++y)
    for (int x = 0; x < picture.width(); ++x)
      differ += (shot.pixel(x, top + y) & 0xFFFFFF) != (picture.pixel(x, y) & 0xFFFFFF);
  return differ;
}

// A virtual display of its own (a number above `base`) for the process,
// the settings in the test's folder.
Background StartServer(int base, const oxe::test::ProgramDirectory& dir) {
  const std::string display = ":" + std::to_string(base + ::getpid() % 200);
  Background server({"Xvfb", display, "-screen", "0", "1024x768x24", "-nolisten", "tcp"});
  setenv("DISPLAY", display.c_str(), 1);
  setenv("XDG_CONFIG_HOME", dir.path().c_str(), 1);
  // The server needs a moment before it takes clients.
  std::this_thread::sleep_for(std::chrono::milliseconds(500));
  return server;
}

TEST(WindowOnX, ARealDragMovesThePointAsVzrunsDragDoes) {
  if (!Installed("Xvfb") || !Installed("xdotool") || !Installed("xwd")) GTEST_SKIP() << "no Xvfb, xdotool or xwd";
  oxe::test::ProgramDirectory dir("window-x");
  // vzrun's pictures choose their own platform; the window takes the display.
  unsetenv("QT_QPA_PLATFORM");
  dir.Write("drag.vz", kPoint);
  const auto before = dir.Run(VZRUN, {"drag.vz", "--png", "before"}, dir.path());
  const auto after = dir.Run(VZRUN, {"drag.vz", "--drag", "155,284,275,196", "--png", "after"}, dir.path());
  ASSERT_EQ(before.exitCode, 0) << before.err;
  ASSERT_EQ(after.exitCode, 0) << after.err;
  const QImage start((dir.path() / "before" / "drag.png").c_str());
  const QImage dragged((dir.path() / "after" / "drag.png").c_str());
  ASSERT_FALSE(start.isNull());
  ASSERT_NE(start, dragged);

  Background server = StartServer(50, dir);
  ASSERT_TRUE(server.started());
  const std::string app = (dir.path() / "drag.vz").string();
  Background window({VZRUN, "--window", app});
  const std::string id = Output("timeout 20 xdotool search --sync --name '^drag - Vizimath Runtime$' | head -1");
  ASSERT_FALSE(id.empty()) << "no window";
  const std::string windowId = id.substr(0, id.find('\n'));
  std::this_thread::sleep_for(std::chrono::milliseconds(700));
  const std::filesystem::path shot = dir.path() / "shot.xwd";
  auto takeShot = [&] {
    std::system(("xwd -silent -id " + windowId + " -out " + shot.string()).c_str());
    return ReadXwd(shot);
  };
  const QImage first = takeShot();
  ASSERT_FALSE(first.isNull());
  const int top = FindPicture(first, start);
  ASSERT_GE(top, 0) << "the view does not show vzrun's picture";

  // The window's place on the screen, then the drag with the real pointer.
  const std::string place = Output("xdotool getwindowgeometry --shell " + windowId);
  int x = 0, y = 0;
  std::sscanf(place.c_str() + place.find("X="), "X=%d", &x);
  std::sscanf(place.c_str() + place.find("Y="), "Y=%d", &y);
  auto at = [&](int px, int py) { return std::to_string(x + px) + " " + std::to_string(y + top + py); };
  std::system(("xdotool mousemove " + at(155, 284) + " sleep 0.3 mousedown 1 sleep 0.3 mousemove " + at(275, 196) +
               " sleep 0.3 mouseup 1 sleep 0.3 mousemove " + at(600, 40) + " sleep 0.5")
                  .c_str());
  const QImage second = takeShot();
  ASSERT_FALSE(second.isNull());
  EXPECT_EQ(DifferentPixels(second, top, dragged), 0);
}

// The application asks for x at its start and quits once it has printed it.
constexpr char kAsking[] =
    "title \"askx\"\nvariable x\ninit x = ask\n"
    "functions\n{@\n"
    "function x = ask\n"
    "  x = dialog(dialogset('Title', 'Ask for x', 'Prompt', 'Value of x'), 3);\n"
    "  fprintf('x=%g\\n', x);\n  quit\n"
    "@}\n";

TEST(WindowOnX, ADialogIsAnsweredWithTypedKeys) {
  if (!Installed("Xvfb") || !Installed("xdotool")) GTEST_SKIP() << "no Xvfb or xdotool";
  oxe::test::ProgramDirectory dir("window-x-dialog");
  unsetenv("QT_QPA_PLATFORM");
  dir.Write("ask.vz", kAsking);
  Background server = StartServer(250, dir);
  ASSERT_TRUE(server.started());
  // The system's D-Bus library keeps a block to the end of a process that
  // talks to the X server; the leak check at the end of vzrun passes it.
  dir.Write("leaks.supp", "leak:libdbus-1.so\n");
  const std::string out = (dir.path() / "out.txt").string();
  Background window({"sh", "-c",
                     "LSAN_OPTIONS=suppressions='" + (dir.path() / "leaks.supp").string() + "' exec '" + VZRUN +
                         "' --window '" + (dir.path() / "ask.vz").string() + "' > '" + out + "'"});
  const std::string id = Output("timeout 20 xdotool search --sync --name '^Ask for x$' | head -1");
  ASSERT_FALSE(id.empty()) << "no prompt";
  const std::string dialogId = id.substr(0, id.find('\n'));
  // The value "3" starts selected: the typed text replaces it, and Return
  // in the value field presses OK.
  std::system(("xdotool windowfocus --sync " + dialogId + " type --delay 20 '41+1'").c_str());
  std::system("xdotool key Return");
  EXPECT_EQ(window.Wait(std::chrono::seconds(20)), 0);
  EXPECT_EQ(oxe::test::ReadWholeFile(out), "x=42\n");
}

// The window's runtime on an application, from the folder, its output
// into out.txt; with `path` first on PATH when given.
Background StartWindow(const oxe::test::ProgramDirectory& dir, const std::string& command,
                       const std::string& path = "") {
  // The system's D-Bus library keeps a block to the end of a process that
  // talks to the X server; the leak check at the end of vzrun passes it.
  const std::filesystem::path suppressions = dir.path() / "leaks.supp";
  std::ofstream(suppressions) << "leak:libdbus-1.so\nleak:libfontconfig.so\n";
  std::string prefix = "cd '" + dir.path().string() + "' && ";
  if (!path.empty()) prefix += "PATH='" + path + "':\"$PATH\" ";
  return Background({"sh", "-c",
                     prefix + "LSAN_OPTIONS=suppressions='" + suppressions.string() + "' exec " + command + " > '" +
                         (dir.path() / "out.txt").string() + "'"});
}

std::string FirstWindow(const std::string& namePattern) {
  const std::string id = Output("timeout 20 xdotool search --sync --name '" + namePattern + "' | head -1");
  return id.substr(0, id.find('\n'));
}

bool WindowExists(const std::string& namePattern) {
  return !Output("xdotool search --name '" + namePattern + "'").empty();
}

// A file dialog answered from the keyboard: the text typed into its name
// field (none: the name it offers), then Return (again while a completion
// list takes the first one), or Escape.
void AnswerFileDialog(const std::string& namePattern, const std::string& typed, const char* key = "Return") {
  const std::string id = FirstWindow(namePattern);
  ASSERT_FALSE(id.empty()) << "no dialog " << namePattern;
  // A dialog fills its folder's list after it shows (slowly under the
  // sanitizers): the keys wait for it.
  std::this_thread::sleep_for(std::chrono::milliseconds(1500));
  std::system(("xdotool windowfocus --sync " + id).c_str());
  if (!typed.empty()) std::system(("xdotool key ctrl+a type --delay 20 '" + typed + "'").c_str());
  for (int tries = 0; tries < 6 && WindowExists(namePattern); ++tries) {
    std::system(("xdotool windowfocus --sync " + id + " key " + key).c_str());
    std::this_thread::sleep_for(std::chrono::milliseconds(1500));
  }
  EXPECT_FALSE(WindowExists(namePattern)) << "the dialog stays: " << namePattern;
}

// Three file dialogs, then an address opened; each answer printed.
constexpr char kFiles[] =
    "title \"files\"\nvariable f\ninit f = ask\n"
    "functions\n{@\n"
    "function f = ask\n"
    "  f = getfile('Pick a file', 'text/plain');\n  disp(['get=[' f ']']);\n"
    "  g = putfile('Save it', 'out.csv');\n  disp(['put=[' g ']']);\n"
    "  h = getfile('Pick again');\n  disp(['again=[' h ']']);\n"
    "  b = launchurl('https://example.org/a b?x=1&y=$HOME');\n  fprintf('launch=%d\\n', b);\n"
    "  quit\n"
    "@}\n";

TEST(WindowOnX, FileDialogsAnswerWhatIsChosenAndLaunchurlStartsTheOpener) {
  if (!Installed("Xvfb") || !Installed("xdotool")) GTEST_SKIP() << "no Xvfb or xdotool";
  oxe::test::ProgramDirectory dir("window-x-files");
  unsetenv("QT_QPA_PLATFORM");
  // The platform's own dialogs, not a desktop's.
  unsetenv("QT_QPA_PLATFORMTHEME");
  dir.Write("files.vz", kFiles);
  dir.Write("notes.txt", "x");
  // The opener's stand-in records its arguments, one a line.
  std::filesystem::create_directory(dir.path() / "bin");
  const std::string record = (dir.path() / "opened.txt").string();
  dir.Write("bin/xdg-open", "#!/bin/sh\nfor a in \"$@\"; do printf '%s\\n' \"$a\"; done > '" + record + "'\n");
  std::filesystem::permissions(dir.path() / "bin" / "xdg-open", std::filesystem::perms::owner_all);
  Background server = StartServer(450, dir);
  ASSERT_TRUE(server.started());
  Background window = StartWindow(dir, std::string("'") + VZRUN + "' --window files.vz", (dir.path() / "bin").string());
  const std::string notes = (dir.path() / "notes.txt").string();
  AnswerFileDialog("^Pick a file$", notes);
  // The save dialog offers the application's name in the current folder.
  AnswerFileDialog("^Save it$", "");
  AnswerFileDialog("^Pick again$", "", "Escape");
  EXPECT_EQ(window.Wait(std::chrono::seconds(20)), 0);
  EXPECT_EQ(oxe::test::ReadWholeFile(dir.path() / "out.txt"),
            "get=[" + notes + "]\nput=[" + (dir.path() / "out.csv").string() + "]\nagain=[]\nlaunch=1\n");
  for (int waited = 0; waited < 5000 && !std::filesystem::exists(record); waited += 50)
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  EXPECT_EQ(oxe::test::ReadWholeFile(record), "https://example.org/a b?x=1&y=$HOME\n");
}

// The bottom rows of a screenshot, where the status bar is.
QImage StatusStrip(const QImage& shot) { return shot.copy(0, shot.height() - 22, shot.width() / 2, 22); }

TEST(WindowOnX, TheStatusBarFollowsAChangeOfMouseMode) {
  if (!Installed("Xvfb") || !Installed("xdotool") || !Installed("xwd")) GTEST_SKIP() << "no Xvfb, xdotool or xwd";
  oxe::test::ProgramDirectory dir("window-x-status");
  unsetenv("QT_QPA_PLATFORM");
  dir.Write("drag.vz", kPoint);
  Background server = StartServer(650, dir);
  ASSERT_TRUE(server.started());
  Background window = StartWindow(dir, std::string("'") + VZRUN + "' --window drag.vz");
  const std::string windowId = FirstWindow("^drag - Vizimath Runtime$");
  ASSERT_FALSE(windowId.empty()) << "no window";
  std::this_thread::sleep_for(std::chrono::milliseconds(700));
  const std::filesystem::path shot = dir.path() / "shot.xwd";
  auto takeStrip = [&] {
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    std::system(("xwd -silent -id " + windowId + " -out " + shot.string()).c_str());
    const QImage image = ReadXwd(shot);
    return image.isNull() ? image : StatusStrip(image);
  };
  // The pointer over the figure, away from the point, in the manipulate
  // mode: nothing to say.
  std::system(("xdotool windowfocus --sync " + windowId + " mousemove --window " + windowId + " 320 250").c_str());
  const QImage ready = takeStrip();
  ASSERT_FALSE(ready.isNull());
  std::system("xdotool key ctrl+4");
  const QImage drag = takeStrip();
  EXPECT_NE(drag, ready) << "no hint of the drag mode";
  std::system("xdotool key ctrl+1");
  EXPECT_EQ(takeStrip(), ready) << "the drag mode's hint stays";
}

TEST(WindowOnX, AboutShowsTheTitleAsThePackedProgramDoes) {
  if (!Installed("Xvfb") || !Installed("xdotool") || !Installed("xwd")) GTEST_SKIP() << "no Xvfb, xdotool or xwd";
  oxe::test::ProgramDirectory dir("window-x-about");
  unsetenv("QT_QPA_PLATFORM");
  dir.Write("drag.vz", kPoint);
  const auto packed = dir.Run(VZPACK, {"drag.vz", "-o", "drag", "--window"}, dir.path());
  ASSERT_EQ(packed.exitCode, 0) << packed.err;
  Background server = StartServer(850, dir);
  ASSERT_TRUE(server.started());
  auto aboutPicture = [&](const std::string& command) {
    Background window = StartWindow(dir, command);
    const std::string windowId = FirstWindow("^drag - Vizimath Runtime$");
    if (windowId.empty()) return QImage();
    std::this_thread::sleep_for(std::chrono::milliseconds(700));
    // Help, then its About item.
    std::system(("xdotool windowfocus --sync " + windowId + " key alt+h sleep 0.5 key a").c_str());
    const std::string aboutId = FirstWindow("^About This Application$");
    if (aboutId.empty()) return QImage();
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    const std::filesystem::path shot = dir.path() / "about.xwd";
    std::system(("xwd -silent -id " + aboutId + " -out " + shot.string()).c_str());
    std::system(("xdotool windowfocus --sync " + aboutId + " key Escape").c_str());
    return ReadXwd(shot);
  };
  const QImage fromText = aboutPicture(std::string("'") + VZRUN + "' --window drag.vz");
  const QImage fromPacked = aboutPicture("./drag");
  ASSERT_FALSE(fromText.isNull());
  ASSERT_FALSE(fromPacked.isNull());
  EXPECT_EQ(fromText, fromPacked);
}

}  // namespace
