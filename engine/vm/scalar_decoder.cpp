// The scalar tier's decoding (scalar_steps.h): the body of a loop from its
// first word and the body of a function from its code header, each into the
// one step set.
#include <algorithm>
#include <iterator>
#include <cstring>
#include <utility>

#include "engine/code/builtin_table.h"
#include "engine/code/code_layout.h"
#include "engine/code/opcodes.h"
#include "engine/extensions/operator_records.h"
#include "engine/indexing/indexed_steps.h"
#include "engine/vm/scalar_calls.h"
#include "engine/vm/scalar_steps.h"
#include "engine/vm/scalar_variables.h"
#include "engine/vm/vm_internal.h"

namespace oxe {
namespace {

// The arithmetic step of an operator's own opcode. On two real scalars the
// matrix divisions are the plain quotients: a function's body takes them as
// such (a loop's leaves them to the instructions).
uint8_t ArithmeticStep(uint32_t opcode, bool function) {
  switch (opcode) {
    case OP_PLUS: return kStepAdd;
    case OP_MINUS: return kStepSubtract;
    case OP_MTIMES:
    case OP_TIMES: return kStepMultiply;
    case OP_RDIVIDE: return kStepDivide;
    case OP_MRDIVIDE:
    case OP_MLDIVIDE: return function ? kStepDivide : kStepKindCount;
    default: return kStepKindCount;
  }
}

bool IsJumpStep(uint8_t kind) {
  return kind == kStepBranch || kind == kStepShortCircuit || kind == kStepJump || kind == kStepBodyBranch ||
         kind == kStepBodyJump || kind == kStepBodyPredicate || kind == kStepBodyShortCircuit;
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
  bool logical[kRunMaxVariables] = {};
  bool yields = false;
  bool hasLines = false;
  bool closes = false;  // has a jump back to the start
  bool calls = false;   // has a call step
  bool unwatchable = false;  // a step follows a store within its statement
  bool elementWrites = false;   // has a cell's element write
  int operatorCalls = 0;
};

// Decodes a loop's body (extension instructions read in the tables of
// `ctx`, when there is one) or a function's into `run`. Both go instruction
// by instruction through the one decoding of each instruction, a loop's
// holding more kinds (ranges, line markers, elements and fields, calls of
// builtins and extensions) and a function's its locals and its return.
class Decoder {
 public:
  Decoder(InterpContext* ctx, const int16_t* site, const int16_t* end, ScalarRun* run, bool function,
          int variableFrame = -1)
      : ctx_(ctx), site_(site), end_(end), run_(run), function_(function), variableFrame_(variableFrame) {
    std::fill(std::begin(stepAtWord_), std::end(stepAtWord_), int16_t{-1});
  }

  void DecodeLoop() {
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
    run_->mostCounted = static_cast<uint16_t>(at_.total);
    run_->firstJump = at_.firstJump;
    run_->lastJump = at_.lastJump;
    run_->operatorCallCount = static_cast<uint8_t>(at_.operatorCalls);
    std::copy(at_.storable, at_.storable + kRunMaxVariables, run_->storable);
    std::copy(at_.logical, at_.logical + kRunMaxVariables, run_->logical);
    std::copy(site_, site_ + at_.words, run_->words);
  }

  // What the frame notes of a line, as a loop's decoding follows it.
  struct NotedLine {
    bool unreachable = false;  // only jumps come here (none yet)
    bool known = false;        // every way here noted `function` and `line`
    int16_t function = 0;
    int16_t line = 0;
  };
  // A function's straight run of steps not yet ended: what it loads before
  // storing, what it stores, the instructions it counts.
  struct StraightRun {
    uint64_t reads = 0, stores = 0;
    int weight = 0;
  };
  // What a function's decoding had found where its last statement began
  // (nothing pending), to go back to when the statement is none the tier
  // runs.
  struct StatementStart {
    Progress at;
    int weight = 0;
    uint64_t reads = 0;
    StraightRun straight;
    NotedLine line;
    bool landedSinceStep = false;
  };

