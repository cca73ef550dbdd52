// Redraw, keys, idle, undo and painting on applications loaded from VZ
// text into the test host: what the display list holds afterwards (as the
// figure dump shows it), the change flags, and the calls a painting makes
// on the recording device.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "figures/display_list.h"
#include "framework/events/idle_handler.h"
#include "framework/events/key_events.h"
#include "framework/figure/figure_command_line.h"
#include "framework/figure/figure_painting.h"
#include "framework/figure/plot_choice.h"
#include "framework/figure/redraw.h"
#include "framework/figure/subplot_layout.h"
#include "framework/figure/view_selection.h"
#include "framework/framework_context.h"
#include "framework/instances/app_records.h"
#include "framework/instances/handler_runner.h"
#include "framework/instances/instance_lifecycle.h"
#include "framework/instances/instance_records.h"
#include "framework/status.h"
#include "framework/variables/undo_redo.h"
#include "framework/variables/variable_store.h"
#include "framework/vz/vz_parser.h"
#include "support/framework_host.h"
#include "support/recording_device.h"

namespace oxe {
namespace {

using test::RecordingDevice;
using test::TestFramework;

int32_t LoadApp(TestFramework& fw, const std::string& text) {
  int32_t id = -2;
  EXPECT_EQ(LoadAppText(fw.holder(), &id, "app", -1, nullptr, text.data(), static_cast<int32_t>(text.size()),
                        nullptr, 0, false, nullptr, nullptr),
            0)
      << fw.err();
  return id;
}

int32_t Started(TestFramework& fw, const std::string& text) {
  const int32_t id = LoadApp(fw, text);
  EXPECT_EQ(StartInstance(fw.holder(), id), 0) << fw.err();
  return id;
}

InstanceRecord* Record(TestFramework& fw, int32_t id) { return FindInstanceRecord(fw.ctx(), id); }

// The subplot markers the dump shows, as their indices.
std::string Markers(const std::string& dump) {
  std::string out;
  const std::string marker = "77 -1 -1 1 | - | ";
  for (size_t at = dump.find(marker); at != std::string::npos; at = dump.find(marker, at + 1))
    out += dump.substr(at + marker.size(), dump.find('\n', at) - at - marker.size()) + " ";
  return out;
}

// The positions (from the header) of the instance's "figure" records.
std::vector<int32_t> Plots(TestFramework& fw, int32_t id) {
  std::vector<int32_t> plots;
  int32_t header = 0;
  EXPECT_EQ(FindInstanceHeaderRecord(fw.ctx(), id, &header), 0);
  for (int32_t p = -1; NextAppRecordOfKind(fw.ctx(), id, &p, kRecordFigure) == 0;) plots.push_back(p - header);
  return plots;
}

TEST(RedrawInstance, AnApplicationWithoutFiguresIsStartedOnceAndNotDrawn) {
  TestFramework fw;
  const int32_t id = LoadApp(fw, "title \"t\"\ninit fprintf('init\\n')\n");
  EXPECT_EQ(RedrawInstance(fw.holder(), id), 0);
  EXPECT_EQ(fw.out(), "init\n");
  EXPECT_TRUE(Record(fw, id)->started);
  EXPECT_EQ(RedrawInstance(fw.holder(), id), 0);
  EXPECT_EQ(fw.out(), "init\n");
  EXPECT_EQ(Markers(fw.DumpFigures()), "");
  EXPECT_EQ(RedrawInstance(fw.holder(), 42), kNonexistentInstance);
}

TEST(RedrawInstance, AFailingDrawHandlerKeepsTheSubplotsBeforeIt) {
  TestFramework fw;
  const int32_t id = Started(fw,
                             "title \"grid\"\n"
                             "functions {@\nfunction broken\n  plot(1:4); error('broken');\n@}\n"
                             "figure \"A\"\ndraw plot(1:2)\n"
                             "figure \"B\"\ndraw plot(1:3)\n"
                             "figure \"C\"\ndraw broken\n"
                             "figure \"D\"\ndraw plot(1:5)\n");
  // The start shows the first plot, drawn.
  EXPECT_EQ(Markers(fw.DumpFigures()), "0 ");
  EXPECT_EQ(Record(fw, id)->subplots[0].drawn, 1);
  // The layout command draws at once; the new subplots have no plot yet.
  ASSERT_EQ(ChangeLayout(fw.holder(), id, 2, 2), 0);
  EXPECT_EQ(Markers(fw.DumpFigures()), "0 1 2 3 ");
  EXPECT_EQ(Record(fw, id)->changeFlags & (kChangeRedraw | kChangeRepaint), kChangeRepaint);
  const std::vector<int32_t> plots = Plots(fw, id);
  ASSERT_EQ(plots.size(), 4u);
  for (int32_t k = 1; k < 4; ++k) ASSERT_EQ(AssignPlot(fw.ctx(), id, k / 2, k % 2, plots[k], true), 0);
  fw.clearOutput();
  EXPECT_NE(RedrawInstance(fw.holder(), id), 0);
  EXPECT_NE(fw.err().find("broken"), std::string::npos) << fw.err();
  const std::string dump = fw.DumpFigures();
  EXPECT_EQ(Markers(dump), "0 1 2 ");
  // Subplot 2's line came before the error; subplot 3's handler never ran.
  EXPECT_NE(dump.find("| 4 1 2 3 4 1 2 3 4"), std::string::npos) << dump;
  EXPECT_EQ(dump.find("| 5 1 2 3 4 5"), std::string::npos) << dump;
  const InstanceRecord* record = Record(fw, id);
  EXPECT_EQ(record->subplots[1].drawn, 1);
  EXPECT_EQ(record->subplots[2].drawn, 0);
  EXPECT_EQ(record->subplots[3].drawn, 0);
  // Committed all the same: the host paints what there is.
  EXPECT_EQ(fw.ctx()->window.owner, -1);
  EXPECT_EQ(record->changeFlags & (kChangeRedraw | kChangeRepaint), kChangeRepaint);
}

TEST(HandleKeyDown, ShortcutsHandlersAndKeysNothingHandles) {
  TestFramework fw;
  const int32_t id = Started(fw, "title \"k\"\nfigure \"A\"\ndraw plot(1:3)\n");
  int32_t rows = 0, columns = 0;
  EXPECT_EQ(HandleKeyDown(fw.holder(), id, 'm'), 0);
  GetSubplotGrid(fw.ctx(), id, &rows, &columns);
  EXPECT_EQ(rows * 10 + columns, 12);
  EXPECT_EQ(Markers(fw.DumpFigures()), "0 1 ");
  ASSERT_EQ(ChangeLayout(fw.holder(), id, 4, 1), 0);
  EXPECT_EQ(HandleKeyDown(fw.holder(), id, 'k'), 0);
  GetSubplotGrid(fw.ctx(), id, &rows, &columns);
  EXPECT_EQ(rows * 10 + columns, 41);
  EXPECT_EQ(HandleKeyDown(fw.holder(), id, 'j'), 0);
  GetSubplotGrid(fw.ctx(), id, &rows, &columns);
  EXPECT_EQ(rows * 10 + columns, 31);
  // Undo brings the four rows back, redo the three.
  EXPECT_EQ(HandleKeyDown(fw.holder(), id, 'z'), 0);
  GetSubplotGrid(fw.ctx(), id, &rows, &columns);
  EXPECT_EQ(rows * 10 + columns, 41);
  EXPECT_EQ(HandleKeyDown(fw.holder(), id, 'Z'), 0);
  GetSubplotGrid(fw.ctx(), id, &rows, &columns);
  EXPECT_EQ(rows * 10 + columns, 31);
  EXPECT_EQ(HandleKeyDown(fw.holder(), id, '4'), 0);
  EXPECT_EQ(fw.ctx()->interactionMode, 4);
  EXPECT_EQ(HandleKeyDown(fw.holder(), id, 'x'), kUndefinedElement);
  EXPECT_EQ(HandleKeyDown(fw.holder(), id, kKeyRight), kUndefinedElement);
  EXPECT_EQ(HandleKeyDown(fw.holder(), 42, 'x'), kNonexistentInstance);

  TestFramework keys;
  const int32_t app = Started(keys,
                              "title \"k\"\n"
                              "keydown \"a\" fprintf('a\\n')\n"
                              "keydown fprintf('any %d\\n', _key)\n"
                              "keydown \"right\" fprintf('right\\n')\n"
                              "keydown \"\xC3\xA9\" fprintf('e acute\\n')\n");
  for (uint16_t key : {uint16_t{'a'}, uint16_t{'x'}, kKeyRight, uint16_t{0xE9}, uint16_t{'m'}})
    EXPECT_EQ(HandleKeyDown(keys.holder(), app, key), 0);
  EXPECT_EQ(keys.out(), "a\nany 120\nright\ne acute\nany 109\n");
  // The handler for every key takes the shortcuts' keys too: no grid change.
  GetSubplotGrid(keys.ctx(), app, &rows, &columns);
  EXPECT_EQ(rows * 10 + columns, 11);
}

TEST(HandleKeyDown, AFailingHandlerLeavesNoUndoStep) {
  TestFramework fw;
  const int32_t id = Started(fw,
                             "title \"k\"\nvariable n\ninit n = 0\n"
                             "functions {@\nfunction n = broken(n)\n  error('no');\n@}\n"
                             "keydown \"a\" n = n + 1\n"
                             "keydown \"b\" n = broken(n)\n"
                             "watch {n} fprintf('n=%d\\n', n)\n");
  EXPECT_FALSE(CanUndo(fw.ctx(), id));
  EXPECT_EQ(HandleKeyDown(fw.holder(), id, 'a'), 0);
  EXPECT_EQ(fw.out(), "n=1\n");
  EXPECT_TRUE(CanUndo(fw.ctx(), id));
  EXPECT_NE(HandleKeyDown(fw.holder(), id, 'b'), 0);
  EXPECT_EQ(fw.out(), "n=1\n");
  // One step back is the start again, whose row init wrote n into.
  EXPECT_EQ(UndoInstance(fw.holder(), id), 0);
  EXPECT_FALSE(CanUndo(fw.ctx(), id));
  EXPECT_TRUE(CanRedo(fw.ctx(), id));
  EXPECT_EQ(fw.out(), "n=1\nn=0\n");
  EXPECT_EQ(RedoInstance(fw.holder(), id), 0);
  EXPECT_EQ(fw.out(), "n=1\nn=0\nn=1\n");
  // At the newest and at the first row nothing happens.
  EXPECT_EQ(RedoInstance(fw.holder(), id), 0);
  EXPECT_EQ(UndoInstance(fw.holder(), id), 0);
  EXPECT_EQ(UndoInstance(fw.holder(), id), 0);
  EXPECT_EQ(fw.out(), "n=1\nn=0\nn=1\nn=0\n");
  EXPECT_EQ(UndoInstance(fw.holder(), 42), kNonexistentInstance);
}

TEST(UndoInstance, AtTheFirstRowNothingChanges) {
  TestFramework fw;
  const int32_t id = Started(fw, "title \"u\"\nvariable n\ninit n = 7\nfigure \"A\"\ndraw plot(n)\n");
  const std::string before = fw.DumpFigures();
  Record(fw, id)->changeFlags = 0;
  EXPECT_FALSE(CanUndo(fw.ctx(), id));
  EXPECT_EQ(UndoInstance(fw.holder(), id), 0);
  EXPECT_EQ(Record(fw, id)->changeFlags, 0);
  EXPECT_EQ(fw.DumpFigures(), before);
}

constexpr char kIdleApp[] =
    "title \"idle\"\nvariable k\ninit k = 0\n"
    "functions {@\nfunction [k, r] = tick(k, r)\n  k = k + 1; fprintf('tick %d\\n', k);\n"
    "function k = broken(k)\n  error('idle fails');\n@}\n";

TEST(RunIdleHandler, RunsWhenItsTimeHasCome) {
  struct Step {
    double now;
    int status;
    const char* out;  // what the tick printed
  };
  struct IdleCase {
    const char* what;
    const char* handler;
    std::vector<Step> steps;
  };
  const IdleCase cases[] = {
      {"_idlerate 2.5 at 10 is due again at 12.5",
       "idle (k, _idlerate) = tick(k, 2.5)\n",
       {{10, 0, "tick 1\n"}, {11, kIdleNotDue, ""}, {12.4, kIdleNotDue, ""}, {12.5, 0, "tick 2\n"}}},
      {"without an output 0.1 s later",
       "idle k = tick(k, 0)\n",
       {{10, 0, "tick 1\n"}, {10.05, kIdleNotDue, ""}, {10.1, 0, "tick 2\n"}, {10.15, kIdleNotDue, ""}}},
      // The amount divides the time since the last run: due at once here.
      {"_idleamount", "idle (k, _idleamount) = tick(k, 2)\n",
       {{10, 0, "tick 1\n"}, {10.05, kIdleNotDue, ""}, {11, 0, "tick 2\n"}, {11.01, 0, "tick 3\n"}}},
      {"a failure stops idle processing", "idle k = broken(k)\n",
       {{1, kUndefinedElement, ""}, {2, kIdleNotDue, ""}, {30, kIdleNotDue, ""}}},
  };
  for (const IdleCase& c : cases) {
    TestFramework::setTime(0);
    TestFramework fw;
    const int32_t id = Started(fw, std::string(kIdleApp) + c.handler);
    for (const Step& step : c.steps) {
      fw.clearOutput();
      TestFramework::setTime(step.now);
      const int status = OnIdleStep(fw.holder(), id);
      if (step.status == kUndefinedElement)
        EXPECT_NE(status, 0) << c.what;
      else
        EXPECT_EQ(status, step.status) << c.what << " at " << step.now;
      EXPECT_EQ(fw.out(), step.out) << c.what << " at " << step.now;
    }
  }
  TestFramework::setTime(0);
}

TEST(RunIdleHandler, ValuesBusyAndNoHandler) {
  TestFramework::setTime(0);
  TestFramework fw;
  const int32_t id = Started(fw, std::string(kIdleApp) + "idle (k, _idlerate) = tick(k, 2.5)\n");
  EXPECT_EQ(GetIdleValue(fw.ctx(), id), -1);
  TestFramework::setTime(10);
  // While a handler runs the tick is refused.
  fw.ctx()->busy = 1;
  EXPECT_EQ(OnIdleStep(fw.holder(), id), kIdleNotDue);
  fw.ctx()->busy = 0;
  EXPECT_EQ(fw.out(), "");
  EXPECT_EQ(OnIdleStep(fw.holder(), id), 0);
  EXPECT_DOUBLE_EQ(GetIdleValue(fw.ctx(), id), 12.5);
  EXPECT_EQ(GetIdleValue(fw.ctx(), 42), -1);
  EXPECT_EQ(OnIdleStep(fw.holder(), 42), kNonexistentInstance);
  // Switched off by the application, it is never due.
  Record(fw, id)->idleEnabled = 0;
  TestFramework::setTime(20);
  EXPECT_EQ(OnIdleStep(fw.holder(), id), kIdleNotDue);
  TestFramework none;
  const int32_t quiet = Started(none, "title \"q\"\ninit disp(1)\n");
  // Idle state 0: no idle handler was declared.
  EXPECT_EQ(OnIdleStep(none.holder(), quiet), kIdleNotDue);
  TestFramework::setTime(0);
}

// PaintFigure's calls: the frame over subplots and view, the parts of the
// list, then the marks of the selected subplots.
TEST(PaintFigure, FrameSubplotsAndSelectionMarks) {
  TestFramework fw;
  const int32_t id = Started(fw, "title \"p\"\nfigure \"A\"\ndraw plot(1:3)\n");
  ResizeInstanceView(fw.holder(), id, 0, 600, 0, 400);
  ASSERT_EQ(ChangeLayout(fw.holder(), id, 1, 2), 0);
  Record(fw, id)->selection = 2;
  RecordingDevice device;
  PaintFigureOn(fw.ctx(), id, &device.callbacks(), device.user());
  const std::vector<std::string>& calls = device.calls();
  ASSERT_FALSE(calls.empty());
  // The frame reaches one view's size past the subplots' union.
  EXPECT_EQ(calls.front(), "ClipRect 0 1200 0 800");
  EXPECT_EQ(calls.back(), "FocusRect 300,0 600,400");
  EXPECT_EQ(Record(fw, id)->changeFlags & kChangeRepaint, 0);

  // Without an inverting rectangle: a dashed black outline.
  device.clear();
  device.callbacks().focusRect = nullptr;
  PaintFigureOn(fw.ctx(), id, &device.callbacks(), device.user());
  EXPECT_EQ(device.calls().back(),
            "Polyline 5 [300,0 600,0 600,400 300,400 300,0] ls=- flags=00 w=0 color=00000000 fill=00000000");

  // In free layout, the corner squares follow, in their order.
  SetFreeLayout(fw.ctx(), id, true);
  Record(fw, id)->selection = 1;
  device.clear();
  PaintFigureOn(fw.ctx(), id, &device.callbacks(), device.user());
  const std::vector<std::string>& free = device.calls();
  ASSERT_GE(free.size(), 5u);
  const std::vector<std::string> tail(free.end() - 5, free.end());
  EXPECT_EQ(tail[0], "Polyline 5 [0,0 300,0 300,400 0,400 0,0] ls=- flags=00 w=0 color=00000000 fill=00000000");
  EXPECT_EQ(tail[1], "Polyline 5 [-3,-3 3,-3 3,3 -3,3 -3,-3] ls=_ flags=00 w=0 color=00000000 fill=00000000");
  EXPECT_EQ(tail[2], "Polyline 5 [297,-3 303,-3 303,3 297,3 297,-3] ls=_ flags=00 w=0 color=00000000 fill=00000000");
  EXPECT_EQ(tail[3], "Polyline 5 [-3,397 3,397 3,403 -3,403 -3,397] ls=_ flags=00 w=0 color=00000000 fill=00000000");
  EXPECT_EQ(tail[4], "Polyline 5 [297,397 303,397 303,403 297,403 297,397] ls=_ flags=00 w=0 color=00000000 fill=00000000");
  // An unknown instance paints nothing.
  device.clear();
  PaintFigureOn(fw.ctx(), 42, &device.callbacks(), device.user());
  EXPECT_TRUE(device.calls().empty());
}

TEST(ViewLimits, SelectedSubplotLayoutOrExtents) {
  TestFramework fw;
  const int32_t id = Started(fw, "title \"v\"\nfigure \"A\"\ndraw plot(1:3)\n");
  ResizeInstanceView(fw.holder(), id, 0, 600, 0, 400);
  double x0 = -1, x1 = -1, y0 = -1, y1 = -1;
  // A 1 x 1 grid's subplot is the selected one.
  EXPECT_EQ(GetSelectedSubplot(fw.ctx(), id), 0);
  ASSERT_EQ(ChangeLayout(fw.holder(), id, 2, 2), 0);
  EXPECT_EQ(GetSelectedSubplot(fw.ctx(), id), -1);
  GetViewLimits(fw.ctx(), id, &x0, &x1, &y0, &y1);
  EXPECT_EQ((std::vector<double>{x0, x1, y0, y1}), (std::vector<double>{0, 600, 0, 400}));
  Record(fw, id)->selection = 8;
  EXPECT_EQ(GetSelectedSubplot(fw.ctx(), id), 3);
  GetViewLimits(fw.ctx(), id, &x0, &x1, &y0, &y1);
  EXPECT_EQ((std::vector<double>{x0, x1, y0, y1}), (std::vector<double>{300, 600, 200, 400}));
  Record(fw, id)->selection = 9;
  EXPECT_EQ(GetSelectedSubplot(fw.ctx(), id), -1);
  // Selecting all, unless the application's options forbid it.
  EXPECT_TRUE(CanSelectAll(fw.ctx(), id));
  EXPECT_EQ(SelectAllSubplots(fw.ctx(), id, true), 0);
  EXPECT_EQ(Record(fw, id)->selection, 15);
  EXPECT_EQ(SelectAllSubplots(fw.ctx(), id, false), 0);
  EXPECT_EQ(Record(fw, id)->selection, 0);
  Record(fw, id)->userInterfaceOptions = 0x08;
  EXPECT_FALSE(CanSelectAll(fw.ctx(), id));
  EXPECT_EQ(SelectAllSubplots(fw.ctx(), id, true), 0);
  EXPECT_EQ(Record(fw, id)->selection, 0);
  EXPECT_EQ(SelectAllSubplots(fw.ctx(), 42, true), kNonexistentInstance);
  EXPECT_EQ(SetViewLimits(fw.holder(), 42, 0, 1, 0, 1), kNonexistentInstance);
  // A rectangle with a corner at NaN or at infinity lays nothing out: the
  // figure, laid out freely, is painted where it was.
  SetFreeLayout(fw.ctx(), id, true);
  Record(fw, id)->selection = 1;  // the subplot the figure's handler draws
  RecordingDevice device;
  // The shapes painted and where (the fonts chosen depend on what was
  // chosen before).
  auto painted = [&]() {
    device.clear();
    PaintFigureOn(fw.ctx(), id, &device.callbacks(), device.user());
    std::vector<std::string> shapes;
    for (const std::string& call : device.calls())
      if (call.rfind("Polyline", 0) == 0 || call.rfind("ClipRect", 0) == 0) shapes.push_back(call);
    return shapes;
  };
  const std::vector<std::string> before = painted();
  for (const double corner : {NAN, INFINITY, -INFINITY}) {
    ASSERT_EQ(SetViewLimits(fw.holder(), id, corner, 200, 0, 100), 0);
    ASSERT_EQ(SetViewLimits(fw.holder(), id, 0, 200, corner, corner), 0);
    EXPECT_EQ(painted(), before) << corner;
  }
}

constexpr char kDragDemo[] =
    "title \"Drag the point\"\n"
    "variable px py\n"
    "functions\n{@\n"
    "function [x, y] = startpos\n  x = 1; y = 2;\n"
    "function showpoint(x, y)\n  scale([0 5 0 5]);\n  plot([0, x], [0, y], 'b');\n  plot(x, y, 'ro', 1);\n"
    "function [x, y] = dragto(mx, my)\n  x = mx; y = my;\n"
    "function x = stepright(x)\n  x = x + 1;\n"
    "@}\n"
    "init (px, py) = startpos\n"
    "figure \"Point\"\n"
    "draw showpoint(px, py)\n"
    "mousedrag 1 (px, py) = dragto(_x1, _y1)\n"
    "keydown \"right\" px = stepright(px)\n";

// What the mouse code does for a drag step: a snapshot, the event, the
// "mousedrag" handler reading the row before, the draw handlers.
TEST(RunDrawHandlers, ASimulatedDragAndItsUndo) {
  TestFramework fw;
  const int32_t id = Started(fw, kDragDemo);
  EXPECT_NE(fw.DumpFigures().find("| 1 1 2\n"), std::string::npos) << fw.DumpFigures();
  ASSERT_EQ(PushSnapshot(FrameworkVariableStore(fw.ctx()), id, kFirstMouseAction), 0);
  EventRecord& event = fw.ctx()->event;
  event.x1 = 3;
  event.y1 = 4;
  event.flags = kEventX1 | kEventY1;
  HandlerRun run;
  run.instance = id;
  // The handler of the picked object, the marker of ID 1.
  PlotHandlers handlers;
  ASSERT_EQ(GetPlotHandlers(fw.ctx(), id, Record(fw, id)->subplots[0].plot, 1, &handlers), 0);
  run.handler = handlers.mouse[kRecordMouseDrag - kRecordMouseDown];
  ASSERT_NE(run.handler, kNoHandler);
  run.previousRow = true;
  run.subplot = 0;
  run.eventKind = kRecordMouseDrag;
  run.name = "mousedrag";
  ASSERT_EQ(RunHandler(fw.holder(), run), 0) << fw.err();
  Record(fw, id)->changeFlags = 0;
  ASSERT_EQ(RunDrawHandlers(fw.holder(), id), 0) << fw.err();
  const std::string dragged = fw.DumpFigures();
  EXPECT_NE(dragged.find("| 1 3 4\n"), std::string::npos) << dragged;
  EXPECT_NE(dragged.find("| 2 0 3 0 4\n"), std::string::npos) << dragged;
  // No start, no layout variables: neither redraw nor variables flagged.
  EXPECT_EQ(Record(fw, id)->changeFlags & (kChangeRedraw | kChangeVariables), 0);
  ASSERT_EQ(UndoInstance(fw.holder(), id), 0);
  EXPECT_NE(fw.DumpFigures().find("| 1 1 2\n"), std::string::npos) << fw.DumpFigures();
  // The key moves it one to the right.
  ASSERT_EQ(HandleKeyDown(fw.holder(), id, kKeyRight), 0);
  EXPECT_NE(fw.DumpFigures().find("| 1 2 2\n"), std::string::npos) << fw.DumpFigures();
}

TEST(ProcessPendingUpdates, RestartsAndRedrawsInStorageOrder) {
  TestFramework fw(0, false);
  const int32_t first = Started(fw, "title \"a\"\nvariable n\ninit n = 1\nfigure \"A\"\ndraw fprintf('draw a\\n')\n");
  const int32_t second = Started(fw, "title \"b\"\ninit fprintf('init b\\n')\nfigure \"B\"\ndraw fprintf('draw b\\n')\n");
  EXPECT_EQ(fw.out(), "draw a\ninit b\ndraw b\n");
  fw.clearOutput();
  EXPECT_EQ(ProcessPendingUpdates(fw.holder()), 0);
  EXPECT_EQ(fw.out(), "");
  Record(fw, second)->changeFlags |= kChangeRestart;
  Record(fw, first)->changeFlags |= kChangeRedraw;
  EXPECT_EQ(ProcessPendingUpdates(fw.holder()), 0);
  EXPECT_EQ(fw.out(), "draw a\ninit b\ndraw b\n");
  EXPECT_EQ(CombinedChangeFlags(fw.ctx()) & (kChangeRedraw | kChangeRestart), 0);
}

}  // namespace
}  // namespace oxe

