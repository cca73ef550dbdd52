// Select mode's drags on an application of four plots in a 2 x 2 grid,
// painted once on the recording device: cells whose contents swap, copy,
// stay put, go back and forth, and the undo step a move leaves; the free
// layout's edge snapping as a table. The folder's stress run repeats them
// with a block that moves at every growth.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include <string>
#include <vector>

#include "framework/events/menu_walk.h"
#include "framework/events/mouse_events.h"
#include "framework/figure/figure_painting.h"
#include "framework/figure/plot_choice.h"
#include "framework/figure/redraw.h"
#include "framework/figure/subplot_arrangement.h"
#include "framework/figure/subplot_layout.h"
#include "framework/instances/instance_lifecycle.h"
#include "framework/instances/instance_records.h"
#include "framework/variables/undo_redo.h"
#include "framework/vz/vz_parser.h"
#include "support/framework_host.h"
#include "support/recording_device.h"

namespace oxe {
namespace {

using test::RecordingDevice;
using test::TestFramework;

constexpr char kFourPlots[] =
    "title \"grid\"\n"
    "figure \"A\"\ndraw plot([0 1])\nfigure \"B\"\ndraw plot([1 0])\n"
    "figure \"C\"\ndraw plot([1 1])\nfigure \"D\"\ndraw plot([0 0])\n";

struct FourPlotGrid {
  TestFramework fw;
  int32_t id = -1;
  std::vector<int32_t> plots;  // A, B, C and D
  FourPlotGrid() {
    const std::string text = kFourPlots;
    EXPECT_EQ(LoadAppText(fw.holder(), &id, "app", -1, nullptr, text.data(), static_cast<int32_t>(text.size()),
                          nullptr, 0, false, nullptr, nullptr),
              0)
        << fw.err();
    ResizeInstanceView(fw.holder(), id, 0, 640, 0, 480);
    EXPECT_EQ(StartInstance(fw.holder(), id), 0) << fw.err();
    EXPECT_EQ(fw.Run([&](FrameworkContext*) { return ChangeLayout(fw.holder(), id, 2, 2); }), 0) << fw.err();
    // The plots by the plot menu's walk, which names them as subplots do.
    for (int32_t p = -1;;) {
      MenuWalkStep step;
      if (NextMenuItem(fw.ctx(), id, 'f', &p, &step, false, false) != 0) break;
      if (step.title != nullptr) plots.push_back(p);
    }
    EXPECT_EQ(plots.size(), 4u);
    for (int32_t k = 0; k < 4 && k < static_cast<int32_t>(plots.size()); ++k)
      EXPECT_EQ(fw.Run([&](FrameworkContext* c) { return AssignPlot(c, id, k / 2, k % 2, plots[k], true); }), 0);
    EXPECT_EQ(fw.Run([&](FrameworkContext*) { return RedrawInstance(fw.holder(), id); }), 0) << fw.err();
    RecordingDevice device;
    PaintFigureOn(fw.ctx(), id, &device.callbacks(), device.user());
    SetInteractionMode(fw.ctx(), 5);
  }
  InstanceRecord* record() { return FindInstanceRecord(fw.ctx(), id); }
  // The centre of cell k's viewport, moved by (dx, dy).
  std::pair<double, double> Centre(int32_t k, double dx = 0, double dy = 0) {
    const double* v = record()->subplots[k].subplotRect;
    return {(v[0] + v[1]) / 2 + dx, (v[2] + v[3]) / 2 + dy};
  }
  int Press(int32_t k, bool modifier = false) {
    const auto [x, y] = Centre(k);
    return MouseDown(fw.holder(), id, x, y, modifier);
  }
  int DragTo(std::pair<double, double> p, bool modifier = false) {
    return MouseDrag(fw.holder(), id, p.first, p.second, modifier);
  }
  int Release() { return MouseUp(fw.holder(), id, false); }
  // The cells' plots as indices of A, B, C and D; -1 for another.
  std::vector<int32_t> Plots() {
    std::vector<int32_t> shown;
    for (int32_t k = 0; k < 4; ++k) {
      const auto at = std::find(plots.begin(), plots.end(), record()->subplots[k].plot);
      shown.push_back(at == plots.end() ? -1 : static_cast<int32_t>(at - plots.begin()));
    }
    return shown;
  }
};

const std::vector<int32_t> kUnmoved{0, 1, 2, 3};

TEST(SubplotArrangement, ADragOntoTheNextCellSwapsOrCopies) {
  FourPlotGrid g;
  ASSERT_EQ(g.Press(0), 0);
  EXPECT_EQ(g.DragTo(g.Centre(1)), 0);
  EXPECT_EQ(g.Release(), 0);
  EXPECT_EQ(g.Plots(), (std::vector<int32_t>{1, 0, 2, 3}));
  // The selection went along.
  EXPECT_EQ(g.record()->selection, 0b10);
  // One undo step brings the grid back.
  EXPECT_EQ(UndoInstance(g.fw.holder(), g.id), 0);
  EXPECT_EQ(g.Plots(), kUnmoved);

  // With the modifier held during the drag the content is copied.
  ASSERT_EQ(g.Press(0), 0);
  EXPECT_EQ(g.DragTo(g.Centre(1), true), 0);
  EXPECT_EQ(g.Release(), 0);
  EXPECT_EQ(g.Plots(), (std::vector<int32_t>{0, 0, 2, 3}));
}

TEST(SubplotArrangement, MovesThatCannotHappen) {
  {
    // Two cells of a row, the second in the last column, dragged right: the
    // shift is reduced to nothing.
    FourPlotGrid g;
    ASSERT_EQ(g.Press(1), 0);
    ASSERT_EQ(g.Release(), 0);
    EXPECT_EQ(g.Press(0, true), kNoDragFollows);
    ASSERT_EQ(g.record()->selection, 0b11);
    ASSERT_EQ(g.Press(0), 0);
    EXPECT_EQ(g.DragTo(g.Centre(1)), 0);
    EXPECT_EQ(g.Release(), 0);
    EXPECT_EQ(g.Plots(), kUnmoved);
    EXPECT_EQ(g.fw.ctx()->targetCell, -1);
  }
  {
    // "noplotchoice": select-mode drags change nothing.
    FourPlotGrid g;
    g.record()->userInterfaceOptions |= 4;
    ASSERT_EQ(g.Press(0), 0);
    EXPECT_EQ(g.DragTo(g.Centre(1)), 0);
    EXPECT_EQ(g.Release(), 0);
    EXPECT_EQ(g.Plots(), kUnmoved);
    EXPECT_EQ(g.fw.ctx()->offsetActive, 0);
  }
}

TEST(SubplotArrangement, BackAndForthPermutesOncePerCrossing) {
  FourPlotGrid g;
  ASSERT_EQ(g.Press(0), 0);
  ASSERT_EQ(g.DragTo(g.Centre(1)), 0);
  EXPECT_EQ(g.Plots(), (std::vector<int32_t>{1, 0, 2, 3}));
  EXPECT_EQ(g.fw.ctx()->offsetActive, 0);
  // Within the new cell the subplot is drawn displaced from that cell.
  ASSERT_EQ(g.DragTo(g.Centre(1, 3, 4)), 0);
  EXPECT_EQ(g.Plots(), (std::vector<int32_t>{1, 0, 2, 3}));
  EXPECT_EQ(g.fw.ctx()->offsetActive, 1);
  EXPECT_DOUBLE_EQ(g.fw.ctx()->offset[0], 3);
  EXPECT_DOUBLE_EQ(g.fw.ctx()->offset[1], 4);
  ASSERT_EQ(g.DragTo(g.Centre(0)), 0);
  EXPECT_EQ(g.Plots(), kUnmoved);
  ASSERT_EQ(g.DragTo(g.Centre(2)), 0);
  EXPECT_EQ(g.Plots(), (std::vector<int32_t>{2, 1, 0, 3}));
  EXPECT_EQ(g.Release(), 0);
  EXPECT_EQ(g.Plots(), (std::vector<int32_t>{2, 1, 0, 3}));
}

TEST(SubplotArrangement, APressAndReleaseInTheCellLeavesNoUndoStep) {
  FourPlotGrid g;
  ASSERT_EQ(g.Press(0), 0);
  ASSERT_EQ(g.DragTo(g.Centre(1)), 0);
  ASSERT_EQ(g.Release(), 0);
  ASSERT_EQ(g.Plots(), (std::vector<int32_t>{1, 0, 2, 3}));
  ASSERT_EQ(g.Press(0), 0);
  EXPECT_EQ(g.DragTo(g.Centre(0, 5, 5)), 0);
  EXPECT_EQ(g.Release(), 0);
  EXPECT_EQ(g.fw.ctx()->offsetActive, 0);
  // The one undo step is the swap's.
  EXPECT_EQ(UndoInstance(g.fw.holder(), g.id), 0);
  EXPECT_EQ(g.Plots(), kUnmoved);
}

TEST(StepFreeViewport, EdgesSnapAndKeepTheMargins) {
  struct Case {
    const char* name;
    double viewport[4];
    int32_t grip;
    double dx, dy, unit;
    double expected[4];
    double adjustedDx, adjustedDy;
  };
  const Case cases[] = {
      {"a move snaps the first corner and keeps the size", {100, 300, 50, 250}, 0, 13, 2, 8,
       {112, 312, 56, 256}, 12, 6},
      {"second-x corner: the width snaps to 8", {100, 300, 50, 250}, 4, 13, 13, 8, {100, 316, 50, 266}, 16, 16},
      {"the width never falls below the margins", {100, 300, 50, 250}, 4, -190, -190, 8, {100, 160, 50, 90}, -140,
       -160},
      {"first-x corner kept left of the right margin", {100, 300, 50, 250}, 1, 250, 250, 8, {240, 300, 210, 250},
       140, 160},
      {"a descending viewport keeps its height below", {100, 300, 250, 50}, 3, 0, 300, 8, {104, 300, 250, 210}, 4,
       160},
      {"a unit that is not positive snaps nothing", {100, 300, 50, 250}, 4, 13, 13, 0, {100, 313, 50, 263}, 13, 13},
      {"a unit that is NaN snaps nothing", {100, 300, 50, 250}, 0, 13, 13, NAN, {113, 313, 63, 263}, 13, 13},
  };
  for (const Case& c : cases) {
    const FreeLayoutStep step = StepFreeViewport(c.viewport, 60, 40, c.grip, c.dx, c.dy, c.unit, c.unit);
    for (int k = 0; k < 4; ++k) EXPECT_DOUBLE_EQ(step.viewport[k], c.expected[k]) << c.name << " " << k;
    EXPECT_DOUBLE_EQ(step.dx, c.adjustedDx) << c.name;
    EXPECT_DOUBLE_EQ(step.dy, c.adjustedDy) << c.name;
  }
}

}  // namespace
}  // namespace oxe
