// hstep, plotroots, erlocus and the grids of the control-design planes.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

#include "engine/arguments/args.h"
#include "engine/values/lists.h"
#include "engine/values/stack_ops.h"
#include "engine/status.h"
#include "figures/control_plot_commands.h"
#include "figures/display_list.h"
#include "figures/object_types.h"
#include "figures/plot_memory.h"
#include "figures/styles.h"
#include "figures/subplot_record.h"
#include "figures/subplot_transforms.h"
#include "linalg/poly_roots.h"

namespace oxe {
namespace {

constexpr int kNonVector = 22;
constexpr int kNonRowVector = 24;
constexpr uint32_t kGridStyles = 0x70000;
constexpr uint32_t kBasicGrid = 0x20000;

struct GridArg {
  int rows = 0;
  int columns = 0;
  double* re = nullptr;
  double* im = nullptr;
  int64_t Count() const { return int64_t{rows} * columns; }
};

// k counts arguments from the front, 0 being the first. PlotRootsCommand takes a null im to mean a
// real matrix.
int ReadGridArg(InterpContext* ctx, int n, int k, GridArg* a) {
  return GetRealMatrixArg(ctx, ArgDepth(n, k), &a->rows, &a->columns, &a->re, &a->im);
}

// A matrix with one row answers for every i, so one system can be paired with several: with 1 row
// in num1 and 3 in num2, i = 2 still reads row 0 of num1.
const double* RowOf(const GridArg& a, int i) {
  return a.re + int64_t{a.rows == 1 ? 0 : i} * a.columns;
}

}  // namespace

// Takes num1, den1, Ts, num2 and den2 in that order, then optional styles and an id. All arguments
// are read and their sizes compared before BeginFigureObjects, so a refused argument leaves the
// display list alone. Each pair of rows then becomes one HstepResponseData curve.
int HybridStepCommand(InterpContext* ctx, int nargin, SubplotRecord* subplot,
                      const PlotWindow& window, const StyleRecord* defaultStyle) {
  int n = nargin;
  double id = -1;
  bool idGiven = false;
  if (const int status = ReadPlotCommandHead(ctx, &n, &id, &idGiven)) return status;
  if (n < 5) return kBadArg;

  // From the last argument back to the sixth: a style, else the id. The
  // style nearest to the front is the one kept; reading a deeper one moves
  // the values above it, so only the last read is addressed.
  StyleRecord* styles = nullptr;
  int styleCount = 0;
  for (int depth = 0; depth < n - 5; ++depth) {
    StyleRecord* read = nullptr;
    int count = 0;
    const int status = ReadPlotStyles(ctx, depth, defaultStyle, &read, &count);
    if (status == kOk) {
      styles = read;
      styleCount = count;
      continue;
    }
    // Only one trailing value may fail to read as a style, and it becomes the id. Once an id is
    // known, the style reader's status is the answer.
    if (idGiven) return status;
    if (const int idStatus = GetRealScalarArg(ctx, depth, &id)) return idStatus;
    idGiven = true;
  }

  GridArg num1, den1, num2, den2;
  if (const int status = ReadGridArg(ctx, n, 4, &den2)) return status;
  if (const int status = ReadGridArg(ctx, n, 3, &num2)) return status;
  if (num2.rows != den2.rows) return kIncompatibleSize;
  double Ts = 0;
  if (const int status = GetRealScalarArg(ctx, ArgDepth(n, 2), &Ts)) return status;
  // The period divides the time axis into the held samples.
  if (!std::isfinite(Ts) || !(Ts > 0)) return kOutOfRangeArg;
  if (const int status = ReadGridArg(ctx, n, 1, &den1)) return status;
  if (const int status = ReadGridArg(ctx, n, 0, &num1)) return status;
  if (num1.rows != den1.rows) return kIncompatibleSize;
  // Between the pairs a single row is repeated, so 1 and 3 rows go together, while 2 and 3 do not.
  if (num1.rows > 1 && num2.rows > 1 && num1.rows != num2.rows) return kIncompatibleSize;
  // A pair without rows, or a polynomial without coefficients, has nothing
  // to draw.
  const bool empty = num1.rows == 0 || num2.rows == 0 || num1.columns == 0 ||
                     den1.columns == 0 || num2.columns == 0 || den2.columns == 0;
  if (!empty) {
    if (const int status = BeginFigureObjects(window, subplot)) return status;
    const int rows = std::max(num1.rows, num2.rows);
    for (int i = 0; i < rows; ++i) {
      const StyleRecord* style = StyleForLine(styles, styleCount, i, defaultStyle);
      if (const int status = HstepResponseData(
              window.base, window.capacity, window.fill, RowOf(num1, i), num1.columns - 1,
              RowOf(den1, i), den1.columns - 1, RowOf(num2, i), num2.columns - 1, RowOf(den2, i),
              den2.columns - 1, Ts, style, id, i + 1, subplot))
        return status;
      // A negative id means none and stays as it is. Otherwise each curve gets its own: id 7 with
      // three rows gives 7, 8 and 9.
      if (id >= 0) id += 1;
    }
  }
  DeleteValues(ctx, 0, n);
  return kOk;
}

// Appends two objects per row of the matrix: one holding the coefficients without their leading
// zeros, then the type-1 object of the roots from RootsPlotData.
int PlotRootsCommand(InterpContext* ctx, int nargin, SubplotRecord* subplot,
                     const PlotWindow& window, const StyleRecord* defaultStyle) {
  int n = nargin;
  double id = -1;
  bool idGiven = false;
  if (const int status = ReadPlotCommandHead(ctx, &n, &id, &idGiven)) return status;
  if (n > 3) return kTooManyArgin;
  if (n == 3) {
    double positional = -1;
    if (const int status = GetRealScalarArg(ctx, 0, &positional)) return status;
    // The third argument must be a real scalar even when the command head already gave an id, but
    // the id from the head wins.
    if (!idGiven) id = positional;
  }
  // Roots are marks, not a path.
  StyleRecord marks = *defaultStyle;
  // These marks are the default handed to ReadPlotStyles and StyleForLine; the change is made on a
  // local copy, so defaultStyle keeps its line.
  marks.lineStyle = 0;
  marks.marker = 'x';
  StyleRecord* styles = nullptr;
  int styleCount = 0;
  if (n >= 2)
    if (const int status = ReadPlotStyles(ctx, ArgDepth(n, 1), &marks, &styles, &styleCount))
      return status;
  GridArg p;
  if (const int status = ReadGridArg(ctx, n, 0, &p)) return status;
  // A single column holds constants, which have no roots, so nothing is appended.
  if (p.columns >= 2 && p.rows > 0) {
    if (const int status = BeginFigureObjects(window, subplot)) return status;
    const bool complex = p.im != nullptr;
    for (int i = 0; i < p.rows; ++i) {
      const double* re = p.re + int64_t{i} * p.columns;
      const double* im = complex ? p.im + int64_t{i} * p.columns : nullptr;
      // Leading zeros would overstate the degree. The row 0 0 1 -3 2 gives z = 2 and degree 5 - 1
      // - 2 = 2. The scan stops at the last coefficient, so an all-zero row ends with degree 0,
      // never below.
      int z = 0;
      while (z + 1 < p.columns && re[z] == 0.0 && (!im || im[z] == 0.0)) ++z;
      const int degree = p.columns - 1 - z;
      // One slot for the degree plus the coefficients: degree 2 takes 1 + 3 = 4 slots when real
      // and 1 + 6 = 7 when complex.
      const int64_t length = 1 + int64_t{degree + 1} * (complex ? 2 : 1);
      if (const int status = CheckPlotRoom(window, kObjectHeaderSlots + length)) return status;
      double* o = window.base + *window.fill;
      o[0] = complex ? 46 : 45;
      o[1] = id;
      o[2] = i + 1;
      o[3] = static_cast<double>(length);
      o[4] = degree;
      std::copy(re + z, re + p.columns, o + 5);
      if (complex) std::copy(im + z, im + p.columns, o + 5 + degree + 1);
      *window.fill += static_cast<int32_t>(kObjectHeaderSlots + length);
      const StyleRecord* style = StyleForLine(styles, styleCount, i, &marks);
      // The fill index already stands past the coefficient object, so the roots start a new object
      // there.
      if (const int status = RootsPlotData(window.base, window.capacity, window.fill, re + z,
                                           complex ? im + z : nullptr, degree, style, id, i + 1,
                                           subplot))
        return status;
    }
  }
  DeleteValues(ctx, 0, n);
  return kOk;
}

// Appends one object that holds the polynomial c, the square matrix M and, with four arguments,
// values with one colour each. The roots of c are worked out here only to widen the bounds; they
// are not stored in the object.
int ErlocusCommand(InterpContext* ctx, int nargin, SubplotRecord* subplot,
                   const PlotWindow& window) {
  const int n = nargin;
  if (const int status = RefuseObjectArgs(ctx, n)) return status;
  if (n != 2 && n != 4) return kTooManyArgin;
  GridArg values, colours;
  int64_t s = 0;
  if (n == 4) {
    if (const int status = ReadGridArg(ctx, n, 3, &colours)) return status;
    if (colours.rows == 0 || colours.columns != 3) return kBadSize;
    s = colours.rows;
    if (const int status = ReadGridArg(ctx, n, 2, &values)) return status;
    if (values.rows > 1 && values.columns > 1) return kNonVector;
    if (values.Count() != s) return kIncompatibleSize;
  }
  GridArg M, c;
  if (const int status = ReadGridArg(ctx, n, 1, &M)) return status;
  if (const int status = ReadGridArg(ctx, n, 0, &c)) return status;
  // An empty M is accepted with nothing drawn, provided c has at most one column.
  if (M.rows == 0) {
    if (c.columns >= 2) return kIncompatibleSize;
    DeleteValues(ctx, 0, n);
    return kOk;
  }
  if (M.rows != M.columns) return kIncompatibleSize;
  const int64_t size = M.rows;
  if (c.rows != 1) return kNonRowVector;
  if (c.columns != size + 1) return kIncompatibleSize;

  // The object, then 2n slots for the roots and a copy of c that the root
  // finder may overwrite.
  const int64_t colourSlots = (3 * s + 7) / 8;
  // The 3 covers the two counts, size and s, and the extra coefficient of c. With size 2 and s = 3
  // the colours take (9 + 7) / 8 = 2 slots, and the length is 2 + 4 + 3 + 2 + 3 = 14.
  const int64_t length = size + size * size + s + colourSlots + 3;
  const int64_t needed = kObjectHeaderSlots + length + 2 * size + size + 1;
  if (const int status = CheckPlotRoom(window, WithSubplotMarker(window, needed))) return status;
  // Like every command that appends, it opens the subplot's part: without
  // the marker nothing after it would be drawn.
  if (const int status = BeginFigureObjects(window, subplot)) return status;
  // The fill index must be read after BeginFigureObjects, which may have put a marker in front of
  // the object.
  double* o = window.base + *window.fill;
  o[0] = kErlocusType;
  o[1] = -1;
  o[2] = 1;
  o[3] = static_cast<double>(length);
  double* w = o + kObjectHeaderSlots;
  *w++ = static_cast<double>(size);
  std::copy(c.re, c.re + size + 1, w);
  w += size + 1;
  std::copy(M.re, M.re + size * size, w);
  w += size * size;
  *w++ = static_cast<double>(s);
  // The squares are stored, so the sign of a value is lost: -3 and 3 both give 9.
  for (int64_t j = 0; j < s; ++j) w[j] = values.re[j] * values.re[j];
  w += s;
  // Colour components between 0 and 1 (NaN as 0), one byte each, red,
  // green, blue per colour; the bytes after the last colour are zero.
  auto* bytes = reinterpret_cast<unsigned char*>(w);
  std::memset(bytes, 0, static_cast<size_t>(colourSlots * 8));
  for (int64_t j = 0; j < s; ++j)
    for (int k = 0; k < 3; ++k) {
      double v = colours.re[j * 3 + k];
      // NaN is caught first because clamp would pass it through, and converting it to a byte is
      // undefined. The conversion below cuts off the fraction: 0.5 gives 127.
      v = std::isnan(v) ? 0.0 : std::clamp(v, 0.0, 1.0);
      bytes[3 * j + k] = static_cast<unsigned char>(255.0 * v);
    }
  *window.fill += static_cast<int32_t>(kObjectHeaderSlots + length);

  // Work space past the new fill index, already counted in needed; the next object may overwrite
  // it.
  double* re = window.base + *window.fill;
  double* im = re + size;
  double* copy = im + size;
  // Stops at the last coefficient, so degree runs from size down to 0; at 0 the root finder is
  // skipped.
  int z = 0;
  while (z < size && c.re[z] == 0.0) ++z;
  const int degree = static_cast<int>(size) - z;
  std::copy(c.re + z, c.re + size + 1, copy);
  // Clears what the buffer held before, so a slot the root finder leaves alone holds NaN and not
  // an old number.
  std::fill(re, re + 2 * size, std::numeric_limits<double>::quiet_NaN());
  if (degree > 0) PolyRootsBairstow(copy, degree, re, im);
  if (subplot) AccumulateDataBounds(subplot, re, im, nullptr, degree > 0 ? degree : 0);
  DeleteValues(ctx, 0, n);
  return kOk;
}

// Without values, appends one grid object for the whole plane; with values, one object for each
// value, all in the same style. Planes 'h' and 'n' take no values.
int ControlGridCommand(InterpContext* ctx, char plane, int nargin, SubplotRecord* subplot,
                       const PlotWindow& window, const StyleRecord* gridStyle) {
  int n = nargin;
  if (const int status = RefuseObjectArgs(ctx, n)) return status;
  if (const int status = GatherPlotProperties(ctx, &n)) return status;
  int gridType = 49, firstType = 54, secondType = 53, valueArgs = 2;
  double corner = 1.1, cornerY = -1.1;
  switch (plane) {
    case 's':
      gridType = 50;
      firstType = 56;
      secondType = 55;
      corner = 0.001;
      cornerY = -0.001;
      break;
    case 'h':
      gridType = 51;
      valueArgs = 0;
      break;
    case 'n':
      gridType = 52;
      valueArgs = 0;
      break;
    default:
      break;
  }
  const StyleRecord* style = gridStyle;
  int values = n;
  // The style can only be the last argument, at depth 0; the arguments before it are values.
  if (n > 0 && (IsString(ctx, 0) || IsStruct(ctx, 0))) {
    StyleRecord* styles = nullptr;
    int count = 0;
    if (const int status = ReadPlotStyles(ctx, 0, gridStyle, &styles, &count)) return status;
    if (count > 0) style = &styles[0];
    values = n - 1;
  }
  // This also keeps the reads below within the two entries of args.
  if (values > valueArgs) return kTooManyArgin;
  GridArg args[2];
  for (int k = 0; k < values; ++k)
    if (const int status = ReadGridArg(ctx, n, k, &args[k])) return status;
  // Every object is checked before it is written, the marker with the first.
  const StyleRecord copy = *style;
  if (values == 0) {
    // Four header slots and four of short style; a grid object has no value slot.
    if (const int status = CheckPlotRoom(window, WithSubplotMarker(window, 8))) return status;
  }
  if (const int status = BeginFigureObjects(window, subplot)) return status;
  // Only a subplot without a valid scale gets a starting range, from two opposite corners, so a
  // grid laid over an existing plot does not widen it.
  if (subplot && subplot->scaleValid == 0) {
    double xs[2], ys[2];
    if (plane == 'n') {
      xs[0] = -2 * 3.141592653589793;
      ys[0] = 0.1;
      xs[1] = 0;
      ys[1] = 2;
    } else {
      xs[0] = -corner;
      ys[0] = cornerY;
      xs[1] = corner;
      ys[1] = -cornerY;
    }
    AccumulateDataBounds(subplot, xs, ys, nullptr, 2);
  }
  // Writes at the fill index and advances it, so the caller must have checked the room. Slot 3
  // becomes 4 for a whole grid and 5 for an object with a value.
  const auto append = [&](int type, int64_t slots, const double* value) {
    double* o = window.base + *window.fill;
    o[0] = type;
    o[1] = -1;
    o[2] = -1;
    o[3] = static_cast<double>(slots - kObjectHeaderSlots);
    WriteObjectStyle(window.base, *window.fill, &copy, true);
    if (value) o[kObjectHeaderSlots + kShortStyleSlots] = *value;
    *window.fill += static_cast<int32_t>(slots);
  };
  if (values == 0) {
    append(gridType, kObjectHeaderSlots + kShortStyleSlots, nullptr);
  } else {
    // Runs backwards, so objects of the second argument precede those of the first in the list.
    for (int k = values - 1; k >= 0; --k) {
      const GridArg& a = args[k];
      // Nine slots per value: header 4, short style 4 and the value itself. The whole argument is
      // checked at once, and an empty one appends nothing.
      if (const int status = CheckPlotRoom(window, 9 * a.Count())) return status;
      for (int64_t j = 0; j < a.Count(); ++j) append(k == 0 ? firstType : secondType, 9, &a.re[j]);
    }
  }
  if (subplot) SetPlotGridDefaults(subplot, kGridStyles, kBasicGrid);
  DeleteValues(ctx, 0, n);
  return kOk;
}

}  // namespace oxe
