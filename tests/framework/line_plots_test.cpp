// Line plots typed in a command window: what each command appends to the
// current figure's display list, shown as the figure dump.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "framework/framework_context.h"
#include "support/framework_host.h"

namespace oxe {
namespace {

using test::TestFramework;

TEST(LinePlotsProbe, Shows) {
  TestFramework fw;
  ASSERT_EQ(fw.EnableFigureWindows(), 0);
  for (const char* line : {"plot([0 1], [0 2], 'r', 7)", "plot([1 2 3])", "x = figure", "plot(1:3, [4 5 6], 5)", "line([0 1], 2)", "line([1 0], [2 3])",
                           "plot([1 2 3], 'stairs')", "fplot(@(x) 2*x, [0 1])", "currentfigure", "drawnow(99)", "vzwindowsize([1 2 3])", "movezero([1 -3 2], 1, 4)", "[p, r] = movezero([1 -3 2], 1, 1.5 + 1i)", "movezero([1 0 1], 1i, 2 - 1i)", "figure(1)", "clf", "vztitle('abc')", "vztitle", "idlestate", "idlestate(true)", "idlestate"}) {
    const int status = fw.RunInFigure(line);
    std::printf("%s -> %d\nout: %s\nerr: %s\n", line, status, fw.out().c_str(), fw.err().c_str());
    fw.clearOutput();
  }
  std::printf("%s", fw.DumpFigures().c_str());
}

}  // namespace
}  // namespace oxe
