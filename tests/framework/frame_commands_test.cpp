// The commands that set up a subplot's frame, run as command lines in a
// figure, seen in what OXE cannot read back: the subplot record's labels,
// title, scale flags, option word and alternate-axis bytes, the repaint
// bit, and the bytes of the texts inside the display list.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "figures/plot_memory.h"
#include "figures/subplot_record.h"
#include "framework/framework_context.h"
#include "framework/instances/instance_records.h"
#include "support/framework_host.h"

namespace oxe {
namespace {

using test::TestFramework;

// Gives the first subplot of the current instance, or null when that instance has no record. The
// record lies in the framework's block, which a command may grow and move, so fetch the pointer
// again after each command instead of keeping an old one.
SubplotRecord* Subplot(TestFramework& fw) {
  InstanceRecord* record = FindInstanceRecord(fw.ctx(), fw.ctx()->currentInstance);
  return record ? &record->subplots[0] : nullptr;
}

// Runs the lines in a new figure; every line but the last must succeed.
void RunLines(TestFramework& fw, const std::vector<std::string>& lines, int lastStatus,
              const char* what) {
  // A failed ASSERT leaves only this helper, not the test that called it. The callers therefore go
  // on, and many of them check the subplot pointer for null themselves.
  ASSERT_EQ(fw.EnableFigureWindows(), 0);
  // The figure made here gives the lines a current instance, which Subplot needs to find a record.
  ASSERT_EQ(fw.RunInFigure("figure"), 0) << fw.errWithoutGrowth();
  for (size_t k = 0; k < lines.size(); ++k) {
    // Only the last line may have a status other than 0. A case that ends in an error can thus
    // first set up a state with good commands and then show what the error left of it.
    const int expected = k + 1 == lines.size() ? lastStatus : 0;
    EXPECT_EQ(fw.RunInFigure(lines[k]), expected) << what << ": " << lines[k] << "\n"
                                                  << fw.errWithoutGrowth();
  }
}

// The length is bounded by the field because a title of full length leaves no room for a
// terminating zero; a plain string constructor could read past the field.
std::string Title(const SubplotRecord* s) {
  return std::string(s->title, strnlen(s->title, kSubplotTitleSize));
}

// The three labels share room for 125 characters, given out in the order x, y, z. With 100, 40 and
// 10 characters, x takes 100, y keeps the 25 that are left and z gets nothing. Each command
// replaces all three labels, while a refused one (status 46) leaves the old text whole.
TEST(FrameCommands, LabelsAndTitles) {
  struct Case {
    const char* what;
    std::vector<std::string> lines;
    int status;
    std::string x, y, z, title;
  };
  const std::string a100(100, 'a');
  const Case cases[] = {
      {"one label clears the others", {"label('x', 'y', 'z')", "label('q')"}, 0, "q", "", "", ""},
      {"three labels", {"label('ab', '', 'xyz')"}, 0, "ab", "", "xyz", ""},
      {"an x label keeps 125 characters", {"label(repmat('a', 1, 200), 'y', 'z')"}, 0,
       std::string(125, 'a'), "", "", ""},
      {"the labels share the buffer",
       {"label(repmat('a', 1, 100), repmat('b', 1, 40), repmat('c', 1, 10))"}, 0, a100,
       std::string(25, 'b'), "", ""},
      {"a title keeps 128 characters", {"title(repmat('t', 1, 200))"}, 0, "", "", "",
       std::string(128, 't')},
      {"a title of 128 characters fills the field", {"title(repmat('t', 1, 128))"}, 0, "", "", "",
       std::string(128, 't')},
      {"a shorter title clears the rest", {"title(repmat('t', 1, 200))", "title('ab')"}, 0, "", "",
       "", "ab"},
      {"an empty title", {"title('x')", "title('')"}, 0, "", "", "", ""},
      {"texts are taken in the character set of the source",
       {"label(char(233))", "title(['a' char(8364)])"}, 0, "\xC3\xA9", "", "",
       "a\xE2\x82\xAC"},
      {"a refused label keeps the old ones", {"label('a', 'b')", "label('c', 1)"}, 46, "a", "b",
       "", ""},
      {"a label that is no string", {"label('a')", "label(7)"}, 46, "a", "", "", ""},
      {"a refused title keeps the old one", {"title('keep')", "title({'x'})"}, 46, "", "", "",
       "keep"},
  };
  // A new framework for each case keeps labels and titles of one case from reaching the next.
  for (const Case& c : cases) {
    TestFramework fw;
    RunLines(fw, c.lines, c.status, c.what);
    const SubplotRecord* s = Subplot(fw);
    ASSERT_NE(s, nullptr) << c.what;
    const char *x, *y, *z;
    int nx = 0, ny = 0, nz = 0;
    // The call fills in the pointers and the lengths, and the strings below are built from both,
    // so the comparison does not depend on how the labels are separated in the buffer.
    GetSubplotLabels(s, &x, &nx, &y, &ny, &z, &nz);
    EXPECT_EQ(std::string(x, nx), c.x) << c.what;
    EXPECT_EQ(std::string(y, ny), c.y) << c.what;
    EXPECT_EQ(std::string(z, nz), c.z) << c.what;
    EXPECT_EQ(Title(s), c.title) << c.what;
    // Holds even when the labels use up all 125 characters: the last byte of the buffer stays
    // zero.
    EXPECT_EQ(s->labels[kSubplotLabelsSize - 1], 0) << c.what;
  }
}

// Flags and mask are separate words: a keyword sets both, text after a slash or a second number
// sets the mask. The numeric codes map to other bits: 1 gives 0x1, 64 gives 0x2 and 4096 gives
// 0x40. All five codes together give 0x1 + 0x2 + 0x10 + 0x40 + 0x200 = 0x253, but as a mask the
// same sum gives just 0x1 + 0x2 + 0x10 = 0x13.
TEST(FrameCommands, ScaleFlagsAndMasks) {
  struct Case {
    const char* what;
    std::vector<std::string> lines;
    int status;
    uint32_t flags, mask;
    bool is3D;
  };
  const Case cases[] = {
      {"logdb", {"scale('logdb')"}, 0, 0x11, 0x13, false},
      {"lindb", {"scale('lindb')"}, 0, 0x10, 0x12, false},
      {"linlog", {"scale('linlog')"}, 0, 0x2, 0x2, false},
      {"loglin", {"scale('loglin')"}, 0, 0x1, 0x1, false},
      {"equal", {"scale('equal')"}, 0, 0x40, 0, false},
      {"pixel", {"scale('pixel')"}, 0, 0x200, 0, false},
      {"the flags of the first, the mask of the second", {"scale('linlin/loglog')"}, 0, 0, 0x3,
       false},
      {"equal with the mask of logdb", {"scale('equal/logdb')"}, 0, 0x40, 0x13, false},
      {"every scale code", {"scale(1 + 64 + 128 + 4096 + 4194304)"}, 0, 0x253, 0, false},
      {"a mask takes only the first three codes", {"scale(4096, 1 + 64 + 128 + 4096 + 4194304)"},
       0, 0x40, 0x13, false},
      {"a code is truncated", {"scale(64.9)"}, 0, 0x2, 0, false},
      {"a keyword, a mask code and limits", {"scale('loglog', 1, [1 10 1 10])"}, 0, 0x3, 0x1,
       false},
      {"six limits make the subplot 3-D", {"scale([0 10 -1 1 0 5])"}, 0, 0, 0, true},
      {"the lock keeps the flags of the last command", {"scale('logdb')", "scale('lock', [0 1])"},
       0, 0x11, 0x13, false},
      {"a refused scale changes no flags", {"scale('logdb')", "scale('loglog', 'x')"}, 45, 0x11,
       0x13, false},
      {"a third scalar", {"scale('logdb')", "scale(1, 1, 1)"}, 107, 0x11, 0x13, false},
  };
  for (const Case& c : cases) {
    TestFramework fw;
    RunLines(fw, c.lines, c.status, c.what);
    const SubplotRecord* s = Subplot(fw);
    ASSERT_NE(s, nullptr) << c.what;
    EXPECT_EQ(s->scaleFlags, c.flags) << c.what;
    EXPECT_EQ(s->changeableScaleFlags, c.mask) << c.what;
    // Compared as zero or nonzero, since the exact value of the field is of no interest here.
    EXPECT_EQ(s->is3D != 0, c.is3D) << c.what;
  }
}

TEST(FrameCommands, TheUsersLogarithmicAxesSurviveLaterScaleCommands) {
  TestFramework fw;
  RunLines(fw, {"plot(1:3)", "scale('linlin')"}, 0, "first scale");
  SubplotRecord* s = Subplot(fw);
  ASSERT_NE(s, nullptr);
  // The bit is set straight in the record, so the scale command that follows finds a flag that no
  // earlier command asked for.
  s->scaleFlags |= 0x2;  // the user's choice from the menus
  ASSERT_EQ(fw.RunInFigure("scale('equal')"), 0);
  // Fetched anew because the command may have moved the record.
  s = Subplot(fw);
  // 0x40 comes from 'equal' and 0x2 is the bit set by hand; a command that simply overwrote the
  // word would leave 0x40.
  EXPECT_EQ(s->scaleFlags, 0x42u);
}

TEST(FrameCommands, LockAndTheDrawnSubplot) {
  // A subplot drawn once keeps its axes unlocked by "lock" alone.
  struct Case {
    const char* what;
    bool drawn;
    const char* line;
    // The expected state of the x axis: 3 once the lock has taken hold, 1 where it has not. Limits
    // lock even a drawn subplot, while a numeric argument after 'lock' does not lock.
    int32_t xState;
  };
  const Case cases[] = {
      {"lock alone", false, "scale('lock')", 3},
      {"lock alone on a drawn subplot", true, "scale('lock')", 1},
      {"lock with limits on a drawn subplot", true, "scale('lock', [0 1])", 3},
      {"lock with a mask", false, "scale('lock', 3)", 1},
  };
  for (const Case& c : cases) {
    TestFramework fw;
    RunLines(fw, {"plot(1:3)"}, 0, c.what);
    // The field is set by hand, after the plot has made the subplot and before the command reads
    // it, so the case needs no real painting.
    Subplot(fw)->drawn = c.drawn;
    EXPECT_EQ(fw.RunInFigure(c.line), 0) << c.what << "\n" << fw.errWithoutGrowth();
    EXPECT_EQ(Subplot(fw)->axisState[AxisX], c.xState) << c.what;
  }
}

// The three commands fail for different reasons: an output asked of a setting call, an unknown
// keyword and a wrong count of limits. The dump shows the same subplot entry after each, so the
// entry is appended before these errors are raised.
TEST(FrameCommands, ScaleOpensTheSubplotEvenWhenItFails) {
  const std::pair<const char*, int> cases[] = {
      {"x = scale('linlin')", 124}, {"scale('lin')", 108}, {"scale([1 2 3])", 107}};
  for (const auto& [line, status] : cases) {
    TestFramework fw;
    RunLines(fw, {line}, status, line);
    EXPECT_EQ(fw.DumpFigures(), "figure 0\n77 -1 -1 1 | - | 0\n") << line;
  }
  // A query appends nothing.
  TestFramework fw;
  RunLines(fw, {"scale()"}, 0, "query");
  EXPECT_EQ(fw.DumpFigures(), "");
}

// Expected words are written as changes to the default, so a case names just the bits it is about.
// The legend corner is one two-bit field, 0xC00000, with top right as zero: 'bllegend' sets both
// bits and 'trlegend' must clear them again. The grid keywords also replace each other, so 'grid'
// followed by 'fullgrid' leaves 0x40000 without 0x20000.
TEST(FrameCommands, PlotOptionWords) {
  struct Case {
    const char* what;
    std::vector<std::string> lines;
    // The two errors act differently. An unknown keyword (108) stops the command where it stands
    // and keeps what came before it, whereas a number among the keywords (46) leaves even the
    // earlier 'xgrid' without effect.
    int status;
    uint32_t optionWord;
    uint32_t cameraFlags;
    // Becomes 1 with the keywords 'grid', 'nogrid' and 'fullgrid'; the separate x and y grid
    // keywords leave it 0.
    uint8_t fixed;
  };
  // Kept unsigned so that the masks with ~ in the table work on the same 32-bit type as the option
  // word.
  const uint32_t d = OptionDefault;
  const Case cases[] = {
      {"noframe and the top-left corner", {"plotoption('noframe', 'tllegend')"}, 0,
       (d & ~0x80000u) | 0x400000, 15, 0},
      {"the other corners", {"plotoption('bllegend')"}, 0, d | 0xC00000, 15, 0},
      {"bottom right", {"plotoption('brlegend')"}, 0, d | 0x800000, 15, 0},
      {"back to top right", {"plotoption('bllegend', 'trlegend')"}, 0, d, 15, 0},
      {"label and legend off", {"plotoption('nolabel', 'nolegend')"}, 0, d & ~0x300000u, 15, 0},
      {"margin off and on", {"plotoption('nomargin')"}, 0, d & ~0x1000000u, 15, 0},
      {"grids", {"plotoption('xgrid', 'ygrid')"}, 0, d | 0x84, 15, 0},
      {"xygrid and noxygrid", {"plotoption('xygrid', 'noxygrid')"}, 0, d, 15, 0},
      {"ticks off", {"plotoption('noxticks', 'noyticks')"}, 0, d & ~0x42u, 15, 0},
      {"xyticks back on", {"plotoption('noxyticks', 'xyticks')"}, 0, d, 15, 0},
      {"grid fixes the options", {"plotoption('grid')"}, 0, d | 0x20000, 15, 1},
      {"nogrid", {"plotoption('nogrid')"}, 0, d | 0x10000, 15, 1},
      {"fullgrid", {"plotoption('grid', 'fullgrid')"}, 0, d | 0x40000, 15, 1},
      {"fill3d", {"plotoption('fill3d')"}, 0, d, 0x1F, 0},
      {"nofill3d", {"plotoption('fill3d', 'nofill3d')"}, 0, d, 15, 0},
      {"applied up to the bad keyword", {"plotoption('noframe', 'bad', 'nolabel')"}, 108,
       d & ~0x80000u, 15, 0},
      {"nofullgrid after grid", {"plotoption('grid', 'nofullgrid')"}, 108, d | 0x20000, 15, 1},
      {"the prefix alone", {"plotoption('xgrid', 'no')"}, 108, d | 0x4, 15, 0},
      {"a number", {"plotoption('xgrid', 2)"}, 46, d, 15, 0},
      {"ticks of the command on x", {"ticks('x', 1)"}, 0, d | 0x10, 15, 0},
      {"ticks of the command on y", {"ticks(2, 1)"}, 0, d | 0x200, 15, 0},
      {"a tick format changes no option", {"tickformat('x', '%g')"}, 0, d, 15, 0},
  };
  for (const Case& c : cases) {
    TestFramework fw;
    RunLines(fw, c.lines, c.status, c.what);
    const SubplotRecord* s = Subplot(fw);
    ASSERT_NE(s, nullptr) << c.what;
    EXPECT_EQ(s->optionWord, c.optionWord) << c.what;
    EXPECT_EQ(s->cameraFlags, c.cameraFlags) << c.what;
    EXPECT_EQ(s->optionsFixed, c.fixed) << c.what;
  }
}

TEST(FrameCommands, PlotOptionLeavesADrawnSubplotAlone) {
  TestFramework fw;
  RunLines(fw, {"plot(1)"}, 0, "drawn");
  // Must come after the plot, which makes the subplot, and before plotoption, which looks at the
  // field.
  Subplot(fw)->drawn = 1;
  // Status 0 in spite of the keyword 'unknown' shows that a drawn subplot has the whole list
  // passed over, not merely left unapplied.
  EXPECT_EQ(fw.RunInFigure("plotoption('noframe', 'grid', 'unknown')"), 0)
      << fw.errWithoutGrowth();
  EXPECT_EQ(Subplot(fw)->optionWord, static_cast<uint32_t>(OptionDefault));
  EXPECT_EQ(Subplot(fw)->optionsFixed, 0);
}

TEST(FrameCommands, AlternateAxisBytes) {
  struct Case {
    const char* what;
    std::vector<std::string> lines;
    // Two bytes with different lives: the first follows the latest altscale and is stored as 0 or
    // 1 whatever number was given, while the second is set by switching on and not cleared by
    // switching off.
    uint8_t dataToAlt, shown;
  };
  const Case cases[] = {
      {"on", {"altscale(true)"}, 1, 1},
      {"a number", {"altscale(2)"}, 1, 1},
      {"off leaves the axis shown", {"altscale(1)", "altscale(false)"}, 0, 1},
      {"off alone", {"altscale(0)"}, 0, 0},
  };
  for (const Case& c : cases) {
    TestFramework fw;
    RunLines(fw, c.lines, 0, c.what);
    const SubplotRecord* s = Subplot(fw);
    ASSERT_NE(s, nullptr) << c.what;
    EXPECT_EQ(s->dataToAltY, c.dataToAlt) << c.what;
    EXPECT_EQ(s->altYAxisShown, c.shown) << c.what;
  }
  // The data that follow widen the alternate axis, not y.
  TestFramework fw;
  // Both plots share the x range. The first brings y to 1 and the second reaches 50, which would
  // show up in the y maximum if altscale had not redirected the data.
  RunLines(fw, {"plot([0 1], [0 1])", "altscale(true)", "plot([0 1], [5 50])"}, 0, "widens");
  const SubplotRecord* s = Subplot(fw);
  EXPECT_EQ(s->currentMax[AxisY], 1);
  EXPECT_EQ(s->currentMax[AxisAltY], 50);
}

TEST(FrameCommands, LegendMakesItselfApplicable) {
  struct Case {
    const char* line;
    bool applicable;
  };
  const Case cases[] = {{"legend('a')", true}, {"legend('')", false}, {"legend(1)", false}};
  for (const Case& c : cases) {
    TestFramework fw;
    RunLines(fw, {"plot(1:3)"}, 0, c.line);
    // The status is left unchecked on purpose of the table: what counts is whether the legend bit
    // is set afterwards, and an empty text or a number must not set it.
    fw.RunInFigure(c.line);
    EXPECT_EQ((Subplot(fw)->applicableOptions & OptionLegend) != 0, c.applicable) << c.line;
  }
}

// Queries leave the repaint bit alone, and so does a command that fails, such as scale('lin'). A
// changed figure style also marks the metrics stale, which a label or scale does not, and
// defaultstyle touches neither.
TEST(FrameCommands, RepaintAndMetrics) {
  struct Case {
    const char* line;
    bool repaint;
    bool metricsStale;
  };
  const Case cases[] = {
      {"scale()", false, false},
      {"[l, k] = scale();", false, false},
      {"scale('linlin')", true, false},
      {"daspect()", false, false},
      {"daspect([1 1 1])", true, false},
      {"scalefactor()", true, false},
      {"label('x')", true, false},
      {"figurestyle('grid')", false, false},
      {"figurestyle('grid', 'r')", true, true},
      {"figurestyle('titlefont', Bold=false)", true, true},
      {"defaultstyle('grid', 'r')", false, false},
      {"scale('lin')", false, false},
  };
  for (const Case& c : cases) {
    TestFramework fw;
    RunLines(fw, {"plot(1)"}, 0, c.line);
    const int32_t id = fw.ctx()->currentInstance;
    *GetInstanceFlags(fw.ctx(), id) = 0;
    // The plot command may have set this field and the repaint bit, so both are cleared right
    // before the command under test; whatever is set afterwards comes from that command.
    Subplot(fw)->metricsStale = 0;
    // No status check, because the last case is meant to fail.
    fw.RunInFigure(c.line);
    EXPECT_EQ((*GetInstanceFlags(fw.ctx(), id) & kChangeRepaint) != 0, c.repaint) << c.line;
    EXPECT_EQ(Subplot(fw)->metricsStale != 0, c.metricsStale) << c.line;
  }
}

// The text of an object as it lies in plot memory: its bytes in order and
// zeros after them in the last slot.
TEST(FrameCommands, TextBytesArePackedAndPadded) {
  struct Case {
    const char* line;
    int textSlot;  // of the object, counted from its header
    std::string bytes;
  };
  // The slot is where the text begins, after the object's fixed part, and it differs by kind of
  // object. A legend of one line has its text at slot 18, one of two lines at slot 26. The title
  // in the last case does not shift the slot, since a title is kept in the subplot record.
  const Case cases[] = {
      {"tickformat('y', '%.1f')", 6, "%.1f"},
      {"tickformat('x', '12345678')", 6, "12345678"},
      {"tickformat('x', '123456789')", 6, "123456789"},
      {"ticks('x', [0 5], 'a|b')", 10, "a|b"},
      {"legend('ab')", 18, "ab"},
      {"legend(sprintf('one\\ntwo'))", 26, "one\ntwo"},
      {"title('x'); tickformat(1, char(233))", 6, "\xC3\xA9"},
  };
  for (const Case& c : cases) {
    TestFramework fw;
    RunLines(fw, {c.line}, 0, c.line);
    double* pm = FrameworkPlotMemory(fw.ctx());
    int32_t data = 0, n = 0;
    ASSERT_TRUE(FindPlotBlock(pm, fw.ctx()->currentInstance, &data, &n)) << c.line;
    const double* object = PlotSlot(pm, data) + 5;  // after the subplot marker
    // Rounds up to whole slots of 8 bytes: 8 characters take one slot and leave no padding, 9 take
    // two and leave 7 zero bytes.
    const int slots = static_cast<int>((c.bytes.size() + 7) / 8);
    // Checked before the copy, so that a wrong slot number ends the test instead of reading beyond
    // the block.
    ASSERT_LE(5 + c.textSlot + slots, n) << c.line;
    // Room for 8 slots; a case with a text of more than 64 bytes would need a larger array.
    char packed[64] = {};
    std::memcpy(packed, object + c.textSlot, 8 * slots);
    EXPECT_EQ(std::string(packed, c.bytes.size()), c.bytes) << c.line;
    // Starts just after the text and ends with its last slot. When the text fills its slots
    // exactly, the loop has nothing to check.
    for (size_t k = c.bytes.size(); k < 8u * slots; ++k) EXPECT_EQ(packed[k], 0) << c.line;
  }
}

}  // namespace
}  // namespace oxe
