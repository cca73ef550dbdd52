/*
 * Draws filled areas, bars and circles by turning stack arguments into display-list objects of
 * doubles. Each command reads and checks its arguments first, then computes the full object size,
 * asks CheckPlotRoom for it, calls BeginFigureObjects, and only then writes at the window's fill
 * index and moves that index on. When a subplot is given, its data bounds are widened by the new
 * shapes. The arguments are deleted from the stack only on success; an error return leaves them in
 * place. Empty areas or circles succeed without starting any object.
 */
#include "figures/shape_plots.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "engine/arguments/args.h"
#include "engine/values/stack_ops.h"
#include "engine/status.h"
#include "figures/display_list.h"
#include "figures/plot_memory.h"
#include "figures/styles.h"
#include "figures/subplot_record.h"
#include "figures/subplot_transforms.h"
#include "base/math_constants.h"

namespace oxe {
namespace {


// A shape without a fill of its own is filled with the cycle's colour.
void FillFromCycle(StyleRecord* style, int k) {
  // The default-colour flag has to go: ReadObjectStyle takes stored colours only when it is clear,
  // so a cycle colour written with the flag still set would be ignored on reading.
  style->flags = static_cast<uint8_t>((style->flags | StyleFill) & ~StyleDefaultColor);
  style->fillColor = kAreaColorCycle[k % 7];
}

}  // namespace

// Builds one closed polygon per column in two passes: the first fills in coordinates from column 0
// up, since a stacked column adds to the finished one below it, and the second writes headers and
// styles in list order while advancing the fill index.
int PlotAreas(InterpContext* ctx, int nargin, SubplotRecord* subplot, const PlotWindow& window) {
  int n = nargin;
  double id = -1;
  bool namedId = false;
  if (const int status = ReadPlotCommandHead(ctx, &n, &id, &namedId)) return status;

  // Everything before the first options argument is data, and at most one argument, the id, may
  // follow it. For area(x, y, style, 7), n is 4, the style is found at k = 2, so data is 2 and
  // styleDepth is 1, which tells that an id lies above it.
  int data = n, styleDepth = -1;
  for (int k = 0; k < n; ++k) {
    if (!IsPlotOptionsArg(ctx, ArgDepth(n, k))) continue;
    if (n - 1 - k > 1) return kBadArg;
    data = k;
    styleDepth = ArgDepth(n, k);
    break;
  }
  if (data < 1 || data > 3) return kBadArg;
  if (styleDepth == 1) {
    if (const int status = ReadPositionalIdUnlessNamed(ctx, 0, namedId, &id))
      return status;
  }
  StyleRecord filled;
  InitStyleRecord(&filled);
  filled.flags |= StyleFill;
  StyleRecord* styles = nullptr;
  int styleCount = 0;
  if (styleDepth >= 0)
    if (const int status = ReadStyleArg(ctx, styleDepth, &filled, &styles, &styleCount))
      return status;

  double baseLevel = 0;
  if (data == 3)
    if (const int status = GetRealScalarArg(ctx, ArgDepth(n, 2), &baseLevel)) return status;
  PlotMatrix y, xm;
  if (const int status = ReadPlotMatrix(ctx, ArgDepth(n, data >= 2 ? 1 : 0), &y)) return status;
  const PlotMatrix* x = nullptr;
  if (data >= 2) {
    if (const int status = ReadPlotMatrix(ctx, ArgDepth(n, 0), &xm)) return status;
    x = &xm;
  }
  // Without x the positions are 1, 2, 3 and so on, so y alone gives the point count and x counts
  // as one column. A single column on either side is shared by all columns of the other; otherwise
  // the column counts must agree.
  const int xr = x ? x->rows : y.rows;
  const int xc = x ? x->columns : (y.columns == 0 ? 0 : 1);
  if (xc != y.columns && xc != 1 && y.columns != 1) return kIncompatibleSize;
  if (xr != y.rows && xr != 0 && y.rows != 0) return kIncompatibleSize;
  // An x or y without rows has no points to close the polygon with.
  if (xr == 0 || y.rows == 0) {
    DeleteValues(ctx, 0, n);
    return kOk;
  }

  const int64_t areas = std::max(xc, y.columns);
  const int64_t points = xr;
  // Two extra points close the polygon along the base level. With 3 points m is 5, and the object
  // takes 4 header, 8 style, 1 count and 10 coordinate slots, 23 in all.
  const int64_t m = points + 2;
  const int64_t objectSlots = kObjectHeaderSlots + kFullStyleSlots + 1 + 2 * m;
  const int64_t estimate = 4 * areas + 2 * (areas + 2) * points;
  if (const int status =
          CheckPlotRoom(window, std::max(estimate, WithSubplotMarker(window, areas * objectSlots))))
    return status;
  if (const int status = BeginFigureObjects(window, subplot)) return status;

  // The last column comes first, so the areas are laid out from the fill in
  // reverse; stacked columns are summed into their objects in column order.
  const bool stacked = x == nullptr || x->columns == 1;
  double* first = window.base + *window.fill;
  // Column j sits at place areas - 1 - j: of three columns, column 2 starts at the fill index and
  // column 0 comes two objects later. All objects have the same size, so any of them can be
  // addressed before the fill index moves.
  const auto objectOf = [&](int64_t j) { return first + (areas - 1 - j) * objectSlots; };
  for (int64_t j = 0; j < areas; ++j) {
    double* object = objectOf(j);
    double* xs = object + kObjectHeaderSlots + kFullStyleSlots + 1;
    double* ys = xs + m;
    const int yc = y.columns == 1 ? 0 : static_cast<int>(j);
    // This points at the y values already written for column j - 1, which are themselves sums, so
    // one addition per point is enough. A NaN in one column therefore carries on into every column
    // stacked above it.
    const double* below = stacked && j > 0 ? objectOf(j - 1) + kObjectHeaderSlots + kFullStyleSlots + 1 + m
                                           : nullptr;
    for (int64_t i = 0; i < points; ++i) {
      const double v = y.At(static_cast<int>(i), yc);
      ys[i] = below ? below[i] + v : v;
      xs[i] = x ? x->At(static_cast<int>(i), x->columns == 1 ? 0 : static_cast<int>(j))
                : static_cast<double>(i + 1);
    }
    // The outline drops to the base level at the last x and returns to the first. For x = 1, 2, 3,
    // y = 4, 5, 6 and base 0 the stored points are x = 1, 2, 3, 3, 1 and y = 4, 5, 6, 0, 0.
    xs[points] = xs[points - 1];
    xs[points + 1] = xs[0];
    ys[points] = baseLevel;
    ys[points + 1] = baseLevel;
  }
  // Going down from the last column visits the objects in the order they lie in memory, so each
  // step of the fill index passes exactly the object just completed. Styles, cycle colours and the
  // line index still follow the column number j, not the place in the list.
  for (int64_t j = areas - 1; j >= 0; --j) {
    double* object = objectOf(j);
    StyleRecord style;
    if (styleCount > 0) {
      style = styles[j % styleCount];
    } else {
      InitStyleRecord(&style);
      style.lineStyle = 0;
    }
    if (!(style.flags & StyleFill)) FillFromCycle(&style, static_cast<int>(j % 7));
    WriteObjectHeader(object, kAreaType, id, j + 1, objectSlots - kObjectHeaderSlots);
    WriteObjectStyle(window.base, static_cast<int>(object - window.base), &style, false);
    object[kObjectHeaderSlots + kFullStyleSlots] = static_cast<double>(m);
    *window.fill += static_cast<int32_t>(objectSlots);
    if (subplot) {
      double* xs = object + kObjectHeaderSlots + kFullStyleSlots + 1;
      // All m points are passed, closing points included, so the base level counts towards the y
      // range.
      AccumulateDataBounds(subplot, xs, xs + m, nullptr, static_cast<int>(m));
    }
  }
  DeleteValues(ctx, 0, n);
  return kOk;
}

namespace {

// Grouped bars stand side by side, stacked bars add up row by row, and interval bars span from one
// row of y to the next, using two rows per object.
enum BarKind { kGrouped, kStacked, kInterval };

// Only the first letter counts, in either case, so 's' and 'stacked' mean the same. An empty
// string gives grouped bars, and any other first letter is refused with kUnknownOption.
int ReadBarKind(InterpContext* ctx, int depth, BarKind* kind) {
  uint16_t* chars = nullptr;
  int length = 0;
  if (const int status = GetStringArg(ctx, depth, &chars, &length)) return status;
  const int c = length > 0 ? chars[0] : 'g';
  if (c == 's' || c == 'S') *kind = kStacked;
  else if (c == 'i' || c == 'I') *kind = kInterval;
  else if (c == 'g' || c == 'G') *kind = kGrouped;
  else return kUnknownOption;
  return kOk;
}

}  // namespace

// Makes one bar object per row of y (per pair of rows for interval bars), with the columns as
// positions. Values are laid down first, because stacking reads neighbouring objects, and then
// headers, styles and shifted positions are added.
int PlotBars(InterpContext* ctx, bool isHorizontal, int nargin, SubplotRecord* subplot,
             const PlotWindow& window) {
  int n = nargin;
  double id = -1;
  bool namedId = false;
  if (const int status = ReadPlotCommandHead(ctx, &n, &id, &namedId)) return status;

  // The positional arguments, without a trailing id.
  int args = n;
  // A numeric last argument counts as an id only from four arguments on, so in bar(x, y, widths)
  // the third one stays data. The id remains on the stack, which is why depths below are still
  // computed from n while args leaves it out.
  if (n >= 4 && IsPlainNumeric(ctx, 0) && !IsString(ctx, 0)) {
    if (const int status = ReadPositionalIdUnlessNamed(ctx, 0, namedId, &id))
      return status;
    args = n - 1;
  }
  int data = args;
  for (int k = 0; k < args; ++k) {
    const int depth = ArgDepth(n, k);
    if (IsString(ctx, depth) || IsPlotOptionsArg(ctx, depth)) {
      data = k;
      break;
    }
  }
  if (data < 1 || data > 3) return kBadArg;
  BarKind kind = kGrouped;
  int styleArg = data;
  // A string straight after the data is always read as the kind, so a style given as a string has
  // to come after a kind.
  if (data < args && IsString(ctx, ArgDepth(n, data))) {
    if (const int status = ReadBarKind(ctx, ArgDepth(n, data), &kind)) return status;
    ++styleArg;
  }
  if (styleArg + 1 < args) return kBadArg;
  StyleRecord* styles = nullptr;
  int styleCount = 0;
  if (styleArg < args) {
    StyleRecord base;
    InitStyleRecord(&base);
    base.lineStyle = 0;
    if (const int status = ReadStyleArg(ctx, ArgDepth(n, styleArg), &base, &styles, &styleCount))
      return status;
    for (int k = 0; k < styleCount; ++k) {
      StyleRecord& s = styles[k];
      // The base style has no line, so a line style still at 0 together with a colour of its own
      // means that only a colour was chosen. That colour then fills the bar.
      if (s.lineStyle == 0 && !(s.flags & StyleDefaultColor)) {
        s.fillColor = s.color;
        s.flags |= StyleFill;
      }
    }
  }

  double barWidth = 0.8, groupWidth = 0.8;
  if (data == 3) {
    PlotMatrix widths;
    if (const int status = ReadPlotMatrix(ctx, ArgDepth(n, 2), &widths)) return status;
    // An empty widths matrix keeps both defaults, one value sets the bar width, and a second sets
    // the group width.
    const int64_t count = int64_t{widths.rows} * widths.columns;
    if (count > 2) return kBadSize;
    if (count >= 1) barWidth = widths.re[0];
    if (count == 2) groupWidth = widths.re[1];
  }
  PlotMatrix y, xm;
  if (const int status = ReadPlotMatrix(ctx, ArgDepth(n, data >= 2 ? 1 : 0), &y)) return status;
  const PlotMatrix* x = nullptr;
  if (data >= 2) {
    if (const int status = ReadPlotMatrix(ctx, ArgDepth(n, 0), &xm)) return status;
    // An empty x is treated like a missing one, giving positions 1 to l.
    if (int64_t{xm.rows} * xm.columns > 0) {
      if (xm.columns != y.columns) return kIncompatibleSize;
      x = &xm;
    }
  }
  int64_t objects = y.rows;
  const int64_t l = y.columns;
  if (kind == kInterval) {
    if (objects % 2 != 0) return kBadSize;
    objects /= 2;
  }
  // Each object needs its own row of x when x has several.
  if (x && x->rows > 1 && x->rows < objects) return kIncompatibleSize;

  // The spacing the widths follow: of the first two positions, or of the
  // first two neighbours that have a place where those have none (a
  // missing position would make every bar's width NaN, and none drawn).
  double step = 1;
  if (x && x->columns > 1) {
    step = x->At(0, 1) - x->At(0, 0);
    for (int j = 1; !std::isfinite(step) && j + 1 < x->columns; ++j) step = x->At(0, j + 1) - x->At(0, j);
    if (!std::isfinite(step)) step = 1;
  }
  double t = 0, v = 0, width = barWidth;
  if (kind == kStacked) {
  } else if (objects == 1) {
    width = barWidth * step;
  } else if (objects >= 2) {
    // v is the distance between neighbouring bars of a group and t the offset of the first bar's
    // centre. With two rows, both widths 0.8 and step 1, v is 0.8 / 1.8 = 0.444, the bar width
    // 0.356 and t -0.222; the second bar lies at +0.222, and the group reaches from -0.4 to 0.4.
    // Stacked bars share one centre, so t and v stay 0 for them.
    v = groupWidth * step / (static_cast<double>(objects) - 1 + barWidth);
    width = barWidth * v;
    t = -groupWidth * step / 2 + barWidth * v / 2;
  }

  const int64_t valueSlots = kind == kInterval ? 2 * l : l;
  const int64_t objectSlots = kObjectHeaderSlots + kShortStyleSlots + 3 + l + valueSlots;
  const int64_t estimate = (3 * l + 7) * objects;
  if (const int status =
          CheckPlotRoom(window, std::max(estimate, WithSubplotMarker(window, objects * objectSlots))))
    return status;
  if (const int status = BeginFigureObjects(window, subplot)) return status;

  double* first = window.base + *window.fill;
  const auto objectAt = [&](int64_t k) { return first + k * objectSlots; };
  const auto valuesAt = [&](int64_t k) { return objectAt(k) + kObjectHeaderSlots + kShortStyleSlots + 3 + l; };
  // Copying whole rows this way relies on PlotMatrix keeping each row contiguous.
  const auto yRow = [&](int64_t r) { return y.re + r * l; };
  // Values first: stacked rows are summed from the first row on, into the
  // objects that take them from the last row on.
  for (int64_t k = 0; k < objects; ++k) {
    double* values = valuesAt(k);
    if (kind == kInterval) {
      std::copy(yRow(2 * k + 1), yRow(2 * k + 1) + l, values);
      std::copy(yRow(2 * k), yRow(2 * k) + l, values + l);
    } else if (kind == kStacked) {
      const int64_t r = k;  // row r goes to object objects - 1 - r
      double* out = valuesAt(objects - 1 - r);
      // Row r - 1 was summed into the object just after this one. With three rows, object 2 holds
      // row 0, object 1 rows 0 and 1, and object 0 the full sum, so r must rise from 0.
      const double* below = r > 0 ? valuesAt(objects - r) : nullptr;
      for (int64_t j = 0; j < l; ++j) out[j] = below ? below[j] + yRow(r)[j] : yRow(r)[j];
    } else {
      std::copy(yRow(k), yRow(k) + l, values);
    }
  }
  const double firstOffset = t;
  for (int64_t k = 0; k < objects; ++k) {
    double* object = objectAt(k);
    // Colours and styles go by the row of y, which for stacked bars runs against the list order.
    const int64_t r = kind == kStacked ? objects - k - 1 : k;
    StyleRecord style;
    if (styleCount > 1) {
      style = styles[r % styleCount];
    } else {
      if (styleCount == 1) {
        style = styles[0];
      } else {
        InitStyleRecord(&style);
        style.flags |= StyleFill;
        style.lineStyle = 0;
      }
      if (style.flags & StyleDefaultColor) {
        style.flags &= static_cast<uint8_t>(~StyleDefaultColor);
        style.color = style.fillColor = kAreaColorCycle[r % 7];
      }
    }
    // The line index is the 1-based row of y that the object stands for; an interval object names
    // the first row of its pair, so the second object gets 3.
    const int64_t lineIndex = kind == kStacked ? objects - k : kind == kInterval ? 2 * k + 1 : k + 1;
    WriteObjectHeader(object, kBarType, id, lineIndex, objectSlots - kObjectHeaderSlots);
    WriteObjectStyle(window.base, static_cast<int>(object - window.base), &style, true);
    double* d = object + kObjectHeaderSlots + kShortStyleSlots;
    d[0] = (isHorizontal ? 1 : 0) + (kind == kInterval ? 2 : 0);
    d[1] = width;
    d[2] = static_cast<double>(l);
    const int xRow = x && x->rows > 1 ? static_cast<int>(k) : 0;
    for (int64_t j = 0; j < l; ++j)
      d[3 + j] = (x ? x->At(xRow, static_cast<int>(j)) : static_cast<double>(j + 1)) + t;
    t += v;
  }
  *window.fill += static_cast<int32_t>(objects * objectSlots);

  if (subplot && objects > 0) {
    double lo = 0, hi = 0;
    if (x) {
      // The extreme positions that have a place.
      if (!FiniteRange(x->re, x->rows * x->columns, &lo, &hi)) lo = hi = NAN;
    } else {
      lo = 1;
      hi = static_cast<double>(l);
    }
    const double span = static_cast<double>(objects - 1) * v;
    // The bounds take in the outer edges of the bars, not just their centres. In the two-row
    // example above with three columns, they run from 0.6 to 3.4. Grouped and stacked bars also
    // bring 0 into the value range, where they start, while interval bars pass NaN instead.
    double positions[2] = {firstOffset - width / 2 + lo, firstOffset + span + width / 2 + hi};
    double values[2] = {kind == kInterval ? kNaN : 0, kind == kInterval ? kNaN : 0};
    const auto widen = [&](const double* p, const double* q, int count) {
      if (isHorizontal) AccumulateDataBounds(subplot, q, p, nullptr, count);
      else AccumulateDataBounds(subplot, p, q, nullptr, count);
    };
    widen(positions, values, 2);
    for (int64_t k = 0; k < objects; ++k) {
      const double* d = objectAt(k) + kObjectHeaderSlots + kShortStyleSlots;
      widen(d + 3, d + 3 + l, static_cast<int>(l));
      // An interval object has two value rows, and this covers the second one stored.
      if (kind == kInterval) widen(d + 3, d + 3 + 2 * l, static_cast<int>(l));
    }
  }
  DeleteValues(ctx, 0, n);
  return kOk;
}

// Stores all circles in one object when they share a style, and one object per circle when several
// styles are given, since an object carries a single style.
int PlotCircles(InterpContext* ctx, int nargin, SubplotRecord* subplot, const PlotWindow& window,
                const FigureStyleTable* figureStyle) {
  int n = nargin;
  double id = -1;
  bool namedId = false;
  if (const int status = ReadPlotCommandHead(ctx, &n, &id, &namedId)) return status;
  if (n > 5) return kTooManyArgin;
  if (n < 3) return kTooFewArgin;
  if (n == 5) {
    if (const int status = ReadPositionalIdUnlessNamed(ctx, 0, namedId, &id))
      return status;
  }
  StyleRecord plain;
  InitStyleRecord(&plain);
  const StyleRecord* base = figureStyle ? &figureStyle->styles[0] : &plain;
  StyleRecord* styles = nullptr;
  int styleCount = 0;
  if (n >= 4)
    if (const int status = ReadStyleArg(ctx, ArgDepth(n, 3), base, &styles, &styleCount))
      return status;

  // Element-wise: one element count, single elements expanding.
  const double* v[3];
  int numel[3];
  int64_t count = 1;
  int32_t shape[16];
  int shapeDims = 0;
  for (int k = 0; k < 3; ++k) {
    int ndims = 0;
    int32_t dims[16];
    double* re = nullptr;
    if (const int status =
            GetDoubleArrayArg(ctx, ArgDepth(n, k), &ndims, dims, &numel[k], &re, nullptr))
      return status;
    v[k] = re;
    if (numel[k] == 1) continue;
    // The first argument that is not a single element fixes the count and shape, and later ones
    // must match it in every dimension: a 1x5 x with a 5x1 y is refused, while a single radius
    // serves all five circles.
    if (shapeDims == 0 && count == 1) {
      count = numel[k];
      shapeDims = ndims;
      std::copy(dims, dims + ndims, shape);
    } else if (ndims != shapeDims || !std::equal(dims, dims + ndims, shape)) {
      return kIncompatibleSize;
    }
  }
  if (count == 0) {
    DeleteValues(ctx, 0, n);
    return kOk;
  }
  const auto at = [&](int k, int64_t i) { return numel[k] == 1 ? v[k][0] : v[k][i]; };

  const bool several = styleCount > 1;
  // A single circle takes 4 header, 4 style and 4 data slots (count, x, y, r), hence 12. The
  // shared form needs 9 slots plus three per circle, so five circles take 24.
  const int64_t objectSlots = several ? 12 : 9 + 3 * count;
  const int64_t total = several ? 12 * count : objectSlots;
  if (const int status = CheckPlotRoom(window, WithSubplotMarker(window, total))) return status;
  if (const int status = BeginFigureObjects(window, subplot)) return status;

  if (subplot) {
    for (int64_t i = 0; i < count; ++i) {
      const double r = at(2, i);
      const double xs[2] = {at(0, i) - r, at(0, i) + r};
      const double ys[2] = {at(1, i) - r, at(1, i) + r};
      AccumulateDataBounds(subplot, xs, ys, nullptr, 2);
    }
  }
  if (several) {
    for (int64_t i = 0; i < count; ++i) {
      double* object = window.base + *window.fill;
      WriteObjectHeader(object, kCircleType, id, i + 1, 8);
      WriteObjectStyle(window.base, *window.fill, &styles[i % styleCount], true);
      double* d = object + kObjectHeaderSlots + kShortStyleSlots;
      d[0] = 1;
      d[1] = at(0, i);
      d[2] = at(1, i);
      d[3] = at(2, i);
      *window.fill += 12;
    }
  } else {
    double* object = window.base + *window.fill;
    // The shared object has no single element to name, so its line index is -1.
    WriteObjectHeader(object, kCircleType, id, -1, objectSlots - kObjectHeaderSlots);
    WriteObjectStyle(window.base, *window.fill, styleCount == 1 ? &styles[0] : base, true);
    double* d = object + kObjectHeaderSlots + kShortStyleSlots;
    d[0] = static_cast<double>(count);
    for (int64_t i = 0; i < count; ++i) {
      d[1 + i] = at(0, i);
      d[1 + count + i] = at(1, i);
      d[1 + 2 * count + i] = at(2, i);
    }
    *window.fill += static_cast<int32_t>(objectSlots);
  }
  DeleteValues(ctx, 0, n);
  return kOk;
}

}  // namespace oxe
