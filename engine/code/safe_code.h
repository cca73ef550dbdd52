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

// Whether the code running now is such a checked text. It came from outside
// as data: a function value it makes (an anonymous or inline function, a
// reference) runs sandboxed wherever it is called later, so that data can
// hand back no code with the rights of whoever reads it.
bool IsRunningSafeCode(const InterpContext* ctx);

}  // namespace oxe
