// Styled polylines, markers and arrow heads, through the recording device.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "figures/styles.h"
#include "render/styled_lines.h"
#include "support/recording_device.h"

namespace oxe {
namespace {

using test::RecordingDevice;

// The three colours differ so that an expected string shows which one reached the line, the marker
// edge or the marker fill. InitStyleRecord must run first, or it could overwrite the fields set
// here.
StyleRecord Marked(uint8_t marker, int32_t size = 0) {
  StyleRecord s;
  InitStyleRecord(&s);
  s.marker = marker;
  s.markerSize = size;
  s.color = 0xFF0000FF;
  s.markerEdgeColor = 0xFF00FF00;
  s.markerFaceColor = 0xFFFF0000;
  return s;
}

// The line call and the markers at one point (10, 20).
std::string Draw(const StyleRecord& style, RecordingDevice& device) {
  // One point is enough for both parts: the line call is still made with a count of 1, and the
  // marker is centred on (10, 20). The returned log includes whatever the device already held, so
  // a reused device has to be cleared first.
  const double x[1] = {10}, y[1] = {20};
  DrawStyledPolyline(x, y, 1, &style, &device.callbacks(), device.user());
  return device.log();
}

// The line call's fill stays FF000000; the marker face colour must not leak into it.
constexpr const char* kLine =
    "Polyline 1 [10,20] ls=_ flags=01 w=0 color=FF0000FF fill=FF000000\n";
// Markers carry the edge colour as line colour and the face as fill.
constexpr const char* kMarkerStyle = "ls=_ flags=05 w=0 color=FF00FF00 fill=FFFF0000";

TEST(StyledPolyline, MarkerShapesAndSizes) {
  struct Case {
    uint8_t marker;
    // Sizes are full widths in millionths of a unit: 4000000 is 4 wide, so 'x' reaches 2 either
    // side of the point, from 8 to 12. Zero or a negative size falls back to 8 wide, hence 6 to
    // 14.
    int32_t size;
    std::string calls;  // after the line call
  } cases[] = {
      {'x', 0,
       std::string("Polyline 2 [6,16 14,24] ") + kMarkerStyle + "\nPolyline 2 [6,24 14,16] " +
           kMarkerStyle + "\n"},
      {'x', 4000000,
       std::string("Polyline 2 [8,18 12,22] ") + kMarkerStyle + "\nPolyline 2 [8,22 12,18] " +
           kMarkerStyle + "\n"},
      {'+', -5,
       std::string("Polyline 2 [6,20 14,20] ") + kMarkerStyle + "\nPolyline 2 [10,16 10,24] " +
           kMarkerStyle + "\n"},
      {'*', 6000000,
       std::string("Polyline 2 [8,23 12,17] ") + kMarkerStyle + "\nPolyline 2 [12,23 8,17] " +
           kMarkerStyle + "\nPolyline 2 [7,20 13,20] " + kMarkerStyle + "\n"},
      {'o', 0, std::string("Ellipse 10,20 r=4,4 ") + kMarkerStyle + "\n"},
      {'[', 0, std::string("Polyline 5 [6,16 6,24 14,24 14,16 6,16] ") + kMarkerStyle + "\n"},
      {'d', 0, std::string("Polyline 5 [14,20 10,24 6,20 10,16 14,20] ") + kMarkerStyle + "\n"},
      {'^', 6000000, std::string("Polyline 4 [10,17 7,22 13,22 10,17] ") + kMarkerStyle + "\n"},
      {'v', 6000000, std::string("Polyline 4 [10,23 7,18 13,18 10,23] ") + kMarkerStyle + "\n"},
      {'<', 6000000, std::string("Polyline 4 [7,20 12,17 12,23 7,20] ") + kMarkerStyle + "\n"},
      {'>', 6000000, std::string("Polyline 4 [13,20 8,17 8,23 13,20] ") + kMarkerStyle + "\n"},
      // A dot is a small circle filled with the edge colour.
      {'.', 0, "Ellipse 10,20 r=0.8,0.8 ls=_ flags=05 w=0 color=FF00FF00 fill=FF00FF00\n"},
      {0, 0, ""},
      {'q', 0, ""},
  };
  for (const Case& c : cases) {
    // Marker 0 is shown as the digit '0', since a NUL byte would garble the failure message.
    SCOPED_TRACE(std::string(1, char(c.marker ? c.marker : '0')));
    RecordingDevice device;
    EXPECT_EQ(Draw(Marked(c.marker, c.size), device), kLine + c.calls);
  }
}

TEST(StyledPolyline, DeviceWithoutEllipseDrawsDiamonds) {
  RecordingDevice device;
  device.callbacks().ellipse = nullptr;
  EXPECT_EQ(Draw(Marked('.'), device),
            std::string(kLine) +
                "Polyline 5 [10.8,20 10,20.8 9.2,20 10,19.2 10.8,20] ls=_ flags=05 w=0 "
                "color=FF00FF00 fill=FF00FF00\n");
  // The log accumulates, so without this the dot's calls would precede those for 'o'.
  device.clear();
  EXPECT_EQ(Draw(Marked('o'), device),
            std::string(kLine) + "Polyline 5 [14,20 10,24 6,20 10,16 14,20] " + kMarkerStyle +
                "\n");
}

TEST(StyledPolyline, DeviceSettings) {
  RecordingDevice device;
  // The line call survives this setting; just the two strokes of the 'x' disappear.
  device.callbacks().linesOnly = 1;
  EXPECT_EQ(Draw(Marked('x'), device), kLine);

  // With y up, '^' takes the shape of 'v' and the reverse; nothing else moves.
  RecordingDevice up;
  up.callbacks().yAxisUp = 1;
  for (uint8_t letter : {'^', 'v', '<', 'x'}) {
    RecordingDevice down;
    // '<' and 'x' map to themselves, so for them the two logs must match without any swap.
    const uint8_t swapped = letter == '^' ? 'v' : letter == 'v' ? '^' : letter;
    up.clear();
    EXPECT_EQ(Draw(Marked(letter), up), Draw(Marked(swapped), down)) << letter;
  }

  // Without a polyline slot nothing is drawn at all.
  RecordingDevice bare;
  // 'o' is drawn through the ellipse slot, which is still set, so an empty log shows that markers
  // are dropped along with the line.
  bare.callbacks().polyline = nullptr;
  EXPECT_EQ(Draw(Marked('o'), bare), "");
}

TEST(StyledPolyline, NoPointsStillCallsTheLineOnce) {
  RecordingDevice device;
  // The style asks for an 'x', yet with no points no marker call may follow the line. The null
  // arrays go with the count of 0.
  const StyleRecord s = Marked('x');
  DrawStyledPolyline(nullptr, nullptr, 0, &s, &device.callbacks(), device.user());
  EXPECT_EQ(device.log(), "Polyline 0 [] ls=_ flags=01 w=0 color=FF0000FF fill=FF000000\n");
}

TEST(StyledPolyline, MarkersKeepTheLineWidthAndBoldness) {
  RecordingDevice device;
  StyleRecord s = Marked('+');
  s.lineWidth = 3000000;
  // This replaces the flags from InitStyleRecord, so the line logs 02 instead of 01. Markers add
  // 04 to the line's flags, giving 06.
  s.flags = StyleBold;
  s.lineStyle = ':';
  const double x[2] = {0, 1}, y[2] = {0, 1};
  DrawStyledPolyline(x, y, 2, &s, &device.callbacks(), device.user());
  // One line call plus two strokes of '+' at each of two points makes 5. The last is the upright
  // stroke at (1, 1), from -3 to 5, and it drops the ':' line style while keeping the width.
  ASSERT_EQ(device.calls().size(), 5u);
  EXPECT_EQ(device.calls()[0], "Polyline 2 [0,0 1,1] ls=: flags=02 w=3e+06 color=FF0000FF "
                               "fill=FF000000");
  EXPECT_EQ(device.calls()[4], "Polyline 2 [1,-3 1,5] ls=_ flags=06 w=3e+06 color=FF00FF00 "
                               "fill=FFFF0000");
}

// The head is twice as long as its size and reaches one size to either side of the shaft. Size 3
// with the tip at (0, 10) puts the corners at (-3, 4) and (3, 4); size 0 acts as 6, giving a
// length of 12. That exceeds the 10 between the points, and the head is not shortened. A marker
// letter of 0 does not suppress it. With no usable direction, from coincident points or a NaN,
// nothing is drawn.
TEST(ArrowHeads, CornersFillAndOpenHeads) {
  StyleRecord filled = Marked(0);
  StyleRecord open = filled;
  // An open head leaves out the closing point, so it has 3 points instead of 4, and loses both the
  // 04 flag and the face colour.
  open.flags |= StyleNoMarkerFace;
  StyleRecord big = filled;
  big.markerSize = 3000000;
  struct Case {
    const char* what;
    StyleRecord style;
    double tipX, tipY, fromX, fromY;
    const char* expected;
  } cases[] = {
      {"filled", filled, 10, 0, 0, 0,
       "Polyline 4 [-2,6 10,0 -2,-6 -2,6] ls=_ flags=05 w=0 color=FF00FF00 fill=FFFF0000\n"},
      {"open", open, 10, 0, 0, 0,
       "Polyline 3 [-2,6 10,0 -2,-6] ls=_ flags=81 w=0 color=FF00FF00 fill=FF000000\n"},
      {"size 3, pointing down", big, 0, 10, 0, 0,
       "Polyline 4 [-3,4 0,10 3,4 -3,4] ls=_ flags=05 w=0 color=FF00FF00 fill=FFFF0000\n"},
      {"tip on its neighbour", filled, 5, 5, 5, 5, ""},
      {"NaN neighbour", filled, 5, 5, std::nan(""), 5, ""},
  };
  for (const Case& c : cases) {
    RecordingDevice device;
    DrawArrowHead(c.tipX, c.tipY, c.fromX, c.fromY, &c.style, &device.callbacks(),
                  device.user());
    EXPECT_EQ(device.log(), c.expected) << c.what;
  }
}

}  // namespace
}  // namespace oxe
