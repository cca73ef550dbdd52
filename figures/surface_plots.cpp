/*
 * Turns the arguments of the surface and polygon commands into one mesh object at the end of a
 * display list. Both commands sort their arguments by position and type, check sizes and set the
 * flag bits before the list is touched. Then the room is checked, BeginFigureObjects runs, and
 * MeshWriter puts down flags, counts, coordinates, colours and packed vertex numbers. FinishMesh
 * adds the header and style, moves the fill and extends the subplot's data bounds. The flags
 * decide how many colour slots are counted and written, so they must be final before the length is
 * computed.
 */
#include "figures/surface_plots.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "engine/arguments/args.h"
#include "engine/arguments/conversions.h"
#include "engine/values/lists.h"
#include "engine/values/stack_ops.h"
#include "engine/status.h"
#include "figures/display_list.h"
#include "figures/object_types.h"
#include "figures/styles.h"
#include "figures/subplot_camera.h"
#include "figures/subplot_record.h"
#include "figures/subplot_transforms.h"

namespace oxe {
namespace {


// A double array argument of up to three dimensions.
struct Colours {
  // Set by the callers, not by ReadColours, once the count has been accepted; an empty colour
  // array of a surface leaves it false, and the heights colour the mesh.
  bool given = false;
  // The third entry stays 1 for a matrix. Extents past the third are not kept, so a caller must
  // look at ndims to notice them.
  int32_t dims[3] = {0, 0, 1};
  int ndims = 0;
  int64_t count = 0;
  const double* re = nullptr;
};

// A trial read decides. Strings are turned away first, so that a kind argument is not taken for
// colours.
bool IsDoubleArrayArg(InterpContext* ctx, int depth) {
  if (IsString(ctx, depth)) return false;
  int ndims = 0, numel = 0;
  int32_t dims[16];
  double *re = nullptr, *im = nullptr;
  return GetDoubleArrayArg(ctx, depth, &ndims, dims, &numel, &re, &im) == kOk;
}

bool IsDoubleMatrixArg(InterpContext* ctx, int depth) {
  if (IsString(ctx, depth)) return false;
  PlotMatrix m;
  return ReadPlotMatrix(ctx, depth, &m) == kOk;
}

// Keeps the pointer that the argument reader returns, so the argument must stay on the stack until
// the colours have been written to the object.
int ReadColours(InterpContext* ctx, int depth, Colours* c) {
  int numel = 0;
  int32_t dims[16];
  double *re = nullptr, *im = nullptr;
  if (const int status = GetDoubleArrayArg(ctx, depth, &c->ndims, dims, &numel, &re, &im))
    return status;
  c->re = re;
  c->count = numel;
  for (int k = 0; k < c->ndims && k < 3; ++k) c->dims[k] = dims[k];
  return kOk;
}

// The kind letters in place of the default bits; 108 for another letter.
int ReadKindLetters(InterpContext* ctx, int depth, bool polygons, int32_t* flags) {
  // The letters are gathered in a separate variable, so a refused letter leaves the caller's flags
  // as they were; an empty string keeps the defaults. "fb" gives 1 | 2 = 3.
  uint16_t* chars = nullptr;
  int length = 0;
  if (const int status = GetStringArg(ctx, depth, &chars, &length)) return status;
  if (length == 0) return kOk;
  int32_t bits = 0;
  for (int k = 0; k < length; ++k) {
    switch (chars[k]) {
      case 'f': bits |= kMeshFlagFaces; break;
      case 'b': bits |= kMeshFlagEdges; break;
      case '*':
        if (!polygons) return kUnknownOption;
        bits |= kMeshFlagTriangulate;
        break;
      default: return kUnknownOption;
    }
  }
  // A star alone asks for faces, edges and triangulation together, whereas "f*" gives only 1 | 4 =
  // 5.
  if (polygons && length == 1 && chars[0] == '*') bits = 7;
  *flags = (*flags & ~7) | bits;
  return kOk;
}

// Room for the object: the command's own estimate, and never less than
// what it writes, so that nothing lands past the capacity.
int CheckMeshRoom(const PlotWindow& window, int64_t estimate, int64_t length) {
  int64_t slots = std::max(estimate, kObjectHeaderSlots + length);
  if (*window.fill == 0) slots += kSubplotMarkerSlots;
  return CheckPlotRoom(window, slots);
}

// Two 32-bit numbers fit in a slot, and the extra slot takes an odd last one: 3 numbers need 3 / 2
// + 1 = 2 slots, and 4 take 3.
int64_t IndexSlots(int64_t indexCount) { return indexCount / 2 + 1; }

// Writes an object's data slots in order.
struct MeshWriter {
  double* at;
  void Value(double v) { *at++ = v; }
  void Copy(const double* v, int64_t n) { at = std::copy(v, v + n, at); }
};

// Completes an object whose data slots are already written at the fill. The fill moves by exactly
// header plus length, so the length must equal what the writer put down, or the next object would
// start in the wrong place.
void FinishMesh(const PlotWindow& window, SubplotRecord* subplot, double id, StyleRecord style,
                int32_t flags, int64_t length, int64_t n) {
  // Styled edges need a line style to be drawn with, so a style that names none gets this one.
  if ((flags & kMeshFlagEdgesStyled) && style.lineStyle == 0) style.lineStyle = '_';
  double* object = window.base + *window.fill;
  object[0] = kMeshType;
  object[1] = id;
  object[2] = 1;
  object[3] = static_cast<double>(length);
  WriteObjectStyle(window.base, *window.fill, &style, false);
  *window.fill += static_cast<int32_t>(kObjectHeaderSlots + length);
  if (subplot) {
    // The three slots skipped are flags, vertices per polygon and vertex count; after them x, y
    // and z lie as runs of n values each, so the bounds come from the stored copy.
    const double* x = object + kObjectHeaderSlots + kFullStyleSlots + 3;
    MarkSubplot3D(subplot, true);
    AccumulateDataBounds(subplot, x, x + n, x + 2 * n, static_cast<int>(n));
  }
}

// The heights the colours spread over: the finite ones (counted, one Inf
// made every other face the colour of the lowest, and a NaN first made
// every colour undefined); 0 and 0 when no height is finite.
void ZRange(const double* z, int64_t n, double* lo, double* hi) {
  if (!FiniteRange(z, static_cast<int>(n), lo, hi)) *lo = *hi = 0;
}

// Must agree with what the commands write after z. For 6 vertices, triples take 18 slots, values
// 6, a single triple 3, a single value 1, and no colour data 2.
int64_t ColourSlots(int32_t flags, int64_t n) {
  const int64_t entries = (flags & kMeshFlagOneColour) ? 1 : n;
  if (flags & kMeshFlagRgb) return 3 * entries;
  if (flags & kMeshFlagValues) return entries;
  return 2;  // the z range
}

// The positional id (unless a named one was given) and the style argument
// (-1: absent) of the surface and polygon commands; the style is the first
// one given, else the default record.
int ReadIdAndStyle(InterpContext* ctx, int n, int idArg, int styleArg, bool namedId, double* id,
                   bool* styleGiven, StyleRecord* style) {
  if (idArg >= 0)
    if (const int status = ReadPositionalIdUnlessNamed(ctx, ArgDepth(n, idArg), namedId, id))
      return status;
  StyleRecord base;
  InitStyleRecord(&base);
  StyleRecord* styles = nullptr;
  int styleCount = 0;
  if (styleArg >= 0)
    if (const int status = ReadStyleArg(ctx, ArgDepth(n, styleArg), &base, &styles, &styleCount))
      return status;
  *styleGiven = styleCount > 0;
  *style = *styleGiven ? styles[0] : base;
  return kOk;
}

// The bits of the colour and style rules shared by surf and plotpoly.
int32_t FaceStyleBits(bool styleGiven, const StyleRecord& style, bool coloured) {
  // A given style without fill goes to the edges. A filled style goes to the faces, but only when
  // there are no colour data; otherwise the faces are coloured by the data or by height.
  int32_t bits = 0;
  if (styleGiven && !(style.flags & StyleFill)) bits |= kMeshFlagEdgesStyled;
  if (!coloured && (style.flags & StyleFill)) bits |= kMeshFlagFacesStyled;
  else bits |= kMeshFlagFacesColoured;
  return bits;
}

}  // namespace

int PlotSurface(InterpContext* ctx, int nargin, SubplotRecord* subplot, bool isSurf,
                const PlotWindow& window) {
  int n = nargin;
  double id = -1;
  bool namedId = false;
  if (const int status = ReadPlotCommandHead(ctx, &n, &id, &namedId,
                                             OtherNamedArgs::plotProperties, "$a*"))
    return status;

  // A second matrix means x, y, z only when there are at least three arguments; with two it is the
  // colour of z.
  const bool grid = n > 2 && IsDoubleMatrixArg(ctx, ArgDepth(n, 1));
  int next = grid ? 3 : 1;
  if (grid && (!IsDoubleMatrixArg(ctx, ArgDepth(n, 2)) || !IsDoubleMatrixArg(ctx, ArgDepth(n, 0))))
    return kWrongTypeBuiltin;
  const int zArg = grid ? 2 : 0;
  // Each optional argument is taken only if the next one has its type, and next moves on. For x,
  // y, z, colour, "f", style, id these become 3, 4, 5 and 6.
  int colourArg = -1, kindArg = -1, styleArg = -1, idArg = -1;
  if (next < n && IsDoubleArrayArg(ctx, ArgDepth(n, next))) colourArg = next++;
  if (next < n && IsString(ctx, ArgDepth(n, next))) kindArg = next++;
  if (next < n) styleArg = next++;
  if (next < n) idArg = n - 1;

  int32_t flags = kMeshFlagFaces | kMeshFlagEdges;
  if (kindArg >= 0)
    if (const int status = ReadKindLetters(ctx, ArgDepth(n, kindArg), false, &flags))
      return status;
  bool styleGiven = false;
  StyleRecord style;
  if (const int status = ReadIdAndStyle(ctx, n, idArg, styleArg, namedId, &id, &styleGiven, &style))
    return status;

  PlotMatrix z, x, y;
  if (const int status = ReadPlotMatrix(ctx, ArgDepth(n, zArg), &z)) return status;
  const int R = z.rows, C = z.columns;
  bool yPerRow = false, xPerColumn = false;
  if (grid) {
    if (const int status = ReadPlotMatrix(ctx, ArgDepth(n, 1), &y)) return status;
    if (const int status = ReadPlotMatrix(ctx, ArgDepth(n, 0), &x)) return status;
    const int64_t yCount = int64_t{y.rows} * y.columns, xCount = int64_t{x.rows} * x.columns;
    // Either x and y both have the shape of z, or y has one value per row and x one per column, as
    // row or column vectors. For a 3 by 4 z that is 3 values of y and 4 of x.
    const bool yFull = y.rows == R && y.columns == C;
    if (!yFull) {
      if (yCount != R) return kIncompatibleSize;
      yPerRow = true;
    }
    if (yFull ? !(x.rows == R && x.columns == C) : xCount != C) return kIncompatibleSize;
    xPerColumn = !yFull;
  }
  Colours colour;
  if (colourArg >= 0) {
    if (const int status = ReadColours(ctx, ArgDepth(n, colourArg), &colour)) return status;
    // A three-dimensional colour array must hold three planes, red, green and blue values being
    // stored plane after plane as the object wants them.
    if (colour.ndims > 3 || (colour.ndims == 3 && colour.dims[2] != 3)) return kBadSize;
    if (colour.count > 0) {
      colour.given = true;
      flags |= colour.ndims == 3 ? kMeshFlagRgb : kMeshFlagValues;
      // One value or one triple serves the whole surface; it is flagged so that ColourSlots counts
      // 1 or 3 slots instead of one set per vertex.
      if (colour.dims[0] == 1 && colour.dims[1] == 1) flags |= kMeshFlagOneColour;
      else if (colour.dims[0] != R || colour.dims[1] != C) return kIncompatibleSize;
    }
  }
  // Fewer than two rows or columns make no cell, so the command succeeds without adding an object.
  // Bad arguments have been refused before this point.
  if (R < 2 || C < 2) {
    DeleteValues(ctx, 0, n);
    return kOk;
  }
  if (!colour.given) flags |= kMeshFlagHeight;
  if (isSurf) {
    flags |= FaceStyleBits(styleGiven, style, colour.given);
  } else if (colour.given || !styleGiven) {
    // A mesh shows its colours on the edges; a style replaces them only when no colour data are
    // given.
    flags |= kMeshFlagEdgesColoured;
  } else {
    flags |= kMeshFlagEdgesStyled;
  }

  const int64_t vertices = int64_t{R} * C;
  const int64_t cells = int64_t{R - 1} * (C - 1);
  const int64_t length = kFullStyleSlots + 3 + 3 * vertices + ColourSlots(flags, vertices) + 1 +
                         IndexSlots(4 * cells);
  const int64_t estimate = 3 * vertices + 8 * cells + 17;
  if (const int status = CheckMeshRoom(window, estimate, length)) return status;
  if (const int status = BeginFigureObjects(window, subplot)) return status;

  // The fill is read only after BeginFigureObjects, which may have moved it. The header and style
  // slots are skipped here and filled by FinishMesh.
  double* object = window.base + *window.fill;
  MeshWriter w{object + kObjectHeaderSlots + kFullStyleSlots};
  w.Value(flags);
  w.Value(4);
  w.Value(static_cast<double>(vertices));
  // Vertices are stored row by row, so the one in row i and column j has number i * C + j. Without
  // x and y, the coordinates are the column and row numbers counted from 1.
  for (int i = 0; i < R; ++i)
    for (int j = 0; j < C; ++j)
      w.Value(!grid ? j + 1 : xPerColumn ? x.re[j] : x.At(i, j));
  for (int i = 0; i < R; ++i)
    for (int j = 0; j < C; ++j)
      w.Value(!grid ? i + 1 : yPerRow ? y.re[i] : y.At(i, j));
  const double* zStored = w.at;
  w.Copy(z.re, vertices);
  if (colour.given) {
    w.Copy(colour.re, colour.count);
  } else {
    double lo = 0, hi = 0;
    ZRange(zStored, vertices, &lo, &hi);
    w.Value(lo);
    w.Value(hi);
  }
  w.Value(static_cast<double>(cells));
  double* indexSlots = w.at;
  // Clears the half slot or slot that the packed numbers leave over, so that no stale memory stays
  // in the object.
  std::memset(indexSlots, 0, sizeof(double) * IndexSlots(4 * cells));
  auto* packed = reinterpret_cast<int32_t*>(indexSlots);
  for (int i = 0; i + 1 < R; ++i)
    for (int j = 0; j + 1 < C; ++j) {
      // The four corners are listed around the cell, not row by row, or the quadrilateral would
      // cross itself. With C = 4, i = 1 and j = 2, v is 6 and the corners are 6, 7, 11, 10.
      const int32_t v = i * C + j;
      *packed++ = v;
      *packed++ = v + 1;
      *packed++ = v + C + 1;
      *packed++ = v + C;
    }
  FinishMesh(window, subplot, id, style, flags, length, vertices);
  DeleteValues(ctx, 0, n);
  return kOk;
}

int PlotPolygons(InterpContext* ctx, int nargin, SubplotRecord* subplot, const PlotWindow& window) {
  int n = nargin;
  double id = -1;
  bool namedId = false;
  if (const int status = ReadPlotCommandHead(ctx, &n, &id, &namedId,
                                             OtherNamedArgs::plotProperties, "$aaa*"))
    return status;
  if (n < 4) return kWrongTypeBuiltin;

  // A fifth argument that is neither a string nor a structure is the index table, which makes the
  // fourth the colour.
  const bool hasColour = n >= 5 && !IsString(ctx, ArgDepth(n, 4)) && !IsStruct(ctx, ArgDepth(n, 4));
  const int indexArg = hasColour ? 4 : 3;
  int remaining = n;
  int styleArg = -1;
  // The style is recognised by its type in last place and taken out of the count first, so that
  // kind and id can be found by position. For x, y, z, indices, "fb", id, style, remaining is 6,
  // the kind is argument 4 and the id argument 5.
  if (IsStruct(ctx, ArgDepth(n, n - 1)) && n - 1 > indexArg) {
    styleArg = n - 1;
    --remaining;
  }
  const int kindArg = indexArg + 1 < remaining ? indexArg + 1 : -1;
  // x, y, z, [colour], indices, kind, id: the id follows the kind.
  const int idArg = remaining > indexArg + 2 ? remaining - 1 : -1;

  int32_t flags = kMeshFlagFaces;
  if (kindArg >= 0) {
    if (!IsString(ctx, ArgDepth(n, kindArg))) return kWrongTypeBuiltin;
    if (const int status = ReadKindLetters(ctx, ArgDepth(n, kindArg), true, &flags)) return status;
  }
  bool styleGiven = false;
  StyleRecord style;
  if (const int status = ReadIdAndStyle(ctx, n, idArg, styleArg, namedId, &id, &styleGiven, &style))
    return status;

  // The vertices.
  int ndims = 0, numel = 0;
  int32_t dims[16];
  double *xs = nullptr, *ys = nullptr, *zs = nullptr, *im = nullptr;
  if (const int status = GetDoubleArrayArg(ctx, ArgDepth(n, 0), &ndims, dims, &numel, &xs, &im))
    return status;
  // Only the number of values counts, not the shape, so x, y and z may mix rows and columns.
  const int64_t vertices = numel;
  if (const int status = GetDoubleArrayArg(ctx, ArgDepth(n, 1), &ndims, dims, &numel, &ys, &im))
    return status;
  if (numel != vertices) return kIncompatibleSize;
  if (const int status = GetDoubleArrayArg(ctx, ArgDepth(n, 2), &ndims, dims, &numel, &zs, &im))
    return status;
  if (numel != vertices) return kIncompatibleSize;

  // The polygons.
  enum { kMatrix, kStrip, kFan } form = kMatrix;
  PlotMatrix table;
  int64_t polygons = 0, perPolygon = 0;
  if (IsString(ctx, ArgDepth(n, indexArg))) {
    uint16_t* chars = nullptr;
    int length = 0;
    if (const int status = GetStringArg(ctx, ArgDepth(n, indexArg), &chars, &length)) return status;
    const auto is = [&](const char* word) {
      const int size = static_cast<int>(std::strlen(word));
      if (size != length) return false;
      for (int k = 0; k < size; ++k)
        if (chars[k] != static_cast<uint8_t>(word[k])) return false;
      return true;
    };
    if (is("strip")) form = kStrip;
    else if (is("fan")) form = kFan;
    else return kUnknownOption;
    // A strip or fan needs three vertices for its first triangle.
    if (vertices < 3) return kBadSize;
    polygons = vertices - 2;
    perPolygon = 3;
  } else {
    if (const int status = ReadPlotMatrix(ctx, ArgDepth(n, indexArg), &table)) return status;
    // Polygons of fewer than three vertices have no face.
    if (table.columns < 3) return kBadSize;
    polygons = table.rows;
    perPolygon = table.columns;
    const int64_t count = polygons * perPolygon;
    for (int64_t k = 0; k < count; ++k) {
      const double v = table.re[k];
      // NaN differs from its own floor and is refused here; an infinity passes and fails the range
      // test below. After both tests the conversion to a 32-bit integer is exact.
      if (v != std::floor(v)) return kNonIntegerIndex;
      if (!(v >= 1 && v <= static_cast<double>(vertices))) return kIndexOutOfRange;
    }
  }

  // The colours.
  Colours colour;
  bool rgbRows = false;
  if (hasColour) {
    if (const int status = ReadColours(ctx, ArgDepth(n, 3), &colour)) return status;
    const int64_t c = colour.count;
    // Three numbers are ambiguous when there are three vertices: a 1 by 3 row is one triple for
    // the whole mesh, any other shape is one value per vertex.
    const bool rgbRow = colour.ndims == 2 && colour.dims[0] == 1 && colour.dims[1] == 3;
    rgbRows = colour.ndims == 2 && colour.dims[0] == vertices && colour.dims[1] == 3;
    if (c == vertices && !rgbRow) flags |= kMeshFlagValues;
    else if (c == 3 * vertices) flags |= kMeshFlagRgb;
    else if (c == 1) flags |= kMeshFlagValues | kMeshFlagOneColour;
    else if (c == 3) flags |= kMeshFlagRgb | kMeshFlagOneColour;
    else return kIncompatibleSize;
    colour.given = true;
  }
  if (!colour.given) flags |= kMeshFlagHeight;
  flags |= FaceStyleBits(styleGiven, style, colour.given);
  // A line style asks for styled edges even when the style also fills the faces.
  if (style.lineStyle != 0) flags |= kMeshFlagEdgesStyled;

  const int64_t indexCount = polygons * perPolygon;
  const int64_t length = kFullStyleSlots + 3 + 3 * vertices + ColourSlots(flags, vertices) + 1 +
                         IndexSlots(indexCount);
  const int64_t estimate = 3 * vertices + 6 * polygons + 17;
  if (const int status = CheckMeshRoom(window, estimate, length)) return status;
  if (const int status = BeginFigureObjects(window, subplot)) return status;

  double* object = window.base + *window.fill;
  MeshWriter w{object + kObjectHeaderSlots + kFullStyleSlots};
  w.Value(flags);
  w.Value(static_cast<double>(perPolygon));
  w.Value(static_cast<double>(vertices));
  w.Copy(xs, vertices);
  w.Copy(ys, vertices);
  w.Copy(zs, vertices);
  if (colour.given) {
    // Only an array with one row per vertex needs reordering; for two vertices, r0 g0 b0 r1 g1 b1
    // becomes r0 r1 g0 g1 b0 b1. Other arrays of triples are copied as planes already.
    if (rgbRows && !(flags & kMeshFlagOneColour)) {
      // Rows of r, g, b become three planes.
      for (int k = 0; k < 3; ++k)
        for (int64_t v = 0; v < vertices; ++v) w.Value(colour.re[v * 3 + k]);
    } else {
      w.Copy(colour.re, colour.count);
    }
  } else {
    double lo = 0, hi = 0;
    ZRange(zs, vertices, &lo, &hi);
    w.Value(lo);
    w.Value(hi);
  }
  w.Value(static_cast<double>(polygons));
  double* indexSlots = w.at;
  std::memset(indexSlots, 0, sizeof(double) * IndexSlots(indexCount));
  auto* packed = reinterpret_cast<int32_t*>(indexSlots);
  if (form == kMatrix) {
    // The user counts vertices from 1, the object from 0.
    for (int64_t k = 0; k < indexCount; ++k) packed[k] = static_cast<int32_t>(table.re[k]) - 1;
  } else {
    for (int32_t s = 0; s < polygons; ++s) {
      int32_t* t = packed + 3 * s;
      if (form == kFan) {
        t[0] = 0, t[1] = s + 1, t[2] = s + 2;
      } else if (s % 2 == 0) {
        t[0] = s, t[1] = s + 1, t[2] = s + 2;
      } else {
        // Odd triangles of a strip swap their first two vertices, so that all of them turn the
        // same way: 0 1 2, then 2 1 3, then 2 3 4.
        t[0] = s + 1, t[1] = s, t[2] = s + 2;
      }
    }
  }
  FinishMesh(window, subplot, id, style, flags, length, vertices);
  DeleteValues(ctx, 0, n);
  return kOk;
}

}  // namespace oxe
