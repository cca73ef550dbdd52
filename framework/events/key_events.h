// A key pressed in a figure: the text field with the focus, else the
// application's "keydown" handler for the key (or the one for every key),
// else the built-in keyboard shortcuts.
#pragma once

#include <cstdint>

#include "framework/framework_context.h"

namespace oxe {

// Key codes are UTF-16 units; the arrow keys up, down, left and right are
// 0xF700 to 0xF703.
inline constexpr uint16_t kKeyUp = 0xF700, kKeyDown = 0xF701, kKeyLeft = 0xF702, kKeyRight = 0xF703;

// The handler runs in an undo step of its own, dropped when it fails; on
// success the instance is drawn again and its "watch" handlers run. 10041
// for a key nothing handles; 0 when another handler is running.
int HandleKeyDown(FrameworkContext** holder, int32_t id, uint16_t key);
// A text field of the figure has the keyboard focus.
bool IsTextFieldFocused(FrameworkContext* ctx, int32_t id);

}  // namespace oxe
