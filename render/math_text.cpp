/*
 * Draws a MathML formula through the device's callbacks. DrawMathText puts a context on its stack
 * and registers it with the layout engine, which calls back here to measure runs, draw text and
 * lines, and take memory. Layout has to come first, because its box is what the alignment is
 * computed from; drawing follows, then release. The engine's y grows upwards: for a device whose y
 * grows downwards, the anchor is negated on the way in and each drawn y on the way out.
 */
#include "render/math_text.h"

#include <cmath>
#include <cstring>

#include "figures/drawing_callbacks.h"
#include "figures/styles.h"

namespace oxe {
namespace {

constexpr char kMathFont[] = "Times";

// A zero byte is refused explicitly because strchr would find the set's own terminator. An empty
// run passes.
bool AllOf(const char* text, int32_t length, const char* set) {
  for (int32_t k = 0; k < length; ++k)
    if (text[k] == 0 || std::strchr(set, text[k]) == nullptr) return false;
  return true;
}

bool AllCapitalsDigitsOr(const char* text, int32_t length, const char* set) {
  for (int32_t k = 0; k < length; ++k) {
    const char c = text[k];
    if ((c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')) continue;
    if (c == 0 || std::strchr(set, c) == nullptr) return false;
  }
  return true;
}

// Nested levels don't shrink further: size 20 gives 15 at level 1 and at level 3 alike.
double RunSize(const MathTextContext* m, int32_t level) {
  return level > 0 ? m->fontSize * 75 / 100 : m->fontSize;
}

int StyleBits(uint8_t italic, uint8_t bold) { return (italic ? 2 : 0) | (bold ? 1 : 0); }

// The first byte lands lowest: bytes 0x11, 0x22, 0x33 give 0xFF332211.
uint32_t Opaque(const uint8_t* rgb) {
  return 0xFF000000u | uint32_t{rgb[2]} << 16 | uint32_t{rgb[1]} << 8 | rgb[0];
}

// Back to the device's initial font: a fixed size here would leave every
// text drawn after the formula in a face of no style's size.
void ResetFont(const MathTextContext* m) {
  if (m->callbacks->font) m->callbacks->font(nullptr, 0, 0, nullptr, m->user);
}

}  // namespace

void MeasureMathText(const void* text, int32_t length, int32_t level, uint8_t italic, uint8_t bold,
                     MathBox* box, void* user) {
  auto* m = static_cast<MathTextContext*>(user);
  const DrawingCallbacks* cb = m->callbacks;
  const auto* chars = static_cast<const char*>(text);
  if (!cb->textExtent) {
    box->lower = -5;
    box->upper = 20;
    box->width = 10.0 * length;
    return;
  }
  if (cb->font) cb->font(kMathFont, RunSize(m, level), StyleBits(italic, bold), &m->color, m->user);
  double w = 0, h = 0, d = 0, a = 0;
  cb->textExtent(chars, length, &w, &h, &d, &a, m->user);
  ResetFont(m);
  // With h = 20, d = 0 and a = 4 the box runs from -4 to 12; a run such as "xz" passes both tests
  // below and gets -2 to 8.
  box->lower = d - a;
  box->upper = 0.8 * h + d - a;
  box->width = w;
  // Runs without ascenders reach less high; runs without descenders less low.
  if (AllOf(chars, length, "acegmnopqrsuvwxyz.-:= ")) box->upper = 0.6 * h + d - a;
  if (AllCapitalsDigitsOr(chars, length, "abcdehiklmnorstuvwxz.!?+-*:= ")) box->lower /= 2;
}

uint8_t DrawMathTextRun(const void* text, int32_t length, int32_t level, uint8_t italic,
                        uint8_t bold, const uint8_t* rgb, double x, double y, void* user) {
  auto* m = static_cast<MathTextContext*>(user);
  const DrawingCallbacks* cb = m->callbacks;
  if (!cb->text) return 1;
  const bool up = cb->yAxisUp != 0;
  if (!up) y = -y;
  const uint32_t color = rgb ? Opaque(rgb) : m->color;
  if (cb->font) cb->font(kMathFont, RunSize(m, level), StyleBits(italic, bold), &color, m->user);
  const auto* chars = static_cast<const char*>(text);
  if (cb->textExtent) {
    double d = 0, a = 0;
    cb->textExtent(chars, length, nullptr, nullptr, &d, &a, m->user);
    // Shifts by the same d - a that measuring used for the box's lower edge, so it must be read
    // under the same font. The sign keeps a negative shift pointing down the page on both kinds of
    // device.
    cb->text(x, y + (d - a) * (up ? 1 : -1), chars, length, 9, &color, m->user);
  } else {
    cb->text(x, y, chars, length, 1, &color, m->user);
  }
  ResetFont(m);
  return 1;
}

uint8_t DrawMathPolyline(const double* xs, const double* ys, int32_t count, int32_t widthCode,
                         const uint8_t* rgb, uint8_t fill, void* user) {
  auto* m = static_cast<MathTextContext*>(user);
  const DrawingCallbacks* cb = m->callbacks;
  const bool up = cb->yAxisUp != 0;
  StyleRecord style;
  InitStyleRecord(&style);
  const double width =
      widthCode == 1000 ? 1.0 : (widthCode < 1 ? 0.066666 : 0.055555) * m->fontSize;
  style.lineWidth = static_cast<int32_t>(width * 1e6);
  style.color = rgb ? Opaque(rgb) : m->color;
  style.flags = 0;
  // A single point becomes a filled dot whose diameter is the line width; without an ellipse
  // callback it goes on to the polyline.
  if (count == 1 && cb->ellipse) {
    style.fillColor = style.color;
    style.flags = StyleFill;
    style.lineStyle = 0;
    cb->ellipse(xs[0], up ? ys[0] : -ys[0], width / 2, width / 2, &style, m->user);
    return 1;
  }
  if (!cb->polyline || count < 1) return 1;
  if (fill) {
    style.flags = StyleFill;
    style.fillColor = style.color;
  }
  if (up) {
    cb->polyline(xs, ys, count, &style, m->user);
    return 1;
  }
  // The flipped points go into the arena for the time of the call, so that
  // stretched symbols keep all their points; only a full arena falls back
  // to the first 20 in the context's buffer.
  const size_t bytes = sizeof(double) * static_cast<size_t>(count);
  // Taken before the allocation, so that rewinding also gives back the alignment padding.
  const size_t mark = m->used;
  auto* flipped = static_cast<double*>(MathArenaAlloc(bytes, m));
  if (flipped) {
    for (int32_t k = 0; k < count; ++k) flipped[k] = -ys[k];
    cb->polyline(xs, flipped, count, &style, m->user);
    m->used = mark;
    return 1;
  }
  const int32_t n = count < 20 ? count : 20;
  for (int32_t k = 0; k < n; ++k) m->buffer[k] = -ys[k];
  cb->polyline(xs, m->buffer, n, &style, m->user);
  return 1;
}

void* MathArenaAlloc(size_t bytes, void* user) {
  auto* m = static_cast<MathTextContext*>(user);
  // Eight-byte steps: the engine keeps doubles in what it gets.
  const size_t start = (m->used + 7) & ~size_t{7};
  // Testing start first keeps the unsigned subtraction from wrapping, and no sum is formed that
  // could overflow. Only the offset is rounded (13 becomes 16), so the arena itself must begin on
  // an eight-byte boundary.
  if (start > m->capacity || bytes > m->capacity - start) return nullptr;
  m->used = start + bytes;
  return m->arena + start;
}

// Single blocks are not given back; they stay taken until the arena is used afresh.
void MathArenaFree(void*, void*) {}

int DrawMathText(double x, double y, int alignment, const char* text, int32_t length, double size,
                 const uint32_t* color, bool layoutBoxes, void* arena, size_t arenaBytes,
                 const DrawingCallbacks* callbacks, void* user) {
  MathTextContext m;
  m.arena = static_cast<uint8_t*>(arena);
  m.capacity = arena ? arenaBytes : 0;
  m.callbacks = callbacks;
  m.user = user;
  // Without a positive size, the height of "M" in the device's current font decides: 20 gives 16.
  if (size > 0) {
    m.fontSize = size;
  } else if (callbacks->textExtent) {
    double h = 0;
    callbacks->textExtent("M", 1, nullptr, &h, nullptr, nullptr, user);
    m.fontSize = h / 1.25;
  } else {
    m.fontSize = 14;
  }
  m.color = color ? *color : 0xFF000000u;

  MathRenderer renderer;
  InitMathRenderer(&renderer, 1);
  SetMathDrawingCallbacks(&renderer, &MeasureMathText, &DrawMathTextRun, &DrawMathPolyline,
                          nullptr, &m);
  SetMathAllocator(&renderer, &MathArenaAlloc, &MathArenaFree, &m);
  MathBox* box = nullptr;
  int status = LayoutMathML(&renderer, text, length, &box);
  if (status == 0 && box != nullptr) {
    const double width = box->width;
    // Bit 1 puts the left edge at x, bit 2 the right edge, neither the centre: x = 100 and width
    // 40 start the box at 100, 60 or 80. Bit 1 wins if both are set.
    box->x = (alignment & 1) ? x : (alignment & 2) ? x - width : x - width / 2;
    double by = callbacks->yAxisUp ? y : -y;
    // Bit 4 hangs the box's top at the anchor and bit 8 stands its bottom there; with neither, the
    // baseline lies on it. For upper 12, lower -4 and an anchor at 100, the baseline goes to 88,
    // 104 or 100.
    if (alignment & 4) by -= box->upper;
    else if (alignment & 8) by -= box->lower;
    box->y = by;
    renderer.debug_boxes = layoutBoxes ? 1 : 0;
    status = DrawMathLayout(&renderer);
  }
  // Reached after a failed layout too, and only after drawing, which still needs the layout.
  FreeMathLayout(&renderer);
  return status;
}

}  // namespace oxe
