// The GUI controls inside figures (labels, check boxes, radio buttons, push
// buttons, text fields, pop-up menus and their lists, sliders): what each
// measures (its width and its extents above and below its centre line) and
// how it is drawn at a position. With a skin and a device that has the
// Image slot a control is composed from the skin's bitmaps and drawn as one
// image (render/skinned_controls.h); otherwise it is drawn in vector form
// through polyline, ellipse and text, with sizes proportional to the control
// scale s (device units per control unit). A null colour means that none is
// given.
#pragma once

#include <cstdint>

namespace oxe {

struct ControlSkin;
struct DrawingCallbacks;
struct FontRecord;

inline constexpr int kControlMetricsCount = 21;

// Indices into the metrics table: each kind's width, above and below.
enum ControlKind : int {
  kControlLabel = 0, kControlCheckBox, kControlRadioButton, kControlPushButton,
  kControlTextField, kControlPopupMenu, kControlSlider,
};
inline double ControlWidth(const double* m, int kind) { return m[3 * kind]; }
inline double ControlAbove(const double* m, int kind) { return m[3 * kind + 1]; }
inline double ControlBelow(const double* m, int kind) { return m[3 * kind + 2]; }

// Font flag bits of a control font beyond the style bits.
inline constexpr uint8_t kControlFontNoStyle = 0x20;
inline constexpr uint8_t kControlFontNoColor = 0x40;

// What every control operation shares.
struct ControlDevice {
  const ControlSkin* skin = nullptr;
  const DrawingCallbacks* callbacks = nullptr;
  void* user = nullptr;
  // Where skinned controls compose their canvas; its content is not kept.
  void* scratch = nullptr;
  int64_t scratchBytes = 0;
  // Red, green, blue under the controls, for translucent skin pixels; null
  // leaves a canvas unfilled.
  const uint8_t* background = nullptr;
};

// Whether controls are composed from the skin's bitmaps.
bool DrawsSkinned(const ControlDevice& d);

void SetControlFont(const FontRecord* font, const FontRecord* fallback, const ControlDevice& d);
// Width and height of a text; a null text measures "M" for the height and
// has width 0. Without textExtent 8 units per character and 10 high.
void MeasureControlText(const char* text, int length, double* width, double* height,
                        const ControlDevice& d);

void LabelMetrics(const FontRecord* font, double s, const char* text, int length, double* width,
                  double* above, double* below, const ControlDevice& d);
// flags 0x20 or 0x40: the label colour (black), else `color`.
void DrawControlLabel(const FontRecord* font, double s, double x, double y, const char* text,
                      int length, int flags, const uint32_t* color, const ControlDevice& d);

void ControlMetricsTable(const ControlSkin* skin, const FontRecord* controlFont, double scale,
                         double metrics[kControlMetricsCount], const DrawingCallbacks* callbacks,
                         void* user);

// State 0 off, 1 on, 2 pressed.
void CheckBoxMetrics(double s, double* width, double* above, double* below,
                     const ControlDevice& d);
void RadioButtonMetrics(double s, double* width, double* above, double* below,
                        const ControlDevice& d);
void DrawCheckBox(double s, const uint32_t* color, double x, double y, int state,
                  const ControlDevice& d);
void DrawRadioButton(double s, const uint32_t* color, double x, double y, int state,
                     const ControlDevice& d);

// Framed controls: a push button is as wide as its text; text fields and
// pop-up menus take the width given.
void PushButtonMetrics(const FontRecord* font, double s, const char* text, int length,
                       double* width, double* above, double* below, const ControlDevice& d);
void TextFieldMetrics(const FontRecord* font, double s, const char* text, int length,
                      double width, double* outWidth, double* above, double* below,
                      const ControlDevice& d);
void PopupMenuMetrics(const FontRecord* font, double s, const char* text, int length,
                      double width, double* outWidth, double* above, double* below,
                      const ControlDevice& d);
void DrawPushButton(const FontRecord* font, double s, const uint32_t* color, double x, double y,
                    bool pressed, const char* text, int length, const ControlDevice& d);
// alignment 'l', 'c' or 'r'; selection start and end (-1 none; equal: a caret).
void DrawTextField(const FontRecord* font, double s, const uint32_t* color, double x, double y,
                   const char* text, int length, double width, char alignment,
                   int selectionStart, int selectionEnd, const ControlDevice& d);
void DrawPopupMenuControl(const FontRecord* font, double s, const uint32_t* color, double x,
                          double y, const char* text, int length, double width,
                          const ControlDevice& d);

// Items separated by `separator` (an empty last piece ends the list).
void PopupListMetrics(double s, const char* items, int length, char separator, int chosen,
                      double* width, double* above, double* below, int* count,
                      const ControlDevice& d);
// Calls visit(index, text, length) for each item separated by `separator`
// (an empty last piece ends the list); returns the count.
template <class Visit>
int ForEachListItem(const char* items, int length, char separator, Visit visit) {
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

// The list's extents from its items' text heights: `between` between rows,
// `top` and `bottom` about the chosen one; the widest item plus `sides`.
void StackPopupItems(const char* items, int length, char separator, int chosen, double between,
                     double top, double bottom, double sides, double* width, double* above,
                     double* below, int* count, const ControlDevice& d);
// The chosen item's centre at y; out: the x of the item texts, the list's
// right edge, top and bottom.
void DrawPopupList(double s, double x, double y, const char* items, int length, char separator,
                   int chosen, int highlighted, double* textX, double* right, double* top,
                   double* bottom, const ControlDevice& d);

void SliderMetrics(double s, double* width, double* above, double* below,
                   const ControlDevice& d);
void SliderTrackExtent(double s, double x, double length, double* start, double* end,
                       const ControlDevice& d);
// values normalised to 0..1 (at most 10); colours: 1 = none given.
void DrawSliderControl(double s, const uint32_t* colors, double x, double y, int length,
                       bool dimmed, bool narrow, const double* values, int count,
                       const ControlDevice& d);

// The text fitting of framed controls: characters are dropped (leading
// ones when right-aligned) until the text fits `*width`; the selection
// follows. A width below 0 becomes the text's.
void FitControlText(const char* text, int* start, int* length, double* width, char alignment,
                    int* selectionStart, int* selectionEnd, const ControlDevice& d);

// A framed control's text fitted to its width, with its selection and caret
// as distances from the text's left edge.
struct FramedText {
  const char* text = nullptr;
  int length = 0;
  double width = 0, height = 0;
  bool selected = false;
  double selectionFrom = 0, selectionTo = 0;
  bool caret = false;
  double caretX = 0;
};
FramedText LayoutFramedText(const char* text, int length, double width, char alignment,
                            int selectionStart, int selectionEnd, const ControlDevice& d);
// The text with its left edge at u (centred, left or right by alignment) in
// `color`, and the caret in `caretColor` (the device's default when null).
void DrawFramedText(const FramedText& t, double u, double y, char alignment,
                    const uint32_t* color, const uint32_t* caretColor, const ControlDevice& d);

}  // namespace oxe
