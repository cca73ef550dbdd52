// Inline functions: values that carry their own compiled code (made by
// `inline` and by anonymous functions), and running one.
#pragma once

namespace oxe {

struct BuiltinCall;
struct InterpContext;

// inline(text, names..., parameters, variableOutputs) with n arguments:
// compiles a whole function text, or an expression wrapped into a generated
// function, in `library`, and replaces the arguments by the inline value.
int InlineBuiltin(InterpContext* ctx, BuiltinCall call);

// Runs the inline value lying just below the top nargin values on them, in
// a frame of its own (the code stays in the value); the virtual machine
// continues into it. saveSegment: the frame returns to the current
// position; resumeCaller: its return re-enters the calling builtin.
int EnterInlineFunction(InterpContext* ctx, int library, int nargin, int nargout,
                        bool saveSegment, bool resumeCaller);

}  // namespace oxe
