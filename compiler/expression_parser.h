// The state of one expression compilation and the pieces of the expression
// compiler shared by its files: the operator-precedence loop
// (expression.cpp), literals and function values (literals.cpp), names,
// calls and indexing (names.cpp).
#pragma once

#include <cstdint>
#include <initializer_list>

#include "compiler/compiler_state.h"
#include "compiler/expression.h"
#include "engine/code/opcodes.h"

namespace oxe {

struct OperatorRecord;

// One entry of the operator stack: seven 32-bit words in the caller's area.
struct ExprStackEntry {
  int32_t level;      // a reduction to level L pops the entry when level >= L
  int32_t kind;       // ExprKind
  int32_t unused;     // always -1
  int32_t target;     // operator row, builtin opcode, record index, identifier,
                      // variable, index opcode or code position, by kind
  int32_t colonMask;  // bit i: index position i is a bare ':'
  int32_t count;      // arguments, elements or index positions completed
  int32_t positions;  // positions between an index bracket and its closing one
};
static_assert(sizeof(ExprStackEntry) == 28);
inline constexpr int kExprEntryWords = 7;

enum ExprKind : int32_t {
  kExprBinary = 0,
  kExprPrefix = 1,
  kExprVerbatimHook = 2,   // a verbatim block's hook, called at the end
  kExprRange = 4,
  kExprJump = 5,           // "?", "||", "&&": target = pending jump operand
  kExprGroup = 6,          // '('
  kExprListLiteral = 7,    // '{'
  kExprMatrixLiteral = 8,  // '['
  kExprListRow = 9,
  kExprMatrixRow = 10,
  kExprBuiltinCall = 11,   // target = opcode
  kExprExtensionCall = 12, // target = global record index
  kExprNamedExtensionCall = 13,
  kExprUserCall = 14,      // target = name identifier
  kExprAnonymous = 15,
  kExprIndexChain = 16,    // target = variable
  kExprTargetChain = 17,
  kExprParenIndex = 18,    // target = 108, 119 or 121
  kExprBraceIndex = 19,    // target = 109
  kExprDynamicField = 20,  // target = 107
  kExprIndexDynamicField = 21,
  kExprFreeListCall = 22,  // target = name identifier
};

// Precedence levels the parser reduces to besides the operators' own.
inline constexpr int kLevelCall = 2;
inline constexpr int kLevelGroup = 4;
inline constexpr int kLevelListLiteral = 5;
inline constexpr int kLevelMatrixLiteral = 6;
inline constexpr int kLevelRowSeparator = 8;
inline constexpr int kLevelRow = 9;
inline constexpr int kLevelComma = 10;
inline constexpr int kLevelAnonymous = 11;
inline constexpr int kLevelRange = 12;
inline constexpr int kLevelOrElse = 13;
inline constexpr int kLevelChain = 25;

// Counts of values travel in signed 16-bit operands: a matrix row that
// holds more is joined in several concatenations, and any other count
// beyond it is refused as too large. A call or index keeps
// a few values of margin for the words it adds (its name, a named marker).
inline constexpr int kMaxValueCount = INT16_MAX;
inline constexpr int kMaxArgumentCount = INT16_MAX - 3;

// Row numbers of the operator table the parser refers to.
inline constexpr int kRowVertcat = 0;
inline constexpr int kRowColon = 2;

struct ExpressionParser {
  CompilerState& state;
  InterpContext* ctx;
  const char* text;
  int pos;
  int end;
  ExprStackEntry* stack;
  int depth;           // entries in use
  int capacityWords;   // of the caller's area
  int wantedOutputs;
  int flags;
  int results;         // values the expression leaves
  bool expectOperand;
  bool isdefinedArgument;  // the argument of isdefined was a plain variable
  int entryCode;           // code position at entry
  int targetInstruction;   // -1 none
  bool targetWanted;

