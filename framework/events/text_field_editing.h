// Editing a focused text field of a figure in place in its display list:
// the keys typed while the field has the focus, and the commit that turns
// its text into a number for the subplot's "mousedrag" handler.
#pragma once

#include <cstdint>

#include "framework/framework_context.h"

namespace oxe {

// Keys of the field besides characters and the arrows.
inline constexpr uint16_t kKeyBackspace = 8, kKeyTab = 9, kKeyNewline = 10, kKeyEnter = 13, kKeyEscape = 27;

// One key for the focused field: 0 when handled or no field has the focus;
// 10042 without the instance; 12 when the focus no longer names a text
// field or Tab finds none; the commit's status for Enter, newline and Tab;
// the redraw's for Esc.
int EditFocusedTextField(FrameworkContext** holder, int32_t id, uint16_t key);
// Converts the focused field's text and runs the focused subplot's
// "mousedrag" handler with the value in `_x1`, in an undo step of its own;
// 0 when there is nothing to commit, 10042, or the handler's status. With
// `redraw` a success asks for a redraw (change flag 2).
int CommitTextField(FrameworkContext** holder, int32_t id, bool redraw);

}  // namespace oxe
