#include "figures/contour_plots.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <iterator>

#include "base/sorts.h"
#include "engine/arguments/args.h"
#include "engine/values/stack_ops.h"
#include "engine/status.h"
#include "figures/display_list.h"
#include "figures/line_plots.h"
#include "figures/plot_memory.h"
#include "figures/styles.h"
#include "figures/subplot_camera.h"
#include "figures/subplot_record.h"
#include "figures/subplot_transforms.h"

namespace oxe {
namespace {

constexpr int kDefaultLevels = 7;
constexpr int kMostLevels = 100;

struct Walker {
  const ContourGrid& g;
  double e;
  double dx, dy;
  double* xs;
  double* ys;
  int64_t size;  // slots of both buffers together
  int64_t* count;
  // A polygon closed along the boundary puts the crossing beside a missing
  // value (NaN, low as in the walk) on the missing value's grid point: a
  // NaN point would split its outline into pieces each filled on its own
  // and make its area, which orders the polygons, NaN. An open line keeps
  // the NaN point: its gap shows where data miss.
  bool placeMissing;

  double Z(int64_t i, int64_t j) const { return g.z[i * g.columns + j]; }
  bool High(int64_t i, int64_t j) const { return Z(i, j) > e; }
  // Room for one more point: both halves keep a slot spare.
  bool Room() const { return 2 * *count + 2 < size; }
  void Add(double x, double y) {
    xs[*count] = x;
    ys[*count] = y;
    ++*count;
  }
  double Fraction(double a, double b) const {
    if (placeMissing && std::isnan(a)) return 0;
    if (placeMissing && std::isnan(b)) return 1;
    return a == e ? 0 : (e - a) / (b - a);
  }
  void AddHorizontal(int64_t i, int64_t j) {
    Add(g.xmin + (j + Fraction(Z(i, j), Z(i, j + 1))) * dx, g.ymin + i * dy);
  }
  void AddVertical(int64_t i, int64_t j) {
    Add(g.xmin + j * dx, g.ymin + (i + Fraction(Z(i, j), Z(i + 1, j))) * dy);
  }
  void AddCrossing(int64_t i, int64_t j, int direction) {
    if (direction == 0 || direction == 2) AddVertical(i, j);
    else AddHorizontal(i, j);
  }
};

// Boundary sides in walking order (clockwise): top (row R-1, eastward),
// right (column C-1, southward), bottom (row 0, westward), left (column 0,
// northward). Edge positions are counted along the walk: 0 is the side's
// first edge.
enum Side { kTop, kRight, kBottom, kLeft };

int SideEdges(const ContourGrid& g, int side) {
  return side == kTop || side == kBottom ? g.columns - 1 : g.rows - 1;
}

// The grid edge at walking position p of a side: (i, j) of the edge.
void SideEdge(const ContourGrid& g, int side, int p, int32_t* i, int32_t* j) {
  switch (side) {
    case kTop: *i = g.rows - 1; *j = p; break;
    case kRight: *i = g.rows - 2 - p; *j = g.columns - 1; break;
    case kBottom: *i = 0; *j = g.columns - 2 - p; break;
    default: *i = p; *j = 0; break;
  }
}

// Whether an iso-line enters the grid through the edge, and its direction.
// High and low as in the walk (a value equal to the level, or missing, is
// low): the line that leaves through a corner of the boundary at the level,
// or beside a missing value, comes back in beside it.
bool Enters(const Walker& w, int side, int32_t i, int32_t j, int* direction) {
  switch (side) {
    case kTop:
      *direction = 3;
      return !w.High(i, j + 1) && w.High(i, j);
    case kRight:
      *direction = 2;
      return !w.High(i, j) && w.High(i + 1, j);
    case kBottom:
      *direction = 1;
      return !w.High(i, j) && w.High(i, j + 1);
    default:
      *direction = 0;
      return !w.High(i + 1, j) && w.High(i, j);
  }
}

// The mark of a polygon's entry through a boundary edge of `side`.
uint8_t EntryMark(int side) { return side == kTop || side == kBottom ? kEnteredThroughRow : kEnteredThroughColumn; }

// The side a crossing lies on and its walking position, or -1 for an
// interior one.
int SideOf(const ContourGrid& g, int direction, int32_t i, int32_t j, int* position) {
  if (direction == 1 && i == g.rows - 1) { *position = j; return kTop; }
  if (direction == 3 && i == g.rows - 1) { *position = j; return kTop; }
  if ((direction == 0 || direction == 2) && j == g.columns - 1) { *position = g.rows - 2 - i; return kRight; }
  if ((direction == 1 || direction == 3) && i == 0) { *position = g.columns - 2 - j; return kBottom; }
  if ((direction == 0 || direction == 2) && j == 0) { *position = i; return kLeft; }
  return -1;
}

}  // namespace

bool TraceIsoLine(const ContourGrid& grid, double level, bool closeAlongBoundary, int32_t i0,
                  int32_t j0, int* direction, uint8_t* visited, double* xBuffer, double* yBuffer,
                  int64_t bufferSize, int64_t* count) {
  const double dx = (grid.xmax - grid.xmin) / (grid.columns - 1);
  const double dy = (grid.ymax - grid.ymin) / (grid.rows - 1);
  Walker w{grid, level, dx, dy, xBuffer, yBuffer, bufferSize, count, closeAlongBoundary};
  if (!(*count + 2 < bufferSize)) return false;
  int d = *direction;
  int32_t i = i0, j = j0;
  w.AddCrossing(i, j, d);
  int startPosition = 0;
  const int startSide = SideOf(grid, d, i0, j0, &startPosition);
  const int32_t R = grid.rows, C = grid.columns;
  if (closeAlongBoundary && startSide >= 0) visited[int64_t{i0} * C + j0] |= EntryMark(startSide);
  // A polygon enters the grid at most once through each boundary edge; a
  // walk that keeps entering has gone round (levels equal to boundary
  // values can hide the start from it) and ends.
  const int64_t boundaryEdges = 2 * (int64_t{R} - 1) + 2 * (int64_t{C} - 1);
  int64_t walks = 0;
  bool complete = false;
  while (2 * *count + 1 < bufferSize) {
    switch (d) {
      case 0:
        if (!w.High(i, j + 1)) d = 3;
        else if (w.High(i + 1, j + 1)) { d = 1; ++i; }
        else ++j;
        break;
      case 1:
        if (!w.High(i + 1, j + 1)) { d = 0; ++j; }
        else if (w.High(i + 1, j)) d = 2;
        else ++i;
        break;
      case 2:
        if (!w.High(i + 1, j - 1)) { d = 1; ++i; --j; }
        else if (w.High(i, j - 1)) { d = 3; --j; }
        else --j;
        break;
      default:
        if (!w.High(i - 1, j)) { d = 2; --i; }
        else if (w.High(i - 1, j + 1)) { d = 0; --i; ++j; }
        else --i;
        break;
    }
    w.AddCrossing(i, j, d);
    if (d == 0) {
      uint8_t& mark = visited[int64_t{i} * C + j];
      if (mark & kCrossedEastward) { complete = true; break; }
      mark |= kCrossedEastward;
    }
    const bool boundary = (d == 0 && j == C - 1) || (d == 2 && j == 0) ||
                          (d == 1 && i == R - 1) || (d == 3 && i == 0);
    if (!boundary) continue;
    if (!closeAlongBoundary) { complete = true; break; }
    if (++walks > boundaryEdges) { complete = true; break; }

    // Clockwise along the boundary to the next entering line.
    int position = 0;
    int side = SideOf(grid, d == 0 ? 2 : d == 2 ? 0 : d == 1 ? 3 : 1, i, j, &position);
    bool entered = false, closed = false, full = false;
    // A whole turn without an entering line closes the polygon as well.
    for (int turns = 0; turns < 5 && !entered && !closed && !full; ++turns) {
      const int edges = SideEdges(grid, side);
      for (int p = position + 1; p < edges; ++p) {
        if (side == startSide && p >= startPosition && position < startPosition) {
          closed = true;
          break;
        }
        if (!w.Room()) { full = true; break; }
        int32_t ei = 0, ej = 0;
        int enter = 0;
        SideEdge(grid, side, p, &ei, &ej);
        if (Enters(w, side, ei, ej, &enter)) {
          visited[int64_t{ei} * C + ej] |= EntryMark(side);
          w.AddCrossing(ei, ej, enter);
          i = ei;
          j = ej;
          d = enter;
          entered = true;
          break;
        }
      }
      if (entered || closed || full) break;
      if (side == startSide && position < startPosition) { closed = true; break; }
      if (!w.Room()) { full = true; break; }
      switch (side) {
        case kTop: w.Add(grid.xmax, grid.ymax); break;
        case kRight: w.Add(grid.xmax, grid.ymin); break;
        case kBottom: w.Add(grid.xmin, grid.ymin); break;
        default: w.Add(grid.xmin, grid.ymax); break;
      }
      side = (side + 1) % 4;
      position = -1;
    }
    if (closed || (!entered && !full)) { complete = true; break; }
    if (full) break;
  }
  *direction = d;
  return complete;
}

void AppendIsoLine(double* base, int32_t* fill, int64_t end, int type, const StyleRecord* style) {
  double* object = base + *fill;
  object[0] = type;
  object[1] = -1;
  object[2] = -1;
  object[3] = static_cast<double>(end - *fill - kObjectHeaderSlots);
  WriteObjectStyle(base, *fill, style, false);
  *fill = static_cast<int32_t>(end);
}

namespace {

double PolygonArea(const double* object) {
  const int64_t n = static_cast<int64_t>(object[kFullDataSlot]);
  const double* x = object + kFullDataSlot + 1;
  const double* y = x + n;
  double sum = 0;
  for (int64_t k = 0; k < n; ++k) {
    const int64_t next = k + 1 == n ? 0 : k + 1;
    sum += (x[next] - x[k]) * (y[k] + y[next]) / 2;
  }
  return std::fabs(sum);
}

// The objects from `start` to the fill, largest area first; equal areas keep
// their order. Skipped when the list or the value stack lacks the room.
void OrderByArea(InterpContext* ctx, const PlotWindow& window, int32_t start) {
  const int64_t fill = *window.fill;
  int64_t objects = 0;
  for (int64_t at = start; at < fill; at += kObjectHeaderSlots + static_cast<int64_t>(window.base[at + 3]))
    ++objects;
  int bytes = 0;
  void* free = nullptr;
  GetFreeDataSpace(ctx, &bytes, &free);
  if (bytes / 4 < (fill - start) / 5) return;
  if (window.capacity < 2 * fill + objects - start || bytes / 4 < objects) return;
  auto* positions = static_cast<int32_t*>(free);
  double* keys = window.base + fill;
  double* copy = keys + objects;
  int64_t k = 0;
  for (int64_t at = start; at < fill; at += kObjectHeaderSlots + static_cast<int64_t>(window.base[at + 3])) {
    keys[k] = -PolygonArea(window.base + at);
    positions[k] = static_cast<int32_t>(at);
    ++k;
  }
  ShellSortDoublesWithPermutation(keys, positions, static_cast<int>(objects), 1);
  int64_t out = 0;
  for (k = 0; k < objects; ++k) {
    const double* object = window.base + positions[k];
    const int64_t slots = kObjectHeaderSlots + static_cast<int64_t>(object[3]);
    std::memcpy(copy + out, object, slots * sizeof(double));
    out += slots;
  }
  std::memcpy(window.base + start, copy, out * sizeof(double));
}

int CountOrFlat(const PlotMatrix& m) { return m.rows * m.columns; }

// The colour of band b of `bands` (0 below the lowest level) of a filled
// command whose style brings no colour: a ramp from dark blue through cyan
// and yellow to dark red, so that the colours follow the values.
uint32_t BandColour(int band, int bands) {
  struct Stop {
    double at;
    double r, g, b;
  };
  static constexpr Stop kRamp[] = {{0, 0, 0, 143},          {0.125, 0, 0, 255},
                                   {0.375, 0, 255, 255},    {0.625, 255, 255, 0},
                                   {0.875, 255, 0, 0},      {1, 128, 0, 0}};
  const double t = bands > 1 ? static_cast<double>(band) / (bands - 1) : 0.5;
  int k = 1;
  while (k + 1 < static_cast<int>(std::size(kRamp)) && t > kRamp[k].at) ++k;
  const Stop& a = kRamp[k - 1];
  const Stop& b = kRamp[k];
  const double u = std::clamp((t - a.at) / (b.at - a.at), 0.0, 1.0);
  const auto channel = [&](double from, double to) {
    return static_cast<uint32_t>(std::lround(from + u * (to - from)));
  };
  // Colours are stored red in the low byte.
  return 0xFF000000u | channel(a.r, b.r) | channel(a.g, b.g) << 8 | channel(a.b, b.b) << 16;
}

// Twice the signed area of a traced polygon: positive when it turns
// anticlockwise with x to the right and y up.
double SignedArea(const double* x, const double* y, int64_t n) {
  double sum = 0;
  for (int64_t k = 0; k < n; ++k) {
    const int64_t next = k + 1 == n ? 0 : k + 1;
    sum += x[k] * y[next] - x[next] * y[k];
  }
  return sum;
}

}  // namespace

int PlotContours(InterpContext* ctx, int nargin, SubplotRecord* subplot, bool is3D,
                 const PlotWindow& window, const FigureStyleTable* figureStyle) {
  const int n = nargin;
  if (const int status = RefuseObjectArgs(ctx, n)) return status;
  StyleRecord plain;
  InitStyleRecord(&plain);
  const StyleRecord* base = figureStyle ? &figureStyle->styles[0] : &plain;
  StyleRecord* styles = nullptr;
  int styleCount = 0;
  if (n >= 4)
    if (const int status = ReadStyleArg(ctx, ArgDepth(n, 3), base, &styles, &styleCount))
      return status;

  int bytes = 0;
  void* free = nullptr;
  GetFreeDataSpace(ctx, &bytes, &free);
  PlotMatrix levelArg, limits, z;
  if (n >= 3)
    if (const int status = ReadPlotMatrix(ctx, ArgDepth(n, 2), &levelArg)) return status;
  if (n >= 2) {
    if (const int status = ReadPlotMatrix(ctx, ArgDepth(n, 1), &limits)) return status;
    if (CountOrFlat(limits) != 0 && CountOrFlat(limits) != 4) return kBadSize;
  }
  if (const int status = ReadPlotMatrix(ctx, ArgDepth(n, 0), &z)) return status;
  const int64_t values = int64_t{z.rows} * z.columns;
  if (bytes < values) return kDataOverflow;
  // A grid of one row or column has no cells to walk.
  if (z.rows < 2 || z.columns < 2) {
    DeleteValues(ctx, 0, n);
    return kOk;
  }
  if (const int status = BeginFigureObjects(window, subplot)) return status;

  ContourGrid grid{z.re, z.rows, z.columns, 1, static_cast<double>(z.columns), 1,
                   static_cast<double>(z.rows)};
  if (CountOrFlat(limits) == 4 && limits.re[0] != limits.re[1] && limits.re[2] != limits.re[3]) {
    grid.xmin = limits.re[0];
    grid.xmax = limits.re[1];
    grid.ymin = limits.re[2];
    grid.ymax = limits.re[3];
  }

  // The range of the finite values: an infinite one (a pole of the
  // function drawn) would put every automatic level at infinity or NaN and
  // leave nothing drawn.
  double zmin = 0, zmax = 0;
  FiniteRange(z.re, static_cast<int>(values), &zmin, &zmax);
  const int64_t given = CountOrFlat(levelArg);
  const bool automatic = given <= 1;
  int levelCount = kDefaultLevels;
  if (given == 1) {
    const double wanted = std::trunc(levelArg.re[0]);
    levelCount = wanted >= kMostLevels ? kMostLevels : wanted >= 1 ? static_cast<int>(wanted) : 0;
  } else if (given == 2 && levelArg.re[0] == levelArg.re[1]) {
    levelCount = 1;
  } else if (given >= 2) {
    levelCount = static_cast<int>(given);
  }
  const auto levelAt = [&](int k) {
    if (automatic) return zmin + (k + 1) * (zmax - zmin) / (levelCount + 1);
    return levelArg.re[k];
  };

  if (is3D && subplot) MarkSubplot3D(subplot, true);
  if (subplot) {
    const double xs[2] = {grid.xmin, grid.xmax};
    const double ys[2] = {grid.ymin, grid.ymax};
    double zs[2] = {zmin, zmax};
    if (!automatic && levelCount > 0) {
      zs[0] = levelAt(0);
      zs[1] = levelAt(levelCount - 1);
    }
    AccumulateDataBounds(subplot, xs, ys, is3D ? zs : nullptr, 2);
  }

  const auto levelStyle = [&](int k, StyleRecord* style) {
    *style = styleCount > 0 ? styles[k % styleCount] : *base;
    if (style->flags & StyleDefaultColor) {
      style->flags &= static_cast<uint8_t>(~StyleDefaultColor);
      style->color = style->fillColor = kContourColorCycle[k % 7];
    }
  };

  uint8_t* visited = static_cast<uint8_t*>(free);
  const int32_t start = *window.fill;
  const int32_t R = grid.rows, C = grid.columns;

  // Filled levels paint bands: a polygon whose inside lies above its level
  // takes the colour of the band above the level, one that encloses lower
  // values (a hole) the colour of the band below it. Painted from the
  // largest polygon to the smallest, each place shows the band just inside
  // the innermost polygon around it; places inside none lie below every
  // level and show the lowest band.
  bool filled = false;
  bool defaultColours = false;
  for (int k = 0; k < levelCount && !is3D; ++k) {
    StyleRecord style = styleCount > 0 ? styles[k % styleCount] : *base;
    if (style.flags & StyleFill) {
      filled = true;
      defaultColours = defaultColours || (style.flags & StyleDefaultColor);
    }
  }
  // Levels by value: the bands' order. Tracing follows it for a filled
  // command, so that polygons of equal area are painted upwards.
  int levelOrder[kMostLevels];
  int levelRank[kMostLevels];
  for (int k = 0; k < levelCount; ++k) levelOrder[k] = k;
  // Insertion keeps equal levels in their given order.
  for (int k = 1; filled && k < levelCount; ++k)
    for (int m = k; m > 0 && levelAt(levelOrder[m]) < levelAt(levelOrder[m - 1]); --m)
      std::swap(levelOrder[m], levelOrder[m - 1]);
  for (int k = 0; k < levelCount; ++k) levelRank[levelOrder[k]] = k;
  // The style of band b (0 below the lowest level): the band above level
  // k is k's own.
  const auto bandStyle = [&](int band, StyleRecord* style) {
    if (band == 0) {
      levelStyle(levelOrder[0], style);
      style->color = style->fillColor = kColorWhite;
    } else {
      levelStyle(levelOrder[band - 1], style);
    }
    const int owner = levelOrder[band == 0 ? 0 : band - 1];
    const StyleRecord& given = styleCount > 0 ? styles[owner % styleCount] : *base;
    if ((given.flags & StyleDefaultColor) && (style->flags & StyleFill))
      style->color = style->fillColor = BandColour(band, levelCount + 1);
  };
  if (filled && defaultColours && int64_t{*window.fill} + 21 < window.capacity) {
    StyleRecord style;
    bandStyle(0, &style);
    double* d = window.base + *window.fill + kFullDataSlot;
    const double rect[9] = {4, grid.xmin, grid.xmin, grid.xmax, grid.xmax,
                            grid.ymin, grid.ymax, grid.ymax, grid.ymin};
    std::copy(rect, rect + 9, d);
    AppendIsoLine(window.base, window.fill, *window.fill + kFullDataSlot + 9, kCurveType, &style);
  }
  // Polygons turn clockwise around values above their level when x grows
  // to the right and y upwards; limits given the other way round turn them.
  const double turn = ((grid.xmax > grid.xmin) == (grid.ymax > grid.ymin)) ? 1 : -1;

  for (int ordinal = 0; ordinal < levelCount; ++ordinal) {
    const int k = levelOrder[ordinal];
    const double e = levelAt(k);
    StyleRecord style;
    levelStyle(k, &style);
    const bool close = !is3D && (style.flags & StyleFill);
    std::memset(visited, 0, static_cast<size_t>(values));

    const auto trace = [&](int32_t i0, int32_t j0, int direction) -> int {
      const int64_t fill = *window.fill;
      const int64_t half = (int64_t{window.capacity} - fill - 17) / 2;
      double* xs = window.base + fill + kFullDataSlot + 1;
      double* ys = xs + std::max<int64_t>(half, 0);
      int64_t count = 0;
      if (!TraceIsoLine(grid, e, close, i0, j0, &direction, visited, xs, ys, 2 * half, &count))
        return kPlotOverflow;  // a line cut short would be lost data: grow and repeat
      const int64_t coordinates = is3D ? 3 : 2;
      if (fill + kFullDataSlot + 1 + coordinates * count >= window.capacity) return kPlotOverflow;
      std::memmove(xs + count, ys, count * sizeof(double));
      if (is3D) std::fill(xs + 2 * count, xs + 3 * count, e);
      window.base[fill + kFullDataSlot] = static_cast<double>(count);
      StyleRecord drawn = style;
      if (close) {
        const bool aboveInside = turn * SignedArea(xs, xs + count, count) <= 0;
        bandStyle(levelRank[k] + (aboveInside ? 1 : 0), &drawn);
      }
      AppendIsoLine(window.base, window.fill, fill + kFullDataSlot + 1 + coordinates * count,
                    is3D ? kCurve3DType : kCurveType, &drawn);
      return kOk;
    };
    const int32_t levelStart = *window.fill;
    // The start edges are the walk's own crossings, a value at the level or
    // a missing one (NaN) low on every side: a line that touches the
    // boundary at a grid value equal to its level, or meets a missing value,
    // leaves there and is found again where it comes in (its points beside
    // the missing value have no place and leave a gap).
    const auto high = [&](int32_t i, int32_t j) { return z.re[int64_t{i} * C + j] > e; };
    // An entry a polygon traced before has taken is none (kEnteredThrough*).
    const auto taken = [&](int32_t i, int32_t j, uint8_t mark) { return (visited[int64_t{i} * C + j] & mark) != 0; };
    for (int32_t j = 0; j + 1 < C; ++j)
      if (!high(0, j) && high(0, j + 1) && !taken(0, j, kEnteredThroughRow))
        if (const int status = trace(0, j, 1)) return status;
    for (int32_t j = 0; j + 1 < C; ++j)
      if (!high(R - 1, j + 1) && high(R - 1, j) && !taken(R - 1, j, kEnteredThroughRow))
        if (const int status = trace(R - 1, j, 3)) return status;
    for (int32_t i = 0; i + 1 < R; ++i)
      if (!high(i + 1, 0) && high(i, 0) && !taken(i, 0, kEnteredThroughColumn))
        if (const int status = trace(i, 0, 0)) return status;
    for (int32_t i = 0; i + 1 < R; ++i)
      if (!high(i, C - 1) && high(i + 1, C - 1) && !taken(i, C - 1, kEnteredThroughColumn))
        if (const int status = trace(i, C - 1, 2)) return status;
    const bool boundaryCrossed = *window.fill != levelStart;
    for (int32_t i = 0; i + 1 < R; ++i)
      for (int32_t j = 1; j + 1 < C; ++j)
        if (!taken(i, j, kCrossedEastward) && !high(i + 1, j) && high(i, j)) {
          // A closed polygon ends where it comes back to its first edge, so
          // that no stretch of it is painted twice.
          if (close) visited[int64_t{i} * C + j] |= kCrossedEastward;
          if (const int status = trace(i, j, 0)) return status;
        }
    // No line meets the boundary and the boundary lies above the level: the
    // region above the level is the whole grid but for its holes.
    if (close && !boundaryCrossed && high(0, 0)) {
      if (int64_t{*window.fill} + 21 >= window.capacity) return kPlotOverflow;
      StyleRecord drawn;
      bandStyle(levelRank[k] + 1, &drawn);
      double* d = window.base + *window.fill + kFullDataSlot;
      const double rect[9] = {4, grid.xmin, grid.xmin, grid.xmax, grid.xmax,
                              grid.ymin, grid.ymax, grid.ymax, grid.ymin};
      std::copy(rect, rect + 9, d);
      AppendIsoLine(window.base, window.fill, *window.fill + kFullDataSlot + 9, kCurveType, &drawn);
    }
  }

  if (filled) OrderByArea(ctx, window, start);
  DeleteValues(ctx, 0, n);
  return kOk;
}

}  // namespace oxe
