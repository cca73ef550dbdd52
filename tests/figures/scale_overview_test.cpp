// The scale-overview rectangle and its drag by the mouse.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "figures/scale_overview.h"
#include "subplot_fixture.h"

namespace oxe {
namespace {

constexpr double kPickDistance = 20;

// Plot area x 100..600, y 50 (top) .. 450 on a y-down device, 5 pixels per
// unit both ways (x 0..100, y 0..80), with the overview x 20..60, y 10..40:
// in the window x 200..400 and y 400 (y0) .. 250 (y1).
SubplotRecord WithOverview(uint32_t scaleFlags = 0) {
  SubplotRecord s = test::PlainSubplot();
  s.scaleFlags = scaleFlags;
  s.xOffset = 100;
  s.xFactor = 5;
  s.yOffset = 450;
  s.yFactor = -5;
  s.scaleValid = 1;
  SetOverviewRect(&s, 20, 60, 10, 40, false);
  return s;
}

struct Drag {
  double mouseX, mouseY, lastX, lastY;
  int handles;
};

void Apply(SubplotRecord* s, Drag* d) {
  DragOverviewRect(s, d->mouseX, d->mouseY, &d->lastX, &d->lastY, d->handles, kPickDistance);
}

TEST(OverviewRect, SetHideAndForce) {
  SubplotRecord s = test::PlainSubplot();
  SetOverviewRect(&s, 1, 2, 3, 4, false);
  double x0, x1, y0, y1;
  EXPECT_TRUE(GetOverviewRect(&s, &x0, &x1, &y0, &y1));
  EXPECT_EQ(x0, 1);
  EXPECT_EQ(y1, 4);
  // Width alone is enough to show it.
  SetOverviewRect(&s, 1, 2, 0, 0, false);
  EXPECT_TRUE(GetOverviewRect(&s, nullptr, nullptr, &y0, nullptr));
  EXPECT_EQ(y0, 0);

  // Neither width nor height hides it and zeroes it.
  SetOverviewRect(&s, 5, 5, 7, 7, false);
  EXPECT_EQ(s.overviewShown, 0);
  for (double v : s.overview) EXPECT_EQ(v, 0);
  x0 = x1 = -1;
  EXPECT_FALSE(GetOverviewRect(&s, &x0, &x1, nullptr, nullptr));
  EXPECT_EQ(x0, 0);
  EXPECT_EQ(x1, 0);

  // A rectangle the user dragged stays shown and is replaced only by force.
  SubplotRecord d = WithOverview();
  Drag drag = {310, 300, 300, 300, 15};
  Apply(&d, &drag);
  ASSERT_EQ(d.overviewState, AxisFixed);
  d.overviewShown = 0;
  SetOverviewRect(&d, 0, 1, 0, 1, false);
  EXPECT_EQ(d.overviewShown, 1);
  EXPECT_EQ(d.overview[0], 22);
  SetOverviewRect(&d, 0, 1, 0, 1, true);
  EXPECT_EQ(d.overview[0], 0);
  EXPECT_EQ(d.overview[3], 1);
}

TEST(ClampToWindow, LimitsAPointToThePlotArea) {
  struct Case {
    double x, y;
    double clampedX, clampedY;
    bool set;
  } cases[] = {
      {300, 200, 300, 200, false},
      {700, 200, 600, 200, true},
      {50, 200, 100, 200, true},
      {300, 10, 300, 50, true},
      {300, 500, 300, 450, true},
      {-1e300, 1e300, 100, 450, true},
      {600, 200, 600, 200, false},  // x runs upwards: its bounds are inside
      {300, 50, 300, 50, true},     // y runs downwards: equal to a bound counts
  };
  const SubplotRecord s = test::PlainSubplot();
  for (const Case& c : cases) {
    double x = c.x, y = c.y;
    EXPECT_EQ(ClampToWindow(&s, &x, &y), c.set) << c.x << " " << c.y;
    EXPECT_EQ(x, c.clampedX) << c.x << " " << c.y;
    EXPECT_EQ(y, c.clampedY) << c.x << " " << c.y;
  }
  // A plot area with y upwards: strict on y, equal on y0 is inside.
  const SubplotRecord up = test::PlainSubplot(100, 600, 450, 50);
  double x = 300, y = 450;
  EXPECT_FALSE(ClampToWindow(&up, &x, &y));
  y = 460;
  EXPECT_TRUE(ClampToWindow(&up, &x, &y));
  EXPECT_EQ(y, 450);
}

// Each edge dragged alone towards the opposite one stops the pick distance
// before it; the motion beyond is not taken up.
TEST(DragOverviewRect, FreeEdgesStopThePickDistanceBeforeTheOpposite) {
  struct Case {
    const char* name;
    Drag drag;
    double x0, x1, y0, y1;
    double lastX, lastY;
  } cases[] = {
      {"x0 towards x1", {500, 300, 200, 300, 1}, 56, 60, 10, 40, 380, 300},
      {"x1 towards x0", {150, 300, 400, 300, 2}, 20, 24, 10, 40, 220, 300},
      {"y0 towards y1", {300, 100, 300, 400, 4}, 20, 60, 36, 40, 300, 270},
      {"y1 towards y0", {300, 449, 300, 250, 8}, 20, 60, 10, 14, 300, 380},
      {"x0 within reach", {250, 300, 200, 300, 1}, 30, 60, 10, 40, 250, 300},
      {"x0 away", {150, 300, 200, 300, 1}, 10, 60, 10, 40, 150, 300},
      {"corner x1 y1", {500, 100, 400, 250, 10}, 20, 80, 10, 70, 500, 100},
      {"corner x0 y0 past both", {590, 60, 200, 400, 5}, 56, 60, 36, 40, 380, 270},
  };
  for (const Case& c : cases) {
    SubplotRecord s = WithOverview();
    Drag d = c.drag;
    Apply(&s, &d);
    EXPECT_DOUBLE_EQ(s.overview[0], c.x0) << c.name;
    EXPECT_DOUBLE_EQ(s.overview[1], c.x1) << c.name;
    EXPECT_DOUBLE_EQ(s.overview[2], c.y0) << c.name;
    EXPECT_DOUBLE_EQ(s.overview[3], c.y1) << c.name;
    EXPECT_DOUBLE_EQ(d.lastX, c.lastX) << c.name;
    EXPECT_DOUBLE_EQ(d.lastY, c.lastY) << c.name;
    EXPECT_EQ(s.overviewState, AxisFixed) << c.name;
  }
}

TEST(DragOverviewRect, MovingTheWholeRectangle) {
  struct Case {
    const char* name;
    Drag drag;
    double x0, x1, y0, y1;
  } cases[] = {
      {"15 by 10 pixels at factor 5", {310, 300, 300, 300, 15}, 22, 62, 10, 40},
      {"3 along x only", {310, 280, 300, 300, 3}, 22, 62, 10, 40},
      {"12 along y only", {310, 280, 300, 300, 12}, 20, 60, 14, 44},
      // The mouse is clamped first: the motion ends at the area's edge.
      {"mouse clamped", {900, 300, 300, 300, 3}, 80, 120, 10, 40},
  };
  for (const Case& c : cases) {
    SubplotRecord s = WithOverview();
    Drag d = c.drag;
    Apply(&s, &d);
    EXPECT_DOUBLE_EQ(s.overview[0], c.x0) << c.name;
    EXPECT_DOUBLE_EQ(s.overview[1], c.x1) << c.name;
    EXPECT_DOUBLE_EQ(s.overview[2], c.y0) << c.name;
    EXPECT_DOUBLE_EQ(s.overview[3], c.y1) << c.name;
  }
}

TEST(DragOverviewRect, SidesWithoutExtentAndLogarithmicAxes) {
  // An overview of x alone: its y handles are dropped.
  SubplotRecord s = WithOverview();
  SetOverviewRect(&s, 20, 60, 0, 0, true);
  Drag d = {310, 280, 300, 300, 15};
  Apply(&s, &d);
  EXPECT_EQ(s.overview[0], 22);
  EXPECT_EQ(s.overview[2], 0);
  EXPECT_EQ(s.overview[3], 0);

  // A logarithmic x moves its edges by a ratio.
  SubplotRecord g = WithOverview(ScaleLogX);
  g.xFactor = 100;  // pixels per unit of the natural logarithm
  g.xOffset = 100;
  SetOverviewRect(&g, 2, 8, 10, 40, true);
  Drag m = {350, 300, 300, 300, 3};
  Apply(&g, &m);
  EXPECT_DOUBLE_EQ(g.overview[0], 2 * std::exp(0.5));
  EXPECT_DOUBLE_EQ(g.overview[1], 8 * std::exp(0.5));
}

TEST(DragOverviewRect, EqualScalesKeepTheProportions) {
  // r = 30 / 40: dragging x1 10 pixels outwards moves y0 and y1 apart by
  // 7.5 pixels, half on each side.
  SubplotRecord s = WithOverview(ScaleEqual);
  Drag d = {410, 300, 400, 300, 2};
  Apply(&s, &d);
  EXPECT_DOUBLE_EQ(s.overview[1], 62);
  EXPECT_DOUBLE_EQ(s.overview[2], 10 - 0.75);
  EXPECT_DOUBLE_EQ(s.overview[3], 40 + 0.75);
  EXPECT_DOUBLE_EQ(d.lastX, 410);
  EXPECT_DOUBLE_EQ(d.lastY, 300);

  // Every handle keeps height / width, and no side gets below the pick
  // distance however far the mouse goes.
  for (int handles : {1, 2, 4, 8, 5, 6, 9, 10}) {
    for (double reach : {15.0, 400.0, -400.0}) {
      SubplotRecord e = WithOverview(ScaleEqual);
      Drag drag = {300 + reach, 300 - reach, 300, 300, handles};
      Apply(&e, &drag);
      const double* o = e.overview;
      EXPECT_NEAR((o[3] - o[2]) / (o[1] - o[0]), 0.75, 1e-12) << handles << " " << reach;
      EXPECT_GE((o[3] - o[2]) * 5, kPickDistance - 1e-9) << handles << " " << reach;
      EXPECT_GE((o[1] - o[0]) * 5, kPickDistance - 1e-9) << handles << " " << reach;
    }
  }

  // Without width or height nothing happens.
  SubplotRecord flat = WithOverview(ScaleEqual);
  SetOverviewRect(&flat, 20, 60, 5, 5, true);
  const SubplotRecord before = flat;
  Drag f = {410, 300, 400, 300, 2};
  Apply(&flat, &f);
  EXPECT_EQ(std::memcmp(&flat, &before, sizeof flat), 0);
  EXPECT_EQ(f.lastX, 400);
}

}  // namespace
}  // namespace oxe
