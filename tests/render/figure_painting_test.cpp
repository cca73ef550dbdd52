// Figures painted from the framework's records: a plot typed in a command
// window, laid out and painted on a recording device; lists addressed by
// subplot in plot memory; the event fields a pick fills; painting while a
// list is being written; and plot memory that taking the scratch compacts.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "figures/plot_memory.h"
#include "figures/subplot_transforms.h"
#include "framework/figure/figure_painting.h"
#include "framework/figure/plot_frame.h"
#include "framework/figure/subplot_layout.h"
#include "framework/framework_context.h"
#include "framework/instances/instance_records.h"
#include "render_fixture.h"
#include "support/framework_host.h"

namespace oxe {
namespace {

using test::ListBuilder;
using test::RecordingDevice;
using test::TestFramework;

struct PaintedFigure {
  TestFramework fw{0, true, true};

  // A figure of its own for each line; answers its ID.
  int32_t Figure(const std::string& line) {
    EXPECT_EQ(fw.RunInFigure("figure; " + line), 0) << line << "\n" << fw.errWithoutGrowth();
    const int32_t id = fw.ctx()->currentInstance;
    ResizeInstanceView(fw.holder(), id, 0, 640, 0, 480);
    return id;
  }
  std::string Paint(int32_t id) {
    RecordingDevice device;
    PaintFigureParts(fw.ctx(), id, &device.callbacks(), device.user());
    return device.log();
  }
  // What is drawn, without the measuring of the first painting.
  std::string Drawing(int32_t id) {
    RecordingDevice device;
    PaintFigureParts(fw.ctx(), id, &device.callbacks(), device.user());
    std::string out;
    for (const std::string& line : device.calls())
      if (line.rfind("Font", 0) != 0 && line.rfind("TextExtent", 0) != 0) out += line + "\n";
    return out;
  }
  // Replaces the figure's list by the one given.
  void InstallList(int32_t id, ListBuilder& list) {
    double* pm = FrameworkPlotMemory(fw.ctx());
    FreePlotBlock(pm, id);
    int32_t data = 0;
    int64_t bytes = 0;
    GetLargestFreePlotBlock(pm, &data, &bytes);
    ASSERT_GE(bytes / 8, list.count());
    ASSERT_TRUE(ClaimPlotBlock(pm, id, data, list.count()));
    std::memcpy(PlotSlot(pm, data), list.data(), sizeof(double) * size_t(list.count()));
  }
  int32_t ListLength(int32_t id) {
    int32_t data = 0, n = -1;
    if (!FindPlotBlock(FrameworkPlotMemory(fw.ctx()), id, &data, &n)) return -1;
    return n;
  }
  SubplotRecord* Subplot(int32_t id, int i) {
    return &FindInstanceRecord(fw.ctx(), id)->subplots[i];
  }
};

TEST(PaintFigureParts, WindowBackgroundThenTheSubplot) {
  PaintedFigure p;
  ASSERT_EQ(p.fw.EnableFigureWindows(), 0);
  const int32_t id = p.Figure("plot([0 10], [0 5], 'r')");
  const std::string log = p.Paint(id);
  // The extents in "winbg", clipped.
  EXPECT_EQ(log.substr(0, log.find('\n', log.find("EndClip")) + 1),
            "ClipRect 0 640 0 480\n"
            "Polyline 5 [0,0 640,0 640,480 0,480 0,0] ls=0 flags=04 w=0 color=FFEEEEEE "
            "fill=FFEEEEEE\n"
            "EndClip\n");
  // The red line runs between the window points of its ends.
  const SubplotRecord* s = p.Subplot(id, 0);
  double x[2] = {0, 10}, y[2] = {0, 5};
  DataToWindow(s, x, y, nullptr, 2, x, y, nullptr);
  const std::string line = "Polyline 2 [" + test::FormatPoint(x[0], y[0]) + " " +
                           test::FormatPoint(x[1], y[1]) + "] ls=_ flags=00 w=0 color=FF0000FF";
  EXPECT_NE(log.find(line), std::string::npos) << line << "\n" << log;
  // The plot area lies inside the extents and the curve inside the plot area.
  EXPECT_GT(s->plotArea[0], 0);
  EXPECT_LT(s->plotArea[1], 640);
  EXPECT_GE(x[0], s->plotArea[0]);
  EXPECT_LE(x[1], s->plotArea[1]);
}

TEST(DrawSubplotItems, AnswersFalseWithoutFigureListCallbacksOrMarker) {
  PaintedFigure p;
  ASSERT_EQ(p.fw.EnableFigureWindows(), 0);
  const int32_t id = p.Figure("plot([0 10], [0 5])");
  const int32_t empty = p.Figure("plot(1)");
  RecordingDevice device;
  struct Case {
    const char* name;
    int32_t id;
    int32_t index;
    bool callbacks;
  } cases[] = {
      {"unknown instance", 99, 0, true},
      {"no callbacks", id, 0, false},
      {"index inside the marker", id, 2, true},
      {"index past the list", id, 1000, true},
  };
  for (const Case& c : cases) {
    int32_t index = c.index;
    EXPECT_FALSE(DrawSubplotItems(p.fw.ctx(), c.id, &index, false,
                                  c.callbacks ? &device.callbacks() : nullptr, device.user()))
        << c.name;
    EXPECT_EQ(index, c.index) << c.name;
  }
  // A figure without a list in plot memory.
  FreePlotBlock(FrameworkPlotMemory(p.fw.ctx()), empty);
  int32_t index = 0;
  EXPECT_FALSE(DrawSubplotItems(p.fw.ctx(), empty, &index, false, &device.callbacks(),
                                device.user()));
  EXPECT_EQ(device.log(), "");
}

TEST(FindSubplotMarker, PartsOfAFiguresList) {
  PaintedFigure p;
  ASSERT_EQ(p.fw.EnableFigureWindows(), 0);
  const int32_t id = p.Figure("plot(1)");
  ListBuilder list;  // [marker 0][curve][marker 1][curve]: 0, 5, 20, 25
  list.Marker(0);
  list.Curve(test::LineStyle(), {1}, {1});
  list.Marker(1);
  list.Curve(test::LineStyle(), {1}, {1});
  p.InstallList(id, list);
  struct Case {
    int32_t n;
    bool found;
    int32_t index;
  } cases[] = {{0, true, 0}, {1, true, 20}, {2, false, 40}, {-1, true, 25}};
  for (const Case& c : cases) {
    int32_t index = -5;
    EXPECT_EQ(FindSubplotMarker(p.fw.ctx(), id, c.n, &index), c.found) << c.n;
    EXPECT_EQ(index, c.index) << c.n;
  }
  int32_t index = -5;
  EXPECT_FALSE(FindSubplotMarker(p.fw.ctx(), 99, 0, &index));
}

TEST(TruncateDisplayListAtSubplot, KeepsThePartsBefore) {
  struct Case {
    int32_t n;
    int32_t length;  // -1: no list left
  } cases[] = {{1, 20}, {0, -1}, {2, 40}, {7, 40}};
  for (const Case& c : cases) {
    PaintedFigure p;
    ASSERT_EQ(p.fw.EnableFigureWindows(), 0);
    const int32_t id = p.Figure("plot(1)");
    ListBuilder list;
    list.Marker(0);
    list.Curve(test::LineStyle(), {1}, {1});
    list.Marker(1);
    list.Curve(test::LineStyle(), {1}, {1});
    p.InstallList(id, list);
    EXPECT_EQ(TruncateDisplayListAtSubplot(p.fw.ctx(), id, c.n), 0);
    EXPECT_EQ(p.ListLength(id), c.length) << c.n;
  }
}

TEST(ReleaseFigureDisplayList, FreesTheList) {
  PaintedFigure p;
  ASSERT_EQ(p.fw.EnableFigureWindows(), 0);
  const int32_t id = p.Figure("plot(1)");
  ASSERT_GT(p.ListLength(id), 0);
  EXPECT_EQ(ReleaseFigureDisplayList(p.fw.ctx(), id), 0);
  EXPECT_EQ(p.ListLength(id), -1);
  EXPECT_EQ(p.Paint(id).find("Polyline 2"), std::string::npos);
}

TEST(ClearObjectRef, EmptiesThePickedFieldsOnly) {
  EventRecord e{};
  e.subplot = 3;
  e.alternateAxis = 1;
  e.flags = kEventX | kEventId;
  e.x = 2.5;
  e.id = 7;
  e.eventKind = 31;
  ClearObjectRef(&e);
  EXPECT_EQ(e.subplot, 0);
  EXPECT_EQ(e.alternateAxis, 0);
  EXPECT_EQ(e.flags, 0);
  EXPECT_EQ(e.x, 2.5);
  EXPECT_EQ(e.id, 7);
  EXPECT_EQ(e.eventKind, 31);
}

TEST(DrawSubplotItems, CurrentFigureIsDrawnFromTheListBeingWritten) {
  PaintedFigure p;
  ASSERT_EQ(p.fw.EnableFigureWindows(), 0);
  const int32_t other = p.Figure("plot([0 1], [0 1], 'g')");
  const int32_t id = p.Figure("plot([0 1], [1 0], 'r')");
  const std::string before = p.fw.DumpFigures();
  const std::string otherBefore = p.Drawing(other);
  // The figure's list open for appending, as while a command line runs.
  ASSERT_EQ(MakeFigureCurrent(p.fw.ctx(), id), 0);
  ASSERT_EQ(p.fw.ctx()->window.owner, id);
  EXPECT_NE(p.Paint(id).find("color=FF0000FF"), std::string::npos);
  // Another figure draws with the window's spare room and leaves the
  // window's content and plot memory's blocks alone.
  EXPECT_TRUE(p.Drawing(other) == otherBefore);
  CommitDisplayList(FrameworkPlotMemory(p.fw.ctx()), &p.fw.ctx()->window);
  EXPECT_EQ(p.fw.DumpFigures(), before);
}

TEST(DrawSubplotItems, ScratchTakenFromFragmentedPlotMemory) {
  // Plot memory cut into runs: ten blocks of other owners fill it, the
  // figure's list lies after them, and every other block is freed. Taking
  // the largest free run then compacts plot memory, which moves the list:
  // the painting must find it where it went.
  PaintedFigure p;
  ASSERT_EQ(p.fw.EnableFigureWindows(), 0);
  const int32_t id = p.Figure("plot(1:20, 'b')");
  const std::string expected = p.Drawing(id);
  double* pm = FrameworkPlotMemory(p.fw.ctx());
  int32_t data = 0, n = 0;
  ASSERT_TRUE(FindPlotBlock(pm, id, &data, &n));
  const std::vector<double> list(PlotSlot(pm, data), PlotSlot(pm, data) + n);
  FreePlotBlock(pm, id);
  const PlotFreeSpace space = MergeFreePlotBlocks(pm, false);
  const int32_t share = (space.largestCapacity - n) / 11;
  ASSERT_GT(share, 4);
  for (int32_t k = 0; k < 10; ++k) {
    const PlotFreeSpace now = MergeFreePlotBlocks(pm, false);
    ASSERT_TRUE(ClaimPlotBlock(pm, 1000 + k, now.largestData, share - 2));
  }
  const PlotFreeSpace tail = MergeFreePlotBlocks(pm, false);
  ASSERT_TRUE(ClaimPlotBlock(pm, id, tail.largestData, n));
  std::copy(list.begin(), list.end(), PlotSlot(pm, tail.largestData));
  for (int32_t k = 0; k < 10; k += 2) FreePlotBlock(pm, 1000 + k);

  EXPECT_TRUE(p.Drawing(id) == expected);
  int32_t moved = 0;
  ASSERT_TRUE(FindPlotBlock(FrameworkPlotMemory(p.fw.ctx()), id, &moved, &n));
  EXPECT_LT(moved, tail.largestData);
  EXPECT_EQ(n, int32_t(list.size()));
}

}  // namespace
}  // namespace oxe
