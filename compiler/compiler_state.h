// What one compilation carries from the driver through the statement parser,
// the statement code generator and the expression compiler, and the
// intermediate records that the parser hands to the code generator.
//
// Every pointer here points into the memory block: the scratch areas are the
// free parts of the two value stacks, the code buffer is the code area or the
// data stack. A compilation never grows the block, so they stay valid for its
// duration and no longer.
#pragma once

#include <cstdint>

#include "engine/code/operator_table.h"
#include "engine/status.h"

namespace oxe {

struct InterpContext;
struct VariableIndex;

// Compile modes besides a function-table index (>= 0).
inline constexpr int kModeScript = -1;      // script or eval text, no header
inline constexpr int kModeInline = -2;      // inline function with its own header
inline constexpr int kModeCodeValue = -3;   // one expression compiled into a code value

struct CompilerState {
  InterpContext* context;
  int32_t libraryIndex;  // library whose functions are in scope
  int32_t compileMode;

  const char* source;
  int32_t sourceLength;
  int32_t position;
  int32_t line;  // current line, counted by the scanner

  int32_t* intermediate;  // records, free data-stack space
  int32_t intermediateCapacity;
  int32_t intermediateCount;

  int32_t* workArea;  // block stack and operand stack, free type-stack space
  int32_t workCapacity;

  int16_t* codeBuffer;
  int32_t codeCapacity;
  int32_t codeLength;
  // Word offset of codeBuffer in the code area, -1 when the buffer lies
  // elsewhere: identifiers interned during the compilation must stay clear
  // of the code being written (InternCompilerName).
  int32_t codeBufferWord;

  char* variableNames;  // 32-byte names
  int32_t variableCount;
  int32_t variableCapacity;
  // Finds names in variableNames without a scan; null: names are scanned.
  VariableIndex* variableIndex;

  int32_t outputsWanted;
  int32_t* resultCount;  // list mode: number of expressions compiled; null otherwise

  // What each operator compiled to, by operator row and input count, when
  // no user function of its name took it: the look-ups by name are made
  // again only after a name changed (nameGeneration). Unset while count is 0.
  struct OperatorCall {
    uint32_t generation;
    int16_t count;
    int16_t words[3];
  };
  OperatorCall operatorCalls[kOperatorCount][2];

  bool isDefinition;
  bool ansMode;
  bool lateBinding;
  bool skipDefinitions;
  bool stopAtNextFunction;
};

// Counts in a function header are 16-bit words: a function's variable table
// holds at most this many names, however large its code buffer.
inline constexpr int kMaxHeaderCount = INT16_MAX;

// The status of a full code buffer: the code area's when the buffer lies
// there; otherwise the buffer is a reservation on the data stack (code
// compiled for one use), and it is the data stack that must grow.
inline int CodeBufferFull(const CompilerState& state) {
  return state.codeBufferWord >= 0 ? kCodeOverflow : kDataOverflow;
}

// True for the modes whose text starts with a function header.
inline bool CompilesFunction(const CompilerState& state) {
  return state.compileMode >= 0 || state.compileMode == kModeInline;
}

// --- Intermediate records ----------------------------------------------------
// {kind, line, targetCount, leftLength, rightLength, left text, right text},
// 32-bit words; each text padded to a multiple of 4 bytes, not NUL-terminated.

enum RecordWord : int {
  kRecordKind = 0,
  kRecordLine = 1,
  kRecordTargetCount = 2,
  kRecordLeftLength = 3,
  kRecordRightLength = 4,
  kRecordHeaderWords = 5,
};

enum StatementKind : int32_t {
  kStatementSilent = 0,     // expression or assignment ending with ';'
  kStatementDisplayed = 1,  // expression, assignment or command, result shown
  kStatementIf = 3,
  kStatementElseif = 4,
  kStatementElse = 5,
  kStatementEnd = 6,
  kStatementSwitch = 7,
  kStatementCase = 8,
  kStatementOtherwise = 9,
  kStatementFor = 10,
  kStatementWhile = 11,
  kStatementRepeat = 12,
  kStatementUntil = 13,
  kStatementBreak = 14,
  kStatementContinue = 15,
  kStatementParfor = 16,
  kStatementSpmd = 17,
  kStatementReturn = 18,
  kStatementTry = 20,
  kStatementCatch = 21,
  kStatementGlobal = 22,
  kStatementPersistent = 23,
};

inline int32_t TextWords(int32_t bytes) { return (bytes + 3) / 4; }

// Words taken by the record at `record`.
inline int32_t RecordWords(const int32_t* record) {
  return kRecordHeaderWords + TextWords(record[kRecordLeftLength]) +
         TextWords(record[kRecordRightLength]);
}
inline const char* RecordLeftText(const int32_t* record) {
  return reinterpret_cast<const char*>(record + kRecordHeaderWords);
}
inline const char* RecordRightText(const int32_t* record) {
  return RecordLeftText(record) + 4 * TextWords(record[kRecordLeftLength]);
}

// --- Services every stage uses ---------------------------------------------

// Reports an event to the host's notification callback; its answer (0 when
// none is installed). A non-zero answer aborts the compilation with it.
int NotifyHost(InterpContext* ctx, int code, int a, int b, const char* text, int length);

// Raises `code` with its detailed message (RaiseDetailedError) while keeping
// the error location the compiler has set: the function being compiled and
// the line of the statement. Answers `code`.
int RaiseCompileError(InterpContext* ctx, int code, int identifierId, int number,
                      const char* text);

// Interns a name (at most 32 characters) while code is being written: when
// the code buffer lies in the code area, the identifiers may not grow into
// the words written so far, and the buffer's capacity shrinks to what is left
// between them. The statuses of InternIdentifier.
int InternCompilerName(CompilerState& state, const char* name, int length, int* id);

}  // namespace oxe
