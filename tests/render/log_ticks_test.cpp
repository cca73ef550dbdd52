// Multiplier groups of logarithmic axes and the walks that step through
// ticks: which group each spacing chooses, the bounds a logarithmic axis
// cannot show, and walks that end whatever they are given.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "render/axis_ticks.h"
#include "support/special_values.h"

namespace oxe {
namespace {

using test::kNaN;
using test::kInf;

// A group as text, up to and including its closing -q: "1 2 5 -10" (the
// exact doubles are checked on their own).
std::string Group(const double* sequence) {
  std::string out;
  char buffer[32];
  for (int k = 0;; ++k) {
    std::snprintf(buffer, sizeof buffer, "%.7g", sequence[k]);
    out += (k ? " " : "") + std::string(buffer);
    if (sequence[k] <= 0) return out;
  }
}

struct LogChoice {
  double base;
  const double *ticks, *majors, *labels;
  bool ok;
};

LogChoice Choose(double lo, double hi, double tickRatio, double labelRatio) {
  LogChoice c{-1, nullptr, nullptr, nullptr, false};
  c.ok = ComputeLogTicks(lo, hi, hi, tickRatio, labelRatio, &c.base, &c.ticks, &c.majors,
                         &c.labels);
  return c;
}

TEST(ComputeLogTicks, OneToAThousand) {
  LogChoice c = Choose(1, 1000, 1.5, 2.5);
  EXPECT_TRUE(c.ok);
  EXPECT_EQ(1, c.base);
  EXPECT_EQ("1 2 5 -10", Group(c.ticks));
  EXPECT_EQ("1 -10", Group(c.majors));
  EXPECT_EQ("1 -10", Group(c.labels));

  c = Choose(1, 1000, 1.1, 2.5);
  EXPECT_TRUE(c.ok);
  EXPECT_EQ("1 1.5 2 2.5 3 3.5 4 4.5 5 6 7 8 9 -10", Group(c.ticks));
  EXPECT_EQ("1 2 3 4 5 6 7 8 9 -10", Group(c.majors));
}

// From little room per decade to much: ticks pass through the coarse groups
// (one every few decades) to the finer ones; majors stay once a decade until
// the ticks take fractional multipliers.
TEST(ComputeLogTicks, GroupByRatio) {
  struct Case {
    double ratio;
    const char* ticks;
    const char* majors;
  } cases[] = {
      {2e6, "1 -1000000", "1 -1000000"},
      {5e5, "1 -1000000", "1 -1000000"},
      {1e5, "1 -100000", "1 -10"},
      {999, "1 -1000", "1 -10"},
      {10, "1 -10", "1 -10"},
      {2, "1 2 5 -10", "1 -10"},
      {1.4, "1 2 5 -10", "1 -10"},  // 8 / 6 is too close
      {1.25, "1 2 4 6 8 -10", "1 -10"},
      {1.12, "1 2 4 6 8 -10", "1 -10"},  // 10 / 9 is too close
      // 1 to 9 and the group with halves end on the same ratio 10 / 9, so
      // the finer one is taken.
      {1.11, "1 1.5 2 2.5 3 3.5 4 4.5 5 6 7 8 9 -10", "1 2 3 4 5 6 7 8 9 -10"},
      {1.1, "1 1.5 2 2.5 3 3.5 4 4.5 5 6 7 8 9 -10", "1 2 3 4 5 6 7 8 9 -10"},
      {1.05,
       "1 1.2 1.4 1.6 1.8 2 2.2 2.4 2.6 2.8 3 3.2 3.4 3.6 3.8 4 4.5 5 5.5 6 6.5 7 7.5 8 8.5 9 "
       "9.5 -10",
       "1 2 3 4 5 6 7 8 9 -10"},
      {1.0, nullptr, "1 2 3 4 5 6 7 8 9 -10"},
      {kNaN, nullptr, "1 2 3 4 5 6 7 8 9 -10"},
  };
  for (const Case& c : cases) {
    const LogChoice got = Choose(10, 1e4, c.ratio, c.ratio);
    EXPECT_TRUE(got.ok);
    EXPECT_EQ(10, got.base);
    if (c.ticks) {
      EXPECT_EQ(c.ticks, Group(got.ticks)) << c.ratio;
    }
    EXPECT_EQ(c.majors, Group(got.majors)) << c.ratio;
  }
  // The finest group, fifty a decade, for any ratio at or below 1.
  const LogChoice finest = Choose(10, 1e4, 1.0, 1.0);
  EXPECT_EQ(1.1, finest.ticks[1]);
  EXPECT_EQ(9.8, finest.ticks[49]);
  EXPECT_EQ(-10, finest.ticks[50]);
}

// Labels go through their own, sparser groups.
TEST(ComputeLogTicks, LabelGroupByRatio) {
  struct Case {
    double ratio;
    const char* labels;
  } cases[] = {
      {2, "1 2 5 -10"},
      {1.3, "1 2 5 -10"},
      {1.25, "1 2 4 6 8 -10"},
      {1.2, "1 2 3 4 5 6 8 -10"},
      {1.15, "1 2 3 4 5 6 8 -10"},
      // As for ticks, 1 to 9 gives way to the group with halves.
      {1.11, "1 1.5 2 2.5 3 3.5 4 4.5 5 6 7 8 9 -10"},
      {1.1, "1 1.5 2 2.5 3 3.5 4 4.5 5 6 7 8 9 -10"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(c.labels, Group(Choose(10, 1e4, 100, c.ratio).labels)) << c.ratio;
  }
  const double* fine = Choose(10, 1e4, 100, 1.07).labels;
  EXPECT_EQ(2.8, fine[9]);
  EXPECT_EQ(3, fine[10]);
  EXPECT_EQ(3.5, fine[11]);
  EXPECT_EQ(-10, fine[21]);
}

TEST(ComputeLogTicks, MultipliersAreTheNearestDoubles) {
  // Every multiplier of the finest groups is the double a decimal literal gives.
  const double* fine = Choose(10, 1e4, 1.0, 1.0).ticks;
  const char* decimals[] = {"1", "1.1", "1.2", "1.3", "1.4", "1.5", "1.6", "1.7", "1.8", "1.9"};
  for (int k = 0; k < 10; ++k) EXPECT_EQ(std::strtod(decimals[k], nullptr), fine[k]) << k;
  for (int k = 10; k < 50; ++k) {
    char decimal[16];
    std::snprintf(decimal, sizeof decimal, "%d.%d", (k - 10) / 5 + 2, ((k - 10) % 5) * 2);
    EXPECT_EQ(std::strtod(decimal, nullptr), fine[k]) << decimal;
  }
}

TEST(ComputeLogTicks, DecadeBase) {
  const struct {
    double lo, hi, base;
  } cases[] = {
      {1, 1000, 1}, {1000, 1, 1}, {20, 9000, 10}, {999, 1e6, 100}, {1e4, 2e4, 1e4},
  };
  for (const auto& c : cases) {
    const LogChoice got = Choose(c.lo, c.hi, 2, 2);
    EXPECT_TRUE(got.ok);
    EXPECT_EQ(c.base, got.base) << c.lo << " " << c.hi;
  }
  // Powers of ten reached by repeated multiplication: the decade at or
  // below the smaller bound, within rounding, down to the least double.
  const double lows[] = {0.05, 3e-5, 1e-300, 1e300, 1.7e308};
  for (double lo : lows) {
    const LogChoice got = Choose(lo, 1.75e308, 2, 2);
    EXPECT_TRUE(got.ok) << lo;
    EXPECT_LE(got.base, lo * (1 + 1e-9)) << lo;
    EXPECT_GT(got.base, lo / 100) << lo;
  }
  // Below the normal doubles a tenth of the base may round to 0: the base
  // stays at the last value above 0.
  const LogChoice least = Choose(5e-324, 1, 2, 2);
  EXPECT_TRUE(least.ok);
  EXPECT_GT(least.base, 0);
  EXPECT_LT(least.base, 1e-322);
}

TEST(ComputeLogTicks, UnshowableBoundsAnswerFalseAtOnce) {
  const double bad[][2] = {{-1, 10}, {0, 10}, {kNaN, 10}, {kInf, 10}, {1, -1}, {1, 0},
                           {1, kNaN}, {1, kInf}, {-kInf, kInf}, {-5, -1}};
  for (const auto& b : bad) {
    const LogChoice c = Choose(b[0], b[1], 1.5, 2.5);
    EXPECT_FALSE(c.ok) << b[0] << " " << b[1];
    EXPECT_EQ(1, c.base);
    EXPECT_EQ("1 -10", Group(c.ticks));
    EXPECT_EQ("1 -10", Group(c.majors));
    EXPECT_EQ("1 -10", Group(c.labels));
  }
  // A span too narrow starts from the bound itself.
  const LogChoice narrow = Choose(3, 3 + 1e-9, 1.5, 2.5);
  EXPECT_FALSE(narrow.ok);
  EXPECT_EQ(3, narrow.base);
  EXPECT_EQ("1 -10", Group(narrow.ticks));
  // Narrow is relative to bounds below 1: small data spanning decades (the
  // residuals of an iteration) have their ticks.
  for (const auto& b : {std::array<double, 2>{1e-14, 1e-10}, {1e-300, 1e-290}, {2e-9, 3e-9}}) {
    const LogChoice small = Choose(b[0], b[1], 1.5, 2.5);
    EXPECT_TRUE(small.ok) << b[0];
    EXPECT_LE(small.base, b[0]) << b[0];
    EXPECT_GT(small.base, b[0] / 10) << b[0];
  }
  EXPECT_FALSE(Choose(1e-10, 1e-10 * (1 + 1e-9), 1.5, 2.5).ok);
}

// --- Walks -------------------------------------------------------------------------

std::vector<double> Linear(double first, double step, double limit) {
  std::vector<double> out;
  WalkTicks(first, step, limit, [&](double v) { out.push_back(v); });
  return out;
}

std::vector<double> Log(double base, const double* sequence, double limit) {
  std::vector<double> out;
  WalkLogSequence(base, sequence, limit, [&](double v) { out.push_back(v); });
  return out;
}

TEST(WalkTicks, StepsByAddition) {
  // Stepped values, not first + k × step: 0.1 added three times is not 0.3.
  const std::vector<double> v = Linear(0, 0.1, 0.35);
  ASSERT_EQ(4u, v.size());
  EXPECT_EQ(0.1 + 0.1 + 0.1, v[3]);
  EXPECT_EQ(std::vector<double>({-2, 0, 2, 4}), Linear(-2, 2, 6));
  EXPECT_TRUE(Linear(5, 1, 5).empty());
  EXPECT_TRUE(Linear(kNaN, 1, 5).empty());
  EXPECT_TRUE(Linear(0, 1, kNaN).empty());
}

TEST(WalkTicks, EndsWhenAStepNoLongerMovesTheValue) {
  // A minor step below one ulp of 1e10: the first value is visited, then the
  // walk ends instead of repeating it forever.
  double first, step, major, majorStep, label, labelStep;
  ASSERT_TRUE(ComputeLinearTicks(1e10, 1e10 + 1.5e-5, 1e10 + 1.5e-5, 1e-7, 1e-6, &first, &step,
                                 &major, &majorStep, &label, &labelStep));
  ASSERT_EQ(1e10, 1e10 + step);
  EXPECT_EQ(1u, Linear(first, step, 1e10 + 1.5e-5).size());
  EXPECT_EQ(1u, Linear(1e10, 0, 2e10).size());
  EXPECT_EQ(1u, Linear(1e300, 1, kInf).size());
}

TEST(WalkTicks, AtMostTenThousandValues) {
  EXPECT_EQ(size_t(kMaxTickSteps), Linear(0, 1, 1e9).size());
  EXPECT_EQ(size_t(kMaxTickSteps), Linear(0, -1, 1).size());
  int n = 0;
  WalkTicksWhile(0, 1, [](double) { return true; }, [&](double) { ++n; });
  EXPECT_EQ(kMaxTickSteps, n);
}

TEST(WalkLogSequence, CandidatesPerDecade) {
  const LogChoice c = Choose(1, 1000, 1.5, 2.5);
  EXPECT_EQ(std::vector<double>({1, 2, 5, 10, 20, 50, 100, 200, 500}), Log(c.base, c.ticks, 1000));
  // The candidates of the last decade started are all given, even above the
  // limit: callers keep those their axis shows.
  EXPECT_EQ(std::vector<double>({1, 2, 5, 10, 20, 50}), Log(c.base, c.ticks, 11));
  EXPECT_EQ(std::vector<double>({1, 10, 100}), Log(c.base, c.majors, 1000));
  // One every hundred decades from 1e-5.
  const LogChoice coarse = Choose(1e-5, 1e5, 50, 50);
  EXPECT_EQ("1 -100", Group(coarse.ticks));
  const std::vector<double> v = Log(coarse.base, coarse.ticks, 2e4);
  ASSERT_GE(v.size(), 5u);
  EXPECT_EQ(coarse.base, v[0]);
  for (size_t k = 1; k < v.size(); ++k) EXPECT_NEAR(100, v[k] / v[k - 1], 1e-9);
  EXPECT_LT(v.back(), 2e4);
  EXPECT_GE(v.back() * 100, 2e4);
}

TEST(WalkLogSequence, EndsOnAnyInput) {
  const LogChoice c = Choose(1, 1000, 1.5, 2.5);
  // A base that no group end can raise.
  EXPECT_EQ(3u, Log(0, c.ticks, 10).size());
  EXPECT_TRUE(Log(kNaN, c.ticks, 10).empty());
  EXPECT_TRUE(Log(1, c.ticks, kNaN).empty());
  // Up to the end of the double range, and no further.
  EXPECT_EQ(309u * 3, Log(1, c.ticks, kInf).size());
  const LogChoice finest = Choose(1e-300, 1e300, 1.0, 1.0);
  EXPECT_EQ(size_t(kMaxTickSteps) - size_t(kMaxTickSteps) / 51,
            Log(finest.base, finest.ticks, kInf).size());
  const double ends[] = {1, 0};  // an end of table where a group end belongs
  EXPECT_EQ(1u, Log(1, ends, 10).size());
}

}  // namespace
}  // namespace oxe
