// What a subplot draws around its objects: before them the plot's
// background (or the band of a control panel), the 3-D box, grid lines and
// the scale overview box; after them the axes, custom ticks, the title and
// the scroll marks of a panel that does not show all its rows.
#include <cmath>
#include <cstdint>
#include <cstring>

#include "base/convert.h"
#include "figures/drawing_callbacks.h"
#include "figures/object_types.h"
#include "figures/styles.h"
#include "figures/subplot_camera.h"
#include "figures/subplot_record.h"
#include "render/axes.h"
#include "render/axes_box.h"
#include "render/grid_lines.h"
#include "render/figure_style_entries.h"
#include "render/subplot_pass.h"

namespace oxe {

namespace {

// Option bits of the subplot that ask for custom ticks on some axis.
constexpr uint32_t kCustomTickBits = 0x10 | 0x200 | 0x4000;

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

// visit(ticks) for each readable ticks object of the part, the alternate
// scale objects between them switching the y transform as for the data;
// the main scale again afterwards.
template <class Visit>
void WalkTicksObjects(SubplotPass* p, bool withLabels, Visit visit) {
  SubplotRecord* s = p->subplot;
  WalkPart(p->list, p->count, p->marker, [&](const ListObject& object) {
    TicksObject t;
    if (object.type == kTicksObjectType) {
      const bool read = withLabels ? ReadTicksObject(p->list, object, &t)
                                   : ReadTickPositions(p->list, object, &t);
      if (read) visit(t);
    } else if (object.type == kAltScaleObjectType) {
      ApplyAltScale(s, p->list, object);
    }
  });
  SelectAltYScale(s, false);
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

void ApplyAltScale(SubplotRecord* s, const double* list, const ListObject& object) {
  if (object.length < 1) return;
  SelectAltYScale(s, list[object.at + 4] != 0);
}

void DrawPlotBackdrop(SubplotPass* p) {
  SubplotRecord* s = p->subplot;
  const StyleRecord* styles = p->styles;
  const DrawingCallbacks* cb = p->callbacks;
  void* user = p->user;
  const double* plot = s->plotArea;
  if (cb->clipRect) cb->clipRect(plot[0], plot[1], plot[2], plot[3], user);
  if (cb->polyline && p->framed && !p->is3D) {
    const double x[5] = {plot[0], plot[1], plot[1], plot[0], plot[0]};
    const double y[5] = {plot[2], plot[2], plot[3], plot[3], plot[2]};
    cb->polyline(x, y, 5, &styles[kStylePlotbg], user);
  } else if (p->controls.panelHeight != 0 && cb->polyline) {
    FillBand(s, p->controls.panelHeight, &styles[kStyleControlbg], cb, user);
  }
  if (!p->framed) return;
  if (p->is3D) {
    Draw3DBox(s, &styles[kStyleFrame], &styles[kStyleXygrid], &styles[kStylePlotbg], cb, user);
    if (IsPerspective(s))
      Draw3DAxisLabels(s, &styles[kStyleFrame], &styles[kStyleXygrid], cb, user);
    return;
  }
  DrawGridLines(s, &styles[kStyleXygrid], cb, user);
  DrawPolarAxes(s, &styles[kStyleXygrid], cb, user);
  if (s->optionWord & kCustomTickBits) {
    SelectAltYScale(s, false);
    WalkTicksObjects(p, false, [&](const TicksObject& t) {
      DrawCustomGridLines(s, &styles[kStyleXygrid], t.axis, t.majorCount, t.majors, cb, user);
    });
  }
  DrawScaleOverviewBox(s, &styles[kStyleScaleoverview], cb, user);
}

void DrawPlotDecorations(SubplotPass* p) {
  SubplotRecord* s = p->subplot;
  const StyleRecord* styles = p->styles;
  const FontRecord* fonts = p->fonts;
  const DrawingCallbacks* cb = p->callbacks;
  void* user = p->user;
  const double* plot = s->plotArea;
  const double* view = s->subplotRect;
  if (cb->clipRect) cb->clipRect(view[0], view[1], view[2], view[3], user);
  if (p->framed && !p->is3D) {
    DrawAxes(s, &styles[kStyleFrame], &fonts[kFontLabel], p->formats.text, p->formats.length, cb,
             user);
    WalkTicksObjects(p, true, [&](const TicksObject& t) {
      DrawCustomTicks(s, &styles[kStyleFrame], &fonts[kFontLabel], t.axis, t.majorCount,
                      t.majors, t.minorCount, t.minors, t.labelLength, t.labels, cb, user);
    });
  }
  const uint32_t titleBits = OptionMargin | OptionLabel;
  const size_t titleLength = strnlen(s->title, kSubplotTitleSize);
  if ((s->optionWord & titleBits) == titleBits && titleLength > 0 && cb->text) {
    SelectTextFont(&fonts[kFontTitle], nullptr, cb, user);
    cb->text(plot[0], (plot[2] + view[2]) / 2, s->title, static_cast<int>(titleLength), 1,
             nullptr, user);
  }
  if (p->controls.panelHeight != 0 && !s->scaleValid && s->axisState[AxisY] != 0 && cb->text) {
    if (s->yOffset > 0) cb->text(plot[1], (plot[2] + view[2]) / 2, "...", 3, 2, nullptr, user);
    if (s->yOffset < s->currentMax[AxisY]) cb->text(plot[1], plot[3], "...", 3, 6, nullptr, user);
  }
  if (cb->endClip) cb->endClip(user);
}

}  // namespace oxe
