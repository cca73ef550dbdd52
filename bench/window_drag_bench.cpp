// A drag step in the runtime's window on the offscreen platform: from the
// mouse event on the view to the end of the repaint it causes, for a figure
// of a 10,000-point line and a point being dragged.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QFile>
#include <QMouseEvent>
#include <QTemporaryDir>
#include <QTest>

#include "shell/window/vz_main_frame.h"
#include "shell/window/vz_view.h"
#include "tools/window_runtime.h"

namespace {

constexpr char kLineAndPoint[] =
    "title \"line\"\nvariable px py\ninit (px, py) = start\n"
    "functions\n{@\n"
    "function [x, y] = start\n  x = 1; y = 2;\n"
    "function show(x, y)\n  scale([0 5 0 5]);\n  t = linspace(0, 5, 10000);\n"
    "  plot(t, 2.5 + 2 * sin(8 * t), 'b');\n  plot(x, y, 'ro', 1);\n"
    "function [x, y] = dragto(mx, my)\n  x = mx; y = my;\n"
    "@}\n"
    "figure \"Line\"\ndraw show(px, py)\n"
    "mousedrag 1 (px, py) = dragto(_x1, _y1)\n";

void SendMouse(QWidget* view, QEvent::Type type, QPoint at, Qt::MouseButtons buttons) {
  QMouseEvent event(type, at, view->mapToGlobal(at), type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton,
                    buttons, Qt::NoModifier);
  QCoreApplication::sendEvent(view, &event);
}

void BM_WindowDragStep(benchmark::State& state) {
  QTemporaryDir folder;
  const QString path = folder.filePath(QStringLiteral("line.vz"));
  QFile file(path);
  file.open(QIODevice::WriteOnly);
  file.write(kLineAndPoint);
  file.close();
  oxe::WindowRuntime runtime(QStringLiteral("window_drag_bench"));
  const std::string bytes = QFile::encodeName(path).toStdString();
  oxe::WindowRunRequest request;
  request.file = bytes.c_str();
  if (runtime.Start(request) != 0 || !QTest::qWaitForWindowExposed(runtime.app().frame())) {
    state.SkipWithError("the window did not start");
    return;
  }
  oxe::VZView* view = runtime.app().view();
  view->repaint();
  SendMouse(view, QEvent::MouseButtonPress, QPoint(155, 284), Qt::LeftButton);
  if (!view->dragging()) {
    state.SkipWithError("the press did not start a drag");
    return;
  }
  int step = 0;
  for (auto _ : state) {
    ++step;
    SendMouse(view, QEvent::MouseMove, QPoint(155 + step % 200, 284 - step % 150), Qt::LeftButton);
    // The repaint the move asked for.
    QCoreApplication::sendPostedEvents();
    view->repaint();
  }
  SendMouse(view, QEvent::MouseButtonRelease, QPoint(155, 284), Qt::NoButton);
}
// The goal is a median: run with --benchmark_repetitions.
BENCHMARK(BM_WindowDragStep)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QTemporaryDir settings;
  qputenv("XDG_CONFIG_HOME", settings.path().toLocal8Bit());
  QApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
