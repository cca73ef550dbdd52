// The command IDs of the window's menus, tool bar and accelerators.
#pragma once

namespace oxe {

enum CommandId : int {
  kCmdResetData = 10002,
  kCmdManipulate = 10020,
  kCmdSelectMode = 10024,
  kCmdFirstLayout = 10150,
  kCmdLastLayout = 10160,
  kCmdInteractiveHighlight = 10108,
  kCmdThickLines = 10109,
  kCmdFigureFont = 10110,
  kCmdBackgroundColor = 10111,
  kCmdFileHelp = 10213,
  kCmdWebSite = 10214,
  kCmdPageSetup = 57606,
  kCmdPrint = 57607,
  kCmdPrintPreview = 57609,
  kCmdCopy = 57634,
  kCmdSelectAll = 57642,
  kCmdUndo = 57643,
  kCmdRedo = 57644,
  kCmdAbout = 57664,
  kCmdExit = 57665,
  kCmdToolbar = 59392,
  kCmdStatusBar = 59393,
};

}  // namespace oxe
