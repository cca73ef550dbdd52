// The figure commands and the figure options of the selected subplots on a
// 5 × 5 grid of an application loaded into the test host: the names of the
// command table, the modes, the toggles of scales, display options, grids,
// lock, zoom and synchronisation with mixed selections, the enabled and
// checked states, and the undo rows the commands leave. The folder's
// stress run repeats them with a block that moves at every growth.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>

#include "engine/status.h"
#include "engine/values/stack_ops.h"
#include "figures/subplot_camera.h"
#include "figures/subplot_record.h"
#include "figures/subplot_zoom.h"
#include "figures/subplot_transforms.h"
#include "framework/figure/figure_commands.h"
#include "framework/figure/figure_options.h"
#include "framework/figure/figure_painting.h"
#include "framework/instances/instance_lifecycle.h"
#include "framework/instances/instance_records.h"
#include "framework/variables/instance_variables.h"
#include "framework/events/mouse_events.h"
#include "framework/figure/plot_choice.h"
#include "framework/figure/redraw.h"
#include "framework/figure/subplot_layout.h"
#include "framework/variables/undo_redo.h"
#include "framework/variables/variable_store.h"
#include "framework/vz/vz_parser.h"
#include "support/framework_host.h"
#include "support/recording_device.h"
#include "support/value_text.h"

namespace oxe {
namespace {

using test::RecordingDevice;
using test::TestFramework;

// "P" draws with a scale that lets the user choose log x and log y; "Q"
// has no "draw" handler.
constexpr char kFigureApp[] =
    "title \"opts\"\n"
    "functions\n{@\n"
    "function show\n  scale('linlin/loglog'); plot(1:3);\n"
    "@}\n"
    "figure \"P\"\ndraw show\n"
    "figure \"Q\"\n";

// One bit per subplot of the 5 × 5 grid: bit k selects index k. Comments count subplots from 1, so
// the mask 0x41 means indices 0 and 6, subplots 1 and 7.
constexpr int32_t kAllOf25 = (1 << 25) - 1;

// FigureCommandCode takes counted bytes, so the length is measured here. A name that is not in the
// table gives 0.
int32_t CommandCode(const char* name) {
  return FigureCommandCode(name, static_cast<int32_t>(std::strlen(name)));
}

// The application on a 5 × 5 grid whose subplots all show "P", drawn and
// painted so that every subplot has its plot area and a valid scale.
struct Grid {
  TestFramework fw;
  // Filled in by LoadAppText and passed to nearly every call afterwards.
  int32_t id = -1;
  // The plot number of "P", read from the started instance rather than assumed.
  int32_t plotP = -1;

