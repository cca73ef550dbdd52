/*
 * Holds the window's menus, prompts, accelerators and tool bar as constant tables and hands each
 * out as a pointer with its count. The tables are joined by command ID alone: the same number in a
 * menu row, a prompt, a key and a button means the same command. Menus are flat lists whose
 * structure lies in the order of the rows, so moving a row can put it into another menu.
 */
#include "shell/window/menu_tables.h"

#include <iterator>

namespace oxe {
namespace {

using shell::MenuRow;
constexpr auto M = MenuRow::kMenu;
constexpr auto I = MenuRow::kItem;
constexpr auto S = MenuRow::kSeparator;
constexpr auto B = MenuRow::kSubmenu;
// Each B row is closed by an E row before the next B or M row: Target, View Point and Up Vector
// belong to Automatic View because they stand between its B and E.
constexpr auto E = MenuRow::kEndSubmenu;

// The figure options, shared by the Figure menu and the context menu.
#define FIGURE_OPTION_ROWS                                                                                  \
  {I, 10030, "&Locked Scale"}, {S, 0, nullptr}, {I, 10031, "Log &X"}, {I, 10032, "Log &Y"},                  \
      {I, 10033, "d&B Y"}, {S, 0, nullptr}, {I, 10040, "&Perspective"}, {B, 0, "Automatic &View"},           \
      {I, 10041, "&Target"}, {I, 10042, "&View Point"}, {I, 10043, "&Up Vector"}, {E, 0, nullptr},           \
      {S, 0, nullptr}, {B, 0, "&Options"}, {I, 10050, "&Frame"}, {I, 10051, "&Margin"}, {I, 10052, "&Label"}, \
      {I, 10053, "L&egend"}, {E, 0, nullptr}, {B, 0, "&Grid"}, {I, 10060, "&None"}, {I, 10061, "&Basic"},    \
      {I, 10062, "&Full"}, {S, 0, nullptr}, {I, 10070, "&X Grid"}, {I, 10071, "&Y Grid"},                    \
      {I, 10072, "&Z Grid"}, {E, 0, nullptr}, {B, 0, "S&cale Sync"}, {I, 10080, "&No"},                      \
      {I, 10081, "&X Axis"}, {I, 10082, "&Y Axis"}, {I, 10083, "&Both Axes"}, {S, 0, nullptr},               \
      {I, 10084, "&Select Group"}, {E, 0, nullptr}

// The Edit menu has seven entries at its own level, separators and Preferences included, so the
// default positions 7 and 8 in AppMenuIds fall at its end; a change in that number means changing
// them too. The layout rows must agree with kLayoutRows and kLayoutColumns: 10154 is index 4, 2
// rows by 3 columns. IDs from 11200 to 12999 belong to the application's menus and plots and must
// not be used here.
const MenuRow kMainMenu[] = {
    {M, 0, "&File"}, {I, 10002, "&Reset Data\tCtrl+N"}, {S, 0, nullptr}, {I, 57607, "&Print...\tCtrl+P"},
    {I, 57609, "Print Pre&view"}, {I, 57606, "Page Setup..."}, {S, 0, nullptr}, {I, 57665, "E&xit\tAlt+F4"},
    {M, 0, "&Edit"}, {I, 57643, "&Undo\tCtrl+Z"}, {I, 57644, "&Redo\tCtrl+Shift+Z"}, {S, 0, nullptr},
    {I, 57634, "&Copy\tCtrl+C"}, {I, 57642, "Select A&ll\tCtrl+A"}, {S, 0, nullptr}, {B, 0, "Pr&eferences"},
    {I, 10108, "&Interactive Figure Highlight"}, {I, 10109, "&Thick Lines"}, {I, 10110, "Figure &Font..."},
    {I, 10111, "&Background Color..."}, {E, 0, nullptr},
    {M, 0, "F&igure"}, {I, 10020, "&Manipulate\tCtrl+1"}, {I, 10021, "&Zoom\tCtrl+2"},
    {I, 10022, "Zoom X-&axis\tCtrl+3"}, {I, 10023, "&Drag\tCtrl+4"}, {I, 10024, "&Select\tCtrl+5"},
    {S, 0, nullptr}, FIGURE_OPTION_ROWS, {S, 0, nullptr}, {I, 10091, "&Idle Processing"},
    {M, 0, "&Layout"}, {I, 10150, "1 x 1"}, {I, 10151, "1 x 2"}, {I, 10152, "2 x 1"}, {I, 10153, "2 x 2"},
    {I, 10154, "2 x 3"}, {I, 10155, "2 x 4"}, {I, 10156, "3 x 3"}, {I, 10157, "3 x 4"}, {I, 10158, "4 x 4"},
    {S, 0, nullptr}, {I, 10159, "&Free"}, {I, 10160, "F&ixed Size"},
    {M, 0, "&View"}, {I, 59392, "&Toolbar"}, {I, 59393, "&Status Bar"},
    {M, 0, "&Help"}, {I, 10213, "VZ File Help\tF1"}, {S, 0, nullptr}, {I, 57664, "&About This Application..."},
    {I, 10214, "Vizimath on the &Web"},
};

// No M row comes first, so the menu opens directly with Locked Scale. The macro also expands in
// the Figure menu, so a change to it reaches both.
const MenuRow kContextMenu[] = {FIGURE_OPTION_ROWS};

// A text is a sentence, a line feed and a short name, but 10159 and 10160 have no second part.
// Some menu commands, such as 57607, have no entry, so a search by ID must accept a miss.
const shell::CommandPrompt kPrompts[] = {
    {10020, "Manipulates an element in a figure\nManipulate"},
    {10021, "Zooms in (shift to zoom out)\nZoom"},
    {10022, "Zooms in along the X axis (shift to zoom out)\nZoom x-axis"},
    {10023, "Drags (shift to drag along the X axis)\nDrag"},
    {10024, "Selects or move a subplot (shift for multiple selection)\nSelect subplot"},
    {10030, "Locks the scale of the selected subplot (toggle)\nLocked Scale"},
    {10031, "Selects a logarithmic x axis (toggle)\nLog X"},
    {10032, "Selects a logarithmic y axis (toggle)\nLog Y"},
    {10033, "Selects a y axis in decibells (toggle)\ndB Y"},
    {10060, "Removes the grid\nNo Grid"},
    {10061, "Displays a basic grid\nBasic Grid"},
    {10062, "Displays a full grid\nFull Grid"},
    {10070, "Displays a grid for X axis\nX Axis Grid"},
    {10071, "Displays a grid for Y axis\nY Axis Grid"},
    {10072, "Displays a grid for Z axis\nZ Axis Grid"},
    {10080, "Doesn't synchronize the scale with other subplots\nNo scale synchronization"},
    {10081, "Synchronize the scale along X axis with other subplots\nScale synchronization along X axis"},
    {10082, "Synchronize the scale along Y axis with other subplots\nScale synchronization along Y axis"},
    {10083, "Synchronize the scale with other subplots\nScale synchronization"},
    {10084, "Select the subplots belonging to the same scale sync group\nSelect scale synchronization group"},
    {10091, "Enables periodic processing (toggle)\nIdle Processing"},
    {10108, "Hilights figures which can be manipulated\nInteractive Figure Highlight"},
    {10150, "Displays 1 row x 1 column\n1 x 1 plot"},
    {10151, "Displays 1 row x 2 columns\n1 x 1 subplots"},
    {10152, "Displays 2 rows x 1 column\n1 x 1 subplots"},
    {10153, "Displays 2 rows x 2 columns\n1 x 1 subplots"},
    {10154, "Displays 2 rows x 3 columns\n1 x 1 subplots"},
    {10155, "Displays 2 rows x 4 columns\n1 x 1 subplots"},
    {10156, "Displays 3 rows x 3 columns\n1 x 1 subplots"},
    {10157, "Displays 3 rows x 4 columns\n1 x 1 subplots"},
    {10158, "Displays 4 rows x 4 columns\n1 x 1 subplots"},
    {10159, "Displays subplots in free layout mode (relative size)"},
    {10160, "Display subplots in free layout mode (absolute size)"},
    {57634, "Copies the selection to the clipboard\nCopy"},
    {57642, "Selects everything\nSelect All"},
    {57643, "Undoes the last action\nUndo"},
    {57644, "Redoes the previously undone action\nRedo"},
    {57665, "Quits this application\nExit"},
    {59392, "Displays the toolbar (toggle)\nToolbar"},
    {59393, "Displays the status bar (toggle)\nStatus"},
};

// Keys stand here and again after the tab in menu labels, as Ctrl+1 does for 10020, so a changed
// shortcut needs both edited.
const shell::Accelerator kAccelerators[] = {
    {57607, "Ctrl+P"}, {57665, "Ctrl+Q"}, {57643, "Ctrl+Z"}, {57644, "Ctrl+Shift+Z"}, {57634, "Ctrl+C"},
    {57642, "Ctrl+A"}, {10020, "Ctrl+1"}, {10021, "Ctrl+2"}, {10022, "Ctrl+3"}, {10023, "Ctrl+4"},
    {10024, "Ctrl+5"}, {10213, "F1"},
};

// The 0 is not a command ID; it stands between undo and redo and the commands 10020 to 10024.
const int kToolBar[] = {57643, 57644, 0, 10020, 10021, 10022, 10023, 10024};

}  // namespace

// The arrays last as long as the program, so the pointer stays valid and is not the caller's to
// free.
MenuTable MainMenu() { return {kMainMenu, static_cast<int>(std::size(kMainMenu))}; }
MenuTable FigureContextMenu() { return {kContextMenu, static_cast<int>(std::size(kContextMenu))}; }

// The count is written without a check, so the pointer must not be null, here and in the two
// functions below.
const shell::CommandPrompt* CommandPrompts(int* count) {
  *count = static_cast<int>(std::size(kPrompts));
  return kPrompts;
}

const shell::Accelerator* MainAccelerators(int* count) {
  *count = static_cast<int>(std::size(kAccelerators));
  return kAccelerators;
}

// The count is 8: seven commands and the 0 entry.
const int* ToolBarButtons(int* count) {
  *count = static_cast<int>(std::size(kToolBar));
  return kToolBar;
}

}  // namespace oxe
