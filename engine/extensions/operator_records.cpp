// Operator records that the machine runs itself on two real scalars (see
// operator_records.h).
#include "engine/extensions/operator_records.h"

#include <cstring>

#include "engine/context.h"
#include "engine/frames/frames.h"
#include "engine/vm/scalar_operators.h"

namespace oxe {
namespace {

// The record's name is `name`, compared with its terminator in a length
// known here (a replay asks for each operator it holds whenever it starts).
template <size_t N>
bool HasName(const ExtFunctionRecord& record, const char (&name)[N]) {
  static_assert(N <= sizeof record.name);
  return std::memcmp(record.name, name, N) == 0;
}

}  // namespace

uint32_t ScalarOperatorOfRecord(const ExtFunctionRecord& record) {
  if (record.function == nullptr || record.classWord != 0) return 0;
  switch (record.cookie) {
    case OP_MTIMES: return HasName(record, "mtimes") ? OP_MTIMES : 0;
    case OP_MRDIVIDE: return HasName(record, "mrdivide") ? OP_MRDIVIDE : 0;
    case OP_MLDIVIDE: return HasName(record, "mldivide") ? OP_MLDIVIDE : 0;
    default: return 0;
  }
}

uint32_t ScalarOperatorOfInstruction(InterpContext* ctx, uint32_t opcode) {
  if (opcode < kFirstExtensionOpcode) return 0;
  // What the record stands for changes only with the tables or a selector,
  // which advance the name generation: found once per generation.
  OperatorOfInstruction& known = ctx->operatorsOfInstructions[opcode & (kOperatorMemoSlots - 1)];
  if (known.opcode != opcode || known.generation != ctx->nameGeneration) {
    const ExtFunctionRecord* record =
        GetExtensionRecordByIndex(ctx, static_cast<int>(opcode - kFirstExtensionOpcode));
    known = {ctx->nameGeneration, opcode, record != nullptr ? ScalarOperatorOfRecord(*record) : 0};
  }
  const uint32_t op = known.op;
  if (op != 0 && ctx->currentFrame >= 0 && FrameAt(ctx, ctx->currentFrame)[kFrameSandboxed] != 0)
    return 0;
  return op;
}

bool RunScalarOperatorInstruction(InterpContext* ctx, uint32_t opcode) {
  double a = 0, b = 0;
  if (!ReadTwoRealScalars(ctx, &a, &b)) return false;
  const uint32_t op = ScalarOperatorOfInstruction(ctx, opcode);
  if (op == 0) return false;
  ReplaceTwoByReal(ctx, ApplyScalarOperator(op, a, b));
  return true;
}

}  // namespace oxe
