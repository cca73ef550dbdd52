// The iso-line walk on small grids, point by point: the turn at a saddle,
// the closing along the boundary, the visited marks that end a closed line,
// and the buffer limit.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <limits>
#include <sstream>
#include <string>
#include <vector>

#include "figures/contour_plots.h"

namespace oxe {
namespace {

struct Trace {
  std::string points;
  int direction;
  bool complete;
};

Trace TraceFrom(const std::vector<double>& z, int rows, int columns, double level, bool close, int i0,
          int j0, int direction, int64_t bufferSize = 200) {
  const ContourGrid grid{z.data(), rows, columns, 1, double(columns), 1, double(rows)};
  std::vector<uint8_t> visited(z.size(), 0);
  std::vector<double> xs(static_cast<size_t>(bufferSize));
  std::vector<double> ys(static_cast<size_t>(bufferSize));
  int64_t count = 0;
  Trace t;
  t.direction = direction;
  t.complete = TraceIsoLine(grid, level, close, i0, j0, &t.direction, visited.data(), xs.data(),
                            ys.data(), bufferSize, &count);
  std::ostringstream out;
  for (int64_t k = 0; k < count; ++k) out << (k ? " " : "") << xs[k] << "," << ys[k];
  t.points = out.str();
  return t;
}

TEST(TraceIsoLine, EdgeLists) {
  // Rows [1 0; 0 1]: a saddle. Entering from the left the traveller turns
  // right, cutting off the high corner (1, 1).
  const std::vector<double> saddle = {1, 0, 0, 1};
  struct Case {
    const char* what;
    int i0, j0, direction;
    bool close;
    const char* points;
    int endDirection;
  };
  const Case cases[] = {
      {"from the left edge", 0, 0, 0, false, "1,1.5 1.5,1", 3},
      {"from the right edge", 0, 1, 2, false, "2,1.5 1.5,2", 1},
      {"closed along the boundary", 0, 0, 0, true, "1,1.5 1.5,1 1,1", 3},
      {"the other corner closed", 0, 1, 2, true, "2,1.5 1.5,2 2,2", 1},
  };
  for (const Case& c : cases) {
    const Trace t = TraceFrom(saddle, 2, 2, 0.5, c.close, c.i0, c.j0, c.direction);
    EXPECT_EQ(t.points, c.points) << c.what;
    EXPECT_EQ(t.direction, c.endDirection) << c.what;
    EXPECT_TRUE(t.complete) << c.what;
  }
  // A value equal to the level counts as low and its crossing lies on it:
  // rows [0 1; 0 1] at 0 give the line along x 1.
  const Trace tie = TraceFrom({0, 1, 0, 1}, 2, 2, 0, false, 0, 0, 1);
  EXPECT_EQ(tie.points, "1,1 1,2");
}

TEST(TraceIsoLine, ClosedLineEndsAtAVisitedCrossing) {
  const std::vector<double> peak = {0, 0, 0, 0, 1, 0, 0, 0, 0};
  const Trace t = TraceFrom(peak, 3, 3, 0.5, false, 1, 1, 0);
  EXPECT_EQ(t.points, "2,2.5 2.5,2 2,1.5 1.5,2 2,2.5 2.5,2 2,1.5 1.5,2 2,2.5");
  EXPECT_TRUE(t.complete);
  // The boundary walk closes a line around a high edge into the corner.
  const Trace edge = TraceFrom({0, 0, 0, 1, 1, 1}, 2, 3, 0.5, true, 0, 2, 2);
  EXPECT_EQ(edge.points, "3,1.5 2,1.5 1,1.5 1,2 3,2");
}

TEST(TraceIsoLine, ABoundaryWalkTakesTheEntriesItMeets) {
  // Rows [0 1 0] three times at 0.5: the strip above the level enters at
  // the bottom (row 0, columns 0-1) and again at the top (row 2, columns
  // 1-2). Traced from the bottom and closed along the boundary, both
  // entries are marked taken, so that the scan for starts does not trace
  // the strip again from the top.
  const std::vector<double> strip = {0, 1, 0, 0, 1, 0, 0, 1, 0};
  const ContourGrid grid{strip.data(), 3, 3, 1, 3, 1, 3};
  std::vector<uint8_t> visited(strip.size(), 0);
  std::vector<double> xs(64), ys(64);
  int64_t count = 0;
  int direction = 1;
  EXPECT_TRUE(TraceIsoLine(grid, 0.5, true, 0, 0, &direction, visited.data(), xs.data(), ys.data(), 64, &count));
  EXPECT_EQ(visited[0 * 3 + 0] & kEnteredThroughRow, kEnteredThroughRow);
  EXPECT_EQ(visited[2 * 3 + 1] & kEnteredThroughRow, kEnteredThroughRow);
  // Without the closing the line ends at the top and takes nothing.
  std::fill(visited.begin(), visited.end(), 0);
  count = 0;
  direction = 1;
  EXPECT_TRUE(TraceIsoLine(grid, 0.5, false, 0, 0, &direction, visited.data(), xs.data(), ys.data(), 64, &count));
  for (uint8_t mark : visited) EXPECT_EQ(mark & (kEnteredThroughRow | kEnteredThroughColumn), 0);
}

TEST(TraceIsoLine, AMissingValueIsLow) {
  // Rows [1 0] and [1 NaN] at 0.5: the NaN counts as low, as the 0 does, so
  // the line enters through the top edge beside the NaN, heading south, and
  // leaves through the bottom edge. An open line's point beside the NaN has
  // no place (NaN, a gap); a polygon's lies on the NaN's grid point, so that
  // its outline and area stay numbers.
  const double kNaN = std::numeric_limits<double>::quiet_NaN();
  const std::vector<double> z = {1, 0, 1, kNaN};
  EXPECT_EQ(TraceFrom(z, 2, 2, 0.5, false, 1, 0, 3).points, "nan,2 1.5,1");
  const Trace closed = TraceFrom(z, 2, 2, 0.5, true, 1, 0, 3);
  EXPECT_EQ(closed.points.substr(0, 10), "2,2 1.5,1 ") << closed.points;
  EXPECT_EQ(closed.points.find("nan"), std::string::npos) << closed.points;
}

TEST(TraceIsoLine, BufferLimitCutsTheLineShort) {
  const std::vector<double> peak = {0, 0, 0, 0, 1, 0, 0, 0, 0};
  // Room for three points: the line is cut and says so.
  const Trace cut = TraceFrom(peak, 3, 3, 0.5, false, 1, 1, 0, 8);
  EXPECT_FALSE(cut.complete);
  EXPECT_EQ(cut.points, "2,2.5 2.5,2 2,1.5 1.5,2");
  // No room for even the start point.
  EXPECT_FALSE(TraceFrom(peak, 3, 3, 0.5, false, 1, 1, 0, 2).complete);
}

}  // namespace
}  // namespace oxe
