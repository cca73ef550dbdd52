// Degree trigonometry, triangulations and scattered-data search held to the
// contract of every builtin (results replace the arguments; with too little
// room they refuse and leave the stacks as they were), the user break during
// a triangulation, and the circumsphere kernel on flat simplices.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "engine/arguments/args.h"
#include "engine/context.h"
#include "engine/values/stack_ops.h"
#include "engine/status.h"
#include "engine/values/values.h"
#include "numerics/degree_trigonometry.h"
#include "numerics/triangulation.h"
#include "support/builtin_harness.h"
#include "support/test_host.h"
#include "support/value_builders.h"

namespace oxe {
namespace {

using test::Build;
using test::Matrix;
using test::RunBuiltin;
using test::Scalar;
using test::Text;

// Points on a slightly perturbed grid: no four of them cocircular.
std::vector<double> Scatter(int n, int d) {
  std::vector<double> p(static_cast<size_t>(n) * d);
  for (size_t i = 0; i < p.size(); ++i) p[i] = std::fmod(0.7548776662 * (i + 1) * (i % 7 + 1), 1.0);
  return p;
}

TEST(GeometryBuiltins, DegreeTrigonometryWithAnyRoom) {
  EXPECT_EQ(
      RunBuiltin({Matrix(1, 3, {30, 90, 180})}, test::CallRecord(DegreeTrigBuiltin, 1, 1, 's')),
      kOk);
  EXPECT_EQ(
      RunBuiltin({Matrix(1, 2, {30, 1}, {10, -2})}, test::CallRecord(DegreeTrigBuiltin, 1, 1, 'T')),
      kOk);
  // A real argument turning complex needs room for its imaginary plane; it
  // is refused whole, without converted elements left behind.
  EXPECT_EQ(RunBuiltin({Matrix(1, 3, {0.5, 2, -3})},
                       test::CallRecord(InverseDegreeTrigBuiltin, 1, 1, 'c')),
            kOk);
  EXPECT_EQ(RunBuiltin({Matrix(1, 3, {0.5, 2, -3})},
                       test::CallRecord(InverseDegreeTrigBuiltin, 1, 1, 'S')),
            kOk);
  EXPECT_EQ(RunBuiltin({Matrix(1, 2, {1, 2}, {1, 0})},
                       test::CallRecord(InverseDegreeTrigBuiltin, 1, 1, 't')),
            kOk);
  EXPECT_EQ(RunBuiltin({Matrix(2, 1, {1, 2}), Scalar(-1)}, test::CallRecord(Atan2dBuiltin, 2)),
            kOk);
  EXPECT_EQ(RunBuiltin({Scalar(1)}, test::CallRecord(DegreeTrigBuiltin, 1, 1, 'x')), kIllegal);
  EXPECT_EQ(RunBuiltin({Text("a")}, test::CallRecord(InverseDegreeTrigBuiltin, 1, 1, 'c')),
            kWrongTypeBuiltin);
}

TEST(GeometryBuiltins, TriangulationsWithAnyRoom) {
  const Build square = Matrix(5, 2, {0, 0, 1, 0, 0, 1, 1, 1, 0.5, 0.4});
  EXPECT_EQ(RunBuiltin({square}, test::CallRecord(DelaunaynBuiltin, 1, 1)), kOk);
  EXPECT_EQ(RunBuiltin({square}, test::CallRecord(DelaunaynBuiltin, 1, 2), 2), kOk);
  EXPECT_EQ(
      RunBuiltin({Matrix(12, 3, Scatter(12, 3))}, test::CallRecord(DelaunaynBuiltin, 1, 2), 2),
      kOk);
  EXPECT_EQ(RunBuiltin({Matrix(1, 4, {0, 1, 0, 1}), Matrix(4, 1, {0, 0, 1, 1})},
                       test::CallRecord(DelaunayBuiltin, 2, 1)),
            kOk);
  EXPECT_EQ(RunBuiltin({square}, test::CallRecord(VoronoinBuiltin, 1, 2), 2), kOk);
  EXPECT_EQ(RunBuiltin({Matrix(1, 5, {0, 1, 0, 1, 0.5}), Matrix(1, 5, {0, 0, 1, 1, 0.4})},
                       test::CallRecord(VoronoiBuiltin, 2, 2), 2),
            kOk);
  // Degenerate sets end with an empty triangulation, not garbage.
  EXPECT_EQ(RunBuiltin({Matrix(4, 2, {0, 0, 1, 1, 2, 2, 3, 3})},
                       test::CallRecord(DelaunaynBuiltin, 1, 2), 2),
            kOk);
  EXPECT_EQ(RunBuiltin({Matrix(2, 2, {0, 0, 1, 1})}, test::CallRecord(VoronoinBuiltin, 1, 1)),
            kIncompatibleSize);
}

TEST(GeometryBuiltins, SearchAndInterpolationWithAnyRoom) {
  const Build points = Matrix(4, 2, {0, 0, 1, 0, 0, 1, 1, 1});
  const Build tri = Matrix(2, 3, {1, 3, 4, 1, 2, 4});
  const Build queries = Matrix(3, 2, {0.2, 0.1, 0.9, 0.8, 3, 3});
  EXPECT_EQ(RunBuiltin({points, tri, queries}, test::CallRecord(TsearchnBuiltin, 3, 1)), kOk);
  EXPECT_EQ(RunBuiltin({points, tri, queries}, test::CallRecord(TsearchnBuiltin, 3, 2), 2), kOk);
  EXPECT_EQ(RunBuiltin({points, Matrix(4, 1, {1, 2, 3, 4}), queries},
                       test::CallRecord(GriddatanBuiltin, 3, 1)),
            kOk);
  EXPECT_EQ(RunBuiltin({points, Matrix(4, 1, {1, 2, 3, 4}), queries, Text("n")},
                       test::CallRecord(GriddatanBuiltin, 4, 1)),
            kOk);
  const Build x = Matrix(1, 4, {0, 1, 0, 1}), y = Matrix(1, 4, {0, 0, 1, 1});
  const Build xi = Matrix(2, 2, {0.2, 0.9, 3, 0.1}), yi = Matrix(2, 2, {0.1, 0.8, 3, 0.2});
  EXPECT_EQ(RunBuiltin({x, y, Matrix(4, 1, {1, 2, 3, 4}), xi, yi},
                       test::CallRecord(ScatteredXYBuiltin, 5, 1, 'g')),
            kOk);
  EXPECT_EQ(RunBuiltin({x, y, tri, xi, yi}, test::CallRecord(ScatteredXYBuiltin, 5, 1, 't')), kOk);
  EXPECT_EQ(RunBuiltin({points, Matrix(2, 3, {1, 3, 5, 1, 2, 4}), queries},
                       test::CallRecord(TsearchnBuiltin, 3, 1)),
            kIndexOutOfRange);
  EXPECT_EQ(RunBuiltin({x, y, tri, xi, yi}, test::CallRecord(ScatteredXYBuiltin, 5, 1, 'q')),
            kIllegal);
}

// The break is polled after every inserted point: the call ends with 501
// and leaves its argument alone on the stack.
TEST(GeometryBuiltins, UserBreakDuringTriangulation) {
  test::TestEngine engine;
  engine.setBreak(true);
  const int32_t top = engine.ctx()->typeTop;
  ASSERT_EQ(engine.Run(Matrix(40, 2, Scatter(40, 2))), kOk);
  EXPECT_EQ(engine.Run(test::CallRecord(DelaunaynBuiltin, 1, 2)), kHalted);
  EXPECT_EQ(engine.ctx()->typeTop, top + kEntryWords);
}

// Flat simplices get the minimum-norm least-squares centre: finite, and for
// collinear points the centre of the equations' solution line nearest 0.
TEST(GeometryBuiltins, CircumsphereOfFlatSimplices) {
  std::vector<double> scratch(static_cast<size_t>(CircumsphereScratchDoubles(2)));
  const double triangle[] = {0, 0, 2, 0, 0, 2};
  const double collinear[] = {0, 0, 1, 1, 2, 2};
  const double coincident[] = {1, 1, 1, 1, 1, 1};
  const int32_t vertices[] = {0, 1, 2};
  double c[2], r2 = 0;
  SimplexCircumsphere(triangle, 2, vertices, c, &r2, scratch.data());
  EXPECT_NEAR(c[0], 1, 1e-15);
  EXPECT_NEAR(c[1], 1, 1e-15);
  EXPECT_NEAR(r2, 2, 1e-14);
  SimplexCircumsphere(collinear, 2, vertices, c, &r2, scratch.data());
  EXPECT_TRUE(std::isfinite(c[0]) && std::isfinite(c[1]) && std::isfinite(r2));
  EXPECT_NEAR(c[0] + c[1], 2, 1e-14);  // on the perpendicular bisector of the segment
  SimplexCircumsphere(coincident, 2, vertices, c, &r2, scratch.data());
  EXPECT_EQ(c[0], 0);
  EXPECT_EQ(c[1], 0);
  EXPECT_EQ(r2, 2);
}

}  // namespace
}  // namespace oxe
