// The fast paths of the loop (vm_loop.cpp): the instructions of scalar loops
// are dispatched straight to a fast path inside the loop, which does the
// plain case (real scalars, a range of doubles, a jump) without a call and
// hands anything else to the general dispatch. Here are their numbering, the
// table from opcode to fast path, and the small steps they share; the paths
// themselves stay in the loop, whose locals they use.
#pragma once

#include <cstdint>
#include <initializer_list>

#include "engine/code/code_reach.h"
#include "engine/code/opcodes.h"

namespace oxe {

// 0 is the general dispatch.
enum HotPath : uint8_t {
  kHotGeneral = 0,
  kHotLoad,
  kHotStore,
  kHotPushZero,
  kHotPushOne,
  kHotPushWord,
  kHotPushDouble,
  kHotPlus,
  kHotMinus,
  kHotTimes,
  kHotDivide,
  kHotLeftDivide,
  kHotCompare,
  kHotJump,
  kHotJumpIfFalse,
  kHotJumpIfTrue,
  kHotForRange,
  kHotLine,
  kHotCall,
  kHotReturn,
  kHotIndexing,
  kHotText,
  kHotListOfOne,
  kHotPathCount
};

// The loop's dispatch to the fast path of each number (a label of the loop
// named after it), for a compiler without computed goto.
#define OXE_HOT_DISPATCH_BY_SWITCH(path)          \
  switch (path) {                                 \
    case kHotLoad: goto hot_load;                 \
    case kHotStore: goto hot_store;               \
    case kHotPushZero: goto hot_push_zero;        \
    case kHotPushOne: goto hot_push_one;          \
    case kHotPushWord: goto hot_push_word;        \
    case kHotPushDouble: goto hot_push_double;    \
    case kHotPlus: goto hot_plus;                 \
    case kHotMinus: goto hot_minus;               \
    case kHotTimes: goto hot_times;               \
    case kHotDivide: goto hot_divide;             \
    case kHotLeftDivide: goto hot_left_divide;    \
    case kHotCompare: goto hot_compare;           \
    case kHotJump: goto hot_jump;                 \
    case kHotJumpIfFalse: goto hot_jump_if_false; \
    case kHotJumpIfTrue: goto hot_jump_if_true;   \
    case kHotForRange: goto hot_for_range;        \
    case kHotLine: goto hot_line;                 \
    case kHotCall: goto hot_call;                 \
    case kHotReturn: goto hot_return;             \
    case kHotIndexing: goto hot_indexing;         \
    case kHotText: goto hot_text;                 \
    case kHotListOfOne: goto hot_list_of_one;     \
    default: goto general;                        \
  }

// Indexed by every 16-bit opcode, so that the dispatch needs no bound test;
// extension opcodes take the general dispatch.
struct HotPathTable {
  uint8_t path[65536] = {};
  constexpr HotPathTable() {
    path[OP_LOAD] = kHotLoad;
    path[OP_STORE] = kHotStore;
    path[OP_PUSH_ZERO] = kHotPushZero;
    path[OP_PUSH_ONE] = kHotPushOne;
    path[OP_PUSH_WORD] = kHotPushWord;
    path[OP_PUSH_DOUBLE] = kHotPushDouble;
    path[OP_PLUS] = kHotPlus;
    path[OP_MINUS] = kHotMinus;
    path[OP_MTIMES] = kHotTimes;
    path[OP_TIMES] = kHotTimes;
    path[OP_RDIVIDE] = kHotDivide;
    // On two real scalars the matrix divisions are the plain quotients.
    path[OP_MRDIVIDE] = kHotDivide;
    path[OP_MLDIVIDE] = kHotLeftDivide;
    for (const uint32_t op : {OP_EQ, OP_NE, OP_LT, OP_GT, OP_LE, OP_GE}) path[op] = kHotCompare;
    path[OP_JUMP] = kHotJump;
    path[OP_JUMP_IF_FALSE] = kHotJumpIfFalse;
    path[OP_JUMP_IF_TRUE] = kHotJumpIfTrue;
    path[OP_FOR_RANGE] = kHotForRange;
    path[OP_LINE] = kHotLine;
    path[OP_CALL_BY_NAME] = kHotCall;
    path[OP_RETURN] = kHotReturn;
    path[OP_PUSH_REFERENCE] = kHotIndexing;
    path[OP_PUSH_TARGET_REFERENCE] = kHotIndexing;
    path[OP_PUSH_BYTE_STRING] = kHotText;
    path[OP_PUSH_WORD_STRING] = kHotText;
    path[OP_LIST_LITERAL] = kHotListOfOne;
  }
};
inline constexpr HotPathTable kHotPaths;
// Every opcode to the general dispatch: the table while fast paths are off.
inline constexpr struct {
  uint8_t path[65536] = {};
} kNoHotPaths;

inline uint8_t HotPathOf(uint32_t opcode) { return kHotPaths.path[opcode & 0xFFFF]; }

// The operator of an arithmetic fast path (kHotPlus to kHotLeftDivide) on two
// reals.
[[gnu::always_inline]] inline double ApplyArithmetic(uint8_t path, double a, double b) {
  return path == kHotPlus    ? a + b
         : path == kHotMinus ? a - b
         : path == kHotTimes ? a * b
         : path == kHotDivide ? a / b
                              : b / a;
}

// Whether a conditional jump that takes a logical value lies whole at `at`
// and would jump inside the segment without suspending; then *target is
// where it jumps and *jumpWhenTrue on which answer.
[[gnu::always_inline]] inline bool ConditionalJumpAt(const int16_t* at, const int16_t* begin, const int16_t* end,
                                                     bool yieldOnBackwardJump, bool* jumpWhenTrue,
                                                     const int16_t** target) {
  if (end - at < 2) return false;
  const uint32_t opcode = Unsigned(at[0]);
  if (opcode != OP_JUMP_IF_FALSE && opcode != OP_JUMP_IF_TRUE) return false;
  const int16_t offset = at[1];
  if (opcode == OP_JUMP_IF_FALSE && offset < 0 && yieldOnBackwardJump) return false;
  *target = JumpTarget(at + 2, offset, begin, end);
  *jumpWhenTrue = opcode == OP_JUMP_IF_TRUE;
  return *target != nullptr;
}

}  // namespace oxe
