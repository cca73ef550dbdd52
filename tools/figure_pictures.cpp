#include "tools/figure_pictures.h"

#include <QDir>
#include <QGuiApplication>
#include <QImage>
#include <cstdio>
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

constexpr int kPictureWidth = 640, kPictureHeight = 480;

bool HasDisplayList(FrameworkContext* ctx, int32_t id) {
  int32_t data = 0, n = 0;
  return FindPlotBlock(FrameworkPlotMemory(ctx), id, &data, &n) || ctx->window.owner == id;
}

}  // namespace

// Paints and writes the pictures; an application object exists.
static int PaintFigurePictures(FrameworkContext** holder, const char* directory);

int WriteFigurePictures(FrameworkContext** holder, const char* directory) {
  // Text needs the font machinery of an application object, which lives
  // while the pictures are painted; pictures need no display.
  if (QGuiApplication::instance() != nullptr) return PaintFigurePictures(holder, directory);
  if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  int argc = 1;
  char name[] = "vzrun";
  char* argv[] = {name, nullptr};
  QGuiApplication application(argc, argv);
  return PaintFigurePictures(holder, directory);
}

static int PaintFigurePictures(FrameworkContext** holder, const char* directory) {
  const QString folder = QString::fromUtf8(directory);
  if (!QDir().mkpath(folder)) {
    std::fprintf(stderr, "vzrun: cannot make the folder '%s'\n", directory);
    return 1;
  }
  std::vector<int32_t> ids(static_cast<size_t>(GetInstanceCount(*holder)));
  ListInstanceIds(*holder, ids.data());
  int status = 0;
  for (int32_t id : ids) {
    if (!HasDisplayList(*holder, id)) continue;
    ResizeInstanceView(holder, id, 0, kPictureWidth, 0, kPictureHeight);
    QImage image(kPictureWidth, kPictureHeight, QImage::Format_RGB32);
    image.fill(Qt::white);
    {
      shell::PainterDevice device(&image);
      PaintFigureParts(*holder, id, &shell::ScreenDrawingCallbacks, device.user());
    }
    const QString path = folder + "/" + QString::number(id) + ".png";
    if (!image.save(path, "PNG")) {
      std::fprintf(stderr, "vzrun: cannot write '%s'\n", path.toUtf8().constData());
      status = 1;
    }
  }
  return status;
}

}  // namespace oxe
