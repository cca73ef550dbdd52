/*
 * Draws images, pseudo-colour grids and root statistic maps from objects in a display list of
 * doubles. For each kind, the object's counts are checked against its length and pointers are set
 * into the list, then window positions are worked out and the result goes to the image or polyline
 * callback. Pixel planes, grid points and work vectors share one caller-supplied scratch block,
 * and an object that needs more than it holds is left undrawn. ReadColorMapObject fills the map
 * that images and grids colour with, so it has to run before them; with an empty map they come out
 * grey. The root statistic map takes its colours from its own levels or a fixed scale instead.
 */
#include "render/image_objects.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "figures/display_list.h"
#include "figures/drawing_callbacks.h"
#include "figures/styles.h"
#include "figures/subplot_camera.h"
#include "figures/subplot_record.h"
#include "figures/subplot_transforms.h"
#include "render/colour_map.h"
#include "render/line_objects.h"
#include "render/styled_lines.h"

namespace oxe {

// Resets the map first, so a rejected object leaves an empty one. Slot 4 holds the count and three
// slots per entry follow: a length of 193 leaves room for (193 - 1) / 3 = 64 entries. The entries
// stay in the list, which must outlive the map.
void ReadColorMapObject(const double* list, const ListObject& object, ColorMap* map) {
  *map = ColorMap{};
  if (object.length < 1) return;
  const double* o = list + object.at;
  int32_t n = 0;
  if (!ReadSlotCount(o[4], (int64_t{object.length} - 1) / 3, &n)) return;
  map->entries = o + 5;
  map->count = n;
}

namespace {

// --- Images --------------------------------------------------------------------------

struct ImageSource {
  int flags = 0;
  int32_t rows = 0, columns = 0;
  int planes = 1;
  bool words = false;  // 16-bit samples
  double x = 0, y = 0, width = 0, height = 0;
  const uint8_t* samples = nullptr;

