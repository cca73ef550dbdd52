// Re-entry of library builtins that call functions.
//
// A library builtin that must call a function given as an argument (apply,
// cellfun, a solver calling its objective) never runs that function itself:
// it sets the call up, returns, lets the virtual machine run the function,
// and is then called again with the function's results. Its whole state
// lives on the value stack, so such builtins nest and recurse freely.
//
// Writing a re-entrant builtin fn(ctx, nargin, nargout, cookie):
//   - nargin >= 0: the first call. Check the arguments, push the work state
//     (counters as scalars, accumulators as lists) above them, push the
//     arguments of the first call and call
//         CallFunctionArg(ctx, depthOfTheFunction, nin, nout, true)
//     (compiler/calls_by_name.h); when it answers 0, return 0 at once.
//   - nargin < 0: the function returned k = -1 - nargin values, first
//     output on top, above the arguments and the work state; nargout is the
//     first call's. Consume them, then either set up the next call the same
//     way (return 0) or remove the arguments and work state and leave the
//     final results (first output on top).
//   - A refusal for lack of room (1, 3) leaves every value where it was, the
//     k results included: the re-entry is repeated once the block has grown.
//   - An error in the called function unwinds past the builtin: it is not
//     called again, and the error handler drops its arguments and state.
//   - A builtin that calls many times keeps what it gathers in one list
//     lying just below the results (MakeList(ctx, k, true, ...) appends
//     them; TakeLastElements takes them back for a refusal), so that its
//     arguments stay a few values deep whatever the count
//     (compiler/higher_order.cpp is the model).
//
// Engine side: a frame pushed with its resume flag set (CallFunctionArg
// sets it) arms a re-entry when it returns (ArmReentry: the position goes
// back to the extension instruction that called it and a marker holding k
// lies on the results); the extension instruction, finding the marker,
// takes it (TakeReentry) and calls its record through
// CallExtensionByOpcode with nargin -1 - k. Kept on the stack, the pending
// re-entry survives a retry after growth, a yield or a task switch.
#pragma once

namespace oxe {

struct InterpContext;

// After a frame with the resume flag returned `results` values and the
// caller's position was restored: when that position follows an extension
// instruction, points it back at the instruction and pushes the marker
// (the caller made room for one entry). False when there is nothing to
// re-enter (the frame returned to the host, or to other code).
bool ArmReentry(InterpContext* ctx, int results);

// True when a re-entry is pending on top of the stack. The builtin's
// arguments may then be fewer than the instruction passed at first: a
// first call may have gathered some of them (named options) into one.
bool ReentryPending(InterpContext* ctx);
// At an extension instruction: true, with the marker removed and
// *results set, when a re-entry is pending on top of the stack.
bool TakeReentry(InterpContext* ctx, int* results);

// Puts back the marker TakeReentry removed, when the re-entered builtin
// refused for lack of room and the instruction will be repeated.
void RestoreReentry(InterpContext* ctx, int results);

}  // namespace oxe
