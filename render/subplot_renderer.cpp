#include "render/subplot_renderer.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <new>

#include "base/convert.h"
#include "figures/object_types.h"
#include "figures/display_list.h"
#include "figures/drawing_callbacks.h"
#include "figures/styles.h"
#include "figures/subplot_camera.h"
#include "figures/subplot_record.h"
#include "render/axes.h"
#include "render/axes_layout.h"
#include "render/axes_box.h"
#include "render/control_grids.h"
#include "render/depth_list.h"
#include "render/figure_style_entries.h"
#include "render/grid_lines.h"
#include "render/image_objects.h"
#include "render/line_objects.h"
#include "render/scene_objects.h"
#include "render/tick_formats.h"

namespace oxe {

namespace {

// Option bits read here beyond the named ones.
constexpr uint32_t kCustomTickBits = 0x10 | 0x200 | 0x4000;
constexpr uint32_t kGridLevelBits = 0x60000;
constexpr uint32_t kFullGridBit = 0x40000;
// A scene ordered in memory of its own gets this many items per primitive
// (the rest holds the pieces of cuts), and a few more.
constexpr int64_t kSceneCutRoom = 2;
constexpr int64_t kSceneSpareItems = 1024;

// visit(object) for each object of the part after its marker. Answers where
// the part ends: the next marker, or count at the list's end or at an
// object that does not fit the list.
template <class Visit>
int32_t WalkPart(const double* list, int32_t count, int32_t marker, Visit visit) {
  ListObject object;
  if (!ReadListObject(list, count, marker, &object)) return count;
  int32_t at = object.next;
  while (at < count) {
    if (!ReadListObject(list, count, at, &object)) return count;
    if (IsSubplotMarkerType(list[at])) return at;
    visit(object);
    at = object.next;
  }
  return count;
}

// A ticks object: axis, n major positions, m minor positions, the label
// text (bytes packed eight to a slot), each count checked against the
// object's own slots.
struct TicksObject {
  int axis = -1;
  int32_t majorCount = 0, minorCount = 0, labelLength = 0;
  const double* majors = nullptr;
  const double* minors = nullptr;
  const char* labels = nullptr;
};

// Only the axis and the major positions (for the grid lines).
bool ReadTickPositions(const double* list, const ListObject& object, TicksObject* t) {
  if (object.length < 2) return false;
  const double* o = list + object.at;
  t->axis = DoubleToInt32(o[4]);
  if (!ReadSlotCount(o[5], object.length - 2, &t->majorCount)) return false;
  t->majors = o + 6;
  return true;
}

bool ReadTicksObject(const double* list, const ListObject& object, TicksObject* t) {
  if (!ReadTickPositions(list, object, t)) return false;
  const double* o = list + object.at;
  const int32_t n = t->majorCount;
  // Slots 6 + n (m) and 7 + n + m (label length) must exist.
  if (object.length < 4 + n) return false;
  if (!ReadSlotCount(o[6 + n], object.length - 4 - n, &t->minorCount)) return false;
  const int32_t m = t->minorCount;
  t->minors = o + 7 + n;
  const int64_t labelSlots = int64_t{object.length} + 4 - (8 + n + m);
  if (!ReadSlotCount(o[7 + n + m], labelSlots * 8, &t->labelLength)) return false;
  t->labels = reinterpret_cast<const char*>(o + 8 + n + m);
  return true;
}

// The alternate y scale for what follows when the object's slot 4 is not 0.
void ApplyAltScale(SubplotRecord* s, const double* list, const ListObject& object) {
  if (object.length < 1) return;
  SelectAltYScale(s, list[object.at + 4] != 0);
}

void FillBand(const SubplotRecord* s, double height, const StyleRecord* style,
              const DrawingCallbacks* cb, void* user) {
  const double x0 = s->plotArea[0], x1 = s->plotArea[1];
  double y0 = s->plotArea[2], y1 = s->plotArea[3];
  if (std::fabs(y1 - y0) > height) {
    const double middle = (y0 + y1) / 2;
    y0 = middle - height / 2;
    y1 = middle + height / 2;
  }
  const double x[5] = {x0, x1, x1, x0, x0};
  const double y[5] = {y0, y0, y1, y1, y0};
  cb->polyline(x, y, 5, style, user);
}

}  // namespace

const FigureStyleTable& DefaultRenderFigureStyle() {
  static const FigureStyleTable table = [] {
    FigureStyleTable t;
    CopyDefaultFigureStyles(&t);
    return t;
  }();
  return table;
}

bool RenderSubplotItems(double* list, int32_t count, double* scratch, int64_t scratchSize,
                        SubplotRecord* s, int32_t* index, const FigureStyleTable* figureStyle,
                        const ControlSkin* skin, const TextEditState& edit, bool noDraw,
                        const DrawingCallbacks* cb, void* user) {
  const FigureStyleTable& fs = figureStyle ? *figureStyle : DefaultRenderFigureStyle();
  const StyleRecord* styles = fs.styles;
  const FontRecord* fonts = fs.fonts;
  const bool framed = s->scaleValid && (s->optionWord & OptionFrame);
  const bool is3D = IsSubplot3D(s);
  const bool draws = !noDraw;
  const int32_t marker = *index;

  if (!SubplotMetricsValid(s))
    UpdateSubplotMetrics(s, &fonts[kFontLabel], &fonts[kFontTitle], cb, user);

  ControlPass pass;
  pass.figureStyle = &fs;
  pass.subplot = s;
  pass.edit = edit;
  if (cb->textExtent) {
    double height = 0;
    cb->textExtent("M", 1, nullptr, &height, nullptr, nullptr, user);
    pass.scale = height / 10;
  }
  pass.skin = skin;
  pass.background = framed ? styles[kStylePlotbg].fillColor : styles[kStyleControlbg].fillColor;
  for (int k = 0; k < 3; ++k) pass.backgroundRgb[k] = static_cast<uint8_t>(pass.background >> (8 * k));

  // Pre-pass: what the whole part shares, whatever its place in the part.
  ColorMap colorMap;
  int32_t lights = -1;
  bool metricsMeasured = false;
  TickFormats earlyFormats;
  ClearTickFormats(&earlyFormats);
  SceneNeeds sceneNeeds;
  WalkPart(list, count, marker, [&](const ListObject& object) {
    if (is3D && draws) MeasureSceneObject(list, object, &sceneNeeds);
    switch (object.type) {
      case kColorMapType:
        if (draws) ReadColorMapObject(list, object, &colorMap);
        break;
      case kLightsType:
        lights = object.at;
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
        if (!metricsMeasured)
          ControlMetricsTable(skin, &fonts[kFontControl], pass.scale, pass.metrics, cb, user);
        metricsMeasured = true;
        MeasureControlObject(list, object, &pass, cb, user);
        break;
      case kVertControlsType:
        if (object.length >= 1) pass.vertical = list[object.at + 4] != 0;
        break;
      case kTickFormatType:
        if (object.length >= 2) ApplyTickFormatObject(list + object.at, &earlyFormats);
        break;
      default:
        break;
    }
  });

  // The labels' room is settled before anything depends on the transform.
  if (draws && framed && !is3D)
    FitPlotAreaToAxes(s, &fonts[kFontLabel], earlyFormats.text, earlyFormats.length, cb, user);

  LineDrawing lines{s, scratch, scratchSize, CoordinateLimit(s), cb, user};
  const double* plot = s->plotArea;

  if (draws) {
    if (cb->clipRect) cb->clipRect(plot[0], plot[1], plot[2], plot[3], user);
    if (cb->polyline && framed && !is3D) {
      const double x[5] = {plot[0], plot[1], plot[1], plot[0], plot[0]};
      const double y[5] = {plot[2], plot[2], plot[3], plot[3], plot[2]};
      cb->polyline(x, y, 5, &styles[kStylePlotbg], user);
    } else if (pass.panelHeight != 0 && cb->polyline) {
      FillBand(s, pass.panelHeight, &styles[kStyleControlbg], cb, user);
    }
    if (framed && is3D) {
      Draw3DBox(s, &styles[kStyleFrame], &styles[kStyleXygrid], &styles[kStylePlotbg], cb, user);
      if (IsPerspective(s)) Draw3DAxisLabels(s, &styles[kStyleFrame], &styles[kStyleXygrid], cb, user);
    }
    if (framed && !is3D) {
      DrawGridLines(s, &styles[kStyleXygrid], cb, user);
      DrawPolarAxes(s, &styles[kStyleXygrid], cb, user);
      if (s->optionWord & kCustomTickBits) {
        SelectAltYScale(s, false);
        WalkPart(list, count, marker, [&](const ListObject& object) {
          TicksObject t;
          if (object.type == kTicksObjectType && ReadTickPositions(list, object, &t)) {
            DrawCustomGridLines(s, &styles[kStyleXygrid], t.axis, t.majorCount, t.majors, cb,
                                user);
          } else if (object.type == kAltScaleObjectType) {
            ApplyAltScale(s, list, object);
          }
        });
        SelectAltYScale(s, false);
      }
      DrawScaleOverviewBox(s, &styles[kStyleScaleoverview], cb, user);
    }
  }

  // A 3-D scene takes the upper half of the scratch memory. A scene that
  // does not fit there is ordered in memory of its own, with room for the
  // pieces its cuts make: no facet is ever left out for want of room.
  DepthList* scene = nullptr;
  std::unique_ptr<double[]> sceneMemory;
  if (is3D) {
    const int64_t half = scratchSize / 2;
    lines.scratchSize = half;
    if (draws) {
      const bool fits = DepthListCapacity(half * 8) >= sceneNeeds.items &&
                        half >= sceneNeeds.workDoubles;
      if (!fits) {
        const int64_t items = std::max(kSceneCutRoom * sceneNeeds.items + kSceneSpareItems,
                                       DepthListCapacity(half * 8));
        const int64_t listDoubles = (kDepthHeaderBytes + items * kDepthItemBytes) / 8 + 1;
        const int64_t work = std::max(half, sceneNeeds.workDoubles);
        if (items <= INT32_MAX)
          sceneMemory.reset(new (std::nothrow) double[size_t(work + listDoubles)]);
        if (sceneMemory) {
          lines.scratch = sceneMemory.get();
          lines.scratchSize = work;
          scene = InitDepthList(sceneMemory.get() + work, listDoubles * 8, plot[2] < plot[3]);
        }
      }
      if (!sceneMemory) scene = InitDepthList(scratch + half, half * 8, plot[2] < plot[3]);
    }
  }

  pass.scratch = lines.scratch;
  pass.scratchSize = lines.scratchSize;

  TickFormats formats;
  ClearTickFormats(&formats);
  int32_t material = -1;
  const bool gridLevel = (s->optionWord & kGridLevelBits) != 0;
  const bool fullGrid = (s->optionWord & kFullGridBit) != 0;
  const int32_t stop = WalkPart(list, count, marker, [&](const ListObject& object) {
    const int32_t type = object.type;
    // Actions that keep layout or state run with and without drawing.
    switch (type) {
      case kTickFormatType:
        if (object.length >= 2) ApplyTickFormatObject(list + object.at, &formats);
        return;
      case kAltScaleObjectType:
        ApplyAltScale(s, list, object);
        return;
      case kSliderType:
      case kLogSliderType:
        DrawSlider(list, object, &pass, noDraw, cb, user);
        return;
      case kSetTabsType:
        ApplySetTabs(list, object, &pass, cb, user);
        return;
      case kObjectFontType:
        SelectObjectFont(list, object, &pass, cb, user);
        return;
      case kFontEndType:
        RestoreFigureFont(&pass, cb, user);
        return;
      case kMaterialType:
        material = object.at;
        return;
      default:
        break;
    }
    if (noDraw) return;
    switch (type) {
      case kCurveType:
      case kResponseCurveType:
      case kAreaType:
      case kCurve3DType:
        if (is3D) {
          Add3DPolylineObject(list, object, material, s, scene, lines.scratch,
                              lines.scratchSize);
        } else {
          DrawPolylineObject(list, object, lines);
        }
        break;
      case kInfiniteLineType:
        DrawInfiniteLineObject(list, object, lines);
        break;
      case kCircleType:
        if (!is3D) DrawCircleObject(list, object, lines);
        break;
      case kBarType:
        if (!is3D) DrawBarObject(list, object, lines);
        break;
      case kRootLocusType:
        if (!is3D) DrawPolylineListObject(list, object, lines);
        break;
      case kImage8Type:
      case kImage16Type:
        DrawImageObject(list, object, s, colorMap, lines.scratch, lines.scratchSize, cb, user);
        break;
      case kPcolorType:
        DrawPcolorObject(list, object, s, colorMap, lines.scratch, lines.scratchSize, cb, user);
        break;
      case kErlocusType:
        DrawErlocusObject(list, object, s, colorMap, lines.scratch, lines.scratchSize, cb, user);
        break;
      case kPlaneType:
        AddLine3Object(list, object, material, s, scene, cb, user);
        break;
      case kMeshType:
        if (is3D)
          AddMeshObject(list, object, material, s, colorMap, scene, lines.scratch,
                        lines.scratchSize);
        break;
      case kZGridType:
      case kSGridType:
      case kHallGridType:
      case kNicholsGridType:
      case kZFrequencyType:
      case kZDampingType:
      case kSFrequencyType:
      case kSDampingType: {
        if (is3D || object.length < 4) break;
        const bool curve = type >= kZFrequencyType;
        if (!curve && !gridLevel) break;
        if (curve && object.length < 5) break;
        StyleRecord style;
        ReadObjectStyle(list, object.at, true, &styles[kStyleGrid], &style);
        const double value = curve ? list[object.at + 8] : 0;
        switch (type) {
          case kZGridType: DrawZGrid(s, &style, fullGrid, 10, 10, cb, user); break;
          case kSGridType: DrawSGrid(s, &style, fullGrid, 10, 10, cb, user); break;
          case kHallGridType: DrawHallGrid(s, &style, fullGrid, cb, user); break;
          case kNicholsGridType: DrawNicholsGrid(s, &style, fullGrid, cb, user); break;
          case kZFrequencyType: DrawZFrequencyCurve(s, &style, fullGrid, value, cb, user); break;
          case kZDampingType: DrawZDampingCurve(s, &style, fullGrid, value, cb, user); break;
          case kSFrequencyType: DrawSFrequencyCircle(s, &style, fullGrid, value, cb, user); break;
          default: DrawSDampingLine(s, &style, fullGrid, value, cb, user); break;
        }
        break;
      }
      case kLabelRowType:
        DrawControlLabelRow(list, object, &pass, cb, user);
        break;
      case kText2DType:
      case kText3DType:
        DrawTextObject(list, object, &pass, scene, cb, user);
        break;
      case kFormula2DType:
      case kFormula3DType:
        DrawFormulaObject(list, object, &pass, scene, cb, user);
        break;
      case kLegendObjectType:
        DrawLegend(list, object, &pass, cb, user);
        break;
      case kPushButtonType:
      case kCheckBoxType:
      case kRadioButtonType:
        DrawButtonRow(list, object, &pass, cb, user);
        break;
      case kPopupMenuType:
        DrawPopupMenu(list, object, &pass, cb, user);
        break;
      case kTextFieldType:
        DrawTextField(list, object, &pass, cb, user);
        break;
      default:
        // Ticks are read by the grid and label walks; quiver data, active
        // regions, sensors and the codes no object uses draw nothing.
        break;
    }
  });
  SelectAltYScale(s, false);

  if (draws) {
    if (is3D) {
      const double* lightData = nullptr;
      int32_t lightCount = 0;
      if (lights >= 0) {
        lightData = list + lights + 4;
        lightCount = DoubleToInt32(list[lights + 3]) / 6;
      }
      DrawScene(scene, list, count, colorMap, lightData, lightCount, lines.scratch,
                lines.scratchSize, cb, user);
    }
    if (pass.openPopup >= 0) RedrawOpenPopupMenu(list, count, &pass, cb, user);
    if (framed && is3D && !IsPerspective(s))
      Draw3DAxisLabels(s, &styles[kStyleFrame], &styles[kStyleXygrid], cb, user);
    if (cb->endClip) cb->endClip(user);
  }
  *index = stop;

  if (draws) {
    const double* view = s->subplotRect;
    if (cb->clipRect) cb->clipRect(view[0], view[1], view[2], view[3], user);
    if (framed && !is3D) {
      DrawAxes(s, &styles[kStyleFrame], &fonts[kFontLabel], formats.text, formats.length, cb,
               user);
      WalkPart(list, count, marker, [&](const ListObject& object) {
        TicksObject t;
        if (object.type == kTicksObjectType && ReadTicksObject(list, object, &t)) {
          DrawCustomTicks(s, &styles[kStyleFrame], &fonts[kFontLabel], t.axis, t.majorCount,
                          t.majors, t.minorCount, t.minors, t.labelLength, t.labels, cb, user);
        } else if (object.type == kAltScaleObjectType) {
          ApplyAltScale(s, list, object);
        }
      });
      SelectAltYScale(s, false);
    }
    const uint32_t titleBits = OptionMargin | OptionLabel;
    const size_t titleLength = strnlen(s->title, kSubplotTitleSize);
    if ((s->optionWord & titleBits) == titleBits && titleLength > 0 && cb->text) {
      SelectTextFont(&fonts[kFontTitle], nullptr, cb, user);
      cb->text(plot[0], (plot[2] + view[2]) / 2, s->title, static_cast<int>(titleLength), 1,
               nullptr, user);
    }
    if (pass.panelHeight != 0 && !s->scaleValid && s->axisState[AxisY] != 0 && cb->text) {
      if (s->yOffset > 0) cb->text(plot[1], (plot[2] + view[2]) / 2, "...", 3, 2, nullptr, user);
      if (s->yOffset < s->currentMax[AxisY]) cb->text(plot[1], plot[3], "...", 3, 6, nullptr, user);
    }
    if (cb->endClip) cb->endClip(user);
  }
  SelectAltYScale(s, false);
  return stop < count;
}

}  // namespace oxe
