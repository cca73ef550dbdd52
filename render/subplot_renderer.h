// One subplot's part of a figure's display list drawn through the drawing
// callbacks: the objects from the subplot's marker up to the next marker.
// This is the one place that decides the order of a subplot's drawing:
// backgrounds, grids and the 3-D box, every object in list order (3-D
// objects go into a depth-ordered scene drawn after the walk), then axes,
// custom ticks, the title and the scroll marks of a control panel.
//
// The pass allocates nothing: transformed points, image planes and the 3-D
// scene live in `scratch`, whose content is not kept. It writes into the
// list only what the control rows, legends and settabs objects store for
// the hit test.
#pragma once

#include <cstdint>

#include "render/text_objects.h"

namespace oxe {

struct ControlSkin;
struct DrawingCallbacks;
struct FigureStyleTable;
struct SubplotRecord;

// What drawing one subplot's part needs.
struct SubplotPart {
  double* list = nullptr;
  int32_t count = 0;
  double* scratch = nullptr;
  int64_t scratchSize = 0;  // doubles
  SubplotRecord* subplot = nullptr;
  const FigureStyleTable* figureStyle = nullptr;  // null: the default table
  const ControlSkin* skin = nullptr;
  TextEditState edit{};
  // Nothing is drawn; the metrics, tick formats, scale selections, tab
  // stops, font objects and slider layouts are still updated.
  bool noDraw = false;
  const DrawingCallbacks* callbacks = nullptr;
  void* user = nullptr;
};

// The table used when a figure gives none.
const FigureStyleTable& DefaultRenderFigureStyle();

// *index: in, the position of the part's marker; out, where the walk
// stopped (the next marker, or count). An object whose header or counts do
// not fit the list ends the walk at count: nothing after it can be found.
// True when objects follow the part.
bool RenderSubplotItems(const SubplotPart& part, int32_t* index);

}  // namespace oxe
