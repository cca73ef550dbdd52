// Finding functions by name and calling them: what a name in OXE code
// denotes at run time (a user function of the library or of a library it
// uses, a function of an extension table, a core builtin), and the engine
// operations that look a function up, call one by name or call the function
// a builtin received as an argument.
//
// A call only prepares: it pushes the frame the function runs in and points
// the execution position at its first instruction; the running virtual
// machine continues into it, or the host calls ExecuteBytecode.
#pragma once

#include <cstdint>

namespace oxe {

struct InterpContext;
struct ExtFunctionRecord;
struct BuiltinRecord;

// What a name resolves to for a call with nargin inputs and nargout outputs
// (-1: not known). Each out pointer left null switches its kind of candidate
// off. On success exactly one of *functionIndex (>= 0), *extensionRecord and
// *builtinRecord is set; *opcode is the opcode of the record (357 + its
// global index for an extension record). Nothing found raises 121, or 191 /
// 192 when an extension record of that name refused the counts.
int ResolveFunctionName(InterpContext* ctx, const char* name, int library, int nargin,
                        int nargout, int* functionIndex, int32_t* classKey,
                        const ExtFunctionRecord** extensionRecord, int* opcode,
                        const BuiltinRecord** builtinRecord);

// Engine API slot 1: the arity of the function `name` (with a class, its
// method; without one, "name" or "Class::name") as seen from `library`.
// A user function is compiled when it has no code yet. Every out pointer may
// be null; the flags are bytes. 122 when nothing has that name.
int LookupFunction(InterpContext* ctx, const char* name, const char* className, int library,
                   bool searchUsed, int* nin, int* nout, uint8_t* varargin,
                   uint8_t* namedargin, uint8_t* varargout);

// Engine API slot 6: calls `name` on the top nargin values (nargout -1: as
// many outputs as the function gives by default). userFunctionsOnly refuses
// anything but a user function (122), builtinsOnly skips user functions.
// saveSegment: the frame returns to the current execution position.
int CallFunctionByName(InterpContext* ctx, const char* name, int library, int nargin,
                       int nargout, bool userFunctionsOnly, bool builtinsOnly, bool saveSegment);

// Engine API slot 2, for builtins: runs the function given by the value at
// depth argIndex (counted from the top, the nargin call arguments included:
// a name, a function reference or an inline function) on the top nargin
// values. With resumeBuiltin the calling builtin is called again when the
// function returns. 501 when a user break is pending.
int CallFunctionArg(InterpContext* ctx, int argIndex, int nargin, int nargout,
                    bool resumeBuiltin);

// The input and output counts of the function given by the value at depth
// argIndex (a name, a function reference or an inline function), looked up
// from `library` (with classId, that class's method).
int GetFunctionArg(InterpContext* ctx, int argIndex, int32_t classId, int library, int* nin,
                   int* nout);

// nargin(f) and nargout(f): replaces the function designator on top by its
// input (which 0) or output (which 1) count.
int PushFunctionArgCount(InterpContext* ctx, int library, int which);

// Name and length of a function reference's data; null and 0 when the data
// is malformed.
void GetFunctionRefText(const void* referenceData, int dataBytes, const char** name,
                        int* length);

// The library of the current frame; 0 when no frame is active.
int GetCurrentLibrary(InterpContext* ctx);

}  // namespace oxe
