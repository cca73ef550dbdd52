// The renderer's own record of one subplot part on its way to the device:
// what its steps (the frame around the objects, the objects by family, the
// 3-D scene) share. Only the renderer's files include it.
#pragma once

#include <cstdint>

#include "render/display_list_walk.h"
#include "render/image_objects.h"
#include "render/line_objects.h"
#include "render/scene_objects.h"
#include "render/subplot_renderer.h"
#include "render/text_objects.h"
#include "render/tick_formats.h"

namespace oxe {

struct DepthList;
struct FontRecord;
struct StyleRecord;

struct SubplotPass {
  double* list = nullptr;
  int32_t count = 0;
  int32_t marker = 0;  // the part's marker
  SubplotRecord* subplot = nullptr;
  const StyleRecord* styles = nullptr;  // of the figure's style table
  const FontRecord* fonts = nullptr;
  bool framed = false;  // a valid scale and the frame option: axes and grids
  bool is3D = false;
  bool draws = false;
  const DrawingCallbacks* callbacks = nullptr;
  void* user = nullptr;

  ControlPass controls;
  LineDrawing lines{};
  // From the pre-pass, whatever their place in the part.
  ColorMap colorMap;
  int32_t lights = -1;  // list position of the lights object, -1: none
  TickFormats earlyFormats;
  SceneNeeds sceneNeeds;
  bool controlMetricsMeasured = false;
  // The 3-D scene, in the scratch or in memory of its own (which the
  // renderer owns for the pass).
  DepthList* scene = nullptr;
  // Set by the objects as the walk meets them.
  TickFormats formats;
  int32_t material = -1;  // list position of the material in force, -1: none
};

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

// The alternate y scale for what follows when the object's slot 4 is not 0.
void ApplyAltScale(SubplotRecord* s, const double* list, const ListObject& object);

// Frame (subplot_frame.cpp). Before the objects: the plot's background or
// the control band, the 3-D box, grid lines, custom grid lines and the
// scale overview box, clipped to the plot area (the clip stays set for the
// objects). After them: axes, custom ticks, the title and the scroll marks
// of a control panel, clipped to the subplot.
void DrawPlotBackdrop(SubplotPass* p);
void DrawPlotDecorations(SubplotPass* p);

// Objects (subplot_objects.cpp). The pre-pass reads what the whole part
// shares: the colour map, the lights, the scene's size, the control
// panel's size and the tick formats the axes' room depends on.
void MeasurePartObject(const ListObject& object, SubplotPass* p);
// The objects that keep layout or state, run with and without drawing;
// false for every other object.
bool ApplyLayoutObject(const ListObject& object, SubplotPass* p);
// Every other object, by its family.
void DrawPartObject(const ListObject& object, SubplotPass* p);

}  // namespace oxe
