// The bodies of the instructions that do more than a few lines of work:
// literals, value sequences, displaying, calls through feval, assert, and the
// profiler's charge at a line marker or a return; and of those whose work
// lies in other parts (calls by name, errors) or in the frame (declarations,
// handlers). The general dispatch's instructions that need nothing of the
// loop but their own words and the frame's values (literals, rearranging
// values, the rarer variable instructions, ranges, errors) run here whole:
// the loop keeps only what reads its own state.
#include <cmath>
#include <cstring>
#include <type_traits>

#include "base/math_constants.h"
#include "engine/arguments/args.h"
#include "engine/code/builtin_table.h"
#include "engine/code/code_reach.h"
#include "engine/context.h"
#include "engine/descriptors/fd.h"
#include "engine/extensions/operator_records.h"
#include "engine/frames/frames.h"
#include "engine/frames/reentry.h"
#include "engine/values/heap.h"
#include "engine/code/identifiers.h"
#include "engine/values/lists.h"
#include "engine/code/opcodes.h"
#include "engine/values/push.h"
#include "engine/vm/hot_paths.h"
#include "engine/vm/scalar_variables.h"
#include "engine/values/stack_ops.h"
#include "engine/status.h"
#include "engine/values/text_args.h"
#include "engine/values/values.h"
#include "engine/values/variables.h"
#include "engine/vm/vm.h"
#include "engine/vm/vm_calls.h"
#include "engine/vm/vm_internal.h"

