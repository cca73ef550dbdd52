// The platform's standard dialogs: a colour, a file to open or to save, a
// message with an OK button. Tests answer them instead of a user through
// the answer queue: while answers are queued no dialog is shown and the
// next answer is taken (an empty text cancels a file dialog, a colour of
// -1 cancels the colour dialog).
#pragma once

#include <QColor>
#include <QString>
#include <cstdint>

class QWidget;

namespace oxe::shell {

// 0x00BBGGRR in and out; false when cancelled.
bool ChooseColorDialog(QWidget* parent, uint32_t* color);
// An existing file's path, or empty when cancelled.
QString OpenFileDialog(QWidget* parent, const QString& caption);
// A path to write, or empty when cancelled.
QString SaveFileDialog(QWidget* parent, const QString& caption, const QString& filter);
void MessageDialog(QWidget* parent, const QString& text);

// The answers queued for the next dialogs, in order.
void QueueDialogAnswer(const QString& answer);
// The texts the message dialogs showed while answers were queued.
const QStringList& ShownMessages();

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
