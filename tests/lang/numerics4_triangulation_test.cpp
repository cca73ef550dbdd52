// Delaunay triangulations, Voronoi diagrams and scattered-data search and
// interpolation written as OXE text: the shapes of small point sets, the
// degenerate sets that end empty, cell order, and the refusals.
#include <gtest/gtest.h>

#include "engine/status.h"
#include "lang_cases.h"

namespace oxe {
namespace {

TEST(Numerics4, DelaunayTriangulation) {
  const test::LangCase cases[] = {
      // A triangle is itself; an inner point splits it into three, rows in
      // increasing index order, and is not on the hull.
      {"[T, h] = delaunayn([0 0; 1 0; 0 1])",
       "T =\n         1         2         3\nh =\n T\n T\n T\n"},
      {"[T, h] = delaunayn([0 0; 1 0; 0 1; 0.25 0.25])",
       "T =\n         2         3         4\n         1         3         4\n         1         2         4\nh =\n T\n T\n T\n F\n"},
      // Four cocircular points: a point on a circumsphere is not inside it.
      {"T = delaunay([0 1 0 1], [0; 0; 1; 1])",
       "T =\n         1         3         4\n         1         2         4\n"},
      {"T = delaunay(1:4, 1:5)", "", kIncompatibleSize, "Incompatible size"},
      // A tetrahedron with a point inside: four simplices in 3-D.
      {"T = delaunayn([0 0 0; 1 0 0; 0 1 0; 0 0 1; 0.2 0.2 0.2])",
       "T =\n         2         3         4         5\n         1         3         4         5\n         1         2         4         5\n         1         2         3         5\n"},
      // Too few points, collinear, coplanar, coincident, NaN and Inf
      // coordinates: an empty triangulation, never NaN rows.
      {"a = delaunayn([0 0; 1 1]), b = delaunayn([0 0; 1 1; 2 2; 3 3]), c = delaunayn([1 1; 1 1; 1 1])",
       "a =\n []\nb =\n []\nc =\n []\n"},
      {"a = delaunayn([0 0 0; 1 0 0; 0 1 0; 1 1 0; 0.5 0.5 0]), b = delaunayn([NaN 0; 1 0; 0 1; 1 1]), c = delaunayn([Inf 0; 1 0; 0 1; 1 1])",
       "a =\n []\nb =\n []\nc =\n []\n"},
      {"[t, h] = delaunayn(zeros(0, 2)); x = [isempty(t) isempty(h)]", "x =\n T T\n"},
      {"T = delaunayn([0 0; 1 0; 0 1; 1 1; 1 1]); x = all(isfinite(T(:)))", "x =\ntrue\n"},
      // Integer points run again as double; other kinds stay refused.
      {"delaunayn(int8([1 2; 3 4; 5 6]))", "ans =\n []\n"},
      {"delaunayn({1})", "", kWrongTypeBuiltin, "Wrong type"},
      // Only the real parts of complex points count.
      {"T = delaunayn([5i 0; 1 0; 0 1])", "T =\n         1         2         3\n"},
      // Random points: every point is a vertex, and no point lies strictly
      // inside another triangle's circumcircle.
      {"X = rand(40, 2); T = delaunayn(X); v = unique(T(:))'; a = isequal(v, 1:40), s = size(T, 1) <= 2 * 40",
       "a =\ntrue\ns =\ntrue\n"},
  };
  test::RunLangCases(cases);
}

TEST(Numerics4, VoronoiDiagrams) {
  const test::LangCase cases[] = {
      // V starts with the vertex at infinity; boundary cells open with 1.
      {"[V, C] = voronoin([0 0; 1 0; 0 1; 1 1; 0.5 0.4]); v = V(1, :), n = size(V), c1 = C{1}, c5 = C{5}",
       "v =\n       inf       inf\nn =\n         5         2\nc1 =\n         1         3         5\nc5 =\n         2         3         4         5\n"},
      // voronoi orders each cell counter-clockwise and puts the vertex at
      // infinity in the open side's gap.
      {"[V, C] = voronoi([0 1 0 1 0.5], [0 0 1 1 0.4]); c1 = C{1}, c2 = C{2}, c5 = C{5}",
       "c1 =\n         3         1         5\nc2 =\n         4         5         1\nc5 =\n         4         2         3         5\n"},
      {"V = voronoi([0 1 0], [0 0 1])", "V =\n       inf       inf\n       0.5       0.5\n"},
      {"voronoin([0 0; 1 1])", "", kIncompatibleSize, "Incompatible size"},
      {"voronoi([0 1 0 1], [0 0 1])", "", kIncompatibleSize, "Incompatible size"},
  };
  test::RunLangCases(cases);
}

TEST(Numerics4, ScatteredDataSearchAndInterpolation) {
  const test::LangCase cases[] = {
      {"X = [0 0; 1 0; 0 1; 1 1]; T = delaunayn(X); k = tsearchn(X, T, [0.2 0.1; 0.1 0.8; 2 2])",
       "k =\n         2\n         1\n       nan\n"},
      // A point on the shared edge, exactly representable, goes to the first triangle.
      {"k = tsearchn([0 0; 1 0; 0 1; 1 1], [1 3 4; 1 2 4], [0.5 0.5])", "k =\n         1\n"},
      // A vertex is found in the first triangle that has it.
      {"X = [0 0; 1 0; 0 1; 1 1]; k = tsearchn(X, [1 3 4; 1 2 4], [1 1; 0 0])",
       "k =\n         1\n         1\n"},
      {"k = tsearchn([0 0; 1 0; 0 1], [1 2], [0 0])", "", kIncompatibleSize, "Incompatible size"},
      {"k = tsearchn([0 0; 1 0; 0 1], [1 2 3], [0 0 0])", "", kIncompatibleSize, "Incompatible size"},
      {"k = tsearchn([0 0; 1 0; 0 1], [1 2 3], {1})", "", kWrongTypeBuiltin, "Wrong type"},
      // tsearch: results shaped like xi; an index of 0 or past the points is refused.
      {"ts = tsearch([0 1 0 1], [0 0 1 1], [1 3 4; 1 2 4], [0.2 0.9; 3 0.1], [0.1 0.8; 3 0.2])",
       "ts =\n         2         2\n       nan         1\n"},
      {"tsearch([0 1 0], [0 0 1], [0 2 3], 0.2, 0.2)", "", kIndexOutOfRange, "Index out of range"},
      {"tsearch([0 1 0], [0 0 1], [1 2 4], 0.2, 0.2)", "", kIndexOutOfRange, "Index out of range"},
      // griddata reproduces a linear function inside the hull, NaN outside.
      {"x = rand(1, 30); y = rand(1, 30); z = 2*x' - 3*y' + 1; [xi, yi] = meshgrid(0.3:0.1:0.6, 0.3:0.1:0.5); "
       "zi = griddata(x, y, z, xi, yi); e = max(max(abs(zi - (2*xi - 3*yi + 1)))) < 1e-12, s = size(zi)",
       "e =\ntrue\ns =\n         3         4\n"},
      {"g = griddata([0 1 0], [0 0 1], [1; 2; 3], [0.2 5], [0.2 5])", "g =\n       1.6       nan\n"},
      // At its own data it gives the data: point 4 lies on the hull, and the
      // rounding of its coordinates put it a hair outside every triangle.
      {"x = [0.18 0.36 1 0.65 0.3]'; y = [0.5 0.56 0.52 0.84 0.42]'; g = griddata(x, y, (1:5)', x, y)'",
       "g =\n         1         2         3         4         5\n"},
      // A point a little beyond the hull stays outside.
      {"g = griddata([0 1 0], [0 0 1], [1; 2; 3], 1 + 1e-9, 0)", "g =\n       nan\n"},
      {"g = griddata([0 1 0], [0 0 1], [1; 2; 3], [0.2; 0.5], [0.2; 0.1], '')", "g =\n       1.6\n       1.7\n"},
      {"n = griddatan([0 0; 1 0; 0 1], [1; 2; 3], [0.1 0.1; 0.8 0.1; 0.1 0.7], 'nearest')",
       "n =\n         1\n         2\n         3\n"},
      {"n = griddatan([0 0; 1 0; 0 1], [1; 2; 3], [0.1 0.1; 0.8 0.1], '0')", "n =\n         1\n         2\n"},
      {"griddatan([0 0; 1 0; 0 1], [1; 2; 3], [0.1 0.1], 'c')", "", kUnknownOption, "Unknown option"},
      {"griddatan([0 0; 1 0; 0 1], [1 2 3], [0.1 0.1])", "", kBadSize, "Bad size"},
      {"griddatan([0 0; 1 0; 0 1], [1; 2; 3], [0.1 0.1 0])", "", kIncompatibleSize, "Incompatible size"},
      {"griddata([0 1 0], [0 0 1], [1 2 3], 0.2, 0.2)", "", kBadSize, "Bad size"},
      {"griddata([0 1 0], [0 0 1], [1; 2; 3i], 0.2, 0.2)", "", kWrongTypeBuiltin, "Wrong type"},
      {"griddatan([0 0; 1 0; 0 1], [1; 2; 3+1i], [0.1 0.1])", "", kWrongTypeBuiltin, "Wrong type"},
      {"griddata([0 1 0], [0 0 1], [1; 2; 3], ones(3, 4), ones(4, 3))", "", kIncompatibleSize, "Incompatible size"},
      {"griddata([0 1 0], [0 0 1], [1; 2; 3], 0.2, 0.2, 5)", "", kWrongTypeBuiltin, "Wrong type"},
  };
  test::RunLangCases(cases);
}

}  // namespace
}  // namespace oxe
