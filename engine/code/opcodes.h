// engine/code/ describes compiled code and the code area; this header, the
// instruction set, is its entry. Also here: builtin_table.h (the builtin
// opcodes as data), operator_table.h (the language's operators),
// code_layout.h (the code area and its function table), identifiers.h (the
// identifier table), code_reach.h and code_check.h (code from outside
// examined before it runs), safe_code.h (data texts held to harmless
// instructions) and disassemble.h (a developer's listing).
//
// The instruction set. Compiled code is an array of signed 16-bit words: an
// opcode word, then its operand words. Opcodes 0 to 356 are the core opcodes
// that two constant tables describe: one descriptor per opcode (how its
// operands are encoded, how many values it takes and leaves, whether it has
// side effects) and the core builtin table, the names under which the
// language reaches the opcodes that behave as calls, each with the builtin
// family that runs it (builtin_table.h). An opcode of 357 + g
// calls the extension record with global index g over the registered tables.
#pragma once

#include <cstdint>
#include <cstring>

namespace oxe {

struct InterpContext;

inline constexpr int kCoreOpcodeCount = 357;
inline constexpr int kFirstExtensionOpcode = 357;
inline constexpr int kExtensionInstructionWords = 3;  // opcode, inputs, outputs

// A code word read as the unsigned opcode or count it holds: opcodes run past
// 32767 (extension opcodes), and a count word is never negative.
[[gnu::always_inline]] inline constexpr uint32_t Unsigned(int16_t word) {
  return static_cast<uint16_t>(word);
}

// --- Descriptors ---------------------------------------------------------------

// How the operand words of an instruction are encoded.
enum OperandKind : int32_t {
  OPERANDS_NONE = 0,
  OPERANDS_WORDS = 1,         // n signed words
  OPERANDS_VALUES32 = 2,      // n 32-bit values (no opcode uses this kind)
  OPERANDS_INT32 = 3,         // n 32-bit integers, low word first
  OPERANDS_INT64 = 4,         // n 64-bit integers, lowest word first
  OPERANDS_DOUBLE = 5,        // n doubles, their 8 bytes in memory order
  OPERANDS_BYTE_STRING = 6,   // a length word L, then L bytes two per word
  OPERANDS_WORD_STRING = 7,   // a length word L, then L 16-bit characters
  OPERANDS_LONG_STRING = 8,   // a 32-bit length L (low word first), then the bytes
};

// arity: inputs * 16 + outputs for an instruction that behaves as a call; a
// nibble of 15 says that the count is an operand word (the input count
// first); kNoArity for an instruction that is no call.
inline constexpr int32_t kNoArity = -2;
inline constexpr int32_t kCountFromOperand = 15;
// flags bit 0: the instruction changes nothing but the value stacks.
inline constexpr int32_t kSideEffectFree = 1;

struct OpcodeDescriptor {
  int16_t opcode;  // the row's own index
  int32_t operandKind;
  int32_t operandCount;
  int32_t arity;
  int32_t flags;
};
static_assert(sizeof(OpcodeDescriptor) == 20);

// --- Core builtin table -----------------------------------------------------------

// An input or output specification: bit 15 clear, exactly that count; bit 15
// set, a minimum in bits 0-6 and a maximum in bits 7-13 (127 unlimited), bit
// 14 (inputs only) accepting named arguments.
inline constexpr int32_t kSpecVariable = 0x8000;
inline constexpr int32_t kSpecNamed = 0x4000;
inline constexpr int kSpecUnlimited = 127;
inline constexpr int kBuiltinNameBytes = 12;

struct BuiltinRecord {
  int16_t opcode;  // -1 in the record that ends the table
  int32_t inSpec;
  int32_t outSpec;
  char name[kBuiltinNameBytes];  // a 12-character name has no NUL
};
static_assert(sizeof(BuiltinRecord) == 24);

inline constexpr int kBuiltinRecordCount = 278;  // for 275 opcodes

constexpr bool IsVariableSpec(int32_t spec) { return (spec & kSpecVariable) != 0; }
constexpr int SpecMinimum(int32_t spec) { return IsVariableSpec(spec) ? spec & 0x7F : spec; }
constexpr int SpecMaximum(int32_t spec) { return IsVariableSpec(spec) ? (spec >> 7) & 0x7F : spec; }
constexpr bool SpecAcceptsNamed(int32_t spec) { return (spec & (kSpecVariable | kSpecNamed)) == (kSpecVariable | kSpecNamed); }

// The 357 descriptor rows, indexed by opcode.
const OpcodeDescriptor* OpcodeDescriptors();
// The core builtin records, then the terminator (opcode -1, empty name).
const BuiltinRecord* BuiltinRecords();
// The first record with exactly this name (length -1: NUL-terminated), or null.
const BuiltinRecord* FindBuiltinByName(const char* name, int length);
// The first record of an opcode, or null.
const BuiltinRecord* FindBuiltinByOpcode(int opcode);

// --- Services --------------------------------------------------------------------------

// Words of the instruction at `code`, opcode included; 3 for an extension
// opcode (a negative opcode word counts as one). String lengths are read
// unsigned.
int GetInstructionLength(const int16_t* code);

// The name of an opcode into a 32-byte buffer, NUL-padded (no NUL after a
// 32-character name): the first builtin record of the opcode, else the
// extension record it calls; with useSymbol an operator's function name
// becomes its symbol ("plus" gives "+"). 32 zero bytes when it has no name.
void GetOpcodeName(InterpContext* ctx, int opcode, bool useSymbol, char* name);

// The start-up self-check: 0 when the descriptor rows agree with themselves
// and with the builtin records, 600 otherwise.
int CheckOpcodeTable();
// The same check on given tables (357 rows; records up to the empty name).
int CheckOpcodeTables(const OpcodeDescriptor* descriptors, const BuiltinRecord* records);
// Tables for CheckOpcodeTable to examine instead of the engine's own (null
// restores them); lets tests show that a start-up refuses bad tables.
void SetSelfCheckTables(const OpcodeDescriptor* descriptors, const BuiltinRecord* records);

// --- Opcodes the engine refers to by name ------------------------------------------------

enum Opcode : int {
  OP_NOP = 0,
  OP_PUSH_ZERO = 1,
  OP_PUSH_ONE = 2,
  OP_IMAGINARY_UNIT = 3,
  OP_PI = 4,
  OP_GOLDEN_RATIO = 5,
  OP_NULL = 12,
  OP_PUSH_WORD = 15,
  OP_PUSH_IMAGINARY_WORD = 16,
  OP_PUSH_DOUBLE = 17,
  OP_PUSH_IMAGINARY_DOUBLE = 18,
  OP_PUSH_SINGLE = 19,
  OP_PUSH_IMAGINARY_SINGLE = 20,
  OP_PUSH_INT8 = 21,
  OP_PUSH_INT16 = 22,
  OP_PUSH_INT32_WORD = 23,
  OP_PUSH_UINT8 = 24,
  OP_PUSH_UINT16 = 25,
  OP_PUSH_UINT32_WORD = 26,
  OP_PUSH_INT32 = 27,
  OP_PUSH_UINT32 = 28,
  OP_PUSH_INT64_WORD = 29,
  OP_PUSH_UINT64_WORD = 30,
  OP_PUSH_INT64 = 31,
  OP_PUSH_UINT64 = 32,
  OP_PUSH_RANGE = 33,
  OP_PUSH_BYTE_STRING = 34,
  OP_PUSH_WORD_STRING = 35,
  OP_PUSH_BYTE_ARRAY = 36,
  OP_PUSH_VOID = 37,
  OP_PUSH_NAMED_MARKER = 38,
  OP_PRINT_BYTES = 39,
  OP_PRINT_CHARS = 40,
  OP_DROP = 41,
  OP_DUPLICATE = 42,
  OP_ROLL = 43,
  OP_DISP = 44,
  OP_EMPTY_MATRIX = 66,
  OP_HORZCAT = 67,
  OP_VERTCAT = 68,
  OP_LIST_LITERAL = 71,
  OP_APPEND_TO_LIST = 72,
  OP_JOIN_LIST = 73,
  OP_DECLARE_GLOBAL = 94,
  OP_CLEAR = 95,
  OP_LOAD = 96,
  OP_SUBSREF = 97,
  OP_STORE = 98,
  OP_SUBSASGN = 99,
  OP_DISPLAY_VARIABLE = 100,
  OP_STORE_AND_DISPLAY = 101,
  OP_DISPLAY_TOP = 102,
  OP_INCREMENT = 103,
  OP_DECREMENT = 104,
  OP_CLEAR_VARIABLE = 105,
  OP_READ_FIELD = 106,
  OP_READ_DYNAMIC_FIELD = 107,
  OP_READ_INDEXED = 108,
  OP_STEP_BRACE = 109,
  OP_STEP_PAREN_FIELD = 110,
  OP_STEP_DYNAMIC_FIELD = 111,
  OP_INDEX_BEGINNING = 112,
  OP_INDEX_END = 113,
  OP_MATRIX_ROW = 114,
  OP_MATRIX_COL = 115,
  OP_PUSH_REFERENCE = 116,
  OP_PUSH_TARGET_REFERENCE = 117,
  OP_RESOLVE_REFERENCE = 118,
  OP_READ_INDEXED_REFERENCE = 119,
  OP_STORE_THROUGH_REFERENCE = 120,
  OP_ASSIGN_INDEXED_REFERENCE = 121,
  OP_NARGIN = 122,
  OP_NARGOUT = 123,
  OP_UMINUS = 127,
  OP_REAL = 130,
  OP_INT8 = 217,
  OP_UINT64 = 224,
  OP_ISDEFINED = 237,
  OP_PLUS = 250,
  OP_MINUS = 251,
  OP_MTIMES = 252,
  OP_MRDIVIDE = 253,
  OP_MLDIVIDE = 254,
  OP_TIMES = 255,
  OP_RDIVIDE = 256,
  OP_EQ = 269,
  OP_NE = 270,
  OP_LT = 274,
  OP_GT = 275,
  OP_LE = 276,
  OP_GE = 277,
  OP_EXIST = 296,
  OP_CLASS = 314,
  OP_ISNULL = 321,
  OP_EVAL = 322,
  OP_FEVAL = 323,
  OP_BUILTIN = 324,
  OP_INLINE = 325,
  OP_STR2FUN = 326,
  OP_FUNCTION_REFERENCE = 327,
  OP_JUMP = 330,
  OP_JUMP_IF_TRUE = 331,
  OP_JUMP_IF_FALSE = 332,
  OP_SKIP = 333,
  OP_CASE = 334,
  OP_FOR_ARRAY = 335,
  OP_FOR_RANGE = 336,
  OP_MAKE_RANGE = 337,
  OP_RANGE_LAST = 338,
  OP_OR_ELSE = 339,
  OP_AND_THEN = 340,
  OP_CALL_BY_NAME = 341,
  OP_RESERVED = 342,
  OP_CALL_FEVAL = 343,
  OP_RETURN = 344,
  OP_END = 345,
  OP_ERROR = 346,
  OP_WARNING = 347,
  OP_RETHROW = 348,
  OP_LASTERR = 349,
  OP_LASTERROR = 350,
  OP_PUSH_LAST_ERROR = 351,
  OP_TRY = 352,
  OP_LINE = 353,
  OP_INFO = 354,
  OP_ASSERT = 355,
  OP_END_TASK = 356,
};

// Whether `opcode` compares two values (==, ~=, <, >, <=, >=).
inline bool IsComparisonOpcode(uint32_t opcode) {
  switch (opcode) {
    case OP_EQ:
    case OP_NE:
    case OP_LT:
    case OP_GT:
    case OP_LE:
    case OP_GE: return true;
    default: return false;
  }
}

// The number the literal push at `p` stands for (0, 1, a 16-bit word or a
// double in four words) and its length in words; false for any other
// instruction and for one whose words pass `room`.
inline bool ReadLiteralPush(const int16_t* p, int64_t room, double* x, int* length) {
  switch (Unsigned(p[0])) {
    case OP_PUSH_ZERO: *x = 0; *length = 1; return true;
    case OP_PUSH_ONE: *x = 1; *length = 1; return true;
    case OP_PUSH_WORD:
      if (room < 2) return false;
      *x = p[1];
      *length = 2;
      return true;
    case OP_PUSH_DOUBLE:
      if (room < 5) return false;
      std::memcpy(x, p + 1, sizeof *x);
      *length = 5;
      return true;
    default: return false;
  }
}

}  // namespace oxe
