// The loop of the virtual machine: one dispatch on the opcode with the
// instruction pointer in a local. The cheapest instructions go straight back
// to the fetch; every other one ends at the completion step, which feeds the
// task scheduler, and the cycle start, which drops a stale pending error,
// runs deferred calls and polls for a user break every 503 cycles.
//
// The code of the position is read as a range of words: no instruction reads
// or jumps outside its segment, and every operand that addresses the stacks
// (a variable index, a count of values) is checked against the frame, so
// that code that came from outside cannot reach past what it owns.
#include <cmath>
#include <cstring>

#include "engine/args.h"
#include "engine/context.h"
#include "engine/error_builtins.h"
#include "engine/errors.h"
#include "engine/frames.h"
#include "engine/heap.h"
#include "engine/identifiers.h"
#include "engine/lists.h"
#include "engine/opcodes.h"
#include "engine/push.h"
#include "engine/stack_ops.h"
#include "engine/status.h"
#include "engine/user_break.h"
#include "engine/values.h"
#include "engine/variables.h"
#include "engine/vm.h"
#include "engine/vm_calls.h"
#include "engine/vm_internal.h"
#include "textio/fd.h"

namespace oxe {
namespace {

constexpr int kPollEvery = 501;              // a poll at the 503rd cycle start, then every 503
constexpr int kLongestFixedInstruction = 5;  // a double operand: opcode and four words
constexpr double kPi = 3.141592653589793;
// The operators the loop does itself on real scalars.
constexpr uint32_t kOpUminus = 127, kOpPlus = 250, kOpMinus = 251, kOpMtimes = 252, kOpTimes = 255,
                   kOpRdivide = 256, kOpEq = 269, kOpNe = 270, kOpLt = 274, kOpGt = 275, kOpLe = 276,
                   kOpGe = 277;

uint32_t Unsigned(int16_t word) { return static_cast<uint16_t>(word); }

// Whether the whole instruction at `ip` lies before `end`; asked only in the
// last few words of a segment, where a fixed-length instruction might not fit.
bool InstructionFits(const int16_t* ip, const int16_t* end) {
  const int64_t room = end - ip;
  if (room < 1) return false;
  const uint32_t opcode = Unsigned(*ip);
  if (opcode < kCoreOpcodeCount) {
    const int kind = OpcodeDescriptors()[opcode].operandKind;
    const int lengthWords = kind == OPERANDS_LONG_STRING ? 3 : kind >= OPERANDS_BYTE_STRING ? 2 : 1;
    if (room < lengthWords) return false;
  }
  return GetInstructionLength(ip) <= room;
}

// A string operand must end inside the segment too.
bool StringFits(const int16_t* instruction, const int16_t* end) {
  return GetInstructionLength(instruction) <= end - instruction;
}

// The target of a jump operand: the word after the whole instruction plus the
// offset; null when that lies outside the segment.
const int16_t* JumpTarget(const int16_t* after, int16_t offset, const int16_t* begin,
                          const int16_t* end) {
  const int64_t at = (after - begin) + int64_t{offset};
  return at >= 0 && at < end - begin ? begin + at : nullptr;
}

int32_t FrameWord(InterpContext* ctx, int word, int32_t otherwise) {
  return ctx->currentFrame >= 0 ? TypeStack(ctx)[ctx->currentFrame + word] : otherwise;
}

// The type-stack word where the current frame's values begin.
int32_t FrameValuesStart(InterpContext* ctx) {
  return ctx->currentFrame >= 0 ? FrameEnd(ctx, ctx->currentFrame) : 0;
}

// Pushes a real scalar without a call: the literals and constants.

// 96 and 116 name an undefined input of the running function as an input
// argument; any other undefined local stays an undefined variable.
int AsUndefinedInput(InterpContext* ctx, int status, int variable) {
  if (status != kUndefinedVariable || !IsInputOfCurrentFunction(ctx, variable)) return status;
  return RaiseDetailedError(ctx, kUndefinedInputArgument, variable, 0, -1, nullptr);
}

int DeclareVariable(InterpContext* ctx, int variable, int persistent) {
  if (FrameWord(ctx, kFrameSandboxed, 0) != 0) return kSecurityViolationGlobal;
  const int key = persistent != 0 ? FrameWord(ctx, kFrameFunctionIndex, -1) : -1;
  return DeclareGlobalVariable(ctx, variable, key);
}

// 352: the handler of the current frame, kept as a position in the current
// segment.
void SetHandler(InterpContext* ctx, const int16_t* target, const int16_t* begin, int keep) {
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

int CallByName(InterpContext* ctx, int identifier, int nin, int nout) {
  auto call = VmServices().CallFunctionByName;
  if (call == nullptr) return kNotSupported;
  const char* text = nullptr;
  int length = 0;
  if (const int status = GetIdentifierText(ctx, identifier, &text, &length)) return status;
  char name[kMaxNameLength + 1];
  if (length > kMaxNameLength) length = kMaxNameLength;
  std::memcpy(name, text, length);
  name[length] = '\0';
  return call(ctx, name, FrameWord(ctx, kFrameLibraryKey, 0), nin, nout, true, false, true);
}

int Feval(InterpContext* ctx, int builtinOnly, int n, int nout) {
  auto feval = CoreBuiltins().feval;
  return feval ? feval(ctx, builtinOnly, FrameWord(ctx, kFrameLibraryKey, 0), n, nout) : kNotSupported;
}

int ErrorOrWarning(InterpContext* ctx, int n, bool warning) {
  auto raise = VmServices().ErrorBuiltin;
  return raise ? raise(ctx, n, warning) : kNotSupported;
}

int Rethrow(InterpContext* ctx, int n) {
  auto rethrow = VmServices().rethrow;
  return rethrow ? rethrow(ctx, n) : kNotSupported;
}

// After an operation that may have entered new code, the position is read
// again when it succeeded, suspended or stopped for the debugger.
bool Reenters(int status) { return status == kOk || status == kSuspended || status == kDebugging; }

// The field of the context that holds where the area of the current segment
// begins; null for code outside the block.
const BlockOffset* SegmentArea(InterpContext* ctx) {
  switch (ctx->segmentKind) {
    case SEGMENT_CODE_AREA: return &ctx->codeArea;
    case SEGMENT_DATA_STACK: return &ctx->dataStack;
    case SEGMENT_HEAP: return &ctx->heap;
    default: return nullptr;
  }
}

// The builtins that may enter new code: the position after them is stored
// first and read again afterwards.
bool EntersCode(uint32_t opcode) {
  return opcode == OP_SUBSASGN || (opcode >= OP_EVAL && opcode <= OP_BUILTIN);
}

// Operators on real double scalars (1-by-1 real matrices) are done here in
// place: they are the whole work of most scalar loops, which would
// otherwise go through the builtin call chain. Anything else, and a result
// that might not fit, answers false and takes the general path, which does
// the class dispatch and reports the errors.
bool IsRealScalar(const int32_t* entry) { return entry[0] == VAL_REAL && entry[1] == 1 && entry[2] == 1; }

bool RealScalarBinary(InterpContext* ctx, uint32_t opcode) {
  int32_t* types = TypeStack(ctx) + ctx->typeTop - 2 * kEntryWords;
  if (!IsRealScalar(types) || !IsRealScalar(types + kEntryWords)) return false;
  uint64_t* data = DataStack(ctx) + ctx->dataUsed - 2;
  double a, b;
  std::memcpy(&a, data, sizeof a);
  std::memcpy(&b, data + 1, sizeof b);
  double result = 0;
  int truth = -1;  // a comparison's answer
  switch (opcode) {
    case kOpPlus: result = a + b; break;
    case kOpMinus: result = a - b; break;
    case kOpMtimes:
    case kOpTimes: result = a * b; break;
    case kOpRdivide: result = a / b; break;
    case kOpEq: truth = a == b; break;
    case kOpNe: truth = a != b; break;
    case kOpLt: truth = a < b; break;
    case kOpGt: truth = a > b; break;
    case kOpLe: truth = a <= b; break;
    case kOpGe: truth = a >= b; break;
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
  static constexpr int32_t kScalarHeader[4] = {ELEM_UINT8, 2, 1, 1};
  const uint64_t byte = truth != 0 ? 1 : 0;  // the first byte of the unit, little-endian
  std::memcpy(data, kScalarHeader, sizeof kScalarHeader);
  std::memcpy(data + 2, &byte, sizeof byte);
  ctx->dataUsed += 1;
  ctx->typeTop -= kEntryWords;
  types[0] = VAL_BLOB;
  types[1] = 3;
  types[2] = BLOB_LOGICAL;
  return true;
}

bool RealScalarNegate(InterpContext* ctx) {
  int32_t* entry = TypeStack(ctx) + ctx->typeTop - kEntryWords;
  if (!IsRealScalar(entry)) return false;
  uint64_t* data = DataStack(ctx) + ctx->dataUsed - 1;
  double a;
  std::memcpy(&a, data, sizeof a);
  a = -a;
  std::memcpy(data, &a, sizeof a);
  return true;
}

int Run(RunState& run) {
  InterpContext* const ctx = run.ctx;
  const OpcodeDescriptor* const descriptors = OpcodeDescriptors();
  const int16_t* ip = nullptr;     // the next code word
  const int16_t* begin = nullptr;  // the current segment's code
  const int16_t* end = nullptr;
  int32_t valuesStart = 0;         // where the current frame's values begin
  const BlockOffset* area = nullptr;  // the context field that places the segment's area
  BlockOffset areaAt = 0;             // and where that area began when ip was read
  // After anything that may have moved the position or changed the frames.
  auto reload = [&] {
    const CodePosition position = ResolvePosition(ctx);
    ip = position.ip;
    begin = position.begin;
    end = position.end;
    valuesStart = FrameValuesStart(ctx);
    area = SegmentArea(ctx);
    areaAt = area != nullptr ? *area : 0;
  };
  auto hasValues = [&](int64_t n) {
    return n >= 0 && int64_t{ctx->typeTop} - valuesStart >= kEntryWords * n;
  };
  reload();

  int pollCount = 0;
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
  auto followArea = [&] {
    if (area == nullptr || *area == areaAt) return;
    const int64_t shift = *area - areaAt;
    auto move = [shift](const int16_t*& p) {
      if (p != nullptr)
        p = reinterpret_cast<const int16_t*>(reinterpret_cast<const char*>(p) + shift);
    };
    move(ip);
    move(begin);
    move(end);
    move(instruction);
    areaAt = *area;
  };
  // An instruction that succeeded without entering code goes straight to
  // the next fetch when nothing is due at the cycle start (a break poll, a
  // deferred call, a task switch): it counts toward the poll as before, and
  // the error state the cycle start clears is still clear.
#define OXE_NEXT_OR_COMPLETE()                                                             \
  followArea();                                                                            \
  if (pollCount <= kPollEvery && ctx->deferredCount <= 0 && ctx->taskList == 0) {          \
    ++pollCount;                                                                           \
    goto fetch;                                                                            \
  }                                                                                        \
  break
  for (;;) {
    // --- Cycle start.
    if (ip == nullptr) return LeaveWithoutCode(run);
    if (ctx->pendingError > 0) {
      FreeHeapCell(ctx, ctx->pendingError);
      ctx->pendingError = -1;
    }
    ctx->errorFunction = -1;
    ctx->errorLine = -1;
    ctx->errorLocationFlag = 0;
    ctx->errorFunctionName[0] = '\0';
    if (ctx->deferredCount > 0) {
      SetInstructionPointer(ctx, ip);
      RunDeferredCall(ctx);
      reload();
      if (ip == nullptr) continue;
    }
    if (pollCount++ > kPollEvery) {
      pollCount = 0;
      const bool halted = PollUserBreak(ctx);
      followArea();
      if (halted) {
        instruction = ip;
        opcode = Unsigned(*ip);
        status = kHalted;
        goto failed;
      }
    }

  fetch:
    if (end - ip < kLongestFixedInstruction && !InstructionFits(ip, end)) {
      instruction = ip;
      opcode = ip < end ? Unsigned(*ip) : 0;
      status = kIllegal;
      goto failed;
    }
    instruction = ip;
    opcode = Unsigned(*ip++);
    status = kOk;
    repeatable = true;
    switch (opcode) {
      // --- The cheapest instructions: straight back to the fetch.
      case OP_NOP:
        goto fetch;
      case OP_PUSH_ZERO:
      case OP_PUSH_ONE:
        status = PushScalarInPlace(ctx, opcode == OP_PUSH_ONE ? 1.0 : 0.0);
        if (status != kOk) break;
        goto fetch;
      case OP_DROP: {
        if (!hasValues(1)) {
          status = kIllegal;
          break;
        }
        ctx->typeTop -= kEntryWords;
        ctx->dataUsed -= TypeStack(ctx)[ctx->typeTop + 1];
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
        goto fetch;
      }
      case OP_SKIP:
        ip += 1;
        goto fetch;
      case OP_LINE: {
        const int function = ip[0], line = ip[1];
        ip += 2;
        if (ctx->currentFrame < 0) goto fetch;
        int32_t* frame = TypeStack(ctx) + ctx->currentFrame;
        frame[kFrameFunctionIndex] = function;
        frame[kFrameCurrentLine] = line;
        if (ctx->profileCounters <= 0 && ctx->debugStopFunction == -1 && ctx->breakpointCount <= 0 &&
            frame[kFrameDebugState] == 0)
          goto fetch;
        if (RunLineMarker(run, function, line, ip) == kDebugging) return Leave(run, kDebugging);
        followArea();
        goto fetch;
      }

      // --- Literals and constants.
      case OP_PI:
        status = PushScalarInPlace(ctx, kPi);
        break;
      case OP_GOLDEN_RATIO:
        status = PushScalarInPlace(ctx, (std::sqrt(5.0) + 1) / 2);
        break;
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
        if (!StringFits(instruction, end)) {
          status = kIllegal;
          break;
        }
        status = PushLiteral(ctx, static_cast<int>(opcode), ip);
        ip = instruction + GetInstructionLength(instruction);
        break;
      case OP_PRINT_BYTES:
      case OP_PRINT_CHARS: {
        if (!StringFits(instruction, end)) {
          status = kIllegal;
          break;
        }
        const int64_t length = int64_t{Unsigned(ip[0])} * (opcode == OP_PRINT_CHARS ? 2 : 1);
        status = WriteToFd(ctx, kFdOutput, reinterpret_cast<const char*>(ip + 1), static_cast<int>(length));
        ip = instruction + GetInstructionLength(instruction);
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
        if (opcode == OP_HORZCAT) {
          auto horzcat = CoreBuiltins().horzcat;
          status = horzcat ? horzcat(ctx, count, 2) : kNotSupported;
        } else {
          auto assemble = CoreBuiltins().AssembleMatrixLiteral;
          status = assemble ? assemble(ctx, count) : kNotSupported;
        }
        break;
      }
      case OP_APPEND_TO_LIST:
        status = hasValues(2) ? MakeList(ctx, 1, true, nullptr, 0) : kIllegal;
        break;
      case OP_JOIN_LIST: {
        const int n = ip[0];
        ip += 1;
        auto join = CoreBuiltins().JoinListWithValues;
        if (!hasValues(int64_t{n} + 1)) status = kIllegal;
        else status = join ? join(ctx, n) : kNotSupported;
        break;
      }

      // --- Variables.
      case OP_LOAD:
        status = AsUndefinedInput(ctx, LoadVariable(ctx, ip[0]), ip[0]);
        ip += 1;
        if (status != kOk) break;
        OXE_NEXT_OR_COMPLETE();
      case OP_STORE:
        status = hasValues(1) ? StoreVariable(ctx, ip[0]) : kIllegal;
        ip += 1;
        if (status != kOk) break;
        OXE_NEXT_OR_COMPLETE();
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
      case OP_DISPLAY_VARIABLE:
      case OP_DISPLAY_TOP: {
        const int variable = ip[0];
        ip += 1;
        auto display = CoreBuiltins().DisplayNamedResult;
        if (opcode == OP_DISPLAY_VARIABLE) status = LoadVariable(ctx, variable);
        else if (!hasValues(1)) status = kIllegal;
        if (status != kOk) break;
        status = display ? display(ctx, variable, 0, 1) : kNotSupported;
        // The loaded copy goes, so that the instruction can run again.
        if (status != kOk && opcode == OP_DISPLAY_VARIABLE) DeleteValues(ctx, 0, 1);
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

      // --- Fields, indexing and references.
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
        status = !hasValues(2) ? kIllegal
                 : read       ? read(ctx, FrameWord(ctx, kFrameClassKey, 0))
                              : kNotSupported;
        break;
      }
      case OP_READ_INDEXED:
      case OP_READ_INDEXED_REFERENCE: {
        const int n = ip[0], mask = ip[1], nout = ip[2];
        ip += 3;
        if (!hasValues(int64_t{CountIndexValues(n, mask)} + 1)) {
          status = kIllegal;
          break;
        }
        const int key = FrameWord(ctx, kFrameLibraryKey, 0);
        SetInstructionPointer(ctx, ip);
        if (opcode == OP_READ_INDEXED) {
          auto read = VmServices().ReadIndexed;
          status = read ? read(ctx, n, mask, true, key, nout) : kNotSupported;
        } else {
          auto read = VmServices().ReadIndexedThroughReference;
          status = read ? read(ctx, n, mask, nout, key) : kNotSupported;
        }
        if (Reenters(status)) reload();
        break;
      }
      case OP_STEP_BRACE:
      case OP_STEP_PAREN_FIELD:
      case OP_STEP_DYNAMIC_FIELD: {
        const int n = ip[0], mask = ip[1];
        const int field = opcode == OP_STEP_PAREN_FIELD ? ip[2] : 0;
        ip += opcode == OP_STEP_PAREN_FIELD ? 3 : 2;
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
        if (!hasValues(int64_t{depth} + 1)) {
          status = kIllegal;
          break;
        }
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
        if (Reenters(status)) reload();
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
        status = !hasValues(int64_t{CountIndexValues(n, mask)} + 2) ? kIllegal
                 : assign ? assign(ctx, n, mask)
                          : kNotSupported;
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
        if ((truth != 0) != jumpWhen) {
          OXE_NEXT_OR_COMPLETE();
        }
        if (opcode == OP_OR_ELSE || opcode == OP_AND_THEN) RestorePoppedValue(ctx);
        ip = target;
        if (opcode == OP_JUMP_IF_FALSE && offset < 0 && run.yieldOnBackwardJump) {
          status = HandleUserBreak(ctx);
          break;
        }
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
        if (opcode == OP_CASE) {
          bool match = false;
          status = TestCase(ctx, &match);
          jump = !match;
        } else {
          status = opcode == OP_FOR_ARRAY ? StepForArray(ctx, &jump) : StepForRange(ctx, &jump);
        }
        if (status != kOk) break;
        if (jump) ip = target;
        if (opcode != OP_FOR_RANGE) break;
        OXE_NEXT_OR_COMPLETE();
      }
      case OP_MAKE_RANGE: {
        const int n = ip[0];
        ip += 1;
        status = hasValues(n) ? MakeRange(ctx, n) : kIllegal;
        break;
      }
      case OP_RANGE_LAST:
        status = hasValues(1) ? ReplaceRangeByLast(ctx) : kIllegal;
        break;

      // --- Calls and returns.
      case OP_CALL_BY_NAME: {
        const int identifier = ip[0], nin = ip[1], nout = ip[2];
        ip += 3;
        if (!hasValues(nin) || !IsIdentifier(ctx, identifier)) {
          status = kIllegal;
          break;
        }
        SetInstructionPointer(ctx, ip);
        status = CallByName(ctx, identifier, nin, nout);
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
          status = Feval(ctx, 0, count, nout);
          if (Reenters(status)) reload();
        }
        if (status != kOk && !Reenters(status))
          repeatable = UndoFevalCall(ctx, n, count, droppedEmpty);
        break;
      }
      case OP_RETURN:
        ChargeProfiledLine(ctx, FrameWord(ctx, kFrameFunctionIndex, -1), -1);
        status = ReturnFromCall(ctx);
        if (status != kOk) break;
        goto returned;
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
        SetHandler(ctx, handler, begin, keep);
        break;
      }
      case OP_FUNCTION_REFERENCE: {
        auto str2fun = CoreBuiltins().str2fun;
        status = !hasValues(1) ? kIllegal : str2fun ? str2fun(ctx, ip[0]) : kNotSupported;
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
        else if (opcode == OP_RETHROW) status = Rethrow(ctx, n);
        else status = ErrorOrWarning(ctx, n, opcode == OP_WARNING);
        break;
      }
      case OP_LASTERR:
        status = LastErrorBuiltin(ctx, ip[0], 'l');
        ip += 1;
        break;
      case OP_LASTERROR:
        status = LastErrorBuiltin(ctx, 1, 'L');
        break;
      case OP_PUSH_LAST_ERROR:
        status = LastErrorBuiltin(ctx, 1, 'M');
        break;
      case OP_ASSERT: {
        const int n = ip[0];
        ip += 1;
        status = n >= 1 && hasValues(n) ? Assert(ctx, n) : kIllegal;
        break;
      }

      // --- Operators on real scalars, done in place when both are plain.
      case kOpPlus:
      case kOpMinus:
      case kOpMtimes:
      case kOpTimes:
      case kOpRdivide:
      case kOpEq:
      case kOpNe:
      case kOpLt:
      case kOpGt:
      case kOpLe:
      case kOpGe:
        if (!hasValues(2) || !RealScalarBinary(ctx, opcode)) goto builtin;
        OXE_NEXT_OR_COMPLETE();
      case kOpUminus:
        if (!hasValues(1) || !RealScalarNegate(ctx)) goto builtin;
        OXE_NEXT_OR_COMPLETE();

      // --- Builtins and extension functions.
      case OP_RESERVED:
        status = kNotSupported;
        break;
      default:
      builtin: {
        if (opcode >= kFirstExtensionOpcode) {
          const int nin = ip[0], nout = ip[1];
          auto call = VmServices().CallExtensionInstruction;
          if (!hasValues(nin)) {
            status = kIllegal;
            break;
          }
          SetInstructionPointer(ctx, ip + 2);
          status = call ? call(ctx, static_cast<int>(opcode), nin, nout) : kNotSupported;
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
          SetInstructionPointer(ctx, ip);
          status = CallCoreBuiltin(ctx, static_cast<int>(opcode), n, m, key);
          if (Reenters(status)) reload();
        } else {
          status = CallCoreBuiltin(ctx, static_cast<int>(opcode), n, m, key);
        }
        break;
      }
    }
    followArea();
    if (status != kOk) goto failed;

    // --- Completion step.
    if (ctx->taskList != 0 && SliceIsOver(ctx)) {
      SetInstructionPointer(ctx, ip);
      if (SliceExpired(ctx)) return Leave(run, kOk);
      reload();
    }
    continue;

  failed: {
    const Recovery recovery =
        HandleFailure(run, status, instruction, ip, static_cast<int>(opcode), repeatable);
    if (!recovery.resume) return recovery.status;
    reload();
  }
  }
#undef OXE_NEXT_OR_COMPLETE
}

}  // namespace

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
  return Run(run);
}

}  // namespace oxe
