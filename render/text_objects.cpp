#include "render/text_objects.h"

namespace oxe {

void MeasureControlObject(const double*, const ListObject&, ControlPass*, const DrawingCallbacks*,
                          void*) {}
void DrawControlLabelRow(double*, const ListObject&, ControlPass*, const DrawingCallbacks*, void*) {}
void DrawTextObject(const double*, const ListObject&, ControlPass*, DepthList*,
                    const DrawingCallbacks*, void*) {}
void DrawFormulaObject(const double*, const ListObject&, ControlPass*, DepthList*,
                       const DrawingCallbacks*, void*) {}
void DrawSlider(double*, const ListObject&, ControlPass*, bool, const DrawingCallbacks*, void*) {}
void DrawButtonRow(double*, const ListObject&, ControlPass*, const DrawingCallbacks*, void*) {}
void DrawPopupMenu(double*, const ListObject&, ControlPass*, const DrawingCallbacks*, void*) {}
void DrawTextField(double*, const ListObject&, ControlPass*, const DrawingCallbacks*, void*) {}
void ApplySetTabs(double*, const ListObject&, ControlPass*, const DrawingCallbacks*, void*) {}
void SelectObjectFont(const double*, const ListObject&, ControlPass*, const DrawingCallbacks*,
                      void*) {}
void RestoreFigureFont(ControlPass*, const DrawingCallbacks*, void*) {}
void RedrawOpenPopupMenu(double*, int32_t, ControlPass*, const DrawingCallbacks*, void*) {}

}  // namespace oxe
