// Plot choice on hand-made records: the handlers a plot gives a subplot for
// a picked object, assigning plots to subplots and to the selection, the
// plot-choice command in grid and free layout, the drawing order of the
// selection, and the scale-synchronisation groups.
#include <array>
#include <string>
#include <vector>

#include "figures/subplot_record.h"
#include "figures/subplot_zoom.h"
#include "framework/figure/plot_choice.h"
#include "framework/figure/subplot_layout.h"
#include "framework/instances/app_records.h"
#include "framework/instances/instance_records.h"
#include "framework/variables/instance_variables.h"
#include "framework/variables/variable_store.h"
#include "tests/framework/app_fixture.h"

namespace oxe {
namespace {

using test::AppFramework;
using test::HandlerWords;
using test::RecordStream;

// An application of four plots:
//   Alpha: draw, mousedown for object 3, a general mousedown, mouseover for
//          object 5, mouseout for object 7, mousescroll for any object
//   Beta:  a fighandler with one output, then its own draw
//   Gamma: a fighandler without outputs, no draw
//   Delta: a general mousedown, then one for object 3; mouseover only
struct PlotApp {
  AppFramework app;
  int32_t id = -1;
  // The stream stays a member because Rel still needs it after the records are placed. Tests turn
  // recorded positions into plot references through it for as long as the fixture lives.
  RecordStream s;
  // These are positions in the stream, not plot references. They go through Rel before they are
  // compared with anything a subplot or PlotHandlers holds.
  int32_t alpha, alphaDraw, down3, downAny, over5, out7, scroll;
  int32_t beta, betaFig, betaDraw;
  int32_t gamma, gammaFig;
  int32_t delta, deltaAny, delta3, deltaOver;

  // The object word comes first in the payload, ahead of a handler with empty output and argument
  // lists. With the record's two leading words, this puts the handler itself three words past the
  // record's start, hence the + 3 in the expectations.
  int32_t Mouse(int32_t kind, int32_t object) { return s.Record(kind, {{object}, HandlerWords({}, {})}); }
  int32_t Rel(int32_t position) const { return s.Relative(position); }

