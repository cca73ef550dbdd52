// The 3-D scene commands typed as command lines into the headless runtime:
// the objects of mesh, surf, plotpoly, lightangle, material and sensor3 in
// the figure dump, their refusals, the camera commands read back, and what
// a picture of two overlapping squares shows from above and from below.
// Many cases share one process.
#include <QColor>
#include <QImage>
#include <regex>
#include <string>

#include <gtest/gtest.h>

#include "support/runner_process.h"

namespace {

using Outcome = oxe::test::RunnerOutcome;

// Each command line its own -e, run in order in one figure: short lines
// leave room for the plot objects in the stress mode's smallest block.
Outcome RunSceneLines(const std::vector<std::string>& lines, bool dump) {
  oxe::test::ProgramDirectory dir("vzrun_scene");
  std::vector<std::string> args;
  for (const std::string& line : lines) {
    args.push_back("-e");
    args.push_back(line);
  }
  if (dump) args.push_back("--dump-figures");
  return dir.Run(VZRUN, args, dir.path());
}

std::string WithoutStyles(const std::string& dump) {
  return std::regex_replace(dump, std::regex(" \\| width=[^|]* \\| "), " | ");
}

// Each command line wrapped so that a refusal prints its message.
std::vector<std::string> Tried(const std::vector<std::string>& lines) {
  std::vector<std::string> out;
  for (const std::string& line : lines)
    out.push_back("try, " + line + ", disp('ok'), catch e, disp(e.message), end");
  return out;
}

TEST(VzrunScene, MeshLightsMaterialAndSensors) {
  const Outcome o = RunSceneLines({"mesh([1 2 3 4; 5 6 7 8; 9 10 11 12])", "mesh([1 2 3])",
                                   "lightangle(0, 0)", "material(0.2)",
                                   "sensor3('p', [0 0 0 0 0 1], 5)",
                                   "sensor3('s', [1 2 3], 'p', [0 0 0 0 0 1], 7)",
                                   "lightangle([0 pi/2], [0 0], [1 0 0; 0 0.5 1])",
                                   "material([0.1 0.2 0.3 0.4 0.5])", "lightangle([], [])"},
                                  true);
  EXPECT_EQ(o.exitCode, 0) << o.err;
  // The one-row z appends nothing; the material covers its nine slots; the
  // vertex numbers of the mesh show as integers.
  EXPECT_EQ(o.out,
            "figure 0\n"
            "77 -1 -1 1 | - | 0\n"
            "17 -1 1 63 | width=0 line=_ flags=1 color=ff000000 fill=ff000000 size=0 "
            "marker=none edge=ff000000 face=ffffffff | 275 4 12 1 2 3 4 1 2 3 4 1 2 3 4 1 1 1 1 "
            "2 2 2 2 3 3 3 3 1 2 3 4 5 6 7 8 9 10 11 12 1 12 6 0 1 5 4 1 2 6 5 2 3 7 6 4 5 9 8 "
            "5 6 10 9 6 7 11 10\n"
            "19 -1 -1 6 | 1 0 0 1 1 1\n"
            "18 -1 -1 5 | 0.2 0.8 1 3 1\n"
            "20 5 0 8 | 112 3 0 0 0 0 0 1\n"
            "20 7 0 5 | 115 1 1 2 3\n"
            "20 7 0 8 | 112 2 0 0 0 0 0 1\n"
            "19 -1 -1 12 | 1 0 0 1 0 0 6.123233995736766e-17 1 0 0 0.5 1\n"
            "18 -1 -1 5 | 0.1 0.2 0.3 0.4 0.5\n"
            "19 -1 -1 0 | \n");
}

TEST(VzrunScene, SurfacesAndPolygons) {
  const Outcome o = RunSceneLines(
      {"surf([1 2 3 4], [10 20 30], [1 2 3 4; 5 6 7 8; 9 10 11 12])",
       "c = zeros(3, 4, 3); c(:) = 1:36; surf([1 2 3 4; 5 6 7 8; 9 10 11 12], c)",
       "surf(1:2, 1:2, [1 2; 3 4], 0.5, 'f', 'r-', 9)", "mesh(1:2, 1:2, [1 2; 3 4], 'b', 'r', 9)",
       "surf([1 2; 3 4], Fill=true)", "plotpoly(1:5, 1:5, 1:5, 'fan')",
       "plotpoly(1:5, 1:5, 1:5, 'strip', 'b*', 4)",
       "plotpoly([0 1 1 0], [0 0 1 1], [0 0 0 0], [0.1 0.2 0.3 0.4], [1 2 3 4; 4 3 2 1])",
       "plotpoly([0 1 0], [0 0 1], [1 1 1], [1 0 0; 0 0.5 0; 0.25 0 1], [1 2 3])",
       "plotpoly([0 1 0], [0 0 1], [1 1 1], [0 0 1], [1 2 3], 'f', 3, Fill=true)",
       "mesh([1 2; 3 4], id=8)"},
      true);
  EXPECT_EQ(o.exitCode, 0) << o.err;
  EXPECT_EQ(WithoutStyles(o.out),
            "figure 0\n"
            "77 -1 -1 1 | - | 0\n"
            // x per column, y per row; coloured by height (0x10), faces
            // filled with the computed colour (0x400).
            "17 -1 1 63 | 1043 4 12 1 2 3 4 1 2 3 4 1 2 3 4 10 10 10 10 20 20 20 20 30 30 30 30 "
            "1 2 3 4 5 6 7 8 9 10 11 12 1 12 6 0 1 5 4 1 2 6 5 2 3 7 6 4 5 9 8 5 6 10 9 6 7 11 "
            "10\n"
            // 36 colour values in three planes (0x40).
            "17 -1 1 97 | 1091 4 12 1 2 3 4 1 2 3 4 1 2 3 4 1 1 1 1 2 2 2 2 3 3 3 3 1 2 3 4 5 6 "
            "7 8 9 10 11 12 1 2 3 4 5 6 7 8 9 10 11 12 13 14 15 16 17 18 19 20 21 22 23 24 25 "
            "26 27 28 29 30 31 32 33 34 35 36 6 0 1 5 4 1 2 6 5 2 3 7 6 4 5 9 8 5 6 10 9 6 7 11 "
            "10\n"
            // One value for the mesh, faces only, a style without fill.
            "17 9 1 28 | 1697 4 4 1 2 1 2 1 1 2 2 1 2 3 4 0.5 1 0 1 3 2\n"
            // mesh: edges only, a style and no colour: 0x200.
            "17 9 1 29 | 530 4 4 1 2 1 2 1 1 2 2 1 2 3 4 1 4 1 0 1 3 2\n"
            // A filled style without colour data: 0x800.
            "17 -1 1 29 | 2067 4 4 1 2 1 2 1 1 2 2 1 2 3 4 1 4 1 0 1 3 2\n"
            "17 -1 1 34 | 1553 3 5 1 2 3 4 5 1 2 3 4 5 1 2 3 4 5 1 5 3 0 1 2 0 2 3 0 3 4\n"
            "17 4 1 34 | 1558 3 5 1 2 3 4 5 1 2 3 4 5 1 2 3 4 5 1 5 3 0 1 2 2 1 3 2 3 4\n"
            "17 -1 1 33 | 1569 4 4 0 1 1 0 0 0 1 1 0 0 0 0 0.1 0.2 0.3 0.4 2 0 1 2 3 3 2 1 0\n"
            // Rows of r, g, b become three planes.
            "17 -1 1 32 | 1601 3 3 0 1 0 0 0 1 1 1 1 1 0 0.25 0 0.5 0 0 0 1 1 0 1 2\n"
            "17 3 1 26 | 1729 3 3 0 1 0 0 0 1 1 1 1 0 0 1 1 0 1 2\n"
            "17 8 1 29 | 275 4 4 1 2 1 2 1 1 2 2 1 2 3 4 1 4 1 0 1 3 2\n");
}

// The heights a surface's colours spread over (the two slots after z) are
// its finite ones: an Inf or a NaN has no face to colour.
TEST(VzrunScene, ColoursSpreadOverTheFiniteHeights) {
  const Outcome o = RunSceneLines({"surf([NaN 2; Inf 4])", "surf([NaN NaN; NaN -Inf])"}, true);
  EXPECT_EQ(o.exitCode, 0) << o.err;
  EXPECT_EQ(WithoutStyles(o.out),
            "figure 0\n"
            "77 -1 -1 1 | - | 0\n"
            "17 -1 1 29 | 1043 4 4 1 2 1 2 1 1 2 2 -nan 2 inf 4 2 4 1 0 1 3 2\n"
            "17 -1 1 29 | 1043 4 4 1 2 1 2 1 1 2 2 -nan -nan -nan -inf 0 0 1 0 1 3 2\n");
}

TEST(VzrunScene, Refusals) {
  std::vector<std::string> lines = {"mesh([1 2; 3 4])"};
  for (const std::string& line : Tried({
                                 "plotpoly(1:3, 1:3, 1:3, [0 1 2])",
                                 "plotpoly(1:3, 1:3, 1:3, [1.5 1 2])",
                                 "plotpoly(1:3, 1:3, 1:3, [1 2])",
                                 "plotpoly(1:3, 1:3, 1:3, zeros(0, 0))",
                                 "plotpoly(1:2, 1:2, 1:2, 'fan')",
                                 "plotpoly(1:2, 1:2, 1:2, 'strip')",
                                 "plotpoly(1:3, 1:3, 1:3, 'fans')",
                                 "plotpoly(1:3, 1:3, 1:2, 'fan')",
                                 "plotpoly(1:3, 1:3, 1:3, [1 2], [1 2 3])",
                                 "plotpoly(1:3, 1:3, 1:3, [1 2 3], 'q')",
                                 "plotpoly(1:3, 1:3, 1:3, [1 2 3], 'f', 3, foo=1)",
                                 "mesh([1 2; 3 4], [], 'b')",
                                 "mesh([1 2; 3 4], 'x')",
                                 "surf([1 2; 3 4], [1 2 3])",
                                 "surf([1 2; 3 4], zeros(2, 2, 2))",
                                 "surf(1:3, 1:2, [1 2; 3 4])",
                                 "surf(1:2, 1:3, [1 2; 3 4])",
                                 "sensor3('x', [1 2 3], 1)",
                                 "sensor3('s', [1 2 3], 1.5)",
                                 "sensor3('s', [1 2], 1)",
                                 "sensor3('', [1 2 3], 1)",
                                 "sensor3('s', [1 2 3], 'p', [1 2 3], 7)",
                                 "sensor3('s', [1 2 3], 'p')",
                                 "lightangle([0 1], [0 1], [1 0 0; 0 1 0; 0 0 1])",
                                 "lightangle(0, 0, [1 0])",
                                 "lightangle(0, 0, [2 0 0])",
                                 "lightangle([0 1], 0)",
                                 "material(1:6)",
                                 "material([])",
                                 "campos('Auto')",
                                 "camproj('ortho')",
                                 "campos([1 2])",
                                 "camdolly([1 2])",
                                 "campos({1, 2, 3})",
                                 "camproj(1)",
                                 "camva({1})",
                                 "camroll([1 2])",
                             }))
    lines.push_back(line);
  const Outcome o = RunSceneLines(lines, true);
  EXPECT_EQ(o.exitCode, 0) << o.err;
  const std::string messages =
      "Index out of range\nNon-integer index\nBad size\nBad size\nBad size\nBad size\n"
      "Unknown option\nIncompatible size\nIncompatible size\nUnknown option\n"
      "Unknown named argument\nIncompatible size\nUnknown option\nIncompatible size\nBad size\n"
      "Incompatible size\nIncompatible size\nUnknown option\nWrong type\nBad size\n"
      "Unknown option\nBad size\nWrong type\nIncompatible size\nBad size\n"
      "Argument out of range\nIncompatible size\nBad size\nBad size\nUnknown option\n"
      "Unknown option\nBad size\nBad size\nWrong type\nWrong type\nWrong type\nWrong type\n";
  // Nothing refused reached the list: the mesh alone follows the marker.
  EXPECT_EQ(WithoutStyles(o.out),
            messages +
                "figure 0\n77 -1 -1 1 | - | 0\n"
                "17 -1 1 29 | 275 4 4 1 2 1 2 1 1 2 2 1 2 3 4 1 4 1 0 1 3 2\n");
}

TEST(VzrunScene, CameraReadBack) {
  const Outcome o = RunSceneLines(
      {"mesh([1 2; 3 4])", "campos([1 2 3]); disp(campos()); p = campos; disp(p)",
       "campos('auto'); campos('manual'); camtarget([0.5 0.5 0.5]); disp(camtarget)",
       "camup([0 1 0]); disp(camup()); camproj('o'); disp(camproj())",
       "camproj('p'); disp(camproj); camproj('orthographic'); disp(camproj)",
       "camproj('perspective'); k = camproj; disp(k)",
       "camva(30); disp(camva()); a = camva; disp(a)",
       "camup([0 0 1]); camtarget([0 0 0]); campos([3 0 1]); camorbit(pi/2)",
       "disp(round(campos * 1000) / 1000); camdolly([1 0 0]); disp(camtarget)"},
      false);
  EXPECT_EQ(o.exitCode, 0) << o.err;
  EXPECT_EQ(o.out,
            "         1         2         3\n"
            "         1         2         3\n"
            "       0.5       0.5       0.5\n"
            "         0         1         0\n"
            "orthographic\n"
            "perspective\n"
            "orthographic\n"
            "perspective\n"
            "        30\n"
            "        30\n"
            // A horizontal orbit keeps the height above the target.
            "         0         3         1\n"
            "         1         0         0\n");
}

TEST(VzrunScene, CameraCommandsNeedASubplot) {
  const Outcome o =
      RunSceneLines(Tried({"campos", "campos([1 2 3])", "camtarget", "camup([0 0 1])",
                           "camdolly([1 2 3])", "campan(0.1, 0.2)", "camorbit(0.1)", "camroll(0.1)",
                           "camzoom(2)", "camva", "camproj('o')"}),
                    true);
  EXPECT_EQ(o.exitCode, 0) << o.err;
  std::string expected;
  for (int k = 0; k < 11; ++k) expected += "Bad context\n";
  // No figure was made for them: the dump is empty.
  EXPECT_EQ(o.out, expected);
}

// --- Pictures -------------------------------------------------------------------

int CountOf(const QImage& image, QRgb colour) {
  int count = 0;
  for (int y = 0; y < image.height(); ++y)
    for (int x = 0; x < image.width(); ++x)
      if ((image.pixel(x, y) & 0xFFFFFF) == (colour & 0xFFFFFF)) ++count;
  return count;
}

TEST(VzrunScenePictures, OverlappingSquaresFromAboveAndBelow) {
  // Red at z = 0 and blue at z = 1, a quarter of each over the other; the
  // faces are kept on both sides ('fb') so that they show from below.
  const std::string squares =
      "plotpoly([0 2 2 0], [0 0 2 2], [0 0 0 0], [1 0 0], [1 2 3 4], 'fb'); "
      "plotpoly([1 3 3 1], [1 1 3 3], [1 1 1 1], [0 0 1], [1 2 3 4], 'fb'); "
      "plotoption('noframe'); camproj('o'); camup([0 1 0]); ";
  struct Case {
    const char* name;
    const char* camera;
    double blueOverRed;
  } cases[] = {
      {"from above", "campos([0 0 1])", 4.0 / 3.0},
      {"from below", "campos([0 0 -1])", 3.0 / 4.0},
  };
  for (const Case& c : cases) {
    oxe::test::ProgramDirectory dir("vzrun_scene_png");
    const std::string folder = (dir.path() / "pictures").string();
    const Outcome o =
        dir.Run(VZRUN, {"-e", squares, "-e", c.camera, "--png", folder}, dir.path());
    ASSERT_EQ(o.exitCode, 0) << o.err;
    QImage image;
    ASSERT_TRUE(image.load(QString::fromStdString(folder + "/0.png"))) << c.name;
    image = image.convertToFormat(QImage::Format_RGB32);
    const int red = CountOf(image, qRgb(255, 0, 0)), blue = CountOf(image, qRgb(0, 0, 255));
    ASSERT_GT(red, 2000) << c.name;
    ASSERT_GT(blue, 2000) << c.name;
    EXPECT_NEAR(double(blue) / red, c.blueOverRed, 0.05) << c.name;
  }
}

TEST(VzrunScenePictures, LightsShadeAFacet) {
  // A white face lit from straight above, then from below: full white, then
  // the ambient fifth (255 x 0.2 = 51).
  struct Case {
    const char* light;
    int grey;
  } cases[] = {{"lightangle(0, pi/2)", 255}, {"lightangle(0, -pi/2)", 51}};
  for (const Case& c : cases) {
    oxe::test::ProgramDirectory dir("vzrun_scene_png");
    const std::string folder = (dir.path() / "pictures").string();
    const std::string text = std::string(c.light) +
                             "; plotpoly([0 1 1 0], [0 0 1 1], [0 0 0 0], [1 1 1], [1 2 3 4]); "
                             "plotoption('noframe'); camproj('o'); campos([0 0 1]); "
                             "camup([0 1 0])";
    const Outcome o = dir.Run(VZRUN, {"-e", text, "--png", folder}, dir.path());
    ASSERT_EQ(o.exitCode, 0) << o.err;
    QImage image;
    ASSERT_TRUE(image.load(QString::fromStdString(folder + "/0.png")));
    image = image.convertToFormat(QImage::Format_RGB32);
    EXPECT_GT(CountOf(image, qRgb(c.grey, c.grey, c.grey)), 5000) << c.light;
  }
}

}  // namespace