  void DecodeFunction() {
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
      for (uint8_t* value : {&step.target, &step.left, &step.right}) {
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
  void KeepWordsRead() {
    const int64_t available = end_ - site_;
    const int64_t read = std::min<int64_t>({at_.words + kLongestFixedInstruction, available, kScalarMaxWords});
    KeepWords(0, 0, static_cast<int>(std::max(read, std::min<int64_t>(kCodeHeaderWords, available))));
  }

  // Keeps the first `prefix` words and the words from `bodyStart` to
  // `bodyEnd` (at least four of each, or no prefix).
  void KeepWords(int prefix, int bodyStart, int bodyEnd) {
    run_->keptPrefix = static_cast<int16_t>(prefix);
    run_->bodyStart = static_cast<int16_t>(bodyStart);
    run_->bodyEnd = static_cast<int16_t>(bodyEnd);
    std::copy(site_, site_ + prefix, run_->words);
    std::copy(site_ + bodyStart, site_ + bodyEnd, run_->words + prefix);
  }

 private:
  // Decodes the instruction at the current word; false when it is not one a
  // run can hold (or does not fit), which ends the run.
  bool DecodeOne() {
    const int16_t* p = site_ + at_.words;
    const int64_t room = end_ - p;
    if (room < 1 || !FitsWords(1)) return false;
    // A jump into the body may land here: only where no value is pending.
    // In a loop a line marker here is a step of its own; in a function the
    // straight run before ends here.
    if (Pending(at_.words)) {
      if (depth_ != 0) return false;
      if (function_) {
        if (at_.steps > 0 && !EndsStraightRun(run_->steps[at_.steps - 1].kind)) {
          ScalarStep settle;
          settle.kind = kStepSettle;
          if (!Emit(settle)) return false;
        }
      } else {
        MeetJumps();
        landedSinceStep_ = true;
      }
    }
    if (depth_ == 0) stepAtWord_[at_.words] = static_cast<int16_t>(at_.steps);
    const uint32_t opcode = Unsigned(p[0]);
    int length = 1;
    ScalarStep step;
    bool emits = true;
    bool returned = false;
    int moreOutputs = 0;
    switch (opcode) {
      case OP_NOP:  // the compiler's padding in front of a double literal
        emits = false;
        break;
      case OP_FOR_RANGE:
        // It advances the range on top of the stack: only the first.
        if (function_ || at_.words != 0 || room < 2) return false;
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
        if (function_) {
          // No frame, no line to note: nothing sees it unless the call is
          // abandoned, and then the instructions note it.
          emits = false;
          break;
        }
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
        if (function_) {
          if (!Local(p[1])) return false;
          reads_ |= uint64_t{1} << p[1];
          if (!Push(p[1])) return false;
        } else {
          // numel(v), length(v), size(v, k) of a real matrix, a list, a
          // cell array or a structure array v: its shape where the run holds
          // it, as `end` is read.
          ShapeQuestion question;
          const Shaped shaped = ShapedValue(p[1]);
          if (shaped != Shaped::kNone && ReadShapeQuestion(p, end_, &question) &&
              question.query != ShapeQuery::kIsEmpty &&
              (question.query != ShapeQuery::kDimension || (question.dimension >= 1 && question.dimension <= 255))) {
            const int container = shaped == Shaped::kMatrix ? ShapeContainer(p[1]) : ElementsContainer(p[1]);
            length = question.words;
            if (container < 0 || !FitsWords(length) || !Push(depth_)) return false;
            step.kind = kStepShape;
            step.container = static_cast<uint8_t>(container);
            step.comparison = static_cast<uint16_t>(Unsigned(question.builtin[0]));
            step.left = static_cast<uint8_t>(question.query);
            step.right = static_cast<uint8_t>(question.dimension);
            step.target = static_cast<uint8_t>(depth_ - 1);
            if (!Resumable(step)) return false;
            weight_ += 2 + (question.literalCounted ? 1 : 0);  // the load, k's push, the builtin
            break;
          }
          const int variable = Variable(p[1], false);
          if (variable < 0 || !Push(kFirstVariableValue + variable)) return false;
          // A logical variable's value goes where a comparison's answer goes
          // (and takes its room on the stacks).
          if (at_.logical[variable]) {
            logicals_ |= uint32_t{1} << (depth_ - 1);
            at_.room = std::max(at_.room, kLogicalScalarUnits * depth_);
          }
        }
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
        if (constant < 0 || !Push(ConstantValue(constant))) return false;
        // The pushes of zero and one do not count toward the poll.
        if (length > 1) weight_ += 1;
        emits = false;
        break;
      }
      case OP_UMINUS:
        if (depth_ < 1 || IsMark(depth_ - 1)) return false;
        step.kind = kStepNegate;
        step.left = stack_[depth_ - 1];
        step.target = stack_[depth_ - 1] = RegisterValue(depth_ - 1);
        weight_ += 1;
        break;
      case OP_STORE: {
        if (room < 2 || depth_ < 1) return false;
        length = 2;
        // A logical answer is stored only into a loop's logical variable,
        // and only it is.
        const bool logical = IsLogical(depth_ - 1) && !IsReference(depth_ - 1) && depth_ - 1 != boxedAt_;
        if (IsMark(depth_ - 1) && !(logical && !function_)) return false;
        step.kind = kStepStore;
        if (function_) {
          if (!Local(p[1])) return false;
          step.target = static_cast<uint8_t>(p[1]);
        } else {
          const int variable = Variable(p[1], true);
          if (variable < 0 || at_.logical[variable] != logical) return false;
          step.target = static_cast<uint8_t>(kFirstVariableValue + variable);
        }
        step.left = stack_[--depth_];
        // A value still pending that stands for this variable would see the
        // new value instead of the one loaded: no run holds that.
        for (int k = 0; k < depth_; ++k)
          if (stack_[k] == step.target) return false;
        weight_ += 1;
        if (FoldStore(step.left, step.target)) emits = false;
        break;
      }
      case OP_PUSH_REFERENCE:
      case OP_PUSH_TARGET_REFERENCE:
        // The start of an element's or a field's read or assignment; what
        // ends it makes the step.
        if (function_ || room < 2 || depth_ >= kRunMaxRegisters) return false;
        length = 2;
        refVariable_[depth_] = p[1];
        refTarget_[depth_] = opcode == OP_PUSH_TARGET_REFERENCE;
        refEnds_[depth_] = -1;
        logicals_ &= ~(uint32_t{1} << depth_);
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
        if (function_ || room < 4) return false;
        const int d = p[1], k = p[2], n = p[3];
        const int mark = depth_ - 1 - d;
        if (d < 0 || !IsReference(mark) || k != d + 1 || n < 1 || n > 2 || k > n) return false;
        for (int j = mark + 1; j < depth_; ++j)
          if (IsMark(j)) return false;
        if (refEnds_[mark] >= 0 && refEnds_[mark] != n) return false;
        refEnds_[mark] = static_cast<int8_t>(n);
        const int container = ShapeContainer(refVariable_[mark]);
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
        if (function_ || room < length || p[2] != 0 || (read && p[3] != 1)) return false;
        const int n = p[1];
        if (n < 1 || n > 2 || depth_ < n + (read ? 1 : 2)) return false;
        const int mark = depth_ - n - 1;
        if (!IsReference(mark) || refTarget_[mark] == read || (refEnds_[mark] >= 0 && refEnds_[mark] != n))
          return false;
        for (int k = mark + 1; k < depth_; ++k)
          if (IsMark(k)) return false;
        // c(i) = {x}: the value boxed as a cell of one goes into element i.
        if (!read && boxedAt_ >= 0) {
          if (n != 1 || boxedAt_ != mark - 1 || !ElementWrite(mark, true, &step)) return false;
          weight_ += 1;
          break;
        }
        // A variable that holds a function value now is called: its value
        // is looked at again each time the run starts.
        const bool call = read && ctx_ != nullptr &&
                          CodeOfVariable(ctx_, variableFrame_, refVariable_[mark]).header != nullptr;
        const int container = Container(refVariable_[mark], call ? kCodeValueField : 0);
        if (container < 0) return false;
        step.kind = call ? kStepValueCall : read ? kStepRead : kStepWrite;
        step.container = static_cast<uint8_t>(container);
        if (call) {
          at_.calls = true;
          step.line = static_cast<int16_t>(at_.words);
        }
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
        if (call) NoteScalarCall(step);
        weight_ += 1;
        break;
      }
      case OP_READ_FIELD: {
        // t.f read (the reference resolved at once) or assigned (a store
        // through the reference at once).
        if (function_ || room < 3 || depth_ < 1 || !IsReference(depth_ - 1)) return false;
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
      case OP_LIST_LITERAL:
        // {x}: a value boxed as a cell of one, for c(i) = {x} to take.
        if (function_ || room < 2 || p[1] != 1 || depth_ < 1 || IsMark(depth_ - 1) || boxedAt_ >= 0) return false;
        length = 2;
        boxedAt_ = depth_ - 1;
        weight_ += 1;
        emits = false;
        break;
      case OP_STEP_BRACE:
        // c{i} read: the step into the element and the resolution at once.
        if (!function_ && room >= 4 && p[1] == 1 && p[2] == 0 && Unsigned(p[3]) == OP_RESOLVE_REFERENCE) {
          length = 4;
          const int mark = depth_ - 2;
          if (mark < 0 || !IsReference(mark) || refTarget_[mark] || (refEnds_[mark] >= 0 && refEnds_[mark] != 1) ||
              IsMark(mark + 1))
            return false;
          const int container = ElementsContainer(refVariable_[mark]);
          if (container < 0) return false;
          step.kind = kStepReadElement;
          step.container = static_cast<uint8_t>(container);
          step.left = stack_[mark + 1];
          step.target = stack_[mark] = static_cast<uint8_t>(mark);
          depth_ = mark + 1;
          if (!Resumable(step)) return false;
          weight_ += 2;
          break;
        }
        [[fallthrough]];
      case OP_STEP_PAREN_FIELD: {
        // c{i} = x, r(i).f = x: the step into the element (and its field)
        // and the store through the reference.
        const bool field = opcode == OP_STEP_PAREN_FIELD;
        length = field ? 5 : 4;
        if (function_ || room < length || p[1] != 1 || p[2] != 0 ||
            Unsigned(p[length - 1]) != OP_STORE_THROUGH_REFERENCE || (field && p[3] == 0) || depth_ < 3)
          return false;
        const int mark = depth_ - 2;
        if (!IsReference(mark) || !refTarget_[mark] || (refEnds_[mark] >= 0 && refEnds_[mark] != 1) ||
            IsMark(mark + 1) || IsMark(mark - 1) || !ElementWrite(mark, false, &step, field ? p[3] : 0))
          return false;
        weight_ += 2;
        break;
      }
      case OP_CALL_BY_NAME: {
        if (room < 4) return false;
        if (function_) {
          length = 4;
          const int nin = p[2], nout = p[3];
          if (p[1] >= 0 || nout != 1 || nin < 0 || nin > kBodyMaxArguments || nin > depth_) return false;
          step.kind = kStepBodyCall;
          step.function = p[1];
          step.container = static_cast<uint8_t>(nin);
          // The arguments move to the registers they stand at.
          const int base = depth_ - nin;
          for (int k = 0; k < nin; ++k) {
            if (!MoveToRegister(base + k)) return false;
          }
          depth_ = base;
          step.left = RegisterValue(base);
          if (!Push(RegisterValue(depth_))) return false;
          step.target = RegisterValue(depth_ - 1);
          weight_ += 1;
          break;
        }
        // Not a call of what resolves now to anything but a scalar
        // function: it would leave the run on every pass. (A name not yet
        // resolved, before the loop's first pass, is found out at the
        // first replay.)
        // Its arguments are the values pending last (s = s + f(k) holds s
        // below k); none of those pending is a reference's mark.
        const int outputs = p[3];
        if (ctx_ == nullptr || outputs < 1) return false;
        const int n = p[2];
        if (n < 0 || n > 3 || n > depth_ || CalleeOfCall(ctx_, p[1], n) == ScalarCallee::kOther) return false;
        for (int k = 0; k < depth_; ++k)
          if (IsMark(k)) return false;
        const int below = depth_ - n;
        length = 4;
        step.kind = outputs > 1 ? kStepScalarCallOutputs : kStepScalarCall;
        at_.calls = true;
        step.function = p[1];
        step.line = static_cast<int16_t>(at_.words);
        step.container = static_cast<uint8_t>(n);
        step.comparison = static_cast<uint16_t>(below);
        uint8_t* const arguments[] = {&step.left, &step.right, &step.source};
        for (int k = 0; k < n; ++k) *arguments[k] = stack_[below + k];
        if (!Resumable(step)) return false;
        NoteScalarCall(step);
        // The outputs as the return leaves them, the first on top.
        depth_ = below;
        for (int j = 0; j < outputs; ++j)
          if (!Push(below + j)) return false;
        step.target = static_cast<uint8_t>(below + outputs - 1);
        moreOutputs = outputs - 1;
        weight_ += 1;
        break;
      }
      case OP_RETURN:
        if (!function_ || depth_ != 0) return false;
        step.kind = kStepReturn;
        weight_ += 1;
        returned = true;
        break;
      case OP_JUMP:
        // Back to the start, forward (over an else, out of the loop), or
        // anywhere else, which leaves the run.
        if (depth_ != 0 || room < 2) return false;
        length = 2;
        if (function_) {
          step.kind = kStepBodyJump;
          step.exit = at_.words + 2 + p[1];
          break;
        }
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
        if (uint8_t arithmetic = ArithmeticStep(opcode, function_);
            arithmetic != kStepKindCount || IsOperatorCall(p, room)) {
          // One logical and a number give the double the number and the
          // logical's 0 or 1 give (two logicals give another class).
          const bool numbers = !IsMark(depth_ - 1) && !IsMark(depth_ - 2);
          const bool oneLogical = TakesAsNumber(depth_ - 1) && TakesAsNumber(depth_ - 2) &&
                                  IsLogical(depth_ - 1) != IsLogical(depth_ - 2);
          if (depth_ < 2 || !(numbers || oneLogical)) return false;
          step.right = stack_[--depth_];
          step.left = stack_[depth_ - 1];
          logicals_ &= ~(uint32_t{1} << (depth_ - 1));
          // The left division divides its right operand by its left.
          if (opcode == OP_MLDIVIDE) std::swap(step.left, step.right);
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
          step.target = stack_[depth_ - 1] = RegisterValue(depth_ - 1);
          weight_ += 1;
          break;
        }
        // A condition on a type or shape test whose answer is the same for
        // every real scalar, through `~` or none: which way it jumps is
        // known now, the builtins' slots are checked at each call.
        if (int nots = 0, predicateLength = 0; function_ && depth_ == 1 && !IsMark(0) &&
                                               IsPredicateJump(p, room, &nots, &predicateLength)) {
          const int16_t* const jump = p + 1 + nots;
          length = predicateLength;
          const bool answer = (realScalarPredicates.of[opcode].answer != 0) != (nots % 2 != 0);
          step.kind = kStepBodyPredicate;
          step.comparison = static_cast<uint16_t>(opcode);
          step.container = static_cast<uint8_t>(nots);
          step.jumpWhenTrue = answer == (Unsigned(jump[0]) == OP_JUMP_IF_TRUE);
          step.exit = static_cast<int32_t>(jump + 2 - site_) + jump[1];
          depth_ = 0;
          weight_ += 2 + nots;
          break;
        }
        // nargin or nargout asked without an input: the call's count.
        if (function_ && IsFrameCount(p, room)) {
          length = 2;
          if (!Push(RegisterValue(depth_))) return false;
          step.kind = kStepBodyFrameCount;
          step.comparison = static_cast<uint16_t>(opcode);
          step.target = stack_[depth_ - 1];
          weight_ += 1;
          break;
        }
        // A builtin with an in-place form computes it on the values pending,
        // as an operator does; a loop's leaves the run where its statement
        // began when the builtin has a stand-in by then or a value lies
        // outside the form's domain, so only where no builtin's or
        // extension's call came before it in the statement, which the
        // instructions would make again (else it is a call's step).
        const bool inPlace = function_ || (!calledInStatement_ && !builtinInStatement_);
        if (const int binaryLength = BinaryKernelLength(p, room);
            binaryLength > 0 && depth_ >= 2 && !IsMark(depth_ - 1) && !IsMark(depth_ - 2) && inPlace) {
          length = binaryLength;
          const bool domain = realScalarBinaryKernels.of[opcode].inside != nullptr;
          step.kind = function_ ? (domain ? kStepBodyBinaryKernelInDomain : kStepBodyBinaryKernel)
                                : (domain ? kStepBinaryKernelInDomain : kStepBinaryKernel);
          step.comparison = static_cast<uint16_t>(opcode);
          TakeOperands(step, 2);
          if (!function_ && !Resumable(step)) return false;
          weight_ += 1;
          break;
        }
        // isnan, isinf and isfinite: a logical answer, as a comparison's.
        if (!function_ && opcode < kCoreOpcodeCount && realScalarTests.of[opcode].which != 0 && depth_ >= 1 &&
            !IsMark(depth_ - 1) && inPlace && StandsForBuiltin(realScalarTests.of[opcode])) {
          step.kind = kStepValueTest;
          step.comparison = static_cast<uint16_t>(opcode);
          TakeOperands(step, 1);
          logicals_ |= uint32_t{1} << (depth_ - 1);
          at_.room = std::max(at_.room, kLogicalScalarUnits * depth_);
          if (!Resumable(step)) return false;
          weight_ += 1;
          break;
        }
        if (HasKernel(opcode) && depth_ >= 1 && !IsMark(depth_ - 1) && inPlace) {
          step.kind = function_ ? kStepBodyKernel : kStepKernel;
          step.comparison = static_cast<uint16_t>(opcode);
          TakeOperands(step, 1);
          if (!function_ && !Resumable(step)) return false;
          weight_ += 1;
          break;
        }
        int n = 0;
        if (const int builtinLength = function_ ? 0 : BuiltinCallLength(p, room, &n);
            builtinLength > 0 || IsCall(p, room)) {
          length = builtinLength > 0 ? builtinLength : 3;
          if (builtinLength == 0) n = p[1];
          if (!FitsWords(length) || (builtinLength == 0 && n == 2 && !NoteOperatorCall(opcode, 0))) return false;
          step.kind = builtinLength > 0 ? kStepBuiltin : kStepCall;
          at_.calls = true;
          // A step after it that leaves the run where the statement began
          // would have the instructions make the call again: an extension's
          // call may do anything, so no such step follows it; a builtin's
          // changes nothing but its answer, and only an in-place form (which
          // leaves when the slot holds a stand-in) is kept from following it.
          if (builtinLength > 0) builtinInStatement_ = true;
          else calledInStatement_ = true;
          step.line = static_cast<int16_t>(length);
          step.comparison = static_cast<uint16_t>(opcode);
          step.container = static_cast<uint8_t>(n);
          uint8_t* const arguments[] = {&step.left, &step.right, &step.source};
          for (int k = 0; k < n; ++k) {
            if (IsMark(k)) return false;
            *arguments[k] = stack_[k];
          }
          step.exit = at_.words;
          depth_ = 0;
          if (!Push(0)) return false;
          step.target = 0;
          weight_ += 1;
          break;
        }
        // A condition that takes comparisons' answers apart from the jump:
        // `&`, `|` and `~` of them, and the jump on the last.
        {
          const RealScalarPredicateTable& logical = realScalarPredicates;
          if (IsComparisonOpcode(opcode) && depth_ >= 2 && !IsMark(depth_ - 1) && !IsMark(depth_ - 2) &&
              !JumpTakesAnswer(p, room)) {
            step.kind = kStepCompareValue;
            step.comparison = static_cast<uint16_t>(opcode);
            TakeOperands(step, 2);
            logicals_ |= uint32_t{1} << (depth_ - 1);
            at_.room = std::max(at_.room, kLogicalScalarUnits * depth_);
            weight_ += 1;
            break;
          }
          const bool isAnd = opcode == static_cast<uint32_t>(logical.andOpcode);
          if ((isAnd || opcode == static_cast<uint32_t>(logical.orOpcode)) && depth_ >= 2 && IsLogical(depth_ - 1) &&
              IsLogical(depth_ - 2) && StandsForBuiltin(isAnd ? logical.logicalAnd : logical.logicalOr)) {
            step.kind = function_ ? kStepBodyLogical : kStepLogical;
            step.jumpWhenTrue = !isAnd;
            TakeOperands(step, 2);
            if (!function_ && !Resumable(step)) return false;
            weight_ += 1;
            break;
          }
          if (opcode == static_cast<uint32_t>(logical.notOpcode) && depth_ >= 1 && IsLogical(depth_ - 1) &&
              StandsForBuiltin(logical.logicalNot)) {
            step.kind = function_ ? kStepBodyLogicalNot : kStepLogicalNot;
            TakeOperands(step, 1);
            if (!function_ && !Resumable(step)) return false;
            weight_ += 1;
            break;
          }
          // true and false, the logical 1 and 0 a loop's logical variable
          // may be given.
          const bool isTrue = opcode == static_cast<uint32_t>(logical.trueOpcode);
          if (const int constantLength = function_ ? 0 : LogicalConstantLength(p, room);
              constantLength > 0 && (isTrue || opcode == static_cast<uint32_t>(logical.falseOpcode)) &&
              StandsForBuiltin(isTrue ? logical.logicalTrue : logical.logicalFalse)) {
            length = constantLength;
            if (!Push(RegisterValue(depth_))) return false;
            step.kind = kStepLogicalConstant;
            step.jumpWhenTrue = isTrue;
            step.target = stack_[depth_ - 1];
            logicals_ |= uint32_t{1} << (depth_ - 1);
            at_.room = std::max(at_.room, kLogicalScalarUnits * depth_);
            if (!Resumable(step)) return false;
            weight_ += 1;
            break;
          }
          const bool shortCircuit = opcode == OP_OR_ELSE || opcode == OP_AND_THEN;
          if ((shortCircuit || opcode == OP_JUMP_IF_TRUE || opcode == OP_JUMP_IF_FALSE) && depth_ == 1 &&
              IsLogical(0) && room >= 2) {
            // A jump, `||` or `&&` on such an answer, as on a comparison's:
            // the answer compared with zero.
            const int zero = Constant(0);
            if (zero < 0) return false;
            length = 2;
            step.comparison = OP_NE;
            step.jumpWhenTrue = opcode == OP_JUMP_IF_TRUE || opcode == OP_OR_ELSE;
            step.left = stack_[0];
            step.right = ConstantValue(zero);
            int32_t exit = at_.words + 2 + p[1];
            int passed = 0;
            if (shortCircuit && !ShortCircuitLanding(step.jumpWhenTrue, &exit, &passed)) return false;
            step.resumeCounted = static_cast<uint16_t>(passed);
            depth_ = 0;
            weight_ += 1;
            if (function_) {
              step.kind = shortCircuit ? kStepBodyShortCircuit : kStepBodyBranch;
              step.exit = exit;
              break;
            }
            if (shortCircuit && exit <= at_.words && exit != 0) return false;
            step.kind = shortCircuit ? kStepShortCircuit : kStepBranch;
            if ((opcode == OP_JUMP_IF_FALSE && p[1] < 0) || (shortCircuit && exit == 0)) at_.yields = true;
            Leave(step, exit);
            if (step.exit == 0) at_.closes = true;
            break;
          }
        }
        // A comparison only when a conditional jump takes its answer and
        // nothing else is pending.
        if (!IsComparisonOpcode(opcode) || depth_ != 2 || room < 3 || IsMark(0) || IsMark(1)) return false;
        {
          // (The compiler may pad with no-ops in front of a `||` or `&&`.)
          int at = 1;
          while (at + 2 < room && Unsigned(p[at]) == OP_NOP) ++at;
          const uint32_t jump = Unsigned(p[at]);
          const bool shortCircuit = jump == OP_OR_ELSE || jump == OP_AND_THEN;
          if (!shortCircuit) at = 1;
          if (Unsigned(p[at]) != OP_JUMP_IF_TRUE && Unsigned(p[at]) != OP_JUMP_IF_FALSE && !shortCircuit)
            return false;
          length = at + 2;
          step.comparison = static_cast<uint16_t>(opcode);
          step.jumpWhenTrue = Unsigned(p[at]) == OP_JUMP_IF_TRUE || jump == OP_OR_ELSE;
          step.left = stack_[0];
          step.right = stack_[1];
          if (function_) {
            step.kind = kStepBodyBranch;
            depth_ = 0;
            weight_ += 2;
            step.exit = at_.words + length + p[at + 1];
            if (shortCircuit) {
              int passed = 0;
              if (!ShortCircuitLanding(step.jumpWhenTrue, &step.exit, &passed)) return false;
              step.kind = kStepBodyShortCircuit;
              step.resumeCounted = static_cast<uint16_t>(passed);
            }
            break;
          }
          // The answer would have been pushed as a logical.
          at_.room = std::max(at_.room, depth_ + 1);
          if (shortCircuit) {
            // Where the answer decides, the run goes on where the jumps it
            // lands on take it: forward (a `while` condition's way out
            // leaves the run there), or back to the start as the jump back
            // would (the last `if` of a body jumps there when not taken).
            int32_t exit = at_.words + length + p[at + 1];
            int passed = 0;
            if (!ShortCircuitLanding(step.jumpWhenTrue, &exit, &passed) || (exit <= at_.words && exit != 0))
              return false;
            step.kind = kStepShortCircuit;
            step.resumeCounted = static_cast<uint16_t>(passed);
            depth_ = 0;
            weight_ += 2;
            Leave(step, exit);
            if (step.exit == 0) at_.closes = at_.yields = true;
            break;
          }
          step.kind = kStepBranch;
          depth_ = 0;
          if (jump == OP_JUMP_IF_FALSE && p[2] < 0) at_.yields = true;
          weight_ += 2;
          Leave(step, at_.words + 3 + p[2]);
          if (step.exit == 0) at_.closes = true;
        }
        break;
    }
    if (!FitsWords(length) || length > room) return false;
    if (emits && !Emit(step)) return false;
    // A loop's call asking for more than one output: a step for each past
    // the first, into the register below the one before.
    for (int j = 1; j <= moreOutputs; ++j) {
      ScalarStep output;
      output.kind = kStepCallOutput;
      output.container = static_cast<uint8_t>(j);
      output.target = static_cast<uint8_t>(step.target - j);
      if (!Resumable(output) || !Emit(output)) return false;
    }
    at_.words += length;
    returned_ = returned;
    // Nothing pending: a statement may begin here.
    if (depth_ == 0) {
      statementStart_ = at_.words;
      statementCounted_ = at_.total;
      calledInStatement_ = false;
      scalarCalledInStatement_ = false;
      builtinInStatement_ = false;
      changedInStatement_ = false;
    }
    return true;
  }

  StatementStart Mark() const { return {at_, weight_, reads_, straight_, line_, landedSinceStep_}; }

  // The first word past `from` that a jump decoded before it lands on
  // (kNoWord: none), and whether some way through a function's body ends
  // before it (a return, a step that abandons the call).
  static constexpr int kNoWord = kScalarMaxWords + 1;
  struct WayPast {
    int resume = kNoWord;
    bool someEndBefore = false;
  };
  WayPast WayPastStatement(const StatementStart& start) const {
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
  void Rewind(const StatementStart& start) {
    at_ = start.at;
    weight_ = start.weight;
    reads_ = start.reads;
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
  bool SkipStatement(const StatementStart& start) {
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
  void DropUnseenLines() {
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
  void FoldFirstLine() {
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
    if (function_ || ctx_ == nullptr || Unsigned(p[0]) < kFirstExtensionOpcode || room < 3 || p[2] != 1) return false;
    const int n = p[1];
    if (n < 0 || n > 3 || n != depth_) return false;
    for (int k = 0; k < n; ++k)
      if (IsMark(k)) return false;
    return true;
  }

  // Whether builtin opcode `opcode` has an in-place form on a real scalar
  // that stands for the builtin now.
  static bool HasKernel(uint32_t opcode) {
    if (opcode >= kCoreOpcodeCount) return false;
    const RealScalarForm& form = realScalarKernels.of[opcode];
    return form.kernel != nullptr && StandsForBuiltin(form);
  }

  // Whether the instruction at `p` is a builtin opcode of a test whose
  // answer is the same for every real scalar, standing for its builtin now,
  // followed by `nots` calls of `not` and a conditional jump (`length`
  // words in all).
  static bool IsPredicateJump(const int16_t* p, int64_t room, int* nots, int* length) {
    const uint32_t opcode = Unsigned(p[0]);
    if (opcode >= kCoreOpcodeCount || realScalarPredicates.of[opcode].answer < 0 ||
        !StandsForBuiltin(realScalarPredicates.of[opcode]))
      return false;
    const int notOpcode = realScalarPredicates.notOpcode;
    int k = 1;
    while (k < room && notOpcode >= 0 && p[k] == notOpcode && StandsForBuiltin(realScalarPredicates.logicalNot)) ++k;
    if (room - k < 2 || (Unsigned(p[k]) != OP_JUMP_IF_TRUE && Unsigned(p[k]) != OP_JUMP_IF_FALSE)) return false;
    *nots = k - 1;
    *length = k + 2;
    return true;
  }

  // Whether a conditional jump, `||` or `&&` takes the answer of the
  // comparison at `p` (after the compiler's no-ops).
  static bool JumpTakesAnswer(const int16_t* p, int64_t room) {
    int at = 1;
    while (at + 2 < room && Unsigned(p[at]) == OP_NOP) ++at;
    if (at >= room) return false;
    const uint32_t op = Unsigned(p[at]);
    return op == OP_JUMP_IF_TRUE || op == OP_JUMP_IF_FALSE || op == OP_OR_ELSE || op == OP_AND_THEN;
  }

  // Where a `||` or `&&` goes on when it decides its operand (`*exit`, the
  // word its jump lands on, on entry): it leaves its answer (`answer`) for
  // the conditional jumps it lands on, which pass it on, take it or drop it;
  // `*passed` counts those it passes. False when the landing is any other
  // instruction.
  bool ShortCircuitLanding(bool answer, int32_t* exit, int* passed) const {
    constexpr int kMostChained = 8;
    for (int k = 0; k < kMostChained; ++k) {
      const int32_t at = *exit;
      if (at <= at_.words || end_ - site_ - at < 2) return false;
      const int16_t* const q = site_ + at;
      const uint32_t op = Unsigned(q[0]);
      const int32_t target = at + 2 + q[1];
      ++*passed;
      // A jump that takes the answer: on, or to its target.
      if (op == OP_JUMP_IF_TRUE || op == OP_JUMP_IF_FALSE) {
        *exit = answer == (op == OP_JUMP_IF_TRUE) ? target : at + 2;
        return true;
      }
      // Another `||` given true, or `&&` given false, passes it on.
      if ((op == OP_OR_ELSE && answer) || (op == OP_AND_THEN && !answer)) {
        *exit = target;
        continue;
      }
      // An `||` given false, or `&&` given true (`a && b || c` with `a`
      // false), drops it: the next operand goes on, nothing pending.
      *exit = at + 2;
      return op == OP_OR_ELSE || op == OP_AND_THEN;
    }
    return false;
  }

  // Whether the instruction at `p` asks nargin or nargout without an input,
  // its form standing for the builtin now.
  static bool IsFrameCount(const int16_t* p, int64_t room) {
    const uint32_t opcode = Unsigned(p[0]);
    if (opcode >= kCoreOpcodeCount || room < 2 || p[1] != 0) return false;
    const FrameCountForm& form = frameCounts.of[opcode];
    return form.which != 0 && StandsForBuiltin(form);
  }

  // The words of the builtin instruction at `p` when it is a call of two
  // inputs and one output with an in-place form that stands for the builtin
  // now; 0 otherwise.
  static int BinaryKernelLength(const int16_t* p, int64_t room) {
    const uint32_t opcode = Unsigned(p[0]);
    if (opcode >= kCoreOpcodeCount) return 0;
    const RealScalarBinaryForm& form = realScalarBinaryKernels.of[opcode];
    if (form.kernel == nullptr || !StandsForBuiltin(form)) return 0;
    const int length = 1 + form.operandCount;
    if (room < length || (form.operandCount == 2 && (p[1] != 2 || p[2] != 1))) return 0;
    return length;
  }

  // The words of the builtin instruction at `p` when it is a call of one of
  // the numeric builtins that never enter code, with one output and all
  // the values pending as its arguments (*n of them); 0 otherwise.
  // The length of the core builtin instruction at `p` and the counts of
  // inputs and outputs it gives (its opcode's, or its operands'); 0 when it
  // is none or does not fit.
  static int BuiltinCounts(const int16_t* p, int64_t room, int* in, int* out) {
    if (Unsigned(p[0]) >= kCoreOpcodeCount) return 0;
    const OpcodeDescriptor& d = OpcodeDescriptors()[Unsigned(p[0])];
    const int length = 1 + d.operandCount;
    const bool variableIn = (d.arity >> 4) == kCountFromOperand;
    const bool variableOut = (d.arity & 15) == kCountFromOperand;
    if (room < length || d.operandCount < variableIn + variableOut) return 0;
    *in = variableIn ? p[1] : d.arity >> 4;
    *out = variableOut ? p[variableIn ? 2 : 1] : d.arity & 15;
    return length;
  }

  // The length of a builtin's instruction at `p` that asks for one output
  // and gives no input; 0 for any other.
  static int LogicalConstantLength(const int16_t* p, int64_t room) {
    int in = 0, out = 0;
    const int length = BuiltinCounts(p, room, &in, &out);
    return in == 0 && out == 1 ? length : 0;
  }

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
    int in = 0, out = 0;
    const int length = BuiltinCounts(p, room, &in, &out);
    if (length == 0 || out != 1 || in < 0 || in > 3 || in != depth_) return 0;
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

  // A step that can fail leaves the run where its statement began, from
  // where the instructions make again any call of a scalar function or a
  // function value the statement made (which changed nothing; the replay
  // takes back what its callee counted). False after an extension's call
  // in the same statement, which may have done anything.
  bool Resumable(ScalarStep& step) const {
    if (calledInStatement_) return false;
    step.exit = statementStart_;
    step.resumeCounted = static_cast<uint16_t>(statementCounted_);
    if (scalarCalledInStatement_) step.statementCalls = kAfterCallInStatement;
    return true;
  }

  // Marks a call of a scalar function or a function value, resumable.
  void NoteScalarCall(ScalarStep& step) {
    if (!scalarCalledInStatement_) step.statementCalls = kFirstCallOfStatement;
    scalarCalledInStatement_ = true;
  }

  // A reference pending below its subscripts; a mark is that or a value
  // boxed as a cell of one, which only an element's assignment takes.
  bool IsReference(int k) const { return k >= 0 && k < depth_ && stack_[k] == kReferenceMark; }
  bool IsMark(int k) const { return IsReference(k) || (k >= 0 && k == boxedAt_) || IsLogical(k); }
  // A comparison's answer pending as a logical (or a logical variable's
  // value), which `&`, `|`, `~`, a conditional jump and a store into a
  // logical variable take as it is, and arithmetic as the number 0 or 1.
  bool IsLogical(int k) const { return k >= 0 && k < depth_ && ((logicals_ >> k) & 1) != 0; }
  // What variable slot `index` of the loop's frame holds when the loop is
  // decoded (bind checks it again): a real matrix that is no scalar, the
  // elements of a list, a cell array or a structure array, or neither.
  enum class Shaped : uint8_t { kNone, kMatrix, kElements };
  Shaped ShapedValue(int16_t index) const {
    if (ctx_ == nullptr) return Shaped::kNone;
    const int32_t* const word = VariableWordOf(ctx_, variableFrame_, index);
    if (word == nullptr || *word <= 0 || *word >= ctx_->heapCells) return Shaped::kNone;
    const ListElementHeader record = ReadElementHeader(HeapBase(ctx_) + *word);
    if (record.flags == VAL_REAL && record.aux > 0 && record.size > 0 && record.size != 1) return Shaped::kMatrix;
    const bool elements = IsListFamily(record.flags) && (record.flags & VAL_REF) == 0 &&
                          (record.aux == LIST_PLAIN || record.aux == LIST_CELL || record.aux == LIST_STRUCT_ARRAY);
    return elements ? Shaped::kElements : Shaped::kNone;
  }

  // Whether arithmetic may take the value at depth k: a number, or a
  // logical (with a number, see the arithmetic's step).
  bool TakesAsNumber(int k) const { return k >= 0 && !IsReference(k) && k != boxedAt_; }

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

  // The container whose shape `end` reads for variable slot `index`: its
  // elements when a write already holds them, else a matrix.
  int ShapeContainer(int16_t index) {
    for (int j = 0; j < at_.containers; ++j)
      if (run_->containers[j].variable == index && run_->containers[j].field == kElementsField) return j;
    return Container(index, 0);
  }

  // The container of variable slot `index`'s elements (a list, a cell
  // array or a structure array): one that only `end` steps took for a
  // matrix so far becomes it.
  int ElementsContainer(int16_t index) {
    for (int j = 0; j < at_.containers; ++j) {
      RunContainer& c = run_->containers[j];
      if (c.variable != index || c.field != 0) continue;
      for (int k = 0; k < at_.steps; ++k)
        if (run_->steps[k].container == j && run_->steps[k].kind != kStepEnd && UsesContainer(run_->steps[k].kind))
          return -1;
      c.field = kElementsField;
      return j;
    }
    return Container(index, kElementsField);
  }

  static bool UsesContainer(uint8_t kind) {
    return kind == kStepRead || kind == kStepWrite || kind == kStepReadField || kind == kStepWriteField ||
           kind == kStepEnd || kind == kStepValueCall || kind == kStepWriteElement || kind == kStepWriteElementField ||
           kind == kStepReadElement;
  }

  // The write of the value below the reference at `mark`, by the one
  // subscript above it, into the element (`boxed`: the value was given as a
  // cell of one) or into its field `field`.
  bool ElementWrite(int mark, bool boxed, ScalarStep* step, int field = 0) {
    if (mark < 1 || depth_ != mark + 2) return false;
    const int container = ElementsContainer(refVariable_[mark]);
    if (container < 0) return false;
    step->kind = field != 0 ? kStepWriteElementField : kStepWriteElement;
    step->container = static_cast<uint8_t>(container);
    step->jumpWhenTrue = boxed;
    step->function = static_cast<int16_t>(field);
    step->left = stack_[mark + 1];
    step->right = kNoSubscript;
    step->source = stack_[mark - 1];
    depth_ = mark - 1;
    boxedAt_ = -1;
    at_.elementWrites = true;
    return Resumable(*step);
  }

  // Appends `step`. A loop's counts what it and the loads and literals
  // folded into it count toward the poll, in order; a function's gathers
  // what the straight run it belongs to loads, stores and counts into the
  // step that ends the run.
  bool Emit(ScalarStep step) {
    if (at_.steps == (function_ ? kBodyMaxSteps : kRunMaxSteps)) return false;
    if (function_) {
      straight_.reads |= reads_ & ~straight_.stores;
      if (step.kind == kStepStore) straight_.stores |= uint64_t{1} << step.target;
      straight_.weight += weight_;
      weight_ = 0;
      reads_ = 0;
      if (EndsStraightRun(step.kind)) {
        if (straight_.weight > UINT16_MAX) return false;
        step.reads = straight_.reads;
        step.stores = straight_.stores;
        step.counted = static_cast<uint16_t>(straight_.weight);
        straight_ = {};
      }
    } else {
      at_.total += weight_;
      weight_ = 0;
      step.counted = static_cast<uint16_t>(at_.total);
      // A range step that ends the loop counts only itself, also when a
      // store is folded into it later.
      if (step.kind == kStepRange) step.resumeCounted = step.counted;
      if (changedInStatement_) at_.unwatchable = true;
      run_->statementStart[at_.steps] = static_cast<int16_t>(statementStart_);
      run_->statementCounted[at_.steps] = static_cast<uint16_t>(statementCounted_);
      if (step.kind == kStepStore || step.kind == kStepWrite || step.kind == kStepWriteField ||
          step.kind == kStepWriteElement || step.kind == kStepWriteElementField)
        changedInStatement_ = true;
      // What a jump's landing learns of the line; a call may note another.
      lineAtStep_[at_.steps] = line_;
      if (step.kind == kStepCall || step.kind == kStepBuiltin) line_.known = false;
      if (step.kind == kStepJump) line_.unreachable = true;
      landedSinceStep_ = false;
    }
    jumpFrom_[at_.steps] = at_.words;
    run_->steps[at_.steps++] = step;
    return true;
  }

  // A store of the value the last step just gave its register: that step
  // gives it to the store's target instead, and the store is no step of its
  // own (a dispatch less in each pass). Only where the step always completes
  // once begun (arithmetic, and a loop's range step, whose own count a pass
  // that leaves there stops at): a step that may leave the run must not
  // have stored yet. A function's in-place builtin may instead abandon the
  // call, which drops every local it wrote.
  bool FoldStore(uint8_t value, uint8_t target) {
    if (at_.steps == 0) return false;
    ScalarStep& last = run_->steps[at_.steps - 1];
    const bool folds = last.kind == kStepAdd || last.kind == kStepSubtract || last.kind == kStepMultiply ||
                       last.kind == kStepDivide || last.kind == kStepNegate || last.kind == kStepBodyKernel ||
                       last.kind == kStepBodyBinaryKernel || last.kind == kStepBodyBinaryKernelInDomain ||
                       last.kind == kStepBodyFrameCount ||
                       (!function_ && last.kind == kStepRange);
    const bool fromRegister = function_ ? value >= kRegisterMark && value < kConstantMark : value < kFirstVariableValue;
    if (!folds || !fromRegister || last.target != value) return false;
    last.target = target;
    changedInStatement_ = true;
    if (function_) {
      straight_.stores |= uint64_t{1} << target;
      straight_.weight += weight_;
    } else {
      at_.total += weight_;
      last.counted = static_cast<uint16_t>(at_.total);
    }
    weight_ = 0;
    return true;
  }

  bool Local(int index) const { return index >= 0 && index < locals_; }

  // While a function is decoded, values above its locals stand for
  // registers and literals by number; a loop's are numbered at once.
  static constexpr uint8_t kRegisterMark = 0x40;
  static constexpr uint8_t kConstantMark = 0x80;
  static_assert(kBodyMaxLocals <= kRegisterMark);

  uint8_t RegisterValue(int k) const { return static_cast<uint8_t>(function_ ? kRegisterMark + k : k); }
  // A step of `count` operands, the top one or two values pending (`right`
  // the top of two), which leaves its result in their place, in the
  // register of that level.
  void TakeOperands(ScalarStep& step, int count) {
    if (count == 2) step.right = stack_[--depth_];
    step.left = stack_[depth_ - 1];
    step.target = stack_[depth_ - 1] = RegisterValue(depth_ - 1);
  }
  uint8_t ConstantValue(int j) const {
    return static_cast<uint8_t>(function_ ? kConstantMark + j : kFirstConstantValue + j);
  }

  // The value pending at depth k held in its own register: a function's
  // call takes its arguments from consecutive registers, so a load or a
  // literal pending as an argument is moved there by a step of its own.
  bool MoveToRegister(int k) {
    if (stack_[k] == RegisterValue(k)) return true;
    ScalarStep move;
    move.kind = kStepMove;
    move.target = RegisterValue(k);
    move.left = stack_[k];
    if (!Emit(move)) return false;
    stack_[k] = RegisterValue(k);
    return true;
  }

  // Whether step k always goes elsewhere (a jump, not a branch).
  bool Unconditional(int k) const { return k >= 0 && run_->steps[k].kind == kStepJump; }

  // Whether a jump decoded so far lands at word `at` (any word still ahead
  // when `at` is -1).
  bool Pending(int at = -1) const {
    for (int k = 0; k < at_.steps; ++k) {
      const ScalarStep& step = run_->steps[k];
      if (!IsJumpStep(step.kind)) continue;
      if (at >= 0 ? step.exit == at : step.exit >= at_.words) return true;
    }
    return false;
  }

  bool FitsWords(int length) const { return at_.words + length <= (function_ ? kBodyMaxWords : kRunMaxWords); }

  // A value on the stack, held as `value` (a register, variable or literal).
  bool Push(int value) {
    if (depth_ >= kRunMaxRegisters) return false;
    logicals_ &= ~(uint32_t{1} << depth_);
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
    // A variable holding a logical scalar when the loop is decoded is one
    // of the run's logical variables: it holds the answers of comparisons
    // and of `&`, `|` and `~`, and gives them, as 0 and 1 (bind checks it
    // still holds a logical).
    at_.logical[at_.variables] = ctx_ != nullptr && LogicalScalarAt(ctx_, variableFrame_, index) != nullptr;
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
  const bool function_;  // a function's body, not a loop's
  Progress at_;
  int16_t stepAtWord_[kScalarMaxWords];  // the step an instruction with nothing pending begins at
  int jumpFrom_[kScalarMaxSteps] = {};   // the word each step was decoded at
  // A reference pending below the subscripts of its element.
  static constexpr uint8_t kReferenceMark = 0xFE;
  uint8_t stack_[kRunMaxRegisters] = {};  // where each pending value is held
  uint32_t logicals_ = 0;  // bit k: the value at depth k is a comparison's logical answer
  int16_t refVariable_[kRunMaxRegisters] = {};
  bool refTarget_[kRunMaxRegisters] = {};
  int8_t refEnds_[kRunMaxRegisters] = {};  // the subscript count an `end` below it was for
  int depth_ = 0;
  int boxedAt_ = -1;  // the depth of a value pending as a cell of one, or -1
  int weight_ = 0;  // counted instructions folded into the next step
  // What the frame notes of the line where decoding has come, and where
  // each step was decoded (for the jumps).
  NotedLine line_;
  NotedLine lineAtStep_[kRunMaxSteps];
  bool landedSinceStep_ = false;  // a jump lands after the last step decoded
  int statementStart_ = 0;     // the last word with nothing pending
  int statementCounted_ = 0;   // the instructions counted up to there
  bool calledInStatement_ = false;  // an extension's call step since there
  bool scalarCalledInStatement_ = false;  // a scalar function's or a function value's since there
  bool builtinInStatement_ = false;  // a builtin's call step since there
  bool changedInStatement_ = false;  // a store's step since there
  const int variableFrame_;  // a loop's: the frame whose slots its variables are
  // A function's: its locals, those loaded for the next step, the straight
  // run of steps not yet ended, and whether the last instruction decoded
  // returns.
  int locals_ = 0;
  uint64_t reads_ = 0;
  StraightRun straight_;
  bool returned_ = false;
};


}  // namespace

void DecodeScalarRun(InterpContext* ctx, const int16_t* site, const int16_t* end, ScalarRun* run,
                     int variableFrame) {
  *run = ScalarRun{};
  run->site = site;
  Decoder(ctx, site, end, run, false, variableFrame).DecodeLoop();
}

void DecodeScalarFunction(InterpContext* ctx, const int16_t* header, const int16_t* end, ScalarRun* run) {
  *run = ScalarRun{};
  run->site = header;
  run->function = true;
  Decoder decoder(ctx, header, end, run, true);
  decoder.DecodeFunction();
  // A slot without a function keeps the words that decided it, which tell
  // new code at the same place: a function put where another stood with
  // the same header is decoded anew.
  if (!run->usable) decoder.KeepWordsRead();
}

}  // namespace oxe
