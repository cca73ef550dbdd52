#include "shell/platform/command_actions.h"

#include <QAction>
#include <QActionGroup>
#include <QIcon>
#include <QPainter>
#include <QPixmap>

namespace oxe::shell {
namespace {

// The item's own picture (a tool-bar button's) while the dash stands in for
// its mark.
constexpr char kOwnIcon[] = "oxeOwnIcon";
constexpr char kMixed[] = "oxeMixed";

// A radio item draws as a bullet only inside an exclusive group; a group of
// its own keeps the items independent, as the states come from the
// document and several bits can be on together.
void MakeRadio(QAction* action) {
  if (action->actionGroup() != nullptr) return;
  auto* group = new QActionGroup(action);
  group->setExclusionPolicy(QActionGroup::ExclusionPolicy::ExclusiveOptional);
  group->addAction(action);
}

}  // namespace

const QIcon& MixedStateMark() {
  static const QIcon mark = [] {
    QPixmap picture(16, 16);
    picture.fill(Qt::transparent);
    QPainter p(&picture);
    p.fillRect(QRect(4, 7, 8, 2), Qt::black);
    p.end();
    return QIcon(picture);
  }();
  return mark;
}

void ApplyCommandState(QAction* action, const CommandState& state) {
  if (action->isEnabled() != state.enabled) action->setEnabled(state.enabled);
  if (!state.text.isEmpty() && action->text() != state.text) action->setText(state.text);
  const bool mixed = state.check == 2;
  if (mixed != action->property(kMixed).toBool()) {
    if (mixed) {
      action->setProperty(kOwnIcon, action->icon());
      action->setIcon(MixedStateMark());
    } else {
      action->setIcon(action->property(kOwnIcon).value<QIcon>());
      action->setProperty(kOwnIcon, QVariant());
    }
    action->setProperty(kMixed, mixed);
  }
  if (state.radio && !mixed) MakeRadio(action);
  // The dash replaces the mark: the item is shown without one.
  const bool checkable = !mixed && (state.check != 0 || state.radio);
  if (action->isCheckable() != checkable) action->setCheckable(checkable);
  if (checkable && action->isChecked() != (state.check == 1)) action->setChecked(state.check == 1);
}

int ShownCheck(const QAction* action) {
  if (action->property(kMixed).toBool()) return 2;
  return action->isCheckable() && action->isChecked() ? 1 : 0;
}

}  // namespace oxe::shell
