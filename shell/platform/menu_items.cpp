/*
 * Treats a menu bar or popup as a list indexed by position, read from the widget's current actions
 * at every lookup. No positions are stored, so one found earlier goes stale once an item before it
 * is inserted or removed. Deletion consults a mark kept on the popup itself to decide whether it
 * is destroyed too.
 */
#include "shell/platform/menu_items.h"

#include <QAction>
#include <QMenu>

namespace oxe::shell {
namespace {

constexpr char kBuilt[] = "oxeBuiltPopup";

QAction* ItemAt(const QWidget* menu, int position) {
  const QList<QAction*> items = menu->actions();
  return position >= 0 && position < items.size() ? items[position] : nullptr;
}

}  // namespace

int MenuItemCount(const QWidget* menu) { return static_cast<int>(menu->actions().size()); }

QString MenuItemText(const QWidget* menu, int position) {
  const QAction* item = ItemAt(menu, position);
  return item != nullptr ? item->text() : QString();
}

QMenu* PopupAt(const QWidget* menu, int position) {
  const QAction* item = ItemAt(menu, position);
  return item != nullptr ? item->menu() : nullptr;
}

int FindMenuItemByText(const QWidget* menu, const QString& text) {
  const QList<QAction*> items = menu->actions();
  for (qsizetype k = 0; k < items.size(); ++k)
    if (items[k]->text() == text) return static_cast<int>(k);
  return -1;
}

void InsertPopupAt(QWidget* menu, int position, QMenu* popup, const QString& title) {
  popup->setTitle(title);
  // A null action from ItemAt makes insertAction append, so a negative position also adds at the
  // end.
  menu->insertAction(ItemAt(menu, position), popup->menuAction());
}

void DeleteMenuItemAt(QWidget* menu, int position) {
  QAction* item = ItemAt(menu, position);
  if (item == nullptr) return;
  menu->removeAction(item);
  // Plain items stay with their parent, which may still name them.
  if (QMenu* popup = item->menu(); popup != nullptr && IsBuiltPopup(popup)) popup->deleteLater();
}

void DeleteMenuItemByText(QWidget* menu, const QString& text) {
  const int position = FindMenuItemByText(menu, text);
  if (position >= 0) DeleteMenuItemAt(menu, position);
}

void DeleteMenuItemsBefore(QWidget* menu, int position, const QString& text) {
  const int end = FindMenuItemByText(menu, text);
  // Later items move down after each removal, so the position stays fixed: with position 2 and the
  // text at 5, three items go.
  for (int count = end - position; count > 0; --count) DeleteMenuItemAt(menu, position);
}

void MarkBuiltPopup(QMenu* popup) { popup->setProperty(kBuilt, true); }
// An unset property reads as false, so unmarked popups survive removal.
bool IsBuiltPopup(const QMenu* popup) { return popup->property(kBuilt).toBool(); }

}  // namespace oxe::shell
