// The platform's standard dialogs: a colour, a file to open or to save, a
// message with an OK button or with OK and Cancel, and any modal dialog of
// ours. Tests answer them instead of a user through the answer queue:
// while answers are queued no dialog is shown and the next answer is taken
// (an empty text cancels a file dialog, a colour of -1 cancels the colour
// dialog, CancelAnswer() cancels a message or a modal dialog).
#pragma once

#include <QColor>
#include <QImage>
#include <QList>
#include <QString>
#include <cstdint>
#include <functional>

class QDialog;
class QWidget;

namespace oxe::shell {

// 0x00BBGGRR in and out; false when cancelled.
bool ChooseColorDialog(QWidget* parent, uint32_t* color);
// An existing file's path, or empty when cancelled. Filters in Qt's form
// ("Text (*.txt);;All files (*)"); an empty caption leaves the dialog's own.
QString OpenFileDialog(QWidget* parent, const QString& caption, const QString& filter = QString());
// A path to write, or empty when cancelled; the name field starts with the
// initial name (in the current folder) when one is given.
QString SaveFileDialog(QWidget* parent, const QString& caption, const QString& filter,
                       const QString& initialName = QString());
// A file filter of description and pattern pairs separated by "|", the
// patterns of a pair by ";" and the list ended by "||"
// ("html|*.html;*.htm|All files|*.*||"), in Qt's form
// ("html (*.html *.htm);;All files (*)"); "*.*" becomes "*", which also
// matches names without a dot.
QString QtFileFilter(const QString& pairs);
void MessageDialog(QWidget* parent, const QString& text);
// A message box with the caption over its owner: OK and Cancel, or OK
// alone; true when OK was chosen.
bool ConfirmDialog(QWidget* owner, const QString& caption, const QString& text, bool withCancel);
// Runs a modal dialog; its result (QDialog::Accepted or Rejected). A queued
// answer other than CancelAnswer() is handed to `enter` (when given), as if
// the user had typed it, before the dialog is accepted.
int ExecDialog(QDialog* dialog, const std::function<void(const QString&)>& enter = {});

// The answers queued for the next dialogs, in order.
void QueueDialogAnswer(const QString& answer);
// The answer that cancels a message box, a prompt or a modal dialog.
QString CancelAnswer();
// The texts the message dialogs showed while answers were queued.
const QStringList& ShownMessages();
// The modal dialogs run while answers were queued: their captions and
// their pictures as they would have shown.
struct ShownDialog {
  QString caption;
  QImage picture;
};
const QList<ShownDialog>& ShownDialogs();

}  // namespace oxe::shell

class QMenu;
class QPoint;
namespace oxe::shell {
// Shows a popup menu at a screen point and runs the chosen command; while
// answers are queued the menu is only recorded (its top-level titles, one
// text per popup, "|"-separated) and an answer is taken.
void TrackPopup(QMenu* menu, const QPoint& globalPoint);
const QStringList& ShownPopups();
}  // namespace oxe::shell
