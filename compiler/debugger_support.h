// What the debugger and profiler builtins share: reading a function name and
// a line number from their arguments, and the errors of a name that names
// nothing the debugger can work on.
#pragma once

namespace oxe {

struct InterpContext;

// The buffer of a name the debugger reads: 63 bytes and the NUL.
inline constexpr int kDebuggerNameBytes = 64;

// A string argument as 8-bit text of at most 63 bytes: 46 for no string,
// 107 for a character that does not narrow to a byte, 109 when too long.
int ReadNameArg(InterpContext* ctx, int depth, char* buffer, int* length);
// A line: an integer-valued number or a string of decimal digits (107
// otherwise).
int ReadLineArg(InterpContext* ctx, int depth, int* line);

// The user function with source that `name` resolves to, for dbbreak
// (forListing false) or dblist (true); otherwise the error that says why
// not: "Empty function name", 121 for a name that resolves to nothing, and
// "Cannot break (native) function" or "No source code for (native) function".
int CheckDebugTarget(InterpContext* ctx, const char* name, int length, bool forListing, int* function);
// The error for a function without source: native or user function.
int RaiseNoSource(InterpContext* ctx, bool native, bool forListing);

}  // namespace oxe
