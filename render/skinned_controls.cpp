/*
 * Draws buttons, text fields, menus, lists, icons and sliders from skin images. Three units meet
 * here: skin pixels divided by the divisor from ChooseSkinDivisor are canvas pixels, and canvas
 * pixels times fx or fy are device units. A drawing places one canvas in the device's scratch
 * memory, composes its images there and shows it as a whole; text goes on top afterwards.
 * SkinFramedMetrics uses the same scale and margin growth as ComposeSkinFrame, so the two have to
 * change together.
 */
#include "render/skinned_controls.h"

#include <algorithm>
#include <cmath>

#include "figures/drawing_callbacks.h"

namespace oxe {
namespace {

// Canvas sizes come from device widths: one that is not a number or beyond
// any canvas is refused rather than converted.
bool WholePixels(double v, int32_t* out) {
  if (!(std::fabs(v) < 1e8)) return false;
  *out = static_cast<int32_t>(std::floor(v));
  return true;
}

bool Canvas(int32_t width, int32_t height, const ControlDevice& d, SkinCanvas* canvas) {
  return PlaceSkinCanvas(d.scratch, d.scratchBytes, width, height, canvas);
}

// Red goes into the lowest byte: the bytes 0x10, 0x20, 0x30 make 0x302010.
void FillBackground(const ControlDevice& d, SkinCanvas* canvas) {
  if (!d.background) return;
  const uint32_t rgb = d.background[0] | d.background[1] << 8 | d.background[2] << 16;
  FillCanvasRect(0, 0, canvas->width, canvas->height, rgb, nullptr, false, canvas);
}

// The value 1 stands for no tint, just as a null pointer does.
const uint32_t* TintOf(const uint32_t* color) { return color && *color != 1 ? color : nullptr; }

// The layout and frame of a framed family.
struct FramedFamily {
  const SkinFramed* layout;
  const SkinFrame* frame;
  const FontRecord* font;
};

// Pressing changes just the push button's frame, never a layout or font, so SkinFramedMetrics can
// ask with false.
FramedFamily FamilyOf(SkinFramedKind kind, bool pressed, const ControlSkin& skin) {
  switch (kind) {
    case SkinFramedKind::PushButton:
      return {&skin.pushButton, pressed ? &skin.pushButtonPressed : &skin.pushButtonFrame,
              &skin.pushButtonFont};
    case SkinFramedKind::TextField:
      return {&skin.textField, &skin.textFieldFrame, &skin.textFieldFont};
    case SkinFramedKind::PopupMenu:
    default:
      return {&skin.popupMenu, &skin.popupMenuFrame, &skin.popupFont};
  }
}

// Margins too small for content of `size` device units (the built-in
// vertical ones are negative: text overlaps the frame) grow on both sides.
void GrowMargins(double size, double factor, int32_t d, int32_t* first, int32_t* second) {
  // Size 10 with margins -8 and -8 at factor 1 and divisor 1 spans -6; each margin grows by
  // floor((6 + 1) / 2) = 3 to -5, and the span is 0. The added 1 rounds an odd shortfall up. A NaN
  // size leaves the margins alone.
  const double span = std::floor(size) + (*first + *second) * factor / d;
  if (!(span < 0)) return;
  const double grow = std::floor((-std::floor(size) - (*first + *second) * factor / d + 1) / 2);
  if (!(std::fabs(grow) < 1e8)) return;
  *first += static_cast<int32_t>(grow);
  *second += static_cast<int32_t>(grow);
}

int32_t Rounded(double v) { return static_cast<int32_t>(std::floor(v + 0.5)); }

}  // namespace

// The ideal divisor is pixelDensity / s. The search starts at pixelDensity and moves towards the
// ideal without passing it, taking only numbers that divide divisorBase; when none does,
// pixelDensity stays.
SkinScale ChooseSkinDivisor(double s, const ControlDevice& dev) {
  SkinScale k;
  if (!dev.skin) return k;
  if (dev.callbacks->resolutionFactors) {
    double fx = 1, fy = 1;
    dev.callbacks->resolutionFactors(&fx, &fy, dev.user);
    // A device whose pixel sizes are not positive keeps unit factors.
    if (fx > 0 && fy > 0 && std::isfinite(fx) && std::isfinite(fy)) {
      k.fx = fx;
      k.fy = fy;
      // Dividing by the smaller factor lets the axis with the finer pixels decide.
      s /= std::min(fx, fy);
    }
  }
  const int32_t n = dev.skin->pixelDensity, m = dev.skin->divisorBase;
  k.d = std::max(n, 1);
  if (!(s > 0 && std::isfinite(s)) || n < 1 || m < 1) return k;
  // With density 2, base 12 and s = 0.5, c runs over 3 and 4; both divide 12, and the last one, 4,
  // is kept.
  if (s < 1) {
    // No c beyond M divides it: the search stops there too.
    for (int32_t c = n + 1; c <= m && c * s <= n; ++c)
      if (m % c == 0) k.d = c;
  } else {
    // With density 4, base 4 and s = 2, c = 3 does not divide 4, c = 2 does, and c = 1 fails 4 <=
    // 2, so d is 2.
    for (int32_t c = n - 1; c >= 1 && n <= c * s; --c)
      if (m % c == 0) k.d = c;
  }
  return k;
}

// The icon is centred on y: at height 48, divisor 2 and fy 1 the canvas is 24 high and starts 12
// before y. A state outside 0 to 2 shows image 0.
void DrawSkinIcon(const SkinIcons& icons, int state, double s, double x, double y,
                  const uint32_t* tint, const ControlDevice& d) {
  const SkinScale k = ChooseSkinDivisor(s, d);
  SkinCanvas canvas;
  if (!Canvas(icons.width / k.d, icons.height / k.d, d, &canvas)) return;
  FillBackground(d, &canvas);
  const int which = state >= 0 && state <= 2 ? state : 0;
  BlitSkinImage(icons.states[which], k.d, tint, false, 0, 0, &canvas);
  ShowSkinCanvas(canvas, x + icons.insets.left * k.fx / k.d,
                 y - icons.height * k.fy / (2 * k.d), d.callbacks, d.user);
}

// The margins go in and out: they are grown before anything can fail, and DrawSkinFramedControl
// places its text by the grown left one. Insets and margins are in skin pixels, while width and
// height are in device units and cover the content alone.
void ComposeSkinFrame(const SkinFrame& frame, SkinBox* margins, const SkinBox& insets,
                      const SkinBox& outer, const SkinScale& k, double x, double y, double width,
                      double height, const uint8_t* background, const uint32_t* tint,
                      const SkinSelection& selection, const ControlDevice& dev) {
  const int32_t d = k.d;
  GrowMargins(width, k.fx, d, &margins->left, &margins->right);
  GrowMargins(height, k.fy, d, &margins->top, &margins->bottom);
  int32_t w = 0, h = 0;
  if (!WholePixels(width / k.fx, &w) || !WholePixels(height / k.fy, &h)) return;
  // Content 100 wide at fx 1, with insets of 4 and margins of 8 on both sides and d = 2, gives 100
  // + 24 / 2 = 112 pixels.
  w += (insets.left + margins->left + margins->right + insets.right) / d;
  h += (insets.top + margins->top + margins->bottom + insets.bottom) / d;
  SkinCanvas canvas;
  if (!Canvas(w, h, dev, &canvas)) return;
  const ControlDevice filled{dev.skin, dev.callbacks, dev.user, dev.scratch, dev.scratchBytes,
                             background};
  FillBackground(filled, &canvas);

  const bool dim = frame.dimmed != 0;
  const int32_t il = insets.left / d, it = insets.top / d;
  FillCanvasRect(il, it, w - il - insets.right / d, h - it - insets.bottom / d, frame.fill, tint,
                 dim, &canvas);

  const SkinImage* p = frame.pieces;
  const int32_t tlw = p[kSkinTopLeft].width / d, tlh = p[kSkinTopLeft].height / d;
  const int32_t trw = p[kSkinTopRight].width / d, trh = p[kSkinTopRight].height / d;
  const int32_t blw = p[kSkinBottomLeft].width / d, blh = p[kSkinBottomLeft].height / d;
  const int32_t brw = p[kSkinBottomRight].width / d, brh = p[kSkinBottomRight].height / d;
  // Edge strips are one pixel long: reduced across, kept along.
  const int32_t topH = p[kSkinTopEdge].height / d, bottomH = p[kSkinBottomEdge].height / d;
  const int32_t leftW = p[kSkinLeftEdge].width / d, rightW = p[kSkinRightEdge].width / d;

  // An edge strip is drawn once and then repeated along its side. The corners follow after all
  // four edges, so they cover any overlap.
  BlitSkinImage(p[kSkinTopEdge], d, tint, dim, tlw, 0, &canvas);
  ReplicateCanvasLines(&canvas, tlw, 0, true, topH, w - tlw - trw);
  BlitSkinImage(p[kSkinBottomEdge], d, tint, dim, tlw, h - bottomH, &canvas);
  ReplicateCanvasLines(&canvas, blw, h - bottomH, true, bottomH, w - blw - brw);
  BlitSkinImage(p[kSkinLeftEdge], d, tint, dim, 0, tlh, &canvas);
  ReplicateCanvasLines(&canvas, 0, tlh, false, leftW, h - tlh - blh);
  BlitSkinImage(p[kSkinRightEdge], d, tint, dim, w - rightW, trh, &canvas);
  ReplicateCanvasLines(&canvas, w - rightW, trh, false, rightW, h - trh - brh);

  BlitSkinImage(p[kSkinTopLeft], d, tint, dim, 0, 0, &canvas);
  BlitSkinImage(p[kSkinTopRight], d, tint, dim, w - trw, 0, &canvas);
  BlitSkinImage(p[kSkinBottomLeft], d, tint, dim, 0, h - blh, &canvas);
  BlitSkinImage(p[kSkinBottomRight], d, tint, dim, w - trw, h - brh, &canvas);

  // The selection counts from the content's upper left corner and is filled after the pieces, so
  // none of them covers it. A width of 0 or a NaN draws nothing.
  if (selection.width > 0 && std::fabs(selection.x) < 1e8 && std::fabs(selection.y) < 1e8 &&
      selection.width < 1e8 && std::fabs(selection.height) < 1e8) {
    FillCanvasRect((insets.left + margins->left) / d + Rounded(selection.x / k.fx),
                   (insets.top + margins->top) / d + Rounded(selection.y / k.fy),
                   Rounded(selection.width / k.fx), Rounded(selection.height / k.fy),
                   frame.highlight, nullptr, false, &canvas);
  }

  // y is the content's centre, and the canvas is placed from its side with the lower y, so that
  // side's margin and inset count. Height 20, bottom margin plus inset 12, d 2 and fy 1 with y
  // upwards start it at y - 10 - 6 = y - 16.
  const int32_t above = dev.callbacks->yAxisUp ? margins->bottom + insets.bottom
                                               : margins->top + insets.top;
  ShowSkinCanvas(canvas, x + k.fx * outer.left / d, y - std::floor(height) / 2 - k.fy * above / d,
                 dev.callbacks, dev.user);
}

void SkinFramedMetrics(SkinFramedKind kind, const FontRecord* font, double s, const char* text,
                       int length, double width, double* outWidth, double* above,
                       double* below, const ControlDevice& d) {
  const FramedFamily f = FamilyOf(kind, false, *d.skin);
  SetControlFont(font, f.font, d);
  double w = 0, h = 0;
  MeasureControlText(text, length, &w, &h, d);
  const SkinScale k = ChooseSkinDivisor(s, d);
  const double inner = width < 0 ? w : width;
  // A copy, since GrowMargins writes to it and the skin is shared by all controls.
  SkinBox m = f.layout->margins;
  GrowMargins(inner, k.fx, k.d, &m.left, &m.right);
  GrowMargins(h, k.fy, k.d, &m.top, &m.bottom);
  const SkinBox& in = f.layout->insets;
  const SkinBox& out = f.layout->outer;
  if (outWidth)
    *outWidth = std::floor(inner) +
                k.fx * (out.left + in.left + m.left + m.right + in.right + out.right) / k.d;
  // A text 17 high at fy 1 and d 2, with an outer space, inset and margin of 2, 4 and 6, reaches
  // 8.5 + 6 = 14.5 above y.
  if (above) *above = std::floor(h) / 2 + k.fy * (out.top + in.top + m.top) / k.d;
  if (below) *below = std::floor(h) / 2 + k.fy * (m.bottom + in.bottom + out.bottom) / k.d;
}

void DrawSkinFramedControl(SkinFramedKind kind, const FontRecord* font, double s,
                           const uint32_t* color, double x, double y, bool pressed,
                           const char* text, int length, double width, char alignment,
                           int selectionStart, int selectionEnd, const ControlDevice& d) {
  const FramedFamily f = FamilyOf(kind, pressed, *d.skin);
  SetControlFont(font, f.font, d);
  const FramedText t =
      LayoutFramedText(text, length, width, alignment, selectionStart, selectionEnd, d);
  const SkinScale k = ChooseSkinDivisor(s, d);
  SkinBox margins = f.layout->margins;
  SkinSelection selection;
  if (t.selected) {
    selection.x = t.selectionFrom;
    selection.width = t.selectionTo - t.selectionFrom;
    selection.height = t.height;
  }
  ComposeSkinFrame(*f.frame, &margins, f.layout->insets, f.layout->outer, k, x, y, t.width,
                   t.height, d.background, TintOf(color), selection, d);
  // This uses the margin as ComposeSkinFrame grew it, so it has to come after that call. The text
  // is drawn even when no canvas could be placed for the frame.
  const double u =
      x + (f.layout->outer.left + f.layout->insets.left + margins.left) * k.fx / k.d;
  DrawFramedText(t, u, y, alignment, &f.frame->text, &f.frame->text, d);
}

void SkinPopupListMetrics(double s, const char* items, int length, char separator, int chosen,
                          double* width, double* above, double* below, int* count,
                          const ControlDevice& d) {
  const SkinBox& p = d.skin->popupListSpacings;
  const int32_t k = ChooseSkinDivisor(s, d).d;
  StackPopupItems(items, length, separator, chosen, (p.top + p.bottom) / k, p.top / k,
                  p.bottom / k, (p.left + p.right) / k, width, above, below, count, d);
}

void DrawSkinPopupList(double s, double x, double y, const char* items, int length,
                       char separator, int chosen, int highlighted, double* textX, double* right,
                       double* top, double* bottom, const ControlDevice& d) {
  const ControlSkin& skin = *d.skin;
  double width = 0, above = 0, below = 0;
  int count = 0;
  SkinPopupListMetrics(s, items, length, separator, chosen, &width, &above, &below, &count, d);
  const SkinScale k = ChooseSkinDivisor(s, d);
  const bool up = d.callbacks->yAxisUp != 0;
  const double sign = up ? 1 : -1;  // towards the upper side
  const SkinBox& in = skin.popupListInsets;
  const SkinBox& margin = skin.popupListMargins;
  const double tx = x + (skin.popupListOffset + in.left + margin.left) / k.d;
  // The results are set before an empty list returns, so the caller gets them in that case too.
  if (textX) *textX = tx;
  if (right) *right = tx + width;
  if (top) *top = y + sign * above;
  if (bottom) *bottom = y - sign * below;
  if (count == 0) return;
  const double row = (above + below) / count;
  if (d.callbacks->image) {
    // The frame is centred on the list, which is placed so that the chosen
    // item's centre lies at y.
    const double half = (count - 1) / 2.0;
    // Four items in rows of 10 with the first chosen and y upwards: half is 1.5 and shift is 40 *
    // (0 - 1.5) / 4 = -15, so the frame's centre lies 15 below y.
    const double shift = (above + below) * (up ? chosen - half : half - chosen) / count;
    const double widest = width - (skin.popupListSpacings.left + skin.popupListSpacings.right) / k.d;
    SkinSelection selection;
    if (highlighted >= 0 && highlighted < count) {
      selection = {-4, highlighted * row, widest + 8, row};
    }
    SkinBox margins = margin;
    ComposeSkinFrame(skin.popupListFrame, &margins, in, SkinBox{}, k,
                     x + skin.popupListOffset / k.d, y + shift, widest, above + below, nullptr,
                     nullptr, selection, d);
  }
  // A device without images still gets the item texts.
  if (!d.callbacks->text) return;
  ForEachListItem(items, length, separator, [&](int j, const char* text, int len) {
    // Rows count down from the upper edge: with above = 5 and rows of 10 the first item is centred
    // on y and the second 10 below it.
    const double distance = above - (j + 0.5) * row;
    const uint32_t* color =
        j == highlighted ? &skin.highlightedItemText : &skin.popupListFrame.text;
    d.callbacks->text(tx, y + sign * distance, text, len, 1, color, d.user);
  });
}

// The length is that of the track alone, in device units; p is the same in canvas pixels, and the
// caps add to the canvas on both sides of it. A value of 0.25 on a track of 100 pixels moves its
// thumb 25 along.
void DrawSkinSlider(double s, const uint32_t* colors, double x, double y, int length, bool dimmed,
                    bool narrow, const double* values, int count, const ControlDevice& dev) {
  if (length < 0) return;
  const SkinSlider& g = dev.skin->slider;
  const SkinSliderImages& set = dimmed ? dev.skin->sliderDimmed : dev.skin->sliderImages;
  const bool dim = set.dimmed != 0;
  const SkinScale k = ChooseSkinDivisor(s, dev);
  const int32_t d = k.d;
  int32_t p = 0;
  if (!WholePixels(length / k.fx, &p)) return;
  SkinCanvas canvas;
  if (!Canvas(p + (g.firstCap + g.secondCap) / d, (g.topInset + g.bottomInset) / d, dev, &canvas))
    return;
  FillBackground(dev, &canvas);
  const int32_t h = canvas.height;
  auto centred = [&](const SkinImage& image) { return (h - image.height / d) / 2; };

  const SkinImage& track = set.pieces[kSkinTrack];
  const int32_t trackY = centred(track);
  BlitSkinImage(track, d, nullptr, dim, g.firstCap / d, trackY, &canvas);
  ReplicateCanvasLines(&canvas, g.firstCap / d, trackY, true, track.height / d, p);
  const SkinImage& leftCap = set.pieces[kSkinLeftCap];
  const SkinImage& rightCap = set.pieces[kSkinRightCap];
  BlitSkinImage(leftCap, d, nullptr, dim, (g.firstCap - leftCap.width) / d, centred(leftCap),
                &canvas);
  BlitSkinImage(rightCap, d, nullptr, dim, canvas.width - g.secondCap / d, centred(rightCap),
                &canvas);

  const SkinImage& thumb = set.pieces[narrow ? kSkinNarrowThumb : kSkinWideThumb];
  // At most ten thumbs are drawn; colors, when given, needs an entry for each of them.
  for (int i = 0; i < std::min(count, 10); ++i) {
    const double v = values[i];
    // A wide thumb outside 0 to 1, or at NaN, is skipped; a narrow one goes on to the canvas test
    // below, which a NaN fails as well.
    if (!narrow && !(v >= 0 && v <= 1)) continue;
    const double at = (g.secondCap - thumb.width / 2) / d + std::floor(p * v);
    // A thumb wholly off the canvas is not drawn (nor converted).
    if (!(at > -thumb.width && at < canvas.width)) continue;
    BlitSkinImage(thumb, d, colors ? TintOf(&colors[i]) : nullptr, dim, static_cast<int32_t>(at),
                  centred(thumb), &canvas);
  }

  // As in ComposeSkinFrame, the canvas is placed from its side with the lower y.
  const int32_t above = dev.callbacks->yAxisUp ? g.bottomInset : g.topInset;
  ShowSkinCanvas(canvas, x + g.leftMargin * k.fx / d, y - above * k.fy / d, dev.callbacks,
                 dev.user);
}

}  // namespace oxe
