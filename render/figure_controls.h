// Sizes of the GUI controls inside figures (buttons, check boxes, sliders,
// pop-up menus, text fields) for one skin, control font and control scale.
//
// Not built yet: the table is all zeros.
#pragma once

namespace oxe {

struct ControlSkin;
struct DrawingCallbacks;
struct FontRecord;

inline constexpr int kControlMetricsCount = 21;

void ControlMetricsTable(const ControlSkin* skin, const FontRecord* controlFont, double scale,
                         double metrics[kControlMetricsCount], const DrawingCallbacks* callbacks,
                         void* user);

}  // namespace oxe
