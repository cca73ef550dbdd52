// vzrun's mouse on what a figure shows besides its objects: a control panel
// taller than its subplot, scrolled by drags and the wheel; the zoom of
// selected subplots whose scales match; the scale-overview rectangle; the
// forward dolly of a perspective camera; and the undo row of a pan that a
// click with a "mousedown" handler follows.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "support/runner_process.h"

namespace {

struct ViewCase {
  const char* what;
  std::vector<std::string> events;
  const char* out;
};

void RunCases(const std::string& app, const ViewCase* cases, size_t count) {
  for (size_t k = 0; k < count; ++k) {
    const ViewCase& c = cases[k];
    oxe::test::ProgramDirectory dir("vzrun_views");
    dir.Write("app.vz", app);
    std::vector<std::string> args{"app.vz"};
    args.insert(args.end(), c.events.begin(), c.events.end());
    const oxe::test::RunnerOutcome outcome = dir.Run(VZRUN, args, dir.path());
    EXPECT_EQ(outcome.exitCode, 0) << c.what << "\n" << outcome.err;
    EXPECT_EQ(outcome.out, c.out) << c.what;
  }
}

// Thirty sliders do not fit the 640 x 480 picture: the panel scrolls. Row
// k's track lies at y 32.45 + 22 (k - 1) while the panel is not scrolled;
// the watch, which runs after every drag, prints which sliders are off
// zero.
constexpr char kPanel[] =
    "title \"panel\"\nvariable v\ninit v = zeros(1, 30)\n"
    "functions\n{@\nfunction show(v)\n  for k = 1:30\n"
    "    slider(sprintf('s%d', k), v(k), [0 10], '', '', k);\n  end\n"
    "function report(v)\n  fprintf('%s\\n', sprintf(' %d', find(v)));\n"
    "function v = put(v, id, x)\n  v(id) = x;\n@}\n"
    "figure \"A\"\ndraw show(v)\nmousedrag v = put(v, _id, _x1)\nwatch {v} report(v)\n";

TEST(VzrunMouseViews, AControlPanelTallerThanItsSubplotScrolls) {
  const ViewCase cases[] = {
      // Away from the sliders the pointer offers to move the panel; a drag
      // up by two rows brings the third slider under the first one's place.
      {"dragged by two rows",
       {"--hover", "100,200", "--hover", "486,32", "--drag", "486,32,486,32", "--drag", "100,300,100,256", "--drag",
        "486,32,486,32"},
       "hover 6\nhover 1\n 1\n 1\n 1 3\n"},
      // Dragged back past the top the panel stops at its start; the wheel
      // away from the user leaves it there; three notches towards the user
      // scroll by three text lines, which brings the third slider up.
      {"the wheel, and the start of the panel",
       {"--drag", "100,300,100,256", "--drag", "100,100,100,900", "--drag", "486,32,486,32", "--wheel",
        "100,200,-1", "--drag", "486,54,486,54", "--wheel", "100,200,3", "--drag", "486,32,486,32"},
       " \n \n 1\n 1 2\n 1 2 3\n"},
      // Dragged far down the panel stops at its end: the last slider sits
      // in the last row.
      {"the end of the panel", {"--drag", "100,100,100,-2000", "--drag", "486,448,486,448"}, " \n 30\n"},
  };
  RunCases(kPanel, cases, std::size(cases));
}

// Two subplots side by side with the same x scale and different y scales;
// a press prints the point under the pointer, so presses at one pixel of
// each read back their limits.
constexpr char kTwoScales[] =
    "title \"two\"\nvariable n\ninit n = start\n"
    "functions\n{@\nfunction n = start\n  subplots(sprintf('A\\tB'));\n  n = 0;\n"
    "function show(top, kind)\n  scale([0 5 0 top]);\n  if kind\n    scale(kind);\n  end\n  plot(1, 2, 'ro', 1);\n"
    "function at(name, x, y)\n  fprintf('%s %.3f %.3f\\n', name, x, y);\n@}\n"
    "figure \"A\"\ndraw show(5, 0)\nmousedown at('A', _x1, _y1)\n"
    "figure \"B\"\ndraw show(50, 0)\nmousedown at('B', _x1, _y1)\n"
    "figure \"E\"\ndraw show(5, 'equal')\nmousedown at('E', _x1, _y1)\n";

TEST(VzrunMouseViews, SelectedSubplotsFollowAZoomWhenTheirScalesMatch) {
  const std::vector<std::string> probe{"--key", "1", "--click", "100,300", "--click", "450,300"};
  const std::vector<std::string> selectBoth{"--key", "5", "--click", "100,300", "--click", "450,300,shift"};
  auto join = [](std::initializer_list<std::vector<std::string>> parts) {
    std::vector<std::string> all;
    for (const std::vector<std::string>& p : parts) all.insert(all.end(), p.begin(), p.end());
    return all;
  };
  const ViewCase cases[] = {
      {"along x both follow; undo brings both back",
       join({probe, selectBoth, {"--key", "3", "--drag", "100,300,200,300"}, probe, {"--key", "z"}, probe}),
       "A 1.098 1.785\nB 1.654 17.851\n"
       "A 1.526 1.785\nB 1.723 17.851\n"
       "A 1.098 1.785\nB 1.654 17.851\n"},
      // The y scales differ: only the pressed subplot zooms.
      {"a rectangle zooms the pressed one only",
       join({selectBoth, {"--key", "2", "--drag", "100,300,200,200"}, probe}), "A 1.526 2.217\nB 1.654 17.851\n"},
  };
  RunCases(kTwoScales, cases, std::size(cases));
  // Equal scales cannot be zoomed along x alone: the press is refused, and
  // the same drag in zoom mode zooms.
  std::string equal = kTwoScales;
  equal.replace(equal.find("A\\tB"), 4, "A\\tE");
  const ViewCase refused[] = {
      {"equal scales refuse a zoom along x",
       {"--key", "1", "--click", "450,300", "--key", "3", "--drag", "400,300,500,250", "--key", "1", "--click",
        "450,300", "--key", "2", "--drag", "400,300,500,250", "--key", "1", "--click", "450,300"},
       "E 1.654 1.390\nE 1.654 1.390\nE 1.353 1.458\n"},
  };
  RunCases(equal, refused, std::size(refused));
}

// The scale-overview rectangle from (1, 1) to (4, 4) on axes of 0 to 5:
// its corners lie at pixels (155, 366) and (501, 114); the key "p" prints
// it as the subplot's properties give it.
constexpr char kOverview[] =
    "title \"overview\"\nvariable n\ninit n = 0\n"
    "functions\n{@\nfunction show\n  scale([0 5 0 5]);\n  plot(0:5, 0:5, 'b');\n  scaleoverview([1 4 1 4]);\n"
    "function report\n  p = subplotprops;\n  fprintf('%.3f ', p(6:9));\n  fprintf('\\n');\n@}\n"
    "figure \"P\"\ndraw show\nmousedrag 1 n = 1\nkeydown \"p\" report\n";

TEST(VzrunMouseViews, TheOverviewRectangleMovesAndResizes) {
  const ViewCase cases[] = {
      // The upper quarter away from the edges moves the whole rectangle, by
      // (0.52, 1.00) for (60, -84) pixels; the next redraw keeps the place
      // the user gave it; undo brings the old one back. (A key handler keeps an
// undo row of its own, so "p" comes after the undo.)
      {"moved, kept by a redraw",
       {"--hover", "300,140", "--drag", "300,140,360,56", "--key", "p", "--key", "1", "--drag", "300,300,300,300",
        "--key", "p"},
       "hover 6 Drag or resize the scale overview rectangle\n"
       "1.520 4.520 2.001 5.001 \n1.520 4.520 2.001 5.001 \n"},
      {"moved, undone", {"--drag", "300,140,360,56", "--key", "z", "--key", "p"}, "1.000 4.000 1.000 4.000 \n"},
      // The left edge alone, in any mode but select.
      {"the left edge resized",
       {"--hover", "155,250", "--key", "2", "--drag", "155,250,100,250", "--key", "p"},
       "hover 12 Drag or resize the scale overview rectangle\n0.524 4.000 1.000 4.000 \n"},
  };
  RunCases(kOverview, cases, std::size(cases));
}

// A mesh under a perspective camera: in zoom mode a drag away from the
// centre of the plot rectangle dollies the camera; with Shift the target
// stays and the view angle changes instead. Undo takes both back.
constexpr char kPerspective[] =
    "title \"camera\"\nvariable n\ninit n = 0\n"
    "functions\n{@\nfunction show(n)\n  mesh([1 2 3; 4 5 6; 7 8 9]);\n  camproj('perspective');\n"
    "  fprintf('%d: %.3f %.3f %.3f | %.3f %.3f %.3f | %.3f\\n', n, campos, camtarget, camva);\n"
    "function n = bump(n)\n  n = n + 1;\n@}\n"
    "figure \"M\"\ndraw show(n)\nmousedoubleclick n = bump(n)\n";

TEST(VzrunMouseViews, APerspectiveCameraDolliesForward) {
  const ViewCase cases[] = {
      {"dollied, with and without its target, then undone",
       {"--key", "3", "--hover", "300,240", "--hover", "400,240,shift", "--drag", "400,240,500,240", "--drag",
        "400,240,500,240,shift", "--key", "z", "--key", "z", "--key", "1", "--dblclick", "300,240"},
       "0: -25.020 -16.013 10.257 | 2.000 2.000 1.250 | 5.884\n"
       "hover 23 Make camera dolly forward\nhover 23 Make camera dolly forward (fixed target)\n"
       "0: -32.288 -20.859 12.679 | -5.268 -2.845 3.673 | 5.884\n"
       "0: -39.556 -25.704 15.102 | -5.268 -2.845 3.673 | 4.639\n"
       "0: -32.288 -20.859 12.679 | -5.268 -2.845 3.673 | 5.884\n"
       "0: -25.020 -16.013 10.257 | 2.000 2.000 1.250 | 5.884\n"
       "1: -25.020 -16.013 10.257 | 2.000 2.000 1.250 | 5.884\n"},
  };
  RunCases(kPerspective, cases, std::size(cases));
}

// A press on the plot prints the point under the pointer: at the plot
// rectangle's lower-left corner it reads back the lower limits.
constexpr char kCorner[] =
    "title \"limits\"\nvariable n\ninit n = 0\n"
    "functions\n{@\nfunction show\n  scale([0 5 0 5]);\n  plot(1, 2, 'ro', 1);\n"
    "function corner(x, y)\n  fprintf('%.3f %.3f\\n', x, y);\n@}\n"
    "figure \"P\"\ndraw show\nmousedown corner(_x1, _y1)\n";

// A press runs "mousedown" while its axes are marked temporary, and the
// redraw after it saves the layout: the pan before it must stay a fixed
// scale there, or undoing the next pan would take back both.
TEST(VzrunMouseViews, UndoAfterAClickTakesBackOnlyTheLastPan) {
  const ViewCase cases[] = {
      {"pan, click, pan, undo",
       {"--key", "4", "--drag", "300,200,420,200", "--key", "1", "--click", "35,458", "--key", "4", "--drag",
        "300,200,420,200", "--key", "z", "--key", "1", "--click", "35,458"},
       "-1.143 -0.098\n-1.143 -0.098\n"},
  };
  RunCases(kCorner, cases, std::size(cases));
}

}  // namespace
