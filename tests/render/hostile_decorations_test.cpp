// Grids, polar axes, control-design grids and legends over subplot records
// that come back from images: NaN and infinite limits, zero and huge
// factors, huge legend positions. Every drawing must end and hand the
// device finite coordinates only.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include "axes_fixture.h"
#include "render/control_grids.h"
#include "render/grid_lines.h"
#include "render/legend.h"
#include "support/special_values.h"

namespace oxe {
namespace {

using test::RecordingDevice;

using test::kNaN;
using test::kInf;

// A small deterministic generator, so that a failure can be replayed.
struct Generator {
  // The fixed seed makes every run draw the same sequence. The state carries on from round to
  // round, so a failing round is reached only by running those before it, and an added draw
  // changes all that follow.
  uint64_t state = 0x9E3779B97F4A7C15u;
  uint32_t Next() {
    state = state * 6364136223846793005u + 1442695040888963407u;
    // Unsigned overflow wraps by definition, which the step above relies on. The low bits of such
    // a generator repeat quickly, and callers test Next() & 1, so only the upper 31 bits are
    // handed out.
    return uint32_t(state >> 33);
  }
  double Value() {
    static const double values[] = {0,     -0.0, 1,    -1,   0.5,   -3,    10,    1e-300,
                                    -1e-300, 1e300, -1e300, kNaN, kInf, -kInf, 1e9,  -1e9,
                                    1e18,  4.9e-324, 6.283185307179586, 450, 100, 600, 50};
    return values[Next() % (sizeof values / sizeof values[0])];
  }
};

bool AllFinite(const RecordingDevice& d) {
  for (const std::string& line : d.calls()) {
    if (line.rfind("Text ", 0) == 0) {
      // Only the position: the text itself may spell anything.
      const std::string position = line.substr(5, line.find(' ', 5) - 5);
      // The position is the word between the first and second space. Without a second space the
      // count becomes huge and substr stops at the end of the line.
      if (position.find("nan") != std::string::npos || position.find("inf") != std::string::npos)
        return false;
      continue;
    }
    if (line.find("nan") != std::string::npos || line.find("inf") != std::string::npos)
      return false;
  }
  return true;
}

TEST(HostileDecorations, EndAndDrawOnlyFiniteCoordinates) {
  Generator g;
  StyleRecord style;
  InitStyleRecord(&style);
  const double positions[] = {1, 2, 5, kNaN, -kInf};
  const double entries[16] = {};
  for (int round = 0; round < 800; ++round) {
    test::AxesPlot p;
    SubplotRecord s = test::MakeAxesSubplot(p);
    // The pointers refer to this round's own subplot, so damage never carries over into the next
    // round.
    double* fields[] = {&s.plotArea[0], &s.plotArea[1], &s.plotArea[2], &s.plotArea[3],
                        &s.xFactor, &s.yFactor, &s.xOffset, &s.yOffset,
                        &s.currentMin[AxisX], &s.currentMax[AxisX], &s.currentMin[AxisY],
                        &s.currentMax[AxisY], &s.tickValueFactors[0], &s.tickValueFactors[1],
                        &s.minTickSpacing, &s.legendX, &s.legendY, &s.overview[0],
                        &s.overview[1], &s.overview[2], &s.overview[3], &s.charWidth,
                        &s.labelLineHeight, &s.subplotRect[2]};
    // A few fields at a time, so that most drawings get far.
    const int changes = 1 + int(g.Next() % 4);
    // The same field may be hit twice, so a round damages one to four different fields.
    for (int k = 0; k < changes; ++k)
      *fields[g.Next() % (sizeof fields / sizeof fields[0])] = g.Value();
    // The mask keeps the low nine bits except the one worth 4, which stays clear in every round.
    s.scaleFlags = g.Next() & 0x1FB;
    // The other options are random, but the legend's bit is always set so that DrawLegend has
    // something to do.
    s.optionWord = g.Next() | OptionLegend;
    s.polar = g.Next() & 1;
    s.overviewShown = 1;
    RecordingDevice d;
    const DrawingCallbacks* cb = &d.callbacks();
    DrawGridLines(&s, &style, cb, d.user());
    DrawPolarAxes(&s, &style, cb, d.user());
    DrawCustomGridLines(&s, &style, int(g.Next() % 2), 5, positions, cb, d.user());
    DrawScaleOverviewBox(&s, &style, cb, d.user());
    const bool full = g.Next() & 1;
    DrawZGrid(&s, &style, full, 10, 10, cb, d.user());
    DrawSGrid(&s, &style, full, 10, 10, cb, d.user());
    DrawHallGrid(&s, &style, full, cb, d.user());
    DrawNicholsGrid(&s, &style, full, cb, d.user());
    DrawZDampingCurve(&s, &style, full, g.Value(), cb, d.user());
    DrawZFrequencyCurve(&s, &style, full, g.Value(), cb, d.user());
    DrawSDampingLine(&s, &style, full, g.Value(), cb, d.user());
    DrawSFrequencyCircle(&s, &style, full, g.Value(), cb, d.user());
    // Starting from zeros keeps the check below valid should DrawLegend leave the box unwritten.
    // The box is returned and not drawn, so the device log cannot cover it.
    double box[4] = {};
    DrawLegend(&s, 2, 3, "a\nb", entries, g.Next() & 1, nullptr, &box[0], &box[1], &box[2],
               &box[3], cb, d.user());
    ASSERT_TRUE(AllFinite(d)) << "round " << round << "\n" << d.log();
    for (double v : box) ASSERT_TRUE(std::isfinite(v)) << "round " << round;
  }
}

}  // namespace
}  // namespace oxe
