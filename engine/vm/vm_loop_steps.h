// Pieces of the loop (vm_loop.cpp) that use nothing of its own state but
// what they are given: the count toward the break poll of instructions a
// fast path passes over, a caller's position as one word, the places found
// to offer no fast way, the builtins computed in place by the general
// dispatch, and the load fused with the operator and the store or jump that
// follow it. Each is in line, so that the loop keeps its values in
// registers as if it were written out there.
#pragma once

#include <cstdint>
#include <cstring>

#include "engine/code/builtin_table.h"
#include "engine/code/code_reach.h"
#include "engine/code/opcodes.h"
#include "engine/context.h"
#include "engine/frames/frame_slots.h"
#include "engine/frames/frames.h"
#include "engine/indexing/indexed_steps.h"
#include "engine/status.h"
#include "engine/values/stack_ops.h"
#include "engine/vm/hot_paths.h"
#include "engine/vm/scalar_operators.h"
#include "engine/vm/scalar_variables.h"
#include "engine/vm/vm_internal.h"

namespace oxe {

inline constexpr int kPollEvery = 501;  // a poll at the 503rd cycle start, then every 503

// Instructions a fast path passes over in one step, counted toward the poll
// as each would have counted at its cycle start from `counted` (the poll
// count before them): when the count passes kPollEvery after one of them,
// the poll comes before the instruction that follows it, `pollBefore`, and
// the count starts again.
struct PassedOver {
  int counted;
  const int16_t* pollBefore = nullptr;
  void count(const int16_t* next) {
    if (counted > kPollEvery) {
      pollBefore = next;
      counted = 0;
    } else {
      ++counted;
    }
  }
};

// After an operation that may have entered new code, the position is read
// again when it succeeded, suspended or stopped for the debugger.
inline bool Reenters(int status) { return status == kOk || status == kSuspended || status == kDebugging; }

// The builtins that may enter new code: the position after them is stored
// first and read again afterwards.
inline bool EntersCode(uint32_t opcode) {
  return opcode == OP_SUBSASGN || (opcode >= OP_EVAL && opcode <= OP_BUILTIN);
}

// A caller's position, its segment and offset, as one word: the two words a
// frame keeps of it, read together.
static_assert(kFrameCallerOffset == kFrameCallerSegment + 1, "the caller's segment and offset are adjacent");
inline uint64_t CallerPosition(int32_t segmentKind, int32_t offset) {
  return uint64_t{static_cast<uint32_t>(segmentKind)} | uint64_t{static_cast<uint32_t>(offset)} << 32;
}
inline uint64_t CallerPositionOf(const int32_t* frame) {
  uint64_t position;
  std::memcpy(&position, frame + kFrameCallerSegment, sizeof position);
  return position;
}

// What the loop knew of the caller of a call made by the fast path, where
// the callee's plain return goes on.
struct KnownCaller {
  int frame;  // the callee's frame
  // Where the callee's frame says its caller goes on: the segment and the
  // offset, its two words as the frame holds them, compared as one.
  uint64_t position;
  const int16_t* ip;
  const int16_t* begin;
  const int16_t* end;
  const BlockOffset* area;
  BlockOffset areaAt;
  int32_t valuesStart;
  int variableFrame, variableFrameFor;
};

// Places in the code found to offer no fast way, a few of each kind by
// their address (a loop may have several), and the name generation then:
// not looked at again while the names stand. Forgetting one only costs
// the look, but a site forgotten at every pass pays it at every pass: the
// low bits of a site's word pick one of eight places, and a site may also
// take the place after its own, so that two sites of one loop that pick
// one place (eight words apart; with four places and no second one, the
// loads of [x; y], four words apart, took one place in turn) are both
// kept.
struct SitesSeen {
  struct Site {
    const int16_t* at = nullptr;
    uint32_t generation = 0;
  };
  static constexpr int kKept = 8;  // a power of two
  Site kept[kKept];
  [[gnu::always_inline]] static int PlaceOf(const int16_t* site) {
    return static_cast<int>((reinterpret_cast<uintptr_t>(site) >> 1) & (kKept - 1));
  }
  [[gnu::always_inline]] static bool Holds(const Site& s, const int16_t* site, const InterpContext* ctx) {
    return site == s.at && ctx->nameGeneration == s.generation;
  }
  [[gnu::always_inline]] bool seen(const int16_t* site, const InterpContext* ctx) const {
    const int place = PlaceOf(site);
    return Holds(kept[place], site, ctx) || Holds(kept[(place + 1) & (kKept - 1)], site, ctx);
  }
  // Into its own place when that holds no site of the names now, else into
  // the place after.
  void note(const int16_t* site, const InterpContext* ctx) {
    const int place = PlaceOf(site);
    Site& own = kept[place];
    const bool ownTaken = own.at != nullptr && own.at != site && own.generation == ctx->nameGeneration;
    (ownTaken ? kept[(place + 1) & (kKept - 1)] : own) = {site, ctx->nameGeneration};
  }
};

// Whether the current frame holds at least n values above type-stack word
// `valuesStart`, where its values begin.
[[gnu::always_inline]] inline bool HasValues(InterpContext* ctx, int32_t valuesStart, int64_t n) {
  return n >= 0 && int64_t{ctx->typeTop} - valuesStart >= kEntryWords * n;
}

// Whether the instruction at ip, in the last words of its segment (past the
// last address from which any instruction fits), runs past the segment's
// end: its length is checked from the table when the opcode fixes it, from
// its operands otherwise (and nothing fits at or past the end).
[[gnu::always_inline]] inline bool RunsPastEnd(const int16_t* ip, const int16_t* end) {
  const int64_t room = end - ip;
  const int length = room >= 1 ? FixedInstructionLengths()[Unsigned(*ip)] : 0;
  return (length == 0 || length > room) && !InstructionFits(ip, end);
}

// The cycle start forgets where the last error was raised.
[[gnu::always_inline]] inline void ForgetErrorLocation(InterpContext* ctx) {
  ctx->errorFunction = -1;
  ctx->errorLine = -1;
  ctx->errorLocationFlag = 0;
  ctx->errorFunctionName[0] = '\0';
}

// numel(v), length(v), isempty(v), size(v, k), or a reduction of a real
// vector (sum(v), max(v) ...) right after the load of v at `load` (`next`
// the opcode after it, 0 past the words where any instruction fits), as the
// loop answers it from v's value where it lies: a builtin of the tables
// right after the load is read here; size's literal k, when one follows, by
// ReadShapeQuestion.
[[gnu::always_inline]] inline bool AsksShapeOfLoad(const int16_t* load, const int16_t* end, uint32_t next,
                                                   ShapeQuestion* question) {
  bool asked = false;
  if (next < kCoreOpcodeCount) {
    const ShapeQueryForm& form = shapeQueries.of[next];
    asked = form.builtin != nullptr && form.query != ShapeQuery::kDimension && StandsForBuiltin(form);
    if (asked) *question = {form.query, 0, 3, load + 2, false};  // the load's two words and the builtin's
    // sum(v), max(v) ...: one input, one output.
    const RealVectorReductionForm& reduction = realVectorReductions.of[next];
    if (!asked && reduction.kernel != nullptr) {
      const int words = 3 + reduction.operandCount;
      asked = end - load >= words && load[3] == 1 && (reduction.operandCount == 1 || load[4] == 1) &&
              StandsForBuiltin(reduction);
      if (asked) *question = {ShapeQuery::kNone, 0, words, load + 2, false, &reduction};
    }
  }
  // size(v, k): only where a builtin of the table follows the literal (not
  // in v + 1, v .^ 2, whose operator is looked at here without the call).
  if (!asked && (next == OP_PUSH_ONE || next == OP_PUSH_WORD)) {
    const int16_t* const after = load + 2 + (next == OP_PUSH_ONE ? 1 : 2);
    asked = end - after >= 1 && Unsigned(*after) < kCoreOpcodeCount &&
            shapeQueries.of[Unsigned(*after)].builtin != nullptr && ReadShapeQuestion(load, end, question);
  }
  return asked;
}

// A switch's case (its value compared with the switch value, *jump when it
// does not match) or a for loop's step (*jump when the loop is over).
[[gnu::always_inline]] inline int StepCaseOrFor(InterpContext* ctx, uint32_t opcode, bool* jump) {
  if (opcode != OP_CASE) return opcode == OP_FOR_ARRAY ? StepForArray(ctx, jump) : StepForRange(ctx, jump);
  bool match = false;
  const int status = TestCase(ctx, &match);
  *jump = !match;
  return status;
}

// The builtins' in-place forms the loop computes without their calls; none
// where fast paths are off.
struct InPlaceForms {
  const RealScalarForm* scalarKernels;              // on a real scalar
  const RealScalarBinaryForm* scalarBinaryKernels;  // on two (min, max, atan2, rem, mod)
  const FrameCountForm* frameCounts;                // nargin and nargout of the running function
  const RealVectorReductionForm* vectorReductions;  // sum, prod, mean, max, min of a real vector
  bool joinsRealArrays;                             // the joins of real arrays in place
  bool turnsRealVectors;                            // x' and x.' of a real vector
};
inline constexpr RealScalarKernelTable kNoScalarKernels{};
inline constexpr RealScalarBinaryKernelTable kNoScalarBinaryKernels{};
inline constexpr FrameCountTable kNoFrameCounts{};
inline constexpr RealVectorReductionTable kNoVectorReductions{};
[[gnu::always_inline]] inline InPlaceForms InPlaceFormsOf(bool fastPaths) {
  return {fastPaths ? realScalarKernels.of : kNoScalarKernels.of,
          fastPaths ? realScalarBinaryKernels.of : kNoScalarBinaryKernels.of,
          fastPaths ? frameCounts.of : kNoFrameCounts.of,
          fastPaths ? realVectorReductions.of : kNoVectorReductions.of, fastPaths, fastPaths};
}

// The elements of the value on top when it is a real double vector (a row
// or a column) with at least one, and in *n their count; null otherwise.
[[gnu::always_inline]] inline uint64_t* RealVectorOnTop(InterpContext* ctx, int32_t* n) {
  const int32_t* const entry = TypeStack(ctx) + ctx->typeTop - kEntryWords;
  if (!IsRealVectorRecord(entry[0], entry[1], entry[2])) return nullptr;
  *n = entry[1];
  return DataStack(ctx) + ctx->dataUsed - entry[1];
}

// A builtin that the general dispatch computes where its values lie, the
// builtin opcode `opcode` with its operands at `operands`: the operand
// words it passed, or -1 when the builtin is to be called after all (a form
// that stands for it answers the same value and changes nothing else).
[[gnu::always_inline]] inline int RunInPlaceForm(InterpContext* ctx, const InPlaceForms& forms, uint32_t opcode,
                                                 const int16_t* operands, int32_t valuesStart) {
  if (opcode >= kCoreOpcodeCount) return -1;
  // A builtin of one input and one output with an in-place form for a
  // real scalar (abs, the roundings, sin, exp, sqrt of x >= 0 ...) on one:
  // computed where the value lies, without the call and the cycle start
  // that follows it; and so over each element of a small real array
  // (sin(t), abs(v)).
  const RealScalarForm& form = forms.scalarKernels[opcode];
  if (form.kernel != nullptr && StandsForBuiltin(form) && HasValues(ctx, valuesStart, 1)) {
    if (IsRealScalar(TypeStack(ctx) + ctx->typeTop - kEntryWords)) {
      uint64_t* const top = DataStack(ctx) + ctx->dataUsed - 1;
      double x;
      std::memcpy(&x, top, sizeof x);
      if (FormTakes(form, x)) {
        x = form.kernel(x);
        std::memcpy(top, &x, sizeof x);
        return 0;
      }
    } else if (RealScalarFormOverArray(ctx, form)) {
      return 0;
    }
  }
  // A builtin that reduces a real vector to one number (sum(v), max(v),
  // mean(v) ...), given one input and asked one output: computed over the
  // vector where it lies, its number left in the vector's place.
  const RealVectorReductionForm& reduction = forms.vectorReductions[opcode];
  if (reduction.kernel != nullptr && operands[0] == 1 && (reduction.operandCount == 1 || operands[1] == 1) &&
      HasValues(ctx, valuesStart, 1) && StandsForBuiltin(reduction)) {
    int32_t n = 0;
    if (uint64_t* const elements = RealVectorOnTop(ctx, &n)) {
      const double answer = reduction.kernel(reinterpret_cast<const double*>(elements), n);
      std::memcpy(elements, &answer, sizeof answer);
      int32_t* const entry = TypeStack(ctx) + ctx->typeTop - kEntryWords;
      entry[1] = 1;
      entry[2] = 1;
      ctx->dataUsed -= n - 1;
      return reduction.operandCount;
    }
  }
  // x' and x.' of a real row or column: its count of columns changed.
  const RealTransposeForm* const turn = opcode == realTranspose.opcode            ? &realTranspose
                                        : opcode == realConjugateTranspose.opcode ? &realConjugateTranspose
                                                                                  : nullptr;
  if (forms.turnsRealVectors && turn != nullptr && turn->builtin != nullptr && HasValues(ctx, valuesStart, 1) &&
      StandsForBuiltin(*turn)) {
    int32_t n = 0;
    if (RealVectorOnTop(ctx, &n) != nullptr) {
      int32_t* const entry = TypeStack(ctx) + ctx->typeTop - kEntryWords;
      entry[2] = entry[2] == 1 ? n : 1;
      return 0;
    }
  }
  // A builtin of two inputs and one output with an in-place form on
  // two real scalars (max(x, 0), mod(k, n)): computed where they lie; and
  // so element by element over small real arrays (max(v, 0), v .^ 2),
  // where the builtin works so.
  const RealScalarBinaryForm& pair = forms.scalarBinaryKernels[opcode];
  if (pair.kernel != nullptr && (pair.operandCount == 0 || (operands[0] == 2 && operands[1] == 1)) &&
      HasValues(ctx, valuesStart, 2) && StandsForBuiltin(pair)) {
    double a, b;
    if (ReadTwoRealScalars(ctx, &a, &b)) {
      if (FormTakes(pair, a, b)) {
        ReplaceTwoByReal(ctx, pair.kernel(a, b));
        return pair.operandCount;
      }
    } else if (pair.elementwise && RealBinaryFormOverArrays(ctx, pair)) {
      return pair.operandCount;
    }
  }
  // [a b ...] and [a; b; ...] of real scalars, rows or matrices whose
  // elements already lie in the result's order (a point, a row and a
  // number, the rows of a literal matrix): made where they lie.
  if ((opcode == OP_HORZCAT || opcode == OP_VERTCAT) && forms.joinsRealArrays && operands[0] >= 1 &&
      HasValues(ctx, valuesStart, operands[0]) && StandsForBuiltin(realJoin) &&
      (JoinRealScalarsInPlace(ctx, operands[0], opcode == OP_VERTCAT) ||
       JoinRealArraysInPlace(ctx, operands[0], opcode == OP_VERTCAT)))
    return 1;
  // nargin or nargout without an input (a function giving its inputs
  // defaults asks at every call): the frame's count, pushed as the
  // builtin would push it.
  const FrameCountForm& counted = forms.frameCounts[opcode];
  if (counted.which != 0 && operands[0] == 0 && StandsForBuiltin(counted) &&
      PushScalarInPlace(ctx, FrameArgCount(ctx, counted.which)) == kOk)
    return 1;  // the count of inputs
  return -1;
}

// What the fused load did: nothing, the loaded value (`*loaded`, to which a
// builtin's in-place form was applied when `*lead` is 1) going on as a
// push; or all its instructions, the loop going on at `next` with `counted`
// more toward the poll. `kJumpedBack`: the last of them jumps back to the
// start of a loop at `next`, which the loop enters.
struct FusedLoad {
  enum Outcome : uint8_t { kNotFused, kFused, kJumpedBack };
  Outcome outcome = kNotFused;
  const int16_t* next = nullptr;
  int counted = 0;
};

// Whether the instruction after the load whose operand is at `load` loads
// a call's last argument (the v of x + f(v), of f(x, v)), the call coming
// right after it: FuseLoad, finding the call where it looks for an
// operator, would refuse the load. `roomyUpTo`: see LastRoomyAddress.
[[gnu::always_inline]] inline bool NextLoadsLastArgument(const int16_t* load, intptr_t roomyUpTo) {
  return reinterpret_cast<intptr_t>(load + 3) <= roomyUpTo && Unsigned(load[1]) == OP_LOAD &&
         Unsigned(load[3]) == OP_CALL_BY_NAME;
}

// Fused: the load of a real scalar (`*loaded`, of the variable at operand
// `load[0]` in variables' frame `frame`), a second operand (a real scalar
// variable or a literal), an operator on both and a store of its result or
// a conditional jump on it, run as one dispatch without the values going
// through the stack. Only when every one of them would have taken its fast
// path and gone on without the cycle start (and the stacks have the room
// the pushes would have needed); the poll count advances by the
// instructions that count toward it.
// A builtin with an in-place form right after the load (the abs of
// abs(x) + 1) is applied to the value as its own step would apply it on
// top of the stack, when both would have gone on without the cycle
// start: what follows fuses with its answer as with a loaded value.
// `*lead` is its length; it counts toward the poll.
[[gnu::always_inline]] inline FusedLoad FuseLoad(InterpContext* ctx, int frame, const int16_t* load,
                                                 const int16_t* begin, const int16_t* end, int32_t valuesStart,
                                                 const RealScalarForm* scalarKernels, int pollCount, int skipLimit,
                                                 bool yieldOnBackwardJump, double* loaded, int* lead) {
  if (!RoomForScalars(ctx, 2)) return {};
  double a = *loaded;
  const int16_t* second = load + 1;  // the second operand's instruction
  uint32_t secondOpcode = end - second >= 2 ? Unsigned(*second) : 0;
  // Its length, and whether it counts toward the poll (the pushes of
  // zero and one do not).
  int length = 0, counted = 1;
  auto measureOperand = [&]() __attribute__((always_inline)) {
    switch (secondOpcode) {
      case OP_LOAD:
      case OP_PUSH_WORD: length = 2, counted = 2 + *lead; break;
      case OP_PUSH_DOUBLE: length = 5, counted = 2 + *lead; break;
      case OP_PUSH_ONE:
      case OP_PUSH_ZERO: length = 1, counted = 1 + *lead; break;
      default: break;
    }
  };
  measureOperand();
  // Looked for only where no operand follows the load (the builtins
  // with an in-place form have no fast path of their own).
  if (length == 0 && secondOpcode < kCoreOpcodeCount) {
    const RealScalarForm& form = scalarKernels[secondOpcode];
    if (form.kernel != nullptr && pollCount < skipLimit && StandsForBuiltin(form) && FormTakes(form, a)) {
      a = *loaded = form.kernel(a);
      *lead = 1;
      counted = 2;
      second += 1;
      secondOpcode = end - second >= 2 ? Unsigned(*second) : 0;
      measureOperand();
    }
  }
  const int16_t* p = second + length;  // the operator
  const uint32_t op = length > 0 && end - p >= 1 ? Unsigned(*p) : 0;
  const uint8_t path = HotPathOf(op);
  double b = 0;
  bool operand = path >= kHotPlus && path <= kHotCompare && pollCount + counted <= skipLimit;
  if (operand) {
    switch (secondOpcode) {
      case OP_LOAD: {
        const unsigned char* const value2 = RealScalarAt(ctx, frame, second[1]);
        operand = value2 != nullptr;
        if (operand) b = ReadScalarAt(value2);
        break;
      }
      case OP_PUSH_WORD: b = second[1]; break;
      case OP_PUSH_DOUBLE:
        operand = end - second >= 5;
        if (operand) std::memcpy(&b, second + 1, sizeof b);
        break;
      case OP_PUSH_ONE: b = 1; break;
      default: b = 0; break;
    }
  }
  if (!operand) return {};
  if (path >= kHotPlus && path <= kHotLeftDivide) {
    const double result = ApplyArithmetic(path, a, b);
    p += 1;
    ++counted;
    if (end - p >= 2 && Unsigned(*p) == OP_STORE && pollCount + counted <= skipLimit) {
      // A variable without a value yet (a local's first store) gets it
      // as the store's own fast path would give it.
      unsigned char* const target = ScalarStoreTarget(ctx, frame, p[1]);
      if (target != nullptr) {
        WriteScalarAt(target, result);
        return {FusedLoad::kFused, p + 2, counted + 1};
      }
    }
    // Chained: the result is the right operand of an operator on the
    // real scalar on top (the s + of s + i*2), which would have taken
    // its fast path (and its store's) right after: done here as well,
    // without the result going through the stack.
    const uint8_t next = end - p >= 1 ? HotPathOf(Unsigned(*p)) : uint8_t{kHotGeneral};
    if (next >= kHotPlus && next <= kHotLeftDivide && pollCount + counted <= skipLimit &&
        HasValues(ctx, valuesStart, 1) && IsRealScalar(TypeStack(ctx) + ctx->typeTop - kEntryWords)) {
      uint64_t* top = DataStack(ctx) + ctx->dataUsed - 1;
      double left;
      std::memcpy(&left, top, sizeof left);
      const double chained = ApplyArithmetic(next, left, result);
      p += 1;
      if (end - p >= 2 && Unsigned(*p) == OP_STORE && pollCount + counted < skipLimit) {
        unsigned char* const target = StorableScalarAt(ctx, frame, p[1]);
        if (target != nullptr) {
          ctx->typeTop -= kEntryWords;
          ctx->dataUsed -= 1;
          WriteScalarAt(target, chained);
          return {FusedLoad::kFused, p + 2, counted + 2};
        }
      }
      std::memcpy(top, &chained, sizeof chained);
      return {FusedLoad::kFused, p, counted + 1};
    }
    PushScalarInPlace(ctx, result);
    return {FusedLoad::kFused, p, counted};
  }
  // The comparison would have needed room for its logical value.
  if (path == kHotCompare && pollCount + counted + 1 <= skipLimit && ctx->dataUsed + 3 < ctx->dataCapacity) {
    bool jumpWhenTrue = false;
    const int16_t* target = nullptr;
    if (ConditionalJumpAt(p + 1, begin, end, yieldOnBackwardJump, &jumpWhenTrue, &target)) {
      if (CompareReals(op, a, b) != jumpWhenTrue) return {FusedLoad::kFused, p + 3, counted + 2};
      return {target < p ? FusedLoad::kJumpedBack : FusedLoad::kFused, target, counted + 2};
    }
  }
  return {};
}

}  // namespace oxe
