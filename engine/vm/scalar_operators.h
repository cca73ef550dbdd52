// Operators on real double scalars on top of the stacks, done in place by
// the fast paths of the loop of the virtual machine (vm_loop.cpp): they are
// the whole work of most scalar loops, which would otherwise go through the
// builtin call chain. Each answers false, having changed nothing, for
// anything else and for a result that might not fit; the general path then
// does the class dispatch and reports the errors.
#pragma once

#include <cstdint>
#include <cstring>

#include "engine/context.h"
#include "engine/code/opcodes.h"
#include "engine/vm/scalar_variables.h"
#include "engine/values/values.h"

namespace oxe {

inline bool IsRealScalar(const int32_t* entry) { return IsRealScalarRecord(entry); }

inline bool RealScalarBinary(InterpContext* ctx, uint32_t opcode) {
  int32_t* types = TypeStack(ctx) + ctx->typeTop - 2 * kEntryWords;
  if (!IsRealScalar(types) || !IsRealScalar(types + kEntryWords)) return false;
  uint64_t* data = DataStack(ctx) + ctx->dataUsed - 2;
  double a, b;
  std::memcpy(&a, data, sizeof a);
  std::memcpy(&b, data + 1, sizeof b);
  double result = 0;
  int truth = -1;  // a comparison's answer
  switch (opcode) {
    case OP_PLUS: result = a + b; break;
    case OP_MINUS: result = a - b; break;
    case OP_MTIMES:
    case OP_TIMES: result = a * b; break;
    case OP_RDIVIDE: result = a / b; break;
    case OP_EQ: truth = a == b; break;
    case OP_NE: truth = a != b; break;
    case OP_LT: truth = a < b; break;
    case OP_GT: truth = a > b; break;
    case OP_LE: truth = a <= b; break;
    case OP_GE: truth = a >= b; break;
    default: return false;
  }
  if (truth < 0) {
    std::memcpy(data, &result, sizeof result);
    ctx->typeTop -= kEntryWords;
    ctx->dataUsed -= 1;
    return true;
  }
  // A logical scalar, laid out as the pushes lay it out: the header of a
  // 1-by-1 array of bytes, then the byte in a zero-filled unit. It takes
  // three units where the operands took two.
  if (ctx->dataUsed + 1 >= ctx->dataCapacity) return false;
  const uint64_t byte = truth != 0 ? 1 : 0;  // the first byte of the unit, little-endian
  std::memcpy(data, kLogicalScalarHeader, sizeof kLogicalScalarHeader);
  std::memcpy(data + 2, &byte, sizeof byte);
  ctx->dataUsed += 1;
  ctx->typeTop -= kEntryWords;
  types[0] = VAL_BLOB;
  types[1] = kLogicalScalarUnits;
  types[2] = BLOB_LOGICAL;
  return true;
}

// The two real scalars on top, when both are.
[[gnu::always_inline]] inline bool ReadTwoRealScalars(InterpContext* ctx, double* a, double* b) {
  const int32_t* types = TypeStack(ctx) + ctx->typeTop - 2 * kEntryWords;
  if (!IsRealScalar(types) || !IsRealScalar(types + kEntryWords)) return false;
  const uint64_t* data = DataStack(ctx) + ctx->dataUsed - 2;
  std::memcpy(a, data, sizeof *a);
  std::memcpy(b, data + 1, sizeof *b);
  return true;
}

// Puts a real scalar in place of the two on top.
[[gnu::always_inline]] inline void ReplaceTwoByReal(InterpContext* ctx, double x) {
  std::memcpy(DataStack(ctx) + ctx->dataUsed - 2, &x, sizeof x);
  ctx->typeTop -= kEntryWords;
  ctx->dataUsed -= 1;
}

[[gnu::always_inline]] inline void ReplaceTwoByNothing(InterpContext* ctx) {
  ctx->typeTop -= 2 * kEntryWords;
  ctx->dataUsed -= 2;
}

inline bool RealScalarNegate(InterpContext* ctx) {
  int32_t* entry = TypeStack(ctx) + ctx->typeTop - kEntryWords;
  if (!IsRealScalar(entry)) return false;
  uint64_t* data = DataStack(ctx) + ctx->dataUsed - 1;
  double a;
  std::memcpy(&a, data, sizeof a);
  a = -a;
  std::memcpy(data, &a, sizeof a);
  return true;
}

// The truth of a condition on top that is a logical or real scalar, popped;
// -1 for any other value, left in place.
[[gnu::always_inline]] inline int PopScalarCondition(InterpContext* ctx) {
  const int32_t* top = TypeStack(ctx) + ctx->typeTop - kEntryWords;
  const uint64_t* data = DataStack(ctx) + ctx->dataUsed;
  if (top[0] == VAL_BLOB && top[1] == kLogicalScalarUnits && top[2] == BLOB_LOGICAL) {
    if (std::memcmp(data - kLogicalScalarUnits, kLogicalScalarHeader, sizeof kLogicalScalarHeader) != 0)
      return -1;
    uint8_t byte;
    std::memcpy(&byte, data - 1, 1);
    ctx->typeTop -= kEntryWords;
    ctx->dataUsed -= kLogicalScalarUnits;
    return byte != 0;
  }
  if (top[0] == VAL_REAL && top[1] == 1 && top[2] == 1) {
    double x;
    std::memcpy(&x, data - 1, sizeof x);
    ctx->typeTop -= kEntryWords;
    ctx->dataUsed -= 1;
    return x != 0;  // NaN is true in a condition
  }
  return -1;
}

}  // namespace oxe
