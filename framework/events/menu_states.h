// The states of the application's menu items (bit 0 enabled, bit 1
// checked), computed by the generated function "_menuFlags" from the
// application's variables and the type of the data on offer; the
// userinterface options that decide which of the host's own menus and
// commands are offered; the state of a plot in the plot menu.
#pragma once

#include <cstdint>

#include "framework/framework_context.h"
#include "framework/instances/app_records.h"

namespace oxe {

inline constexpr uint8_t kItemEnabled = 1;
inline constexpr uint8_t kItemChecked = 2;

// Runs "_menuFlags" above the frames that exist (only its own are removed
// afterwards), sandboxed when the instance is, with the values of the
// application's variables, the type of the data (null: none) and the
// parameter of the selected subplot. On success its three outputs lie on
// the stack, the menu flags on top; 121 when the library lacks it.
int RunMenuFlags(FrameworkContext* ctx, int32_t id, const char* data, int32_t length);
// The value on top converted to one truth byte per element, at most
// `capacity` of them read; the value is removed. False (the value left)
// when it cannot be converted.
bool PopFlagBytes(FrameworkContext* ctx, uint8_t* flags, int32_t capacity, int32_t* count);

// The state of the item (a menu, import or export record, or a language's
// beginlanguage record). The states are computed again when the
// application's variables changed or the key differs from the last one.
uint8_t UpdateMenuStates(FrameworkContext* ctx, int32_t id, int32_t item, int32_t key, const char* data,
                         int32_t length);
// The handler outputs `_param`, names it among its inputs, or its code
// calls the `_param` builtin.
bool HandlerUsesParam(FrameworkContext* ctx, const HandlerPayload& handler);
bool MenuItemUsesParam(FrameworkContext* ctx, int32_t id, char kind, int32_t item);
// Advances to the next item with a title and answers MenuItemUsesParam for
// it; false at the end.
bool NextItemUsesParam(FrameworkContext* ctx, int32_t id, char kind, int32_t* position);
// Options 1 to 12 of the host's menus and commands; false without instance
// and for an unknown option.
bool IsUserInterfaceOptionEnabled(FrameworkContext* ctx, int32_t id, int32_t option);
// The plot-choice item's state for a plot; 0 without instance.
uint8_t GetPlotMenuState(FrameworkContext* ctx, int32_t id, int32_t plot);

}  // namespace oxe
