// Drawing-callback slots on QPainter. The pixel rules are those of a classic
// raster device: coordinates truncated toward zero, rectangles and ellipses
// exclude their right and bottom edges, lines their last pixel. Geometry is
// antialiased; the truncated points are snapped so that lines along the axes
// still cover whole pixels, the same ones as without smoothing (frames, ticks
// and grids stay crisp); only shapes outlined thinner than a pixel keep
// their exact points. Values that no device coordinate can hold (NaN,
// infinities, far beyond the device) draw nothing instead of reaching an
// undefined conversion.
#include "shell/platform/painter_callbacks.h"

#include <QFontMetrics>
#include <QImage>
#include <QPen>
#include <QPolygon>
#include <QString>
#include <algorithm>
#include <cmath>
#include <vector>

#include "figures/styles.h"
#include "shell/platform/painter_device.h"

namespace oxe::shell {

namespace {

// Segments wholly beyond this are skipped, as the platform's coordinate
// range is narrow.
constexpr double kSegmentCull = 20000;
// Geometry is clipped (in doubles) to this box before conversion to ints.
constexpr double kCoordinateLimit = 32767;
// Texts, ellipses and images placed beyond this lie on no device: nothing is
// drawn. Clip and focus rectangles are clamped to it.
constexpr double kPositionLimit = 1 << 24;
// A style's line width counts millionths of a pixel.
constexpr int32_t kPixelMillionths = 1000000;

bool ToDevice(double v, int* out) {
  if (!(v > -kPositionLimit && v < kPositionLimit)) return false;
  *out = static_cast<int>(v);  // toward zero
  return true;
}

// Edges far outside every device move to the limit, which keeps what is
// visible; only NaN has no place.
bool ClampToDevice(double v, int* out) {
  if (v != v) return false;
  *out = static_cast<int>(std::fmax(-kPositionLimit, std::fmin(kPositionLimit, v)));
  return true;
}

QColor Rgb(uint32_t color) {
  return QColor(int(color & 0xFF), int((color >> 8) & 0xFF), int((color >> 16) & 0xFF));
}

// --- Pen and brush of a style -----------------------------------------------------

struct PenAndBrush {
  QPen pen;
  bool fill;
  QColor fillColor;
};

PenAndBrush StylePen(const StyleRecord& s) {
  int width;
  if (s.lineWidth > 0) {
    width = s.lineWidth / kPixelMillionths;
  } else {
    width = (s.flags & StyleBold) ? 2 : 1;
    if (ThickLines()) width *= 2;
  }
  PenAndBrush pb{QPen(), (s.flags & StyleFill) != 0, Rgb(s.fillColor)};
  if (s.lineStyle != 0) {
    pb.pen = QPen(Rgb(s.color));
    pb.pen.setWidth(width);
    // Patterns in pixels at every width: dash 18/6, dot 3/3, dash-dot
    // 9/6/3/6. The pen counts its pattern in line widths.
    const double w = width;
    if (s.lineStyle == '-') pb.pen.setDashPattern({18 / w, 6 / w});
    else if (s.lineStyle == ':') pb.pen.setDashPattern({3 / w, 3 / w});
    else if (s.lineStyle == '!') pb.pen.setDashPattern({9 / w, 6 / w, 3 / w, 6 / w});
  } else {
    pb.pen = QPen(Rgb(s.fillColor));
    pb.pen.setWidth(1);
    width = 1;
  }
  // Thin lines end before their last pixel; thick ones are round, but a
  // patterned one ends its dashes flat: round ends would close its gaps.
  if (pb.pen.width() <= 1) {
    pb.pen.setCapStyle(Qt::FlatCap);
    pb.pen.setJoinStyle(Qt::MiterJoin);
  } else {
    pb.pen.setCapStyle(pb.pen.style() == Qt::SolidLine ? Qt::RoundCap : Qt::FlatCap);
    pb.pen.setJoinStyle(Qt::RoundJoin);
  }
  return pb;
}

// --- Clipping in doubles -------------------------------------------------------------

// Clips the segment to the coordinate box (Cohen-Sutherland); false when
// nothing of it is inside. Each cut is computed from the boundary, not from a
// parameter along the segment, so that a segment between ends near 1e300
// keeps the position of its visible part.
bool ClipSegment(double& x0, double& y0, double& x1, double& y1) {
  auto code = [](double x, double y) {
    return (x < -kCoordinateLimit ? 1 : 0) | (x > kCoordinateLimit ? 2 : 0) |
           (y < -kCoordinateLimit ? 4 : 0) | (y > kCoordinateLimit ? 8 : 0);
  };
  for (int round = 0; round < 8; ++round) {
    const int c0 = code(x0, y0), c1 = code(x1, y1);
    if ((c0 | c1) == 0) return true;
    if (c0 & c1) return false;
    const int c = c0 ? c0 : c1;
    double x, y;
    if (c & 3) {
      x = (c & 1) ? -kCoordinateLimit : kCoordinateLimit;
      y = y0 + (y1 - y0) * ((x - x0) / (x1 - x0));
    } else {
      y = (c & 4) ? -kCoordinateLimit : kCoordinateLimit;
      x = x0 + (x1 - x0) * ((y - y0) / (y1 - y0));
    }
    if (!std::isfinite(x) || !std::isfinite(y)) return false;
    if (c == c0) x0 = x, y0 = y;
    else x1 = x, y1 = y;
  }
  return code(x0, y0) == 0 && code(x1, y1) == 0;
}

// Polygon clipped to the coordinate box (Sutherland-Hodgman, one edge at a time).
std::vector<QPointF> ClipPolygon(std::vector<QPointF> poly) {
  for (int edge = 0; edge < 4 && !poly.empty(); ++edge) {
    auto inside = [edge](const QPointF& p) {
      switch (edge) {
        case 0: return p.x() >= -kCoordinateLimit;
        case 1: return p.x() <= kCoordinateLimit;
        case 2: return p.y() >= -kCoordinateLimit;
        default: return p.y() <= kCoordinateLimit;
      }
    };
    auto cross = [edge](const QPointF& a, const QPointF& b) {
      const double bound = (edge == 0 || edge == 2) ? -kCoordinateLimit : kCoordinateLimit;
      if (edge < 2) {
        const double t = (bound - a.x()) / (b.x() - a.x());
        return QPointF(bound, a.y() + t * (b.y() - a.y()));
      }
      const double t = (bound - a.y()) / (b.y() - a.y());
      return QPointF(a.x() + t * (b.x() - a.x()), bound);
    };
    std::vector<QPointF> out;
    for (size_t i = 0; i < poly.size(); ++i) {
      const QPointF& a = poly[i];
      const QPointF& b = poly[(i + 1) % poly.size()];
      if (inside(a)) {
        out.push_back(a);
        if (!inside(b)) out.push_back(cross(a, b));
      } else if (inside(b)) {
        out.push_back(cross(a, b));
      }
    }
    poly.swap(out);
  }
  return poly;
}

QPoint Truncated(double x, double y) { return QPoint(int(x), int(y)); }

// A truncated point where a pen of `width` pixels covers whole pixels: odd
// widths on the pixel's centre, even ones on its corner.
QPointF Snapped(QPoint p, int width) {
  const double offset = width % 2 ? 0.5 : 0.0;
  return QPointF(p.x() + offset, p.y() + offset);
}

// A thin solid line through snapped points, a segment at a time, each moved
// back half a pixel along itself: it then covers its first pixel and not
// its last, and a line along an axis covers exactly the pixels a classic
// raster line does.
void DrawThinSegments(QPainter& p, const QPolygonF& run) {
  for (qsizetype k = 1; k < run.size(); ++k) {
    const QPointF a = run[k - 1], b = run[k];
    const QPointF d = b - a;
    const double length = std::hypot(d.x(), d.y());
    if (!(length > 0)) continue;
    const QPointF back = d * (0.5 / length);
    p.drawLine(QLineF(a - back, b - back));
  }
}

// A run of joined points: thin solid lines segment by segment (see above),
// others as one polyline so that patterns continue across vertices.
void DrawRun(QPainter& p, const QPen& pen, const QPolygonF& run) {
  if (run.size() < 2) return;
  if (pen.width() <= 1 && pen.style() == Qt::SolidLine) {
    DrawThinSegments(p, run);
  } else if (pen.style() != Qt::SolidLine && std::max(pen.width(), 1) % 2 == 1) {
    // Dashes start on a pixel's edge, as a thin line does (points of odd
    // widths lie on pixel centres).
    const QPointF d = run[1] - run[0];
    const double length = std::hypot(d.x(), d.y());
    p.drawPolyline(length > 0 ? run.translated(-d * (0.5 / length)) : run);
  } else {
    p.drawPolyline(run);
  }
}

bool BothBeyond(double a, double b) {
  const bool belowA = !(a >= -kSegmentCull), belowB = !(b >= -kSegmentCull);
  return (belowA && belowB) || (a > kSegmentCull && b > kSegmentCull);
}

// Outline and inside of the rectangle [left, right) x [top, bottom).
void DrawBoxRect(QPainter& p, const PenAndBrush& pb, int left, int top, int right, int bottom) {
  if (right <= left || bottom <= top) return;
  if (pb.fill) p.fillRect(QRect(left, top, right - left, bottom - top), pb.fillColor);
  p.setPen(pb.pen);
  p.setBrush(Qt::NoBrush);
  const int w = pb.pen.width() < 1 ? 1 : pb.pen.width();
  const QRect inner(left + w / 2, top + w / 2, right - left - w, bottom - top - w);
  if (inner.width() >= 0 && inner.height() >= 0) {
    const double offset = w % 2 ? 0.5 : 0.0;
    p.drawRect(QRectF(inner).translated(offset, offset));
  } else {
    p.fillRect(QRect(left, top, right - left, bottom - top), pb.pen.color());
  }
}

// A filled shape outlined thinner than a pixel (a formula's integral sign,
// radical or brace) is finer than the pixel grid: truncating its points
// would bend its strokes and swell its ends, so it is filled and outlined
// where its points lie, with the pen it asks for.
bool IsFineOutline(const StyleRecord& s) {
  return (s.flags & StyleFill) && s.lineWidth > 0 && s.lineWidth < kPixelMillionths;
}

void DrawFineOutline(QPainter& p, const StyleRecord& s, const std::vector<QPointF>& points) {
  if (points.size() < 2) return;
  const QPolygonF shape(QList<QPointF>(points.begin(), points.end()));
  if (s.lineStyle != 0) {
    QPen pen(Rgb(s.color), s.lineWidth / double(kPixelMillionths));
    pen.setJoinStyle(Qt::RoundJoin);
    p.setPen(pen);
  } else {
    p.setPen(Qt::NoPen);
  }
  p.setBrush(Rgb(s.fillColor));
  p.drawPolygon(shape, Qt::OddEvenFill);
  p.setBrush(Qt::NoBrush);
}

}  // namespace

// --- Slots ------------------------------------------------------------------------------

void PainterClipRect(double x0, double x1, double y0, double y1, void* user) {
  PainterDevice& d = PainterDevice::Of(user);
  int l, r, t, b;
  QRect rect;  // empty: a clip that no value can describe shows nothing
  if (ClampToDevice(x0, &l) && ClampToDevice(x1, &r) && ClampToDevice(y0, &t) &&
      ClampToDevice(y1, &b))
    rect = QRect(QPoint(std::min(l, r), std::min(t, b)), QPoint(std::max(l, r) - 1, std::max(t, b) - 1));
  d.pushClip(rect);
}

void PainterEndClip(void* user) { PainterDevice::Of(user).popClip(); }

void PainterPolyline(const double* x, const double* y, int n, const StyleRecord* style, void* user) {
  if (n < 2 || style == nullptr) return;
  const bool fill = style->flags & StyleFill;
  if (style->lineStyle == 0 && !fill) return;
  QPainter& p = PainterDevice::Of(user).painter();
  const PenAndBrush pb = StylePen(*style);
  if (fill) {
    std::vector<QPointF> points;
    points.reserve(size_t(n));
    bool finite = true;
    for (int i = 0; i < n && finite; ++i) {
      finite = std::isfinite(x[i]) && std::isfinite(y[i]);
      points.emplace_back(x[i], y[i]);
    }
    if (finite && IsFineOutline(*style)) {
      DrawFineOutline(p, *style, ClipPolygon(std::move(points)));
      return;
    }
    if (finite) {
      const std::vector<QPointF> clipped = ClipPolygon(std::move(points));
      QPolygon polygon;
      polygon.reserve(qsizetype(clipped.size()));
      for (const QPointF& q : clipped) polygon.append(Truncated(q.x(), q.y()));
      if (polygon.size() >= 2) {
        // The inside on the truncated points, the outline snapped like a
        // line's.
        p.setPen(Qt::NoPen);
        p.setBrush(pb.fillColor);
        p.drawPolygon(polygon, Qt::OddEvenFill);
        p.setBrush(Qt::NoBrush);
        p.setPen(pb.pen);
        QPolygonF outline;
        outline.reserve(polygon.size() + 1);
        for (const QPoint& q : polygon) outline.append(Snapped(q, pb.pen.width()));
        outline.append(outline.front());
        DrawRun(p, pb.pen, outline);
      }
    }
  }
  if (style->lineStyle == 0) return;
  p.setPen(pb.pen);
  // Runs of joined segments go out as one polyline each, so that dash
  // patterns continue across vertices.
  QPolygonF run;
  run.reserve(n);
  auto flush = [&] {
    DrawRun(p, pb.pen, run);
    run.clear();
  };
  QPoint last;
  for (int i = 1; i < n; ++i) {
    double ax = x[i - 1], ay = y[i - 1], bx = x[i], by = y[i];
    if (BothBeyond(ax, bx) || BothBeyond(ay, by) || !std::isfinite(ax) || !std::isfinite(ay) ||
        !std::isfinite(bx) || !std::isfinite(by)) {
      flush();
      continue;
    }
    const bool inside = std::fabs(ax) <= kCoordinateLimit && std::fabs(ay) <= kCoordinateLimit &&
                        std::fabs(bx) <= kCoordinateLimit && std::fabs(by) <= kCoordinateLimit;
    if (!inside && !ClipSegment(ax, ay, bx, by)) {
      flush();
      continue;
    }
    const QPoint a = Truncated(ax, ay), b = Truncated(bx, by);
    if (run.isEmpty() || a != last) {
      flush();
      run.append(Snapped(a, pb.pen.width()));
    }
    run.append(Snapped(b, pb.pen.width()));
    last = b;
    if (!inside) flush();  // the clipped end is not the next segment's start
  }
  flush();
}

void PainterEllipse(double cx, double cy, double rx, double ry, const StyleRecord* style, void* user) {
  if (style == nullptr) return;
  if (!(rx <= 5000) || !(ry <= 5000)) return;  // also NaN
  if (!(style->flags & StyleFill) && style->lineStyle == 0) return;
  int l, t, r, b, icx, icy;
  if (!ToDevice(cx - rx, &l) || !ToDevice(cy - ry, &t) || !ToDevice(cx + rx, &r) ||
      !ToDevice(cy + ry, &b) || !ToDevice(cx, &icx) || !ToDevice(cy, &icy))
    return;
  QPainter& p = PainterDevice::Of(user).painter();
  const PenAndBrush pb = StylePen(*style);
  p.setPen(pb.pen);
  if (rx >= 1 && ry >= 1) {
    p.setBrush(pb.fill ? QBrush(pb.fillColor) : QBrush(Qt::NoBrush));
    // The box [l, r) x [t, b): the outline's centre runs through the
    // pixels of its edges.
    const double offset = pb.pen.width() % 2 ? 0.5 : 0.0;
    if (r - l >= 2 && b - t >= 2)
      p.drawEllipse(QRectF(l + offset, t + offset, r - l - 1, b - t - 1));
    else
      DrawBoxRect(p, pb, l, t, r, b);
    p.setBrush(Qt::NoBrush);
  } else if (rx >= 1) {
    DrawThinSegments(p, QPolygonF({QPointF(l + 0.5, icy + 0.5), QPointF(r + 0.5, icy + 0.5)}));
  } else if (ry >= 1) {
    DrawThinSegments(p, QPolygonF({QPointF(icx + 0.5, t + 0.5), QPointF(icx + 0.5, b + 0.5)}));
  } else if (rx > 0.6 && ry > 0.6) {
    DrawBoxRect(p, pb, icx - 1, icy - 1, icx + 1, icy + 1);
  } else {
    p.fillRect(QRect(icx, icy, 1, 1), pb.pen.color());
  }
}

namespace {

struct Measured {
  QString text;
  int width, height, descent;
};

// The text's extent in the current font on the device (its cell is the
// font's height).
Measured Measure(PainterDevice& d, const char* text, int length) {
  const QString s = QString::fromUtf8(text, length > 0 && text ? length : 0);
  const QFontMetrics m(d.currentFont(), d.painter().device());
  return {s, m.horizontalAdvance(s), m.height(), m.descent()};
}

}  // namespace

void PainterText(double x, double y, const char* text, int length, int flags, const uint32_t* color,
             void* user) {
  PainterDevice& d = PainterDevice::Of(user);
  int ix, iy;
  if (!ToDevice(x, &ix) || !ToDevice(y, &iy)) return;
  const Measured m = Measure(d, text, length);
  QColor ink = d.textColor();
  if (color) ink = Rgb(*color);
  else if (d.fontColor()) ink = *d.fontColor();
  // The reference point is the bottom of the text cell.
  const int dy = (flags & 4) ? m.height + 1 : (flags & 8) ? -1 : m.height / 2;
  const int dx = (flags & 1) ? 0 : (flags & 2) ? -m.width - 1 : -m.width / 2;
  QPainter& p = d.painter();
  p.setPen(ink);
  p.drawText(QPoint(ix + dx, iy + dy - m.descent), m.text);
}

void PainterTextExtent(const char* text, int length, double* width, double* height, double* descent,
                   double* axisHeight, void* user) {
  if (!width && !height && !descent && !axisHeight) return;
  PainterDevice& d = PainterDevice::Of(user);
  const Measured m = Measure(d, text, length);
  if (width) *width = m.width;
  if (height) *height = m.height * 1.1;
  if (descent || axisHeight) {
    const QFontMetrics metrics(d.currentFont(), d.painter().device());
    const int cell = metrics.ascent() + metrics.descent() + metrics.leading();
    if (cell > 0) {
      const double k = double(m.height) / cell;
      if (descent) *descent = -k * metrics.descent();
      if (axisHeight) *axisHeight = metrics.ascent() * k * 0.4;
    } else {
      if (descent) *descent = 0;
      if (axisHeight) *axisHeight = m.height / 2.0;
    }
  }
}

void PainterFont(const char* name, double size, int style, const uint32_t* color, void* user) {
  PainterDevice& d = PainterDevice::Of(user);
  const bool noName = name == nullptr || name[0] == 0;
  if (noName && size == 0 && color == nullptr) {
    d.restoreInitialFont();
    if (style == 0) return;
    // A font record that names no face, size or colour but a weight (the
    // default title font is bold) is the initial font in that weight.
    QFont font = d.currentFont();
    font.setBold(style & 1);
    font.setItalic(style & 2);
    font.setUnderline(style & 4);
    d.selectFont(font, nullptr);
    return;
  }
  // At most 31 bytes of the name, cut before a partial character.
  char face[32] = {};
  if (!noName) {
    int n = 0;
    while (n < 31 && name[n]) ++n;
    if (name[n] != 0)
      while (n > 0 && (static_cast<unsigned char>(name[n]) & 0xC0) == 0x80) --n;
    for (int k = 0; k < n; ++k) face[k] = name[k];
  }
  QFont font(ResolveFontFamily(face));
  // Sizes are whole pixels, the nearest one (a formula's scripts come at
  // three quarters of its size); sizes no face can have fall back to the
  // figure font's size.
  const double pixels = std::fabs(size);
  int px = pixels >= 1 && pixels <= 4096 ? int(std::lround(pixels)) : 0;
  if (px == 0) {
    const QFont initial = DefaultFigureFont();
    px = initial.pixelSize() > 0 ? initial.pixelSize() : 11;
  }
  font.setPixelSize(px);
  font.setBold(style & 1);
  font.setItalic(style & 2);
  font.setUnderline(style & 4);
  QColor ink;
  if (color) ink = Rgb(*color);
  d.selectFont(font, color ? &ink : nullptr);
}

void PainterFocusRect(double x0, double y0, double x1, double y1, void* user) {
  auto below = [](double v) { return !(v >= 0); };
  if ((below(x0) && below(x1)) || (x0 > 2000 && x1 > 2000) || (below(y0) && below(y1)) ||
      (y0 > 2000 && y1 > 2000))
    return;
  int ax, ay, bx, by;
  if (!ClampToDevice(x0, &ax) || !ClampToDevice(y0, &ay) || !ClampToDevice(x1, &bx) ||
      !ClampToDevice(y1, &by))
    return;
  const int left = std::min(ax, bx), right = std::max(ax, bx);
  const int top = std::min(ay, by), bottom = std::max(ay, by);
  if (right <= left || bottom <= top) return;
  PainterDevice& d = PainterDevice::Of(user);
  QPainter& p = d.painter();
  if (!d.isRaster()) {
    // No raster operations on vector devices: a black dotted outline.
    QPen pen(Qt::black);
    pen.setWidth(1);
    pen.setStyle(Qt::DotLine);
    p.setPen(pen);
    p.setBrush(Qt::NoBrush);
    p.drawRect(QRect(left, top, right - left - 1, bottom - top - 1));
    return;
  }
  // Every other pixel of the outline of [left, right) x [top, bottom), each
  // once, inverted: the same call again restores the picture. Only pixels on
  // the device are visited.
  const int w = p.device()->width(), h = p.device()->height();
  std::vector<QPoint> dots;
  auto dot = [&](int px, int py) {
    if (((px + py) & 1) == 0) dots.emplace_back(px, py);
  };
  const int x0c = std::max(left, 0), x1c = std::min(right - 1, w - 1);
  const int y0c = std::max(top + 1, 0), y1c = std::min(bottom - 2, h - 1);
  for (int px = x0c; px <= x1c; ++px) {
    if (top >= 0 && top < h) dot(px, top);
    if (bottom - 1 > top && bottom - 1 >= 0 && bottom - 1 < h) dot(px, bottom - 1);
  }
  for (int py = y0c; py <= y1c; ++py) {
    if (left >= 0 && left < w) dot(left, py);
    if (right - 1 > left && right - 1 >= 0 && right - 1 < w) dot(right - 1, py);
  }
  p.save();
  // Inverting needs whole pixels: each dot exactly once.
  p.setRenderHint(QPainter::Antialiasing, false);
  p.setCompositionMode(QPainter::RasterOp_SourceXorDestination);
  p.setPen(QPen(Qt::white, 1));
  p.drawPoints(dots.data(), int(dots.size()));
  p.restore();
  p.setFont(d.currentFont());
}

void PainterImage(double x, double y, int columns, int rows, int pixelWidth, int pixelHeight,
              const uint8_t* red, const uint8_t* green, const uint8_t* blue, void* user) {
  if (pixelWidth < 1 || pixelHeight < 1 || columns < 1 || rows < 1 || red == nullptr) return;
  const int64_t width = int64_t{columns} * pixelWidth;
  const int64_t height = int64_t{rows} * pixelHeight;
  if (width > kPositionLimit || height > kPositionLimit) return;
  int ix, iy;
  if (!ToDevice(x, &ix) || !ToDevice(y, &iy)) return;
  const bool grey = green == nullptr || blue == nullptr;
  QPainter& p = PainterDevice::Of(user).painter();
  // One scan line at a time, stretched only vertically.
  QImage line(int(width), 1, QImage::Format_RGB32);
  if (line.isNull()) return;
  auto* pixels = reinterpret_cast<QRgb*>(line.scanLine(0));
  for (int r = 0; r < rows; ++r) {
    const size_t offset = size_t(r) * size_t(columns);
    for (int c = 0; c < columns; ++c) {
      const uint8_t rv = red[offset + c];
      const QRgb value = grey ? qRgb(rv, rv, rv) : qRgb(rv, green[offset + c], blue[offset + c]);
      for (int k = 0; k < pixelWidth; ++k) pixels[size_t(c) * pixelWidth + k] = value;
    }
    p.drawImage(QRect(ix, iy + r * pixelHeight, int(width), pixelHeight), line);
  }
}

void PainterResolutionFactors(double* xFactor, double* yFactor, void*) {
  if (xFactor) *xFactor = 1.0;
  if (yFactor) *yFactor = 1.0;
}

// --- Records -------------------------------------------------------------------------------

namespace {

constexpr DrawingCallbacks Record(double layoutUnit) {
  return DrawingCallbacks{PainterClipRect,
                          PainterEndClip,
                          PainterPolyline,
                          PainterEllipse,
                          nullptr,
                          PainterText,
                          PainterTextExtent,
                          PainterFont,
                          PainterFocusRect,
                          PainterImage,
                          PainterResolutionFactors,
                          nullptr,
                          {5.0, 0.5, 1.5, 1.5},
                          {1.0, 1.0},
                          {layoutUnit, layoutUnit},
                          20.0,
                          0,
                          0};
}

}  // namespace

DrawingCallbacks ScreenDrawingCallbacks = Record(8.0);
const DrawingCallbacks PrinterDrawingCallbacks = Record(24.0);

}  // namespace oxe::shell
