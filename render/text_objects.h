// Texts, formulas, legends, fonts and the GUI controls of a subplot's part.
// The controls are laid out in rows of a control panel whose size the
// renderer's pre-pass gathers; the actions write the boxes of legends,
// sliders, button rows, pop-up menus and text fields and the tab stops of a
// settabs object back into their objects for the hit test.
//
// Objects come back from state images: each action checks the counts and
// lengths it reads against the object's own slots and skips an object that
// fails them.
#pragma once

#include <cstddef>
#include <cstdint>

#include "figures/styles.h"
#include "render/display_list_walk.h"
#include "render/figure_controls.h"

namespace oxe {

struct DepthList;
struct DrawingCallbacks;
struct SubplotRecord;

// The focused text field of the figure and its selection.
struct TextEditState {
  int32_t subplot = -1;  // -1: no field has the focus
  int32_t object = -1;   // list position of the focused object
  int32_t selectionStart = 0;
  int32_t selectionEnd = 0;
};

// What one pass knows about the part's controls.
struct ControlPass {
  const FigureStyleTable* figureStyle = nullptr;
  const ControlSkin* skin = nullptr;
  SubplotRecord* subplot = nullptr;
  TextEditState edit;
  double metrics[kControlMetricsCount] = {};
  double scale = 1.0;
  uint32_t background = 0;  // fill colour of the control band
  uint8_t backgroundRgb[3] = {};  // the same as red, green, blue
  // Memory for formulas; its content is not kept.
  double* scratch = nullptr;
  int64_t scratchSize = 0;  // doubles
  // The panel: total height, columns, vertical controls, tab stops.
  double panelHeight = 0;
  int32_t columns = 1;
  bool vertical = false;
  const double* tabStops = nullptr;
  int32_t tabCount = 0;
  double y = 0;
  bool placed = false;
  double rowStart = 0;  // y of the last control that started a row
  uint8_t fontStyle = 0;
  uint32_t fontColor = 0xFF000000u;
  // The font object (code 75) in force (none while `at` is -1): a formula
  // selects faces of its own, and the text after it goes on in this one.
  ListObject fontObject = {-1, 0, 0, 0};
  bool figureFontSelected = false;
  // An open pop-up menu, drawn again over everything after the walk.
  int32_t openPopup = -1;
  double openPopupY = 0;
};

// Pre-pass: codes 57 and 66 to 72 add to the panel's size.
void MeasureControlObject(const double* list, const ListObject& object, ControlPass* pass,
                          const DrawingCallbacks* callbacks, void* user);
// Code 57: a label row of the control panel.
void DrawControlLabelRow(double* list, const ListObject& object, ControlPass* pass,
                         const DrawingCallbacks* callbacks, void* user);
// Codes 58 (2-D) and 60 (3-D); into the scene when there is one.
void DrawTextObject(const double* list, const ListObject& object, ControlPass* pass,
                    DepthList* scene, const DrawingCallbacks* callbacks, void* user);
// Codes 59 (2-D) and 61 (3-D); into the scene when there is one.
void DrawFormulaObject(const double* list, const ListObject& object, ControlPass* pass,
                       DepthList* scene, const DrawingCallbacks* callbacks, void* user);
// A text or formula (codes 58 to 61) at a window point: what the scene
// draws for the ones it holds.
void DrawTextObjectAt(const double* list, const ListObject& object, double x, double y,
                      void* arena, size_t arenaBytes, const DrawingCallbacks* callbacks,
                      void* user);
// Code 62: writes its box back into the object.
void DrawLegend(double* list, const ListObject& object, ControlPass* pass,
                const DrawingCallbacks* callbacks, void* user);
// Codes 66 and 67; with noDraw only the layout is updated.
void DrawSlider(double* list, const ListObject& object, ControlPass* pass, bool noDraw,
                const DrawingCallbacks* callbacks, void* user);
// Codes 68 (push buttons), 69 (check boxes), 70 (radio buttons).
void DrawButtonRow(double* list, const ListObject& object, ControlPass* pass,
                   const DrawingCallbacks* callbacks, void* user);
// Code 71.
void DrawPopupMenu(double* list, const ListObject& object, ControlPass* pass,
                   const DrawingCallbacks* callbacks, void* user);
// Code 72.
void DrawTextField(double* list, const ListObject& object, ControlPass* pass,
                   const DrawingCallbacks* callbacks, void* user);
// Code 73: computes the tab stops into the object's own slots.
void ApplySetTabs(double* list, const ListObject& object, ControlPass* pass,
                  const DrawingCallbacks* callbacks, void* user);
// Code 75: the font of the text that follows; code 76: the figure font again.
void SelectObjectFont(const double* list, const ListObject& object, ControlPass* pass,
                      const DrawingCallbacks* callbacks, void* user);
void RestoreFigureFont(ControlPass* pass, const DrawingCallbacks* callbacks, void* user);
// The open pop-up menu once more, over everything drawn after it.
void RedrawOpenPopupMenu(double* list, int32_t count, ControlPass* pass,
                         const DrawingCallbacks* callbacks, void* user);

}  // namespace oxe
