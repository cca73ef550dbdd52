/*
 * Wraps a QTextEdit in a top-level window that shows plain text or markup. The constructor sets up
 * the edit from the style; style_ and fontName_ then hold the settings applied again when plain
 * text is shown. SetText picks the path: markup goes to ShowMarkupInTextEdit, plain text to
 * ShowPlainText, which sets font, tab stops and read-only flag before the text. Font and tab stops
 * are defaults of the edit's document, not formats of single characters.
 */
#include "shell/platform/text_window.h"

#include <QList>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextEdit>
#include <QTextOption>
#include <QVBoxLayout>

#include "shell/platform/painter_device.h"
#include "shell/platform/styled_text_edit.h"

namespace oxe::shell {
namespace {

constexpr int kTabStops = 32;
constexpr int kTabTwips = 480;
constexpr int kTwipsPerInch = 1440;
constexpr int kTextPoints = 11;

Qt::WindowFlags FlagsOf(const TextWindowStyle& style) {
  // A caption with the system menu and a sizing border; no minimise box.
  Qt::WindowFlags flags = Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                          Qt::WindowCloseButtonHint;
  // CustomizeWindowHint turns the default decorations off, so a button that is not named in the
  // flags does not appear.
  if (style.maximizeBox) flags |= Qt::WindowMaximizeButtonHint;
  if (style.topmost) flags |= Qt::WindowStaysOnTopHint;
  return flags;
}

}  // namespace

TextWindow::TextWindow(const QString& title, const TextWindowStyle& style, QWidget* parent)
    : QWidget(parent, FlagsOf(style)), edit_(new QTextEdit(this)), style_(style) {
  setWindowTitle(title);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(edit_);
  edit_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  if (style.wordWrap) {
    edit_->setLineWrapMode(QTextEdit::WidgetWidth);
  } else {
    edit_->setLineWrapMode(QTextEdit::NoWrap);
    edit_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  }
  edit_->setReadOnly(style.readOnly);
  ApplyTabStops();
  ApplyTextFont();
  resize(500, 300);
}

void TextWindow::ShowAndActivate() {
  // show() alone would leave a minimised window minimised.
  if (isMinimized()) showNormal();
  else show();
  raise();
  activateWindow();
}

void TextWindow::HideTextWindow() { hide(); }

void TextWindow::SetWindowSize(int width, int height) { resize(width, height); }

void TextWindow::SetTitle(const QString& text) { setWindowTitle(text); }

void TextWindow::SetReadOnly(bool readOnly) {
  // Kept in the style too, because ShowPlainText applies style_.readOnly again.
  style_.readOnly = readOnly;
  edit_->setReadOnly(readOnly);
}

void TextWindow::SetFontName(const QString& name) {
  fontName_ = name;
  const QTextCursor kept = edit_->textCursor();
  ApplyTextFont();
  // The default font reaches only characters without a face of their own, so the family is also
  // merged into the whole document. The merge sets the weight to normal too, which takes bold from
  // formatted text; sizes and colours stay.
  QTextCursor all(edit_->document());
  all.select(QTextCursor::Document);
  QTextCharFormat face;
  face.setFontFamilies({edit_->document()->defaultFont().family()});
  face.setFontWeight(QFont::Normal);
  all.mergeCharFormat(face);
  edit_->setTextCursor(kept);
}

int TextWindow::GetTextLength() const { return static_cast<int>(CopyText().size()); }

QString TextWindow::CopyText() const { return edit_->toPlainText(); }

void TextWindow::SetText(const QString& text, bool plain) {
  if (style_.formatted && !plain) ShowFormattedText(text);
  else ShowPlainText(text);
}

// The application's markup shown with its styles; a text the converter
// refuses leaves the window as it was.
void TextWindow::ShowFormattedText(const QString& markup) { ShowMarkupInTextEdit(edit_, markup); }

void TextWindow::ShowPlainText(const QString& text) {
  ApplyTextFont();
  ApplyTabStops();
  edit_->setReadOnly(style_.readOnly);
  edit_->setPlainText(text);
}

void TextWindow::SelectLine(int n) {
  QTextDocument* document = edit_->document();
  const QTextBlock line = document->findBlockByNumber(n - 1);
  if (n < 1 || !line.isValid()) return;
  const QTextBlock next = line.next();
  QTextCursor cursor(line);
  if (next.isValid()) cursor.setPosition(next.position(), QTextCursor::KeepAnchor);
  else cursor.movePosition(QTextCursor::End, QTextCursor::KeepAnchor);
  edit_->setTextCursor(cursor);
  edit_->setFocus();
}

void TextWindow::ApplyTextFont() {
  QFont font(ResolveFontFamily(fontName_.toUtf8().constData()));
  font.setPointSize(kTextPoints);
  font.setWeight(QFont::Normal);
  edit_->document()->setDefaultFont(font);
}

void TextWindow::ApplyTabStops() {
  // At 96 dots per inch the step is 480 * 96 / 1440 = 32 pixels, which puts the stops at 0, 32, 64
  // and on to 992.
  const qreal step = static_cast<qreal>(kTabTwips) * edit_->logicalDpiX() / kTwipsPerInch;
  QList<QTextOption::Tab> tabs;
  for (int i = 0; i < kTabStops; ++i) tabs.append(QTextOption::Tab(i * step, QTextOption::LeftTab));
  QTextOption option = edit_->document()->defaultTextOption();
  option.setTabs(tabs);
  edit_->document()->setDefaultTextOption(option);
}

}  // namespace oxe::shell
