// What the files of the virtual machine share: the resolved position, the
// loop and switch instructions, the builtin dispatch, and the cold paths of
// the loop (status handling, deferred calls, time slices, line markers).
#pragma once

#include <cstdint>
#include <cstring>

#include "engine/context.h"
#include "engine/code/builtin_table.h"
#include "engine/code/code_reach.h"
#include "engine/code/opcodes.h"
#include "engine/frames/frame_slots.h"
#include "engine/vm/scalar_variables.h"
#include "engine/status.h"
#include "engine/values/values.h"
#include "engine/vm/vm.h"

namespace oxe {

struct InterpContext;

// --- Positions --------------------------------------------------------------------

// Word `word` of the current frame; `otherwise` when there is none.
inline int32_t FrameWord(InterpContext* ctx, int word, int32_t otherwise) {
  return ctx->currentFrame >= 0 ? TypeStack(ctx)[ctx->currentFrame + word] : otherwise;
}

// The code words of the current segment and the next instruction in them;
// all null when the position names no segment or lies outside its code.
struct CodePosition {
  const int16_t* ip;
  const int16_t* begin;  // the segment's base: offsets count from here
  const int16_t* end;    // one past its last code word
};
CodePosition ResolvePosition(InterpContext* ctx);

// The position in the code area, the segment of compiled functions, read
// in line with the checks ResolvePosition makes for any segment: calls and
// returns read the position again every time.
[[gnu::always_inline]] inline CodePosition CodeAreaPosition(InterpContext* ctx) {
  const auto* base = reinterpret_cast<const int16_t*>(CodeArea(ctx));
  // As unsigned, a negative offset is past any size.
  const uint64_t offset = static_cast<uint64_t>(int64_t{ctx->execOffset});
  if ((offset & 1) != 0 || offset / 2 >= static_cast<uint64_t>(int64_t{ctx->codeSize})) return {};
  return {base + offset / 2, base, base + ctx->codeSize};
}

// The start of a frame just pushed from its template (quick_frames.h): it
// was inside the code when the template was kept, and the code has not
// changed since.
[[gnu::always_inline]] inline CodePosition KeptFramePosition(InterpContext* ctx) {
  const auto* code = reinterpret_cast<const int16_t*>(CodeArea(ctx));
  return {code + static_cast<uint32_t>(ctx->execOffset) / 2, code, code + ctx->codeSize};
}

// The last address from which the longest fixed-length instruction still
// ends at or before `end`: an instruction starting at ip fits without a
// check while ip is at most that address (end - ip >= the longest length).
[[gnu::always_inline]] inline intptr_t LastRoomyAddress(const int16_t* end) {
  return reinterpret_cast<intptr_t>(end) - intptr_t{kLongestFixedInstruction} * 2;
}

// The field of the context that holds where the area of the current segment
// begins; null for code outside the block.
inline const BlockOffset* SegmentArea(InterpContext* ctx) {
  switch (ctx->segmentKind) {
    case SEGMENT_CODE_AREA: return &ctx->codeArea;
    case SEGMENT_DATA_STACK: return &ctx->dataStack;
    case SEGMENT_HEAP: return &ctx->heap;
    default: return nullptr;
  }
}

// The type-stack word where the current frame's values begin.
inline int32_t FrameValuesStart(InterpContext* ctx) {
  return ctx->currentFrame >= 0 ? FrameEnd(ctx, ctx->currentFrame) : 0;
}

// --- Loop and switch instructions ---------------------------------------------------

// 334: compares the case value on top with the switch value below it and
// removes the case value; *match tells whether they matched.
int TestCase(InterpContext* ctx, bool* match);
// 335 and 336: push the next loop value, or set *done.
int StepForArray(InterpContext* ctx, bool* done);
int StepForRange(InterpContext* ctx, bool* done);
// 337: the range of a for loop from the top n (2 or 3) scalars.
int MakeRange(InterpContext* ctx, int n);
// 338: replaces the range on top by the value its loop would end with.
int ReplaceRangeByLast(InterpContext* ctx);

// --- Other instructions ---------------------------------------------------------------

// The arithmetic of a fast path (kHotPlus to kHotLeftDivide, `opcode` its
// instruction) on the two values on top when they are real double arrays
// and it works element by element on them: the same shape, or one of them
// 1-by-1 (the matrix product and divisions only so), neither empty nor
// long (a long one's builtin is the faster). Done
// in place, as the builtin does it over its operands (the temporaries of
// the expression): over the lower one, or, for a scalar below a matrix,
// from the scalar's place on, each element read before the one below it
// is written. The same operator on each pair of elements as the builtin's
// kernel, so that both give the same numbers, while the opcode's builtin is
// the one installed (a stand-in is called). The same for a real scalar with
// a logical scalar, whose byte is the number. False, nothing changed, for
// anything else. Out of line: its loops would crowd the loop's registers.
bool RealArraysInPlace(InterpContext* ctx, uint8_t path, uint32_t opcode);

// A builtin's in-place form for a real scalar (sin, exp, abs, sqrt ...;
// builtin_table.h) applied to each element of the real double array on
// top, in place, when it is no longer than the arrays' arithmetic takes
// and every element is inside the form's domain: the kernel the builtin
// applies to each. False, nothing changed, otherwise (a scalar among
// them: the scalar form is tried first).
bool RealScalarFormOverArray(InterpContext* ctx, const RealScalarForm& form);

// The same for a form of two real scalars that works element by element
// (max(v, 0), v .^ 2, mod(v, n), atan2(y, x)) on the two values on top:
// real double arrays of one shape, or one of them 1-by-1 and paired with
// each element of the other, neither empty nor long, every pair inside the
// domain. The answer takes the lower operand's place as the arithmetic's
// does. False, nothing changed, otherwise (two scalars among them).
bool RealBinaryFormOverArrays(InterpContext* ctx, const RealScalarBinaryForm& form);

// The same for extension instruction `opcode`, a library's record of `*`,
// `/` or `\` (operator_records.h), on a real double array and a real
// double scalar (the divisor, for a division): each element times, or
// divided by, the scalar, which is what the record promises to answer.
bool RecordOperatorOnRealArray(InterpContext* ctx, uint32_t opcode);

// Expands the value sequences among the top n values in place, keeping their
// order; *count receives the number of values the n make (after a failure:
// the number of values that now stand in place of the n, so that the
// instruction can be repeated on them when it is n).
int ExpandSequences(InterpContext* ctx, int n, int* count);
int PushLiteral(InterpContext* ctx, int opcode, const int16_t* operands);
// What an instruction run apart from the loop did: its status, the word
// after it (where it leaves ip, also after a failure), and whether a
// failure left the stacks as it found them, so that it can run again once
// the block has grown.
struct InstructionStep {
  int status;
  const int16_t* next;
  bool repeatable = true;
};
// The general dispatch's instructions that use nothing of the loop but
// their words (the opcode's at `instruction`, in a segment ending at `end`)
// and the current frame's values, which begin at type-stack word
// `valuesStart`: literals and constants, the text the code prints,
// rearranging values, the list and matrix literals, the rarer variable
// instructions, ranges, function references, errors and assert. The loop
// sends it only those (any other opcode is illegal here).
InstructionStep RunStandaloneInstruction(InterpContext* ctx, uint32_t opcode, const int16_t* instruction,
                                         const int16_t* end, int32_t valuesStart);
int StoreAndDisplay(InterpContext* ctx, int variable);
// 343: the function goes below its arguments (an empty matrix on top, which
// says that the function is the first value, is dropped) and the value
// sequences among the arguments are expanded; *count receives the number of
// values the call takes, also after a failure.
int PrepareFevalCall(InterpContext* ctx, int n, int* count, bool* droppedEmpty);
// Puts the n values of 343 back as the instruction found them after the call
// failed; false when the expansion changed their number or the empty matrix
// cannot be pushed again, so that the instruction cannot be repeated.
bool UndoFevalCall(InterpContext* ctx, int n, int count, bool droppedEmpty);
int Assert(InterpContext* ctx, int n);
// 94: declares a global (or, `persistent`, a persistent) variable; refused
// in a sandboxed frame.
int DeclareVariable(InterpContext* ctx, int variable, int persistent);
// 352: the handler of the current frame, kept as a position in the current
// segment (whose code begins at `begin`); null `target`: none.
void SetTryHandler(InterpContext* ctx, const int16_t* target, const int16_t* begin, int keep);
// The instructions whose work lies in other parts, through the service
// table (1000 "Not supported" while its entry is empty): the call of a
// function by name identifier from the current frame's library, feval on
// the top n values (343), error and warning (346, 347), rethrow (348),
// and lasterr, lasterror and the last error's record (349 to 351).
int CallFunctionNamed(InterpContext* ctx, int identifier, int nin, int nout);
int CallFeval(InterpContext* ctx, int n, int nout);
int RaiseErrorOrWarning(InterpContext* ctx, int n, bool warning);
int RethrowError(InterpContext* ctx, int n);
int PushLastError(InterpContext* ctx, int nargout, char selector);
// The extension instruction `opcode` (a library's record), its counts of
// inputs and outputs at `operands`, called through the service table with
// the position stored past them; 1000 "Not supported" while the entry is
// empty, and illegal when the frame's values (from type-stack word
// `valuesStart`) do not hold its inputs.
int CallExtensionInstruction(InterpContext* ctx, uint32_t opcode, const int16_t* operands, int32_t valuesStart);
// When `function` is the profiled one: the processor time since the last
// reading goes to the line being timed, and `nextLine` (-1 none) is timed
// from now on.
void ChargeProfiledLine(InterpContext* ctx, int function, int nextLine);

// --- Cold paths of the loop --------------------------------------------------------------

struct RunState {
  InterpContext* ctx;
  bool yieldOnBackwardJump;
  uint8_t wasRunning;  // the re-entry guard as this run found it
};

// Ends the run: the guard goes back to what this run found.
int Leave(RunState& run, int status);

// What the loop does after a failed instruction.
struct Recovery {
  bool resume;  // go on at the cycle start from the stored position
  int status;   // otherwise ExecuteBytecode answers this
};
// `instruction` is the failed instruction's first word, `ip` the word after
// its opcode (or where the instruction left it).
// A memory status of a `repeatable` instruction (one that left the stacks as
// it found them) goes back to the host with the position on the instruction,
// before anything is reported or unwound, so that the host grows the block
// and the instruction runs again; unless the host has refused to grow, then
// it is an error like any other.
Recovery HandleFailure(RunState& run, int status, const int16_t* instruction, const int16_t* ip,
                       int opcode, bool repeatable);

// Runs the first queued deferred call; the position must be stored first.
void RunDeferredCall(InterpContext* ctx);
// Decides, while tasks exist, whether the running slice is over.
bool SliceIsOver(InterpContext* ctx);
// Lets the scheduler pick what runs next (the position must be stored);
// true when nothing is left to run.
bool SliceExpired(InterpContext* ctx);
// After the code returned to the host: ends a running task. True when
// another position is ready to run.
bool EndReturnedTask(InterpContext* ctx);
// 356: true when another position is ready to run.
bool EndOfTask(InterpContext* ctx);
// The cycle start found no code.
int LeaveWithoutCode(RunState& run);

// A line marker that must do more than note the line: profiling, tracing,
// breakpoints, a debugger stop. `next` is the instruction after it. Answers
// 505 when execution stops for the debugger.
int RunLineMarker(RunState& run, int function, int line, const int16_t* next);

// The task switch and end, when tasks are built.
void SwitchTaskTo(InterpContext* ctx, int task);
void EndTaskNow(InterpContext* ctx, int task);

// Whether line markers need do no more than note the line in the frame
// (the frame's own debug state aside).
inline bool PlainLines(InterpContext* ctx) {
  return ctx->profileCounters <= 0 && ctx->debugStopFunction == -1 && ctx->breakpointCount <= 0;
}

// Pushes the text of a literal instruction (34: bytes, 35: 16-bit
// characters) whose words all lie before `end`, as PushByteString and
// PushString push it: a 1-by-n array of characters, its last unit
// zero-filled. False, nothing changed, for an empty text and without the
// room the push would need: the general path then pushes or reports it.
[[gnu::always_inline]] inline bool PushTextLiteral(InterpContext* ctx, const int16_t* instruction,
                                                   const int16_t* end) {
  const bool bytes = Unsigned(instruction[0]) == OP_PUSH_BYTE_STRING;
  if (end - instruction < 2) return false;
  const int length = Unsigned(instruction[1]);
  if (length < 1 || end - instruction < 2 + (bytes ? (length + 1) / 2 : length)) return false;
  const int32_t units = 2 + (2 * length + 7) / 8;
  if (ctx->typeTop + kEntryWords >= ctx->typeCapacity || ctx->dataUsed + units >= ctx->dataCapacity) return false;
  auto* payload = reinterpret_cast<unsigned char*>(DataStack(ctx) + ctx->dataUsed);
  const int32_t header[4] = {ELEM_UINT16, 2, 1, length};
  std::memcpy(payload, header, sizeof header);
  unsigned char* chars = payload + sizeof header;
  if (bytes) {
    const auto* text = reinterpret_cast<const unsigned char*>(instruction + 2);
    for (int i = 0; i < length; ++i) {
      const uint16_t c = text[i];
      std::memcpy(chars + 2 * i, &c, sizeof c);
    }
  } else {
    std::memcpy(chars, instruction + 2, 2 * size_t(length));
  }
  std::memset(chars + 2 * length, 0, 8 * size_t(units) - sizeof header - 2 * size_t(length));
  ctx->dataUsed += units;
  int32_t* entry = TypeStack(ctx) + ctx->typeTop;
  entry[0] = VAL_BLOB;
  entry[1] = units;
  entry[2] = BLOB_CHAR;
  ctx->typeTop += kEntryWords;
  return true;
}

// The list literal of the one value on top (MakeList's list of one): the
// payload moves up two units, behind the element's header. False, nothing
// changed, for a marker or a value sequence, which the general path
// expands, and without the room.
[[gnu::always_inline]] inline bool ListOfOneInPlace(InterpContext* ctx) {
  int32_t* entry = TypeStack(ctx) + ctx->typeTop - kEntryWords;
  const int32_t flags = entry[0], size = entry[1], aux = entry[2];
  if ((flags & (VAL_REF | VAL_VOID | VAL_NAMED | VAL_RESUME)) != 0) return false;
  if (IsListFamily(flags) && aux == LIST_FIELD_VALUES) return false;
  if (size < 0 || size > ctx->dataUsed || ctx->dataUsed + 2 > ctx->dataCapacity) return false;
  uint64_t* payload = DataStack(ctx) + ctx->dataUsed - size;
  std::memmove(payload + 2, payload, 8 * size_t(size));
  const int32_t header[4] = {flags, size, aux, 0};
  std::memcpy(payload, header, sizeof header);
  ctx->dataUsed += 2;
  entry[0] = VAL_LIST;
  entry[1] = size + 2;
  entry[2] = LIST_PLAIN;
  return true;
}

// The answer of comparison `opcode` (one of the six) on two reals.
[[gnu::always_inline]] inline bool CompareReals(uint32_t opcode, double a, double b) {
  switch (opcode) {
    case OP_EQ: return a == b;
    case OP_NE: return a != b;
    case OP_LT: return a < b;
    case OP_GT: return a > b;
    case OP_LE: return a <= b;
    default: return a >= b;
  }
}

// The loop value of a for loop over a real double range: the row
// [start step count k] of the elements' start, step and count and of those
// already taken.
inline constexpr int kCountedRealColumns = 4;

// The common range step, on such a row on top, read and advanced in place:
// false when the top is no such row; otherwise *done says whether the loop
// is over, or the next value is pushed (*status 0) or is refused for lack of
// room (*status, nothing changed).
// The payload of such a row on top; null when the top is none.
inline uint64_t* RealRowOnTop(InterpContext* ctx) {
  const int32_t* r = TypeStack(ctx) + ctx->typeTop - kEntryWords;
  if (r[0] != VAL_REAL || r[1] != kCountedRealColumns || r[2] != kCountedRealColumns) return nullptr;
  return DataStack(ctx) + ctx->dataUsed - kCountedRealColumns;
}

inline bool StepRealRow(InterpContext* ctx, bool* done, int* status) {
  uint64_t* payload = RealRowOnTop(ctx);
  if (payload == nullptr) return false;
  double range[kCountedRealColumns];
  std::memcpy(range, payload, sizeof range);
  if (!(range[3] < range[2])) {
    *done = true;
    *status = kOk;
    return true;
  }
  // The value goes on top (the push does not move the stack), then the
  // range advances in place.
  *status = PushScalarInPlace(ctx, range[0] + range[3] * range[1]);
  if (*status == kOk) {
    const double taken = range[3] + 1;
    std::memcpy(payload + 3, &taken, 8);
  }
  return true;
}

}  // namespace oxe
