// The instructions of the general dispatch whose work lies in other parts
// and is reached through the service table (1000 "Not supported" while an
// entry is empty): displaying, field and indexed reads, steps into
// elements, end and matrix rows, and references. They check their operands
// against the frame's values here and leave the loop with its dispatch.
#pragma once

#include <cstdint>

#include "engine/errors/errors.h"
#include "engine/frames/frames.h"
#include "engine/status.h"

namespace oxe {

struct InterpContext;

// What a service instruction did: its status, the word after it, and
// whether it may have entered new code (the loop then reads the position
// again when the status lets it go on).
struct ServiceStep {
  int status;
  const int16_t* next;
  bool mayEnter;
};

// Runs the service instruction `opcode`, whose operands begin at
// `operands`; the current frame's values begin at type-stack word
// `valuesStart`. The loop sends it only those instructions (any other
// opcode is illegal here).
ServiceStep RunServiceInstruction(InterpContext* ctx, uint32_t opcode, const int16_t* operands, int32_t valuesStart);

// 96 and 116 name an undefined input of the running function as an input
// argument; any other undefined local stays an undefined variable.
inline int AsUndefinedInput(InterpContext* ctx, int status, int variable) {
  if (status != kUndefinedVariable || !IsInputOfCurrentFunction(ctx, variable)) return status;
  return RaiseDetailedError(ctx, kUndefinedInputArgument, variable, 0, -1, nullptr);
}

}  // namespace oxe
