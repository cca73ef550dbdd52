/*
 * Turns the control rows, texts and formulas of a subplot part into drawing callbacks, reading
 * them from the slots of the display list, and keeps the font and tab stops in force between
 * objects. Controls take two passes over one shared ControlPass: MeasureControlObject first sums
 * the panel's height and column count, then the draw functions place the panel once and advance
 * pass->y from row to row. Texts and formulas go into the depth scene when there is one and
 * straight to the device otherwise. Objects whose counts do not fit their own length draw nothing.
 */
#include "render/text_objects.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "base/convert.h"
#include "figures/drawing_callbacks.h"
#include "figures/subplot_record.h"
#include "figures/subplot_transforms.h"
#include "figures/text_control_commands.h"
#include "render/control_rows.h"
#include "render/depth_list.h"
#include "render/figure_style_entries.h"
#include "render/math_text.h"

namespace oxe {
namespace {

// A text inside an object: its length slot, then its bytes, all inside the
// object.
bool ReadObjectText(const double* list, const ListObject& object, int32_t lengthSlot,
                    const char** text, int32_t* length) {
  // Slots 0 to 3 are the header, so an object's own slots run from 4 to 3 + length. Success for a
  // length slot also proves that the slots from 4 up to it exist, and callers read those without
  // another check.
  if (lengthSlot < 4 || lengthSlot >= 4 + object.length) return false;
  // Bytes left after the length slot: with length 10 and lengthSlot 8, slots 9 to 13 remain, which
  // is 40 bytes.
  const int64_t room = 8 * (int64_t{object.length} + 4 - lengthSlot - 1);
  if (!ReadSlotCount(list[object.at + lengthSlot], room, length)) return false;
  *text = reinterpret_cast<const char*>(list + object.at + lengthSlot + 1);
  return true;
}

double Slot(const double* list, const ListObject& object, int32_t k) { return list[object.at + k]; }

// Gathers what the row drawing needs from the pass. The result points into the pass, so build it
// afresh for each object: the tab stops may have changed since the last one. Scratch is counted in
// doubles in the pass and in bytes here.
ControlRows RowsOf(const ControlPass* pass, const DrawingCallbacks* cb, void* user) {
  ControlRows r;
  r.device = {pass->skin, cb, user, pass->scratch,
              pass->scratch ? pass->scratchSize * int64_t{sizeof(double)} : 0,
              pass->backgroundRgb};
  r.metrics = pass->metrics;
  r.scale = pass->scale;
  r.font = &pass->figureStyle->fonts[kFontControl];
  r.x0 = pass->subplot->plotArea[0];
  r.x1 = pass->subplot->plotArea[1];
  r.columns = pass->columns;
  r.tabs = pass->tabStops;
  r.tabCount = pass->tabCount;
  return r;
}

// Placement needs the whole panel's height, so the measuring pass must be complete before the
// first row is drawn. The flag keeps later rows from setting pass->y back to the start.
void EnsurePlaced(ControlPass* pass) {
  if (pass->placed) return;
  PlaceControlPanel(pass->vertical, pass->subplot, pass->panelHeight, &pass->y);
  pass->placed = true;
}

double Height(const double* m, int kind) { return ControlAbove(m, kind) + ControlBelow(m, kind); }

// For sliders and text fields a column below 1 starts a new row, while 1 and above continue the
// current one.
int32_t Column(double slot) { return DoubleToInt32(slot); }

// Slider: n values, n colours, caption.
struct SliderSlots {
  int32_t count = 0;
  // Both arrays stay in the list, the colours directly after the values.
  const double* values = nullptr;
  const double* colors = nullptr;
  const char* caption = nullptr;
  int32_t captionLength = 0;
};

bool ReadSlider(const double* list, const ListObject& object, SliderSlots* s) {
  if (object.length < 9) return false;
  // Nine slots are fixed: 4 to 11 and the caption's length slot. Each value takes two more, so
  // length 20 allows at most (20 - 9) / 2 = 5 values, with the caption length then in slot 22.
  if (!ReadSlotCount(Slot(list, object, 11), (object.length - 9) / 2, &s->count)) return false;
  s->values = list + object.at + 12;
  s->colors = s->values + s->count;
  return ReadObjectText(list, object, 12 + 2 * s->count, &s->caption, &s->captionLength);
}

// Pop-up: caption and items inside the object.
bool ReadPopup(const double* list, const ListObject& object, const char** caption,
               int32_t* captionLength, const char** items, int32_t* itemsLength) {
  if (object.length < 14) return false;
  // The bytes start at slot 18, after 14 fixed slots, and the items follow the caption with no
  // gap. With length 16 there are 16 bytes; a caption of 6 leaves 10 for the items.
  const int64_t room = 8 * (int64_t{object.length} - 14);
  if (!ReadSlotCount(Slot(list, object, 7), room, captionLength)) return false;
  if (!ReadSlotCount(Slot(list, object, 8), room - *captionLength, itemsLength)) return false;
  *caption = reinterpret_cast<const char*>(list + object.at + 18);
  *items = *caption + *captionLength;
  return true;
}

// Null stands for no colour of the object's own: slot value 1, anything outside 32 bits, and NaN,
// which the negated range test catches. The result points to storage, which must outlive its use.
const uint32_t* ColorOf(double slot, uint32_t* storage) {
  if (slot == 1 || !(slot >= 0 && slot <= 4294967295.0)) return nullptr;
  *storage = static_cast<uint32_t>(slot);
  return storage;
}

}  // namespace

// Pre-pass over the controls: adds to panelHeight and raises columns, and draws nothing. The
// conditions here must match those of the draw functions, or the panel is placed for a height its
// rows do not have.
void MeasureControlObject(const double* list, const ListObject& object, ControlPass* pass,
                          const DrawingCallbacks*, void*) {
  const double* m = pass->metrics;
  const double label = Height(m, kControlLabel);
  const bool v = pass->vertical;
  switch (object.type) {
    case 57: {
      const char* text = nullptr;
      int32_t length = 0;
      if (v || !ReadObjectText(list, object, 4, &text, &length)) return;
      pass->panelHeight += label;
      int32_t tabs = 1;
      for (int32_t k = 0; k < length; ++k) {
        // A newline at the very end opens no further row. "A\tB\nC\n" counts two label heights and
        // two columns.
        if (text[k] == '\n' && k + 1 < length) {
          pass->panelHeight += label;
          tabs = 1;
        } else if (text[k] == '\t') {
          pass->columns = std::max(pass->columns, ++tabs);
        }
      }
      return;
    }
    case 66:
    case 67: {
      SliderSlots s;
      if (!ReadSlider(list, object, &s)) return;
      const int32_t column = Column(Slot(list, object, 6));
      // Only the first slider of a row adds height; the others share it. The label height is the
      // minimum because the caption stands in the same row.
      if (column < 1) pass->panelHeight += std::max(Height(m, kControlSlider), label);
      // A slider takes its caption's column and the one after it, so column 1 needs three columns.
      pass->columns = std::max({pass->columns, 2, column + 2});
      return;
    }
    case kPushButtonType:
    case kCheckBoxType:
    case kRadioButtonType: {
      const char* text = nullptr;
      int32_t length = 0;
      if (v || !ReadObjectText(list, object, 10, &text, &length)) return;
      if (object.type == 68) {
        pass->panelHeight += Height(m, kControlPushButton);
      } else {
        const int kind = object.type == 69 ? kControlCheckBox : kControlRadioButton;
        pass->panelHeight += std::max(Height(m, kind), label);
      }
      // Tabs separate the buttons of a row, so two tabs mean three columns.
      const int32_t tabs = static_cast<int32_t>(std::count(text, text + length, '\t'));
      pass->columns = std::max(pass->columns, 1 + tabs);
      return;
    }
    case 71: {
      const char *caption, *items;
      int32_t a = 0, b = 0;
      if (v || !ReadPopup(list, object, &caption, &a, &items, &b)) return;
      pass->panelHeight += std::max(Height(m, kControlPopupMenu), label);
      // The caption is in column 0 and the menu in column 1.
      pass->columns = std::max(pass->columns, 2);
      return;
    }
    case 72: {
      const char* text = nullptr;
      int32_t length = 0;
      if (v || !ReadObjectText(list, object, 12, &text, &length)) return;
      const int32_t column = Column(Slot(list, object, 8));
      if (column < 1) pass->panelHeight += Height(m, kControlTextField);
      pass->columns = std::max({pass->columns, 2, column + 2});
      return;
    }
    default:
      return;
  }
}

void DrawControlLabelRow(double* list, const ListObject& object, ControlPass* pass,
                         const DrawingCallbacks* callbacks, void* user) {
  const char* text = nullptr;
  int32_t length = 0;
  if (pass->vertical || !ReadObjectText(list, object, 4, &text, &length)) return;
  EnsurePlaced(pass);
  DrawLabelRow(RowsOf(pass, callbacks, user), &pass->y, text, length, pass->fontStyle,
               &pass->fontColor);
}

void DrawSlider(double* list, const ListObject& object, ControlPass* pass, bool noDraw,
                const DrawingCallbacks* callbacks, void* user) {
  SliderSlots s;
  if (!ReadSlider(list, object, &s)) return;
  EnsurePlaced(pass);
  const int32_t column = Column(Slot(list, object, 6));
  // The row drawing moves pass->y on, so the row's start is kept for the sliders beside the first
  // one, which go back to it.
  if (column < 1) pass->rowStart = pass->y;
  else pass->y = pass->rowStart;
  ControlRows rows = RowsOf(pass, callbacks, user);
  // In a vertical panel the row's extent comes from entries 3 and 2 of the plot area instead of 0
  // and 1.
  if (pass->vertical) {
    rows.x0 = pass->subplot->plotArea[3];
    rows.x1 = pass->subplot->plotArea[2];
  }
  // noDraw is passed on rather than returning early, because a slider's layout is updated even
  // when nothing is drawn.
  DrawSliderRow(rows, &pass->y, column, s.values, s.count, Slot(list, object, 4),
                Slot(list, object, 5), object.type == 67, s.caption, s.captionLength, s.colors,
                list + object.at + 7, noDraw);
}

void DrawButtonRow(double* list, const ListObject& object, ControlPass* pass,
                   const DrawingCallbacks* callbacks, void* user) {
  const char* text = nullptr;
  int32_t length = 0;
  if (pass->vertical || !ReadObjectText(list, object, 10, &text, &length)) return;
  EnsurePlaced(pass);
  // The letter tells the shared row drawing which button to make: 'b' for 68, 'c' for 69, 'r' for
  // the remaining type.
  const char kind = object.type == 68 ? 'b' : object.type == 69 ? 'c' : 'r';
  uint32_t color = 0;
  DrawButtonRow(RowsOf(pass, callbacks, user), &pass->y, kind,
                DoubleToInt32(Slot(list, object, 4)), DoubleToInt32(Slot(list, object, 5)), text,
                length, ColorOf(Slot(list, object, 9), &color), list + object.at + 6, false);
}

namespace {

// Shared by the closed row and the open menu, which differ in the cursor, the open item and the
// slots at out. Slot 4 counts items from 1 and the row drawing gets it less 1, so 3 becomes 2.
void DrawPopupObject(double* list, const ListObject& object, ControlPass* pass, double* y,
                     int32_t open, double* out, const DrawingCallbacks* callbacks, void* user) {
  const char *caption = nullptr, *items = nullptr;
  int32_t captionLength = 0, itemsLength = 0;
  if (!ReadPopup(list, object, &caption, &captionLength, &items, &itemsLength)) return;
  const ControlRows rows = RowsOf(pass, callbacks, user);
  const double menuX = ControlColumnX(rows.x0, rows.x1, rows.columns, rows.tabs, rows.tabCount, 1);
  uint32_t color = 0;
  DrawPopupRow(rows, y, menuX, caption, captionLength, items, itemsLength,
               DoubleToInt32(Slot(list, object, 4)) - 1, open,
               ColorOf(Slot(list, object, 17), &color), pass->subplot->charWidth, out);
}

}  // namespace

void DrawPopupMenu(double* list, const ListObject& object, ControlPass* pass,
                   const DrawingCallbacks* callbacks, void* user) {
  if (pass->vertical || object.length < 14) return;
  EnsurePlaced(pass);
  // A slot 5 of 0 or more marks the menu as open. Its position is noted before the row is drawn,
  // since that moves pass->y. One menu is remembered, so a later open one replaces it.
  if (Slot(list, object, 5) >= 0) {
    pass->openPopup = object.at;
    pass->openPopupY = pass->y;
  }
  DrawPopupObject(list, object, pass, &pass->y, -1, list + object.at + 9, callbacks, user);
}

void RedrawOpenPopupMenu(double* list, int32_t count, ControlPass* pass,
                         const DrawingCallbacks* callbacks, void* user) {
  ListObject object;
  // Only the list position was kept, so the object is read and checked again. The caller must have
  // found openPopup to be 0 or more.
  if (!ReadListObject(list, count, pass->openPopup, &object) || object.type != 71 ||
      object.length < 14)
    return;
  const double slot = Slot(list, object, 5);
  // Keeps the conversion to int32 in range and turns away NaN.
  if (!(slot >= 0 && slot < 2147483647.0)) return;
  // A copy, so that redrawing the menu leaves the panel's cursor alone.
  double y = pass->openPopupY;
  DrawPopupObject(list, object, pass, &y, static_cast<int32_t>(slot) - 1, list + object.at + 13,
                  callbacks, user);
}

void DrawTextField(double* list, const ListObject& object, ControlPass* pass,
                   const DrawingCallbacks* callbacks, void* user) {
  const char* text = nullptr;
  int32_t length = 0;
  if (pass->vertical || !ReadObjectText(list, object, 12, &text, &length)) return;
  EnsurePlaced(pass);
  const ControlRows rows = RowsOf(pass, callbacks, user);
  // DrawTextFieldRow takes y by value, so the cursor is moved here, with the sign that leads down
  // the window on either axis direction.
  const double step = Height(pass->metrics, kControlTextField) * (callbacks->yAxisUp ? -1 : 1);
  const int32_t column = Column(Slot(list, object, 8));
  // Goes back to the row the previous field has just left. With step 20 and y 100, column 0 draws
  // at 100 and leaves 120; column 1 draws at 100 again and also leaves 120.
  if (column >= 1) pass->y -= step;
  int32_t start = -1, end = -1;
  // The selection belongs to the one field being edited; the others get -1 for both ends.
  if (pass->edit.subplot >= 0 && pass->edit.object == object.at) {
    start = pass->edit.selectionStart;
    end = pass->edit.selectionEnd;
  }
  DrawTextFieldRow(rows, pass->y, column, text, length, start, end, list + object.at + 4, false);
  pass->y += step;
}

// Measures the tab-separated pieces of a sample text and stores the running sum of their widths in
// the object's own slots. Widths of 40 and 30 give stops at 40 and 70.
void ApplySetTabs(double* list, const ListObject& object, ControlPass* pass,
                  const DrawingCallbacks* callbacks, void* user) {
  if (object.length < 2) return;
  int32_t n = 0;
  // Two slots are fixed, the stop count and the text length, and the n stops lie between them.
  if (!ReadSlotCount(Slot(list, object, 4), object.length - 2, &n)) return;
  const char* text = nullptr;
  int32_t length = 0;
  if (!ReadObjectText(list, object, 5 + n, &text, &length)) return;
  double* positions = list + object.at + 5;
  double position = 0;
  int32_t piece = 0, at = 0;
  // Stops beyond the last piece keep the values already in the list, and pieces beyond n are
  // ignored.
  while (at < length && piece < n) {
    int32_t end = at;
    while (end < length && text[end] != '\t') ++end;
    const char* p = text + at;
    int32_t pieceLength = end - at;
    double width = 0;
    if (callbacks->textExtent) {
      double extra = 0;
      // A leading byte 8 is not measured as text but adds 30 units times the scale: at scale 1.2
      // that is 36.
      if (pieceLength > 0 && p[0] == 8) {
        ++p;
        --pieceLength;
        extra = 30 * pass->scale;
      }
      callbacks->textExtent(p, pieceLength, &width, nullptr, nullptr, nullptr, user);
      width += extra;
    } else {
      // Without a measuring callback each byte counts as 10 units, so five bytes are 50 wide.
      width = 10.0 * pieceLength;
    }
    position += width;
    positions[piece++] = position;
    at = end + 1;
  }
  // The stops are not copied: the pass points into the list, which must stay in place while rows
  // are drawn.
  pass->tabStops = positions;
  pass->tabCount = n;
}

void SelectObjectFont(const double* list, const ListObject& object, ControlPass* pass,
                      const DrawingCallbacks* callbacks, void* user) {
  if (object.length < 4) return;
  // Remembered so that DrawFormulaObject can select this font again. The state is set even without
  // a font callback, because label rows use the style and colour too.
  pass->fontObject = object;
  const double colorSlot = Slot(list, object, 6);
  pass->fontColor = colorSlot >= 0 && colorSlot <= 4294967295.0 ? uint32_t(colorSlot) : 0xFF000000u;
  pass->fontStyle = static_cast<uint8_t>(DoubleToInt32(Slot(list, object, 5)));
  if (!callbacks->font) return;
  const FontRecord& figure = pass->figureStyle->fonts[kFontFigure];
  // The name lies in the object's own slots; an unterminated one is cut at
  // the object's end.
  char name[sizeof figure.name];
  const auto* raw = reinterpret_cast<const char*>(list + object.at + 7);
  // The name starts at slot 7, leaving length - 3 slots: length 5 gives 16 bytes. One byte of the
  // buffer is held back for the terminator.
  const size_t room = std::min(sizeof name - 1, size_t(8) * size_t(object.length - 3));
  const size_t nameLength = strnlen(raw, room);
  std::memcpy(name, raw, nameLength);
  name[nameLength] = 0;
  // The object's name comes first, then the figure's, then null when both are empty. A size of 0
  // likewise falls back to the figure's.
  const char* face = nameLength > 0 ? name : figure.name[0] ? figure.name : nullptr;
  const double size = Slot(list, object, 4) != 0 ? Slot(list, object, 4) : figure.size;
  const uint32_t* color = &pass->fontColor;
  // Bit 0x40 of the style replaces the object's colour with the figure's, or with null if the
  // figure's font has none. Only the low three bits reach the device as style.
  if (pass->fontStyle & 0x40) color = (figure.flags & FontNoColor) ? nullptr : &figure.color;
  callbacks->font(face, size, pass->fontStyle & 7, color, user);
}

void RestoreFigureFont(ControlPass* pass, const DrawingCallbacks* callbacks, void* user) {
  pass->fontStyle = 0;
  pass->fontColor = 0xFF000000u;
  // A position of -1 means that no font object is in force, which DrawFormulaObject tests before
  // it restores a font.
  pass->fontObject.at = -1;
  pass->figureFontSelected = true;
  if (!callbacks->font) return;
  const FontRecord* figure = &pass->figureStyle->fonts[kFontFigure];
  SelectTextFont(figure, figure, callbacks, user);
}

namespace {

// The window point of a text or formula; false when it is not finite.
bool TextPoint(const double* list, const ListObject& object, bool is3D, const SubplotRecord* s,
               double* x, double* y) {
  // The point's slots must lie inside the object (a list from an image can
  // give a formula fewer slots than its point needs).
  if (object.length < (is3D ? 3 : 2)) return false;
  const double* o = list + object.at;
  if (is3D) {
    double depth = 0;
    if (!ProjectToWindow3D(s, o[4], o[5], o[6], x, y, &depth)) return false;
  } else {
    DataToWindow(s, o + 4, o + 5, nullptr, 1, x, y, nullptr);
  }
  return std::isfinite(*x) && std::isfinite(*y);
}

}  // namespace

namespace {

// A text or formula of the list into the scene at its projected point.
bool AddTextToScene(const double* list, const ListObject& object, const SubplotRecord* s,
                    DepthList* scene) {
  if (scene == nullptr) return false;
  // True means handled: an object too short for a point is dropped here, so that callers do not go
  // on to draw it flat.
  if (object.length < 3) return true;
  const double* o = list + object.at;
  // The other types have no z slot for their point and are set at z = 0.
  const bool withZ = object.type == 60 || object.type == 61;
  double x = 0, y = 0, depth = 0;
  ProjectToWindow3D(s, o[4], o[5], withZ ? o[6] : 0, &x, &y, &depth);
  AddDepthPoint(scene, object.at, -1, 0, float(x), float(y), float(depth));
  return true;
}

}  // namespace

void DrawTextObjectAt(const double* list, const ListObject& object, double x, double y,
                      void* arena, size_t arenaBytes, const DrawingCallbacks* callbacks,
                      void* user) {
  const bool formula = object.type == 59 || object.type == 61;
  const char* text = nullptr;
  int32_t length = 0;
  // A formula has three more slots before its text, hence length slot 11 instead of 8. The plain
  // text callback is required for formulas as well.
  if (!callbacks->text || !ReadObjectText(list, object, formula ? 11 : 8, &text, &length)) return;
  if (!std::isfinite(x) || !std::isfinite(y)) return;
  const int alignment = DoubleToInt32(Slot(list, object, 7)) & 15;
  if (!formula) {
    callbacks->text(x, y, text, length, alignment, nullptr, user);
    return;
  }
  const double colorSlot = Slot(list, object, 9);
  const uint32_t color =
      colorSlot >= 0 && colorSlot <= 4294967295.0 ? uint32_t(colorSlot) : 0xFF000000u;
  DrawMathText(x, y, alignment, text, length, Slot(list, object, 8), &color,
               Slot(list, object, 10) != 0, arena, arena ? arenaBytes : 0, callbacks, user);
}

void DrawTextObject(const double* list, const ListObject& object, ControlPass* pass,
                    DepthList* scene, const DrawingCallbacks* callbacks, void* user) {
  // With a scene the text is only entered at its depth, and is drawn with the scene after the
  // walk.
  if (AddTextToScene(list, object, pass->subplot, scene)) return;
  double x = 0, y = 0;
  if (!TextPoint(list, object, object.type == 60, pass->subplot, &x, &y)) return;
  // Plain text needs no working memory, so no arena is given.
  DrawTextObjectAt(list, object, x, y, nullptr, 0, callbacks, user);
}

void DrawFormulaObject(const double* list, const ListObject& object, ControlPass* pass,
                       DepthList* scene, const DrawingCallbacks* callbacks, void* user) {
  if (AddTextToScene(list, object, pass->subplot, scene)) return;
  double x = 0, y = 0;
  if (!TextPoint(list, object, object.type == 61, pass->subplot, &x, &y)) return;
  // Objects are drawn clipped to the plot area; a formula, like the labels
  // round the frame, may reach out to the subplot's edge.
  const SubplotRecord* s = pass->subplot;
  // Both callbacks are needed: the old clip has to be ended before the wider one is set, and the
  // plot's clip put back afterwards.
  const bool widen = callbacks->clipRect && callbacks->endClip;
  if (widen) {
    callbacks->endClip(user);
    const double* view = s->subplotRect;
    callbacks->clipRect(view[0], view[1], view[2], view[3], user);
  }
  DrawTextObjectAt(list, object, x, y, pass->scratch,
                   pass->scratch ? size_t(pass->scratchSize) * sizeof(double) : 0, callbacks,
                   user);
  if (widen) {
    // The objects that follow rely on the plot area's clip, so it must be in force again on
    // return.
    callbacks->endClip(user);
    const double* plot = s->plotArea;
    callbacks->clipRect(plot[0], plot[1], plot[2], plot[3], user);
  }
  // The formula left the device's initial font; texts after it keep theirs.
  if (pass->fontObject.at >= 0) {
    // The font object wins over the figure's font. This passes the pass's own fontObject, which
    // the function then assigns to itself without effect.
    SelectObjectFont(list, pass->fontObject, pass, callbacks, user);
  } else if (pass->figureFontSelected) {
    RestoreFigureFont(pass, callbacks, user);
  }
}


}  // namespace oxe
