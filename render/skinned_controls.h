// The skinned form of the figure controls: each control is composed from the
// skin's bitmaps in a canvas in the device's scratch block, at an integer
// divisor of the skin's density chosen for the control scale, and drawn
// with one Image call. A canvas that does not fit the scratch draws nothing.
// The operations of render/figure_controls.h call these when they draw
// skinned.
#pragma once

#include <cstdint>

#include "render/control_skin.h"
#include "render/figure_controls.h"

namespace oxe {

// Skin pixels per canvas pixel, and device units per canvas pixel.
struct SkinScale {
  int32_t d = 1;
  double fx = 1, fy = 1;
};

// The divisor of the device's skin for control scale s (d 1 without a
// skin). The device's resolution factors, when it has them, give fx and fy
// and divide s by the smaller. Starting from the skin's density N, a
// smaller scale takes the largest divisor c > N of the divisor base with
// c * s <= N still holding, a larger one the smallest c < N (c >= 1) with
// N <= c * s. A scale that is not positive and finite keeps N.
SkinScale ChooseSkinDivisor(double s, const ControlDevice& d);

// A check box or radio button: the icon of the state (0 off, 1 on, 2
// pressed) tinted with the colour (null: none), its centre line at y.
void DrawSkinIcon(const SkinIcons& icons, int state, double s, double x, double y,
                  const uint32_t* tint, const ControlDevice& d);

// A selection rectangle in device units from the text's top-left corner.
struct SkinSelection {
  double x = 0, y = 0, width = 0, height = 0;
};

// A frame of width x height device units of content (text) centred on y,
// its left outer edge at x. Margins too small for the content grow in
// *margins.
void ComposeSkinFrame(const SkinFrame& frame, SkinBox* margins, const SkinBox& insets,
                      const SkinBox& outer, const SkinScale& k, double x, double y, double width,
                      double height, const uint8_t* background, const uint32_t* tint,
                      const SkinSelection& selection, const ControlDevice& d);

enum class SkinFramedKind { PushButton, TextField, PopupMenu };

// Width, above and below of a framed control with content `width` (below 0:
// the text's).
void SkinFramedMetrics(SkinFramedKind kind, const FontRecord* font, double s, const char* text,
                       int length, double width, double* outWidth, double* above,
                       double* below, const ControlDevice& d);
// The frame (pressed: the dimmed one) tinted with the colour, then the
// fitted text and caret in the frame's text colour.
void DrawSkinFramedControl(SkinFramedKind kind, const FontRecord* font, double s,
                           const uint32_t* color, double x, double y, bool pressed,
                           const char* text, int length, double width, char alignment,
                           int selectionStart, int selectionEnd, const ControlDevice& d);

// The opened list of a pop-up menu (items at `separator`), as
// PopupListMetrics and DrawPopupList. Without the Image slot only the item
// texts are drawn.
void SkinPopupListMetrics(double s, const char* items, int length, char separator, int chosen,
                          double* width, double* above, double* below, int* count,
                          const ControlDevice& d);
void DrawSkinPopupList(double s, double x, double y, const char* items, int length,
                       char separator, int chosen, int highlighted, double* textX, double* right,
                       double* top, double* bottom, const ControlDevice& d);

// A slider: track, caps and one thumb per value (narrow ones for every
// value; a wide one only for a value within 0..1).
void DrawSkinSlider(double s, const uint32_t* colors, double x, double y, int length, bool dimmed,
                    bool narrow, const double* values, int count, const ControlDevice& d);

}  // namespace oxe
