// The 3-D objects of a subplot drawn through its depth list, read from the
// calls of a recording device: curves in the z = 0 plane, stems, polygon
// faces cut by fans or by ears, material and lights, facet edges; and the
// 3-D box: its walls on the side away from the camera, an axis whose
// projection fails, labels before or after the data.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "figures/subplot_camera.h"
#include "render/axes_box.h"
#include "render/depth_list.h"
#include "render/scene_drawing.h"
#include "render/scene_objects.h"
#include "render/subplot_renderer.h"
#include "render_fixture.h"
#include "support/special_values.h"

namespace oxe {
namespace {

using test::CallsOf;
using test::Joined;
using test::ListBuilder;
using test::RecordingDevice;

using test::kNaN;

// The fixture's subplot turned 3-D under an orthographic view from above,
// tilted so that z moves a point up the window by half a y unit:
// window x = 100 + 50 x, window y = 450 - 40 (y + z / 2), depth z + 1.
SubplotRecord Scene(uint32_t options = 0) {
  SubplotRecord s = test::RenderSubplot(options);
  s.is3D = 1;
  s.orthographic = 1;
  for (double& v : s.inverseDataAspect) v = 1;
  std::memset(s.viewMatrix, 0, sizeof s.viewMatrix);
  s.viewMatrix[0] = -1;
  s.viewMatrix[5] = -1;
  s.viewMatrix[6] = -0.5;
  s.viewMatrix[10] = 1;
  s.viewMatrix[11] = 1;
  s.currentMin[AxisZ] = 0;
  s.currentMax[AxisZ] = 10;
  s.cameraPosition[0] = s.cameraPosition[1] = s.cameraPosition[2] = 1;
  return s;
}

struct ScenePass {
  RecordingDevice device;
  std::vector<double> scratch = std::vector<double>(1 << 14);
  void Run(ListBuilder& list, SubplotRecord* s) {
    int32_t index = 0;
    const SubplotPart part{.list = list.data(), .count = list.count(), .scratch = scratch.data(),
                           .scratchSize = int64_t(scratch.size()), .subplot = s,
                           .callbacks = &device.callbacks(), .user = device.user()};
    RenderSubplotItems(part, &index);
  }
};

// A polygon mesh: flags, p, n, x, y, z, `extra` (colours or z range), the
// face count and the vertex numbers packed two to a slot.
int32_t Mesh(ListBuilder& list, const StyleRecord& style, int flags, int p,
             const std::vector<double>& x, const std::vector<double>& y,
             const std::vector<double>& z, const std::vector<double>& extra,
             const std::vector<int32_t>& indices) {
  std::vector<double> data(8, 0.0);
  data.push_back(flags);
  data.push_back(p);
  data.push_back(double(x.size()));
  data.insert(data.end(), x.begin(), x.end());
  data.insert(data.end(), y.begin(), y.end());
  data.insert(data.end(), z.begin(), z.end());
  data.insert(data.end(), extra.begin(), extra.end());
  data.push_back(double(indices.size() / size_t(p)));
  std::vector<double> packed(indices.size() / 2 + 1, 0.0);
  std::memcpy(packed.data(), indices.data(), indices.size() * sizeof(int32_t));
  data.insert(data.end(), packed.begin(), packed.end());
  const int32_t at = list.Object(17, data, -1, 1);
  WriteObjectStyle(list.data(), at, &style, false);
  return at;
}

// A polyline call's points sorted, so that calls compare whatever vertex
// the depth list hands back first; the style is cut.
std::string Canonical(const std::string& call) {
  const size_t open = call.find('['), close = call.find(']');
  std::vector<std::string> points;
  std::string rest = call.substr(open + 1, close - open - 1);
  size_t at = 0;
  while (at <= rest.size()) {
    const size_t space = rest.find(' ', at);
    points.push_back(rest.substr(at, space == std::string::npos ? std::string::npos : space - at));
    if (space == std::string::npos) break;
    at = space + 1;
  }
  std::sort(points.begin(), points.end());
  std::string out = call.substr(0, open + 1);
  for (size_t k = 0; k < points.size(); ++k) out += (k ? " " : "") + points[k];
  return out + "]";
}

std::vector<std::string> CanonicalCalls(const RecordingDevice& device, const std::string& kind) {
  std::vector<std::string> out;
  for (const std::string& call : CallsOf(device, kind)) out.push_back(Canonical(call));
  std::sort(out.begin(), out.end());
  return out;
}

// Filled triangles: polylines of three points with the fill flag.
std::vector<std::string> FilledTriangles(const RecordingDevice& device) {
  std::vector<std::string> out;
  for (const std::string& line : device.calls())
    if (line.rfind("Polyline 3 ", 0) == 0 && line.find("flags=04") != std::string::npos)
      out.push_back(line);
  return out;
}

TEST(Scene, TwoDimensionalCurveLiesInTheZeroPlane) {
  ListBuilder list;
  list.Marker(0);
  list.Curve(test::LineStyle(0xFF0000FF, 'o'), {0, 2, 4}, {0, 2, 0});
  SubplotRecord s = Scene();
  ScenePass p;
  p.Run(list, &s);
  // Two segments and three markers, at the window points of z = 0, all at
  // one depth, in no particular order.
  EXPECT_EQ(CanonicalCalls(p.device, "Polyline"),
            (std::vector<std::string>{"Polyline 1 [100,450]", "Polyline 1 [200,370]",
                                      "Polyline 1 [300,450]", "Polyline 2 [100,450 200,370]",
                                      "Polyline 2 [200,370 300,450]"}));
  EXPECT_EQ(CallsOf(p.device, "Ellipse").size(), 3u);
}

TEST(Scene, StemsRunFromTheBaseToEachPoint) {
  ListBuilder list;
  list.Marker(0);
  list.Curve(test::LineStyle(0xFF0000FF, 0, StyleStems), {0, 2}, {0, 0}, 15, {2, 4});
  SubplotRecord s = Scene();
  ScenePass p;
  p.Run(list, &s);
  // Stems from z = 0 (window y 450) up to z = 2 (410) and z = 4 (370), and
  // the line through the points; all solid.
  EXPECT_EQ(CanonicalCalls(p.device, "Polyline"),
            (std::vector<std::string>{"Polyline 2 [100,410 100,450]",
                                      "Polyline 2 [100,410 200,370]",
                                      "Polyline 2 [200,370 200,450]"}));
  for (const std::string& call : p.device.calls())
    if (call.rfind("Polyline", 0) == 0) {
      EXPECT_NE(call.find("ls=_"), std::string::npos) << call;
    }
}

TEST(Scene, FacesAreFansUnlessCutByEars) {
  // A dart: (0,0) (8,0) (4,2) ... concave at (4,2), whose fan from the
  // first vertex would cover the notch.
  const std::vector<double> x = {0, 4, 8, 4}, y = {0, 8, 0, 2}, z = {0, 0, 0, 0};
  StyleRecord style = test::LineStyle();
  struct Case {
    int flags;
    std::vector<std::string> triangles;
  } cases[] = {
      // The fan: (0, 1, 2) spans the notch, (0, 2, 3) lies inside it.
      {0x400 | 0x10 | 3, {"Polyline 3 [100,450 300,130 500,450]", "Polyline 3 [100,450 300,370 500,450]"}},
      // Ears: the reflex vertex is never an ear tip; the two triangles
      // share the cut from the tip to the reflex vertex.
      {0x400 | 0x10 | 7, {"Polyline 3 [100,450 300,130 300,370]", "Polyline 3 [300,130 300,370 500,450]"}},
  };
  for (const Case& c : cases) {
    ListBuilder list;
    list.Marker(0);
    Mesh(list, style, c.flags, 4, x, y, z, {0, 1}, {0, 1, 2, 3});
    SubplotRecord s = Scene();
    ScenePass p;
    p.Run(list, &s);
    std::vector<std::string> got;
    for (const std::string& line : FilledTriangles(p.device)) got.push_back(Canonical(line));
    std::sort(got.begin(), got.end());
    std::vector<std::string> expected = c.triangles;
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(got, expected) << c.flags;
  }
}

// Two quads side by side sharing the edge from vertex 1 to vertex 4: a
// face with a corner whose data are missing is left out whole; the other
// face is drawn as its two triangles.
TEST(Scene, FacesWithMissingDataAreLeftOut) {
  StyleRecord style = test::LineStyle();
  const std::vector<double> x = {0, 4, 8, 0, 4, 8}, y = {0, 0, 0, 4, 4, 4};
  const std::vector<int32_t> quads = {0, 1, 4, 3, 1, 2, 5, 4};
  const double kNaN = std::numeric_limits<double>::quiet_NaN();
  struct Case {
    const char* name;
    std::vector<double> z;
    int flags;
    std::vector<double> extra;  // z range or values
    size_t triangles;
  } cases[] = {
      {"all there", {0, 0, 0, 0, 0, 0}, 0x400 | 0x10 | 3, {-1, 1}, 4},
      // Vertex 2 belongs to the second face only.
      {"a NaN height", {0, 0, kNaN, 0, 0, 0}, 0x400 | 0x10 | 3, {-1, 1}, 2},
      // Vertex 1 belongs to both faces.
      {"a NaN height on the shared edge", {0, kNaN, 0, 0, 0, 0}, 0x400 | 0x10 | 3, {-1, 1}, 0},
      {"a NaN colour value", {0, 0, 0, 0, 0, 0}, 0x400 | 0x20 | 3, {0.5, 0.5, 0.5, kNaN, 0.5, 0.5}, 2},
  };
  for (const Case& c : cases) {
    ListBuilder list;
    list.Marker(0);
    Mesh(list, style, c.flags, 4, x, y, c.z, c.extra, quads);
    SubplotRecord s = Scene();
    ScenePass p;
    p.Run(list, &s);
    const std::vector<std::string> drawn = FilledTriangles(p.device);
    EXPECT_EQ(drawn.size(), c.triangles) << c.name;
    for (const std::string& t : drawn) EXPECT_EQ(t.find("fill=FF000000"), std::string::npos) << c.name << t;
  }
}

// Triangles of an ear cut of window points, as vertex numbers and codes.
struct EarLog {
  std::vector<std::array<int, 4>> triangles;
};
void CollectEar(int32_t a, int32_t b, int32_t c, int code, void* user) {
  static_cast<EarLog*>(user)->triangles.push_back({a, b, c, code});
}

double Area(const double* x, const double* y, int a, int b, int c) {
  return ((x[b] - x[a]) * (y[c] - y[a]) - (x[c] - x[a]) * (y[b] - y[a])) / 2;
}

TEST(CutFaceIntoEars, TrianglesCoverTheFaceAndMarkEachEdgeOnce) {
  struct Case {
    const char* name;
    std::vector<double> x, y;
    bool simple;  // every triangle keeps the face's winding
  } cases[] = {
      {"square", {0, 1, 1, 0}, {0, 0, 1, 1}, true},
      {"square clockwise", {0, 0, 1, 1}, {0, 1, 1, 0}, true},
      {"dart", {0, 4, 8, 4}, {0, 8, 0, 2}, true},
      {"L shape", {0, 2, 2, 1, 1, 0}, {0, 0, 1, 1, 2, 2}, false},
      {"comb", {0, 5, 5, 4, 3, 2, 1, 0}, {0, 0, 3, 1, 3, 1, 3, 3}, false},
  };
  for (const Case& c : cases) {
    const int n = int(c.x.size());
    std::vector<double> work(6 * size_t(n));
    EarLog log;
    const int32_t made = CutFaceIntoEars(c.x.data(), c.y.data(), n, work.data(), &CollectEar, &log);
    EXPECT_EQ(made, n - 2) << c.name;
    double polygon = 0;
    for (int i = 0; i < n; ++i) polygon += Area(c.x.data(), c.y.data(), 0, i, (i + 1) % n);
    double sum = 0;
    int edges = 0;
    for (const auto& t : log.triangles) {
      const double a = Area(c.x.data(), c.y.data(), t[0], t[1], t[2]);
      if (c.simple) {
        EXPECT_GT(a * polygon, 0) << c.name;
      }
      sum += a;
      for (int e = 0; e < 3; ++e) {
        if (!(t[3] >> e & 1)) continue;
        ++edges;
        // A marked edge joins neighbours of the face, in its direction.
        EXPECT_EQ((t[e] + 1) % n, t[(e + 1) % 3]) << c.name;
      }
    }
    // The signed areas add up to the face's: each ear is cut off whole.
    EXPECT_NEAR(sum, polygon, 1e-9) << c.name;
    EXPECT_EQ(edges, n) << c.name;
  }
}

TEST(CutFaceIntoEars, LargestTurnFirstAndTheFirstOnTies) {
  // The L shape turns by a quarter at every corner but the reflex one: the
  // first corner goes first; then the corners whose turns grew.
  const double x[6] = {0, 2, 2, 1, 1, 0}, y[6] = {0, 0, 1, 1, 2, 2};
  std::vector<double> work(36);
  EarLog log;
  CutFaceIntoEars(x, y, 6, work.data(), &CollectEar, &log);
  const std::vector<std::array<int, 4>> expected = {
      {5, 0, 1, 3}, {5, 1, 2, 2}, {4, 5, 2, 1}, {2, 3, 4, 3}};
  EXPECT_EQ(log.triangles, expected);
}

TEST(CutFaceIntoEars, NoEarLeftDrawsTheFirstThree) {
  // Angles whose signs all oppose their sum cannot occur in a simple face;
  // a face folded over itself stops the cut at once.
  const double x[5] = {0, 2, 0, 2, 1}, y[5] = {0, 2, 2, 0, -5};
  std::vector<double> work(30);
  EarLog log;
  CutFaceIntoEars(x, y, 5, work.data(), &CollectEar, &log);
  ASSERT_FALSE(log.triangles.empty());
  const auto& last = log.triangles.back();
  EXPECT_LT(last[0], last[1]);
  EXPECT_LT(last[1], last[2]);
}

TEST(FacetIntensity, AmbientDiffuseAndTheLightsInFront) {
  const double along[6] = {0, 0, 1, 1, 1, 1};
  const double behind[6] = {0, 0, -1, 1, 1, 1};
  const double slanted[6] = {0, std::sqrt(3.0) / 2, 0.5, 1, 1, 1};
  const double two[12] = {0, 0, 1, 1, 1, 1, 0, 0, 1, 1, 1, 1};
  struct Case {
    const char* name;
    const double* lights;
    int count;
    bool facing;
    double ambient, diffuse, expected;
  } cases[] = {
      {"no lights", nullptr, 0, true, 0.2, 0.8, 1.0},
      {"light along the normal", along, 1, true, 0.2, 0.8, 1.0},
      {"light behind the facet", behind, 1, true, 0.2, 0.8, 0.2},
      {"light at sixty degrees", slanted, 1, true, 0.2, 0.8, 0.6},
      {"two lights, at most 1", two, 2, true, 0.3, 0.5, 1.0},
      {"back-facing turns the normal", behind, 1, false, 0.2, 0.8, 1.0},
      {"dim material", along, 1, true, 0.1, 0.3, 0.4},
  };
  for (const Case& c : cases) {
    // An unnormalised normal along z.
    EXPECT_NEAR(FacetIntensity(0, 0, 4, c.facing, c.lights, c.count, c.ambient, c.diffuse),
                c.expected, 1e-12)
        << c.name;
  }
}

// One triangle of a mesh drawn by the scene's triangle function.
struct TriangleCall {
  RecordingDevice device;
  ListBuilder list;
  void Draw(int32_t mesh, int32_t material, const int32_t codes[3], bool facing,
            const double* lights = nullptr, int lightCount = 0) {
    SceneContext c;
    c.callbacks = &device.callbacks();
    c.user = device.user();
    c.list = list.data();
    c.listCount = list.count();
    c.lights = lights;
    c.lightCount = lightCount;
    const float x[3] = {0, 10, 0}, y[3] = {0, 0, 10}, z[3] = {0, 0, 0};
    DrawDepthTriangle(&c, mesh, material, 0, x, y, z, codes, facing);
  }
};

TEST(DrawDepthTriangle, EdgesFormOneOpenPolyline) {
  struct Case {
    int32_t codes[3];
    const char* path;
  } cases[] = {
      {{3, 2, 2}, "Polyline 3 [10,0 0,10 0,0]"},
      {{2, 3, 2}, "Polyline 3 [0,10 0,0 10,0]"},
      {{2, 2, 2}, "Polyline 4 [0,0 10,0 0,10 0,0]"},
      {{2, 2, 3}, "Polyline 3 [0,0 10,0 0,10]"},
      {{3, 3, 2}, "Polyline 2 [0,10 0,0]"},
      {{3, 3, 3}, ""},
  };
  for (const Case& c : cases) {
    TriangleCall t;
    const int32_t mesh = Mesh(t.list, test::LineStyle(0xFF00FF00), 0x200 | 0x10 | 3, 3,
                              {0, 1, 0}, {0, 0, 1}, {0, 0, 0}, {0, 1}, {0, 1, 2});
    t.Draw(mesh, -1, c.codes, true);
    const std::string calls = Joined(CallsOf(t.device, "Polyline"));
    EXPECT_EQ(calls, c.path[0] ? std::string(c.path) + "\n" : "") << c.codes[0] << c.codes[1] << c.codes[2];
  }
}

TEST(DrawDepthTriangle, ComputedColourLitByTheMaterialBeforeTheMesh) {
  // Colour values of 1 on a grey map: white, times the intensity.
  const double behind[6] = {0, 0, -1, 1, 1, 1};
  const int32_t all[3] = {2, 2, 2};
  struct Case {
    const char* name;
    bool material;
    const char* fill;
  } cases[] = {
      // Default ambient 0.2: 255 x 0.2 = 51 (0x33).
      {"default material", false, "fill=FF333333"},
      // Ambient 0.5: 127.5 rounds to 128 (0x80).
      {"material 0.5", true, "fill=FF808080"},
  };
  for (const Case& c : cases) {
    TriangleCall t;
    const int32_t material = c.material ? t.list.Object(18, {0.5, 0.8, 1, 3, 1}) : -1;
    const int32_t mesh = Mesh(t.list, test::LineStyle(), 0x400 | 0x100 | 0x20 | 0x80 | 3, 3,
                              {0, 1, 0}, {0, 0, 1}, {0, 0, 0}, {1}, {0, 1, 2});
    t.Draw(mesh, material, all, true, behind, 1);
    const std::vector<std::string> calls = CallsOf(t.device, "Polyline");
    ASSERT_EQ(calls.size(), 2u) << c.name;
    // The facet filled without a line, then its edges as an open line in
    // the computed colour, never filled.
    const std::string& facet = t.device.calls()[0];
    EXPECT_NE(facet.find("ls=0 flags=04 w=0"), std::string::npos) << facet;
    EXPECT_NE(facet.find(c.fill), std::string::npos) << c.name << facet;
    const std::string& edges = t.device.calls()[1];
    EXPECT_EQ(edges.find("flags=04"), std::string::npos) << edges;
    const std::string colour = std::string("color=") + (c.fill + 5);
    EXPECT_NE(edges.find(colour), std::string::npos) << c.name << edges;
  }
}

// The fill of the one facet of a mesh coloured by its heights over a range.
std::string FillByHeight(double height, double lo, double hi) {
  const double behind[6] = {0, 0, -1, 1, 1, 1};
  const int32_t all[3] = {2, 2, 2};
  TriangleCall t;
  const int32_t mesh = Mesh(t.list, test::LineStyle(), 0x400 | 0x100 | 0x10 | 3, 3, {0, 1, 0},
                            {0, 0, 1}, {height, height, height}, {lo, hi}, {0, 1, 2});
  t.Draw(mesh, -1, all, true, behind, 1);
  const std::string& facet = t.device.calls().at(0);
  const size_t at = facet.find("fill=");
  return at == std::string::npos ? facet : facet.substr(at, 13);
}

TEST(DrawDepthTriangle, OneHeightTakesTheMiddleOfTheMap) {
  // A flat surface has no range to spread over: it takes the colour of a
  // height halfway up a range, not the lowest colour (0/0 was NaN, black).
  const std::string middle = FillByHeight(1, 0, 2);
  EXPECT_EQ(FillByHeight(5, 5, 5), middle);
  EXPECT_NE(FillByHeight(0, 0, 2), middle);
}

TEST(Scene, MaterialActsOnlyOnTheMeshesAfterIt) {
  ListBuilder list;
  list.Marker(0);
  list.Object(19, {0, 0, -1, 1, 1, 1});  // a light behind every facet
  const StyleRecord style = test::LineStyle();
  Mesh(list, style, 0x400 | 0x20 | 0x80 | 3, 3, {0, 1, 0}, {0, 0, 1}, {1, 1, 1}, {1}, {0, 1, 2});
  list.Object(18, {0.5, 0.8, 1, 3, 1});
  Mesh(list, style, 0x400 | 0x20 | 0x80 | 3, 3, {4, 5, 4}, {0, 0, 1}, {1, 1, 1}, {1}, {0, 1, 2});
  SubplotRecord s = Scene();
  ScenePass p;
  p.Run(list, &s);
  const std::vector<std::string> fills = FilledTriangles(p.device);
  ASSERT_EQ(fills.size(), 2u);
  const std::string both = fills[0] + fills[1];
  EXPECT_NE(both.find("[100,430 150,430 100,390] ls=0 flags=04 w=0 color=FF0000FF fill=FF333333"),
            std::string::npos)
      << both;
  EXPECT_NE(both.find("[300,430 350,430 300,390] ls=0 flags=04 w=0 color=FF0000FF fill=FF808080"),
            std::string::npos)
      << both;
}

TEST(Scene, NearerFacetsAreDrawnLast) {
  // Two squares, red at z = 0 and blue at z = 1, overlapping by a quarter.
  ListBuilder list;
  list.Marker(0);
  const StyleRecord style = test::LineStyle();
  Mesh(list, style, 0x400 | 0x40 | 0x80 | 3, 4, {2, 4, 4, 2}, {2, 2, 4, 4}, {1, 1, 1, 1},
       {0, 0, 1}, {0, 1, 2, 3});
  Mesh(list, style, 0x400 | 0x40 | 0x80 | 3, 4, {0, 3, 3, 0}, {0, 0, 3, 3}, {0, 0, 0, 0},
       {1, 0, 0}, {0, 1, 2, 3});
  SubplotRecord s = Scene();
  ScenePass p;
  p.Run(list, &s);
  const std::vector<std::string> fills = FilledTriangles(p.device);
  ASSERT_EQ(fills.size(), 4u);
  // Red (0xFF0000FF) first, blue (0xFFFF0000) over it.
  for (int k = 0; k < 2; ++k) EXPECT_NE(fills[k].find("fill=FF0000FF"), std::string::npos) << fills[k];
  for (int k = 2; k < 4; ++k) EXPECT_NE(fills[k].find("fill=FFFF0000"), std::string::npos) << fills[k];
}

TEST(Scene, EveryFacetOfAMeshLargerThanTheScratchIsDrawn) {
  // A 20 x 20 grid of quadrilaterals (722 facets) in a plane: no cuts. The
  // small scratch's half holds neither the 400 vertices' window coordinates
  // nor 84 facets, yet every facet is drawn, in the order a scratch that
  // holds them all gives.
  constexpr int kSide = 20;
  std::vector<double> x, y, z;
  for (int i = 0; i < kSide; ++i)
    for (int j = 0; j < kSide; ++j) {
      x.push_back(j * 0.1);
      y.push_back(i * 0.1);
      z.push_back(0.02 * i);
    }
  std::vector<int32_t> faces;
  for (int i = 0; i + 1 < kSide; ++i)
    for (int j = 0; j + 1 < kSide; ++j) {
      const int32_t v = i * kSide + j;
      faces.insert(faces.end(), {v, v + 1, v + 1 + kSide, v + kSide});
    }
  const auto draw = [&](size_t scratchDoubles) {
    ListBuilder list;
    list.Marker(0);
    Mesh(list, test::LineStyle(), 0x400 | 0x10 | 3, 4, x, y, z, {0, 1}, faces);
    SubplotRecord s = Scene();
    ScenePass p;
    p.scratch.assign(scratchDoubles, 0.0);
    p.Run(list, &s);
    return FilledTriangles(p.device);
  };
  const std::vector<std::string> small = draw(2048);
  EXPECT_EQ(small.size(), size_t{2 * (kSide - 1) * (kSide - 1)});
  EXPECT_EQ(small, draw(size_t{1} << 16));
}

TEST(Scene, MeshWhoseCountsDoNotFitIsSkipped) {
  const StyleRecord style = test::LineStyle();
  struct Case {
    const char* name;
    void (*damage)(std::vector<double>& slots, int32_t at);
  } cases[] = {
      {"vertex count beyond the object", [](std::vector<double>& v, int32_t at) { v[at + 14] = 1e6; }},
      {"face count beyond the index area", [](std::vector<double>& v, int32_t at) { v[at + 26] = 40; }},
      {"index beyond the vertices",
       [](std::vector<double>& v, int32_t at) {
         int32_t big = 3;
         std::memcpy(&v[at + 27], &big, sizeof big);
       }},
      {"negative index",
       [](std::vector<double>& v, int32_t at) {
         int32_t minus = -1;
         std::memcpy(reinterpret_cast<char*>(&v[at + 27]) + 4, &minus, sizeof minus);
       }},
      {"faces of one vertex", [](std::vector<double>& v, int32_t at) { v[at + 13] = 1; }},
      {"NaN flags", [](std::vector<double>& v, int32_t at) { v[at + 12] = kNaN; }},
  };
  for (const Case& c : cases) {
    ListBuilder list;
    list.Marker(0);
    // 3 vertices, z range, one face: slots 12..14, 15..23, 24..25, 26, 27..28.
    const int32_t at = Mesh(list, style, 0x400 | 0x10 | 3, 3, {0, 1, 0}, {0, 0, 1}, {0, 0, 0},
                            {0, 1}, {0, 1, 2});
    c.damage(list.slots(), at);
    SubplotRecord s = Scene();
    ScenePass p;
    p.Run(list, &s);
    EXPECT_TRUE(FilledTriangles(p.device).empty()) << c.name;
  }
}

TEST(Scene, LineWhereTwoPlanesMeet) {
  struct Case {
    const char* name;
    std::vector<double> planes;
    const char* line;
  } cases[] = {
      // x = 2 and y = 4: the free axis z from 0 to 10.
      {"along z", {1, 0, 0, 2, 0, 1, 0, 4}, "Polyline 2 [200,290 200,90]"},
      // z = 0 and y = 5: along x.
      {"along x", {0, 0, 1, 0, 0, 1, 0, 5}, "Polyline 2 [100,250 600,250]"},
      // Parallel planes meet nowhere: nothing reaches the device.
      {"parallel", {1, 0, 0, 2, 2, 0, 0, 8}, ""},
  };
  for (const Case& c : cases) {
    ListBuilder list;
    list.Marker(0);
    list.ShortStyled(16, test::LineStyle(), c.planes);
    SubplotRecord s = Scene();
    ScenePass p;
    p.Run(list, &s);
    const std::vector<std::string> calls = CanonicalCalls(p.device, "Polyline");
    if (c.line[0] == 0) {
      EXPECT_TRUE(calls.empty()) << c.name;
      continue;
    }
    ASSERT_EQ(calls.size(), 1u) << c.name;
    EXPECT_EQ(calls[0], Canonical(c.line)) << c.name;
  }
}

TEST(Scene, LineOfTwoPlanesInATwoDimensionalSubplotIsDrawnAtOnce) {
  ListBuilder list;
  list.Marker(0);
  // x = 2 and y = 4 meet along z; seen in 2-D the line is the point (2, 4).
  list.ShortStyled(16, test::LineStyle(), {0, 1, 0, 4, 1, 0, 0, 2});
  SubplotRecord s = test::RenderSubplot();
  ScenePass p;
  p.Run(list, &s);
  EXPECT_EQ(Joined(CallsOf(p.device, "Polyline")), "Polyline 2 [200,290 200,290]\n");
}

TEST(Scene, TextsTakeTheirPlaceInTheScene) {
  // A 3-D text behind a facet is drawn before it, one in front after it.
  ListBuilder list;
  list.Marker(0);
  auto text = [&](double z, const char* t) {
    std::vector<double> d = {4, 4, z, 0, double(std::strlen(t)), 0};
    std::memcpy(&d[5], t, std::strlen(t));
    list.Object(60, d);
  };
  text(-1, "back");
  Mesh(list, test::LineStyle(), 0x400 | 0x10 | 3, 3, {0, 9, 0}, {0, 0, 9}, {0, 0, 0}, {0, 1},
       {0, 1, 2});
  text(1, "front");
  SubplotRecord s = Scene();
  ScenePass p;
  p.Run(list, &s);
  std::string order;
  for (const std::string& line : p.device.calls()) {
    if (line.rfind("Text ", 0) == 0) order += line.find("back") != std::string::npos ? "b" : "f";
    if (line.rfind("Polyline 3", 0) == 0) order += "T";
  }
  EXPECT_EQ(order, "bTf");
}

// --- The box ------------------------------------------------------------------------

TEST(ComputeBoxOutline, CameraSideChoosesBackAndFront) {
  struct Case {
    const char* name;
    bool orthographic;
    double position[3], target[3];
    double back[3];
  } cases[] = {
      {"orthographic, all positive", true, {1, 1, 1}, {0, 0, 0}, {0, 0, 0}},
      {"orthographic, x negative", true, {-1, 1, 1}, {0, 0, 0}, {10, 0, 0}},
      {"orthographic, level counts as high", true, {0, -1, 0}, {5, 5, 5}, {0, 10, 0}},
      {"perspective below the target", false, {5, -20, -20}, {5, 5, 5}, {0, 10, 10}},
      {"perspective level with the target", false, {5, 5, 5}, {5, 5, 5}, {0, 0, 0}},
  };
  for (const Case& c : cases) {
    SubplotRecord s = Scene();
    s.orthographic = c.orthographic;
    std::memcpy(s.cameraPosition, c.position, sizeof c.position);
    std::memcpy(s.cameraTarget, c.target, sizeof c.target);
    double lo[3], hi[3], back[3], front[3], ox[7], oy[7], oz[7];
    ComputeBoxOutline(&s, lo, hi, back, front, ox, oy, oz);
    for (int i = 0; i < 3; ++i) {
      EXPECT_EQ(back[i], c.back[i]) << c.name << i;
      EXPECT_EQ(front[i], 10 - c.back[i]) << c.name << i;
    }
  }
}

TEST(ComputeBoxOutline, OneValueHasRoomAboutIt) {
  // The data of one point: the box is the cube about it, not a point with
  // no outline, ticks or labels.
  SubplotRecord s = Scene();
  for (int axis : {AxisX, AxisY, AxisZ}) {
    s.currentMin[axis] = s.currentMax[axis] = 3;
    s.axisState[axis] = AxisAutomatic;
  }
  double lo[3], hi[3], back[3], front[3], ox[7], oy[7], oz[7];
  ComputeBoxOutline(&s, lo, hi, back, front, ox, oy, oz);
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(lo[i], 2) << i;
    EXPECT_EQ(hi[i], 4) << i;
  }
}

TEST(Draw3DBox, CameraAcrossAPlaneMovesTheWalls) {
  StyleRecord frame = test::LineStyle(0xFF000001), grid = test::LineStyle(0xFF000002),
              wall = test::LineStyle(0xFF000003);
  // Back edges only (no tick or grid bits): through the back corner.
  struct Case {
    double position[3];
    const char* edges;
  } cases[] = {
      {{1, 1, 1},
       "Polyline 2 [100,450 600,450]\nPolyline 2 [100,450 100,50]\nPolyline 2 [100,450 100,250]\n"},
      {{-1, 1, 1},
       "Polyline 2 [100,450 600,450]\nPolyline 2 [600,450 600,50]\nPolyline 2 [600,450 600,250]\n"},
  };
  for (const Case& c : cases) {
    SubplotRecord s = Scene();
    std::memcpy(s.cameraPosition, c.position, sizeof c.position);
    RecordingDevice device;
    Draw3DBox(&s, &frame, &grid, &wall, &device.callbacks(), device.user());
    const std::vector<std::string> calls = CallsOf(device, "Polyline");
    ASSERT_EQ(calls.size(), 4u);
    EXPECT_EQ(calls[0].rfind("Polyline 7 ", 0), 0u);
    EXPECT_EQ(Joined({calls[1], calls[2], calls[3]}), c.edges);
  }
}

TEST(Draw3DBox, GridLinesAndTicksFollowTheBackWalls) {
  StyleRecord frame = test::LineStyle(0xFF000001), grid = test::LineStyle(0xFF000002),
              wall = test::LineStyle(0xFF000003);
  // The back corner at y = 0 (window 450) or y = 10 (window 50), z = 0.
  for (double side : {1.0, -1.0}) {
    SubplotRecord s = Scene(0x4 | 0x2);  // x grid and ticks
    s.minTickSpacing = 40;
    s.majorTickLength = 10;
    s.minorTickLength = 5;
    s.cameraPosition[1] = side;
    RecordingDevice device;
    Draw3DBox(&s, &frame, &grid, &wall, &device.callbacks(), device.user());
    const std::string backCorner = side > 0 ? ",450]" : ",50]";
    std::vector<std::string> gridLines, ticks;
    for (const std::string& line : device.calls()) {
      if (line.find("color=FF000002") != std::string::npos) gridLines.push_back(line);
      if (line.find("color=FF000001") != std::string::npos) ticks.push_back(line);
    }
    // After the three back edges, pairs of grid lines that run across the
    // two back walls to the back edge along x.
    ASSERT_GE(gridLines.size(), 5u) << side;
    EXPECT_EQ((gridLines.size() - 3) % 2, 0u) << side;
    for (size_t k = 3; k < gridLines.size(); ++k) {
      const std::string points = gridLines[k].substr(0, gridLines[k].find(']') + 1);
      EXPECT_EQ(points.substr(points.size() - backCorner.size()), backCorner) << points;
    }
    // Ticks start on the front edges (y = 10 or z = 10) and point back.
    ASSERT_FALSE(ticks.empty());
    const std::string frontY = side > 0 ? ",50 " : ",450 ";
    EXPECT_NE(ticks[0].find(frontY), std::string::npos) << ticks[0];
  }
}

TEST(Draw3DBox, AxisWithoutAProjectionKeepsOnlyTheOutline) {
  StyleRecord frame = test::LineStyle(), grid = test::LineStyle(), wall = test::LineStyle();
  SubplotRecord s = Scene(0x2 | 0x4 | 0x8 | 0x40 | 0x80 | 0x100 | 0x800 | 0x1000 | 0x2000);
  s.viewMatrix[0] = kNaN;
  RecordingDevice device;
  Draw3DBox(&s, &frame, &grid, &wall, &device.callbacks(), device.user());
  Draw3DAxisLabels(&s, &frame, &grid, &device.callbacks(), device.user());
  // Every corner failed: the outline stands at (0, 0), drawn twice, and
  // nothing else.
  EXPECT_EQ(Joined(CallsOf(device, "Polyline")),
            "Polyline 7 [0,0 0,0 0,0 0,0 0,0 0,0 0,0]\nPolyline 7 [0,0 0,0 0,0 0,0 0,0 0,0 0,0]\n");
  EXPECT_TRUE(CallsOf(device, "Text").empty());
}

TEST(Draw3DAxisLabels, LabelsAndTitlesOutsideTheFrontEdges) {
  StyleRecord frame = test::LineStyle();
  SubplotRecord s = Scene(0x8);  // x labels only
  s.minTickSpacing = 10;
  test::SetTitles(&s, "X", "Y", "Z");
  RecordingDevice device;
  Draw3DAxisLabels(&s, &frame, &frame, &device.callbacks(), device.user());
  const std::vector<std::string> texts = CallsOf(device, "Text");
  ASSERT_FALSE(texts.empty());
  // Along the front y edge (y = 10, window 50), one character cell (6)
  // beyond it: the labels stand above it, aligned by their bottom (8).
  EXPECT_EQ(texts.front(), "Text 100,44 '0' flags=8");
  EXPECT_EQ(texts.back(), "Text 600,44 'X' flags=8");
}

TEST(RenderSubplotItems, ThreeDimensionalLabelsBeforeOrAfterTheDataByProjection) {
  for (bool perspective : {false, true}) {
    ListBuilder list;
    list.Marker(0);
    list.Curve(test::LineStyle(0xFF123456), {1, 2}, {1, 2});
    SubplotRecord s = Scene(OptionFrame | OptionMargin | OptionLabel | 0x8);
    if (perspective) {
      s.orthographic = 0;
      s.viewMatrix[11] = -100;  // every point in front of the camera
    }
    ScenePass p;
    p.Run(list, &s);
    int data = -1, firstLabel = -1;
    for (size_t k = 0; k < p.device.calls().size(); ++k) {
      const std::string& line = p.device.calls()[k];
      if (data < 0 && line.find("color=FF123456") != std::string::npos) data = int(k);
      if (firstLabel < 0 && line.rfind("Text ", 0) == 0) firstLabel = int(k);
    }
    ASSERT_GE(data, 0);
    ASSERT_GE(firstLabel, 0);
    EXPECT_EQ(firstLabel < data, perspective);
  }
}

}  // namespace
}  // namespace oxe
