// Texts and GUI controls painted whole into a 1000 x 800 picture (window
// background, parts, axes, objects), their layout included.
//   ThousandTexts: 1,000 `text` objects in one subplot (target: at most
//     10 ms).
//   TwentyRowPanel: a control panel of 20 rows composed from the control
//     skin: labelled three-thumb and one-thumb sliders, rows of check
//     boxes, radio buttons and push buttons, text fields and a pop-up
//     (target: at most 8 ms).
//   FormulaOfAThousandElements: a formula of about 1,000 MathML elements (a
//     20 x 20 table of numbers in fences beside a row of 300 tokens) laid
//     out and drawn (target: at most 15 ms).
#include <benchmark/benchmark.h>

#include <QImage>
#include <cstdio>
#include <cstdlib>

#include "bench/offscreen_main.h"
#include "framework/figure/figure_painting.h"
#include "framework/figure/subplot_layout.h"
#include "framework/framework_context.h"
#include "shell/platform/painter_callbacks.h"
#include "shell/platform/painter_device.h"
#include "support/framework_host.h"

namespace oxe {
namespace {

using test::TestFramework;

void Check(bool ok, int line = __builtin_LINE()) {
  if (ok) return;
  std::fprintf(stderr, "text_controls_bench: check at line %d failed\n", line);
  std::abort();
}

// Runs `text` in a new figure laid out at 1000 x 800 and paints it for as
// long as the benchmark asks.
void PaintFigureOf(benchmark::State& state, const char* text) {
  TestFramework fw(int64_t{64} << 20);
  Check(fw.EnableFigureWindows() == 0);
  const int status = fw.RunInFigure(text);
  if (status != 0) std::fprintf(stderr, "%d %s\n", status, fw.err().c_str());
  Check(status == 0);
  const int32_t id = fw.ctx()->currentInstance;
  ResizeInstanceView(fw.holder(), id, 0, 1000, 0, 800);
  QImage image(1000, 800, QImage::Format_RGB32);
  for (auto _ : state) {
    shell::PainterDevice device(&image);
    PaintFigureParts(fw.ctx(), id, &shell::ScreenDrawingCallbacks, device.user());
  }
}

void ThousandTexts(benchmark::State& state) {
  PaintFigureOf(state,
                "figure; scale([0 40 0 25]);"
                "for k = 0:999, text(mod(k, 40), floor(k / 40), sprintf('t%d', k)); end");
}
BENCHMARK(ThousandTexts)->Unit(benchmark::kMillisecond);

void TwentyRowPanel(benchmark::State& state) {
  PaintFigureOf(state,
                "figure;"
                "for k = 1:4, slider(sprintf('s%d', k), [1 2 3], [0 10]); end;"
                "for k = 1:4, slider(sprintf('t%d', k), k, [0 10]); end;"
                "for k = 1:2, button(sprintf('c%d\\tx\\ty', k), 1, 'c'); end;"
                "for k = 1:2, button(sprintf('r%d\\tx\\ty', k), 1, 'r'); end;"
                "for k = 1:2, button(sprintf('b%d\\tGo\\tStop', k), 0, 'b'); end;"
                "for k = 1:5, textfield(sprintf('f%d', k), '%.2f', k); end;"
                "popupmenu('Menu', {'one', 'two', 'three'}, 2)");
}
BENCHMARK(TwentyRowPanel)->Unit(benchmark::kMillisecond);

void FormulaOfAThousandElements(benchmark::State& state) {
  PaintFigureOf(state,
                "figure; s = '<mrow><mfenced><mtable>';"
                "for i = 1:20, s = [s '<mtr>'];"
                "  for j = 1:20, s = [s sprintf('<mtd><mn>%d</mn></mtd>', i * j)]; end;"
                "  s = [s '</mtr>']; end;"
                "s = [s '</mtable></mfenced><mrow>'];"
                "for k = 1:300, s = [s '<mi>x</mi>']; end;"
                "math(0, 0, [s '</mrow></mrow>'])");
}
BENCHMARK(FormulaOfAThousandElements)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace oxe

int main(int argc, char** argv) { return RunBenchmarksOffscreen(argc, argv); }
