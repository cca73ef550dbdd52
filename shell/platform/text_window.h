// The text window: a top-level tool window over a read-only text control
// in which the document shows the application's texts. Text is shown plain
// in the window's font (11 points, tab stops every 480 twips) or, for a
// window made for formatted text, as the application's markup. Closing the
// window only hides it; the owner shows it again with its text.
#pragma once

#include <QString>
#include <QWidget>

class QTextEdit;

namespace oxe::shell {

struct TextWindowStyle {
  bool readOnly = true;
  bool formatted = true;  // texts given without the plain flag are markup
  bool wordWrap = true;
  bool topmost = true;
  bool maximizeBox = false;
};

class TextWindow : public QWidget {
 public:
  // A hidden window of 500 by 300 pixels at the system's default place.
  TextWindow(const QString& title, const TextWindowStyle& style, QWidget* parent);

  // Shown (restored when minimised) and brought to the front.
  void ShowAndActivate();
  void HideTextWindow();
  void SetWindowSize(int width, int height);
  void SetTitle(const QString& text);
  void SetReadOnly(bool readOnly);
  // The face of the text from now on ("Arial" and the other usual names
  // resolve to the installed families); the present text takes it too.
  void SetFontName(const QString& name);
  const QString& fontName() const { return fontName_; }
  int GetTextLength() const;
  // The control's characters, without a terminator.
  QString CopyText() const;
  // Markup in a window for formatted text unless `plain`; plain text else.
  void SetText(const QString& text, bool plain);
  // Selects line n (from 1) to the start of the next one and focuses the
  // control; nothing when there is no such line.
  void SelectLine(int n);

  QTextEdit* control() const { return edit_; }

 private:
  // The one way formatted text reaches the control.
  void ShowFormattedText(const QString& markup);
  void ShowPlainText(const QString& text);
  // 11 points of the font name's family, not bold.
  void ApplyTextFont();
  // 32 tab stops 480 twips apart, the first at 0.
  void ApplyTabStops();

  QTextEdit* edit_;
  TextWindowStyle style_;
  QString fontName_ = QStringLiteral("Arial");
};

}  // namespace oxe::shell
