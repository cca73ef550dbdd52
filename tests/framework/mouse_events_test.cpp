// The framework's mouse entries on applications loaded into the test host
// and laid out by a paint on the recording device: cursor codes and active
// areas by mode and Shift, presses that take no drag, a failing drag
// handler, the one undo step of a run of wheel zooms, and the grips of the
// scale-overview rectangle. The folder's stress run repeats them with a
// block that moves at every growth.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "engine/status.h"
#include "figures/subplot_record.h"
#include "framework/events/mouse_cursor.h"
#include "framework/events/mouse_events.h"
#include "framework/figure/figure_painting.h"
#include "framework/figure/subplot_layout.h"
#include "framework/instances/instance_lifecycle.h"
#include "framework/instances/instance_records.h"
#include "framework/status.h"
#include "framework/variables/undo_redo.h"
#include "framework/variables/variable_store.h"
#include "framework/vz/vz_parser.h"
#include "support/framework_host.h"
#include "support/recording_device.h"

namespace oxe {
namespace {

using test::RecordingDevice;
using test::TestFramework;

constexpr char kPoint[] =
    "title \"m\"\nvariable px py\ninit (px, py) = start\n"
    "functions\n{@\n"
    "function [x, y] = start\n  x = 1; y = 2;\n"
    "function show(x, y)\n  scale([0 5 0 5]);\n  plot(x, y, 'ro', 1);\n"
    "function [x, y] = dragto(mx, my)\n  x = mx; y = my;\n"
    "function [x, y] = broken(mx, my)\n  error('the drag is broken');\n"
    "@}\n"
    "figure \"P\"\ndraw show(px, py)\n";

// The application started and painted once, so that its subplot has its
// plot rectangle; the rectangle's centre.
struct Painted {
  TestFramework fw;
  int32_t id = -1;
  double cx = 0, cy = 0;
  explicit Painted(const std::string& handlers) {
    const std::string text = std::string(kPoint) + handlers;
    EXPECT_EQ(LoadAppText(fw.holder(), &id, "app", -1, nullptr, text.data(), static_cast<int32_t>(text.size()),
                          nullptr, 0, false, nullptr, nullptr),
              0)
        << fw.err();
    ResizeInstanceView(fw.holder(), id, 0, 640, 0, 480);
    EXPECT_EQ(StartInstance(fw.holder(), id), 0) << fw.err();
    RecordingDevice device;
    PaintFigureOn(fw.ctx(), id, &device.callbacks(), device.user());
    const double* a = FindInstanceRecord(fw.ctx(), id)->subplots[0].plotArea;
    cx = (a[0] + a[1]) / 2;
    cy = (a[2] + a[3]) / 2;
  }
  FrameworkContext* ctx() { return fw.ctx(); }
};

TEST(MouseCursor, CodesByModeAndShift) {
  Painted p("mousedrag 1 (px, py) = dragto(_x1, _y1)\n");
  struct Case {
    int32_t mode;
    int32_t plain, shift;
  } cases[] = {{1, 1, 1}, {2, 2, 3}, {6, 3, 2}, {3, 4, 5}, {7, 5, 4}, {4, 6, 7}, {8, 7, 6}, {5, 9, 9}};
  for (const Case& c : cases) {
    SetInteractionMode(p.ctx(), c.mode);
    EXPECT_EQ(GetCursorAtPoint(p.ctx(), p.id, p.cx, p.cy, false), c.plain) << c.mode;
    EXPECT_EQ(GetCursorAtPoint(p.ctx(), p.id, p.cx, p.cy, true), c.shift) << c.mode;
    int32_t code = -1, shifted = -1;
    double x0 = 0, x1 = 0, y0 = 0, y1 = 0;
    ASSERT_EQ(GetActiveArea(p.ctx(), p.id, 0, &code, &shifted, &x0, &x1, &y0, &y1), 0) << c.mode;
    EXPECT_EQ(code, c.plain) << c.mode;
    EXPECT_EQ(shifted, c.shift) << c.mode;
    EXPECT_LT(x0, p.cx);
    EXPECT_GT(x1, p.cx);
    EXPECT_LT(y0, y1);
    EXPECT_EQ(GetActiveArea(p.ctx(), p.id, 1, &code, &shifted, &x0, &x1, &y0, &y1), kIndexOutOfRange);
  }
  SetInteractionMode(p.ctx(), 1);
  EXPECT_EQ(GetCursorAtPoint(p.ctx(), p.id, -50, -50, false), 0);
  EXPECT_EQ(GetCursorAtPoint(p.ctx(), p.id + 7, p.cx, p.cy, false), 0);
  int32_t code = 0, shifted = 0;
  double x0, x1, y0, y1;
  EXPECT_EQ(GetActiveArea(p.ctx(), p.id + 7, 0, &code, &shifted, &x0, &x1, &y0, &y1), kNonexistentInstance);
}

TEST(MouseCursor, ASubplotWithoutMouseHandlersHasNoArea) {
  Painted p("");
  for (int32_t mode : {1, 2, 4}) {
    SetInteractionMode(p.ctx(), mode);
    EXPECT_EQ(GetCursorAtPoint(p.ctx(), p.id, p.cx, p.cy, false), 0) << mode;
    EXPECT_EQ(MouseDown(p.fw.holder(), p.id, p.cx, p.cy, false), kNoDragFollows) << mode;
  }
  int32_t code = 0, shifted = 0;
  double x0, x1, y0, y1;
  SetInteractionMode(p.ctx(), 1);
  EXPECT_EQ(GetActiveArea(p.ctx(), p.id, 0, &code, &shifted, &x0, &x1, &y0, &y1), kIndexOutOfRange);
}

TEST(MouseEvents, InteractionModeCodes) {
  TestFramework fw;
  const int32_t cases[][2] = {{1, 1}, {5, 5}, {9, 2}, {10, 2}, {11, 4}, {15, 4}, {16, 16}, {0, 0}};
  for (const auto& c : cases) {
    SetInteractionMode(fw.ctx(), c[0]);
    EXPECT_EQ(GetInteractionMode(fw.ctx()), c[1]) << c[0];
  }
}

TEST(MouseEvents, PressesThatStartNoDrag) {
  Painted p("mousedrag 1 (px, py) = dragto(_x1, _y1)\n");
  EXPECT_EQ(MouseDown(p.fw.holder(), p.id + 7, p.cx, p.cy, false), kNonexistentInstance);
  EXPECT_EQ(MouseDrag(p.fw.holder(), p.id, p.cx, p.cy, false), kNoDragFollows);
  EXPECT_EQ(MouseUp(p.fw.holder(), p.id, false), kNoDragFollows);
  // Select mode: a press outside every subplot clears the selection.
  SetInteractionMode(p.ctx(), 5);
  FindInstanceRecord(p.ctx(), p.id)->selection = 1;
  EXPECT_EQ(MouseDown(p.fw.holder(), p.id, -500, -500, false), kNoDragFollows);
  EXPECT_EQ(FindInstanceRecord(p.ctx(), p.id)->selection, 0);
  // Shift in select mode toggles the subplot and takes no drag.
  EXPECT_EQ(MouseDown(p.fw.holder(), p.id, p.cx, p.cy, true), kNoDragFollows);
  EXPECT_EQ(FindInstanceRecord(p.ctx(), p.id)->selection, 1);
  EXPECT_EQ(p.ctx()->dragSubplot, -1);
  EXPECT_EQ(MouseDown(p.fw.holder(), p.id, p.cx, p.cy, true), kNoDragFollows);
  EXPECT_EQ(FindInstanceRecord(p.ctx(), p.id)->selection, 0);
  // A press without Shift selects and may drag; the release without a move
  // in a fixed layout drops the press's undo step.
  const bool before = CanUndo(p.ctx(), p.id);
  EXPECT_EQ(MouseDown(p.fw.holder(), p.id, p.cx, p.cy, false), 0);
  EXPECT_EQ(FindInstanceRecord(p.ctx(), p.id)->selection, 1);
  EXPECT_EQ(MouseUp(p.fw.holder(), p.id, false), 0);
  EXPECT_EQ(CanUndo(p.ctx(), p.id), before);
}

TEST(MouseEvents, AFailingDragHandlerEndsThePress) {
  Painted p("mousedrag (px, py) = broken(_x1, _y1)\n");
  const int status = MouseDown(p.fw.holder(), p.id, p.cx, p.cy, false);
  EXPECT_NE(status, 0);
  EXPECT_NE(status, kNoDragFollows);
  EXPECT_NE(p.fw.err().find("the drag is broken"), std::string::npos);
  EXPECT_EQ(p.ctx()->dragSubplot, -1);
  EXPECT_EQ(p.ctx()->mouseAction, 0);
  EXPECT_EQ(FindInstanceRecord(p.ctx(), p.id)->subplots[0].axisState[0] & AxisDragFlag, 0);
  EXPECT_EQ(MouseDrag(p.fw.holder(), p.id, p.cx + 10, p.cy, false), kNoDragFollows);
}

TEST(MouseEvents, ADragThenItsReleaseRunTheHandlersOnce) {
  Painted p("mousedrag 1 (px, py) = dragto(_x1, _y1)\n");
  // The point (1, 2) in pixels through the subplot's transform.
  const SubplotRecord& s = FindInstanceRecord(p.ctx(), p.id)->subplots[0];
  const double x = s.xOffset + 1 * s.xFactor, y = s.yOffset + 2 * s.yFactor;
  ASSERT_EQ(MouseDown(p.fw.holder(), p.id, x, y, false), 0) << p.fw.err();
  EXPECT_EQ(p.ctx()->event.id, 1);
  EXPECT_EQ(p.ctx()->event.ix, 1);
  EXPECT_EQ(MouseDrag(p.fw.holder(), p.id, p.cx, p.cy, false), 0);
  EXPECT_EQ(MouseUp(p.fw.holder(), p.id, false), 0);
  EXPECT_EQ(p.ctx()->dragSubplot, -1);
  EXPECT_EQ(p.ctx()->mouseAction, 0);
  EXPECT_EQ(p.ctx()->event.flags, 0);
  EXPECT_EQ(FindInstanceRecord(p.ctx(), p.id)->subplots[0].axisState[0] & AxisDragFlag, 0);
  EXPECT_TRUE(CanUndo(p.ctx(), p.id));
}

TEST(MouseEvents, ARunOfWheelZoomsIsOneUndoStep) {
  Painted p("mousedrag 1 (px, py) = dragto(_x1, _y1)\n");
  const bool before = CanUndo(p.ctx(), p.id);
  for (int k = 0; k < 3; ++k) EXPECT_EQ(ZoomAtPoint(p.fw.holder(), p.id, p.cx, p.cy, 1.5), 0);
  EXPECT_EQ(GetSnapshotAction(FrameworkVariableStore(p.ctx()), p.id), 13);
  ASSERT_TRUE(CanUndo(p.ctx(), p.id));
  EXPECT_EQ(UndoInstance(p.fw.holder(), p.id), 0);
  EXPECT_EQ(CanUndo(p.ctx(), p.id), before);
  EXPECT_EQ(ZoomAtPoint(p.fw.holder(), p.id + 7, p.cx, p.cy, 1.5), 0);
}

// The scale-overview rectangle over data 2..6 by 2..6: pixels x 200 to 400
// and y 370 (first) to 210 (second); the pick distance is 20.
TEST(FindOverviewGrip, GripsByPosition) {
  static FrameworkContext ctx;
  std::memset(static_cast<void*>(&ctx), 0, sizeof ctx);
  ctx.interactionMode = 1;
  SubplotRecord s;
  std::memset(&s, 0, sizeof s);
  InitSubplot(&s);
  s.xFactor = 50;
  s.xOffset = 100;
  s.yFactor = -40;
  s.yOffset = 450;
  s.scaleValid = 1;
  s.overviewShown = 1;
  const double overview[4] = {2, 6, 2, 6};
  std::memcpy(s.overview, overview, sizeof overview);
  struct Case {
    double x, y;
    int32_t grip;
  } cases[] = {
      {205, 290, 1},  {395, 290, 2},  {300, 365, 4},  {300, 215, 8},  {205, 365, 5}, {395, 365, 6},
      {205, 215, 9},  {395, 215, 10}, {300, 290, 15}, {300, 235, 15}, {500, 290, 0}, {220, 290, 15},
      {219.9, 290, 1},
  };
  for (const Case& c : cases) {
    int32_t grip = -1;
    EXPECT_TRUE(FindOverviewGrip(&ctx, &s, c.x, c.y, &grip));
    EXPECT_EQ(grip, c.grip) << c.x << ", " << c.y;
  }
  // An x range alone: its edges and its move grip, whatever the y.
  s.overview[3] = 2;
  int32_t grip = -1;
  EXPECT_TRUE(FindOverviewGrip(&ctx, &s, 300, 50, &grip));
  EXPECT_EQ(grip, 3);
  EXPECT_TRUE(FindOverviewGrip(&ctx, &s, 205, 50, &grip));
  EXPECT_EQ(grip, 1);
  ctx.interactionMode = 5;
  EXPECT_FALSE(FindOverviewGrip(&ctx, &s, 300, 290, &grip));
  ctx.interactionMode = 1;
  s.overviewShown = 0;
  EXPECT_FALSE(FindOverviewGrip(&ctx, &s, 300, 290, &grip));
}

}  // namespace
}  // namespace oxe
