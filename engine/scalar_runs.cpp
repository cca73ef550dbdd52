// Decoding and replaying scalar runs (see scalar_runs.h).
#include "engine/scalar_runs.h"

#include <algorithm>
#include <bit>
#include <memory>

#include "engine/builtin_table.h"
#include "engine/frame_slots.h"
#include "engine/frames.h"
#include "engine/heap.h"
#include "engine/identifiers.h"
#include "engine/list_memory.h"
#include "engine/opcodes.h"
#include "engine/operator_records.h"
#include "engine/reentry.h"
#include "engine/scalar_calls.h"
#include "engine/scalar_variables.h"
#include "engine/values.h"
#include "engine/vm.h"
#include "engine/vm_calls.h"
#include "engine/vm_internal.h"

namespace oxe {
namespace {

uint8_t ArithmeticStep(uint32_t opcode) {
  switch (opcode) {
    case OP_PLUS: return kStepAdd;
    case OP_MINUS: return kStepSubtract;
    case OP_MTIMES:
    case OP_TIMES: return kStepMultiply;
    case OP_RDIVIDE: return kStepDivide;
    default: return kStepKindCount;
  }
}

// What the decoder has found so far.
struct Progress {
  int steps = 0;
  int words = 0;
  int total = 0;  // the instructions counted toward the poll over all steps
  int room = 0;
  int variables = 0;
  int constants = 0;
  int containers = 0;
  int firstJump = 0;
  int lastJump = 0;
  bool storable[kRunMaxVariables] = {};
  bool yields = false;
  bool hasLines = false;
  bool closes = false;  // has a jump back to the start
  bool calls = false;   // has a call step
  int operatorCalls = 0;
};

class Decoder {
 public:
  Decoder(InterpContext* ctx, const int16_t* site, const int16_t* end, ScalarRun* run)
      : ctx_(ctx), site_(site), end_(end), run_(run) {
    std::fill(std::begin(stepAtWord_), std::end(stepAtWord_), -1);
  }

  void Decode() {
    // The run ends at the last jump decoded (nothing may fall through into
    // code it does not hold); past one that nothing jumps over, the body is
    // complete.
    Progress lastJump;
    for (;;) {
      const int before = at_.steps;
      if (at_.steps == kRunMaxSteps || !DecodeOne()) break;
      if (at_.steps > before && Unconditional(at_.steps - 1)) {
        lastJump = at_;
        if (!Pending()) break;
      }
    }
    at_ = lastJump;
    // Only a loop that comes back to where it began gains from a replay:
    // anything shorter costs about what its instructions cost one by one.
    const bool loops = at_.closes;
    if (!loops || at_.total < 2 || at_.words < 4) {
      // No run: the first words still tell new code at this place.
      run_->wordCount = end_ - site_ >= 4 ? 4 : 0;
      std::copy(site_, site_ + run_->wordCount, run_->words);
      return;
    }
    DropUnseenLines();
    // A jump forward to an instruction the run holds goes to its step; any
    // other leaves the run there.
    for (int k = 0; k < at_.steps; ++k) {
      ScalarStep& step = run_->steps[k];
      const bool jumps = step.kind == kStepBranch || (step.kind == kStepJump && step.exit != 0);
      const int at = step.exit;
      if (jumps && at > 0 && at < at_.words && stepAtWord_[at] > k && stepAtWord_[at] < at_.steps)
        step.to = static_cast<int16_t>(stepAtWord_[at]);
    }
    run_->usable = true;
    run_->hasLines = at_.hasLines;
    run_->yields = at_.yields;
    run_->calls = at_.calls;
    run_->wordCount = static_cast<uint8_t>(at_.words);
    run_->variableCount = static_cast<uint8_t>(at_.variables);
    run_->containerCount = static_cast<uint8_t>(at_.containers);
    run_->room = static_cast<uint8_t>(at_.room);
    run_->mostCounted = static_cast<uint16_t>(at_.total);
    run_->firstJump = at_.firstJump;
    run_->lastJump = at_.lastJump;
    run_->operatorCallCount = static_cast<uint8_t>(at_.operatorCalls);
    std::copy(at_.storable, at_.storable + kRunMaxVariables, run_->storable);
    std::copy(site_, site_ + at_.words, run_->words);
  }

