// The compiler's scanner on arbitrary bytes: SkipBlanksAndComments in every
// mode walked over the whole text, MatchKeyword and FindOrAddVariable at
// every position. Positions must stay inside the text, every call must move
// forward or report that it did not, and the variable table must hold only
// well-formed names. A larger table is looked up through its hash index,
// whose every answer must be the linear scan's.
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "compiler/scanner.h"
#include "compiler/variable_index.h"
#include "engine/code/code_layout.h"
#include "engine/status.h"

namespace {

constexpr int kTableNames = 8;
constexpr int kIndexedNames = 64;  // past the size below which tables are scanned

void Check(bool condition) {
  if (!condition) std::abort();
}

void WalkSkipping(const char* text, int length, bool comments, bool separators) {
  int position = 0;
  int line = 1;
  while (position < length) {
    const int before = position;
    const int lineBefore = line;
    const int result =
        oxe::SkipBlanksAndComments(nullptr, text, length, &position, comments, separators, &line);
    Check(result >= 0 && result <= 2);
    Check(position >= before && position <= length);
    Check(line >= lineBefore && line - lineBefore <= position - before);
    Check(position < length || result == oxe::kStatementEnded);
    if (position == before) {
      Check(result == oxe::kSkippedNothing);
      ++position;  // a token: step over it
    }
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > 1 << 20) return 0;
  const char* text = reinterpret_cast<const char*>(data);
  const int length = static_cast<int>(size);

  for (int mode = 0; mode < 4; ++mode) WalkSkipping(text, length, mode & 1, mode & 2);

  char names[kTableNames * oxe::kVariableNameBytes];
  int count = 0;
  for (int start = 0; start < length; ++start) {
    int position = start;
    if (oxe::MatchKeyword(text, length, &position, "function"))
      Check(position == start + 8 && (position == length || !oxe::IsNameChar(text[position])));
    else
      Check(position == start);

    position = start;
    int slot = -2;
    int kind = -1;
    const int status = oxe::FindOrAddVariable(text, length, &position, names, &count, kTableNames,
                                              (start & 1) != 0, true, &slot, &kind, nullptr);
    Check(count >= 0 && count <= kTableNames);
    if (status == oxe::kOk || status == oxe::kReusedVarName) {
      Check(position > start && position <= length);
      Check(slot >= -1 && slot < count);
    } else {
      Check(position == start);
    }
  }
  char indexedNames[kIndexedNames * oxe::kVariableNameBytes];
  int indexedCount = 0;
  oxe::VariableIndex index;
  for (int start = 0; start < length; ++start) {
    int position = start;
    int slot = -2;
    const int status = oxe::FindOrAddVariable(text, length, &position, indexedNames, &indexedCount,
                                              kIndexedNames, false, false, &slot, nullptr, nullptr,
                                              &index);
    if (status != oxe::kOk) continue;
    Check(slot == oxe::FindStoredName(indexedNames, indexedCount, text + start, position - start));
  }
  for (int i = 0; i < count; ++i) {
    const char* name = names + i * oxe::kVariableNameBytes;
    const int nameLength = oxe::StoredNameLength(name);
    Check(nameLength >= 1 && oxe::IsNameStart(name[0]));
    for (int c = 1; c < nameLength; ++c) Check(oxe::IsNameChar(name[c]));
  }
  return 0;
}