namespace oxe {
namespace {

struct ShownPlot {
  std::vector<std::string> texts;
  int answer = 0;
};

int Collect(InterpContext*, int kind, const char* text, int32_t length, void* user) {
  auto* shown = static_cast<ShownPlot*>(user);
  EXPECT_EQ(kind, 1);
  shown->texts.emplace_back(text, static_cast<size_t>(length));
  return shown->answer;
}

TEST(ExecuteCommandInFigure, ShowsTheOneResultThroughTheCallback) {
  TestFramework fw;
  const int32_t top = FrameworkInterp(fw.ctx())->typeTop;
  struct Case {
    const char* text;
    int status;
    std::vector<std::string> shown;
  };
  const Case cases[] = {
      {"1 + 2", 0, {"         3\n"}},
      {"[1 2; 3 4]", 0, {"         1         2\n         3         4\n"}},
      {"'abc'", 0, {"abc\n"}},
      {"1, 2", 126, {}},
      {"error('nope')", -1, {}},
      {"undefined_thing + 1", -1, {}},
      // A list of expressions: a command that gives no value is refused.
      {"plot(1:3)", -1, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    ShownPlot shown;
    const int status = ExecuteCommandInFigure(fw.holder(), c.text, -1, &Collect, &shown);
    if (c.status >= 0)
      EXPECT_EQ(status, c.status) << fw.err();
    else
      EXPECT_NE(status, 0);
    EXPECT_EQ(shown.texts, c.shown);
    EXPECT_EQ(fw.ctx()->window.owner, -1);
    // Nothing is left behind: no frame, no value.
    EXPECT_EQ(FrameworkInterp(fw.ctx())->typeTop, top);
  }
  // The callback's answer is the call's.
  ShownPlot refusing;
  refusing.answer = 7;
  EXPECT_EQ(ExecuteCommandInFigure(fw.holder(), "5", -1, &Collect, &refusing), 7);
  EXPECT_EQ(refusing.texts, std::vector<std::string>{"         5\n"});
  EXPECT_EQ(FrameworkInterp(fw.ctx())->typeTop, top);
}

}  // namespace
}  // namespace oxe
