/*
 * Draws a figure as a sequence of parts, each begun by a subplot marker in a display list of
 * doubles, and lays the rectangles of a mouse drag over the finished figure. A caller steps
 * DrawFigurePart with one index until it returns false, and FindSubplotMarkerInList finds a start
 * for that index by walking the same list. Output goes through a table of callbacks in which
 * entries may be null, so each is tested before use. Drag scaling and list item text are
 * independent helpers.
 */
#include "render/figure_driver.h"

#include <algorithm>
#include <cmath>

#include "figures/drawing_callbacks.h"
#include "figures/styles.h"
#include "figures/subplot_record.h"
#include "render/display_list_walk.h"
#include "render/subplot_renderer.h"

namespace oxe {

namespace {

// The first corner is repeated as the fifth point to close the outline. Callers must have checked
// cb and its polyline entry, since nothing is tested here.
void FivePointOutline(double x0, double x1, double y0, double y1, const StyleRecord* style,
                      const DrawingCallbacks* cb, void* user) {
  const double x[5] = {x0, x1, x1, x0, x0};
  const double y[5] = {y0, y0, y1, y1, y0};
  cb->polyline(x, y, 5, style, user);
}

// The rectangle of a drag on a device without focusRect: dashed black.
StyleRecord DragRectangleStyle() {
  StyleRecord style{};
  style.lineStyle = '-';
  style.color = kColorBlack;
  return style;
}

}  // namespace

void DrawClippedFrame(double x0, double x1, double y0, double y1, const StyleRecord* style,
                      const DrawingCallbacks* cb, void* user) {
  if (cb == nullptr || cb->polyline == nullptr) return;
  // The two clip callbacks are tested one by one, so a device without clipping still gets the
  // frame.
  if (cb->clipRect) cb->clipRect(x0, x1, y0, y1, user);
  FivePointOutline(x0, x1, y0, y1, style, cb, user);
  if (cb->endClip) cb->endClip(user);
}

void DrawRectangleOutline(double x0, double x1, double y0, double y1, const StyleRecord* style,
                          const DrawingCallbacks* cb, void* user) {
  if (cb == nullptr || cb->polyline == nullptr) return;
  FivePointOutline(x0, x1, y0, y1, style, cb, user);
}

void DrawDragRectangles(const DragRectangles& drag, SubplotRecord* subplots,
                        int32_t subplotCount, int32_t gridCells, const DrawingCallbacks* cb,
                        void* user) {
  if (!drag.shown || cb == nullptr) return;
  if (drag.dragSubplot < 0 || drag.dragSubplot >= subplotCount) return;
  const SubplotRecord* from = &subplots[drag.dragSubplot];
  const int32_t cells = std::min(gridCells, subplotCount);
  const StyleRecord dashed = DragRectangleStyle();
  for (int32_t i = 0; i < cells; ++i) {
    // The mask covers subplots 0 to 31, and i is tested first because a shift by 32 or more is
    // undefined. A mask of 5 marks subplots 0 and 2.
    const bool marked = i < 32 && ((static_cast<uint32_t>(drag.mask) >> i) & 1u);
    if (i != drag.dragSubplot && !marked) continue;
    const SubplotRecord* to = &subplots[i];
    double x1 = drag.x1, y1 = drag.y1, x2 = drag.x2, y2 = drag.y2;
    AddSubplotOffset(from, to, &x1, &y1);
    AddSubplotOffset(from, to, &x2, &y2);
    // A drag along x alone: the rectangle spans the plot area's height.
    if (drag.y1 == 0.0 && drag.y2 == 0.0) {
      y1 = to->plotArea[2];
      y2 = to->plotArea[3];
    }
    // A corner that is not a number (a drag record restored from outside,
    // a subplot without a layout) gives no rectangle a device could draw.
    if (!std::isfinite(x1) || !std::isfinite(y1) || !std::isfinite(x2) || !std::isfinite(y2)) continue;
    if (cb->focusRect) {
      cb->focusRect(x1, y1, x2, y2, user);
    } else {
      DrawRectangleOutline(x1, x2, y1, y2, &dashed, cb, user);
    }
  }
}

bool DrawFigurePart(FigureParts& f, int32_t* index, bool noDraw, const DrawingCallbacks* cb,
                    void* user) {
  if (cb == nullptr || f.list == nullptr) return false;
  const int32_t at = *index;
  ListObject marker;
  if (at < 0 || at >= f.count || !IsSubplotMarkerType(f.list[at])) return false;
  // The length test has to precede the read of list[at + 4]: a marker without content holds no
  // subplot number there.
  if (!ReadListObject(f.list, f.count, at, &marker) || marker.length < 1) return false;
  int32_t subplot = 0;
  if (!ReadSlotCount(f.list[at + 4], int64_t{f.subplotCount} - 1, &subplot)) return false;
  SubplotPart part;
  part.list = f.list;
  part.count = f.count;
  part.scratch = f.scratch;
  part.scratchSize = f.scratchSize;
  part.subplot = &f.subplots[subplot];
  part.figureStyle = f.figureStyle;
  part.skin = f.skin;
  part.edit = f.edit;
  part.noDraw = noDraw;
  part.callbacks = cb;
  part.user = user;
  // The renderer advances *index. While it reports further parts the drag rectangles wait, and
  // with noDraw they are left out altogether.
  const bool more = RenderSubplotItems(part, index);
  if (more) return true;
  if (!noDraw) DrawDragRectangles(f.drag, f.subplots, f.subplotCount, f.gridCells, cb, user);
  return false;
}

bool FindSubplotMarkerInList(const double* list, int32_t count, int32_t n, int32_t* index) {
  ListObject object;
  if (n < 0) {
    int32_t after = 0;
    for (int32_t at = 0; at < count && ReadListObject(list, count, at, &object); at = object.next)
      if (IsSubplotMarkerType(list[at])) after = object.next;
    *index = after;
    return true;
  }
  // Objects ahead of the first marker are part 0, so the markers count from 1. For n = 1 this
  // leaves 0 and the walk stops at the first marker; for n = 0 it leaves -1 and the walk never
  // starts, giving position 0.
  if (count > 0 && !IsSubplotMarkerType(list[0])) --n;
  int32_t at = 0;
  while (at < count && n >= 0) {
    if (!ReadListObject(list, count, at, &object)) {
      at = count;
      break;
    }
    if (IsSubplotMarkerType(list[at]) && --n < 0) break;
    at = object.next;
  }
  *index = at;
  return at < count;
}

void ScaleByWindowHalfSize(const SubplotRecord* s, double* dx, double* dy) {
  // A plot area 200 wide and 300 high gives h = 150, so a drag of 75 becomes 0.5.
  const double h = std::max(std::fabs(s->plotArea[1] - s->plotArea[0]),
                            std::fabs(s->plotArea[2] - s->plotArea[3])) / 2;
  // A plot area without size turns no drag into a movement.
  if (!(h > 0) || !std::isfinite(h)) {
    *dx = 0;
    *dy = 0;
    return;
  }
  *dx /= h;
  *dy /= h;
}

const char* ComposeListItem(const char* suffix, const char* listText, int n, int* length,
                            char separator) {
  static char buffer[512];
  const char* p = listText;
  if (p == nullptr) return nullptr;
  // For "a,b\r\nc" and n = 2 the comma makes item 1, the carriage return is passed over because a
  // line feed follows, and the line feed makes item 2, leaving p at "c".
  for (int item = 0; item < n; ++p) {
    const char c = *p;
    if (c == '\0') return nullptr;
    // CR LF ends one item, at its line feed.
    if (c == ',' || c == '\n' || (c == '\r' && p[1] != '\n')) ++item;
  }
  int k = 0;
  // Stopping at 510 leaves room for a separator and the terminating zero.
  while (k < 510 && p[k] != '\0' && p[k] != ',' && p[k] != '\n' && p[k] != '\r') {
    buffer[k] = p[k];
    ++k;
  }
  if (suffix == nullptr) suffix = "";
  if (separator != '\0' && k > 0 && buffer[k - 1] != separator && suffix[0] != separator)
    buffer[k++] = separator;
  for (const char* q = suffix; *q != '\0' && k < 512; ++q) buffer[k++] = *q;
  // A suffix that filled all 512 bytes gives up its last character to the terminating zero.
  if (k == 512) k = 511;
  buffer[k] = '\0';
  if (length != nullptr) *length = k;
  return buffer;
}

}  // namespace oxe
