// Indexing of a variable by scalar subscripts, as the loop of the virtual
// machine runs it in one step: the reference push that begins it, the
// subscripts (variables, literals, end and end plus or minus a literal) and
// the instruction or two that read or assign, without the reference and
// the subscripts going through the stacks:
//
//   a(i), a(i, j)                  read from a real matrix
//   t.f                            read from a structure
//   c{i}                           read from a list or a cell array
//   a(lo:hi)                       a range read from a real matrix
//   a(i, :), a(:, j)               a whole row or column of a real matrix
//   t.f(i), t.f(i, j), t.f(lo:hi)  the same from a structure's field
//   a(i) = v, a(i, j) = v          a real scalar into a real matrix, in place
//                                  or appended (x(end+1) = k)
//   s(i) = ch                      a character into a character array
//   c(i) = {v}                     appended to a cell array
//   c(i, :) = {v, w}               a row appended to a cell array of as many
//                                  columns
//   c{i} = v                       appended to a list or cell array, or its
//                                  last element replaced
//   r(i).f = v                     the same for a structure array's field
//   t.f = v                        a structure's field replaced
//
// Only when every one of those instructions would have succeeded on its
// own, with the same words written in the same places (the variable's cell
// grows by cell_edit.h, as the general path grows it); for anything else it
// does nothing and the instructions run one by one.
#pragma once

#include <cstdint>

#include "engine/code/builtin_table.h"
#include "engine/code/opcodes.h"
#include "engine/context.h"
#include "engine/indexing/held_values.h"
#include "engine/values/values.h"
#include "engine/vm/scalar_variables.h"

