// hstep against a poison-guarded window: a controller held between samples
// followed by a continuous plant, sampled several times per period.
#include <cmath>
#include <vector>

#include "response_generators_test.h"

namespace oxe {
namespace {

using test::LineStyle;
using test::RunWithGrowth;
using test::Window;

struct Hstep {
  std::vector<double> numD, denD, numG, denG;
  double Ts = 0.5;
  StyleRecord style = LineStyle();
  test::GeneratorCall Call() {
    return [this](double* list, int32_t capacity, int32_t* fill) {
      return HstepResponseData(list, capacity, fill, numD.data(), static_cast<int32_t>(numD.size()) - 1,
                               denD.data(), static_cast<int32_t>(denD.size()) - 1, numG.data(),
                               static_cast<int32_t>(numG.size()) - 1, denG.data(),
                               static_cast<int32_t>(denG.size()) - 1, Ts, &style, -1, 4, nullptr);
    };
  }
};

using test::PointTime;
using test::PointValue;

TEST(Hstep, ControllerFollowedByPlant) {
  struct Case {
    const char* name;
    std::vector<double> numD, denD;
    int32_t points;      // lead-in included
    double fastPeriod;   // Ts / samples per period
    double delay;        // of the plant's step response 1 - e^-t
  };
  const Case cases[] = {
      // Final time 10 + 10 = 20, 40 periods: 200 div 40 = 5, raised to 6.
      {"Dz = 1", {1}, {1}, 2 + 241, 0.5 / 6, 0.0},
      // The pole at z = 0 adds no time: 10, 20 periods, 10 samples each.
      {"Dz = 1/z holds the step one period back", {1}, {1, 0}, 2 + 201, 0.05, 0.5},
      {"Dz = 2/(2z) divides by its leading coefficient", {2}, {2, 0}, 2 + 201, 0.05, 0.5},
  };
  for (const Case& c : cases) {
    Hstep hs{c.numD, c.denD, {1}, {1, 1}};
    const Window w = RunWithGrowth(hs.Call());
    ASSERT_EQ(w.At(3, 12), c.points) << c.name;
    EXPECT_EQ(w.fill, 3 + 2 * c.points + 13) << c.name;
    EXPECT_EQ(w.At(3, 0), 1) << c.name;
    EXPECT_EQ(w.At(3, 2), 4) << c.name;
    EXPECT_EQ(w.At(3, 3), 2 * c.points + 9) << c.name;
    EXPECT_EQ(PointTime(w, 0), 0);
    EXPECT_EQ(PointValue(w, 0), 0);
    EXPECT_EQ(PointTime(w, 1), 0);
    EXPECT_EQ(PointValue(w, 1), 0);
    for (int k = 0; k + 2 < c.points; k += 7) {
      const double t = k * c.fastPeriod;
      EXPECT_NEAR(PointTime(w, k + 2), t, 1e-12) << c.name << " point " << k;
      const double want = t < c.delay - 1e-9 ? 0.0 : 1 - std::exp(-(t - c.delay));
      EXPECT_NEAR(PointValue(w, k + 2), want, 1e-12) << c.name << " point " << k;
    }
  }
}

TEST(Hstep, PolesOnlyAtRestGiveTheFallbackRange) {
  // Every pole at z = 1 or s = 0: no final time from the poles; 10 is used
  // so that the count of periods is never 0.
  Hstep hs{{1}, {1, -1}, {1}, {1, 0}};
  const Window w = RunWithGrowth(hs.Call());
  ASSERT_EQ(w.At(3, 12), 2 + 201);
  EXPECT_NEAR(PointTime(w, 202), 10, 1e-12);
  for (int k = 0; k < 203; ++k) EXPECT_TRUE(std::isfinite(PointValue(w, k))) << k;
}

TEST(Hstep, Refusals) {
  Hstep improper{{1}, {1}, {1, 0}, {1}};
  Window w(1000, 3);
  EXPECT_EQ(improper.Call()(w.data(), w.capacity, &w.fill), kIncompatibleSize);
  EXPECT_EQ(w.fill, 3);
  EXPECT_TRUE(w.GuardIntact());
  Hstep fine{{1}, {1}, {1}, {1, 1}};
  fine.Ts = 1e-6;  // far too many fast samples
  EXPECT_EQ(fine.Call()(w.data(), w.capacity, &w.fill), kObjectTooLarge);
  EXPECT_EQ(w.fill, 3);
  EXPECT_TRUE(w.GuardIntact());
}

}  // namespace
}  // namespace oxe
