// The operators of the language: symbol, kind, precedence and the function
// each one compiles to. One static table serves the expression compiler
// (symbol to function), error messages (function back to symbol) and the
// operator listing of `info`.
#pragma once

#include <cstdint>

namespace oxe {

enum OperatorKind : int32_t {
  kOperatorBinary = 0,
  kOperatorPrefix = 1,
  kOperatorPostfix = 3,
  kOperatorJump = 5,  // short-circuit and conditional operators: compiled to jumps
  kOperatorEnd = -1,
};

struct OperatorRecord {
  int32_t kind;
  int32_t precedence;  // higher binds tighter
  char symbol[4];      // NUL-terminated
  char functionName[12];  // NUL-terminated; "***" for the jump operators
};
static_assert(sizeof(OperatorRecord) == 24);

inline constexpr int kOperatorCount = 31;

// The rows in order, then the terminator (kind -1, empty symbol).
const OperatorRecord* OperatorTable();

// The first row, in table order, whose whole symbol begins `text` (length
// bytes) and whose kind bit (1 << kind) is in `kindMask`; null when none.
// Table order puts "||" before "|", "<=" before "<", "===" before "==".
const OperatorRecord* FindOperatorBySymbol(const char* text, int length, uint32_t kindMask);

// The first row whose function name is exactly `name` (length -1:
// NUL-terminated); null when none. "minus" gives the binary "-".
const OperatorRecord* FindOperatorByFunction(const char* name, int length);

// Row n from 0, or null past the last row.
const OperatorRecord* GetOperatorRecord(int n);

}  // namespace oxe
