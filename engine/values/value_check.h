// A diagnostic walk over the whole state of the value stacks: the call frames
// and the values between them, every entry's kind and payload layout against
// the normal forms (typed-array headers, fill bytes, list element records,
// cell and structure-array dimensions), and the tiling of the heap. Tests call
// it after every operation, the engine-image reader before it accepts stacks;
// it never changes the context.
#pragma once

#include <cstdint>
#include <string>

namespace oxe {

struct InterpContext;

// Empty when everything holds; otherwise a description of the first fault.
std::string CheckValueStacks(InterpContext* ctx);

// The same walk as a plain answer, for stacks read from outside: it takes no
// memory but its own few words on the call stack.
bool ValueStacksAreSound(InterpContext* ctx);

// The same checks of one value, {flags, size, aux} and its `size` units of
// payload at `payload`, laid out as its kind requires: for a value read from
// outside before it is pushed.
bool ValueLayoutIsSound(int32_t flags, int32_t size, int32_t aux, const void* payload);

}  // namespace oxe
