/*
 * Measures and draws the controls of a figure: labels, check boxes, radio buttons, framed text
 * controls, pop-up lists and sliders. Calls go to the skin's routines when the device has a skin
 * that applies, and otherwise to plain shapes sent through the device's callbacks. Metrics give a
 * width and the distances above and below the centre line y, and the drawing functions place their
 * shapes about that same line. Text is measured in the font the device currently has, so a font
 * must be set before text is measured or laid out. Framed controls trim their text to the width
 * first and then derive the frame, selection and caret from the trimmed layout.
 */
#include "render/figure_controls.h"

#include <algorithm>
#include <cmath>

#include "base/strings.h"
#include "figures/drawing_callbacks.h"
#include "figures/styles.h"
#include "render/control_skin.h"
#include "render/skinned_controls.h"

namespace oxe {
namespace {

// Shared by selected text and the highlighted row of a pop-up list, so that both are marked alike.
constexpr uint32_t kSelectionYellow = 0xFF00FFFFu;

// A solid line of the colour (the device's default when null), optionally
// filled.
StyleRecord LineStyle(const uint32_t* color, double width) {
  StyleRecord style;
  InitStyleRecord(&style);
  // The colour value 1 stands for no colour given, just like a null pointer, and keeps the initial
  // colour and flags.
  if (color && *color != 1) {
    style.color = *color;
    style.flags = 0;
  }
  // Widths are stored as whole millionths: 1.5 becomes 1500000. The 32-bit field holds widths up
  // to about 2147.
  style.lineWidth = static_cast<int32_t>(width * 1e6);
  return style;
}

StyleRecord FilledStyle(uint32_t fill, bool outline, const uint32_t* color, double width) {
  StyleRecord style = LineStyle(color, width);
  // The fill bit is added after LineStyle, which may reset the flags to 0. A line style of 0
  // leaves the fill without an outline.
  style.flags |= StyleFill;
  style.fillColor = fill;
  if (!outline) style.lineStyle = 0;
  return style;
}

void Rectangle(double x0, double x1, double y0, double y1, const StyleRecord& style,
               const ControlDevice& d) {
  // The first corner is repeated to close the path. Either y may be the larger one, so callers
  // need not care which way the device's y runs, but they must have checked that the polyline
  // callback exists.
  const double x[5] = {x0, x1, x1, x0, x0};
  const double y[5] = {y0, y0, y1, y1, y0};
  d.callbacks->polyline(x, y, 5, &style, d.user);
}

// Thick outlines (pressed controls): the device's bold line.
StyleRecord Thick(StyleRecord style, bool thick) {
  if (thick) style.flags |= StyleBold;
  return style;
}

double TextWidth(const char* text, int length, const ControlDevice& d) {
  double w = 0, h = 0;
  MeasureControlText(text, length, &w, &h, d);
  return w;
}

}  // namespace

// Check boxes, radio buttons and framed controls ask this both when measured and when drawn, so
// that their size and their look come from the same source.
bool DrawsSkinned(const ControlDevice& d) { return d.skin && d.callbacks->image; }

void SetControlFont(const FontRecord* font, const FontRecord* fallback, const ControlDevice& d) {
  if (!d.callbacks->font) return;
  const char* name = nullptr;
  double size = 0;
  int bits = 0;
  const uint32_t* color = nullptr;
  // The fallback is read first, so whatever the control's own font sets replaces it field by
  // field. A fallback size of 12 survives a font whose size is 0. The three style bits are
  // replaced as a group, not merged.
  for (const FontRecord* f : {fallback, font}) {
    if (!f) continue;
    if (f->name[0]) name = f->name;
    if (f->size > 0) size = f->size;
    if (!(f->flags & kControlFontNoStyle)) bits = f->flags & 7;
    if (!(f->flags & kControlFontNoColor)) color = &f->color;
  }
  d.callbacks->font(name, size, bits, color, d.user);
}

void MeasureControlText(const char* text, int length, double* width, double* height,
                        const ControlDevice& d) {
  // Without a measuring callback a text counts 8 units per byte and 10 units high, so 5 bytes are
  // 40 wide.
  if (!d.callbacks->textExtent) {
    *width = text ? 8.0 * length : 0;
    *height = 10;
    return;
  }
  double w = 0, h = 0;
  if (text) {
    d.callbacks->textExtent(text, length, &w, &h, nullptr, nullptr, d.user);
  } else {
    // Null text has width 0 but still gets the height of one line, taken from a capital M, so
    // empty controls keep a usable height.
    d.callbacks->textExtent("M", 1, nullptr, &h, nullptr, nullptr, d.user);
  }
  *width = w;
  *height = h;
}

void LabelMetrics(const FontRecord* font, double s, const char* text, int length, double* width,
                  double* above, double* below, const ControlDevice& d) {
  // The font is set before the text is measured, since the extents depend on it. With a skin, its
  // label font fills in whatever the control's font leaves open.
  SetControlFont(font, d.skin ? &d.skin->labelFont : nullptr, d);
  double w = 0, h = 0;
  MeasureControlText(text, length, &w, &h, d);
  if (d.skin) {
    // Integer halves and divisions: labels sit on whole device units.
    const SkinBox& inset = d.skin->labelInsets;
    const int32_t k = ChooseSkinDivisor(s, d).d;
    const double half = std::floor(std::floor(h) / 2);
    if (width) *width = std::floor(w) + (inset.left + inset.right) / k;
    if (above) *above = half + inset.top / k;
    if (below) *below = half + inset.bottom / k;
    return;
  }
  // A text 40 wide and 10 high at scale 1 gives a width of 50, with 10 above and 10 below.
  if (width) *width = std::floor(w + 10 * s);
  const double half = std::floor(h / 2 + 5 * s);
  if (above) *above = half;
  if (below) *below = half;
}

void DrawControlLabel(const FontRecord* font, double s, double x, double y, const char* text,
                      int length, int flags, const uint32_t* color, const ControlDevice& d) {
  if (length <= 0 || !d.callbacks->text) return;
  static const uint32_t kLabelColor = kColorBlack;
  // Either flag discards the caller's colour in favour of the skin's label colour, or black
  // without a skin.
  if (flags & (kControlFontNoStyle | kControlFontNoColor))
    color = d.skin ? &d.skin->labelFont.color : &kLabelColor;
  const FontRecord* fallback = d.skin ? &d.skin->labelFont : nullptr;
  SetControlFont(font, fallback, d);
  const double left = d.skin ? d.skin->labelInsets.left / ChooseSkinDivisor(s, d).d : 5;
  d.callbacks->text(x + left, y, text, length, 1, color, d.user);
}

namespace {

void IconMetrics(const SkinIcons* icons, double s, double* width, double* above, double* below,
                 const ControlDevice& d) {
  // The vector size leaves a margin of 5 * s around a mark 12 * s across, which is where
  // DrawCheckBox and DrawRadioButton put it.
  if (!icons) {
    if (width) *width = 22 * s;
    if (above) *above = 11 * s;
    if (below) *below = 11 * s;
    return;
  }
  const SkinScale k = ChooseSkinDivisor(s, d);
  const SkinBox& in = icons->insets;
  const int32_t h = icons->height;
  if (width) *width = (in.left + icons->width + in.right) * k.fx / k.d;
  // The second half is the height minus the first, so an odd height loses nothing: 13 splits into
  // 6 above and 7 below.
  if (above) *above = (h / 2 + in.top) * k.fy / k.d;
  if (below) *below = (h - h / 2 + in.bottom) * k.fy / k.d;
}

// Turns the colour value 1 into null, so that callers have a single way to test for no colour.
const uint32_t* GivenColor(const uint32_t* color) { return color && *color != 1 ? color : nullptr; }

}  // namespace

void CheckBoxMetrics(double s, double* width, double* above, double* below,
                     const ControlDevice& d) {
  IconMetrics(DrawsSkinned(d) ? &d.skin->checkBox : nullptr, s, width, above, below, d);
}

void RadioButtonMetrics(double s, double* width, double* above, double* below,
                        const ControlDevice& d) {
  IconMetrics(DrawsSkinned(d) ? &d.skin->radioButton : nullptr, s, width, above, below, d);
}

// State 1 draws a cross in the box and state 2 a thick outline; other states give an empty box in
// the vector form.
void DrawCheckBox(double s, const uint32_t* color, double x, double y, int state,
                  const ControlDevice& d) {
  if (DrawsSkinned(d)) {
    DrawSkinIcon(d.skin->checkBox, state, s, x, y, GivenColor(color), d);
    return;
  }
  if (!d.callbacks->polyline) return;
  static const uint32_t kBlack = kColorBlack;
  if (!color || *color == 1) color = &kBlack;
  const double x0 = x + 5 * s, x1 = x + 17 * s, y0 = y - 6 * s, y1 = y + 6 * s;
  Rectangle(x0, x1, y0, y1, Thick(FilledStyle(kColorWhite, true, color, 0), state == 2), d);
  if (state == 1) {
    const StyleRecord line = LineStyle(color, 0);
    const double ax[2] = {x0, x1}, ay[2] = {y0, y1};
    const double bx[2] = {x0, x1}, by[2] = {y1, y0};
    d.callbacks->polyline(ax, ay, 2, &line, d.user);
    d.callbacks->polyline(bx, by, 2, &line, d.user);
  }
}

void DrawRadioButton(double s, const uint32_t* color, double x, double y, int state,
                     const ControlDevice& d) {
  if (DrawsSkinned(d)) {
    DrawSkinIcon(d.skin->radioButton, state, s, x, y, GivenColor(color), d);
    return;
  }
  // A device without ellipses gets a check box instead, which does its own test for the polyline
  // callback.
  if (!d.callbacks->ellipse) {
    DrawCheckBox(s, color, x, y, state, d);
    return;
  }
  static const uint32_t kBlack = kColorBlack;
  if (!color || *color == 1) color = &kBlack;
  const double r = 6 * s;
  const StyleRecord ring = Thick(FilledStyle(kColorWhite, true, color, 0), state == 2);
  d.callbacks->ellipse(x + 11 * s, y, r, r, &ring, d.user);
  if (state == 1) {
    // The gap between ring and dot depends on the radius: 12 gives a dot of 8.4, 9 gives 6 and 6
    // gives 4. At a radius of 2 or less no dot is left, hence the test below.
    const double dot = r > 10 ? 0.7 * r : r > 8 ? r - 3 : r - 2;
    const StyleRecord disc = FilledStyle(*color, true, color, 0);
    if (dot > 0) d.callbacks->ellipse(x + 11 * s, y, dot, dot, &disc, d.user);
  }
}

namespace {

void VectorFramedMetrics(const FontRecord* font, double s, const char* text, int length,
                         double width, double* outWidth, double* above, double* below,
                         const ControlDevice& d) {
  SetControlFont(font, nullptr, d);
  double w = 0, h = 0;
  MeasureControlText(text, length, &w, &h, d);
  // A push button (width -1) is as wide as its text.
  const double inner = width < 0 ? w : width;
  // Each side has 5 * s outside the frame and 5 * s between frame and text, 20 * s in total.
  // DrawFramed uses the same distances, so the two must change together.
  if (outWidth) *outWidth = std::floor(inner) + 20 * s;
  const double half = std::floor(h) / 2 + 10 * s;
  if (above) *above = half;
  if (below) *below = half;
}

void FramedMetrics(SkinFramedKind kind, const FontRecord* font, double s, const char* text,
                   int length, double width, double* outWidth, double* above, double* below,
                   const ControlDevice& d) {
  if (DrawsSkinned(d)) {
    SkinFramedMetrics(kind, font, s, text, length, width, outWidth, above, below, d);
  } else {
    VectorFramedMetrics(font, s, text, length, width, outWidth, above, below, d);
  }
}

}  // namespace

void PushButtonMetrics(const FontRecord* font, double s, const char* text, int length,
                       double* width, double* above, double* below, const ControlDevice& d) {
  // A width of -1 asks for the natural width of the text, as push buttons are never cut.
  FramedMetrics(SkinFramedKind::PushButton, font, s, text, length, -1, width, above, below, d);
}

void TextFieldMetrics(const FontRecord* font, double s, const char* text, int length,
                      double width, double* outWidth, double* above, double* below,
                      const ControlDevice& d) {
  FramedMetrics(SkinFramedKind::TextField, font, s, text, length, width, outWidth, above, below,
                d);
}

void PopupMenuMetrics(const FontRecord* font, double s, const char* text, int length,
                      double width, double* outWidth, double* above, double* below,
                      const ControlDevice& d) {
  FramedMetrics(SkinFramedKind::PopupMenu, font, s, text, length, width, outWidth, above, below,
                d);
}

// Shortens the text until it fits the width, dropping characters from the front for right
// alignment and from the end otherwise. A negative width is an output: it receives the measured
// width and nothing is cut. Selection positions are byte offsets and are moved along with the
// text; -1 means none. At least one byte goes in each round, so the loop ends at the latest with
// an empty text.
void FitControlText(const char* text, int* start, int* length, double* width, char alignment,
                    int* selectionStart, int* selectionEnd, const ControlDevice& d) {
  for (;;) {
    const double w = TextWidth(text + *start, *length, d);
    if (*width < 0) {
      *width = w;
      return;
    }
    if (w <= *width || *length == 0) return;
    // One character less: a UTF-8 sequence goes whole.
    int drop = 1;
    // Continuation bytes are skipped so that the cut never lands inside a sequence. For a two-byte
    // character at the end, the last byte is a continuation, so drop grows to 2 and stops at the
    // lead byte.
    if (alignment == 'r') {
      while (drop < *length && IsUtf8Continuation(text[*start + drop])) ++drop;
      *start += drop;
      *selectionStart = std::max(*selectionStart - drop, *selectionStart < 0 ? -1 : 0);
      if (*selectionEnd >= 0) *selectionEnd = std::max(*selectionEnd - drop, 0);
    } else {
      while (drop < *length && IsUtf8Continuation(text[*start + *length - drop])) ++drop;
    }
    *length -= drop;
    // With 3 bytes left, a selection from 2 to 5 shrinks to 2 to 3, while one that began at 4 is
    // given up altogether.
    if (*length < *selectionStart) {
      *selectionStart = *selectionEnd = -1;
    } else if (*length < *selectionEnd) {
      *selectionEnd = *length;
    }
  }
}

// Returns the visible part of the text with its selection or caret. The result points into the
// caller's text, which must outlive it, and the distances are right only for the font set at the
// time of the call.
FramedText LayoutFramedText(const char* text, int length, double width, char alignment,
                            int selectionStart, int selectionEnd, const ControlDevice& d) {
  FramedText t;
  int start = 0;
  t.width = width;
  FitControlText(text, &start, &length, &t.width, alignment, &selectionStart, &selectionEnd, d);
  t.text = text + start;
  t.length = length;
  double w = 0;
  MeasureControlText(t.text, length, &w, &t.height, d);
  // Centred text shows neither caret nor selection, and a negative start means there is none, or
  // that trimming removed it.
  if (alignment == 'c' || selectionStart < 0) return t;
  // Distances from the left edge of the text at a character index.
  auto at = [&](int i) {
    // Left-aligned text is measured up to the index. Right-aligned text ends at the field's right
    // edge, so the rest is subtracted: a field 100 wide with 30 after the index gives 70.
    return alignment == 'l' ? TextWidth(t.text, i, d) : t.width - TextWidth(t.text + i, length - i, d);
  };
  // A selected range is shown only if the device can measure text; the caret is placed even with
  // estimated widths. Equal ends mean a caret, not an empty selection.
  if (selectionStart < selectionEnd && d.callbacks->textExtent) {
    t.selected = true;
    t.selectionFrom = at(selectionStart);
    t.selectionTo = at(selectionEnd);
  } else if (selectionStart == selectionEnd) {
    t.caret = true;
    t.caretX = at(selectionStart);
  }
  return t;
}

void DrawFramedText(const FramedText& t, double u, double y, char alignment,
                    const uint32_t* color, const uint32_t* caretColor, const ControlDevice& d) {
  if (d.callbacks->text && t.length > 0) {
    // The number after the length is the anchor: 0 centres the text on x, 1 starts it there and 2
    // ends it there. The x passed must match, so it moves from the left edge to the middle or the
    // right edge.
    if (alignment == 'c') d.callbacks->text(u + t.width / 2, y, t.text, t.length, 0, color, d.user);
    else if (alignment == 'l') d.callbacks->text(u, y, t.text, t.length, 1, color, d.user);
    else d.callbacks->text(u + t.width, y, t.text, t.length, 2, color, d.user);
  }
  if (t.caret && d.callbacks->polyline) {
    const double lx[2] = {u + t.caretX, u + t.caretX}, ly[2] = {y - t.height / 2, y + t.height / 2};
    const StyleRecord caret = LineStyle(caretColor, 0);
    d.callbacks->polyline(lx, ly, 2, &caret, d.user);
  }
}

namespace {

// The vector form shared by push buttons, text fields and pop-up menus.
void DrawFramed(const FontRecord* font, double s, const uint32_t* color, double x, double y,
                const char* text, int length, double width, char alignment, int selectionStart,
                int selectionEnd, bool pressed, const ControlDevice& d) {
  if (!d.callbacks->polyline) return;
  // The font comes before the layout because trimming and caret positions use its extents.
  SetControlFont(font, nullptr, d);
  const FramedText t =
      LayoutFramedText(text, length, width, alignment, selectionStart, selectionEnd, d);
  const double w = t.width, h = t.height;
  const double half = h / 2 + 5 * s;
  // Painting order matters: white ground, selection, outline, then text. The ground has no outline
  // of its own, and the real one is drawn after the selection so that the yellow cannot cover it.
  Rectangle(x + 5 * s, x + 15 * s + w, y - half, y + half,
            FilledStyle(kColorWhite, false, nullptr, 0), d);
  const double u = x + 10 * s;
  if (t.selected) {
    const uint32_t yellow = kSelectionYellow;
    Rectangle(u + t.selectionFrom, u + t.selectionTo, y - h / 2, y + h / 2,
              FilledStyle(yellow, true, &yellow, 0), d);
  }
  static const uint32_t kBlack = kColorBlack;
  // The frame falls back to black, while text without a given colour is passed as null and the
  // caret takes the default line colour.
  const uint32_t* outline = GivenColor(color) ? color : &kBlack;
  Rectangle(x + 5 * s, x + 15 * s + w, y - half, y + half, Thick(LineStyle(outline, 0), pressed), d);
  DrawFramedText(t, u, y, alignment, GivenColor(color), nullptr, d);
}

}  // namespace

void DrawPushButton(const FontRecord* font, double s, const uint32_t* color, double x, double y,
                    bool pressed, const char* text, int length, const ControlDevice& d) {
  if (DrawsSkinned(d)) {
    DrawSkinFramedControl(SkinFramedKind::PushButton, font, s, color, x, y, pressed, text, length,
                          -1, 'c', -1, -1, d);
    return;
  }
  DrawFramed(font, s, color, x, y, text, length, -1, 'c', -1, -1, pressed, d);
}

// The width is that of the text area inside the frame. Longer text is cut to it, and a negative
// width lets the field grow to its text.
void DrawTextField(const FontRecord* font, double s, const uint32_t* color, double x, double y,
                   const char* text, int length, double width, char alignment,
                   int selectionStart, int selectionEnd, const ControlDevice& d) {
  if (DrawsSkinned(d)) {
    DrawSkinFramedControl(SkinFramedKind::TextField, font, s, color, x, y, false, text, length,
                          width, alignment, selectionStart, selectionEnd, d);
    return;
  }
  DrawFramed(font, s, color, x, y, text, length, width, alignment, selectionStart, selectionEnd,
             false, d);
}

void DrawPopupMenuControl(const FontRecord* font, double s, const uint32_t* color, double x,
                          double y, const char* text, int length, double width,
                          const ControlDevice& d) {
  if (DrawsSkinned(d)) {
    DrawSkinFramedControl(SkinFramedKind::PopupMenu, font, s, color, x, y, false, text, length,
                          width, 'l', -1, -1, d);
    return;
  }
  DrawFramed(font, s, color, x, y, text, length, width, 'l', -1, -1, false, d);
}

// Measures a column of items about the middle of the chosen one, so that this item lies on the
// control's own line when the list opens. With items 10 high, gaps of 10, ends of 5 and the second
// of three chosen, the first adds 20 above, the chosen one 15 on either side less the half gap
// inside its ends, and the last 20 below, 60 in total.
void StackPopupItems(const char* items, int length, char separator, int chosen, double between,
                     double top, double bottom, double sides, double* width, double* above,
                     double* below, int* count, const ControlDevice& d) {
  double widest = 0, a = 0, b = 0;
  const int n = ForEachListItem(items, length, separator, [&](int j, const char* text, int len) {
    double w = 0, h = 0;
    MeasureControlText(text, len, &w, &h, d);
    widest = std::max(widest, w);
    if (j < chosen) {
      a += between + h;
    } else if (j == chosen) {
      a += h / 2 + top;
      b += h / 2 + bottom;
    } else {
      b += between + h;
    }
  });
  if (width) *width = widest + sides;
  if (above) *above = a;
  if (below) *below = b;
  if (count) *count = n;
}

// The vector form sets no font, so the items are measured in whichever one the device has at that
// moment; the caller must select it first and keep it for DrawPopupList.
void PopupListMetrics(double s, const char* items, int length, char separator, int chosen,
                      double* width, double* above, double* below, int* count,
                      const ControlDevice& d) {
  if (d.skin) {
    SkinPopupListMetrics(s, items, length, separator, chosen, width, above, below, count, d);
    return;
  }
  StackPopupItems(items, length, separator, chosen, 10 * s, 5 * s, 5 * s, 10 * s, width, above,
                  below, count, d);
}

void DrawPopupList(double s, double x, double y, const char* items, int length, char separator,
                   int chosen, int highlighted, double* textX, double* right, double* top,
                   double* bottom, const ControlDevice& d) {
  if (d.skin) {
    DrawSkinPopupList(s, x, y, items, length, separator, chosen, highlighted, textX, right, top,
                      bottom, d);
    return;
  }
  double width = 0, above = 0, below = 0;
  int count = 0;
  PopupListMetrics(s, items, length, separator, chosen, &width, &above, &below, &count, d);
  const bool up = d.callbacks->yAxisUp != 0;
  const double sign = up ? 1 : -1;  // towards the upper side
  // With y = 100 and 30 on both sides, the upper edge is 130 when y grows upwards and 70 when it
  // grows downwards.
  const double upper = y + sign * above, lower = y - sign * below;
  const double tx = x + 5 * s;
  // The results are written before the early return, so a caller gets the geometry of an empty
  // list too. That return also guards the division by count.
  if (textX) *textX = tx;
  if (right) *right = x + width;
  if (top) *top = upper;
  if (bottom) *bottom = lower;
  if (count == 0) return;
  const double row = (above + below) / count;
  if (d.callbacks->polyline) {
    Rectangle(x, x + width, upper, lower, FilledStyle(kColorWhite, false, nullptr, 0), d);
    if (highlighted >= 0 && highlighted < count) {
      // Rows are counted from 0 at the upper edge. With an upper edge of 130, rows of 20 and y
      // upwards, row 1 runs from 110 to 90. An index out of range highlights nothing.
      const double r0 = upper - sign * highlighted * row;
      const uint32_t yellow = kSelectionYellow;
      Rectangle(tx - 5, x + width - 5 * s + 5, r0, r0 - sign * row,
                FilledStyle(yellow, false, nullptr, 0), d);
    }
    static const uint32_t kBlack = kColorBlack;
    // The border comes last so that neither the white ground nor the highlight paints over it.
    Rectangle(x, x + width, upper, lower, LineStyle(&kBlack, 0), d);
  }
  if (!d.callbacks->text) return;
  static const uint32_t kBlack = kColorBlack;
  ForEachListItem(items, length, separator, [&](int j, const char* text, int len) {
    // This is the signed distance of the row's middle from y. With 30 above and rows of 20, the
    // three rows lie at 20, 0 and -20, so the chosen second item sits on y.
    const double distance = above - (j + 0.5) * row;
    d.callbacks->text(tx, y + sign * distance, text, len, 1, &kBlack, d.user);
  });
}

void SliderMetrics(double s, double* width, double* above, double* below,
                   const ControlDevice& d) {
  if (d.skin) {
    const SkinSlider& k = d.skin->slider;
    const SkinScale f = ChooseSkinDivisor(s, d);
    if (width) *width = (k.leftMargin + k.firstCap + k.secondCap + k.rightMargin) * f.fx / f.d;
    if (above) *above = (k.topMargin + k.topInset) * f.fy / f.d;
    if (below) *below = (k.bottomInset + k.bottomMargin) * f.fy / f.d;
    return;
  }
  // The width covers the end margins alone; the track's length is added by the caller. The 11 * s
  // on either side are the thumb's 6 * s and a margin of 5 * s.
  if (width) *width = 10 * s;
  if (above) *above = 11 * s;
  if (below) *below = 11 * s;
}

// Gives the track's two ends in x, starting at the same 5 * s offset that DrawSliderControl uses
// in its vector form.
void SliderTrackExtent(double s, double x, double length, double* start, double* end,
                       const ControlDevice& d) {
  if (d.skin) {
    const SkinScale f = ChooseSkinDivisor(s, d);
    *start = x + (d.skin->slider.leftMargin + d.skin->slider.secondCap) * f.fx / f.d;
  } else {
    *start = x + 5 * s;
  }
  *end = *start + length;
}

void DrawSliderControl(double s, const uint32_t* colors, double x, double y, int length,
                       bool dimmed, bool narrow, const double* values, int count,
                       const ControlDevice& d) {
  if (DrawsSkinned(d)) {
    DrawSkinSlider(s, colors, x, y, length, dimmed, narrow, values, count, d);
    return;
  }
  if (length < 0 || !d.callbacks->polyline) return;
  const double x0 = x + 5 * s;
  Rectangle(x0, x0 + length, y - 3 * s, y + 3 * s, LineStyle(nullptr, 0), d);
  // At most ten thumbs are drawn. The values are fractions of the track and are not clamped here:
  // 0.25 on a track of 200 lies 50 from its start. A colour array needs an entry for each thumb
  // drawn.
  for (int k = 0; k < std::min(count, 10); ++k) {
    const double tx = x0 + length * values[k];
    const double lx[2] = {tx, tx}, ly[2] = {y - 6 * s, y + 6 * s};
    // The thumb is at least 1 unit thick, so it does not vanish at small scales.
    const StyleRecord thumb = LineStyle(colors ? &colors[k] : nullptr, std::max(3 * s, 1.0));
    d.callbacks->polyline(lx, ly, 2, &thumb, d.user);
  }
}

// Fills 21 entries, a width, above and below for each of seven controls, measured without text. At
// scale 1 the vector push button is therefore 20 wide, its margins alone. The device's font is
// changed along the way and not restored.
void ControlMetricsTable(const ControlSkin* skin, const FontRecord* controlFont, double scale,
                         double metrics[kControlMetricsCount], const DrawingCallbacks* callbacks,
                         void* user) {
  const ControlDevice d{skin, callbacks, user};
  double* m = metrics;
  LabelMetrics(controlFont, scale, nullptr, 0, &m[0], &m[1], &m[2], d);
  CheckBoxMetrics(scale, &m[3], &m[4], &m[5], d);
  RadioButtonMetrics(scale, &m[6], &m[7], &m[8], d);
  PushButtonMetrics(controlFont, scale, nullptr, 0, &m[9], &m[10], &m[11], d);
  TextFieldMetrics(controlFont, scale, nullptr, 0, 0, &m[12], &m[13], &m[14], d);
  PopupMenuMetrics(controlFont, scale, nullptr, 0, 0, &m[15], &m[16], &m[17], d);
  SliderMetrics(scale, &m[18], &m[19], &m[20], d);
}

}  // namespace oxe
