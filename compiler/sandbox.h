// The sandbox: code given to `sandbox`, and functions read from untrusted
// places, run in frames marked sandboxed. Such frames reach only the safe
// ("!") groups of the extension tables, may declare no global or persistent
// variable, and cannot catch the security violations they cause. A function
// marked trusted by `sandboxtrust` runs unsandboxed even when sandboxed code
// calls it; frames it calls inherit that.
#pragma once

#include <cstdint>

namespace oxe {

struct InterpContext;

// Extension functions of the core library (group "@OXE").
// sandbox(code [, variables]): runs the code text in a new sandboxed frame,
// starting from the fields of a structure (or the pairs of a list) given
// as variables; with one output it returns the structure of the variables
// the code left. A refusal leaves the arguments as they were.
int SandboxBuiltin(InterpContext* ctx, int nargin, int nargout, intptr_t cookie);
// sandboxtrust(f): f a function name or reference. Marks the function's
// compiled code trusted (it is compiled first when it has no code yet).
int SandboxTrustBuiltin(InterpContext* ctx, int nargin, int nargout, intptr_t cookie);

// Gives the current frame the sandbox state a function's code header asks
// for: trusted code runs unsandboxed, sandboxed code sandboxed; any other
// code keeps what its frame inherited from its caller.
void ApplyCodeTrust(InterpContext* ctx, int16_t headerFlags);

// True when no compiled function calls an extension record registered
// before the first record named "&&extUsageCheckBarrier" (before the end of
// all records when there is no such marker).
bool CheckExtensionBarrier(InterpContext* ctx);

}  // namespace oxe
