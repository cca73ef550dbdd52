// Printing from the window through a real print system: a print server of
// the test's own (its sockets, spool and logs in the test's folder) with a
// PDF printer queue as the default printer, the runtime's window on a
// virtual X display, File > Print chosen with the keyboard and the print
// dialog confirmed. The printed page must come out of the queue's backend
// with the figure on it. Skipped where the print server, its PDF backend,
// the X tools or poppler's tools are not installed.
#include <gtest/gtest.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QImage>
#include <QString>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <thread>

#include "support/background_process.h"
#include "support/runner_process.h"

namespace {

namespace fs = std::filesystem;
using oxe::test::BackgroundProcess;
using oxe::test::CommandOutput;
using oxe::test::ProgramInstalled;

constexpr char kAxes[] =
    "title \"print\"\nvariable n\ninit n = start\n"
    "functions\n{@\n"
    "function n = start\n  n = 0;\n"
    "function show(n)\n  scale([0 1 0 1]);\n  plot([0 1], [0 1]);\n"
    "@}\n"
    "figure \"Page\"\ndraw show(n)\n";

const fs::path kPdfBackend = "/usr/lib/cups/backend/cups-pdf";
const fs::path kPdfDriver = "/usr/share/ppd/cups-pdf/CUPS-PDF_opt.ppd";
const fs::path kPdfBackendSettings = "/etc/cups/cups-pdf.conf";
constexpr char kQueue[] = "VZPDF";

std::string Quoted(const std::string& text) { return "'" + text + "'"; }

bool WaitFor(const std::function<bool()>& done, std::chrono::seconds longest) {
  const auto end = std::chrono::steady_clock::now() + longest;
  while (std::chrono::steady_clock::now() < end) {
    if (done()) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
  return done();
}

// The folder where the PDF backend writes a user's pages: its settings'
// "Out" line (${HOME} is the user's home), else the backend's default.
fs::path BackendOutputFolder() {
  const passwd* user = ::getpwuid(::geteuid());
  const std::string home = user != nullptr ? user->pw_dir : "/root";
  std::string out = "${HOME}/PDF";
  std::ifstream settings(kPdfBackendSettings);
  for (std::string line; std::getline(settings, line);)
    if (line.rfind("Out ", 0) == 0) out = line.substr(4);
  const std::string variable = "${HOME}";
  if (const size_t at = out.find(variable); at != std::string::npos) out.replace(at, variable.size(), home);
  return out;
}

std::set<fs::path> PdfFiles(const fs::path& folder) {
  std::set<fs::path> files;
  std::error_code error;
  for (const auto& entry : fs::directory_iterator(folder, error))
    if (entry.path().extension() == ".pdf") files.insert(entry.path());
  return files;
}

// A print server on a socket in `folder`, without a network listener, its
// state, spool and logs in the folder.
class PrintServer {
 public:
  explicit PrintServer(const fs::path& folder) : socket_((folder / "cups.sock").string()) {
    for (const char* sub : {"spool", "cache", "state", "tmp", "log"}) fs::create_directories(folder / sub);
    // Filters run as the server's own user: they reach the spool through
    // the folders above and write their scratch in tmp.
    for (fs::path up = folder; up.has_relative_path() && up != up.parent_path() && up != "/tmp"; up = up.parent_path())
      ::chmod(up.c_str(), 0711);
    ::chmod((folder / "tmp").c_str(), 01777);
    std::ofstream(folder / "cupsd.conf") << "Listen " << socket_
                                         << "\nLogLevel info\nWebInterface No\nBrowsing No\n"
                                            "<Location />\n  Order allow,deny\n  Allow all\n</Location>\n";
    std::ofstream(folder / "cups-files.conf")
        << "ServerRoot " << folder.string() << "\nRequestRoot " << (folder / "spool").string() << "\nCacheDir "
        << (folder / "cache").string() << "\nStateDir " << (folder / "state").string() << "\nTempDir "
        << (folder / "tmp").string() << "\nErrorLog " << (folder / "log" / "error_log").string() << "\nAccessLog "
        << (folder / "log" / "access_log").string() << "\nPageLog " << (folder / "log" / "page_log").string()
        << "\nPrintcap " << (folder / "printcap").string() << "\nServerBin /usr/lib/cups\nDataDir /usr/share/cups\n";
    server_ = std::make_unique<BackgroundProcess>(std::vector<std::string>{
        "cupsd", "-f", "-c", (folder / "cupsd.conf").string(), "-s", (folder / "cups-files.conf").string()});
    ready_ = server_->started() && WaitFor([&] { return fs::exists(socket_) || !server_->running(); },
                                           std::chrono::seconds(10)) &&
             server_->running();
  }
  bool ready() const { return ready_; }
  const std::string& socket() const { return socket_; }

 private:
  std::string socket_;
  std::unique_ptr<BackgroundProcess> server_;
  bool ready_ = false;
};

// The height of the lowest band of rows with dark pixels: the x axis'
// labels, which nothing is drawn under.
int LowestInkRowsHeight(const QImage& image) {
  auto inked = [&](int y) {
    for (int x = 0; x < image.width(); ++x)
      if (qGray(image.pixel(x, y)) < 160) return true;
    return false;
  };
  int bottom = image.height() - 1;
  while (bottom >= 0 && !inked(bottom)) --bottom;
  int top = bottom;
  while (top > 0 && inked(top - 1)) --top;
  return bottom - top + 1;
}

std::string FirstWindow(const std::string& namePattern) {
  const std::string id = CommandOutput("timeout 20 xdotool search --sync --name " + Quoted(namePattern) + " | head -1");
  return id.substr(0, id.find('\n'));
}

TEST(WindowThroughCups, FilePrintSendsTheFigureToTheDefaultPrinter) {
  for (const char* program : {"Xvfb", "xdotool", "cupsd", "lpadmin", "pdftoppm", "pdfinfo"})
    if (!ProgramInstalled(program)) GTEST_SKIP() << program << " is not installed";
  if (!fs::exists(kPdfBackend) || !fs::exists(kPdfDriver)) GTEST_SKIP() << "no PDF printer backend";
  oxe::test::ProgramDirectory dir("window-cups");
  PrintServer server(dir.path() / "cups");
  if (!server.ready()) GTEST_SKIP() << "the print server does not start here";
  setenv("CUPS_SERVER", server.socket().c_str(), 1);
  ASSERT_EQ(std::system(("lpadmin -p " + std::string(kQueue) + " -E -v cups-pdf:/ -P " + Quoted(kPdfDriver) +
                         " 2>/dev/null && lpadmin -d " + kQueue)
                            .c_str()),
            0);
  const fs::path output = BackendOutputFolder();
  const std::set<fs::path> before = PdfFiles(output);

  unsetenv("QT_QPA_PLATFORM");
  const std::string display = ":" + std::to_string(450 + ::getpid() % 200);
  BackgroundProcess x({"Xvfb", display, "-screen", "0", "1024x768x24", "-nolisten", "tcp"});
  ASSERT_TRUE(x.started());
  setenv("DISPLAY", display.c_str(), 1);
  setenv("XDG_CONFIG_HOME", dir.path().c_str(), 1);
  std::this_thread::sleep_for(std::chrono::milliseconds(500));
  dir.Write("print.vz", kAxes);
  // The system's D-Bus library keeps a block to the end of a process that
  // talks to the X server; the leak check at the end of vzrun passes it.
  dir.Write("leaks.supp", "leak:libdbus-1.so\nleak:libcups.so\n");
  setenv("LSAN_OPTIONS", ("suppressions=" + (dir.path() / "leaks.supp").string()).c_str(), 1);
  BackgroundProcess window({VZRUN, "--window", (dir.path() / "print.vz").string()});
  const std::string windowId = FirstWindow("^print - Vizimath Runtime$");
  ASSERT_FALSE(windowId.empty()) << "no window";
  std::this_thread::sleep_for(std::chrono::milliseconds(500));
  std::system(("xdotool windowfocus --sync " + windowId + " key ctrl+p").c_str());
  const std::string dialogId = FirstWindow("^Print$");
  ASSERT_FALSE(dialogId.empty()) << "no print dialog";
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  std::system(("xdotool windowfocus --sync " + dialogId + " key Return").c_str());

  // The job passes the server's filters and the backend writes the page.
  fs::path page;
  std::string info;
  const bool printed = WaitFor(
      [&] {
        for (const fs::path& file : PdfFiles(output)) {
          if (before.count(file)) continue;
          page = file;
          info = CommandOutput("pdfinfo " + Quoted(file.string()) + " 2>/dev/null");
          if (info.find("Pages:") != std::string::npos) return true;
        }
        return false;
      },
      std::chrono::seconds(90));
  ASSERT_TRUE(printed) << oxe::test::ReadWholeFile(dir.path() / "cups" / "log" / "error_log");
  EXPECT_NE(info.find("Pages:           1\n"), std::string::npos) << info;
  // The page at the screen's resolution against vzrun's picture of the
  // figure: the axes' labels are as tall (the backend turns text into
  // outlines, so they are measured as pixels), the figure keeps the
  // view's wide shape on the portrait page, and no window background.
  const std::string rendered = (dir.path() / "page").string();
  std::system(("pdftoppm -r 96 -png -singlefile " + Quoted(page.string()) + " " + Quoted(rendered) + " 2>/dev/null").c_str());
  std::error_code ignored;
  fs::remove(page, ignored);
  const QImage image(QString::fromStdString(rendered + ".png"));
  ASSERT_FALSE(image.isNull());
  const auto screen = dir.Run(VZRUN, {"print.vz", "--png", "screen"}, dir.path());
  ASSERT_EQ(screen.exitCode, 0) << screen.err;
  const QImage picture(QString::fromStdString((dir.path() / "screen" / "print.png").string()));
  ASSERT_FALSE(picture.isNull());
  EXPECT_NEAR(LowestInkRowsHeight(image), LowestInkRowsHeight(picture), 2);
  QRect ink;
  int grey = 0;
  for (int y = 0; y < image.height(); ++y)
    for (int x = 0; x < image.width(); ++x) {
      const QRgb c = image.pixel(x, y);
      if (qGray(c) < 250) ink |= QRect(x, y, 1, 1);
      grey += std::abs(qGray(c) - 238) <= 3;
    }
  EXPECT_GT(ink.width(), ink.height() * 5 / 4);
  EXPECT_GT(ink.width(), image.width() * 4 / 5);
  EXPECT_LT(grey, ink.width() * ink.height() / 100);
}

}  // namespace
