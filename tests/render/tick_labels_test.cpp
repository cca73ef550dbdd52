// The notation of one axis's tick labels: the texts of given label values,
// and, over axes of every magnitude and offset that the tick chooser lays
// out, labels that differ where their values differ and share one notation.
#include <cmath>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "render/axis_decoration.h"
#include "render/axis_ticks.h"
#include "render/tick_labels.h"

namespace oxe {
namespace {

// Checks axis label text in two ways. One test compares exact strings for hand-picked value lists;
// the other sweeps generated axes and checks only properties that must hold for whatever ticks are
// chosen. Both go through Write, which picks a single style from the whole set of values and then
// formats each value and the shared offset with it, so the style has to exist before any text
// does.
struct Labels {
  std::vector<std::string> texts;
  std::string offset;
};

Labels Write(const std::vector<double>& values, double resolution, int precision = 3) {
  const AxisLabelStyle style =
      ChooseAxisLabelStyle(values.data(), int(values.size()), resolution, precision);
  Labels out;
  char buffer[kTickLabelBuffer];
  // The returned length bounds the copy, and each string owns its characters, so the next value
  // can reuse the buffer.
  for (double v : values) out.texts.emplace_back(buffer, FormatAxisLabel(v, style, buffer));
  out.offset.assign(buffer, FormatAxisOffset(style, buffer));
  return out;
}

std::vector<double> Steps(double first, double step, int count) {
  std::vector<double> v;
  // Multiplying instead of adding repeatedly keeps rounding errors from piling up. Some remain: 3
  // * 0.2 is 0.6000000000000001, which must still read "0.6".
  for (int i = 0; i < count; ++i) v.push_back(first + i * step);
  return v;
}

TEST(TickLabels, TextsOfOneAxis) {
  struct Case {
    const char* what;
    std::vector<double> values;
    // The step between values, or 0 in the decade rows, where the values are not evenly spaced.
    double resolution;
    std::vector<std::string> texts;
    // When not empty, the texts are relative to it: 1000000.005 reads "0.005" beside "+1e6".
    const char* offset;
  };
  const Case cases[] = {
      {"tenths", Steps(0, 0.2, 6), 0.2, {"0", "0.2", "0.4", "0.6", "0.8", "1"}, ""},
      {"quarters keep both digits", Steps(1, 0.25, 3), 0.25, {"1", "1.25", "1.5"}, ""},
      {"negative thousands", Steps(-5000, 1000, 6), 1000,
       {"-5000", "-4000", "-3000", "-2000", "-1000", "0"}, ""},
      {"ten thousand stays fixed beside 2000", Steps(0, 2000, 6), 2000,
       {"0", "2000", "4000", "6000", "8000", "10000"}, ""},
      {"millions take one exponent notation", Steps(0, 5e5, 7), 5e5,
       {"0", "5e5", "1e6", "1.5e6", "2e6", "2.5e6", "3e6"}, ""},
      {"a small wobble about 0.5 shows its digits", Steps(0.4999, 5e-5, 5), 5e-5,
       {"0.4999", "0.49995", "0.5", "0.50005", "0.5001"}, ""},
      {"steps far below the values: a common offset", Steps(1e6, 0.005, 5), 0.005,
       {"0", "0.005", "0.01", "0.015", "0.02"}, "+1e6"},
      {"an offset below zero", Steps(-2000000.02, 0.01, 3), 0.01, {"-0.02", "-0.01", "0"},
       "-2e6"},
      {"nanometres", Steps(-2e-9, 1e-9, 5), 1e-9, {"-2e-9", "-1e-9", "0", "1e-9", "2e-9"}, ""},
      {"femtometres, below a fixed label's last decimal", Steps(-2e-15, 1e-15, 5), 1e-15,
       {"-2e-15", "-1e-15", "0", "1e-15", "2e-15"}, ""},
      {"near the smallest doubles", Steps(1e-300, 5e-301, 3), 5e-301, {"1e-300", "1.5e-300", "2e-300"}, ""},
      {"more digits than a fixed label holds", Steps(0, 1e100, 4), 1e100, {"0", "1e100", "2e100", "3e100"}, ""},
      {"decades that fit as fixed", {1e-4, 1e-3, 0.01, 0.1, 1, 10}, 0,
       {"0.0001", "0.001", "0.01", "0.1", "1", "10"}, ""},
      {"decades that do not", {1e-5, 1e-4, 1e-3, 0.01, 0.1, 1}, 0,
       {"1e-5", "1e-4", "1e-3", "1e-2", "1e-1", "1e0"}, ""},
      {"decade multipliers", {1, 2, 5, 10, 20, 50}, 0, {"1", "2", "5", "10", "20", "50"}, ""},
  };
  for (const Case& c : cases) {
    const Labels got = Write(c.values, c.resolution);
    EXPECT_EQ(got.texts, c.texts) << c.what;
    EXPECT_EQ(got.offset, c.offset) << c.what;
  }
}

bool HasExponent(const std::string& text) { return text.find('e') != std::string::npos; }

// Axes from lo to lo + span for spans from 1e-300 to 1e305 at offsets from 0 to
// a million spans, with the labels the tick chooser picks for a 500-unit
// axis: distinct values get distinct texts, all in one notation, and the
// texts fit a label.
TEST(TickLabels, EveryAxisTellsItsLabelsApart) {
  for (double span = 1e-300; span < 1e305; span *= 7.3) {
    for (double shift : {0.0, -0.5, 3.0, 1e3, 1e6, -1e6}) {
      const double lo = shift * span, hi = lo + span;
      double first, step, major, majorStep, label, labelStep;
      // Axis units per unit of value, so 10 / perUnit and 36 / perUnit turn distances along the
      // axis into value distances: span / 50 and 0.072 * span.
      const double perUnit = 500 / span;
      // The outputs start uninitialised, so a false return has to skip the rest.
      if (!ComputeLinearTicks(lo, hi, hi, 10 / perUnit, 36 / perUnit, &first, &step, &major,
                              &majorStep, &label, &labelStep))
        continue;
      std::vector<double> values;
      WalkTicks(label, labelStep, hi, [&](double v) {
        // A tick at zero can carry rounding residue. With a step of 0.2, 5e-17 is far below a
        // hundredth of a step and becomes exactly 0.
        values.push_back(std::fabs(v / labelStep) < 0.01 ? 0 : v);
      });
      // A single label has nothing to differ from, and the last check reads texts[1].
      if (values.size() < 2) continue;
      const Labels got = Write(values, labelStep, 1);
      const std::set<std::string> distinct(got.texts.begin(), got.texts.end());
      const std::string where = std::to_string(lo) + " + " + std::to_string(span);
      EXPECT_EQ(distinct.size(), got.texts.size()) << where;
      int exponents = 0, nonzero = 0;
      for (const std::string& t : got.texts) {
        EXPECT_LT(t.size(), size_t(kTickLabelBuffer) - 1) << where << " " << t;
        // "0" looks the same in both notations, as in "0", "5e5", "1e6", so it counts for neither.
        if (t == "0") continue;
        ++nonzero;
        exponents += HasExponent(t);
      }
      EXPECT_TRUE(exponents == 0 || exponents == nonzero) << where << " " << got.texts[1];
    }
  }
}

}  // namespace
}  // namespace oxe
