// The frame around every plot command: the default figure, the subplot and
// record it needs, the repaint bit, and the growth that rebuilds the list.
#include <gtest/gtest.h>

#include <string>

#include "engine/status.h"
#include "figures/display_list.h"
#include "figures/subplot_record.h"
#include "framework/figure/figure_command_line.h"
#include "framework/figure/plot_frame.h"
#include "framework/framework_context.h"
#include "framework/framework_tables.h"
#include "framework/instances/instance_records.h"
#include "plot_style_texts.h"
#include "support/framework_host.h"
#include "support/test_host.h"

namespace oxe {
namespace {

using test::TestFramework;

using test::kPlain;

TEST(PlotFrame, APlotWithoutAnyInstanceMakesAPlainFigure) {
  TestFramework fw;
  ASSERT_EQ(fw.EnableFigureWindows(), 0);
  ASSERT_EQ(fw.RunInFigure("plot(3)"), 0) << fw.err();
  if (!test::StressMode()) {
    EXPECT_EQ(fw.windowsMade(), std::vector<int32_t>{0});
  }
  const InstanceRecord* record = FindInstanceRecord(fw.ctx(), 0);
  ASSERT_NE(record, nullptr);
  EXPECT_EQ(record->plainFigure, 1);
  EXPECT_EQ(record->hostWindow, 100);
  EXPECT_EQ(fw.ctx()->currentInstance, 0);
  EXPECT_EQ(record->changeFlags & kChangeRepaint, kChangeRepaint);
  EXPECT_EQ(fw.DumpFigures(),
            "figure 0\n77 -1 -1 1 | - | 0\n1 -1 1 11 | " + kPlain + " | 1 1 3\n");
}

TEST(PlotFrame, DefaultFigureFailures) {
  {
    // Neither windows nor single-instance mode.
    TestFramework fw(0, false);
    EXPECT_EQ(fw.RunInFigure("plot(1)"), 10043);
    EXPECT_EQ(fw.errWithoutGrowth(), "Creating new figure not supported 'plot'\n");
    EXPECT_EQ(GetInstanceCount(fw.ctx()), 0);
  }
  {
    // The host refuses the window: the instance goes again.
    TestFramework fw;
    ASSERT_EQ(fw.EnableFigureWindows(), 0);
    fw.setWindowAnswer(false);
    EXPECT_EQ(fw.RunInFigure("plot(1)"), 10044);
    EXPECT_EQ(fw.RunInFigure("figure"), 10044);
    EXPECT_EQ(GetInstanceCount(fw.ctx()), 0);
    EXPECT_EQ(fw.ctx()->currentInstance, -1);
  }
  {
    // Single-instance mode without windows: figures all the same, made
    // by a plot command and by `figure`.
    TestFramework fw;
    EXPECT_EQ(fw.RunInFigure("plot(1)"), 0) << fw.err();
    EXPECT_EQ(GetInstanceCount(fw.ctx()), 1);
    EXPECT_EQ(fw.RunInFigure("figure"), 0) << fw.err();
    EXPECT_EQ(GetInstanceCount(fw.ctx()), 2);
  }
}

TEST(PlotFrame, NoCurrentSubplotAnswersBadContextAndAppendsNothing) {
  // As in an application's "init" handler: a figure but no subplot.
  TestFramework fw;
  ASSERT_EQ(fw.EnableFigureWindows(), 0);
  ASSERT_EQ(fw.RunInFigure("plot(1)"), 0);
  const std::string before = fw.DumpFigures();
  ASSERT_EQ(fw.Run([](FrameworkContext* c) { return PrepareCurrentFigure(c); }), 0);
  SetCurrentFigureContext(fw.ctx(), 0, 0);
  SetCurrentSubplot(&fw.ctx()->window, -1);
  *GetInstanceFlags(fw.ctx(), 0) = 0;
  for (const char* line : {"plot(2)", "line([0 1], 2)", "polar(0, 1)", "fplot(@(x) x)"})
    EXPECT_EQ(fw.Eval(line), kBadContext) << line;
  CommitDisplayList(FrameworkPlotMemory(fw.ctx()), &fw.ctx()->window);
  EXPECT_EQ(fw.DumpFigures(), before);
  EXPECT_EQ(*GetInstanceFlags(fw.ctx(), 0), 0);
}

TEST(PlotFrame, RepaintOnlyWhenTheWorkerSucceeds) {
  TestFramework fw;
  ASSERT_EQ(fw.EnableFigureWindows(), 0);
  ASSERT_EQ(fw.RunInFigure("figure"), 0);
  *GetInstanceFlags(fw.ctx(), 0) = 0;
  EXPECT_EQ(fw.RunInFigure("plot(int8(1))"), 45);
  EXPECT_EQ(*GetInstanceFlags(fw.ctx(), 0), 0);
  EXPECT_EQ(fw.RunInFigure("line([0 1], 1)"), 0);
  EXPECT_EQ(*GetInstanceFlags(fw.ctx(), 0), kChangeRepaint);
}

TEST(PlotFrame, PolarMakesTheScalesEqualEvenWithoutData) {
  TestFramework fw;
  ASSERT_EQ(fw.EnableFigureWindows(), 0);
  ASSERT_EQ(fw.RunInFigure("polar([], [])"), 0) << fw.err();
  const SubplotRecord& s = FindInstanceRecord(fw.ctx(), 0)->subplots[0];
  EXPECT_EQ(s.scaleFlags & ScaleEqual, ScaleEqual);
  EXPECT_EQ(s.polar, 0);
  ASSERT_EQ(fw.RunInFigure("polar(1, 1)"), 0);
  EXPECT_EQ(FindInstanceRecord(fw.ctx(), 0)->subplots[0].polar, 1);
}

TEST(PlotFrame, PlotsWidenTheAutomaticAxes) {
  TestFramework fw;
  ASSERT_EQ(fw.EnableFigureWindows(), 0);
  ASSERT_EQ(fw.RunInFigure("plot([2 5], [-1 3]); plot3(1, 1, 7)"), 0) << fw.err();
  const SubplotRecord& s = FindInstanceRecord(fw.ctx(), 0)->subplots[0];
  EXPECT_LE(s.currentMin[AxisX], 1);
  EXPECT_GE(s.currentMax[AxisX], 5);
  EXPECT_LE(s.currentMin[AxisY], -1);
  EXPECT_GE(s.currentMax[AxisY], 3);
  EXPECT_GE(s.currentMax[AxisZ], 7);
  EXPECT_EQ(s.is3D, 1);
}

TEST(PlotFrame, GrowthRebuildsTheSameList) {
  // A small block: the long curve does not fit until the block has grown,
  // and the command is run again from the list it started with.
  TestFramework fw(test::kSmallestFrameworkBlock);
  ASSERT_EQ(fw.EnableFigureWindows(), 0);
  ASSERT_EQ(fw.RunInFigure("plot(1); plot(1:20000, 2 * (1:20000))"), 0) << fw.err();
  EXPECT_GT(fw.growths(), 0);
  const std::string dump = fw.DumpFigures();
  size_t lines = 0;
  for (char ch : dump) lines += ch == '\n';
  EXPECT_EQ(lines, 4u);  // the figure, the marker and two curves
  EXPECT_EQ(dump.substr(0, dump.find('\n', dump.find('\n', dump.find('\n') + 1) + 1) + 1),
            "figure 0\n77 -1 -1 1 | - | 0\n1 -1 1 11 | " + kPlain + " | 1 1 1\n");
  EXPECT_NE(dump.find("1 -1 1 40009 | "), std::string::npos);
  EXPECT_EQ(GetInstanceCount(fw.ctx()), 1);
}

TEST(PlotFrame, SecondRecordsShareTheFirstRecordsFunctions) {
  const ExtFunctionRecord* library = FrameworkLibraryRecords();
  const auto at = [&](int position) { return library[position - kFrameworkLibraryFirstRecord]; };
  for (int k = 0; k < 20; ++k) {
    EXPECT_STREQ(at(335 + k).name, at(279 + k).name) << k;
    EXPECT_EQ(at(335 + k).function, at(279 + k).function) << at(279 + k).name;
  }
}

TEST(PlotFrame, TheVariantsNameTheirCommands) {
  EXPECT_STREQ(PlotFrameFor(PlotCommand::Plot).name, "plot");
  EXPECT_STREQ(PlotFrameFor(PlotCommand::Camva).name, "camva");
  // A command whose worker is not built answers 1000 through the frame.
  TestFramework fw;
  const FigureCallRecord call{fw.ctx(), -1, 1, 0};
  const PlotFrameVariant unbuilt{"unbuilt", PlotFrameKind::Standard, 0, 0, nullptr};
  EXPECT_EQ(RunPlotFrame(unbuilt, FrameworkInterp(fw.ctx()), 0, 0,
                         reinterpret_cast<intptr_t>(&call)),
            kNotSupported);
}

}  // namespace
}  // namespace oxe
