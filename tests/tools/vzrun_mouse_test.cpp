// vzrun's mouse on the application's picture: a point dragged to the drop
// pixel and brought back by undo, double clicks, the wheel, and the cursor
// and status text of a hover in each interaction mode. One process runs
// many events; the folder's stress run repeats it with a moving block.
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

// A legend in the upper right corner (centre 603.925, 47.75) of a subplot
// with a drag handler, so that presses are taken.
constexpr char kLegend[] =
    "title \"legend\"\nvariable p\ninit p = 0\nfigure \"A\"\ndraw show\nmousedrag 9 p = _x1\n"
    "functions {@\nfunction show\n  plot(0:4, 0:4, 'r');\n  plot(0:4, 4:-1:0, 'b');\n"
    "  legend(sprintf('up\\ndown'));\n@}\n";

// A slider of 0 to 10 in a control panel: its track from x 342.9 to 629.35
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
      {{"--hover", "10,10"}, "hover 0\n", "603.925 47.75"},
      {{"--hover", "600,50", "--drag", "600,50,60,440", "--hover", "600,50", "--hover", "60,440"},
       "hover 1 Drag legend\nhover 1\nhover 1 Drag legend\n", "67.575 432.25"},
      {{"--key", "2", "--hover", "600,50", "--drag", "600,50,60,440"}, "hover 1 Drag legend\n", "67.575 432.25"},
      {{"--drag", "600,50,500,60"}, "", "603.925 47.75"},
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

}  // namespace
