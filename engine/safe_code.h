// Safe code: a text meant to hold only data (a value written as OXE text) is
// compiled and then checked instruction by instruction against a fixed list
// of harmless instructions before it may run. Code that passes may also run
// while the virtual machine is already running (a nested run).
#pragma once

namespace oxe {

struct InterpContext;

// Engine API slot 8: whether the code at the current execution position, up
// to its end instruction and never beyond its segment, consists of harmless
// instructions only. Sets the context's safe-code flag when it does.
bool IsSafeCode(InterpContext* ctx);

}  // namespace oxe
