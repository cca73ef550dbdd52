// The commands of the Figure and Layout menus and of the figure's context
// menu: each acts on the selected subplots of the instance, and each has
// its update handler giving the item's enabled state and its check mark,
// radio bullet or mixed state (the selected subplots disagree).
#pragma once

#include <cstdint>

#include "shell/platform/command_actions.h"

namespace oxe {

class EngineHost;

enum class FigureMenuOutcome {
  kNotMine,  // not a command of these menus
  kDone,     // run; the views follow at the next redraw request
  kRefresh,  // run; the document refreshes its views now
};

// Runs the command on the instance's selected subplots.
FigureMenuOutcome RunFigureMenuCommand(EngineHost& host, int32_t instance, int command);
// The item's state; false when the command is not one of these menus.
bool FigureMenuCommandState(EngineHost& host, int32_t instance, int command, shell::CommandState* state);

}  // namespace oxe
