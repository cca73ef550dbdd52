/*
 * Holds the fixed operator table and the lookups over it: by leading symbol in source text, by
 * function name, or by index. Each lookup returns a pointer into the same constant table, so
 * callers must not free it, and a null pointer when nothing matches. The symbol and name searches
 * scan in row order and stop at the kOperatorEnd row.
 */
#include "engine/operator_table.h"

#include "base/strings.h"

namespace oxe {
namespace {

// Order matters: a symbol is matched by the first row it begins with, so a
// longer symbol must come before any row whose symbol is its prefix.
constexpr OperatorRecord kOperators[kOperatorCount + 1] = {
    {kOperatorBinary, 8, ";", "vertcat"},
    {kOperatorBinary, 10, ",", "horzcat"},
    {kOperatorBinary, 12, ":", "colon"},
    {kOperatorJump, 12, "?", "***"},
    {kOperatorJump, 13, "||", "***"},
    {kOperatorJump, 14, "&&", "***"},
    {kOperatorBinary, 15, "|", "or"},
    {kOperatorBinary, 17, "&", "and"},
    {kOperatorBinary, 19, "<=", "le"},
    {kOperatorBinary, 19, "<", "lt"},
    {kOperatorBinary, 19, ">=", "ge"},
    {kOperatorBinary, 19, ">", "gt"},
    {kOperatorBinary, 19, "===", "same"},
    {kOperatorBinary, 19, "==", "eq"},
    {kOperatorBinary, 19, "~==", "unsame"},
    {kOperatorBinary, 19, "~=", "ne"},
    {kOperatorBinary, 20, "+", "plus"},
    {kOperatorBinary, 20, "-", "minus"},
    {kOperatorBinary, 21, "*", "mtimes"},
    {kOperatorBinary, 21, "/", "mrdivide"},
    {kOperatorBinary, 21, "\\", "mldivide"},
    {kOperatorBinary, 21, ".*", "times"},
    {kOperatorBinary, 21, "./", "rdivide"},
    {kOperatorBinary, 21, ".\\", "ldivide"},
    {kOperatorBinary, 23, "^", "mpower"},
    {kOperatorBinary, 23, ".^", "power"},
    {kOperatorPrefix, 18, "~", "not"},
    {kOperatorPrefix, 22, "-", "uminus"},
    {kOperatorPrefix, 22, "+", "uplus"},
    {kOperatorPostfix, 24, "'", "ctranspose"},
    {kOperatorPostfix, 24, ".'", "transpose"},
    {kOperatorEnd, 0, "", ""},
};

// Length of a fixed-size field up to its NUL.
template <int N>
int FieldLength(const char (&field)[N]) {
  // A field filled to its last byte has no NUL, so the bound stops the scan and N is returned.
  int n = 0;
  while (n < N && field[n] != '\0') ++n;
  return n;
}

}  // namespace

const OperatorRecord* OperatorTable() { return kOperators; }

// The text may run on past the operator. With both kinds in kindMask, "-x" gives the binary minus
// row, which comes first; with only the kOperatorPrefix bit it gives uminus.
const OperatorRecord* FindOperatorBySymbol(const char* text, int length, uint32_t kindMask) {
  for (const OperatorRecord& row : kOperators) {
    if (row.kind == kOperatorEnd) break;
    if ((kindMask & (1u << row.kind)) == 0) continue;
    // Most symbols differ from the text in their first character.
    if (length <= 0 || row.symbol[0] != text[0]) continue;
    const int n = FieldLength(row.symbol);
    // Checking n first keeps the comparison inside the text: for "<" with length 1, the "<=" row
    // is passed over and the "<" row matches.
    if (n <= length && EqualStrings(row.symbol, n, text, n, false)) return &row;
  }
  return nullptr;
}

// A negative length means that name ends in a NUL.
const OperatorRecord* FindOperatorByFunction(const char* name, int length) {
  if (length < 0) length = StringLength(name);
  for (const OperatorRecord& row : kOperators) {
    if (row.kind == kOperatorEnd) break;
    if (EqualStrings(row.functionName, FieldLength(row.functionName), name, length, false))
      return &row;
  }
  return nullptr;
}

const OperatorRecord* GetOperatorRecord(int n) {
  return n >= 0 && n < kOperatorCount ? &kOperators[n] : nullptr;
}

}  // namespace oxe
