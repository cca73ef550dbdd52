// The scalar tier's decoding (scalar_steps.h): the body of a loop from its
// first word and the body of a function from its code header, each into the
// one step set. Here a body's decoding, statement by statement, with the
// jumps and line markers that join them; each instruction's decoding is in
// scalar_decoder_instructions.cpp, the steps and values it makes in
// scalar_decoder_steps.cpp.
#include <algorithm>
#include <cstring>
#include <iterator>
#include <utility>

#include "engine/code/builtin_table.h"
#include "engine/code/code_layout.h"
#include "engine/code/opcodes.h"
#include "engine/extensions/operator_records.h"
#include "engine/indexing/indexed_steps.h"
#include "engine/vm/scalar_calls.h"
#include "engine/vm/scalar_decoder_internal.h"
#include "engine/vm/scalar_steps.h"
#include "engine/vm/scalar_variables.h"
#include "engine/vm/vm_internal.h"

namespace oxe {
namespace {

bool IsJumpStep(uint8_t kind) {
  return kind == kStepBranch || kind == kStepShortCircuit || kind == kStepJump || kind == kStepBodyBranch ||
         kind == kStepBodyJump || kind == kStepBodyPredicate || kind == kStepBodyShortCircuit;
}

}  // namespace

void ScalarDecoder::DecodeLoop() {
  // The run ends at the last jump decoded (nothing may fall through into
  // code it does not hold); past one that nothing jumps over, the body is
  // complete.
  Progress lastJump;
  StatementStart start = Mark();
  for (;;) {
    const int before = at_.steps;
    if (depth_ == 0) start = Mark();
    if (at_.steps == kRunMaxSteps || (!DecodeOne() && !SkipStatement(start))) break;
    if (at_.steps > before && Unconditional(at_.steps - 1)) {
      lastJump = at_;
      if (!Pending()) break;
    }
  }
  at_ = lastJump;
  // Only a loop that comes back to where it began gains from a replay:
  // anything shorter costs about what its instructions cost one by one.
  const bool loops = at_.closes;
  // A call may forget what is known of a cell's records, which a cell's
  // write would then find again by walking them, each pass: such a loop
  // stays with the instructions, which keep that knowledge.
  if (!loops || at_.total < 2 || at_.words < 4 || (at_.calls && at_.elementWrites)) {
    // No run: the first words still tell new code at this place.
    run_->bodyEnd = end_ - site_ >= 4 ? 4 : 0;
    std::copy(site_, site_ + run_->bodyEnd, run_->words);
    return;
  }
  DropUnseenLines();
  // A jump forward to an instruction the run holds goes to its step; any
  // other leaves the run there.
  for (int k = 0; k < at_.steps; ++k) {
    ScalarStep& step = run_->steps[k];
    const bool jumps = step.kind == kStepBranch || step.kind == kStepShortCircuit ||
                       (step.kind == kStepJump && step.exit != 0);
    const int at = step.exit;
    if (jumps && at > 0 && at < at_.words && stepAtWord_[at] > k && stepAtWord_[at] < at_.steps)
      step.to = static_cast<int16_t>(stepAtWord_[at]);
  }
  // The conditional jumps a `||` or `&&` passes count as they run; where
  // they lie in a statement the run does not hold, no step counts them,
  // and a pass that takes them counts more than all its steps. Each `||`
  // and `&&` decides at most once a pass: what it passes beyond what the
  // steps it goes over count is added to the most a pass may count, which
  // decides whether the next pass can reach the poll.
  int mostCounted = at_.total;
  for (int k = 0; k < at_.steps; ++k) {
    const ScalarStep& step = run_->steps[k];
    if (step.kind != kStepShortCircuit) continue;
    const int overPassed = step.to >= 0 ? run_->steps[step.to - 1].counted - step.counted : at_.total - step.counted;
    mostCounted += std::max(0, step.resumeCounted - overPassed);
  }
  FoldFirstLine();
  const uint8_t first = run_->steps[0].kind;
  const uint8_t back = first == kStepRange       ? kStepLoopBackToRange
                       : first == kStepRangeLine ? kStepLoopBackToRangeLine
                       : first == kStepLine      ? kStepLoopBackToLine
                                                 : kStepLoopBack;
  for (int k = 0; k < at_.steps; ++k) {
    ScalarStep& step = run_->steps[k];
    if (step.kind == kStepJump && step.exit == 0 && step.to < 0) step.kind = back;
    // What surely completes once the step begins: all but an element's
    // read or write, which may fail; a range step, which may end the
    // loop, only itself.
    const bool mayFail = step.kind == kStepRead || step.kind == kStepWrite || step.kind == kStepWriteElement ||
                         step.kind == kStepWriteElementField || step.kind == kStepKernel ||
                         step.kind == kStepBinaryKernel || step.kind == kStepBinaryKernelInDomain ||
                         step.kind == kStepLogical ||
                         step.kind == kStepLogicalNot || step.kind == kStepLogicalConstant ||
                         step.kind == kStepShape || step.kind == kStepReadElement ||
                         step.kind == kStepValueTest;
    run_->pollSure[k] = step.kind == kStepRange || step.kind == kStepRangeLine ? step.resumeCounted
                        : mayFail               ? static_cast<uint16_t>(step.counted - 1)
                                                : step.counted;
  }
  run_->watchable = !at_.calls && !at_.unwatchable;
  run_->usable = true;
  run_->hasLines = at_.hasLines;
  run_->yields = at_.yields;
  run_->calls = at_.calls;
  run_->bodyEnd = static_cast<int16_t>(at_.words);
  run_->variableCount = static_cast<uint8_t>(at_.variables);
  run_->containerCount = static_cast<uint8_t>(at_.containers);
  run_->room = static_cast<uint8_t>(at_.room);
  run_->mostCounted = static_cast<uint16_t>(mostCounted);
  run_->firstJump = at_.firstJump;
  run_->lastJump = at_.lastJump;
  run_->operatorCallCount = static_cast<uint8_t>(at_.operatorCalls);
  std::copy(at_.storable, at_.storable + kRunMaxVariables, run_->storable);
  std::copy(at_.logical, at_.logical + kRunMaxVariables, run_->logical);
  std::copy(site_, site_ + at_.words, run_->words);
}

void ScalarDecoder::DecodeFunction() {
  if (end_ - site_ < kCodeHeaderWords) return;
  const int flags = site_[kHeaderFlags];
  const int locals = site_[kHeaderVariableCount];
  const int inputs = site_[kHeaderInputCount];
  const int outputs = site_[kHeaderOutputCount];
  if (flags & (kFlagVarargin | kFlagNamedargin | kFlagVarargout | kFlagDefinition)) return;
  if (locals < 1 || locals > kBodyMaxLocals || outputs < 1 || outputs > locals || inputs < 0 ||
      inputs > kBodyMaxArguments || end_ - site_ < kCodeHeaderWords + inputs)
    return;
  for (int i = 0; i < inputs; ++i) {
    const int slot = site_[kCodeHeaderWords + i];
    if (slot < 0 || slot >= locals) return;
    run_->inputSlots[i] = static_cast<int16_t>(slot);
  }
  locals_ = locals;
  outputs_ = outputs;
  const int first = HeaderWordsOf(site_);
  if (first >= kBodyMaxWords || end_ - site_ < first) return;
  at_.words = first;
  // Until a return past which no jump lands.
  StatementStart start = Mark();
  for (;;) {
    if (depth_ == 0) start = Mark();
    if (!DecodeOne() && !SkipStatement(start)) return;
    if (returned_ && !Pending()) break;
  }
  // Each jump goes forward to an instruction with nothing pending.
  for (int k = 0; k < at_.steps; ++k) {
    ScalarStep& step = run_->steps[k];
    if (!IsJumpStep(step.kind)) continue;
    const int word = step.exit;
    if (word <= jumpFrom_[k] || word >= at_.words || stepAtWord_[word] < 0) return;
    step.to = stepAtWord_[word];
  }
  // A function that runs sandboxed whoever calls it checks the group of
  // each record it calls: its operators' records are not taken as
  // operators.
  if ((flags & kFlagSandboxed) && at_.operatorCalls > 0) return;
  // A local read by element is an input, read only so: no output, never
  // loaded or stored as a number.
  uint64_t inputLocals = 0;
  for (int i = 0; i < inputs; ++i) inputLocals |= uint64_t{1} << run_->inputSlots[i];
  const uint64_t outputLocals = outputs >= 64 ? ~uint64_t{0} : (uint64_t{1} << outputs) - 1;
  elementConflicts_ = elementLocals_ & (numberLocals_ | outputLocals | ~inputLocals);
  if (elementConflicts_ != 0) return;
  for (int i = 0; i < inputs; ++i)
    if ((elementLocals_ >> run_->inputSlots[i]) & 1) run_->matrixArguments |= 1u << i;
  run_->usable = true;
  run_->operatorCallCount = static_cast<uint8_t>(at_.operatorCalls);
  KeepWords(kCodeHeaderWords + inputs, std::min(first, at_.words - 4), at_.words);
  run_->inputCount = static_cast<uint8_t>(inputs);
  run_->outputCount = static_cast<uint8_t>(outputs);
  run_->localCount = static_cast<uint8_t>(locals);
  run_->constantCount = static_cast<uint8_t>(at_.constants);
  run_->valueCount = static_cast<uint8_t>(locals + kBodyMaxRegisters + at_.constants);
  // The registers follow the locals, the literals the registers.
  for (int k = 0; k < at_.steps; ++k) {
    ScalarStep& step = run_->steps[k];
    // (A matrix's shape question and `end` hold counts where values stand.)
    const bool countsAside =
        step.kind == kStepBodyShape || step.kind == kStepBodyEnd || step.kind == kStepBodyReduction;
    for (uint8_t* value : {&step.target, &step.left, &step.right}) {
      if (value != &step.target && countsAside) continue;
      if (value == &step.right && step.kind == kStepBodyElement && *value == kNoSubscript) continue;
      if (*value >= kConstantMark)
        *value = static_cast<uint8_t>(*value - kConstantMark + locals + kBodyMaxRegisters);
      else if (*value >= kRegisterMark)
        *value = static_cast<uint8_t>(*value - kRegisterMark + locals);
    }
  }
}

// For a body that is no scalar function: the words from the header to the
// longest instruction past the one decoding stopped at (the same words
// stop it there again), at least the header's.
void ScalarDecoder::KeepWordsRead() {
  const int64_t available = end_ - site_;
  const int64_t read = std::min<int64_t>({at_.words + kLongestFixedInstruction, available, kScalarMaxWords});
  KeepWords(0, 0, static_cast<int>(std::max(read, std::min<int64_t>(kCodeHeaderWords, available))));
}

// Keeps the first `prefix` words and the words from `bodyStart` to
// `bodyEnd` (at least four of each, or no prefix).
void ScalarDecoder::KeepWords(int prefix, int bodyStart, int bodyEnd) {
  run_->keptPrefix = static_cast<int16_t>(prefix);
  run_->bodyStart = static_cast<int16_t>(bodyStart);
  run_->bodyEnd = static_cast<int16_t>(bodyEnd);
  std::copy(site_, site_ + prefix, run_->words);
  std::copy(site_ + bodyStart, site_ + bodyEnd, run_->words + prefix);
}

ScalarDecoder::WayPast ScalarDecoder::WayPastStatement(const StatementStart& start) const {
  WayPast way;
  const int from = start.at.words;
  for (int k = 0; k < start.at.steps; ++k) {
    const ScalarStep& step = run_->steps[k];
    if (IsJumpStep(step.kind) && step.exit > from) way.resume = std::min(way.resume, step.exit);
    if (step.kind == kStepReturn || step.kind == kStepBodyAbandon) way.someEndBefore = true;
  }
  return way;
}

// Back to where the statement at `start` began, nothing of it decoded.
void ScalarDecoder::Rewind(const StatementStart& start) {
  at_ = start.at;
  weight_ = start.weight;
  reads_ = start.reads;
  logicalLocals_ = start.logicalLocals;
  straight_ = start.straight;
  line_ = start.line;
  landedSinceStep_ = start.landedSinceStep;
  depth_ = 0;
  boxedAt_ = -1;
}

// A statement the tier cannot run (it prints, raises an error, makes a
// matrix, calls what the tier does not call ...), decoded from `start` on,
// where some calls or passes may not get to it: a jump decoded before it
// goes over it (a branch not taken), or, in a function, a return or
// another such step came before it (the other arm of an if that
// returns), or, in a loop, a jump back to its start. It becomes a step
// that abandons a function's call (the instructions make it) or leaves a
// loop's run at the statement's start (the instructions go on there).
// Decoding goes on at the first word a jump decoded so far lands on past
// the statement: no jump lands in between (those decoded so far land at
// or past that word, those decoded later past it), and nothing is
// pending where a jump lands. Without such a word, nothing past the
// statement is reached but through it: the step ends the body. A
// statement every call or pass gets to would leave at each: the body
// ends before it, as it did.
bool ScalarDecoder::SkipStatement(const StatementStart& start) {
  const int from = start.at.words, failedAt = at_.words;
  const WayPast way = WayPastStatement(start);
  const int available = static_cast<int>(std::min<int64_t>(end_ - site_, function_ ? kBodyMaxWords : kRunMaxWords));
  const bool someGoElsewhere = function_ ? way.someEndBefore : start.at.closes;
  if (way.resume == kNoWord ? !someGoElsewhere : way.resume > available) return false;
  // (Without a word past it, the statement's words up to where decoding
  // stopped are kept with the body: a rewrite there is decoded anew.)
  const int next = way.resume != kNoWord ? way.resume : std::min(failedAt + kLongestFixedInstruction, available);
  if (next <= from) return false;
  Rewind(start);
  ScalarStep skip;
  if (function_) {
    skip.kind = kStepBodyAbandon;
  } else {
    skip.kind = kStepJump;
    Leave(skip, from);
  }
  if (!Emit(skip)) return false;
  returned_ = function_ && way.resume == kNoWord;
  stepAtWord_[from] = static_cast<int16_t>(at_.steps - 1);
  std::fill(stepAtWord_ + from + 1, stepAtWord_ + next, int16_t{-1});
  at_.words = next;
  statementStart_ = next;
  statementCounted_ = at_.total;
  calledInStatement_ = scalarCalledInStatement_ = builtinInStatement_ = changedInStatement_ = false;
  return true;
}

// A line step followed by another before any step that may leave the run
// or call notes a line nothing can see (an error, a poll, a callee): it is
// no step. A jump that landed on it goes to the step after it.
void ScalarDecoder::DropUnseenLines() {
  int8_t renumbered[kRunMaxSteps + 1];
  int kept = 0;
  for (int k = 0; k < at_.steps; ++k) {
    renumbered[k] = static_cast<int8_t>(kept);
    if (Unseen(k)) continue;
    run_->steps[kept] = run_->steps[k];
    run_->statementStart[kept] = run_->statementStart[k];
    run_->statementCounted[kept] = run_->statementCounted[k];
    ++kept;
  }
  renumbered[at_.steps] = static_cast<int8_t>(kept);
  // A poll asked within the pass would see the line a dropped marker notes.
  if (kept < at_.steps) at_.unwatchable = true;
  for (int w = 0; w < at_.words; ++w)
    if (stepAtWord_[w] >= 0 && stepAtWord_[w] <= at_.steps) stepAtWord_[w] = renumbered[stepAtWord_[w]];
  at_.steps = kept;
}

// A loop's range step followed by its first line marker, where no jump
// lands on the marker, is one step: a dispatch less in each pass.
void ScalarDecoder::FoldFirstLine() {
  ScalarStep* const steps = run_->steps;
  if (at_.steps < 3 || steps[0].kind != kStepRange || steps[1].kind != kStepLine) return;
  for (int k = 0; k < at_.steps; ++k)
    if (steps[k].to == 1) return;
  steps[0].kind = kStepRangeLine;
  steps[0].function = steps[1].function;
  steps[0].line = steps[1].line;
  for (int k = 1; k + 1 < at_.steps; ++k) {
    steps[k] = steps[k + 1];
    run_->statementStart[k] = run_->statementStart[k + 1];
    run_->statementCounted[k] = run_->statementCounted[k + 1];
  }
  --at_.steps;
  for (int k = 0; k < at_.steps; ++k)
    if (steps[k].to > 1) --steps[k].to;
}

bool ScalarDecoder::Unseen(int k) const {
  const ScalarStep* steps = run_->steps;
  // (A marker counts toward nothing: a step that does stays.)
  if (steps[k].kind != kStepLine || steps[k].counted != (k > 0 ? steps[k - 1].counted : 0)) return false;
  for (int m = k + 1; m < at_.steps; ++m) {
    switch (steps[m].kind) {
      case kStepLine: return true;
      case kStepAdd:
      case kStepSubtract:
      case kStepMultiply:
      case kStepDivide:
      case kStepNegate:
      case kStepStore:
      case kStepReadField:
      case kStepWriteField:
      case kStepEnd: continue;
      default: return false;
    }
  }
  return false;
}

// At a word jumps land on, what the frame notes of the line is known
// when every way here (the jumps and the step before, unless it jumps
// away) leaves the same line.
void ScalarDecoder::MeetJumps() {
  for (int k = 0; k < at_.steps; ++k) {
    const ScalarStep& step = run_->steps[k];
    if ((step.kind == kStepBranch || step.kind == kStepShortCircuit || step.kind == kStepJump) &&
        step.exit == at_.words) {
      const NotedLine& way = lineAtStep_[k];
      if (line_.unreachable) {
        line_ = way;
      } else if (!way.unreachable && !(way.known && line_.known && way.function == line_.function &&
                                       way.line == line_.line)) {
        line_.known = false;
      }
    }
  }
}

// Whether a jump decoded so far lands at word `at` (any word still ahead
// when `at` is -1).
bool ScalarDecoder::Pending(int at) const {
  for (int k = 0; k < at_.steps; ++k) {
    const ScalarStep& step = run_->steps[k];
    if (!IsJumpStep(step.kind)) continue;
    if (at >= 0 ? step.exit == at : step.exit >= at_.words) return true;
  }
  return false;
}

void DecodeScalarRun(InterpContext* ctx, const int16_t* site, const int16_t* end, ScalarRun* run,
                     int variableFrame) {
  *run = ScalarRun{};
  run->site = site;
  ScalarDecoder(ctx, site, end, run, false, variableFrame).DecodeLoop();
}

void DecodeScalarFunction(InterpContext* ctx, const int16_t* header, const int16_t* end, ScalarRun* run) {
  *run = ScalarRun{};
  run->site = header;
  run->function = true;
  ScalarDecoder decoder(ctx, header, end, run, true);
  decoder.DecodeFunction();
  // A local read by element and taken as a number too (`if x > 9, y =
  // x(1); else, y = x + 1; end`): decoded again with its element reads left
  // to the instructions, which run them where they lie in a branch some
  // calls do not take, as before the tier read elements at all.
  if (const uint64_t conflicts = decoder.ElementConflicts(); conflicts != 0) {
    *run = ScalarRun{};
    run->site = header;
    run->function = true;
    ScalarDecoder again(ctx, header, end, run, true);
    again.TakeAsNumbersOnly(conflicts);
    again.DecodeFunction();
    if (!run->usable) again.KeepWordsRead();
    return;
  }
  // A slot without a function keeps the words that decided it, which tell
  // new code at the same place: a function put where another stood with
  // the same header is decoded anew.
  if (!run->usable) decoder.KeepWordsRead();
}

}  // namespace oxe
