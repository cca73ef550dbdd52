// The moves of an instance's values between the interpreter's value stack
// and its entry in the variable store: application variables, the texts of
// the instance (title, version, help and the two paths), the subplot
// parameters kept in `_ppl`, and the operations a host uses to read and
// write the application's variables by index.
//
// A row offset `back` counts rows backwards from the current one. Every
// operation that fails leaves the value stack as it was, and a value that
// does not fit the store (10009) leaves the stored value as it was too, so
// that the caller can grow the block and repeat.
#pragma once

#include <cstdint>

#include "framework/framework_context.h"
#include "framework/variables/name_table.h"

namespace oxe {

// IDs of the standard variables every instance stores.
enum InstanceVariableId : int32_t {
  kLayoutVariable = 100,          // _pl
  kPlotParametersVariable = 101,  // _ppl
  kScaleSyncVariable = 102,       // _ssync
  kCameraVariable = 103,          // _3d
  kTitleVariable = 104,
  kVersionVariable = 105,
  kHelpVariable = 106,
  kFilePathVariable = 107,
  kDataPathVariable = 108,
  kExchangeDataVariable = 38,  // _xdata
};

// An ID outside the variable range stands for an integer constant: the
// ID - 2^30 above it, the ID + 2^30 below it.
inline bool IsConstantId(int32_t id) { return id < kLowestVariableId || id > kHighestVariableId; }
inline int32_t ConstantIdValue(int32_t id) {
  return id > 0 ? id - (int32_t{1} << 30) : id + (int32_t{1} << 30);
}
// The ID for a constant from -2^30 to 2^30 - 1; false for any other.
inline bool ConstantIdFor(int64_t value, int32_t* id) {
  if (value < -(int64_t{1} << 30) || value >= (int64_t{1} << 30)) return false;
  *id = static_cast<int32_t>(value >= 0 ? value + (int64_t{1} << 30) : value - (int64_t{1} << 30));
  return true;
}

// --- Values ----------------------------------------------------------------------

// A constant pushes its number; a variable without value, or with a value
// of no cells, pushes []. On failure a named variable's name becomes the
// function name of the next error message.
int PushInstanceVariable(FrameworkContext* ctx, int32_t instance, int32_t back, int32_t variable);
// Stores a copy of the value at `depth`, which stays on the stack, and sets
// the instance's variables-changed flag.
int SetInstanceVariable(FrameworkContext* ctx, int32_t instance, int32_t back, int32_t variable, int depth);

// Selectors 't' title, 'v' version, 'h' help, 's' file path, 'd' data path
// (12 for any other). Pushes the stored text, else the application's own
// (an empty string when it has none; 'd' has none and answers 10041), or
// with storedOnly answers 10041.
int GetInstanceTextVariable(FrameworkContext* ctx, int32_t instance, char selector, bool storedOnly);
// Stores the UTF-8 text (null: []) into the current row, the row that
// GetInstanceTextVariable reads.
int SetInstanceTextVariable(FrameworkContext* ctx, int32_t instance, const char* text, int32_t length,
                            char selector);

// Element subplot + 1 of `_ppl`, from the current row or the one before;
// [] when there is none.
int GetSubplotParameter(FrameworkContext* ctx, int32_t instance, int32_t subplot, bool previousRow);
// Takes the value on top into element subplot + 1 of `_ppl` in the current
// row, filling the elements before it with []; a negative subplot only
// removes the value. 12 for a subplot past the 25 an instance holds.
int SetSubplotParameter(FrameworkContext* ctx, int32_t instance, int32_t subplot);

// --- Host operations: application variables (IDs above 108) by index in
// declaration order ------------------------------------------------------------

// 10010 when the index is past the last, 10042 when the instance has no entry.
int FindApplicationVariable(const uint8_t* store, int32_t instance, int32_t index, bool dumpableOnly,
                            int32_t* variable);
// The 28-byte field of the name table, not always terminated.
int GetVariableNameByIndex(FrameworkContext* ctx, int32_t instance, int32_t index, const char** name);
// -1 when no application variable has the name.
int32_t FindVariableIndexByName(FrameworkContext* ctx, int32_t instance, const char* name, int32_t length);
int PushApplicationVariable(FrameworkContext* ctx, int32_t instance, int32_t index);
// Takes the value on top; the derived variables that depend on it lose their values.
int SetApplicationVariable(FrameworkContext* ctx, int32_t instance, int32_t index);
// Opens an undo step for the host's changes.
int OpenHostUndoStep(FrameworkContext** holder, int32_t instance);
// The instance's handlers run again (change flag 0x02); nothing for an unknown instance.
void RequestRedraw(FrameworkContext* ctx, int32_t instance);
// The innermost call frame's local n.
int GetLocalVariableName(FrameworkContext* ctx, int n, const char** name, int* length);
int PushLocalVariable(FrameworkContext* ctx, int n);

}  // namespace oxe
