// The simulations behind lsim and dlsim and the resampling of their curves,
// against a poison-guarded window: point times, rest before the first input,
// points skipped before tmin, stairs, initial states and refusals.
#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "figures/time_simulation.h"
#include "response_generators_test.h"

namespace oxe {
namespace {

using test::RunWithGrowth;
using test::Window;

// Nonzero, so a simulation that wrote from slot 0 instead of from the fill index would put its
// curve where the tests don't look.
constexpr int32_t kStart = 3;  // fill index of every window

// Reads want.size() values from got and no more, so a curve that came out too long passes here.
// The callers check the point count or the fill index separately.
void ExpectCurve(const double* got, const std::vector<double>& want, const std::string& what) {
  for (size_t i = 0; i < want.size(); ++i)
    EXPECT_NEAR(got[i], want[i], 1e-12) << what << " point " << i;
}

// Coefficients run from the highest power down, so {1, -0.5} is z - 0.5.
struct TfCase {
  const char* name;
  std::vector<double> num, den, inputs;
  // inputs[k] acts at time t0 + k Ts. With Ts = 0.5 and t0 = 1 the step of 1/(z-0.5) is still 0 at
  // time 1 and reaches 1 at 1.5.
  double Ts, tmin, tmax, t0;
  bool stairs;
  // Expected points, not samples: with stairs a sample y at time t gives the two points (t, y) and
  // (t + Ts, y), so three samples make six entries.
  std::vector<double> times, values;
};

TEST(SimulateDiscreteTf, CurvesOfTheRecursion) {
  const std::vector<double> ones(10, 1.0);
  const TfCase cases[] = {
      {"step of 1/(z-0.5)", {1}, {1, -0.5}, ones, 1, 0, 4, 0, false,
       {0, 1, 2, 3, 4}, {0, 1, 1.5, 1.75, 1.875}},
      {"leading coefficient divides", {2}, {2, -1}, ones, 1, 0, 3, 0, false,
       {0, 1, 2, 3}, {0, 1, 1.5, 1.75}},
      {"impulse: later inputs count as 0", {1}, {1, -0.5}, {1}, 1, 0, 4, 0, false,
       {0, 1, 2, 3, 4}, {0, 1, 0.5, 0.25, 0.125}},
      {"biproper: no sample of delay", {1, 0}, {1, -0.5}, ones, 1, 0, 2, 0, false,
       {0, 1, 2}, {1, 1.5, 1.75}},
      {"at rest before time 0", {1}, {1, -0.5}, ones, 1, -2, 3, 0, false,
       {-2, -1, 0, 1, 2, 3}, {0, 0, 0, 1, 1.5, 1.75}},
      {"points before tmin dropped", {1}, {1, -0.5}, ones, 1, 2, 4, 0, false,
       {2, 3, 4}, {1.5, 1.75, 1.875}},
      {"inputs start at t0", {1}, {1, -0.5}, ones, 0.5, 0, 2, 1, false,
       {0, 0.5, 1, 1.5, 2}, {0, 0, 0, 1, 1.5}},
      {"stairs", {1}, {1, -0.5}, ones, 1, 0, 2, 0, true,
       {0, 1, 1, 2, 2, 3}, {0, 0, 1, 1, 1.5, 1.5}},
      {"empty range", {1}, {1, -0.5}, ones, 1, 0, -5, 0, false, {}, {}},
  };
  for (const TfCase& c : cases) {
    const auto call = [&c](double* list, int32_t capacity, int32_t* fill) {
      // The function takes polynomial degrees, hence size minus 1, but the number of inputs as a
      // plain count.
      return SimulateDiscreteTf(c.num.data(), static_cast<int32_t>(c.num.size()) - 1, c.den.data(),
                                static_cast<int32_t>(c.den.size()) - 1, c.inputs.data(),
                                static_cast<int32_t>(c.inputs.size()), c.Ts, c.tmin, c.tmax, c.t0,
                                c.stairs, list, capacity, fill);
    };
    const Window w = RunWithGrowth(call, 2000, kStart);
    const int32_t n = static_cast<int32_t>(c.times.size());
    // The record is the point count, n times, then n values: 1 + 2n slots. Five points move the
    // fill index from 3 to 14.
    EXPECT_EQ(w.At(kStart, 0), n) << c.name;
    EXPECT_EQ(w.fill, kStart + 1 + 2 * n) << c.name;
    ExpectCurve(&w.slots[kStart + 1], c.times, std::string(c.name) + " time");
    ExpectCurve(&w.slots[kStart + 1 + n], c.values, std::string(c.name) + " value");
  }
}

TEST(SimulateDiscreteTf, NoPeriodGivesACurveOfNoPoints) {
  const double num[] = {1}, den[] = {1, -0.5}, u[] = {1, 1};
  // NaN is listed apart because it compares false with everything, so a test for Ts <= 0 alone
  // would let it through.
  for (double Ts : {0.0, -1.0, std::nan("")}) {
    Window w(10, kStart);
    EXPECT_EQ(SimulateDiscreteTf(num, 0, den, 1, u, 2, Ts, 0, 5, 0, false, w.data(), w.capacity, &w.fill), kOk);
    EXPECT_EQ(w.fill, kStart + 1);
    EXPECT_EQ(w.At(kStart, 0), 0.0);
    // Capacity equals the fill index, so there is no room even for the count of 0. The call has to
    // report overflow and leave the fill index where it was.
    Window full(kStart, kStart);
    EXPECT_EQ(SimulateDiscreteTf(num, 0, den, 1, u, 2, Ts, 0, 5, 0, false, full.data(), full.capacity,
                                 &full.fill), kPlotOverflow);
    EXPECT_EQ(full.fill, kStart);
    EXPECT_TRUE(full.GuardIntact());
  }
}

// Neither limit yields a sample count that fits an int32_t, and converting such a double to an
// integer is undefined in C++. The refusal is kObjectTooLarge, not kPlotOverflow, and not even the
// count slot is taken.
TEST(SimulateDiscreteTf, RangesBeyondAnyListAreTooLarge) {
  const double num[] = {1}, den[] = {1, -0.5}, u[] = {1};
  for (double tmax : {1e300, std::nan("")}) {
    Window w(100, kStart);
    EXPECT_EQ(SimulateDiscreteTf(num, 0, den, 1, u, 1, 1, 0, tmax, 0, false, w.data(), w.capacity, &w.fill),
              kObjectTooLarge);
    EXPECT_EQ(w.fill, kStart);
    EXPECT_TRUE(w.GuardIntact());
  }
}

struct SsCase {
  const char* name;
  std::vector<double> A, B, C, D;  // D empty: none
  int32_t n, nu, ny;
  std::vector<double> inputs;  // one row of nu values per sample
  std::vector<double> x0;      // empty: none
  double Ts, tmin, tmax, t0;
  bool stairs;
  std::vector<double> times;
  // One inner vector per output, ny in all. The empty range still needs one empty vector, because
  // the check loop indexes it.
  std::vector<std::vector<double>> outputs;
};

// A is stored row by row, as the case with two states shows: {0, 1, 0, 0} feeds the second state
// into the first. At k = 2 the first state is 10 + 2 = 12, and feedthrough adds the second input,
// 30, to give 42. Once the inputs run out they count as 0, so D adds nothing at k = 3.
TEST(SimulateDiscreteSs, CurvesOfTheStateRecursion) {
  const std::vector<double> ones(10, 1.0);
  const SsCase cases[] = {
      {"step of 1/(z-0.5)", {0.5}, {1}, {1}, {}, 1, 1, 1, ones, {}, 1, 0, 4, 0, false,
       {0, 1, 2, 3, 4}, {{0, 1, 1.5, 1.75, 1.875}}},
      {"feedthrough while inputs last", {0.5}, {1}, {1}, {2}, 1, 1, 1, {1, 1}, {}, 1, 0, 4, 0, false,
       {0, 1, 2, 3, 4}, {{2, 3, 1.5, 0.75, 0.375}}},
      {"at rest before time 0", {0.5}, {1}, {1}, {}, 1, 1, 1, ones, {}, 1, -2, 2, 0, false,
       {-2, -1, 0, 1, 2}, {{0, 0, 0, 1, 1.5}}},
      {"samples before tmin run silently", {0.5}, {1}, {1}, {}, 1, 1, 1, ones, {}, 1, 2, 4, 0, false,
       {2, 3, 4}, {{1.5, 1.75, 1.875}}},
      {"initial state: no time before 0", {0.5}, {1}, {1}, {}, 1, 1, 1, {}, {4}, 1, -2, 3, 0, false,
       {0, 1, 2, 3}, {{4, 2, 1, 0.5}}},
      {"inputs start at t0", {0.5}, {1}, {1}, {}, 1, 1, 1, ones, {}, 0.5, 0, 2, 1, false,
       {0, 0.5, 1, 1.5, 2}, {{0, 0, 0, 1, 1.5}}},
      {"two states, two inputs, two outputs", {0, 1, 0, 0}, {1, 0, 0, 1}, {1, 0, 0, 1}, {0, 1, 1, 0},
       2, 2, 2, {1, 10, 2, 20, 3, 30}, {}, 1, 0, 3, 0, false,
       {0, 1, 2, 3}, {{10, 21, 42, 23}, {1, 12, 23, 30}}},
      {"stairs on every output", {0.5}, {1}, {1, 2}, {}, 1, 1, 2, ones, {}, 1, 0, 2, 0, true,
       {0, 1, 1, 2, 2, 3}, {{0, 0, 1, 1, 1.5, 1.5}, {0, 0, 2, 2, 3, 3}}},
      {"empty range", {0.5}, {1}, {1}, {}, 1, 1, 1, ones, {}, 1, 0, -5, 0, false, {}, {{}}},
  };
  for (const SsCase& c : cases) {
    // SimulateDiscreteSs gets the write position and the remaining room instead of a fill index,
    // and returns its count through a pointer. The lambda adapts that to the signature
    // RunWithGrowth is given, and advances fill only on success.
    const auto call = [&c](double* list, int32_t capacity, int32_t* fill) {
      int32_t count = -1;
      const int status = SimulateDiscreteSs(
          c.A.data(), c.B.data(), c.C.data(), c.D.empty() ? nullptr : c.D.data(), c.n, c.nu, c.ny,
          c.inputs.data(), static_cast<int32_t>(c.inputs.size()) / c.nu, c.Ts, c.tmin, c.tmax, c.t0,
          c.x0.empty() ? nullptr : c.x0.data(), c.stairs, list + *fill, capacity - *fill, &count);
      if (status == kOk) *fill += (1 + c.ny) * count;
      return status;
    };
    const Window w = RunWithGrowth(call, 2000, kStart);
    const int32_t n = static_cast<int32_t>(c.times.size());
    // No count slot here, unlike the transfer function's record: n times come first at kStart, and
    // output j starts at kStart + (1 + j) n.
    EXPECT_EQ(w.fill, kStart + (1 + c.ny) * n) << c.name;
    ExpectCurve(&w.slots[kStart], c.times, std::string(c.name) + " time");
    for (int32_t j = 0; j < c.ny; ++j)
      ExpectCurve(&w.slots[static_cast<size_t>(kStart + (1 + j) * n)], c.outputs[static_cast<size_t>(j)],
                  std::string(c.name) + " output " + std::to_string(j));
  }
}

TEST(SimulateDiscreteSs, NoPeriodGivesEmptyCurvesWithTheirCount) {
  const double A[] = {0.5}, B[] = {1}, C[] = {1}, u[] = {1, 1};
  for (double Ts : {0.0, -1.0, std::nan("")}) {
    Window w(10, kStart);
    // Starts at 99 so that the 0 checked below must have been written by the call.
    int32_t count = 99;
    EXPECT_EQ(SimulateDiscreteSs(A, B, C, nullptr, 1, 1, 1, u, 2, Ts, 0, 5, 0, nullptr, false,
                                 w.data() + kStart, w.capacity - kStart, &count), kOk);
    EXPECT_EQ(count, 0);
    for (int32_t i = kStart; i < w.capacity; ++i) EXPECT_EQ(w.slots[static_cast<size_t>(i)], test::kPoison);
    EXPECT_TRUE(w.GuardIntact());
  }
}

TEST(SimulateDiscreteSs, RangesBeyondAnyListAreTooLarge) {
  const double A[] = {0.5}, B[] = {1}, C[] = {1}, u[] = {1};
  Window w(100, kStart);
  int32_t count = 99;
  EXPECT_EQ(SimulateDiscreteSs(A, B, C, nullptr, 1, 1, 1, u, 1, 1, 0, 1e300, 0, nullptr, false,
                               w.data() + kStart, w.capacity - kStart, &count), kObjectTooLarge);
  // The count is set to 0 on refusal too, so a caller doesn't read a stale number.
  EXPECT_EQ(count, 0);
  EXPECT_TRUE(w.GuardIntact());
}

struct ResampleCase {
  const char* name;
  int32_t curves;
  std::vector<double> block;  // old times, then the curves
  std::vector<double> newTimes;
  std::vector<double> result;  // new times, then the curves
};

// A new time before the first old one gives 0, and one past the last old time holds the last
// value, as 30 at time 4. That hold applies only if some new time lies before the last old one;
// otherwise the whole curve is 0, as for new times 2 and 5 against old times 0 to 2.
TEST(ResampleCurves, InterpolatesInPlace) {
  const ResampleCase cases[] = {
      {"before, between, at and after the old times", 2,
       {0, 1, 2, 3, 0, 10, 20, 30, 5, 5, 5, 7},
       {-1, 0.5, 2.5, 3, 4},
       {-1, 0.5, 2.5, 3, 4, 0, 5, 25, 30, 30, 0, 5, 6, 7, 7}},
      {"more old points than new", 1, {0, 1, 2, 3, 0, 2, 4, 6}, {1.25}, {1.25, 2.5}},
      {"every new time after the last old one", 1, {0, 1, 2, 1, 2, 3}, {2, 5}, {2, 5, 0, 0}},
      {"a single old point", 1, {0, 4}, {0, 1}, {0, 1, 0, 0}},
      {"no new time", 1, {0, 1, 2, 3}, {}, {}},
  };
  for (const ResampleCase& c : cases) {
    const int32_t n = static_cast<int32_t>(c.block.size()) / (c.curves + 1);
    const int32_t q = static_cast<int32_t>(c.newTimes.size());
    // Room for the longer of the old and new curves plus q more slots, for the times and each
    // curve. Two curves with n = 4 and q = 5 need 3 * (5 + 5) = 30 slots, though the result fills
    // only 15.
    const int64_t room = (c.curves + 1) * (std::max(n, q) + q);
    Window small(static_cast<int32_t>(room) - 1 + kStart, kStart);
    std::copy(c.block.begin(), c.block.end(), small.slots.begin() + kStart);
    // Taken once the block is in place: one slot too few must be refused before anything is
    // overwritten, since the old curves exist only in this buffer.
    const std::vector<double> before = small.slots;
    if (room > 0) {
      EXPECT_EQ(ResampleCurves(small.data() + kStart, c.curves, n, room - 1, c.newTimes.data(), q),
                kPlotOverflow) << c.name;
      EXPECT_EQ(small.slots, before) << c.name;
    }
    Window w(static_cast<int32_t>(room) + kStart, kStart);
    std::copy(c.block.begin(), c.block.end(), w.slots.begin() + kStart);
    EXPECT_EQ(ResampleCurves(w.data() + kStart, c.curves, n, room, c.newTimes.data(), q), kOk) << c.name;
    EXPECT_TRUE(w.GuardIntact()) << c.name;
    // The result is packed by q, not by the old n, so one comparison covers the new times and all
    // curves in sequence.
    ExpectCurve(&w.slots[kStart], c.result, c.name);
  }
}

}  // namespace
}  // namespace oxe
