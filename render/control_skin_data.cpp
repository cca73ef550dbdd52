// The built-in control skin: its layout in skin pixels (two per screen
// pixel at control scale 1) and its bitmaps.
#include <algorithm>

#include "render/control_skin.h"
#include "render/control_skin_pixels.h"

namespace oxe {
namespace {

constexpr uint32_t kBlack = 0xFF000000u;

// No name, no size, plain, black.
FontRecord PlainBlackFont() {
  // The braces leave no field indeterminate. The colour is still set by hand, as opaque black has
  // 0xFF in its top byte and is not zero.
  FontRecord f{};
  f.color = kBlack;
  return f;
}

// The array reference fixes the length at kSkinFramePieces, so a set of another size fails to
// compile instead of being copied short or overrun.
SkinFrame FrameOf(const SkinImage (&pieces)[kSkinFramePieces], uint32_t fill, uint32_t highlight,
                  bool dimmed) {
  SkinFrame frame;
  std::copy(pieces, pieces + kSkinFramePieces, frame.pieces);
  frame.fill = fill;
  frame.highlight = highlight;
  frame.text = kBlack;
  frame.dimmed = dimmed;
  return frame;
}

// One size serves as width and height. It is not read from the bitmaps, so it must be kept equal
// to theirs by hand.
SkinIcons IconsOf(const SkinImage (&states)[3], int32_t size, SkinBox insets) {
  SkinIcons icons;
  icons.width = icons.height = size;
  icons.insets = insets;
  std::copy(states, states + 3, icons.states);
  return icons;
}

SkinSliderImages SliderImages(bool dimmed) {
  SkinSliderImages images;
  std::copy(kSkinSlider, kSkinSlider + kSkinSliderPieces, images.pieces);
  images.dimmed = dimmed;
  return images;
}

ControlSkin MakeBuiltinSkin() {
  ControlSkin s;
  s.pixelDensity = 2;
  s.divisorBase = 4;
  s.labelInsets = {2, 2, 4, 4};
  s.labelFont = PlainBlackFont();
  // The 28 skin pixels cover 14 screen pixels at control scale 1.
  s.checkBox = IconsOf(kSkinCheckBox, 28, {2, 6, 2, 2});
  s.radioButton = IconsOf(kSkinRadioButton, 24, {4, 8, 6, 6});
  s.pushButton = {{4, 4, -16, -16}, {8, 8, 24, 24}, {4, 4, 4, 4}};
  s.pushButtonFont = PlainBlackFont();
  s.pushButtonFrame = FrameOf(kSkinPushButtonFrame, 0xFFE5E5E5u, 0xFFFFFFFFu, false);
  // Pieces and colours match the unpressed frame; the dimmed flag alone tells them apart.
  s.pushButtonPressed = FrameOf(kSkinPushButtonFrame, 0xFFE5E5E5u, 0xFFFFFFFFu, true);
  s.textField = {{4, 4, -2, -2}, {4, 4, 4, 4}, {6, 6, 8, 8}};
  s.textFieldFont = PlainBlackFont();
  s.textFieldFrame = FrameOf(kSkinTextFieldFrame, 0xFFFFFFFFu, 0xFFFF9900u, false);
  s.popupMenu = {{8, 8, -16, -16}, {8, 28, 24, 24}, {4, 4, 4, 4}};
  s.popupMenuFrame = FrameOf(kSkinPopupMenuFrame, 0xFFE5E5E5u, 0xFFFFFFFFu, false);
  s.popupListOffset = 12;
  s.popupListInsets = {4, 4, 4, 4};
  s.popupListMargins = {4, 4, 0, 0};
  s.popupListSpacings = {4, 4, 2, 2};
  s.popupListFrame = FrameOf(kSkinPopupListFrame, 0xFFFFFFFFu, 0xFFDD1122u, false);
  s.popupFont = PlainBlackFont();
  s.highlightedItemText = 0xFFFFFFFFu;
  s.slider = {10, 10, 18, 18, 2, 2, 4, 4};
  s.sliderImages = SliderImages(false);
  s.sliderDimmed = SliderImages(true);
  return s;
}

}  // namespace

const ControlSkin& BuiltinControlSkin() {
  // Built on the first call, once even if threads race for it; later calls return the same object,
  // so callers may keep the reference until static objects are destroyed at exit.
  static const ControlSkin skin = MakeBuiltinSkin();
  return skin;
}

}  // namespace oxe
