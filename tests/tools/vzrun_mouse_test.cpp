// vzrun's mouse on the application's picture: a point dragged to the drop
// pixel and brought back by undo, double clicks, the wheel, and the cursor
// and status text of a hover in each interaction mode. One process runs
// many events; the folder's stress run repeats it with a moving block. A
// point on an axis of 1e-15 is dragged as any other.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "support/runner_process.h"

namespace {

// The point (1, 2) on axes fixed at 0 to 5; in the 640 x 480 picture the
// plot rectangle spans x 35 to 636 and y 458 (y = 0) to 22 (y = 5), so the
// point lies at pixel (155, 284).
constexpr char kPoint[] =
    "title \"mouse\"\nvariable px py n\ninit (px, py, n) = start\n"
    "functions\n{@\n"
    "function [x, y, n] = start\n  x = 1; y = 2; n = 0;\n"
    "function show(x, y)\n  scale([0 5 0 5]);\n  plot(x, y, 'ro', 1);\n"
    "function [x, y] = dragto(mx, my)\n  x = mx; y = my;\n"
    "function n = count(n, d)\n  n = n + d;\n"
    "function m = hint(id)\n  m = sprintf('over %d', id);\n"
    "@}\n"
    "figure \"Point\"\ndraw show(px, py)\n"
    "mousedrag 1 (px, py) = dragto(_x1, _y1)\n"
    "mousedoubleclick n = count(n, 10)\n"
    "mousescroll n = count(n, _dy)\n"
    "mouseover _msg = hint(_id)\n"
    "watch {px py n} fprintf('%.2f %.2f %d\\n', px, py, n)\n";

// The same point on a y axis of 0 to 5e-15, whose factor (some 1e17
// pixels per unit) places and picks it as any other.
constexpr char kTinyPoint[] =
    "title \"tiny\"\nvariable px py\ninit (px, py) = deal(1, 2e-15)\n"
    "functions\n{@\nfunction show(x, y)\n  scale([0 5 0 5e-15]);\n  plot(x, y, 'ro', 1);\n@}\n"
    "figure \"Point\"\ndraw show(px, py)\nmousedrag 1 (px, py) = deal(_x1, _y1)\n"
    "watch {px py} fprintf('%.2f %.3g\\n', px, py)\n";

// A legend in the upper right corner (centre 603.925, 47.75) of a subplot
// with a drag handler, so that presses are taken.
constexpr char kLegend[] =
    "title \"legend\"\nvariable p\ninit p = 0\nfigure \"A\"\ndraw show\nmousedrag 9 p = _x1\n"
    "functions {@\nfunction show\n  plot(0:4, 0:4, 'r');\n  plot(0:4, 4:-1:0, 'b');\n"
    "  legend(sprintf('up\\ndown'));\n@}\n";

// A slider of 0 to 10 in a control panel: its track from x 341.75 to 630.5
// on y 240, its thumb at 2.
constexpr char kSlider[] =
    "title \"slider\"\nvariable v\ninit v = 2\nfigure \"A\"\n"
    "draw slider('v', v, [0 10], '', '', 5)\nmousedrag 5 v = _x1\n"
    "watch {v} fprintf('v=%.2f\\n', v)\n";

struct MouseCase {
  const char* what;
  std::vector<std::string> events;
  int exitCode;
  const char* out;
  const char* err;
  const char* app = kPoint;
};

// The legend's object as the dump shows it, up to its centre.
std::string LegendCentre(const std::string& dump) {
  const size_t at = dump.find("62 -1 -1 23 | - | 2 7 ");
  if (at == std::string::npos) return "no legend";
  const size_t from = at + 22;
  size_t end = dump.find(' ', from);
  end = dump.find(' ', end + 1);
  return dump.substr(from, end - from);
}

const MouseCase kMouseCases[] = {
    {"a drag moves the point to the drop pixel; undo brings it back; a drag from nowhere moves nothing",
     {"--drag", "155,284,275,196", "--key", "z", "--drag", "400,100,450,150", "--dump-figures"}, 0,
     "1.97 3.02 0\n1.00 2.00 0\n"
     "figure 0\n77 -1 -1 1 | - | 0\n"
     "1 1 1 11 | width=0 line=none flags=0 color=ff000000 fill=ff000000 size=0 marker=o edge=ff0000ff "
     "face=ffffffff | 1 1 2\n",
     ""},
    {"a drag past the plot rectangle stops at its edge", {"--drag", "155,284,900,-100"}, 0, "5.10 5.10 0\n", ""},
    // The wheel's handler runs without the watch handlers; the next double
    // click shows what it did.
    {"double clicks and the wheel run their handlers",
     {"--dblclick", "400,100", "--wheel", "400,100,-1", "--wheel", "400,100,3", "--dblclick", "10,10",
      "--dblclick", "400,100"},
     0, "1.00 2.00 10\n1.00 2.00 22\n", ""},
    {"hover: the mouseover handler's message on and off the point, cursors and hints by mode",
     {"--hover", "155,284", "--hover", "400,100", "--hover", "155,284,shift", "--key", "2", "--hover", "400,100",
      "--hover", "400,100,shift", "--hover", "5,5", "--key", "3", "--hover", "400,100", "--key", "4", "--hover",
      "400,100", "--hover", "400,100,shift", "--key", "5", "--hover", "400,100", "--key", "1", "--hover",
      "155,284"},
     0,
     "hover 1 over 1\nhover 1 over \nhover 1 over 1\n"
     "hover 2 Zoom (hold down the Shift key to zoom out)\n"
     "hover 3 Zoom (hold down the Shift key to zoom out)\nhover 0\n"
     "hover 4 Zoom along x axis (hold down the Shift key to zoom out)\n"
     "hover 6 Drag (hold down the Shift key to drag along x axis)\n"
     "hover 7 Drag (hold down the Shift key to drag along x axis)\n"
     "hover 9 Select (hold down the Shift key for multiple selection)\nhover 1 over 1\n",
     ""},
    // After the zoom the point no longer lies under the press; undo brings
    // the scale back and the same press drags it.
    {"a zoom rectangle, then undo",
     {"--key", "2", "--drag", "155,284,275,196", "--key", "1", "--drag", "155,284,155,196", "--key", "z", "--drag",
      "155,284,155,196"},
     0, "1.00 2.00 0\n0.93 3.02 0\n", ""},
    {"a pan carries the point 120 pixels to the right",
     {"--key", "4", "--drag", "155,284,275,284", "--key", "1", "--drag", "155,284,155,196", "--drag",
      "275,284,275,196"},
     0, "0.93 3.02 0\n", ""},
    // The press runs "mousedrag" at once, with the pointer's own position.
    {"a click and a click with Shift on the point", {"--click", "155,284", "--click", "155,284,shift"}, 0,
     "0.93 1.98 0\n0.93 1.98 0\n", ""},
    {"a pointer position needs its numbers", {"--drag", "1,2,3"}, 2, "", "not a pointer position"},
    {"a double click takes no Shift", {"--dblclick", "1,2,shift"}, 2, "", "not a pointer position"},
    {"the wheel needs its amount", {"--wheel", "1,2"}, 2, "", "not a pointer position"},
    {"on an axis of 1e-15 a drag moves the point to the drop pixel (the labels, wider, move the plot)",
     {"--drag", "155,284,275,196"}, 0,
     "1.95 3.024e-15\n", "", kTinyPoint},
    {"a slider dragged past its ends and back to its middle",
     {"--hover", "400,240", "--drag", "400,240,700,240", "--drag", "629,240,486,240", "--drag", "486,240,100,240",
      "--hover", "10,10"},
     0, "hover 1\nv=10.00\nv=5.00\nv=0.00\nhover 0\n", "", kSlider},
};

TEST(VzrunMouse, EventsOnThePicture) {
  for (const MouseCase& c : kMouseCases) {
    oxe::test::ProgramDirectory dir("vzrun_mouse");
    dir.Write("app.vz", c.app);
    std::vector<std::string> args{"app.vz"};
    args.insert(args.end(), c.events.begin(), c.events.end());
    const oxe::test::RunnerOutcome outcome = dir.Run(VZRUN, args, dir.path());
    EXPECT_EQ(outcome.exitCode, c.exitCode) << c.what << "\n" << outcome.err;
    EXPECT_EQ(outcome.out, c.out) << c.what;
    EXPECT_NE(outcome.err.find(c.err), std::string::npos) << c.what << "\n" << outcome.err;
  }
}

// Every drawing prints a line, so the output shows which hovers redrew the
// figure: a "mouseover" whose only output is the status text does not,
// one that changes a variable does; "mouseout" runs when the pointer leaves.
constexpr char kHoverDraws[] =
    "title \"h\"\nvariable k\ninit k = 0\n"
    "functions\n{@\nfunction show(k)\n  fprintf('draw %d\\n', k);\n  scale([0 5 0 5]);\n  plot(1, 2, 'ro', 1);\n"
    "function k = bump(k)\n  k = k + 1;\n@}\n"
    "figure \"P\"\ndraw show(k)\nmousedrag 1 k = bump(k)\n";

TEST(VzrunMouse, HoverRedrawsOnlyForVariables) {
  struct Case {
    const char* handlers;
    const char* out;
  } cases[] = {
      {"mouseover _msg = 'here'\n", "draw 0\nhover 1 here\nhover 1 here\n"},
      {"mouseover k = bump(k)\n", "draw 0\ndraw 1\nhover 1\ndraw 2\nhover 1\n"},
      {"mouseout k = bump(k)\n", "draw 0\nhover 1\nhover 1\ndraw 1\nhover 0\n"},
  };
  for (const Case& c : cases) {
    oxe::test::ProgramDirectory dir("vzrun_mouse");
    dir.Write("app.vz", std::string(kHoverDraws) + c.handlers);
    const bool leaves = std::string(c.handlers).find("mouseout") != std::string::npos;
    std::vector<std::string> args{"app.vz", "--hover", "155,284", "--hover", "300,200"};
    if (leaves) args.insert(args.end(), {"--hover", "5,5"});
    const oxe::test::RunnerOutcome outcome = dir.Run(VZRUN, args, dir.path());
    EXPECT_EQ(outcome.exitCode, 0) << c.handlers << outcome.err;
    EXPECT_EQ(outcome.out, c.out) << c.handlers;
  }
}

// A legend dragged towards the lower left: the release snaps it to the
// bottom-left corner that its bits now name, in manipulate and in zoom
// mode alike; the hover over it offers the drag.
TEST(VzrunMouse, ALegendDraggedToAnotherCorner) {
  struct Case {
    std::vector<std::string> events;
    const char* out;
    const char* centre;
  } cases[] = {
      {{"--hover", "10,10"}, "hover 0\n", "589.5 47.75"},
      {{"--hover", "600,50", "--drag", "600,50,60,440", "--hover", "600,50", "--hover", "60,440"},
       "hover 1 Drag legend\nhover 1\nhover 1 Drag legend\n", "82 432.25"},
      {{"--key", "2", "--hover", "600,50", "--drag", "600,50,60,440"}, "hover 1 Drag legend\n", "82 432.25"},
      {{"--drag", "600,50,500,60"}, "", "589.5 47.75"},
  };
  for (const Case& c : cases) {
    oxe::test::ProgramDirectory dir("vzrun_mouse");
    dir.Write("app.vz", kLegend);
    std::vector<std::string> args{"app.vz"};
    args.insert(args.end(), c.events.begin(), c.events.end());
    args.push_back("--dump-figures");
    const oxe::test::RunnerOutcome outcome = dir.Run(VZRUN, args, dir.path());
    EXPECT_EQ(outcome.exitCode, 0) << outcome.err;
    EXPECT_EQ(outcome.out.substr(0, outcome.out.find("figure 0")), c.out);
    EXPECT_EQ(LegendCentre(outcome.out), c.centre);
  }
}

// A press on the empty plot prints the point under the pointer, so presses
// on the plot rectangle's lower-left and upper-right corners read back the
// axis limits after each zoom or pan. The draw sets the limits 0 to 5, so a
// zoom is bound to spans between a twentieth of that and twenty times it.
constexpr char kLimits[] =
    "title \"limits\"\nvariable n\ninit n = 0\n"
    "functions\n{@\nfunction show\n  scale([0 5 0 5]);\n  plot(1, 2, 'ro', 1);\n"
    "function corner(x, y)\n  fprintf('%.3f %.3f\\n', x, y);\n@}\n"
    "figure \"P\"\ndraw show\nmousedown corner(_x1, _y1)\n";

std::vector<std::string> WithLimitsAfter(std::vector<std::string> events) {
  events.insert(events.end(), {"--key", "1", "--click", "35,458", "--click", "636,22"});
  return events;
}

TEST(VzrunMouse, ZoomAndPanReadBackAsLimits) {
  const std::vector<std::string> zoomIn{"--key", "2", "--click", "300,200"};
  const std::vector<std::string> zoomOut{"--key", "2", "--click", "300,200,shift"};
  struct Case {
    const char* what;
    std::vector<std::vector<std::string>> steps;
    const char* out;
  } cases[] = {
      // 120 pixels are 1.04 along x and 60 pixels 0.72 along y; the second
      // pan stops at the plot rectangle's right edge (336 pixels).
      {"pans by the drag, the one past the edge clamped",
       {{}, {"--key", "4", "--drag", "300,200,420,140"}, {"--key", "4", "--drag", "300,200,900,200"}},
       "-0.104 -0.098\n5.100 5.098\n"
       "-1.143 -0.813\n4.061 4.383\n"
       "-4.057 -0.813\n1.147 4.383\n"},
      // Each click halves the spans about the pointer while they are still
      // above the smallest span; the click after that leaves them.
      {"zoom in clicks down to the smallest span, then refused",
       {{}, zoomIn, zoomIn, zoomIn, zoomIn, zoomIn, zoomIn, zoomIn},
       "-0.104 -0.098\n5.100 5.098\n"
       "1.095 1.491\n3.593 3.985\n"
       "1.646 2.229\n2.895 3.476\n"
       "1.921 2.598\n2.546 3.222\n"
       "2.059 2.783\n2.371 3.094\n"
       "2.128 2.875\n2.284 3.031\n"
       "2.128 2.875\n2.284 3.031\n"
       "2.128 2.875\n2.284 3.031\n"},
      {"zoom out clicks up to the largest span, then refused",
       {{}, zoomOut, zoomOut, zoomOut, zoomOut, zoomOut, zoomOut},
       "-0.104 -0.098\n5.100 5.098\n"
       "-2.399 -3.172\n8.009 7.219\n"
       "-6.988 -9.320\n13.828 11.461\n"
       "-16.166 -21.617\n25.466 19.945\n"
       "-34.523 -46.211\n48.741 36.912\n"
       "-71.237 -95.399\n95.291 70.848\n"
       "-71.237 -95.399\n95.291 70.848\n"},
  };
  for (const Case& c : cases) {
    oxe::test::ProgramDirectory dir("vzrun_mouse");
    dir.Write("app.vz", kLimits);
    std::vector<std::string> args{"app.vz"};
    for (const std::vector<std::string>& step : c.steps) {
      const std::vector<std::string> events = WithLimitsAfter(step);
      args.insert(args.end(), events.begin(), events.end());
    }
    const oxe::test::RunnerOutcome outcome = dir.Run(VZRUN, args, dir.path());
    EXPECT_EQ(outcome.exitCode, 0) << c.what << "\n" << outcome.err;
    EXPECT_EQ(outcome.out, c.out) << c.what;
  }
}

// The closed-loop poles of s^2 + 2s + k drawn over the root locus as object
// 1; a drag of a pole multiplies k by the ratio of the gains at the drop
// point and at the pole. With limits -3 to 1 and -2 to 2 the point -1 lies
// at pixel x 336 and the imaginary parts 1, 2, 0 and -2 at pixel y 135,
// 30, 240 and 450; -1.5 lies at pixel x 264.
constexpr char kRootLocus[] =
    "title \"gain\"\nvariable k\ninit k = 2\n"
    "functions\n{@\nfunction show(k)\n  scale([-3 1 -2 2]);\n  rlocus(1, [1 2 0], 1);\n"
    "  p = roots([1 2 k]);\n  plot(real(p), imag(p), 'x', 1);\n"
    "function k = regain(k, q)\n  k = k * q;\n@}\n"
    "figure \"R\"\ndraw show(k)\nmousedrag 1 k = regain(k, _q)\n"
    "watch {k} fprintf('k=%.4f\\n', k)\n";

TEST(VzrunMouse, APoleDraggedAlongTheRootLocusSetsTheGain) {
  oxe::test::ProgramDirectory dir("vzrun_mouse");
  dir.Write("app.vz", kRootLocus);
  // Up the branch from -1+j to -1+2j (k 2 to 5); the lower pole back to
  // the double pole at -1 (k 1); along the real branch to -1.5 (k 0.75); a
  // press away from the poles; then from -1.5 straight up, off the branch:
  // the gain there is the real part of the one at the pointer.
  const oxe::test::RunnerOutcome outcome =
      dir.Run(VZRUN,
              {"app.vz", "--drag", "336,135,336,30", "--drag", "336,450,336,240", "--drag", "336,240,264,240",
               "--drag", "600,100,500,300", "--drag", "264,240,264,100", "--dump-figures"},
              dir.path());
  EXPECT_EQ(outcome.exitCode, 0) << outcome.err;
  EXPECT_EQ(outcome.out.substr(0, outcome.out.find("figure 0")), "k=5.0073\nk=1.0000\nk=0.7530\nk=2.5340\n");
  EXPECT_NE(outcome.out.find("marker=x edge=ff000000 face=ffffffff | 1 -1 1.238548677"), std::string::npos)
      << outcome.out;
}

// A mesh in a 3-D subplot whose drawing prints the camera: its position
// (a direction towards the viewer, as the view is orthographic), target
// and view angle. In pan mode a drag orbits the camera about the target:
// 150 pixels, a quarter of the plot rectangle's width, turn it by an eighth
// of a turn about the up axis, 100 pixels up by 0.52 about the axis to the
// right of the view; both keep the position's length, and the drags back
// undo them. With Shift the drag dollies the camera sideways, which moves
// its target; undo brings it back.
constexpr char kCamera[] =
    "title \"camera\"\nvariable n\ninit n = 0\n"
    "functions\n{@\nfunction show(n)\n  mesh([1 2 3; 4 5 6; 7 8 9]);\n"
    "  fprintf('%d: %.3f %.3f %.3f | %.3f %.3f %.3f | %.3f\\n', n, campos, camtarget, camva);\n"
    "function n = bump(n)\n  n = n + 1;\n@}\n"
    "figure \"M\"\ndraw show(n)\nmousedoubleclick n = bump(n)\n";

TEST(VzrunMouse, DragsMoveTheCameraOfA3DSubplot) {
  oxe::test::ProgramDirectory dir("vzrun_mouse");
  dir.Write("app.vz", kCamera);
  const oxe::test::RunnerOutcome outcome = dir.Run(
      VZRUN,
      {"app.vz", "--key", "4", "--hover", "300,240", "--hover", "300,240,shift", "--drag", "300,240,450,240",
       "--drag", "300,240,300,140", "--drag", "300,240,300,340", "--drag", "300,240,150,240", "--drag",
       "300,240,300,140,shift", "--key", "z", "--key", "1", "--dblclick", "300,240"},
      dir.path());
  EXPECT_EQ(outcome.exitCode, 0) << outcome.err;
  EXPECT_EQ(outcome.out,
            "0: -3.000 -2.000 1.000 | 2.000 2.000 1.250 | 0.000\n"
            "hover 18 Orbit around target\nhover 22 Make camera dolly laterally\n"
            "0: -3.537 0.700 1.000 | 2.000 2.000 1.250 | 0.000\n"
            "0: -3.555 0.704 -0.932 | 2.000 2.000 1.250 | 0.000\n"
            "0: -3.537 0.700 1.000 | 2.000 2.000 1.250 | 0.000\n"
            "0: -3.000 -2.000 1.000 | 2.000 2.000 1.250 | 0.000\n"
            "0: -3.000 -2.000 1.000 | 1.805 1.870 0.403 | 0.000\n"
            "0: -3.000 -2.000 1.000 | 2.000 2.000 1.250 | 0.000\n"
            "1: -3.000 -2.000 1.000 | 2.000 2.000 1.250 | 0.000\n");
}

// A point of a 3-D subplot with two sensors of its id: a sphere about the
// origin for plain drags, the plane z = const through the picked point for
// drags with Shift. The point (-1, 0, 0) faces the viewer at pixel
// (304, 252); the handler takes the 3-D point `_p1`.
constexpr char kSensors[] =
    "title \"sensors\"\nvariable p\ninit p = [-1 0 0]\n"
    "functions\n{@\nfunction show(p)\n  scale([-2 2 -2 2 -2 2]);\n  plot3([-2 2], [-2 2], [-2 2], '-');\n"
    "  plot3(p(1), p(2), p(3), 'o', 5);\n  sensor3('s', [0 0 0], 'p', [1 0 0 0 1 0], 5);\n"
    "function p = moved(c)\n  p = c';\n@}\n"
    "figure \"S\"\ndraw show(p)\nmousedrag 5 p = moved(_p1)\n"
    "watch {p} fprintf('%.3f %.3f %.3f  r=%.3f\\n', p, norm(p))\n";

TEST(VzrunMouse, SensorsTurnDragsInto3DPoints) {
  oxe::test::ProgramDirectory dir("vzrun_mouse");
  dir.Write("app.vz", kSensors);
  // A click leaves the point where it is (up to the pixel); drags on and
  // far off the sphere keep it on the sphere, the far one on its outline;
  // undo brings it back each time; drags with Shift keep z, and the drag
  // back returns it; a drag in zoom mode does not move it.
  const oxe::test::RunnerOutcome outcome =
      dir.Run(VZRUN,
              {"app.vz", "--drag", "304,252,304,252", "--key", "z", "--drag", "304,252,360,200", "--key", "z",
               "--drag", "304,252,600,20", "--key", "z", "--drag", "304,252,360,200,shift", "--drag",
               "360,200,304,252,shift", "--key", "2", "--drag", "304,252,100,100"},
              dir.path());
  EXPECT_EQ(outcome.exitCode, 0) << outcome.err;
  EXPECT_EQ(outcome.out,
            "-1.000 0.004 0.011  r=1.000\n-1.000 0.000 0.000  r=1.000\n"
            "-0.064 -0.555 0.830  r=1.000\n-1.000 0.000 0.000  r=1.000\n"
            "0.569 -0.547 0.614  r=1.000\n-1.000 0.000 0.000  r=1.000\n"
            "2.425 1.104 0.000  r=2.665\n-0.966 0.027 0.000  r=0.966\n");
}

// Two subplots side by side show the plots "A" and "B"; A holds the point
// at x 1 (pixel (94, 281)), B is empty; B's x 3 lies at pixel 521. A drag
// out of A hands the point to B when A's "dragout" lets it go; with the
// key "k" that handler calls cancel(false) and the point stays in A.
constexpr char kHandover[] =
    "title \"handover\"\nvariable xa xb keep\ninit (xa, xb, keep) = start\n"
    "functions\n{@\nfunction [xa, xb, keep] = start\n  subplots(sprintf('A\\tB'));\n  xa = 1; xb = []; keep = 0;\n"
    "function show(x, c)\n  scale([0 5 0 5]);\n  if ~isempty(x)\n    plot(x, 2, c, 1);\n  end\n"
    "function x = leave(keep)\n  if keep\n    cancel(false);\n  end\n  x = [];\n"
    "function k = keepon\n  k = 1;\n"
    "function t = shown(x)\n  t = 'none';\n  if ~isempty(x)\n    t = sprintf('%.2f', x);\n  end\n@}\n"
    "figure \"A\"\ndraw show(xa, 'ro')\nmousedrag 1 xa = _x1\ndragout 1 xa = leave(keep)\n"
    "figure \"B\"\ndraw show(xb, 'bo')\ndragin 1 xb = _x1\nmousedrag 1 xb = _x1\n"
    "keydown \"k\" keep = keepon\n"
    "watch {xa xb} fprintf('xa=%s xb=%s\\n', shown(xa), shown(xb))\n";

TEST(VzrunMouse, APointDraggedIntoAnotherSubplot) {
  struct Case {
    const char* what;
    std::vector<std::string> events;
    const char* out;
  } cases[] = {
      // The drag goes on in B (to x 0.73); undo takes back that drag.
      {"handed over to B, dragged there, undone",
       {"--drag", "94,281,521,281", "--drag", "521,281,400,100", "--key", "z"},
       "xa=none xb=2.97\nxa=none xb=0.73\nxa=none xb=2.97\n"},
      // The key's handler runs the watch; the point stops at A's edge; a
      // press where it was finds nothing; the snapshot taken at the refusal
      // brings it back.
      {"dragout cancelled with false: the point stays in A",
       {"--key", "k", "--drag", "94,281,521,281", "--drag", "94,281,200,281", "--key", "z"},
       "xa=1.00 xb=none\nxa=5.10 xb=none\nxa=1.00 xb=none\n"},
      {"dropped between the subplots: no handover",
       {"--drag", "94,281,335,281", "--key", "z"}, "xa=5.10 xb=none\nxa=1.00 xb=none\n"},
  };
  for (const Case& c : cases) {
    oxe::test::ProgramDirectory dir("vzrun_mouse");
    dir.Write("app.vz", kHandover);
    std::vector<std::string> args{"app.vz"};
    args.insert(args.end(), c.events.begin(), c.events.end());
    const oxe::test::RunnerOutcome outcome = dir.Run(VZRUN, args, dir.path());
    EXPECT_EQ(outcome.exitCode, 0) << c.what << "\n" << outcome.err;
    EXPECT_EQ(outcome.out, c.out) << c.what;
  }
}

}  // namespace
