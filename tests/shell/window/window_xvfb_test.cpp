// The window end to end on a virtual X display: the runtime opened on an
// application, a figure's point dragged with the real mouse (xdotool), and
// a screenshot of the view (xwd) compared with vzrun's picture of the same
// drag; a `dialog` answered with keys typed on the real keyboard. Skipped
// where the X tools are not installed.
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QImage>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "support/runner_process.h"

extern char** environ;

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

bool Installed(const char* program) {
  return std::system((std::string("command -v ") + program + " >/dev/null 2>&1").c_str()) == 0;
}

// A process started in the background, ended (by its id) with the test.
class Background {
 public:
  explicit Background(const std::vector<std::string>& words) {
    std::vector<char*> argv;
    for (const std::string& word : words) argv.push_back(const_cast<char*>(word.c_str()));
    argv.push_back(nullptr);
    if (posix_spawnp(&pid_, argv[0], nullptr, nullptr, argv.data(), environ) != 0) pid_ = -1;
  }
  Background(Background&& other) noexcept : pid_(std::exchange(other.pid_, -1)) {}
  Background(const Background&) = delete;
  Background& operator=(const Background&) = delete;
  ~Background() {
    if (pid_ <= 0) return;
    ::kill(pid_, SIGTERM);
    int status = 0;
    ::waitpid(pid_, &status, 0);
  }
  bool started() const { return pid_ > 0; }
  // Waits up to the given time for the process to end by itself; its exit
  // status, or -1 when it is still running (it is ended with the test).
  int Wait(std::chrono::milliseconds longest) {
    for (auto waited = std::chrono::milliseconds(0); pid_ > 0 && waited < longest; waited += std::chrono::milliseconds(50)) {
      int status = 0;
      if (::waitpid(pid_, &status, WNOHANG) == pid_) {
        pid_ = -1;
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return -1;
  }

 private:
  pid_t pid_ = -1;
};

std::string Output(const std::string& command) {
  std::string text;
  if (std::FILE* pipe = ::popen(command.c_str(), "r")) {
    char buffer[256];
    while (std::fgets(buffer, sizeof buffer, pipe) != nullptr) text += buffer;
    ::pclose(pipe);
  }
  return text;
}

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

}  // namespace