 private:
  // Decodes the instruction at the current word; false when it is not one a
  // run can hold (or does not fit), which ends the run.
  bool DecodeOne() {
    const int16_t* p = site_ + at_.words;
    const int64_t room = end_ - p;
    if (room < 1 || !FitsWords(1)) return false;
    // A jump into the body may land here: only where no value is pending,
    // and a line marker here is a step of its own.
    const bool landing = Pending(at_.words);
    if (depth_ == 0) stepAtWord_[at_.words] = static_cast<int8_t>(at_.steps);
    else if (landing) return false;
    if (landing) {
      MeetJumps();
      landedSinceStep_ = true;
    }
    const uint32_t opcode = Unsigned(p[0]);
    int length = 1;
    ScalarStep step;
    bool emits = true;
    switch (opcode) {
      case OP_NOP:  // the compiler's padding in front of a double literal
        emits = false;
        break;
      case OP_FOR_RANGE:
        // It advances the range on top of the stack: only the first.
        if (at_.words != 0 || room < 2) return false;
        length = 2;
        step.kind = kStepRange;
        if (!Push(depth_)) return false;
        step.target = static_cast<uint8_t>(depth_ - 1);
        weight_ += 1;
        Leave(step, at_.words + 2 + p[1]);
        break;
      case OP_LINE:
        if (depth_ != 0 || room < 3) return false;
        length = 3;
        if (!FitsWords(length)) return false;
        at_.hasLines = true;
        // A marker of the line the frame notes already on every way here
        // within the pass changes nothing: no step of its own (the markers
        // that a run holds only note the line).
        if (line_.known && !line_.unreachable && line_.function == p[1] && line_.line == p[2]) {
          emits = false;
          break;
        }
        line_ = {false, true, p[1], p[2]};
        // Markers with nothing between them (no jump landing after the
        // first either): only the last one shows.
        if (!landedSinceStep_ && at_.steps > 0 && run_->steps[at_.steps - 1].kind == kStepLine) {
          run_->steps[at_.steps - 1].function = p[1];
          run_->steps[at_.steps - 1].line = p[2];
          emits = false;
          break;
        }
        step.kind = kStepLine;
        step.function = p[1];
        step.line = p[2];
        break;
      case OP_LOAD: {
        if (room < 2) return false;
        length = 2;
        const int variable = Variable(p[1], false);
        if (variable < 0 || !Push(kFirstVariableValue + variable)) return false;
        weight_ += 1;
        emits = false;
        break;
      }
      case OP_PUSH_WORD:
      case OP_PUSH_DOUBLE:
      case OP_PUSH_ZERO:
      case OP_PUSH_ONE: {
        double x = 0;
        if (!ReadLiteralPush(p, room, &x, &length)) return false;
        const int constant = Constant(x);
        if (constant < 0 || !Push(kFirstConstantValue + constant)) return false;
        // The pushes of zero and one do not count toward the poll.
        if (length > 1) weight_ += 1;
        emits = false;
        break;
      }
      case OP_UMINUS:
        if (depth_ < 1 || IsMark(depth_ - 1)) return false;
        step.kind = kStepNegate;
        step.left = stack_[depth_ - 1];
        step.target = stack_[depth_ - 1] = static_cast<uint8_t>(depth_ - 1);
        weight_ += 1;
        break;
      case OP_STORE: {
        if (room < 2 || depth_ < 1) return false;
        length = 2;
        if (IsMark(depth_ - 1)) return false;
        const int variable = Variable(p[1], true);
        if (variable < 0) return false;
        step.kind = kStepStore;
        step.target = static_cast<uint8_t>(kFirstVariableValue + variable);
        step.comparison = static_cast<uint16_t>(1u << variable);
        step.left = stack_[--depth_];
        // A value still pending that stands for this variable would see the
        // new value instead of the one loaded: no run holds that.
        for (int k = 0; k < depth_; ++k)
          if (stack_[k] == step.target) return false;
        weight_ += 1;
        break;
      }
      case OP_PUSH_REFERENCE:
      case OP_PUSH_TARGET_REFERENCE:
        // The start of an element's or a field's read or assignment; what
        // ends it makes the step.
        if (room < 2 || depth_ >= kRunMaxRegisters) return false;
        length = 2;
        refVariable_[depth_] = p[1];
        refTarget_[depth_] = opcode == OP_PUSH_TARGET_REFERENCE;
        refEnds_[depth_] = -1;
        stack_[depth_++] = kReferenceMark;
        // A reference takes four units where a scalar takes one.
        at_.room = std::max(at_.room, depth_ + 3);
        weight_ += 1;
        emits = false;
        break;
      case OP_INDEX_END: {
        // `end` of subscript k of n of the matrix below the subscripts
        // already pushed.
        length = 4;
        if (room < 4) return false;
        const int d = p[1], k = p[2], n = p[3];
        const int mark = depth_ - 1 - d;
        if (d < 0 || !IsMark(mark) || k != d + 1 || n < 1 || n > 2 || k > n) return false;
        for (int j = mark + 1; j < depth_; ++j)
          if (IsMark(j)) return false;
        if (refEnds_[mark] >= 0 && refEnds_[mark] != n) return false;
        refEnds_[mark] = static_cast<int8_t>(n);
        const int container = Container(refVariable_[mark], 0);
        if (container < 0 || !Push(depth_)) return false;
        step.kind = kStepEnd;
        step.container = static_cast<uint8_t>(container);
        step.left = static_cast<uint8_t>(k);
        step.right = static_cast<uint8_t>(n);
        step.target = static_cast<uint8_t>(depth_ - 1);
        weight_ += 1;
        break;
      }
      case OP_READ_INDEXED_REFERENCE:
      case OP_ASSIGN_INDEXED_REFERENCE: {
        const bool read = opcode == OP_READ_INDEXED_REFERENCE;
        length = read ? 4 : 3;
        if (room < length || p[2] != 0 || (read && p[3] != 1)) return false;
        const int n = p[1];
        if (n < 1 || n > 2 || depth_ < n + (read ? 1 : 2)) return false;
        const int mark = depth_ - n - 1;
        if (!IsMark(mark) || refTarget_[mark] == read || (refEnds_[mark] >= 0 && refEnds_[mark] != n))
          return false;
        for (int k = mark + 1; k < depth_; ++k)
          if (IsMark(k)) return false;
        const int container = Container(refVariable_[mark], 0);
        if (container < 0) return false;
        step.kind = read ? kStepRead : kStepWrite;
        step.container = static_cast<uint8_t>(container);
        step.left = stack_[mark + 1];
        step.right = n == 2 ? stack_[mark + 2] : kNoSubscript;
        if (read) {
          step.target = stack_[mark] = static_cast<uint8_t>(mark);
          depth_ = mark + 1;
        } else {
          if (IsMark(mark - 1)) return false;
          step.source = stack_[mark - 1];
          depth_ = mark - 1;
        }
        if (!Resumable(step)) return false;
        weight_ += 1;
        break;
      }
      case OP_READ_FIELD: {
        // t.f read (the reference resolved at once) or assigned (a store
        // through the reference at once).
        if (room < 3 || depth_ < 1 || !IsMark(depth_ - 1)) return false;
        length = 3;
        const int mark = depth_ - 1;
        const uint32_t next = Unsigned(p[2]);
        const bool read = !refTarget_[mark];
        if (next != (read ? OP_RESOLVE_REFERENCE : OP_STORE_THROUGH_REFERENCE)) return false;
        const int container = Container(refVariable_[mark], p[1]);
        if (container < 0 || p[1] == 0) return false;
        step.kind = read ? kStepReadField : kStepWriteField;
        step.container = static_cast<uint8_t>(container);
        if (read) {
          step.target = stack_[mark] = static_cast<uint8_t>(mark);
        } else {
          if (mark < 1 || IsMark(mark - 1)) return false;
          step.source = stack_[mark - 1];
          depth_ = mark - 1;
        }
        weight_ += 2;
        break;
      }
      case OP_CALL_BY_NAME: {
        // Not a call of what resolves now to anything but a scalar
        // function: it would leave the run on every pass. (A name not yet
        // resolved, before the loop's first pass, is found out at the
        // first replay.)
        if (room < 4 || ctx_ == nullptr || p[3] != 1) return false;
        const int n = p[2];
        if (n < 0 || n > 3 || n != depth_ || CalleeOfCall(ctx_, p[1], n) == ScalarCallee::kOther) return false;
        for (int k = 0; k < n; ++k)
          if (IsMark(k)) return false;
        length = 4;
        step.kind = kStepScalarCall;
        at_.calls = true;
        step.function = p[1];
        step.line = static_cast<int16_t>(at_.words);
        step.container = static_cast<uint8_t>(n);
        uint8_t* const arguments[] = {&step.left, &step.right, &step.source};
        for (int k = 0; k < n; ++k) *arguments[k] = stack_[k];
        if (!Resumable(step)) return false;
        calledInStatement_ = true;
        depth_ = 0;
        if (!Push(0)) return false;
        step.target = 0;
        weight_ += 1;
        break;
      }
      case OP_JUMP:
        // Back to the start, forward (over an else, out of the loop), or
        // anywhere else, which leaves the run.
        if (depth_ != 0 || room < 2) return false;
        length = 2;
        step.kind = kStepJump;
        // A jump back counts toward the poll; one forward does not.
        if (p[1] < 0) {
          at_.yields = true;
          weight_ += 1;
        }
        Leave(step, at_.words + 2 + p[1]);
        if (step.exit == 0) at_.closes = true;
        break;
      default:
        if (uint8_t arithmetic = ArithmeticStep(opcode); arithmetic != kStepKindCount || IsOperatorCall(p, room)) {
          if (depth_ < 2 || IsMark(depth_ - 1) || IsMark(depth_ - 2)) return false;
          step.right = stack_[--depth_];
          step.left = stack_[depth_ - 1];
          if (arithmetic == kStepKindCount) {
            // A library's record of an operator: its two input and one
            // output counts follow the opcode. The left division divides
            // its right operand by its left.
            length = 3;
            const uint32_t op = ScalarOperatorOfInstruction(ctx_, opcode);
            if (!FitsWords(length) || !NoteOperatorCall(opcode, op)) return false;
            arithmetic = op == OP_MTIMES ? kStepMultiply : kStepDivide;
            if (op == OP_MLDIVIDE) std::swap(step.left, step.right);
          }
          step.kind = arithmetic;
          step.target = stack_[depth_ - 1] = static_cast<uint8_t>(depth_ - 1);
          weight_ += 1;
          break;
        }
        int n = 0;
        if (const int builtinLength = BuiltinCallLength(p, room, &n); builtinLength > 0 || IsCall(p, room)) {
          length = builtinLength > 0 ? builtinLength : 3;
          if (builtinLength == 0) n = p[1];
          if (!FitsWords(length) || (builtinLength == 0 && n == 2 && !NoteOperatorCall(opcode, 0))) return false;
          step.kind = builtinLength > 0 ? kStepBuiltin : kStepCall;
          at_.calls = true;
          step.line = static_cast<int16_t>(length);
          step.comparison = static_cast<uint16_t>(opcode);
          step.container = static_cast<uint8_t>(n);
          uint8_t* const arguments[] = {&step.left, &step.right, &step.source};
          for (int k = 0; k < n; ++k) *arguments[k] = stack_[k];
          step.exit = at_.words;
          depth_ = 0;
          if (!Push(0)) return false;
          step.target = 0;
          weight_ += 1;
          break;
        }
        // A comparison only when a conditional jump takes its answer and
        // nothing else is pending.
        if (!IsComparisonOpcode(opcode) || depth_ != 2 || room < 3 || IsMark(0) || IsMark(1)) return false;
        {
          const uint32_t jump = Unsigned(p[1]);
          if (jump != OP_JUMP_IF_TRUE && jump != OP_JUMP_IF_FALSE) return false;
          length = 3;
          step.kind = kStepBranch;
          step.comparison = static_cast<uint16_t>(opcode);
          step.jumpWhenTrue = jump == OP_JUMP_IF_TRUE;
          step.left = stack_[0];
          step.right = stack_[1];
          // The answer would have been pushed as a logical.
          at_.room = std::max(at_.room, depth_ + 1);
          depth_ = 0;
          if (jump == OP_JUMP_IF_FALSE && p[2] < 0) at_.yields = true;
          weight_ += 2;
          Leave(step, at_.words + 3 + p[2]);
          if (step.exit == 0) at_.closes = true;
        }
        break;
    }
    if (!FitsWords(length)) return false;
    if (emits) {
      // The loads and literals folded into the step count with it.
      at_.total += weight_;
      weight_ = 0;
      step.counted = static_cast<uint16_t>(at_.total);
      // What a jump's landing learns of the line; a call may note another.
      lineAtStep_[at_.steps] = line_;
      if (step.kind == kStepCall || step.kind == kStepBuiltin) line_.known = false;
      if (step.kind == kStepJump) line_.unreachable = true;
      run_->steps[at_.steps++] = step;
      landedSinceStep_ = false;
    }
    at_.words += length;
    // Nothing pending: a statement may begin here.
    if (depth_ == 0) {
      statementStart_ = at_.words;
      statementCounted_ = at_.total;
      calledInStatement_ = false;
    }
    return true;
  }

