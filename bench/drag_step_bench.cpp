// One step of a mouse drag in an application, as the view timer runs it:
// the "mousedrag" handler reading the row before the current one, the
// "draw" handlers of a 2 x 2 figure of 10,000-point curves, and the
// figure painted into a 1000 x 800 picture (target: at most 15 ms, under
// the 20 ms view timer); and the same step through the framework's
// MouseDrag.
#include <benchmark/benchmark.h>

#include <QImage>
#include <string>

#include "bench/figure_bench.h"
#include "bench/offscreen_main.h"
#include "framework/events/mouse_events.h"
#include "framework/figure/figure_painting.h"
#include "framework/figure/plot_choice.h"
#include "framework/figure/redraw.h"
#include "framework/figure/subplot_layout.h"
#include "framework/instances/app_records.h"
#include "framework/instances/handler_runner.h"
#include "framework/instances/instance_lifecycle.h"
#include "framework/instances/instance_records.h"
#include "framework/variables/variable_store.h"
#include "framework/vz/vz_parser.h"
#include "shell/platform/painter_callbacks.h"
#include "shell/platform/painter_device.h"
#include "support/framework_host.h"

namespace oxe {
namespace {

using test::TestFramework;

constexpr char kCurves[] =
    "title \"curves\"\nvariable px\ninit px = 1\n"
    "functions {@\n"
    "function show(p)\n  x = 1:10000;\n  plot(x, sin(x / (100 * p)) + 0.1 * sin(x / 3));\n"
    "function p = dragto(m)\n  p = m;\n"
    "@}\n"
    "figure \"Curves\"\ndraw show(px)\n"
    "mousedrag px = dragto(_x1)\n";

void DragStep(benchmark::State& state) {
  TestFramework fw;
  int32_t id = -1;
  const std::string text = kCurves;
  bench::CheckFigure(LoadAppText(fw.holder(), &id, "curves", -1, nullptr, text.data(),
                                 static_cast<int32_t>(text.size()), nullptr, 0, false, nullptr, nullptr) == 0);
  ResizeInstanceView(fw.holder(), id, 0, 1000, 0, 800);
  bench::CheckFigure(StartInstance(fw.holder(), id) == 0);
  bench::CheckFigure(ChangeLayout(fw.holder(), id, 2, 2) == 0);
  const int32_t plot = FindInstanceRecord(fw.ctx(), id)->subplots[0].plot;
  for (int32_t k = 1; k < 4; ++k) bench::CheckFigure(AssignPlot(fw.ctx(), id, k / 2, k % 2, plot, true) == 0);
  PlotHandlers handlers;
  bench::CheckFigure(GetPlotHandlers(fw.ctx(), id, plot, -1, &handlers) == 0);
  // The drag's undo step, taken once when the button went down.
  bench::CheckFigure(PushSnapshot(FrameworkVariableStore(fw.ctx()), id, kFirstMouseAction) == 0);
  HandlerRun drag;
  drag.instance = id;
  drag.handler = handlers.mouse[kRecordMouseDrag - kRecordMouseDown];
  bench::CheckFigure(drag.handler != kNoHandler);
  drag.previousRow = true;
  drag.subplot = 0;
  drag.eventKind = kRecordMouseDrag;
  QImage image(1000, 800, QImage::Format_RGB32);
  double x1 = 1;
  for (auto _ : state) {
    EventRecord& event = fw.ctx()->event;
    x1 = x1 > 2 ? 1 : x1 + 0.01;
    event.x1 = x1;
    event.y1 = 0;
    event.flags = kEventX1 | kEventY1;
    bench::CheckFigure(RunHandler(fw.holder(), drag) == 0);
    bench::CheckFigure(RunDrawHandlers(fw.holder(), id) == 0);
    shell::PainterDevice device(&image);
    PaintFigureOn(fw.ctx(), id, &shell::ScreenDrawingCallbacks, device.user());
  }
}
BENCHMARK(DragStep)->Unit(benchmark::kMillisecond);

// The same step as the view makes it: MouseDrag (the tracking, the handler
// and the redraw) after a press, then the repaint into the picture.
void MouseDragStep(benchmark::State& state) {
  TestFramework fw;
  int32_t id = -1;
  const std::string text = kCurves;
  bench::CheckFigure(LoadAppText(fw.holder(), &id, "curves", -1, nullptr, text.data(),
                                 static_cast<int32_t>(text.size()), nullptr, 0, false, nullptr, nullptr) == 0);
  ResizeInstanceView(fw.holder(), id, 0, 1000, 0, 800);
  bench::CheckFigure(StartInstance(fw.holder(), id) == 0);
  bench::CheckFigure(ChangeLayout(fw.holder(), id, 2, 2) == 0);
  const int32_t plot = FindInstanceRecord(fw.ctx(), id)->subplots[0].plot;
  for (int32_t k = 1; k < 4; ++k) bench::CheckFigure(AssignPlot(fw.ctx(), id, k / 2, k % 2, plot, true) == 0);
  bench::CheckFigure(RedrawInstance(fw.holder(), id) == 0);
  QImage image(1000, 800, QImage::Format_RGB32);
  shell::PainterDevice device(&image);
  fw.ctx()->drawing = &shell::ScreenDrawingCallbacks;
  fw.ctx()->drawingContext = device.user();
  PaintFigure(fw.ctx(), id);
  const double* area = FindInstanceRecord(fw.ctx(), id)->subplots[0].plotArea;
  const double x0 = area[0], x1 = area[1], y = (area[2] + area[3]) / 2;
  bench::CheckFigure(MouseDown(fw.holder(), id, (x0 + x1) / 2, y, false) == 0);
  double f = 0.25;
  for (auto _ : state) {
    f = f > 0.7 ? 0.25 : f + 0.01;
    bench::CheckFigure(MouseDrag(fw.holder(), id, x0 + f * (x1 - x0), y, false) == 0);
    PaintFigure(fw.ctx(), id);
  }
  MouseUp(fw.holder(), id, false);
  fw.ctx()->drawing = nullptr;
  fw.ctx()->drawingContext = nullptr;
}
BENCHMARK(MouseDragStep)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace oxe

int main(int argc, char** argv) { return RunBenchmarksOffscreen(argc, argv); }
