// Scalar loops: a loop whose whole body is scalar arithmetic on real double
// variables (line markers, loads, literals, the four operators and
// negation, stores, comparisons deciding conditional jumps within the body
// or out of it, jumps forward, a range step at its head, the jump back) is
// decoded once into the scalar tier's steps (scalar_steps.h) on a few
// registers and then replayed, round after round, in one dispatch of the
// loop of the virtual machine, entered at the jump back to its start.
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
// A loop without calls goes on past the break poll: the replay asks the
// host itself, before the step within whose instructions the poll comes
// (when they surely complete once the step begins), with the variables
// written back, and counts on from there as the machine counts after its
// own poll. When the host says stop, or changes what the replay relies on,
// the instructions go on from the start of the step's statement and take
// the host's answer when they reach the poll (the answer replayed, as for
// an abandoned frameless call); a poll that comes right after an
// instruction that may fail or leave the loop is left to the instructions
// from that statement on, unasked.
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
// instruction would. A variable holding a real matrix, loaded as an
// argument the callee only reads elements of, is given as the place of its
// elements, as the run holds a container's. When that cannot be done (the name resolves
// otherwise now, the stacks might lack room, a poll would come within the
// callee or before the end of the pass), the run leaves at the start of
// the call's statement, having changed nothing of the pass, and the
// instructions make the call.
//
// A run also holds elements of real matrices read and written by real
// scalar subscripts (a(i), a(i, j), a(i) = x) and real scalar fields of
// structures (t.f, t.f = x), in place in the variables' cells, and real
// scalars appended to real vectors (x(end+1) = k) within the spare room of
// their cells; and real scalars written into elements of lists and cell
// arrays and into fields of structure arrays' elements (c{i} = x,
// c(i) = {x}, r(i).f = x), in place or appended, the cell moving to a
// larger block when it has no room left, and what list_memory.h
// remembers of such a cell kept for the instructions that follow. A
// subscript
// is known only when its step comes: one that is not a whole number within
// the matrix leaves the run at the start of its statement, which nothing
// of the pass has changed yet (a statement's steps before its store or
// branch only compute), and the instructions from there meet it one by
// one.
#pragma once

#include <cstdint>

#include "engine/context.h"
#include "engine/vm/scalar_steps.h"
#include "engine/vm/scalar_variables.h"

namespace oxe {

// Whether the calling thread replays loops: on, except where a test or a
// fuzz target runs loops one instruction at a time to compare.
void SetScalarRunsEnabled(bool enabled);
bool ScalarRunsEnabled();

// What a replay needs to know of the loop's state.
struct ScalarRunSetting {
  int variableFrame;          // the frame whose slots the variables are
  int32_t valuesStart;        // the type-stack word where the frame's values begin
  const int16_t* begin;       // the segment
  const int16_t* end;
  int skipLimit;              // the poll count up to which instructions go straight on; the
                              // instruction that finds the count one past it reaches the poll,
                              // after which the count starts again from 0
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
  // A run refused, having changed nothing, because variable slot
  // `refusedBy` held no real scalar; -1 otherwise.
  int refusedBy = -1;
};

// What the machine remembers of the loop starts it found not to replay:
// the last one that makes no run, which is not looked up again until a
// call out of the loop (which may change code); and the last whose run was
// refused because a variable of frame `refusedFrame` held no real scalar,
// which is not tried again while that variable still holds none (a loop
// over a matrix the run does not take, calling a function with it, would
// otherwise bind its run at every pass to be refused). Not replaying is
// never wrong: the instructions run the loop.
struct LoopsNotReplayed {
  const int16_t* noRun = nullptr;
  const int16_t* refused = nullptr;
  int refusedFrame = -1;
  int refusedBy = -1;
};

// Replays `run` from poll count `pollCount` when everything its
// instructions check holds: answers where execution goes on and the poll
// count advanced by the instructions that count toward it; a null `next`,
// having changed nothing, otherwise.
ReplayEnd ReplayScalarRun(InterpContext* ctx, ScalarTier* cache, const ScalarRun& run, const ScalarRunSetting& setting,
                          int pollCount);

// The run that starts at `site`, decoded on first sight or when the code
// there changed; null when there is none.
[[gnu::always_inline]] inline ScalarRun* FindScalarRun(InterpContext* ctx, ScalarTier* cache,
                                                       const int16_t* site, const int16_t* end,
                                                       int variableFrame = -1) {
  ScalarRun& run = cache->LoopSlot(site);
  if (run.site != site) {
    DecodeScalarRun(ctx, site, end, &run, variableFrame);
  } else if (run.bodyEnd != 0 && !SameWords<false>(run, site, end)) {
    DecodeScalarRun(ctx, site, end, &run, variableFrame);
  }
  return run.usable ? &run : nullptr;
}

// Whether the run of the loop starting at `target` would be refused again
// in the variables' frame `variableFrame`: it was refused there for a
// variable that still holds no real scalar.
[[gnu::always_inline]] inline bool RefusedAgain(InterpContext* ctx, const LoopsNotReplayed& known,
                                                const int16_t* target, int variableFrame) {
  return target == known.refused && known.refusedFrame == variableFrame &&
         RealScalarAt(ctx, variableFrame, known.refusedBy) == nullptr;
}

// A jump back to `target`: the loop starting there replays when it is a
// scalar run. Where execution goes on (`target` itself when nothing ran).
// `known` is what the caller remembers of loops not replayed, kept up to
// date here (the caller forgets it whenever the code may have changed).
[[gnu::always_inline]] inline ReplayEnd EnterLoop(InterpContext* ctx, ScalarTier* cache, const int16_t* target,
                                                  const ScalarRunSetting& setting, int pollCount,
                                                  LoopsNotReplayed* known) {
  if (cache == nullptr || target == known->noRun || RefusedAgain(ctx, *known, target, setting.variableFrame))
    return {target, pollCount};
  if (ScalarRun* loop = FindScalarRun(ctx, cache, target, setting.end, setting.variableFrame)) {
    const ReplayEnd end = ReplayScalarRun(ctx, cache, *loop, setting, pollCount);
    if (end.dropRun) loop->usable = false;
    if (end.next != nullptr) return end;
    if (end.refusedBy >= 0) *known = {known->noRun, target, setting.variableFrame, end.refusedBy};
  } else {
    known->noRun = target;
  }
  return {target, pollCount};
}

}  // namespace oxe
