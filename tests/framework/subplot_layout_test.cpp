// The subplot grid and free layout of an instance: cell arithmetic in both
// orientations, clamping to the 25 subplots, keeping or compacting the
// subplot records when the grid changes, springs that carry free-layout
// rectangles through a change of the window's size, and the "resize"
// handlers that a started instance runs afterwards.
#include <array>
#include <string>
#include <vector>

#include "figures/drawing_callbacks.h"
#include "figures/subplot_record.h"
#include "framework/figure/subplot_layout.h"
#include "framework/instances/app_records.h"
#include "framework/instances/instance_records.h"
#include "framework/variables/variable_store.h"
#include "tests/framework/app_fixture.h"

namespace oxe {
namespace {

using test::AppFramework;
using test::Code;
using test::RecordStream;

using Rect = std::array<double, 4>;

// Copies the four numbers out in the order x0, x1, y0, y1. Because the result is a copy, a
// rectangle taken before a layout change can still be compared with the record afterwards.
Rect RectOf(const InstanceRecord* r, int k) {
  const double* q = r->subplots[k].subplotRect;
  return {q[0], q[1], q[2], q[3]};
}

// Marks every subplot by its plot reference, so that moves can be followed.
void MarkSubplots(InstanceRecord* r) {
  // Marks run over all the records, not just the grid in use, so a record wrongly pulled in from
  // beyond the old grid shows up as a mark of its own, such as 102 after a 1 x 2 grid.
  for (int k = 0; k < kInstanceSubplots; ++k) r->subplots[k].plot = 100 + k;
}

std::vector<int32_t> PlotIds(const InstanceRecord* r, int count) {
  std::vector<int32_t> plots;
  for (int k = 0; k < count; ++k) plots.push_back(r->subplots[k].plot);
  return plots;
}

void Resize(AppFramework& app, int32_t id, Rect e) {
  ResizeInstanceView(app.fw().holder(), id, e[0], e[1], e[2], e[3]);
}

// Subplots are numbered along the rows. In a 2 x 3 grid on 600 by 400, number 4 is row 1, column
// 1, so it spans 200 to 400 in x and in y. With y running from 400 to 0 the row height is -200,
// and the same cell runs from 200 down to 0.
TEST(SubplotGrid, CellsDivideTheExtentsWithRowZeroAtTheTitleSide) {
  struct Case {
    int rows, columns;
    Rect extents;
    int subplot;
    Rect expected;
  };
  const Case cases[] = {
      {2, 3, {0, 600, 0, 400}, 4, {200, 400, 200, 400}},
      {2, 3, {0, 600, 0, 400}, 0, {0, 200, 0, 200}},
      {2, 3, {0, 600, 0, 400}, 5, {400, 600, 200, 400}},
      // y0 above y1: the rows run the other way, row 0 still at y0.
      {2, 3, {0, 600, 400, 0}, 4, {200, 400, 200, 0}},
      {2, 3, {0, 600, 400, 0}, 1, {200, 400, 400, 200}},
      {1, 1, {10, 30, 5, 45}, 0, {10, 30, 5, 45}},
      {4, 1, {0, 100, 0, 400}, 3, {0, 100, 300, 400}},
  };
  for (const Case& c : cases) {
    AppFramework app;
    const int32_t id = app.AddInstance();
    // The extents come first, so it is the grid call that has to work the cells out from extents
    // already in place.
    Resize(app, id, c.extents);
    SetSubplotGrid(app.ctx(), id, c.rows, c.columns);
    EXPECT_EQ(RectOf(app.Record(id), c.subplot), c.expected) << c.rows << "x" << c.columns << " #" << c.subplot;
  }
}

// Where the product exceeds 25, the larger count gives way: 3 x 9 = 27 becomes 3 x 8 = 24, and 7 x
// 4 = 28 becomes 6 x 4 = 24. With 6 x 6 both counts drop to 5. A grid of exactly 25 stays as it
// is.
TEST(SubplotGrid, GridsBeyondTwentyFiveSubplotsShrink) {
  struct Case {
    int rows, columns, expectedRows, expectedColumns;
  };
  const Case cases[] = {
      {6, 6, 5, 5}, {3, 9, 3, 8}, {7, 4, 6, 4}, {1, 30, 1, 25}, {5, 6, 5, 5}, {30, 1, 25, 1}, {5, 5, 5, 5},
  };
  for (const Case& c : cases) {
    AppFramework app;
    const int32_t id = app.AddInstance();
    SetSubplotGrid(app.ctx(), id, c.rows, c.columns);
    int32_t rows = 0, columns = 0;
    GetSubplotGrid(app.ctx(), id, &rows, &columns);
    // Both counts are packed into one number so that a failure shows them together; this is
    // unambiguous because the expected columns stay below 100.
    EXPECT_EQ(rows * 100 + columns, c.expectedRows * 100 + c.expectedColumns) << c.rows << "x" << c.columns;
  }
}

TEST(SubplotGrid, RecordsAreKeptOrCompacted) {
  struct Case {
    const char* name;
    int fromRows, fromColumns;
    bool free;
    int32_t selection;
    int toRows, toColumns;
    std::vector<int32_t> expected;  // the plot marks of the first subplots afterwards
  };
  // Bit k of the selection stands for subplot k, so 0b1010 keeps marks 101 and 103 and moves them
  // to the front. Without a selection, a record keeps its row and column: from 2 x 2 to 2 x 3,
  // marks 102 and 103 move from positions 2 and 3 to 3 and 4, and from 2 x 3 to 3 x 2 the third
  // column, 102 and 105, is lost. A selection is ignored when a grid grows from 2 x 2 to 3 x 3,
  // but in a free layout it decides what is kept even if all four would fit.
  const Case cases[] = {
      {"selected kept in order", 2, 2, false, 0b1010, 1, 2, {101, 103, -3, -3}},
      {"no selection keeps row and column", 2, 2, false, 0, 1, 2, {100, 101, -3, -3}},
      {"growing keeps row 0", 1, 2, false, 0, 2, 3, {100, 101, -3, -3, -3, -3, -3}},
      {"more columns, rows kept", 2, 2, false, 0, 2, 3, {100, 101, -3, 102, 103, -3, -3}},
      {"fewer columns, more rows", 2, 3, false, 0, 3, 2, {100, 101, 103, 104, -3, -3, -3}},
      {"a selection with a larger grid", 2, 2, false, 0b0110, 3, 3, {100, 101, -3, 102, 103, -3}},
      {"free layout compacts every subplot", 3, 1, true, 0, 2, 2, {100, 101, 102, -3, -3}},
      {"free layout keeps the selected ones", 4, 1, true, 0b1001, 2, 2, {100, 103, -3, -3, -3}},
  };
  for (const Case& c : cases) {
    AppFramework app;
    const int32_t id = app.AddInstance();
    SetSubplotGrid(app.ctx(), id, c.fromRows, c.fromColumns);
    InstanceRecord* r = app.Record(id);
    MarkSubplots(r);
    r->freeLayout = c.free ? 1 : 0;
    r->selection = c.selection;
    SetSubplotGrid(app.ctx(), id, c.toRows, c.toColumns);
    r = app.Record(id);
    EXPECT_EQ(PlotIds(r, static_cast<int>(c.expected.size())), c.expected) << c.name;
    EXPECT_EQ(r->rows * 100 + r->columns, c.toRows * 100 + c.toColumns) << c.name;
    EXPECT_EQ(r->freeLayout, 0) << c.name;
    EXPECT_EQ(r->selection, 0) << c.name;
    // Nothing beyond the grid stays behind.
    for (int k = c.toRows * c.toColumns; k < kInstanceSubplots; ++k) {
      // -3, -2 and 1 are the values a dropped record has to show; the plot marks set above would
      // betray one that was left untouched.
      EXPECT_EQ(r->subplots[k].plot, -3) << c.name << " #" << k;
      EXPECT_EQ(r->subplots[k].drawHandler, -2) << c.name << " #" << k;
      EXPECT_EQ(r->subplots[k].syncMode, 1) << c.name << " #" << k;
    }
  }
}

TEST(SubplotGrid, TheSameGridChangesNothing) {
  AppFramework app;
  const int32_t id = app.AddInstance();
  SetSubplotGrid(app.ctx(), id, 2, 2);
  InstanceRecord* r = app.Record(id);
  MarkSubplots(r);
  // Selection, flags and command subplot get values that a real grid change would overwrite, so an
  // early return for an equal grid is visible in each of them.
  r->selection = 0b0101;
  // Cleared by hand, so that a flag raised by the first grid call cannot pass for one raised by
  // the second.
  r->changeFlags = 0;
  app.ctx()->commandSubplot = 3;
  SetSubplotGrid(app.ctx(), id, 2, 2);
  EXPECT_EQ(r->selection, 0b0101);
  EXPECT_EQ(r->changeFlags, 0);
  EXPECT_EQ(app.ctx()->commandSubplot, 3);
  EXPECT_EQ(PlotIds(r, 4), (std::vector<int32_t>{100, 101, 102, 103}));
  // A changed grid starts over: no selection, command subplot 0, redraw.
  SetSubplotGrid(app.ctx(), id, 1, 2);
  EXPECT_EQ(r->changeFlags & kChangeRedraw, kChangeRedraw);
  EXPECT_EQ(app.ctx()->commandSubplot, 0);
  EXPECT_EQ(r->selection, 0);
}

// Unlike SetSubplotGrid, this entry point takes the holder and reports a status. It must leave a
// snapshot action of 1 and a history that can step back, and it must refuse an id that has no
// instance.
TEST(SubplotGrid, ChangeLayoutIsOneUndoStep) {
  AppFramework app;
  const int32_t id = app.AddInstance();
  EXPECT_EQ(ChangeLayout(app.fw().holder(), id, 2, 1), 0);
  EXPECT_EQ(GetSnapshotAction(FrameworkVariableStore(app.ctx()), id), 1);
  EXPECT_TRUE(HistoryCanStepBack(FrameworkVariableStore(app.ctx()), id));
  EXPECT_EQ(app.Record(id)->rows, 2);
  EXPECT_EQ(ChangeLayout(app.fw().holder(), id + 7, 2, 1), kNonexistentInstance);
}

// A free layout of one subplot at `rect` in a figure of `extents`, with the springs.
int32_t FreeSubplot(AppFramework& app, Rect extents, Rect rect, std::array<double, 6> springs) {
  const int32_t id = app.AddInstance();
  // The order matters: in grid layout a resize writes the cell rectangles, and in free layout it
  // applies the springs. Setting the extents before the flag, the rectangle and the springs leaves
  // `rect` exactly as given for the resize under test.
  Resize(app, id, extents);
  InstanceRecord* r = app.Record(id);
  r->freeLayout = 1;
  std::copy(rect.begin(), rect.end(), r->subplots[0].subplotRect);
  std::copy(springs.begin(), springs.end(), r->layoutSprings[0]);
  return id;
}

// The springs are, in x, the gap before the subplot, its width and the gap after it, then the same
// three in y. 1 is stiff and 0 gives way fully. At 0.5 the weight (1 - p) / p is 1, so each part
// takes a share of the change in proportion to its length.
constexpr std::array<double, 6> kProportional = {0.5, 0.5, 0.5, 0.5, 0.5, 0.5};
// The first gap and the size are stiff in both directions, so the whole change goes into the last
// gap.
constexpr std::array<double, 6> kAnchored = {1, 1, 0, 1, 1, 0};

// In the first case the width grows by 100 and the parts are 10, 20 and 70 long with equal
// springs. The left edge therefore moves by 10 and the right edge by 10 + 20, giving 20 and 60. In
// the weighted case the last spring of 0.25 has a factor of 3, so the weights are 10, 20 and 3 ×
// 70 = 210, which add up to 240.
TEST(FreeLayout, SpringsCarryTheRectangleThroughAResize) {
  struct Case {
    const char* name;
    std::array<double, 6> springs;
    Rect rect, newExtents, expected;
  };
  const Rect extents = {0, 100, 0, 100};
  const Case cases[] = {
      {"proportional doubles the x offsets", kProportional, {10, 30, 20, 60}, {0, 200, 0, 100}, {20, 60, 20, 60}},
      {"proportional in both directions", kProportional, {10, 30, 20, 60}, {0, 200, 0, 50}, {20, 60, 10, 30}},
      {"proportional about a moved origin", kProportional, {10, 30, 20, 60}, {50, 250, 0, 100}, {70, 110, 20, 60}},
      {"anchored keeps width and left", kAnchored, {10, 30, 20, 60}, {0, 200, 0, 300}, {10, 30, 20, 60}},
      {"anchored on a shrinking figure", kAnchored, {10, 30, 20, 60}, {0, 50, 0, 70}, {10, 30, 20, 60}},
      {"right-anchored", {0, 1, 1, 0, 1, 1}, {10, 30, 20, 60}, {0, 200, 0, 150}, {110, 130, 70, 110}},
      {"stretching subplot", {1, 0, 1, 1, 0, 1}, {10, 30, 20, 60}, {0, 200, 0, 100}, {10, 130, 20, 60}},
      // The weights (1 - p) / p × length share the change.
      {"weighted shares", {0.5, 0.5, 0.25, 0.5, 0.5, 0.5}, {10, 30, 0, 100}, {0, 100 + 240, 0, 100},
       {10 + 240.0 * 10 / 240, 30 + 240.0 * 30 / 240, 0, 100}},
  };
  for (const Case& c : cases) {
    AppFramework app;
    const int32_t id = FreeSubplot(app, extents, c.rect, c.springs);
    Resize(app, id, c.newExtents);
    // Arrays of doubles are compared exactly here, without a tolerance, so even a reordering of
    // the arithmetic that alters the last bit can fail a case.
    EXPECT_EQ(RectOf(app.Record(id), 0), c.expected) << c.name;
  }
}

// With the weight (1 - p) / p, a spring of 0 would divide by zero, and stiff or empty parts make
// the weights add up to zero; these cases pin the result for both. With two soft gaps of 10 and
// 70, a change of 100 moves the subplot by 100 × 10 / 80 = 12.5, from 10 to 22.5. In y the gaps
// are 20 and 60, so it moves by 25.
TEST(FreeLayout, SpringRuleStaysFiniteOnDegenerateInput) {
  struct Case {
    const char* name;
    std::array<double, 6> springs;
    Rect rect, expected;
  };
  // The figure grows from 100 × 100 to 200 × 200.
  const Case cases[] = {
      // Nothing gives way: neither edge moves.
      {"stiff everywhere", {1, 1, 1, 1, 1, 1}, {10, 30, 20, 60}, {10, 30, 20, 60}},
      {"stiff gaps round a subplot of no size", {1, 0.5, 1, 1, 0.5, 1}, {10, 10, 20, 20}, {10, 10, 20, 20}},
      // A restored image may hold any number: clamped to 0 and 1 first.
      {"outside [0, 1]", {-3, 1, 7, 2, 5, -0.5}, {10, 30, 20, 60}, {110, 130, 20, 60}},
      // Both gaps soft: they share the change by their lengths.
      {"both gaps soft", {0, 1, 0, 0, 1, 0}, {10, 30, 20, 40}, {22.5, 42.5, 45, 65}},
  };
  for (const Case& c : cases) {
    AppFramework app;
    const int32_t id = FreeSubplot(app, {0, 100, 0, 100}, c.rect, c.springs);
    Resize(app, id, {0, 200, 0, 200});
    EXPECT_EQ(RectOf(app.Record(id), 0), c.expected) << c.name;
  }
  // A figure of no size has no shares to give.
  AppFramework app;
  // All lengths are zero here, so even springs of 0.5 yield no weight, and the rectangle must stay
  // at zero instead of turning into NaN.
  const int32_t id = FreeSubplot(app, {0, 0, 0, 0}, {0, 0, 0, 0}, kProportional);
  Resize(app, id, {0, 200, 0, 200});
  EXPECT_EQ(RectOf(app.Record(id), 0), (Rect{0, 0, 0, 0}));
}

TEST(FreeLayout, EachPositionFollowsItsOwnSprings) {
  AppFramework app;
  const int32_t id = app.AddInstance();
  Resize(app, id, {0, 100, 0, 100});
  SetSubplotGrid(app.ctx(), id, 1, 2);
  // This call sets proportional springs for both positions, so the anchored ones for position 1
  // have to be written after it.
  SetFreeLayout(app.ctx(), id, false);
  InstanceRecord* r = app.Record(id);
  const Rect rects[2] = {{10, 30, 20, 60}, {50, 90, 20, 60}};
  for (int k = 0; k < 2; ++k) std::copy(rects[k].begin(), rects[k].end(), r->subplots[k].subplotRect);
  std::copy(kAnchored.begin(), kAnchored.end(), r->layoutSprings[1]);
  Resize(app, id, {0, 200, 0, 100});
  // Position 0 doubles its x offsets with the width, while position 1 stays at 50 to 90 because
  // its own springs are anchored.
  EXPECT_EQ(RectOf(app.Record(id), 0), (Rect{20, 60, 20, 60}));
  EXPECT_EQ(RectOf(app.Record(id), 1), (Rect{50, 90, 20, 60}));
}

TEST(FreeLayout, WithYUpDistancesRunFromTheLabelSide) {
  // The context stores a pointer to this table, so the table has to outlive every resize made
  // through it.
  static DrawingCallbacks yUp{};
  yUp.LayoutUnit[0] = yUp.LayoutUnit[1] = 8;
  yUp.YAxisUp = 1;
  AppFramework app;
  // y0 is the title side, above y1 on a device whose y axis points up.
  const int32_t id = FreeSubplot(app, {0, 100, 100, 0}, {10, 30, 90, 60}, kAnchored);
  // Switched after the setup, so only the resize below sees the upward y axis. That resize adds
  // 100 at the title side: the height stays 30, and the gap at the y1 side grows from 60 to 160.
  app.ctx()->drawing = &yUp;
  Resize(app, id, {0, 100, 200, 0});
  // Anchored to the top: 10 below the title side as before.
  EXPECT_EQ(RectOf(app.Record(id), 0), (Rect{10, 30, 190, 160}));
}

TEST(FreeLayout, LaidOutForAGivenSize) {
  AppFramework app;
  const int32_t id = FreeSubplot(app, {0, 200, 0, 100}, {10, 30, 20, 60}, kProportional);
  double w = 0, h = 0;
  EXPECT_FALSE(GetRequestedWindowSize(app.ctx(), id, &w, &h));
  // 11 stands for a width and a height of 1 each, the values handed out as long as no size has
  // been requested.
  EXPECT_EQ(w * 10 + h, 11);
  // The size given is the one the rectangles were designed for, and they are carried from there to
  // the actual figure. From 100 to 200 wide, 10 and 30 become 20 and 60; the height is 100 in
  // both, so y stays.
  ResizeFreeLayout(app.ctx(), id, 100, 100);
  EXPECT_EQ(RectOf(app.Record(id), 0), (Rect{20, 60, 20, 60}));
  EXPECT_TRUE(GetRequestedWindowSize(app.ctx(), id, &w, &h));
  EXPECT_EQ(w * 1000 + h, 100100);
  // The same size again moves nothing.
  ResizeFreeLayout(app.ctx(), id, 200, 100);
  // 200 by 100 is the figure's own size, so there is no difference for the springs to share out.
  EXPECT_EQ(RectOf(app.Record(id), 0), (Rect{20, 60, 20, 60}));
  // In grid layout only the size is remembered.
  const int32_t grid = app.AddInstance();
  Resize(app, grid, {0, 300, 0, 300});
  ResizeFreeLayout(app.ctx(), grid, 50, 40);
  EXPECT_TRUE(GetRequestedWindowSize(app.ctx(), grid, &w, &h));
  EXPECT_EQ(w * 1000 + h, 50040);
  EXPECT_EQ(RectOf(app.Record(grid), 0), (Rect{0, 300, 0, 300}));
}

TEST(FreeLayout, SettingFreeLayoutKeepsRectanglesAndSetsSprings) {
  AppFramework app;
  const int32_t id = app.AddInstance();
  Resize(app, id, {0, 600, 0, 400});
  SetSubplotGrid(app.ctx(), id, 2, 2);
  const Rect before = RectOf(app.Record(id), 3);
  bool anchored = true, proportional = true;
  EXPECT_FALSE(GetFreeLayoutState(app.ctx(), id, &anchored, &proportional));
  // Both flags went in as true, so this shows that a grid layout writes false to them and does not
  // just leave them alone.
  EXPECT_FALSE(anchored || proportional);
  // The second pass acts on a layout that is already free: only the springs may change, while the
  // 4 x 1 shape and the rectangles stay.
  for (const bool anchoredSprings : {false, true}) {
    SetFreeLayout(app.ctx(), id, anchoredSprings);
    const InstanceRecord* r = app.Record(id);
    // 41 means 4 rows and 1 column: the four cells of the 2 x 2 grid become one column of
    // positions.
    EXPECT_EQ(r->rows * 10 + r->columns, 41);
    EXPECT_EQ(r->freeLayout, 1);
    EXPECT_EQ(RectOf(r, 3), before);
    EXPECT_TRUE(GetFreeLayoutState(app.ctx(), id, &anchored, &proportional));
    EXPECT_EQ(anchored, anchoredSprings);
    EXPECT_EQ(proportional, !anchoredSprings);
    EXPECT_EQ(GetSnapshotAction(FrameworkVariableStore(app.ctx()), id), 1);
  }
  // Only the left gap, width, top gap and height decide "anchored".
  app.Record(id)->layoutSprings[2][2] = 0.7;
  // The loop ended with anchored springs. Index 2 is the gap after the subplot in x, which has no
  // say in the answer.
  EXPECT_TRUE(GetFreeLayoutState(app.ctx(), id, &anchored, &proportional));
  EXPECT_TRUE(anchored);
  // Index 1 is the width, so one changed value at a single position is enough to end "anchored"
  // for the whole layout.
  app.Record(id)->layoutSprings[2][1] = 0.7;
  EXPECT_TRUE(GetFreeLayoutState(app.ctx(), id, &anchored, &proportional));
  EXPECT_FALSE(anchored);
}

TEST(FreeLayout, QueriesOfAMissingInstance) {
  AppFramework app;
  int32_t rows = 5, columns = 5;
  // The counts start at 5 to show that a missing instance sets them to 0.
  GetSubplotGrid(app.ctx(), 42, &rows, &columns);
  EXPECT_EQ(rows * 10 + columns, 0);
  double x0 = 0, x1 = 0, y0 = 0, y1 = 0;
  EXPECT_EQ(GetFigureExtents(app.ctx(), 42, &x0, &x1, &y0, &y1), kNonexistentInstance);
  // These four calls have no result to check; the test is that they return without touching a
  // record that does not exist.
  SetFreeLayout(app.ctx(), 42, true);
  SetSubplotGrid(app.ctx(), 42, 2, 2);
  ResizeFreeLayout(app.ctx(), 42, 10, 10);
  ResizeInstanceView(app.fw().holder(), 42, 0, 1, 0, 1);
}

TEST(FreeLayout, LayoutBoundsFollowSubplotZerosOrientation) {
  AppFramework app;
  const int32_t id = app.AddInstance();
  Resize(app, id, {0, 600, 400, 0});
  SetSubplotGrid(app.ctx(), id, 2, 2);
  double b[4] = {};
  GetLayoutBounds(app.ctx(), id, &b[0], &b[1], &b[2], &b[3]);
  EXPECT_EQ((Rect{b[0], b[1], b[2], b[3]}), (Rect{0, 600, 400, 0}));
  SetFreeLayout(app.ctx(), id, false);
  InstanceRecord* r = app.Record(id);
  // Both edges are pushed outside the figure, so the bounds must come from the subplots. As y
  // descends in subplot 0, the y1 bound is the smallest value, -50, and y0 stays the largest, 400.
  r->subplots[3].subplotRect[1] = 700;
  r->subplots[2].subplotRect[3] = -50;
  GetLayoutBounds(app.ctx(), id, &b[0], &b[1], &b[2], &b[3]);
  EXPECT_EQ((Rect{b[0], b[1], b[2], b[3]}), (Rect{0, 700, 400, -50}));
}

TEST(FreeLayout, MarginsMetricsAndClearedPlots) {
  AppFramework app;
  const int32_t id = app.AddInstance();
  Resize(app, id, {0, 600, 0, 400});
  SetSubplotGrid(app.ctx(), id, 1, 2);
  InstanceRecord* r = app.Record(id);
  MarkSubplots(r);
  // Every record is filled, also those beyond the 1 x 2 grid, to tell the calls that stop at the
  // grid from the one that covers them all.
  for (SubplotRecord& s : r->subplots) {
    s.drawHandler = 12;
    s.mouseHandlers[0] = 14;
    s.metricsStale = 0;
  }
  InvalidateSubplots(app.ctx(), id);
  EXPECT_EQ(r->subplots[0].metricsStale + r->subplots[1].metricsStale, 2);
  EXPECT_EQ(r->subplots[2].metricsStale, 0);
  SetAllSubplotMargins(app.ctx(), id, 3, 4, 5, 6);
  EXPECT_EQ(r->subplots[1].margins[3], 6);
  EXPECT_NE(r->subplots[2].margins[3], 6);
  // Unlike the two calls above, this one reaches all records. It resets the plot and the draw
  // handler but leaves the mouse handlers.
  ClearSubplotPlots(app.ctx(), id);
  for (const SubplotRecord& s : r->subplots) {
    EXPECT_EQ(s.plot, -3);
    EXPECT_EQ(s.drawHandler, -2);
    EXPECT_EQ(s.mouseHandlers[0], 14);
  }
}

// "resize" handlers: only after start, in record order, the first failure
// ends them, and nothing of it reaches the caller.
TEST(ResizeHandlers, RunAfterStartAndTheirFailuresAreSwallowed) {
  AppFramework app;
  const int32_t id = app.AddInstance();
  RecordStream s;
  s.Header(id, "sized");
  s.Handler(kRecordResize, {}, {}, Code(app, "fprintf('a')", 0));
  s.Handler(kRecordDraw, {}, {}, Code(app, "fprintf('d')", 0));
  s.Handler(kRecordResize, {}, {}, Code(app, "fprintf('b')", 0));
  // A 1 x 2 matrix times another 1 x 2 fails at run time, so the handler after it, which would
  // print c, must not run.
  s.Handler(kRecordResize, {}, {}, Code(app, "[1 2] * [3 4]", 0));
  s.Handler(kRecordResize, {}, {}, Code(app, "fprintf('c')", 0));
  app.Place(s);
  Resize(app, id, {0, 300, 0, 200});
  EXPECT_EQ(app.fw().out(), "");
  app.Record(id)->started = 1;
  Resize(app, id, {0, 600, 0, 400});
  // The draw handler between the two is passed over, and the output holds nothing from the resize
  // before the start.
  EXPECT_EQ(app.fw().out(), "ab");
  EXPECT_EQ(app.Record(id)->figureExtents[1], 600);
  EXPECT_EQ(RectOf(app.Record(id), 0), (Rect{0, 600, 0, 400}));
  // The busy state has to be back at 0 although a handler ended in an error.
  EXPECT_EQ(app.ctx()->busy, 0);
}

TEST(ResizeHandlers, AnInstanceWithoutRecordsRunsNone) {
  AppFramework app;
  const int32_t id = app.AddInstance();
  // Marked as started, so that it is the lack of records, and not the start check, that keeps
  // handlers from running; the layout must still follow the new size.
  app.Record(id)->started = 1;
  Resize(app, id, {0, 60, 0, 40});
  EXPECT_EQ(app.fw().out(), "");
  EXPECT_EQ(RectOf(app.Record(id), 0), (Rect{0, 60, 0, 40}));
}

}  // namespace
}  // namespace oxe