  // The order matters: load the application, size its view, start it, read the number of "P" from
  // the first subplot, then enlarge the grid and assign "P" throughout. The checks are EXPECT and
  // not ASSERT because a fatal assertion returns from its function, which googletest does not
  // allow in a constructor. Afterwards all 25 subplots are still selected, so tests narrow the
  // selection with Select.
  Grid() {
    EXPECT_EQ(LoadAppText(fw.holder(), &id, "app", -1, nullptr, kFigureApp,
                          static_cast<int32_t>(std::strlen(kFigureApp)), nullptr, 0, false, nullptr,
                          nullptr),
              0)
        << fw.err();
    ResizeInstanceView(fw.holder(), id, 0, 1000, 0, 1000);
    EXPECT_EQ(StartInstance(fw.holder(), id), 0) << fw.err();
    plotP = GetSubplotPlot(ctx(), id, 0, 0);
    SetSubplotGrid(ctx(), id, 5, 5);
    // AssignPlot gets -1 for row and column and works on the selection, so the subplots must be
    // selected first.
    Select(kAllOf25);
    EXPECT_EQ(AssignPlot(ctx(), id, -1, -1, plotP, false), 0);
    Redraw();
  }
  FrameworkContext* ctx() { return fw.ctx(); }
  // Looked up at each call instead of kept as a pointer, since the block can move when it grows.
  InstanceRecord* record() { return FindInstanceRecord(ctx(), id); }
  // The index counts from 0 and is not checked here; s(24) is the last subplot of the full grid.
  SubplotRecord& s(int k) { return record()->subplots[k]; }
  // Replaces the whole mask directly in the record, without going through a command.
  void Select(int32_t mask) { record()->selection = mask; }
  // The device lives only for this call and its recording is dropped: what counts is what painting
  // leaves in the subplot records.
  void Redraw() {
    EXPECT_EQ(RedrawInstance(fw.holder(), id), 0) << fw.err();
    RecordingDevice device;
    PaintFigureOn(ctx(), id, &device.callbacks(), device.user());
  }
  int Execute(const char* name) { return ExecuteFigureCommand(ctx(), id, CommandCode(name)); }
  bool Enabled(const char* name) { return FigureCommandEnabled(ctx(), id, CommandCode(name)); }
  // Without a second argument a null pointer is passed on, which FigureCommandChecked has to
  // accept.
  bool Checked(const char* name, bool* mixed = nullptr) {
    return FigureCommandChecked(ctx(), id, CommandCode(name), mixed);
  }
};

// A name must match completely: a missing letter or a trailing space gives 0. Letter case does not
// matter, except for the x between rows and columns. The layout codes shown fit 47 + 5 (rows - 1)
// + (columns - 1), so 2x3 is 47 + 5 + 2 = 54 and 4x4 is 47 + 15 + 3 = 65; rows or columns outside
// 1 to 4 give 0.
TEST(FigureCommands, NamesAndCodes) {
  struct Case {
    const char* name;
    int32_t code;
  } cases[] = {
      {"file/reset", 1},        {"FILE/RESET", 1},      {"ACTION/ZOOM-X", 5},  {"action/zoom", 3},
      {"action/zoom ", 0},      {"action/zoo", 0},      {"", 0},               {"layout/2x3", 54},
      {"LAYOUT/2x3", 54},       {"Layout/1x1", 47},     {"layout/4x4", 65},    {"layout/2X3", 0},
      {"layout/0x3", 0},        {"layout/2x0", 0},      {"layout/5x3", 0},     {"layout/2x5", 0},
      {"layout/2x3 ", 0},       {"layout/free", 67},    {"LAYOUT/FIXED", 68},  {"vz/sandbox", 40},
      {"scale-sync/xy", 23},    {"3D/Auto-Up-Vector", 28}, {"grid/z", 38},     {"layout/2x", 0},
  };
  for (const Case& c : cases) EXPECT_EQ(CommandCode(c.name), c.code) << '"' << c.name << '"';
  EXPECT_EQ(FigureCommandCode(nullptr, 0), 0);
  // The bytes need no terminator: only the length counts.
  EXPECT_EQ(FigureCommandCode("grid/nothing", 7), 33);
}

TEST(FigureCommands, InteractionModes) {
  Grid g;
  // Command codes and interaction modes are separate numberings: code 4 selects mode 6.
  EXPECT_EQ(ExecuteFigureCommand(g.ctx(), g.id, 4), 0);
  EXPECT_EQ(GetInteractionMode(g.ctx()), 6);
  EXPECT_FALSE(g.Checked("action/zoom"));
  EXPECT_TRUE(FigureCommandChecked(g.ctx(), g.id, 4, nullptr));
  EXPECT_EQ(g.Execute("action/select"), 0);
  EXPECT_EQ(GetInteractionMode(g.ctx()), 5);
  // SetInteractionMode does not store each value as given: 9 and 10 become 2, 11 and 15 become 4,
  // while 1 and 16 stay.
  struct Case {
    int32_t given, stored;
  } cases[] = {{10, 2}, {9, 2}, {11, 4}, {15, 4}, {16, 16}, {1, 1}};
  for (const Case& c : cases) {
    SetInteractionMode(g.ctx(), c.given);
    EXPECT_EQ(GetInteractionMode(g.ctx()), c.stored) << c.given;
  }
}

TEST(FigureCommands, EveryQueryWithoutMixedPointerAndForAnUnknownInstance) {
  Grid g;
  g.Select(0x3);
  // Runs from below the first code to past the end of the table. For the existing instance the
  // results are not compared; the calls only have to cope with any code and a null mixed pointer.
  for (int32_t code = -1; code <= kFigureCommandCount + 2; ++code) {
    FigureCommandEnabled(g.ctx(), g.id, code);
    FigureCommandChecked(g.ctx(), g.id, code, nullptr);
    // Starts as true so that the check below proves the query wrote false even for an unknown
    // instance.
    bool mixed = true;
    EXPECT_FALSE(FigureCommandEnabled(g.ctx(), 99, code)) << code;
    EXPECT_FALSE(FigureCommandChecked(g.ctx(), 99, code, &mixed)) << code;
    EXPECT_FALSE(mixed) << code;
    // An unknown instance is not an error for a command: it returns 0.
    EXPECT_EQ(ExecuteFigureCommand(g.ctx(), 99, code), 0) << code;
  }
}

// The variables are marked as changed even when the command is refused with kNotSupported.
TEST(FigureCommands, ACodeWithoutOperationStillMarksTheVariables) {
  Grid g;
  for (int32_t code : {46, 66, 41, 69}) {
    // Cleared in each round, so the bit found afterwards was set by this code and not by the one
    // before.
    g.record()->changeFlags = 0;
    EXPECT_EQ(ExecuteFigureCommand(g.ctx(), g.id, code), kNotSupported) << code;
    EXPECT_EQ(g.record()->changeFlags & kChangeVariables, kChangeVariables) << code;
  }
  g.record()->changeFlags = 0;
  EXPECT_EQ(g.Execute("file/reset"), 0);
  // Compares the whole word: reset marks the variables and asks for a restart, and sets no other
  // flag.
  EXPECT_EQ(g.record()->changeFlags, kChangeVariables | kChangeRestart);
}

// From a mixed selection the toggle first switches the frame on in all selected subplots; only
// when each of them has it does the next press switch it off.
TEST(FigureCommands, FrameOfAMixedSelection) {
  Grid g;
  g.Select(0x41);  // subplots 1 and 7
  // The second argument holds the new bits and the third the mask of bits to replace, so 0 with
  // OptionFrame switches the frame off and leaves the other options alone.
  SetSubplotOptionFlags(&g.s(6), 0, OptionFrame);
  SetSubplotOptionFlags(&g.s(0), OptionFrame, OptionFrame);
  SetSubplotOptionFlags(&g.s(1), 0, OptionFrame);  // not selected: stays
  bool mixed = false;
  EXPECT_TRUE(g.Enabled("figure/frame"));
  EXPECT_FALSE(g.Checked("figure/frame", &mixed));
  EXPECT_TRUE(mixed);
  ASSERT_EQ(g.Execute("figure/frame"), 0);
  EXPECT_TRUE(g.s(0).optionWord & OptionFrame);
  EXPECT_TRUE(g.s(6).optionWord & OptionFrame);
  EXPECT_TRUE(g.Checked("figure/frame", &mixed));
  EXPECT_FALSE(mixed);
  ASSERT_EQ(g.Execute("figure/frame"), 0);
  EXPECT_FALSE(g.s(0).optionWord & OptionFrame);
  EXPECT_FALSE(g.s(6).optionWord & OptionFrame);
  EXPECT_FALSE(g.s(1).optionWord & OptionFrame);
}

// The grid level is one of three bits: 0x10000 no grid, 0x20000 basic, 0x40000 full. A command
// sets its level unless all selected subplots already have it; then full and no fall back to
// basic, and basic falls back to no grid.
TEST(FigureCommands, GridLevels) {
  struct Case {
    const char* command;
    uint32_t before[2];  // levels of the two selected subplots
    uint32_t after;
  } cases[] = {
      {"grid/full", {0x40000, 0x40000}, 0x20000}, {"grid/full", {0x40000, 0x10000}, 0x40000},
      {"grid/no", {0x20000, 0x20000}, 0x10000},   {"grid/no", {0x10000, 0x10000}, 0x20000},
      {"grid/basic", {0x20000, 0x20000}, 0x10000}, {"grid/basic", {0x10000, 0x40000}, 0x20000},
  };
  Grid g;
  g.Select(0x1000010);  // subplots 5 and 25
  for (const Case& c : cases) {
    // Or-ed in, so the grid levels count as applicable here without losing the other applicable
    // options.
    g.s(4).applicableOptions |= OptionGridStyle;
    g.s(24).applicableOptions |= OptionGridStyle;
    SetSubplotOptionFlags(&g.s(4), c.before[0], OptionGridStyle);
    SetSubplotOptionFlags(&g.s(24), c.before[1], OptionGridStyle);
    ASSERT_EQ(g.Execute(c.command), 0) << c.command;
    EXPECT_EQ(g.s(4).optionWord & OptionGridStyle, c.after) << c.command << ' ' << c.before[0];
    EXPECT_EQ(g.s(24).optionWord & OptionGridStyle, c.after) << c.command << ' ' << c.before[1];
  }
  // "grid/no" pressed twice toggles between no grid and the basic grid.
  SetSubplotOptionFlags(&g.s(4), 0x40000, OptionGridStyle);
  SetSubplotOptionFlags(&g.s(24), 0x40000, OptionGridStyle);
  // Both start at the full level, so the first press gives no grid in both; the second finds that
  // level everywhere and falls back to basic.
  g.Execute("grid/no");
  EXPECT_EQ(g.s(4).optionWord & OptionGridStyle, 0x10000u);
  g.Execute("grid/no");
  EXPECT_EQ(g.s(24).optionWord & OptionGridStyle, 0x20000u);
}

TEST(FigureCommands, WithoutFigureOptionsFrameMarginLabelAndLegendAreDisabled) {
  Grid g;
  g.Select(0x3);
  uint32_t applicable = 0;
  GetDisplayOptions(g.ctx(), g.id, nullptr, &applicable, nullptr);
  EXPECT_TRUE(applicable & OptionFrame);
  // This interface bit takes the figure options out of the applicable set without touching the
  // options the subplots already have.
  g.record()->userInterfaceOptions |= 0x10;
  GetDisplayOptions(g.ctx(), g.id, nullptr, &applicable, nullptr);
  EXPECT_EQ(applicable & kFigureOptionBits, 0u);
  EXPECT_FALSE(g.Enabled("figure/frame"));
  EXPECT_FALSE(g.Enabled("figure/margin"));
  // Running a disabled command returns 0 and changes nothing, so the frame is still on afterwards.
  EXPECT_EQ(g.Execute("figure/frame"), 0);
  EXPECT_TRUE(g.s(0).optionWord & OptionFrame);
}

// The query sorts the flags of the selection: flags holds those common to all selected subplots,
// mixed those that only some have, and changeable those the user may switch. Only the first
// subplot has log x and log y here, so both land in mixed and neither in flags.
TEST(FigureOptions, ScaleFlagsOfAMixedSelection) {
  Grid g;
  g.Select(0x3);  // subplots 1 and 2
  g.s(0).scaleFlags |= ScaleLogX | ScaleLogY;
  // Starts with bits set so that the check for 0 shows the query really wrote the value.
  uint32_t flags = 0xFF, changeable = 0, mixed = 0;
  GetScaleOptions(g.ctx(), g.id, &flags, &changeable, &mixed);
  EXPECT_EQ(flags & ScaleUserChangeable, 0u);
  EXPECT_EQ(mixed & ScaleUserChangeable, ScaleLogX | ScaleLogY);
  // Comes from the application's scale('linlin/loglog'), which offers log x and log y.
  EXPECT_EQ(changeable, ScaleLogX | ScaleLogY);
  // log x goes on in both; log y, common to neither, goes off in the first.
  ASSERT_EQ(g.Execute("scale/log-x"), 0);
  for (int k : {0, 1}) EXPECT_EQ(g.s(k).scaleFlags & ScaleUserChangeable, ScaleLogX) << k;
  // Subplot 3 is not selected and keeps its linear x axis.
  EXPECT_EQ(g.s(2).scaleFlags & ScaleLogX, 0u);
  bool isMixed = true;
  EXPECT_TRUE(g.Checked("scale/log-x", &isMixed));
  EXPECT_FALSE(isMixed);
  // dB y is not offered by this scale command: nothing changes.
  EXPECT_FALSE(g.Enabled("scale/db-y"));
  EXPECT_EQ(g.Execute("scale/db-y"), 0);
  EXPECT_EQ(g.s(0).scaleFlags & ScaleDbY, 0u);
}

// Log y and dB y share the ScaleAnyLogY bits, of which at most one may be set: switching one on
// takes the other off.
TEST(FigureOptions, LogAndDecibelExcludeEachOther) {
  Grid g;
  g.Select(0x1);
  // Widened beyond what the application's scale offers, since dB y would otherwise be disabled.
  g.s(0).changeableScaleFlags = ScaleUserChangeable;
  g.s(0).scaleFlags |= ScaleLogY;
  ASSERT_EQ(g.Execute("scale/db-y"), 0);
  EXPECT_EQ(g.s(0).scaleFlags & ScaleAnyLogY, ScaleDbY);
  ASSERT_EQ(g.Execute("scale/log-y"), 0);
  EXPECT_EQ(g.s(0).scaleFlags & ScaleAnyLogY, ScaleLogY);
}

TEST(FigureOptions, LogYNotChangeable) {
  Grid g;
  g.Select(0x1);
  g.s(0).changeableScaleFlags = ScaleLogX;
  EXPECT_FALSE(g.Enabled("scale/log-y"));
  EXPECT_EQ(g.Execute("scale/log-y"), 0);
  // Asks directly, past the enabled check of the command: SetScaleOptions itself also leaves out a
  // flag the subplot does not let the user change.
  SetScaleOptions(g.ctx(), g.id, ScaleUserChangeable, ScaleLogY);
  EXPECT_EQ(g.s(0).scaleFlags & ScaleLogY, 0u);
}

TEST(FigureOptions, LockAndZoomNeedASubplotThatDraws) {
  Grid g;
  g.Select(0x3);
  EXPECT_TRUE(CanLockScale(g.ctx(), g.id));
  // Without a draw handler in either selected subplot there is no scale to lock or zoom, and a
  // lock query reports neither locked nor mixed.
  for (int k : {0, 1}) g.s(k).drawHandler = kNoHandler;
  bool mixed = true;
  EXPECT_FALSE(IsScaleLocked(g.ctx(), g.id, &mixed));
  EXPECT_FALSE(mixed);
  EXPECT_FALSE(CanLockScale(g.ctx(), g.id));
  for (const char* c : {"scale/locked", "scale/zoom-in", "scale/zoom-out", "scale/zoom-x-in", "scale/zoom-x-out"})
    EXPECT_FALSE(g.Enabled(c)) << c;
}

// Like the frame, a mixed lock reads as not locked, so the first press locks both subplots and the
// second frees both.
TEST(FigureOptions, LockToggleOverAMixedSelection) {
  Grid g;
  g.Select(0x1 | 0x100);  // subplots 1 and 9
  LockAxes(&g.s(0));
  bool mixed = false;
  EXPECT_FALSE(IsScaleLocked(g.ctx(), g.id, &mixed));
  EXPECT_TRUE(mixed);
  ASSERT_EQ(g.Execute("scale/locked"), 0);
  EXPECT_TRUE(AxesLocked(&g.s(0)) && AxesLocked(&g.s(8)));
  EXPECT_TRUE(g.Checked("scale/locked", &mixed));
  EXPECT_FALSE(mixed);
  ASSERT_EQ(g.Execute("scale/locked"), 0);
  EXPECT_FALSE(AxesLocked(&g.s(0)) || AxesLocked(&g.s(8)));
  // Freeing the axes has to put the x axis in this particular state, not just in one that is not
  // locked.
  EXPECT_EQ(g.s(0).axisState[AxisX], AxisCommanded);
}

struct Span {
  double x0, x1, y0, y1;
};
// Returns copies of the limits, so a span taken before a command can be compared after the record
// has changed.
Span Shown(const SubplotRecord& s) {
  Span v{};
  GetVisibleXRange(&s, &v.x0, &v.x1);
  GetVisibleYRange(&s, &v.y0, &v.y1);
  return v;
}

// Zooming scales the width and keeps the centre: a range of 1 to 3 zoomed in becomes 1.5 to 2.5,
// half as wide with the same sum of limits, 4. Subplot 2 is not selected and follows subplot 1
// only through the synchronisation.
TEST(FigureOptions, ZoomAboutTheCentreWithPartnersFollowing) {
  struct Case {
    const char* command;
    double xRatio, yRatio;
  } cases[] = {
      {"scale/zoom-in", 0.5, 0.5},
      {"scale/zoom-out", 2, 2},
      {"scale/zoom-x-in", 0.5, 1},
      {"scale/zoom-x-out", 2, 1},
  };
  for (const Case& c : cases) {
    Grid g;
    // Subplots 1 and 2 synchronised in x; only 1 and 13 selected.
    g.Select(0x3);
    // Both partners must be selected while the group is made; the selection is changed only
    // afterwards.
    SetScaleSync(g.ctx(), g.id, kSyncX);
    g.Select(0x1 | 0x1000);
    // Zoomed once, the axes are fixed and show their limits, margins
    // included.
    ASSERT_EQ(g.Execute("scale/zoom-in"), 0);
    const Span before = Shown(g.s(0)), other = Shown(g.s(12));
    ASSERT_EQ(g.Execute(c.command), 0) << c.command;
    const Span after = Shown(g.s(0)), partner = Shown(g.s(1)), zoomed = Shown(g.s(12));
    EXPECT_NEAR(after.x1 - after.x0, c.xRatio * (before.x1 - before.x0), 1e-9) << c.command;
    EXPECT_NEAR(after.y1 - after.y0, c.yRatio * (before.y1 - before.y0), 1e-9) << c.command;
    EXPECT_NEAR(after.x0 + after.x1, before.x0 + before.x1, 1e-9) << c.command;
    EXPECT_NEAR(after.y0 + after.y1, before.y0 + before.y1, 1e-9) << c.command;
    EXPECT_NEAR(zoomed.x1 - zoomed.x0, c.xRatio * (other.x1 - other.x0), 1e-9) << c.command;
    // Only x is compared for the partner, since the group is synchronised in x alone.
    EXPECT_NEAR(partner.x0, after.x0, 1e-9) << c.command;
    EXPECT_NEAR(partner.x1, after.x1, 1e-9) << c.command;
    EXPECT_TRUE(g.record()->changeFlags & kChangeRedraw);
  }
}

TEST(FigureOptions, ScaleSynchronisation) {
  Grid g;
  // One subplot that is not synchronised offers nothing.
  g.Select(0x1);
  // Start at -1, a value the query should not leave behind, so the check for 0 cannot pass by
  // chance.
  int32_t offered = -1, mixed = -1;
  EXPECT_EQ(GetScaleSync(g.ctx(), g.id, &offered, &mixed), kSyncNone);
  EXPECT_EQ(offered, 0);
  EXPECT_FALSE(g.Enabled("scale-sync/no"));
  EXPECT_FALSE(g.Enabled("scale-sync/x"));
  // Three subplots: every mode offered; x makes one group.
  g.Select(0x1 | 0x4 | 0x10000);
  EXPECT_TRUE(g.Enabled("scale-sync/x"));
  ASSERT_EQ(g.Execute("scale-sync/x"), 0);
  // The group number is read from the first subplot and not assumed; the other two must carry the
  // same one.
  const int32_t group = g.s(0).syncGroup;
  for (int k : {0, 2, 16}) {
    EXPECT_EQ(g.s(k).syncMode, kSyncX) << k;
    EXPECT_EQ(g.s(k).syncGroup, group) << k;
  }
  EXPECT_TRUE(g.Checked("scale-sync/x"));
  // One synchronised subplot: only "no" offered, and enabled.
  g.Select(0x4);
  EXPECT_TRUE(g.Enabled("scale-sync/no"));
  EXPECT_FALSE(g.Enabled("scale-sync/y"));
  // A mixed selection.
  g.Select(0x4 | 0x8);
  bool isMixed = false;
  // Subplot 3 is synchronised in x and subplot 4 is not. Unlike the frame, a mixed synchronisation
  // reads as checked.
  EXPECT_TRUE(g.Checked("scale-sync/x", &isMixed));
  EXPECT_TRUE(isMixed);
  // The group grows forward from the first synchronised subplot only.
  g.Select(0x4 | 0x8);
  ASSERT_EQ(g.Execute("scale-sync/select"), 0);
  // Subplot 4 is dropped and subplot 17 joins. Subplot 1 belongs to the same group but comes
  // before subplot 3, so it is left out.
  EXPECT_EQ(g.record()->selection, 0x4 | 0x10000);
  // Mode 1 on the synchronised ones ends it and makes no group.
  g.Select(0x1 | 0x4);
  SetScaleSync(g.ctx(), g.id, kSyncNone);
  for (int k : {0, 2}) {
    EXPECT_EQ(g.s(k).syncMode, kSyncNone) << k;
    EXPECT_EQ(g.s(k).syncGroup, 0) << k;
  }
  // Ending the synchronisation touches the selected subplots only; subplot 17 keeps its group
  // although its partners have left.
  EXPECT_EQ(g.s(16).syncGroup, group);
  EXPECT_FALSE(g.Enabled("scale-sync/select"));
}

TEST(FigureOptions, ScaleSyncSavesTheLayoutVariables) {
  Grid g;
  g.Select(0x3);
  SetScaleSync(g.ctx(), g.id, kSyncXY);
  // _ssync, one row of (code, group) per subplot, holds the new group at
  // once: x and y together is code 3.
  ASSERT_EQ(g.fw.Run([&](FrameworkContext* c) { return PushInstanceVariable(c, g.id, 0, kScaleSyncVariable); }), 0);
  const std::string text = test::DescribeAt(FrameworkInterp(g.ctx()), 0);
  // Takes the pushed variable off the stack again once its text has been copied.
  DeleteValues(FrameworkInterp(g.ctx()), 0, 1);
  // Compares the first two rows only: code 3 and group 1 for subplot 1, the same for subplot 2.
  EXPECT_EQ(text.substr(0, 9), "[3 1 3 1 ");
}

// Switching on changes only a state of 0, which becomes 2 with the output reset to 0; 1 and 2 stay
// as they are. Switching off always gives 0 and keeps the output. The 7 is a marker that shows
// whether the output was touched.
TEST(FigureOptions, IdleProcessing) {
  struct Case {
    int32_t state;
    bool on;
    int32_t newState, newOutput;
  } cases[] = {{0, true, 2, 0}, {1, true, 1, 7}, {2, true, 2, 7}, {2, false, 0, 7}, {1, false, 0, 7}};
  for (const Case& c : cases) {
    Grid g;
    g.record()->idleState = c.state;
    g.record()->idleOutput = 7;
    SetIdleProcessing(g.ctx(), g.id, c.on);
    EXPECT_EQ(g.record()->idleState, c.newState) << c.state << c.on;
    EXPECT_EQ(g.record()->idleOutput, c.newOutput) << c.state << c.on;
  }
  Grid g;
  // The application defines no idle handler, so the command stays disabled.
  EXPECT_FALSE(HasIdleHandler(g.ctx(), g.id));
  EXPECT_FALSE(g.Enabled("vz/idle-processing"));
}

TEST(FigureOptions, UndoBringsBackOneActionAtATime) {
  Grid g;
  g.Select(0x1 | 0x2);
  // Both frames start on, so the first command switches them off and leaves a change that undo can
  // bring back.
  SetSubplotOptionFlags(&g.s(0), OptionFrame, OptionFrame);
  SetSubplotOptionFlags(&g.s(1), OptionFrame, OptionFrame);
  g.Redraw();
  const Span before = Shown(g.s(0));
  ASSERT_EQ(g.Execute("figure/frame"), 0);
  ASSERT_EQ(g.Execute("scale/locked"), 0);
  ASSERT_EQ(g.Execute("scale/zoom-in"), 0);
  g.Redraw();
  // Zooming in halves the width; the bound of 0.6 leaves some room above an exact half.
  EXPECT_LT(Shown(g.s(0)).x1 - Shown(g.s(0)).x0, (before.x1 - before.x0) * 0.6);
  // The zoom goes first, then the lock, then the frame.
  ASSERT_EQ(UndoInstance(g.fw.holder(), g.id), 0) << g.fw.err();
  EXPECT_NEAR(Shown(g.s(0)).x1 - Shown(g.s(0)).x0, before.x1 - before.x0, 1e-9);
  // Still locked: the first undo took back the zoom alone.
  EXPECT_TRUE(AxesLocked(&g.s(0)));
  ASSERT_EQ(UndoInstance(g.fw.holder(), g.id), 0) << g.fw.err();
  EXPECT_FALSE(AxesLocked(&g.s(0)));
  EXPECT_FALSE(g.s(0).optionWord & OptionFrame);
  ASSERT_EQ(UndoInstance(g.fw.holder(), g.id), 0) << g.fw.err();
  EXPECT_TRUE(g.s(0).optionWord & OptionFrame);
  // One undo restores both subplots, because a single command had changed them.
  EXPECT_TRUE(g.s(1).optionWord & OptionFrame);
}

TEST(FigureCommands, LayoutCommands) {
  Grid g;
  EXPECT_TRUE(g.Enabled("layout/2x3"));
  ASSERT_EQ(g.Execute("layout/2x3"), 0);
  EXPECT_EQ(g.record()->rows, 2);
  EXPECT_EQ(g.record()->columns, 3);
  EXPECT_TRUE(g.Checked("layout/2x3"));
  EXPECT_FALSE(g.Checked("layout/3x2"));
  ASSERT_EQ(g.Execute("layout/free"), 0);
  EXPECT_TRUE(g.Checked("layout/free"));
  EXPECT_FALSE(g.Checked("layout/fixed"));
  // A free layout matches no rows-by-columns entry, so 2x3 loses its mark.
  EXPECT_FALSE(g.Checked("layout/2x3"));
  ASSERT_EQ(g.Execute("layout/fixed"), 0);
  EXPECT_TRUE(g.Checked("layout/fixed"));
  g.record()->userInterfaceOptions |= 0x02;  // no plot choice
  EXPECT_FALSE(g.Enabled("layout/1x1"));
  EXPECT_EQ(g.Execute("layout/1x1"), 0);
  // Choosing the fixed layout did not clear freeLayout, and the disabled layout/1x1 leaves it as
  // it was.
  EXPECT_TRUE(g.record()->freeLayout);
}

TEST(FigureCommands, ThreeDOptionsNeedA3DSubplot) {
  Grid g;
  g.Select(0x3);
  EXPECT_FALSE(g.Enabled("3d/perspective"));
  // One 3D subplot in the selection is enough to enable the commands.
  MarkSubplot3D(&g.s(1), true);
  EXPECT_TRUE(g.Enabled("3d/perspective"));
  g.s(0).cameraFlags &= ~CameraAutoTarget;
  g.s(1).cameraFlags |= CameraAutoTarget;
  bool mixed = false;
  EXPECT_TRUE(g.Checked("3d/auto-target", &mixed));
  EXPECT_TRUE(mixed);
  // The mixed selection reads as checked, so this toggle switches the flag off first, the opposite
  // of the frame. It reaches subplot 1 as well, which was not marked 3D.
  ASSERT_EQ(g.Execute("3d/auto-target"), 0);
  EXPECT_FALSE(g.s(0).cameraFlags & CameraAutoTarget);
  EXPECT_FALSE(g.s(1).cameraFlags & CameraAutoTarget);
  ASSERT_EQ(g.Execute("3d/auto-target"), 0);
  EXPECT_TRUE(g.s(0).cameraFlags & CameraAutoTarget);
  EXPECT_TRUE(g.s(1).cameraFlags & CameraAutoTarget);
}

}  // namespace
}  // namespace oxe
