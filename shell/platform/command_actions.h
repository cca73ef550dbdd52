// The state of a command item as the menus and the tool bar show it: enabled
// or not, a check mark or a radio bullet, and the mixed state of a choice
// that the selected objects disagree on. Menus have no third state of their
// own: the mixed state shows a dash in place of the mark.
#pragma once

#include <QString>

class QAction;
class QIcon;

namespace oxe::shell {

struct CommandState {
  bool enabled = true;
  int check = 0;       // 0 unchecked, 1 checked, 2 mixed (the dash mark)
  bool radio = false;  // a choice among several (a bullet) rather than a toggle
  QString text;        // a new text for the item; empty: kept
};

// The item shows the state.
void ApplyCommandState(QAction* action, const CommandState& state);
// What the item shows: 0 no mark, 1 a check mark or bullet, 2 the dash.
int ShownCheck(const QAction* action);
// The dash of the mixed state.
const QIcon& MixedStateMark();

}  // namespace oxe::shell
