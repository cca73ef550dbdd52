// Writing a figure's picture as vzrun --png does: a 640 x 480 picture with
// lines, filled areas and text, in the runner's pixel format, saved as PNG to memory at the
// runner's quality and, beside it, at the default compression level.
#include <benchmark/benchmark.h>

#include <QBuffer>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <cmath>

#include "tools/figure_pictures.h"

namespace {

constexpr int kWidth = 640;
constexpr int kHeight = 480;
constexpr int kDefaultQuality = -1;

QImage FigureLikePicture() {
  QImage image(kWidth, kHeight, QImage::Format_RGB32);
  image.fill(Qt::white);
  QPainter p(&image);
  p.setRenderHint(QPainter::Antialiasing);
  p.setPen(Qt::black);
  p.drawRect(60, 40, 540, 380);
  for (int k = 0; k <= 10; ++k) p.drawText(50 + 54 * k, 440, QString::number(k));
  p.setPen(QPen(Qt::blue, 2));
  QPointF last(60, 230);
  for (int x = 61; x < 600; ++x) {
    const QPointF next(x, 230 - 150 * std::sin((x - 60) / 40.0));
    p.drawLine(last, next);
    last = next;
  }
  p.setBrush(QColor(255, 160, 0, 128));
  p.drawEllipse(QPointF(400, 200), 80, 60);
  return image;
}

void SavePng(benchmark::State& state, int quality) {
  const QImage image = FigureLikePicture();
  qint64 bytes = 0;
  for (auto _ : state) {
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    if (!image.save(&buffer, "PNG", quality)) state.SkipWithError("not saved");
    bytes = buffer.size();
  }
  state.counters["bytes"] = static_cast<double>(bytes);
}

void BM_SavePngRunnerQuality(benchmark::State& state) { SavePng(state, oxe::kPngSaveQuality); }
void BM_SavePngDefaultLevel(benchmark::State& state) { SavePng(state, kDefaultQuality); }
BENCHMARK(BM_SavePngRunnerQuality)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SavePngDefaultLevel)->Unit(benchmark::kMillisecond);


}  // namespace

int main(int argc, char** argv) {
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QGuiApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  return 0;
}
