// The second chance of an instruction that refused its operands: integer,
// character, logical and single operands become double and the instruction
// runs again, once.
#pragma once

#include <cstdint>

namespace oxe {

struct InterpContext;

// After `instruction` failed with *status (one of the statuses that send an
// instruction to class dispatch) on its top `nin` operands: when every
// operand is a numeric, character or logical array and at least one is not
// double, converts them all to double, moves the execution position back to
// the instruction, sets *status to 0 and answers true.
//
// Answers true with a memory status (1 or 3) in *status when the stacks lack
// room for the converted operands; nothing has changed then, so that the host
// can grow the block and repeat the instruction.
//
// Answers false, changing nothing, when the retry does not apply: an operand
// that is an object or anything else than an array of numbers, characters or
// truth values, operands that are all double already (a retry could only
// fail again: this is what keeps it to one), or an instruction whose operands
// on the stack need not be the ones it counts.
bool RetryWithDoubleOperands(InterpContext* ctx, const int16_t* instruction, int nin,
                             int* status);

}  // namespace oxe
