// Writing a figure's picture as vzrun --png does: a 640 x 480 picture with
// lines, filled areas and text, in the runner's pixel format, encoded as PNG
// in memory by the runner's encoder and, beside it, saved by the picture
// library at its default compression.
#include <benchmark/benchmark.h>

#include <QBuffer>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <cmath>

#include "shell/host/png_encoder.h"

namespace {

constexpr int kWidth = 640;
constexpr int kHeight = 480;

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

void SavePng(benchmark::State& state) {
  const QImage image = FigureLikePicture();
  qint64 bytes = 0;
  for (auto _ : state) {
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    if (!image.save(&buffer, "PNG")) state.SkipWithError("not saved");
    bytes = buffer.size();
  }
  state.counters["bytes"] = static_cast<double>(bytes);
}

void EncodeRunnerPng(benchmark::State& state) {
  const QImage image = FigureLikePicture();
  size_t bytes = 0;
  for (auto _ : state) {
    std::string png;
    const auto* pixels = reinterpret_cast<const uint32_t*>(image.constBits());
    if (!oxe::EncodePng(pixels, image.width(), image.height(), image.bytesPerLine() / 4, &png))
      state.SkipWithError("not encoded");
    bytes = png.size();
  }
  state.counters["bytes"] = static_cast<double>(bytes);
}

void BM_PngRunnerEncoder(benchmark::State& state) { EncodeRunnerPng(state); }
void BM_PngLibraryDefault(benchmark::State& state) { SavePng(state); }
BENCHMARK(BM_PngRunnerEncoder)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PngLibraryDefault)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QGuiApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  return 0;
}
