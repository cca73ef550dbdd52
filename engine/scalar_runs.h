// Scalar loops: a loop whose whole body is scalar arithmetic on real double
// variables (line markers, loads, literals, the four operators and
// negation, stores, comparisons deciding conditional jumps within the body
// or out of it, jumps forward, a range step at its head, the jump back) is
// decoded once into steps on a few registers and then replayed, round after
// round, in one dispatch of the loop of the virtual machine, entered at the
// jump back to its start.
//
// A run is found again by the address of its first word and is used only
// while the code there still reads word for word as it did when it was
// decoded, so code rewritten in place is never replayed from a stale
// decoding. Before a run changes anything it checks everything its
// instructions would have checked one by one (each variable a real scalar,
// each store target a block it can write in place, the room each push would
// have needed, the poll count, the jump targets); if anything is not the
// plain case it does nothing and the instructions take their own paths.
// So results, errors, break polls and line markers are those of running the
// instructions one at a time. (A line marker is no step where the frame
// notes its line already on every way there, nor where the next marker
// notes another before any step that may leave the run or call: nothing
// sees what it would note.)
//
// The extension instruction of a library's record of `*`, `/` or `\` that
// stands for the operator (operator_records.h) is a step like the
// operator's own opcode. What record an extension instruction names
// depends on the context's tables: a replay checks again that each one
// still stands for the operator it was decoded as.
//
// An extension instruction with one output whose arguments are all that is
// pending (s = f(s, 1), up to three arguments) is a step too, and so is such
// a call of one of the numeric builtins that never enter code (max, abs,
// floor, exp, sin, ...): the run writes
// back what it keeps aside, pushes the arguments and makes the call as the
// instruction would. It goes on only when the call came back as a plain
// one (no status, no code entered, nothing moved, nothing due, a real
// scalar result, the run's words, variables and frame checked again as at
// its start); otherwise it hands the machine the instruction's outcome, as
// if the instruction had just been run by itself.
//
// A remembered call by name of a scalar function (scalar_calls.h) with one
// output and all that is pending as its arguments is a step as well: it
// runs the callee on the run's doubles without a frame, as the call
// instruction would. When that cannot be done (the name resolves
// otherwise now, the stacks might lack room, a poll would come within the
// callee or before the end of the pass), the run leaves at the start of
// the call's statement, having changed nothing of the pass, and the
// instructions make the call.
//
// A run also holds elements of real matrices read and written by real
// scalar subscripts (a(i), a(i, j), a(i) = x) and real scalar fields of
// structures (t.f, t.f = x), in place in the variables' cells, and real
// scalars appended to real vectors (x(end+1) = k) within the spare room of
// their cells. A subscript
// is known only when its step comes: one that is not a whole number within
// the matrix leaves the run at the start of its statement, which nothing
// of the pass has changed yet (a statement's steps before its store or
// branch only compute), and the instructions from there meet it one by
// one.
#pragma once

#include <cstdint>
#include <cstring>

#include "engine/context.h"

