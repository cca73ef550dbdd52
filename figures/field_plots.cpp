/*
 * Turns the arguments of the plot commands for images, coloured cells, colour maps and arrow
 * fields into display-list objects. A command that draws first reads and checks its arguments,
 * then asks CheckPlotRoom for the full size, calls BeginFigureObjects, writes at window.base +
 * *window.fill and advances the fill by exactly the slots written. Bad arguments or lack of room
 * are therefore answered before the list is touched. The arguments are deleted last, because the
 * readers hand out pointers that are still copied from while the object is written. The subplot
 * may be null, and then no data bounds are gathered.
 */
#include "figures/field_plots.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "engine/arguments/args.h"
#include "engine/arguments/conversions.h"
#include "engine/values/push.h"
#include "engine/values/stack_ops.h"
#include "engine/status.h"
#include "figures/display_list.h"
#include "figures/line_plots.h"
#include "figures/plot_memory.h"
#include "figures/styles.h"
#include "figures/subplot_record.h"
#include "figures/subplot_transforms.h"

namespace oxe {
namespace {


// --- image -------------------------------------------------------------------------

enum SampleKind { kDoubles, kSingles, kBytes, kWords, kLogical };

// A borrowed view of one plane's samples; the kind says how data is to be indexed, and nothing
// here frees it.
struct Plane {
  const void* data = nullptr;
  SampleKind kind = kDoubles;
};

// A double or single fraction becomes a byte: values are clamped to 0..1
// first, so that 1.01 stays white instead of wrapping to black, and NaN is 0.
uint8_t FieldFractionToByte(double v) {
  // Written as a negated comparison so that NaN takes this exit too; the cast below would be
  // undefined for it.
  if (!(v > 0)) return 0;
  if (v >= 1) return 255;
  // The factor 255.9 spreads the fractions over the whole byte range while the cast cannot exceed
  // 255: 0.5 gives 127.95, stored as 127, and 0.999 gives 255.
  return static_cast<uint8_t>(static_cast<int>(255.9 * v));
}

// Brings a sample of any kind to the stored scale. Only kWords can answer more than 255, so
// callers may cut the result of the other kinds to one byte.
uint16_t SampleAt(const Plane& p, int64_t k) {
  switch (p.kind) {
    case kDoubles: return FieldFractionToByte(static_cast<const double*>(p.data)[k]);
    case kSingles: return FieldFractionToByte(static_cast<const float*>(p.data)[k]);
    case kBytes: return static_cast<const uint8_t*>(p.data)[k];
    case kWords: return static_cast<const uint16_t*>(p.data)[k];
    // Logical samples become full black or full white; stored as plain 0 and 1 they would be
    // nearly indistinguishable.
    default: return static_cast<const uint8_t*>(p.data)[k] ? 255 : 0;
  }
}

// An unsigned integer or logical array of 1 or 2 bytes an element (45 for
// any other integer kind).
int ReadIntegerPlanes(InterpContext* ctx, int depth, int* ndims, int32_t* dims, int* numel,
                      Plane* plane) {
  int size = 0;
  uint8_t isUnsigned = 0;
  void* elements = nullptr;
  // Strings are turned away before the integer reader is asked, so that text is never taken for
  // samples.
  if (IsString(ctx, depth)) return kWrongType;
  if (const int status =
          GetIntegerArrayArg(ctx, depth, ndims, dims, numel, &size, &isUnsigned, &elements))
    return status;
  if (!isUnsigned || (size != 1 && size != 2)) return kWrongType;
  plane->data = elements;
  // Logical is tested before the size, since a one-byte logical array would otherwise count as
  // kBytes and lose its 0 or 255 scaling.
  plane->kind = IsLogical(ctx, depth) ? kLogical : size == 1 ? kBytes : kWords;
  return kOk;
}

// The samples of one argument holding a grey matrix or colour planes.
int ReadImageArray(InterpContext* ctx, int depth, int32_t* rows, int32_t* columns, int* planes,
                   Plane* plane) {
  int ndims = 0, numel = 0;
  int32_t dims[16];
  double* re = nullptr;
  float* single = nullptr;
  // The kinds are tried in turn, and a refusal here only means that the next reader is asked. The
  // status the caller sees for an unsuitable argument is the one of ReadIntegerPlanes.
  if (GetDoubleArrayArg(ctx, depth, &ndims, dims, &numel, &re, nullptr) == kOk) {
    plane->data = re;
    plane->kind = kDoubles;
  } else if (GetSingleArrayArg(ctx, depth, &ndims, dims, &numel, &single, nullptr) == kOk) {
    plane->data = single;
    plane->kind = kSingles;
  } else if (const int status = ReadIntegerPlanes(ctx, depth, &ndims, dims, &numel, plane)) {
    return status;
  }
  // A colour array needs its three planes.
  if (ndims != 2 && !(ndims == 3 && dims[2] >= 3)) return kBadSize;
  *rows = dims[0];
  *columns = dims[1];
  *planes = ndims == 3 ? 3 : 1;
  return kOk;
}

// Three planes of one kind and size: doubles, singles or unsigned integers.
int ReadThreePlanes(InterpContext* ctx, int n, int32_t* rows, int32_t* columns, Plane* planes) {
  // The third argument alone decides which kind is expected. The other two must then be readable
  // as that same kind, so doubles and singles or doubles and bytes cannot be mixed.
  int r[3] = {}, c[3] = {};
  double* blue = nullptr;
  if (GetRealMatrixArg(ctx, ArgDepth(n, 2), &r[2], &c[2], &blue, nullptr) == kOk) {
    for (int k = 0; k < 3; ++k) {
      double* re = nullptr;
      if (const int status = GetRealMatrixArg(ctx, ArgDepth(n, k), &r[k], &c[k], &re, nullptr))
        return status;
      planes[k] = Plane{re, kDoubles};
    }
  } else {
    float* single = nullptr;
    int ndims = 0, numel = 0;
    int32_t dims[16];
    const bool singles =
        GetSingleArrayArg(ctx, ArgDepth(n, 2), &ndims, dims, &numel, &single, nullptr) == kOk;
    for (int k = 0; k < 3; ++k) {
      if (singles) {
        if (const int status =
                GetSingleArrayArg(ctx, ArgDepth(n, k), &ndims, dims, &numel, &single, nullptr))
          return status;
        planes[k] = Plane{single, kSingles};
      } else {
        if (const int status = ReadIntegerPlanes(ctx, ArgDepth(n, k), &ndims, dims, &numel, &planes[k]))
          return status;
        const bool logical = planes[k].kind == kLogical;
        const int size = planes[k].kind == kWords ? 2 : 1;
        // Each integer plane is compared with the first one, for k = 0 with itself. ImageCommand
        // relies on this: it takes the stored sample width of all planes from planes[0].
        const bool firstLogical = planes[0].kind == kLogical;
        const int firstSize = planes[0].kind == kWords ? 2 : 1;
        if (logical != firstLogical || size != firstSize) return kWrongType;
      }
      // Separate planes must be matrices; a three-dimensional array is accepted only as the single
      // data argument.
      if (ndims != 2) return kBadSize;
      r[k] = dims[0];
      c[k] = dims[1];
    }
  }
  // One rows and columns pair describes all planes in the object, and the copy loop reads every
  // plane over that same area.
  if (r[0] != r[1] || r[0] != r[2] || c[0] != c[1] || c[0] != c[2]) return kIncompatibleSize;
  *rows = r[0];
  *columns = c[0];
  return kOk;
}

// Only the first character counts, and an unknown or empty text changes nothing and is no error.
// The interpolation code sits above the two low flag bits: '1' adds 4 and '3' adds 12.
int ReadOptionText(InterpContext* ctx, int depth, int* flags) {
  uint16_t* chars = nullptr;
  int length = 0;
  if (const int status = GetStringArg(ctx, depth, &chars, &length)) return status;
  const int c = length > 0 ? chars[0] : 0;
  if (c == 'e') *flags |= kImageFlagWhole;
  else if (c == '1') *flags |= 1 << 2;
  else if (c == '3') *flags |= 3 << 2;
  return kOk;
}

}  // namespace

// Peels the arguments from the end: option and id first, then the rectangle, so that what remains
// is either one array or three planes. Samples are converted and packed into the window as they
// are copied.
int ImageCommand(InterpContext* ctx, int nargin, SubplotRecord* subplot, const PlotWindow& window) {
  const int n0 = nargin;
  int n = nargin;
  double id = -1;
  bool namedId = false;
  if (const int status =
          ReadPlotCommandHead(ctx, &n, &id, &namedId, OtherNamedArgs::refused))
    return status;
  (void)n0;

  int flags = 0;
  int data = n;  // arguments before the option
  // Depth 0 is the last argument. A string next to last is an option followed by an id; the branch
  // below handles a string in last place, an option without an id.
  if (n >= 3 && IsString(ctx, 1)) {
    if (const int status = ReadPositionalIdUnlessNamed(ctx, 0, namedId, &id))
      return status;
    if (const int status = ReadOptionText(ctx, 1, &flags)) return status;
    data = n - 2;
  } else if (n >= 1 && IsString(ctx, 0)) {
    if (const int status = ReadOptionText(ctx, 0, &flags)) return status;
    data = n - 1;
  }
  double extent[4] = {0, 0, 0, 0};
  bool rect = false;
  // One or three data arguments are samples alone, so an even count means that the last of them is
  // the rectangle.
  if (data == 2 || data == 4) {
    PlotMatrix r;
    if (const int status = ReadPlotMatrix(ctx, ArgDepth(n, data - 1), &r)) return status;
    if (int64_t{r.rows} * r.columns != 4) return kBadSize;
    // The rectangle's order is x0, x1, y0, y1. The object stores the corner and the size instead,
    // so {2, 6, 1, 4} becomes x 2, y 1, width 4, height 3. A reversed pair gives a negative size.
    std::copy(r.re, r.re + 4, extent);
    rect = true;
    --data;
  }
  if (data < 1) return kTooFewArgin;
  if (data > 3) return kTooManyArgin;

  int32_t rows = 0, columns = 0;
  int planeCount = 1;
  Plane planes[3];
  if (data == 1) {
    if (const int status = ReadImageArray(ctx, ArgDepth(n, 0), &rows, &columns, &planeCount, &planes[0]))
      return status;
    // The planes of an array follow each other.
    const int64_t area = int64_t{rows} * columns;
    for (int k = 1; k < planeCount; ++k) {
      const int width = planes[0].kind == kDoubles ? 8 : planes[0].kind == kSingles ? 4
                        : planes[0].kind == kWords ? 2 : 1;
      // The offset is in bytes, hence the element width: for 2 x 3 singles the second plane starts
      // 24 bytes in and the third 48.
      planes[k] = Plane{static_cast<const uint8_t*>(planes[0].data) + k * area * width, planes[0].kind};
    }
  } else {
    if (const int status = ReadThreePlanes(ctx, n, &rows, &columns, planes)) return status;
    planeCount = 3;
  }
  if (planeCount == 3) flags |= kImageFlagColour;
  const bool words = planes[0].kind == kWords;
  const int64_t samples = int64_t{planeCount} * rows * columns;
  const int64_t sampleBytes = samples * (words ? 2 : 1);
  // Seven slots of fields, then the sample bytes rounded up to whole slots. A 10 x 10 colour image
  // of bytes has 300 bytes, so 38 slots and a length of 45. The sums are 64-bit so that large
  // images are measured properly before the room check.
  const int64_t length = (sampleBytes + 7) / 8 + 7;
  if (const int status = CheckPlotRoom(window, WithSubplotMarker(window, kObjectHeaderSlots + length)))
    return status;
  // Without a rectangle a pixel is one unit wide and high and the image starts at 0, 0.
  if (!rect) {
    extent[1] = columns;
    extent[3] = rows;
  }
  if (const int status = BeginFigureObjects(window, subplot)) return status;

  // Taken only after BeginFigureObjects, so that the address counts in whatever that call appended
  // to the list.
  double* object = window.base + *window.fill;
  WriteObjectHeader(object, words ? kImage16Type : kImage8Type, id, 0, length);
  object[4] = flags;
  object[5] = rows;
  object[6] = columns;
  object[7] = extent[0];
  object[8] = extent[2];
  object[9] = extent[1] - extent[0];
  object[10] = extent[3] - extent[2];
  // Has to come before the copy, because the last slot may hold samples as well. Ten sample bytes
  // take two slots and leave six bytes that would otherwise keep old memory contents. Without
  // samples there is no such slot to clear.
  if (length > 7) object[kObjectHeaderSlots + length - 1] = 0;  // the bytes after the last sample
  auto* bytes = reinterpret_cast<uint8_t*>(object + kImageSampleSlot);
  const int64_t area = int64_t{rows} * columns;
  int64_t out = 0;
  for (int k = 0; k < planeCount; ++k) {
    for (int64_t s = 0; s < area; ++s) {
      const uint16_t v = SampleAt(planes[k], s);
      if (words) {
        // Low byte first, as the stored format asks, whatever the byte order of the machine.
        bytes[out++] = static_cast<uint8_t>(v & 0xFF);
        bytes[out++] = static_cast<uint8_t>(v >> 8);
      } else {
        bytes[out++] = static_cast<uint8_t>(v);
      }
    }
  }
  *window.fill += static_cast<int32_t>(kObjectHeaderSlots + length);
  // The two corners are enough for the bounds, as the image fills the rectangle between them.
  if (subplot) {
    const double xs[2] = {extent[0], extent[1]};
    const double ys[2] = {extent[2], extent[3]};
    AccumulateDataBounds(subplot, xs, ys, nullptr, 2);
  }
  DeleteValues(ctx, 0, n);
  return kOk;
}

namespace {

// X of a field: a matrix of the field's size, or a vector of one value per
// column (Y: per row). 20 for anything else.
struct FieldAxis {
  // Null means that the axis was not given; callers then use the column or row number, counted
  // from 1.
  const double* v = nullptr;
  bool full = false;
  int64_t count = 0;
};

int ReadFieldAxis(InterpContext* ctx, int depth, int rows, int columns, int perVector,
                  FieldAxis* axis) {
  PlotMatrix m;
  if (const int status = ReadPlotMatrix(ctx, depth, &m)) return status;
  const int64_t count = int64_t{m.rows} * m.columns;
  axis->v = m.re;
  axis->count = count;
  // The full form is tested first. For a field of one row, an X of the same shape counts as full,
  // which XAt reads to the same values as a vector.
  if (m.rows == rows && m.columns == columns) {
    axis->full = true;
    return kOk;
  }
  // Only the number of values is compared, so a row and a column vector serve alike.
  if (count == perVector) return kOk;
  return kIncompatibleSize;
}

// x of cell (i, j): the column's value of a vector, the cell's of a matrix.
double XAt(const FieldAxis& a, int columns, int i, int j) {
  return a.full ? a.v[int64_t{i} * columns + j] : a.v[j];
}
// Differs from XAt only for a vector, which is indexed by row here. Full matrices are stored row
// after row in both.
double YAt(const FieldAxis& a, int columns, int i, int j) {
  return a.full ? a.v[int64_t{i} * columns + j] : a.v[i];
}

}  // namespace

// The forms with and without X and Y are told apart first, since that fixes where the style, the
// id and the values stand. The object is then written in the order flags, rows, columns, x, y,
// values.
int PcolorCommand(InterpContext* ctx, int nargin, SubplotRecord* subplot, const PlotWindow& window) {
  int n = nargin;
  if (const int status = CheckArgSignature(ctx, n, "$R*")) return status;
  if (IsString(ctx, ArgDepth(n, 0))) return kWrongTypeBuiltin;
  double id = -1;
  bool namedId = false;
  if (const int status = ReadPlotCommandHead(ctx, &n, &id, &namedId, OtherNamedArgs::plotProperties,
                                             kAnyArgs))
    return status;

  StyleRecord* styles = nullptr;
  int styleCount = 0;
  StyleRecord plain;
  InitStyleRecord(&plain);
  // With three or more arguments the second one decides: plot options there mean C, style, id,
  // anything else means X, Y, C.
  const bool valuesOnly = n == 1 || n == 2 || IsPlotOptionsArg(ctx, ArgDepth(n, 1));
  int idDepth = -1, styleDepth = -1;
  if (valuesOnly) {
    if (n > 3) return kTooManyArgin;
    if (n >= 2) styleDepth = ArgDepth(n, 1);
    if (n == 3) idDepth = 0;
  } else {
    if (n > 5) return kTooManyArgin;
    if (n >= 4) styleDepth = ArgDepth(n, 3);
    if (n == 5) idDepth = 0;
  }
  if (idDepth >= 0) {
    if (const int status = ReadPositionalIdUnlessNamed(ctx, idDepth, namedId, &id))
      return status;
  }
  // Two arguments of which the second is no style: the style reader's answer.
  if (styleDepth >= 0)
    if (const int status = ReadStyleArg(ctx, styleDepth, &plain, &styles, &styleCount))
      return status;

  PlotMatrix c;
  if (const int status = ReadPlotMatrix(ctx, ArgDepth(n, valuesOnly ? 0 : 2), &c)) return status;
  FieldAxis x, y;
  if (!valuesOnly) {
    if (const int status = ReadFieldAxis(ctx, ArgDepth(n, 0), c.rows, c.columns, c.columns, &x))
      return status;
    if (const int status = ReadFieldAxis(ctx, ArgDepth(n, 1), c.rows, c.columns, c.rows, &y))
      return status;
  }
  const int64_t values = int64_t{c.rows} * c.columns;
  // The 7 is four style slots plus flags, rows and columns. A 3 x 4 field with vector axes takes 7
  // + 4 + 3 + 12 = 26 slots after the header; axes not given count 0.
  const int64_t length = 7 + x.count + y.count + values;
  if (const int status = CheckPlotRoom(window, WithSubplotMarker(window, kObjectHeaderSlots + length)))
    return status;
  if (const int status = BeginFigureObjects(window, subplot)) return status;

  StyleRecord style;
  if (styleCount > 0) {
    // One object has one style, so further styles of the argument are not used.
    style = styles[0];
  } else {
    style = plain;
    style.lineStyle = 0;  // cells without outlines
  }
  double* object = window.base + *window.fill;
  WriteObjectHeader(object, kPcolorType, id, 0, length);
  WriteObjectStyle(window.base, *window.fill, &style, true);
  double* d = object + kObjectHeaderSlots + kShortStyleSlots;
  // A reader needs these flags to know how many axis values come before the cell values: two
  // vectors give 1 + 4 = 5, two matrices 2 + 8 = 10.
  d[0] = (x.v ? (x.full ? 2 : 1) : 0) + (y.v ? (y.full ? 8 : 4) : 0);
  d[1] = c.rows;
  d[2] = c.columns;
  double* out = d + 3;
  if (x.v) out = std::copy(x.v, x.v + x.count, out);
  if (y.v) out = std::copy(y.v, y.v + y.count, out);
  std::copy(c.re, c.re + values, out);
  *window.fill += static_cast<int32_t>(kObjectHeaderSlots + length);
  if (subplot) {
    const double xs[2] = {1, static_cast<double>(c.columns)};
    const double ys[2] = {1, static_cast<double>(c.rows)};
    if (x.v) AccumulateDataBounds(subplot, x.v, nullptr, nullptr, static_cast<int>(x.count));
    else AccumulateDataBounds(subplot, xs, nullptr, nullptr, 2);
    if (y.v) AccumulateDataBounds(subplot, nullptr, y.v, nullptr, static_cast<int>(y.count));
    else AccumulateDataBounds(subplot, nullptr, ys, nullptr, 2);
  }
  DeleteValues(ctx, 0, n);
  return kOk;
}

namespace {

// The objects of a list, in order; stops at a header that does not fit.
template <typename Visit>
void WalkObjects(const double* list, int64_t fill, Visit visit) {
  int64_t at = 0;
  while (at + kObjectHeaderSlots <= fill) {
    // The length is kept in a local and read before the visit, so a visitor may overwrite this
    // object, as the sliding in ColormapCommand does, without losing the way to the next one.
    const double length = list[at + 3];
    // The negated test also stops at a NaN length, which would otherwise pass both comparisons.
    if (!(length >= 0) || at + kObjectHeaderSlots + length > fill) return;
    visit(at, static_cast<int64_t>(length));
    at += kObjectHeaderSlots + static_cast<int64_t>(length);
  }
}

}  // namespace

// Without an argument it reads the map back from the list; with one it checks the new map, removes
// any earlier map and appends the new one. The list stores the colours plane by plane, while the
// matrices hold one colour a row, so both directions transpose.
int ColormapCommand(InterpContext* ctx, int nargin, int nargout, SubplotRecord* subplot,
                    const PlotWindow& window) {
  if (nargin == 0) {
    if (nargout <= 0) return nargout < 0 ? PushVoid(ctx) : kOk;
    int64_t last = -1;
    WalkObjects(window.base, *window.fill, [&](int64_t at, int64_t length) {
      if (window.base[at] == double{kColorMapType} && length >= 1) last = at;
    });
    const double* map = last >= 0 ? window.base + last : nullptr;
    const double count = map ? map[4] : 0;
    // The entry count has to agree with the object's length before it steers the copy; a missing
    // map, or one with no entries, answers an empty matrix.
    if (!map || !(count >= 1) || 3 * count + 1 > map[3]) return PushEmptyMatrix(ctx);
    const int entries = static_cast<int>(count);
    double* re = nullptr;
    if (const int status = PushMatrix(ctx, entries, 3, &re, nullptr)) return status;
    // With two entries red is in map[5] and map[6], green in map[7] and map[8]; the second row's
    // red, re[3], therefore comes from map[6].
    for (int i = 0; i < entries; ++i)
      for (int k = 0; k < 3; ++k) re[3 * i + k] = map[5 + k * entries + i];
    return kOk;
  }
  if (const int status = CheckArgSignature(ctx, 1, "R")) return status;
  if (IsString(ctx, 0)) return kWrongTypeBuiltin;
  PlotMatrix m;
  if (const int status = ReadPlotMatrix(ctx, 0, &m)) return status;
  // A matrix without rows passes and is stored as a map of zero entries, which also replaces the
  // earlier one.
  if (m.rows > 0 && m.columns != 3) return kBadSize;
  const int64_t count = int64_t{m.rows} * m.columns;
  // The test is negated so that NaN is refused along with values outside 0 to 1.
  for (int64_t k = 0; k < count; ++k)
    if (!(m.re[k] >= 0 && m.re[k] <= 1)) return kOutOfRangeArg;
  const int64_t entries = m.rows;
  // Four header slots, the count and three fractions an entry. The check comes before the earlier
  // map is removed, so a refusal leaves that map in place.
  if (const int status = CheckPlotRoom(window, WithSubplotMarker(window, 3 * entries + 5))) return status;

  if (*window.fill > 0) {
    // The list keeps one colour map: the earlier ones go, the rest slides down.
    int64_t out = 0;
    WalkObjects(window.base, *window.fill, [&](int64_t at, int64_t length) {
      const int64_t slots = kObjectHeaderSlots + length;
      if (window.base[at] != double{kColorMapType}) {
        // Source and destination may overlap, hence memmove. Since out never exceeds at, the move
        // ends at or before the next object and does not disturb its header.
        if (out != at) std::memmove(window.base + out, window.base + at, slots * sizeof(double));
        out += slots;
      }
    });
    *window.fill = static_cast<int32_t>(out);
  }
  if (const int status = BeginFigureObjects(window, subplot)) return status;
  double* object = window.base + *window.fill;
  WriteObjectHeader(object, kColorMapType, -1, -1, 3 * entries + 1);
  object[4] = static_cast<double>(entries);
  for (int64_t i = 0; i < entries; ++i)
    for (int k = 0; k < 3; ++k) object[5 + k * entries + i] = m.re[3 * i + k];
  *window.fill += static_cast<int32_t>(3 * entries + 5);
  // The argument itself stays on the stack as the command's result.
  if (nargout > 0) return kOk;
  DeleteValues(ctx, 0, 1);
  return nargout < 0 ? PushVoid(ctx) : kOk;
}

// Draws each arrow as two curves, a shaft and an open head, all scaled by one factor taken from
// the longest finite arrow and the smaller grid spacing.
int QuiverCommand(InterpContext* ctx, int nargin, SubplotRecord* subplot, const PlotWindow& window,
                  const StyleRecord* defaultStyle) {
  int n = nargin;
  if (const int status = RefuseObjectArgs(ctx, n)) return status;
  if (const int status = GatherPlotProperties(ctx, &n)) return status;
  if (n < 2) return kTooFewArgin;

  // Four arguments are ambiguous: with plot options in fourth place they are U, V, s, style,
  // otherwise X, Y, U, V. The positions below count from 0 and shift by two with a grid.
  const bool withGrid = n >= 4 && !IsPlotOptionsArg(ctx, ArgDepth(n, 3));
  const int first = withGrid ? 2 : 0;  // U
  const int scaleArg = first + 2;
  const int styleArg = first + 3;
  if (n > styleArg + 1) return kTooManyArgin;
  StyleRecord plain;
  InitStyleRecord(&plain);
  const StyleRecord* base = defaultStyle ? defaultStyle : &plain;
  StyleRecord* styles = nullptr;
  int styleCount = 0;
  if (n > styleArg)
    if (const int status = ReadStyleArg(ctx, ArgDepth(n, styleArg), base, &styles, &styleCount))
      return status;
  double s = 1;
  if (n > scaleArg)
    if (const int status = GetRealScalarArg(ctx, ArgDepth(n, scaleArg), &s)) return status;
  PlotMatrix u, v;
  if (const int status = ReadPlotMatrix(ctx, ArgDepth(n, first), &u)) return status;
  if (const int status = ReadPlotMatrix(ctx, ArgDepth(n, first + 1), &v)) return status;
  if (u.rows != v.rows || u.columns != v.columns) return kIncompatibleSize;
  FieldAxis x, y;
  if (withGrid) {
    if (const int status = ReadFieldAxis(ctx, ArgDepth(n, 0), u.rows, u.columns, u.columns, &x))
      return status;
    if (const int status = ReadFieldAxis(ctx, ArgDepth(n, 1), u.rows, u.columns, u.rows, &y))
      return status;
  }
  const int rows = u.rows, columns = u.columns;
  const int64_t arrows = int64_t{rows} * columns;
  // 17 slots for a shaft and 19 for a head, where the 5 and 7 are the point count and the
  // coordinates. A 10 x 10 field thus needs 3600 slots, checked at once so that no field is left
  // half drawn.
  constexpr int64_t kShaftSlots = kObjectHeaderSlots + kFullStyleSlots + 5;
  constexpr int64_t kHeadSlots = kObjectHeaderSlots + kFullStyleSlots + 7;
  // An empty field consumes its arguments and leaves before the list is touched; the spacing below
  // needs at least one arrow.
  if (arrows == 0) {
    DeleteValues(ctx, 0, n);
    return kOk;
  }
  if (const int status =
          CheckPlotRoom(window, WithSubplotMarker(window, arrows * (kShaftSlots + kHeadSlots))))
    return status;
  if (const int status = BeginFigureObjects(window, subplot)) return status;

  const auto range = [](const FieldAxis& a, double count, double* lo, double* hi) {
    if (!a.v) {
      *lo = 1;
      *hi = count;
      return;
    }
    // The extreme positions that have a place: a missing one (NaN) first
    // would have made the grid's spacing, and every arrow, NaN.
    if (!FiniteRange(a.v, static_cast<int>(a.count), lo, hi)) *lo = *hi = NAN;
  };
  double xmin, xmax, ymin, ymax;
  range(x, columns, &xmin, &xmax);
  range(y, rows, &ymin, &ymax);
  // A field of one row or column has no spacing along it: it takes the
  // other axis's, and 1 when both are single.
  double dx = columns > 1 ? (xmax - xmin) / (columns - 1) : 0;
  // The divisor is the number of gaps, one less than the rows: positions 1 to 5 in five rows give
  // a spacing of 1.
  double dy = rows > 1 ? (ymax - ymin) / (rows - 1) : 0;
  if (columns == 1) dx = rows > 1 ? dy : 1;
  if (rows == 1) dy = columns > 1 ? dx : 1;
  if (subplot) {
    // One spacing of margin on each side holds the arrows of the border cells, whose shafts are at
    // most 0.9 of the smaller spacing at scale 1.
    const double xs[2] = {xmin - dx, xmax + dx};
    const double ys[2] = {ymin - dy, ymax + dy};
    AccumulateDataBounds(subplot, xs, ys, nullptr, 2);
  }
  // The longest arrow that can be drawn sets the scale: an infinite (or
  // NaN) one has no place, and counted it shrank every other arrow to a
  // point.
  double m = 0x1p-52;
  for (int64_t k = 0; k < arrows; ++k) {
    // m collects squared lengths, so the root is taken once below. Its tiny starting value keeps
    // the division defined for a field of zeros.
    const double squared = u.re[k] * u.re[k] + v.re[k] * v.re[k];
    if (std::isfinite(squared)) m = std::max(m, squared);
  }
  const double d = dx > dy ? dy : dx;
  // Scale 0 means shafts in the data's own units, k = 1; the heads still need a size and take
  // scale 1.
  const double s0 = s != 0 ? s : 1;
  const double h = 0.3 * d * s0 / std::sqrt(m);
  // With spacing 1, scale 1 and a longest arrow (3, 4), the root of m is 5 and k is 0.18: the
  // shaft spans (0.54, 0.72), a length of 0.9. h is 0.06 and makes its head 0.3 long.
  const double k = s != 0 ? 0.9 * s * d / std::sqrt(m) : 1;
  const StyleRecord* style = styleCount > 0 ? &styles[0] : base;
  for (int i = 0; i < rows; ++i) {
    for (int j = 0; j < columns; ++j) {
      const double uv = u.At(i, j), vv = v.At(i, j);
      const double x0 = x.v ? XAt(x, columns, i, j) : j + 1.0;
      const double y0 = y.v ? YAt(y, columns, i, j) : i + 1.0;
      const double x1 = x0 + k * uv, y1 = y0 + k * vv;
      const double hx = h * uv, hy = h * vv;
      double* shaft = window.base + *window.fill;
      WriteObjectHeader(shaft, kCurveType, -1, -1, kShaftSlots - kObjectHeaderSlots);
      WriteObjectStyle(window.base, *window.fill, style, false);
      // Point count first, then all x, then all y, as for any curve object; the head below follows
      // the same order.
      const double line[5] = {2, x0, x1, y0, y1};
      std::copy(line, line + 5, shaft + kObjectHeaderSlots + kFullStyleSlots);
      *window.fill += static_cast<int32_t>(kShaftSlots);
      double* head = window.base + *window.fill;
      WriteObjectHeader(head, kCurveType, -1, -1, kHeadSlots - kObjectHeaderSlots);
      WriteObjectStyle(window.base, *window.fill, style, false);
      // The barbs lie one (hx, hy) behind the tip and half of it to either side. For hx = 0.3 and
      // hy = 0 they are at x1 - 0.3, y1 + 0.15 and y1 - 0.15, with the tip between them.
      const double tip[7] = {3,  x1 - hx - hy / 2, x1, x1 - hx + hy / 2,
                             y1 - hy + hx / 2, y1, y1 - hy - hx / 2};
      std::copy(tip, tip + 7, head + kObjectHeaderSlots + kFullStyleSlots);
      *window.fill += static_cast<int32_t>(kHeadSlots);
    }
  }
  DeleteValues(ctx, 0, n);
  return kOk;
}

}  // namespace oxe
