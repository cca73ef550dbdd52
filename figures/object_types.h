// The type codes of display-list objects (slot 0 of every object's header):
// one list for the commands that write objects and the renderer, picking and
// dumps that read them. The subplot marker's code lives with the list's
// layout (display_list.h).
#pragma once

#include <cstdint>

namespace oxe {

enum ObjectType : int32_t {
  kCurveType = 1,           // polyline with optional markers and arrow heads
  kResponseCurveType = 2,   // a curve with arrows along it (Nyquist, quiver)
  kAreaType = 4,
  kInfiniteLineType = 5,
  kCircleType = 6,
  kBarType = 8,
  kRootLocusType = 9,       // a list of polylines
  kImage8Type = 10,
  kImage16Type = 11,
  kPcolorType = 12,
  kColorMapType = 13,
  kActiveRegionType = 14,
  kCurve3DType = 15,
  kPlaneType = 16,         // the 3-D form of an infinite line
  kMeshType = 17,
  kMaterialType = 18,
  kLightsType = 19,
  kSensorType = 20,
  kRootLocusSystemType = 47,  // rlocus of a system: a drag reads the gain there
  kErlocusType = 48,
  kZGridType = 49,
  kSGridType = 50,
  kHallGridType = 51,
  kNicholsGridType = 52,
  kZFrequencyType = 53,
  kZDampingType = 54,
  kSFrequencyType = 55,
  kSDampingType = 56,
  kLabelRowType = 57,
  kText2DType = 58,
  kFormula2DType = 59,
  kText3DType = 60,
  kFormula3DType = 61,
  kLegendObjectType = 62,
  kTicksObjectType = 63,
  kTickFormatType = 64,
  kAltScaleObjectType = 65,
  kSliderType = 66,
  kLogSliderType = 67,
  kPushButtonType = 68,
  kCheckBoxType = 69,
  kRadioButtonType = 70,
  kPopupMenuType = 71,
  kTextFieldType = 72,
  kSetTabsType = 73,
  kVertControlsType = 74,
  kObjectFontType = 75,
  kFontEndType = 76,
};

}  // namespace oxe
