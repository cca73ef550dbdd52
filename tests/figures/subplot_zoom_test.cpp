// Zoom and pan of a subplot, and copying another subplot's range.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <random>

#include "figures/subplot_camera.h"
#include "figures/subplot_transforms.h"
#include "figures/subplot_zoom.h"
#include "subplot_fixture.h"
#include "support/randomised_model.h"

namespace oxe {
namespace {

using test::Drawn;
using test::PlainSubplot;
using test::SetLimits;
using test::WindowX;
using test::WindowY;

// The result is signed: equal limits give 0, and the empty interval (1e30, -1e30) gives a negative
// number.
double Span(const SubplotRecord& s, int axis) { return s.currentMax[axis] - s.currentMin[axis]; }

// Where a data value lies within an axis's limits, 0 at the minimum.
double Fraction(const SubplotRecord& s, int axis, double value) {
  // This is a linear share of the span even on logarithmic axes, and it needs limits that differ,
  // since a span of 0 divides by zero.
  return (value - s.currentMin[axis]) / Span(s, axis);
}

// A rectangle that is only a few pixels across in one direction counts as a click, however long
// the other side is: the first case is 3 by 200 pixels. Both axes are then zoomed, including the
// one along the long side.
TEST(ZoomToRectangle, ClickHalvesTheSpansAboutItsCentre) {
  struct Case {
    const char* name;
    double a, b, c, d;
  } cases[] = {
      {"3 pixels wide on 500", 300, 303, 100, 300},
      {"3 pixels high on 400", 150, 400, 230, 233},
      {"a point", 420, 420, 120, 120},
  };
  for (const Case& c : cases) {
    SubplotRecord s = Drawn(0, 10, 0, 4);
    double px, py;
    // The centre is converted before the zoom, because afterwards the same pixel stands for
    // another data value.
    WindowToData(&s, (c.a + c.b) / 2, (c.c + c.d) / 2, &px, &py);
    // Each limit moves halfway towards the centre, which keeps the fraction. With a centre at 4 on
    // 0..10 the limits become 2 and 7, and (4 - 2) / 5 is 0.4 as before.
    const double fx = Fraction(s, AxisX, px), fy = Fraction(s, AxisY, py);
    ZoomToRectangle(&s, c.a, c.b, c.c, c.d);
    EXPECT_DOUBLE_EQ(Span(s, AxisX), 5) << c.name;
    EXPECT_DOUBLE_EQ(Span(s, AxisY), 2) << c.name;
    // The centre keeps its place within the limits.
    EXPECT_NEAR(Fraction(s, AxisX, px), fx, 1e-12) << c.name;
    EXPECT_NEAR(Fraction(s, AxisY, py), fy, 1e-12) << c.name;
    EXPECT_EQ(s.axisState[AxisX], AxisFixed) << c.name;
    EXPECT_EQ(s.axisState[AxisY], AxisFixed) << c.name;
  }
  // On logarithmic axes each limit goes halfway on the logarithmic scale.
  SubplotRecord s = Drawn(1, 10000, 1, 100, ScaleLogX | ScaleDbY);
  double px, py;
  // Pixel (350, 250) is the centre of the rectangle zoomed below, so px and py are the point the
  // limits close in on.
  WindowToData(&s, 350, 250, &px, &py);
  ZoomToRectangle(&s, 349, 351, 249, 251);
  // Halfway between two logarithms is the square root of the product. The lower limit 1 gives
  // sqrt(1 * px); with px at 100 the new x limits would be 10 and 1000. The decibel y axis follows
  // the same rule.
  EXPECT_DOUBLE_EQ(s.currentMin[AxisX], std::sqrt(px));
  EXPECT_DOUBLE_EQ(s.currentMax[AxisX], std::sqrt(px * 10000));
  EXPECT_DOUBLE_EQ(s.currentMax[AxisY], std::sqrt(py * 100));
}

TEST(ZoomToRectangle, DraggedRectangleFillsThePlotAreaAndFixesBothAxes) {
  SubplotRecord s = Drawn(0, 10, 0, 4);
  // Dragged from the bottom right to the top left: the limits still increase.
  double x0, x1, y0, y1;
  // Window y grows downwards, so pixel 300 gives the lower y limit and pixel 100 the upper one.
  // Both corners must be read before the zoom changes the scale.
  WindowToData(&s, 150, 300, &x0, &y0);
  WindowToData(&s, 400, 100, &x1, &y1);
  // The x pixels come in descending order, and the y pixels 100 to 300 run from the higher data
  // value to the lower, so both pairs need ordering by data value.
  ZoomToRectangle(&s, 400, 150, 100, 300);
  EXPECT_DOUBLE_EQ(s.currentMin[AxisX], x0);
  EXPECT_DOUBLE_EQ(s.currentMax[AxisX], x1);
  EXPECT_DOUBLE_EQ(s.currentMin[AxisY], y0);
  EXPECT_DOUBLE_EQ(s.currentMax[AxisY], y1);
  // Laid out without margin: the rectangle now is the plot area.
  EXPECT_NEAR(WindowX(s, x0), 100, 1e-9);
  EXPECT_NEAR(WindowX(s, x1), 600, 1e-9);
  EXPECT_NEAR(WindowY(s, y0), 450, 1e-9);
  EXPECT_NEAR(WindowY(s, y1), 50, 1e-9);
  EXPECT_EQ(s.axisState[AxisX], AxisFixed);
  EXPECT_EQ(s.axisState[AxisY], AxisFixed);
  // The next drawing no longer changes the zoomed limits.
  ResetAxisLimits(&s, true);
  // These data reach far outside the zoomed limits. An automatic axis would widen to hold them;
  // the fixed state has to hold through both the reset and the accumulation.
  const double data[2] = {-100, 100};
  AccumulateDataBounds(&s, data, data, nullptr, 2);
  EXPECT_DOUBLE_EQ(s.currentMin[AxisX], x0);
  EXPECT_DOUBLE_EQ(s.currentMax[AxisY], y1);
  // Accumulating data computes the scale anew, so this also checks that fixed axes still get no
  // margin.
  EXPECT_NEAR(WindowX(s, x1), 600, 1e-9);
}

// With a first span of 1 the span may shrink to 0.05: zooming stops before
// a span whose 0.99 times is not above it.
TEST(ZoomToRectangle, FiveClicksAllowedFromASpanOfOne) {
  SubplotRecord s = Drawn(0, 1, 0, 1);
  int zooms = 0;
  // The spans run 1, 0.5, 0.25, 0.125, 0.0625, 0.03125. The check looks at the span before the
  // click: 0.0625 * 0.99 is above 0.05, so the fifth click is made and ends below the limit;
  // 0.03125 * 0.99 is not, so the last three clicks do nothing.
  for (int i = 0; i < 8; ++i) {
    const double before = Span(s, AxisX);
    ZoomToRectangle(&s, 350, 350, 250, 250);
    if (Span(s, AxisX) != before) ++zooms;
  }
  EXPECT_EQ(zooms, 5);
  EXPECT_NEAR(Span(s, AxisX), 1.0 / 32, 1e-12);
  EXPECT_NEAR(Span(s, AxisY), 1.0 / 32, 1e-12);
  EXPECT_EQ(s.xZoomLimitsRecorded, 1);
  // The bounds are 0.05 and 20 times the span at the first zoom. They still have these values
  // after five clicks, so later zooms do not record them again.
  EXPECT_DOUBLE_EQ(s.smallestSpan[0], 0.05);
  EXPECT_DOUBLE_EQ(s.largestSpan[1], 20);
}

TEST(ZoomOutAtPoint, StopsOnceTheSpanNearsTwentyTimesTheFirst) {
  SubplotRecord s = Drawn(0, 1, 0, 1);
  int zooms = 0;
  for (int i = 0; i < 8; ++i) {
    const double before = Span(s, AxisX);
    ZoomOutAtPoint(&s, 350, 250);
    if (Span(s, AxisX) != before) ++zooms;
  }
  // The first step doubles the range shown, which the automatic margin
  // makes 1 / 0.96: 16 / 0.96 × 1.01 is below 20, twice that is not.
  EXPECT_EQ(zooms, 5);
  // The factor 0.96 enters once only: after the first step the axes are fixed and have no margin,
  // so the range shown equals the limits and the later steps simply double it. As with zooming in,
  // the last permitted step may pass the bound, here to about 33.3.
  EXPECT_NEAR(Span(s, AxisX), 32 / 0.96, 1e-9);
}

TEST(EnsureNonEmptyLimits, RecordedSpansAndTheirMargins) {
  struct Case {
    double span;
    bool zoomIn, allowed;
  } cases[] = {
      {0.06, true, true},   {0.0506, true, true},   {0.0505, true, false},
      {0.05, true, false},  {19.8, false, true},    {19.81, false, false},
      {25, false, false},   {25, true, true},       {0.01, false, true},
  };
  for (const Case& c : cases) {
    SubplotRecord s = Drawn(0, 1, 0, 1);
    EXPECT_TRUE(EnsureNonEmptyLimits(&s, true));  // records 0.05 and 20
    // Setting limits directly leaves the recorded bounds alone, so each span is judged against
    // those of the first span 1.
    SetLimits(&s, AxisX, 0, c.span, AxisFixed);
    EXPECT_EQ(EnsureNonEmptyLimits(&s, c.zoomIn), c.allowed) << c.span << " " << c.zoomIn;
    // y decides as well.
    SetLimits(&s, AxisX, 0, 1, AxisFixed);
    // With x back at a span of 1, which passes in both directions, the answer now depends on y.
    SetLimits(&s, AxisY, 0, c.span, AxisFixed);
    EXPECT_EQ(EnsureNonEmptyLimits(&s, c.zoomIn), c.allowed) << c.span << " " << c.zoomIn;
    // The y span is still the one of the case, so a true result even where that span is refused
    // shows that y is not consulted.
    EXPECT_EQ(CanZoom(&s, c.zoomIn), true) << "x alone";
  }
}

TEST(EnsureNonEmptyLimits, EqualLimitsUseTheRangeShownAndUnusedAxesDoNotCount) {
  SubplotRecord s = Drawn(5, 5, 0, 1);  // x shows 4 to 6 within the margin
  s.axisState[AxisY] = AxisNoLimits;
  EXPECT_TRUE(EnsureNonEmptyLimits(&s, true));
  // The range shown is 500 / 240, about 2.08, and stands in for the span of 0; a smallest span of
  // 0.05 * 0 would put no bound on zooming in.
  EXPECT_NEAR(s.smallestSpan[0], 0.05 * 500 / 240, 1e-12);  // 500 pixels at 240 per unit
  // The shown range serves only for measuring: the equal limits themselves are left as they are.
  EXPECT_EQ(s.currentMin[AxisX], 5);
  EXPECT_EQ(s.currentMax[AxisX], 5);
  EXPECT_EQ(s.xZoomLimitsRecorded, 1);
  EXPECT_EQ(s.yZoomLimitsRecorded, 0);  // y has no limits yet
  // CanZoom takes the limits as they stand: no span, no zooming in.
  SubplotRecord c = Drawn(5, 5, 0, 1);
  EXPECT_FALSE(CanZoom(&c, true));
  // The test is strict: 0.99 times a span of 0 is not above a smallest span of 0, so zooming in is
  // refused.
  EXPECT_EQ(c.smallestSpan[0], 0);
  EXPECT_EQ(c.yZoomLimitsRecorded, 0);
}

TEST(ZoomXToInterval, ZoomsXAloneAndOnlyUntilItsLimit) {
  SubplotRecord s = Drawn(0, 10, 0, 4);
  const SubplotRecord before = s;
  double a, b;
  WindowToData(&s, 200, 0, &a, nullptr);
  WindowToData(&s, 500, 0, &b, nullptr);
  // The ends are passed in descending order, and the limits must still increase.
  ZoomXToInterval(&s, 500, 200);
  EXPECT_DOUBLE_EQ(s.currentMin[AxisX], a);
  EXPECT_DOUBLE_EQ(s.currentMax[AxisX], b);
  EXPECT_EQ(s.axisState[AxisX], AxisFixed);
  EXPECT_EQ(s.axisState[AxisY], AxisAutomatic);
  EXPECT_EQ(s.currentMin[AxisY], before.currentMin[AxisY]);
  EXPECT_EQ(s.currentMax[AxisY], before.currentMax[AxisY]);
  // An axis that the zoom does not touch gets no bounds either, so a later zoom of y starts from
  // the span y has then.
  EXPECT_EQ(s.yZoomLimitsRecorded, 0);
  // Clicks halve the span until 0.05 of the first span is near.
  SubplotRecord c = Drawn(0, 1, 0, 4);
  // An interval 2 pixels wide is a click. Five of the eight take effect, as for a rectangle.
  for (int i = 0; i < 8; ++i) ZoomXToInterval(&c, 300, 302);
  EXPECT_NEAR(Span(c, AxisX), 1.0 / 32, 1e-12);
  EXPECT_DOUBLE_EQ(Span(c, AxisY), 4);
  // From 1/32, ten doublings reach 32: at 16 the check 16 * 1.01 is still below 20, at 32 it is
  // not, so the last four calls do nothing. The bound 20 comes from the span of 1 recorded at the
  // first click. No 0.96 appears, because x is already fixed and has no margin.
  for (int i = 0; i < 14; ++i) ZoomOutXAtPoint(&c, 300);
  EXPECT_NEAR(Span(c, AxisX), 32, 1e-9);
  EXPECT_EQ(c.axisState[AxisY], AxisAutomatic);
}

TEST(ZoomOutAtPoint, DoublesTheDistancesFromThePoint) {
  SubplotRecord s = Drawn(0, 10, 0, 4);
  // Making the limits equal to the range shown lets the expected values below be computed from the
  // limits alone.
  ZoomToRectangle(&s, 100, 600, 50, 450);  // the whole area, now without margin
  double px, py;
  WindowToData(&s, 200, 150, &px, &py);
  const double lo = s.currentMin[AxisX], hi = s.currentMax[AxisX];
  ZoomOutAtPoint(&s, 200, 150);
  EXPECT_NEAR(s.currentMin[AxisX], px - 2 * (px - lo), 1e-12);
  EXPECT_NEAR(s.currentMax[AxisX], px + 2 * (hi - px), 1e-12);
  // The point stays at its pixel. Window y grows downwards, so its share of the axis is measured
  // from the bottom edge 450: 300 / 400 = 0.75.
  EXPECT_NEAR(Fraction(s, AxisY, py), (450.0 - 150) / 400, 1e-12);
  // Logarithmic: each limit's logarithmic distance from the point doubles.
  SubplotRecord g = Drawn(1, 1000, 0, 4, ScaleLogX);
  WindowToData(&g, 300, 0, &px, nullptr);
  ZoomOutAtPoint(&g, 300, 250);
  // The old lower limit is 1, whose logarithm is 0, so the general form log(px) - 2 * (log(px) -
  // log(1)) loses its last term. The new lower limit is 1 / px.
  EXPECT_NEAR(std::log(g.currentMin[AxisX]), std::log(px) - 2 * std::log(px), 1e-12);
  EXPECT_NEAR(std::log(g.currentMax[AxisX]), std::log(px) + 2 * (std::log(1000) - std::log(px)),
              1e-12);
}

TEST(ScaleXLimitsAbout, DividesTheSpansAboutThePoint) {
  SubplotRecord s = Drawn(0, 10, 0, 4);
  double px, py;
  WindowToData(&s, 250, 100, &px, &py);
  ScaleXLimitsAbout(&s, 250, 100, 4);
  EXPECT_DOUBLE_EQ(Span(s, AxisX), 2.5);
  // The y span is divided as well, from 4 to 1, although the function's name speaks of x only.
  EXPECT_DOUBLE_EQ(Span(s, AxisY), 1);
  // The distance from the point to the old lower limit 0 is px, and a quarter of it remains.
  EXPECT_NEAR(s.currentMin[AxisX], px - px / 4, 1e-12);
  EXPECT_EQ(s.axisState[AxisX], AxisFixed);
  // No zoom limits apply.
  for (int i = 0; i < 10; ++i) ScaleXLimitsAbout(&s, 250, 100, 4);
  // The span is now about 2.4e-6, far below 0.05 of the first span 10. The ratio is compared
  // because an absolute tolerance of 1e-6 would say little about so small a number.
  EXPECT_NEAR(Span(s, AxisX) / (2.5 / std::pow(4, 10)), 1, 1e-6);
}

TEST(ZoomOnA3DSubplot, ZoomsTheCamera) {
  SubplotRecord s = Drawn(0, 10, 0, 10);
  SetLimits(&s, AxisZ, 0, 10);
  s.is3D = 1;
  // With the automatic view angle on, every layout sets viewFactor back to 1, which would hide the
  // zoom.
  s.cameraFlags &= ~static_cast<uint32_t>(CameraAutoViewAngle);
  // The scale has to be computed again once the subplot is 3-D, since the limits and factors so
  // far come from the 2-D layout.
  ComputeScaleFactors(&s, true, kAutomaticMargin);
  const double limits[2] = {s.currentMin[AxisX], s.currentMax[AxisX]};
  ZoomToRectangle(&s, 300, 303, 100, 300);  // a click
  // A click doubles the view factor and zooming out halves it, so the values below alternate
  // between 1 and 2.
  EXPECT_EQ(s.viewFactor, 2);
  ZoomToRectangle(&s, 150, 400, 100, 300);  // a rectangle: no zoom in 3-D
  EXPECT_EQ(s.viewFactor, 2);
  ZoomOutAtPoint(&s, 300, 200);
  EXPECT_EQ(s.viewFactor, 1);
  // The calls for x alone act on the same camera, as a 3-D view has no separate x zoom.
  ZoomXToInterval(&s, 300, 301);
  EXPECT_EQ(s.viewFactor, 2);
  ZoomOutXAtPoint(&s, 300);
  EXPECT_EQ(s.viewFactor, 1);
  // The data limits and the automatic state are untouched: only the camera has changed, and new
  // data can still widen the axes.
  EXPECT_EQ(s.currentMin[AxisX], limits[0]);
  EXPECT_EQ(s.currentMax[AxisX], limits[1]);
  EXPECT_EQ(s.axisState[AxisX], AxisAutomatic);
}

// Without a valid scale (nothing drawn yet) no zoom or pan changes anything.
TEST(ZoomAndPan, NothingWithoutAValidScale) {
  SubplotRecord base = PlainSubplot();
  SetLimits(&base, AxisX, 0, 10);
  SetLimits(&base, AxisY, 0, 4);
  // The case rests on this: setting limits alone does not make the scale valid.
  ASSERT_EQ(base.scaleValid, 0);
  // Lambdas without captures convert to plain function pointers, so operations with different
  // parameters fit in one array.
  void (*operations[])(SubplotRecord*) = {
      [](SubplotRecord* s) { ZoomToRectangle(s, 300, 303, 100, 300); },
      [](SubplotRecord* s) { ZoomToRectangle(s, 150, 400, 100, 300); },
      [](SubplotRecord* s) { ZoomXToInterval(s, 150, 400); },
      [](SubplotRecord* s) { ScaleXLimitsAbout(s, 300, 200, 2); },
      [](SubplotRecord* s) { ZoomOutAtPoint(s, 300, 200); },
      [](SubplotRecord* s) { ZoomOutXAtPoint(s, 300); },
      [](SubplotRecord* s) { PanSubplot(s, 10, 10); },
      [](SubplotRecord* s) { PanSubplotX(s, 10); },
      [](SubplotRecord* s) { LockAxes(s); },
  };
  for (size_t i = 0; i < std::size(operations); ++i) {
    SubplotRecord s = base;
    operations[i](&s);
    // Comparing the whole record also catches side effects beyond the limits, such as recorded
    // zoom bounds or a changed axis state.
    EXPECT_EQ(std::memcmp(&s, &base, sizeof s), 0) << i;
  }
}

// A zoom whose new limits are not finite is not made: a logarithmic axis
// whose limits reach below 0 has no halfway point.
TEST(ZoomToRectangle, LimitsThatAreNotFiniteAreNotTaken) {
  SubplotRecord s = Drawn(-5, 100, 0, 4, ScaleLogX);
  const SubplotRecord before = s;
  ZoomToRectangle(&s, 300, 301, 200, 201);
  EXPECT_EQ(s.currentMin[AxisX], -5);
  EXPECT_EQ(s.axisState[AxisX], AxisAutomatic);
  // The offset shows that the refused zoom did not lay out the x axis again either.
  EXPECT_EQ(s.xOffset, before.xOffset);
}

TEST(PanSubplot, MovesTheLimitsWithTheOffsets) {
  SubplotRecord s = PlainSubplot();
  SetLimits(&s, AxisX, 0, 250, AxisCommanded);  // 2 pixels per unit
  SetLimits(&s, AxisY, 0, 40, AxisCommanded);   // -10 pixels per unit
  SetLimits(&s, AxisAltY, 1, 100, AxisCommanded);
  s.scaleFlags = ScaleLogAltY;
  // A margin of 0 makes the factors round numbers: 500 / 250 = 2 for x and -400 / 40 = -10 for y.
  ComputeScaleFactors(&s, false, 0);
  ASSERT_DOUBLE_EQ(s.xFactor, 2);
  const SubplotRecord before = s;
  // A limit moves by minus the pixels over the factor. For x that is -10 / 2 = -5, so 0..250
  // becomes -5..245; for y it is -20 / -10 = +2, so 0..40 becomes 2..42.
  PanSubplot(&s, 10, 20);
  EXPECT_DOUBLE_EQ(s.currentMin[AxisX], -5);
  EXPECT_DOUBLE_EQ(s.currentMax[AxisX], 245);
  EXPECT_DOUBLE_EQ(s.currentMin[AxisY], 2);
  EXPECT_DOUBLE_EQ(s.currentMax[AxisY], 42);
  EXPECT_DOUBLE_EQ(s.xOffset, before.xOffset + 10);
  EXPECT_DOUBLE_EQ(s.altYOffset, before.altYOffset + 20);
  // Logarithmic: both limits by the same ratio.
  EXPECT_DOUBLE_EQ(s.currentMax[AxisAltY] / s.currentMin[AxisAltY], 100);
  // The shift applies to the natural logarithm, which is 0 for the old limit 1. The factor is -400
  // / log(100), about -86.9, so the limit becomes exp(0.23), about 1.26.
  EXPECT_DOUBLE_EQ(s.currentMin[AxisAltY], std::exp(-20 / before.altYFactor));
  // Factors stay; the three axes are fixed.
  EXPECT_EQ(s.xFactor, before.xFactor);
  EXPECT_EQ(s.axisState[AxisX], AxisFixed);
  EXPECT_EQ(s.axisState[AxisY], AxisFixed);
  EXPECT_EQ(s.axisState[AxisAltY], AxisFixed);
  // z takes no part in a pan and keeps its state.
  EXPECT_EQ(s.axisState[AxisZ], AxisNoLimits);
}

TEST(PanSubplotX, MovesXAloneUnlessScalesAreTied) {
  struct Case {
    uint32_t flags;
    bool yMoves;
  } cases[] = {{0, false}, {ScaleLogY, false}, {ScaleEqual, true}, {ScalePixel, true}};
  for (const Case& c : cases) {
    SubplotRecord s = Drawn(0, 10, 0, 4, c.flags);
    const SubplotRecord before = s;
    PanSubplotX(&s, -24);
    // Moving by -24 pixels raises the limits by 24 / xFactor. Without flags the factor is 480 / 10
    // = 48, so the lower limit goes from 0 to 0.5.
    EXPECT_DOUBLE_EQ(s.currentMin[AxisX], 24 / before.xFactor) << c.flags;
    EXPECT_EQ(s.axisState[AxisX], AxisFixed) << c.flags;
    // With tied scales y becomes fixed along with x, even though its own shift is 0 pixels.
    EXPECT_EQ(s.axisState[AxisY], c.yMoves ? AxisFixed : AxisAutomatic) << c.flags;
    EXPECT_EQ(s.currentMin[AxisY], before.currentMin[AxisY]) << c.flags;  // by 0 pixels
  }
}

TEST(SyncSubplotScale, CopiesTheRangeShownByAFixedSource) {
  SubplotRecord source = Drawn(0, 10, 0, 4);
  // The zoom is what makes the source's axes fixed; from automatic axes nothing would be copied.
  ZoomToRectangle(&source, 150, 400, 100, 300);
  double x0, x1, y0, y1;
  GetVisibleXRange(&source, &x0, &x1);
  GetVisibleYRange(&source, &y0, &y1);
  // The target has another plot area and other limits, so only a copy of the data range, not of
  // factors or offsets, can pass.
  SubplotRecord s = PlainSubplot(0, 300, 0, 200);
  SetLimits(&s, AxisX, -1, 1);
  SetLimits(&s, AxisY, -1, 1);
  ComputeScaleFactors(&s, true, kAutomaticMargin);
  SyncSubplotScale(&s, &source, true, false);
  EXPECT_EQ(s.currentMin[AxisX], x0);
  EXPECT_EQ(s.currentMax[AxisX], x1);
  EXPECT_NEAR(WindowX(s, x0), 0, 1e-9);
  EXPECT_NEAR(WindowX(s, x1), 300, 1e-9);
  EXPECT_EQ(s.axisState[AxisX], AxisFixed);
  EXPECT_EQ(s.axisState[AxisY], AxisAutomatic);
  // The two flags choose the axes separately: y keeps its limits until the second call asks for
  // it.
  EXPECT_EQ(s.currentMax[AxisY], 1);
  SyncSubplotScale(&s, &source, false, true);
  EXPECT_EQ(s.currentMin[AxisY], y0);
  EXPECT_EQ(s.currentMax[AxisY], y1);
  EXPECT_EQ(s.axisState[AxisY], AxisFixed);
}

TEST(SyncSubplotScale, CopiesNothingFromAnAutomaticOr3DSource) {
  SubplotRecord automatic = Drawn(0, 10, 0, 4);
  SubplotRecord threeD = Drawn(0, 10, 0, 4);
  ZoomToRectangle(&threeD, 150, 400, 100, 300);
  // The flag is set after the zoom, since a zoom on a 3-D subplot would act on the camera and
  // leave the axes automatic. This source therefore has fixed axes and is passed over for being
  // 3-D alone.
  threeD.is3D = 1;
  for (const SubplotRecord* source : {&automatic, &threeD}) {
    SubplotRecord s = Drawn(-1, 1, -1, 1);
    const SubplotRecord before = s;
    SyncSubplotScale(&s, source, true, true);
    EXPECT_EQ(std::memcmp(&s, &before, sizeof s), 0);
  }
}

TEST(SyncSubplotScale, OverviewRectanglesOnEitherSide) {
  // A subplot showing an overview marks the source's range in it and keeps
  // its own scale.
  SubplotRecord source = Drawn(0, 10, 0, 4);
  ZoomToRectangle(&source, 150, 400, 100, 300);
  double x0, x1;
  GetVisibleXRange(&source, &x0, &x1);
  SubplotRecord s = Drawn(-20, 20, -5, 5);
  // With this flag set, the same call writes to the overview rectangle instead of to the axis
  // limits.
  s.overviewShown = 1;
  const SubplotRecord before = s;
  SyncSubplotScale(&s, &source, true, false);
  EXPECT_EQ(s.overview[0], x0);
  EXPECT_EQ(s.overview[1], x1);
  // Entries 0 and 1 hold the x range, 2 and 3 the y range. Only x was asked for, so the y pair
  // stays 0.
  EXPECT_EQ(s.overview[2], 0);
  EXPECT_EQ(s.overviewState, AxisFixed);
  EXPECT_EQ(s.currentMin[AxisX], -20);
  EXPECT_EQ(s.xFactor, before.xFactor);
  EXPECT_EQ(s.axisState[AxisX], AxisAutomatic);

  // A source showing an overview with width hands on its rectangle.
  SubplotRecord other = Drawn(-1, 1, -1, 1);
  s.overview[0] = 2;
  s.overview[1] = 3;
  s.overview[2] = s.overview[3] = 0;
  // The x axis of s itself is still automatic, so it is the state of the overview that lets its
  // range be copied. The result is 2..3, not the -20..20 of the axis.
  s.overviewState = AxisFixed;
  SyncSubplotScale(&other, &s, true, true);
  EXPECT_EQ(other.currentMin[AxisX], 2);
  EXPECT_EQ(other.currentMax[AxisX], 3);
  EXPECT_EQ(other.axisState[AxisX], AxisFixed);
  EXPECT_EQ(other.axisState[AxisY], AxisAutomatic);  // the source's y is automatic
}

// Property: zooming in and then out about the same data point gives the
// limits back, and a pan leaves every limit at its window position, on
// linear and logarithmic axes.
class ZoomModel {
 public:
  explicit ZoomModel(uint32_t seed) : random_(seed) {
    const uint32_t logX = Pick(2) ? uint32_t{ScaleLogX} : 0u;
    const uint32_t logY = Pick(2) ? uint32_t{ScaleLogY} : 0u;
    const uint32_t flags = logX | logY;
    s_ = test::PlainSubplot();
    // The flags must be in place before the loop, which asks IsLogarithmicAxis how to draw each
    // axis's limits.
    s_.scaleFlags = flags;
    for (int axis : {AxisX, AxisY}) {
      double lo, hi;
      if (IsLogarithmicAxis(&s_, axis)) {
        // Logarithmic limits are positive by construction and span half a decade to four decades.
        // Linear ones may have either sign, with a span of 0.001 to 1000, so the upper limit
        // exceeds the lower one in both cases.
        lo = std::pow(10, Uniform(-6, 3));
        hi = lo * std::pow(10, Uniform(0.5, 4));
      } else {
        lo = Uniform(-1e3, 1e3);
        hi = lo + std::pow(10, Uniform(-3, 3));
      }
      SetLimits(&s_, axis, lo, hi);
    }
    // Without a valid scale the zooms and pans would do nothing, and the checks would pass without
    // testing them.
    ComputeScaleFactors(&s_, true, kAutomaticMargin);
  }

