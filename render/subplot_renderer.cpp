// The order of a subplot's drawing. The frame around the objects is drawn
// by subplot_frame.cpp, the objects by family by subplot_objects.cpp; here
// the pass is set up, the part measured, the 3-D scene given its memory and
// drawn after the walk.
#include "render/subplot_renderer.h"

#include <algorithm>
#include <cstdint>
#include <memory>
#include <new>

#include "base/convert.h"
#include "figures/drawing_callbacks.h"
#include "figures/styles.h"
#include "figures/subplot_camera.h"
#include "figures/subplot_record.h"
#include "render/axes_box.h"
#include "render/axes_layout.h"
#include "render/depth_list.h"
#include "render/figure_style_entries.h"
#include "render/subplot_pass.h"

namespace oxe {

namespace {

// A scene ordered in memory of its own gets this many items per primitive
// (the rest holds the pieces of cuts), and a few more.
constexpr int64_t kSceneCutRoom = 2;
constexpr int64_t kSceneSpareItems = 1024;

void StartPass(const SubplotPart& part, int32_t marker, SubplotPass* p) {
  const FigureStyleTable& fs = part.figureStyle ? *part.figureStyle : DefaultRenderFigureStyle();
  SubplotRecord* s = part.subplot;
  const DrawingCallbacks* cb = part.callbacks;
  p->list = part.list;
  p->count = part.count;
  p->marker = marker;
  p->subplot = s;
  p->styles = fs.styles;
  p->fonts = fs.fonts;
  p->framed = s->scaleValid && (s->optionWord & OptionFrame);
  p->is3D = IsSubplot3D(s);
  p->draws = !part.noDraw;
  p->callbacks = cb;
  p->user = part.user;

  if (!SubplotMetricsValid(s))
    UpdateSubplotMetrics(s, &p->fonts[kFontLabel], &p->fonts[kFontTitle], cb, part.user);

  ControlPass& controls = p->controls;
  controls.figureStyle = &fs;
  controls.subplot = s;
  controls.edit = part.edit;
  if (cb->textExtent) {
    double height = 0;
    cb->textExtent("M", 1, nullptr, &height, nullptr, nullptr, part.user);
    controls.scale = height / 10;
  }
  controls.skin = part.skin;
  controls.background =
      p->framed ? p->styles[kStylePlotbg].fillColor : p->styles[kStyleControlbg].fillColor;
  for (int k = 0; k < 3; ++k)
    controls.backgroundRgb[k] = static_cast<uint8_t>(controls.background >> (8 * k));
  ClearTickFormats(&p->earlyFormats);
  ClearTickFormats(&p->formats);
}

// A 3-D scene takes the upper half of the scratch memory. A scene that
// does not fit there is ordered in memory of its own, with room for the
// pieces its cuts make: no facet is ever left out for want of room.
void PrepareScene(const SubplotPart& part, SubplotPass* p,
                  std::unique_ptr<double[]>* sceneMemory) {
  std::unique_ptr<double[]>& own = *sceneMemory;
  const int64_t half = part.scratchSize / 2;
  LineDrawing& lines = p->lines;
  lines.scratchSize = half;
  if (!p->draws) return;
  const double* plot = p->subplot->plotArea;
  const SceneNeeds& needs = p->sceneNeeds;
  const bool fits = DepthListCapacity(half * 8) >= needs.items && half >= needs.workDoubles;
  if (!fits) {
    const int64_t items =
        std::max(kSceneCutRoom * needs.items + kSceneSpareItems, DepthListCapacity(half * 8));
    const int64_t listDoubles = (kDepthHeaderBytes + items * kDepthItemBytes) / 8 + 1;
    const int64_t work = std::max(half, needs.workDoubles);
    if (items <= INT32_MAX)
      own.reset(new (std::nothrow) double[size_t(work + listDoubles)]);
    if (own) {
      lines.scratch = own.get();
      lines.scratchSize = work;
      p->scene = InitDepthList(own.get() + work, listDoubles * 8, plot[2] < plot[3]);
    }
  }
  if (!own) p->scene = InitDepthList(part.scratch + half, half * 8, plot[2] < plot[3]);
}

// After the walk, still clipped to the plot: the scene, an open pop-up
// menu over everything, and the 3-D axis labels of a box seen without
// perspective (in front of the data).
void FinishObjects(SubplotPass* p) {
  SubplotRecord* s = p->subplot;
  const DrawingCallbacks* cb = p->callbacks;
  void* user = p->user;
  if (p->is3D) {
    const double* lightData = nullptr;
    int32_t lightCount = 0;
    if (p->lights >= 0) {
      lightData = p->list + p->lights + 4;
      lightCount = DoubleToInt32(p->list[p->lights + 3]) / 6;
    }
    DrawScene(p->scene, p->list, p->count, p->colorMap, lightData, lightCount, p->lines.scratch,
              p->lines.scratchSize, cb, user);
  }
  if (p->controls.openPopup >= 0) RedrawOpenPopupMenu(p->list, p->count, &p->controls, cb, user);
  if (p->framed && p->is3D && !IsPerspective(s))
    Draw3DAxisLabels(s, &p->styles[kStyleFrame], &p->styles[kStyleXygrid], cb, user);
  if (cb->endClip) cb->endClip(user);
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

bool RenderSubplotItems(const SubplotPart& part, int32_t* index) {
  SubplotPass p;
  StartPass(part, *index, &p);
  SubplotRecord* s = p.subplot;

  // Pre-pass: what the whole part shares, whatever its place in the part.
  WalkPart(p.list, p.count, p.marker,
           [&](const ListObject& object) { MeasurePartObject(object, &p); });

  // The labels' room is settled before anything depends on the transform.
  if (p.draws && p.framed && !p.is3D)
    FitPlotAreaToAxes(s, &p.fonts[kFontLabel], p.earlyFormats.text, p.earlyFormats.length,
                      p.callbacks, p.user);

  p.lines = {s, part.scratch, part.scratchSize, CoordinateLimit(s), p.callbacks, p.user};
  if (p.draws) DrawPlotBackdrop(&p);
  std::unique_ptr<double[]> sceneMemory;
  if (p.is3D) PrepareScene(part, &p, &sceneMemory);
  p.controls.scratch = p.lines.scratch;
  p.controls.scratchSize = p.lines.scratchSize;

  const int32_t stop = WalkPart(p.list, p.count, p.marker, [&](const ListObject& object) {
    if (ApplyLayoutObject(object, &p) || !p.draws) return;
    DrawPartObject(object, &p);
  });
  SelectAltYScale(s, false);

  if (p.draws) FinishObjects(&p);
  *index = stop;
  if (p.draws) DrawPlotDecorations(&p);
  SelectAltYScale(s, false);
  return stop < p.count;
}

}  // namespace oxe
