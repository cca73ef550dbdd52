// The drawing pass: the text is parsed again, the n-th start tag finding
// node n; positions become absolute as elements open, tokens are drawn as
// text, and every symbol that must stretch is drawn as outlines, since no
// font can be trusted to have it at the size needed. All point arrays have
// fixed sizes: at most 22 control points, 106 flattened points.
#include <cmath>
#include <cstring>

#include "typeset/mathml/math_passes.h"

namespace oxe {
namespace {

// The debug outlines pass this as the polyline code where the symbols pass their node's level.
constexpr int32_t kThinLine = 1000;
// The integral needs all 22 points: seven cubic segments sharing their ends, 7 * 3 + 1. The fixed
// arrays and the loop limit in DrawMathBezier depend on these constants agreeing.
constexpr int32_t kMaxControlPoints = 22;
constexpr int32_t kMaxSegments = 7;
constexpr int32_t kStepsPerSegment = 15;
constexpr int32_t kMaxFlatPoints = 1 + kMaxSegments * kStepsPerSegment;  // 106

// What the shape functions need to know about one node. The em belongs to the level, and the
// colour is null when the node sets none; the callbacks get it as it is.
struct Pen {
  MathLayout* layout;
  int32_t level;
  double em;
  const uint8_t* colour;
};

MathRenderer* RendererOf(const Pen& pen) { return pen.layout->renderer; }

// The stroke weight of filled shapes for an extent.
double StrokeWeight(double em, double extent) {
  // Callers pass differences of either sign. The three ranges meet without a jump: with em 10, an
  // extent of 30 gives 1, 20 gives 1 by either rule, 10 gives 0.5, and anything below 1 gives
  // 0.05.
  extent = std::fabs(extent);
  if (extent >= 2 * em) return 0.1 * em;
  if (extent >= 0.1 * em) return 0.05 * extent;
  return 0.005 * em;
}

// A zero from the callback becomes false, which the shape functions hand up and the parser
// handlers return in their turn, ending the pass.
bool Polyline(const Pen& pen, const double* xs, const double* ys, int32_t n, int32_t code, uint8_t fill) {
  MathRenderer* r = RendererOf(pen);
  return r->polyline(xs, ys, n, code, pen.colour, fill, r->draw_user) != 0;
}

bool Line(const Pen& pen, double x0, double y0, double x1, double y1) {
  const double xs[2] = {x0, x1}, ys[2] = {y0, y1};
  return Polyline(pen, xs, ys, 2, pen.level, 0);
}

}  // namespace

// A chain of cubic segments: to the curve callback as it is, else flattened
// into at most 106 points for the polyline callback.
bool DrawMathBezier(const double* xs, const double* ys, int32_t count, int32_t code, const uint8_t* colour,
                    uint8_t fill, MathLayout* layout) {
  MathRenderer* r = layout->renderer;
  if (r->curve != nullptr) return r->curve(xs, ys, count, code, colour, fill, r->draw_user) != 0;
  double fx[kMaxFlatPoints], fy[kMaxFlatPoints];
  int32_t n = 0;
  fx[n] = xs[0];
  fy[n++] = ys[0];
  // Segments share end points, so i moves by 3 and each segment adds 15 points to the one already
  // stored: 10 control points make 3 segments and 46 points. The bound on segment keeps a longer
  // chain from overrunning fx and fy.
  for (int32_t i = 0, segment = 0; i + 3 < count && segment < kMaxSegments; i += 3, ++segment) {
    // t starts one step in because the segment's first point is already stored. After 15 steps it
    // has reached the segment's end, up to rounding.
    double t = 1.0 / kStepsPerSegment, u = 1 - 1.0 / kStepsPerSegment;
    for (int32_t k = 0; k < kStepsPerSegment; ++k) {
      const double a = u * u * u, b = 3 * u * u * t, c = 3 * u * t * t, d = t * t * t;
      fx[n] = a * xs[i] + b * xs[i + 1] + c * xs[i + 2] + d * xs[i + 3];
      fy[n++] = a * ys[i] + b * ys[i + 1] + c * ys[i + 2] + d * ys[i + 3];
      t += 1.0 / kStepsPerSegment;
      u -= 1.0 / kStepsPerSegment;
    }
  }
  return r->polyline(fx, fy, n, code, colour, fill, r->draw_user) != 0;
}

namespace {

// Shapes are described in a frame whose x is across the symbol and whose y
// runs along it; lying flat, the two arrays trade places.
bool Shape(const Pen& pen, const double* fx, const double* fy, int32_t n, bool vertical, bool bezier,
           uint8_t fill) {
  const double* xs = vertical ? fx : fy;
  const double* ys = vertical ? fy : fx;
  if (bezier) return DrawMathBezier(xs, ys, n, pen.level, pen.colour, fill, pen.layout);
  return Polyline(pen, xs, ys, n, pen.level, fill);
}

// Gives stroke shifts the direction from xb towards xa, so that one table serves a symbol and its
// mirror image: a positive shift moves an edge towards xa, a negative one towards xb.
double SideSign(double xa, double xb) { return xb <= xa ? 1 : -1; }

// The most control points of one edge of an outlined symbol.
constexpr int32_t kMaxEdgePoints = 7;

// A stretched symbol drawn as a filled outline of cubic segments. Edge point
// i stands at across[i] of the way from xa to xb and along[i] of the way from
// y1 to y2; the outer edge is moved by outer_shift[i] stroke weights (none
// when null), the inner edge by inner_shift[i].
struct Outline {
  // Must be one more than a multiple of 3, and at most kMaxEdgePoints. The outline then has 2 *
  // count + 2 points, which is a whole chain of cubics: 4 gives 10 points or 3 segments, 7 gives
  // 16 points or 5 segments.
  int32_t count;
  const double* across;
  const double* along;
  const double* outer_shift;
  const double* inner_shift;
};

// Out along the outer edge and back along the inner one; the inner edge's far
// end stands three times, so that the segment joining the edges is straight.
bool DrawOutline(const Pen& pen, const Outline& shape, double xa, double xb, double y1, double y2,
                 bool vertical) {
  const double d = StrokeWeight(pen.em, y1 - y2) * SideSign(xa, xb);
  double fx[2 * kMaxEdgePoints + 2], fy[2 * kMaxEdgePoints + 2];
  int32_t n = 0;
  for (int32_t i = 0; i < shape.count; ++i) {
    fx[n] = xa + (xb - xa) * shape.across[i];
    if (shape.outer_shift != nullptr) fx[n] += d * shape.outer_shift[i];
    fy[n++] = y1 + (y2 - y1) * shape.along[i];
  }
  for (int32_t i = shape.count - 1; i >= 0; --i) {
    const double x = xa + (xb - xa) * shape.across[i] + d * shape.inner_shift[i];
    const double y = y1 + (y2 - y1) * shape.along[i];
    for (int32_t copies = i == shape.count - 1 ? 3 : 1; copies > 0; --copies) {
      fx[n] = x;
      fy[n++] = y;
    }
  }
  return Shape(pen, fx, fy, n, vertical, true, 1);
}

// The middle control points lie outside the symbol, but halfway along the curve 0.25 * 1 - 0.75 *
// 0.333 is about 0, so the arc just touches xa. The inner edge moves towards xb by a full weight
// at those points and hardly at all at the ends, which tapers the stroke.
bool DrawMathParen(const Pen& pen, double xa, double xb, double y1, double y2, bool vertical) {
  static const double kAcross[4] = {1, -0.333, -0.333, 1};
  static const double kAlong[4] = {0, 0.25, 0.75, 1};
  static const double kInner[4] = {-0.05, -1, -1, -0.05};
  return DrawOutline(pen, {4, kAcross, kAlong, nullptr, kInner}, xa, xb, y1, y2, vertical);
}

// Two cubics meet at the tip, which stands on xa halfway along. Inner shifts of 0.1 thin the
// stroke at the tip and at both ends, and shifts of 1 thicken it in between.
bool DrawMathBrace(const Pen& pen, double xa, double xb, double y1, double y2, bool vertical) {
  static const double kAcross[7] = {1, 0, 1, 0, 1, 0, 1};
  static const double kAlong[7] = {0, 0.1, 0.4, 0.5, 0.6, 0.9, 1};
  static const double kInner[7] = {0.1, 1, 1, 0.1, 1, 1, 0.1};
  return DrawOutline(pen, {7, kAcross, kAlong, nullptr, kInner}, xa, xb, y1, y2, vertical);
}

// The stroke of the wave is centred on its middle control points.
bool DrawMathTilde(const Pen& pen, double xa, double xb, double y1, double y2, bool vertical) {
  // Control points at -2 and 3 overshoot, yet the wave stays between xa and xb: at t = 0.25 the
  // cubic is exactly at 0, and at t = 0.75 exactly at 1, its two turning points.
  static const double kAcross[4] = {1, -2, 3, 0};
  static const double kAlong[4] = {0, 0.333, 0.667, 1};
  static const double kOuter[4] = {0, -0.5, -0.5, 0};
  static const double kInner[4] = {0.1, 0.5, 0.5, 0.1};
  return DrawOutline(pen, {4, kAcross, kAlong, kOuter, kInner}, xa, xb, y1, y2, vertical);
}

// A filled chevron with its apex at xa. The fourth point lies e nearer to xb at the same height,
// so the stroke is thickest at the apex and runs out to nothing at both ends.
bool DrawMathHat(const Pen& pen, double xa, double xb, double y1, double y2, bool vertical) {
  const double m = (y1 + y2) / 2;
  const double e = xa <= xb ? StrokeWeight(pen.em, y1 - y2) : -StrokeWeight(pen.em, y1 - y2);
  const double fx[4] = {xb, xa, xb, xa + e}, fy[4] = {y1, m, y2, m};
  return Shape(pen, fx, fy, 4, vertical, false, 1);
}

bool DrawMathBracket(const Pen& pen, double xa, double xb, double y1, double y2, bool vertical) {
  // Both sides are inset by a tenth: with xa 0 and xb 10 the bar stands at 1 and the arms end at
  // 9. Exchanging xa and xb gives the closing bracket.
  const double out = 0.1 * xa + 0.9 * xb, bar = 0.9 * xa + 0.1 * xb;
  const double fx[4] = {out, bar, bar, out}, fy[4] = {y1, y1, y2, y2};
  return Shape(pen, fx, fy, 4, vertical, false, 0);
}

// The single arm is at y1 and the bar runs along xa to y2, so a caller gets a ceiling by passing
// the top first and a floor by passing the bottom first.
bool DrawMathCorner(const Pen& pen, double xa, double xb, double y1, double y2) {
  const double fx[3] = {xb, xa, xa}, fy[3] = {y1, y1, y2};
  return Shape(pen, fx, fy, 3, true, false, 0);
}

bool DrawMathAngle(const Pen& pen, double xa, double xb, double y1, double y2) {
  const double fx[3] = {xb, xa, xb}, fy[3] = {y1, (y1 + y2) / 2, y2};
  return Shape(pen, fx, fy, 3, true, false, 0);
}

bool DrawMathSlash(const Pen& pen, double xa, double xb, double y1, double y2) {
  return Line(pen, xb, y1, xa, y2);
}

bool DrawMathDots(const Pen& pen, double cx, double y, int32_t count, bool vertical) {
  for (int32_t i = 0; i < count; ++i) {
    // Dots are polylines of a single point, a quarter em apart and centred as a group: with em 8,
    // three dots lie at -2, 0 and 2, four at -3, -1, 1 and 3.
    const double offset = (i - (count - 1) / 2.0) * pen.em / 4;
    const double x = vertical ? cx : cx + offset, yy = vertical ? y + offset : y;
    if (!Polyline(pen, &x, &yy, 1, pen.level, 0)) return false;
  }
  return true;
}

bool DrawMathFence(const Pen& pen, double x, double y, double lo, double up, int32_t stretchy,
                   char16_t c) {
  // Such a fence is brought up to one em without moving its middle: with em 10, an extent from -1
  // to 5 becomes -3 to 7. The width is computed afterwards because it depends on the final height.
  if (stretchy == 1 && up - lo < pen.em) {
    up = (up + lo) / 2 + pen.em / 2;
    lo = up - pen.em;
  }
  const double f = MathFenceWidth(pen.em, up - lo);
  const double t = y + up, b = y + lo;
  // The first horizontal argument is the side of the bulge, bar or tip, so closing fences pass x +
  // f before x and reuse the opening shapes.
  switch (c) {
    case u'(': return DrawMathParen(pen, x, x + f, t, b, true);
    case u')': return DrawMathParen(pen, x + f, x, t, b, true);
    case u'[': return DrawMathBracket(pen, x, x + f, t, b, true);
    case u']': return DrawMathBracket(pen, x + f, x, t, b, true);
    case u'{': return DrawMathBrace(pen, x, x + f, t, b, true);
    case u'}': return DrawMathBrace(pen, x + f, x, t, b, true);
    case 0x2308: return DrawMathCorner(pen, x, x + f, t, b);
    case 0x230A: return DrawMathCorner(pen, x, x + f, b, t);
    case 0x2309: return DrawMathCorner(pen, x + f, x, t, b);
    case 0x230B: return DrawMathCorner(pen, x + f, x, b, t);
    case u'<': case 0x27E8: return DrawMathAngle(pen, x, x + f, t, b);
    case u'>': case 0x27E9: return DrawMathAngle(pen, x + f, x, t, b);
    case u'/': return DrawMathSlash(pen, x, x + f, t, b);
    case u'\\': return DrawMathSlash(pen, x + f, x, t, b);
    case u'|': return Line(pen, x + 0.5 * f, t, x + 0.5 * f, b);
    case 0x2016: return Line(pen, x + 0.2 * f, t, x + 0.2 * f, b) && Line(pen, x + 0.8 * f, t, x + 0.8 * f, b);
    // An absent fence arrives as 0 and ends here: nothing is drawn, and that counts as success.
    default: return true;
  }
}

bool DrawMathAccent(const Pen& pen, double x, double w, double y, int32_t stretchy, char16_t c) {
  double a = 0.15 * pen.em;
  // Caps the mark at 0.6 em, centred over the given width, and flattens it to match. With em 10
  // and w 20 it starts 7 further right and is 6 wide, while a falls from 1.5 to 0.45, making the
  // whole height 0.15 of the width.
  if (stretchy == 1 || (c == 0x02D8 && stretchy == 0)) {
    if (w > 0.6 * pen.em) {
      x += w / 2 - 0.3 * pen.em;
      w = 0.6 * pen.em;
    }
    if (0.15 * w < 2 * a) a = 0.15 * w / 2;
  }
  // The flat shapes take two heights first and the horizontal ends after them. The height passed
  // first is the side the apex, tip or bulge points to, so y + a first makes a mark that points up
  // and y - a first one that points down.
  switch (c) {
    case u'^': return DrawMathHat(pen, y + a, y - a, x, x + w, false);
    case 0x02C7: return DrawMathHat(pen, y - a, y + a, x, x + w, false);
    case u'~': return DrawMathTilde(pen, y + a, y - a, x, x + w, false);
    case 0x02D8: return DrawMathParen(pen, y - a, y + a, x, x + w, false);
    case 0x23DC: return DrawMathParen(pen, y + a, y - a, x, x + w, false);
    case 0x23DD: return DrawMathParen(pen, y - a, y + a, x, x + w, false);
    case 0x23DE: return DrawMathBrace(pen, y + a, y - a, x, x + w, false);
    case 0x23DF: return DrawMathBrace(pen, y - a, y + a, x, x + w, false);
    case 0x23B4: return DrawMathBracket(pen, y + a, y - a, x, x + w, false);
    case 0x23B5: return DrawMathBracket(pen, y - a, y + a, x, x + w, false);
    case u'_': case 0x203E: return Line(pen, x, y, x + w, y);
    // The shaft is followed by a head at the right unless the arrow is U+2190, and by one at the
    // left unless it is U+2192, so U+2194 gets both.
    case 0x2190: case 0x2192: case 0x2194: {
      if (!Line(pen, x, y, x + w, y)) return false;
      const double head = 0.3 * pen.em;
      if (c != 0x2190) {
        const double xs[3] = {x + w - head, x + w, x + w - head}, ys[3] = {y - a, y, y + a};
        if (!Polyline(pen, xs, ys, 3, pen.level, 0)) return false;
      }
      if (c != 0x2192) {
        const double xs[3] = {x + head, x, x + head}, ys[3] = {y - a, y, y + a};
        if (!Polyline(pen, xs, ys, 3, pen.level, 0)) return false;
      }
      return true;
    }
    case 0x02D9: return DrawMathDots(pen, x + w / 2, y, 1, false);
    case 0x00A8: return DrawMathDots(pen, x + w / 2, y, 2, false);
    case 0x20DB: return DrawMathDots(pen, x + w / 2, y, 3, false);
    case 0x20DC: return DrawMathDots(pen, x + w / 2, y, 4, false);
    default: return true;
  }
}

// A divisor that is not positive makes its term vanish instead of sending a
// control point to infinity.
double Ratio(double numerator, double divisor) { return divisor > 0 ? numerator / divisor : 0; }

bool DrawMathIntegral(const Pen& pen, double x, double w, double y, double bottom, double top, double s,
                      int32_t count, bool contour) {
  // The strokes start step apart, and q is the width of one, chosen so that the last ends at x +
  // w: with w 12 and count 3, step is 2, q is 8, and the strokes begin at 0, 2 and 4.
  const double step = w / (2 * count);
  const double q = w - (count - 1) * step;
  const double half = (top - bottom) / 2;
  const double T = top, B = bottom, M = (T + B) / 2;
  // Lines the hook's handle up with the stem's across their joint, leaving the half stroke aside,
  // so that no corner shows: both slope by 0.4 * q across for half - 0.1 * q of height. The foot
  // on the next line does nearly the same at the lower joint.
  const double top_bulge = 0.85 * q + Ratio(0.04 * q * q, half - 0.1 * q);
  const double foot = 0.2 * q - Ratio(0.06 * q * q, half - 0.15 * q);
  // The outline starts at the top hook, runs down one edge to the foot and returns up the other,
  // the edges lying half a stroke either side of the stem's centre line. Counting from 0, points 9
  // to 12 are the short join at the foot. The x and y tables must stay in step.
  const double px[kMaxControlPoints] = {
      q, q, top_bulge, 0.85 * q, 0.45 * q - 0.5 * s, 0.55 * q - 0.5 * s, 0.2 * q, foot, 0, 0, 0.1 * s,
      0.1 * s, 0.1 * s, 0.1 * s, foot, 0.2 * q, 0.55 * q + 0.5 * s, 0.45 * q + 0.5 * s, 0.85 * q,
      top_bulge, q - 0.1 * s, q - 0.1 * s};
  const double py[kMaxControlPoints] = {
      T - 0.1 * q, T, T, T - 0.1 * q, M, M, B + 0.15 * q, B, B, B + 0.15 * q, B + 0.15 * q,
      B + 0.15 * q, B + 0.15 * q, B, B, B + 0.15 * q, M, M, T - 0.1 * q, T, T, T - 0.1 * q};
  for (int32_t k = 0; k < count; ++k) {
    const double xk = x + k * step;
    double xs[kMaxControlPoints], ys[kMaxControlPoints];
    for (int32_t i = 0; i < kMaxControlPoints; ++i) {
      xs[i] = xk + px[i];
      ys[i] = y + py[i];
    }
    if (!DrawMathBezier(xs, ys, kMaxControlPoints, pen.level, pen.colour, 1, pen.layout)) return false;
  }
  if (!contour) return true;
  // The ring is four quarter arcs, each a cubic with its handles at 0.55 of the radius, the usual
  // approximation of a circle. They are unfilled so that the integral strokes stay visible.
  const double r = w / 3, cx = x + w / 2, cy = y + M;
  for (int sy = -1; sy <= 1; sy += 2)
    for (int sx = -1; sx <= 1; sx += 2) {
      const double xs[4] = {cx, cx + sx * 0.55 * r, cx + sx * r, cx + sx * r};
      const double ys[4] = {cy + sy * r, cy + sy * r, cy + sy * 0.55 * r, cy};
      if (!DrawMathBezier(xs, ys, 4, pen.level, pen.colour, 0, pen.layout)) return false;
    }
  return true;
}

bool DrawMathCup(const Pen& pen, double x, double w, double y, double p, double q, bool mark) {
  // p is the closed end and q the open one, so exchanging them turns a cup into a cap. The handles
  // at z lie beyond p so that the curve just reaches it: with p 0 and q 9, v is 3, z is -1, and
  // the lowest point is 0.25 * 3 - 0.75 * 1 = 0.
  const double v = (2 * p + q) / 3, z = (10 * p - q) / 9;
  const double xs[10] = {x, x, x, x, x, x + w, x + w, x + w, x + w, x + w};
  const double ys[10] = {y + q, y + q, y + v, y + v, y + z, y + z, y + v, y + v, y + q, y + q};
  if (!DrawMathBezier(xs, ys, 10, pen.level, pen.colour, 0, pen.layout)) return false;
  if (!mark) return true;
  // The plus mark: both strokes w/2 long, crossing at the middle.
  const double mx = x + w / 2, my = y + (p + q) / 2;
  return Line(pen, mx - w / 4, my, mx + w / 4, my) && Line(pen, mx, my - w / 4, mx, my + w / 4);
}

bool DrawCharacterText(const Pen& pen, char16_t c, double x, double y);

bool DrawMathLargeOperator(const Pen& pen, double x, double w, double y, double bottom, double top,
                           char16_t c) {
  const double b = y + bottom, t = y + top, m = (b + t) / 2;
  const double s = StrokeWeight(pen.em, top - bottom);
  switch (c) {
    case 0x22C0: {
      const double xs[3] = {x, x + w / 2, x + w}, ys[3] = {b, t, b};
      return Polyline(pen, xs, ys, 3, pen.level, 0);
    }
    case 0x22C1: {
      const double xs[3] = {x, x + w / 2, x + w}, ys[3] = {t, b, t};
      return Polyline(pen, xs, ys, 3, pen.level, 0);
    }
    case 0x220F: {
      const double xs[8] = {x, x, x + w, x + w, x + w - s, x + w - s, x + s, x + s};
      const double ys[8] = {b, t, t, b, b, t - 0.1 * s, t - 0.1 * s, b};
      return Polyline(pen, xs, ys, 8, pen.level, 1);
    }
    case 0x2210: case 0x2A3F: {
      const double xs[4] = {x, x, x + w, x + w}, ys[4] = {t, b, b, t};
      return Polyline(pen, xs, ys, 4, pen.level, 0);
    }
    case 0x2211: {
      // The first five points trace the outer edge from top right to bottom right, and the other
      // five come back along the inner one. Ratio covers a box with no height or width.
      const double xs[10] = {x + w, x, x + w / 2, x, x + w, x + w, x + Ratio(s * w, t - b),
                             x + w / 2 + s / 2, x + s, x + w};
      const double ys[10] = {t, t, m, b, b, b + s, b + s, m + Ratio(s * (t - b), 2 * w), t - 0.1 * s,
                             t - 0.1 * s};
      return Polyline(pen, xs, ys, 10, pen.level, 1);
    }
    case 0x222B: return DrawMathIntegral(pen, x, w, y, bottom, top, s, 1, false);
    case 0x222C: return DrawMathIntegral(pen, x, w, y, bottom, top, s, 2, false);
    case 0x222D: return DrawMathIntegral(pen, x, w, y, bottom, top, s, 3, false);
    case 0x2A0C: return DrawMathIntegral(pen, x, w, y, bottom, top, s, 4, false);
    case 0x222E: return DrawMathIntegral(pen, x, w, y, bottom, top, s, 1, true);
    case 0x222F: return DrawMathIntegral(pen, x, w, y, bottom, top, s, 2, true);
    case 0x22C3: return DrawMathCup(pen, x, w, y, bottom, top, false);
    case 0x22C2: return DrawMathCup(pen, x, w, y, top, bottom, false);
    case 0x2A04: return DrawMathCup(pen, x, w, y, bottom, top, true);
    case 0x2232: case 0x2233: case 0x2295: case 0x2296: case 0x2297: case 0x2A00: case 0x2A01:
    case 0x2A02:
      // These have no outline here and go to the text callback, with the middle of the box as
      // their y instead of the node's baseline.
      return DrawCharacterText(pen, c, x, m);
    default:
      return true;
  }
}

// Draws a text in the renderer's encoding; 0 when refused, -1 when the UTF-8
// copy cannot be obtained.
int DrawText16(const Pen& pen, const char16_t* text, int32_t length, uint8_t italic, uint8_t bold, double x,
               double y) {
  MathRenderer* r = RendererOf(pen);
  if (!r->utf8) return r->draw_text(text, length, pen.level, italic, bold, pen.colour, x, y, r->draw_user) != 0;
  int32_t bytes = 0;
  char* copy = CopyMathTextUtf8(r, text, length, &bytes);
  if (copy == nullptr) return -1;
  // The answer is kept until the copy is released, so a refusal by the callback does not leak it.
  const bool go_on = r->draw_text(copy, bytes, pen.level, italic, bold, pen.colour, x, y, r->draw_user) != 0;
  ReleaseMathText(r, copy);
  return go_on ? 1 : 0;
}

bool DrawCharacterText(const Pen& pen, char16_t c, double x, double y) {
  const int answer = DrawText16(pen, &c, 1, 0, 0, x, y);
  // A bool cannot carry the -1, so the shortage is recorded here. OnMathDrawCharacters then sees a
  // plain refusal and leaves this code in place.
  if (answer < 0) pen.layout->failure = kMathNoMemory;
  return answer > 0;
}

bool DrawMathRadical(const Pen& pen, const MathBox& box, double s) {
  const double h = box.upper - box.lower;
  // Slides the lower corner along the long stroke, which gives the short tick its thickness. With
  // h 10, em 10 and s 0.5 the long stroke climbs 12 over 3, so moving 0.15 across means moving 0.6
  // up.
  const double rise = Ratio(s * (0.2 * pen.em + h), h);
  const double top = box.y + box.upper + 0.2 * pen.em;
  // The sign fills the 0.5 * h to the left of the box, room that the layout of both kinds of root
  // keeps free.
  const double xs[8] = {box.x - 0.5 * h, box.x - 0.3 * h, box.x, box.x + box.width, box.x + box.width, box.x,
                        box.x - 0.3 * h + 0.3 * s, box.x - 0.5 * h + 0.3 * s};
  const double ys[8] = {box.y + box.lower + 0.5 * h, box.y + box.lower, top, top, top, top,
                        box.y + box.lower + rise, box.y + box.lower + 0.5 * h + rise};
  return Polyline(pen, xs, ys, 8, pen.level, 1);
}

bool DrawMathOriginMark(MathRenderer* r, double x, double y) {
  static const uint8_t kRed[3] = {255, 0, 0};
  const double k = r->em0 / 8;
  const double ax[2] = {x - k, x + k}, ay[2] = {y - k, y + k};
  const double bx[2] = {x + k, x - k}, by[2] = {y - k, y + k};
  return r->polyline(ax, ay, 2, kThinLine, kRed, 0, r->draw_user) != 0 &&
         r->polyline(bx, by, 2, kThinLine, kRed, 0, r->draw_user) != 0;
}

// Outlines the content without its spacing. The box's x already stands past a positive left space,
// so just the width is reduced; the last line marks the baseline.
bool DrawNodeBox(MathRenderer* r, const MathNode& node) {
  static const uint8_t kBoxGrey[3] = {170, 170, 170};
  static const uint8_t kBaseGrey[3] = {100, 100, 100};
  const MathBox& b = node.box;
  const double w = b.width - node.left_space - node.right_space;
  const double lo = b.y + b.lower + node.extra_depth, up = b.y + b.upper - node.extra_height;
  const double xs[5] = {b.x, b.x + w, b.x + w, b.x, b.x}, ys[5] = {lo, lo, up, up, lo};
  if (r->polyline(xs, ys, 5, kThinLine, kBoxGrey, 0, r->draw_user) == 0) return false;
  const double lx[2] = {b.x, b.x + w}, ly[2] = {b.y, b.y};
  return r->polyline(lx, ly, 2, kThinLine, kBaseGrey, 0, r->draw_user) != 0;
}

Pen PenOf(MathLayout* layout, const MathNode& node) {
  return Pen{layout, node.level, MathEm(layout->renderer, node.level),
             (node.flags & kMathColourFlag) ? node.colour : nullptr};
}

}  // namespace

bool OnMathDrawStartElement(const char16_t*, int32_t, const char16_t*, bool, void* user) {
  auto* layout = static_cast<MathLayout*>(user);
  // A text that changed since its layout may hold more elements than nodes.
  if (layout->drawn >= layout->node_count || layout->depth >= layout->stack_capacity) {
    layout->failure = kXmlEndElementStopped;
    return false;
  }
  // Nodes are matched to start tags by order alone, so the text must yield its elements in the
  // same sequence as it did for the layout.
  const int32_t index = layout->drawn++;
  if (layout->depth > 0) {
    // The parent opened earlier, so its box is already absolute: a child stored at 3 inside a
    // parent at 10 becomes 13. The sum overwrites the relative position, so running this twice
    // over the same nodes would add the parents again.
    const MathNode& parent = layout->nodes[layout->stack[layout->depth - 1]];
    layout->nodes[index].box.x += parent.box.x;
    layout->nodes[index].box.y += parent.box.y;
  }
  layout->stack[layout->depth++] = index;
  return true;
}

bool OnMathDrawEndElement(const char16_t*, int32_t, bool, void* user) {
  auto* layout = static_cast<MathLayout*>(user);
  MathRenderer* r = layout->renderer;
  if (layout->depth == 0) return true;
  const MathNode& node = layout->nodes[layout->stack[layout->depth - 1]];
  // This comes before the phantom test, so phantoms are outlined too although their content is not
  // drawn.
  if (r->debug_boxes && !DrawNodeBox(r, node)) return false;
  if ((node.flags & kMathPhantomFlag) == 0) {
    const Pen pen = PenOf(layout, node);
    const MathBox& b = node.box;
    bool go_on = true;
    switch (node.kind) {
      case kMathFenced:
        go_on = DrawMathFence(pen, b.x + 0.2 * pen.em, b.y, b.lower, b.upper, node.stretchy, node.open_fence) &&
                DrawMathFence(pen, b.x + b.width - 0.5 * pen.em, b.y, b.lower, b.upper, node.stretchy,
                              node.close_fence);
        break;
      case kMathFrac:
        // The bar lies on the node's baseline, and the layout keeps numerator and denominator 0.2
        // em away from it.
        go_on = Line(pen, b.x, b.y, b.x + b.width, b.y);
        break;
      case kMathSqrt:
        if (node.first_child >= 0) {
          // Recovers the radicand's box from the node's own: it begins at the first child, already
          // absolute by now, and loses the 0.2 em that the layout added above, since
          // DrawMathRadical adds that again for the bar.
          MathBox inner = b;
          inner.x = layout->nodes[node.first_child].box.x;
          inner.width -= inner.x - b.x;
          inner.upper -= 0.2 * pen.em;
          go_on = DrawMathRadical(pen, inner, StrokeWeight(pen.em, inner.upper - inner.lower));
        }
        break;
      case kMathRoot:
        if (node.first_child >= 0)
          go_on = DrawMathRadical(pen, layout->nodes[node.first_child].box,
                                  StrokeWeight(pen.em, b.upper - b.lower));
        break;
      default:
        break;
    }
    if (!go_on) return false;
  }
  --layout->depth;
  return true;
}

bool OnMathDrawCharacters(const char16_t* text, int32_t length, void* user) {
  auto* layout = static_cast<MathLayout*>(user);
  MathRenderer* r = layout->renderer;
  if (layout->depth == 0) return true;
  const MathNode& node = layout->nodes[layout->stack[layout->depth - 1]];
  if (node.flags & kMathPhantomFlag) return true;
  TrimMathText(&text, &length, true);
  const Pen pen = PenOf(layout, node);
  const MathBox& b = node.box;
  const double w = b.width - node.left_space - node.right_space;
  uint8_t italic = 0, bold = 0;
  char16_t one = 0;
  int answer = 1;
  switch (node.kind) {
    case kMathMi:
      // The layout measured with this same rule for a single letter; changing it in one pass alone
      // would make the text differ from its box.
      italic = length == 1;
      ApplyMathVariant(node.variant, &italic, &bold);
      if (length > 0) answer = DrawText16(pen, text, length, italic, bold, b.x, b.y);
      break;
    case kMathMo: case kMathMn: case kMathText: case kMathMs:
      if (node.kind == kMathMo) {
        if (length == 1) {
          one = MathOperatorReplacement(text[0]);
          text = &one;
        }
      } else {
        ApplyMathVariant(node.variant, &italic, &bold);
      }
      // The flags left by LayOutOperator choose the drawing, so that it agrees with how the box
      // was measured. A large operator is drawn without the extra height and depth that were added
      // when its element closed.
      if (node.flags & kMathLargeOpFlag && length > 0)
        answer = DrawMathLargeOperator(pen, b.x, w, b.y, b.lower + node.extra_depth,
                                       b.upper - node.extra_height, text[0]);
      else if (node.flags & kMathAccentFlag && length > 0)
        answer = DrawMathAccent(pen, b.x, w, b.y, node.stretchy, text[0]);
      else if (node.flags & kMathFenceFlag && length > 0)
        answer = DrawMathFence(pen, b.x, b.y, b.lower, b.upper, node.stretchy, text[0]);
      else if (length > 0)
        answer = DrawText16(pen, text, length, italic, bold, b.x, b.y);
      break;
    default:
      // Text directly inside an element that is no token is passed over here; the layout pass
      // refuses it.
      return true;
  }
  if (answer < 0) {
    layout->failure = kMathNoMemory;
    return false;
  }
  if (answer == 0) {
    // Just the stopped code is cleared, so a memory failure noted by DrawCharacterText survives
    // the refusal.
    if (layout->failure == kXmlEndElementStopped) layout->failure = 0;
    return false;
  }
  return !r->debug_origins || DrawMathOriginMark(r, b.x, b.y);
}

}  // namespace oxe
