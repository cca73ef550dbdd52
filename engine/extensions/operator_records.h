// Library records of the matrix operators. A library that replaces "mtimes",
// "mrdivide" or "mldivide" puts its record in front of the engine's builtin,
// and the compiler then compiles `*`, `/` or `\` to that record's extension
// instruction. A record that gives, as its selector word, the opcode of the
// builtin it replaces (OP_MTIMES, OP_MRDIVIDE, OP_MLDIVIDE) promises that on
// two real double scalars it answers what that opcode answers, and on a real
// double array and a real double scalar (the divisor, for a division) each
// element times, or divided by, the scalar, as the element-wise operator
// does: the machine then does the operation itself, without the call, in
// the instruction and in replayed scalar loops, so that a loop costs what it
// costs with the engine's own operators.
#pragma once

#include <cstdint>

#include "engine/extensions/extensions.h"
#include "engine/code/opcodes.h"

namespace oxe {

struct InterpContext;

// The operator opcode the record stands for, or 0 when it makes no promise
// (a plain record whose selector word is the opcode of its own name).
uint32_t ScalarOperatorOfRecord(const ExtFunctionRecord& record);

// The operator opcode the extension instruction `opcode`, called with two
// inputs and one output, stands for in this context; 0 for any other
// record, and in a sandboxed frame (whose calls check the record's group).
uint32_t ScalarOperatorOfInstruction(InterpContext* ctx, uint32_t opcode);

// `a op b` for an operator ScalarOperatorOfRecord answers: the left
// division is b / a.
[[gnu::always_inline]] inline double ApplyScalarOperator(uint32_t op, double a, double b) {
  return op == OP_MTIMES ? a * b : op == OP_MRDIVIDE ? a / b : b / a;
}

// The extension instruction `opcode` with two inputs and one output on the
// two real double scalars on top, done in place when it stands for an
// operator; false, having changed nothing, otherwise.
bool RunScalarOperatorInstruction(InterpContext* ctx, uint32_t opcode);

}  // namespace oxe