  // A line step followed by another before any step that may leave the run
  // or call notes a line nothing can see (an error, a poll, a callee): it is
  // no step. A jump that landed on it goes to the step after it.
  void DropUnseenLines() {
    int8_t renumbered[kRunMaxSteps + 1];
    int kept = 0;
    for (int k = 0; k < at_.steps; ++k) {
      renumbered[k] = static_cast<int8_t>(kept);
      if (!Unseen(k)) run_->steps[kept++] = run_->steps[k];
    }
    renumbered[at_.steps] = static_cast<int8_t>(kept);
    for (int w = 0; w < at_.words; ++w)
      if (stepAtWord_[w] >= 0 && stepAtWord_[w] <= at_.steps) stepAtWord_[w] = renumbered[stepAtWord_[w]];
    at_.steps = kept;
  }

  bool Unseen(int k) const {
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
  void MeetJumps() {
    for (int k = 0; k < at_.steps; ++k) {
      const ScalarStep& step = run_->steps[k];
      if ((step.kind == kStepBranch || step.kind == kStepJump) && step.exit == at_.words) {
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

  // Whether the extension instruction at `p` calls a record that stands for
  // an operator, with two inputs and one output.
  bool IsOperatorCall(const int16_t* p, int64_t room) const {
    const uint32_t opcode = Unsigned(p[0]);
    return ctx_ != nullptr && opcode >= kFirstExtensionOpcode && room >= 3 && p[1] == 2 && p[2] == 1 &&
           ScalarOperatorOfInstruction(ctx_, opcode) != 0;
  }

  // Whether the instruction at `p` is an extension call with one output
  // whose arguments (at most three) are all the values pending.
  bool IsCall(const int16_t* p, int64_t room) const {
    if (ctx_ == nullptr || Unsigned(p[0]) < kFirstExtensionOpcode || room < 3 || p[2] != 1) return false;
    const int n = p[1];
    if (n < 0 || n > 3 || n != depth_) return false;
    for (int k = 0; k < n; ++k)
      if (IsMark(k)) return false;
    return true;
  }

  // The words of the builtin instruction at `p` when it is a call of one of
  // the numeric builtins that never enter code, with one output and all
  // the values pending as its arguments (*n of them); 0 otherwise.
  int BuiltinCallLength(const int16_t* p, int64_t room, int* n) const {
    const uint32_t opcode = Unsigned(p[0]);
    if (opcode >= kCoreOpcodeCount) return 0;
    switch (kBuiltinOpcodes.of[opcode].family) {
      case BuiltinFamily::min:
      case BuiltinFamily::abs:
      case BuiltinFamily::sign:
      case BuiltinFamily::fix:
      case BuiltinFamily::roundn:
      case BuiltinFamily::exp:
      case BuiltinFamily::reallog:
      case BuiltinFamily::sin:
      case BuiltinFamily::sinh:
      case BuiltinFamily::atan2: break;
      default: return 0;
    }
    const OpcodeDescriptor& d = OpcodeDescriptors()[opcode];
    const int length = 1 + d.operandCount;
    if (room < length) return 0;
    const bool variableIn = (d.arity >> 4) == kCountFromOperand;
    const bool variableOut = (d.arity & 15) == kCountFromOperand;
    if ((variableIn || variableOut) && d.operandCount < variableIn + variableOut) return 0;
    const int in = variableIn ? p[1] : d.arity >> 4;
    const int out = variableOut ? p[variableIn ? 2 : 1] : d.arity & 15;
    if (out != 1 || in < 0 || in > 3 || in != depth_) return 0;
    for (int k = 0; k < in; ++k)
      if (IsMark(k)) return 0;
    *n = in;
    return length;
  }

  // Keeps the operator an extension instruction stands for, for the replay
  // to check; false when the run holds no more of them.
  bool NoteOperatorCall(uint32_t opcode, uint32_t op) {
    if (at_.operatorCalls == kRunMaxOperatorCalls) return false;
    run_->operatorCalls[at_.operatorCalls] = static_cast<uint16_t>(opcode);
    run_->operatorOpcodes[at_.operatorCalls] = static_cast<uint16_t>(op);
    ++at_.operatorCalls;
    return true;
  }

  // A step that can fail leaves the run where its statement began.
  // False after a call's step in the same statement: a pass left at the
  // statement's start would have counted what the callee counted.
  bool Resumable(ScalarStep& step) const {
    if (calledInStatement_) return false;
    step.exit = statementStart_;
    step.resumeCounted = static_cast<uint16_t>(statementCounted_);
    return true;
  }

  bool IsMark(int k) const { return k >= 0 && k < depth_ && stack_[k] == kReferenceMark; }

  // The run's number for the elements (field 0) or field of variable slot
  // `index`; -1 when there is no room for another, or when the variable is
  // one of the run's scalar variables too (whose values it keeps aside) or
  // is held here in another way.
  int Container(int16_t index, int32_t field) {
    for (int j = 0; j < at_.variables; ++j)
      if (run_->variables[j] == index) return -1;
    for (int j = 0; j < at_.containers; ++j) {
      const RunContainer& c = run_->containers[j];
      if (c.variable == index) return c.field == field ? j : -1;
    }
    if (at_.containers == kRunMaxContainers) return -1;
    run_->containers[at_.containers] = RunContainer{index, field};
    return at_.containers++;
  }

  // Whether step k always goes elsewhere (a jump, not a branch).
  bool Unconditional(int k) const { return k >= 0 && run_->steps[k].kind == kStepJump; }

  // Whether a jump decoded so far lands at word `at` (any word still ahead
  // when `at` is -1).
  bool Pending(int at = -1) const {
    for (int k = 0; k < at_.steps; ++k) {
      const ScalarStep& step = run_->steps[k];
      if (step.kind != kStepBranch && step.kind != kStepJump) continue;
      if (at >= 0 ? step.exit == at : step.exit >= at_.words) return true;
    }
    return false;
  }

  bool FitsWords(int length) const { return at_.words + length <= kRunMaxWords; }

  // A value on the stack, held as `value` (a register, variable or literal).
  bool Push(int value) {
    if (depth_ >= kRunMaxRegisters) return false;
    stack_[depth_++] = static_cast<uint8_t>(value);
    at_.room = std::max(at_.room, depth_);
    return true;
  }

  // The run's number for variable slot `index`, added on first use; -1 when
  // the run has no room for another.
  int Variable(int16_t index, bool stored) {
    for (int j = 0; j < at_.containers; ++j)
      if (run_->containers[j].variable == index) return -1;
    for (int j = 0; j < at_.variables; ++j) {
      if (run_->variables[j] == index) {
        at_.storable[j] = at_.storable[j] || stored;
        return j;
      }
    }
    if (at_.variables == kRunMaxVariables) return -1;
    run_->variables[at_.variables] = index;
    at_.storable[at_.variables] = stored;
    return at_.variables++;
  }

  // The run's number for literal `x` (the same bits share one); -1 when
  // there is no room for another.
  int Constant(double x) {
    for (int j = 0; j < at_.constants; ++j)
      if (std::memcmp(&run_->constants[j], &x, sizeof x) == 0) return j;
    if (at_.constants == kRunMaxConstants) return -1;
    run_->constants[at_.constants] = x;
    return at_.constants++;
  }

  void Leave(ScalarStep& step, int exit) {
    step.exit = exit;
    at_.firstJump = std::min(at_.firstJump, exit);
    at_.lastJump = std::max(at_.lastJump, exit);
  }

  InterpContext* const ctx_;
  const int16_t* const site_;
  const int16_t* const end_;
  ScalarRun* const run_;
  Progress at_;
  int8_t stepAtWord_[kRunMaxWords];  // the step an instruction with nothing pending begins at
  // A reference pending below the subscripts of its element.
  static constexpr uint8_t kReferenceMark = 0xFE;
  uint8_t stack_[kRunMaxRegisters] = {};  // where each pending value is held
  int16_t refVariable_[kRunMaxRegisters] = {};
  bool refTarget_[kRunMaxRegisters] = {};
  int8_t refEnds_[kRunMaxRegisters] = {};  // the subscript count an `end` below it was for
  int depth_ = 0;
  int weight_ = 0;  // counted instructions folded into the next step
  // What the frame notes of the line where decoding has come, and where
  // each step was decoded (for the jumps).
  struct NotedLine {
    bool unreachable = false;  // only jumps come here (none yet)
    bool known = false;        // every way here noted `function` and `line`
    int16_t function = 0;
    int16_t line = 0;
  };
  NotedLine line_;
  NotedLine lineAtStep_[kRunMaxSteps];
  bool landedSinceStep_ = false;  // a jump lands after the last step decoded
  int statementStart_ = 0;     // the last word with nothing pending
  int statementCounted_ = 0;   // the instructions counted up to there
  bool calledInStatement_ = false;  // a call's step since there
};

}  // namespace

namespace {
thread_local bool gScalarRunsEnabled = true;
}  // namespace

void SetScalarRunsEnabled(bool enabled) { gScalarRunsEnabled = enabled; }
bool ScalarRunsEnabled() { return gScalarRunsEnabled; }

ScalarRunCache* ThisThreadScalarRuns() {
  thread_local std::unique_ptr<ScalarRunCache> cache;
  if (cache == nullptr) cache = std::make_unique<ScalarRunCache>();
  return cache.get();
}

void DecodeScalarRun(InterpContext* ctx, const int16_t* site, const int16_t* end, ScalarRun* run) {
  *run = ScalarRun{};
  run->site = site;
  Decoder(ctx, site, end, run).Decode();
}

namespace {

// The replay of a run; `kCalls` when it has call steps. A run without them
// calls nothing while it replays, so its checks are made once, in line, and
// its state (the range, the poll counts, the frame) stays in registers; a
// run with calls repeats them after each call, in one binding kept out of
// line.
template <bool kCalls>
ReplayEnd Replay(InterpContext* ctx, const ScalarRun& run, const ScalarRunSetting& setting, int pollCount) {
  constexpr ReplayEnd kRefused{nullptr, 0};
  // Everything the instructions would check, before anything changes.
  if (pollCount + run.mostCounted > setting.skipLimit) return kRefused;
  if ((run.site - setting.begin) + run.firstJump < 0 || setting.end - run.site <= run.lastJump) return kRefused;
  if (run.yields && setting.yieldOnBackwardJump) return kRefused;
  // The elements and fields the run holds, where they lie; each variable's
  // own value (no link), a real matrix with elements or a structure whose
  // field is a real scalar.
  struct Held {
    unsigned char* data;
    int64_t rows, columns;
    uint64_t* cell;       // the variable's cell (a matrix's record, which an append changes)
    int64_t spare;        // units the cell holds past its record
  } held[kRunMaxContainers];
  int32_t* frame = nullptr;
  uint64_t* row = nullptr;
  // The range's start, step and count stay as they are while the run
  // replays; the count taken so far is kept here, and so are the values of
  // the variables the run stores into (`stored`, one bit each): both are
  // written back when the run ends, which is where anything can next read
  // them.
  double rangeStart = 0, rangeStep = 0, rangeCount = 0, rangeTaken = 0;
  uint32_t stored = 0;
  double values[kRunValueCount];
  unsigned char* doubles[kRunMaxVariables];  // where each variable's value lies
  // Where bind found the areas, for the check after a call.
  const void* boundAt[3] = {};
  // Where everything the run works on lies, and the variables' values:
  // found at the start and again after each call, which may have changed
  // or moved any of it. False when anything is not the plain case.
  // The operators the extension instructions stand for are checked again
  // after a call only when it may have changed them (the tables, a record's
  // selector, the frame's sandbox).
  auto bind = [&](bool checkOperators) -> bool {
    if (!RoomForScalars(ctx, run.room)) return false;
    if (checkOperators)
      for (int k = 0; k < run.operatorCallCount; ++k)
        if (ScalarOperatorOfInstruction(ctx, run.operatorCalls[k]) != run.operatorOpcodes[k]) return false;
    if (run.hasLines) {
      if (!setting.plainLines || ctx->currentFrame < 0) return false;
      frame = TypeStack(ctx) + ctx->currentFrame;
      if (frame[kFrameDebugState] != 0) return false;
    }
    if (run.steps[0].kind == kStepRange) {
      if (ctx->typeTop - setting.valuesStart < kEntryWords) return false;
      row = RealRowOnTop(ctx);
      if (row == nullptr) return false;
    }
    for (int j = 0; j < run.variableCount; ++j) {
      doubles[j] = run.storable[j] ? StorableScalarAt(ctx, setting.variableFrame, run.variables[j])
                                   : RealScalarAt(ctx, setting.variableFrame, run.variables[j]);
      if (doubles[j] == nullptr) return false;
    }
    for (int j = 0; j < run.containerCount; ++j) {
      const RunContainer& c = run.containers[j];
      const int frameWord = setting.variableFrame;
      if (frameWord < 0) return false;
      const int32_t* f = TypeStack(ctx) + frameWord;
      if (static_cast<uint32_t>(c.variable) >= static_cast<uint32_t>(f[kFrameLocalCount])) return false;
      const int32_t block = *SlotWord(f, c.variable);
      if (block <= 0 || block >= ctx->heapCells) return false;
      const uint32_t blockCells = HeapHeaderAt(ctx, block - 1) & kHeapSizeMask;
      auto* cell = reinterpret_cast<unsigned char*>(HeapBase(ctx) + block);
      const ListElementHeader record = ReadElementHeader(cell);
      if (record.size < 0 || kVariableRecordCells + int64_t{record.size} > blockCells) return false;
      unsigned char* payload = cell + 8 * kVariableRecordCells;
      if (c.field == 0) {
        if (record.flags != VAL_REAL || record.aux <= 0) return false;
        held[j] = {payload, record.size / record.aux, record.aux, reinterpret_cast<uint64_t*>(cell),
                   int64_t{blockCells} - kVariableRecordCells - record.size};
        continue;
      }
      if (!IsListFamily(record.flags) || record.aux != LIST_STRUCT || !IsIdentifier(ctx, c.field)) return false;
      const unsigned char* end = payload + 8 * int64_t{record.size};
      unsigned char* field = nullptr;
      for (unsigned char* r = payload; r + 16 <= end; r = const_cast<unsigned char*>(NextElementRecord(r)))
        if (ReadElementHeader(r).name == c.field) {
          field = r;
          break;
        }
      if (field == nullptr || !IsRealScalarRecord(field)) return false;
      held[j] = {field + 8 * kElementHeaderUnits, 1, 1, nullptr, 0};
    }
    for (int j = 0; j < run.variableCount; ++j) values[kFirstVariableValue + j] = ReadScalarAt(doubles[j]);
    if constexpr (kCalls) {
      boundAt[0] = HeapBase(ctx);
      boundAt[1] = TypeStack(ctx);
      boundAt[2] = DataStack(ctx);
    }
    return true;
  };
  // After a plain call that left the tables bind reads as they were, what
  // bind found holds still when no area has moved and each variable's value
  // still lies where bind found it, as a real scalar (a call may store into
  // any of them, in place or anew): only the values are read again. False
  // when that is not plain to see (elements and fields too): bind then finds
  // everything again.
  auto stillBound = [&]() -> bool {
    if (run.containerCount != 0 || !RoomForScalars(ctx, run.room)) return false;
    if (HeapBase(ctx) != boundAt[0] || TypeStack(ctx) != boundAt[1] || DataStack(ctx) != boundAt[2])
      return false;
    if (run.hasLines && frame[kFrameDebugState] != 0) return false;
    if (row != nullptr && RealRowOnTop(ctx) != row) return false;
    for (int j = 0; j < run.variableCount; ++j) {
      const int v = run.variables[j];
      const unsigned char* const at = run.storable[j] ? StorableScalarAt(ctx, setting.variableFrame, v)
                                                      : RealScalarAt(ctx, setting.variableFrame, v);
      if (at != doubles[j]) return false;
    }
    for (int j = 0; j < run.variableCount; ++j) values[kFirstVariableValue + j] = ReadScalarAt(doubles[j]);
    return true;
  };
  // The range's values where bind found its row. (Kept out of bind, which
  // a run with calls does not inline, so that the steps keep them in
  // registers.)
  auto readRange = [&]() __attribute__((always_inline)) {
    if (row == nullptr) return;
    std::memcpy(&rangeStart, row, sizeof rangeStart);
    std::memcpy(&rangeStep, row + 1, sizeof rangeStep);
    std::memcpy(&rangeCount, row + 2, sizeof rangeCount);
    std::memcpy(&rangeTaken, row + 3, sizeof rangeTaken);
  };
  // What the run keeps aside, written where the instructions keep it.
  auto writeBack = [&]() __attribute__((always_inline)) {
    if (row != nullptr) std::memcpy(row + 3, &rangeTaken, sizeof rangeTaken);
    for (uint32_t left = stored; left != 0; left &= left - 1) {
      const int j = std::countr_zero(left);
      WriteScalarAt(doubles[j], values[kFirstVariableValue + j]);
    }
    stored = 0;
  };
  if (!bind(true)) return kRefused;
  readRange();
  ReplayEnd result;
  bool called = false;
  bool dropRun = false;
  std::memcpy(values + kFirstConstantValue, run.constants, sizeof run.constants);

  // Nothing the steps do can fail or change what was checked, so a run that
  // jumps back to its own start goes round again while the poll allows.
  static const void* const kSteps[kStepKindCount] = {&&range,  &&line,   &&add,    &&subtract,
                                                      &&multiply, &&divide, &&negate, &&store,
                                                      &&branch, &&jump,   &&read,   &&write,
                                                      &&read_field, &&write_field, &&end, &&call,
                                                      &&call, &&scalar_call};
  // The element of held[step->container] the subscripts of a step name, as
  // ReadIndexedThroughReference and AssignScalarInPlace find it: whole
  // numbers within the matrix, else -1.
  auto element = [&](const ScalarStep& at) -> int64_t {
    const Held& h = held[at.container];
    const double i = values[at.left];
    if (at.right == kNoSubscript) {
      if (!(i >= 1 && i <= double(h.rows * h.columns))) return -1;
      const auto k = static_cast<int64_t>(i);
      return double(k) == i ? k - 1 : -1;
    }
    const double j = values[at.right];
    if (!(i >= 1 && i <= double(h.rows)) || !(j >= 1 && j <= double(h.columns))) return -1;
    const auto a = static_cast<int64_t>(i), b = static_cast<int64_t>(j);
    return double(a) == i && double(b) == j ? (a - 1) * h.columns + b - 1 : -1;
  };
  // Steps count toward the poll in the order they stand; a jump forward
  // takes off what the steps it passes over count.
  int passStart = pollCount;
  int skipped = 0;
  const ScalarStep* step = run.steps;
#define OXE_STEP() goto* kSteps[step->kind]
#define OXE_NEXT_STEP() \
  ++step;               \
  OXE_STEP()
  OXE_STEP();
range:
  if (!(rangeTaken < rangeCount)) goto leave;
  values[step->target] = rangeStart + rangeTaken * rangeStep;
  rangeTaken += 1;
  OXE_NEXT_STEP();
line:
  frame[kFrameFunctionIndex] = step->function;
  frame[kFrameCurrentLine] = step->line;
  OXE_NEXT_STEP();
add:
  values[step->target] = values[step->left] + values[step->right];
  OXE_NEXT_STEP();
subtract:
  values[step->target] = values[step->left] - values[step->right];
  OXE_NEXT_STEP();
multiply:
  values[step->target] = values[step->left] * values[step->right];
  OXE_NEXT_STEP();
divide:
  values[step->target] = values[step->left] / values[step->right];
  OXE_NEXT_STEP();
negate:
  values[step->target] = -values[step->left];
  OXE_NEXT_STEP();
store:
  values[step->target] = values[step->left];
  stored |= step->comparison;
  OXE_NEXT_STEP();
read : {
  const int64_t p = element(*step);
  if (p < 0) goto resume;
  std::memcpy(&values[step->target], held[step->container].data + 8 * p, sizeof(double));
  OXE_NEXT_STEP();
}
write : {
  int64_t p = element(*step);
  Held& h = held[step->container];
  if (p < 0) {
    // One past the end of a vector (AssignScalarInPlace's append), within
    // the cell's spare room: the record grows by the element.
    const double i = values[step->left];
    if (step->right == kNoSubscript) {
      if (i != double(h.rows * h.columns + 1) || !(h.rows <= 1 || h.columns == 1)) goto resume;
    } else {
      if (i != double(h.rows + 1) || h.columns != 1 || values[step->right] != 1) goto resume;
    }
    if (h.spare < 1 || h.rows * h.columns == 0) goto resume;
    p = h.rows * h.columns;
    ListElementHeader r = ReadElementHeader(reinterpret_cast<const unsigned char*>(h.cell));
    r.size += 1;
    if (h.rows == 1 && step->right == kNoSubscript) {
      r.aux = static_cast<int32_t>(h.columns + 1);
      h.columns += 1;
    } else {
      h.rows += 1;
    }
    std::memcpy(h.cell, &r, sizeof r);
    h.spare -= 1;
  }
  std::memcpy(h.data + 8 * p, &values[step->source], sizeof(double));
  OXE_NEXT_STEP();
}
end : {
  const Held& h = held[step->container];
  const int k = step->left, n = step->right;
  values[step->target] = double(k < n ? (k == 1 ? h.rows : h.columns) : (k == 1 ? h.rows * h.columns : h.columns));
  OXE_NEXT_STEP();
}
call:
  if constexpr (!kCalls) {
    __builtin_unreachable();
  } else {
    // Everything the callee may see as the instructions would have left it.
    writeBack();
    const int16_t* const at = run.site + step->exit;
    const bool builtin = step->kind == kStepBuiltin;
    const int nin = step->container;
    const int32_t top = ctx->typeTop;
    {
      // Pushed as PushScalarInPlace pushes them; the room for them was
      // checked with the run's registers.
      int32_t* const entries = TypeStack(ctx) + top;
      uint64_t* const data = DataStack(ctx) + ctx->dataUsed;
      auto put = [&](int k, uint8_t value) __attribute__((always_inline)) {
        std::memcpy(data + k, &values[value], sizeof(double));
        int32_t* const entry = entries + kEntryWords * k;
        entry[0] = VAL_REAL;
        entry[1] = 1;
        entry[2] = 1;
      };
      // Written out for each count: a loop over the step's three fields
      // cost more than the pushes themselves.
      switch (nin) {
        case 3: put(2, step->source); [[fallthrough]];
        case 2: put(1, step->right); [[fallthrough]];
        case 1: put(0, step->left); break;
        default: break;
      }
      ctx->typeTop = top + kEntryWords * nin;
      ctx->dataUsed += nin;
    }
    // Only a call without arguments can find a marker on top.
    if (nin == 0 && ReentryPending(ctx)) {
      // The call would take it as its own: the instruction runs by itself.
      result = {at, passStart + step->counted - 1 - skipped};
      goto finish;
    }
    // Where the dispatch of the instruction would have noted the position,
    // as SetInstructionPointer stores it: the run's segment starts at
    // setting.begin, and no area has moved since the run found it.
    if (!builtin) ctx->execOffset = static_cast<int32_t>(2 * (at + 3 - setting.begin));
    const int32_t segmentKind = ctx->segmentKind, offset = ctx->execOffset, callerFrame = ctx->currentFrame;
    const uint32_t names = ctx->nameGeneration;
    const int32_t sandboxed = callerFrame >= 0 ? FrameAt(ctx, callerFrame)[kFrameSandboxed] : 0;
    ForgetListMemory(ctx);
    int status = kOk;
    if (builtin) {
      status = CallBuiltinOpcode(ctx, step->comparison, nin, 1, FrameWord(ctx, kFrameLibraryKey, 0));
    } else {
      auto function = VmServices().CallExtensionInstruction;
      status = function != nullptr ? function(ctx, step->comparison, nin, 1) : kNotSupported;
    }
    ForgetListMemory(ctx);
    called = true;
    // The plain outcome: one real scalar in place of the arguments, the
    // position, frame and area as they were, nothing due at the cycle start.
    bool plain = status == kOk && ctx->segmentKind == segmentKind && ctx->execOffset == offset &&
                 ctx->currentFrame == callerFrame && (setting.area == nullptr || *setting.area == setting.areaAt) &&
                 ctx->pendingError <= 0 && ctx->deferredCount <= 0 && ctx->taskList == 0 &&
                 ctx->typeTop == top + kEntryWords && (!run.hasLines || PlainLines(ctx)) &&
                 IsRealScalarRecord(TypeStack(ctx) + top) && SameWords(run, run.site, setting.end);
    if (plain) {
      double x = 0;
      std::memcpy(&x, DataStack(ctx) + ctx->dataUsed - 1, sizeof x);
      ctx->typeTop = top;
      ctx->dataUsed -= 1;
      const bool checkOperators =
          ctx->nameGeneration != names || (callerFrame >= 0 && FrameAt(ctx, callerFrame)[kFrameSandboxed] != sandboxed);
      plain = (!checkOperators && stillBound()) || bind(checkOperators);
      if (plain) {
        readRange();
        values[step->target] = x;
      } else {
        PushScalarInPlace(ctx, x);
      }
    }
    if (!plain)
      return {builtin ? at + step->line : at + 1, passStart + step->counted - 1 - skipped, true, true, status, at};
    // What the cycle start after the instruction clears.
    ctx->errorFunction = -1;
    ctx->errorLine = -1;
    ctx->errorLocationFlag = 0;
    ctx->errorFunctionName[0] = '\0';
    OXE_NEXT_STEP();
  }
scalar_call:
  if constexpr (!kCalls) {
    __builtin_unreachable();
  } else {
    // The callee's instructions count from the call's on, and must leave
    // room for the rest of the pass, which goes on without a poll.
    const int before = passStart + step->counted - 1 - skipped;
    const int limit = setting.skipLimit - (run.mostCounted - step->counted) - 1;
    if (!setting.plainLines) goto resume;
    const double arguments[3] = {values[step->left], values[step->right], values[step->source]};
    const ScalarCallEnd call = RunScalarCallOnValues(ctx, ThisThreadScalarCalls(), step->function, arguments,
                                                     step->container, before, limit);
    if (call.result != ScalarCallResult::kDone) {
      // A call that resolves now to anything but a scalar function would
      // leave every pass here: the loop is not replayed again. (One not yet
      // resolved, before the loop's first call, is left to the instructions,
      // which resolve it.)
      if (call.result == ScalarCallResult::kNoScalarFunction ||
          (call.result == ScalarCallResult::kNotTried &&
           CalleeOfCall(ctx, step->function, step->container) == ScalarCallee::kOther))
        dropRun = true;
      goto resume;
    }
    values[step->target] = call.value;
    passStart += call.pollCount - (before + 1);
    // What the call instruction leaves noted, as a frameless call leaves it.
    ctx->execOffset = static_cast<int32_t>(2 * (run.site + step->line + 4 - setting.begin));
    ctx->segmentFlag = 0;
    ctx->errorFunction = -1;
    OXE_NEXT_STEP();
  }
read_field:
  std::memcpy(&values[step->target], held[step->container].data, sizeof(double));
  OXE_NEXT_STEP();
write_field:
  std::memcpy(held[step->container].data, &values[step->source], sizeof(double));
  OXE_NEXT_STEP();
branch:
  if (CompareReals(step->comparison, values[step->left], values[step->right]) != step->jumpWhenTrue) {
    OXE_NEXT_STEP();
  }
jump:
  if (step->to >= 0) {
    skipped += run.steps[step->to - 1].counted - step->counted;
    step = run.steps + step->to;
    OXE_STEP();
  }
  if (step->exit == 0) {
    // Back to the start: round again when the next pass, whichever way it
    // goes, still fits before the poll.
    passStart += step->counted - skipped;
    skipped = 0;
    if (passStart + run.mostCounted <= setting.skipLimit) {
      step = run.steps;
      OXE_STEP();
    }
    result = {run.site, passStart};
    goto finish;
  }
leave:
  result = {run.site + step->exit, passStart + step->counted - skipped};
  goto finish;
resume:
  // A subscript the step cannot take: from the start of its statement the
  // instructions meet it one by one.
  result = {run.site + step->exit, passStart + step->resumeCounted - skipped};
finish:
  writeBack();
  result.called = called;
  result.dropRun = dropRun;
  return result;
#undef OXE_NEXT_STEP
#undef OXE_STEP
}

}  // namespace

ReplayEnd ReplayScalarRun(InterpContext* ctx, const ScalarRun& run, const ScalarRunSetting& setting,
                          int pollCount) {
  return run.calls ? Replay<true>(ctx, run, setting, pollCount) : Replay<false>(ctx, run, setting, pollCount);
}

}  // namespace oxe
