/*
 * Binds one QPainter to an image, SVG, PDF or printer target and keeps beside it the font and clip
 * state that the drawing callbacks share. The public constructors delegate to a private one, which
 * begins the painter and loads the figure font; finish(), also run by the destructor, unwinds open
 * clips and ends it. A device copies the figure font when it is built or its font is reset, so a
 * later SetDefaultFigureFont() does not reach the font it already holds.
 */
#include "shell/platform/painter_device.h"

#include <QGuiApplication>
#include <QImage>
#include <QPalette>
#include <QPdfWriter>
#include <QPrinter>
#include <QSvgGenerator>

namespace oxe::shell {

namespace {

constexpr int kFigureFontPixels = 11;

struct Preferences {
  bool thickLines = false;
  uint32_t backgroundColor = 0xE5E5E5;
  bool figureFontSet = false;
  QFont figureFont;
};

// The record is built at the first call rather than at program load, so its QFont does not exist
// before something asks for a preference.
Preferences& Prefs() {
  static Preferences preferences;
  return preferences;
}

}  // namespace

PainterDevice::PainterDevice(QPaintDevice* target, DeviceKind kind) : kind_(kind) {
  painter_.begin(target);
  // Geometry and text are smoothed; the drawing callbacks snap points so
  // that lines along the axes stay crisp.
  painter_.setRenderHint(QPainter::Antialiasing, true);
  painter_.setRenderHint(QPainter::SmoothPixmapTransform, false);
  painter_.setRenderHint(QPainter::TextAntialiasing, true);
  restoreInitialFont();
}

PainterDevice::PainterDevice(QImage* image) : PainterDevice(image, DeviceKind::Image) {}
PainterDevice::PainterDevice(QSvgGenerator* svg) : PainterDevice(svg, DeviceKind::Svg) {}

namespace {
// Called inside the constructor's argument list because the resolution must be set before the
// painter begins on the writer.
QPdfWriter* AtPrinterResolution(QPdfWriter* pdf) {
  pdf->setResolution(300);
  return pdf;
}
}  // namespace

PainterDevice::PainterDevice(QPdfWriter* pdf)
    : PainterDevice(AtPrinterResolution(pdf), DeviceKind::Pdf) {}

PainterDevice::PainterDevice(QPrinter* printer) : PainterDevice(printer, DeviceKind::Pdf) {}

PainterDevice::~PainterDevice() { finish(); }

void PainterDevice::finish() {
  // Makes a second call harmless, as when the destructor follows an explicit finish(). Saved clip
  // states must be restored before the painter ends.
  if (!painter_.isActive()) return;
  while (clipDepth_ > 0) popClip();
  painter_.end();
}

void PainterDevice::restoreInitialFont() {
  font_ = DefaultFigureFont();
  fontColorSet_ = false;
  painter_.setFont(font_);
}

void PainterDevice::selectFont(const QFont& font, const QColor* color) {
  font_ = font;
  // Without a colour fontColor_ keeps its old value, but fontColor() then answers null.
  fontColorSet_ = color != nullptr;
  if (color) fontColor_ = *color;
  painter_.setFont(font_);
}

void PainterDevice::pushClip(const QRect& rect) {
  painter_.save();
  // Nested clips can only shrink: columns 50 to 150 inside 0 to 100 leave 50 to 100.
  painter_.setClipRect(rect, painter_.hasClipping() ? Qt::IntersectClip : Qt::ReplaceClip);
  ++clipDepth_;
}

void PainterDevice::popClip() {
  if (clipDepth_ == 0) return;
  painter_.restore();
  painter_.setFont(font_);  // the font belongs to the device, not to the clip state
  --clipDepth_;
}

// Whole names are compared without regard to case: "arial" is replaced, "Arial Narrow" is kept.
QString ResolveFontFamily(const char* utf8Name) {
  if (utf8Name == nullptr || utf8Name[0] == 0) return QStringLiteral("DejaVu Sans");
  const QString name = QString::fromUtf8(utf8Name);
  if (name.compare(QLatin1String("Arial"), Qt::CaseInsensitive) == 0)
    return QStringLiteral("DejaVu Sans");
  if (name.compare(QLatin1String("Times"), Qt::CaseInsensitive) == 0)
    return QStringLiteral("DejaVu Serif");
  if (name.compare(QLatin1String("Courier"), Qt::CaseInsensitive) == 0)
    return QStringLiteral("DejaVu Sans Mono");
  return name;
}

void SetDefaultFigureFont(const QFont& font) {
  Prefs().figureFont = font;
  Prefs().figureFontSet = true;
}

QFont DefaultFigureFont() {
  if (!Prefs().figureFontSet) {
    QFont font(ResolveFontFamily(nullptr));
    font.setPixelSize(kFigureFontPixels);
    return font;
  }
  return Prefs().figureFont;
}

void SetThickLines(bool on) { Prefs().thickLines = on; }
bool ThickLines() { return Prefs().thickLines; }
void SetBackgroundColor(uint32_t color) { Prefs().backgroundColor = color; }
uint32_t GetBackgroundColor() { return Prefs().backgroundColor; }

void PrepareFigureDevice(PainterDevice& device) {
  QPainter& p = device.painter();
  // The clip box is rounded outward, so edges at 10.2 and 20.7 become 10 and 21 and partly covered
  // pixels are filled too.
  const QRect box = p.hasClipping() ? p.clipBoundingRect().toAlignedRect()
                                    : QRect(0, 0, p.device()->width(), p.device()->height());
  if (box.isEmpty()) return;
  // White on every platform, whatever its palette: the window then shows
  // the pixels of the headless picture.
  p.fillRect(box, Qt::white);
}

}  // namespace oxe::shell
