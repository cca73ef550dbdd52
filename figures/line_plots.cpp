/*
 * Turns the arguments of the plot, polar and line commands into figure objects appended at the
 * window's fill index. The three workers share one path: read the command head and the styles,
 * read the matrices, compare their shapes, check the room, call BeginFigureObjects, write one
 * object after another while advancing the fill, and delete the arguments last. Shape errors and
 * lack of room are returned before BeginFigureObjects, so they leave no partly written object.
 * When there is a subplot, curves widen its data bounds point by point, while infinite lines,
 * having no extent, only seed the bounds of an empty 2-D figure.
 */
#include "figures/line_plots.h"

#include <algorithm>
#include <cmath>

#include "engine/arguments/args.h"
#include "engine/arguments/conversions.h"
#include "engine/values/stack_ops.h"
#include "engine/status.h"
#include "figures/display_list.h"
#include "figures/plot_memory.h"
#include "figures/styles.h"
#include "figures/subplot_camera.h"
#include "figures/subplot_record.h"
#include "figures/subplot_scale.h"
#include "figures/subplot_transforms.h"

namespace oxe {
namespace {


// The result points either into the figure's table or at the caller's own `plain`, so `plain` must
// live as long as the returned pointer is used. `plain` is initialised only when there is no
// table.
const StyleRecord* DrawingStyle(const FigureStyleTable* figureStyle, StyleRecord* plain) {
  if (figureStyle) return &figureStyle->styles[0];
  InitStyleRecord(plain);
  return plain;
}

// The slots a command needs: the marker when the list is empty, then its
// objects. The estimates of the commands are rough; this is what is written.
// Row `line` of a data matrix of 1 or L rows, point `j` of 1 or n columns.
double Point(const PlotMatrix& m, int line, int j) {
  return m.At(m.rows == 1 ? 0 : line, m.columns == 1 ? 0 : j);
}

// Point(m, line, j) for j from 0 to n - 1: a row's points lie side by side,
// and a matrix of one column has one value for them all.
void CopyPoints(const PlotMatrix& m, int line, int n, double* out) {
  // Rows are stored one after another, so row r begins at r * columns. The product is taken in 64
  // bits because a large matrix could exceed int.
  const double* row = m.re + int64_t{m.rows == 1 ? 0 : line} * m.columns;
  if (m.columns == 1) {
    std::fill(out, out + n, row[0]);
  } else {
    std::copy(row, row + n, out);
  }
}

// Where the command's style and positional id are: the first plot-options
// argument (an id may follow it); without one, all arguments are data.
struct PlotArgs {
  int data = 0;          // data arguments
  int style = -1;        // depth, -1 none
  double id = -1;
};

// Resets `data` but leaves `style` and `id` as the caller set them, because `id` may already hold
// the named id. For plot(x, y, style, id), nargin is 4 and the options are found at k = 2; one
// argument follows, so it is read as the id at depth 0, and data becomes 2.
int FindStyleAndId(InterpContext* ctx, int nargin, PlotArgs* args, bool namedId) {
  args->data = nargin;
  for (int k = 0; k < nargin; ++k) {
    if (!IsPlotOptionsArg(ctx, ArgDepth(nargin, k))) continue;
    const int after = nargin - 1 - k;
    // Only an id may follow the options, so two or more later arguments cannot belong to a valid
    // call.
    if (after >= 2) return kWrongType;
    if (after == 1) {
      if (const int status = ReadPositionalIdUnlessNamed(ctx, 0, namedId, &args->id))
        return status;
    }
    args->data = k;
    args->style = ArgDepth(nargin, k);
    break;
  }
  return kOk;
}

}  // namespace

int PlotLines(InterpContext* ctx, int nargin, SubplotRecord* subplot, bool is3D,
              const PlotWindow& window, const FigureStyleTable* figureStyle) {
  int n = nargin;
  PlotArgs args;
  bool namedId = false;
  // Must come before the search for the style: it lowers n by the arguments it takes, and the
  // depths computed below are counted from the new n.
  if (const int status = ReadPlotCommandHead(ctx, &n, &args.id, &namedId)) return status;
  if (const int status = FindStyleAndId(ctx, n, &args, namedId)) return status;
  if (is3D ? args.data != 3 : args.data != 1 && args.data != 2) return kWrongType;

  StyleRecord plain;
  const StyleRecord* base = DrawingStyle(figureStyle, &plain);
  StyleRecord* styles = nullptr;
  int styleCount = 0;
  if (args.style >= 0)
    if (const int status = ReadStyleArg(ctx, args.style, base, &styles, &styleCount)) return status;

  // Read after the style: replacing it may move the values above it.
  PlotMatrix m[3];
  for (int k = 0; k < args.data; ++k)
    if (const int status = ReadPlotMatrix(ctx, ArgDepth(n, k), &m[k])) return status;
  // With a single matrix the data are the ordinates and x stays null; the abscissas then become 1,
  // 2, 3 and so on.
  const PlotMatrix* x = args.data >= 2 ? &m[0] : nullptr;
  const PlotMatrix& y = args.data >= 2 ? m[1] : m[0];
  const PlotMatrix* z = is3D ? &m[2] : nullptr;

  // The largest matrix sets the number of lines and points; the others must match it or have a
  // single row or column, which is then repeated. An x of 1 by 50 with a y of 3 by 50 gives 3
  // lines of 50 points sharing the same x.
  int lines = 0, points = 0;
  for (int k = 0; k < args.data; ++k) {
    lines = std::max(lines, m[k].rows);
    points = std::max(points, m[k].columns);
  }
  for (int k = 0; k < args.data; ++k) {
    if (m[k].rows != 1 && m[k].rows != lines) return kIncompatibleSize;
    if (m[k].columns != 1 && m[k].columns != points) return kIncompatibleSize;
  }

  bool stairs = false, stems = false;
  // Runs at least once so that the base style is examined when no style argument was given.
  for (int i = 0; i < std::max(styleCount, 1); ++i) {
    const StyleRecord* style = StyleForLine(styles, styleCount, i, base);
    stairs = stairs || (style->flags & StyleStairs);
    stems = stems || (style->flags & StyleStems);
  }
  // A stairs line doubles its inner points; one of no points stays empty.
  const int64_t stored = !is3D && stairs && points > 0 ? 2 * int64_t{points} - 1 : points;
  const int64_t coordinates = is3D ? 3 : 2;
  // Room is counted as if every line were stairs as soon as one style is. This is an upper bound
  // for mixed styles; the fill later advances by what each line really takes.
  const int64_t objectSlots = kFullDataSlot + 1 + coordinates * stored;
  const int64_t estimate = 4 * int64_t{lines} * (points + 1);
  // The larger of the two counts is requested, since either may win. One 2-D line of 100 points
  // has an estimate of 4 * 101 = 404 slots but fills 13 + 200 = 213, while one of a single point
  // has an estimate of 8 and fills 15.
  if (const int status = CheckPlotRoom(
          window, std::max(estimate, WithSubplotMarker(window, int64_t{lines} * objectSlots))))
    return status;
  if (const int status = BeginFigureObjects(window, subplot)) return status;

  const bool empty = (x && x->rows == 0) || y.rows == 0 || (z && z->rows == 0);
  for (int i = 0; i < lines && !empty; ++i) {
    const StyleRecord* style = StyleForLine(styles, styleCount, i, base);
    const bool lineStairs = !is3D && (style->flags & StyleStairs) && points > 0;
    const int64_t count = lineStairs ? 2 * int64_t{points} - 1 : points;
    // Taken anew for each line, because the fill has moved past the previous object.
    double* object = window.base + *window.fill;
    WriteObjectHeader(object, is3D ? kCurve3DType : kCurveType, args.id, i + 1,
                kFullStyleSlots + 1 + coordinates * count);
    WriteObjectStyle(window.base, *window.fill, style, false);
    // The count is that of the stored points, which for stairs differs from the number given: 3
    // points are stored as 5. The places of y and z are derived from it, so it must agree with the
    // length in the header.
    object[kFullDataSlot] = static_cast<double>(count);
    double* xs = object + kFullDataSlot + 1;
    double* ys = xs + count;
    double* zs = is3D ? ys + count : nullptr;
    const auto xAt = [&](int j) { return x ? Point(*x, i, j) : j + 1.0; };
    if (lineStairs) {
      // Points (1, 4), (2, 5), (3, 6) become x = 1, 2, 2, 3, 3 and y = 4, 4, 5, 5, 6. Slot 2j - 2
      // must be filled before slot 2j - 1 copies its y, hence the ascending order.
      for (int j = 0; j < points; ++j) {
        const double xv = xAt(j), yv = Point(y, i, j);
        if (j > 0) {
          xs[2 * j - 1] = xv;
          ys[2 * j - 1] = ys[2 * j - 2];
        }
        xs[2 * j] = xv;
        ys[2 * j] = yv;
      }
      // x0, x1, x1, x2, ...: each new x first keeps the previous y.
    } else {
      if (x) {
        CopyPoints(*x, i, points, xs);
      } else {
        for (int j = 0; j < points; ++j) xs[j] = j + 1.0;
      }
      CopyPoints(y, i, points, ys);
      if (zs) CopyPoints(*z, i, points, zs);
    }
    *window.fill += static_cast<int32_t>(kObjectHeaderSlots + kFullStyleSlots + 1 + coordinates * count);
    if (subplot) {
      if (is3D) MarkSubplot3D(subplot, true);
      // The bounds are taken from the stored coordinates, after the broadcast and the doubling, so
      // the same call serves plain and stairs lines.
      AccumulateDataBounds(subplot, xs, ys, zs, static_cast<int>(count));
      if (is3D && (style->flags & StyleStairs)) IncludeBaselineInBounds(subplot, false, false, true);
      if (!is3D && (style->flags & StyleStems)) IncludeBaselineInBounds(subplot, false, true, false);
    }
  }
  // The arguments stay on the stack until the last object is written, because the styles and
  // matrices were read from them.
  DeleteValues(ctx, 0, n);
  return kOk;
}

namespace {

// What the line forms read before their data: a named id, the plot
// properties, then at most four positional arguments, the fourth an id (the
// named one wins) and the third a style. n: the argument count, reduced by
// what was taken.
struct LineFormHead {
  double id = -1;
  StyleRecord plain;
  // May point at `plain` in this same structure. A copy of the structure would keep pointing into
  // the one it was copied from, so it is filled in place and passed by pointer.
  const StyleRecord* base = nullptr;
  StyleRecord* styles = nullptr;
  int styleCount = 0;
};

// Unlike FindStyleAndId, this goes by position alone: a third argument is taken as the style
// whatever its type. A lower limit on the argument count is left to the caller or to `signature`.
int ReadLineFormHead(InterpContext* ctx, int* n, const char* signature,
                     const FigureStyleTable* figureStyle, LineFormHead* head) {
  bool namedId = false;
  if (const int status = ReadPlotCommandHead(ctx, n, &head->id, &namedId,
                                             OtherNamedArgs::plotProperties, signature))
    return status;
  if (*n > 4) return kTooManyArgin;
  // With four arguments the id is the last one, at depth 0. It is read before the style so that
  // the depths still match the order of the call.
  if (*n == 4) {
    if (const int status = ReadPositionalIdUnlessNamed(ctx, 0, namedId, &head->id))
      return status;
  }
  head->base = DrawingStyle(figureStyle, &head->plain);
  if (*n >= 3)
    return ReadStyleArg(ctx, ArgDepth(*n, 2), head->base, &head->styles, &head->styleCount);
  return kOk;
}

// A polar plot is viewed about its origin: the bounds take the square of
// the largest radius, so that every circle about the origin up to the
// data's reach is whole.
void WidenToPolarSquare(SubplotRecord* subplot, const double* xs, const double* ys, int n) {
  double reach = 0;
  for (int j = 0; j < n; ++j) {
    const double r = std::hypot(xs[j], ys[j]);
    // Points with an infinite or NaN radius are passed over; one of them would otherwise spoil the
    // square for the whole line.
    if (std::isfinite(r)) reach = std::fmax(reach, r);
  }
  // With no points, or all of them at the origin, there is no square to add and the bounds stay as
  // they were.
  if (!(reach > 0)) return;
  // The same pair serves as x and y, giving two opposite corners. A single point (3, 4) has radius
  // 5 and widens the bounds to -5 .. 5 in both directions.
  const double corners[2] = {-reach, reach};
  AccumulateDataBounds(subplot, corners, corners, nullptr, 2);
}

}  // namespace

int PlotPolar(InterpContext* ctx, int nargin, SubplotRecord* subplot, const PlotWindow& window,
              const FigureStyleTable* figureStyle) {
  int n = nargin;
  LineFormHead head;
  if (const int status = ReadLineFormHead(ctx, &n, "AA", figureStyle, &head)) return status;
  const double id = head.id;
  const StyleRecord* base = head.base;
  StyleRecord* styles = head.styles;
  const int styleCount = head.styleCount;
  PlotMatrix theta, rho;
  if (const int status = ReadPlotMatrix(ctx, ArgDepth(n, 0), &theta)) return status;
  if (const int status = ReadPlotMatrix(ctx, ArgDepth(n, 1), &rho)) return status;
  const bool rowsAgree = theta.rows == rho.rows || theta.rows == 1 || rho.rows == 1;
  // A single row is repeated against several, but the columns must agree exactly; a scalar radius
  // is not spread over many angles here.
  if (!rowsAgree || theta.columns != rho.columns) return kIncompatibleSize;
  const int lines = std::max(theta.rows, rho.rows);
  const int points = theta.columns;

  const int64_t estimate = 2 * int64_t{lines} * (points + 2);
  const int64_t objectSlots = kFullDataSlot + 1 + 2 * int64_t{points};
  if (const int status =
          CheckPlotRoom(window, std::max(estimate, WithSubplotMarker(window, lines * objectSlots))))
    return status;
  if (const int status = BeginFigureObjects(window, subplot)) return status;
  // Equal scales on both axes keep circles round. This is set even if no line follows, whereas the
  // polar mark is set with the first line written.
  if (subplot) subplot->scaleFlags |= ScaleEqual;

  for (int i = 0; i < lines && theta.rows > 0 && rho.rows > 0; ++i) {
    const StyleRecord* style = StyleForLine(styles, styleCount, i, base);
    double* object = window.base + *window.fill;
    WriteObjectHeader(object, kCurveType, id, i + 1, kFullStyleSlots + 1 + 2 * int64_t{points});
    WriteObjectStyle(window.base, *window.fill, style, false);
    object[kFullDataSlot] = points;
    double* xs = object + kFullDataSlot + 1;
    double* ys = xs + points;
    for (int j = 0; j < points; ++j) {
      const double t = theta.At(theta.rows == 1 ? 0 : i, j);
      const double r = rho.At(rho.rows == 1 ? 0 : i, j);
      // A negative radius needs no special case: the point lands on the opposite side of the
      // origin.
      xs[j] = r * std::cos(t);
      ys[j] = r * std::sin(t);
    }
    *window.fill += static_cast<int32_t>(objectSlots);
    if (subplot) {
      subplot->polar = 1;
      AccumulateDataBounds(subplot, xs, ys, nullptr, points);
      WidenToPolarSquare(subplot, xs, ys, points);
      if (style->flags & StyleStems) IncludeBaselineInBounds(subplot, true, true, false);
    }
  }
  DeleteValues(ctx, 0, n);
  return kOk;
}

namespace {

// The two planes through p that contain the direction d, leaving out the
// one that the direction's largest component would make degenerate.
void PlanesThroughPoint(const double* d, const double* p, double* out) {
  int largest = 0;
  for (int k = 1; k < 3; ++k)
    if (std::fabs(d[k]) > std::fabs(d[largest])) largest = k;
  // Each row is a, b, c, d of a x + b y + c z = d. Its normal is perpendicular to the direction,
  // and its constant is the normal applied to p, so the plane holds the whole line.
  const double planes[3][4] = {
      {d[1], -d[0], 0, d[1] * p[0] - d[0] * p[1]},   // not along z
      {0, d[2], -d[1], d[2] * p[1] - d[1] * p[2]},   // not along x
      {-d[2], 0, d[0], d[0] * p[2] - d[2] * p[0]},   // not along y
  };
  // For direction (0, 0, 1) through (2, 3, 5) the largest component is z, and the first plane
  // would be all zeros. The other two give y = 3 and -x = -2, which meet in the wanted line.
  const int skip = largest == 2 ? 0 : largest == 0 ? 1 : 2;
  int written = 0;
  for (int k = 0; k < 3; ++k) {
    if (k == skip) continue;
    std::copy(planes[k], planes[k] + 4, out + 4 * written++);
  }
}

// The points that seed the bounds of a figure's first infinite line.
void SeedLineBounds(SubplotRecord* subplot, bool points, double a, double b, double c,
                    const double* p) {
  double xs[2], ys[2];
  if (points) {
    xs[0] = p[0] - 1;
    xs[1] = p[0] + 1;
    ys[0] = p[1] - 1;
    ys[1] = p[1] + 1;
  } else if (std::fabs(b) > std::fabs(a)) {
    // Uses the crossing with the y axis, the one that stays near for a flat line. A line through
    // the origin would give a box of no size, so 1 stands in for the crossing. For y = 4 the
    // corners are (2, 0) and (-2, 4).
    const double y0 = std::fabs(c) < 1e-6 ? 1 : c / b;
    xs[0] = y0 / 2;
    ys[0] = 0;
    xs[1] = -y0 / 2;
    ys[1] = y0;
  } else {
    // The same with the axes exchanged, for steep lines: 2 x = 6 crosses at 3 and gives the
    // corners (0, 1.5) and (3, -1.5).
    const double x0 = std::fabs(c) < 1e-6 ? 1 : c / a;
    xs[0] = 0;
    ys[0] = x0 / 2;
    xs[1] = x0;
    ys[1] = -x0 / 2;
  }
  AccumulateDataBounds(subplot, xs, ys, nullptr, 2);
}

}  // namespace

int PlotInfiniteLines(InterpContext* ctx, int nargin, SubplotRecord* subplot, bool is3D,
                      const PlotWindow& window, const FigureStyleTable* figureStyle) {
  int n = nargin;
  LineFormHead head;
  if (const int status = ReadLineFormHead(ctx, &n, nullptr, figureStyle, &head)) return status;
  const double id = head.id;
  const StyleRecord* base = head.base;
  StyleRecord* styles = head.styles;
  const int styleCount = head.styleCount;
  if (n < 2) return kTooFewArgin;
  PlotMatrix first, second;
  if (const int status = ReadPlotMatrix(ctx, ArgDepth(n, 0), &first)) return status;
  if (const int status = ReadPlotMatrix(ctx, ArgDepth(n, 1), &second)) return status;

  const int width = is3D ? 3 : 2;
  // The width of the second matrix alone tells the two forms apart: one column holds constants,
  // and as many columns as there are dimensions hold points, which makes the first matrix
  // directions.
  const bool points = second.columns == width;
  if (second.columns != 1 && !points && second.rows > 0) return kBadSize;
  if (first.rows > 0 && first.columns != width) return kBadSize;
  // One empty matrix against a single row means no lines rather than a size error: the arguments
  // are consumed and nothing is drawn.
  if ((first.rows == 0 && second.rows == 1) || (second.rows == 0 && first.rows == 1)) {
    DeleteValues(ctx, 0, n);
    return kOk;
  }
  if (first.rows != second.rows && first.rows != 1 && second.rows != 1) return kIncompatibleSize;
  const int rows = std::max(first.rows, second.rows);
  // In 3-D several rows are accepted only as pairs of planes, so their number must be even. The
  // form with a point takes one row, as does a lone plane.
  if (is3D && rows > 1 && (points || rows % 2 != 0)) return kBadSize;

  // line3 with constants pairs its rows; every other form is a row an object.
  const int objects = is3D && !points ? (rows + 1) / 2 : rows;
  const int64_t objectSlots = kObjectHeaderSlots + kShortStyleSlots + (is3D ? 8 : 3);
  // Lower than what is written, 11 slots for a 2-D line and 16 for a 3-D one, so the exact count
  // decides whenever there are objects.
  const int64_t estimate =
      !is3D ? 7 * int64_t{first.rows} : 12 * ((int64_t{first.rows} + 1) / 2);
  if (const int status =
          CheckPlotRoom(window, std::max(estimate, WithSubplotMarker(window, objects * objectSlots))))
    return status;
  // Must be read before BeginFigureObjects, which may put the subplot marker into the empty list
  // and so move the fill.
  const bool firstObjects = *window.fill == 0;
  if (const int status = BeginFigureObjects(window, subplot)) return status;
  const auto row = [](const PlotMatrix& m, int r) { return m.re + int64_t{m.rows == 1 ? 0 : r} * m.columns; };
  // Only the first row seeds the bounds. With rows above 0, the size checks have already ensured
  // that neither matrix is empty, so row 0 exists in both.
  if (!is3D && firstObjects && subplot && rows > 0) {
    const double* a = row(first, 0);
    const double* s = row(second, 0);
    SeedLineBounds(subplot, points, a[0], a[1], s[0], s);
  }

  for (int k = 0; k < objects; ++k) {
    // Paired rows advance by two: object 0 takes rows 0 and 1, object 1 takes rows 2 and 3.
    const int r = is3D && !points ? 2 * k : k;
    double* object = window.base + *window.fill;
    double* data = object + kObjectHeaderSlots + kShortStyleSlots;
    const double* a = row(first, r);
    const double* s = row(second, r);
    if (!is3D && !points) {
      data[0] = a[0];
      data[1] = a[1];
      data[2] = s[0];
    } else if (!is3D) {
      // Turns direction and point into an equation with the normal (dy, -dx). Direction (1, 2)
      // through (3, 4) gives 2 x - y = 2, which the point satisfies: 6 - 4 = 2.
      data[0] = a[1];
      data[1] = -a[0];
      data[2] = a[1] * s[0] - a[0] * s[1];
    } else if (points) {
      PlanesThroughPoint(a, s, data);
    } else {
      std::copy(a, a + 3, data);
      data[3] = s[0];
      // False only for a lone row, whose second plane is then filled with zeros; the object keeps
      // its fixed size of eight values.
      if (r + 1 < rows) {
        const double* a2 = row(first, r + 1);
        std::copy(a2, a2 + 3, data + 4);
        data[7] = row(second, r + 1)[0];
      } else {
        std::fill(data + 4, data + 8, 0.0);
      }
    }
    WriteObjectHeader(object, is3D ? kPlaneType : kInfiniteLineType, id, k + 1,
                objectSlots - kObjectHeaderSlots);
    WriteObjectStyle(window.base, *window.fill, StyleForLine(styles, styleCount, r, base), true);
    *window.fill += static_cast<int32_t>(objectSlots);
  }
  DeleteValues(ctx, 0, n);
  return kOk;
}

}  // namespace oxe
