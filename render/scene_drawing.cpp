/*
 * Draws the items of a subplot's depth list and works out the colour of lit facets. Items name
 * their object by list position, so the callbacks find it again, and curves, lines and meshes have
 * their style read afresh for each item. ReadMeshView serves the adding, the measuring and the
 * drawing of meshes alike. A facet goes from its face's indices through FacetIntensity and
 * FacetColour to a fill and then to its edges. The callbacks share one SceneContext.
 */
#include "render/scene_drawing.h"

#include <cmath>
#include <cstring>

#include "figures/display_list.h"
#include "figures/drawing_callbacks.h"
#include "figures/styles.h"
#include "render/colour_map.h"
#include "render/depth_list.h"
#include "render/styled_lines.h"
#include "render/text_objects.h"

namespace oxe {
namespace {

// The fraction of the colour map a surface of one height takes.
constexpr double kMiddleOfTheMap = 0.5;

bool IsCurveType(int32_t type) { return type == 1 || type == 2 || type == 4 || type == 15; }

// Cuts of pieces far out can overflow; a device only ever gets finite
// coordinates.
bool FiniteWindow(const float* x, const float* y, int n) {
  for (int k = 0; k < n; ++k)
    if (!std::isfinite(x[k]) || !std::isfinite(y[k])) return false;
  return true;
}

bool FindObject(const SceneContext* c, int32_t at, ListObject* object) {
  return at >= 0 && ReadListObject(c->list, c->listCount, at, object);
}

// The material's ambient and diffuse factors; the defaults without one.
void MaterialFactors(const SceneContext* c, int32_t material, double* ambient, double* diffuse) {
  *ambient = 0.2;
  *diffuse = 0.8;
  ListObject m;
  if (!FindObject(c, material, &m) || m.length < 2) return;
  *ambient = c->list[m.at + 4];
  *diffuse = c->list[m.at + 5];
}

// The test is written so that a NaN fails it and gives 0; converting a NaN, or a value of 256 or
// more, to a byte would be undefined.
uint8_t Channel(double v) {
  if (!(v > 0)) return 0;
  return v >= 255 ? 255 : static_cast<uint8_t>(v);
}

// The colour comes from the face's vertices and not from the triangle's corners, so the triangles
// cut from one face match. Direct colours win over values, and values over heights.
uint32_t FacetColour(const SceneContext* c, const MeshView& m, const int32_t* face,
                     double intensity) {
  const int32_t n = m.perFace;
  const bool single = (m.flags & kMeshSingle) != 0;
  const int32_t planeSize = single ? 1 : m.vertices;
  const auto mean = [&](const double* v) {
    if (single) return v[0];
    double sum = 0;
    for (int32_t k = 0; k < n; ++k) sum += v[face[k]];
    return sum / n;
  };
  uint8_t rgba[4] = {0, 0, 0, 255};
  if (m.flags & kMeshRgb) {
    // 255.9999 lets a full channel reach 255 without passing it: 1.0 gives floor(255.9999) = 255,
    // and 0.5 gives 127.
    for (int k = 0; k < 3; ++k)
      rgba[k] = Channel(std::floor(255.9999 * intensity * mean(m.rgb + k * planeSize)));
  } else {
    double v = (m.flags & kMeshValues) ? mean(m.values) : mean(m.z);
    // With a range of 2 to 6, a mean of 3 enters the map at (3 - 2) / 4 = 0.25. Without the flag
    // the value goes to ColourFromMap as it is.
    if (m.flags & kMeshZRange) {
      // Heights all alike take the middle of the map, as the constant lies
      // amid the room its axis shows about it (a NaN face stays NaN).
      const double span = m.zHigh - m.zLow;
      v = span > 0 ? (v - m.zLow) / span : std::isnan(v) ? v : kMiddleOfTheMap;
    }
    ColourFromMap(c->colorMap, c->colorCount, v, rgba);
    for (int k = 0; k < 3; ++k) rgba[k] = Channel(std::floor(rgba[k] * intensity + 0.5));
    rgba[3] = 255;
  }
  return uint32_t{rgba[0]} | uint32_t{rgba[1]} << 8 | uint32_t{rgba[2]} << 16 |
         uint32_t{rgba[3]} << 24;
}

// The drawn edges as one open polyline; the number of points (0 none).
int EdgePath(const int32_t* codes, int order[4]) {
  const bool drawn[3] = {codes[0] != kEdgeHidden, codes[1] != kEdgeHidden,
                         codes[2] != kEdgeHidden};
  if (!drawn[0] && !drawn[1] && !drawn[2]) return 0;
  if (drawn[0] && drawn[1] && drawn[2]) {
    order[0] = 0, order[1] = 1, order[2] = 2, order[3] = 0;
    return 4;
  }
  // Edge e joins corner e to corner (e + 1) % 3. Edges 0 and 2 meet at corner 0, so the path
  // starts at corner 2; the walk below would stop at the hidden edge 1 and lose edge 2.
  if (drawn[0] && drawn[2] && !drawn[1]) {
    order[0] = 2, order[1] = 0, order[2] = 1;
    return 3;
  }
  int first = 0;
  while (!drawn[first]) ++first;
  int count = 0;
  order[count++] = first;
  // Edges 1 and 2 give the corners 1, 2, 0; edge 2 alone gives 2, 0.
  for (int e = first; e < 3 && drawn[e]; ++e) order[count++] = (e + 1) % 3;
  return count;
}

}  // namespace

// The blocks lie in a fixed order: flags, vertices per face, vertex count, x, y, z, then height
// range, values and colours as flagged, then the face count and the indices. The view's pointers
// go into the list itself, so the view lasts no longer than the list. On false it may be partly
// filled.
bool ReadMeshView(const double* list, const ListObject& object, bool checkIndices, MeshView* m) {
  if (object.length < kFullDataSlot - 4 + 3) return false;
  const double* o = list + object.at;
  const int64_t end = int64_t{object.length} + 4;
  const double flags = o[kFullDataSlot];
  if (!(flags >= 0 && flags < 65536)) return false;
  m->flags = static_cast<int32_t>(flags);
  if (!ReadSlotCount(o[kFullDataSlot + 1], end, &m->perFace)) return false;
  if (!ReadSlotCount(o[kFullDataSlot + 2], end / 3, &m->vertices)) return false;
  int64_t at = kFullDataSlot + 3;
  const int64_t n = m->vertices;
  if (at + 3 * n > end) return false;
  m->x = o + at;
  m->y = m->x + n;
  m->z = m->y + n;
  at += 3 * n;
  const int64_t entries = (m->flags & kMeshSingle) ? 1 : n;
  if (m->flags & kMeshZRange) {
    if (at + 2 > end) return false;
    m->zLow = o[at];
    m->zHigh = o[at + 1];
    at += 2;
  }
  if (m->flags & kMeshValues) {
    if (at + entries > end) return false;
    m->values = o + at;
    at += entries;
  }
  if (m->flags & kMeshRgb) {
    if (at + 3 * entries > end) return false;
    m->rgb = o + at;
    at += 3 * entries;
  }
  // Without any colour block the facets take their colour from the height
  // over no range: they need one of the three.
  if (at + 1 > end) return false;
  if (!ReadSlotCount(o[at], end, &m->faces)) return false;
  ++at;
  const int64_t indexCount = int64_t{m->faces} * m->perFace;
  // Indices are 32-bit, two to a slot: 12 of them ask for 12 / 2 + 1 = 7 slots, and the added one
  // also covers the half slot of an odd count.
  if (at + indexCount / 2 + 1 > end) return false;
  m->indices = reinterpret_cast<const int32_t*>(o + at);
  if (checkIndices)
    for (int64_t k = 0; k < indexCount; ++k)
      if (m->indices[k] < 0 || m->indices[k] >= m->vertices) return false;
  return true;
}

double FacetIntensity(double nx, double ny, double nz, bool facing, const double* lights,
                      int32_t lightCount, double ambient, double diffuse) {
  if (lights == nullptr || lightCount <= 0) return 1.0;
  const double length = std::sqrt(nx * nx + ny * ny + nz * nz);
  // A facet without area has a zero normal, which stays zero here instead of becoming NaN; it then
  // gets the ambient part alone.
  if (length > 0) {
    nx /= length;
    ny /= length;
    nz /= length;
  }
  if (!facing) {
    nx = -nx;
    ny = -ny;
    nz = -nz;
  }
  double intensity = ambient;
  for (int32_t k = 0; k < lightCount; ++k) {
    // A light is six doubles, of which the first three are used. With ambient 0.2, diffuse 0.8 and
    // one light at dot 0.5 the intensity is 0.2 + 0.8 * 0.5 = 0.6; lights behind the facet take
    // nothing away.
    const double* l = lights + 6 * k;
    const double dot = nx * l[0] + ny * l[1] + nz * l[2];
    if (dot > 0) intensity += diffuse * dot;
  }
  return intensity > 1.0 ? 1.0 : intensity;
}

// n points give n - 1 segments and n markers, so a run of one point gives a marker at most.
// Coordinates narrow to float here, and the drawing callbacks test them again with FiniteWindow.
void AddLineToDepthList(int32_t object, const double* x, const double* y, const double* z,
                        int32_t count, const StyleRecord* style, int32_t datum, DepthList* list) {
  if (list == nullptr) return;
  if (style->lineStyle != 0)
    for (int32_t i = 0; i + 1 < count; ++i)
      AddDepthLine(list, object, datum, i, float(x[i]), float(y[i]), float(z[i]),
                   float(x[i + 1]), float(y[i + 1]), float(z[i + 1]));
  if (style->marker != 0)
    for (int32_t i = 0; i < count; ++i)
      AddDepthPoint(list, object, datum, i, float(x[i]), float(y[i]), float(z[i]));
}

void DrawDepthScene(DepthList* list, const SceneContext& scene) {
  DrawDepthList(list, &DrawDepthPoint, &DrawDepthLine, &DrawDepthTriangle,
                const_cast<SceneContext*>(&scene));
}

void DrawDepthPoint(void* scene, int32_t at, int32_t, int32_t, float x, float y, float) {
  const auto* c = static_cast<const SceneContext*>(scene);
  ListObject object;
  if (!FiniteWindow(&x, &y, 1) || !FindObject(c, at, &object)) return;
  if (IsCurveType(object.type)) {
    if (object.length < 8 || !c->callbacks->polyline) return;
    StyleRecord style;
    ReadObjectStyle(c->list, object.at, false, nullptr, &style);
    // Only the marker belongs to this item; the segments are items of their own.
    style.lineStyle = 0;
    const double px = x, py = y;
    DrawStyledPolyline(&px, &py, 1, &style, c->callbacks, c->user);
    return;
  }
  if (object.type >= 58 && object.type <= 61)
    DrawTextObjectAt(c->list, object, x, y, c->arena, size_t(c->arenaDoubles) * sizeof(double),
                     c->callbacks, c->user);
}

void DrawDepthLine(void* scene, int32_t at, int32_t, int32_t, const float* x, const float* y,
                   const float*, const int32_t*) {
  const auto* c = static_cast<const SceneContext*>(scene);
  ListObject object;
  if (!FiniteWindow(x, y, 2) || !FindObject(c, at, &object) || !c->callbacks->polyline) return;
  if (!IsCurveType(object.type) && object.type != 16 && object.type != 17) return;
  const bool shortForm = object.type == 16;
  if (object.length < (shortForm ? 4 : 8)) return;
  StyleRecord style;
  ReadObjectStyle(c->list, object.at, shortForm, nullptr, &style);
  // Items carry no style, so the '_' that Add3DPolylineObject gives its stems has to be set again
  // on the freshly read one.
  if (style.flags & StyleStems) style.lineStyle = '_';
  const double px[2] = {x[0], x[1]}, py[2] = {y[0], y[1]};
  c->callbacks->polyline(px, py, 2, &style, c->user);
}

// The fill comes first, so that the edges stay on top. The window corners come from the list,
// while the normal and the colour come from the mesh's data.
void DrawDepthTriangle(void* scene, int32_t at, int32_t material, int32_t facet, const float* x,
                       const float* y, const float*, const int32_t* codes, bool facing) {
  const auto* c = static_cast<const SceneContext*>(scene);
  ListObject object;
  if (!FiniteWindow(x, y, 3) || !FindObject(c, at, &object) || object.type != 17 ||
      !c->callbacks->polyline)
    return;
  MeshView m;
  if (!ReadMeshView(c->list, object, false, &m)) return;
  if (facet < 0 || facet >= m.faces || m.perFace < 3) return;
  const int32_t* face = m.indices + int64_t{facet} * m.perFace;
  for (int32_t k = 0; k < m.perFace; ++k)
    if (face[k] < 0 || face[k] >= m.vertices) return;

  StyleRecord style;
  ReadObjectStyle(c->list, object.at, false, nullptr, &style);
  const int32_t flags = m.flags;
  uint32_t colour = 0;
  if (flags & (kMeshFillComputed | kMeshEdgesComputed)) {
    double ambient = 0, diffuse = 0;
    MaterialFactors(c, material, &ambient, &diffuse);
    // The normal is the cross product of two sides of the face in data coordinates: (1, 0, 0) and
    // (0, 1, 0) give (0, 0, 1). It uses the face's first three vertices, whichever of its
    // triangles is drawn, so the normal is the same across the face.
    const int32_t a = face[0], b = face[1], d = face[2];
    const double ux = m.x[b] - m.x[a], uy = m.y[b] - m.y[a], uz = m.z[b] - m.z[a];
    const double vx = m.x[d] - m.x[a], vy = m.y[d] - m.y[a], vz = m.z[d] - m.z[a];
    const double intensity =
        FacetIntensity(uy * vz - uz * vy, uz * vx - ux * vz, ux * vy - uy * vx, facing,
                       c->lights, c->lightCount, ambient, diffuse);
    colour = FacetColour(c, m, face, intensity);
  }

  const double px[4] = {x[0], x[1], x[2], x[0]}, py[4] = {y[0], y[1], y[2], y[0]};
  if (flags & kMeshFillComputed) {
    StyleRecord fill = style;
    fill.lineWidth = 0;
    fill.lineStyle = 0;
    fill.flags = StyleFill;
    fill.fillColor = colour;
    fill.marker = 0;
    c->callbacks->polyline(px, py, 3, &fill, c->user);
  } else if (flags & kMeshFillStyled) {
    // Four points: the first corner is repeated to close the outline.
    c->callbacks->polyline(px, py, 4, &style, c->user);
  }

  int order[4];
  const int count = EdgePath(codes, order);
  if (count == 0 || !(flags & (kMeshEdgesStyled | kMeshEdgesComputed))) return;
  double ex[4], ey[4];
  for (int k = 0; k < count; ++k) {
    ex[k] = x[order[k]];
    ey[k] = y[order[k]];
  }
  StyleRecord edges = style;
  edges.marker = 0;
  if (!(flags & kMeshEdgesStyled)) {
    // Edges under the computed colour: an open line in that colour, never
    // a filled shape.
    edges.color = colour;
    edges.flags &= static_cast<uint8_t>(~(StyleFill | StyleDefaultColor));
  }
  c->callbacks->polyline(ex, ey, count, &edges, c->user);
}

}  // namespace oxe
