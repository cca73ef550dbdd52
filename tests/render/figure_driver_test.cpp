// The figure driver: parts drawn one call at a time, the drag rectangles,
// the window frame, the search for a subplot's part, and the two helpers of
// the mouse code.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "render/figure_driver.h"
#include "render_fixture.h"
#include "support/special_values.h"

namespace oxe {
namespace {

using test::ListBuilder;
using test::RecordingDevice;
using test::RenderSubplot;

using test::kNaN;

// Four subplots of a 2 x 2 grid: the fixture's plot area moved right by
// 700 for the second column and down by 500 for the second row.
struct Figure {
  // Twenty-five records, more than the four grid cells, so a marker or mask can name a subplot
  // that has a record but lies outside the grid. From index 4 on, the positions repeat those of 0
  // to 3.
  SubplotRecord subplots[25];
  std::vector<double> scratch = std::vector<double>(1024);
  FigureParts parts;

  // Build the list completely before constructing a Figure: the count is copied here, so objects
  // appended afterwards are not counted. The parts also point into this object's own arrays, so a
  // copied Figure would still refer to the original's records.
  Figure(ListBuilder& list, int cells) {
    for (int i = 0; i < 25; ++i) {
      subplots[i] = RenderSubplot();
      // Column is i % 2 and row is i / 2 % 2, so subplot 3 moves by 700 and 500, from x 100..600
      // and y 50..450 to x 800..1300 and y 550..950.
      const double dx = (i % 2) * 700, dy = (i / 2 % 2) * 500;
      subplots[i].plotArea[0] += dx;
      subplots[i].plotArea[1] += dx;
      subplots[i].plotArea[2] += dy;
      subplots[i].plotArea[3] += dy;
      // The offsets must move together with the plot area; otherwise data would still map to the
      // first cell. With both moved, data x 0 in subplot 1 lands at 800 instead of 100.
      subplots[i].xOffset += dx;
      subplots[i].yOffset += dy;
    }
    parts.list = list.data();
    parts.count = list.count();
    parts.scratch = scratch.data();
    parts.scratchSize = int64_t(scratch.size());
    parts.subplots = subplots;
    parts.subplotCount = 25;
    // Kept apart from subplotCount: this limits which mask bits count, while the records limit
    // which subplots exist.
    parts.gridCells = cells;
  }
  // Every part from index 0 until the driver answers false; the calls.
  int PaintAll(RecordingDevice& device) {
    int32_t index = 0;
    // Starts at 1 because the call that answers false has also drawn a part, the last one. A list
    // with a single marker therefore gives 1.
    int calls = 1;
    while (DrawFigurePart(parts, &index, false, &device.callbacks(), device.user())) ++calls;
    return calls;
  }
};

// A true answer means another part follows at the updated index; false after the last part still
// comes with drawing done and the index moved to the end of the list.
TEST(DrawFigurePart, DrawsPartsInListOrderUntilTheLast) {
  // Markers out of subplot order: the parts are drawn as the list has them.
  ListBuilder list;
  list.Marker(1);
  list.Curve(test::LineStyle(), {0, 10}, {0, 10});
  list.Marker(0);
  list.Curve(test::LineStyle(), {0, 10}, {0, 10});
  Figure f(list, 2);
  RecordingDevice device;
  int32_t index = 0;
  EXPECT_TRUE(DrawFigurePart(f.parts, &index, false, &device.callbacks(), device.user()));
  // The second marker's position: the first marker takes 5 slots and a curve of two points 17.
  EXPECT_EQ(index, 22);
  EXPECT_FALSE(DrawFigurePart(f.parts, &index, false, &device.callbacks(), device.user()));
  EXPECT_EQ(index, list.count());
  // Data 0..10 fills each plot area with y growing upwards, so the line of subplot 1 runs from
  // 800,450 to 1300,50 and comes first, as its marker does.
  EXPECT_EQ(test::Joined(test::CallsOf(device, "Polyline")),
            "Polyline 2 [800,450 1300,50]\nPolyline 2 [100,450 600,50]\n");
}

TEST(DrawFigurePart, AnswersFalseAndDrawsNothingOffAMarker) {
  ListBuilder list;
  list.Marker(0);
  const int32_t curve = list.Curve(test::LineStyle(), {0, 10}, {0, 10});
  list.Marker(30);  // no such subplot
  // A marker takes 5 slots, so this is where the one for subplot 30 starts. The cases below step
  // on from it: the object without a payload takes 4 slots and those with one value 5, which gives
  // the offsets 5, 9, 14 and 19.
  const int32_t bad = list.count() - 5;
  list.Object(77, {});  // a marker without its subplot slot
  list.Object(77, {2.5});
  list.Object(77, {-1});
  list.Object(77, {kNaN});
  struct Case {
    const char* name;
    int32_t index;
  } cases[] = {
      {"at a curve", curve},
      {"inside an object", curve + 2},
      {"negative", -1},
      {"at the end", list.count()},
      {"past the end", list.count() + 10},
      {"subplot 30", bad},
      {"marker without a subplot", bad + 5},
      {"subplot 2.5", bad + 9},
      {"subplot -1", bad + 14},
      {"subplot NaN", bad + 19},
  };
  for (const Case& c : cases) {
    Figure f(list, 1);
    RecordingDevice device;
    int32_t index = c.index;
    EXPECT_FALSE(DrawFigurePart(f.parts, &index, false, &device.callbacks(), device.user()))
        << c.name;
    // A refused call leaves the index alone, even when it is negative or past the end. That tells
    // it apart from the false after the last part, which moves the index to the end.
    EXPECT_EQ(index, c.index) << c.name;
    EXPECT_EQ(device.log(), "") << c.name;
  }
  // Without callbacks nothing is drawn either.
  Figure f(list, 1);
  int32_t index = 0;
  EXPECT_FALSE(DrawFigurePart(f.parts, &index, false, nullptr, nullptr));
  EXPECT_EQ(index, 0);
}

// Five-point polylines are kept as well as FocusRect because the dashed substitute is a closed
// outline of five points; one drawn in addition to a focus rectangle would then break the
// comparison.
std::string DragCalls(const RecordingDevice& device) {
  return test::CallsOfKinds(device, {"FocusRect", "Polyline 5 [", "Polyline 2 [210"});
}

// The dragged subplot's rectangle comes first, then those of the mask bits in rising order, each
// shifted by the distance between the plot areas. Bit 3 turns 200,100 300,200 into 900,600
// 1000,700.
TEST(DrawFigurePart, DragRectangleOnceAfterTheLastPart) {
  struct Case {
    const char* name;
    int cells;
    int parts;
    int32_t mask;
    double y1, y2;
    const char* calls;
  } cases[] = {
      {"1 x 1", 1, 1, 0, 100, 200, "FocusRect 200,100 300,200\n"},
      // Subplots 1 and 3 follow the drag over subplot 0.
      {"2 x 2 with a mask", 4, 4, 0b1010, 100, 200,
       "FocusRect 200,100 300,200\nFocusRect 900,100 1000,200\nFocusRect 900,600 1000,700\n"},
      // A drag along x only spans each subplot's own plot area.
      {"2 x 2 along x", 4, 4, 0b0100, 0.0, 0.0,
       "FocusRect 200,50 300,450\nFocusRect 200,550 300,950\n"},
      // Bits beyond the grid are ignored.
      {"mask beyond the grid", 1, 1, 0b1110, 100, 200, "FocusRect 200,100 300,200\n"},
      // A corner that is not a number gives no rectangle.
      {"NaN corner", 1, 1, 0, std::nan(""), 200, ""},
      {"infinite corner", 1, 1, 0, 100, HUGE_VAL, ""},
  };
  for (const Case& c : cases) {
    ListBuilder list;
    // Markers alone are enough: each is a part of its own, so the number of calls must equal the
    // number of markers.
    for (int i = 0; i < c.parts; ++i) list.Marker(i);
    Figure f(list, c.cells);
    // Order of the fields: shown, first corner x and y, second corner x and y, dragged subplot,
    // mask of the subplots that follow it.
    f.parts.drag = {true, 200, c.y1, 300, c.y2, 0, c.mask};
    RecordingDevice device;
    EXPECT_EQ(f.PaintAll(device), c.parts) << c.name;
    EXPECT_EQ(DragCalls(device), c.calls) << c.name;
    // The rectangles come last, after every part's closing EndClip.
    if (*c.calls != '\0') {
      // rfind with position 0 can match only at the start of the string, so this is a prefix test.
      EXPECT_EQ(device.calls().back().rfind("FocusRect", 0), 0u) << c.name;
    }
  }
}

TEST(DrawFigurePart, DragRectangleDashedWithoutFocusRect) {
  ListBuilder list;
  list.Marker(0);
  Figure f(list, 1);
  f.parts.drag = {true, 200, 100, 300, 200, 0, 0};
  RecordingDevice device;
  // With this slot null the driver falls back to Polyline: a dashed outline that repeats its first
  // corner to close itself.
  device.callbacks().focusRect = nullptr;
  f.PaintAll(device);
  EXPECT_EQ(device.calls().back(),
            "Polyline 5 [200,100 300,100 300,200 200,200 200,100] ls=- flags=00 w=0 "
            "color=FF000000 fill=00000000");
}

// Each case spoils one condition and keeps the rest valid. Subplot 25 is the first index past the
// records, which run from 0 to 24.
TEST(DrawFigurePart, NoDragRectangleWhenNotShownOrNotDrawing) {
  ListBuilder list;
  list.Marker(0);
  struct Case {
    const char* name;
    bool shown;
    int32_t dragSubplot;
    bool noDraw;
  } cases[] = {{"not shown", false, 0, false},
               {"no drag subplot", true, -1, false},
               {"drag subplot outside the records", true, 25, false},
               {"drawing nothing", true, 0, true}};
  for (const Case& c : cases) {
    Figure f(list, 1);
    f.parts.drag = {c.shown, 200, 100, 300, 200, c.dragSubplot, 0};
    RecordingDevice device;
    int32_t index = 0;
    // One call suffices: the only marker is also the last part, the point at which a rectangle
    // would be due.
    DrawFigurePart(f.parts, &index, c.noDraw, &device.callbacks(), device.user());
    EXPECT_EQ(test::CallsOf(device, "FocusRect").size(), 0u) << c.name;
  }
}

// The clip must be opened before the outline and closed after it, so the whole log is compared,
// not just the set of calls.
TEST(DrawClippedFrame, ClipsFillsAndEndsTheClip) {
  StyleRecord style = test::LineStyle(0xFFEEEEEE, 0, StyleFill);
  RecordingDevice device;
  DrawClippedFrame(0, 640, 0, 480, &style, &device.callbacks(), device.user());
  EXPECT_EQ(device.log(),
            "ClipRect 0 640 0 480\n"
            "Polyline 5 [0,0 640,0 640,480 0,480 0,0] ls=_ flags=04 w=0 color=FFEEEEEE "
            "fill=FF000000\n"
            "EndClip\n");
  // Without the clip slots the outline alone; without Polyline nothing.
  RecordingDevice bare;
  bare.callbacks().clipRect = nullptr;
  bare.callbacks().endClip = nullptr;
  DrawClippedFrame(0, 1, 0, 1, &style, &bare.callbacks(), bare.user());
  EXPECT_EQ(test::SlotsCalled(bare), "Polyline\n");
  RecordingDevice none;
  none.callbacks().polyline = nullptr;
  // The clip slots are still set here, yet the log must stay empty: without Polyline, not even a
  // clip is opened.
  DrawClippedFrame(0, 1, 0, 1, &style, &none.callbacks(), none.user());
  DrawRectangleOutline(0, 1, 0, 1, &style, &none.callbacks(), none.user());
  EXPECT_EQ(none.log(), "");
  // Nothing to compare; the call only has to return when there are no callbacks at all.
  DrawClippedFrame(0, 1, 0, 1, &style, nullptr, nullptr);
}

// Parts are counted by place in the list, not by the subplot a marker names: in the loose list,
// marker 5 is part 2. Asking for -1 gives the slot after the last marker, so 40 + 5 = 45 there, or
// 0 when there is no marker. A part that is not found leaves the index at the end of the list.
TEST(FindSubplotMarkerInList, PartsByNumber) {
  // [curve][marker 0][curve][marker 5][marker 1]: positions 0, 15, 20, 35, 40.
  ListBuilder loose;
  loose.Curve(test::LineStyle(), {1}, {1});
  loose.Marker(0);
  loose.Curve(test::LineStyle(), {1}, {1});
  loose.Marker(5);
  loose.Marker(1);
  ListBuilder marked;  // [marker 0][curve][marker 1]: 0, 5, 20
  marked.Marker(0);
  marked.Curve(test::LineStyle(), {1}, {1});
  marked.Marker(1);
  ListBuilder bare;  // no marker at all
  bare.Curve(test::LineStyle(), {1}, {1});
  ListBuilder empty;
  ListBuilder broken;  // [marker 0][broken length][marker 1]
  broken.Marker(0);
  broken.Object(1, {});
  // The object without a payload fills slots 5 to 8, and its length sits in the last one. With NaN
  // there the walk cannot step on to the marker at 9, so part 1 is missing and the index ends at
  // 14, the list's count.
  broken.slots()[8] = kNaN;
  broken.Marker(1);
  struct Case {
    const char* name;
    ListBuilder* list;
    int32_t n;
    bool found;
    int32_t index;
  } cases[] = {
      // Objects before the first marker are part 0.
      {"loose part 0", &loose, 0, true, 0},
      {"loose part 1 is the first marker", &loose, 1, true, 15},
      {"loose part 2", &loose, 2, true, 35},
      {"loose part 3", &loose, 3, true, 40},
      {"loose part 4 does not exist", &loose, 4, false, 45},
      {"loose after the last marker", &loose, -1, true, 45},
      {"marked part 0", &marked, 0, true, 0},
      {"marked part 1", &marked, 1, true, 20},
      {"marked part 2", &marked, 2, false, 25},
      {"marked after the last marker", &marked, -1, true, 25},
      {"bare part 0", &bare, 0, true, 0},
      {"bare part 1", &bare, 1, false, 15},
      {"bare after the last marker", &bare, -1, true, 0},
      {"empty part 0", &empty, 0, false, 0},
      {"empty after the last marker", &empty, -1, true, 0},
      {"broken part 0", &broken, 0, true, 0},
      {"broken part 1 is not reached", &broken, 1, false, 14},
      {"broken after the last marker found", &broken, -1, true, 5},
  };
  for (const Case& c : cases) {
    // A value no case expects, so an index left unwritten would show, also where the search
    // answers false.
    int32_t index = -7;
    EXPECT_EQ(FindSubplotMarkerInList(c.list->data(), c.list->count(), c.n, &index), c.found)
        << c.name;
    EXPECT_EQ(index, c.index) << c.name;
  }
}

// Both movements are divided by the same h, so their proportion is kept: with h = 250, 50 and -25
// become 0.2 and -0.1. A size of zero or NaN gives 0 for both instead of a division by it.
TEST(ScaleByWindowHalfSize, DividesByHalfTheLargerSide) {
  struct Case {
    double x0, x1, y0, y1, dx, dy, ex, ey;
  } cases[] = {
      {100, 600, 50, 450, 50, -25, 0.2, -0.1},   // width 500 is larger: h = 250
      {0, 100, 500, 100, 40, 20, 0.2, 0.1},      // height 400: h = 200
      {600, 100, 450, 50, 50, 0, 0.2, 0},        // bounds in either order
      {10, 10, 20, 20, 5, 5, 0, 0},              // no size: no movement
      {kNaN, 10, 0, 10, 5, 5, 0, 0},             // a size that is not a number
  };
  for (const Case& c : cases) {
    SubplotRecord s = RenderSubplot();
    s.plotArea[0] = c.x0;
    s.plotArea[1] = c.x1;
    s.plotArea[2] = c.y0;
    s.plotArea[3] = c.y1;
    // Copies, because the function overwrites its two arguments in place.
    double dx = c.dx, dy = c.dy;
    ScaleByWindowHalfSize(&s, &dx, &dy);
    EXPECT_DOUBLE_EQ(dx, c.ex) << c.x0 << " " << c.x1;
    EXPECT_DOUBLE_EQ(dy, c.ey) << c.x0 << " " << c.x1;
  }
}

// Commas and line ends both separate items, and CR LF counts as one separator, so c is item 2 of
// the first list. The separator character goes between item and suffix only if the item is not
// empty, does not end in it, and the suffix does not begin with it.
TEST(ComposeListItem, ItemsSeparatorsAndSuffix) {
  const std::string long600(600, 'z');
  // One short of the item limit, so the item survives whole and the cut falls in the suffix: 509
  // characters, the slash and one letter of "abc" make 511.
  const std::string long509(509, 'q');
  struct Case {
    const char* name;
    const char* suffix;
    std::string list;
    int n;
    char separator;
    const char* expected;  // null: nothing
  } cases[] = {
      {"CR LF ends one item", "s", "a,b\r\nc", 2, '/', "c/s"},
      {"before the CR", "s", "a,b\r\nc", 1, '/', "b/s"},
      {"past the end", "s", "a,b\r\nc", 3, '/', nullptr},
      {"first item", "s", "a,b\r\nc", 0, '/', "a/s"},
      {"a lone CR ends an item", "", "a\rb", 1, 0, "b"},
      {"LF ends an item", "", "a\nb", 1, 0, "b"},
      {"empty item gets no separator", "s", "a,,b", 1, '/', "s"},
      {"item ending in the separator", "s", "a/,b", 0, '/', "a/s"},
      {"suffix beginning with it", "/s", "a,b", 0, '/', "a/s"},
      {"no separator character", "s", "a,b", 1, 0, "bs"},
      {"trailing comma: one more empty item", "s", "a,", 1, '/', "s"},
      {"empty list, item 0", "s", "", 0, '/', "s"},
      {"empty list, item 1", "s", "", 1, '/', nullptr},
  };
  for (const Case& c : cases) {
    int length = -1;
    const char* text = ComposeListItem(c.suffix, c.list.c_str(), c.n, &length, c.separator);
    if (c.expected == nullptr) {
      EXPECT_EQ(text, nullptr) << c.name;
      continue;
    }
    // Must be ASSERT, which leaves the test: building a std::string from a null pointer below
    // would be undefined.
    ASSERT_NE(text, nullptr) << c.name;
    EXPECT_EQ(std::string(text), c.expected) << c.name;
    EXPECT_EQ(length, int(std::strlen(c.expected))) << c.name;
  }
  // An item is cut at 510 characters; the text at 511.
  int length = 0;
  EXPECT_EQ(std::string(ComposeListItem("", long600.c_str(), 0, &length, 0)),
            std::string(510, 'z'));
  EXPECT_EQ(length, 510);
  EXPECT_EQ(std::string(ComposeListItem("abc", long509.c_str(), 0, &length, '/')),
            long509 + "/a");
  EXPECT_EQ(length, 511);
  // The item limit does not apply to the suffix: after the one-letter item, 510 of its 600
  // characters fit.
  EXPECT_EQ(std::string(ComposeListItem(long600.c_str(), "a", 0, &length, 0)),
            "a" + std::string(510, 'z'));
  EXPECT_EQ(length, 511);
  // The length output may be left out.
  EXPECT_STREQ(ComposeListItem("s", "a", 0, nullptr, 0), "as");
}

}  // namespace
}  // namespace oxe
