// The objects of a subplot's part by family, as the display list's type
// codes group them: lines and areas, images, surfaces, the grids of the
// control plots, texts and legends, and the controls of a panel. Objects
// that only set state for what follows (colour maps, materials, lights,
// tick formats, scale selections, fonts) draw nothing themselves.
#include <cstdint>

#include "figures/drawing_callbacks.h"
#include "figures/object_types.h"
#include "figures/styles.h"
#include "figures/subplot_record.h"
#include "render/control_grids.h"
#include "render/figure_controls.h"
#include "render/figure_style_entries.h"
#include "render/subplot_pass.h"

namespace oxe {

namespace {

// Option bits of the subplot: a grid level (whole control grids are drawn
// only with one) and the full grid.
constexpr uint32_t kGridLevelBits = 0x60000;
constexpr uint32_t kFullGridBit = 0x40000;
// A control grid draws this many lines of constant damping and frequency.
constexpr int kGridDampingLines = 10;
constexpr int kGridFrequencyLines = 10;

enum class ObjectFamily {
  none,      // ticks (read by the frame), data of other objects, unknown codes
  lines,     // curves, areas, straight lines, circles, bars, polyline lists
  images,    // sampled images, pcolor, the root-statistic map
  surfaces,  // meshes
  grids,     // the grids and single curves of the control plots
  texts,     // texts, formulas, legends
  controls,  // the rows of a control panel
};

ObjectFamily FamilyOf(int32_t type) {
  switch (type) {
    case kCurveType:
    case kResponseCurveType:
    case kAreaType:
    case kCurve3DType:
    case kInfiniteLineType:
    case kPlaneType:
    case kCircleType:
    case kBarType:
    case kRootLocusType:
      return ObjectFamily::lines;
    case kImage8Type:
    case kImage16Type:
    case kPcolorType:
    case kErlocusType:
      return ObjectFamily::images;
    case kMeshType:
      return ObjectFamily::surfaces;
    case kZGridType:
    case kSGridType:
    case kHallGridType:
    case kNicholsGridType:
    case kZFrequencyType:
    case kZDampingType:
    case kSFrequencyType:
    case kSDampingType:
      return ObjectFamily::grids;
    case kText2DType:
    case kText3DType:
    case kFormula2DType:
    case kFormula3DType:
    case kLegendObjectType:
      return ObjectFamily::texts;
    case kLabelRowType:
    case kPushButtonType:
    case kCheckBoxType:
    case kRadioButtonType:
    case kPopupMenuType:
    case kTextFieldType:
      return ObjectFamily::controls;
    default:
      return ObjectFamily::none;
  }
}

// 2-D lines are drawn at once; in a 3-D subplot curves and planes go into
// the scene, and circles, bars and polyline lists are not drawn.
void DrawLineFamilyObject(const ListObject& object, SubplotPass* p) {
  const LineDrawing& lines = p->lines;
  switch (object.type) {
    case kCurveType:
    case kResponseCurveType:
    case kAreaType:
    case kCurve3DType:
      if (p->is3D) {
        Add3DPolylineObject(p->list, object, p->material, p->subplot, p->scene, lines.scratch,
                            lines.scratchSize);
      } else {
        DrawPolylineObject(p->list, object, lines);
      }
      break;
    case kInfiniteLineType:
      DrawInfiniteLineObject(p->list, object, lines);
      break;
    case kPlaneType:
      AddLine3Object(p->list, object, p->material, p->subplot, p->scene, p->callbacks, p->user);
      break;
    case kCircleType:
      if (!p->is3D) DrawCircleObject(p->list, object, lines);
      break;
    case kBarType:
      if (!p->is3D) DrawBarObject(p->list, object, lines);
      break;
    default:  // kRootLocusType
      if (!p->is3D) DrawPolylineListObject(p->list, object, lines);
      break;
  }
}

void DrawImageFamilyObject(const ListObject& object, SubplotPass* p) {
  const LineDrawing& l = p->lines;
  switch (object.type) {
    case kImage8Type:
    case kImage16Type:
      DrawImageObject(p->list, object, p->subplot, p->colorMap, l.scratch, l.scratchSize,
                      p->callbacks, p->user);
      break;
    case kPcolorType:
      DrawPcolorObject(p->list, object, p->subplot, p->colorMap, l.scratch, l.scratchSize,
                       p->callbacks, p->user);
      break;
    default:  // kErlocusType
      DrawErlocusObject(p->list, object, p->subplot, p->colorMap, l.scratch, l.scratchSize,
                        p->callbacks, p->user);
      break;
  }
}

// A mesh exists only in a 3-D scene.
void DrawSurfaceFamilyObject(const ListObject& object, SubplotPass* p) {
  if (!p->is3D) return;
  AddMeshObject(p->list, object, p->material, p->subplot, p->colorMap, p->scene,
                p->lines.scratch, p->lines.scratchSize);
}

// Whole grids need a grid bit of the subplot's options; a single curve of
// constant frequency or damping (its value in slot 8) is drawn without.
void DrawGridFamilyObject(const ListObject& object, SubplotPass* p) {
  const int32_t type = object.type;
  const SubplotRecord* s = p->subplot;
  if (p->is3D || object.length < 4) return;
  const bool curve = type >= kZFrequencyType;
  if (!curve && (s->optionWord & kGridLevelBits) == 0) return;
  if (curve && object.length < 5) return;
  const bool fullGrid = (s->optionWord & kFullGridBit) != 0;
  StyleRecord style;
  ReadObjectStyle(p->list, object.at, true, &p->styles[kStyleGrid], &style);
  const double value = curve ? p->list[object.at + 8] : 0;
  const DrawingCallbacks* cb = p->callbacks;
  void* user = p->user;
  switch (type) {
    case kZGridType:
      DrawZGrid(s, &style, fullGrid, kGridDampingLines, kGridFrequencyLines, cb, user);
      break;
    case kSGridType:
      DrawSGrid(s, &style, fullGrid, kGridDampingLines, kGridFrequencyLines, cb, user);
      break;
    case kHallGridType: DrawHallGrid(s, &style, fullGrid, cb, user); break;
    case kNicholsGridType: DrawNicholsGrid(s, &style, fullGrid, cb, user); break;
    case kZFrequencyType: DrawZFrequencyCurve(s, &style, fullGrid, value, cb, user); break;
    case kZDampingType: DrawZDampingCurve(s, &style, fullGrid, value, cb, user); break;
    case kSFrequencyType: DrawSFrequencyCircle(s, &style, fullGrid, value, cb, user); break;
    default: DrawSDampingLine(s, &style, fullGrid, value, cb, user); break;
  }
}

void DrawTextFamilyObject(const ListObject& object, SubplotPass* p) {
  switch (object.type) {
    case kText2DType:
    case kText3DType:
      DrawTextObject(p->list, object, &p->controls, p->scene, p->callbacks, p->user);
      break;
    case kFormula2DType:
    case kFormula3DType:
      DrawFormulaObject(p->list, object, &p->controls, p->scene, p->callbacks, p->user);
      break;
    default:  // kLegendObjectType
      DrawLegend(p->list, object, &p->controls, p->callbacks, p->user);
      break;
  }
}

// Sliders keep their layout without drawing too: ApplyLayoutObject.
void DrawControlFamilyObject(const ListObject& object, SubplotPass* p) {
  switch (object.type) {
    case kLabelRowType:
      DrawControlLabelRow(p->list, object, &p->controls, p->callbacks, p->user);
      break;
    case kPushButtonType:
    case kCheckBoxType:
    case kRadioButtonType:
      DrawButtonRow(p->list, object, &p->controls, p->callbacks, p->user);
      break;
    case kPopupMenuType:
      DrawPopupMenu(p->list, object, &p->controls, p->callbacks, p->user);
      break;
    default:  // kTextFieldType
      DrawTextField(p->list, object, &p->controls, p->callbacks, p->user);
      break;
  }
}

}  // namespace

void MeasurePartObject(const ListObject& object, SubplotPass* p) {
  if (p->is3D && p->draws) MeasureSceneObject(p->list, object, &p->sceneNeeds);
  switch (object.type) {
    case kColorMapType:
      if (p->draws) ReadColorMapObject(p->list, object, &p->colorMap);
      break;
    case kLightsType:
      p->lights = object.at;
      break;
    case kLabelRowType:
    case kSliderType:
    case kLogSliderType:
    case kPushButtonType:
    case kCheckBoxType:
    case kRadioButtonType:
    case kPopupMenuType:
    case kTextFieldType:
      // Measured once, and only for a part that has controls.
      if (!p->controlMetricsMeasured)
        ControlMetricsTable(p->controls.skin, &p->fonts[kFontControl], p->controls.scale,
                            p->controls.metrics, p->callbacks, p->user);
      p->controlMetricsMeasured = true;
      MeasureControlObject(p->list, object, &p->controls, p->callbacks, p->user);
      break;
    case kVertControlsType:
      if (object.length >= 1) p->controls.vertical = p->list[object.at + 4] != 0;
      break;
    case kTickFormatType:
      if (object.length >= 2) ApplyTickFormatObject(p->list + object.at, &p->earlyFormats);
      break;
    default:
      break;
  }
}

bool ApplyLayoutObject(const ListObject& object, SubplotPass* p) {
  const DrawingCallbacks* cb = p->callbacks;
  void* user = p->user;
  switch (object.type) {
    case kTickFormatType:
      if (object.length >= 2) ApplyTickFormatObject(p->list + object.at, &p->formats);
      return true;
    case kAltScaleObjectType:
      ApplyAltScale(p->subplot, p->list, object);
      return true;
    case kSliderType:
    case kLogSliderType:
      DrawSlider(p->list, object, &p->controls, !p->draws, cb, user);
      return true;
    case kSetTabsType:
      ApplySetTabs(p->list, object, &p->controls, cb, user);
      return true;
    case kObjectFontType:
      SelectObjectFont(p->list, object, &p->controls, cb, user);
      return true;
    case kFontEndType:
      RestoreFigureFont(&p->controls, cb, user);
      return true;
    case kMaterialType:
      p->material = object.at;
      return true;
    default:
      return false;
  }
}

void DrawPartObject(const ListObject& object, SubplotPass* p) {
  switch (FamilyOf(object.type)) {
    case ObjectFamily::lines: DrawLineFamilyObject(object, p); break;
    case ObjectFamily::images: DrawImageFamilyObject(object, p); break;
    case ObjectFamily::surfaces: DrawSurfaceFamilyObject(object, p); break;
    case ObjectFamily::grids: DrawGridFamilyObject(object, p); break;
    case ObjectFamily::texts: DrawTextFamilyObject(object, p); break;
    case ObjectFamily::controls: DrawControlFamilyObject(object, p); break;
    case ObjectFamily::none: break;
  }
}

}  // namespace oxe
