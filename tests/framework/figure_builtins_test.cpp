// The figure builtins typed in a command window: plain figures, their
// texts, window size and idle state, ending a handler, and movezero.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/status.h"
#include "framework/figure/plot_frame.h"
#include "framework/framework_context.h"
#include "framework/instances/instance_records.h"
#include "support/framework_host.h"
#include "support/test_host.h"

namespace oxe {
namespace {

using test::TestFramework;

// Types lines into the command window of a test host and checks the status, the text on both
// descriptors, the notices sent to the host and the instance records. Table tests hand LineCase
// rows to RunLineCases, which gives each row its own host, runs the preparing lines, clears the
// output and compares only what the tested line leaves behind. The other tests drive TestFramework
// themselves, because they look at notices, flags or records that a row has no field for.
// EnableFigureWindows has to succeed before the first line is run.
struct LineCase {
  const char* what;
  std::vector<std::string> before;  // lines run first, each succeeding
  std::string line;
  // What RunInFigure returns: 0 when the line succeeds, otherwise an error code, written in the
  // tables as a plain number such as 10045 for an invalid figure ID.
  int status;
  std::string out;  // what the line writes on descriptor 1
  std::string err;  // ... and on descriptor 2
};

// A new host per row keeps the IDs predictable: the first figure a row makes is 0, the second 1. A
// preparing line that fails ends the whole function through ASSERT_EQ, so the later rows are not
// run; a failed EXPECT_EQ lets them go on.
void RunLineCases(const std::vector<LineCase>& cases) {
  for (const LineCase& c : cases) {
    TestFramework fw;
    ASSERT_EQ(fw.EnableFigureWindows(), 0);
    for (const std::string& line : c.before)
      ASSERT_EQ(fw.RunInFigure(line), 0) << c.what << ": " << line << "\n" << fw.err();
    // The preparing lines may print as well: "figure" alone writes its ID as ans, which would
    // otherwise be compared as output of the tested line.
    fw.clearOutput();
    EXPECT_EQ(fw.RunInFigure(c.line), c.status) << c.what;
    EXPECT_EQ(fw.out(), c.out) << c.what;
    EXPECT_EQ(fw.errWithoutGrowth(), c.err) << c.what;
  }
}

// IDs count from 0, and -1 stands for no current figure. The error texts end in the name of the
// builtin that was called, so the rows also tell apart which one refused the ID. A missing current
// instance is a different failure for figuretitle, 12, than for drawnow, which reports 10045.
TEST(FigureBuiltins, PlainFigures) {
  RunLineCases({
      {"figure as a statement shows the new ID", {}, "figure", 0, "ans =\n         0\n", ""},
      {"figure assigned", {"figure"}, "f = figure;", 0, "", ""},
      {"figure(id) as a statement shows nothing", {"figure", "figure"}, "figure(0)", 0, "", ""},
      {"figure(id) with an output", {"figure"}, "g = figure(0)", 0, "g =\n         0\n", ""},
      {"an unknown figure", {}, "figure(99)", 10045, "", "Invalid figure ID 'figure'\n"},
      {"no figure yet", {}, "currentfigure", 0, "ans =\n        -1\n", ""},
      {"the current figure", {"figure", "figure"}, "currentfigure", 0, "ans =\n         1\n", ""},
      {"currentfigure(id) selects", {"figure", "figure"}, "currentfigure(0); currentfigure", 0,
       "ans =\n         0\n", ""},
      {"currentfigure of an unknown ID", {"figure"}, "currentfigure(5)", 10045, "",
       "Invalid figure ID 'currentfigure'\n"},
      {"drawnow without a figure", {}, "drawnow", 10045, "", "Invalid figure ID 'drawnow'\n"},
      {"drawnow of an unknown figure", {"figure"}, "drawnow(99)", 10045, "",
       "Invalid figure ID 'drawnow'\n"},
      {"drawnow of the current figure", {"figure"}, "drawnow", 0, "", ""},
      {"figuretitle without a current instance", {}, "figuretitle('x')", 12, "",
       "Illegal error 'figuretitle'\n"},
  });
}

// Called with an argument these builtins set, without one they read. The three texts are stored
// apart: with version 2.1, help h and no title, joining them gives 2.1h. A size needs two elements
// or none, and a wrong count (21) is told apart from a wrong type (46).
TEST(FigureBuiltins, InstanceTextsWindowSizeAndIdleState) {
  RunLineCases({
      {"a title set and read", {"figure", "vztitle('Tides')"}, "vztitle", 0,
       "ans =\nTides\n", ""},
      {"set as a statement shows nothing", {"figure"}, "vztitle('x')", 0, "", ""},
      {"the empty matrix stored: no title", {"figure", "vztitle('x')", "vztitle([])"}, "vztitle",
       0, "ans =\n ''\n", ""},
      {"version and help are texts of their own", {"figure", "vzversion('2.1')", "vzhelp('h')"},
       "[vzversion, vzhelp, vztitle]", 0, "ans =\n2.1h\n", ""},
      {"no instance for the texts", {}, "vztitle", 400, "", "Bad context 'vztitle'\n"},
      {"the window's size", {"figure"}, "vzwindowsize", 0,
       "ans =\n       640       480\n", ""},
      {"a resize shows nothing", {"figure"}, "vzwindowsize([800 600])", 0, "", ""},
      {"an empty size does nothing", {"figure"}, "vzwindowsize([])", 0, "", ""},
      {"three elements", {"figure"}, "vzwindowsize([1 2 3])", 21, "",
       "Bad size 'vzwindowsize'\n"},
      {"a cell is no size", {"figure"}, "vzwindowsize({1, 2})", 46, "",
       "Wrong type 'vzwindowsize'\n"},
      {"idle processing on", {"figure"}, "idlestate", 0, "ans =\ntrue\n", ""},
      {"idle processing switched off", {"figure", "idlestate(false)"}, "s = idlestate", 0,
       "s =\nfalse\n", ""},
      {"a set with an output gives the new value", {"figure", "idlestate(false)"},
       "s = idlestate(1)", 0, "s =\ntrue\n", ""},
  });
}

// [1 -3 2] has the roots 1 and 2; moving 1 to 4 leaves 2 and 4, hence [1 -6 8]. Moving 1 to 1.5 +
// 1i instead replaces both real roots by the pair 1.5 ± 1i, whose polynomial is [1 -3 3.25]. The
// second output is the root as it ended up, not always the one asked for: the pair ±1i moved to 2
// - 1i crosses the real axis and splits into the real roots 2 and 0, so r is 2.
TEST(FigureBuiltins, Movezero) {
  // The leading coefficient is kept: [2; -2] with its root moved from 1 to 3 becomes [2; -6]. A
  // real root needs at least two coefficients and a pair three; a shorter polynomial comes back
  // unchanged with status 0. An imaginary part of 1e-9 is dropped, while one of 2 makes the
  // polynomial a wrong type.
  RunLineCases({
      {"a real root moved", {}, "movezero([1 -3 2], 1, 4)", 0,
       "ans =\n         1        -6         8\n", ""},
      {"with the new root", {}, "[p, r] = movezero([1 -3 2], 1, 4)", 0,
       "p =\n         1        -6         8\nr =\n         4\n", ""},
      {"two real roots merge into a pair", {}, "[p, r] = movezero([1 -3 2], 1, 1.5 + 1i)", 0,
       "p =\n         1        -3      3.25\nr =\n     1.5 +      1j\n", ""},
      {"a pair moved across the axis splits", {}, "[p, r] = movezero([1 0 1], 1i, 2 - 1i)", 0,
       "p =\n         1        -2         0\nr =\n         2\n", ""},
      {"a pair moved on its side", {}, "movezero([1 0 1], 1i, 1 + 2i)", 0,
       "ans =\n         1        -2         5\n", ""},
      {"a column keeps its shape", {}, "movezero([2; -2], 1, 3)", 0,
       "ans =\n         2\n        -6\n", ""},
      {"negligible imaginary parts dropped", {}, "movezero([1 -3+1e-9i 2], 1, 4)", 0,
       "ans =\n         1        -6         8\n", ""},
      {"too short for a real root: unchanged", {}, "movezero(5, 1, 2)", 0, "ans =\n         5\n",
       ""},
      {"too short for a pair: unchanged", {}, "movezero([1 2], 1i, 2i)", 0,
       "ans =\n         1         2\n", ""},
      {"an empty polynomial", {}, "movezero([], 1, 2)", 0, "ans =\n []\n", ""},
      {"a matrix", {}, "movezero([1 2; 3 4], 1, 2)", 22, "", "Non-vector array 'movezero'\n"},
      {"a root of two elements", {}, "movezero([1 2], [1 2], 3)", 107, "",
       "Bad argument 'movezero'\n"},
      {"a complex polynomial", {}, "movezero([1 2i], 1, 3)", 45, "", "Wrong type 'movezero'\n"},
  });
}

// Seven calls in two lines leave five notices, in the order of the calls. The two plain figure
// calls send none; then come 't' for the title, 'u' for drawnow, 'f' for figure(id), 'S' for
// setting the size and 's' for asking for it.
TEST(FigureBuiltins, NotificationsGoToTheFiguresWindow) {
  TestFramework fw;
  ASSERT_EQ(fw.EnableFigureWindows(), 0);
  ASSERT_EQ(fw.RunInFigure("figure; figure; figuretitle('Waves'); drawnow(0); figure(0)"), 0)
      << fw.err();
  ASSERT_EQ(fw.RunInFigure("vzwindowsize([320 200]); vzwindowsize"), 0) << fw.err();
  const auto& n = fw.notices();
  // The window last made for an instance (a repeated line makes them again).
  const auto windowOf = [&](int32_t id) {
    const auto& made = fw.windowsMade();
    // The window of entry k is numbered 100 + k, so with windows made for {0, 1} instance 1 has
    // window 101. The test k-- > 0 compares before it decrements, which lets the unsigned index
    // reach entry 0 and stop there.
    for (size_t k = made.size(); k-- > 0;)
      if (made[k] == id) return static_cast<intptr_t>(100 + k);
    return intptr_t{-1};
  };
  // Asserted, not merely expected, because the checks below index the first five entries.
  ASSERT_EQ(n.size(), 5u);
  EXPECT_EQ(n[0].code, 't');
  EXPECT_EQ(n[0].instance, 1);
  EXPECT_EQ(n[0].text, "Waves");
  EXPECT_EQ(n[0].window, windowOf(1));
  EXPECT_EQ(n[1].code, 'u');
  EXPECT_EQ(n[1].instance, 0);
  EXPECT_EQ(n[1].window, windowOf(0));
  EXPECT_EQ(n[2].code, 'f');
  EXPECT_EQ(n[2].instance, 0);
  EXPECT_EQ(n[3].code, 'S');
  EXPECT_EQ(n[3].size[0], 320);
  EXPECT_EQ(n[3].size[1], 200);
  EXPECT_EQ(n[4].code, 's');
  // A repeated line asks for its figures' windows again.
  if (!test::StressMode()) {
    // Selecting or drawing an existing figure makes no further window: one for figure 0 and one
    // for figure 1 is all there is.
    EXPECT_EQ(fw.windowsMade(), (std::vector<int32_t>{0, 1}));
  }
}

// The lock is used up by the resize it suppresses. The first vzwindowsize succeeds but sends no
// notice and sets the lock back to 0; the same line typed again sends one.
TEST(FigureBuiltins, ResizeLockSkipsOneResize) {
  TestFramework fw;
  ASSERT_EQ(fw.EnableFigureWindows(), 0);
  ASSERT_EQ(fw.RunInFigure("figure"), 0);
  FindInstanceRecord(fw.ctx(), 0)->resizeLock = 1;
  ASSERT_EQ(fw.RunInFigure("vzwindowsize([320 200])"), 0);
  EXPECT_TRUE(fw.notices().empty());
  EXPECT_EQ(FindInstanceRecord(fw.ctx(), 0)->resizeLock, 0);
  ASSERT_EQ(fw.RunInFigure("vzwindowsize([320 200])"), 0);
  EXPECT_EQ(fw.notices().size(), 1u);
}

TEST(FigureBuiltins, WindowSizeIsEmptyWhenTheHostCannotTell) {
  TestFramework fw;
  ASSERT_EQ(fw.EnableFigureWindows(), 0);
  // With false the host has no size to give. The builtin then returns the empty matrix with status
  // 0, neither an error nor the two zeros passed here.
  fw.setWindowSize(0, 0, false);
  ASSERT_EQ(fw.RunInFigure("figure"), 0);
  fw.clearOutput();
  ASSERT_EQ(fw.RunInFigure("vzwindowsize"), 0);
  EXPECT_EQ(fw.out(), "ans =\n []\n");
}

TEST(FigureBuiltins, FigureOfAnInstanceThatIsNoPlainFigureChangesNothing) {
  TestFramework fw;
  ASSERT_EQ(fw.EnableFigureWindows(), 0);
  ASSERT_EQ(fw.RunInFigure("figure"), 0);
  int32_t other = -1;
  // Makes a record directly instead of through the figure builtin, so its ID exists but belongs to
  // no plain figure. The ID is written to other and built into the lines below rather than
  // assumed.
  ASSERT_EQ(fw.Run([&](FrameworkContext* c) { return CreateInstanceRecord(c, &other); }), 0);
  for (const std::string& line : {"figure(" + std::to_string(other) + ")",
                                  "currentfigure(" + std::to_string(other) + ")",
                                  "drawnow(" + std::to_string(other) + ")"}) {
    EXPECT_EQ(fw.RunInFigure(line), 10045) << line;
    // Checked after each line: a builtin that selected the instance before refusing it would leave
    // other as the current one.
    EXPECT_EQ(fw.ctx()->currentInstance, 0) << line;
  }
  EXPECT_TRUE(fw.notices().empty());
}

TEST(FigureBuiltins, CurrentfigureDoesNotMoveWherePlotCommandsDraw) {
  TestFramework fw;
  ASSERT_EQ(fw.EnableFigureWindows(), 0);
  // With no figure open, plot(1) makes figure 0 and draws there; the figure call after it makes
  // figure 1, which is then the current one.
  ASSERT_EQ(fw.RunInFigure("plot(1); figure"), 0);
  // In the same line plot still draws into figure 1; drawnow addresses 0.
  ASSERT_EQ(fw.RunInFigure("currentfigure(0); plot(2); drawnow"), 0) << fw.err();
  EXPECT_EQ(fw.notices().back().code, 'u');
  EXPECT_EQ(fw.notices().back().instance, 0);
  const std::string plain =
      "width=0 line=_ flags=1 color=ff000000 fill=ff000000 size=0 marker=none edge=ff000000 "
      "face=ffffffff";
  // The curves end in their data: 1 1 1 from plot(1) in figure 0 and 1 1 2 from plot(2) in figure
  // 1. Had currentfigure(0) moved the drawing target, the second curve would not be in figure 1.
  EXPECT_EQ(fw.DumpFigures(), "figure 0\n77 -1 -1 1 | - | 0\n1 -1 1 11 | " + plain +
                                  " | 1 1 1\nfigure 1\n77 -1 -1 1 | - | 0\n1 -1 1 11 | " + plain +
                                  " | 1 1 2\n");
}

TEST(FigureBuiltins, ClfAndRedrawNeedAFigureAddressedDirectly) {
  TestFramework fw;
  ASSERT_EQ(fw.EnableFigureWindows(), 0);
  ASSERT_EQ(fw.RunInFigure("plot(1)"), 0);
  // The flags are cleared so that what is found after redraw comes from redraw and not from the
  // plot before it.
  int32_t* flags = GetInstanceFlags(fw.ctx(), 0);
  *flags = 0;
  ASSERT_EQ(fw.RunInFigure("redraw"), 0);
  EXPECT_EQ(*GetInstanceFlags(fw.ctx(), 0), kChangeRedraw);
  ASSERT_EQ(fw.RunInFigure("clf"), 0);
  // Nothing clears the flags between the two commands, so the bit set by redraw is still there and
  // clf adds the repaint bit.
  EXPECT_EQ(*GetInstanceFlags(fw.ctx(), 0), kChangeRedraw | kChangeRepaint);
  EXPECT_EQ(fw.DumpFigures(), "");
  // As a handler runs them: the figure flag is 0.
  SetCurrentFigureContext(fw.ctx(), 0, 0);
  // Instance 0 is still the current one; the figure flag alone makes both commands fail.
  EXPECT_EQ(fw.Eval("clf"), kBadContext);
  EXPECT_EQ(fw.Eval("redraw"), kBadContext);
  // Without an instance clf does nothing.
  SetCurrentFigureContext(fw.ctx(), -1, 1);
  EXPECT_EQ(fw.Eval("clf"), 0);
}

// Each form ends the line with the same status and no error text. The argument decides only
// whether the stop counts as cancelled: leaving it out acts like true, and 0 acts like false.
TEST(FigureBuiltins, CancelEndsWithAQuietStop) {
  struct Case {
    const char* line;
    bool cancelled;  // the stop counts as a quiet end
  } const cases[] = {
      {"cancel", false},
      {"cancel(true)", false},
      {"cancel(false)", true},
      {"cancel(0)", true},
  };
  for (const Case& c : cases) {
    TestFramework fw;
    ASSERT_EQ(fw.EnableFigureWindows(), 0);
    const int status = fw.RunInFigure(c.line);
    EXPECT_EQ(status, kQuietStop) << c.line;
    // The status is kQuietStop in all the rows, so the answer has to come from the context of the
    // host that ran the line.
    EXPECT_EQ(IsCancelledCode(fw.ctx(), status), c.cancelled) << c.line;
    EXPECT_EQ(fw.errWithoutGrowth(), "") << c.line;
  }
}

}  // namespace
}  // namespace oxe

