// Instance records: creation with the next ID, removal that keeps the
// storage order and gives the room back to plot memory, the change-flag
// queries of the host, lookups by name, and the instance's texts.
#include <cstring>
#include <string>
#include <vector>

#include "figures/display_list.h"
#include "figures/plot_memory.h"
#include "framework/host_interface.h"
#include "framework/instances/instance_records.h"
#include "framework/instances/instance_texts.h"
#include "framework/status.h"
#include "tests/framework/app_fixture.h"

namespace oxe {
namespace {

using test::AppFramework;
using test::RecordStream;

// The ID starts at -1, so a failed creation cannot pass for instance 0, the first ID handed out.
int32_t Create(AppFramework& app) {
  int32_t id = -1;
  EXPECT_EQ(app.Do([&](FrameworkContext* c) { return CreateInstanceRecord(c, &id); }), 0);
  return id;
}

// The vector is sized by the instance count and then cut to the number of IDs the listing reports,
// so a disagreement between the two shows up as a wrong list or as trailing zeros.
std::vector<int32_t> ListedIds(FrameworkContext* ctx) {
  std::vector<int32_t> ids(GetInstanceCount(ctx));
  ids.resize(ListInstanceIds(ctx, ids.data()));
  return ids;
}

int32_t PlotSlots(FrameworkContext* ctx) { return PlotHeader(FrameworkPlotMemory(ctx))->count; }

TEST(InstanceRecords, IdsAreNeverReused) {
  AppFramework app;
  EXPECT_EQ(Create(app), 0);
  EXPECT_EQ(Create(app), 1);
  DeleteInstanceRecord(app.ctx(), 0);
  // ID 0 is free again at this point, but the new record gets 2: IDs go on from the highest one
  // given. A host that still holds 0 therefore finds no record instead of a different instance.
  EXPECT_EQ(Create(app), 2);
  EXPECT_EQ(ListedIds(app.ctx()), (std::vector<int32_t>{1, 2}));
  EXPECT_EQ(FindInstanceRecord(app.ctx(), 0), nullptr);
}

TEST(InstanceRecords, DeletingTheMiddleKeepsTheOrderAndFreesARecordOfPlotMemory) {
  AppFramework app;
  for (int k = 0; k < 3; ++k) Create(app);
  // The records on both sides of the one to be deleted get distinct marks. If closing the gap
  // moved or overwrote the wrong record, 20 or 22 would no longer be found under its ID.
  app.Record(2)->selection = 22;
  app.Record(0)->selection = 20;
  const int32_t before = PlotSlots(app.ctx());
  DeleteInstanceRecord(app.ctx(), 1);
  // The slot count of plot memory goes up by the room of one record, 3761 slots, when the record
  // is removed. A change in the size of the instance record changes this number.
  EXPECT_EQ(PlotSlots(app.ctx()) - before, 3761);
  EXPECT_EQ(ListedIds(app.ctx()), (std::vector<int32_t>{0, 2}));
  EXPECT_EQ(app.Record(0)->selection, 20);
  EXPECT_EQ(app.Record(2)->selection, 22);
  // Deletion also removes the variables of instance 1 from the variable store, and those of its
  // neighbour 2 must stay.
  EXPECT_FALSE(StoreHasVariable(FrameworkVariableStore(app.ctx()), 1, kTitleVariable));
  EXPECT_TRUE(StoreHasVariable(FrameworkVariableStore(app.ctx()), 2, kTitleVariable));
  EXPECT_TRUE(ValidatePlotMemory(FrameworkPlotMemory(app.ctx()), PlotMemorySlots(app.ctx()), 64));
}

TEST(InstanceRecords, ANewRecordHoldsTheStartingValues) {
  AppFramework app;
  // Both values differ from what a fresh context would be expected to hold: the sandbox setting
  // has to be copied into the record as 1, and the command subplot has to go from 7 back to 0.
  app.ctx()->defaultSandbox = 1;
  app.ctx()->commandSubplot = 7;
  const int32_t id = Create(app);
  const InstanceRecord* r = app.Record(id);
  ASSERT_NE(r, nullptr);
  EXPECT_EQ(r->changeFlags, kChangeVariables);
  EXPECT_EQ(r->sandbox, 1);
  EXPECT_EQ(r->idleEnabled, 1);
  EXPECT_EQ(r->idleState, 0);
  EXPECT_EQ(r->previousIdleTime, -1.0);
  EXPECT_EQ(r->maximumSubplots, 25);
  // One check for two fields: one row and one column give 1 * 10 + 1 = 11.
  EXPECT_EQ(r->rows * 10 + r->columns, 11);
  EXPECT_EQ(std::vector<double>(r->figureExtents, r->figureExtents + 4), (std::vector<double>{0, 1, 0, 1}));
  EXPECT_EQ(r->hoverSubplot, -1);
  EXPECT_EQ(r->focusSubplot, -1);
  EXPECT_EQ(r->currentLanguage, -2);
  EXPECT_EQ(r->subplots[0].plot, -3);
  EXPECT_EQ(r->subplots[0].drawHandler, -2);
  for (int32_t handler : r->subplots[0].mouseHandlers) EXPECT_EQ(handler, -2);
  EXPECT_EQ(r->subplots[0].syncMode, 1);
  EXPECT_EQ(app.ctx()->commandSubplot, 0);
  // The style is compared byte by byte, so the record must hold an exact copy of the context's
  // default.
  EXPECT_EQ(std::memcmp(&r->figureStyle, &app.ctx()->defaultFigureStyle, sizeof r->figureStyle), 0);
  // The standard variables every instance keeps, in declaration order.
  const uint8_t* store = FrameworkVariableStore(app.ctx());
  std::vector<int32_t> declared;
  // The index k runs until the store reports a status other than 0, which is how the end of the
  // declarations is found. The IDs are gathered in the order of declaration, not sorted.
  for (int32_t k = 0, v = 0; GetStoreVariableId(store, id, k, false, &v) == 0; ++k) declared.push_back(v);
  // 102 stands before 101 and 38 comes last, so an index into the store cannot be computed from a
  // variable's ID. Code that relies on these positions breaks if a declaration is moved or
  // inserted.
  EXPECT_EQ(declared, (std::vector<int32_t>{100, 102, 101, 103, 104, 105, 106, 107, 108, 38}));
}

TEST(InstanceRecords, LayoutKeepsTheExtentsUnlessAskedToReset) {
  AppFramework app;
  const int32_t id = Create(app);
  InstanceRecord* r = app.Record(id);
  r->rows = 2;
  r->freeLayout = 1;
  r->figureExtents[1] = 5;
  // Without the reset, rows goes from 2 back to 1 and the free layout is switched off, but the
  // changed extent 5 stays. The second call, with the reset, brings that extent back to 1.
  InitInstanceLayout(app.ctx(), id, false);
  // The record is looked up again after the call, so the checks do not depend on a pointer taken
  // before it.
  r = app.Record(id);
  EXPECT_EQ(r->rows, 1);
  EXPECT_EQ(r->freeLayout, 0);
  EXPECT_EQ(r->figureExtents[1], 5);
  InitInstanceLayout(app.ctx(), id, true);
  EXPECT_EQ(app.Record(id)->figureExtents[1], 1);
}

TEST(InstanceRecords, ChangeFlagQueries) {
  AppFramework app;
  for (int k = 0; k < 3; ++k) Create(app);
  // A new record starts with kChangeVariables set, so the flags have to be cleared before the
  // queries can be checked against known values.
  ClearAllChangeFlags(app.ctx());
  EXPECT_EQ(CombinedChangeFlags(app.ctx()), 0);
  *GetInstanceFlags(app.ctx(), 0) = kChangeRepaint;
  *GetInstanceFlags(app.ctx(), 2) = kChangeRepaint | kChangeRedraw | kChangeLoading | kChangeMenus;
  EXPECT_EQ(GetInstanceFlags(app.ctx(), 9), nullptr);
  // The combined flags are the OR over the instances. Instance 1 adds nothing, and the repaint
  // flag that 0 and 2 share counts once.
  EXPECT_EQ(CombinedChangeFlags(app.ctx()), 0x63);

  // The search begins after the given ID, and -1 begins at the first instance. Instance 0 is found
  // although it carries only kChangeRepaint. From 0 the search passes over instance 1, which has
  // no flags, and gives 2; after 2 there is nothing left, so -1.
  EXPECT_EQ(NextInstanceNeedingRedraw(app.ctx(), -1), 0);
  EXPECT_EQ(NextInstanceNeedingRedraw(app.ctx(), 0), 2);
  EXPECT_EQ(NextInstanceNeedingRedraw(app.ctx(), 1), 2);
  EXPECT_EQ(NextInstanceNeedingRedraw(app.ctx(), 2), -1);
  EXPECT_EQ(NextInstanceNeedingRedraw(app.ctx(), 7), -1);  // not stored

  EXPECT_TRUE(NeedsRepaint(app.ctx(), 0));
  EXPECT_FALSE(NeedsRepaint(app.ctx(), 1));
  EXPECT_FALSE(NeedsRepaint(app.ctx(), 7));
  // The request goes by kChangeLoading, not by kChangeRepaint: instance 0 has only the latter and
  // gives false. Taking the request of instance 2 clears the loading flag and leaves the other
  // three, so a second take would give false.
  EXPECT_FALSE(TakeRepaintRequest(app.ctx(), 0));
  EXPECT_TRUE(TakeRepaintRequest(app.ctx(), 2));
  EXPECT_EQ(*GetInstanceFlags(app.ctx(), 2), kChangeRepaint | kChangeRedraw | kChangeMenus);
  EXPECT_TRUE(IsMenuChanged(app.ctx(), 2));
  ClearMenuChanged(app.ctx(), 2);
  EXPECT_FALSE(IsMenuChanged(app.ctx(), 2));
  EXPECT_EQ(SetInstanceResizeLock(app.ctx(), 2, true), 0);
  EXPECT_EQ(app.Record(2)->resizeLock, 1);
  EXPECT_EQ(SetInstanceResizeLock(app.ctx(), 5, true), kNonexistentInstance);
}

TEST(InstanceRecords, LookupsByHeader) {
  AppFramework app;
  const int32_t plain = Create(app);
  // Elements of a braced list are evaluated from left to right, so the IDs rise in the order in
  // which the headers are written below.
  const int32_t ids[] = {Create(app), Create(app), Create(app)};
  RecordStream s;
  s.Header(ids[0], "plotter");
  s.Header(ids[1], "plot.sub");
  s.Header(ids[2], "plot");
  app.Place(s);
  // The instance created first has no header record and is passed over, so the first application
  // is ids[0] although a lower ID exists.
  EXPECT_EQ(FindFirstAppInstance(app.ctx()), ids[0]);
  // A name matches a header that equals it or that continues it after a dot. "plot" therefore
  // gives "plot.sub", which is stored before the exact "plot", but not "plotter", which is stored
  // earlier still. A shorter piece such as "plo" and the empty name match nothing.
  const struct {
    const char* name;
    int32_t id;
  } cases[] = {{"plot", ids[1]}, {"plot.sub", ids[1]}, {"plotter", ids[0]}, {"plo", -1}, {"", -1}, {"other", -1}};
  for (const auto& c : cases) EXPECT_EQ(FindInstanceByName(app.ctx(), c.name), c.id) << c.name;
  EXPECT_EQ(plain, 0);
}

TEST(InstanceRecords, ADisplayListWindowSurvivesCreationAndDeletion) {
  AppFramework app;
  const int32_t drawing = Create(app);
  const int32_t other = Create(app);
  double* pm = FrameworkPlotMemory(app.ctx());
  ASSERT_EQ(SelectDisplayList(pm, &app.ctx()->window, drawing, true), 0);
  SetCurrentSubplot(&app.ctx()->window, 0);
  double* slots = DisplayListWindowSlots(pm, app.ctx()->window);
  // Five recognisable numbers go into the window's slots and fill is set to match, so both the
  // contents and the count can be checked after plot memory has changed.
  for (int k = 0; k < 5; ++k) slots[k] = 10 + k;
  app.ctx()->window.fill = 5;

  // The helper reads the window and its slot address afresh from the context at each step.
  // Creation and deletion change the use of plot memory, so the pointers taken above must not be
  // used for the check.
  const auto expectKept = [&](const char* step) {
    const DisplayListWindow& w = app.ctx()->window;
    EXPECT_EQ(w.owner, drawing) << step;
    EXPECT_EQ(w.fill, 5) << step;
    EXPECT_EQ(w.currentSubplot, 0) << step;
    const double* kept = DisplayListWindowSlots(FrameworkPlotMemory(app.ctx()), w);
    EXPECT_EQ(std::vector<double>(kept, kept + 5), (std::vector<double>{10, 11, 12, 13, 14})) << step;
  };
  Create(app);
  expectKept("create");
  DeleteInstanceRecord(app.ctx(), other);
  expectKept("delete");
  // The window on a deleted instance's list closes with it.
  DeleteInstanceRecord(app.ctx(), drawing);
  EXPECT_EQ(app.ctx()->window.owner, -1);
}

TEST(InstanceTexts, TitleVersionAndHelp) {
  AppFramework app;
  const int32_t id = Create(app);
  const char* text = nullptr;
  int32_t length = 0;
  // Two failures are told apart: an existing instance without a title gives kUndefinedElement, an
  // unknown ID gives kNonexistentInstance.
  EXPECT_EQ(GetInstanceTitle(app.ctx(), id, &text, &length), kUndefinedElement);
  EXPECT_EQ(GetInstanceTitle(app.ctx(), 9, &text, &length), kNonexistentInstance);
  // Starting gives the instance its history, where stored texts live.
  ASSERT_EQ(app.Do([&](FrameworkContext* c) { return ResetHistory(FrameworkVariableStore(c), id); }), 0);
  EXPECT_EQ(GetInstanceTitle(app.ctx(), id, &text, &length), kUndefinedElement);
  ASSERT_EQ(app.Do([&](FrameworkContext* c) { return SetInstanceTitle(c, id, "Orbit", 5); }), 0);
  // A length of -1 takes the text up to its terminating NUL; the title above passes its 5
  // characters explicitly.
  ASSERT_EQ(app.Do([&](FrameworkContext* c) { return SetInstanceHelp(c, id, "Drag the *planet*", -1); }), 0);
  const int32_t depth = app.Depth();
  ASSERT_EQ(GetInstanceTitle(app.ctx(), id, &text, &length), 0);
  EXPECT_EQ(std::string(text, length), "Orbit");
  // The help is wiki markup; 'n' gives it as stored.
  ASSERT_EQ(GetInstanceHelp(app.fw().holder(), id, 'n', 10, &text, &length), 0);
  EXPECT_EQ(std::string(text, length), "Drag the *planet*");
  EXPECT_EQ(GetInstanceVersion(app.fw().holder(), id, 'n', 12, &text, &length), kUndefinedElement);
  // The texts are handed out by pointer and length, and neither the successful reads nor the
  // failed one may leave an entry on the value stack.
  EXPECT_EQ(app.Depth(), depth);
}

TEST(InstanceRecords, TheHostsWindowAndTheSandboxOfAnInstance) {
  AppFramework app;
  const int32_t first = Create(app);
  int32_t window = 0;
  // The window is the host's index; none until the host sets it.
  EXPECT_EQ(GetInstanceWindow(app.ctx(), first, &window), first);
  EXPECT_EQ(window, -1);
  SetInstanceWindow(app.ctx(), first, 7);
  // Setting the window of an unknown instance has no effect: the 8 is not seen in any later
  // answer.
  SetInstanceWindow(app.ctx(), 99, 8);
  // Single-instance mode with one instance: whatever is asked, that one answers.
  window = 0;
  EXPECT_EQ(GetInstanceWindow(app.ctx(), 99, &window), first);
  EXPECT_EQ(window, 7);

  // With a second instance, an unknown ID is no longer answered by the only one there is, and the
  // current instance starts to matter.
  const int32_t second = Create(app);
  SetInstanceWindow(app.ctx(), second, 9);
  // A known ID answers for itself whatever is current, and -1 stands for the current instance.
  // With no current instance, or with the unknown 99, the answer is -1 and the caller's window
  // value is not written; 99 does not fall back on the current instance.
  const struct {
    int32_t asked;
    int32_t current;
    int32_t answer;
    int32_t window;  // 0: left as it was
  } cases[] = {
      {second, -1, second, 9},
      {first, second, first, 7},
      {-1, second, second, 9},
      {-1, -1, -1, 0},
      {99, first, -1, 0},
  };
  for (const auto& c : cases) {
    app.ctx()->currentInstance = c.current;
    window = 0;
    EXPECT_EQ(GetInstanceWindow(app.ctx(), c.asked, &window), c.answer) << c.asked;
    EXPECT_EQ(window, c.window) << c.asked;
  }

  // New instances take the default sandbox; a change asks for the menu states again.
  SetDefaultSandbox(app.ctx(), true);
  const int32_t third = Create(app);
  EXPECT_TRUE(GetInstanceSandbox(app.ctx(), third));
  // The default is read at creation only: the first instance, made before the change, keeps its
  // own setting.
  EXPECT_FALSE(GetInstanceSandbox(app.ctx(), first));
  EXPECT_FALSE(GetInstanceSandbox(app.ctx(), 99));
  *GetInstanceFlags(app.ctx(), first) = 0;
  SetInstanceSandbox(app.ctx(), first, false);
  // Setting the value that is already there raises no flag, so the host is not asked to refresh
  // its menus for nothing. Only the real change from false to true below raises kChangeVariables.
  EXPECT_EQ(*GetInstanceFlags(app.ctx(), first), 0);
  SetInstanceSandbox(app.ctx(), first, true);
  EXPECT_TRUE(GetInstanceSandbox(app.ctx(), first));
  EXPECT_EQ(*GetInstanceFlags(app.ctx(), first), kChangeVariables);
  SetInstanceSandbox(app.ctx(), 99, true);
}

}  // namespace
}  // namespace oxe
