// The steps the scalar tier's decoder makes (scalar_decoder_internal.h) and
// the values they take: registers, the loop's variables and containers,
// literals, and a loop's exits.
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

// Keeps the operator an extension instruction stands for, for the replay
// to check; false when the run holds no more of them.
bool ScalarDecoder::NoteOperatorCall(uint32_t opcode, uint32_t op) {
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
bool ScalarDecoder::Resumable(ScalarStep& step) const {
  if (calledInStatement_) return false;
  step.exit = statementStart_;
  step.resumeCounted = static_cast<uint16_t>(statementCounted_);
  if (scalarCalledInStatement_) step.statementCalls = kAfterCallInStatement;
  return true;
}

// Marks a call of a scalar function or a function value, resumable.
void ScalarDecoder::NoteScalarCall(ScalarStep& step) {
  if (!scalarCalledInStatement_) step.statementCalls = kFirstCallOfStatement;
  scalarCalledInStatement_ = true;
}

// The run's number for the elements (field 0) or field of variable slot
// `index`; -1 when there is no room for another, or when the variable is
// one of the run's scalar variables too (whose values it keeps aside) or
// is held here in another way.
int ScalarDecoder::Container(int16_t index, int32_t field) {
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
int ScalarDecoder::ShapeContainer(int16_t index) {
  for (int j = 0; j < at_.containers; ++j)
    if (run_->containers[j].variable == index && run_->containers[j].field == kElementsField) return j;
  return Container(index, 0);
}

// The container of variable slot `index`'s elements (a list, a cell
// array or a structure array): one that only `end` steps took for a
// matrix so far becomes it.
int ScalarDecoder::ElementsContainer(int16_t index) {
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

bool ScalarDecoder::UsesContainer(uint8_t kind) {
  return kind == kStepRead || kind == kStepWrite || kind == kStepReadField || kind == kStepWriteField ||
         kind == kStepEnd || kind == kStepValueCall || kind == kStepWriteElement || kind == kStepWriteElementField ||
         kind == kStepReadElement;
}

// The write of the value below the reference at `mark`, by the one
// subscript above it, into the element (`boxed`: the value was given as a
// cell of one) or into its field `field`.
bool ScalarDecoder::ElementWrite(int mark, bool boxed, ScalarStep* step, int field) {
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
bool ScalarDecoder::Emit(ScalarStep step) {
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
bool ScalarDecoder::FoldStore(uint8_t value, uint8_t target) {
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

// A step of `count` operands, the top one or two values pending (`right`
// the top of two), which leaves its result in their place, in the
// register of that level.
void ScalarDecoder::TakeOperands(ScalarStep& step, int count) {
  if (count == 2) step.right = stack_[--depth_];
  step.left = stack_[depth_ - 1];
  step.target = stack_[depth_ - 1] = RegisterValue(depth_ - 1);
}

// The value pending at depth k held in its own register: a function's
// call takes its arguments from consecutive registers, so a load or a
// literal pending as an argument is moved there by a step of its own.
bool ScalarDecoder::MoveToRegister(int k) {
  if (stack_[k] == RegisterValue(k)) return true;
  ScalarStep move;
  move.kind = kStepMove;
  move.target = RegisterValue(k);
  move.left = stack_[k];
  if (!Emit(move)) return false;
  stack_[k] = RegisterValue(k);
  return true;
}

// A value on the stack, held as `value` (a register, variable or literal).
bool ScalarDecoder::Push(int value) {
  if (depth_ >= kRunMaxRegisters) return false;
  logicals_ &= ~(uint32_t{1} << depth_);
  stack_[depth_++] = static_cast<uint8_t>(value);
  at_.room = std::max(at_.room, depth_);
  return true;
}

// The run's number for variable slot `index`, added on first use; -1 when
// the run has no room for another.
int ScalarDecoder::Variable(int16_t index, bool stored) {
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
int ScalarDecoder::Constant(double x) {
  for (int j = 0; j < at_.constants; ++j)
    if (std::memcmp(&run_->constants[j], &x, sizeof x) == 0) return j;
  if (at_.constants == kRunMaxConstants) return -1;
  run_->constants[at_.constants] = x;
  return at_.constants++;
}

void ScalarDecoder::Leave(ScalarStep& step, int exit) {
  step.exit = exit;
  at_.firstJump = std::min(at_.firstJump, exit);
  at_.lastJump = std::max(at_.lastJump, exit);
}

}  // namespace oxe
