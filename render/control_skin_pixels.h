// The pixels of the built-in control skin, drawn by
// tools/gen_control_skin.py (render/control_skin_pixels.cpp).
#pragma once

#include "render/control_skin.h"

namespace oxe {

// 28 x 28, states off (grey with alpha), on and pressed (RGB with alpha).
extern const SkinImage kSkinCheckBox[3];
// 24 x 24, as the check boxes.
extern const SkinImage kSkinRadioButton[3];
// Frame pieces in SkinFramePiece order.
extern const SkinImage kSkinPushButtonFrame[kSkinFramePieces];
extern const SkinImage kSkinTextFieldFrame[kSkinFramePieces];
extern const SkinImage kSkinPopupMenuFrame[kSkinFramePieces];
extern const SkinImage kSkinPopupListFrame[kSkinFramePieces];
// In SkinSliderPiece order.
extern const SkinImage kSkinSlider[kSkinSliderPieces];

}  // namespace oxe
