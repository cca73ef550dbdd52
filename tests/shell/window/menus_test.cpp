// The window's commands and menus on the offscreen platform: the states of
// the Figure and Layout commands over the options of the selected subplots,
// the commands acting on them, the help item, the application's menus in
// the bar and their rebuild after a change, the plots menu and the context
// menu, and the texts of "Copy As" and "Paste As" on the clipboard. The
// folder's stress run repeats them with a block that moves at every growth.
#include <gtest/gtest.h>

#include <QActionGroup>
#include <QClipboard>
#include <QGuiApplication>
#include <QMenu>
#include <QMenuBar>
#include <QPointer>
#include <QStringList>
#include <QTest>
#include <functional>
#include <string>

#include "figures/subplot_record.h"
#include "framework/figure/plot_choice.h"
#include "framework/figure/subplot_layout.h"
#include "framework/instances/instance_records.h"
#include "shell/platform/clipboard_text.h"
#include "shell/platform/command_actions.h"
#include "shell/platform/menu_items.h"
#include "shell/platform/platform_dialogs.h"
#include "shell/window/app_menus.h"
#include "shell/window/application_texts.h"
#include "window_fixture.h"

namespace oxe {
namespace {

using shell::CommandState;

// Two figures; "P" lets the user choose log x and log y.
constexpr char kOptionsApp[] =
    "title \"opts\"\n"
    "functions\n{@\n"
    "function show\n  scale('linlin/loglog'); plot(1:3);\n"
    "@}\n"
    "figure \"P\"\ndraw show\n"
    "figure \"Q\"\ndraw plot(3:-1:1)\n";

// The items of a menu: separators as "-", submenus as "title>".
std::string Items(const QWidget* menu) {
  // A caller needs a menu that exists, since the pointer is used unchecked. The separator test
  // comes first, so a separator gives "-" even if it carries a text.
  QStringList items;
  for (const QAction* a : menu->actions())
    items.push_back(a->isSeparator() ? QStringLiteral("-") : a->menu() ? a->text() + '>' : a->text());
  return items.join('|').toStdString();
}

// Searches depth first and gives null when no item has the ID. An item without data is passed over
// by the isValid test: its empty variant would read as 0 and match an ID of 0. A submenu's own
// title item is tried before the items below it.
QAction* FindCommand(const QWidget* menu, int id) {
  for (QAction* a : menu->actions()) {
    if (a->data().isValid() && a->data().toInt() == id) return a;
    if (a->menu() != nullptr)
      if (QAction* found = FindCommand(a->menu(), id)) return found;
  }
  return nullptr;
}

// The title must match the item's text with its ampersand, so "F&igure" finds the menu and
// "Figure" does not. Null when there is no such item.
QMenu* Popup(const QWidget* menu, const char* title) {
  const int position = shell::FindMenuItemByText(menu, QString::fromUtf8(title));
  return position >= 0 ? shell::PopupAt(menu, position) : nullptr;
}

// Shortcuts over the window fixture. The context, document and frame are asked for at each use
// instead of being kept, so a helper still works after the framework has moved its block or a test
// has replaced the runtime.
class MenuTest : public test::WindowFixture {
 protected:
  FrameworkContext* ctx() { return host().framework(); }
  int32_t id() { return doc()->instance(); }
  // Fetched again after every call into the framework: the block moves.
  SubplotRecord& Subplot(int k) { return FindInstanceRecord(ctx(), id())->subplots[k]; }
  // Writes the selection straight into the record, one bit per subplot: 0x3 is the first and the
  // second. No command runs, so nothing refreshes the menus or the tool bar here.
  void Select(int32_t mask) { FindInstanceRecord(ctx(), id())->selection = mask; }
  CommandState State(int command) { return frame()->CommandStateOf(command); }
  QMenuBar* bar() { return frame()->menuBar(); }
  // The bar's menus by title.
  std::string BarTitles() {
    // Reads the actions of the bar as they are now, ampersands included, so the result shows the
    // order of the menus as well as their presence.
    QStringList titles;
    for (const QAction* a : bar()->actions()) titles.push_back(a->text());
    return titles.join('|').toStdString();
  }

