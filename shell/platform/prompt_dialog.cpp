/*
 * Builds a fixed-size prompt dialog laid out in dialog units and runs it for an edited text.
 * RunPromptDialog() fills the dialog with the caller's value, passes it to ExecDialog() and copies
 * the text back only on acceptance, so a cancelled prompt leaves the caller's value alone. The
 * event filter and showEvent() supply the keyboard behaviour of the field.
 */
#include "shell/platform/prompt_dialog.h"

#include <QFontMetrics>
#include <QKeyEvent>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>

#include "shell/platform/painter_device.h"
#include "shell/platform/platform_dialogs.h"

namespace oxe::shell {
namespace {

// Places in dialog units: a quarter of the font's mean character width
// across, an eighth of its height down.
class DialogUnits {
 public:
  explicit DialogUnits(const QFont& font) {
    const QFontMetrics metrics(font);
    const int letters =
        metrics.horizontalAdvance(QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz"));
    // The 52 letters divided by 26 give twice the mean width, and adding 1 before halving rounds
    // it to the nearest pixel: 350 pixels give 13, then 14 / 2 = 7.
    baseX_ = (letters / 26 + 1) / 2;
    baseY_ = metrics.height();
  }
  QRect Rect(int x, int y, int width, int height) const { return {X(x), Y(y), X(width), Y(height)}; }
  // Multiplying before dividing keeps the fraction until the end: 5 units at a base of 6 give 30 /
  // 4 = 7, where 6 / 4 first would give 5.
  int X(int units) const { return units * baseX_ / 4; }
  int Y(int units) const { return units * baseY_ / 8; }

 private:
  int baseX_ = 6;
  int baseY_ = 13;
};

}  // namespace

PromptDialog::PromptDialog(QWidget* parent, const QString& title, const QString& prompt, const QString& value)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                          Qt::WindowCloseButtonHint | Qt::MSWindowsFixedSizeDialogHint),
      prompt_(new QLabel(prompt, this)),
      value_(new QPlainTextEdit(value, this)) {
  // The units are measured from this same font, so a change of font or size rescales the whole
  // layout with the text.
  QFont font(ResolveFontFamily(nullptr));
  font.setPointSize(8);
  setFont(font);
  const DialogUnits units(font);
  setWindowTitle(title);
  setFixedSize(units.X(240), units.Y(102));
  prompt_->setGeometry(units.Rect(5, 8, 230, 28));
  prompt_->setWordWrap(true);
  prompt_->setAlignment(Qt::AlignLeft | Qt::AlignTop);
  value_->setGeometry(units.Rect(5, 44, 230, 28));
  // Otherwise the field would keep Tab for itself and insert a tab character.
  value_->setTabChangesFocus(true);
  value_->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
  value_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  // The field handles Return itself, so the key has to be caught before it gets there.
  value_->installEventFilter(this);
  auto* cancel = new QPushButton(QStringLiteral("Cancel"), this);
  cancel->setGeometry(units.Rect(140, 80, 40, 14));
  auto* ok = new QPushButton(QStringLiteral("OK"), this);
  ok->setGeometry(units.Rect(192, 80, 40, 14));
  ok->setDefault(true);
  connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
  connect(ok, &QPushButton::clicked, this, &QDialog::accept);
  setTabOrder(value_, cancel);
  setTabOrder(cancel, ok);
  value_->setFocus();
}

QString PromptDialog::value() const { return value_->toPlainText(); }

void PromptDialog::SetValue(const QString& value) { value_->setPlainText(value); }

bool PromptDialog::eventFilter(QObject* watched, QEvent* event) {
  if (watched == value_ && event->type() == QEvent::KeyPress) {
    const auto* key = static_cast<QKeyEvent*>(event);
    // The field takes no Return: it is the default button's.
    const bool enter = key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter;
    // With Ctrl or Shift held the key goes on to the field. Only these two are tested, because
    // Enter on the keypad carries a modifier of its own.
    if (enter && (key->modifiers() & (Qt::ControlModifier | Qt::ShiftModifier)) == 0) {
      accept();
      return true;
    }
  }
  return QDialog::eventFilter(watched, event);
}

void PromptDialog::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  value_->setFocus();
  value_->selectAll();
}

bool RunPromptDialog(QWidget* parent, const QString& title, const QString& prompt, QString* value) {
  PromptDialog dialog(parent, title, prompt, *value);
  // The lambda puts a queued answer into the field, so that value() below reads it just like typed
  // text.
  if (ExecDialog(&dialog, [&](const QString& answer) { dialog.SetValue(answer); }) != QDialog::Accepted)
    return false;
  *value = dialog.value();
  return true;
}

}  // namespace oxe::shell
