// The platform's top-level window: a menu bar built from a table of menus
// and command items, a tool bar of command buttons with our own pictures,
// a status bar of two panes (pane 0 stretches and shows messages and menu
// prompts, pane 1 is 64 pixels wide), a periodic timer and the placement
// of the window. Commands reach the derived frame by their IDs; their
// enabled and checked states are asked for before a menu opens and on the
// timer for the tool bar.
#pragma once

#include <QMainWindow>
#include <QString>
#include <map>

#include "shell/platform/command_actions.h"

class QAction;
class QLabel;
class QMenu;
class QToolBar;

namespace oxe::shell {

// One row of a menu table: a top-level menu, a command, a separator, or the
// start and end of a submenu. A command's text may carry "\t" and the
// shortcut's name, shown in the menu (accelerators are given apart).
struct MenuRow {
  enum Kind { kMenu, kItem, kSeparator, kSubmenu, kEndSubmenu } kind;
  int id;
  const char* text;
};

// A command's prompt: the status text, then "\n" and the tool tip.
struct CommandPrompt {
  int id;
  const char* text;
};

struct Accelerator {
  int id;
  const char* keys;  // a key sequence in Qt's portable text
};

// Where the window stands when it is neither maximised nor minimised, and
// how it is shown (1 normal, 2 minimised, 3 maximised).
struct Placement {
  int flags = 0;
  int showCommand = 1;
  int left = 0, right = 0, top = 0, bottom = 0;
};

class FrameWindow : public QMainWindow {
 public:
  FrameWindow();

  void BuildMenus(const MenuRow* rows, int count, const CommandPrompt* prompts, int promptCount);
  void AddAccelerators(const Accelerator* keys, int count);
  // Buttons in order; 0 is a separator.
  void BuildToolBar(const int* ids, int count);
  // Also builds a popup menu from rows whose first row is a kMenu.
  QMenu* BuildPopup(const MenuRow* rows, int count, QWidget* parent);
  QAction* action(int id) const;
  QToolBar* toolBar() const { return toolBar_; }
  // Items made at run time: a command item appended to a popup, reaching
  // OnCommand and OnUpdateCommand as the items of the tables do; a popup
  // whose items ask for their states before it opens.
  QAction* AddCommandItem(QMenu* popup, int id, const QString& text);
  QMenu* NewCommandPopup(QWidget* parent);

  // The pane's text, repainted at once.
  void SetPaneText(int pane, const QString& text);
  QString PaneText(int pane) const;
  // Pane 0 with nothing to say: "Ready".
  void ShowIdleStatus();

  Placement GetPlacement() const;
  void SetPlacement(const Placement& placement);

  // Refreshes the states of every command of the tables.
  void UpdateCommandStates();
  // Refreshes the states of the tool bar's buttons.
  void UpdateToolBarStates();
  // Runs the update handlers of the popup's items, as before it opens.
  void UpdateMenuStates(QMenu* menu);
  // The periodic timer; OnTimer runs at every tick.
  void StartTimer(int milliseconds);

 protected:
  virtual void OnCommand(int id) { (void)id; }
  virtual CommandState OnUpdateCommand(int id) {
    (void)id;
    return {};
  }
  virtual void OnTimer() {}
  // A menu of the bar or a popup closed: the prompts of its items leave
  // pane 0 (before a chosen command runs).
  virtual void OnMenuClosed() { ShowIdleStatus(); }
  // Before the window closes; false keeps it open.
  virtual bool OnClose() { return true; }

  void closeEvent(QCloseEvent* event) override;
  void timerEvent(QTimerEvent* event) override;

 private:
  QAction* AddCommand(QMenu* menu, int id, const char* text);

  std::map<int, QAction*> actions_;
  std::map<int, QString> prompts_;
  QToolBar* toolBar_ = nullptr;
  QLabel* panes_[2] = {nullptr, nullptr};
  int timerId_ = 0;
};

// A picture of our own for a tool-bar command (16 by 15 pixels).
QIcon CommandIcon(int id);

}  // namespace oxe::shell
