/*
 * Runs the standard dialogs, or answers them from a queue so that no user is needed. Each dialog
 * function first asks TakeAnswer() for the oldest queued answer; if there is one it interprets or
 * discards it and returns without opening a window, otherwise the Qt dialog runs. Messages, popups
 * and modal dialogs answered this way are also recorded for the Shown functions. Queue and records
 * are shared by the whole process, and nothing here empties the records. Answers must be queued
 * before the dialogs run, in the order they will appear.
 */
#include "shell/platform/platform_dialogs.h"

#include <QApplication>
#include <QColorDialog>
#include <QDialog>
#include <QFileDialog>
#include <QMenu>
#include <QMessageBox>
#include <QStringList>

namespace oxe::shell {
namespace {

struct DialogAnswers {
  QStringList queued;
  QStringList messages;
  QStringList popups;
  QList<ShownDialog> dialogs;
};

DialogAnswers& Answers() {
  static DialogAnswers answers;
  return answers;
}

// The result tells whether an answer was queued, because an empty text is itself an answer.
bool TakeAnswer(QString* answer) {
  if (Answers().queued.isEmpty()) return false;
  *answer = Answers().queued.takeFirst();
  return true;
}

QString Title() { return QApplication::applicationDisplayName(); }

}  // namespace

// A lone control character, so that ExecDialog() can still accept an empty answer as entered text.
QString CancelAnswer() { return QStringLiteral("\x1B"); }

bool ChooseColorDialog(QWidget* parent, uint32_t* color) {
  QString answer;
  if (TakeAnswer(&answer)) {
    bool ok = false;
    // Base 0 accepts decimal and 0x forms: "0xFF" gives 255, pure red. Text that is no number
    // cancels like a negative one, and *color stays as it was.
    const qlonglong value = answer.toLongLong(&ok, 0);
    if (!ok || value < 0) return false;
    *color = static_cast<uint32_t>(value) & 0xFFFFFF;
    return true;
  }
  // Red sits in the low byte: 0xFF8000 unpacks to red 0, green 128, blue 255.
  const QColor initial(*color & 0xFF, (*color >> 8) & 0xFF, (*color >> 16) & 0xFF);
  const QColor chosen = QColorDialog::getColor(initial, parent, QString(), QColorDialog::DontUseNativeDialog);
  if (!chosen.isValid()) return false;
  *color = static_cast<uint32_t>(chosen.red()) | static_cast<uint32_t>(chosen.green()) << 8 |
           static_cast<uint32_t>(chosen.blue()) << 16;
  return true;
}

QString OpenFileDialog(QWidget* parent, const QString& caption, const QString& filter) {
  QString answer;
  if (TakeAnswer(&answer)) return answer;
  return QFileDialog::getOpenFileName(parent, caption, QString(), filter);
}

QString SaveFileDialog(QWidget* parent, const QString& caption, const QString& filter,
                       const QString& initialName) {
  QString answer;
  if (TakeAnswer(&answer)) return answer;
  return QFileDialog::getSaveFileName(parent, caption, initialName, filter);
}

QString QtFileFilter(const QString& pairs) {
  const QStringList parts = pairs.split(QLatin1Char('|'));
  QStringList filters;
  // Stepping by pairs drops an unpaired last piece. "html|*.html||" splits into "html", "*.html"
  // and two empty parts, which end the loop.
  for (qsizetype k = 0; k + 1 < parts.size(); k += 2) {
    if (parts[k].isEmpty() && parts[k + 1].isEmpty()) break;  // the list's end
    QStringList patterns = parts[k + 1].split(QLatin1Char(';'), Qt::SkipEmptyParts);
    for (QString& pattern : patterns)
      if (pattern == QLatin1String("*.*")) pattern = QStringLiteral("*");
    filters.push_back(parts[k] + QStringLiteral(" (") + patterns.join(QLatin1Char(' ')) + QLatin1Char(')'));
  }
  return filters.join(QStringLiteral(";;"));
}

void MessageDialog(QWidget* parent, const QString& text) {
  QString answer;
  if (TakeAnswer(&answer)) {
    Answers().messages.push_back(text);
    return;
  }
  QMessageBox::information(parent, Title(), text);
}

bool ConfirmDialog(QWidget* owner, const QString& caption, const QString& text, bool withCancel) {
  QString answer;
  if (TakeAnswer(&answer)) {
    Answers().messages.push_back(text);
    return answer != CancelAnswer();
  }
  const QMessageBox::StandardButtons buttons =
      withCancel ? QMessageBox::Ok | QMessageBox::Cancel : QMessageBox::StandardButtons(QMessageBox::Ok);
  QMessageBox box(QMessageBox::NoIcon, caption, text, buttons, owner);
  // With OK alone, closing the box also counts as OK, since Qt treats a sole button as the escape
  // button.
  return box.exec() == QMessageBox::Ok;
}

int ExecDialog(QDialog* dialog, const std::function<void(const QString&)>& enter) {
  QString answer;
  if (TakeAnswer(&answer)) {
    const bool cancelled = answer == CancelAnswer();
    // The answer is entered before the picture is taken, so the picture shows it. A cancelled
    // dialog is recorded as well. exec() is skipped here.
    if (!cancelled && enter) enter(answer);
    Answers().dialogs.push_back({dialog->windowTitle(), dialog->grab().toImage()});
    return cancelled ? QDialog::Rejected : QDialog::Accepted;
  }
  return dialog->exec();
}

void QueueDialogAnswer(const QString& answer) { Answers().queued.push_back(answer); }
const QStringList& ShownMessages() { return Answers().messages; }

void TrackPopup(QMenu* menu, const QPoint& globalPoint) {
  QString answer;
  // The answer's text is not looked at and no menu action is triggered.
  if (TakeAnswer(&answer)) {
    QStringList titles;
    for (QAction* a : menu->actions())
      if (!a->isSeparator()) titles.push_back(a->text());
    Answers().popups.push_back(titles.join('|'));
    return;
  }
  menu->exec(globalPoint);
}

const QStringList& ShownPopups() { return Answers().popups; }
const QList<ShownDialog>& ShownDialogs() { return Answers().dialogs; }

}  // namespace oxe::shell