  // The subplot is carried from step to step, so each operation starts from the limits, states and
  // rounding errors the earlier ones left.
  void Step() {
    switch (Pick(3)) {
      case 0: ZoomInThenOut(); break;
      case 1: ScaleThenUnscale(); break;
      case 2: Pan(); break;
    }
  }

 private:
  int Pick(int n) { return int(random_() % uint32_t(n)); }
  double Uniform(double a, double b) {
    return std::uniform_real_distribution<double>(a, b)(random_);
  }

  // A point of the plot area and the data point there.
  void Point(double* wx, double* wy, double* px, double* py) {
    *wx = Uniform(100, 600);
    *wy = Uniform(50, 450);
    WindowToData(&s_, *wx, *wy, px, py);
  }
  // This gives the pixel of a data point on the present scale, which differs from the pixel it was
  // picked at once a zoom has been made.
  void WindowOf(double px, double py, double* wx, double* wy) {
    DataToWindow(&s_, &px, &py, nullptr, 1, wx, wy, nullptr);
  }
  // The arrays are indexed by axis, x first and then y. Limits are compared on the scale in which
  // the axis is linear, so logarithmic axes are judged by their logarithms.
  void ExpectLimits(const double (&lo)[2], const double (&hi)[2], double tolerance) {
    for (int axis : {AxisX, AxisY}) {
      const bool logarithmic = IsLogarithmicAxis(&s_, axis);
      auto u = [&](double v) { return logarithmic ? std::log(v) : v; };
      // Rounding errors grow with the size of the limits as well as with the span. For a span of
      // 0.001 near 1000 the scale is about 1000, where the span alone would ask for more digits
      // than a double holds.
      const double scale = std::fmax(std::fabs(u(hi[axis]) - u(lo[axis])),
                                     std::fmax(std::fabs(u(lo[axis])), std::fabs(u(hi[axis]))));
      ASSERT_NEAR(u(s_.currentMin[axis]), u(lo[axis]), tolerance * scale) << axis;
      ASSERT_NEAR(u(s_.currentMax[axis]), u(hi[axis]), tolerance * scale) << axis;
    }
  }

