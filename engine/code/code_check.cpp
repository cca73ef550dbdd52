#include "engine/code/code_check.h"

#include <array>

#include "engine/code/code_layout.h"
#include "engine/context.h"
#include "engine/extensions/extensions.h"
#include "engine/code/identifiers.h"
#include "engine/code/opcodes.h"

namespace oxe {
namespace {

// What an operand word of an instruction stands for.
enum Role : uint8_t {
  kAnyWord,       // a literal, a mask, a line number: any value
  kCount,         // a number of values taken: not negative
  kOutputs,       // a number of results asked: -1 (the optional one) or more
  kVariable,      // a variable of the function
  kIdentifier,    // an entry of the identifier table
  kLibrary,       // a library entry of the function table
  kLineFunction,  // a function-table entry, or -1 / -2 (command line, inline code)
  kJumpOffset,    // a jump from the end of the instruction
  kHandlerOffset, // a jump from the end of the instruction when positive, else none
  kFlag,          // 0 or 1
};

struct Roles {
  uint8_t count = 0;
  std::array<Role, 3> of{};
};

constexpr Roles Of(std::initializer_list<Role> roles) {
  Roles r;
  for (Role role : roles) r.of[r.count++] = role;
  return r;
}

// The roles of the instructions that the engine reads as more than literal
// words (none for the others); the counts of builtins follow from their
// descriptors.
constexpr Roles ExplicitRoles(int opcode) {
  switch (opcode) {
    case OP_CLEAR:
    case OP_ERROR:
    case OP_WARNING:
    case OP_RETHROW:
    case OP_ASSERT: return Of({kCount});
    case OP_PUSH_NAMED_MARKER:
    case OP_READ_FIELD: return Of({kIdentifier});
    case OP_DUPLICATE:
    case OP_ROLL: return Of({kCount, kCount});
    case OP_LIST_LITERAL:
    case OP_JOIN_LIST:
    case OP_MAKE_RANGE: return Of({kCount});
    case OP_DECLARE_GLOBAL: return Of({kVariable, kFlag});
    case OP_LOAD:
    case OP_STORE:
    case OP_DISPLAY_VARIABLE:
    case OP_STORE_AND_DISPLAY:
    case OP_DISPLAY_TOP:
    case OP_INCREMENT:
    case OP_DECREMENT:
    case OP_CLEAR_VARIABLE:
    case OP_PUSH_REFERENCE:
    case OP_PUSH_TARGET_REFERENCE:
    case OP_ISDEFINED: return Of({kVariable});
    case OP_READ_INDEXED:
    case OP_READ_INDEXED_REFERENCE: return Of({kCount, kAnyWord, kOutputs});
    case OP_STEP_BRACE:
    case OP_STEP_DYNAMIC_FIELD:
    case OP_ASSIGN_INDEXED_REFERENCE: return Of({kCount, kAnyWord});
    case OP_STEP_PAREN_FIELD: return Of({kCount, kAnyWord, kIdentifier});
    case OP_INDEX_BEGINNING:
    case OP_INDEX_END:
    case OP_MATRIX_ROW:
    case OP_MATRIX_COL: return Of({kCount, kAnyWord, kAnyWord});
    case OP_FUNCTION_REFERENCE: return Of({kLibrary});
    case OP_JUMP:
    case OP_JUMP_IF_TRUE:
    case OP_JUMP_IF_FALSE:
    case OP_CASE:
    case OP_FOR_ARRAY:
    case OP_FOR_RANGE:
    case OP_OR_ELSE:
    case OP_AND_THEN: return Of({kJumpOffset});
    case OP_CALL_BY_NAME: return Of({kIdentifier, kCount, kOutputs});
    case OP_CALL_FEVAL: return Of({kCount, kOutputs});
    case OP_LASTERR: return Of({kOutputs});
    case OP_TRY: return Of({kHandlerOffset, kAnyWord});
    case OP_LINE: return Of({kLineFunction, kAnyWord});
    default: return {};
  }
}

const std::array<Roles, kCoreOpcodeCount>& RolesTable() {
  static const std::array<Roles, kCoreOpcodeCount> table = [] {
    std::array<Roles, kCoreOpcodeCount> roles{};
    for (int opcode = 0; opcode < kCoreOpcodeCount; ++opcode) {
      const OpcodeDescriptor& d = OpcodeDescriptors()[opcode];
      if (d.operandKind != OPERANDS_WORDS) continue;  // literals and strings
      Roles r = ExplicitRoles(opcode);
      if (r.count == 0 && d.arity != kNoArity) {
        // A builtin whose numbers of inputs or outputs are operands.
        if ((d.arity >> 4) == kCountFromOperand) r.of[r.count++] = kCount;
        if ((d.arity & 15) == kCountFromOperand) r.of[r.count++] = kOutputs;
      }
      // Words beyond the roles named are literal.
      for (int w = r.count; w < d.operandCount && w < 3; ++w) r.of[w] = kAnyWord;
      r.count = static_cast<uint8_t>(d.operandCount < 3 ? d.operandCount : 3);
      roles[opcode] = r;
    }
    return roles;
  }();
  return table;
}

// Words that must lie before the end for the instruction's length to be read.
int LengthWords(uint32_t opcode) {
  if (opcode >= kCoreOpcodeCount) return 1;
  switch (OpcodeDescriptors()[opcode].operandKind) {
    case OPERANDS_BYTE_STRING:
    case OPERANDS_WORD_STRING: return 2;
    case OPERANDS_LONG_STRING: return 3;
    default: return 1;
  }
}

bool IsLibraryIndex(InterpContext* ctx, int index) {
  return index >= 0 && index < ctx->functionCount && IsLibraryEntry(FunctionEntry(ctx, index));
}

// Where the block at `start` ends: at the next block any entry owns, or at
// the end of the code.
int64_t BlockEnd(InterpContext* ctx, int32_t start) {
  int64_t end = ctx->codeEnd;
  for (int i = 0; i < ctx->functionCount; ++i) {
    const int32_t* entry = FunctionEntry(ctx, i);
    if (OwnsCodeBlock(entry) && entry[kEntryCode] > start && entry[kEntryCode] < end) end = entry[kEntryCode];
  }
  return end;
}

// The body whose code header is at word `start` of `code`, which it may
// not leave at word `end`.
bool BodyIsSound(InterpContext* ctx, const int16_t* code, int64_t start, int64_t end) {
  if (start + int64_t{kCodeHeaderWords} > end) return false;
  const int16_t* header = code + start;
  const int variables = header[kHeaderVariableCount];
  const int inputs = header[kHeaderInputCount];
  if (variables < 0 || inputs < 0 || header[kHeaderOutputCount] < 0) return false;
  int64_t first = start + int64_t{kCodeHeaderWords} + inputs;
  if ((header[kHeaderFlags] & kFlagNoNameTable) == 0) first += int64_t{kVariableNameWords} * variables;
  if (first >= end) return false;
  // Inputs are variables of the function (-1 for an input written "~");
  // code without variables of its own works on its caller's, which only the
  // running machine can judge.
  auto isVariable = [variables](int v) { return v >= 0 && (variables == 0 || v < variables); };
  for (int i = 0; i < inputs; ++i) {
    const int slot = header[kCodeHeaderWords + i];
    if (slot != -1 && !isVariable(slot)) return false;
  }

  const std::array<Roles, kCoreOpcodeCount>& roles = RolesTable();
  int64_t farthest = first;  // the farthest place a jump seen so far lands
  for (int64_t at = first;;) {
    if (at >= end) return false;  // the body runs past its block without an end
    const int16_t* ip = code + at;
    const uint32_t opcode = Unsigned(ip[0]);
    if (at + LengthWords(opcode) > end) return false;
    const int64_t length = GetInstructionLength(ip);
    if (length > end - at) return false;
    if (opcode >= kCoreOpcodeCount) {
      if (GetExtensionRecordByIndex(ctx, static_cast<int>(opcode - kFirstExtensionOpcode)) == nullptr)
        return false;
      if (ip[1] < 0 || ip[2] < -1) return false;  // inputs, outputs
    } else {
      const Roles& r = roles[opcode];
      for (int w = 0; w < r.count; ++w) {
        const int word = ip[1 + w];
        switch (r.of[w]) {
          case kAnyWord: break;
          case kCount:
            if (word < 0) return false;
            break;
          case kOutputs:
            if (word < -1) return false;
            break;
          case kVariable:
            if (!isVariable(word)) return false;
            break;
          case kIdentifier:
            if (!IsIdentifier(ctx, word)) return false;
            break;
          case kLibrary:
            if (!IsLibraryIndex(ctx, word)) return false;
            break;
          case kLineFunction:
            if (word < -2 || word >= ctx->functionCount) return false;
            break;
          case kHandlerOffset:
            if (word <= 0) break;
            [[fallthrough]];
          case kJumpOffset: {
            const int64_t target = at + length + word;
            if (target < first || target >= end) return false;
            if (target > farthest) farthest = target;
            break;
          }
          case kFlag:
            if (word != 0 && word != 1) return false;
            break;
        }
      }
    }
    if ((opcode == OP_RETURN || opcode == OP_END) && farthest <= at) return true;
    at += length;
  }
}

}  // namespace

bool CompiledFunctionIsSound(InterpContext* ctx, int32_t start) {
  if (start < int64_t{kEntryCodeUnits} * ctx->functionCapacity) return false;
  return BodyIsSound(ctx, reinterpret_cast<const int16_t*>(CodeArea(ctx)), start, BlockEnd(ctx, start));
}

bool InlineCodeIsSound(InterpContext* ctx, const void* payload, int64_t bytes) {
  // {int16 length n, n code words, ...}: the words are read in place, so
  // they must start on a word.
  if (bytes < kCodeLengthBytes || reinterpret_cast<uintptr_t>(payload) % alignof(int16_t) != 0) return false;
  const auto* words = static_cast<const int16_t*>(payload);
  const int64_t count = words[0];
  if (count < 0 || kCodeLengthBytes + 2 * count > bytes) return false;
  return BodyIsSound(ctx, words + 1, 0, count);
}

}  // namespace oxe
