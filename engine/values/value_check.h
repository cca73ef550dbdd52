// A diagnostic walk over the whole state of the value stacks: the call frames
// and the values between them, every entry's kind and payload layout against
// the normal forms (typed-array headers, fill bytes, list element records,
// cell and structure-array dimensions), and the tiling of the heap. Tests call
// it after every operation, the engine-image reader before it accepts stacks;
// it never changes the context.
#pragma once

#include <string>

namespace oxe {

struct InterpContext;

// Empty when everything holds; otherwise a description of the first fault.
std::string CheckValueStacks(InterpContext* ctx);

// The same walk as a plain answer, for stacks read from outside: it takes no
// memory but its own few words on the call stack.
bool ValueStacksAreSound(InterpContext* ctx);

}  // namespace oxe
