// The builtin plotset typed as command lines into the headless runtime: the
// defaults of every plot property in their order, properties set by name
// and value, by named argument and over an existing structure, the
// structure as a plot command's style, and its refusals.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "vzrun_line_cases.h"

namespace {

using LineCase = oxe::test::VzrunLineCase;

TEST(VzrunPlotset, DefaultsAndPropertiesSet) {
  oxe::test::RunVzrunLineCases(
      {
          {"s = plotset()", 0,
           "s =\nArrowEnd: false\nArrowStart: false\nColor: []\nFill: false\nFillColor: []\nLineStyle: ''\n"
           "LineWidth: []\nMarker: ''\nMarkerEdgeColor: []\nMarkerFaceColor: []\nSize: []\nStairs: false\n"
           "Stems: false\n",
           ""},
          {"s = plotset('LineWidth', 2, 'Color', 'r'); disp(s.LineWidth); disp(s.Color); disp(s.Fill)", 0,
           "         2\nr\nfalse\n", ""},
          {"s = plotset(LineWidth = 3, Marker = '<>'); disp(s.LineWidth); disp(s.Marker)", 0, "         3\n<>\n", ""},
          // Over an existing structure: what it holds stays.
          {"s = plotset(plotset('Marker', 'o'), 'Stems', true); disp(s.Marker); disp(s.Stems)", 0, "o\ntrue\n",
           ""},
      },
      false);
}

TEST(VzrunPlotset, AsAPlotCommandsStyle) {
  oxe::test::RunVzrunLineCases(
      {
          {"plot(1:3, plotset('Color', 'red', 'LineWidth', 2))", 0,
           "figure 0\n77 -1 -1 1 | - | 0\n1 -1 1 15 | width=2000000 line=_ flags=128 color=ff0000ff "
           "fill=ff000000 size=0 marker=none edge=ff0000ff face=ffffffff | 3 1 2 3 1 2 3\n",
           ""},
          {"s = plotset('Marker', 'o'); s.Color = 'blue'; plot(1:2, s)", 0,
           "figure 0\n77 -1 -1 1 | - | 0\n1 -1 1 13 | width=0 line=none flags=128 color=ffff0000 "
           "fill=ff000000 size=0 marker=o edge=ffff0000 face=ffffffff | 2 1 2 1 2\n",
           ""},
          // plotset keeps any text; the plot command reads it.
          {"plot(1:2, plotset('Marker', 'q'))", 1, "", "Unknown option 'plot'"},
      },
      true);
}

TEST(VzrunPlotset, Refusals) {
  oxe::test::RunVzrunLineCases(
      {
          {"plotset('Width', 1)", 1, "", "Unknown option 'plotset'"},
          {"plotset('linewidth', 1)", 1, "", "Unknown option 'plotset'"},
          {"plotset(Width = 1)", 1, "", "Unknown named argument 'plotset'"},
          {"plotset(3)", 1, "", "Wrong type 'plotset'"},
      },
      false);
}

}  // namespace
