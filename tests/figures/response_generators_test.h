// A display-list window for the curve generators: the list lies in a buffer
// whose slots past the capacity hold a poison value, so that a write beyond
// the capacity is seen; a refusal must leave the fill index and the poison
// as they were, and the repeat with more room gives the same list.
#pragma once

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <vector>

#include "engine/arguments/args.h"
#include "engine/status.h"
#include "figures/plot_memory.h"
#include "figures/response_generators.h"
#include "figures/styles.h"
#include "figures/subplot_record.h"
#include "figures/subplot_scale.h"
#include "numerics/control/control.h"
#include "support/test_host.h"
#include "support/value_builders.h"

namespace oxe::test {

inline constexpr double kPoison = -7.77e300;
inline constexpr int32_t kGuardSlots = 64;

struct Window {
  std::vector<double> slots;
  int32_t capacity = 0;
  int32_t fill = 0;
  explicit Window(int32_t capacity, int32_t fill = 0)
      : slots(static_cast<size_t>(capacity + kGuardSlots), kPoison), capacity(capacity), fill(fill) {
    for (int32_t i = 0; i < fill; ++i) slots[static_cast<size_t>(i)] = 1.0;
  }
  double* data() { return slots.data(); }
  bool GuardIntact() const {
    for (size_t i = static_cast<size_t>(capacity); i < slots.size(); ++i)
      if (slots[i] != kPoison) return false;
    return true;
  }
  // The object at `start`: slot `k`.
  double At(int32_t start, int32_t k) const { return slots[static_cast<size_t>(start + k)]; }
};

// Object j of equal objects from slot 3, `stride` slots apart: its point
// count, and its point k as (time, value).
inline int32_t PointCount(const Window& w, int64_t stride = 0, int j = 0) {
  return static_cast<int32_t>(w.At(static_cast<int32_t>(3 + j * stride), 12));
}
inline double PointTime(const Window& w, int k, int64_t stride = 0, int j = 0) {
  return w.At(static_cast<int32_t>(3 + j * stride), 13 + k);
}
inline double PointValue(const Window& w, int k, int64_t stride = 0, int j = 0) {
  return w.At(static_cast<int32_t>(3 + j * stride), 13 + PointCount(w, stride, j) + k);
}

// One generator call on a window of `capacity` slots.
using GeneratorCall = std::function<int(double* list, int32_t capacity, int32_t* fill)>;

// Runs the call with growing room: every refusal answers 10001 with the fill
// and the guard unchanged; the first success is repeated with ample room and
// must give the same list. Answers the window of the ample run.
inline Window RunWithGrowth(const GeneratorCall& call, int32_t ample = 200000, int32_t fill = 3) {
  Window big(ample, fill);
  const int status = call(big.data(), big.capacity, &big.fill);
  EXPECT_EQ(status, kOk);
  EXPECT_TRUE(big.GuardIntact());
  const int32_t used = big.fill;
  for (int32_t capacity = fill; capacity < ample; capacity += capacity < 64 ? 1 : capacity / 8) {
    Window w(capacity, fill);
    const int s = call(w.data(), w.capacity, &w.fill);
    EXPECT_TRUE(w.GuardIntact()) << "capacity " << capacity;
    if (s == kPlotOverflow) {
      EXPECT_EQ(w.fill, fill) << "capacity " << capacity;
      continue;
    }
    EXPECT_EQ(s, kOk) << "capacity " << capacity;
    EXPECT_EQ(w.fill, used) << "capacity " << capacity;
    for (int32_t i = 0; i < used && i < w.fill; ++i)
      if (!(w.slots[static_cast<size_t>(i)] == big.slots[static_cast<size_t>(i)] ||
            (std::isnan(w.slots[static_cast<size_t>(i)]) && std::isnan(big.slots[static_cast<size_t>(i)])))) {
        ADD_FAILURE() << "slot " << i << " differs at capacity " << capacity;
        break;
      }
    break;
  }
  return big;
}

// One call with ample room (for a generator whose smaller windows give a
// shorter curve instead of a refusal).
inline Window RunAmple(const GeneratorCall& call, int32_t ample = 200000, int32_t fill = 3) {
  Window w(ample, fill);
  EXPECT_EQ(call(w.data(), w.capacity, &w.fill), kOk);
  EXPECT_TRUE(w.GuardIntact());
  return w;
}

inline StyleRecord LineStyle(uint8_t line = '-', uint8_t flags = 0) {
  StyleRecord s;
  InitStyleRecord(&s);
  s.lineStyle = line;
  s.flags = flags;
  return s;
}

inline ResponseModel TransferFunction(std::vector<double>& num, std::vector<double>& den) {
  ResponseModel m;
  m.kind = 0;
  m.num = num.data();
  m.den = den.data();
  m.numDegree = static_cast<int32_t>(num.size()) - 1;
  m.denDegree = static_cast<int32_t>(den.size()) - 1;
  return m;
}

inline ResponseModel StateSpace(std::vector<double>& A, std::vector<double>& B,
                                std::vector<double>& C, std::vector<double>* D, int32_t n,
                                int32_t nu, int32_t ny) {
  ResponseModel m;
  m.kind = 1;
  m.A = A.data();
  m.B = B.data();
  m.C = C.data();
  m.D = D ? D->data() : nullptr;
  m.n = n;
  m.nu = nu;
  m.ny = ny;
  return m;
}

// A subplot whose axes follow the data, linear unless flags say otherwise.
inline SubplotRecord AutoSubplot(uint32_t scaleFlags = 0) {
  SubplotRecord s;
  std::memset(&s, 0, sizeof s);
  InitSubplot(&s);
  s.scaleFlags = scaleFlags;
  return s;
}

// A subplot whose x axis was set to show [lo, hi] (window 0 .. 1000).
inline void ShowX(SubplotRecord* s, double lo, double hi) {
  s->axisState[AxisX] = AxisCommanded;
  s->plotArea[0] = 0;
  s->plotArea[1] = 1000;
  s->xFactor = 1000 / (hi - lo);
  s->xOffset = -lo * s->xFactor;
  s->currentMin[AxisX] = lo;
  s->currentMax[AxisX] = hi;
}

// Pushes responseset(name, value, ...) built from the arguments; the
// structure ends on top of the stack (depth 0).
inline void PushOptions(TestEngine& engine, const std::vector<Build>& pairs) {
  for (const Build& b : pairs) ASSERT_EQ(engine.Run(b), kOk);
  ASSERT_EQ(ResponsesetBuiltin(engine.ctx(), static_cast<int>(pairs.size()), 1, 0), kOk);
}

// One generator call as a plot command makes it: the model, its options and
// frequencies, the styles and the subplot, which each call restores from
// `initial` first, as a command repeated after growth starts from it (a
// refusal leaves the subplot alone).
struct GeneratorCase {
  PlotDataGenerator generator = nullptr;
  ResponseModel model;
  bool discrete = false;
  double Ts = 1.0;
  int32_t optionDepth = -1;
  const double* freqs = nullptr;
  int32_t nFreqs = 0;
  SubplotRecord* subplot = nullptr;
  SubplotRecord initial{};
  StyleRecord styles[3] = {LineStyle(), LineStyle(':'), LineStyle('_')};
  double id = -1;
  double lineIndex = 1;

  GeneratorCall Call(TestEngine& engine, int nargout = 0) {
    return [this, &engine, nargout](double* list, int32_t capacity, int32_t* fill) {
      ResponseModel m = model;
      if (subplot) *subplot = initial;
      return generator(engine.ctx(), nargout, list, capacity, fill, &m, discrete, Ts, optionDepth,
                       freqs, nFreqs, styles, id, lineIndex, subplot);
    };
  }
};

}  // namespace oxe::test
