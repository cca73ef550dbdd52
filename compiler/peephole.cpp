// The peephole pass: jumps of freshly generated code skip nops, line
// markers that would be passed at once and chains of jumps; a jump to a
// return becomes the return; an empty loop over a range becomes a store of
// its last value. The code keeps its length: what goes becomes nops.

#include <cstdint>

#include "compiler/stages.h"
#include "engine/code/opcodes.h"

namespace oxe {
namespace {

constexpr int kSelfJump = -2;

bool IsJumping(int opcode) {
  return opcode == OP_JUMP || opcode == 331 || opcode == OP_JUMP_IF_FALSE || opcode == OP_CASE ||
         opcode == OP_FOR_ARRAY || opcode == OP_FOR_RANGE;
}

bool FitsOperand(int64_t distance) { return distance >= INT16_MIN && distance <= INT16_MAX; }

// True when every instruction in [from, to) is a nop or a line marker.
bool OnlyNopsAndMarkers(const int16_t* code, int from, int to) {
  for (int at = from; at < to; at += GetInstructionLength(code + at))
    if (code[at] != OP_NOP && code[at] != OP_LINE) return false;
  return true;
}

// Applies the first rule that fits the jumping instruction at p; true when
// the code changed.
bool Improve(int16_t* code, int length, int p, bool rewriteLoops) {
  const int opcode = code[p];
  const int d = code[p + 1];
  const int t = p + 2 + d;
  if (t < 0 || t >= length) return false;
  int64_t moved = d;
  const int target = code[t];
  if (target == OP_JUMP && t + 1 < length && code[t + 1] != kSelfJump) {
    moved = int64_t{d} + code[t + 1] + 2;
  } else if (target == OP_NOP) {
    moved = d + 1;
  } else if (target == OP_SKIP) {
    moved = d + 2;
  } else if (target == OP_LINE && t + 3 < length &&
             (code[t + 3] == OP_NOP || code[t + 3] == OP_LINE || code[t + 3] == OP_JUMP ||
              code[t + 3] == OP_SKIP)) {
    moved = d + 3;
  } else if (opcode == OP_JUMP && target == OP_RETURN) {
    code[p] = OP_RETURN;
    code[p + 1] = OP_NOP;
    return true;
  } else if (rewriteLoops && opcode == OP_FOR_RANGE && d >= 4 && p + 3 < length &&
             code[p + 2] == OP_STORE && t < length && code[t - 2] == OP_JUMP &&
             OnlyNopsAndMarkers(code, p + 4, p + d)) {
    // An empty loop leaves the loop variable at the range's last value.
    const int16_t slot = code[p + 3];
    code[p] = OP_RANGE_LAST;
    code[p + 1] = OP_STORE;
    code[p + 2] = slot;
    code[p + 3] = OP_JUMP;
    code[p + 4] = static_cast<int16_t>(d - 2);
    for (int w = p + 5; w <= p + d + 2; ++w) code[w] = OP_NOP;
    return true;
  } else {
    return false;
  }
  if (!FitsOperand(moved) || moved == d) return false;
  code[p + 1] = static_cast<int16_t>(moved);
  return true;
}

}  // namespace

void OptimizePeephole(int16_t* code, int length, bool rewriteLoops) {
  // Every change moves a target forward past a nop, marker or no-jump, or
  // shortens a chain of jumps; the bound only guards against the unforeseen.
  for (int pass = 0; pass <= length; ++pass) {
    bool changed = false;
    for (int p = 0; p < length; p += GetInstructionLength(code + p))
      if (IsJumping(code[p]) && p + 1 < length && Improve(code, length, p, rewriteLoops))
        changed = true;
    if (!changed) return;
  }
}

}  // namespace oxe
