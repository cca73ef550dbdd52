// The drawing device of the shell: one QPainter bound to a picture (QImage),
// an SVG generator, a PDF writer or a printer, with the font state the drawing
// callbacks share. A device object is the user value of the callbacks.
//
// Process-wide preferences (thick lines, background colour) and the view's
// figure font live here too; each device starts from the figure font.
#pragma once

#include <QColor>
#include <QFont>
#include <QPainter>

class QImage;
class QPdfWriter;
class QPrinter;
class QSvgGenerator;

namespace oxe::shell {

// Pdf is any page device: a PDF writer or a printer.
enum class DeviceKind { Image, Svg, Pdf };

class PainterDevice {
 public:
  // The painter begins on the target at once and ends with the device (or
  // at finish()); the target must outlive it.
  explicit PainterDevice(QImage* image);
  explicit PainterDevice(QSvgGenerator* svg);
  // The PDF writer is set to 300 dots per inch, the printer's resolution.
  explicit PainterDevice(QPdfWriter* pdf);
  // A printer (or its preview) at the resolution it was set to.
  explicit PainterDevice(QPrinter* printer);
  ~PainterDevice();
  PainterDevice(const PainterDevice&) = delete;
  PainterDevice& operator=(const PainterDevice&) = delete;

  // Ends painting: an SVG or PDF target is complete afterwards.
  void finish();

  QPainter& painter() { return painter_; }
  DeviceKind kind() const { return kind_; }
  bool isRaster() const { return kind_ == DeviceKind::Image; }
  void* user() { return this; }
  static PainterDevice& Of(void* user) { return *static_cast<PainterDevice*>(user); }

  // --- Font state -----------------------------------------------------------
  const QFont& currentFont() const { return font_; }
  // The figure font again, without a font colour.
  void restoreInitialFont();
  void selectFont(const QFont& font, const QColor* color);
  // The colour given with the last font, when one was.
  const QColor* fontColor() const { return fontColorSet_ ? &fontColor_ : nullptr; }
  // The colour of text drawn without any colour (black, as after every
  // coloured text).
  QColor textColor() const { return Qt::black; }

  // --- Saved clip states -------------------------------------------------------
  void pushClip(const QRect& rect);
  // Ignored without a matching pushClip, so that an unpaired call cannot
  // unwind the painter's own state.
  void popClip();
  int clipDepth() const { return clipDepth_; }

 private:
  PainterDevice(QPaintDevice* target, DeviceKind kind);

  QPainter painter_;
  DeviceKind kind_;
  QFont font_;
  QColor fontColor_;
  bool fontColorSet_ = false;
  int clipDepth_ = 0;
};

// --- Fonts --------------------------------------------------------------------

// The family a face name resolves to: no name (null or empty) is DejaVu Sans;
// "Arial", "Times" and "Courier" are DejaVu Sans, Serif and Sans Mono; any
// other name is kept.
QString ResolveFontFamily(const char* utf8Name);
// The view's figure font, the initial font of every device (DejaVu Sans,
// 11 pixels, until set).
void SetDefaultFigureFont(const QFont& font);
QFont DefaultFigureFont();

// --- Preferences ------------------------------------------------------------------

// Doubles the default pen widths.
void SetThickLines(bool on);
bool ThickLines();
// 0x00BBGGRR; default 0xE5E5E5.
void SetBackgroundColor(uint32_t color);
uint32_t GetBackgroundColor();

// Fills the device's clip box (the whole device when unclipped) with white,
// unless it is empty. Text is placed
// by the bottom of its cell on every device.
void PrepareFigureDevice(PainterDevice& device);

}  // namespace oxe::shell