namespace oxe {

inline constexpr int kRunMaxWords = 96;
inline constexpr int kRunMaxSteps = 48;
inline constexpr int kRunMaxRegisters = 8;
inline constexpr int kRunMaxVariables = 8;
inline constexpr int kRunMaxConstants = 8;
inline constexpr int kRunMaxContainers = 4;
inline constexpr int kRunMaxOperatorCalls = 4;

// The values a step reads and writes are numbered in one space: the
// registers that stand for the stack, then the variables the run uses (kept
// in step with their blocks), then its literals. A load or a literal is no
// step of its own: the step that takes the value reads it where it is.
inline constexpr int kFirstVariableValue = kRunMaxRegisters;
inline constexpr int kFirstConstantValue = kFirstVariableValue + kRunMaxVariables;
inline constexpr int kRunValueCount = kFirstConstantValue + kRunMaxConstants;

enum ScalarStepKind : uint8_t {
  kStepRange,     // the range on top gives its next value into `target`, or the run leaves at `exit`
  kStepLine,      // the frame notes `function` and `line`
  kStepAdd,       // `target` = `left` op `right`
  kStepSubtract,
  kStepMultiply,
  kStepDivide,
  kStepNegate,    // `target` = -`left`
  kStepStore,     // variable value `target` = `left`, in its block too
  kStepBranch,    // compare `left` and `right`; when the answer is `jumpWhenTrue`, jump as
                  // kStepJump does
  kStepJump,      // go to step `to`; without one, back to the start (`exit` 0) while the poll
                  // allows, or leave at `exit`
  kStepRead,      // `target` = element (`left`) or (`left`, `right`) of matrix `container`, or
                  // the run leaves at `exit`, where the step's statement begins
  kStepWrite,     // element (`left`) or (`left`, `right`) of matrix `container` = `source`,
                  // appended to a vector within its spare room, or the run leaves at `exit`
  kStepReadField, // `target` = the field that is `container`
  kStepWriteField,// the field that is `container` = `source`
  kStepEnd,       // `target` = `end` of subscript `left` of `right` on matrix `container`
  kStepCall,      // `target` = extension instruction `comparison` (at word `exit`) on the
                  // `container` arguments `left`, `right`, `source`
  kStepBuiltin,   // the same for a builtin opcode of `line` words
  kStepScalarCall,// `target` = the scalar function that name `function` resolves to, on the
                  // `container` arguments `left`, `right`, `source` (the call at word `line`),
                  // run without a frame, or the run leaves at `exit`, where the step's
                  // statement begins
  kStepKindCount
};
inline constexpr uint8_t kNoSubscript = 0xFF;

struct ScalarStep {
  uint8_t kind = kStepJump;
  uint8_t target = 0;        // values, numbered as above
  uint8_t left = 0;
  uint8_t right = 0;
  uint16_t comparison = 0;   // the comparison's opcode; a store's bit among the variables
  bool jumpWhenTrue = false;
  uint8_t container = 0;     // an element's or a field's variable, in the run's containers
  uint16_t counted = 0;      // instructions counted toward the break poll up to here, in order
  int16_t to = -1;           // a jump's step inside the run
  int16_t function = 0;      // a line marker's words
  int16_t line = 0;
  int32_t exit = 0;          // where a jump goes, in words from the run's first word; for an
                             // element's read or write, where the step's statement begins
  uint8_t source = 0;        // the value an element or a field is given
  uint16_t resumeCounted = 0;  // instructions counted up to the start of the step's statement
};
static_assert(sizeof(ScalarStep) == 24);

// A variable whose elements (a real matrix) or whose real scalar field
// (`field`, a structure) the run reads or writes.
struct RunContainer {
  int16_t variable = 0;
  int32_t field = 0;  // 0: the elements of a matrix
};

struct ScalarRun {
  const int16_t* site = nullptr;  // the first word; null for an empty slot
  bool usable = false;            // false: the code at `site` makes no run worth replaying
  bool hasLines = false;
  bool yields = false;            // has a backward jump that a yielding run must see
  bool calls = false;             // has call steps
  uint8_t wordCount = 0;          // the words a run covers; four (or none) without a run
  uint8_t variableCount = 0;
  uint8_t room = 0;               // scalars the stacks must have room for
  uint16_t mostCounted = 0;       // the instructions all steps count: at least any pass
  int32_t firstJump = 0;          // the lowest and highest jump exits
  int32_t lastJump = 0;
  int16_t variables[kRunMaxVariables] = {};
  bool storable[kRunMaxVariables] = {};  // the run stores into it
  uint8_t containerCount = 0;
  RunContainer containers[kRunMaxContainers];
  double constants[kRunMaxConstants] = {};
  // The extension instructions with two inputs and one output, and the
  // operator each stood for (0 for a call).
  uint8_t operatorCallCount = 0;
  uint16_t operatorCalls[kRunMaxOperatorCalls] = {};
  uint16_t operatorOpcodes[kRunMaxOperatorCalls] = {};
  int16_t words[kRunMaxWords] = {};
  ScalarStep steps[kRunMaxSteps];
};

struct ScalarRunCache {
  static constexpr int kSlots = 256;
  ScalarRun slots[kSlots];
};

// Whether the calling thread replays loops: on, except where a test or a
// fuzz target runs loops one instruction at a time to compare.
void SetScalarRunsEnabled(bool enabled);
bool ScalarRunsEnabled();

// The calling thread's cache. Runs are keyed by code address and checked
// against the words, so one cache serves every context of the thread.
ScalarRunCache* ThisThreadScalarRuns();

// Decodes the run starting at `site` into `run` (marked unusable when the
// code there makes none); extension instructions are read in `ctx`'s tables.
void DecodeScalarRun(InterpContext* ctx, const int16_t* site, const int16_t* end, ScalarRun* run);

// What a replay needs to know of the loop's state.
struct ScalarRunSetting {
  int variableFrame;          // the frame whose slots the variables are
  int32_t valuesStart;        // the type-stack word where the frame's values begin
  const int16_t* begin;       // the segment
  const int16_t* end;
  int skipLimit;              // the poll count up to which instructions go straight on
  bool plainLines;            // line markers only note the line
  bool yieldOnBackwardJump;
  const BlockOffset* area;    // the context field that places the segment's area, and its value
  BlockOffset areaAt;
};

// Where execution goes on after a replay, and the poll count there. A run
// that made calls says so (the machine forgets what it knew of the
// frames); one that stopped at a call it could not go on from hands over:
// `next` is then where the general dispatch leaves ip after the call (the
// word after an extension call's opcode, the instruction after a builtin's)
// and `status` the call's, for the machine to take as that dispatch takes
// it.
struct ReplayEnd {
  const int16_t* next;
  int pollCount;
  bool called = false;
  bool handOver = false;
  int status = 0;
  const int16_t* instruction = nullptr;  // the call handed over
  bool dropRun = false;  // the run is not worth replaying again (its code unchanged)
};

// Replays `run` from poll count `pollCount` when everything its
// instructions check holds: answers where execution goes on and the poll
// count advanced by the instructions that count toward it; a null `next`,
// having changed nothing, otherwise.
ReplayEnd ReplayScalarRun(InterpContext* ctx, const ScalarRun& run, const ScalarRunSetting& setting,
                          int pollCount);

// Whether the code at `site` still reads as the run's words. Compared four
// words at a time, the last four overlapping the ones before: a run has at
// least four words, and a slot without a run keeps the first four (none
// near the segment end) so that new code at the same place is decoded
// afresh. The differences are gathered and looked at once.
[[gnu::always_inline]] inline bool SameWords(const ScalarRun& run, const int16_t* site, const int16_t* end) {
  const int n = run.wordCount;
  if (end - site < n) return false;
  auto differs = [&](int at) {
    uint64_t now, then;
    std::memcpy(&now, site + at, sizeof now);
    std::memcpy(&then, run.words + at, sizeof then);
    return now ^ then;
  };
  uint64_t difference = differs(n - 4);
  for (int at = 0; at + 4 < n; at += 4) difference |= differs(at);
  return difference == 0;
}

// The run that starts at `site`, decoded on first sight or when the code
// there changed; null when there is none.
[[gnu::always_inline]] inline ScalarRun* FindScalarRun(InterpContext* ctx, ScalarRunCache* cache,
                                                       const int16_t* site, const int16_t* end) {
  ScalarRun& run = cache->slots[(reinterpret_cast<uintptr_t>(site) >> 1) & (ScalarRunCache::kSlots - 1)];
  if (run.site != site) {
    DecodeScalarRun(ctx, site, end, &run);
  } else if (run.wordCount != 0 && !SameWords(run, site, end)) {
    DecodeScalarRun(ctx, site, end, &run);
  }
  return run.usable ? &run : nullptr;
}

// A jump back to `target`: the loop starting there replays when it is a
// scalar run. Where execution goes on (`target` itself when nothing ran).
// *noRun is the last loop start found to make no run, which is not looked
// up again (the caller forgets it whenever the code may have changed).
inline ReplayEnd EnterLoop(InterpContext* ctx, ScalarRunCache* cache, const int16_t* target,
                           const ScalarRunSetting& setting, int pollCount, const int16_t** noRun) {
  if (cache != nullptr && target != *noRun) {
    if (ScalarRun* loop = FindScalarRun(ctx, cache, target, setting.end)) {
      const ReplayEnd end = ReplayScalarRun(ctx, *loop, setting, pollCount);
      if (end.dropRun) loop->usable = false;
      if (end.next != nullptr) return end;
    } else {
      *noRun = target;
    }
  }
  return {target, pollCount};
}

}  // namespace oxe
