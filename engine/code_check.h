// Compiled functions that come from outside (an engine image) are examined
// before they are accepted: the virtual machine checks what it must while it
// runs, but a body that could never have been compiled is refused whole, at
// once, instead of failing somewhere later.
#pragma once

#include <cstdint>

namespace oxe {

struct InterpContext;

// Whether the compiled function at code-area word `start` is sound: its code
// header fits in its block (which ends where the next block that an entry
// owns begins, or at the code end); every instruction has a known opcode (an
// extension opcode names a registered record) and lies wholly in the block;
// every jump lands inside the body; every operand is in range (variables of
// the function, identifiers of the table, entries of the function table,
// counts not negative). The body ends at the first return or end
// instruction that no jump before it passes.
bool CompiledFunctionIsSound(InterpContext* ctx, int32_t start);

}  // namespace oxe
