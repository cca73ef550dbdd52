// Apart from the loop (vm_loop.cpp): each of these calls through the
// service table anyway, so the direct call to get here weighs little.
#include "engine/vm/vm_service_steps.h"

#include "engine/context.h"
#include "engine/code/identifiers.h"
#include "engine/code/opcodes.h"
#include "engine/values/stack_ops.h"
#include "engine/values/values.h"
#include "engine/values/variables.h"
#include "engine/vm/vm.h"
#include "engine/vm/vm_calls.h"
#include "engine/vm/vm_internal.h"

namespace oxe {

// Decodes the operand words of one instruction, checks that the frame holds enough values, and
// hands the work to the matching service table entry. The operand check comes before the test for
// an empty entry, so malformed code reports kIllegal even where the service is absent. Each case
// moves ip past its operands, and the two kinds that may start other code save that position in
// the context before their call. Status, next word and mayEnter go back together to the caller.
ServiceStep RunServiceInstruction(InterpContext* ctx, uint32_t opcode, const int16_t* ip, int32_t valuesStart) {
  // Each value takes kEntryWords words above valuesStart. The 64-bit arithmetic keeps large counts
  // from wrapping, and the sign test stops a negative count from passing trivially.
  auto hasValues = [&](int64_t n) { return n >= 0 && int64_t{ctx->typeTop} - valuesStart >= kEntryWords * n; };
  int status = kOk;
  bool mayEnter = false;
  switch (opcode) {
    case OP_DISPLAY_VARIABLE:
    case OP_DISPLAY_TOP: {
      const int variable = ip[0];
      ip += 1;
      auto display = VmServices().DisplayNamedResult;
      if (opcode == OP_DISPLAY_VARIABLE) status = LoadVariable(ctx, variable);
      else if (!hasValues(1)) status = kIllegal;
      // A failed load must leave before the DeleteValues below, which is meant only for a copy
      // that was pushed.
      if (status != kOk) break;
      status = display ? display(ctx, variable, false, true) : kNotSupported;
      // The loaded copy goes, so that the instruction can run again.
      if (status != kOk && opcode == OP_DISPLAY_VARIABLE) DeleteValues(ctx, 0, 1);
      break;
    }
    case OP_READ_FIELD: {
      auto read = VmServices().ReadField;
      status = !hasValues(1) || !IsIdentifier(ctx, ip[0]) ? kIllegal
               : read       ? read(ctx, ip[0], FrameWord(ctx, kFrameClassKey, 0))
                            : kNotSupported;
      ip += 1;
      break;
    }
    case OP_READ_DYNAMIC_FIELD: {
      auto read = VmServices().ReadDynamicField;
      // The field name is no operand here but the second required value on the stack, so there is
      // no identifier to check and ip stays put.
      status = !hasValues(2) ? kIllegal : read ? read(ctx, FrameWord(ctx, kFrameClassKey, 0)) : kNotSupported;
      break;
    }
    case OP_READ_INDEXED:
    case OP_READ_INDEXED_REFERENCE: {
      const int n = ip[0], mask = ip[1], nout = ip[2];
      ip += 3;
      // The extra one is the value being indexed: two index values need three on the stack.
      if (!hasValues(int64_t{CountIndexValues(n, mask)} + 1)) {
        status = kIllegal;
        break;
      }
      const int key = FrameWord(ctx, kFrameLibraryKey, 0);
      // Must precede the call: a read that enters new code changes the current position, and the
      // one saved here, past the three operands, is where this code resumes.
      SetInstructionPointer(ctx, ip);
      if (opcode == OP_READ_INDEXED) {
        auto read = VmServices().ReadIndexed;
        status = read ? read(ctx, n, mask, true, key, nout) : kNotSupported;
      } else {
        auto read = VmServices().ReadIndexedThroughReference;
        status = read ? read(ctx, n, mask, nout, key) : kNotSupported;
      }
      mayEnter = true;
      break;
    }
    case OP_STEP_BRACE:
    case OP_STEP_PAREN_FIELD:
    case OP_STEP_DYNAMIC_FIELD: {
      const int n = ip[0], mask = ip[1];
      const int field = opcode == OP_STEP_PAREN_FIELD ? ip[2] : 0;
      ip += opcode == OP_STEP_PAREN_FIELD ? 3 : 2;
      // The dynamic form also keeps the field name on the stack: with two index values it needs
      // four values, the other forms three.
      const int extra = opcode == OP_STEP_DYNAMIC_FIELD ? 2 : 1;
      if (!hasValues(int64_t{CountIndexValues(n, mask)} + extra) ||
          (opcode == OP_STEP_PAREN_FIELD && !IsIdentifier(ctx, field))) {
        status = kIllegal;
        break;
      }
      if (opcode == OP_STEP_DYNAMIC_FIELD) {
        auto step = VmServices().StepIntoDynamicField;
        status = step ? step(ctx, n, mask) : kNotSupported;
      } else {
        auto step = VmServices().StepIntoElement;
        status = step ? step(ctx, opcode == OP_STEP_PAREN_FIELD, n, mask, field) : kNotSupported;
      }
      break;
    }
    case OP_INDEX_BEGINNING:
    case OP_INDEX_END:
    case OP_MATRIX_ROW:
    case OP_MATRIX_COL: {
      const int depth = ip[0], k = ip[1], n = ip[2];
      ip += 3;
      // depth counts the values above the indexed one, so depth 0 needs one value and depth 2
      // needs three.
      if (!hasValues(int64_t{depth} + 1)) {
        status = kIllegal;
        break;
      }
      // Relies on the numeric order of the opcodes: both index forms must stay at or below
      // OP_INDEX_END and both matrix forms above it.
      if (opcode <= OP_INDEX_END) {
        auto push = VmServices().PushIndexEnd;
        status = push ? push(ctx, opcode == OP_INDEX_END, depth, k, n) : kNotSupported;
      } else {
        auto push = VmServices().PushMatrixRowCol;
        status = push ? push(ctx, opcode == OP_MATRIX_COL, depth, n) : kNotSupported;
      }
      break;
    }
    case OP_PUSH_REFERENCE:
    case OP_PUSH_TARGET_REFERENCE: {
      auto push = VmServices().PushReference;
      const int variable = ip[0];
      ip += 1;
      status = push ? push(ctx, variable, opcode == OP_PUSH_TARGET_REFERENCE) : kNotSupported;
      // Only the plain form renames an undefined input; the target form passes its status on
      // unchanged.
      if (opcode == OP_PUSH_REFERENCE) status = AsUndefinedInput(ctx, status, variable);
      break;
    }
    case OP_RESOLVE_REFERENCE: {
      auto resolve = VmServices().ResolveReference;
      if (!hasValues(1)) {
        status = kIllegal;
        break;
      }
      SetInstructionPointer(ctx, ip);
      status = resolve ? resolve(ctx) : kNotSupported;
      mayEnter = true;
      break;
    }
    case OP_STORE_THROUGH_REFERENCE: {
      auto store = VmServices().StoreThroughReference;
      status = !hasValues(2) ? kIllegal : store ? store(ctx) : kNotSupported;
      break;
    }
    case OP_ASSIGN_INDEXED_REFERENCE: {
      const int n = ip[0], mask = ip[1];
      ip += 2;
      auto assign = VmServices().IndexedAssignThroughReference;
      // Beyond the index values lie the reference and the value to assign: two indices need four
      // values.
      status = !hasValues(int64_t{CountIndexValues(n, mask)} + 2) ? kIllegal
               : assign ? assign(ctx, n, mask)
                        : kNotSupported;
      break;
    }
    default:
      status = kIllegal;
      break;
  }
  // A failed step also returns ip past its operands; only the default case leaves it unmoved.
  return {status, ip, mayEnter};
}

}  // namespace oxe
