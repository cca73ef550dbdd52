// Markers are polygons (or a circle) around each point; arrow heads are a
// triangle whose sides make atan(1/2) with the segment.
#include "render/styled_lines.h"

#include <cmath>
#include <initializer_list>

#include "figures/drawing_callbacks.h"
#include "figures/styles.h"

namespace oxe {

namespace {

constexpr double kDefaultMarkerSize = 8;
constexpr double kDefaultArrowSize = 6;

// A positive marker size is stored in millionths of a drawing unit, so 6000000 gives 6; zero or a
// negative size takes the fallback.
double SizeOf(const StyleRecord& style, double fallback) {
  return style.markerSize > 0 ? style.markerSize * 1e-6 : fallback;
}

// Only the length of xs reaches the device, so ys must hold just as many values.
void Line(const DrawingCallbacks* cb, void* user, const StyleRecord* style,
          std::initializer_list<double> xs, std::initializer_list<double> ys) {
  cb->polyline(xs.begin(), ys.begin(), int(xs.size()), style, user);
}

// Shapes assume y grows downwards: '^' has its tip at y - h. The 'o' case calls ellipse unchecked,
// so the caller must have replaced that letter when the slot is null. A letter without a case
// draws nothing.
void DrawMarker(char letter, double x, double y, double s, const StyleRecord* m,
                const DrawingCallbacks* cb, void* user) {
  const double h = s / 2, t = s / 3;
  switch (letter) {
    case 'o':
      cb->ellipse(x, y, h, h, m, user);
      break;
    case 'x':
      Line(cb, user, m, {x - h, x + h}, {y - h, y + h});
      Line(cb, user, m, {x - h, x + h}, {y + h, y - h});
      break;
    case '+':
      Line(cb, user, m, {x - h, x + h}, {y, y});
      Line(cb, user, m, {x, x}, {y - h, y + h});
      break;
    case '*':
      Line(cb, user, m, {x - t, x + t}, {y + h, y - h});
      Line(cb, user, m, {x + t, x - t}, {y + h, y - h});
      Line(cb, user, m, {x - h, x + h}, {y, y});
      break;
    case '[':
      // The first corner is repeated at the end to close the outline, as in the diamond and
      // triangles below.
      Line(cb, user, m, {x - h, x - h, x + h, x + h, x - h}, {y - h, y + h, y + h, y - h, y - h});
      break;
    case 'd':
      Line(cb, user, m, {x + h, x, x - h, x, x + h}, {y, y + h, y, y - h, y});
      break;
    case '^':
      Line(cb, user, m, {x, x - h, x + h, x}, {y - h, y + t, y + t, y - h});
      break;
    case 'v':
      Line(cb, user, m, {x, x - h, x + h, x}, {y + h, y - t, y - t, y + h});
      break;
    case '<':
      Line(cb, user, m, {x - h, x + t, x + t, x - h}, {y, y - h, y + h, y});
      break;
    case '>':
      Line(cb, user, m, {x + h, x - t, x - t, x + h}, {y, y - h, y + h, y});
      break;
    default:
      break;
  }
}

}  // namespace

void DrawStyledPolyline(const double* x, const double* y, int n, const StyleRecord* style,
                        const DrawingCallbacks* callbacks, void* user) {
  if (callbacks == nullptr || callbacks->polyline == nullptr) return;
  callbacks->polyline(x, y, n, style, user);
  if (callbacks->linesOnly) return;
  double s = SizeOf(*style, kDefaultMarkerSize);
  // Markers get their own copy, so the caller's style stays as it was and the line's colour and
  // line style don't carry over to them.
  StyleRecord marker = *style;
  marker.color = style->markerEdgeColor;
  marker.lineStyle = '_';
  marker.flags |= StyleFill;
  marker.fillColor = style->markerFaceColor;
  char letter = char(style->marker);
  // A dot is a small circle filled with its edge colour: the default size 8 becomes 1.6, a radius
  // of 0.8.
  if (letter == '.') {
    letter = 'o';
    s /= 5;
    marker.fillColor = style->markerEdgeColor;
  }
  // Must come after the dot has become 'o', so that dots also fall back to a diamond on a device
  // without ellipses.
  if (letter == 'o' && callbacks->ellipse == nullptr) letter = 'd';
  // With y growing upwards, y - h lies below the point; swapping the letters keeps each tip
  // pointing the way its letter does.
  if (callbacks->yAxisUp && (letter == '^' || letter == 'v')) letter = letter == '^' ? 'v' : '^';
  for (int i = 0; i < n; ++i) DrawMarker(letter, x[i], y[i], s, &marker, callbacks, user);
}

void DrawArrowHead(double tipX, double tipY, double neighbourX, double neighbourY,
                   const StyleRecord* style, const DrawingCallbacks* callbacks, void* user) {
  if (callbacks == nullptr || callbacks->polyline == nullptr) return;
  const double length = SizeOf(*style, kDefaultArrowSize);
  const double dx = tipX - neighbourX, dy = tipY - neighbourY;
  const double norm = std::sqrt(dx * dx + dy * dy);
  // A tip on its neighbour has no direction; dividing by the zero length
  // would hand NaN corners to the device.
  if (!(norm > 0) || !std::isfinite(norm)) return;
  // Each base corner lies 2 * length back from the tip and length to one side. With tip (10, 0),
  // neighbour (0, 0) and length 6, k is 0.6 and the corners are (-2, 6) and (-2, -6): the head
  // keeps its size even when the segment is shorter.
  const double k = length / norm;
  const double b1x = tipX + k * (-2 * dx - dy), b1y = tipY + k * (dx - 2 * dy);
  const double b2x = tipX + k * (-2 * dx + dy), b2y = tipY + k * (-dx - 2 * dy);
  StyleRecord head = *style;
  head.color = style->markerEdgeColor;
  head.marker = 0;
  head.lineStyle = '_';
  // Without a face, two strokes meet at the tip and the base stays open; otherwise the fourth
  // point closes the triangle for filling.
  if (style->flags & StyleNoMarkerFace) {
    Line(callbacks, user, &head, {b1x, tipX, b2x}, {b1y, tipY, b2y});
  } else {
    head.fillColor = style->markerFaceColor;
    head.flags |= StyleFill;
    Line(callbacks, user, &head, {b1x, tipX, b2x, b1x}, {b1y, tipY, b2y, b1y});
  }
}

}  // namespace oxe