namespace oxe {
namespace {

// In a figure without a current subplot the response commands with outputs
// compute and return their values; initial needs the subplot even then.
TEST(FigureBuiltins, ResponsesWithOutputsNeedNoSubplotButInitialDoes) {
  struct Case {
    const char* line;
    int status;
  } const cases[] = {
      {"[y, t] = step(1, [1 1]); disp(size(y, 2))", 0},
      {"[m, w] = bodemag(1, [1 1]); disp(size(m, 2))", 0},
      {"step(1, [1 1])", kBadContext},
      {"[y, t] = initial(-1, 1, 2);", kBadContext},
      {"[y, t] = dinitial(0.5, 1, 0.1, 2);", kBadContext},
  };
  for (const Case& c : cases) {
    TestFramework fw;
    ASSERT_EQ(fw.EnableFigureWindows(), 0);
    ASSERT_EQ(fw.RunInFigure("figure"), 0);
    // Takes away the current subplot while the figure itself stays current. Without outputs step
    // has to draw, so it fails here.
    fw.ctx()->window.currentSubplot = -1;
    fw.clearOutput();
    EXPECT_EQ(fw.Eval(c.line), c.status) << c.line << "\n" << fw.err();
    if (c.status == 0) {
      // The transfer function 1/(s + 1) has a single output, so y and m have one column each.
      EXPECT_EQ(fw.out(), "         1\n") << c.line;
    }
  }
}

}  // namespace
}  // namespace oxe
