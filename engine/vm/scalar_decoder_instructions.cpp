// The scalar tier's decoding of one instruction (scalar_decoder_internal.h),
// by its family: the loop's range step, line markers, jumps and the return;
// loads, literals and stores; indexing and elements; calls by name; and
// operators, builtins and conditions, which the default decoding tries in
// that order.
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
#include "engine/vm/vm_loop_steps.h"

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

}  // namespace

// Decodes the instruction at the current word; false when it is not one a
// run can hold (or does not fit), which ends the run.
bool ScalarDecoder::DecodeOne() {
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
    case OP_LINE:
    case OP_RETURN:
    case OP_JUMP:
      if (!DecodeFlow(p, room, opcode, step, length, emits, returned)) return false;
      break;
    case OP_LOAD:
    case OP_PUSH_WORD:
    case OP_PUSH_DOUBLE:
    case OP_PUSH_ZERO:
    case OP_PUSH_ONE:
    case OP_UMINUS:
    case OP_STORE:
      if (!DecodeValue(p, room, opcode, step, length, emits)) return false;
      break;
    case OP_PUSH_REFERENCE:
    case OP_PUSH_TARGET_REFERENCE:
    case OP_INDEX_END:
    case OP_READ_INDEXED_REFERENCE:
    case OP_ASSIGN_INDEXED_REFERENCE:
    case OP_READ_FIELD:
    case OP_LIST_LITERAL:
    case OP_STEP_BRACE:
    case OP_STEP_PAREN_FIELD:
      if (!DecodeElements(p, room, opcode, step, length, emits)) return false;
      break;
    case OP_CALL_BY_NAME:
      if (!DecodeCall(p, room, step, length, moreOutputs)) return false;
      break;
    default: {
      // An operator, a builtin or a condition: the first family that takes
      // the instruction as its own decodes it.
      Claim claim = DecodeArithmetic(p, room, opcode, step, length);
      if (claim == Claim::kNotItsOwn) claim = DecodeBuiltin(p, room, opcode, step, length);
      if (claim == Claim::kNotItsOwn) claim = DecodeCondition(p, room, opcode, step, length);
      if (claim != Claim::kDecoded) return false;
      break;
    }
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

// The loop's range step, line markers, jumps and the return.
bool ScalarDecoder::DecodeFlow(const int16_t* p, int64_t room, uint32_t opcode, ScalarStep& step, int& length,
                               bool& emits, bool& returned) {
  switch (opcode) {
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
    default: return false;
  }
  return true;
}

// Loads, literals, negation and stores.
bool ScalarDecoder::DecodeValue(const int16_t* p, int64_t room, uint32_t opcode, ScalarStep& step, int& length,
                                bool& emits) {
  switch (opcode) {
    case OP_LOAD: {
      if (room < 2) return false;
      length = 2;
      if (function_) {
        if (!Local(p[1])) return false;
        // numel(v), length(v), size(v, k), and sum(v), max(v) and the
        // other reductions of a vector, of an input the call gives a
        // matrix, as an element is read.
        ShapeQuestion question;
        if (!NumbersOnly(p[1]) && AsksShapeOfLoad(p, end_, room >= 3 ? Unsigned(p[2]) : 0, &question) &&
            question.query != ShapeQuery::kIsEmpty &&
            (question.query != ShapeQuery::kDimension || (question.dimension >= 1 && question.dimension <= 255))) {
          length = question.words;
          if (!FitsWords(length) || !Push(RegisterValue(depth_))) return false;
          step.kind = question.reduction != nullptr ? kStepBodyReduction : kStepBodyShape;
          step.container = static_cast<uint8_t>(p[1]);
          step.comparison = static_cast<uint16_t>(Unsigned(question.builtin[0]));
          step.left = static_cast<uint8_t>(question.query);
          step.right = static_cast<uint8_t>(question.dimension);
          step.target = stack_[depth_ - 1];
          reads_ |= uint64_t{1} << p[1];
          elementLocals_ |= uint64_t{1} << p[1];
          weight_ += 2 + (question.literalCounted ? 1 : 0);  // the load, k's push, the builtin
          break;
        }
        reads_ |= uint64_t{1} << p[1];
        numberLocals_ |= uint64_t{1} << p[1];
        if (!Push(p[1])) return false;
        // A flag's value goes where a comparison's answer goes.
        if ((logicalLocals_ >> p[1]) & 1) logicals_ |= uint32_t{1} << (depth_ - 1);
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
        // A real matrix given to the call that follows (f(v), f(v, k)),
        // which a scalar function may read elements of where it lies.
        if (shaped == Shaped::kMatrix && LoadsCallArgument(p, room)) {
          const int container = Container(p[1], 0);
          if (container >= 0) {
            if (!Push(kMatrixArgument | container)) return false;
            weight_ += 1;
            emits = false;
            break;
          }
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
      // A logical answer is stored only into a loop's logical variable or
      // a function's flag, and only they are.
      const bool logical = IsLogical(depth_ - 1) && !IsReference(depth_ - 1) && depth_ - 1 != boxedAt_;
      if (IsMark(depth_ - 1) && !logical) return false;
      step.kind = kStepStore;
      if (function_) {
        if (!Local(p[1]) || (logical && p[1] < outputs_)) return false;
        if (logical) logicalLocals_ |= uint64_t{1} << p[1];
        numberLocals_ |= uint64_t{1} << p[1];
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
    default: return false;
  }
  return true;
}

// Indexing and elements: a reference, `end`, the read or write of an
// element or a field, a value boxed as a cell of one.
bool ScalarDecoder::DecodeElements(const int16_t* p, int64_t room, uint32_t opcode, ScalarStep& step, int& length,
                                   bool& emits) {
  switch (opcode) {
    case OP_PUSH_REFERENCE:
    case OP_PUSH_TARGET_REFERENCE:
      // The start of an element's or a field's read or assignment; what
      // ends it makes the step. A function reads elements of its own
      // locals only, with few values pending (a reference takes four
      // units on the stacks, which a function's level leaves room for).
      if (function_ && (opcode != OP_PUSH_REFERENCE || room < 2 || !Local(p[1]) || NumbersOnly(p[1]) ||
                        depth_ > kFunctionValuesBelowReference))
        return false;
      if (room < 2 || depth_ >= kRunMaxRegisters) return false;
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
      // already pushed (in a function, a matrix input's).
      length = 4;
      if (room < 4) return false;
      const int d = p[1], k = p[2], n = p[3];
      const int mark = depth_ - 1 - d;
      if (d < 0 || !IsReference(mark) || k != d + 1 || n < 1 || n > 2 || k > n) return false;
      for (int j = mark + 1; j < depth_; ++j)
        if (IsMark(j)) return false;
      if (refEnds_[mark] >= 0 && refEnds_[mark] != n) return false;
      refEnds_[mark] = static_cast<int8_t>(n);
      if (function_) {
        if (!Push(RegisterValue(depth_))) return false;
        step.kind = kStepBodyEnd;
        step.container = static_cast<uint8_t>(refVariable_[mark]);
        step.target = stack_[depth_ - 1];
        reads_ |= uint64_t{1} << refVariable_[mark];
      } else {
        const int container = ShapeContainer(refVariable_[mark]);
        if (container < 0 || !Push(depth_)) return false;
        step.kind = kStepEnd;
        step.container = static_cast<uint8_t>(container);
        step.target = static_cast<uint8_t>(depth_ - 1);
      }
      step.left = static_cast<uint8_t>(k);
      step.right = static_cast<uint8_t>(n);
      weight_ += 1;
      break;
    }
    case OP_READ_INDEXED_REFERENCE:
    case OP_ASSIGN_INDEXED_REFERENCE: {
      const bool read = opcode == OP_READ_INDEXED_REFERENCE;
      length = read ? 4 : 3;
      if (function_) return read && DecodeBodyElement(p, room, step, length);
      if (room < length || p[2] != 0 || (read && p[3] != 1)) return false;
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
    default: return false;
  }
  return true;
}

// `v(i)` or `v(i, j)` of a function's local v: an element of the matrix
// the call gives that input, read where it lies.
bool ScalarDecoder::DecodeBodyElement(const int16_t* p, int64_t room, ScalarStep& step, int length) {
  if (room < length || p[2] != 0 || p[3] != 1) return false;
  const int n = p[1];
  if (n < 1 || n > 2 || depth_ < n + 1) return false;
  const int mark = depth_ - n - 1;
  if (!IsReference(mark) || (refEnds_[mark] >= 0 && refEnds_[mark] != n)) return false;
  for (int k = mark + 1; k < depth_; ++k)
    if (IsMark(k)) return false;
  const int local = refVariable_[mark];
  step.kind = kStepBodyElement;
  step.container = static_cast<uint8_t>(local);
  step.left = stack_[mark + 1];
  step.right = n == 2 ? stack_[mark + 2] : kNoSubscript;
  depth_ = mark;
  if (!Push(RegisterValue(mark))) return false;
  step.target = stack_[mark];
  reads_ |= uint64_t{1} << local;
  elementLocals_ |= uint64_t{1} << local;
  weight_ += 1;
  return true;
}

// Whether the load at `p` is an argument of the call that follows, past
// the loads and literals of the arguments after it, that the scalar
// function the call resolves to now reads elements of, or whose name is
// not resolved yet (the first replay finds out). Any other load of a
// matrix is left as it was: the run is refused for it.
bool ScalarDecoder::LoadsCallArgument(const int16_t* p, int64_t room) const {
  int64_t at = 2;
  int after = 0;
  for (;;) {
    if (at >= room) return false;
    const uint32_t next = Unsigned(p[at]);
    if (next == OP_CALL_BY_NAME) {
      if (room - at < 4 || ctx_ == nullptr) return false;
      const int nin = p[at + 2];
      if (nin <= after || nin > 3) return false;
      uint32_t takes = 0;
      return CalleeOfCall(ctx_, p[at + 1], nin, 0, &takes) == ScalarCallee::kUnknown ||
             ((takes >> (nin - 1 - after)) & 1) != 0;
    }
    double x = 0;
    int length = 0;
    if (next == OP_LOAD) {
      length = 2;
    } else if (!ReadLiteralPush(p + at, room - at, &x, &length)) {
      return false;
    }
    at += length;
    ++after;
  }
}

// A call by name: a function's call of a scalar function, or a loop's call
// of what resolves now to a scalar function, for its outputs.
bool ScalarDecoder::DecodeCall(const int16_t* p, int64_t room, ScalarStep& step, int& length, int& moreOutputs) {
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
      if (IsReference(base + k) || !MoveToRegister(base + k)) return false;
    }
    depth_ = base;
    step.left = RegisterValue(base);
    if (!Push(RegisterValue(depth_))) return false;
    step.target = RegisterValue(depth_ - 1);
    weight_ += 1;
    return true;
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
  if (n < 0 || n > 3 || n > depth_) return false;
  const int below = depth_ - n;
  // Matrices among the arguments go to inputs the callee reads elements of.
  uint32_t matrices = 0;
  for (int k = 0; k < depth_; ++k) {
    if (k >= below && IsMatrixArgument(k)) {
      matrices |= 1u << (k - below);
      continue;
    }
    if (IsMark(k)) return false;
  }
  if (CalleeOfCall(ctx_, p[1], n, matrices) == ScalarCallee::kOther) return false;
  step.reads = matrices;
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
  return true;
}

// An arithmetic operator on the two values pending, or a library's record
// of one.
ScalarDecoder::Claim ScalarDecoder::DecodeArithmetic(const int16_t* p, int64_t room, uint32_t opcode,
                                                     ScalarStep& step, int& length) {
  if (uint8_t arithmetic = ArithmeticStep(opcode, function_);
      arithmetic != kStepKindCount || IsOperatorCall(p, room)) {
    // One logical and a number give the double the number and the
    // logical's 0 or 1 give (two logicals give another class).
    const bool numbers = !IsMark(depth_ - 1) && !IsMark(depth_ - 2);
    const bool oneLogical = TakesAsNumber(depth_ - 1) && TakesAsNumber(depth_ - 2) &&
                            IsLogical(depth_ - 1) != IsLogical(depth_ - 2);
    if (depth_ < 2 || !(numbers || oneLogical)) return Claim::kRefused;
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
      if (!FitsWords(length) || !NoteOperatorCall(opcode, op)) return Claim::kRefused;
      arithmetic = op == OP_MTIMES ? kStepMultiply : kStepDivide;
      if (op == OP_MLDIVIDE) std::swap(step.left, step.right);
    }
    step.kind = arithmetic;
    step.target = stack_[depth_ - 1] = RegisterValue(depth_ - 1);
    weight_ += 1;
    return Claim::kDecoded;
  }
  return Claim::kNotItsOwn;
}

// Builtins: a type or shape test deciding a jump, nargin and nargout,
// the in-place forms, and the calls of builtins and extensions.
ScalarDecoder::Claim ScalarDecoder::DecodeBuiltin(const int16_t* p, int64_t room, uint32_t opcode, ScalarStep& step,
                                                  int& length) {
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
    return Claim::kDecoded;
  }
  // nargin or nargout asked without an input: the call's count.
  if (function_ && IsFrameCount(p, room)) {
    length = 2;
    if (!Push(RegisterValue(depth_))) return Claim::kRefused;
    step.kind = kStepBodyFrameCount;
    step.comparison = static_cast<uint16_t>(opcode);
    step.target = stack_[depth_ - 1];
    weight_ += 1;
    return Claim::kDecoded;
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
    if (!function_ && !Resumable(step)) return Claim::kRefused;
    weight_ += 1;
    return Claim::kDecoded;
  }
  // isnan, isinf and isfinite: a logical answer, as a comparison's.
  if (opcode < kCoreOpcodeCount && realScalarTests.of[opcode].which != 0 && depth_ >= 1 &&
      !IsMark(depth_ - 1) && inPlace && StandsForBuiltin(realScalarTests.of[opcode])) {
    step.kind = function_ ? kStepBodyValueTest : kStepValueTest;
    step.comparison = static_cast<uint16_t>(opcode);
    TakeOperands(step, 1);
    logicals_ |= uint32_t{1} << (depth_ - 1);
    at_.room = std::max(at_.room, kLogicalScalarUnits * depth_);
    if (!function_ && !Resumable(step)) return Claim::kRefused;
    weight_ += 1;
    return Claim::kDecoded;
  }
  if (HasKernel(opcode) && depth_ >= 1 && !IsMark(depth_ - 1) && inPlace) {
    step.kind = function_ ? kStepBodyKernel : kStepKernel;
    step.comparison = static_cast<uint16_t>(opcode);
    TakeOperands(step, 1);
    if (!function_ && !Resumable(step)) return Claim::kRefused;
    weight_ += 1;
    return Claim::kDecoded;
  }
  int n = 0;
  if (const int builtinLength = function_ ? 0 : BuiltinCallLength(p, room, &n);
      builtinLength > 0 || IsCall(p, room)) {
    length = builtinLength > 0 ? builtinLength : 3;
    if (builtinLength == 0) n = p[1];
    if (!FitsWords(length) || (builtinLength == 0 && n == 2 && !NoteOperatorCall(opcode, 0))) return Claim::kRefused;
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
      if (IsMark(k)) return Claim::kRefused;
      *arguments[k] = stack_[k];
    }
    step.exit = at_.words;
    depth_ = 0;
    if (!Push(0)) return Claim::kRefused;
    step.target = 0;
    weight_ += 1;
    return Claim::kDecoded;
  }
  return Claim::kNotItsOwn;
}

// Conditions: comparisons' answers, `&`, `|`, `~`, true and false, and
// the jumps, `||` and `&&` that take them.
ScalarDecoder::Claim ScalarDecoder::DecodeCondition(const int16_t* p, int64_t room, uint32_t opcode, ScalarStep& step,
                                                    int& length) {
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
      return Claim::kDecoded;
    }
    const bool isAnd = opcode == static_cast<uint32_t>(logical.andOpcode);
    if ((isAnd || opcode == static_cast<uint32_t>(logical.orOpcode)) && depth_ >= 2 && IsLogical(depth_ - 1) &&
        IsLogical(depth_ - 2) && StandsForBuiltin(isAnd ? logical.logicalAnd : logical.logicalOr)) {
      step.kind = function_ ? kStepBodyLogical : kStepLogical;
      step.jumpWhenTrue = !isAnd;
      TakeOperands(step, 2);
      if (!function_ && !Resumable(step)) return Claim::kRefused;
      weight_ += 1;
      return Claim::kDecoded;
    }
    if (opcode == static_cast<uint32_t>(logical.notOpcode) && depth_ >= 1 && IsLogical(depth_ - 1) &&
        StandsForBuiltin(logical.logicalNot)) {
      step.kind = function_ ? kStepBodyLogicalNot : kStepLogicalNot;
      TakeOperands(step, 1);
      if (!function_ && !Resumable(step)) return Claim::kRefused;
      weight_ += 1;
      return Claim::kDecoded;
    }
    // true and false, the logical 1 and 0 a loop's logical variable
    // may be given.
    const bool isTrue = opcode == static_cast<uint32_t>(logical.trueOpcode);
    if (const int constantLength = function_ ? 0 : LogicalConstantLength(p, room);
        constantLength > 0 && (isTrue || opcode == static_cast<uint32_t>(logical.falseOpcode)) &&
        StandsForBuiltin(isTrue ? logical.logicalTrue : logical.logicalFalse)) {
      length = constantLength;
      if (!Push(RegisterValue(depth_))) return Claim::kRefused;
      step.kind = kStepLogicalConstant;
      step.jumpWhenTrue = isTrue;
      step.target = stack_[depth_ - 1];
      logicals_ |= uint32_t{1} << (depth_ - 1);
      at_.room = std::max(at_.room, kLogicalScalarUnits * depth_);
      if (!Resumable(step)) return Claim::kRefused;
      weight_ += 1;
      return Claim::kDecoded;
    }
    const bool shortCircuit = opcode == OP_OR_ELSE || opcode == OP_AND_THEN;
    if ((shortCircuit || opcode == OP_JUMP_IF_TRUE || opcode == OP_JUMP_IF_FALSE) && depth_ == 1 &&
        IsLogical(0) && room >= 2) {
      // A jump, `||` or `&&` on such an answer, as on a comparison's:
      // the answer compared with zero.
      const int zero = Constant(0);
      if (zero < 0) return Claim::kRefused;
      length = 2;
      step.comparison = OP_NE;
      step.jumpWhenTrue = opcode == OP_JUMP_IF_TRUE || opcode == OP_OR_ELSE;
      step.left = stack_[0];
      step.right = ConstantValue(zero);
      int32_t exit = at_.words + 2 + p[1];
      int passed = 0;
      if (shortCircuit && !ShortCircuitLanding(step.jumpWhenTrue, &exit, &passed)) return Claim::kRefused;
      step.resumeCounted = static_cast<uint16_t>(passed);
      depth_ = 0;
      weight_ += 1;
      if (function_) {
        step.kind = shortCircuit ? kStepBodyShortCircuit : kStepBodyBranch;
        step.exit = exit;
        return Claim::kDecoded;
      }
      if (shortCircuit && exit <= at_.words && exit != 0) return Claim::kRefused;
      step.kind = shortCircuit ? kStepShortCircuit : kStepBranch;
      if ((opcode == OP_JUMP_IF_FALSE && p[1] < 0) || (shortCircuit && exit == 0)) at_.yields = true;
      Leave(step, exit);
      if (step.exit == 0) at_.closes = true;
      return Claim::kDecoded;
    }
  }
  // A comparison only when a conditional jump takes its answer and
  // nothing else is pending.
  if (!IsComparisonOpcode(opcode) || depth_ != 2 || room < 3 || IsMark(0) || IsMark(1)) return Claim::kRefused;
  {
    // (The compiler may pad with no-ops in front of a `||` or `&&`.)
    int at = 1;
    while (at + 2 < room && Unsigned(p[at]) == OP_NOP) ++at;
    const uint32_t jump = Unsigned(p[at]);
    const bool shortCircuit = jump == OP_OR_ELSE || jump == OP_AND_THEN;
    if (!shortCircuit) at = 1;
    if (Unsigned(p[at]) != OP_JUMP_IF_TRUE && Unsigned(p[at]) != OP_JUMP_IF_FALSE && !shortCircuit)
      return Claim::kRefused;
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
        if (!ShortCircuitLanding(step.jumpWhenTrue, &step.exit, &passed)) return Claim::kRefused;
        step.kind = kStepBodyShortCircuit;
        step.resumeCounted = static_cast<uint16_t>(passed);
      }
      return Claim::kDecoded;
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
        return Claim::kRefused;
      step.kind = kStepShortCircuit;
      step.resumeCounted = static_cast<uint16_t>(passed);
      depth_ = 0;
      weight_ += 2;
      Leave(step, exit);
      if (step.exit == 0) at_.closes = at_.yields = true;
      return Claim::kDecoded;
    }
    step.kind = kStepBranch;
    depth_ = 0;
    if (jump == OP_JUMP_IF_FALSE && p[2] < 0) at_.yields = true;
    weight_ += 2;
    Leave(step, at_.words + 3 + p[2]);
    if (step.exit == 0) at_.closes = true;
  }
  return Claim::kDecoded;
}

