// The loop of the virtual machine: one dispatch on the opcode with the
// instruction pointer in a local. The cheapest instructions go straight back
// to the fetch; every other one ends at the completion step, which feeds the
// task scheduler, and the cycle start, which drops a stale pending error,
// runs deferred calls and polls for a user break every 503 cycles. A jump
// back to the start of a loop whose body is scalar arithmetic replays that
// body as a decoded run (scalar_runs.h), round after round.
//
// The code of the position is read as a range of words: no instruction reads
// or jumps outside its segment, and every operand that addresses the stacks
// (a variable index, a count of values) is checked against the frame, so
// that code that came from outside cannot reach past what it owns.
//
// The fast paths and the general dispatch stay in one function, so that ip
// and the segment's bounds live in registers; what they only consult lies
// apart: the fast-path table and its shared steps (hot_paths.h), the checks
// that keep an instruction inside its segment (code_reach.h), the pieces that
// use nothing of the loop's state but what they are given (vm_loop_steps.h),
// the instructions that need nothing of the loop but their own words
// (vm_instructions.cpp), and those served through the service table
// (vm_service_steps.h).
#include <cstring>

#include "engine/arguments/args.h"
#include "engine/code/builtin_table.h"
#include "engine/code/code_reach.h"
#include "engine/context.h"
#include "engine/errors/errors.h"
#include "engine/frames/frame_slots.h"
#include "engine/frames/frames.h"
#include "engine/frames/quick_frames.h"
#include "engine/values/heap.h"
#include "engine/vm/hot_paths.h"
#include "engine/code/identifiers.h"
#include "engine/indexing/indexed_steps.h"
#include "engine/values/list_memory.h"
#include "engine/values/lists.h"
#include "engine/code/opcodes.h"
#include "engine/extensions/operator_records.h"
#include "engine/values/push.h"
#include "engine/vm/scalar_calls.h"
#include "engine/vm/scalar_operators.h"
#include "engine/vm/scalar_runs.h"
#include "engine/vm/scalar_variables.h"
#include "engine/values/stack_ops.h"
#include "engine/status.h"
#include "engine/tasks/user_break.h"
#include "engine/values/values.h"
#include "engine/values/variables.h"
#include "engine/vm/vm.h"
#include "engine/vm/vm_calls.h"
#include "engine/vm/vm_internal.h"
#include "engine/vm/vm_loop_steps.h"
#include "engine/vm/vm_service_steps.h"

