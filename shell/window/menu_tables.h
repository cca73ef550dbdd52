// The window's menu bar (menu 107), the figure's context menu (menu 108),
// the accelerators, the tool bar's buttons and the commands' prompts.
#pragma once

#include "shell/platform/frame_window.h"

namespace oxe {

struct MenuTable {
  const shell::MenuRow* rows;
  int count;
};

MenuTable MainMenu();
MenuTable FigureContextMenu();
const shell::CommandPrompt* CommandPrompts(int* count);
const shell::Accelerator* MainAccelerators(int* count);
const int* ToolBarButtons(int* count);

// The address command 10214 opens: a placeholder until the maker's site is
// settled.
inline constexpr char kMakerHomePage[] = "https://www.example.org/vizimath";

}  // namespace oxe
