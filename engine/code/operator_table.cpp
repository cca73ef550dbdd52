#include "engine/code/operator_table.h"

#include <cstring>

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
  int n = 0;
  while (n < N && field[n] != '\0') ++n;
  return n;
}

// The rows whose symbol begins with each character, in table order, -1
// after the last: the expression compiler looks an operator up at every
// operator of every text.
constexpr int kMostRowsPerCharacter = 8;
struct RowsByFirstCharacter {
  int8_t rows[256][kMostRowsPerCharacter];
};
constexpr RowsByFirstCharacter IndexRowsByFirstCharacter() {
  RowsByFirstCharacter index{};
  int counts[256] = {};
  for (auto& list : index.rows)
    for (int8_t& row : list) row = -1;
  for (int r = 0; r < kOperatorCount; ++r) {
    const auto first = static_cast<unsigned char>(kOperators[r].symbol[0]);
    if (first == 0) continue;
    // A character beginning more rows than the list holds would not compile.
    index.rows[first][counts[first]++] = static_cast<int8_t>(r);
    if (counts[first] >= kMostRowsPerCharacter) throw "too many operators share a first character";
  }
  return index;
}
constexpr RowsByFirstCharacter kRowsByFirst = IndexRowsByFirstCharacter();

}  // namespace

const OperatorRecord* OperatorTable() { return kOperators; }

const OperatorRecord* FindOperatorBySymbol(const char* text, int length, uint32_t kindMask) {
  if (length <= 0) return nullptr;
  for (const int8_t r : kRowsByFirst.rows[static_cast<unsigned char>(text[0])]) {
    if (r < 0) break;
    const OperatorRecord& row = kOperators[r];
    if ((kindMask & (1u << row.kind)) == 0) continue;
    const int n = FieldLength(row.symbol);
    if (n <= length && std::memcmp(row.symbol, text, static_cast<size_t>(n)) == 0) return &row;
  }
  return nullptr;
}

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
