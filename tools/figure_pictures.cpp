#include "tools/figure_pictures.h"

#include <QDir>
#include <QGuiApplication>
#include <QImage>
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "figures/plot_memory.h"
#include "framework/figure_painting.h"
#include "framework/framework_context.h"
#include "framework/instance_records.h"
#include "framework/subplot_layout.h"
#include "shell/platform/painter_callbacks.h"
#include "shell/platform/painter_device.h"

namespace oxe {

namespace {

constexpr double kLeastDpi = 24, kMostDpi = 2400;

bool HasDisplayList(FrameworkContext* ctx, int32_t id) {
  int32_t data = 0, n = 0;
  return FindPlotBlock(FrameworkPlotMemory(ctx), id, &data, &n) || ctx->window.owner == id;
}

}  // namespace

bool ParsePictureSize(const char* text, int* width, int* height) {
  const auto side = [](const char* at, char** end, int* value) {
    if (*at < '0' || *at > '9') return false;
    const long n = std::strtol(at, end, 10);
    if (n < 1 || n > kLargestPictureSide) return false;
    *value = static_cast<int>(n);
    return true;
  };
  char* end = nullptr;
  int w = 0, h = 0;
  if (!side(text, &end, &w) || *end != 'x') return false;
  if (!side(end + 1, &end, &h) || *end != '\0') return false;
  *width = w;
  *height = h;
  return true;
}

bool ParsePictureDpi(const char* text, double* dpi) {
  char* end = nullptr;
  const double value = std::strtod(text, &end);
  if (end == text || *end != '\0' || !(value >= kLeastDpi && value <= kMostDpi)) return false;
  *dpi = value;
  return true;
}

int LayoutPixels(int pixels, double dpi) {
  return std::max(1, static_cast<int>(std::lround(pixels * kScreenDpi / dpi)));
}

// Paints and writes the pictures; an application object exists.
static int PaintFigurePictures(FrameworkContext** holder, const char* directory, int32_t namedId,
                               const char* name, const PictureSettings& settings);

int WriteFigurePictures(FrameworkContext** holder, const char* directory, int32_t namedId, const char* name,
                        const PictureSettings& settings) {
  // Text needs the font machinery of an application object, which lives
  // while the pictures are painted; pictures need no display.
  if (QGuiApplication::instance() != nullptr)
    return PaintFigurePictures(holder, directory, namedId, name, settings);
  if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  int argc = 1;
  char program[] = "vzrun";
  char* argv[] = {program, nullptr};
  QGuiApplication application(argc, argv);
  return PaintFigurePictures(holder, directory, namedId, name, settings);
}

static int PaintFigurePictures(FrameworkContext** holder, const char* directory, int32_t namedId,
                               const char* name, const PictureSettings& settings) {
  const QString folder = QString::fromUtf8(directory);
  if (!QDir().mkpath(folder)) {
    std::fprintf(stderr, "vzrun: cannot make the folder '%s'\n", directory);
    return 1;
  }
  std::vector<int32_t> ids(static_cast<size_t>(GetInstanceCount(*holder)));
  ListInstanceIds(*holder, ids.data());
  int status = 0;
  for (int32_t id : ids) {
    const bool named = id == namedId && name != nullptr;
    if (!named && !HasDisplayList(*holder, id)) continue;
    // The layout's size in the screen's pixels, the picture's in its own.
    const double scale = settings.dpi / kScreenDpi;
    int layoutWidth = LayoutPixels(settings.width, settings.dpi);
    int layoutHeight = LayoutPixels(settings.height, settings.dpi);
    if (named) {
      // The application's view was sized when it started.
      double x0 = 0, x1 = 0, y0 = 0, y1 = 0;
      GetFigureExtents(*holder, id, &x0, &x1, &y0, &y1);
      layoutWidth = std::max(1, static_cast<int>(std::lround(std::fabs(x1 - x0))));
      layoutHeight = std::max(1, static_cast<int>(std::lround(std::fabs(y1 - y0))));
    } else {
      ResizeInstanceView(holder, id, 0, layoutWidth, 0, layoutHeight);
    }
    // Scaled back, a layout made for the picture's size has that size exactly.
    const bool given = !named || (settings.sizeGiven && layoutWidth == LayoutPixels(settings.width, settings.dpi) &&
                                  layoutHeight == LayoutPixels(settings.height, settings.dpi));
    const int width = given ? settings.width : std::max(1, static_cast<int>(std::lround(layoutWidth * scale)));
    const int height = given ? settings.height : std::max(1, static_cast<int>(std::lround(layoutHeight * scale)));
    if (width > kLargestPictureSide || height > kLargestPictureSide) {
      std::fprintf(stderr, "vzrun: a picture of %d x %d pixels is larger than %d on a side\n", width, height,
                   kLargestPictureSide);
      status = 1;
      continue;
    }
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(Qt::white);
    {
      shell::PainterDevice device(&image);
      // Laid out at the screen's resolution, painted at the picture's.
      device.painter().scale(scale, scale);
      PaintFigureOn(*holder, id, &shell::ScreenDrawingCallbacks, device.user());
    }
    const QString path =
        folder + "/" + (named ? QString::fromUtf8(name) : QString::number(id)) + ".png";
    if (!image.save(path, "PNG")) {
      std::fprintf(stderr, "vzrun: cannot write '%s'\n", path.toUtf8().constData());
      status = 1;
    }
  }
  return status;
}

namespace {

// The picture the mouse events see, and whether it was painted yet.
struct MousePicture {
  QImage image;
  bool painted = false;
};

MousePicture& ThePicture() {
  static MousePicture picture;
  return picture;
}

void PaintPicture(FrameworkContext* ctx, int32_t id) {
  MousePicture& picture = ThePicture();
  double x0 = 0, x1 = 0, y0 = 0, y1 = 0;
  GetFigureExtents(ctx, id, &x0, &x1, &y0, &y1);
  const int width = std::max(1, static_cast<int>(std::lround(std::fabs(x1 - x0))));
  const int height = std::max(1, static_cast<int>(std::lround(std::fabs(y1 - y0))));
  if (picture.image.width() != width || picture.image.height() != height)
    picture.image = QImage(width, height, QImage::Format_RGB32);
  picture.image.fill(Qt::white);
  shell::PainterDevice device(&picture.image);
  const DrawingCallbacks* saved = ctx->drawing;
  void* savedContext = ctx->drawingContext;
  ctx->drawing = &shell::ScreenDrawingCallbacks;
  ctx->drawingContext = device.user();
  PaintFigure(ctx, id);
  ctx->drawing = saved;
  ctx->drawingContext = savedContext;
  picture.painted = true;
}

}  // namespace

int RunOnPicture(FrameworkContext** holder, int32_t id, int (*event)(FrameworkContext** holder, void* data),
                 int (*after)(void* data), void* data) {
  if (QGuiApplication::instance() == nullptr) {
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    static int argc = 1;
    static char program[] = "vzrun";
    static char* argv[] = {program, nullptr};
    // Lives for the run: every later event and picture uses its fonts.
    static QGuiApplication application(argc, argv);
  }
  if (!ThePicture().painted) PaintPicture(*holder, id);
  int status = 0;
  {
    // The device of the picture; what handlers draw or measure during the
    // event goes to it, the repaint follows below.
    shell::PainterDevice device(&ThePicture().image);
    const DrawingCallbacks* saved = (*holder)->drawing;
    void* savedContext = (*holder)->drawingContext;
    (*holder)->drawing = &shell::ScreenDrawingCallbacks;
    (*holder)->drawingContext = device.user();
    status = event(holder, data);
    const int later = after(data);
    if (status == 0) status = later;
    (*holder)->drawing = saved;
    (*holder)->drawingContext = savedContext;
  }
  PaintPicture(*holder, id);
  return status;
}

}  // namespace oxe
