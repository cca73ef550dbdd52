// Menus edited at run time by position, as the application's menus are
// inserted into the menu bar and removed again. A "menu" here is the bar or
// a popup: its items are its actions, in order, and a popup in it is the
// action of that popup, its text the popup's title.
#pragma once

#include <QString>

class QMenu;
class QWidget;

namespace oxe::shell {

int MenuItemCount(const QWidget* menu);
// The item's text (the popup's title for a popup), empty past the end.
QString MenuItemText(const QWidget* menu, int position);
// The popup at the position, or null.
QMenu* PopupAt(const QWidget* menu, int position);
// The first position whose item text equals the text exactly, else -1.
int FindMenuItemByText(const QWidget* menu, const QString& text);
// Inserts the popup under the title at the position (past the end: at the
// end).
void InsertPopupAt(QWidget* menu, int position, QMenu* popup, const QString& title);
// Takes the item out of the menu. A popup made at run time (MarkBuiltPopup)
// is destroyed once control is back in the event loop, as its command may
// still be running; the standard popups and plain items are only taken out.
void DeleteMenuItemAt(QWidget* menu, int position);
void DeleteMenuItemByText(QWidget* menu, const QString& text);
// Deletes, at the position, as many items as lie between it and the item
// with the text; nothing when the text is absent or not after the position.
void DeleteMenuItemsBefore(QWidget* menu, int position, const QString& text);
// The popup belongs to the menus built at run time.
void MarkBuiltPopup(QMenu* popup);
bool IsBuiltPopup(const QMenu* popup);

}  // namespace oxe::shell
