/*
 * Turns the 3-D objects of a subplot into depth-list items and estimates beforehand how many there
 * will be. The Add functions convert data points to window coordinates in the shared scratch and
 * hand over segments, markers and triangles. Mesh faces are cut by a fan or, when flagged concave,
 * by CutFaceIntoEars, and both ways end in EmitTriangle. DrawScene comes last and reuses the
 * scratch as the arena for formulas, which works because the items hold their own coordinates.
 */
#include "render/scene_objects.h"

#include <algorithm>
#include <cmath>

#include "figures/display_list.h"
#include "figures/drawing_callbacks.h"
#include "figures/styles.h"
#include "figures/subplot_camera.h"
#include "figures/subplot_record.h"
#include "figures/subplot_scale.h"
#include "figures/subplot_transforms.h"
#include "render/depth_list.h"
#include "render/line_objects.h"
#include "render/scene_drawing.h"

namespace oxe {
namespace {

// With either bit set a stem starts at height 1 instead of 0, which has no logarithm.
constexpr uint32_t kLogZScaleBits = 0x4 | 0x20;

bool Finite2(double x, double y) { return std::isfinite(x) && std::isfinite(y); }

// What EmitTriangle needs besides the corners. AddMeshObject fills it once for a mesh and then
// changes only the face number and the vertices.
struct TriangleSink {
  DepthList* scene;
  int32_t object, material, face;
  const double *X, *Y, *Z;
  const int32_t* vertices;  // face position -> vertex number
  bool keepFacing, keepBackFacing;
};

void EmitTriangle(int32_t a, int32_t b, int32_t c, int code, void* user) {
  const auto* t = static_cast<const TriangleSink*>(user);
  const int32_t va = t->vertices[a], vb = t->vertices[b], vc = t->vertices[c];
  const float p0[3] = {float(t->X[va]), float(t->Y[va]), float(t->Z[va])};
  const float p1[3] = {float(t->X[vb]), float(t->Y[vb]), float(t->Z[vb])};
  const float p2[3] = {float(t->X[vc]), float(t->Y[vc]), float(t->Z[vc])};
  AddDepthTriangle(t->scene, t->object, t->material, t->face, p0, p1, p2, t->keepFacing,
                   t->keepBackFacing, code);
}

// The signed turn between the two edges that meet at a corner, from -pi to pi: 0 straight on, pi /
// 2 in size at the corners of a square, with the sign giving the side.
double TurningAngle(const double* x, const double* y, int32_t prev, int32_t at, int32_t next) {
  const double e1x = x[at] - x[prev], e1y = y[at] - y[prev];
  const double e2x = x[next] - x[at], e2y = y[next] - y[at];
  return std::atan2(e1x * e2y - e1y * e2x, e1x * e2x + e1y * e2y);
}

}  // namespace

// The work area starts with three arrays of n. keep goes by face position and tells whether the
// edge leaving it is still an edge of the face; angle and remaining go by place in the shrinking
// polygon. A unit square ties at all corners, so the first is cut: (3, 0, 1) with code 3, then (1,
// 2, 3) with code 3, the shared diagonal marked in neither.
int32_t CutFaceIntoEars(const double* x, const double* y, int32_t n, double* work,
                        void (*emit)(int32_t a, int32_t b, int32_t c, int code, void* user),
                        void* user) {
  if (n < 3) return 0;
  double* keep = work;
  double* angle = keep + n;
  double* remaining = angle + n;  // face positions still in the polygon
  int32_t count = n;
  for (int32_t i = 0; i < n; ++i) {
    keep[i] = 1;
    remaining[i] = i;
  }
  const auto at = [&](int32_t k) { return static_cast<int32_t>(remaining[(k + count) % count]); };
  const auto angleAt = [&](int32_t k) { return TurningAngle(x, y, at(k - 1), at(k), at(k + 1)); };
  double sum = 0;
  for (int32_t k = 0; k < n; ++k) {
    angle[k] = angleAt(k);
    sum += angle[k];
  }
  int32_t made = 0;
  while (count >= 4) {
    int32_t chosen = -1;
    double best = 0;
    for (int32_t k = 0; k < count; ++k) {
      // For a simple polygon the sum is about 2 pi in size and its sign gives the direction round
      // it, so the product is positive at convex corners in either direction. The sharpest turn is
      // cut first.
      const double score = sum * angle[k];
      if (score > best) {
        best = score;
        chosen = k;
      }
    }
    // No corner scores when the sum is 0 or NaN; the loop has to stop, since the lines below need
    // a valid place.
    if (chosen < 0) break;
    const int32_t prev = (chosen + count - 1) % count;
    const int32_t vPrev = at(chosen - 1), vChosen = at(chosen), vNext = at(chosen + 1);
    emit(vPrev, vChosen, vNext, (keep[vPrev] != 0 ? 1 : 0) | (keep[vChosen] != 0 ? 2 : 0), user);
    ++made;
    // Cutting the ear makes the edge leaving vPrev a diagonal, which later triangles must not mark
    // as an edge of the face.
    keep[vPrev] = 0;
    for (int32_t k = chosen; k + 1 < count; ++k) {
      remaining[k] = remaining[k + 1];
      angle[k] = angle[k + 1];
    }
    --count;
    // Only the two neighbours of the cut corner turn differently now, and places after it moved
    // down by one. With 5 corners and place 0 cut, the previous one goes from 4 to 3; with place 4
    // cut, the next is 4 % 4 = 0.
    const int32_t p = prev < chosen ? prev : prev - 1;
    const int32_t q = chosen % count;
    angle[p] = angleAt(p);
    angle[q] = angleAt(q);
  }
  const int32_t a = at(0), b = at(1), c = at(2);
  emit(a, b, c, (keep[a] != 0 ? 1 : 0) | (keep[b] != 0 ? 2 : 0) | (keep[c] != 0 ? 4 : 0), user);
  return made + 1;
}

void Add3DPolylineObject(const double* list, const ListObject& object, int32_t material,
                         const SubplotRecord* s, DepthList* scene, double* scratch,
                         int64_t scratchSize) {
  if (scene == nullptr || object.length < kFullDataSlot - 4 + 1) return;
  const double* o = list + object.at;
  const int dims = object.type == 15 ? 3 : 2;
  int32_t n = 0;
  // After the count come length - kFullDataSlot + 3 slots, and each point takes dims of them, so a
  // count too large for the object is refused.
  if (!ReadSlotCount(o[kFullDataSlot], (object.length - kFullDataSlot + 3) / dims, &n)) return;
  if (3 * int64_t{n} > scratchSize) return;
  StyleRecord style;
  ReadObjectStyle(list, object.at, false, nullptr, &style);
  const double* x = o + kFullDataSlot + 1;
  const double* y = x + n;
  const double* z = dims == 3 ? y + n : nullptr;
  double* X = scratch;
  double* Y = X + n;
  double* Z = Y + n;
  DataToWindow(s, x, y, z, n, X, Y, Z);
  const int32_t datum = material;
  const bool stems = (style.flags & StyleStems) != 0;
  StyleRecord stem = style;
  stem.lineStyle = '_';
  stem.marker = 0;
  const double base = (s->scaleFlags & kLogZScaleBits) ? 1 : 0;
  // A point whose window x or y is not finite ends the run, so no segment bridges the gap and the
  // point gets neither stem nor marker.
  ForEachFiniteRun(X, Y, n, [&](int32_t first, int32_t count) {
    if (stems) {
      for (int32_t i = first; i < first + count; ++i) {
        double ex[2], ey[2], ez[2];
        ProjectToWindow3D(s, x[i], y[i], base, &ex[0], &ey[0], &ez[0]);
        ex[1] = X[i];
        ey[1] = Y[i];
        ez[1] = Z[i];
        if (!Finite2(ex[0], ey[0])) continue;
        AddLineToDepthList(object.at, ex, ey, ez, 2, &stem, datum, scene);
      }
    }
    AddLineToDepthList(object.at, X + first, Y + first, Z + first, count, &style, datum, scene);
  });
}

void AddLine3Object(const double* list, const ListObject& object, int32_t material,
                    const SubplotRecord* s, DepthList* scene, const DrawingCallbacks* callbacks,
                    void* user) {
  if (object.length < 12) return;
  const double* o = list + object.at;
  const double a1 = o[8], b1 = o[9], c1 = o[10], d1 = o[11];
  const double a2 = o[12], b2 = o[13], c2 = o[14], d2 = o[15];
  // The line's direction is the cross product of the plane normals. Its largest component picks
  // the free axis, and det below equals that component, so the divisions use the largest divisor
  // available.
  const double d[3] = {b1 * c2 - c1 * b2, c1 * a2 - a1 * c2, a1 * b2 - b1 * a2};
  const double ad[3] = {std::fabs(d[0]), std::fabs(d[1]), std::fabs(d[2])};
  int axis = ad[1] >= ad[0] ? 1 : 0;
  if (ad[2] >= ad[axis]) axis = 2;
  double shownLo[3], shownHi[3];
  GetShownLimits3D(s, shownLo, shownHi);
  const double lo = shownLo[axis], hi = shownHi[axis];
  // The other two coordinates from the two plane equations with the free
  // one fixed (Cramer's rule).
  const int j = (axis + 1) % 3, k = (axis + 2) % 3;
  const double p1[3] = {a1, b1, c1}, p2[3] = {a2, b2, c2};
  // Planes x = 1 and y = 2 with z shown from 0 to 10: the direction is (0, 0, 1), axis is 2, r1 =
  // 1, r2 = 2 and det = 1, so the ends are (1, 2, 0) and (1, 2, 10).
  const double r1 = d1 - p1[axis] * lo, r2 = d2 - p2[axis] * lo;
  const double det = p1[j] * p2[k] - p1[k] * p2[j];
  double e0[3], e1[3];
  e0[axis] = lo;
  e0[j] = (r1 * p2[k] - p1[k] * r2) / det;
  e0[k] = (p1[j] * r2 - r1 * p2[j]) / det;
  const double scale = (hi - lo) / d[axis];
  for (int i = 0; i < 3; ++i) e1[i] = e0[i] + scale * d[i];
  // Parallel planes have no line: its ends are not finite.
  for (int i = 0; i < 3; ++i)
    if (!std::isfinite(e0[i]) || !std::isfinite(e1[i])) return;
  const double xs[2] = {e0[0], e1[0]}, ys[2] = {e0[1], e1[1]}, zs[2] = {e0[2], e1[2]};
  double X[2], Y[2], Z[2];
  DataToWindow(s, xs, ys, zs, 2, X, Y, Z);
  StyleRecord style;
  ReadObjectStyle(list, object.at, true, nullptr, &style);
  // Drawn at once, the line needs its own finite test; the depth list's callbacks make theirs
  // while drawing.
  if (IsSubplot3D(s)) {
    AddLineToDepthList(object.at, X, Y, Z, 2, &style, material, scene);
  } else if (callbacks && callbacks->polyline && Finite2(X[0], Y[0]) && Finite2(X[1], Y[1])) {
    callbacks->polyline(X, Y, 2, &style, user);
  }
}

void AddMeshObject(const double* list, const ListObject& object, int32_t material,
                   const SubplotRecord* s, const ColorMap&, DepthList* scene, double* scratch,
                   int64_t scratchSize) {
  if (scene == nullptr) return;
  MeshView m;
  if (!ReadMeshView(list, object, true, &m)) return;
  const int64_t n = m.vertices;
  if (3 * n > scratchSize || m.perFace < 3) return;
  double* X = scratch;
  double* Y = X + n;
  double* Z = Y + n;
  DataToWindow(s, m.x, m.y, m.z, static_cast<int>(n), X, Y, Z);
  TriangleSink sink{scene, object.at, material, 0, X, Y, Z, nullptr, (m.flags & 1) != 0,
                    (m.flags & 2) != 0};
  const int32_t p = m.perFace;
  const bool ears = (m.flags & kMeshConcave) && p >= 4;
  // Strictly more is needed, which is why MeasureSceneObject asks for one double extra.
  if (ears && !(scratchSize > 3 * n + 6 * int64_t{p})) return;
  double* faceX = Z + n;
  double* faceY = faceX + p;
  double* work = faceY + p;
  // A face with a corner whose data are missing (a NaN position or height,
  // or a NaN colour value) is left out whole, as pcolor leaves out such a
  // cell: the triangles of its other corners took the face's colour from
  // the NaN, the map's first colour (black).
  const double* values = (m.flags & kMeshValues) ? m.values : nullptr;
  const bool oneValue = (m.flags & kMeshSingle) != 0;
  const auto missing = [&](const int32_t* w) {
    for (int32_t k = 0; k < p; ++k) {
      const int32_t v = w[k];
      if (std::isnan(m.x[v]) || std::isnan(m.y[v]) || std::isnan(m.z[v])) return true;
      if (values && std::isnan(values[oneValue ? 0 : v])) return true;
    }
    return false;
  };
  for (int32_t f = 0; f < m.faces; ++f) {
    const int32_t* w = m.indices + int64_t{f} * p;
    if (missing(w)) continue;
    sink.face = f;
    sink.vertices = w;
    if (!ears) {
      for (int32_t k = 0; k + 2 < p; ++k) {
        // The edge bits leave out the fan's diagonals: a face of five gives the codes 3, 2, 6 for
        // the triangles (0, 1, 2), (0, 2, 3), (0, 3, 4), and a face of three gives 7.
        const int code = p == 3 ? 7 : k == 0 ? 3 : k == p - 3 ? 6 : 2;
        EmitTriangle(0, k + 1, k + 2, code, &sink);
      }
      continue;
    }
    // The work area needs 3 p doubles besides the points: within the 6 p
    // the size test above leaves.
    for (int32_t k = 0; k < p; ++k) {
      faceX[k] = X[w[k]];
      faceY[k] = Y[w[k]];
    }
    CutFaceIntoEars(faceX, faceY, p, work, &EmitTriangle, &sink);
  }
}

// Items add up over the objects, while the work area is the largest one, because the objects use
// the scratch one after another.
void MeasureSceneObject(const double* list, const ListObject& object, SceneNeeds* needs) {
  switch (object.type) {
    case 1:
    case 2:
    case 4:
    case 15: {
      if (object.length < kFullDataSlot - 4 + 1) return;
      const int dims = object.type == 15 ? 3 : 2;
      int32_t n = 0;
      if (!ReadSlotCount(list[object.at + kFullDataSlot], (object.length - kFullDataSlot + 3) / dims,
                         &n))
        return;
      // A segment after every point, its marker and its stem.
      needs->items += 3 * int64_t{n};
      needs->workDoubles = std::max(needs->workDoubles, 3 * int64_t{n});
      return;
    }
    case 16:
      needs->items += 2;
      return;
    case 17: {
      MeshView m;
      if (!ReadMeshView(list, object, false, &m) || m.perFace < 3) return;
      // A face of p vertices gives at most p - 2 triangles either way: 10 faces of 4 make 20
      // items.
      needs->items += int64_t{m.faces} * (m.perFace - 2);
      needs->workDoubles =
          std::max(needs->workDoubles, 3 * int64_t{m.vertices} + 6 * int64_t{m.perFace} + 1);
      return;
    }
    case 58:
    case 59:
    case 60:
    case 61:
      needs->items += 1;
      return;
    default:
      return;
  }
}

void DrawScene(DepthList* scene, const double* list, int32_t count, const ColorMap& map,
               const double* lights, int32_t lightCount, double* scratch, int64_t scratchSize,
               const DrawingCallbacks* callbacks, void* user) {
  if (scene == nullptr) return;
  SceneContext c;
  c.callbacks = callbacks;
  c.user = user;
  c.list = list;
  c.listCount = count;
  c.colorMap = map.entries;
  c.colorCount = map.count;
  c.lights = lights;
  c.lightCount = lightCount;
  c.arena = scratch;
  c.arenaDoubles = scratchSize;
  DrawDepthScene(scene, c);
}

}  // namespace oxe
