// Code compiled for one use and kept on the data stack: eval texts, command
// lines and texts the host prepares. Each operation only prepares: it pushes
// the frame the code runs in, leaves the code value above it and points the
// execution position (segment 3, the data stack) at the code; the running
// virtual machine continues into it, or the host calls ExecuteBytecode while
// it answers 500.
#pragma once

namespace oxe {

struct BuiltinCall;
struct InterpContext;

// Compiles `text` (length bytes) and prepares it to run. nargout: values
// the text must leave (0: a script). variablesFromList: the new frame's
// variables are the list or structure on top. returnVariables: the code ends
// by pushing the structure of its variables. library: whose functions are
// in scope. newFrame: the text gets a scope of its own; otherwise it runs
// against the variables of the workspace or of the innermost function, and
// the workspace's table grows as the text needs. loadPending: the functions
// the code refers to are compiled now. lateBinding: unknown names are
// called by name when they run. ansMode: unassigned results go to "ans".
// skipDefinitions: function definitions in the text are skipped.
// saveSegment: the frame returns to the current execution position.
int EvalText(InterpContext* ctx, const char* text, int length, int nargout,
             bool variablesFromList, bool returnVariables, int library, bool newFrame,
             bool loadPending, bool lateBinding, bool ansMode, bool skipDefinitions,
             bool saveSegment);

// A line of the command line (length -1: NUL-terminated): the functions it
// defines go to the library "_cli", the rest is prepared to run in the
// workspace. 500 when the line is ready to run; an error is printed on
// descriptor 2 with its location and returned.
int ExecuteCommandLine(InterpContext* ctx, const char* text, int length, bool ansMode);

// Engine API slot 7: compiles a list of expressions at top level for the
// host (length -1: NUL-terminated); *resultCount receives their number,
// which the frame returns. The caller runs ExecuteBytecode.
int PrepareEvalText(InterpContext* ctx, const char* text, int length, int* resultCount);

// eval(text): compiles the text in the scope of the running frame's
// variables and prepares it to run next, giving nargout values to the
// calling instruction (with nargout < 0 none, and a void value).
int EvalBuiltin(InterpContext* ctx, BuiltinCall call);

// Passes an event to the host's notification callback; 0 without one.
int CallHostNotify(InterpContext* ctx, int code, int a, int b, const char* text, int length);

}  // namespace oxe

#include <cstdint>

namespace oxe {

// Pushes an inline-function value compiled from the text (length -1:
// NUL-terminated) for nargout outputs, in `library`.
int CompileToCodeValue(InterpContext* ctx, const char* text, int length, int library,
                       int nargout);

// Runs `words` (the end instruction is appended) in a new frame whose
// arguments are the top nargin values; extraLocals cells without value come
// first in its cell table. saveSegment: the frame returns to the current
// position. The virtual machine continues into it.
int EnterCodeSequence(InterpContext* ctx, const int16_t* words, int wordCount, int nargin,
                      int nargout, int extraLocals, int library, bool saveSegment);

}  // namespace oxe
