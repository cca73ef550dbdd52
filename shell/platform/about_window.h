// The About window: a painted 520 by 355 client area with a picture and
// three texts (a heading, a body of lines, a footer) in 8.5-point type.
// Under a small picture (below 200 pixels high) the texts are centred below
// it; over a large one they are right-aligned at x = 505 on its right side.
// Any character key or Escape closes it; a modeless one also closes at its
// timer and deletes itself.
#pragma once

#include <QDialog>
#include <QImage>
#include <QString>

class QPainter;

namespace oxe::shell {

struct AboutTexts {
  QString heading;
  QString body;  // lines split at CR and LF; empty lines vanish
  QString footer;
};

inline constexpr int kAboutWidth = 520;
inline constexpr int kAboutHeight = 355;

// The runtime's own picture, as large as the window.
QImage AboutPicture();
// The window's content painted from (0, 0).
void PaintAboutWindow(QPainter& painter, const QImage& picture, const AboutTexts& texts);

class AboutWindow : public QDialog {
 public:
  AboutWindow(const AboutTexts& texts, bool modal, const QImage& picture = AboutPicture(), QWidget* parent = nullptr);

  // Modeless: closes itself after timeoutMs when above 0.
  void StartTimeout(int timeoutMs);

 protected:
  void paintEvent(QPaintEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void timerEvent(QTimerEvent* event) override;
  void showEvent(QShowEvent* event) override;

 private:
  // A modal window ends its loop as cancelled; a modeless one is deleted.
  void End();

  AboutTexts texts_;
  QImage picture_;
  bool modal_;
};

// Modal over the parent; the dialog's result (QDialog::Rejected once
// closed by a key or Escape).
int ShowAboutWindowModal(const AboutTexts& texts, QWidget* parent);
// A window of its own, painted at once; it lives until a key, its timer
// (when timeoutMs > 0) or Escape closes it.
AboutWindow* ShowAboutWindowModeless(const AboutTexts& texts, int timeoutMs);

}  // namespace oxe::shell
