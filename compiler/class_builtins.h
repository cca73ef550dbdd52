// User classes: objects are structures stamped with a class identifier,
// optionally holding the parts of parent objects first. These are the
// builtins that make and inspect them, and the dispatch that sends an
// operator or builtin the engine refused for an object to the class's method.
#pragma once

#include <cstdint>

namespace oxe {

struct BuiltinCall;
struct InterpContext;

struct ValueEntry;
struct ExtFunctionRecord;

// Whether the value is an object of a user class.
bool IsObjectEntry(const ValueEntry* e);
// Copies at most 32 characters of `name` and a NUL to `text`.
bool CopyName(const char* name, int length, char* text, int* size);

// Class name of the top value; false when it has none. `text` receives at
// most 32 characters and a NUL.
bool GetTypeName(InterpContext* ctx, char* text, int* length);

int ClassBuiltin(InterpContext* ctx, BuiltinCall call);
int IsObjectBuiltin(InterpContext* ctx, BuiltinCall call);
int IsNullBuiltin(InterpContext* ctx, BuiltinCall call);
int IsaBuiltin(InterpContext* ctx, BuiltinCall call);
int SuperclassesBuiltin(InterpContext* ctx, BuiltinCall call);
// m: 1 returns the names as a list, otherwise they are printed.
int MethodsBuiltin(InterpContext* ctx, BuiltinCall call);
// Declares, inside a method, that its class takes precedence over (or
// yields to) the n classes named.
int SuperiortoBuiltin(InterpContext* ctx, BuiltinCall call);
int InferiortoBuiltin(InterpContext* ctx, BuiltinCall call);

// After `instruction` failed with `status`: calls the method of the
// object's class standing in for it or, without an object among the
// operands, runs the instruction again with its numeric operands as double
// (engine/vm/double_retry.h). Answers the status that stands (0 when handled).
int DispatchToClassMethod(InterpContext* ctx, const int16_t* instruction, int status,
                          bool* reload);

// The method record of native class `key` (128 * table + class number + 9)
// named `method` that accepts nin inputs and nout outputs (nout < 0: any
// record giving at most one output at least), in registration order; null
// when none. *safeGroup (may be null) tells whether the record lies in a
// safe ("!") group.
const ExtFunctionRecord* FindNativeMethod(InterpContext* ctx, int32_t key, const char* method,
                                          int nin, int nout, bool* safeGroup);

}  // namespace oxe
