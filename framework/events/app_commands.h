// The commands of the application's menus: a menu item's handler, an
// import of an exchange text and an export into one. Items are positions
// of their records counted in words from the instance's header record.
#pragma once

#include <cstdint>

#include "framework/framework_context.h"

namespace oxe {

// Runs the menu item's handler in an undo step of its own (dropped when it
// fails); then restarts the instance when it asked for it, or runs the init
// handlers of a newly chosen language, redraws and runs the watch handlers.
// A refused run (another handler running) counts as success.
int RunMenuHandler(FrameworkContext** holder, int32_t id, int32_t item);
// Hands the text (length -1: up to its NUL) to the import item's handler,
// or to the first enabled of its alternatives, in an undo step of its own;
// a link line of the text is stored in the record that ran.
int RunImportHandler(FrameworkContext** holder, int32_t id, int32_t item, const char* text, int32_t length);
// The first enabled import record for the text's type (length -1: up to
// its NUL) from the item on, among the item and its alternatives; -2 when
// none.
int32_t ChooseImportHandler(FrameworkContext* ctx, int32_t id, int32_t item, const char* text, int32_t length);
// Runs the export handler; its text lies in plot memory at *text until plot
// memory is next used (link -1: no link line). No undo step is taken.
int RunExportHandler(FrameworkContext** holder, int32_t id, int32_t item, int32_t link, const char** text,
                     int32_t* length);

}  // namespace oxe
