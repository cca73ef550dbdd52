// The text, data and I/O library as the interpreter sees it: numbered
// descriptors (engine/descriptors/fd.h), the display of values and results, formatted output,
// and the builtins that the virtual machine calls by opcode.
//
// Builtins take the context and the instruction's input count n (and output
// count m where they have one), work on the top n values and return a status;
// on success their inputs are replaced by their outputs, first output on top,
// and on failure the inputs are left as they were.
#pragma once

#include <cstdint>
#include <climits>

#include "engine/descriptors/fd.h"

namespace oxe {

struct BuiltinCall;
struct InterpContext;

// --- Display ------------------------------------------------------------------
// The display of the top value on fd in the context's display format,
// bracketed by SetFdBuffering(fd, 1) and (fd, 0); the value is removed when
// `pop` is set and the display succeeded. 302 when fd cannot be written, 46
// for a value that has no display of its own here (native objects), 501 when
// the user break stopped it (the value stays), 3 when the free data stack
// cannot hold a line buffer (nothing written). A void value shows nothing.
int DisplayValue(InterpContext* ctx, int fd, bool pop);
// The display of a statement's result on descriptor 1: "name =" (the name of
// local variable `variable` of the current frame, "???" without one), then
// the value. An object of a user class gets only the header and 46 unless
// `showObjects`, so that its class's own disp method can show it.
int DisplayNamedResult(InterpContext* ctx, int variable, bool showObjects, bool pop);
// The top value as disp shows it, on fd; it is removed.
int DispValueToFd(InterpContext* ctx, int fd);

// --- Formatted output -----------------------------------------------------------
// Formats the top n values as sprintf does, the deepest being the format, and
// pushes the text as a string. With `bytes`, the string is turned into bytes
// (through the context's character encoder) and removed; *bytes then points
// to them until the next push. With `convertNewlines`, each line feed becomes
// descriptor 1's end of line.
int FormatPrintf(InterpContext* ctx, int n, bool convertNewlines, uint8_t** bytes, int* length);
// The same with each line feed becoming the end of line of descriptor
// `newlineFd` (kNoNewlineFd: kept as it is).
inline constexpr int kNoNewlineFd = INT32_MIN;
int FormatPrintfForFd(InterpContext* ctx, int n, int newlineFd, uint8_t** bytes, int* length);

// --- Builtins by opcode -----------------------------------------------------------
int DispBuiltin(InterpContext* ctx, BuiltinCall call);  // disp
int RatBuiltin(InterpContext* ctx, BuiltinCall call);  // rat
int FormatBuiltin(InterpContext* ctx, BuiltinCall call);  // format
int SprintfBuiltin(InterpContext* ctx, BuiltinCall call);  // sprintf
int FprintfBuiltin(InterpContext* ctx, BuiltinCall call);  // fprintf

}  // namespace oxe
