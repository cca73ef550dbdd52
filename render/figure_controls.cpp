#include "render/figure_controls.h"

#include <algorithm>
#include <cmath>

#include "figures/drawing_callbacks.h"
#include "figures/styles.h"

namespace oxe {
namespace {

constexpr uint32_t kSelectionYellow = 0xFF00FFFFu;

// A solid line of the colour (the device's default when null), optionally
// filled.
StyleRecord LineStyle(const uint32_t* color, double width) {
  StyleRecord style;
  InitStyleRecord(&style);
  if (color && *color != 1) {
    style.Color = *color;
    style.Flags = 0;
  }
  style.LineWidth = static_cast<int32_t>(width * 1e6);
  return style;
}

StyleRecord FilledStyle(uint32_t fill, bool outline, const uint32_t* color, double width) {
  StyleRecord style = LineStyle(color, width);
  style.Flags |= StyleFill;
  style.FillColor = fill;
  if (!outline) style.LineStyle = 0;
  return style;
}

void Rectangle(double x0, double x1, double y0, double y1, const StyleRecord& style,
               const ControlDevice& d) {
  const double x[5] = {x0, x1, x1, x0, x0};
  const double y[5] = {y0, y0, y1, y1, y0};
  d.callbacks->Polyline(x, y, 5, &style, d.user);
}

// Thick outlines (pressed controls): the device's bold line.
StyleRecord Thick(StyleRecord style, bool thick) {
  if (thick) style.Flags |= StyleBold;
  return style;
}

double TextWidth(const char* text, int length, const ControlDevice& d) {
  double w = 0, h = 0;
  MeasureControlText(text, length, &w, &h, d);
  return w;
}

bool IsContinuation(char c) { return (static_cast<uint8_t>(c) & 0xC0) == 0x80; }

}  // namespace

void SetControlFont(const FontRecord* font, const FontRecord* fallback, const ControlDevice& d) {
  if (!d.callbacks->Font) return;
  const char* name = nullptr;
  double size = 0;
  int bits = 0;
  const uint32_t* color = nullptr;
  for (const FontRecord* f : {fallback, font}) {
    if (!f) continue;
    if (f->name[0]) name = f->name;
    if (f->size > 0) size = f->size;
    if (!(f->flags & kControlFontNoStyle)) bits = f->flags & 7;
    if (!(f->flags & kControlFontNoColor)) color = &f->color;
  }
  d.callbacks->Font(name, size, bits, color, d.user);
}

void MeasureControlText(const char* text, int length, double* width, double* height,
                        const ControlDevice& d) {
  if (!d.callbacks->TextExtent) {
    *width = text ? 8.0 * length : 0;
    *height = 10;
    return;
  }
  double w = 0, h = 0;
  if (text) {
    d.callbacks->TextExtent(text, length, &w, &h, nullptr, nullptr, d.user);
  } else {
    d.callbacks->TextExtent("M", 1, nullptr, &h, nullptr, nullptr, d.user);
  }
  *width = w;
  *height = h;
}

void LabelMetrics(const FontRecord* font, double s, const char* text, int length, double* width,
                  double* above, double* below, const ControlDevice& d) {
  SetControlFont(font, nullptr, d);
  double w = 0, h = 0;
  MeasureControlText(text, length, &w, &h, d);
  if (width) *width = std::floor(w + 10 * s);
  const double half = std::floor(h / 2 + 5 * s);
  if (above) *above = half;
  if (below) *below = half;
}

void DrawControlLabel(const FontRecord* font, double s, double x, double y, const char* text,
                      int length, int flags, const uint32_t* color, const ControlDevice& d) {
  (void)s;
  if (length <= 0 || !d.callbacks->Text) return;
  static const uint32_t kLabelColor = kColorBlack;
  if (flags & (kControlFontNoStyle | kControlFontNoColor)) color = &kLabelColor;
  SetControlFont(font, nullptr, d);
  d.callbacks->Text(x + 5, y, text, length, 1, color, d.user);
}

void CheckBoxMetrics(double s, double* width, double* above, double* below) {
  if (width) *width = 22 * s;
  if (above) *above = 11 * s;
  if (below) *below = 11 * s;
}

void DrawCheckBox(double s, const uint32_t* color, double x, double y, int state,
                  const ControlDevice& d) {
  if (!d.callbacks->Polyline) return;
  static const uint32_t kBlack = kColorBlack;
  if (!color || *color == 1) color = &kBlack;
  const double x0 = x + 5 * s, x1 = x + 17 * s, y0 = y - 6 * s, y1 = y + 6 * s;
  Rectangle(x0, x1, y0, y1, Thick(FilledStyle(kColorWhite, true, color, 0), state == 2), d);
  if (state == 1) {
    const StyleRecord line = LineStyle(color, 0);
    const double ax[2] = {x0, x1}, ay[2] = {y0, y1};
    const double bx[2] = {x0, x1}, by[2] = {y1, y0};
    d.callbacks->Polyline(ax, ay, 2, &line, d.user);
    d.callbacks->Polyline(bx, by, 2, &line, d.user);
  }
}

void DrawRadioButton(double s, const uint32_t* color, double x, double y, int state,
                     const ControlDevice& d) {
  if (!d.callbacks->Ellipse) {
    DrawCheckBox(s, color, x, y, state, d);
    return;
  }
  static const uint32_t kBlack = kColorBlack;
  if (!color || *color == 1) color = &kBlack;
  const double r = 6 * s;
  const StyleRecord ring = Thick(FilledStyle(kColorWhite, true, color, 0), state == 2);
  d.callbacks->Ellipse(x + 11 * s, y, r, r, &ring, d.user);
  if (state == 1) {
    const double dot = r > 10 ? 0.7 * r : r > 8 ? r - 3 : r - 2;
    const StyleRecord disc = FilledStyle(*color, true, color, 0);
    if (dot > 0) d.callbacks->Ellipse(x + 11 * s, y, dot, dot, &disc, d.user);
  }
}

void FramedControlMetrics(const FontRecord* font, double s, const char* text, int length,
                          double width, double* outWidth, double* above, double* below,
                          const ControlDevice& d) {
  SetControlFont(font, nullptr, d);
  double w = 0, h = 0;
  MeasureControlText(text, length, &w, &h, d);
  // A push button (width -1) is as wide as its text.
  const double inner = width < 0 ? w : width;
  if (outWidth) *outWidth = std::floor(inner) + 20 * s;
  const double half = std::floor(h) / 2 + 10 * s;
  if (above) *above = half;
  if (below) *below = half;
}

void FitControlText(const char* text, int* start, int* length, double* width, char alignment,
                    int* selectionStart, int* selectionEnd, const ControlDevice& d) {
  (void)text;
  for (;;) {
    const double w = TextWidth(text + *start, *length, d);
    if (*width < 0) {
      *width = w;
      return;
    }
    if (w <= *width || *length == 0) return;
    // One character less: a UTF-8 sequence goes whole.
    int drop = 1;
    if (alignment == 'r') {
      while (drop < *length && IsContinuation(text[*start + drop])) ++drop;
      *start += drop;
      *selectionStart = std::max(*selectionStart - drop, *selectionStart < 0 ? -1 : 0);
      if (*selectionEnd >= 0) *selectionEnd = std::max(*selectionEnd - drop, 0);
    } else {
      while (drop < *length && IsContinuation(text[*start + *length - drop])) ++drop;
    }
    *length -= drop;
    if (*length < *selectionStart) {
      *selectionStart = *selectionEnd = -1;
    } else if (*length < *selectionEnd) {
      *selectionEnd = *length;
    }
  }
}

namespace {

// The vector form shared by push buttons, text fields and pop-up menus.
void DrawFramed(const FontRecord* font, double s, const uint32_t* color, double x, double y,
                const char* text, int length, double width, char alignment, int selectionStart,
                int selectionEnd, bool pressed, const ControlDevice& d) {
  if (!d.callbacks->Polyline) return;
  SetControlFont(font, nullptr, d);
  int start = 0;
  double w = width;
  FitControlText(text, &start, &length, &w, alignment, &selectionStart, &selectionEnd, d);
  const char* shown = text + start;
  double tw = 0, h = 0;
  MeasureControlText(shown, length, &tw, &h, d);
  const double half = h / 2 + 5 * s;
  Rectangle(x + 5 * s, x + 15 * s + w, y - half, y + half,
            FilledStyle(kColorWhite, false, nullptr, 0), d);
  const bool measured = d.callbacks->TextExtent != nullptr;
  const double u = x + 10 * s;
  if (measured && alignment != 'c' && selectionStart >= 0 && selectionStart < selectionEnd) {
    double a = 0, b = 0;
    if (alignment == 'l') {
      a = TextWidth(shown, selectionStart, d);
      b = TextWidth(shown, selectionEnd, d);
    } else {
      a = w - TextWidth(shown + selectionStart, length - selectionStart, d);
      b = w - TextWidth(shown + selectionEnd, length - selectionEnd, d);
    }
    const uint32_t yellow = kSelectionYellow;
    Rectangle(u + a, u + b, y - h / 2, y + h / 2, FilledStyle(yellow, true, &yellow, 0), d);
  }
  static const uint32_t kBlack = kColorBlack;
  const uint32_t* outline = color && *color != 1 ? color : &kBlack;
  Rectangle(x + 5 * s, x + 15 * s + w, y - half, y + half, Thick(LineStyle(outline, 0), pressed), d);
  if (d.callbacks->Text && length > 0) {
    const uint32_t* textColor = color && *color != 1 ? color : nullptr;
    if (alignment == 'c') d.callbacks->Text(u + w / 2, y, shown, length, 0, textColor, d.user);
    else if (alignment == 'l') d.callbacks->Text(u, y, shown, length, 1, textColor, d.user);
    else d.callbacks->Text(u + w, y, shown, length, 2, textColor, d.user);
  }
  if (alignment != 'c' && selectionStart >= 0 && selectionStart == selectionEnd) {
    const double cx = alignment == 'l'
                          ? u + TextWidth(shown, selectionStart, d)
                          : u + w - TextWidth(shown + selectionStart, length - selectionStart, d);
    const double lx[2] = {cx, cx}, ly[2] = {y - h / 2, y + h / 2};
    const StyleRecord caret = LineStyle(nullptr, 0);
    d.callbacks->Polyline(lx, ly, 2, &caret, d.user);
  }
}

}  // namespace

void DrawPushButton(const FontRecord* font, double s, const uint32_t* color, double x, double y,
                    bool pressed, const char* text, int length, const ControlDevice& d) {
  DrawFramed(font, s, color, x, y, text, length, -1, 'c', -1, -1, pressed, d);
}

void DrawTextField(const FontRecord* font, double s, const uint32_t* color, double x, double y,
                   const char* text, int length, double width, char alignment,
                   int selectionStart, int selectionEnd, const ControlDevice& d) {
  DrawFramed(font, s, color, x, y, text, length, width, alignment, selectionStart, selectionEnd,
             false, d);
}

void DrawPopupMenuControl(const FontRecord* font, double s, const uint32_t* color, double x,
                          double y, const char* text, int length, double width,
                          const ControlDevice& d) {
  DrawFramed(font, s, color, x, y, text, length, width, 'l', -1, -1, false, d);
}

namespace {

// Calls visit(index, text, length) for each item.
template <class Visit>
int ForEachItem(const char* items, int length, char separator, Visit visit) {
  int count = 0, at = 0;
  while (at < length) {
    int end = at;
    while (end < length && items[end] != separator) ++end;
    visit(count, items + at, end - at);
    ++count;
    at = end + 1;
  }
  return count;
}

}  // namespace

void PopupListMetrics(double s, const char* items, int length, char separator, int chosen,
                      double* width, double* above, double* below, int* count,
                      const ControlDevice& d) {
  double widest = 0, a = 0, b = 0;
  const int n = ForEachItem(items, length, separator, [&](int j, const char* text, int len) {
    double w = 0, h = 0;
    MeasureControlText(text, len, &w, &h, d);
    widest = std::max(widest, w);
    if (j < chosen) {
      a += 10 * s + h;
    } else if (j == chosen) {
      a += h / 2 + 5 * s;
      b += h / 2 + 5 * s;
    } else {
      b += 10 * s + h;
    }
  });
  if (width) *width = widest + 10 * s;
  if (above) *above = a;
  if (below) *below = b;
  if (count) *count = n;
}

void DrawPopupList(double s, double x, double y, const char* items, int length, char separator,
                   int chosen, int highlighted, double* textX, double* right, double* top,
                   double* bottom, const ControlDevice& d) {
  double width = 0, above = 0, below = 0;
  int count = 0;
  PopupListMetrics(s, items, length, separator, chosen, &width, &above, &below, &count, d);
  const bool up = d.callbacks->YAxisUp != 0;
  const double sign = up ? 1 : -1;  // towards the upper side
  const double upper = y + sign * above, lower = y - sign * below;
  const double tx = x + 5 * s;
  if (textX) *textX = tx;
  if (right) *right = x + width;
  if (top) *top = upper;
  if (bottom) *bottom = lower;
  if (count == 0) return;
  const double row = (above + below) / count;
  if (d.callbacks->Polyline) {
    Rectangle(x, x + width, upper, lower, FilledStyle(kColorWhite, false, nullptr, 0), d);
    if (highlighted >= 0 && highlighted < count) {
      const double r0 = upper - sign * highlighted * row;
      const uint32_t yellow = kSelectionYellow;
      Rectangle(tx - 5, x + width - 5 * s + 5, r0, r0 - sign * row,
                FilledStyle(yellow, false, nullptr, 0), d);
    }
    static const uint32_t kBlack = kColorBlack;
    Rectangle(x, x + width, upper, lower, LineStyle(&kBlack, 0), d);
  }
  if (!d.callbacks->Text) return;
  static const uint32_t kBlack = kColorBlack;
  ForEachItem(items, length, separator, [&](int j, const char* text, int len) {
    const double distance = above - (j + 0.5) * row;
    d.callbacks->Text(tx, y + sign * distance, text, len, 1, &kBlack, d.user);
  });
}

void SliderMetrics(double s, double* width, double* above, double* below) {
  if (width) *width = 10 * s;
  if (above) *above = 11 * s;
  if (below) *below = 11 * s;
}

void SliderTrackExtent(double s, double x, double length, double* start, double* end) {
  *start = x + 5 * s;
  *end = *start + length;
}

void DrawSliderControl(double s, const uint32_t* colors, double x, double y, int length,
                       bool narrow, const double* values, int count, const ControlDevice& d) {
  (void)narrow;
  if (length < 0 || !d.callbacks->Polyline) return;
  const double x0 = x + 5 * s;
  Rectangle(x0, x0 + length, y - 3 * s, y + 3 * s, LineStyle(nullptr, 0), d);
  for (int k = 0; k < std::min(count, 10); ++k) {
    const double tx = x0 + length * values[k];
    const double lx[2] = {tx, tx}, ly[2] = {y - 6 * s, y + 6 * s};
    const StyleRecord thumb = LineStyle(colors ? &colors[k] : nullptr, std::max(3 * s, 1.0));
    d.callbacks->Polyline(lx, ly, 2, &thumb, d.user);
  }
}

void ControlMetricsTable(const ControlSkin* skin, const FontRecord* controlFont, double scale,
                         double metrics[kControlMetricsCount], const DrawingCallbacks* callbacks,
                         void* user) {
  const ControlDevice d{skin, callbacks, user};
  double* m = metrics;
  LabelMetrics(controlFont, scale, nullptr, 0, &m[0], &m[1], &m[2], d);
  CheckBoxMetrics(scale, &m[3], &m[4], &m[5]);
  CheckBoxMetrics(scale, &m[6], &m[7], &m[8]);
  FramedControlMetrics(controlFont, scale, nullptr, 0, -1, &m[9], &m[10], &m[11], d);
  FramedControlMetrics(controlFont, scale, nullptr, 0, 0, &m[12], &m[13], &m[14], d);
  FramedControlMetrics(controlFont, scale, nullptr, 0, 0, &m[15], &m[16], &m[17], d);
  SliderMetrics(scale, &m[18], &m[19], &m[20]);
}

}  // namespace oxe
