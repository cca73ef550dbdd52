/*
 * Bounds tests for decoding near a segment's end: InstructionFits proves the length words present
 * before it computes a length from them, while StringFits expects its caller to know they are
 * readable.
 */
#include "engine/code/code_reach.h"

namespace oxe {

bool InstructionFits(const int16_t* ip, const int16_t* end) {
  const int64_t room = end - ip;
  if (room < 1) return false;
  const uint32_t opcode = Unsigned(*ip);
  if (opcode < kCoreOpcodeCount) {
    const int kind = OpcodeDescriptors()[opcode].operandKind;
    // A long string spreads its length over two words, hence three with the opcode.
    const int lengthWords = kind == OPERANDS_LONG_STRING ? 3 : kind >= OPERANDS_BYTE_STRING ? 2 : 1;
    if (room < lengthWords) return false;
  }
  return GetInstructionLength(ip) <= room;
}

bool StringFits(const int16_t* instruction, const int16_t* end) {
  return GetInstructionLength(instruction) <= end - instruction;
}

}  // namespace oxe
