// The application's menus in the runtime's window (offscreen): rebuilding
// the menus of an application with 200 items, as after each change of its
// menus, and the update handlers of an open menu with 1 MB of text on the
// clipboard, as each time the user opens it. The goal is 5 ms for each.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QFile>
#include <QMenu>
#include <QMenuBar>
#include <QTemporaryDir>
#include <QTest>
#include <string>

#include "shell/platform/clipboard_text.h"
#include "shell/platform/menu_items.h"
#include "shell/window/vz_doc.h"
#include "shell/window/vz_main_frame.h"
#include "tools/window_runtime.h"

namespace {

// Four menus of 40 items whose states follow a variable, a submenu, 20
// "Paste As" items that look at the type of the text on offer and 20
// "Copy As" items: 200 items.
std::string ManyItems() {
  std::string text = "title \"menus\"\nvariable n\ninit n = 0\nfigure \"A\"\ndraw plot(1:3)\n";
  for (int m = 0; m < 4; ++m) {
    text += "beginmenu \"Menu " + std::to_string(m) + "\"\n";
    for (int k = 0; k < 35; ++k)
      text += "menu \"Item " + std::to_string(k) + "\" _enable(n < " + std::to_string(k) + ") _checkmark(n == " +
              std::to_string(k % 3) + ") n = n + 1\n";
    text += "beginsubmenu \"More\"\n";
    for (int k = 0; k < 5; ++k) text += "menu \"Deep " + std::to_string(k) + "\" n = 0\n";
    text += "endsubmenu\nendmenu\n";
  }
  for (int k = 0; k < 20; ++k)
    text += "import \"Text " + std::to_string(k) + "\" _enable(strcmp(_xdatatype, 'text')) n = numel(_xdata)\n";
  for (int k = 0; k < 20; ++k) text += "export \"Text " + std::to_string(k) + "\" _xdata = sprintf('%d', n)\n";
  return text;
}

struct Window {
  QTemporaryDir folder;
  std::string path;
  oxe::WindowRuntime runtime{QStringLiteral("app_menus_bench")};

  bool Start() {
    const QString file = folder.filePath(QStringLiteral("menus.vz"));
    QFile out(file);
    if (!out.open(QIODevice::WriteOnly)) return false;
    out.write(ManyItems().c_str());
    out.close();
    path = QFile::encodeName(file).toStdString();
    oxe::WindowRunRequest request;
    request.file = path.c_str();
    return runtime.Start(request) == 0 && QTest::qWaitForWindowExposed(runtime.app().frame());
  }
  QMenu* Menu(const char* title, QWidget* in = nullptr) {
    QWidget* menu = in != nullptr ? in : runtime.app().frame()->menuBar();
    const int position = oxe::shell::FindMenuItemByText(menu, QString::fromUtf8(title));
    return position >= 0 ? oxe::shell::PopupAt(menu, position) : nullptr;
  }
};

void BM_RebuildMenusOf200Items(benchmark::State& state) {
  Window window;
  if (!window.Start() || window.runtime.app().doc()->appMenus().entries() != 200) {
    state.SkipWithError("the window or its menus did not start");
    return;
  }
  for (auto _ : state) {
    window.runtime.app().doc()->RebuildMenus(false);
    // The popups the rebuild replaced go as well.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  }
}
BENCHMARK(BM_RebuildMenusOf200Items)->Unit(benchmark::kMillisecond);

// Opening a menu of 40 items and the "Paste As" menu of 20 with the same
// 1 MB text on the clipboard, or with a new one at each opening (its hash
// and the application's states computed again).
void BM_OpenMenuWith1MBOnTheClipboard(benchmark::State& state) {
  const bool changing = state.range(0) != 0;
  Window window;
  if (!window.Start()) {
    state.SkipWithError("the window did not start");
    return;
  }
  QMenu* menu = window.Menu("Menu 0");
  QMenu* paste = window.Menu("Paste As", window.Menu("&Edit"));
  if (menu == nullptr || paste == nullptr) {
    state.SkipWithError("no menus");
    return;
  }
  QByteArray text(1 << 20, 'a');
  oxe::shell::SetClipboardText(text);
  int round = 0;
  for (auto _ : state) {
    if (changing) {
      state.PauseTiming();
      text[0] = static_cast<char>('a' + ++round % 26);
      oxe::shell::SetClipboardText(text);
      state.ResumeTiming();
    }
    emit menu->aboutToShow();
    emit paste->aboutToShow();
  }
}
BENCHMARK(BM_OpenMenuWith1MBOnTheClipboard)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QTemporaryDir settings;
  qputenv("XDG_CONFIG_HOME", settings.path().toLocal8Bit());
  qputenv("XDG_DATA_HOME", settings.path().toLocal8Bit());
  QApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