  bool Has(int flag) const { return (flags & flag) != 0; }
  ExprStackEntry& Top() { return stack[depth - 1]; }
  const ExprStackEntry& Top() const { return stack[depth - 1]; }
  // The character `offset` places after the position, NUL past the end.
  char Peek(int offset = 0) const { return pos + offset < end ? text[pos + offset] : '\0'; }
  int16_t* code() const { return state.codeBuffer; }
  int& codePosition() { return state.codeLength; }
};

// --- Shared by the parser's files ---------------------------------------------

// True when a builtin's input or output specification accepts `count`.
inline bool SpecAccepts(int32_t spec, int count) {
  if (!IsVariableSpec(spec)) return spec == count;
  const int maximum = SpecMaximum(spec);
  return count >= SpecMinimum(spec) && (maximum == kSpecUnlimited || count <= maximum);
}

// The operator stack lies in the free words of the type stack: when they
// run short the host grows the block (185, the compiler's scratch), up to
// a depth that no sensible expression reaches (186).
inline constexpr int kMaxExprEntries = 4096;
// 186 at the depth limit, else 185.
int StackFull(const ExpressionParser& p);
// Pushes an entry; StackFull's status when the operator stack has no room.
int PushEntry(ExpressionParser& p, int level, int kind, int target, int count = 0);
// Appends code words; 6 when they do not fit.
int Emit(ExpressionParser& p, std::initializer_list<int> words);
// Reports an event to the host (0 when none listens).
int Notify(ExpressionParser& p, int event, int inputs, int outputs, const char* text = nullptr,
           int length = -1);
// Event 99 for a call of `name` (NUL-terminated or 32-byte field).
int NotifyCall(ExpressionParser& p, const char* name, int inputs, int outputs);
// Event 99 for a core opcode, under its builtin name.
int NotifyOpcodeCall(ExpressionParser& p, int opcode, int inputs, int outputs);

int ReduceOperatorStack(ExpressionParser& p, int level);
int EmitOperatorCall(ExpressionParser& p, const OperatorRecord* row, int inputs);
// Writes `target - (operand + 1)` into the jump operand at `operand`; 185
// when the distance does not fit 16 bits.
int PatchJump(ExpressionParser& p, int operand, int target);

// --- Literals and function values (literals.cpp) --------------------------------

int CompileNumber(ExpressionParser& p);
int CompileString(ExpressionParser& p);
// '@name', '@/base64...' and '@(...)'.
int CompileAtSign(ExpressionParser& p);
int OpenAnonymousFunction(ExpressionParser& p);
// Replaces the code of an anonymous function's body by the making of the
// function value (its texts, captured values and the inline call).
// firstReduced: no other entry was reduced before it in this reduction.
int ReduceAnonymousFunction(ExpressionParser& p, const ExprStackEntry& e, bool firstReduced);
// True when a verbatim block opens at the position; *status is its outcome.
bool CompileVerbatim(ExpressionParser& p, int* status);
// A string literal holding `length` bytes as they are.
int EmitStringLiteral(ExpressionParser& p, const char* text, int length, bool notify);
// A call that may give several outputs.
bool IsMultiOutputCall(int opcode);

// --- Names, calls and indexing (names.cpp) --------------------------------------

int CompileName(ExpressionParser& p);
// -2 when the name is a parameter of an anonymous function being compiled
// (allLevels: of any enclosing one; else not the innermost), else -1.
int FindAnonymousParameter(const ExpressionParser& p, const char* name, int length,
                           bool allLevels);
int CloseParenthesis(ExpressionParser& p);
// Turns the call entry at stack index `entry` (kinds 11 to 14) into a call
// with a free argument list; other entries are left alone.
int ConvertToFreeListCall(ExpressionParser& p, int entry);
int CountIndexPositions(const char* text, int length);
// The top-level rule for the output count of a call whose callee gives
// minOutputs to maxOutputs results.
int TopLevelOutputs(const ExpressionParser& p, int minOutputs, int maxOutputs);

}  // namespace oxe
