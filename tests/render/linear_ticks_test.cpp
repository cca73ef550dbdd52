// Steps of linear axes: minor, major and label steps and where each starts.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>

#include "render/axis_ticks.h"
#include "support/special_values.h"

namespace oxe {
namespace {

using test::kNaN;
using test::kInf;

struct Steps {
  double firstTick, tickStep, firstMajor, majorStep, firstLabel, labelStep;
};

struct LinearCase {
  const char* what;
  double lo, hi, labelLimit, minTick, minLabel;
  bool ok;
  Steps want;
};

// Equal, or both NaN; steps are sums and products of decimal fractions, so
// a few ulps are allowed.
void ExpectValue(double want, double got, const char* field, const char* what) {
  if (std::isnan(want)) {
    EXPECT_TRUE(std::isnan(got)) << what << ": " << field << " = " << got;
    return;
  }
  EXPECT_NEAR(want, got, 1e-12 * (1 + std::fabs(want))) << what << ": " << field;
}

TEST(ComputeLinearTicks, CasesTable) {
  const double mid = 1 + 0.5e-9;
  const LinearCase cases[] = {
      {"unit span", 0, 1, 0.95, 0.05, 0.15, true, {0, 0.1, 0, 1, 0, 0.2}},
      {"ten units", 0, 10, 9, 0.1, 0.6, true, {0, 0.2, 0, 10, 0, 1}},
      {"negative start", -3.7, 12.2, 11, 0.2, 1.2, true, {-3.5, 0.5, 0, 10, -2, 2}},
      {"too narrow", 1, 1 + 1e-9, 1, 0.1, 0.1, false, {mid, 1, mid, 1, mid, 1}},
      {"too wide", 0, 1e307, 1e307, 1, 1, false, {5e306, 1, 5e306, 1, 5e306, 1}},
      {"data of size 1e20", 0, 3e20, 3e20, 2e18, 6e19, true, {0, 5e18, 0, 1e20, 0, 1e20}},
      {"NaN bound", kNaN, 1, 1, 0.1, 0.1, false, {1, 1, 1, 1, 1, 1}},
      {"infinite bounds", kInf, kInf, 1, 0.1, 0.1, false, {1, 1, 1, 1, 1, 1}},
      {"both infinities", -kInf, kInf, 1, 0.1, 0.1, false, {kNaN, 1, kNaN, 1, kNaN, 1}},
      // Label steps, in the order they are tried.
      {"labels at every tick", 0, 1, 10, 0.05, 0.05, true, {0, 0.1, 0, 1, 0, 0.1}},
      {"labels at every major", 0, 1, 10, 0.3, 0.6, true, {0, 0.5, 0, 1, 0, 1}},
      {"labels at every second major", 0, 1, 10, 0.3, 1.5, true, {0, 0.5, 0, 1, 0, 2}},
      {"majors a decade apart when the decade is too fine", 0, 1, 10, 2, 5, true,
       {0, 5, 0, 10, 0, 5}},
      // Labels from the decade above: the first step that fits ...
      {"a half decade fits", 0, 10, 100, 0.1, 30, true, {0, 0.2, 0, 10, 0, 50}},
      // ... or whose next finer step would crowd them ...
      {"a finer step would crowd", 0, 10, 5, 0.1, 30, true, {0, 0.2, 0, 10, 0, 50}},
      // ... else the finest, a twentieth of it.
      {"nothing fits", 0, 10, 4, 0.1, 3, true, {0, 0.2, 0, 10, 0, 5}},
      // Still below the label step: one label is left, moved past the first
      // when the next one stays below the limit.
      {"one label left at the start", 0, 10, 9, 0.1, 500, true, {0, 0.2, 0, 10, 0, 1000}},
      {"one label left, moved on", 0, 10, 150, 0.1, 500, true, {0, 0.2, 0, 10, 100, 1000}},
  };
  for (const LinearCase& c : cases) {
    Steps got{};
    const bool ok = ComputeLinearTicks(c.lo, c.hi, c.labelLimit, c.minTick, c.minLabel,
                                       &got.firstTick, &got.tickStep, &got.firstMajor,
                                       &got.majorStep, &got.firstLabel, &got.labelStep);
    EXPECT_EQ(c.ok, ok) << c.what;
    ExpectValue(c.want.firstTick, got.firstTick, "firstTick", c.what);
    ExpectValue(c.want.tickStep, got.tickStep, "tickStep", c.what);
    ExpectValue(c.want.firstMajor, got.firstMajor, "firstMajor", c.what);
    ExpectValue(c.want.majorStep, got.majorStep, "majorStep", c.what);
    ExpectValue(c.want.firstLabel, got.firstLabel, "firstLabel", c.what);
    ExpectValue(c.want.labelStep, got.labelStep, "labelStep", c.what);
  }
}

TEST(ComputeLinearTicks, SwappedBoundsGiveTheSameSteps) {
  const double spans[][5] = {
      {0, 1, 0.95, 0.05, 0.15}, {-3.7, 12.2, 11, 0.2, 1.2}, {0, 10, 150, 0.1, 500},
      {2e-6, 7e-6, 6e-6, 1e-7, 5e-7}, {-1e12, -4e11, -5e11, 1e9, 1e10},
  };
  for (const auto& a : spans) {
    Steps up{}, down{};
    const bool okUp = ComputeLinearTicks(a[0], a[1], a[2], a[3], a[4], &up.firstTick,
                                         &up.tickStep, &up.firstMajor, &up.majorStep,
                                         &up.firstLabel, &up.labelStep);
    const bool okDown = ComputeLinearTicks(a[1], a[0], a[2], a[3], a[4], &down.firstTick,
                                           &down.tickStep, &down.firstMajor, &down.majorStep,
                                           &down.firstLabel, &down.labelStep);
    EXPECT_TRUE(okUp);
    EXPECT_EQ(okUp, okDown);
    EXPECT_EQ(0, std::memcmp(&up, &down, sizeof up)) << a[0] << " " << a[1];
  }
}

TEST(ComputeLinearTicks, LabelOutputsOnlyWhenAsked) {
  double tick = -1, tickStep = -1, major = -1, majorStep = -1;
  EXPECT_TRUE(ComputeLinearTicks(0, 10, 9, 0.1, 0.6, &tick, &tickStep, &major, &majorStep, nullptr,
                                 nullptr));
  EXPECT_EQ(0.2, tickStep);
  EXPECT_EQ(10, majorStep);
  // The failures too leave the label outputs alone.
  EXPECT_FALSE(ComputeLinearTicks(kNaN, 1, 1, 1, 1, &tick, &tickStep, &major, &majorStep, nullptr,
                                  nullptr));
  EXPECT_FALSE(ComputeLinearTicks(1, 1, 1, 1, 1, &tick, &tickStep, &major, &majorStep, nullptr,
                                  nullptr));
  EXPECT_EQ(1, tick);
}

// Over many spans and scales: the steps are positive, the first of each kind
// lies in the span and on a multiple of its step, minor steps divide the
// major step, and a label step is never finer than asked unless only one
// label is left.
// Spans below 1e-8 have ticks when their bounds are as small as they are:
// the narrowest span is 1e-8 of the bounds' magnitude, capped at 1.
TEST(ComputeLinearTicks, NarrowSpansOfSmallData) {
  struct Case {
    double lo, hi;
    bool ticks;
  } const cases[] = {
      {0, 2e-9, true},           {-3e-9, 3e-9, true},      {1e-9, 1.5e-9, true},
      {1e-9, 1e-9 + 1e-18, false}, {1, 1 + 1e-9, false},     {5, 5, false},
      {0, 0, false},             {1e-300, 2e-300, true},
  };
  for (const Case& c : cases) {
    Steps s{};
    EXPECT_EQ(ComputeLinearTicks(c.lo, c.hi, c.hi, (c.hi - c.lo) / 50, (c.hi - c.lo) / 5,
                                 &s.firstTick, &s.tickStep, &s.firstMajor, &s.majorStep,
                                 &s.firstLabel, &s.labelStep),
              c.ticks)
        << c.lo << " " << c.hi;
    if (!c.ticks) continue;
    EXPECT_GT(s.tickStep, 0);
    EXPECT_GE(s.firstTick, c.lo - 1e-9 * (c.hi - c.lo));
    EXPECT_LE(s.firstTick, c.hi);
    EXPECT_GE(s.labelStep, (c.hi - c.lo) / 5 * (1 - 1e-12));
  }
}

TEST(ComputeLinearTicks, StepsAreConsistentOverManySpans) {
  const double scales[] = {1e-7, 3e-3, 0.25, 1, 7, 1e3, 4.5e8, 1e15};
  const double offsets[] = {-5.5, -1, 0, 0.3, 2, 100};
  const double widths[] = {0.0123, 0.4, 1, 2.5, 9.99, 47};
  for (double scale : scales) {
    for (double offset : offsets) {
      for (double width : widths) {
        const double lo = offset * scale, hi = (offset + width) * scale;
        if (hi - lo < 1e-8) continue;  // no ticks at all, tested above
        const double minTick = width * scale / 80, minLabel = width * scale / 9;
        Steps s{};
        ASSERT_TRUE(ComputeLinearTicks(lo, hi, hi, minTick, minLabel, &s.firstTick, &s.tickStep,
                                       &s.firstMajor, &s.majorStep, &s.firstLabel, &s.labelStep))
            << lo << " " << hi;
        const double eps = 1e-9 * (hi - lo);
        EXPECT_GT(s.tickStep, 0);
        EXPECT_GE(s.firstTick, lo - eps);
        EXPECT_LT(s.firstTick, lo + s.tickStep + eps);
        EXPECT_GE(s.firstMajor, lo - eps);
        EXPECT_LE(s.firstMajor, hi + eps);
        const double ratio = s.majorStep / s.tickStep;
        EXPECT_NEAR(ratio, std::round(ratio), 1e-6) << lo << " " << hi;
        EXPECT_GE(s.tickStep, minTick * (1 - 1e-12));
        if (s.labelStep < 10 * (hi - lo)) {
          EXPECT_GE(s.labelStep, minLabel * (1 - 1e-12)) << lo << " " << hi;
          EXPECT_GE(s.firstLabel, lo - eps);
        }
      }
    }
  }
}

}  // namespace
}  // namespace oxe
