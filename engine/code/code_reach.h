// How far an instruction reaches in its segment. Code may come from outside
// (a saved image, a host), so the loop reads a segment as a range of words
// and asks these whether an instruction lies whole inside it and where a
// jump lands: no instruction reads or jumps past the code it owns.
#pragma once

#include <array>
#include <cstdint>

#include "engine/code/opcodes.h"

namespace oxe {

// A double operand: opcode and four words.
inline constexpr int kLongestFixedInstruction = 5;

// Whether the whole instruction at `ip` lies before `end`; asked only in the
// last few words of a segment, where a fixed-length instruction might not fit.
bool InstructionFits(const int16_t* ip, const int16_t* end);

// A string operand must end inside the segment too.
bool StringFits(const int16_t* instruction, const int16_t* end);

// The words of each opcode's instructions where the opcode alone fixes them
// (every opcode but those with a string operand, and any whose length does
// not fit a byte: 0), so that a fetch in the last words of a segment checks
// the common instruction without a call. Inline: a loop whose jump back lies
// in those last words reads it every pass.
inline const uint8_t* FixedInstructionLengths() {
  static const std::array<uint8_t, 65536> lengths = [] {
    std::array<uint8_t, 65536> table{};
    for (uint32_t opcode = 0; opcode < table.size(); ++opcode) {
      if (opcode < kCoreOpcodeCount && OpcodeDescriptors()[opcode].operandKind >= OPERANDS_BYTE_STRING) continue;
      const int16_t word = static_cast<int16_t>(opcode);
      const int length = GetInstructionLength(&word);
      table[opcode] = length <= 255 ? static_cast<uint8_t>(length) : 0;
    }
    return table;
  }();
  return lengths.data();
}

// The target of a jump operand: the word after the whole instruction plus the
// offset; null when that lies outside the segment. Reckoned on addresses
// (every jump of the loop pays for it): the same answer as counting words
// from begin, in two comparisons.
inline const int16_t* JumpTarget(const int16_t* after, int16_t offset, const int16_t* begin, const int16_t* end) {
  const uintptr_t at = reinterpret_cast<uintptr_t>(after) + static_cast<uintptr_t>(intptr_t{offset} * 2);
  return at >= reinterpret_cast<uintptr_t>(begin) && at < reinterpret_cast<uintptr_t>(end)
             ? reinterpret_cast<const int16_t*>(at)
             : nullptr;
}

}  // namespace oxe
