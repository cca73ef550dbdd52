/*
 * Builds a main window whose menus, popups and tool bar are made from tables and share one QAction
 * for each command id. A triggered action goes to OnCommand, and its look is asked from
 * OnUpdateCommand, mostly when the menu holding it is about to open. Actions come into being with
 * the menu tables, so those must be built before AddAccelerators and BuildToolBar, which look
 * actions up by id and skip the ones not found. The window also keeps two status panes, the first
 * showing the prompt of the item under the mouse.
 */
#include "shell/platform/frame_window.h"

#include <QAction>
#include <QActionGroup>
#include <QCloseEvent>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QPainter>
#include <QStatusBar>
#include <QToolBar>
#include <vector>

namespace oxe::shell {
namespace {

const QString kIdleStatus = QStringLiteral("Ready");

}  // namespace

FrameWindow::FrameWindow() {
  setMinimumSize(320, 240);
  toolBar_ = addToolBar(QStringLiteral("Toolbar"));
  toolBar_->setObjectName(QStringLiteral("Toolbar"));
  toolBar_->setIconSize(QSize(16, 15));
  QStatusBar* bar = statusBar();
  bar->setSizeGripEnabled(false);
  panes_[0] = new QLabel(kIdleStatus, bar);
  panes_[1] = new QLabel(bar);
  panes_[1]->setFixedWidth(64);
  // The stretch of 1 gives this pane all the width that the fixed pane on the right leaves.
  bar->addWidget(panes_[0], 1);
  bar->addPermanentWidget(panes_[1]);
}

QAction* FrameWindow::AddCommand(QMenu* menu, int id, const char* text) {
  auto found = actions_.find(id);
  QAction* a = nullptr;
  // A known id keeps its first text and its connections, so one trigger still means one OnCommand.
  if (found != actions_.end()) {
    // The same command in a second menu (the context menu) is one action.
    a = found->second;
    menu->addAction(a);
    return a;
  }
  a = menu->addAction(QString::fromUtf8(text));
  actions_[id] = a;
  // The state updates read the id back from here and skip actions without one.
  a->setData(id);
  // Prompts must be stored before the action is made; later ones do not reach it. The count test
  // keeps the lookup from inserting an empty entry.
  const QString prompt = prompts_.count(id) ? prompts_[id] : QString();
  // Text before the newline is the status tip and text after it the tool tip. Without a newline
  // the index is -1, for which left() returns the whole prompt.
  const qsizetype newline = prompt.indexOf('\n');
  a->setStatusTip(prompt.left(newline));
  if (newline >= 0) a->setToolTip(prompt.mid(newline + 1));
  connect(a, &QAction::triggered, this, [this, id] { OnCommand(id); });
  connect(a, &QAction::hovered, this, [this, a] { SetPaneText(0, a->statusTip()); });
  return a;
}

void FrameWindow::BuildMenus(const MenuRow* rows, int count, const CommandPrompt* prompts, int promptCount) {
  for (int k = 0; k < promptCount; ++k) prompts_[prompts[k].id] = QString::fromUtf8(prompts[k].text);
  // A stack of the menus being filled, the innermost last: a submenu row pushes, its end row pops,
  // and items go to the back.
  std::vector<QMenu*> open;
  for (int k = 0; k < count; ++k) {
    const MenuRow& row = rows[k];
    switch (row.kind) {
      case MenuRow::kMenu: {
        // Restarts the stack for each top-level menu. The table has to begin with such a row,
        // since the other kinds use the back of the stack.
        open.assign(1, menuBar()->addMenu(QString::fromUtf8(row.text)));
        QMenu* menu = open.back();
        connect(menu, &QMenu::aboutToShow, this, [this, menu] { UpdateMenuStates(menu); });
        // Connected for top-level menus only, so closing a submenu alone does not report the menu
        // closed.
        connect(menu, &QMenu::aboutToHide, this, [this] { OnMenuClosed(); });
        break;
      }
      case MenuRow::kItem:
        AddCommand(open.back(), row.id, row.text);
        break;
      case MenuRow::kSeparator:
        open.back()->addSeparator();
        break;
      case MenuRow::kSubmenu: {
        QMenu* menu = open.back()->addMenu(QString::fromUtf8(row.text));
        connect(menu, &QMenu::aboutToShow, this, [this, menu] { UpdateMenuStates(menu); });
        open.push_back(menu);
        break;
      }
      case MenuRow::kEndSubmenu:
        open.pop_back();
        break;
    }
  }
}

// Unlike BuildMenus, the popup itself is the root, so the rows need no kMenu row, and one would be
// ignored. The parent owns the popup; with a null parent the caller must delete it.
QMenu* FrameWindow::BuildPopup(const MenuRow* rows, int count, QWidget* parent) {
  auto* popup = new QMenu(parent);
  std::vector<QMenu*> open{popup};
  for (int k = 0; k < count; ++k) {
    const MenuRow& row = rows[k];
    if (row.kind == MenuRow::kItem) AddCommand(open.back(), row.id, row.text);
    else if (row.kind == MenuRow::kSeparator) open.back()->addSeparator();
    else if (row.kind == MenuRow::kEndSubmenu) open.pop_back();
    if (row.kind != MenuRow::kSubmenu) continue;
    QMenu* submenu = open.back()->addMenu(QString::fromUtf8(row.text));
    // The items of a submenu ask for their states when it opens.
    connect(submenu, &QMenu::aboutToShow, this, [this, submenu] { UpdateMenuStates(submenu); });
    open.push_back(submenu);
  }
  connect(popup, &QMenu::aboutToShow, this, [this, popup] { UpdateMenuStates(popup); });
  connect(popup, &QMenu::aboutToHide, this, [this] { OnMenuClosed(); });
  return popup;
}

void FrameWindow::AddAccelerators(const Accelerator* keys, int count) {
  for (int k = 0; k < count; ++k) {
    QAction* a = action(keys[k].id);
    if (a == nullptr) continue;
    // Added to the keys already there, so two rows with the same id give the command two
    // shortcuts.
    QList<QKeySequence> sequences = a->shortcuts();
    sequences.push_back(QKeySequence(QString::fromLatin1(keys[k].keys)));
    a->setShortcuts(sequences);
    // The menu's text already names the key.
    a->setShortcutVisibleInContextMenu(false);
  }
}

void FrameWindow::BuildToolBar(const int* ids, int count) {
  for (int k = 0; k < count; ++k) {
    // An id of 0 stands for a separator.
    if (ids[k] == 0) {
      toolBar_->addSeparator();
      continue;
    }
    QAction* a = action(ids[k]);
    if (a == nullptr) continue;
    // The action is shared, so its menu item gets the icon too.
    a->setIcon(CommandIcon(ids[k]));
    toolBar_->addAction(a);
  }
}

QAction* FrameWindow::action(int id) const {
  auto found = actions_.find(id);
  return found != actions_.end() ? found->second : nullptr;
}

void FrameWindow::SetPaneText(int pane, const QString& text) {
  if (pane < 0 || pane > 1) return;
  panes_[pane]->setText(text);
  // Painted at once, so the text shows even if the caller then keeps the event loop waiting.
  if (panes_[pane]->isVisible()) panes_[pane]->repaint();
}

void FrameWindow::ShowIdleStatus() { SetPaneText(0, kIdleStatus); }

QString FrameWindow::PaneText(int pane) const { return pane >= 0 && pane <= 1 ? panes_[pane]->text() : QString(); }

Placement FrameWindow::GetPlacement() const {
  Placement p;
  // A maximized or minimized window reports the rectangle it would return to, not the one it has
  // now.
  const QRect normal = isMaximized() || isMinimized() ? normalGeometry() : geometry();
  p.showCommand = isMaximized() ? 3 : isMinimized() ? 2 : 1;
  p.left = normal.left();
  p.top = normal.top();
  // One past the last pixel, where QRect::right() would be one less: left 100 and width 640 give
  // 740, from which SetPlacement gets 640 back.
  p.right = normal.left() + normal.width();
  p.bottom = normal.top() + normal.height();
  return p;
}

void FrameWindow::SetPlacement(const Placement& placement) {
  // Set before the state, so that this is the rectangle a maximized window returns to.
  setGeometry(placement.left, placement.top, placement.right - placement.left, placement.bottom - placement.top);
  if (placement.showCommand == 3) setWindowState(windowState() | Qt::WindowMaximized);
  else if (placement.showCommand == 2) setWindowState(windowState() | Qt::WindowMinimized);
}

void FrameWindow::UpdateMenuStates(QMenu* menu) {
  for (QAction* a : menu->actions()) {
    // A submenu's entry is passed over; its items are updated when it opens itself.
    if (a->menu() != nullptr || a->isSeparator() || !a->data().isValid()) continue;
    ApplyCommandState(a, OnUpdateCommand(a->data().toInt()));
  }
}

// Reaches shared actions whose menus are shut as well. This matters for shortcuts, as a disabled
// action does not answer its key.
void FrameWindow::UpdateCommandStates() {
  for (const auto& [id, a] : actions_) ApplyCommandState(a, OnUpdateCommand(id));
}

void FrameWindow::UpdateToolBarStates() {
  for (QAction* a : toolBar_->actions())
    if (!a->isSeparator() && a->data().isValid()) ApplyCommandState(a, OnUpdateCommand(a->data().toInt()));
}

// Makes an item that belongs to this popup alone and is not entered in actions_. Thus action() and
// UpdateCommandStates do not see it, but UpdateMenuStates does through its data.
QAction* FrameWindow::AddCommandItem(QMenu* popup, int id, const QString& text) {
  QAction* a = popup->addAction(text);
  a->setData(id);
  connect(a, &QAction::triggered, this, [this, id] { OnCommand(id); });
  return a;
}

QMenu* FrameWindow::NewCommandPopup(QWidget* parent) {
  auto* popup = new QMenu(parent);
  connect(popup, &QMenu::aboutToShow, this, [this, popup] { UpdateMenuStates(popup); });
  return popup;
}

void FrameWindow::StartTimer(int milliseconds) {
  // Only one timer runs at a time: a new interval replaces the old, and an id of 0 means none.
  if (timerId_ != 0) killTimer(timerId_);
  timerId_ = startTimer(milliseconds);
}

void FrameWindow::closeEvent(QCloseEvent* event) {
  if (OnClose()) event->accept();
  else event->ignore();
}

void FrameWindow::timerEvent(QTimerEvent* event) {
  // Timers started elsewhere in the window's base classes still have to reach their own handler.
  if (event->timerId() == timerId_) OnTimer();
  else QMainWindow::timerEvent(event);
}

QIcon CommandIcon(int id) {
  // The same 16 by 15 as the tool bar's icon size, so the picture is not scaled there.
  QPixmap picture(16, 15);
  picture.fill(Qt::transparent);
  QPainter p(&picture);
  p.setRenderHint(QPainter::Antialiasing);
  p.setPen(QPen(Qt::black, 1.4));
  switch (id) {
    case 57643:  // undo: an arrow bending back to the left
    case 57644: {  // redo: its mirror
      // Maps x to 16 - x, so the arrow's tip at x = 3 moves to 13.
      if (id == 57644) p.translate(16, 0), p.scale(-1, 1);
      // Angles are in sixteenths of a degree: a half circle from the right over the top to (3,
      // 7.5), where the two strokes of the arrowhead meet.
      p.drawArc(QRectF(3, 3, 10, 9), 0, 180 * 16);
      p.drawLine(QPointF(3, 7.5), QPointF(1, 4.5));
      p.drawLine(QPointF(3, 7.5), QPointF(6, 5.5));
      break;
    }
    case 10020:  // manipulate: a point on a curve
      p.drawLine(QPointF(1, 13), QPointF(15, 2));
      p.setBrush(Qt::black);
      p.drawEllipse(QPointF(8, 7.5), 2.5, 2.5);
      break;
    case 10021:  // zoom: a lens
    case 10022:  // zoom along x: a lens over a horizontal arrow
      p.drawEllipse(QRectF(2, 1, 8, 8));
      p.drawLine(QPointF(9, 8), QPointF(14, 13));
      if (id == 10022) p.drawLine(QPointF(0, 14), QPointF(8, 14));
      break;
    case 10023:  // drag: four arrows
      p.drawLine(QPointF(8, 1), QPointF(8, 14));
      p.drawLine(QPointF(1, 7.5), QPointF(15, 7.5));
      p.drawLine(QPointF(8, 1), QPointF(6, 3)), p.drawLine(QPointF(8, 1), QPointF(10, 3));
      p.drawLine(QPointF(1, 7.5), QPointF(3, 5.5)), p.drawLine(QPointF(15, 7.5), QPointF(13, 5.5));
      break;
    case 10024:  // select: a dashed rectangle
      p.setPen(QPen(Qt::black, 1, Qt::DashLine));
      p.drawRect(QRectF(2, 2, 12, 11));
      break;
    // An id without a drawing gets a plain box, so that its button is not blank.
    default:
      p.drawRect(QRectF(3, 3, 10, 9));
      break;
  }
  // Painting has to end before the pixmap is handed to the icon.
  p.end();
  return QIcon(picture);
}

}  // namespace oxe::shell
