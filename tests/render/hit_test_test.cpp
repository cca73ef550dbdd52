// The hit test and the drag tracking on hand-written lists: which object a
// pointer picks by kind, distance and priority, what the event holds, and
// what each later pointer position means for the picked object. The
// subplot is the axes fixture's: data (x, y) lies at pixel
// (100 + 50 x, 450 - 40 y); the pick distance is 20.
#include <cmath>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "render/hit_test.h"
#include "render_fixture.h"

namespace oxe {
namespace {

using test::ListBuilder;

// The table relies on this being 20: a point at pixel x 200 is missed from 220 and found from
// 219.5.
constexpr double kDistance = 20;

// A full-styled object (eight style slots of zeros) with its id.
int32_t Styled(ListBuilder& b, int type, double id, double line, const std::vector<double>& data) {
  // The zeros go in front of the data, so with the four header slots a curve's point count ends up
  // in slot 12 and its first x in slot 13.
  std::vector<double> all(8, 0.0);
  all.insert(all.end(), data.begin(), data.end());
  return b.Object(type, all, id, line);
}
// A short-styled object (four style slots).
int32_t Short(ListBuilder& b, int type, double id, double line, const std::vector<double>& data) {
  std::vector<double> all(4, 0.0);
  all.insert(all.end(), data.begin(), data.end());
  return b.Object(type, all, id, line);
}
// A curve of points (x, y).
int32_t Curve(ListBuilder& b, double id, const std::vector<double>& x, const std::vector<double>& y, int type = 1,
              const std::vector<double>& third = {}) {
  // The layout is the count, then all x, all y and any third values. The count comes from x alone,
  // so y must be as long as x, or the values behind it are read at the wrong places.
  std::vector<double> data{double(x.size())};
  data.insert(data.end(), x.begin(), x.end());
  data.insert(data.end(), y.begin(), y.end());
  data.insert(data.end(), third.begin(), third.end());
  return Styled(b, type, id, 1, data);
}
// Controls keep no style: their slots start at 4.
int32_t Control(ListBuilder& b, int type, double id, double line, const std::vector<double>& data) {
  // Without style slots, data[k] lands in slot 4 + k. The press and tracking tests count on this
  // when they look at slot at + 5, which is the second value of the data.
  return b.Object(type, data, id, line);
}

// One pointer position over one small list, with the event expected from it. When result is false
// only the return value is compared, so the remaining numbers of such a row have no effect.
struct PickCase {
  const char* what;
  // A plain function pointer, so the lambdas in the table cannot capture anything; every number an
  // object needs has to stand inside its builder.
  void (*build)(ListBuilder& b);
  double x, y;
  bool modifier;
  bool result;
  int32_t id, nb, ix, flags;
  // Each coordinate is skipped on its own: the slider row checks x0 = 5 and leaves y0 open.
  double x0, y0;  // NaN: not checked
};

// NaN compares unequal even to itself, so the test has to detect it with std::isnan and not with
// ==.
constexpr double kAny = NAN;

// An empty pick already carries 0x2D, and most rows add the bits of their kind to it with an OR.
// The slider and check box rows give the whole word instead, so bits left over from 0x2D would
// fail them. Positions follow from the fixture: the circle with centre (5, 5) and radius 1 reaches
// (6, 5) at pixel (400, 250), 5 pixels from the pointer at (405, 250).
const PickCase kPickCases[] = {
    {"an empty subplot: nothing picked, the pointer in data units", [](ListBuilder&) {}, 300, 250, false, true, -1,
     -1, -1, 0x2D, kAny, kAny},
    {"the modifier adds its bit", [](ListBuilder&) {}, 300, 250, true, true, -1, -1, -1, 0x42D, kAny, kAny},
    {"a curve point within the distance", [](ListBuilder& b) { Curve(b, 3, {1, 2, 3}, {1, 2, 3}); }, 205, 365,
     false, true, 3, 1, 2, 0x3812 | 0x2D, 2, 2},
    {"two points at the same distance: the earlier object stays",
     [](ListBuilder& b) {
       // Both points lie at pixel (200, 370), about 7.07 from the pointer at (205, 365). Expecting
       // id 3 means that a later object must be strictly nearer to replace an earlier one.
       Curve(b, 3, {2}, {2});
       Curve(b, 4, {2}, {2});
     },
     205, 365, false, true, 3, 1, 1, 0x3812 | 0x2D, 2, 2},
    {"a nearer point later in the list wins",
     [](ListBuilder& b) {
       Curve(b, 3, {2}, {2});
       // x = 2.1 is pixel 205, right under the pointer, while the first curve's point is 5 pixels
       // away.
       Curve(b, 4, {2.1}, {2});
     },
     205, 370, false, true, 4, 1, 1, 0x3812 | 0x2D, 2.1, 2},
    {"exactly at the pick distance: not picked", [](ListBuilder& b) { Curve(b, 3, {2}, {2}); }, 220, 370, false,
     true, -1, -1, -1, 0x2D, kAny, kAny},
    {"just inside the pick distance: picked", [](ListBuilder& b) { Curve(b, 3, {2}, {2}); }, 219.5, 370, false, true,
     3, 1, 1, 0x3812 | 0x2D, 2, 2},
    {"a negative id is never picked", [](ListBuilder& b) { Curve(b, -1, {2}, {2}); }, 200, 370, false, true, -1, -1,
     -1, 0x2D, kAny, kAny},
    {"the third value of a type-2 curve", [](ListBuilder& b) { Curve(b, 3, {2}, {2}, 2, {7}); }, 200, 370, false,
     true, 3, 1, 1, 0x3912 | 0x2D, 2, 2},
    {"an area's two closing points are never picked",
     [](ListBuilder& b) { Curve(b, 3, {1, 2, 3, 1}, {1, 1, 3, 1}, 4); }, 250, 330, false, true, -1, -1, -1, 0x2D,
     kAny, kAny},
    {"an area's own points are",
     [](ListBuilder& b) { Curve(b, 3, {1, 2, 3, 1}, {1, 1, 3, 1}, 4); }, 200, 410, false, true, 3, 1, 2,
     0x3812 | 0x2D, 2, 1},
    {"an image, then a point inside it: the point wins",
     [](ListBuilder& b) {
       // The last four values are the corner x0, y0 and the width and height, so the image covers
       // 0 to 10 both ways and the pointer is inside it. The row and column counts of 0 do not
       // matter to the hit test.
       b.Object(10, {0, 0, 0, 0, 0, 10, 10}, 5, 0);
       Curve(b, 6, {2}, {2});
     },
     205, 370, false, true, 6, 1, 1, 0x3812 | 0x2D, 2, 2},
    {"an image, then a straight line: the line cannot win (best is 0)",
     [](ListBuilder& b) {
       b.Object(10, {0, 0, 0, 0, 0, 10, 10}, 5, 0);
       // The line y = 2 runs through pixel y 370, exactly under the pointer, but its distance of 0
       // is not below the 0 the image has set. The image keeps the pick, and x0, y0 are the
       // pointer itself: (300 - 100) / 50 = 4 and (450 - 370) / 40 = 2.
       Short(b, 5, 7, 1, {0, 1, 2});
     },
     300, 370, false, true, 5, 0, -1, 0x1812 | 0x2D, 4, 2},
    {"a straight line y = 2 near the pointer: the foot of the perpendicular",
     [](ListBuilder& b) { Short(b, 5, 7, 1, {0, 1, 2}); }, 300, 375, false, true, 7, 1, -1, 0x1812 | 0x2D, 4, 2},
    {"a circle's outline nearest the pointer", [](ListBuilder& b) { Short(b, 6, 8, 1, {1, 5, 5, 1}); }, 405, 250,
     false, true, 8, 1, 1, 0x1812 | 0x2D, 6, 5},
    {"a vertical bar's end", [](ListBuilder& b) { Short(b, 8, 9, 2, {0, 1, 1, 2, 5}); }, 210, 255, false, true, 9, 2,
     1, 0x3812 | 0x2D, 2, 5},
    {"a bar with its own base: the base end counts the line index as is",
     [](ListBuilder& b) { Short(b, 8, 9, 2, {2, 1, 1, 2, 5, 1}); }, 210, 405, false, true, 9, 2, 1, 0x3812 | 0x2D, 2,
     1},
    {"a bar with its own base: the value end adds one to the line index",
     [](ListBuilder& b) { Short(b, 8, 9, 2, {2, 1, 1, 2, 5, 1}); }, 210, 255, false, true, 9, 3, 1, 0x3812 | 0x2D, 2,
     5},
    {"an active region: only its id",
     [](ListBuilder& b) { Control(b, 14, 11, 4, {4, 1, 3, 3, 1, 1, 1, 3, 3}); }, 200, 370, false, true, 11, -1, -1,
     0x800 | 0x2D, kAny, kAny},
    {"the last enclosing area wins",
     [](ListBuilder& b) {
       Control(b, 14, 11, 4, {4, 1, 3, 3, 1, 1, 1, 3, 3});
       // The pointer is at data (2, 2), inside both this square from 0 to 4 and the earlier one
       // from 1 to 3. For enclosing areas the later one replaces the earlier, unlike points at
       // equal distances.
       Control(b, 14, 12, 4, {4, 0, 4, 4, 0, 0, 0, 4, 4});
     },
     200, 370, false, true, 12, -1, -1, 0x800 | 0x2D, kAny, kAny},
    {"the legend: corner and offset in pixels, the walk ends",
     [](ListBuilder& b) {
       // The centre (300, 200) and half sizes 50 and 20 give the expected corner (250, 180). The
       // pointer is 20 and 10 pixels off the centre, so inside. The modifier is down, yet the
       // expected flags lack the 0x400 it adds on an empty subplot.
       Control(b, 62, -1, -1, {0, 0, 300, 200, 50, 20});
       Curve(b, 3, {4}, {6});
     },
     320, 210, true, true, -1, -1, -1, 0x10012 | 0x2D, 250, 180},
    {"a legend without the legend option is not there",
     [](ListBuilder& b) { Control(b, 62, -1, -1, {0, 0, 300, 200, 50, 20}); }, 320, 210, false, true, -1, -1, -1,
     0x2D, kAny, kAny},
    {"a slider: its nearest thumb, the valid word exactly 0x3803",
     [](ListBuilder& b) { Control(b, 66, 20, 1, {0, 10, 0, 100, 600, 60, 5, 2, 2, 5}); }, 360, 62, false, true, 20,
     1, 2, 0x3803, 5, kAny},
    {"a slider that was never drawn: the whole pick answers false",
     [](ListBuilder& b) { Control(b, 66, 20, 1, {0, 10, 0, 100, 100, 60, 5, 1, 5}); }, 360, 62, false, false, -1, -1,
     -1, 0x2D, kAny, kAny},
    {"a check box row: the third box of value 5 gives 1",
     [](ListBuilder& b) { Control(b, 69, 21, 2, {5, 0, 4, 50, 70}); }, 500, 60, false, true, 21, 2, -1, 0x1803, 5,
     kAny},
    {"the label column of a button row is no button",
     [](ListBuilder& b) { Control(b, 70, 21, 2, {1, 0, 4, 50, 70}); }, 150, 60, false, true, -1, -1, -1, 0x2D, kAny,
     kAny},
    {"with vertical controls a button row cannot be picked",
     [](ListBuilder& b) {
       Control(b, 74, -1, -1, {1});
       // The pointer at x 300 would be in column 1 of this row, as the four columns are 125 pixels
       // wide from 100 on; only the object of type 74 before it prevents the pick.
       Control(b, 70, 21, 2, {1, 0, 4, 50, 70});
     },
     300, 60, false, true, -1, -1, -1, 0x2D, kAny, kAny},
    {"a text field", [](ListBuilder& b) { Control(b, 72, 22, 3, {200, 400, 50, 70}); }, 300, 60, false, true, 22, 3,
     -1, 0x1800 | 0x2D, kAny, kAny},
};

TEST(PickInList, EdgesOfEachKind) {
  for (const PickCase& c : kPickCases) {
    ListBuilder b;
    b.Marker(0);
    c.build(b);
    SubplotRecord s = test::RenderSubplot(OptionLegend);
    // The option is switched off by matching the case's description. Rewording that description
    // leaves the legend option on, and the case then fails because the legend is found.
    if (std::string(c.what).find("without the legend option") != std::string::npos) s.optionWord = 0;
    std::vector<double> scratch(256);
    PickList part{b.data(), b.count(), 0, scratch.data(), int64_t(scratch.size())};
    PickEvent e;
    EXPECT_EQ(PickInList(part, &s, 0, c.x, c.y, kDistance, c.modifier, false, &e, nullptr), c.result) << c.what;
    if (!c.result) continue;
    EXPECT_EQ(e.id, c.id) << c.what;
    EXPECT_EQ(e.nb, c.nb) << c.what;
    EXPECT_EQ(e.ix, c.ix) << c.what;
    EXPECT_EQ(e.flags, c.flags) << c.what;
    if (!std::isnan(c.x0)) {
      EXPECT_NEAR(e.x0, c.x0, 1e-9) << c.what;
    }
    if (!std::isnan(c.y0)) {
      EXPECT_NEAR(e.y0, c.y0, 1e-9) << c.what;
    }
  }
}

// The alternate scale runs from 0 to 10 like the main one, so the point stays at pixel (200, 370)
// and is picked either way. Only alternateScale tells which scale the pick used.
TEST(PickInList, TheAlternateScaleIsRecordedWithThePick) {
  ListBuilder b;
  b.Marker(0);
  Control(b, 65, -1, -1, {1});
  Curve(b, 3, {2}, {2});
  SubplotRecord s = test::RenderSubplot();
  test::AddAlternateY(&s, 0, 10, false);
  std::vector<double> scratch(64);
  PickList part{b.data(), b.count(), 0, scratch.data(), 64};
  PickEvent e;
  ASSERT_TRUE(PickInList(part, &s, 0, 200, 370, kDistance, false, false, &e, nullptr));
  EXPECT_EQ(e.id, 3);
  EXPECT_EQ(e.alternateScale, 1);
}

TEST(PickInList, ScratchTooSmallSkipsTheObject) {
  ListBuilder b;
  b.Marker(0);
  Curve(b, 3, {1, 2, 3}, {1, 2, 3});
  SubplotRecord s = test::RenderSubplot();
  // Three points have six coordinates, one more than fits here. The pointer is right on the second
  // point, so only the lack of room explains id -1; the pick as a whole still succeeds.
  std::vector<double> scratch(5);
  PickList part{b.data(), b.count(), 0, scratch.data(), 5};
  PickEvent e;
  ASSERT_TRUE(PickInList(part, &s, 0, 200, 370, kDistance, false, false, &e, nullptr));
  EXPECT_EQ(e.id, -1);
}

// Here PickInList is called with the press applied, so it writes into the list itself. The text
// field is the exception: it reports its position in the list through the effects, for the focus.
TEST(PickInList, ApplyPressesAControl) {
  struct Case {
    const char* what;
    int type;
    std::vector<double> data;
    double x, y;
    double slot5;
    bool focus;
  };
  const Case cases[] = {
      {"a check box writes the toggled bit", 69, {5, 0, 4, 50, 70}, 500, 60, 4, false},
      {"a radio button writes its column", 70, {1, 0, 4, 50, 70}, 400, 60, 2, false},
      {"a pop-up opens on its current item", 71, {2, -1, 3, 0, 0, 100, 600, 50, 70, 1, 2, 3, 4}, 300, 60, 2, false},
      {"a text field takes the focus", 72, {200, 400, 50, 70}, 300, 60, 0, true},
  };
  for (const Case& c : cases) {
    ListBuilder b;
    b.Marker(0);
    const int32_t at = Control(b, c.type, 30, 1, c.data);
    SubplotRecord s = test::RenderSubplot();
    std::vector<double> scratch(16);
    PickList part{b.data(), b.count(), 0, scratch.data(), 16};
    PickEvent e;
    PickEffects fx;
    ASSERT_TRUE(PickInList(part, &s, 0, c.x, c.y, kDistance, false, true, &e, &fx)) << c.what;
    EXPECT_EQ(e.id, 30) << c.what;
    EXPECT_EQ(fx.focusText, c.focus) << c.what;
    if (c.focus) {
      EXPECT_EQ(fx.focusObject, at) << c.what;
    } else {
      // The slot holds the pending press and not the new value. For the check box, x 500 is column
      // 3, whose bit is 4, while the value 5 with that bit toggled would be 1.
      EXPECT_EQ(b.data()[at + 5], c.slot5) << c.what;
      EXPECT_TRUE(fx.changed) << c.what;
    }
    if (c.type == 71) {
      // This slot follows the row's four bounds and starts at 1; opening the pop-up has to clear
      // it.
      EXPECT_EQ(b.data()[at + 13], 0) << c.what;
    }
  }
}

TEST(FindTabColumn, ColumnsOfARow) {
  // Offsets from the row's left edge, so columns change at 130 and 180. Past the last tab the last
  // spacing repeats: 80 - 30 = 50 puts the next change at 230. Without tabs the 500 pixels are
  // split into four columns of 125, and the right edge 600 belongs to none.
  const double tabs[] = {30, 80};
  struct Case {
    double x;
    const double* tabs;
    int32_t count;
    int32_t column;
  } cases[] = {{99, nullptr, 0, -1},  {100, nullptr, 0, 0}, {224.9, nullptr, 0, 0}, {225, nullptr, 0, 1},
               {599, nullptr, 0, 3},  {600, nullptr, 0, -1}, {129, tabs, 2, 0},     {130, tabs, 2, 1},
               {179, tabs, 2, 1},     {180, tabs, 2, 2},    {229, tabs, 2, 2},     {230, tabs, 2, 3}};
  for (const auto& c : cases)
    EXPECT_EQ(FindTabColumn(c.x, 100, 600, 4, c.tabs, c.count), c.column) << c.x << " " << c.count;
  // Narrow rows keep columns 80 wide.
  EXPECT_EQ(FindTabColumn(185, 100, 300, 4, nullptr, 0), 1);
}

TEST(InsideHalfBox, StrictBounds) {
  // The arguments are the point, the centre and the half sizes. A point 49 from the centre is
  // inside a half width of 50, one at 50 is not, and a box of size 0 does not even contain its
  // centre.
  EXPECT_TRUE(InsideHalfBox(349, 200, 300, 200, 50, 20));
  EXPECT_FALSE(InsideHalfBox(350, 200, 300, 200, 50, 20));
  EXPECT_FALSE(InsideHalfBox(300, 220, 300, 200, 50, 20));
  EXPECT_FALSE(InsideHalfBox(300, 200, 300, 200, 0, 0));
}

// --- Tracking ---------------------------------------------------------------------------

struct Tracked {
  // Holds everything a drag shares between calls: Pick fills the event, then each Track reads and
  // updates the same event and list. The order of the calls therefore matters, and every step
  // starts from what the one before left.
  ListBuilder b;
  SubplotRecord s = test::RenderSubplot();
  std::vector<double> scratch = std::vector<double>(64);
  PickEvent e;
  PickList Part() { return {b.data(), b.count(), 0, scratch.data(), 64}; }
  // The press is applied to the list, but no effects are asked for, so null is passed for them.
  bool Pick(double x, double y) { return PickInList(Part(), &s, 0, x, y, kDistance, false, true, &e, nullptr); }
  void Track(double x, double y, bool* out = nullptr, bool* changed = nullptr) {
    TrackInList(Part(), &s, x, y, false, &e, out, changed);
  }
};

TEST(TrackInList, APointDraggedOutsideIsClamped) {
  Tracked t;
  t.b.Marker(0);
  Curve(t.b, 3, {2}, {2});
  ASSERT_TRUE(t.Pick(200, 370));
  bool out = false;
  // The pointer is held at the plot's corner (600, 50), which is data (10, 10), and pointerX
  // reports the held position. The next call, at (300, 250), must give (4, 5) and reset out, so
  // nothing of the clamping may stick.
  t.Track(700, 10, &out);
  EXPECT_TRUE(out);
  EXPECT_DOUBLE_EQ(t.e.x1, 10);
  EXPECT_DOUBLE_EQ(t.e.y1, 10);
  EXPECT_EQ(t.e.pointerX, 600);
  t.Track(300, 250, &out);
  EXPECT_FALSE(out);
  EXPECT_DOUBLE_EQ(t.e.x1, 4);
  EXPECT_DOUBLE_EQ(t.e.y1, 5);
}

TEST(TrackInList, ASliderStopsAtItsEnds) {
  Tracked t;
  t.b.Marker(0);
  Control(t.b, 66, 20, 1, {0, 10, 0, 100, 600, 60, 5, 1, 5});
  ASSERT_TRUE(t.Pick(350, 60));
  t.Track(900, 60);
  EXPECT_EQ(t.e.x1, 10);
  t.Track(-50, 60);
  EXPECT_EQ(t.e.x1, 0);
  // The track runs from pixel 100 to 600 for values 0 to 10, so 225 gives 125 / 500 * 10 = 2.5.
  t.Track(225, 60);
  EXPECT_DOUBLE_EQ(t.e.x1, 2.5);
}

TEST(TrackInList, ARadioButtonReleasedAndPressedAgain) {
  Tracked t;
  t.b.Marker(0);
  const int32_t at = Control(t.b, 70, 21, 2, {1, 0, 4, 50, 70});
  ASSERT_TRUE(t.Pick(400, 60));  // button 2
  EXPECT_EQ(t.e.x, 2);
  t.Track(400, 60);
  EXPECT_EQ(t.b.data()[at + 5], 2);
  EXPECT_EQ(t.e.flags & 0x1807, 0x1807);
  EXPECT_TRUE(t.e.flags & kPickControlConsumed);
  bool changed = false;
  // Moving to another button releases the pressed one without pressing the new one: x1 names
  // button 3, but the pending slot goes back to 0. Returning to button 2 presses it again without
  // a new pick, so the event has to remember where the drag began.
  t.Track(500, 60, nullptr, &changed);  // button 3
  EXPECT_EQ(t.e.x1, 3);
  EXPECT_EQ(t.e.flags & 0x1807, 0);
  EXPECT_EQ(t.b.data()[at + 5], 0);
  EXPECT_TRUE(changed);
  t.Track(400, 60);
  EXPECT_EQ(t.b.data()[at + 5], 2);
}

TEST(TrackInList, APopupNotLaidOutKeepsItsItem) {
  Tracked t;
  t.b.Marker(0);
  const int32_t at = Control(t.b, 71, 30, 1, {2, -1, 3, 0, 0, 100, 600, 50, 70, 0, 0, 0, 0});
  ASSERT_TRUE(t.Pick(300, 60));
  t.Track(300, 200);
  EXPECT_EQ(t.e.x1, 2);
  // Slots 15 and 16 are the top and bottom of the open list; while both were 0 the item could not
  // follow the pointer. Now three items share 60 pixels, 20 each, so y 125 is (125 - 70) / 20 =
  // 2.75, the third item. A pointer above the list gives the first.
  t.b.data()[at + 15] = 70;
  t.b.data()[at + 16] = 130;
  t.Track(300, 125);
  EXPECT_EQ(t.e.x1, 3);
  EXPECT_EQ(t.b.data()[at + 5], 3);
  t.Track(300, 0);
  EXPECT_EQ(t.e.x1, 1);
}

TEST(TrackInList, TheRootLocusGainRatio) {
  Tracked t;
  t.b.Marker(0);
  Control(t.b, 47, 40, 1, {1, 0, 1, 1, 1});  // B / A = 1 / (s + 1)
  // The event is filled in by hand instead of by a pick, and its id must be the control's. The
  // start s = -2 gives 1 / (-2 + 1) = -1 and the pointer at s = 0 gives 1, so the ratio is -1.
  t.e.id = 40;
  t.e.nb = 1;
  t.e.x0 = -2;  // B / A = -1
  t.e.y0 = 0;
  t.Track(100 + 50 * 0, 450);  // s = 0: B / A = 1
  EXPECT_DOUBLE_EQ(t.e.q[0], -1);
  EXPECT_TRUE(t.e.flags & 0x100);
}

}  // namespace
}  // namespace oxe