  void ZoomInThenOut() {
    const double lo[2] = {s_.currentMin[AxisX], s_.currentMin[AxisY]};
    const double hi[2] = {s_.currentMax[AxisX], s_.currentMax[AxisY]};
    double wx, wy, px, py;
    Point(&wx, &wy, &px, &py);
    // Pans change the spans of logarithmic axes: the zoom limits start anew
    // so that every round trip is made.
    s_.xZoomLimitsRecorded = s_.yZoomLimitsRecorded = 0;
    // A rectangle of no size is a click. With the point at 4 on 0..10 it gives 2..7, and doubling
    // the distances from 4 afterwards gives 0..10 again.
    ZoomToRectangle(&s_, wx, wx, wy, wy);
    // This makes sure the zoom was really made. A refused one would leave the limits in place, and
    // zooming out alone could not give them back.
    ASSERT_EQ(s_.axisState[AxisX], AxisFixed);
    // The zoom has moved the data point to another pixel, and zooming out at the old pixel would
    // use another fixed point and miss the first limits.
    WindowOf(px, py, &wx, &wy);
    ZoomOutAtPoint(&s_, wx, wy);
    ExpectLimits(lo, hi, 1e-9);
  }
  void ScaleThenUnscale() {
    const double lo[2] = {s_.currentMin[AxisX], s_.currentMin[AxisY]};
    const double hi[2] = {s_.currentMax[AxisX], s_.currentMax[AxisY]};
    double wx, wy, px, py;
    Point(&wx, &wy, &px, &py);
    // Factors below 1 widen the limits and factors above 1 narrow them, so both directions are
    // tried first.
    const double f = Uniform(0.2, 5);
    ScaleXLimitsAbout(&s_, wx, wy, f);
    WindowOf(px, py, &wx, &wy);
    ScaleXLimitsAbout(&s_, wx, wy, 1 / f);
    ExpectLimits(lo, hi, 1e-9);
  }
  void Pan() {
    double before[4];
    WindowOf(s_.currentMin[AxisX], s_.currentMin[AxisY], &before[0], &before[1]);
    WindowOf(s_.currentMax[AxisX], s_.currentMax[AxisY], &before[2], &before[3]);
    // The offset can be far larger than the plot area: a narrow span far from 0 has a large factor
    // and so a large offset, whose rounding sets the accuracy of window positions. 600 is the far
    // edge of the plot area and serves as the least scale.
    const double scale = std::fmax(std::fmax(std::fabs(s_.xOffset), std::fabs(s_.yOffset)), 600);
    PanSubplot(&s_, Uniform(-300, 300), Uniform(-300, 300));
    double after[4];
    // The limits are read again after the pan: the new limits, not the old data values, must lie
    // at the earlier pixels.
    WindowOf(s_.currentMin[AxisX], s_.currentMin[AxisY], &after[0], &after[1]);
    WindowOf(s_.currentMax[AxisX], s_.currentMax[AxisY], &after[2], &after[3]);
    for (int i = 0; i < 4; ++i) ASSERT_NEAR(after[i], before[i], 1e-12 * scale) << i;
  }

  // Axes, limits and steps are all drawn from this one generator, so a seed repeats a whole run,
  // and an added or removed draw changes everything after it.
  std::mt19937 random_;
  SubplotRecord s_;
};

TEST(ZoomAndPan, ZoomInThenOutGivesTheLimitsBackAndPansKeepWindowPositions) {
  test::RunRandomisedModel<ZoomModel>(60, 200);
}

}  // namespace
}  // namespace oxe