  // kOptionsApp on a 1 × 2 grid, both subplots showing "P", drawn, both
  // selected.
  void StartTwoSubplots() {
    // An ASSERT in a helper leaves the helper alone, not the test that called it. After a failure
    // here the test goes on with a half-prepared window, and the first failure reported is the one
    // to read.
    ASSERT_TRUE(Start(kOptionsApp));
    // Taken while the first subplot still shows "P", before command 10151 changes the grid to 1 ×
    // 2.
    const int32_t p = GetSubplotPlot(ctx(), id(), 0, 0);
    frame()->RunCommand(10151);
    Select(0x3);
    ASSERT_EQ(AssignPlot(ctx(), id(), -1, -1, p, false), 0);
    // Both subplots have to be drawn before the states are asked: the table of states expects the
    // scale lock to be available on drawn subplots.
    ASSERT_EQ(host().RedrawInstance(id()), 0);
    view()->repaint();
    // Set again so that a test starts with both selected, whatever the assignment and the redraw
    // left in the mask.
    Select(0x3);
  }
  // Replaces the whole word of flags, so log bits from an earlier setting or command do not
  // linger.
  void SetScales(uint32_t first, uint32_t second) {
    Subplot(0).scaleFlags = first;
    Subplot(1).scaleFlags = second;
  }
  // Marks the grid style as applicable to each subplot before giving it a level, so the grid
  // commands have an option to act on. The record is fetched anew for each access.
  void SetGrids(uint32_t first, uint32_t second) {
    for (int k = 0; k < 2; ++k) {
      Subplot(k).applicableOptions |= OptionGridStyle;
      SetSubplotOptionFlags(&Subplot(k), k == 0 ? first : second, OptionGridStyle);
    }
  }
};

// Each row sets the scales and grids of both subplots, then asks for the state of one command. A
// check of 0 is unmarked, 1 marked and 2 mixed. With log y on the first subplot and not on the
// second, command 10032 must answer 2; with log x on both, 10031 must answer 1.
TEST_F(MenuTest, CommandStatesFollowTheSelectedSubplots) {
  StartTwoSubplots();
  struct Row {
    const char* what;
    uint32_t scales[2];
    uint32_t grids[2];
    int command;
    bool enabled;
    int check;
    bool radio;
  };
  // B is the basic grid, F the full one and N none. "None" has a bit of its own, so a subplot
  // without a grid carries 0x10000 and not 0.
  constexpr uint32_t Lx = ScaleLogX, Ly = ScaleLogY, B = 0x20000, F = 0x40000, N = 0x10000;
  // With B on one subplot and F on the other, the items for basic and full are both mixed, while
  // "no grid" stays unmarked because neither subplot has N. A radio group can therefore show two
  // dashes at once.
  const Row rows[] = {
      {"log x on neither", {0, 0}, {B, B}, 10031, true, 0, false},
      {"log x on both", {Lx, Lx}, {B, B}, 10031, true, 1, false},
      {"log y on the first only: mixed", {Ly, 0}, {B, B}, 10032, true, 2, false},
      {"dB y not offered by the scale", {0, 0}, {B, B}, 10033, false, 0, false},
      {"basic grid on both", {0, 0}, {B, B}, 10061, true, 1, true},
      {"no grid unmarked", {0, 0}, {B, B}, 10060, true, 0, true},
      {"basic and full: basic mixed", {0, 0}, {B, F}, 10061, true, 2, true},
      {"basic and full: full mixed", {0, 0}, {B, F}, 10062, true, 2, true},
      {"basic and full: none unmarked", {0, 0}, {B, F}, 10060, true, 0, true},
      {"no grid on both", {0, 0}, {N, N}, 10060, true, 1, true},
      {"a 2-D plot has no perspective", {0, 0}, {B, B}, 10040, false, 0, false},
      {"two selected may synchronise", {0, 0}, {B, B}, 10083, true, 0, true},
      {"no synchronisation group to select", {0, 0}, {B, B}, 10084, false, 0, false},
      {"no idle handler", {0, 0}, {B, B}, 10091, false, 0, false},
      {"drawn subplots may lock their scale", {0, 0}, {B, B}, 10030, true, 0, false},
      {"1 x 2 marked", {0, 0}, {B, B}, 10151, true, 1, true},
      {"2 x 3 unmarked", {0, 0}, {B, B}, 10154, true, 0, true},
      {"not in free layout", {0, 0}, {B, B}, 10159, true, 0, true},
  };
  // Both settings are written before the question, so the rows do not depend on their order. The
  // checks are EXPECTs: a failing row names itself and the later rows still run.
  for (const Row& r : rows) {
    SetScales(r.scales[0], r.scales[1]);
    SetGrids(r.grids[0], r.grids[1]);
    const CommandState s = State(r.command);
    EXPECT_EQ(s.enabled, r.enabled) << r.what;
    EXPECT_EQ(s.check, r.check) << r.what;
    EXPECT_EQ(s.radio, r.radio) << r.what;
  }
}

// The comparison covers all the bits of the grid style, so it proves the old level is gone as well
// as the new one set: a command that merely added its bit would leave 0x30000 where 0x10000 is
// expected.
TEST_F(MenuTest, GridLevelsReplaceEachOther) {
  StartTwoSubplots();
  SetGrids(0x20000, 0x20000);
  frame()->RunCommand(10060);
  EXPECT_EQ(Subplot(0).optionWord & OptionGridStyle, 0x10000u);
  EXPECT_EQ(Subplot(1).optionWord & OptionGridStyle, 0x10000u);
  // Pressed again it stays: the menu's levels do not toggle.
  frame()->RunCommand(10060);
  EXPECT_EQ(Subplot(0).optionWord & OptionGridStyle, 0x10000u);
  frame()->RunCommand(10061);
  EXPECT_EQ(Subplot(0).optionWord & OptionGridStyle, 0x20000u);
  EXPECT_EQ(Subplot(1).optionWord & OptionGridStyle, 0x20000u);
  // The commands change the options of the document, so it must now count as modified.
  EXPECT_TRUE(doc()->modified());
}

// The flags the two subplots share are the starting point. Log y on the first and nothing on the
// second share nothing, so switching log x on gives both subplots log x alone, and the first loses
// its log y. A toggle made on each subplot separately would leave log y on the first.
TEST_F(MenuTest, LogXTakesTheCommonFlagsOfTheSelection) {
  StartTwoSubplots();
  SetScales(ScaleLogY, 0);
  frame()->RunCommand(10031);
  // The mask 0x13 limits the comparison to the bits 0x1, 0x2 and 0x10; other flags may hold what
  // they like.
  EXPECT_EQ(Subplot(0).scaleFlags & 0x13u, ScaleLogX) << "log y cleared on the first";
  EXPECT_EQ(Subplot(1).scaleFlags & 0x13u, ScaleLogX);
  EXPECT_EQ(State(10031).check, 1);
  EXPECT_EQ(State(10032).check, 0);
}

// After each layout command all eleven items are asked, so an old mark left standing fails as
// surely as a new mark missing. The order matters at the end: the last step, 10153, leaves the
// grid that is measured after the loop.
TEST_F(MenuTest, LayoutRadios) {
  StartTwoSubplots();
  struct Step {
    int command;
    int marked;  // the one item of 10150 to 10160 marked afterwards
  } steps[] = {{10154, 10154}, {10159, 10159}, {10160, 10160}, {10150, 10150}, {10153, 10153}};
  for (const Step& step : steps) {
    frame()->RunCommand(step.command);
    for (int command = 10150; command <= 10160; ++command) {
      const CommandState s = State(command);
      EXPECT_TRUE(s.enabled) << step.command << " " << command;
      EXPECT_EQ(s.check, command == step.marked ? 1 : 0) << step.command << " " << command;
    }
  }
  int32_t rows = 0, columns = 0;
  GetSubplotGrid(ctx(), id(), &rows, &columns);
  // Rows and columns in one number: 2 × 2 gives 2 * 10 + 2 = 22.
  EXPECT_EQ(rows * 10 + columns, 22);
}

// The marks of a menu are brought up to date when it announces that it is about to show. Emitting
// that signal stands for opening the menu, so nothing pops up and nothing waits for the user.
TEST_F(MenuTest, MenusShowTheStatesBeforeTheyOpen) {
  StartTwoSubplots();
  SetScales(ScaleLogY, 0);
  SetGrids(0x20000, 0x40000);
  QMenu* figure = Popup(bar(), "F&igure");
  ASSERT_NE(figure, nullptr);
  emit figure->aboutToShow();
  QMenu* grid = Popup(figure, "&Grid");
  ASSERT_NE(grid, nullptr);
  // The submenu has a signal of its own, as it would when the user opens it from the Figure menu.
  emit grid->aboutToShow();
  // The mixed state shows the dash in place of a mark, for toggles and
  // radios alike; a radio shows a bullet when marked.
  EXPECT_EQ(shell::ShownCheck(FindCommand(figure, 10032)), 2);
  // Equal cache keys mean that the two icons share the same contents, which identifies the dash
  // without comparing pixels.
  EXPECT_EQ(FindCommand(figure, 10032)->icon().cacheKey(), shell::MixedStateMark().cacheKey());
  EXPECT_EQ(shell::ShownCheck(FindCommand(figure, 10031)), 0);
  EXPECT_FALSE(FindCommand(figure, 10033)->isEnabled());
  EXPECT_EQ(shell::ShownCheck(FindCommand(grid, 10061)), 2);
  EXPECT_EQ(shell::ShownCheck(FindCommand(grid, 10060)), 0);
  QMenu* layout = Popup(bar(), "&Layout");
  emit layout->aboutToShow();
  QAction* oneByTwo = FindCommand(layout, 10151);
  EXPECT_EQ(shell::ShownCheck(oneByTwo), 1);
  // The layout items must share an exclusive group, which is what lets Qt keep a single one of
  // them checked.
  ASSERT_NE(oneByTwo->actionGroup(), nullptr);
  EXPECT_TRUE(oneByTwo->actionGroup()->isExclusive());
  // The selection agrees again: the dash goes.
  SetScales(ScaleLogY, ScaleLogY);
  // Changing the records does not touch the items already built. The signal has to come again
  // before the mark replaces the dash.
  emit figure->aboutToShow();
  EXPECT_EQ(shell::ShownCheck(FindCommand(figure, 10032)), 1);
  EXPECT_TRUE(FindCommand(figure, 10032)->icon().isNull());
}

// Setting the mode through the host leaves the tool bar's action as it was. Command 10031 has
// nothing to do with the mode, yet running it brings the actions up to date, and 10021 then shows
// its mark.
TEST_F(MenuTest, TheToolBarFollowsEveryRefresh) {
  StartTwoSubplots();
  host().SetInteractionMode(2);
  EXPECT_EQ(shell::ShownCheck(frame()->action(10021)), 0) << "not yet asked";
  frame()->RunCommand(10031);
  EXPECT_EQ(shell::ShownCheck(frame()->action(10021)), 1);
  EXPECT_EQ(shell::ShownCheck(frame()->action(10020)), 0);
}

TEST_F(MenuTest, WithoutAnApplicationTheCommandsAreDisabled) {
  // Built by hand instead of through Start, because the executable named below does not exist and
  // no application gets loaded. The dialog's answer must be queued before the runtime starts, as
  // the dialog opens during the start.
  runtime_ = std::make_unique<WindowRuntime>(test::kWindowTestProgram);
  shell::QueueDialogAnswer(QString());  // the restore's dialog: cancelled
  WindowRunRequest request;
  request.executable = "/nonexistent";
  runtime_->Start(request);
  for (int command : {10002, 10030, 10031, 10040, 10050, 10060, 10070, 10080, 10084, 10091, 10150, 10159, 10213}) {
    EXPECT_FALSE(State(command).enabled) << command;
    EXPECT_EQ(State(command).check, 0) << command;
  }
  // With no application there is no title to name, so the help item falls back to "VZ File". The
  // bar lacks the &Plots menu for the same reason.
  EXPECT_EQ(State(10213).text, QStringLiteral("VZ File Help\tF1"));
  EXPECT_EQ(BarTitles(), std::string("&File|&Edit|F&igure|&Layout|&View|&Help"));
  // Commands change nothing and say nothing.
  const qsizetype messages = shell::ShownMessages().size();
  // The number of messages is compared with the number before, so anything shown during the start
  // does not count. The list mixes standard commands with IDs from the application's and the
  // plots' ranges.
  for (int command : {10031, 10061, 10154, 10159, 11200, 12000, 12002}) frame()->RunCommand(command);
  EXPECT_EQ(shell::ShownMessages().size(), messages);
}

// Two things vary separately: a help text enables the item, and the title supplies its name. The
// third case has help but no title and keeps the fallback name.
TEST_F(MenuTest, HelpItemFollowsTheHelpAndTheTitle) {
  const struct {
    const char* text;
    bool enabled;
    const char* item;
  } cases[] = {
      {"title \"Tool\"\nvariable a\ninit a = 0\n", false, "Tool Help\tF1"},
      {"title \"Tool\"\nhelp {@\nHow to use it\n@}\n", true, "Tool Help\tF1"},
      {"help {@\nHow to use it\n@}\n", true, "VZ File Help\tF1"},
  };
  for (const auto& c : cases) {
    ASSERT_TRUE(Start(c.text));
    const CommandState s = State(10213);
    EXPECT_EQ(s.enabled, c.enabled) << c.text;
    EXPECT_EQ(s.text, QString::fromUtf8(c.item)) << c.text;
    // The old window goes before the next case starts its own.
    runtime_.reset();
  }
}

// Menus, a submenu, separators, a 70-byte label and one whose 60th byte
// falls inside a character, exports, imports, languages and two plots.
const std::string kLong70(70, 'x');
// 59 + 2 + 9 = 70 bytes. The two-byte character takes the 60th and the 61st, so a cut at 60 bytes
// would split it, and the label must end after the 59 letters before it.
const std::string kCutInside = std::string(59, 'y') + "\xC3\xA9" + std::string(9, 'z');
// The tests rely on the order of these items. Counting from 11200 without separators and submenu
// titles, Bump is 11200, Deep 11201, the two long labels 11202 and 11203, Show 11204 and Fail
// 11205. Moving or adding an item shifts the later IDs. The string is built at start-up from the
// two labels above, which must stay defined before it.
const std::string kSample =
    "title \"sample\"\nvariable n\ninit n = 0\n"
    "figure \"A\"\ndraw plot(1:3)\n"
    "figure \"B\"\ndraw plot(3:-1:1)\n"
    "beginmenu \"Tools\"\n"
    "menu \"Bump\" _enable(n < 2) _checkmark(n > 0) n = n + 1\n"
    "separator\n"
    "beginsubmenu \"More\"\nmenu \"Deep\" fprintf('deep\\n')\nendsubmenu\n"
    "menu \"" + kLong70 + "\" n = 5\n"
    "menu \"" + kCutInside + "\" n = 6\n"
    "endmenu\n"
    "beginmenu \"Other\"\nmenu \"Show\" fprintf('n=%d\\n', n)\nmenu \"Fail\" error('it failed')\nendmenu\n"
    "export \"Text\" _xdata = sprintf('a\\nb')\n"
    "export \"Pairs\" _xdata = sprintf('c\\r\\nd\\n')\n"
    "import \"Text\" _enable(strcmp(_xdatatype, 'text')) fprintf('[%s]\\n', _xdata)\n"
    "beginlanguage \"en;English\"\nendlanguage\n"
    "beginlanguage \"fr;Francais\"\nendlanguage\n";

TEST_F(MenuTest, TheApplicationsMenusInTheBar) {
  ASSERT_TRUE(Start(kSample.c_str()));
  EXPECT_EQ(BarTitles(), std::string("&File|&Edit|Tools|Other|&Plots|F&igure|&Layout|&View|&Help"));
  QMenu* tools = Popup(bar(), "Tools");
  ASSERT_NE(tools, nullptr);
  // The first long label keeps 60 bytes, the second 59, since its 60th byte is the first half of a
  // character.
  EXPECT_EQ(Items(tools), "Bump|-|More>|" + kLong70.substr(0, 60) + '|' + std::string(59, 'y'));
  EXPECT_EQ(Items(Popup(tools, "More")), "Deep");
  QMenu* edit = Popup(bar(), "&Edit");
  EXPECT_TRUE(Items(edit).ends_with("Pr&eferences>|Copy As>|Paste As>|Language>")) << Items(edit);
  EXPECT_EQ(Items(Popup(edit, "Copy As")), "Text|Pairs");
  EXPECT_EQ(Items(Popup(edit, "Paste As")), "Text");
  EXPECT_EQ(Items(Popup(edit, "Language")), "English|Francais");
  EXPECT_EQ(Items(Popup(bar(), "&Plots")), "&Remove|-|A|B");
  // The IDs: separators take a table entry but no ID.
  const struct {
    const char* menu;
    int id;
    const char* text;
  } ids[] = {{"Tools", 11200, "Bump"}, {"Tools", 11201, "Deep"}, {"Other", 11204, "Show"},
             {"&Plots", 12000, "&Remove"}, {"&Plots", 12002, "A"}, {"&Plots", 12003, "B"}};
  // In the &Plots menu the IDs agree with the positions: &Remove is at 0 with 12000, and A, after
  // the separator, at 2 with 12002.
  for (const auto& c : ids) {
    QAction* a = FindCommand(Popup(bar(), c.menu), c.id);
    ASSERT_NE(a, nullptr) << c.id;
    EXPECT_EQ(a->text(), QString::fromUtf8(c.text)) << c.id;
  }
  // Languages count from 11400, imports from 11600 and exports from 11800, each in the order of
  // the application's text, so 11401 and 11801 are the second of their kind.
  EXPECT_EQ(FindCommand(Popup(edit, "Language"), 11401)->text(), QStringLiteral("Francais"));
  EXPECT_EQ(FindCommand(Popup(edit, "Paste As"), 11600)->text(), QStringLiteral("Text"));
  EXPECT_EQ(FindCommand(Popup(edit, "Copy As"), 11801)->text(), QStringLiteral("Pairs"));
}

// Follows n through the handlers. It starts at 0, so Bump is enabled and unmarked; the first run
// makes it 1 and marks the item; the second makes it 2, and _enable(n < 2) turns false. The first
// run goes through the menu's action and the second through the frame, so both ways must reach the
// same handler.
TEST_F(MenuTest, ApplicationCommandsRunAndShowTheirStates) {
  ASSERT_TRUE(Start(kSample.c_str()));
  EXPECT_TRUE(State(11200).enabled);
  EXPECT_EQ(State(11200).check, 0);
  FindCommand(Popup(bar(), "Tools"), 11200)->trigger();
  EXPECT_EQ(State(11200).check, 1);
  frame()->RunCommand(11200);
  EXPECT_FALSE(State(11200).enabled) << "n reached 2";
  frame()->RunCommand(11204);
  EXPECT_EQ(LastLine(), "n=2");
  frame()->RunCommand(11201);
  EXPECT_EQ(LastLine(), "deep");
  EXPECT_TRUE(doc()->modified());
  // A failing handler: its message in a box.
  shell::QueueDialogAnswer(QStringLiteral("ok"));
  const qsizetype messages = shell::ShownMessages().size();
  // The answer queued above closes the box; without one the test would have nobody to dismiss it.
  frame()->RunCommand(11205);
  ASSERT_EQ(shell::ShownMessages().size(), messages + 1);
  EXPECT_FALSE(shell::ShownMessages().back().isEmpty());
  // An ID no item has does nothing.
  frame()->RunCommand(11299);
  EXPECT_EQ(shell::ShownMessages().size(), messages + 1);
  // The language items: the current one checked.
  EXPECT_EQ(State(11400).check, 1);
  frame()->RunCommand(11401);
  EXPECT_EQ(State(11401).check, 1);
  EXPECT_EQ(State(11400).check, 0);
}

// The single subplot starts with the first plot, A. Choosing B moves the mark, and &Remove leaves
// the subplot without a plot, for which the name is null and not an empty string.
TEST_F(MenuTest, PlotChoicesShowThePlotInTheSelection) {
  ASSERT_TRUE(Start(kSample.c_str()));
  EXPECT_EQ(State(12002).check, 1) << "A is shown";
  EXPECT_EQ(State(12003).check, 0);
  frame()->RunCommand(12003);
  EXPECT_STREQ(GetSubplotPlotName(ctx(), id(), 0, 0), "B");
  EXPECT_EQ(State(12003).check, 1);
  EXPECT_EQ(State(12002).check, 0);
  frame()->RunCommand(12000);
  EXPECT_EQ(GetSubplotPlotName(ctx(), id(), 0, 0), nullptr) << "removed";
}

// The option line goes in front of the sample, so the application is otherwise the same in each
// case. Without plot choice the bar loses &Layout as well as &Plots; without the standard menus
// the application's two remain.
TEST_F(MenuTest, OptionsTakeStandardMenusOutAndRebuildsNeverDuplicate) {
  const struct {
    const char* options;
    const char* bar;
  } cases[] = {
      {"", "&File|&Edit|Tools|Other|&Plots|F&igure|&Layout|&View|&Help"},
      {"userinterface noplotchoice\n", "&File|&Edit|Tools|Other|F&igure|&View|&Help"},
      {"userinterface noappmenus\n", "Tools|Other"},
  };
  for (const auto& c : cases) {
    ASSERT_TRUE(Start((c.options + kSample).c_str()));
    EXPECT_EQ(BarTitles(), c.bar) << c.options;
    // The last case has no &Edit menu, and Items cannot take null.
    const std::string edit = Popup(bar(), "&Edit") != nullptr ? Items(Popup(bar(), "&Edit")) : "";
    for (int k = 0; k < 2; ++k) {
      doc()->RebuildMenus(false);
      // Lets the event loop deliver what the rebuild put off, such as the deletion of old popups,
      // before the bar is read. The second round rebuilds from menus that were themselves rebuilt.
      Pump(0);
      EXPECT_EQ(BarTitles(), c.bar) << c.options << " rebuild " << k;
      if (QMenu* menu = Popup(bar(), "&Edit")) {
        EXPECT_EQ(Items(menu), edit) << c.options;
      }
    }
    // The rebuilt items still reach the application.
    frame()->RunCommand(11204);
    // Show prints n=0: the rebuilds ran no handler and kept the application's variables.
    EXPECT_EQ(LastLine(), "n=0") << c.options;
    runtime_.reset();
  }
}

TEST_F(MenuTest, AnApplicationWithoutMenusAddsNothing) {
  ASSERT_TRUE(Start("title \"bare\"\nvariable a\ninit a = 0\n"));
  EXPECT_EQ(BarTitles(), std::string("&File|&Edit|F&igure|&Layout|&View|&Help"));
  EXPECT_TRUE(Items(Popup(bar(), "&Edit")).ends_with("Select A&ll\tCtrl+A|-|Pr&eferences>"));
  EXPECT_EQ(doc()->appMenus().entries(), 0);
}

// Of 300 items the table keeps 256, with the IDs 11200 to 11455. All of them ask to be disabled,
// but the first 64 alone, 11200 to 11263, follow their _enable; from 11264 on an item stays
// enabled.
TEST_F(MenuTest, TablesKeep256EntriesAndTheFirst64FollowTheApplication) {
  std::string text = "title \"many\"\nbeginmenu \"Many\"\n";
  for (int k = 0; k < 300; ++k) text += "menu \"item " + std::to_string(k) + "\" _enable(0) disp(1)\n";
  text += "endmenu\n";
  ASSERT_TRUE(Start(text.c_str()));
  EXPECT_EQ(doc()->appMenus().entries(), kMenuTableSize);
  EXPECT_EQ(shell::MenuItemCount(Popup(bar(), "Many")), kMenuTableSize);
  EXPECT_FALSE(State(11200).enabled);
  EXPECT_FALSE(State(11263).enabled) << "the 64th";
  EXPECT_TRUE(State(11264).enabled) << "the 65th never changes";
  EXPECT_TRUE(State(11455).enabled);
}

TEST_F(MenuTest, AfterTheApplicationChangesItsMenusTheWindowFollows) {
  constexpr char kLanguages[] =
      "beginlanguage \"en;English\"\ntitle \"Hello\"\nhelp {@\nSome help\n@}\n"
      "beginmenu \"File\"\nmenu \"French\" vzcurrentlanguage('fr')\nendmenu\nendlanguage\n"
      "beginlanguage \"fr;Francais\"\ntitle \"Bonjour\"\nhelp {@\nDe l'aide\n@}\n"
      "beginmenu \"Fichier\"\nmenu \"Anglais\" vzcurrentlanguage('en')\nmenu \"Rien\" disp(0)\nendmenu\n"
      "endlanguage\n";
  ASSERT_TRUE(Start(kLanguages));
  EXPECT_EQ(BarTitles(), std::string("&File|&Edit|File|F&igure|&Layout|&View|&Help"));
  EXPECT_EQ(frame()->windowTitle(), QStringLiteral("Hello - Vizimath Runtime"));
  // Cleared so that the check further down proves that changing the language marks the document as
  // modified.
  doc()->SetModifiedFlag(false);
  // The item triggered sits in a menu that its own handler causes to be replaced. Pointers to the
  // old popups are of no use afterwards, which is why each later step looks the menus up again.
  FindCommand(Popup(bar(), "File"), 11200)->trigger();
  EXPECT_EQ(BarTitles(), std::string("&File|&Edit|Fichier|F&igure|&Layout|&View|&Help"));
  EXPECT_EQ(Items(Popup(bar(), "Fichier")), "Anglais|Rien");
  EXPECT_EQ(frame()->windowTitle(), QStringLiteral("Bonjour - Vizimath Runtime"));
  EXPECT_EQ(State(10213).text, QStringLiteral("Bonjour Help\tF1"));
  EXPECT_EQ(State(11401).check, 1);
  EXPECT_TRUE(doc()->modified());
  // Through the Language submenu back to English.
  FindCommand(Popup(Popup(bar(), "&Edit"), "Language"), 11400)->trigger();
  EXPECT_EQ(BarTitles(), std::string("&File|&Edit|File|F&igure|&Layout|&View|&Help"));
  EXPECT_EQ(frame()->windowTitle(), QStringLiteral("Hello - Vizimath Runtime"));
}

TEST_F(MenuTest, TitlesAreCutTo120Characters) {
  // Characters, not bytes: the 120th is a two-byte one.
  ASSERT_TRUE(Start(("title \"" + std::string(119, 't') + "\xC3\xA9more\"\n").c_str()));
  EXPECT_EQ(doc()->title().toStdString(), std::string(119, 't') + "\xC3\xA9");
  // The caption is the 120 characters of the title and the 19 of " - Vizimath Runtime". The
  // accented letter is a single unit in a QString, though two bytes in the application's text.
  EXPECT_EQ(frame()->windowTitle().size(), 120 + 19);
  // Never half of a surrogate pair.
  const QString pair = QString::fromUtf8("\xF0\x9F\x98\x80");
  // The pair takes two units. After 119 letters the limit of 120 falls between its halves, so the
  // whole pair is dropped and 119 remain; after 118 letters it just fits.
  EXPECT_EQ(LeftCharacters(QString(119, 't') + pair + "more", kLongestCaption), QString(119, 't'));
  EXPECT_EQ(LeftCharacters(QString(118, 't') + pair + "more", kLongestCaption), QString(118, 't') + pair);
  EXPECT_EQ(LeftCharacters(QString(130, 's'), kLongestCaption), QString(120, 's'));
}

// The choice of plots sits in a &Plots submenu when the figure options are there too, and at the
// top level when it is alone. With both switched off no menu opens at all.
TEST_F(MenuTest, ContextMenuWithPlotChoiceAndFigureOptions) {
  const struct {
    const char* options;
    const char* shown;  // null: nothing
  } cases[] = {
      {"", "&Plots|&Locked Scale|Log &X"},
      {"userinterface nofigoptions\n", "&Remove|A|B"},
      {"userinterface noplotchoice\n", "&Locked Scale|Log &X"},
      {"userinterface nofigoptions noplotchoice\n", nullptr},
  };
  for (const auto& c : cases) {
    ASSERT_TRUE(Start((c.options + kSample).c_str()));
    // The second round shows that opening the menu once does not alter what it offers next time.
    for (int k = 0; k < 2; ++k) {
      const qsizetype before = shell::ShownPopups().size();
      shell::QueueDialogAnswer(QStringLiteral("shown"));
      QContextMenuEvent event(QContextMenuEvent::Mouse, QPoint(300, 200), view()->mapToGlobal(QPoint(300, 200)));
      // Sent and not posted: the menu has been shown and answered when the call returns, so the
      // count can be read at once.
      QCoreApplication::sendEvent(view(), &event);
      if (c.shown == nullptr) {
        EXPECT_EQ(shell::ShownPopups().size(), before) << c.options;
        shell::OpenFileDialog(nullptr, QString());  // takes the unused answer
        continue;
      }
      ASSERT_EQ(shell::ShownPopups().size(), before + 1) << c.options;
      EXPECT_TRUE(shell::ShownPopups().back().startsWith(QString::fromLatin1(c.shown)))
          << c.options << shell::ShownPopups().back().toStdString();
      Pump(0);
    }
    runtime_.reset();
  }
}

// The deletion starts at the position and stops before the text: from 1 up to "d" it takes b and
// c. It must find the text beyond the position first; otherwise nothing goes, not even the items
// after the position.
TEST(MenuItems, DeletingByPositionAndText) {
  const struct {
    const char* what;
    int position;
    const char* text;
    const char* left;
  } cases[] = {
      {"the items up to the text", 1, "d", "a|d|e"},
      {"none when the text is at the position", 3, "d", "a|b|c|d|e"},
      {"none when the text lies before", 4, "b", "a|b|c|d|e"},
      {"none when the text is absent", 1, "x", "a|b|c|d|e"},
  };
  for (const auto& c : cases) {
    QMenu menu;
    for (const char* text : {"a", "b", "c", "d", "e"}) menu.addAction(QString::fromLatin1(text));
    shell::DeleteMenuItemsBefore(&menu, c.position, QString::fromLatin1(c.text));
    EXPECT_EQ(Items(&menu), c.left) << c.what;
  }
  QMenu menu;
  menu.addAction(QStringLiteral("a"));
  // Has no parent, and the mark is what has it destroyed along with its menu item. The QPointer
  // turns null at that moment and so shows when it happens. The second popup, unmarked, belongs to
  // the menu as its child.
  auto* built = new QMenu;
  shell::MarkBuiltPopup(built);
  QPointer<QMenu> watched = built;
  shell::InsertPopupAt(&menu, 0, built, QStringLiteral("&Built"));
  // Position 9 lies beyond the two items, and the popup is appended.
  shell::InsertPopupAt(&menu, 9, new QMenu(&menu), QStringLiteral("End"));
  EXPECT_EQ(Items(&menu), "&Built>|a|End>");
  EXPECT_EQ(shell::FindMenuItemByText(&menu, QStringLiteral("&Built")), 0);
  EXPECT_EQ(shell::FindMenuItemByText(&menu, QStringLiteral("Built")), -1);
  shell::DeleteMenuItemByText(&menu, QStringLiteral("&Built"));
  shell::DeleteMenuItemByText(&menu, QStringLiteral("End"));
  EXPECT_EQ(Items(&menu), "a");
  // The built popup goes once control is back in the event loop.
  ASSERT_FALSE(watched.isNull());
  // No event loop runs in this test, so the postponed deletion is delivered by hand.
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_TRUE(watched.isNull());
}

// A line feed gets a carriage return when the byte before it is not one already. A line feed at
// the very start has no byte before it and stays as it is: "\n\n" becomes "\n\r\n", with only the
// second one changed.
TEST(ClipboardText, CarriageReturnsBeforeLoneLineFeeds) {
  const struct {
    std::string in, out;
  } cases[] = {
      {"a\nb", "a\r\nb"},       {"a\r\nb", "a\r\nb"},     {"\nx", "\nx"},  {"\n\n", "\n\r\n"},
      {"a\n\nb\r\n", "a\r\n\r\nb\r\n"}, {"", ""},          {"\r\n", "\r\n"},
  };
  for (const auto& c : cases) {
    const QByteArray out = WithCarriageReturns(c.in.data(), static_cast<int32_t>(c.in.size()));
    EXPECT_EQ(out.toStdString(), c.out) << c.in;
  }
}

// Each step rotates the hash left by one bit and XORs the next byte, extended with its sign. For
// "ab", 0x61 becomes 0xC2, and XOR 0x62 gives 0xA0. For "a\xC3" the byte extends to 0xFFFFFFC3,
// and 0xC2 XOR that gives 0xFFFFFF01.
TEST(ClipboardText, HashRotatesAndXorsSignedBytes) {
  const struct {
    std::string text;
    uint32_t hash;
  } cases[] = {
      {"", 0}, {"a", 0x61}, {"ab", 0xA0}, {"\xC3", 0xFFFFFFC3}, {"a\xC3", 0xFFFFFF01},
  };
  for (const auto& c : cases) EXPECT_EQ(ClipboardHash(c.text.data(), static_cast<int64_t>(c.text.size())), c.hash);
  // After 32 bytes the top bit comes round to bit 0.
  const std::string ones(33, '\x01');
  // Each of the 32 bytes leaves its bit in a place of its own, so all are set. The 33rd step tells
  // a rotation from a shift: rotated, the word stays full and the XOR clears bit 0; shifted, bit 0
  // would be empty and the XOR would fill it.
  EXPECT_EQ(ClipboardHash(ones.data(), 32), 0xFFFFFFFFu);
  EXPECT_EQ(ClipboardHash(ones.data(), 33), 0xFFFFFFFEu);
}

TEST(ClipboardText, LabelsKeepSixtyBytesOfWholeCharacters) {
  EXPECT_EQ(MenuLabel(kLong70.data(), 70), QString::fromStdString(kLong70.substr(0, 60)));
  EXPECT_EQ(MenuLabel(kCutInside.data(), 70), QString(59, 'y'));
  const std::string fits = std::string(58, 'y') + "\xC3\xA9";
  // 58 + 2 bytes make exactly 60, so the last character is whole and stays.
  EXPECT_EQ(MenuLabel(fits.data(), 60), QString::fromUtf8(fits.data(), 60));
  EXPECT_EQ(MenuLabel(nullptr, 0), QString());
}

// The exports check the line ends on the way out: the first text gains a carriage return, and the
// second, which has one after "c", gains it after "d" alone.
TEST_F(MenuTest, CopyAsAndPasteAsThroughTheClipboard) {
  ASSERT_TRUE(Start(kSample.c_str()));
  frame()->RunCommand(11800);
  EXPECT_EQ(shell::ReadClipboardText().bytes, QByteArray("a\r\nb"));
  frame()->RunCommand(11801);
  EXPECT_EQ(shell::ReadClipboardText().bytes, QByteArray("c\r\nd\r\n"));
  // The paste takes the bytes up to the first NUL.
  shell::SetClipboardText(QByteArray("hi\0rest", 7));
  EXPECT_TRUE(State(11600).enabled);
  frame()->RunCommand(11600);
  // The length of 7 given above keeps the NUL and the text after it in the clipboard, so the short
  // result comes from the paste and not from the test's own string.
  EXPECT_EQ(LastLine(), "[hi]");
  // An empty clipboard: the item is disabled by the application, and the
  // paste does nothing.
  QGuiApplication::clipboard()->clear();
  EXPECT_FALSE(shell::ReadClipboardText().present);
  // The item's _enable compares the type of the clipboard's data with 'text', so its state changes
  // with the clipboard and not with the application's variables.
  EXPECT_FALSE(State(11600).enabled);
  output_.clear();
  const qsizetype messages = shell::ShownMessages().size();
  // Run although the item is disabled, since RunCommand can be called without going through the
  // menu. Neither the handler's output nor a message may appear.
  frame()->RunCommand(11600);
  EXPECT_EQ(output_, "");
  EXPECT_EQ(shell::ShownMessages().size(), messages);
}

}  // namespace
}  // namespace oxe
