// The drag half of render/hit_test.h: each pointer move turned into the
// picked object's current values.
#include <algorithm>
#include <cmath>

#include "figures/object_types.h"
#include "figures/scale_overview.h"
#include "figures/subplot_camera.h"
#include "figures/subplot_record.h"
#include "figures/subplot_transforms.h"
#include "linalg/elimination.h"
#include "numerics/control/frequency_eval.h"
#include "render/display_list_walk.h"
#include "render/hit_test.h"

namespace oxe {

namespace {

struct Vec {
  double x, y, z;
};

// The scaled view space of a 3-D subplot: a data point p maps to
// M (s o p) + t, M and t the first three rows of the view matrix, s the
// inverse data aspect.
struct ViewSpace {
  // Twelve entries are read, as three rows of four, with the translation in the fourth column
  // (m[3], m[7], m[11]).
  const double* m;
  const double* s;
  // Positions take the translation and directions leave it out; mixing the two up would shift the
  // spanning vectors of a plane.
  Vec Apply(const Vec& p, bool translate) const {
    const double a = p.x * s[0], b = p.y * s[1], c = p.z * s[2];
    const double k = translate ? 1 : 0;
    return {m[0] * a + m[1] * b + m[2] * c + k * m[3], m[4] * a + m[5] * b + m[6] * c + k * m[7],
            m[8] * a + m[9] * b + m[10] * c + k * m[11]};
  }
};

bool Finite(const Vec& v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }

// The pointer in view coordinates: the values that the subplot's projection
// turns into (x, y). Perspective divides by the depth, orthographic
// projection by the matrix's fixed entry.
void PointerInView(const SubplotRecord* s, double x, double y, double* X, double* Y) {
  // This inverts x = xOffset - X * xFactor / viewMatrix[11]. In perspective the result is instead
  // a position at unit distance along the line of sight.
  if (s->orthographic) {
    *X = -(x - s->xOffset) * s->viewMatrix[11] / s->xFactor;
    *Y = -(y - s->yOffset) * s->viewMatrix[11] / s->yFactor;
  } else {
    *X = (x - s->xOffset) / s->xFactor;
    *Y = (y - s->yOffset) / s->yFactor;
  }
}

void SetPoint(PickEvent* e, const Vec& p) {
  e->x1 = p.x;
  e->y1 = p.y;
  e->z1 = p.z;
  e->flags |= 0x3A4;
}

// The plane through the picked point spanned by u and v, met by the
// pointer's ray. A singular system leaves the event alone.
void TrackPlaneSensor(const SubplotRecord* s, const double* o, double x, double y, PickEvent* e) {
  const ViewSpace view{s->viewMatrix, s->inverseDataAspect};
  const Vec p0{e->x0, e->y0, e->z0}, u{o[6], o[7], o[8]}, v{o[9], o[10], o[11]};
  const Vec c = view.Apply(p0, true), U = view.Apply(u, false), V = view.Apply(v, false);
  double X = 0, Y = 0;
  PointerInView(s, x, y, &X, &Y);
  // Unknowns are the two plane coefficients and a distance along W, in c + a U + b V + g W =
  // target. An orthographic ray keeps X and Y and runs along z. A perspective ray starts at the
  // view origin, so its target is zero and r is just -c.
  Vec W{0, 0, 1}, r{X - c.x, Y - c.y, -c.z};
  if (!s->orthographic) {
    W = {X, Y, -1};
    r = {-c.x, -c.y, -c.z};
  }
  // U, V and W are the columns, stored row by row. The solver puts the solution in place of the
  // right-hand side, so b[0] and b[1] are the plane coefficients afterwards; b[2], the distance
  // along the ray, is used only in the finiteness test.
  double a[9] = {U.x, V.x, W.x, U.y, V.y, W.y, U.z, V.z, W.z};
  double b[3] = {r.x, r.y, r.z};
  int32_t perm[3];
  SolveLeftReal(a, b, 3, 1, perm, 0);
  if (!std::isfinite(b[0]) || !std::isfinite(b[1]) || !std::isfinite(b[2])) return;
  // The view map is linear, so the coefficients found there hold for the unscaled vectors too.
  // With p0 = (1, 0, 0), u = (0, 1, 0), v = (0, 0, 1) and coefficients 2 and 3, the point is (1,
  // 2, 3).
  const Vec p{p0.x + b[0] * u.x + b[1] * v.x, p0.y + b[0] * u.y + b[1] * v.y, p0.z + b[0] * u.z + b[1] * v.z};
  if (!Finite(p)) return;
  e->q[0] = b[0];
  e->q[1] = b[1];
  SetPoint(e, p);
}

// The sphere about the centre through the picked point; a ray that misses
// it follows the outline (the point of closest approach).
void TrackSphereSensor(const SubplotRecord* s, const double* o, double x, double y, PickEvent* e) {
  const double* m = s->viewMatrix;
  const double* scale = s->inverseDataAspect;
  const Vec centre{o[6], o[7], o[8]};
  // The radius is measured in data units, without the aspect scale, and is taken from the picked
  // point x0, y0, z0, so it stays the same for the whole drag.
  const double R = std::sqrt((e->x0 - centre.x) * (e->x0 - centre.x) + (e->y0 - centre.y) * (e->y0 - centre.y) +
                             (e->z0 - centre.z) * (e->z0 - centre.z));
  double X = 0, Y = 0;
  PointerInView(s, x, y, &X, &Y);
  const double w0 = X - m[3], w1 = Y - m[7], w2 = 1 - m[11];
  // Multiplying by the transposed rows and dividing by the scale undoes the view map. This needs
  // the three rows to be orthonormal, as in a pure rotation.
  const Vec D{(m[0] * w0 + m[4] * w1 + m[8] * w2) / scale[0], (m[1] * w0 + m[5] * w1 + m[9] * w2) / scale[1],
              (m[2] * w0 + m[6] * w1 + m[10] * w2) / scale[2]};
  const double* camera = s->cameraPosition;
  const Vec O{D.x - centre.x, D.y - centre.y, D.z - centre.z};
  const Vec dir = s->orthographic ? Vec{camera[0], camera[1], camera[2]}
                                  : Vec{D.x - camera[0], D.y - camera[1], D.z - camera[2]};
  const double a = dir.x * dir.x + dir.y * dir.y + dir.z * dir.z;
  // The negated comparison also rejects NaN, and a zero direction would make the divisions by 2a
  // below meaningless.
  if (!(a > 0) || !std::isfinite(a) || !Finite(O)) return;
  const double b = 2 * (O.x * dir.x + O.y * dir.y + O.z * dir.z);
  const double disc = b * b - 4 * a * (O.x * O.x + O.y * O.y + O.z * O.z - R * R);
  // The minimum of the quadratic is the point of closest approach, kept when the discriminant is
  // negative or NaN.
  double lambda = -b / (2 * a);
  if (disc >= 0) {
    const double root = std::sqrt(disc);
    // As a is positive, this takes the smaller root unless it is negative, then the larger. With a
    // = 1, b = -6 and root = 4 lambda is 1, from (6 - 4) / 2; with b = 2 the smaller root is -3,
    // so lambda is (-2 + 4) / 2 = 1.
    lambda = a * (-b - root) >= 0 ? (-b - root) / (2 * a) : (-b + root) / (2 * a);
  }
  const Vec q{O.x + lambda * dir.x, O.y + lambda * dir.y, O.z + lambda * dir.z};
  const double azimuth = std::atan2(q.y, q.x), elevation = std::atan2(q.z, std::hypot(q.x, q.y));
  // Rebuilding the point from its two angles puts it at distance R even when the ray missed the
  // sphere.
  const Vec p{centre.x + R * std::cos(elevation) * std::cos(azimuth),
              centre.y + R * std::cos(elevation) * std::sin(azimuth), centre.z + R * std::sin(elevation)};
  if (!Finite(p)) return;
  e->q[0] = azimuth;
  e->q[1] = elevation;
  SetPoint(e, p);
}

// Which button of the row is under the pointer, and whether it is still the
// one pressed first.
bool TrackButtonRow(double x, double y, double x0, double x1, int32_t columns, const double* tabs,
                    int32_t tabCount, double top, double bottom, char kind, PickEvent* e) {
  // Accepted columns run from 1 to columns - 1, so a row with columns = 4 has buttons 1, 2 and 3.
  // The height test needs top <= bottom.
  int32_t c = FindTabColumn(x, x0, x1, columns, tabs, tabCount);
  bool inside = y >= top && y <= bottom && c >= 1 && c <= columns - 1;
  if (kind == 'b') {
    // Sliding onto a neighbouring button counts as no button. The return value may still be true
    // then, but e->x is 0 and that is what the caller stores.
    if (!inside || c != e->ix) c = 0;
    e->x = c;
    if (c != 0)
      e->flags |= 0x3800;
    else
      e->flags &= ~0x3800;
    return inside;
  }
  if (inside) {
    // A radio button proposes its column, a check box the old mask with one bit toggled: column 3
    // on mask 1 gives 1 ^ 4 = 5. Columns above 31 toggle nothing. The row counts as pressed only
    // while the proposal equals the value held in e->x.
    e->x1 = kind == 'r' ? c : double(SlotToInt(e->x0) ^ (c - 1 < 31 ? int32_t{1} << (c - 1) : 0));
    inside = e->x1 == e->x;
  } else {
    e->x1 = e->x0;
  }
  if (inside)
    e->flags |= 0x1807;
  else
    e->flags &= ~0x1807;
  return inside;
}

void TrackSlider(const double* o, bool logarithmic, double along, PickEvent* e) {
  // Both differences change sign together, so the track may run either way. A linear range 10 to
  // 20 at a quarter of the track gives 12.5; a logarithmic range 1 to 100 at the middle gives 10.
  // The clamp presumes lo <= hi.
  const double start = e->controlBox[0], end = e->controlBox[1];
  const double lo = o[4], hi = o[5];
  const double f = (along - start) / (end - start);
  double v = logarithmic ? lo * std::exp(std::log(hi / lo) * f) : lo + (hi - lo) * f;
  if (v > hi) v = hi;
  if (v < lo) v = lo;
  e->x1 = v;
  e->flags |= 0x4;
}

}  // namespace

// Applies one pointer move to the objects between this subplot's marker and the next one. Both out
// and changed may be null; changed is only ever set to true, so the caller clears it beforehand.
// The window position is converted first because a root locus reads x1 and y1, while sensors and
// controls overwrite x1 with their own value.
void TrackInList(const PickList& part, SubplotRecord* s, double x, double y, bool modifier, PickEvent* e,
                 bool* out, bool* changed) {
  if (modifier)
    e->flags |= 0x400;
  else
    e->flags &= ~0x400;
  if (out != nullptr) *out = false;
  if (s->scaleValid) {
    // The clamped coordinates replace x and y for the rest of the walk, so sensors and controls
    // see them as well.
    const bool moved = ClampToWindow(s, &x, &y);
    if (out != nullptr) *out = moved;
    e->pointerX = x;
    e->pointerY = y;
    // The alternate scale is switched on for this one conversion and switched off again, as the
    // record is shared with later users.
    if (e->alternateScale) SelectAltYScale(s, true);
    WindowToData(s, x, y, &e->x1, &e->y1);
    SelectAltYScale(s, false);
    e->flags |= 0x24;
  }
  ListObject ob;
  if (part.list == nullptr || !ReadListObject(part.list, part.count, part.marker, &ob)) return;
  // Tab stops and the vertical setting are state of the walk: they apply to the controls that
  // follow them in the list, so the objects must be visited in order.
  const double* tabs = nullptr;
  int32_t tabCount = 0;
  bool vertical = false;
  for (int32_t at = ob.next; ReadListObject(part.list, part.count, at, &ob); at = ob.next) {
    double* o = part.list + ob.at;
    if (IsSubplotMarkerType(o[0])) break;
    if (ob.type == kSetTabsType) {
      int32_t k = 0;
      if (ob.length >= 1 && ReadSlotCount(o[4], ob.length - 1, &k)) {
        tabs = o + 5;
        tabCount = k;
      }
      continue;
    }
    if (ob.type == kVertControlsType) {
      if (ob.length >= 1) vertical = o[4] != 0;
      continue;
    }
    // The negated test drops NaN as well as negative identifiers.
    if (!(o[1] >= 0) || SlotToInt(o[1]) != e->id) continue;
    const bool sameLine = SlotToInt(o[2]) == e->nb;
    switch (ob.type) {
      // Bit 1 of the mode lets the sensor follow plain drags and bit 2 drags with the modifier; 3
      // allows both.
      case kSensorType:
        // A sphere holds only its centre after the mode; a plane two vectors.
        if (ob.length >= 5 && (SlotToInt(o[5]) & (modifier ? 2 : 1)) != 0) {
          if (o[4] == 'p' && ob.length >= 8) TrackPlaneSensor(s, o, x, y, e);
          if (o[4] == 's') TrackSphereSensor(s, o, x, y, e);
        }
        break;
      case kRootLocusSystemType: {
        int32_t da = 0, db = 0;
        // Two counts and da + 1 plus db + 1 coefficients make da + db + 4 slots. With da = 2 and
        // db = 1 that is 7, and B starts at o[9]. The 64-bit sum cannot overflow.
        if (ob.length < 2 || !ReadSlotCount(o[4], ob.length, &da) || !ReadSlotCount(o[5], ob.length, &db) ||
            int64_t{da} + db + 4 > ob.length)
          break;
        const double* A = o + 6;
        const double* B = A + da + 1;
        double r1 = 0, r0 = 0, im = 0;
        EvalRationalAtComplex(B, db, A, da, e->x1, e->y1, &r1, &im);
        EvalRationalAtComplex(B, db, A, da, e->x0, e->y0, &r0, &im);
        e->q[0] = r1 / r0;
        e->flags |= 0x100;
        break;
      }
      case kSliderType: case kLogSliderType:
        if (sameLine && ob.length >= 8) TrackSlider(o, ob.type == kLogSliderType, vertical ? y : x, e);
        break;
      case kPushButtonType: case kCheckBoxType: case kRadioButtonType: {
        int32_t columns = 0;
        if (!sameLine || ob.length < 5 || !ReadSlotCount(o[6], int32_t{1} << 20, &columns)) break;
        const char kind = ob.type == kPushButtonType ? 'b' : ob.type == kCheckBoxType ? 'c' : 'r';
        const bool inside = TrackButtonRow(x, y, s->plotArea[0], s->plotArea[1], columns, tabs, tabCount,
                                           e->controlBox[0], e->controlBox[1], kind, e);
        // For check boxes the exclusive or of the stored mask and the new one leaves the bit under
        // the pointer: 1 ^ 5 = 4.
        const double pressed = !inside ? 0 : ob.type == kCheckBoxType ? double(SlotToInt(o[4]) ^ SlotToInt(e->x)) : e->x;
        if (o[5] != pressed && changed != nullptr) *changed = true;
        o[5] = pressed;
        // A pressed button ends the walk here, so no later object with the same identifier handles
        // this move.
        if (e->flags & 0x800) {
          e->flags |= kPickControlConsumed;
          return;
        }
        break;
      }
      case kPopupMenuType: {
        int32_t n = 0;
        if (ob.length < 13 || !ReadSlotCount(o[6], int32_t{1} << 20, &n)) break;
        const double top = o[15], bottom = o[16];
        if (top == bottom) {
          e->x1 = e->x0;
        } else {
          // With 4 items from 100 to 180, y = 130 gives floor(1.5) + 1 = 2. A NaN becomes 1, and
          // an empty menu ends at 0.
          double item = std::floor((y - top) * n / (bottom - top)) + 1;
          if (!(item >= 1)) item = 1;
          if (item > n) item = n;
          e->x1 = item;
        }
        e->flags |= 0x4;
        o[5] = e->x1;
        e->flags |= kPickControlConsumed;
        break;
      }
      default:
        break;
    }
  }
}

}  // namespace oxe
