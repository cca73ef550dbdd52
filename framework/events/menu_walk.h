// The application's menus as the host builds them: walks over its menu,
// import, export and figure items, with the menus, submenus and separators
// around them, in the records that are active for the current language.
// Positions are counted in words from the instance's header record.
#pragma once

#include <cstdint>

#include "framework/framework_context.h"

namespace oxe {

// What NextMenuItem found besides an item.
struct MenuWalkStep {
  const char* title = nullptr;  // null for separators and submenu ends
  int32_t titleLength = 0;
  bool submenu = false;  // a submenu opens (with title) or ends (without)
  bool menu = false;     // a menu opens
};

// Kind letters: 'i' and 'I' import items, 'f' figure items, 'm' menu items,
// any other export items. Starts with *position -1 and advances it; the
// submenu and menu markers are returned only when asked for. A walk of 'm'
// with menus asked for answers the items before any menu under a menu
// "Settings" at position 0. 10041 at the end, 10042 without instance.
int NextMenuItem(FrameworkContext* ctx, int32_t id, char kind, int32_t* position, MenuWalkStep* step,
                 bool askSubmenus, bool askMenus);
// The first item of the kind whose title equals the text exactly; 10041
// when none, its message then naming the title.
int FindMenuItemByTitle(FrameworkContext* ctx, int32_t id, char kind, const char* title, int32_t length,
                        int32_t* position);
// Whether `relative` is the position of one of the instance's records of the
// kind (whatever its language): nothing is read from other words.
bool IsRecordOfKindAt(FrameworkContext* ctx, int32_t id, int32_t relative, int32_t kind);
// The record kind a kind letter walks.
int32_t MenuItemRecordKind(char kind);

}  // namespace oxe