  // Sample (i, j) of plane p; positions are clamped to the plane, so that
  // taps beyond the border take the nearest border sample.
  double At(int p, int64_t i, int64_t j) const {
    i = std::clamp<int64_t>(i, 0, rows - 1);
    j = std::clamp<int64_t>(j, 0, columns - 1);
    // Planes are stored one after another, each row by row. With 2 rows and 3 columns, sample (1,
    // 2) of plane 1 is number (1 * 2 + 1) * 3 + 2 = 11.
    const int64_t k = (int64_t{p} * rows + i) * columns + j;
    if (!words) return samples[k];
    // 16-bit samples are put together from bytes, low byte first, so the result does not depend on
    // the machine's byte order: 0x34 then 0x12 gives 0x1234.
    return samples[2 * k] | samples[2 * k + 1] << 8;
  }
};

// Length counts from slot 4, so the seven slots 4 to 10 are the header and the samples start at
// slot 11. The image points into the list and copies nothing.
bool ReadImageSource(const double* list, const ListObject& object, ImageSource* image) {
  if (object.length < 7) return false;
  const double* o = list + object.at;
  int32_t flags = 0;
  if (!ReadSlotCount(o[4], 15, &flags)) return false;
  const int64_t room = 8 * (int64_t{object.length} - 7);  // sample bytes the object holds
  if (!ReadSlotCount(o[5], room, &image->rows) || !ReadSlotCount(o[6], room, &image->columns))
    return false;
  image->flags = flags;
  image->planes = flags & 1 ? 3 : 1;
  image->words = object.type == 11;
  // Three planes of 10 by 20 16-bit samples take 3 * 10 * 20 * 2 = 1200 bytes, or 150 slots, so
  // such an object needs a length of at least 157.
  const int64_t bytes =
      int64_t{image->planes} * image->rows * image->columns * (image->words ? 2 : 1);
  if (bytes > room) return false;
  image->x = o[7];
  image->y = o[8];
  image->width = o[9];
  image->height = o[10];
  image->samples = reinterpret_cast<const uint8_t*>(o + 11);
  // An empty image is refused because the clamp in At needs a last row and column, and the drawing
  // code divides by both sizes.
  return image->rows > 0 && image->columns > 0;
}

// Catmull-Rom weights of the four taps around a fraction u.
void CubicWeights(double u, double w[4]) {
  // The weights add up to 1 for every u, so flat areas keep their value. At u = 0.5 they are
  // -0.0625, 0.5625, 0.5625 and -0.0625; the negative outer weights are what lets a result leave
  // the sample range.
  w[0] = ((-0.5 * u + 1) * u - 0.5) * u;
  w[1] = (1.5 * u - 2.5) * u * u + 1;
  w[2] = ((-1.5 * u + 2) * u + 0.5) * u;
  w[3] = (0.5 * u - 0.5) * u * u;
}

// Where output position k of `count` falls in a source of `size` samples:
// the sample index and the fraction towards the next one. An output of one
// position samples position 0; a source of one sample repeats it.
void SourcePosition(int64_t k, int64_t count, int32_t size, int64_t* index, double* fraction) {
  // First and last output positions land exactly on the first and last samples. With 5 positions
  // over 3 samples the step is 0.5, so k = 3 gives t = 1.5: index 1, fraction 0.5.
  double t = count > 1 ? static_cast<double>(size - 1) / static_cast<double>(count - 1) * k : 0;
  int64_t i = static_cast<int64_t>(std::floor(t));
  if (i < size - 1) {
    t -= static_cast<double>(i);
  } else {
    // The last sample is expressed as the one before it with fraction 1, so that index + 1 stays
    // within the source. In the 5 over 3 case, k = 4 gives index 1 and fraction 1.
    i = std::max(size - 2, 0);
    t = size > 1 ? 1 : 0;
  }
  *index = i;
  *fraction = t;
}

}  // namespace

// Maps the image's rectangle to the window, sizes it in output pixels, crops that to the plot,
// then samples the source once per visible pixel. Flips and sampling use positions in the whole
// image, so cropping does not shift the picture.
void DrawImageObject(const double* list, const ListObject& object, const SubplotRecord* s,
                     const ColorMap& map, double* scratch, int64_t scratchSize,
                     const DrawingCallbacks* callbacks, void* user) {
  ImageSource image;
  if (!callbacks->image || IsSubplot3D(s) || !ReadImageSource(list, object, &image)) return;
  const double cornerX[2] = {image.x, image.x + image.width};
  const double cornerY[2] = {image.y, image.y + image.height};
  double wx[2], wy[2];
  DataToWindow(s, cornerX, cornerY, nullptr, 2, wx, wy, nullptr);
  // One test covers all four values, since an infinity or NaN among them makes the sum non-finite.
  if (!std::isfinite(wx[0] + wx[1] + wy[0] + wy[1])) return;
  double fx = 1, fy = 1;
  if (callbacks->resolutionFactors) callbacks->resolutionFactors(&fx, &fy, user);
  if (!(fx > 0) || !(fy > 0)) fx = fy = 1;

  const double* plot = s->plotArea;
  // Device rows run from the top edge towards `down` (+1 on a device whose
  // y grows downwards).
  const double down = plot[2] <= plot[3] ? 1 : -1;
  const double plotTop = down > 0 ? std::min(plot[2], plot[3]) : std::max(plot[2], plot[3]);
  const double plotBottom = down > 0 ? std::max(plot[2], plot[3]) : std::min(plot[2], plot[3]);
  double left = std::min(wx[0], wx[1]);
  const double right = std::max(wx[0], wx[1]);
  double top = down > 0 ? std::min(wy[0], wy[1]) : std::max(wy[0], wy[1]);
  const double bottom = down > 0 ? std::max(wy[0], wy[1]) : std::min(wy[0], wy[1]);
  if (right < plot[0] || left > plot[1]) return;
  // Multiplying by `down` lets the same comparison serve both y directions: a positive difference
  // then means further down the device.
  if ((bottom - plotTop) * down < 0 || (top - plotBottom) * down > 0) return;

  // Output sizes are checked in doubles before they become integers.
  const double columnsOut = (right - left) / fx, rowsOut = std::fabs(bottom - top) / fy;
  // Written as a negated condition so that NaN sizes are refused along with those under one pixel.
  if (!(columnsOut >= 1 && rowsOut >= 1)) return;
  // Three byte planes of the whole image, cropped or not, must fit: 800 by 600 pixels need 180000
  // doubles. This also bounds the sizes before the casts below.
  if (columnsOut * rowsOut * 3 / 8 >= static_cast<double>(scratchSize)) return;
  int64_t nc = static_cast<int64_t>(columnsOut), nr = static_cast<int64_t>(rowsOut);
  if (image.flags & 2) {
    // Whole multiples of the image's size, centred in its rectangle.
    if (image.columns < nc) {
      // With 100 source columns and 350 output columns, q is 3: the image becomes 300 wide and
      // moves right by 25 output pixels. An image larger than its output size is not changed here
      // and is scaled down as usual.
      const int64_t q = nc / image.columns;
      left += static_cast<double>(nc - q * image.columns) * fx / 2;
      nc = q * image.columns;
    }
    if (image.rows < nr) {
      const int64_t q = nr / image.rows;
      top += down * static_cast<double>(nr - q * image.rows) * fy / 2;
      nr = q * image.rows;
    }
  }
  // Source column 0 lies at the x0 edge; source row 0 along the extent's y1
  // edge, the top on an upward axis.
  const bool flipX = wx[1] < wx[0];
  const bool flipY = (wy[1] - wy[0]) * down > 0;

  // The visible part, in whole output pixels: cut at the plot's left edge
  // and one device pixel beyond its right edge, and to the plot's rows.
  const int64_t c0 = plot[0] > left ? static_cast<int64_t>((plot[0] - left) / fx) : 0;
  const int64_t c1 = std::min<int64_t>(nc, static_cast<int64_t>((plot[1] - left + fx) / fx));
  const double above = (plotTop - top) * down;
  const int64_t r0 = above > 0 ? static_cast<int64_t>(above / fy) : 0;
  const double below = (plotBottom - top) * down;
  const int64_t r1 = std::min<int64_t>(nr, static_cast<int64_t>(std::ceil(below / fy)));
  const int64_t vc = c1 - c0, vr = r1 - r0;
  if (vc <= 0 || vr <= 0) return;

  const int interpolation = (image.flags >> 2) & 3;
  const bool colour = image.planes == 3;
  const int levels = image.words ? 65536 : 256;
  // The scratch is carved up as three byte planes, padding to 8 bytes, the column fractions, the
  // column indices and then an optional colour table. For 10 by 5 visible pixels these start at
  // bytes 0, 152, 232 and 312; the padding keeps the 8-byte arrays aligned.
  auto* bytes = reinterpret_cast<uint8_t*>(scratch);
  const int64_t scratchBytes = scratchSize * 8;
  const int64_t planeBytes = vc * vr;
  int64_t used = 3 * planeBytes;
  uint8_t* p0 = bytes;
  uint8_t* p1 = p0 + planeBytes;
  uint8_t* p2 = p1 + planeBytes;
  // Column positions, computed once: the source column and the fraction.
  used = (used + 7) & ~int64_t{7};
  auto* columnFraction = reinterpret_cast<double*>(bytes + used);
  used += 8 * vc;
  auto* columnIndex = reinterpret_cast<int64_t*>(bytes + used);
  used += 8 * vc;
  // The earlier size test counted the planes only, so the two column arrays are checked here
  // before anything is written.
  if (used > scratchBytes) return;
  const bool mapped = !colour && map.count >= 1 && map.entries;
  uint8_t* table = nullptr;
  // The table saves a map lookup per pixel but is optional: it takes 768 bytes for 8-bit samples
  // and 196608 for 16-bit ones. When it does not fit, the pixel loop looks each colour up
  // directly.
  if (mapped && used + 3 * levels <= scratchBytes) {
    table = bytes + used;
    for (int v = 0; v < levels; ++v) {
      uint8_t rgba[4];
      ColourFromMap(map.entries, map.count, static_cast<double>(v) / (levels - 1), rgba);
      table[v] = rgba[0];
      table[levels + v] = rgba[1];
      table[2 * levels + v] = rgba[2];
    }
  }
  for (int64_t c = 0; c < vc; ++c) {
    // Counts back from nc, the full width, and not from the visible width, so a cropped mirrored
    // image still shows the right part.
    const int64_t k = flipX ? nc - 1 - (c0 + c) : c0 + c;
    if (interpolation == 1 || interpolation == 3) {
      SourcePosition(k, nc, image.columns, &columnIndex[c], &columnFraction[c]);
    } else {
      // Nearest sampling in integers: with 3 source columns over 7 output columns, k = 4 gives 12
      // / 7 = 1. As k is below nc, the index stays below the column count.
      columnIndex[c] = k * image.columns / nc;
      columnFraction[c] = 0;
    }
  }

  const double top16 = image.words ? 65535 : 255;
  for (int64_t r = 0; r < vr; ++r) {
    const int64_t k = flipY ? nr - 1 - (r0 + r) : r0 + r;
    int64_t i = 0;
    double t = 0;
    if (interpolation == 1 || interpolation == 3) SourcePosition(k, nr, image.rows, &i, &t);
    else i = k * image.rows / nr;
    double rowWeights[4];
    if (interpolation == 3) CubicWeights(t, rowWeights);
    for (int64_t c = 0; c < vc; ++c) {
      const int64_t j = columnIndex[c];
      const double u = columnFraction[c];
      double value[3];
      for (int p = 0; p < image.planes; ++p) {
        double v;
        if (interpolation == 1) {
          v = (1 - t) * (1 - u) * image.At(p, i, j) + (1 - t) * u * image.At(p, i, j + 1) +
              t * (1 - u) * image.At(p, i + 1, j) + t * u * image.At(p, i + 1, j + 1);
        } else if (interpolation == 3) {
          double cw[4];
          CubicWeights(u, cw);
          v = 0;
          for (int a = 0; a < 4; ++a) {
            double sum = 0;
            // The four taps start one sample before the index, so at the borders they reach
            // outside the source and rely on the clamping in At.
            for (int b = 0; b < 4; ++b) sum += cw[b] * image.At(p, i - 1 + a, j - 1 + b);
            v += rowWeights[a] * sum;
          }
        } else {
          v = image.At(p, i, j);
        }
        // Overshoots of the cubic are clipped to the sample range.
        value[p] = v < 0 ? 0 : v > top16 ? top16 : v;
      }
      const int64_t at = r * vc + c;
      if (colour) {
        const double scale = image.words ? 1.0 / 257 : 1.0;
        p0[at] = static_cast<uint8_t>(value[0] * scale);
        p1[at] = static_cast<uint8_t>(value[1] * scale);
        p2[at] = static_cast<uint8_t>(value[2] * scale);
      } else if (table) {
        // The value was clipped to the sample range above, so the truncated index cannot run past
        // the table.
        const int v = static_cast<int>(value[0]);
        p0[at] = table[v];
        p1[at] = table[levels + v];
        p2[at] = table[2 * levels + v];
      } else if (mapped) {
        uint8_t rgba[4];
        ColourFromMap(map.entries, map.count, value[0] / top16, rgba);
        p0[at] = rgba[0];
        p1[at] = rgba[1];
        p2[at] = rgba[2];
      } else {
        // Dividing by 257 takes the 16-bit range onto 8 bits exactly at both ends: 0 stays 0 and
        // 65535 becomes 255.
        p0[at] = static_cast<uint8_t>(image.words ? value[0] / 257 : value[0]);
      }
    }
  }
  const bool rgb = colour || mapped;
  // The origin is moved by the cropped columns and rows, the latter along `down`. Grey images pass
  // null for the second and third planes.
  callbacks->image(left + static_cast<double>(c0) * fx, top + down * static_cast<double>(r0) * fy,
                   static_cast<int>(vc), static_cast<int>(vr), 1, 1, p0, rgb ? p1 : nullptr,
                   rgb ? p2 : nullptr, user);
}

// --- Pseudo-colour cells -----------------------------------------------------------------

namespace {

// Coordinates may be missing, a vector or a full matrix. Flag 2 marks x as a matrix and flag 8
// does so for y; otherwise x depends on the column alone and y on the row alone, which the grid
// lines make use of.
struct PcolorSource {
  int flags = 0;
  int32_t rows = 0, columns = 0;
  const double* x = nullptr;  // null: 1 .. columns
  const double* y = nullptr;  // null: 1 .. rows
  const double* z = nullptr;
  double X(int64_t i, int64_t j) const {
    return !x ? j + 1.0 : flags & 2 ? x[i * columns + j] : x[j];
  }
  double Y(int64_t i, int64_t j) const {
    return !y ? i + 1.0 : flags & 8 ? y[i * columns + j] : y[i];
  }
};

bool ReadPcolorSource(const double* list, const ListObject& object, PcolorSource* p) {
  if (object.length < 7) return false;
  const double* o = list + object.at;
  int32_t flags = 0;
  if (!ReadSlotCount(o[kShortDataSlot], 15, &flags)) return false;
  const int64_t room = int64_t{object.length} - 7;
  if (!ReadSlotCount(o[kShortDataSlot + 1], room, &p->rows) || !ReadSlotCount(o[kShortDataSlot + 2], room, &p->columns))
    return false;
  const int64_t values = int64_t{p->rows} * p->columns;
  // The matrix flag wins over the vector flag. A 3 by 4 grid with both vectors needs 4 + 3 + 12 =
  // 19 slots after the seven header slots; x, y and z lie in that order.
  const int64_t nx = flags & 2 ? values : flags & 1 ? p->columns : 0;
  const int64_t ny = flags & 8 ? values : flags & 4 ? p->rows : 0;
  if (nx + ny + values > room) return false;
  p->flags = flags;
  const double* data = o + kShortDataSlot + 3;
  p->x = nx ? data : nullptr;
  p->y = ny ? data + nx : nullptr;
  p->z = data + nx + ny;
  return true;
}

}  // namespace

namespace {

// The runs of finite points of a polyline of the grid, drawn with `style`.
void DrawFiniteRuns(const double* x, const double* y, int64_t n, const StyleRecord* style,
                    const DrawingCallbacks* callbacks, void* user) {
  ForEachFiniteRun(x, y, static_cast<int32_t>(n), [&](int32_t first, int32_t count) {
    DrawStyledPolyline(x + first, y + first, count, style, callbacks, user);
  });
}

}  // namespace

// Paints the cells first, then grid lines, then markers, so that later parts lie on top of the
// fill. Each cell takes the mean of its four corner values as its colour, so m by n points give (m
// - 1) by (n - 1) cells.
void DrawPcolorObject(const double* list, const ListObject& object, const SubplotRecord* s,
                      const ColorMap& map, double* scratch, int64_t scratchSize,
                      const DrawingCallbacks* callbacks, void* user) {
  PcolorSource p;
  if (!callbacks->polyline || IsSubplot3D(s) || !ReadPcolorSource(list, object, &p)) return;
  StyleRecord style;
  ReadObjectStyle(list, object.at, true, nullptr, &style);
  const int64_t m = p.rows, n = p.columns;
  const int64_t points = m * n;
  // The window points of the grid, then room for one column's polyline.
  if (2 * points + 2 * m > scratchSize) return;
  double* wx = scratch;
  double* wy = scratch + points;
  for (int64_t i = 0; i < m; ++i) {
    for (int64_t j = 0; j < n; ++j) {
      const double x = p.X(i, j), y = p.Y(i, j);
      DataToWindow(s, &x, &y, nullptr, 1, &wx[i * n + j], &wy[i * n + j], nullptr);
    }
  }
  StyleRecord cell{};
  cell.flags = StyleFill;
  for (int64_t i = 1; i < m; ++i) {
    for (int64_t j = 1; j < n; ++j) {
      // The corners go round the cell, so the polygon does not cross itself: with n = 4 the first
      // cell is points 0, 1, 5, 4.
      const int64_t corners[4] = {(i - 1) * n + j - 1, (i - 1) * n + j, i * n + j, i * n + j - 1};
      double v = 0;
      double cx[4], cy[4];
      bool placed = true;
      for (int k = 0; k < 4; ++k) {
        // A NaN at one corner carries through the sum, so a single test after the loop finds it.
        v += p.z[corners[k]];
        cx[k] = wx[corners[k]];
        cy[k] = wy[corners[k]];
        placed = placed && std::isfinite(cx[k]) && std::isfinite(cy[k]);
      }
      // A corner at NaN or past the window's numbers has no place: its
      // cells are left out, as a line leaves out its points there. A corner
      // without a value (NaN, missing data) has no colour: its cells are
      // left out too, not painted in the map's first colour.
      if (!placed || std::isnan(v)) continue;
      v /= 4;
      if (map.count >= 1 && map.entries) {
        cell.fillColor = ColourFromMapRgba(map.entries, map.count, v);
      } else {
        const double g = v * 255.49;
        // Both ends are settled before the cast, which is undefined for values outside the
        // integer's range. A mean of 0.5 gives 127.745 and so grey 127; negative values become
        // black and 1 or more white.
        const uint32_t grey = !(g > 0) ? 0 : g >= 255 ? 255 : static_cast<uint32_t>(g);
        cell.fillColor = 0xFF000000u | grey << 16 | grey << 8 | grey;
      }
      cell.color = cell.fillColor;
      callbacks->polyline(cx, cy, 4, &cell, user);
    }
  }
  if (style.lineStyle == 0 && style.marker == 0) return;
  StyleRecord lines = style;
  // Lines and markers are drawn in separate passes, and without fill, as a filled row or column
  // would cover the cells.
  lines.marker = 0;
  lines.flags &= static_cast<uint8_t>(~StyleFill);
  // The column buffers sit behind the window points and are the 2 * m doubles added in the size
  // check.
  double* cx = scratch + 2 * points;
  double* cy = cx + m;
  if (style.lineStyle != 0) {
    // Rows: a segment from the smallest to the largest x at a row's y, or the
    // row's polyline when y is a matrix; the columns likewise.
    for (int64_t i = 0; i < m; ++i) {
      if (p.flags & 8) {
        DrawFiniteRuns(wx + i * n, wy + i * n, n, &lines, callbacks, user);
        continue;
      }
      // (A NaN takes no part: the comparisons keep what they had.)
      double lo = INFINITY, hi = -INFINITY;
      for (int64_t j = 0; j < n; ++j) {
        lo = std::min(lo, p.X(i, j));
        hi = std::max(hi, p.X(i, j));
      }
      // Here y does not vary along the row, so its value at column 0 stands for all. Row x values
      // 5, 1, 3 give one segment from 1 to 5.
      const double xs[2] = {lo, hi}, ys[2] = {p.Y(i, 0), p.Y(i, 0)};
      double sx[2], sy[2];
      DataToWindow(s, xs, ys, nullptr, 2, sx, sy, nullptr);
      DrawFiniteRuns(sx, sy, 2, &lines, callbacks, user);
    }
    for (int64_t j = 0; j < n; ++j) {
      if (p.flags & 2) {
        // A column's points are n apart in the row-by-row grid, so they are gathered into adjacent
        // slots before drawing.
        for (int64_t i = 0; i < m; ++i) {
          cx[i] = wx[i * n + j];
          cy[i] = wy[i * n + j];
        }
        DrawFiniteRuns(cx, cy, m, &lines, callbacks, user);
        continue;
      }
      double lo = INFINITY, hi = -INFINITY;
      for (int64_t i = 0; i < m; ++i) {
        lo = std::min(lo, p.Y(i, j));
        hi = std::max(hi, p.Y(i, j));
      }
      const double xs[2] = {p.X(0, j), p.X(0, j)}, ys[2] = {lo, hi};
      double sx[2], sy[2];
      DataToWindow(s, xs, ys, nullptr, 2, sx, sy, nullptr);
      DrawFiniteRuns(sx, sy, 2, &lines, callbacks, user);
    }
  }
  if (style.marker != 0) {
    StyleRecord marks = style;
    // The whole grid goes out as one point list; a line style left on would join the end of each
    // row to the start of the next.
    marks.lineStyle = 0;
    marks.flags &= static_cast<uint8_t>(~StyleFill);
    DrawFiniteRuns(wx, wy, points, &marks, callbacks, user);
  }
}

// --- Root statistic map ---------------------------------------------------------------------

double PolynomialRootStatistic(const double* p, const double* q, int32_t d, double x, double y,
                               double* work) {
  // P(s) by Horner's rule at s = x + j y.
  double m = p[0], o = 0;
  // The new real part waits in `re` because the imaginary part still needs the old m. For s^2 + 1
  // at s = j the pair (m, o) runs (1, 0), (0, 1), (0, 0), so the statistic is 0 at a root.
  for (int32_t k = 1; k <= d; ++k) {
    const double re = m * x - o * y + p[k];
    o = m * y + o * x;
    m = re;
  }
  // The powers of s for the d non-leading coefficients: v[d-1] = 1 up to
  // v[0] = s^(d-1).
  double* vr = work;
  double* vi = work + d;
  // A constant polynomial has no uncertain coefficient, so its plain square is returned. Leaving
  // here also avoids writing to index -1 below.
  if (d < 1) return m * m;
  vr[d - 1] = 1;
  vi[d - 1] = 0;
  for (int32_t i = d - 2; i >= 0; --i) {
    vr[i] = x * vr[i + 1] - y * vi[i + 1];
    vi[i] = x * vi[i + 1] + y * vr[i + 1];
  }
  // b and a become the variances of the real and imaginary parts of P(s), and w their covariance.
  // The leading coefficient has no row in q and counts as exact.
  double b = 0, a = 0, w = 0;
  for (int32_t i = 0; i < d; ++i) {
    for (int32_t j = 0; j < d; ++j) {
      const double qij = q[int64_t{i} * d + j];
      b += vr[i] * qij * vr[j];
      a += vi[i] * qij * vi[j];
      w += vi[i] * qij * vr[j];
    }
  }
  // On the real axis the powers have no imaginary part, so a and w are 0 and the general formula
  // would divide by zero. Only the real part counts: m = 0.2 with b = 0.01 gives 4.
  if (y == 0) return m * m / b;
  // This is the vector (m, o) measured by the inverse of its 2 by 2 covariance. For d = 1 off the
  // real axis the denominator is 0, and with a positive b the result is infinity, which the fixed
  // scale shows as white.
  return (a * m * m + b * o * o - 2 * w * m * o) / (a * b - w * w);
}

// Computes one row of colours at a time for y of zero or more and sends it out on both sides of
// the real axis, which halves the evaluations when the axis is in the middle.
void DrawRootStatisticMap(const double* p, const double* q, int32_t d, int32_t k,
                          const double* levels, const uint8_t* colours, double* scratch,
                          int64_t scratchSize, const SubplotRecord* s,
                          const DrawingCallbacks* callbacks, void* user) {
  if (!callbacks->image) return;
  double fx = 1, fy = 1;
  if (callbacks->resolutionFactors) callbacks->resolutionFactors(&fx, &fy, user);
  if (!(fx > 0) || !(fy > 0)) fx = fy = 1;
  double xa = 0, xb = 0, ya = 0, yb = 0, dx = 0, dy = 0;
  GetVisibleXRange(s, &xa, &xb);
  GetVisibleYRange(s, &ya, &yb);
  WindowDeltaToData(s, fx, fy, &dx, &dy);
  dy = std::fabs(dy);
  // A pixel's data step must be positive and finite, or the loops would not
  // end; they never walk more columns or rows than the plot rectangle has.
  if (!(dx > 0 && std::isfinite(dx) && dy > 0 && std::isfinite(dy))) return;
  if (!std::isfinite(xa) || !std::isfinite(xb) || !std::isfinite(ya) || !std::isfinite(yb)) return;
  const double* plot = s->plotArea;
  const double widthPixels = std::fabs(plot[1] - plot[0]) / fx + 1;
  const double heightPixels = std::fabs(plot[3] - plot[2]) / fy + 1;
  const double steps = std::ceil((xb - xa) / dx);
  if (!(steps >= 1)) return;
  const int64_t cols = static_cast<int64_t>(std::min(steps, widthPixels));
  // Needs 2 d doubles for the power vectors plus three byte rows: 100 columns with d = 2 ask for
  // 308 / 8 + 4 = 42.5 doubles.
  if (static_cast<double>(scratchSize) < (3.0 * cols + 8) / 8 + 2.0 * d) return;
  double* work = scratch;
  auto* red = reinterpret_cast<uint8_t*>(scratch + 2 * int64_t{d});
  uint8_t* green = red + cols;
  uint8_t* blue = green + cols;

  const double ymax = std::max(std::fabs(ya), std::fabs(yb));
  // The loop runs over the absolute value of y. A range of -1 to 3 starts at 0 and ends at 3,
  // while -3 to -1 starts at 1 and ends at 3, its visible rows coming from the mirrored half.
  const double ystart = ya * yb > 0 ? std::min(std::fabs(ya), std::fabs(yb)) : 0;
  const double zero = 0;
  double axisX = 0, axisY = 0;
  DataToWindow(s, &xa, &zero, nullptr, 1, &axisX, &axisY, nullptr);
  if (!std::isfinite(axisY)) return;
  // The axis is rounded to a whole output row so that both halves share one pixel grid: with fy =
  // 1, 240.6 becomes 241.
  axisY = std::floor(axisY / fy + 0.5) * fy;
  double startX = 0, startY = 0;
  ProjectPoints3D(s, nullptr, &ystart, nullptr, 1, &startX, &startY);
  const double firstRow = std::fabs(startY) / fy;
  if (!std::isfinite(firstRow)) return;
  // The start's distance from the axis, in rows, is capped before the cast so that it fits the
  // integer.
  const int64_t r0 = static_cast<int64_t>(std::min(firstRow, 1e9));
  const double top = std::min(plot[2], plot[3]), bottom = std::max(plot[2], plot[3]);
  const int64_t rows = static_cast<int64_t>(std::min(std::ceil((ymax - ystart) / dy), heightPixels));

  const auto colourOf = [&](double statistic, uint8_t* rgb) {
    if (k > 0) {
      // The first match wins, so the levels need to ascend for each to have its own band: with
      // levels 1 and 4, a statistic of 2.5 gets the second colour. NaN is below no level and comes
      // out white.
      for (int32_t l = 0; l < k; ++l) {
        if (statistic < levels[l]) {
          std::memcpy(rgb, colours + 3 * int64_t{l}, 3);
          return;
        }
      }
      rgb[0] = rgb[1] = rgb[2] = 255;
      return;
    }
    uint8_t r = 0, g = 0, b = 0;
    if (statistic > 4) r = g = b = 255;
    else if (statistic > 1) r = g = b = 204;
    else if (statistic > 0.25) { r = g = 102; b = 255; }
    else if (statistic > 0.01) b = 255;
    rgb[0] = r;
    rgb[1] = g;
    rgb[2] = b;
  };
  for (int64_t n = 0; n < rows; ++n) {
    const double y = ystart + static_cast<double>(n) * dy;
    // A first row less than one step from the axis is evaluated at exactly 0, which selects the
    // real-axis formula in PolynomialRootStatistic.
    const double yUsed = n == 0 && y >= 0 && y < dy ? 0 : y;
    for (int64_t c = 0; c < cols; ++c) {
      uint8_t rgb[3];
      const double x = xa + static_cast<double>(c) * dx;
      colourOf(PolynomialRootStatistic(p, q, d, x, yUsed, work), rgb);
      red[c] = rgb[0];
      green[c] = rgb[1];
      blue[c] = rgb[2];
    }
    const int64_t r = r0 + n;
    // The statistic is the same at the mirror point x - j y.
    const double above = axisY - static_cast<double>(r) * fy;
    const double below = axisY + static_cast<double>(r) * fy;
    if (above > top && above < bottom)
      callbacks->image(plot[0], above, static_cast<int>(cols), 1, 1, 1, red, green, blue, user);
    // Row 0 is its own mirror image and is sent once. Each side is tested against the plot
    // separately, as the visible range need not be symmetric. The colour arrays are refilled for
    // the next row, so the callback must be done with them when it returns.
    if (r > 0 && below > top && below < bottom)
      callbacks->image(plot[0], below, static_cast<int>(cols), 1, 1, 1, red, green, blue, user);
  }
}

void DrawErlocusObject(const double* list, const ListObject& object, const SubplotRecord* s,
                       const ColorMap&, double* scratch, int64_t scratchSize,
                       const DrawingCallbacks* callbacks, void* user) {
  if (IsSubplot3D(s) || object.length < 1) return;
  const double* o = list + object.at;
  const int64_t length = object.length;
  int32_t d = 0;
  // d + 1 coefficients and d x d covariances, then k.
  if (!ReadSlotCount(o[4], 4096, &d)) return;
  // Offset of k's slot from slot 4: one slot for d, then d + 1 coefficients and d * d covariances.
  // For d = 2 that is 1 + 3 + 4 = 8, so k is in o[12].
  const int64_t kAt = 1 + (int64_t{d} + 1) + int64_t{d} * d;
  if (kAt >= length) return;
  int32_t k = 0;
  if (!ReadSlotCount(o[4 + kAt], length, &k)) return;
  // The colours are packed three bytes each and rounded up to whole slots. With d = 2 and k = 3, 9
  // bytes take 2 slots, so the length must be at least 8 + 1 + 3 + 2 = 14.
  if (kAt + 1 + k + (3 * int64_t{k} + 7) / 8 > length) return;
  const double* p = o + 5;
  const double* q = p + d + 1;
  const double* levels = o + 4 + kAt + 1;
  const auto* colours = reinterpret_cast<const uint8_t*>(levels + k);
  DrawRootStatisticMap(p, q, d, k, levels, colours, scratch, scratchSize, s, callbacks, user);
}

}  // namespace oxe
