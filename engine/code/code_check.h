// Compiled functions that come from outside (an engine image, the handlers
// of a state image) are examined before they are accepted: the virtual
// machine checks what it must while it runs, but a body that could never
// have been compiled is refused whole, at once, instead of failing
// somewhere later.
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

// The same measures for the code of an inline function value: `payload`
// (its `bytes` bytes, word-aligned) holds the code's length in words, then
// the code, which may not leave those words.
bool InlineCodeIsSound(InterpContext* ctx, const void* payload, int64_t bytes);

}  // namespace oxe