namespace oxe {
namespace {

double DoubleOperand(const int16_t* at) {
  double x;
  std::memcpy(&x, at, sizeof x);
  return x;
}


int PushIntegerScalar(InterpContext* ctx, int size, bool isUnsigned, const int16_t* words) {
  const int32_t dims[2] = {1, 1};
  void* element = nullptr;
  if (const int status = PushIntegerArray(ctx, 2, dims, size, isUnsigned, &element)) return status;
  std::memcpy(element, words, size);  // the operand words, low word first
  return kOk;
}

int PushSingleScalar(InterpContext* ctx, float value, bool imaginary) {
  const int32_t dims[2] = {1, 1};
  float *re = nullptr, *im = nullptr;
  if (const int status = PushSingleArray(ctx, 2, dims, &re, imaginary ? &im : nullptr)) return status;
  if (imaginary) {
    *re = 0;
    *im = value;
  } else {
    *re = value;
  }
  return kOk;
}

int IntegerLiteral(InterpContext* ctx, int size, bool isUnsigned, int16_t word) {
  auto push = VmServices().PushIntegerLiteral;
  return push ? push(ctx, size, isUnsigned ? 1 : 0, word) : kNotSupported;
}

// The text literals and the text the code prints, whose opcode word is at
// `instruction` in a segment ending at `end`: the instruction's status and
// the word after it (null when the text would reach past the end).
InstructionStep RunLiteralInstruction(InterpContext* ctx, uint32_t opcode, const int16_t* instruction,
                                      const int16_t* end) {
  if (!StringFits(instruction, end)) return {kIllegal, nullptr};
  const int16_t* const operands = instruction + 1;
  int status;
  if (opcode == OP_PRINT_BYTES || opcode == OP_PRINT_CHARS) {
    const int64_t length = int64_t{Unsigned(operands[0])} * (opcode == OP_PRINT_CHARS ? 2 : 1);
    status = WriteToFd(ctx, kFdOutput, reinterpret_cast<const char*>(operands + 1), static_cast<int>(length));
  } else {
    status = PushLiteral(ctx, static_cast<int>(opcode), operands);
  }
  return {status, instruction + GetInstructionLength(instruction)};
}

}  // namespace

int PushLiteral(InterpContext* ctx, int opcode, const int16_t* operands) {
  switch (opcode) {
    case OP_IMAGINARY_UNIT: return PushComplexScalar(ctx, 0, 1);
    case OP_NULL: return PushNull(ctx);
    case OP_PUSH_IMAGINARY_WORD: return PushComplexScalar(ctx, 0, operands[0]);
    case OP_PUSH_IMAGINARY_DOUBLE: return PushComplexScalar(ctx, 0, DoubleOperand(operands));
    case OP_PUSH_SINGLE: return PushSingleScalar(ctx, static_cast<float>(DoubleOperand(operands)), false);
    case OP_PUSH_IMAGINARY_SINGLE:
      return PushSingleScalar(ctx, static_cast<float>(DoubleOperand(operands)), true);
    case OP_PUSH_INT8: return IntegerLiteral(ctx, 1, false, operands[0]);
    case OP_PUSH_INT16: return IntegerLiteral(ctx, 2, false, operands[0]);
    case OP_PUSH_INT32_WORD: return IntegerLiteral(ctx, 4, false, operands[0]);
    case OP_PUSH_UINT8: return IntegerLiteral(ctx, 1, true, operands[0]);
    case OP_PUSH_UINT16: return IntegerLiteral(ctx, 2, true, operands[0]);
    case OP_PUSH_UINT32_WORD: return IntegerLiteral(ctx, 4, true, operands[0]);
    case OP_PUSH_INT64_WORD: return IntegerLiteral(ctx, 8, false, operands[0]);
    case OP_PUSH_UINT64_WORD: return IntegerLiteral(ctx, 8, true, operands[0]);
    case OP_PUSH_INT32: return PushIntegerScalar(ctx, 4, false, operands);
    case OP_PUSH_UINT32: return PushIntegerScalar(ctx, 4, true, operands);
    case OP_PUSH_INT64: return PushIntegerScalar(ctx, 8, false, operands);
    case OP_PUSH_UINT64: return PushIntegerScalar(ctx, 8, true, operands);
    case OP_PUSH_RANGE: {
      auto push = VmServices().PushRangeLiteral;
      return push ? push(ctx, operands[0], operands[1], operands[2], 0) : kNotSupported;
    }
    case OP_PUSH_BYTE_STRING:
      return PushByteString(ctx, static_cast<int>(Unsigned(operands[0])),
                            reinterpret_cast<const char*>(operands + 1));
    case OP_PUSH_WORD_STRING: {
      const int length = static_cast<int>(Unsigned(operands[0]));
      uint16_t* chars = nullptr;
      if (const int status = PushString(ctx, length, &chars)) return status;
      if (length > 0) std::memcpy(chars, operands + 1, 2 * size_t(length));
      return kOk;
    }
    case OP_PUSH_BYTE_ARRAY: {
      const int64_t length = int64_t{Unsigned(operands[0])} + 65536 * int64_t{Unsigned(operands[1])};
      if (length > INT32_MAX) return kObjectTooLarge;
      const int32_t dims[2] = {static_cast<int32_t>(length), length > 0 ? 1 : 0};
      void* bytes = nullptr;
      if (const int status = PushIntegerArray(ctx, 2, dims, 1, true, &bytes)) return status;
      if (length > 0) std::memcpy(bytes, operands + 2, size_t(length));
      return kOk;
    }
    case OP_PUSH_VOID: return PushVoid(ctx);
    case OP_PUSH_NAMED_MARKER:
      return IsIdentifier(ctx, operands[0]) ? PushNamedArgMarker(ctx, operands[0]) : kIllegal;
    case OP_EMPTY_MATRIX: return PushEmptyMatrix(ctx);
    case OP_INFO: return PushByteString(ctx, -1, "OXE 6.1");
    default: return kIllegal;
  }
}

InstructionStep RunStandaloneInstruction(InterpContext* ctx, uint32_t opcode, const int16_t* instruction,
                                         const int16_t* end, int32_t valuesStart) {
  auto hasValues = [&](int64_t n) { return n >= 0 && int64_t{ctx->typeTop} - valuesStart >= kEntryWords * n; };
  const int16_t* ip = instruction + 1;  // the operands
  int status = kOk;
  // Whether a failure left the stacks as the instruction found them.
  bool repeatable = true;
  switch (opcode) {
    // --- Literals and constants.
    case OP_PI:
      status = PushScalarInPlace(ctx, kPi);
      break;
    case OP_GOLDEN_RATIO:
      status = PushScalarInPlace(ctx, (std::sqrt(5.0) + 1) / 2);
      break;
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
      status = PushLiteral(ctx, static_cast<int>(opcode), ip);
      ip = instruction + GetInstructionLength(instruction);
      break;
    case OP_PUSH_BYTE_STRING:
    case OP_PUSH_WORD_STRING:
    case OP_PUSH_BYTE_ARRAY:
    case OP_PRINT_BYTES:
    case OP_PRINT_CHARS: {
      const InstructionStep step = RunLiteralInstruction(ctx, opcode, instruction, end);
      status = step.status;
      if (step.next != nullptr) ip = step.next;
      break;
    }

    // --- Rearranging values.
    case OP_DUPLICATE:
    case OP_ROLL: {
      const int n = ip[0], k = ip[1];
      ip += 2;
      if (k < 0 || k > n || !hasValues(n)) {
        status = kIllegal;
        break;
      }
      if (opcode == OP_DUPLICATE) status = DuplicateValues(ctx, n - k, k);
      else RollValues(ctx, n, k);
      break;
    }
    case OP_HORZCAT:
    case OP_LIST_LITERAL: {
      const int n = ip[0];
      ip += 1;
      if (!hasValues(n)) {
        status = kIllegal;
        break;
      }
      int count = 0;
      status = ExpandSequences(ctx, n, &count);
      // Repeated on what the expansion left, the instruction takes the
      // same values only when their number did not change.
      repeatable = count == n;
      if (status != kOk) break;
      const BuiltinOpcode& row = kBuiltinOpcodes.of[opcode];
      status = CallBuiltinFamily(ctx, row.family, {count, 1, row.selector, 0, 0});
      break;
    }
    case OP_APPEND_TO_LIST:
      status = hasValues(2) ? MakeList(ctx, 1, true, nullptr, 0) : kIllegal;
      break;
    case OP_JOIN_LIST: {
      const int n = ip[0];
      ip += 1;
      if (!hasValues(int64_t{n} + 1)) status = kIllegal;
      else status = CallBuiltinFamily(ctx, BuiltinFamily::join_list, {n, 1, 0, 0, 0});
      break;
    }

    // --- Variables.
    case OP_INCREMENT:
    case OP_DECREMENT:
      status = StepVariable(ctx, ip[0], opcode == OP_INCREMENT ? 1.0 : -1.0);
      ip += 1;
      break;
    case OP_CLEAR_VARIABLE:
      status = ClearVariable(ctx, ip[0]);
      ip += 1;
      break;
    case OP_ISDEFINED:
      status = IsVariableDefined(ctx, ip[0]);
      ip += 1;
      break;
    case OP_DECLARE_GLOBAL:
      status = DeclareVariable(ctx, ip[0], ip[1]);
      ip += 2;
      break;
    case OP_CLEAR: {
      const int n = ip[0];
      ip += 1;
      status = hasValues(n) ? clear(ctx, n) : kIllegal;
      break;
    }
    case OP_STORE_AND_DISPLAY: {
      if (!hasValues(1)) {
        status = kIllegal;
        break;
      }
      // A sequence is shown element by element before the last is stored:
      // what was shown cannot be taken back.
      const ValueEntry* top = EntryAtDepth(ctx, 0);
      repeatable = !(IsListFamily(top->flags) && top->aux == LIST_FIELD_VALUES);
      status = StoreAndDisplay(ctx, ip[0]);
      ip += 1;
      break;
    }

    // --- Ranges.
    case OP_MAKE_RANGE: {
      const int n = ip[0];
      ip += 1;
      status = hasValues(n) ? MakeRange(ctx, n) : kIllegal;
      break;
    }
    case OP_RANGE_LAST:
      status = hasValues(1) ? ReplaceRangeByLast(ctx) : kIllegal;
      break;

    case OP_FUNCTION_REFERENCE: {
      // The function reference passes its library operand as the key.
      status = !hasValues(1) ? kIllegal : CallBuiltinFamily(ctx, BuiltinFamily::str2fun, {1, 1, 0, 0, ip[0]});
      ip += 1;
      break;
    }

    // --- Errors.
    case OP_ERROR:
    case OP_WARNING:
    case OP_RETHROW: {
      const int n = ip[0];
      ip += 1;
      if (!hasValues(n)) status = kIllegal;
      else if (opcode == OP_RETHROW) status = RethrowError(ctx, n);
      else status = RaiseErrorOrWarning(ctx, n, opcode == OP_WARNING);
      break;
    }
    case OP_LASTERR:
      status = PushLastError(ctx, ip[0], 'l');
      ip += 1;
      break;
    case OP_LASTERROR:
      status = PushLastError(ctx, 1, 'L');
      break;
    case OP_PUSH_LAST_ERROR:
      status = PushLastError(ctx, 1, 'M');
      break;
    case OP_ASSERT: {
      const int n = ip[0];
      ip += 1;
      status = n >= 1 && hasValues(n) ? Assert(ctx, n) : kIllegal;
      break;
    }

    case OP_RESERVED:
      status = kNotSupported;
      break;
    default:
      // The loop sends none other.
      status = kIllegal;
      break;
  }
  return {status, ip, repeatable};
}

int ExpandSequences(InterpContext* ctx, int n, int* count) {
  int position = 0, values = 0;
  for (int i = 0; i < n; ++i) {
    const ValueEntry* e = EntryAtDepth(ctx, position);
    if (!IsListFamily(e->flags) || e->aux != LIST_FIELD_VALUES) {
      ++position;
      ++values;
      continue;
    }
    // The sequence comes to the top, is replaced by its elements, and the
    // values that were above it go back on top of them.
    RollValues(ctx, position + 1, 1);
    int m = 0;
    if (const int status = ExpandList(ctx, &m)) {
      RollValues(ctx, position + 1, position);
      *count = values + (n - i);
      return status;
    }
    RollValues(ctx, position + m, position);
    position += m;
    values += m;
  }
  *count = values;
  return kOk;
}

int StoreAndDisplay(InterpContext* ctx, int variable) {
  const ValueEntry* top = EntryAtDepth(ctx, 0);
  if (top->flags == VAL_VOID) {
    DeleteValues(ctx, 0, 1);
    return kOk;
  }
  if (IsListFamily(top->flags) && top->aux == LIST_FIELD_VALUES) {
    int count = 0;
    if (const int status = ExpandList(ctx, &count)) return status;
    if (count == 0) return kOk;
    // The first element on top; all but the last are shown, the last stored.
    ReverseValues(ctx, count);
    for (int i = 0; i + 1 < count; ++i) {
      if (const int status = CallBuiltinFamily(ctx, BuiltinFamily::disp, {1, 0, 0, 0, 0})) return status;
    }
  }
  if (const int status = StoreVariable(ctx, variable)) return status;
  if (const int status = LoadVariable(ctx, variable)) return status;
  auto display = VmServices().DisplayNamedResult;
  return display ? display(ctx, variable, false, true) : kNotSupported;
}

int PrepareFevalCall(InterpContext* ctx, int n, int* count, bool* droppedEmpty) {
  const ValueEntry* top = EntryAtDepth(ctx, 0);
  int values = 0;
  *droppedEmpty = top->flags == VAL_REAL && top->size == 0;
  if (*droppedEmpty) {
    // The function is the first of the other values.
    DeleteValues(ctx, 0, 1);
    const int status = ExpandSequences(ctx, n - 1, &values);
    *count = values;
    return status;
  }
  RollValues(ctx, n, n - 1);
  const int status = ExpandSequences(ctx, n - 1, &values);
  *count = values + 1;
  return status;
}

bool UndoFevalCall(InterpContext* ctx, int n, int count, bool droppedEmpty) {
  if (droppedEmpty) return count == n - 1 && PushEmptyMatrix(ctx) == kOk;
  if (count != n) return false;
  RollValues(ctx, n, 1);
  return true;
}

int Assert(InterpContext* ctx, int n) {
  uint8_t truth = 0;
  if (const int status = GetConditionArg(ctx, n - 1, &truth)) return status;
  // Whatever happens, exactly the n arguments leave the stack.
  const int32_t below = ctx->typeTop - kEntryWords * n;
  if (!truth) {
    if (n == 1) return kAssertionFailed;
    auto raise = VmServices().ErrorBuiltin;
    if (raise == nullptr) return kNotSupported;
    if (const int status = raise(ctx, n - 1, false)) return status;
  }
  if (ctx->typeTop > below) DeleteValues(ctx, 0, (ctx->typeTop - below) / kEntryWords);
  return kOk;
}

void ChargeProfiledLine(InterpContext* ctx, int function, int nextLine) {
  if (ctx->profileCounters <= 0 || ctx->profiledFunction == -1 || ctx->profiledFunction != function)
    return;
  if (ctx->clock != nullptr) {
    void* slot = ctx->clockData ? static_cast<char*>(ctx->clockData) + ctx->clockStride : nullptr;
    const double seconds = ctx->clock(slot, true, true);
    const int line = ctx->profileLine;
    if (ctx->profilingOn && line >= 0 && line < ctx->profileLineCount) {
      unsigned char* counter = reinterpret_cast<unsigned char*>(GetHeapCell(ctx, ctx->profileCounters) + line);
      double total;
      std::memcpy(&total, counter, 8);
      total += seconds;
      std::memcpy(counter, &total, 8);
    }
  }
  ctx->profileLine = nextLine;
}

int DeclareVariable(InterpContext* ctx, int variable, int persistent) {
  if (FrameWord(ctx, kFrameSandboxed, 0) != 0) return kSecurityViolationGlobal;
  const int key = persistent != 0 ? FrameWord(ctx, kFrameFunctionIndex, -1) : -1;
  return DeclareGlobalVariable(ctx, variable, key);
}

void SetTryHandler(InterpContext* ctx, const int16_t* target, const int16_t* begin, int keep) {
  if (ctx->currentFrame < 0) return;
  int32_t* frame = FrameAt(ctx, ctx->currentFrame);
  if (target != nullptr) {
    frame[kFrameHandlerSegment] = ctx->segmentKind;
    frame[kFrameHandlerOffset] = static_cast<int32_t>(2 * (target - begin));
  } else {
    frame[kFrameHandlerSegment] = SEGMENT_NONE;
  }
  frame[kFrameHandlerKeep] = keep;
}

int CallFunctionNamed(InterpContext* ctx, int identifier, int nin, int nout) {
  auto call = VmServices().CallFunctionById;
  if (call == nullptr) return kNotSupported;
  return call(ctx, identifier, FrameWord(ctx, kFrameLibraryKey, 0), nin, nout);
}

int CallFeval(InterpContext* ctx, int n, int nout) {
  return CallBuiltinFamily(ctx, BuiltinFamily::feval, {n, nout, 0, 0, FrameWord(ctx, kFrameLibraryKey, 0)});
}

int RaiseErrorOrWarning(InterpContext* ctx, int n, bool warning) {
  auto raise = VmServices().ErrorBuiltin;
  return raise ? raise(ctx, n, warning) : kNotSupported;
}

int RethrowError(InterpContext* ctx, int n) {
  auto rethrow = VmServices().rethrow;
  return rethrow ? rethrow(ctx, n) : kNotSupported;
}

int CallExtensionInstruction(InterpContext* ctx, uint32_t opcode, const int16_t* operands, int32_t valuesStart) {
  auto hasValues = [&](int64_t n) { return n >= 0 && int64_t{ctx->typeTop} - valuesStart >= kEntryWords * n; };
  const int nin = operands[0], nout = operands[1];
  auto call = VmServices().CallExtensionInstruction;
  // A re-entry finds the builtin's own arrangement of its arguments, which
  // may be fewer than the instruction passed.
  if (!hasValues(nin) && !(hasValues(1) && ReentryPending(ctx))) return kIllegal;
  SetInstructionPointer(ctx, operands + 2);
  return call ? call(ctx, static_cast<int>(opcode), nin, nout) : kNotSupported;
}

int PushLastError(InterpContext* ctx, int nargout, char selector) {
  auto read = VmServices().LastError;
  return read ? read(ctx, nargout, selector) : kNotSupported;
}

// The arrays the step takes: small ones, whose builtin's call costs more
// than their elements; the builtin's kernel, two elements an operation,
// is the faster on long ones.
constexpr int32_t kMostElementsInPlace = 256;

namespace {

// The two values on top when both are real double arrays of at most
// kMostElementsInPlace elements, neither empty: their entries, which of them
// is 1-by-1, and their elements (the upper's right above the lower's).
struct RealOperandPair {
  ValueEntry* lower;
  const ValueEntry* upper;
  bool lowerScalar, upperScalar;
  double* below;
  double* top;
};
[[gnu::always_inline]] inline bool ReadRealOperandPair(InterpContext* ctx, RealOperandPair* pair) {
  ValueEntry* const lower = EntryAtDepth(ctx, 1);
  const ValueEntry* const upper = EntryAtDepth(ctx, 0);
  if (lower->flags != VAL_REAL || upper->flags != VAL_REAL || lower->size < 1 || upper->size < 1 ||
      lower->size > kMostElementsInPlace || upper->size > kMostElementsInPlace)
    return false;
  auto* const top = reinterpret_cast<double*>(DataStack(ctx) + ctx->dataUsed - upper->size);
  *pair = {lower, upper, lower->size == 1 && lower->aux == 1, upper->size == 1 && upper->aux == 1,
           top - lower->size, top};
  return true;
}

// The answer of `op` on each pair of elements (a 1-by-1 operand paired with
// every element of the other) written over the lower operand, from the
// scalar's place on when it is the lower one: each element is read before
// the one below it is written.
template <typename Op>
[[gnu::always_inline]] inline void OverElementPairs(const RealOperandPair& p, Op op) {
  if (p.upperScalar) {
    const double b = *p.top;
    for (int32_t i = 0; i < p.lower->size; ++i) p.below[i] = op(p.below[i], b);
  } else if (p.lowerScalar) {
    const double a = *p.below;
    for (int32_t i = 0; i < p.upper->size; ++i) p.below[i] = op(a, p.top[i]);
  } else {
    for (int32_t i = 0; i < p.lower->size; ++i) p.below[i] = op(p.below[i], p.top[i]);
  }
}

// The answer OverElementPairs wrote takes the lower entry's place, the upper
// value popped; a scalar below takes the array's shape.
[[gnu::always_inline]] inline void KeepAnswerInLowerPlace(InterpContext* ctx, const RealOperandPair& p) {
  const int32_t popped = p.lowerScalar ? 1 : p.upper->size;
  if (p.lowerScalar) {
    p.lower->size = p.upper->size;
    p.lower->aux = p.upper->aux;
  }
  ctx->dataUsed -= popped;
  ctx->typeTop -= kEntryWords;
}

// RealArraysInPlace once the operator is known to be the one the element
// loop computes: `opcode` tells the matrix product and divisions apart.
bool ArithmeticOfRealArrays(InterpContext* ctx, uint8_t path, uint32_t opcode) {
  RealOperandPair p;
  if (!ReadRealOperandPair(ctx, &p)) return false;
  if (p.lowerScalar == p.upperScalar) {
    // Two scalars are the scalar path's; two arrays must agree in shape
    // and be no operands of a matrix product or division.
    if (p.lowerScalar || p.lower->size != p.upper->size || p.lower->aux != p.upper->aux || opcode == OP_MTIMES ||
        opcode == OP_MRDIVIDE || opcode == OP_MLDIVIDE)
      return false;
  } else if ((opcode == OP_MRDIVIDE && !p.upperScalar) || (opcode == OP_MLDIVIDE && !p.lowerScalar)) {
    return false;  // a division by a matrix solves a system
  }
  // The operator fixed at compile time in each loop, not chosen per element.
  auto overElements = [&](auto fixedPath) __attribute__((always_inline)) {
    OverElementPairs(p, [](double a, double b) { return ApplyArithmetic(decltype(fixedPath){}, a, b); });
  };
  switch (path) {
    case kHotPlus: overElements(std::integral_constant<uint8_t, kHotPlus>{}); break;
    case kHotMinus: overElements(std::integral_constant<uint8_t, kHotMinus>{}); break;
    case kHotTimes: overElements(std::integral_constant<uint8_t, kHotTimes>{}); break;
    case kHotDivide: overElements(std::integral_constant<uint8_t, kHotDivide>{}); break;
    default: overElements(std::integral_constant<uint8_t, kHotLeftDivide>{}); break;
  }
  KeepAnswerInLowerPlace(ctx, p);
  return true;
}

// The byte of the logical scalar whose entry is `entry` and whose payload
// begins at `payload`, laid out as the pushes lay it out; -1 for any other
// value.
int LogicalScalarByte(const ValueEntry& entry, const uint64_t* payload) {
  return IsLogicalScalarValue(&entry, payload) ? LogicalScalarByteAt(payload) : -1;
}

// The operator on a real scalar and a logical scalar, either way round (a
// count that adds a comparison's or a predicate's answer, c = c + (x > 0)):
// the logical's byte taken as the number, the real scalar answer in the
// lower operand's place. Two logicals give another class: not here.
bool ArithmeticOfRealAndLogical(InterpContext* ctx, uint8_t path) {
  ValueEntry* const lower = EntryAtDepth(ctx, 1);
  const ValueEntry* const upper = EntryAtDepth(ctx, 0);
  uint64_t* const top = DataStack(ctx) + ctx->dataUsed;
  double a, b;
  if (IsRealScalarRecord(lower)) {
    const int byte = LogicalScalarByte(*upper, top - kLogicalScalarUnits);
    if (byte < 0) return false;
    std::memcpy(&a, top - kLogicalScalarUnits - 1, sizeof a);
    b = byte;
  } else if (IsRealScalarRecord(upper)) {
    const int byte = LogicalScalarByte(*lower, top - 1 - kLogicalScalarUnits);
    if (byte < 0) return false;
    a = byte;
    std::memcpy(&b, top - 1, sizeof b);
  } else {
    return false;
  }
  const double answer = ApplyArithmetic(path, a, b);
  std::memcpy(top - 1 - kLogicalScalarUnits, &answer, sizeof answer);
  *lower = {VAL_REAL, 1, 1};
  ctx->dataUsed -= kLogicalScalarUnits;
  ctx->typeTop -= kEntryWords;
  return true;
}

}  // namespace

bool RealArraysInPlace(InterpContext* ctx, uint8_t path, uint32_t opcode) {
  const ArrayArithmeticForm& form = arrayArithmetic.of[opcode];
  if (form.builtin == nullptr || !StandsForBuiltin(form)) return false;
  return ArithmeticOfRealArrays(ctx, path, opcode) || ArithmeticOfRealAndLogical(ctx, path);
}

bool RealScalarFormOverArray(InterpContext* ctx, const RealScalarForm& form) {
  const ValueEntry* const top = EntryAtDepth(ctx, 0);
  if (top->flags != VAL_REAL || top->size < 1 || top->size > kMostElementsInPlace) return false;
  auto* const x = reinterpret_cast<double*>(DataStack(ctx) + ctx->dataUsed - top->size);
  if (form.inside != nullptr) {
    for (int32_t i = 0; i < top->size; ++i)
      if (!form.inside(x[i])) return false;
  }
  for (int32_t i = 0; i < top->size; ++i) x[i] = form.kernel(x[i]);
  return true;
}

bool RealBinaryFormOverArrays(InterpContext* ctx, const RealScalarBinaryForm& form) {
  RealOperandPair p;
  if (!ReadRealOperandPair(ctx, &p)) return false;
  // Two scalars are the scalar form's; two arrays must agree in shape.
  if (p.lowerScalar == p.upperScalar &&
      (p.lowerScalar || p.lower->size != p.upper->size || p.lower->aux != p.upper->aux))
    return false;
  // Each pair asked first: one outside the domain leaves every element to
  // the builtin (its answer is complex).
  if (form.inside != nullptr) {
    const int32_t n = p.lowerScalar ? p.upper->size : p.lower->size;
    for (int32_t i = 0; i < n; ++i)
      if (!form.inside(p.lowerScalar ? *p.below : p.below[i], p.upperScalar ? *p.top : p.top[i])) return false;
  }
  OverElementPairs(p, form.kernel);
  KeepAnswerInLowerPlace(ctx, p);
  return true;
}

bool RecordOperatorOnRealArray(InterpContext* ctx, uint32_t opcode) {
  // Two arrays make a product or solve a system, which the record does: it
  // is not asked what it stands for.
  const ValueEntry* const lower = EntryAtDepth(ctx, 1);
  const ValueEntry* const upper = EntryAtDepth(ctx, 0);
  if ((lower->size == 1 && lower->aux == 1) == (upper->size == 1 && upper->aux == 1)) return false;
  const uint32_t op = ScalarOperatorOfInstruction(ctx, opcode);
  return op != 0 && ArithmeticOfRealArrays(ctx, HotPathOf(op), op);
}

}  // namespace oxe