namespace oxe {
namespace {

thread_local bool gFastPathsEnabled = true;

int Run(RunState& run) {
  InterpContext* const ctx = run.ctx;
  const OpcodeDescriptor* const descriptors = OpcodeDescriptors();
  const int16_t* ip = nullptr;     // the next code word
  const int16_t* begin = nullptr;  // the current segment's code
  const int16_t* end = nullptr;
  // The address past which an instruction may reach beyond end, kept with
  // end so that the fetch makes one comparison.
  intptr_t roomyUpTo = LastRoomyAddress(end);
  int32_t valuesStart = 0;         // where the current frame's values begin
  const BlockOffset* area = nullptr;  // the context field that places the segment's area
  BlockOffset areaAt = 0;             // and where that area began when ip was read
  // The frame whose slots the variables are, found again whenever the
  // current frame is another than the one it was found for; a reload and the
  // general dispatch forget it, as the code they enter may change the frames.
  constexpr int kNoFrame = -2;
  int variableFrame = -1;
  int variableFrameFor = kNoFrame;
  auto variables = [&]() __attribute__((always_inline)) {
    if (ctx->currentFrame != variableFrameFor) {
      variableFrame = VariableFrameOf(ctx);
      variableFrameFor = ctx->currentFrame;
    }
    return variableFrame;
  };
  // The loop starts found to make no scalar run, or a run refused for a
  // variable's value (scalar_runs.h): the same jump back does not look
  // them up again until anything else ran. (A refusal is known again only
  // while the variable still holds no real scalar: the general dispatch
  // keeps it.)
  LoopsNotReplayed notReplayed;
  // What the loop knew of the caller of each call made by the fast path,
  // innermost last, so that its plain return goes on there without reading
  // the position and the frame again. Only fast calls and returns change the
  // frames between two reloads, and they push and pop in order: a reload
  // (after anything else that may have changed the frames, or moved or
  // rewritten code) forgets them all, and a return whose frame is not the
  // innermost one remembered reads everything again.
  constexpr int kCallersKept = 64;
  KnownCaller callers[kCallersKept];
  KnownCaller* callersEnd = callers;  // one past the innermost
  // What the general dispatch set aside of the callers and of the variables'
  // frame: a builtin that enters no code and succeeds pushes and pops no
  // frame, so the loop knows them still after it (the plain return then
  // goes on in its caller without reading the position again).
  // The last loop start found to make no run is kept too: such a builtin
  // changes no code (and a loop start forgotten or kept only decides
  // whether its run is looked up again).
  KnownCaller* callersKept = callers;
  int variableFrameKept = kNoFrame;
  const int16_t* noRunKept = nullptr;
  auto knowAsBefore = [&]() __attribute__((always_inline)) {
    callersEnd = callersKept;
    variableFrameFor = variableFrameKept;
    notReplayed.noRun = noRunKept;
  };
  // A join whose operands run before it, the variable's push reserved
  // (indexed_steps.h): the reserved entry is filled before anything may
  // look below the operands or run other code: a failure or a halt, a
  // deferred call, a task switch, a call that may enter code. The host's
  // break poll runs no code and changes no variable (a halt it asks for
  // fills the entry as a failure).
  PendingJoin pending;
  auto fillPending = [&]() __attribute__((always_inline)) {
    if (pending.join == nullptr) return;
    FillPendingLoad(ctx, pending);
    pending.join = nullptr;
  };
  // After anything that may have moved the position or changed the frames.
  // A loop refused for a variable's value is still known: it is tried
  // again only in the variables' frame of that refusal, once that variable
  // holds a real scalar (a loop whose body calls a function with a matrix
  // would otherwise bind its run at every pass, after every return).
  auto reload = [&]() __attribute__((always_inline)) {
    fillPending();
    notReplayed.noRun = nullptr;
    callersEnd = callers;
    variableFrameFor = kNoFrame;
    const CodePosition position =
        ctx->segmentKind == SEGMENT_CODE_AREA ? CodeAreaPosition(ctx) : ResolvePosition(ctx);
    ip = position.ip;
    begin = position.begin;
    end = position.end;
    roomyUpTo = LastRoomyAddress(end);
    valuesStart = FrameValuesStart(ctx);
    area = SegmentArea(ctx);
    areaAt = area != nullptr ? *area : 0;
  };
  // After a call's frame was pushed: the loop goes on at `position`, the
  // callee's start, remembering where the caller goes on (`returnTo`, at
  // `after` in its segment `segmentBefore`). A plain frame has slots of its
  // own when the function has variables (a kept frame has its input's).
  auto enterCallee = [&](const CodePosition& position, int32_t segmentBefore, int32_t after,
                         const int16_t* returnTo, bool kept) __attribute__((always_inline)) {
    if (callersEnd < callers + kCallersKept) {
      *callersEnd++ = {ctx->currentFrame, CallerPosition(segmentBefore, after), returnTo, begin, end, area,
                       areaAt, valuesStart, variableFrame, variableFrameFor};
    }
    ip = position.ip;
    begin = position.begin;
    end = position.end;
    roomyUpTo = LastRoomyAddress(end);
    area = &ctx->codeArea;
    areaAt = ctx->codeArea;
    valuesStart = ctx->typeTop;
    if (kept || TypeStack(ctx)[ctx->currentFrame + kFrameLocalCount] > 0) {
      variableFrame = variableFrameFor = ctx->currentFrame;
    } else {
      variableFrameFor = kNoFrame;
    }
  };
  // Back in the caller a call remembered, where it goes on.
  auto resumeCaller = [&](const KnownCaller& c) __attribute__((always_inline)) {
    ip = c.ip;
    begin = c.begin;
    end = c.end;
    roomyUpTo = LastRoomyAddress(end);
    area = c.area;
    areaAt = c.areaAt;
    valuesStart = c.valuesStart;
    variableFrame = c.variableFrame;
    variableFrameFor = c.variableFrameFor;
  };
  // Said where an instruction runs: its segment's code lies somewhere, so
  // that a jump's target found inside it is never null.
  auto codeIsPlaced = [&]() __attribute__((always_inline)) {
    if (begin == nullptr) __builtin_unreachable();
  };
  auto hasValues = [&](int64_t n) __attribute__((always_inline)) {
    return n >= 0 && int64_t{ctx->typeTop} - valuesStart >= kEntryWords * n;
  };
  // Each opcode's fast path; none where fast paths are off.
  const uint8_t* const hotPaths = FastPathsEnabled() ? kHotPaths.path : kNoHotPaths.path;
  // The builtins' in-place forms; none where fast paths are off.
  const InPlaceForms forms = InPlaceFormsOf(FastPathsEnabled());
  reload();

  int pollCount = 0;
  // The highest poll count at which an instruction may go straight to the
  // next fetch: kPollEvery while no deferred call and no task is due, -1
  // otherwise. Only code called out of the loop changes what is due, so it
  // is set again at the cycle start and after the general dispatch.
  int skipLimit = -1;
  // Whether line markers only note the line (no profiler, debugger or
  // breakpoint wants them), as of the last cycle start or general line
  // marker; false after the general dispatch, whose code may change that.
  bool plainLines = false;
  // The cheapest instructions of the general dispatch call nothing out of
  // the loop: what was due before them is due after them, and the fast
  // paths after them go on as they would have gone on before (a join right
  // after a line marker taken by the general dispatch was planned only at
  // the next cycle start, and copied its value in the meantime).
  int skipLimitKept = -1;
  bool plainLinesKept = false;
  auto goOnAsBefore = [&]() __attribute__((always_inline)) {
    knowAsBefore();
    skipLimit = skipLimitKept;
    plainLines = plainLinesKept;
  };
  // A line marker at ip that would only note the line (its fast path) is
  // noted where the instruction before it ends, without a dispatch of its
  // own: it does not count toward the poll either way.
  auto notePlainLine = [&]() __attribute__((always_inline)) {
    if (!plainLines || reinterpret_cast<intptr_t>(ip) > roomyUpTo || Unsigned(*ip) != OP_LINE ||
        ctx->currentFrame < 0)
      return;
    int32_t* const frame = TypeStack(ctx) + ctx->currentFrame;
    if (frame[kFrameDebugState] != 0) return;
    frame[kFrameFunctionIndex] = ip[1];
    frame[kFrameCurrentLine] = ip[2];
    ip += 3;
  };
  ScalarTier* const scalarRuns = ScalarRunsEnabled() ? ThisThreadScalarTier() : nullptr;
  ScalarTier* const scalarCalls = ScalarCallsEnabled() ? ThisThreadScalarTier() : nullptr;
  // The frame a call run without a frame was abandoned in: the calls the
  // instructions make while they run it again are not run so (a recursion
  // too deep would otherwise be tried again at every level) until the
  // machine is back in that frame.
  constexpr int32_t kNoAbandonedCall = INT32_MAX;
  int32_t abandonedIn = kNoAbandonedCall;
  // Calls found to name a function that is no scalar function.
  SitesSeen noScalarCalls;
  // Whether the call whose operands are at `at` is tried first as a scalar
  // function's, without a frame.
  auto triesScalarCall = [&](const int16_t* at) __attribute__((always_inline)) {
    return !noScalarCalls.seen(at, ctx) && scalarCalls != nullptr && plainLines &&
           ctx->currentFrame <= abandonedIn;
  };
  // Loads of a variable and reads of a field found by their instructions
  // alone to begin no statement that joins to them (v = [v t],
  // v.f = [v.f t]): the statement is not read as one again.
  SitesSeen noJoins;
  // References found to begin no indexing done in one step (a subscript
  // computed): the step is not tried there again while the names stand.
  // Until one is found, no indexing looks for its place among them.
  SitesSeen noIndexedSteps;
  bool someNoIndexedStep = false;
  // The join the loads and references found to run as one step (join).
  ConcatenationPlan joined;
  int status = kOk;
  const int16_t* instruction = nullptr;
  uint32_t opcode = 0;
  // Whether the failed instruction left the stacks as it found them, so
  // that it can run again once the block has grown.
  bool repeatable = true;
  // A call out of the loop (a builtin, a hook, the host) may move the areas
  // inside the block (extension storage and tables are placed in front of
  // the data stack), also when it fails: the code pointers follow the area of
  // their segment.
  auto followArea = [&]() __attribute__((always_inline)) {
    if (area == nullptr || *area == areaAt) return;
    const int64_t shift = *area - areaAt;
    auto move = [shift](const int16_t*& p) __attribute__((always_inline)) {
      if (p != nullptr)
        p = reinterpret_cast<const int16_t*>(reinterpret_cast<const char*>(p) + shift);
    };
    move(ip);
    move(begin);
    move(end);
    roomyUpTo = LastRoomyAddress(end);
    move(instruction);
    move(pending.join);
    areaAt = *area;
  };
  // The break poll: true when the user's break halts the run (the position
  // to report is then the instruction the poll came before).
  auto pollForBreak = [&]() __attribute__((always_inline)) {
    pollCount = 0;
    callersEnd = callers;  // the host may change anything
    const bool halted = PollUserBreak(ctx);
    followArea();
    return halted;
  };
  // What the cycle start notes of what is due: whether instructions may go
  // straight on to the next fetch, and whether line markers only note the
  // line.
  auto noteWhatIsDue = [&]() __attribute__((always_inline)) {
    skipLimit = ctx->deferredCount <= 0 && ctx->taskList == 0 ? kPollEvery : -1;
    plainLines = PlainLines(ctx);
  };
  // An instruction that succeeded without entering code goes straight to
  // the next fetch when nothing is due at the cycle start (a break poll, a
  // deferred call, a task switch): it counts toward the poll as before, and
  // the error state the cycle start clears is still clear.
#define OXE_NEXT_OR_COMPLETE()                                                             \
  followArea();                                                                            \
  if (pollCount <= kPollEvery && ctx->deferredCount <= 0 && ctx->taskList == 0) {          \
    skipLimit = kPollEvery;                                                                \
    ++pollCount;                                                                           \
    goto fetch;                                                                            \
  }                                                                                        \
  break
  // The same after a fast path, which calls nothing and so changes nothing
  // of what is due and moves nothing.
#define OXE_HOT_NEXT()                                                                     \
  if (pollCount <= skipLimit) {                                                            \
    ++pollCount;                                                                           \
    OXE_DISPATCH();                                                                        \
  }                                                                                        \
  goto completion
  // A jump back to `target`, the start of a loop: its body, when it is a
  // scalar run, replays there (and round again while the poll allows); ip
  // goes where execution goes on.
  // A run whose calls may have changed the frames makes the loop forget
  // what it knew of them; one that hands over a call's outcome goes on as
  // the general dispatch does after the call. A loop start already found
  // to make no run, or whose run would be refused again (a loop calling a
  // function with a matrix, at each pass), goes on at once, without
  // gathering the run's setting.
#define OXE_ENTER_LOOP(target)                                                                     \
  do {                                                                                             \
    const int16_t* const loopStart = (target);                                                     \
    if (loopStart == notReplayed.noRun || RefusedAgain(ctx, notReplayed, loopStart, variables())) { \
      ip = loopStart;                                                                              \
      break;                                                                                       \
    }                                                                                              \
    const ReplayEnd replayed = EnterLoop(ctx, scalarRuns, loopStart,                               \
                                         {variables(), valuesStart, begin, end, skipLimit, plainLines, \
                                          run.yieldOnBackwardJump, area, areaAt},                  \
                                         pollCount, &notReplayed);                                 \
    ip = replayed.next;                                                                            \
    pollCount = replayed.pollCount;                                                                \
    if (replayed.called) {                                                                         \
      notReplayed = {};                                                                            \
      callersEnd = callers;                                                                        \
      variableFrameFor = kNoFrame;                                                                 \
      status = replayed.status;                                                                    \
      instruction = replayed.instruction;                                                          \
      if (replayed.handOver) goto run_call_returned;                                               \
    }                                                                                              \
  } while (false)
#if defined(__GNUC__)
  // Computed goto: each fast path ends in a dispatch of its own.
  static const void* const kHotLabels[kHotPathCount] = {
      &&general,       &&hot_load,  &&hot_store,  &&hot_push_zero, &&hot_push_one,   &&hot_push_word,    &&hot_push_double,
      &&hot_plus,      &&hot_minus, &&hot_times,         &&hot_divide,       &&hot_left_divide, &&hot_compare,
      &&hot_jump,      &&hot_jump_if_false, &&hot_jump_if_true, &&hot_for_range, &&hot_line,
      &&hot_call,      &&hot_return,        &&hot_indexing,     &&hot_text,      &&hot_list_of_one};
#define OXE_HOT_DISPATCH(path) goto* kHotLabels[path]
#else
#define OXE_HOT_DISPATCH(path) OXE_HOT_DISPATCH_BY_SWITCH(path)
#endif
  // The fetch as the fast paths end: the common case, an instruction away
  // from the segment's end, dispatched where the path ends, so that each
  // path's next instruction is predicted on its own; near the end, the
  // fetch's checks.
#if defined(__GNUC__)
#define OXE_DISPATCH()                                                 \
  do {                                                                 \
    if (reinterpret_cast<intptr_t>(ip) > roomyUpTo) goto fetch;        \
    OXE_HOT_DISPATCH(hotPaths[Unsigned(*ip++)]);                       \
  } while (false)
#else
#define OXE_DISPATCH() goto fetch
#endif
  for (;;) {
    // --- Cycle start.
    if (ip == nullptr) {
      fillPending();
      return LeaveWithoutCode(run);
    }
    if (ctx->pendingError > 0) {
      FreeHeapCell(ctx, ctx->pendingError);
      ctx->pendingError = -1;
    }
    ForgetErrorLocation(ctx);
    if (ctx->deferredCount > 0) {
      fillPending();
      SetInstructionPointer(ctx, ip);
      RunDeferredCall(ctx);
      reload();
      if (ip == nullptr) continue;
    }
    if (pollCount++ > kPollEvery && pollForBreak()) goto halted;
    noteWhatIsDue();

  fetch:
    // Only in the last words of the segment can an instruction run past its
    // end.
    if (reinterpret_cast<intptr_t>(ip) > roomyUpTo && RunsPastEnd(ip, end)) {
      instruction = ip;
      opcode = ip < end ? Unsigned(*ip) : 0;
      status = kIllegal;
      goto failed;
    }
    // The opcode is read again where it is needed (ip[-1]), so that the
    // fast paths keep nothing of it.
    OXE_HOT_DISPATCH(hotPaths[Unsigned(*ip++)]);

    // --- Fast paths: each does the plain case in place or leaves the
    // instruction untouched to the general dispatch.
  hot_load: {
    const int frame = variables();
    // The variable's slot is found once for every form below (a poll,
    // whose host may move the block, has it found again).
    int32_t* word = VariableWordOf(ctx, frame, ip[0]);
    const unsigned char* const value = ScalarOfWord<false>(ctx, word);
    if (value == nullptr) {
      // numel(v), length(v), isempty(v), size(v, k), sum(v), max(v) and
      // the other reductions of a real vector, answered from v's value
      // where it lies (indexed_steps.h), when nothing is due (as the
      // general dispatch decides it after the load, also right after it);
      // the builtin's own completion follows as a fast path's does.
      const uint32_t next = reinterpret_cast<intptr_t>(ip + 1) <= roomyUpTo ? Unsigned(ip[1]) : 0;
      // (A call or a store after the load is no builtin's and no literal's:
      // a call's argument, the commonest load of a matrix, is asked
      // nothing.) Whether v's value answers it is asked first: a refused
      // answer leaves the poll to the instructions.
      if (next != OP_CALL_BY_NAME && next != OP_STORE && ctx->deferredCount <= 0 && ctx->taskList == 0) {
        ShapeQuestion question;
        if (!AsksShapeOfLoad(ip - 1, end, next, &question)) goto not_answered;
        Held held;
        if (!AnswersFromVariable(ctx, frame, ip[0], question, &held)) goto not_answered;
        // The cycle start after the load (and after k's push when it
        // counts) may poll before the next instruction: the poll is made
        // first, the load and the push changing nothing; each counts as it
        // goes on, and the poll starts the count again.
        PassedOver passed{pollCount};
        passed.count(ip + 1);  // the load
        if (question.literalCounted) passed.count(question.builtin);
        if (passed.pollBefore != nullptr) {
          const int64_t haltAt = passed.pollBefore - ip;  // ip follows the area if the poll moves it
          if (pollForBreak()) {
            ip += haltAt;
            goto halted;
          }
          noteWhatIsDue();
          // The poll changes no variable, but its host may move the block:
          // v's value is found again where it now lies.
          word = VariableWordOf(ctx, frame, ip[0]);
          if (!AnswersFromVariable(ctx, frame, ip[0], question, &held)) goto not_answered;
        }
        if (question.reduction != nullptr
                ? PushReductionOfVariable(ctx, *question.reduction, held)
                : PushShapeQueryAnswer(ctx, ip[0], question.query, question.dimension, &held)) {
          ip += question.words - 1;
          pollCount = passed.counted;
          OXE_HOT_NEXT();
        }
      }
    not_answered:
      // The only argument, or the last, of the call right after the load
      // (the v of f(v)) is the first operand of no join.
      const bool argument = next == OP_CALL_BY_NAME && ip[3] >= 1;
      // When it is the only one, it is copied straight into the frame kept
      // for the callee, as the real scalar's load below goes on to the call
      // (a value in a block is never tried as a scalar function's).
      if (argument && ip[3] == 1 && pollCount <= skipLimit) {
        const int16_t* const call = ip + 2;  // the call's operands: name, inputs, outputs
        const int32_t after = static_cast<int32_t>(2 * (call + 3 - begin));
        const int32_t segmentBefore = ctx->segmentKind;
        if (EnterKeptFrameWithVariable(ctx, call[0], call[2], word, after)) {
          ++pollCount;
          enterCallee(KeptFramePosition(ctx), segmentBefore, after, call + 3, true);
          goto callee_entered;
        }
      }
      // y = v right before the function's return: v's block handed to y
      // (MoveVariableBeforeReturn), when the load, the store and the
      // return's dispatch all go straight on.
      if (next == OP_STORE && reinterpret_cast<intptr_t>(ip + 3) <= roomyUpTo && Unsigned(ip[3]) == OP_RETURN &&
          pollCount + 2 <= skipLimit && MoveVariableBeforeReturn(ctx, frame, word, ip[0], ip[2])) {
        pollCount += 2;
        ip += 4;  // and the return's opcode, as its dispatch would take it
        goto hot_return;
      }
      // w = v: v's value copied from block to block, the load and the
      // store each counting toward the poll and going straight on as their
      // own fast paths would.
      if (next == OP_STORE && pollCount < skipLimit && CopyBlockVariable(ctx, frame, word, ip[0], ip[2])) {
        ++pollCount;
        ip += 3;
        OXE_HOT_NEXT();
      }
      // v = [v t] on a row of characters or numbers, v = [v; t] on a
      // column of numbers, as one step (indexed_steps.h).
      const bool mayJoin = skipLimit >= 0 && !argument && !noJoins.seen(ip, ctx);
      bool readsAsJoin = false;
      if (mayJoin && PlanConcatenation(ctx, frame, ip - 1, end, skipLimit - pollCount + 1, &joined, &readsAsJoin))
        goto join;
      // The same join when an operand calls a builtin: the operands run
      // first. The instructions passed over (the load, and below, the join
      // of v alone, a general instruction) count toward the poll; when the
      // cycle start after one of them polls, the poll is made here, with
      // v's push filled in for a halt, and the join of v alone runs as the
      // general path runs it when something is due after the poll.
      if (mayJoin && pending.join == nullptr && BeginPendingJoin(ctx, frame, ip - 1, end, &pending, &readsAsJoin)) {
        PassedOver passed{pollCount};
        passed.count(ip + 1);
        if (pending.column) passed.count(pending.operands);
        const int64_t toOperands = pending.operands - ip;  // ip follows the area if the poll moves it
        if (passed.pollBefore != nullptr) {
          const int64_t toPoll = passed.pollBefore - ip;
          if (pollForBreak()) {
            ip += toPoll;  // the failure fills v's push in
            goto halted;
          }
          noteWhatIsDue();
          if (skipLimit < 0 && toPoll != toOperands) {
            fillPending();
            pollCount = passed.counted - 1;  // v's join alone not yet counted
            ip += toPoll;
            OXE_DISPATCH();
          }
        }
        pollCount = passed.counted;
        ip += toOperands;
        OXE_DISPATCH();
      }
      // (A join pending already leaves the second reading undone.)
      if (mayJoin && !readsAsJoin && pending.join == nullptr) noJoins.note(ip, ctx);
      // Any other value in a block of its own (a matrix given to a
      // function, a text, a cell array): its copy pushed as the general
      // load pushes it, which calls nothing out of the loop.
      if (PushBlockVariable(ctx, word)) {
        ip += 1;
        OXE_HOT_NEXT();
      }
      goto general;
    }
    double a = ReadScalarAt(value);
    // The only argument of a call (the s of f(s)) goes straight on to the
    // call, as the fetch would go on to it: into the frame kept for the
    // callee without going through the stack, when the call would not be
    // tried as a scalar function's first.
    if (pollCount <= skipLimit && reinterpret_cast<intptr_t>(ip + 1) <= roomyUpTo &&
        Unsigned(ip[1]) == OP_CALL_BY_NAME) {
      const int16_t* const call = ip + 2;  // the call's operands: name, inputs, outputs
      if (call[1] == 1 && !triesScalarCall(call)) {
        const int32_t after = static_cast<int32_t>(2 * (call + 3 - begin));
        const int32_t segmentBefore = ctx->segmentKind;
        if (EnterKeptFrameWith(ctx, call[0], call[2], a, after)) {
          ++pollCount;
          enterCallee(KeptFramePosition(ctx), segmentBefore, after, call + 3, true);
          goto callee_entered;
        }
      }
      if (PushScalarInPlace(ctx, a) == kOk) {
        ++pollCount;
        ip = call;
        goto hot_call_with_arguments;
      }
    }
    // Fused with a second operand, an operator and a store or a jump
    // (vm_loop_steps.h), or with a builtin's in-place form; not tried when
    // nothing can fuse with it (NextLoadsLastArgument).
    int lead = 0;
    const FusedLoad fused = NextLoadsLastArgument(ip, roomyUpTo)
                                ? FusedLoad{}
                                : FuseLoad(ctx, frame, ip, begin, end, valuesStart, forms.scalarKernels, pollCount,
                                           skipLimit, run.yieldOnBackwardJump, &a, &lead);
    if (fused.outcome != FusedLoad::kNotFused) {
      pollCount += fused.counted;
      if (fused.outcome == FusedLoad::kJumpedBack) OXE_ENTER_LOOP(fused.next);
      else ip = fused.next;
      OXE_DISPATCH();
    }
    // Room for two would have been room for one: the push checks for one.
    if (PushScalarInPlace(ctx, a) != kOk) goto general;
    if (lead > 0) {
      // Both counted, and both within the poll's allowance.
      ip += 1 + lead;
      pollCount += 1 + lead;
      OXE_DISPATCH();
    }
    ip += 1;
    OXE_HOT_NEXT();
  }
  // A statement that joins a value to a variable's own (or to a field of
  // the structure it holds), planned in `joined` at the instruction before
  // ip, appending in the variable's cell.
  join: {
    const int16_t* const at = ip - 1;
    // The instructions the poll lets go straight on, and the one after
    // which the cycle start polls when that falls inside the statement.
    const int straight = skipLimit - pollCount + 1;
    if (!joined.ran) {
      // The poll comes before the store, the only one of them that
      // changes anything: it is made first, as the cycle start after the
      // instruction it follows would make it, when nothing can keep the
      // statement from being done after it.
      if (!joined.inPlace) goto general;
      // The poll comes after the k-th instruction.
      const int k = straight + 1;  // 1 .. counted - 1
      // ip, still after the first opcode, follows the area if the poll
      // moves it.
      if (pollForBreak()) {
        ip += joined.endsAt[k - 1] - 1;
        goto halted;
      }
      noteWhatIsDue();
      // What the poll's host did may have changed what the statement meets.
      const int16_t* const first = ip - 1;
      if (!PlanConcatenation(ctx, variables(), first, end, kRunsAlways, &joined)) goto general;
      ip = first + joined.words;
      pollCount = joined.counted - k;
      if (skipLimit < 0) goto completion;
      OXE_DISPATCH();
    }
    ip = at + joined.words;
    if (straight == joined.counted - 1) {
      // The poll follows the store.
      pollCount += joined.counted - 1;
      goto completion;
    }
    pollCount += joined.counted;
    OXE_DISPATCH();
  }
  hot_store: {
    const int frame = variables();
    if (!hasValues(1) || !(StoreTopRealScalar(ctx, frame, ip[0]) || StoreBlockVariable(ctx, frame, ip[0])))
      goto general;
  }
    ip += 1;
    OXE_HOT_NEXT();
  // These two went straight back to the fetch before there were fast
  // paths, without counting toward the poll; they still do.
  hot_push_zero:
    if (PushScalarInPlace(ctx, 0.0) != kOk) goto general;
    OXE_DISPATCH();
  hot_push_one:
    if (PushScalarInPlace(ctx, 1.0) != kOk) goto general;
    OXE_DISPATCH();
  hot_push_word:
    if (PushScalarInPlace(ctx, ip[0]) != kOk) goto general;
    ip += 1;
    OXE_HOT_NEXT();
  hot_push_double: {
    double x;
    std::memcpy(&x, ip, sizeof x);
    if (PushScalarInPlace(ctx, x) != kOk) goto general;
    ip += 4;
    OXE_HOT_NEXT();
  }
  // Fused with a store of the result right after it, as the load is.
#define OXE_HOT_ARITHMETIC(expression)                                                       \
  {                                                                                          \
    double a, b;                                                                             \
    if (!hasValues(2)) goto general;                                                         \
    if (!ReadTwoRealScalars(ctx, &a, &b)) goto hot_arrays;                                   \
    const double result = expression;                                                        \
    if (pollCount < skipLimit && end - ip >= 2 && Unsigned(ip[0]) == OP_STORE) {             \
      unsigned char* const target = ScalarStoreTarget(ctx, variables(), ip[1]);              \
      if (target != nullptr) {                                                               \
        ReplaceTwoByNothing(ctx);                                                            \
        WriteScalarAt(target, result);                                                       \
        ip += 2;                                                                             \
        pollCount += 2;                                                                      \
        OXE_DISPATCH();                                                                          \
      }                                                                                      \
    }                                                                                        \
    ReplaceTwoByReal(ctx, result);                                                           \
    OXE_HOT_NEXT();                                                                          \
  }
  hot_plus:
    OXE_HOT_ARITHMETIC(a + b)
  hot_minus:
    OXE_HOT_ARITHMETIC(a - b)
  hot_times:
    OXE_HOT_ARITHMETIC(a * b)
  hot_divide:
    OXE_HOT_ARITHMETIC(a / b)
  hot_left_divide:
    OXE_HOT_ARITHMETIC(b / a)
#undef OXE_HOT_ARITHMETIC
  // The same operators on real double arrays, the two values on top.
  hot_arrays:
    if (!RealArraysInPlace(ctx, HotPathOf(Unsigned(ip[-1])), Unsigned(ip[-1]))) goto general;
    OXE_HOT_NEXT();
  hot_compare: {
    const uint32_t comparison = Unsigned(ip[-1]);
    double a, b;
    if (!hasValues(2) || !ReadTwoRealScalars(ctx, &a, &b)) goto general;
    // Fused with a conditional jump right after it, when that jump would
    // take the logical value and go on without the cycle start: the answer
    // decides the jump without being pushed, and the poll count advances by
    // both instructions.
    // Only where the logical value would have found room.
    if (pollCount < skipLimit && ctx->dataUsed + 1 < ctx->dataCapacity) {
      bool jumpWhenTrue = false;
      const int16_t* target = nullptr;
      if (ConditionalJumpAt(ip, begin, end, run.yieldOnBackwardJump, &jumpWhenTrue, &target)) {
        ReplaceTwoByNothing(ctx);
        pollCount += 2;
        if (CompareReals(comparison, a, b) != jumpWhenTrue) {
          ip += 2;
        } else {
          if (target < ip) OXE_ENTER_LOOP(target);
          else ip = target;
        }
        OXE_DISPATCH();
      }
    }
    if (!RealScalarBinary(ctx, comparison)) goto general;
    OXE_HOT_NEXT();
  }
  hot_jump: {
    codeIsPlaced();
    const int16_t offset = ip[0];
    const int16_t* target = JumpTarget(ip + 1, offset, begin, end);
    if (target == nullptr || (offset < 0 && run.yieldOnBackwardJump)) goto general;
    if (offset >= 0) {
      ip = target;
      OXE_DISPATCH();
    }
    // A jump back counts toward the poll: every loop passes one, so no code,
    // however it was made, can loop without reaching the poll.
    if (pollCount <= skipLimit) {
      ++pollCount;
      OXE_ENTER_LOOP(target);
      OXE_DISPATCH();
    }
    ip = target;
    goto completion;
  }
  hot_jump_if_false:
  hot_jump_if_true: {
    codeIsPlaced();
    const bool jumpWhenTrue = Unsigned(ip[-1]) == OP_JUMP_IF_TRUE;
    const int16_t offset = ip[0];
    const int16_t* target = JumpTarget(ip + 1, offset, begin, end);
    if (target == nullptr || !hasValues(1) || (!jumpWhenTrue && offset < 0 && run.yieldOnBackwardJump))
      goto general;
    const int truth = PopScalarCondition(ctx);
    if (truth < 0) goto general;
    if ((truth != 0) != jumpWhenTrue) {
      ip += 1;
      OXE_HOT_NEXT();
    }
    if (offset < 0 && pollCount <= skipLimit) {
      ++pollCount;
      OXE_ENTER_LOOP(target);
      OXE_DISPATCH();
    }
    ip = target;
    OXE_HOT_NEXT();
  }
  hot_for_range: {
    codeIsPlaced();
    const int16_t* target = JumpTarget(ip + 1, ip[0], begin, end);
    if (target == nullptr || !hasValues(1)) goto general;
    uint64_t* row = RealRowOnTop(ctx);
    if (row == nullptr) goto general;
    double start, step, count, taken;  // the row [start step count k]
    std::memcpy(&start, row, sizeof start);
    std::memcpy(&step, row + 1, sizeof step);
    std::memcpy(&count, row + 2, sizeof count);
    std::memcpy(&taken, row + 3, sizeof taken);
    if (!(taken < count)) {
      ip = target;
      OXE_HOT_NEXT();
    }
    const double value = start + taken * step;
    taken += 1;
    // Fused with the store of the loop value that follows, as the load is,
    // where the value would have found room.
    if (pollCount < skipLimit && end - ip >= 3 && Unsigned(ip[1]) == OP_STORE && RoomForScalars(ctx, 1)) {
      unsigned char* const target = StorableScalarAt(ctx, variables(), ip[2]);
      if (target != nullptr) {
        WriteScalarAt(target, value);
        std::memcpy(row + 3, &taken, sizeof taken);
        ip += 3;
        pollCount += 2;
        notePlainLine();  // the body's first
        OXE_DISPATCH();
      }
    }
    if (PushScalarInPlace(ctx, value) != kOk) goto general;
    std::memcpy(row + 3, &taken, sizeof taken);
    ip += 1;
    OXE_HOT_NEXT();
  }
  hot_line: {
    if (!plainLines || ctx->currentFrame < 0) goto general;
    int32_t* frame = TypeStack(ctx) + ctx->currentFrame;
    if (frame[kFrameDebugState] != 0) goto general;
    frame[kFrameFunctionIndex] = ip[0];
    frame[kFrameCurrentLine] = ip[1];
    ip += 2;
    OXE_DISPATCH();
  }

  // Indexing of a variable by scalar subscripts, read or assigned, as one
  // step (indexed_steps.h), when none of its instructions would reach the
  // break poll.
  hot_indexing: {
    if (Unsigned(ip[-1]) == OP_PUSH_REFERENCE) {
      const RealElementRead read = FindRealElement(ctx, variables(), ip - 1, end, skipLimit - pollCount + 1);
      if (read.words != 0) {
        ip += read.words - 1;
        // The store after the read (y = v(k)), when it would have gone
        // straight on: the element written where its fast path would have
        // written it, without going through the stack or the store's
        // dispatch; both count.
        if (reinterpret_cast<intptr_t>(ip) <= roomyUpTo && Unsigned(*ip) == OP_STORE &&
            pollCount + read.counted <= skipLimit) {
          if (unsigned char* const target = ScalarStoreTarget(ctx, variables(), ip[1])) {
            WriteScalarAt(target, read.value);
            ip += 2;
            pollCount += read.counted + 1;
            OXE_DISPATCH();
          }
        }
        PushScalarInPlace(ctx, read.value);  // the read found room for it
        pollCount += read.counted;
        OXE_DISPATCH();
      }
    }
    // (The commonest read above looks at a place noted below no longer than
    // at the note.)
    if (someNoIndexedStep && noIndexedSteps.seen(ip - 1, ctx)) goto general;
    // v.f = [v.f t] on a field of the structure v holds, as one step (its
    // reference is followed by the field and its resolution). A field read
    // found to begin no such statement is not read as one again.
    if (Unsigned(ip[-1]) == OP_PUSH_REFERENCE && skipLimit >= 0 && end - ip >= 4 &&
        Unsigned(ip[1]) == OP_READ_FIELD && Unsigned(ip[3]) == OP_RESOLVE_REFERENCE && !noJoins.seen(ip, ctx)) {
      bool readsAsJoin = false;
      if (PlanConcatenation(ctx, variables(), ip - 1, end, skipLimit - pollCount + 1, &joined, &readsAsJoin))
        goto join;
      if (!readsAsJoin) noJoins.note(ip, ctx);
    }
    const IndexedStepResult done =
        RunIndexedStep(ctx, variables(), ip - 1, end, valuesStart, skipLimit - pollCount + 1);
    if (done.words == 0) {
      if (done.noForm) {
        noIndexedSteps.note(ip - 1, ctx);
        someNoIndexedStep = true;
      }
      goto general;
    }
    ip += done.words - 1;
    pollCount += done.counted;
    OXE_DISPATCH();
  }

  // A text literal, and a list literal of one value.
  hot_text: {
    if (!PushTextLiteral(ctx, ip - 1, end)) goto general;
    const int length = Unsigned(ip[0]);
    ip += 1 + (Unsigned(ip[-1]) == OP_PUSH_BYTE_STRING ? (length + 1) / 2 : length);
    OXE_HOT_NEXT();
  }
  hot_list_of_one:
    if (ip[0] != 1 || !hasValues(1) || !ListOfOneInPlace(ctx)) goto general;
    ip += 1;
    OXE_HOT_NEXT();

  // A call and a return run as the general dispatch runs them, and what
  // follows a successful one is what the cycle start would do: the error
  // state it clears is cleared, and the next instruction is fetched at once
  // when nothing is due. A failure ends as the general dispatch ends it.
  hot_call:
    if (!hasValues(ip[1])) goto general;
  // (The fused load of the only argument comes in here.)
  hot_call_with_arguments: {
    const int identifier = ip[0], nin = ip[1], nout = ip[2];
    // A name remembered as resolved is an identifier: the table of
    // identifiers is never made anew without the remembered names going
    // stale. Any other operand takes the general dispatch, which checks it.

    // The position after the call, as SetInstructionPointer stores it.
    const int32_t after = static_cast<int32_t>(2 * (ip + 3 - begin));
    // A scalar function's call runs without a frame, and leaves what its
    // return would leave. A call passing anything but real scalars is made
    // with a frame whatever the callee is: it is not resolved for that.
    if (triesScalarCall(ip) && TopAreRealScalars(ctx, nin)) {
      abandonedIn = kNoAbandonedCall;
      const ScalarCallEnd call = RunScalarCall(ctx, scalarCalls, identifier, nin, nout, pollCount, skipLimit);
      if (call.result == ScalarCallResult::kDone) {
        ctx->execOffset = after;
        ctx->segmentFlag = 0;
        ctx->errorFunction = -1;
        pollCount = call.pollCount;
        ip += 3;
        OXE_DISPATCH();
      }
      if (call.result == ScalarCallResult::kAbandoned) abandonedIn = ctx->currentFrame;
      if (call.result == ScalarCallResult::kNoScalarFunction) {
        noScalarCalls.note(ip, ctx);
      }
    }
    const int32_t offsetBefore = ctx->execOffset;
    const int32_t segmentBefore = ctx->segmentKind;
    ctx->execOffset = after;
    // Pushing the frame ran no code: nothing became due, no error was
    // raised, the lines are noted as before. The callee's code lies in the
    // code area; its values begin right above the frame just pushed.
    if (EnterKeptFrame(ctx, identifier, nin, nout)) {
      // (A frame kept for no argument may have no variables of its own.)
      enterCallee(KeptFramePosition(ctx), segmentBefore, after, ip + 3, nin > 0);
      goto callee_entered;
    }
    if (EnterRememberedFunction(ctx, identifier, nin, nout) != kOk) {
      ctx->execOffset = offsetBefore;
      goto general;
    }
    const CodePosition position = CodeAreaPosition(ctx);
    if (position.ip == nullptr) {
      reload();
      goto entered;
    }
    enterCallee(position, segmentBefore, after, ip + 3, false);
  }
  callee_entered:
    if (pollCount > skipLimit) goto completion;
    ++pollCount;
    notePlainLine();  // the callee's first
    OXE_DISPATCH();
  hot_return: {
    // A profiled line is charged by the general dispatch.
    if (!plainLines) goto general;
    const int leaving = ctx->currentFrame;
    // The plainest return, to a caller the fast call remembered, whose
    // position the frame still names.
    if (callersEnd > callers && callersEnd[-1].frame == leaving) {
      const KnownCaller& c = callersEnd[-1];
      int32_t* const f = TypeStack(ctx) + leaving;
      const bool namesCaller = CallerPositionOf(f) == c.position && (c.area == nullptr || *c.area == c.areaAt);
      const int locals = namesCaller ? QuickReturnLocals(ctx, f, leaving) : -1;
      double result;
      if (locals >= 0 && PopHeldScalarFrame(ctx, f, leaving, locals, &result)) {
        --callersEnd;
        resumeCaller(c);
        // Fused: the store of the result that follows the call (s = f(s)),
        // where its fast path would have stored it, without the result
        // going through the stack; both count toward the poll.
        if (pollCount < skipLimit && reinterpret_cast<intptr_t>(ip) <= roomyUpTo && Unsigned(*ip) == OP_STORE) {
          unsigned char* const target = ScalarStoreTarget(ctx, variables(), ip[1]);
          if (target != nullptr) {
            WriteScalarAt(target, result);
            ip += 2;
            pollCount += 2;
            notePlainLine();  // the next statement's
            OXE_DISPATCH();
          }
        }
        // Fused as well: an operator on the real scalar below the call and
        // its result (the s + of s = s + f(x)) and the store of its answer,
        // where their fast paths would have done them; all three count.
        if (pollCount + 1 < skipLimit && reinterpret_cast<intptr_t>(ip) <= roomyUpTo && hasValues(1) &&
            IsRealScalarRecord(TypeStack(ctx) + ctx->typeTop - kEntryWords)) {
          const uint8_t path = HotPathOf(Unsigned(ip[0]));
          unsigned char* const target = path >= kHotPlus && path <= kHotLeftDivide && Unsigned(ip[1]) == OP_STORE
                                            ? StorableScalarAt(ctx, variables(), ip[2])
                                            : nullptr;
          if (target != nullptr) {
            double left;
            std::memcpy(&left, DataStack(ctx) + ctx->dataUsed - 1, sizeof left);
            ctx->typeTop -= kEntryWords;
            ctx->dataUsed -= 1;
            WriteScalarAt(target, ApplyArithmetic(path, left, result));
            ip += 3;
            pollCount += 3;
            notePlainLine();  // the next statement's
            OXE_DISPATCH();
          }
        }
        PushScalarInPlace(ctx, result);  // the pop left room for it
        OXE_HOT_NEXT();
      }
      // Any other value in the output's block (a matrix, a text, a cell
      // array): the block becomes the block of the variable the store after
      // the call names (w = f(v)), neither copied onto the stack nor into
      // the variable's; without such a store it is pushed as the general
      // return pushes it.
      int32_t block = 0;
      if (locals >= 0 && PopBlockFrame(ctx, f, leaving, locals, &block)) {
        --callersEnd;
        resumeCaller(c);
        if (pollCount < skipLimit && reinterpret_cast<intptr_t>(ip) <= roomyUpTo && Unsigned(*ip) == OP_STORE &&
            TakeReturnedBlock(ctx, variables(), ip[1], block)) {
          ip += 2;
          pollCount += 2;
          notePlainLine();  // the next statement's
          OXE_DISPATCH();
        }
        PushReturnedBlock(ctx, block);  // the pop left room for it
        OXE_HOT_NEXT();
      }
      // A call that asks for no output (a statement inside a function):
      // the frame popped, the caller going on after the call.
      if (namesCaller && locals < 0) {
        const int procedureLocals = QuickProcedureReturnLocals(ctx, f, leaving);
        if (procedureLocals >= 0 && PopProcedureFrame(ctx, f, leaving, procedureLocals)) {
          --callersEnd;
          resumeCaller(c);
          OXE_HOT_NEXT();
        }
      }
    }
    status = ReturnFromCall(ctx);
    if (status != kOk) {
      instruction = ip - 1;
      opcode = OP_RETURN;
      repeatable = true;
      variableFrameFor = kNoFrame;
      skipLimit = -1;
      plainLines = false;
      goto failed;
    }
    if (ctx->currentFrame == leaving && leaving >= 0) {
      // A repeated call went on with its next call in the same frame
      // (repeated_calls.h): the re-entry of its builtin it spared counts as
      // the cycle it would have taken.
      reload();
      if (pollCount++ > kPollEvery && pollForBreak()) goto halted;
      OXE_HOT_NEXT();
    }
    // Back to a caller the fast call remembered, at the place it left.
    if (callersEnd > callers && callersEnd[-1].frame == leaving) {
      const KnownCaller& c = *--callersEnd;
      if (CallerPosition(ctx->segmentKind, ctx->execOffset) == c.position &&
          (c.area == nullptr || *c.area == c.areaAt)) {
        resumeCaller(c);
        OXE_HOT_NEXT();
      }
    }
    reload();
    if (ip == nullptr) {
      // Back to the host: the general dispatch's way.
      instruction = nullptr;
      opcode = OP_RETURN;
      skipLimit = -1;
      plainLines = false;
      if (!EndReturnedTask(ctx)) return Leave(run, kOk);
      reload();
      goto completion;
    }
    // Leaving the frame ran no code either.
    OXE_HOT_NEXT();
  }
  entered:
    ForgetErrorLocation(ctx);
    if (ip == nullptr || ctx->pendingError > 0) {
      skipLimit = -1;
      plainLines = false;
      goto completion;
    }
    noteWhatIsDue();
    OXE_HOT_NEXT();

  general:
    // The fast paths leave the instruction untouched: ip is still on the
    // word after its opcode.
    instruction = ip - 1;
    opcode = Unsigned(*instruction);
    if (pending.join != nullptr && opcode == OP_CALL_BY_NAME) fillPending();  // the general call may run anything
    if (instruction == pending.join && ctx->currentFrame == pending.frame) {
      // A pending join's own join: its operands appended to the variable
      // and its store done, as the join and the store end when nothing is
      // due at the cycle start between them. When that cycle start polls,
      // the poll is made first: a halt leaves the variable as it was, and
      // the host changes nothing the join appends. Otherwise, or for values
      // the join does not take, it runs on the variable's push.
      bool joinedNow = false;
      if (ctx->deferredCount <= 0 && ctx->taskList == 0) {
        if (pollCount <= kPollEvery) {
          joinedNow = EndPendingJoin(ctx, pending);
          if (joinedNow) ++pollCount;  // the cycle start's count
        } else if (PendingJoinTakes(ctx, pending)) {
          if (pollForBreak()) {
            ip = pending.join + 2;  // the store's
            goto halted;
          }
          joinedNow = EndPendingJoin(ctx, pending);
        }
      }
      if (joinedNow) {
        ip = pending.join + 4;  // past the store
        pending.join = nullptr;
        noteWhatIsDue();
        OXE_HOT_NEXT();  // the store
      }
      fillPending();
    }
    // A library's record of `*`, `/` or `\` on two real scalars, or on a
    // small real array and a real scalar: the operator's fast path (what an
    // extension opcode names depends on the context's tables, so it has no
    // row in the table of fast paths). The arrays' form is off with the
    // other fast paths, as the engine's own operators' is, so that a run
    // with them off calls the record.
    if (opcode >= kFirstExtensionOpcode && ip[0] == 2 && ip[1] == 1 && hasValues(2) &&
        (RunScalarOperatorInstruction(ctx, opcode) ||
         (hotPaths == kHotPaths.path && RecordOperatorOnRealArray(ctx, opcode)))) {
      ip += 2;
      OXE_HOT_NEXT();
    }
    // A builtin computed by its in-place form where its values lie
    // (vm_loop_steps.h), without the call and the cycle start that follows
    // it.
    if (const int passed = RunInPlaceForm(ctx, forms, opcode, ip, valuesStart); passed >= 0) {
      ip += passed;
      OXE_HOT_NEXT();
    }
    status = kOk;
    repeatable = true;
    variableFrameKept = variableFrameFor;
    variableFrameFor = kNoFrame;
    noRunKept = notReplayed.noRun;
    notReplayed.noRun = nullptr;
    callersKept = callersEnd;
    callersEnd = callers;
    skipLimitKept = skipLimit;
    plainLinesKept = plainLines;
    skipLimit = -1;
    plainLines = false;
    switch (opcode) {
      // --- The cheapest instructions: straight back to the fetch.
      case OP_NOP:
        goOnAsBefore();
        goto fetch;
      case OP_PUSH_ZERO:
      case OP_PUSH_ONE:
        status = PushScalarInPlace(ctx, opcode == OP_PUSH_ONE ? 1.0 : 0.0);
        if (status != kOk) break;
        goOnAsBefore();
        goto fetch;
      case OP_DROP: {
        if (!hasValues(1)) {
          status = kIllegal;
          break;
        }
        ctx->typeTop -= kEntryWords;
        ctx->dataUsed -= TypeStack(ctx)[ctx->typeTop + 1];
        goOnAsBefore();
        goto fetch;
      }
      case OP_JUMP: {
        const int16_t offset = ip[0];
        const int16_t* target = JumpTarget(ip + 1, offset, begin, end);
        if (target == nullptr) {
          status = kIllegal;
          break;
        }
        ip = target;
        if (offset < 0 && run.yieldOnBackwardJump) {
          status = HandleUserBreak(ctx);
          break;
        }
        if (offset < 0) break;  // counts toward the poll at the cycle start
        goOnAsBefore();
        goto fetch;
      }
      case OP_SKIP:
        ip += 1;
        goOnAsBefore();
        goto fetch;
      case OP_LINE: {
        const int function = ip[0], line = ip[1];
        ip += 2;
        if (ctx->currentFrame < 0) {
          goOnAsBefore();
          goto fetch;
        }
        int32_t* frame = TypeStack(ctx) + ctx->currentFrame;
        frame[kFrameFunctionIndex] = function;
        frame[kFrameCurrentLine] = line;
        if (PlainLines(ctx) && frame[kFrameDebugState] == 0) {
          // (Whether lines are plain is read again: a marker came here
          // when they were not.)
          goOnAsBefore();
          plainLines = true;
          goto fetch;
        }
        fillPending();  // a debugger or a breakpoint's condition may run code
        if (RunLineMarker(run, function, line, ip) == kDebugging) return Leave(run, kDebugging);
        plainLines = false;
        followArea();
        goto fetch;
      }

      // --- Literals and constants, the text the code prints, rearranging
      // values, the list and matrix literals, the rarer variable
      // instructions, ranges, function references, errors and assert: they
      // use nothing of the loop but their words (vm_instructions.cpp).
      case OP_PI:
      case OP_GOLDEN_RATIO:
      case OP_IMAGINARY_UNIT:
      case OP_NULL:
      case OP_PUSH_IMAGINARY_WORD:
      case OP_PUSH_IMAGINARY_DOUBLE:
      case OP_PUSH_SINGLE:
      case OP_PUSH_IMAGINARY_SINGLE:
      case OP_PUSH_INT8:
      case OP_PUSH_INT16:
      case OP_PUSH_INT32_WORD:
      case OP_PUSH_UINT8:
      case OP_PUSH_UINT16:
      case OP_PUSH_UINT32_WORD:
      case OP_PUSH_INT32:
      case OP_PUSH_UINT32:
      case OP_PUSH_INT64_WORD:
      case OP_PUSH_UINT64_WORD:
      case OP_PUSH_INT64:
      case OP_PUSH_UINT64:
      case OP_PUSH_RANGE:
      case OP_PUSH_VOID:
      case OP_PUSH_NAMED_MARKER:
      case OP_EMPTY_MATRIX:
      case OP_INFO:
      case OP_PUSH_BYTE_STRING:
      case OP_PUSH_WORD_STRING:
      case OP_PUSH_BYTE_ARRAY:
      case OP_PRINT_BYTES:
      case OP_PRINT_CHARS:
      case OP_DUPLICATE:
      case OP_ROLL:
      case OP_HORZCAT:
      case OP_LIST_LITERAL:
      case OP_APPEND_TO_LIST:
      case OP_JOIN_LIST:
      case OP_INCREMENT:
      case OP_DECREMENT:
      case OP_CLEAR_VARIABLE:
      case OP_ISDEFINED:
      case OP_DECLARE_GLOBAL:
      case OP_CLEAR:
      case OP_STORE_AND_DISPLAY:
      case OP_MAKE_RANGE:
      case OP_RANGE_LAST:
      case OP_FUNCTION_REFERENCE:
      case OP_ERROR:
      case OP_WARNING:
      case OP_RETHROW:
      case OP_LASTERR:
      case OP_LASTERROR:
      case OP_PUSH_LAST_ERROR:
      case OP_ASSERT:
      case OP_RESERVED: {
        const InstructionStep step = RunStandaloneInstruction(ctx, opcode, instruction, end, valuesStart);
        status = step.status;
        ip = step.next;
        repeatable = step.repeatable;
        break;
      }
      // The literals a fast path pushes where the stack has room.
      case OP_PUSH_WORD:
        status = PushScalarInPlace(ctx, ip[0]);
        ip += 1;
        if (status != kOk) break;
        OXE_NEXT_OR_COMPLETE();
      case OP_PUSH_DOUBLE: {
        double x;
        std::memcpy(&x, ip, sizeof x);
        status = PushScalarInPlace(ctx, x);
        ip += 4;
        if (status != kOk) break;
        OXE_NEXT_OR_COMPLETE();
      }

      // --- Variables.
      case OP_LOAD:
        status = AsUndefinedInput(ctx, LoadVariable(ctx, ip[0]), ip[0]);
        ip += 1;
        if (status != kOk) break;
        // A copy of the value onto the stack calls nothing out of the loop:
        // it goes on as a fast path does (a matrix given to a function).
        goOnAsBefore();
        OXE_HOT_NEXT();
      case OP_STORE: {
        const int frameBefore = ctx->currentFrame;
        status = hasValues(1) ? StoreVariable(ctx, ip[0]) : kIllegal;
        ip += 1;
        if (status != kOk) break;
        // A store runs no code: when it moved no frame, what the loop knew
        // of the frames stands, and so whether line markers only note the
        // line (a function storing a matrix then returns by the fast
        // return, to the caller the call remembered).
        if (ctx->currentFrame == frameBefore) {
          knowAsBefore();
          plainLines = plainLinesKept;
        }
        OXE_NEXT_OR_COMPLETE();
      }
      // --- Displaying, fields, indexing and references: through the
      // service table (vm_service_steps.h).
      case OP_DISPLAY_VARIABLE:
      case OP_DISPLAY_TOP:
      case OP_READ_FIELD:
      case OP_READ_DYNAMIC_FIELD:
      case OP_READ_INDEXED:
      case OP_READ_INDEXED_REFERENCE:
      case OP_STEP_BRACE:
      case OP_STEP_PAREN_FIELD:
      case OP_STEP_DYNAMIC_FIELD:
      case OP_INDEX_BEGINNING:
      case OP_INDEX_END:
      case OP_MATRIX_ROW:
      case OP_MATRIX_COL:
      case OP_PUSH_REFERENCE:
      case OP_PUSH_TARGET_REFERENCE:
      case OP_RESOLVE_REFERENCE:
      case OP_STORE_THROUGH_REFERENCE:
      case OP_ASSIGN_INDEXED_REFERENCE: {
        const ServiceStep step = RunServiceInstruction(ctx, opcode, ip, valuesStart);
        status = step.status;
        ip = step.next;
        if (step.mayEnter && Reenters(status)) reload();
        break;
      }

      // --- Jumps, switch and for.
      case OP_JUMP_IF_TRUE:
      case OP_JUMP_IF_FALSE:
      case OP_OR_ELSE:
      case OP_AND_THEN: {
        const int16_t offset = ip[0];
        const int16_t* target = JumpTarget(ip + 1, offset, begin, end);
        ip += 1;
        if (target == nullptr || !hasValues(1)) {
          status = kIllegal;
          break;
        }
        uint8_t truth = 0;
        status = PopCondition(ctx, &truth);
        if (status != kOk) break;
        const bool jumpWhen = opcode == OP_JUMP_IF_TRUE || opcode == OP_OR_ELSE;
        // Reading a condition calls nothing out of the loop: what was due
        // and known before is still (a loop whose `||` or `&&` ran here is
        // replayed again at its jump back).
        if ((truth != 0) != jumpWhen) {
          goOnAsBefore();
          OXE_NEXT_OR_COMPLETE();
        }
        if (opcode == OP_OR_ELSE || opcode == OP_AND_THEN) RestorePoppedValue(ctx);
        ip = target;
        if (opcode == OP_JUMP_IF_FALSE && offset < 0 && run.yieldOnBackwardJump) {
          status = HandleUserBreak(ctx);
          break;
        }
        goOnAsBefore();
        OXE_NEXT_OR_COMPLETE();
      }
      case OP_CASE:
      case OP_FOR_ARRAY:
      case OP_FOR_RANGE: {
        const int16_t* target = JumpTarget(ip + 1, ip[0], begin, end);
        ip += 1;
        if (target == nullptr || !hasValues(opcode == OP_CASE ? 2 : 1)) {
          status = kIllegal;
          break;
        }
        bool jump = false;
        status = StepCaseOrFor(ctx, opcode, &jump);
        if (status != kOk) break;
        if (jump) ip = target;
        if (opcode != OP_FOR_RANGE) break;
        OXE_NEXT_OR_COMPLETE();
      }
      // --- Calls and returns.
      case OP_CALL_BY_NAME: {
        const int identifier = ip[0], nin = ip[1], nout = ip[2];
        ip += 3;
        if (!hasValues(nin) || !IsIdentifier(ctx, identifier)) {
          status = kIllegal;
          break;
        }
        // The position after the call, as SetInstructionPointer stores it:
        // begin is where the current segment's code begins.
        ctx->execOffset = static_cast<int32_t>(2 * (ip - begin));
        status = CallFunctionNamed(ctx, identifier, nin, nout);
        if (Reenters(status)) reload();
        break;
      }
      case OP_CALL_FEVAL: {
        const int n = ip[0], nout = ip[1];
        ip += 2;
        if (n < 1 || !hasValues(n)) {
          status = kIllegal;
          break;
        }
        int count = 0;
        bool droppedEmpty = false;
        status = PrepareFevalCall(ctx, n, &count, &droppedEmpty);
        if (status == kOk) {
          SetInstructionPointer(ctx, ip);
          status = CallFeval(ctx, count, nout);
          if (Reenters(status)) reload();
        }
        if (status != kOk && !Reenters(status))
          repeatable = UndoFevalCall(ctx, n, count, droppedEmpty);
        break;
      }
      case OP_RETURN: {
        ChargeProfiledLine(ctx, FrameWord(ctx, kFrameFunctionIndex, -1), -1);
        const int leaving = ctx->currentFrame;
        status = ReturnFromCall(ctx);
        if (status != kOk) break;
        if (ctx->currentFrame == leaving && leaving >= 0) {
          // A repeated call's next call: the spared re-entry's cycle, as above.
          reload();
          if (pollCount++ > kPollEvery && pollForBreak()) goto halted;
          break;
        }
        goto returned;
      }
      case OP_END:
        status = ReturnFromInlineCall(ctx);
        if (status != kOk) break;
      returned:
        reload();
        if (ip == nullptr) {
          if (!EndReturnedTask(ctx)) return Leave(run, kOk);
          reload();
        }
        break;
      case OP_END_TASK:
        fillPending();
        if (!EndOfTask(ctx)) return Leave(run, kOk);
        reload();
        break;
      case OP_TRY: {
        const int16_t offset = ip[0];
        const int keep = ip[1];
        ip += 2;
        const int16_t* handler = nullptr;
        if (offset > 0 && (handler = JumpTarget(ip, offset, begin, end)) == nullptr) {
          status = kIllegal;
          break;
        }
        SetTryHandler(ctx, handler, begin, keep);
        break;
      }
      // --- Operators on real scalars, done in place when both are plain.
      case OP_PLUS:
      case OP_MINUS:
      case OP_MTIMES:
      case OP_TIMES:
      case OP_RDIVIDE:
      case OP_EQ:
      case OP_NE:
      case OP_LT:
      case OP_GT:
      case OP_LE:
      case OP_GE:
        if (!hasValues(2) || !RealScalarBinary(ctx, opcode)) goto builtin;
        OXE_NEXT_OR_COMPLETE();
      case OP_UMINUS:
        if (!hasValues(1) || !RealScalarNegate(ctx)) goto builtin;
        OXE_NEXT_OR_COMPLETE();

      // --- Builtins and extension functions.
      default:
      builtin: {
        if (opcode >= kFirstExtensionOpcode) {
          fillPending();  // the record may enter code
          const int frameBefore = ctx->currentFrame;
          const int32_t segmentBefore = ctx->segmentKind;
          status = CallExtensionInstruction(ctx, opcode, ip, valuesStart);
          // A record that succeeded and left the machine in the frame and
          // at the position after its instruction (where the call stored
          // it) entered no code of its own (one that calls code pushes a
          // frame for it, or ran it and came back): the loop knows the
          // callers and the variables' frame as before, so that a function
          // calling builtins returns by the plain return to the caller its
          // call remembered. Where the frame's values begin is read again,
          // as the reload reads it; code the record compiled may have moved
          // the code area, which the pointers follow and each remembered
          // caller checks.
          const int32_t after = static_cast<int32_t>(2 * (ip + 2 - begin));
          if (status == kOk && ctx->currentFrame == frameBefore && ctx->segmentKind == segmentBefore &&
              ctx->execOffset == after) {
            knowAsBefore();
            valuesStart = FrameValuesStart(ctx);
            ip += 2;
            break;
          }
          if (Reenters(status)) reload();
          break;
        }
        const OpcodeDescriptor& d = descriptors[opcode];
        const bool variableIn = (d.arity >> 4) == kCountFromOperand;
        const bool variableOut = (d.arity & 15) == kCountFromOperand;
        const int n = variableIn ? ip[0] : d.arity >> 4;
        const int m = variableOut ? ip[variableIn ? 1 : 0] : d.arity & 15;
        ip += d.operandCount;
        if (!hasValues(n)) {
          status = kIllegal;
          break;
        }
        const int key = FrameWord(ctx, kFrameLibraryKey, 0);
        if (EntersCode(opcode)) {
          fillPending();
          SetInstructionPointer(ctx, ip);
          status = CallBuiltinOpcode(ctx, static_cast<int>(opcode), n, m, key);
          if (Reenters(status)) reload();
        } else {
          status = CallBuiltinOpcode(ctx, static_cast<int>(opcode), n, m, key);
          if (status == kOk) knowAsBefore();
        }
        break;
      }
    }
    followArea();
    if (status != kOk) goto failed;

    // --- Completion step.
  completion:
    if (ctx->taskList != 0 && SliceIsOver(ctx)) {
      fillPending();
      SetInstructionPointer(ctx, ip);
      if (SliceExpired(ctx)) return Leave(run, kOk);
      reload();
    }
    continue;

  run_call_returned:
    // A scalar run's call that the run could not go on from: ip is where
    // the general dispatch leaves it after the call.
    opcode = Unsigned(*instruction);
    repeatable = true;
    skipLimit = -1;
    plainLines = false;
    if (opcode >= kFirstExtensionOpcode && Reenters(status)) reload();
    followArea();
    if (status != kOk) goto failed;
    goto completion;

  halted:
    // The user's break, polled before the instruction at ip.
    instruction = ip;
    opcode = Unsigned(*ip);
    status = kHalted;
  failed: {
    fillPending();
    ForgetListMemory(ctx);
    const Recovery recovery =
        HandleFailure(run, status, instruction, ip, static_cast<int>(opcode), repeatable);
    if (!recovery.resume) return recovery.status;
    reload();
  }
  }
#undef OXE_NEXT_OR_COMPLETE
#undef OXE_ENTER_LOOP
#undef OXE_HOT_NEXT
#undef OXE_HOT_DISPATCH
#undef OXE_DISPATCH
}

}  // namespace

void SetFastPathsEnabled(bool enabled) { gFastPathsEnabled = enabled; }
bool FastPathsEnabled() { return gFastPathsEnabled; }

int ExecuteBytecode(InterpContext* ctx, bool yieldOnBackwardJump) {
  // A run inside a running machine only for code that passed the safe-code check.
  if (ctx->vmRunning && !ctx->segmentFlag) return kOk;
  if (ctx->errorLocationCode == kDebugging) return kDebugging;
  RunDeferredCall(ctx);
  if (ctx->segmentKind == SEGMENT_NONE) {
    if (ctx->taskList == 0) return kOk;
    SwitchTaskTo(ctx, -1);
  }
  if (ctx->clock != nullptr && ctx->taskList != 0) ctx->clock(ctx->clockData, false, true);
  RunState run{ctx, yieldOnBackwardJump, ctx->vmRunning};
  ctx->vmRunning = 1;
  // The host may have changed any variable since the last run.
  ForgetListMemory(ctx);
  return Run(run);
}

// The operations built in other parts, empty until the library floor fills
// them.
constinit VmServiceFunctions vmServiceTable{};

}  // namespace oxe
