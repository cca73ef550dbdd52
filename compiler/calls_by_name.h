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

struct BuiltinCall;
struct InterpContext;
struct ExtFunctionRecord;
struct BuiltinRecord;
struct ExecPosition;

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

// The virtual machine's call by name: `nameId` is the identifier of the
// name, `library` the calling frame's; the frame returns to the current
// execution position. A user function a name resolved to is remembered per
// identifier and library until anything changes what names resolve to (see
// InterpContext::nameGeneration); a call with an object of a user class
// among its arguments resolves afresh, since the class's methods come first.
int CallFunctionById(InterpContext* ctx, int nameId, int library, int nargin, int nargout);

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

// nargin and nargout (selector 0 and 1): without an input, the current
// frame's count; nargin(f) and nargout(f) replace the function designator on
// top by its input or output count.
int ArgCountBuiltin(InterpContext* ctx, BuiltinCall call);

// Name and length of a function reference's data; null and 0 when the data
// is malformed.
void GetFunctionRefText(const void* referenceData, int dataBytes, const char** name,
                        int* length);

// The library of the current frame; 0 when no frame is active.
int GetCurrentLibrary(InterpContext* ctx);

// Calls the function designated by the value below the top count - 1
// arguments: a name (at most 32 characters used), a function reference
// (resolved in its own library), a bound call (its first argument comes
// with it) or a reference to one of these. builtinsOnly takes names only
// and skips user functions. 125 without a designator, 46 for a value that
// designates no function, 211 for an empty name. On failure the designator
// and the arguments are left as they were.
int CallFunctionValue(InterpContext* ctx, bool builtinsOnly, int library, int count, int nargout,
                      bool saveSegment);

// feval (builtinOnly 0) and builtin (1) with nargin values, the first the
// function: the call is prepared for the virtual machine to run next.
int FevalBuiltin(InterpContext* ctx, BuiltinCall call);

// deal(a1, ..., an) for nargout outputs (first on top): n copies of a
// single argument, else the first nargout arguments; 126 for more.
int DealBuiltin(InterpContext* ctx, BuiltinCall call);
// fun2str(f): the source text of an inline function, the name of a
// function reference; 46 for anything else.
int Fun2strBuiltin(InterpContext* ctx, BuiltinCall call);
// isfun(x): whether x is an inline function or a function reference.
int IsfunBuiltin(InterpContext* ctx, BuiltinCall call);

// Takes the bound call at depth argIndex apart: its first argument takes its
// place and its function's name (at most 32 characters) goes to buffer.
int GetFunctionRefName(InterpContext* ctx, int argIndex, char* buffer, int* nameIdentifier);

// Pushes a reference to the function `name` (length -1: NUL-terminated; at
// most 32 characters kept), resolved in `library` when called.
int PushFunctionRef(InterpContext* ctx, const char* name, int length, int library);

// Whether a call of the function reference at `depth` runs sandboxed, from
// the mark after its name's NUL. One that sandboxed code made runs
// sandboxed when called on behalf of a sandbox (by a trusted function);
// outside any sandbox it is a name. One that a text checked as safe code
// made (data from outside) runs sandboxed wherever it is called.
bool ReferenceCallRunsSandboxed(InterpContext* ctx, int depth);

// The name string on top becomes a reference to that function, resolved in
// `library` when it is called: str2fun and the @name literal.
int Str2funBuiltin(InterpContext* ctx, BuiltinCall call);

// exist(name [, kind]): kind 'v' variables of the running frame, 'f' user
// functions already compiled, 'b' builtins; anything else all three.
int ExistBuiltin(InterpContext* ctx, BuiltinCall call);

// Input and output counts of the call instruction at `instruction`; 107 for
// an instruction that is no call.
int GetOpcodeArity(const int16_t* instruction, int* nin, int* nout);

// Whether class A takes precedence over class B by a declared relation.
bool IsClassSuperior(InterpContext* ctx, int32_t classA, int32_t classB);

// Runs the user function `name` of `library` on the top nargin values, for
// the host: the function's frame returns to the host. sandboxed: the frame
// runs sandboxed. 121, printed, when no compiled user function has that name.
int RunFunctionByName(InterpContext* ctx, const char* name, int library, int nargin, int nargout,
                      bool sandboxed, bool yieldOnBackwardJump);

// The execution position now: where a frame that saves it returns to.
ExecPosition CurrentPosition(const InterpContext* ctx);

// Runs a code value written on the data stack (a numeric value whose payload
// is instructions) in a frame of its own. The code lies on top, the nargin
// arguments below it: the code goes below the arguments and the frame below
// both, keeping `keep` results and returning to `caller` (null: to the
// host), and execution moves to the code's first word. A frame the type
// stack has no room for is refused with the code taken away again and the
// arguments as they were.
int EnterCodeBelowArguments(InterpContext* ctx, const ExecPosition* caller, int library,
                            int nargin, int keep, bool resumeCaller);

}  // namespace oxe
