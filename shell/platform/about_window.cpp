/*
 * Paints and shows a dialog of fixed size with a picture and up to three texts. PaintAboutWindow
 * does the whole layout on a given painter, and the paint event merely calls it, so the content
 * can be drawn without a window. Keys and the timer meet in End, which acts by mode: a modal
 * window leaves its dialog loop, a modeless one hides and deletes itself. Ownership follows the
 * mode too, with the modal window on the caller's stack and the modeless one on the heap.
 */
#include "shell/platform/about_window.h"

#include <QFontMetrics>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QRegularExpression>
#include <QScreen>
#include <cmath>

#include "shell/platform/painter_device.h"
#include "shell/platform/platform_dialogs.h"

namespace oxe::shell {
namespace {

// Pictures below this height leave room for the texts under them.
constexpr int kSmallPictureHeight = 200;
// Shared by the picture's title and rule and by the texts painted over it, so that their right
// edges line up.
constexpr int kTextRight = 505;

QFont AboutFont() {
  QFont font(ResolveFontFamily("Arial"));
  font.setPointSizeF(8.5);
  return font;
}

// The left panel of the picture: a damped wave plotted over a light grid,
// the kind of figure the runtime shows.
void PaintPicturePlot(QPainter& p) {
  const QRectF panel(0, 0, 250, kAboutHeight);
  QLinearGradient shade(panel.topLeft(), panel.bottomLeft());
  shade.setColorAt(0, QColor(0xE8, 0xF0, 0xFA));
  shade.setColorAt(1, QColor(0xB8, 0xCC, 0xE8));
  p.fillRect(panel, shade);
  const QRectF plot(30, 60, 195, 235);
  p.setPen(QPen(QColor(0xFF, 0xFF, 0xFF), 1));
  // Only the four inner lines each way, 39 pixels apart across and 47 down; the axes are drawn
  // after them.
  for (int k = 1; k < 5; ++k) {
    p.drawLine(QPointF(plot.left() + plot.width() * k / 5, plot.top()),
               QPointF(plot.left() + plot.width() * k / 5, plot.bottom()));
    p.drawLine(QPointF(plot.left(), plot.top() + plot.height() * k / 5),
               QPointF(plot.right(), plot.top() + plot.height() * k / 5));
  }
  p.setPen(QPen(QColor(0x40, 0x50, 0x68), 1.5));
  p.drawLine(plot.bottomLeft(), plot.bottomRight());
  p.drawLine(plot.bottomLeft(), plot.topLeft());
  // 0.45 of 235 is 105.75, less than the half height of 117.5, so the wave's first peak stays
  // inside the plot.
  const double middle = plot.center().y(), amplitude = plot.height() * 0.45;
  QPainterPath wave;
  for (int x = 0; x <= 195; ++x) {
    // The 195 pixels span 4π, two full periods.
    const double t = x / 195.0 * 4 * M_PI;
    // Subtracted because y grows downwards: at x = 0 the curve starts at 177.5 - 105.75 = 71.75,
    // near the top.
    const QPointF at(plot.left() + x, middle - amplitude * std::exp(-t / 5) * std::cos(t));
    if (x == 0) wave.moveTo(at);
    else wave.lineTo(at);
  }
  p.setPen(QPen(QColor(0x1F, 0x4E, 0x9A), 2.5));
  p.drawPath(wave);
  p.setPen(Qt::NoPen);
  p.setBrush(QColor(0xD0, 0x3A, 0x2F));
  // Dots at multiples of π, where the cosine is 1 or -1. The formula is the curve's own, so a
  // change to one must be made in both; k = 1 lands at x = 30 + 48.75 = 78.75.
  for (int k = 0; k < 4; ++k) {
    const double t = k * M_PI;
    p.drawEllipse(QPointF(plot.left() + t / (4 * M_PI) * 195, middle - amplitude * std::exp(-t / 5) * std::cos(t)),
                  5, 5);
  }
}

// A line of text with its top-left corner at (x, top).
void DrawTextAt(QPainter& p, int x, int top, const QString& text) {
  // Qt places text by its baseline, so the ascent is added to the top.
  p.drawText(x, top + p.fontMetrics().ascent(), text);
}

// Centred in the window under a small picture, right-aligned at 505 over a
// large one.
int TextLeft(const QFontMetrics& metrics, const QString& text, bool small) {
  // A text 100 pixels wide starts at 210 under a small picture and at 405 over a large one.
  const int width = metrics.horizontalAdvance(text);
  return small ? (kAboutWidth - width) / 2 : kTextRight - width;
}

}  // namespace

QImage AboutPicture() {
  QImage picture(kAboutWidth, kAboutHeight, QImage::Format_RGB32);
  picture.fill(Qt::white);
  QPainter p(&picture);
  p.setRenderHint(QPainter::Antialiasing);
  PaintPicturePlot(p);
  QFont name(ResolveFontFamily("Arial"));
  name.setPixelSize(34);
  name.setBold(true);
  p.setFont(name);
  p.setPen(QColor(0x1F, 0x4E, 0x9A));
  const QString title = QStringLiteral("Vizimath");
  p.drawText(kTextRight - QFontMetrics(name).horizontalAdvance(title), 62, title);
  p.setPen(QPen(QColor(0xB8, 0xCC, 0xE8), 2));
  p.drawLine(270, 80, kTextRight, 80);
  return picture;
}

void PaintAboutWindow(QPainter& p, const QImage& picture, const AboutTexts& texts) {
  p.fillRect(0, 0, kAboutWidth, kAboutHeight, Qt::white);
  const int w = picture.width(), h = picture.height();
  // The built-in picture is 355 high, so it counts as large and starts at 0. One 100 high is drawn
  // from 10, with the heading at 120 and the body from 140.
  const bool small = h < kSmallPictureHeight;
  const int top = small ? 10 : (kAboutHeight - h) / 2;
  p.drawImage((kAboutWidth - w) / 2, top, picture);
  // The caller's font and pen come back at the restore below.
  p.save();
  p.setFont(AboutFont());
  p.setPen(Qt::black);
  // Taken after the font is set, since the metrics describe the painter's current font.
  const QFontMetrics metrics = p.fontMetrics();
  if (!texts.heading.isEmpty())
    DrawTextAt(p, TextLeft(metrics, texts.heading, small), small ? h + 20 : 95, texts.heading);
  if (!texts.body.isEmpty()) {
    static const QRegularExpression lineEnds(QStringLiteral("[\r\n]+"));
    int y = small ? h + 40 : 150;
    for (const QString& line : texts.body.split(lineEnds, Qt::SkipEmptyParts)) {
      DrawTextAt(p, TextLeft(metrics, line, small), y, line);
      y += metrics.height();
    }
  }
  // The footer's height is fixed in both layouts and does not follow the length of the body.
  if (!texts.footer.isEmpty()) DrawTextAt(p, TextLeft(metrics, texts.footer, small), 335, texts.footer);
  p.restore();
}

AboutWindow::AboutWindow(const AboutTexts& texts, bool modal, const QImage& picture, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                          Qt::WindowCloseButtonHint | Qt::MSWindowsFixedSizeDialogHint),
      texts_(texts),
      picture_(picture),
      modal_(modal) {
  setWindowTitle(QStringLiteral("About This Application"));
  setFixedSize(kAboutWidth, kAboutHeight);
  // The dialog has no child widgets here, so it must take the focus itself to receive keys.
  setFocusPolicy(Qt::StrongFocus);
  // A modeless window closed by its close box goes too.
  if (!modal) setAttribute(Qt::WA_DeleteOnClose);
}

void AboutWindow::StartTimeout(int timeoutMs) {
  // A modal window ignores the request. The timer would repeat, but its first event already ends
  // the window.
  if (!modal_ && timeoutMs > 0) startTimer(timeoutMs);
}

void AboutWindow::paintEvent(QPaintEvent*) {
  QPainter p(this);
  PaintAboutWindow(p, picture_, texts_);
}

void AboutWindow::keyPressEvent(QKeyEvent* event) {
  // Escape too is a character.
  if (event->key() == Qt::Key_Escape || !event->text().isEmpty()) return End();
  // Keys without text, such as the arrows or Shift, get here and do not close the window.
  QDialog::keyPressEvent(event);
}

void AboutWindow::timerEvent(QTimerEvent*) { End(); }

// Centres on the primary screen at each showing, whatever the parent's position.
void AboutWindow::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  if (const QScreen* screen = QGuiApplication::primaryScreen())
    move(screen->geometry().center() - QPoint(width() / 2, height() / 2));
  setFocus();
}

// deleteLater rather than delete, because this runs inside one of the window's own event handlers.
void AboutWindow::End() {
  if (modal_) return QDialog::reject();
  hide();
  deleteLater();
}

int ShowAboutWindowModal(const AboutTexts& texts, QWidget* parent) {
  // On the stack, so this window must never delete itself; that is why both the delete-on-close
  // attribute and deleteLater are kept to modeless ones.
  AboutWindow window(texts, true, AboutPicture(), parent);
  return ExecDialog(&window);
}

// The window deletes itself when it closes, so the returned pointer is good only until then.
AboutWindow* ShowAboutWindowModeless(const AboutTexts& texts, int timeoutMs) {
  auto* window = new AboutWindow(texts, false);
  window->show();
  window->StartTimeout(timeoutMs);
  // Paints now, without waiting for the event loop to come round.
  window->repaint();
  return window;
}

}  // namespace oxe::shell
