#include "tools/figure_pictures.h"

#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <QtGlobal>
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "figures/plot_memory.h"
#include "framework/figure/figure_painting.h"
#include "framework/figure/subplot_layout.h"
#include "framework/framework_context.h"
#include "framework/instances/instance_records.h"
#include "shell/host/picture_size.h"
#include "shell/host/png_encoder.h"
#include "shell/platform/painter_callbacks.h"
#include "shell/platform/painter_device.h"

namespace oxe {

namespace {

// The platform warns, at each start of an application object, when
// XDG_RUNTIME_DIR is not set (it looks there for a sandbox's marker while
// it chooses a theme). A headless run needs no session directory and
// writes on standard error only what the program writes: that warning is
// dropped, every other message goes on to the handler before.
QtMessageHandler formerHandler = nullptr;

void DropRuntimeDirectoryWarning(QtMsgType type, const QMessageLogContext& context, const QString& message) {
  if (type == QtWarningMsg && message.startsWith(QLatin1String("QStandardPaths: XDG_RUNTIME_DIR not set"))) return;
  if (formerHandler != nullptr) formerHandler(type, context, message);
  else std::fprintf(stderr, "%s\n", qFormatLogMessage(type, context, message).toLocal8Bit().constData());
}

// What an application object needs first without a display: the offscreen
// platform unless one is named, and the warning above dropped.
void PrepareHeadlessApplication() {
  if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  static const bool installed = [] {
    formerHandler = qInstallMessageHandler(&DropRuntimeDirectoryWarning);
    return true;
  }();
  (void)installed;
}

bool HasDisplayList(FrameworkContext* ctx, int32_t id) {
  int32_t data = 0, n = 0;
  return FindPlotBlock(FrameworkPlotMemory(ctx), id, &data, &n) || ctx->window.owner == id;
}

// The size of the application's picture: its view as it was laid out,
// scaled to the resolution (exactly the size given when the view was laid
// out for it); false when it is no size a picture can have.
bool ViewPictureSize(FrameworkContext* ctx, int32_t id, const PictureSettings& settings, int* width, int* height) {
  double x0 = 0, x1 = 0, y0 = 0, y1 = 0;
  GetFigureExtents(ctx, id, &x0, &x1, &y0, &y1);
  const double layoutWidth = std::max(1.0, std::round(std::fabs(x1 - x0)));
  const double layoutHeight = std::max(1.0, std::round(std::fabs(y1 - y0)));
  const double scale = settings.dpi / kScreenDpi;
  double w = std::max(1.0, std::round(layoutWidth * scale)), h = std::max(1.0, std::round(layoutHeight * scale));
  if (settings.sizeGiven && layoutWidth == LayoutPixels(settings.width, settings.dpi) &&
      layoutHeight == LayoutPixels(settings.height, settings.dpi)) {
    w = settings.width;
    h = settings.height;
  }
  if (!IsPictureSizeAllowed(w, h)) {
    std::fprintf(stderr, "vzrun: cannot make a picture of %.0f x %.0f pixels (at most %d a side)\n", w, h,
                 kLargestPictureSide);
    return false;
  }
  *width = static_cast<int>(w);
  *height = static_cast<int>(h);
  return true;
}

// A white picture of that size; false after a message when there is no
// room for it.
bool MakePicture(int width, int height, QImage* image) {
  *image = QImage(width, height, QImage::Format_RGB32);
  if (image->isNull()) {
    std::fprintf(stderr, "vzrun: cannot make a picture of %d x %d pixels: not enough memory\n", width, height);
    return false;
  }
  image->fill(Qt::white);
  return true;
}

// The picture (of MakePicture's format) as a PNG file at `path`.
bool WritePng(const QImage& image, const QString& path) {
  std::string png;
  const auto* pixels = reinterpret_cast<const uint32_t*>(image.constBits());
  if (!EncodePng(pixels, image.width(), image.height(), image.bytesPerLine() / 4, &png)) return false;
  QFile file(path);
  return file.open(QIODevice::WriteOnly | QIODevice::Truncate) &&
         file.write(png.data(), static_cast<qint64>(png.size())) == static_cast<qint64>(png.size()) &&
         file.flush();
}

}  // namespace

// Paints and writes the pictures; an application object exists.
static int PaintFigurePictures(FrameworkContext** holder, const char* directory, int32_t namedId,
                               const char* name, int* painted, const PictureSettings& settings);

int WriteFigurePictures(FrameworkContext** holder, const char* directory, int32_t namedId, const char* name,
                        int* painted, const PictureSettings& settings) {
  int count = 0;
  if (painted == nullptr) painted = &count;
  *painted = 0;
  // Text needs the font machinery of an application object, which lives
  // while the pictures are painted; pictures need no display.
  if (QGuiApplication::instance() != nullptr)
    return PaintFigurePictures(holder, directory, namedId, name, painted, settings);
  PrepareHeadlessApplication();
  int argc = 1;
  char program[] = "vzrun";
  char* argv[] = {program, nullptr};
  QGuiApplication application(argc, argv);
  return PaintFigurePictures(holder, directory, namedId, name, painted, settings);
}

static int PaintFigurePictures(FrameworkContext** holder, const char* directory, int32_t namedId,
                               const char* name, int* painted, const PictureSettings& settings) {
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
    int width = settings.width, height = settings.height;
    // The application's view was sized when it started; the others are laid
    // out in the screen's pixels for the picture's size.
    if (!named)
      ResizeInstanceView(holder, id, 0, LayoutPixels(width, settings.dpi), 0, LayoutPixels(height, settings.dpi));
    else if (!ViewPictureSize(*holder, id, settings, &width, &height)) width = 0;
    QImage image;
    if (width == 0 || !MakePicture(width, height, &image)) {
      status = 1;
      continue;
    }
    {
      shell::PainterDevice device(&image);
      // Laid out at the screen's resolution, painted at the picture's.
      const double scale = settings.dpi / kScreenDpi;
      device.painter().scale(scale, scale);
      PaintFigureOn(*holder, id, &shell::ScreenDrawingCallbacks, device.user());
    }
    const QString path =
        folder + "/" + (named ? QString::fromUtf8(name) : QString::number(id)) + ".png";
    if (!WritePng(image, path)) {
      std::fprintf(stderr, "vzrun: cannot write '%s'\n", path.toUtf8().constData());
      status = 1;
    } else {
      ++*painted;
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

// False after a message when the picture cannot be made.
bool PaintPicture(FrameworkContext* ctx, int32_t id) {
  MousePicture& picture = ThePicture();
  int width = 0, height = 0;
  if (!ViewPictureSize(ctx, id, PictureSettings{}, &width, &height)) return false;
  if (picture.image.width() != width || picture.image.height() != height) {
    if (!MakePicture(width, height, &picture.image)) return false;
  } else {
    picture.image.fill(Qt::white);
  }
  shell::PainterDevice device(&picture.image);
  const DrawingCallbacks* saved = ctx->drawing;
  void* savedContext = ctx->drawingContext;
  ctx->drawing = &shell::ScreenDrawingCallbacks;
  ctx->drawingContext = device.user();
  PaintFigure(ctx, id);
  ctx->drawing = saved;
  ctx->drawingContext = savedContext;
  picture.painted = true;
  return true;
}

}  // namespace

int RunOnPicture(FrameworkContext** holder, int32_t id, int (*event)(FrameworkContext** holder, void* data),
                 int (*after)(void* data), void* data) {
  if (QGuiApplication::instance() == nullptr) {
    PrepareHeadlessApplication();
    static int argc = 1;
    static char program[] = "vzrun";
    static char* argv[] = {program, nullptr};
    // Lives for the run: every later event and picture uses its fonts.
    static QGuiApplication application(argc, argv);
  }
  if (!ThePicture().painted && !PaintPicture(*holder, id)) return -1;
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
  if (!PaintPicture(*holder, id) && status == 0) status = -1;
  return status;
}

}  // namespace oxe