namespace oxe {

struct IndexedStepResult {
  int words = 0;    // the code words done; 0: nothing done
  int counted = 0;  // the instructions among them that count toward the break poll
  // Nothing done because the instructions after the subscripts begin no
  // form above (a subscript computed, x(2*k)), whatever the values: the
  // step is not worth asking again at that place.
  bool noForm = false;
};

// The room the instructions of an indexing want on the way, which a step
// asks before it does their work: the reference, the subscripts and what
// `end` pushes, an index converted to an integer, and the value read.
inline constexpr int kIndexedStepRoomEntries = 6;
inline constexpr int kIndexedStepRoomUnits = 16;
inline bool RoomForIndexedStep(const InterpContext* ctx) {
  return ctx->typeTop + kEntryWords * kIndexedStepRoomEntries < ctx->typeCapacity &&
         ctx->dataUsed + kIndexedStepRoomUnits < ctx->dataCapacity;
}

// Whether x, known to lie within [1, 2^53], is a whole number: converted to
// an integer and back it is x again (a floor costs a few dozen instructions
// where the processor has no rounding instruction of its own).
[[gnu::always_inline]] inline bool WholeWithinRange(double x) { return double(static_cast<int64_t>(x)) == x; }

// a(k) at the reference push at `at`, the commonest indexing there is, which
// the loop tries before RunIndexedStep: one subscript, a variable holding a
// real scalar or a literal, read from a real matrix in the variable's own
// block. The element is found, not yet pushed: the loop pushes it, or
// stores it straight into the variable a store right after names (y = v(k)).
// The same room is asked as the general step asks (the instructions' pushes
// on the way), so that a stack near its end fails where the instructions
// would, and the push cannot; anything else is the general step's (an
// `end`, a sum, another shape or class, a global's link, a subscript out of
// range or no whole number).
inline constexpr int kElementReadWords = 4;  // the read: its opcode, the count of subscripts and two flags
struct RealElementRead {
  int words = 0;    // the code words done; 0: nothing done
  int counted = 0;  // the instructions among them that count toward the break poll
  double value = 0;
};
[[gnu::always_inline]] inline RealElementRead FindRealElement(InterpContext* ctx, int frame, const int16_t* at,
                                                              const int16_t* end, int mostCounted) {
  constexpr RealElementRead kNothing{};
  const int16_t* p = at + 2;
  if (end - p < 1 + kElementReadWords) return kNothing;
  double k;
  int counted = 2;  // the reference push and the read
  switch (Unsigned(*p)) {
    case OP_LOAD: {
      const unsigned char* const subscript = RealScalarAt(ctx, frame, p[1]);
      if (subscript == nullptr) return kNothing;
      k = ReadScalarAt(subscript);
      p += 2;
      counted += 1;
      break;
    }
    case OP_PUSH_WORD:
      k = p[1];
      p += 2;
      counted += 1;
      break;
    case OP_PUSH_ONE:  // counts toward no poll
      k = 1;
      p += 1;
      break;
    default:
      return kNothing;
  }
  if (end - p < kElementReadWords || Unsigned(p[0]) != OP_READ_INDEXED_REFERENCE || p[1] != 1 || p[2] != 0 ||
      p[3] != 1 || counted > mostCounted)
    return kNothing;
  const int32_t* const word = VariableWordOf(ctx, frame, at[1]);
  if (word == nullptr || *word <= 0 || *word >= ctx->heapCells) return kNothing;
  const uint64_t* const cells = HeapBase(ctx) + *word;
  const ListElementHeader record = ReadElementHeader(cells);
  uint32_t header;
  std::memcpy(&header, cells - 1, sizeof header);
  if (record.flags != VAL_REAL || record.aux <= 0 || record.size < 0 ||
      kElementHeaderUnits + int64_t{record.size} > (header & kHeapSizeMask))
    return kNothing;
  if (!(k >= 1 && k <= double(record.size)) || !WholeWithinRange(k)) return kNothing;
  if (!RoomForIndexedStep(ctx)) return kNothing;  // the push's room among the rest
  RealElementRead read{static_cast<int>(p + kElementReadWords - at), counted};
  std::memcpy(&read.value, cells + kElementHeaderUnits + static_cast<int64_t>(k) - 1, sizeof read.value);
  return read;
}

// At the reference push at `at` (whose words up to `end` are the segment's)
// in a frame whose variables are those of `variableFrame`, with values of
// the frame starting at type-stack word `valuesStart`: the indexing it
// begins, done when it is a plain one and at most `mostCounted` of its
// instructions count toward the poll.
IndexedStepResult RunIndexedStep(InterpContext* ctx, int variableFrame, const int16_t* at, const int16_t* end,
                                 int32_t valuesStart, int mostCounted);

// At the load at `at`: `v = [v t]`, where v holds a row of characters and
// t (a variable other than v, or a literal) is one, done as the characters
// of t appended to v in v's cell, which keeps spare room (cell_edit.h), so
// that building a text piece by piece costs the length of each piece; and
// the same for numbers: `v = [v t u ...]`, v a real row and each operand a
// real scalar or row (a variable other than v, a literal number, or a real
// scalar computed from them by arithmetic and builtins with a real scalar
// kernel, as `k*2` or `abs(k) + 1`), and
// `v = [v; t u ...]`, v a real matrix and the operands joined beside it a
// row of its width (or, alone, a real matrix of its width: rows lie end to
// end, so that rows joined below append); `c = [c {t}]` on a cell array of
// one row, t's value appended as its last element; and the same on a field
// of the structure v holds, `v.f = [v.f t]`, whose record grows in v's cell.
// Planned first, without any change: its instructions count toward the
// break poll (but pushes of 0 and 1), and only the last (the store) changes
// anything, so that the loop can make a poll that falls between them before
// the statement is done. When at most `runsWithin` of them but the store
// may go on before the poll, nothing comes between: the plan appends at
// once what it read (`ran`); otherwise the loop polls and plans again.
inline constexpr int kMostJoinedOperands = 8;
inline constexpr int kMostOperandInstructions = 16;
inline constexpr int kMostConcatenationCounted = 9 + kMostOperandInstructions;
struct ConcatenationPlan {
  int variable = 0;
  int field = 0;                     // the field's name, 0 for the variable's own value
  const int16_t* operand = nullptr;  // the first joined operand's instruction
  int operandWords = 0;              // the operands' words
  int items = 0;                     // the operands joined to the value
  int words = 0;                     // the statement's code words
  bool inPlace = false;              // what it appends fits the cell's spare room: it cannot fail
  bool ran = false;                  // appended already
  bool column = false;               // joined below
  bool boxed = false;                // one operand given as a list of one, to a cell array
  bool computed = false;             // an operand is computed by arithmetic or a builtin's kernel
  // The instructions that count toward the poll, and where each but the
  // store ends, in words from the load.
  int counted = 0;
  int endsAt[kMostConcatenationCounted - 1];  // (only the first counted - 1 are set)
};
// False, nothing changed, when the statement is no such join, or when it
// was to run and the cell could not grow (the instructions then run one by
// one and meet the lack of room).
// *readsAsJoin, when given, is set when the statement's instructions read
// as such a join: while it stays unset the join is refused whatever the
// values, as long as the code there and the builtins and libraries it
// names stay the same.
inline constexpr int kRunsAlways = kMostConcatenationCounted;
bool PlanConcatenation(InterpContext* ctx, int variableFrame, const int16_t* at, const int16_t* end,
                       int runsWithin, ConcatenationPlan* plan, bool* readsAsJoin = nullptr);

// The same joins of a row or below, v = [v e ...] and v = [v; e ...],
// when an operand calls a builtin (`[s sprintf('%d,', k)]`, `[x sin(k)]`),
// which the plan above cannot read: the operands run as instructions, and
// their values are appended to v's value in its cell at the join, instead
// of v's value being copied to the stack at the load and the joined value
// copied back at the store. The operands are literals, loads, builtins and
// operators of one output that change no variable and enter no code (what
// the opcode table says changes nothing but the value stacks, and sprintf,
// rand, randn, randi), a library's operator records, and calls of functions
// by name for one output.
// At the load, the entry v's push would make is reserved, its payload
// unwritten, so that the stacks hold what the general path holds but v's
// bytes: whatever may look below the operands or run other code before the
// join (a poll, a deferred call, a failure, a call that enters code) fills
// it first (FillPendingLoad), and the instructions go on as they would
// have gone on.
struct PendingJoin {
  const int16_t* join = nullptr;      // the join's instruction (the store of v follows); null: none pending
  const int16_t* operands = nullptr;  // the first operand's instruction
  int frame = -1;  // the frame the statement runs in (a call among the operands may run it again)
  int variableFrame = -1;
  int variable = 0;
  int32_t entryWord = 0;  // the reserved entry's type-stack word
  int32_t dataUnit = 0;   // and its payload's first data-stack unit
  bool column = false;    // joined below: the load's [v] is passed over too
};
// At the load at `at`: false, nothing changed, unless the statement is such
// a join on a row of characters or numbers (below: a real matrix) and the
// stacks have the room v's push would need; then v's entry is reserved.
// *readsAsJoin as for PlanConcatenation.
bool BeginPendingJoin(InterpContext* ctx, int variableFrame, const int16_t* at, const int16_t* end,
                      PendingJoin* join, bool* readsAsJoin = nullptr);
// At the join: the values on top of the reserved entry (rows of characters
// joined to characters, real rows to numbers, below a row of the matrix's
// width) appended to v's value in its cell, and popped with the entry; the
// store is done. False, nothing changed, for any other values or when v's
// cell cannot grow.
bool EndPendingJoin(InterpContext* ctx, const PendingJoin& join);
// Whether EndPendingJoin would take the values on top (it may still find
// no room to grow the variable's cell).
bool PendingJoinTakes(InterpContext* ctx, const PendingJoin& join);
// The reserved entry written as v's push would have written it.
void FillPendingLoad(InterpContext* ctx, const PendingJoin& join);

// A question about the shape of the variable loaded at `at`, whose
// builtin (in `shapeQueries`) is still the one installed: numel(v),
// length(v), isempty(v), or size(v, k) with k a literal whole number.
// Or sum(v), max(v) and the other reductions of a real vector to one number
// (`reduction`, in `realVectorReductions`, with kNone for `query`).
struct ShapeQuestion {
  ShapeQuery query = ShapeQuery::kNone;
  int dimension = 0;                 // size's k
  int words = 0;                     // the code words from the load to the builtin's end
  const int16_t* builtin = nullptr;  // the builtin's instruction
  bool literalCounted = false;       // k's push counts toward the break poll
  const RealVectorReductionForm* reduction = nullptr;
};
bool ReadShapeQuestion(const int16_t* at, const int16_t* end, ShapeQuestion* question);

// Whether the question can be answered from the value variable v of
// `variableFrame` holds (the answer's room aside): v has a value of its own
// or links to one, which for a reduction is a real double vector with
// elements and for a shape no object of a class and no list it links to.
// Asked before the poll the answer's step may make, so that a refused
// answer leaves the poll to the instructions; *held is what was found.
[[gnu::always_inline]] inline bool AnswersFromVariable(InterpContext* ctx, int variableFrame, int variable,
                                                       const ShapeQuestion& question, Held* held) {
  if (!HeldValue(ctx, variableFrame, variable, held, true)) return false;
  const int32_t flags = held->record.flags, size = held->record.size, aux = held->record.aux;
  if (question.reduction != nullptr) return IsRealVectorRecord(flags, size, aux);
  // What the engine remembers of lists is of the variables' own values.
  return !(IsListFamily(flags) && (IsUserClassAux(aux) || held->linked));
}

// The answer to `query` (`dimension` for size) on variable v, whose value
// AnswersFromVariable found in *held: pushed as the builtin pushes it, read
// from the value where it lies instead of a copy. False, nothing changed,
// for a value whose shape cannot be read, or when the stacks have no room
// for the answer.
bool PushShapeQueryAnswer(InterpContext* ctx, int variable, ShapeQuery query, int dimension, Held* held);

// The same for a reduction: the number `reduction` answers for the real
// double vector AnswersFromVariable found in `held`, computed over its
// elements where they lie and pushed as the builtin pushes it, without the
// copy the load would push. False, nothing changed, when the stacks have no
// room for the answer.
bool PushReductionOfVariable(InterpContext* ctx, const RealVectorReductionForm& reduction, const Held& held);

}  // namespace oxe