  PlotApp() {
    // The instance comes first because its id goes into the variable declaration and the stream's
    // header. The variable must exist before Beta's fighandler can name it as an output.
    id = app.AddInstance();
    const int32_t v = app.Declare(id, "v");
    s.Header(id, "plots");
    s.Text(kRecordTitle, "Plots");
    alpha = s.Text(kRecordFigure, "Alpha");
    alphaDraw = s.Handler(kRecordDraw, {}, {});
    down3 = Mouse(kRecordMouseDown, 3);
    downAny = Mouse(kRecordMouseDown, -1);
    over5 = Mouse(kRecordMouseOver, 5);
    out7 = Mouse(kRecordMouseOut, 7);
    scroll = Mouse(kRecordMouseScroll, -4);
    beta = s.Text(kRecordFigure, "Beta");
    betaFig = s.Handler(kRecordFigHandler, {v}, {});
    betaDraw = s.Handler(kRecordDraw, {}, {});
    gamma = s.Text(kRecordFigure, "Gamma");
    gammaFig = s.Handler(kRecordFigHandler, {}, {});
    delta = s.Text(kRecordFigure, "Delta");
    deltaAny = Mouse(kRecordMouseDown, -1);
    delta3 = Mouse(kRecordMouseDown, 3);
    deltaOver = Mouse(kRecordMouseOver, -1);
    // The stream is placed only once it is complete. The order of the records above matters, since
    // a handler belongs to the figure record before it and a later matching handler replaces an
    // earlier one.
    app.Place(s);
    // As a new instance is laid out, on a figure of some size.
    InitInstanceLayout(app.ctx(), id, true);
    ResizeInstanceView(app.fw().holder(), id, 0, 600, 0, 400);
  }
  FrameworkContext* ctx() { return app.ctx(); }
  InstanceRecord* record() { return app.Record(id); }
  SubplotRecord& sub(int k) { return record()->subplots[k]; }
};

// PlotHandlers::mouse and SubplotRecord::mouseHandlers are indexed by the distance of a record
// kind from kRecordMouseDown, so mousedown itself has index 0.
constexpr int kDown = kRecordMouseDown - kRecordMouseDown;
constexpr int kOver = kRecordMouseOver - kRecordMouseDown;
constexpr int kOut = kRecordMouseOut - kRecordMouseDown;
constexpr int kScroll = kRecordMouseScroll - kRecordMouseDown;

// Each row names a plot and a picked object and gives the references expected after the plot's
// records have been walked. -2 stands for no handler, and object -1 for no particular object.
TEST(PlotHandlers, LaterRecordsWinAndFighandlersTakeEverything) {
  PlotApp p;
  struct Expect {
    const char* name;
    int32_t plot, object;
    int32_t draw, down, over, out, scroll;
    // mouseOver is true only in the row where a mouseover naming the picked object was found;
    // Delta's general one sets the reference but not the flag. figHandler is false only for Gamma,
    // whose fighandler has no outputs, and true even where there is no plot.
    bool mouseOver, figHandler;
    int32_t others;  // the remaining mouse references
  };
  // A fighandler record has no object word, so its handler starts two words in, after kind and
  // size. The same reference fills every mouse entry.
  const int32_t fig = p.Rel(p.betaFig) + 2, figG = p.Rel(p.gammaFig) + 2;
  // Alpha and Delta hold the same two mousedown handlers in opposite order. For object 3 both
  // match and the later wins: downAny in Alpha, delta3 in Delta. For object -1 delta3 does not
  // match, so deltaAny stays. Alpha's mouseout names object 7 yet is taken for objects -1, 3 and 5
  // too, and its reference is + 2, so it still includes the object word.
  const Expect cases[] = {
      {"general only", p.Rel(p.alpha), -1, p.Rel(p.alphaDraw) + 2, p.Rel(p.downAny) + 3, -2,
       p.Rel(p.out7) + 2, p.Rel(p.scroll) + 3, false, true, -2},
      {"object 3, the general one is later", p.Rel(p.alpha), 3, p.Rel(p.alphaDraw) + 2, p.Rel(p.downAny) + 3,
       -2, p.Rel(p.out7) + 2, p.Rel(p.scroll) + 3, false, true, -2},
      {"object 5 has its mouseover", p.Rel(p.alpha), 5, p.Rel(p.alphaDraw) + 2, p.Rel(p.downAny) + 3,
       p.Rel(p.over5) + 3, p.Rel(p.out7) + 2, p.Rel(p.scroll) + 3, true, true, -2},
      {"object 3, its own handler is later", p.Rel(p.delta), 3, -2, p.Rel(p.delta3) + 3,
       p.Rel(p.deltaOver) + 3, -2, -2, false, true, -2},
      {"general only, the later one names an object", p.Rel(p.delta), -1, -2, p.Rel(p.deltaAny) + 3,
       p.Rel(p.deltaOver) + 3, -2, -2, false, true, -2},
      {"a fighandler, then draw takes its own back", p.Rel(p.beta), 9, p.Rel(p.betaDraw) + 2, fig, fig, fig, fig,
       false, true, fig},
      {"a fighandler without outputs", p.Rel(p.gamma), 9, figG, figG, figG, figG, figG, false, false, figG},
      {"no plot", -3, 3, -2, -2, -2, -2, -2, false, true, -2},
      {"a handler's position is no plot", p.Rel(p.alphaDraw), -1, -2, -2, -2, -2, -2, false, true, -2},
      {"a word inside a record is no plot", p.Rel(p.alpha) + 1, -1, -2, -2, -2, -2, -2, false, true, -2},
      {"far beyond the records", 1 << 30, -1, -2, -2, -2, -2, -2, false, true, -2},
  };
  for (const Expect& e : cases) {
    PlotHandlers h;
    ASSERT_EQ(GetPlotHandlers(p.ctx(), p.id, e.plot, e.object, &h), 0) << e.name;
    EXPECT_EQ(h.draw, e.draw) << e.name;
    EXPECT_EQ(h.mouse[kDown], e.down) << e.name;
    EXPECT_EQ(h.mouse[kOver], e.over) << e.name;
    EXPECT_EQ(h.mouse[kOut], e.out) << e.name;
    EXPECT_EQ(h.mouse[kScroll], e.scroll) << e.name;
    EXPECT_EQ(h.mouseOver, e.mouseOver) << e.name;
    EXPECT_EQ(h.figHandler, e.figHandler) << e.name;
    // These are the mouse entries without a column of their own in the table. The message adds 31
    // to the index to report the record kind.
    for (int k : {1, 2, 3, 4, 8, 9}) EXPECT_EQ(h.mouse[k], e.others) << e.name << " kind " << 31 + k;
  }
  // Without a header there is nothing to walk.
  const int32_t bare = p.app.AddInstance();
  PlotHandlers h;
  EXPECT_EQ(GetPlotHandlers(p.ctx(), bare, p.Rel(p.alpha), -1, &h), kNonexistentInstance);
  // A reference of -3 means no plot and needs no walk, so the call succeeds even for an instance
  // without records.
  EXPECT_EQ(GetPlotHandlers(p.ctx(), bare, -3, -1, &h), 0);
}

TEST(PlotHandlers, MouseHandlersAndThePlotMenu) {
  PlotApp p;
  EXPECT_TRUE(PlotHasMouseHandlers(p.ctx(), p.id, p.Rel(p.alpha)));
  EXPECT_TRUE(PlotHasMouseHandlers(p.ctx(), p.id, p.Rel(p.delta)));
  // Beta's mouse references are filled by its fighandler, but that does not count as having mouse
  // handlers. Only mouse records of the plot's own do, as in Alpha and Delta.
  EXPECT_FALSE(PlotHasMouseHandlers(p.ctx(), p.id, p.Rel(p.beta)));
  EXPECT_FALSE(PlotHasMouseHandlers(p.ctx(), p.id, p.Rel(p.gamma)));
  EXPECT_FALSE(PlotHasMouseHandlers(p.ctx(), p.id, p.Rel(p.down3)));
  EXPECT_TRUE(HasPlotMenu(p.ctx(), p.id));
  // Bit 0x02 alone takes the plot menu away. The value 0x05 sets the bits on either side of it and
  // leaves the menu in place.
  p.record()->userInterfaceOptions = 0x02;
  EXPECT_FALSE(HasPlotMenu(p.ctx(), p.id));
  p.record()->userInterfaceOptions = 0x05;
  EXPECT_TRUE(HasPlotMenu(p.ctx(), p.id));
  EXPECT_FALSE(HasPlotMenu(p.ctx(), p.app.AddInstance()));
  EXPECT_FALSE(HasPlotMenu(p.ctx(), 999));
}

TEST(AssignPlot, OneSubplotGetsPlotHandlersAndTitle) {
  struct Case {
    const char* name;
    int32_t plot;  // -100: the position of a handler record
    int32_t stored;
    const char* title;
  };
  // Every PlotApp builds the same records, so references taken from this one are valid in the
  // fresh fixture each case makes for itself.
  PlotApp probe;
  const Case cases[] = {
      {"a plot", probe.Rel(probe.alpha), probe.Rel(probe.alpha), "Alpha"},
      {"a fighandler stands for draw", probe.Rel(probe.gamma), probe.Rel(probe.gamma), "Gamma"},
      {"none", -3, -3, ""},
      {"unknown", -2, -2, "???"},
      {"another negative number", -17, -2, "???"},
      {"no figure record there", probe.Rel(probe.down3), -2, "???"},
  };
  for (const Case& c : cases) {
    PlotApp p;
    // A synchronisation is set up beforehand so that the forced assignment has something to reset.
    p.sub(0).syncMode = kSyncX;
    p.sub(0).syncGroup = 4;
    ASSERT_EQ(AssignPlot(p.ctx(), p.id, -1, -1, c.plot, true), 0) << c.name;
    const SubplotRecord& s = p.sub(0);
    EXPECT_EQ(s.plot, c.stored) << c.name;
    EXPECT_EQ(std::string(s.title), c.title) << c.name;
    // One number checks both fields: mode 1, which is kSyncNone, times 100 plus group 0 gives 100.
    // Had the old group survived, the result would be 104.
    EXPECT_EQ(s.syncMode * 100 + s.syncGroup, 100) << c.name;
  }
  // Gamma's fighandler is its draw handler, so it has a name.
  PlotApp p;
  ASSERT_EQ(AssignPlot(p.ctx(), p.id, -1, -1, p.Rel(p.alpha), false), 0);
  EXPECT_EQ(p.sub(0).drawHandler, p.Rel(p.alphaDraw) + 2);
  EXPECT_EQ(p.sub(0).mouseHandlers[kDown], p.Rel(p.downAny) + 3);
}

TEST(AssignPlot, WithoutForceTheSamePlotKeepsItsScale) {
  PlotApp p;
  ASSERT_EQ(AssignPlot(p.ctx(), p.id, -1, -1, p.Rel(p.alpha), false), 0);
  // The upper x limit, 2, is the marker. It survives a second assignment of the same plot without
  // force and reads 0 after the forced one, which also drops the synchronisation.
  SetAxisLimits(&p.sub(0), 1, 2, 3, 4);
  p.sub(0).syncMode = kSyncY;
  ASSERT_EQ(AssignPlot(p.ctx(), p.id, -1, -1, p.Rel(p.alpha), false), 0);
  double lim[4] = {};
  GetFixedLimits(&p.sub(0), &lim[0], &lim[1], &lim[2], &lim[3]);
  EXPECT_EQ(lim[1], 2);
  EXPECT_EQ(p.sub(0).syncMode, kSyncY);
  ASSERT_EQ(AssignPlot(p.ctx(), p.id, -1, -1, p.Rel(p.alpha), true), 0);
  GetFixedLimits(&p.sub(0), &lim[0], &lim[1], &lim[2], &lim[3]);
  EXPECT_EQ(lim[1], 0);
  EXPECT_EQ(p.sub(0).syncMode, kSyncNone);
}

TEST(AssignPlot, TargetsTheSubplotOrTheSelection) {
  PlotApp p;
  SetSubplotGrid(p.ctx(), p.id, 2, 2);
  // Bit k of the selection stands for subplot k, so 0b0110 selects subplots 1 and 2. Row and
  // column -1 then address the selection instead of a single position.
  p.record()->selection = 0b0110;
  ASSERT_EQ(AssignPlot(p.ctx(), p.id, -1, -1, p.Rel(p.beta), false), 0);
  EXPECT_EQ(p.sub(0).plot, -3);
  EXPECT_EQ(p.sub(1).plot, p.Rel(p.beta));
  EXPECT_EQ(p.sub(2).plot, p.Rel(p.beta));
  EXPECT_EQ(p.sub(3).plot, -3);
  // Several selected: no single subplot names the title.
  EXPECT_EQ(std::string(p.sub(1).title), "");
  // Positions are row then column, stored row by row: row 1, column 1 of a grid two columns wide
  // is subplot 1 * 2 + 1 = 3. The selection plays no part when a position is given.
  ASSERT_EQ(AssignPlot(p.ctx(), p.id, 1, 1, p.Rel(p.alpha), false), 0);
  EXPECT_EQ(p.sub(3).plot, p.Rel(p.alpha));
  EXPECT_EQ(std::string(p.sub(3).title), "Alpha");
  // Outside the grid nothing is assigned.
  ASSERT_EQ(AssignPlot(p.ctx(), p.id, 2, 0, p.Rel(p.alpha), false), 0);
  EXPECT_EQ(p.sub(0).plot, -3);
}

// The parameter 7 outlives an assignment made before the instance is started. Once started is set,
// assigning another plot empties it, and it reads back as [].
TEST(AssignPlot, AStartedInstanceForgetsTheParameter) {
  PlotApp p;
  ASSERT_EQ(p.app.Push(test::Scalar(7)), 0);
  ASSERT_EQ(p.app.Do([&](FrameworkContext* c) { return SetSubplotParameter(c, p.id, 0); }), 0);
  ASSERT_EQ(AssignPlot(p.ctx(), p.id, -1, -1, p.Rel(p.alpha), false), 0);
  ASSERT_EQ(p.app.Do([&](FrameworkContext* c) { return GetSubplotParameter(c, p.id, 0, false); }), 0);
  EXPECT_EQ(p.app.Pop(), "7");
  p.record()->started = 1;
  ASSERT_EQ(p.app.Do([&](FrameworkContext* c) { return AssignPlot(c, p.id, -1, -1, p.Rel(p.beta), false); }), 0);
  ASSERT_EQ(p.app.Do([&](FrameworkContext* c) { return GetSubplotParameter(c, p.id, 0, false); }), 0);
  EXPECT_EQ(p.app.Pop(), "[]");
}

TEST(AssignPlot, AFailureLeavesTheTargetsAsTheyWere) {
  AppFramework app;
  const int32_t id = app.AddInstance();  // no records: no plot can be found
  SetSubplotGrid(app.ctx(), id, 1, 3);
  InstanceRecord* r = app.Record(id);
  // Subplots 0 and 2 are the targets. Both are checked after the failure, so an assignment that
  // stopped halfway through the selection would show up.
  r->selection = 0b101;
  r->subplots[0].plot = -2;
  r->subplots[2].plot = -2;
  EXPECT_EQ(AssignPlot(app.ctx(), id, -1, -1, 12, false), kNonexistentInstance);
  EXPECT_EQ(r->subplots[0].plot, -2);
  EXPECT_EQ(r->subplots[2].plot, -2);
  // No plot needs no records.
  EXPECT_EQ(AssignPlot(app.ctx(), id, -1, -1, -3, false), 0);
  EXPECT_EQ(r->subplots[2].plot, -3);
}

// The records' handlers hold no code to run: the redraw that plot choice
// ends with is held off as it is while an instance loads.
void HoldRedraw(PlotApp& p) { p.record()->changeFlags = kChangeLoading; }

TEST(ChoosePlot, InAGridTheSelectionShowsThePlot) {
  PlotApp p;
  SetSubplotGrid(p.ctx(), p.id, 1, 2);
  p.record()->selection = 0b10;
  HoldRedraw(p);
  ASSERT_EQ(ChoosePlot(p.app.fw().holder(), p.id, p.Rel(p.alpha)), 0);
  EXPECT_EQ(p.sub(1).plot, p.Rel(p.alpha));
  EXPECT_EQ(std::string(p.sub(1).title), "Alpha");
  EXPECT_EQ(p.sub(0).plot, -3);
  // The exact comparison matters: the variables are marked as changed and the loading bit is still
  // there, but no redraw bit has been added.
  EXPECT_EQ(p.record()->changeFlags, kChangeLoading | kChangeVariables);
  EXPECT_EQ(GetSnapshotAction(FrameworkVariableStore(p.ctx()), p.id), 1);
  EXPECT_EQ(ChoosePlot(p.app.fw().holder(), 999, 0), kNonexistentInstance);
}

TEST(ChoosePlot, OneSubplotWithoutANameIsNotDrawn) {
  PlotApp p;
  HoldRedraw(p);
  // -3 gives no name: nothing to draw, the old objects go at once.
  ASSERT_EQ(ChoosePlot(p.app.fw().holder(), p.id, -3), 0);
  EXPECT_EQ(p.record()->changeFlags, kChangeLoading | kChangeVariables);
  ASSERT_EQ(ChoosePlot(p.app.fw().holder(), p.id, p.Rel(p.gamma)), 0);
  EXPECT_EQ(p.record()->changeFlags, kChangeLoading | kChangeVariables);
}

// A free layout of `count` subplots marked 100, 101, ... on rectangles
// 100 apart, with the springs given per subplot.
void MakeFreeLayout(PlotApp& p, int count, const std::vector<std::array<double, 6>>& springs) {
  // A free layout keeps its subplots as rows of a single column, so rows is their number. The grid
  // is made first to get that many, and rectangles and springs are written after the switch so
  // that the tests start from exactly these values.
  SetSubplotGrid(p.ctx(), p.id, count, 1);
  SetFreeLayout(p.ctx(), p.id, false);
  InstanceRecord* r = p.record();
  for (int k = 0; k < count; ++k) {
    r->subplots[k].plot = 100 + k;
    const double rect[4] = {10.0 + 100 * k, 90.0 + 100 * k, 20, 80};
    std::copy(rect, rect + 4, r->subplots[k].subplotRect);
    // The caller must supply at least one set of six springs per subplot, since the list is
    // indexed without a check.
    std::copy(springs[size_t(k)].begin(), springs[size_t(k)].end(), r->layoutSprings[k]);
  }
}

TEST(ChoosePlot, InFreeLayoutWithoutSelectionASubplotIsAdded) {
  // The first three springs belong to x and the last three to y. Halves make an axis proportional,
  // while 1, 1, 0 anchors it.
  constexpr std::array<double, 6> P = {0.5, 0.5, 0.5, 0.5, 0.5, 0.5}, A = {1, 1, 0, 1, 1, 0},
                                   Mixed = {0.5, 0.5, 0.5, 1, 1, 0};
  struct Case {
    const char* name;
    std::vector<std::array<double, 6>> springs;
    std::array<double, 6> expected;
  };
  // The new subplot's springs are decided for each axis separately: it is proportional only if
  // every existing subplot is proportional along that axis. With P and Mixed, x stays at halves
  // and y becomes 1, 1, 0.
  const Case cases[] = {
      {"all proportional", {P, P}, P},
      {"one anchored", {P, A}, A},
      {"x proportional everywhere, y anchored once", {P, Mixed}, Mixed},
  };
  for (const Case& c : cases) {
    PlotApp p;
    MakeFreeLayout(p, 2, c.springs);
    HoldRedraw(p);
    ASSERT_EQ(ChoosePlot(p.app.fw().holder(), p.id, p.Rel(p.beta)), 0) << c.name;
    const InstanceRecord* r = p.record();
    EXPECT_EQ(r->rows, 3) << c.name;
    // The added subplot, at index 2, becomes the whole selection.
    EXPECT_EQ(r->selection, 0b100) << c.name;
    EXPECT_EQ(r->subplots[2].plot, p.Rel(p.beta)) << c.name;
    EXPECT_EQ(std::string(r->subplots[2].title), "Beta") << c.name;
    // One layout unit (8 without a device) right of and below subplot 0.
    const double* q = r->subplots[2].subplotRect;
    EXPECT_EQ((std::array<double, 4>{q[0], q[1], q[2], q[3]}), (std::array<double, 4>{18, 98, 28, 88})) << c.name;
    std::array<double, 6> springs;
    std::copy(r->layoutSprings[2], r->layoutSprings[2] + 6, springs.begin());
    EXPECT_EQ(springs, c.expected) << c.name;
    // Both old marks are checked in one number, 100 * 1000 + 101, which also shows that the two
    // subplots kept their order.
    EXPECT_EQ(r->subplots[0].plot * 1000 + r->subplots[1].plot, 100101) << c.name;
  }
}

// The survivors close up in their old order: with bits 0 and 2 selected out of three, only mark
// 101 is left. Removing every subplot still leaves one, holding -3, so the layout never becomes
// empty. With nothing selected nothing is removed, and no subplot is added either.
TEST(ChoosePlot, ANegativePlotInFreeLayoutRemovesTheSelection) {
  const std::array<double, 6> P = {0.5, 0.5, 0.5, 0.5, 0.5, 0.5};
  struct Case {
    const char* name;
    int32_t selection;
    std::vector<int32_t> kept;
  };
  const Case cases[] = {
      {"the first and last", 0b101, {101}},
      {"the middle one", 0b010, {100, 102}},
      {"all of them: one empty subplot stays", 0b111, {-3}},
      {"none", 0, {100, 101, 102}},
  };
  for (const Case& c : cases) {
    PlotApp p;
    MakeFreeLayout(p, 3, {P, P, P});
    p.record()->selection = c.selection;
    HoldRedraw(p);
    ASSERT_EQ(ChoosePlot(p.app.fw().holder(), p.id, -3), 0) << c.name;
    const InstanceRecord* r = p.record();
    std::vector<int32_t> plots;
    for (int k = 0; k < r->rows; ++k) plots.push_back(r->subplots[k].plot);
    EXPECT_EQ(plots, c.kept) << c.name;
    EXPECT_EQ(r->columns, 1) << c.name;
    EXPECT_EQ(r->selection, 0) << c.name;
    EXPECT_EQ(r->freeLayout, 1) << c.name;
    // The mask leaves out the loading bit that HoldRedraw set; of the other two, only the
    // variables bit may be present.
    EXPECT_EQ(r->changeFlags & (kChangeRedraw | kChangeVariables), kChangeVariables) << c.name;
    EXPECT_EQ(GetSnapshotAction(FrameworkVariableStore(p.ctx()), p.id), 1) << c.name;
  }
}

// Unselected subplots move to the front and selected ones to the back, each group keeping its own
// order. The selection bits move with their subplots.
TEST(FreeLayoutOrder, TheSelectionIsDrawnLast) {
  const std::array<double, 6> P = {0.5, 0.5, 0.5, 0.5, 0.5, 0.5};
  struct Case {
    int32_t selection;
    std::vector<int32_t> order;
    int32_t resultSelection;
    int32_t tracked, trackedAfter;
  };
  // In the first row subplots 0 and 2 are selected, so 101 and 103 come first, then 100 and 102,
  // and the selection becomes bits 2 and 3. The tracked index follows its subplot: mark 100 goes
  // from 0 to 2, and in the second row mark 101 goes from 1 to 0.
  const Case cases[] = {
      {0b0101, {101, 103, 100, 102}, 0b1100, 0, 2},
      {0b0101, {101, 103, 100, 102}, 0b1100, 1, 0},
      {0b0011, {102, 103, 100, 101}, 0b1100, 3, 1},
      {0b1000, {100, 101, 102, 103}, 0b1000, 3, 3},
      {0, {100, 101, 102, 103}, 0, 1, 1},
  };
  for (const Case& c : cases) {
    PlotApp p;
    MakeFreeLayout(p, 4, {P, P, P, P});
    p.record()->selection = c.selection;
    int32_t tracked = c.tracked;
    BringSelectionToFront(p.ctx(), p.id, &tracked);
    std::vector<int32_t> order;
    for (int k = 0; k < 4; ++k) order.push_back(p.sub(k).plot);
    EXPECT_EQ(order, c.order) << c.selection;
    EXPECT_EQ(p.record()->selection, c.resultSelection) << c.selection;
    EXPECT_EQ(tracked, c.trackedAfter) << c.selection;
  }
  // In a grid the order stays.
  PlotApp p;
  SetSubplotGrid(p.ctx(), p.id, 1, 2);
  p.sub(0).plot = 5;
  p.record()->selection = 1;
  // The tracked index is optional, so a null pointer is accepted here.
  BringSelectionToFront(p.ctx(), p.id, nullptr);
  EXPECT_EQ(p.sub(0).plot, 5);
}

TEST(SubplotPlots, QueriesByPositionAndSelection) {
  PlotApp p;
  SetSubplotGrid(p.ctx(), p.id, 2, 2);
  ASSERT_EQ(AssignPlot(p.ctx(), p.id, 1, 0, p.Rel(p.alpha), false), 0);
  ASSERT_EQ(AssignPlot(p.ctx(), p.id, 1, 1, p.Rel(p.alpha), false), 0);
  ASSERT_EQ(AssignPlot(p.ctx(), p.id, 0, 1, p.Rel(p.beta), false), 0);
  EXPECT_EQ(GetSubplotPlot(p.ctx(), p.id, 1, 0), p.Rel(p.alpha));
  // The column is checked on its own. Row 0, column 2 would otherwise compute to index 2, where
  // Alpha is, instead of giving -1.
  EXPECT_EQ(GetSubplotPlot(p.ctx(), p.id, 0, 2), -1);
  EXPECT_EQ(GetSubplotPlot(p.ctx(), p.id, 2, 0), -1);
  EXPECT_EQ(GetSubplotPlot(p.ctx(), p.id, -1, 0), -1);
  // A missing instance answers -2, which differs from the -1 for a position outside the grid or a
  // selection that is not a single subplot.
  EXPECT_EQ(GetSubplotPlot(p.ctx(), 999, 0, 0), -2);
  p.record()->selection = 0b0010;
  EXPECT_EQ(GetSubplotPlot(p.ctx(), p.id, -1, -1), p.Rel(p.beta));
  EXPECT_STREQ(GetSubplotPlotName(p.ctx(), p.id, -1, -1), "Beta");
  p.record()->selection = 0b0011;
  // With two subplots selected there is no single answer, even though the query would work for
  // either of them alone.
  EXPECT_EQ(GetSubplotPlot(p.ctx(), p.id, -1, -1), -1);
  EXPECT_EQ(GetSubplotPlotName(p.ctx(), p.id, -1, -1), nullptr);
  EXPECT_STREQ(GetSubplotPlotName(p.ctx(), p.id, 1, 1), "Alpha");
  EXPECT_EQ(GetSubplotPlotName(p.ctx(), p.id, 0, 0), nullptr);
  // Without a draw handler there is no name to show.
  p.sub(3).drawHandler = -2;
  EXPECT_EQ(GetSubplotPlotName(p.ctx(), p.id, 1, 1), nullptr);
  // A reference written from outside is never followed.
  p.sub(2).plot = p.Rel(p.down3);
  EXPECT_EQ(GetSubplotPlotName(p.ctx(), p.id, 1, 0), nullptr);
  SubplotRecord* found = nullptr;
  // Subplot 2 had Alpha too until its reference was overwritten above, so the search now arrives
  // at 3. It matches by plot reference alone: subplot 3 is found although its draw handler was
  // cleared.
  EXPECT_EQ(FindSubplotOfPlot(p.ctx(), p.id, p.Rel(p.alpha), &found), 3);
  EXPECT_EQ(found, &p.sub(3));
  EXPECT_EQ(FindSubplotOfPlot(p.ctx(), p.id, p.Rel(p.gamma), &found), -1);
}

TEST(ScaleSync, GroupsAndModes) {
  PlotApp p;
  SetSubplotGrid(p.ctx(), p.id, 1, 3);
  EXPECT_EQ(NewSyncGroupId(p.ctx(), p.id), 1);
  SetSubplotSync(p.ctx(), p.id, 1, 4, kSyncX);
  // A new group id is one above the highest in use, so after group 4 it is 5, not the lowest free
  // number.
  EXPECT_EQ(NewSyncGroupId(p.ctx(), p.id), 5);
  // Mode 0 takes group 0 and leaves the count of groups.
  SetSubplotSync(p.ctx(), p.id, 2, 9, 0);
  EXPECT_EQ(p.sub(2).syncGroup, 0);
  EXPECT_EQ(NewSyncGroupId(p.ctx(), p.id), 5);
  // Outside the grid nothing changes.
  SetSubplotSync(p.ctx(), p.id, 3, 20, kSyncXY);
  // Record 3 can be read although the grid has only three subplots, which lets the test see that
  // it was not written to.
  EXPECT_EQ(p.sub(3).syncGroup, 0);
  EXPECT_EQ(NewSyncGroupId(p.ctx(), p.id), 5);
  SetSubplotSync(p.ctx(), p.id, 0, 0, 0);
  SetSubplotSync(p.ctx(), p.id, 1, 0, 0);
  // Subplot 2 is already at mode 0, so now all three are, and the answer is 0 rather than the 1 of
  // a fresh layout.
  EXPECT_EQ(NewSyncGroupId(p.ctx(), p.id), 0);
}

TEST(ScaleSync, CopyingTakesTheAxesTheModeNames) {
  struct Case {
    int32_t mode;
    bool x, y;
  };
  // Modes combine as bits: 2 copies x and 4 copies y, so 6 copies both, as 8 does. Mode 1 copies
  // nothing.
  const Case cases[] = {{1, false, false}, {2, true, false}, {4, false, true}, {8, true, true}, {6, true, true}};
  for (const Case& c : cases) {
    PlotApp p;
    ResizeInstanceView(p.app.fw().holder(), p.id, 0, 600, 0, 300);
    SetSubplotGrid(p.ctx(), p.id, 1, 2);
    SetAxisLimits(&p.sub(0), 0, 10, 0, 20);
    // The two subplots have no limit in common, so a copied value cannot be mistaken for one that
    // was kept.
    SetAxisLimits(&p.sub(1), 100, 200, 300, 400);
    double src[4], before[4], after[4];
    GetFixedLimits(&p.sub(0), &src[0], &src[1], &src[2], &src[3]);
    GetFixedLimits(&p.sub(1), &before[0], &before[1], &before[2], &before[3]);
    // Flags left by the setup are cleared so that the final check sees only what the copy sets: a
    // redraw if an axis was copied, nothing for mode 1.
    p.record()->changeFlags = 0;
    CopySubplotScale(p.ctx(), p.id, 0, 1, c.mode);
    GetFixedLimits(&p.sub(1), &after[0], &after[1], &after[2], &after[3]);
    for (int k = 0; k < 4; ++k) {
      // Limits 0 and 1 are the x range, 2 and 3 the y range.
      const bool copied = k < 2 ? c.x : c.y;
      EXPECT_NEAR(after[k], copied ? src[k] : before[k], 1e-9) << c.mode << " #" << k;
    }
    EXPECT_EQ(p.record()->changeFlags, c.mode == 1 ? 0 : kChangeRedraw) << c.mode;
  }
}

}  // namespace
}  // namespace oxe
