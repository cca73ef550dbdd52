#include "shell/window/figure_menu_commands.h"

#include "framework/figure/figure_options.h"
#include "shell/host/engine_host.h"

namespace oxe {
namespace {

enum class Mark { kNone, kToggle, kRadio };

// A menu command and the figure command that stands behind it: the same
// operation on the selected subplots, the same enabled state and the same
// common value with the subplots' disagreement.
struct MenuCommand {
  int first, last;    // a range of command IDs
  int32_t firstCode;  // the figure command of the first; the others follow
  Mark mark;
  bool refresh;       // the views are repainted at once
};

constexpr int32_t kLayoutCode = 41;  // + 5 × rows + columns
constexpr int kNoGrid = 10060, kFullGrid = 10062;
constexpr int kLayout1x1 = 10150, kLayout4x4 = 10158;
constexpr int32_t kLayoutRows[9] = {1, 1, 2, 2, 2, 2, 3, 3, 4};
constexpr int32_t kLayoutColumns[9] = {1, 2, 1, 2, 3, 4, 3, 4, 4};
constexpr uint32_t kGridLevel[3] = {0x10000, 0x20000, 0x40000};
constexpr uint32_t kGridLevels = 0x70000;

constexpr MenuCommand kCommands[] = {
    {10030, 10030, 12, Mark::kToggle, true},  // locked scale
    {10031, 10033, 17, Mark::kToggle, true},  // log x, log y, dB y
    {10040, 10043, 25, Mark::kToggle, true},  // perspective, automatic target, view point, up vector
    {10050, 10053, 29, Mark::kToggle, true},  // frame, margin, label, legend
    {10060, 10062, 33, Mark::kRadio, true},   // grid levels none, basic, full
    {10070, 10072, 36, Mark::kRadio, true},   // grid lines along x, y, z
    {10080, 10083, 20, Mark::kRadio, true},   // scale synchronisation none, x, y, both
    {10084, 10084, 24, Mark::kNone, false},   // select the synchronisation group
    {10091, 10091, 39, Mark::kToggle, false}, // idle processing
    {10159, 10159, 67, Mark::kRadio, true},   // free layout, relative sizes
    {10160, 10160, 68, Mark::kRadio, true},   // free layout, fixed sizes
};

// The figure command of the menu command, and how the item shows it;
// false when the command is not one of these menus.
bool Find(int command, int32_t* code, const MenuCommand** found) {
  static constexpr MenuCommand kLayouts = {kLayout1x1, kLayout4x4, 0, Mark::kRadio, true};
  if (command >= kLayout1x1 && command <= kLayout4x4) {
    const int k = command - kLayout1x1;
    *code = kLayoutCode + 5 * kLayoutRows[k] + kLayoutColumns[k];
    *found = &kLayouts;
    return true;
  }
  for (const MenuCommand& c : kCommands) {
    if (command < c.first || command > c.last) continue;
    *code = c.firstCode + (command - c.first);
    *found = &c;
    return true;
  }
  return false;
}

}  // namespace

FigureMenuOutcome RunFigureMenuCommand(EngineHost& host, int32_t id, int command) {
  int32_t code = 0;
  const MenuCommand* c = nullptr;
  if (!Find(command, &code, &c)) return FigureMenuOutcome::kNotMine;
  if (command >= kNoGrid && command <= kFullGrid) {
    // The chosen level replaces the others (the named commands toggle).
    if (host.HasFramework()) SetDisplayOptions(host.framework(), id, kGridLevels, kGridLevel[command - kNoGrid]);
  } else if (command >= kLayout1x1 && command <= kLayout4x4) {
    host.ChangeLayout(id, kLayoutRows[command - kLayout1x1], kLayoutColumns[command - kLayout1x1]);
  } else {
    host.ExecuteFigureCommand(id, code);
  }
  return c->refresh ? FigureMenuOutcome::kRefresh : FigureMenuOutcome::kDone;
}

bool FigureMenuCommandState(EngineHost& host, int32_t id, int command, shell::CommandState* state) {
  int32_t code = 0;
  const MenuCommand* c = nullptr;
  if (!Find(command, &code, &c)) return false;
  state->enabled = host.FigureCommandEnabled(id, code);
  state->radio = c->mark == Mark::kRadio;
  if (c->mark == Mark::kNone) return true;
  bool mixed = false;
  const bool on = host.FigureCommandChecked(id, code, &mixed);
  state->check = mixed ? 2 : on ? 1 : 0;
  return true;
}

}  // namespace oxe