// Whether the extension instruction at `p` calls a record that stands for
// an operator, with two inputs and one output.
bool ScalarDecoder::IsOperatorCall(const int16_t* p, int64_t room) const {
  const uint32_t opcode = Unsigned(p[0]);
  return ctx_ != nullptr && opcode >= kFirstExtensionOpcode && room >= 3 && p[1] == 2 && p[2] == 1 &&
         ScalarOperatorOfInstruction(ctx_, opcode) != 0;
}

// Whether the instruction at `p` is an extension call with one output
// whose arguments (at most three) are all the values pending.
bool ScalarDecoder::IsCall(const int16_t* p, int64_t room) const {
  if (function_ || ctx_ == nullptr || Unsigned(p[0]) < kFirstExtensionOpcode || room < 3 || p[2] != 1) return false;
  const int n = p[1];
  if (n < 0 || n > 3 || n != depth_) return false;
  for (int k = 0; k < n; ++k)
    if (IsMark(k)) return false;
  return true;
}

// Whether builtin opcode `opcode` has an in-place form on a real scalar
// that stands for the builtin now.
bool ScalarDecoder::HasKernel(uint32_t opcode) {
  if (opcode >= kCoreOpcodeCount) return false;
  const RealScalarForm& form = realScalarKernels.of[opcode];
  return form.kernel != nullptr && StandsForBuiltin(form);
}

// Whether the instruction at `p` is a builtin opcode of a test whose
// answer is the same for every real scalar, standing for its builtin now,
// followed by `nots` calls of `not` and a conditional jump (`length`
// words in all).
bool ScalarDecoder::IsPredicateJump(const int16_t* p, int64_t room, int* nots, int* length) {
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
bool ScalarDecoder::JumpTakesAnswer(const int16_t* p, int64_t room) {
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
bool ScalarDecoder::ShortCircuitLanding(bool answer, int32_t* exit, int* passed) const {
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
bool ScalarDecoder::IsFrameCount(const int16_t* p, int64_t room) {
  const uint32_t opcode = Unsigned(p[0]);
  if (opcode >= kCoreOpcodeCount || room < 2 || p[1] != 0) return false;
  const FrameCountForm& form = frameCounts.of[opcode];
  return form.which != 0 && StandsForBuiltin(form);
}

// The words of the builtin instruction at `p` when it is a call of two
// inputs and one output with an in-place form that stands for the builtin
// now; 0 otherwise.
int ScalarDecoder::BinaryKernelLength(const int16_t* p, int64_t room) {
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
int ScalarDecoder::BuiltinCounts(const int16_t* p, int64_t room, int* in, int* out) {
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
int ScalarDecoder::LogicalConstantLength(const int16_t* p, int64_t room) {
  int in = 0, out = 0;
  const int length = BuiltinCounts(p, room, &in, &out);
  return in == 0 && out == 1 ? length : 0;
}

int ScalarDecoder::BuiltinCallLength(const int16_t* p, int64_t room, int* n) const {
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

ScalarDecoder::Shaped ScalarDecoder::ShapedValue(int16_t index) const {
  if (ctx_ == nullptr) return Shaped::kNone;
  const int32_t* const word = VariableWordOf(ctx_, variableFrame_, index);
  if (word == nullptr || *word <= 0 || *word >= ctx_->heapCells) return Shaped::kNone;
  const ListElementHeader record = ReadElementHeader(HeapBase(ctx_) + *word);
  if (record.flags == VAL_REAL && record.aux > 0 && record.size > 0 && record.size != 1) return Shaped::kMatrix;
  const bool elements = IsListFamily(record.flags) && (record.flags & VAL_REF) == 0 &&
                        (record.aux == LIST_PLAIN || record.aux == LIST_CELL || record.aux == LIST_STRUCT_ARRAY);
  return elements ? Shaped::kElements : Shaped::kNone;
}

}  // namespace oxe
