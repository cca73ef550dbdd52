/*
 * Answers lookups and enumerations from static tables and the context's registered extension
 * tables, keeping no cursor between calls. Keyword enumeration resumes from the address the caller
 * hands back, while functions and operators are picked by a row count from 0. A caller raises that
 * count until null comes back, and the out values are written only when an entry is found.
 */
#include "compiler/enumerators.h"

#include <cctype>
#include <cstring>

#include "engine/extensions/extensions.h"
#include "engine/code/opcodes.h"
#include "engine/code/operator_table.h"

namespace oxe {
namespace {

// The reserved words, null-terminated. Some are reserved without being
// statements ("classdef", "goto"), so that programs stay free to grow into
// them.
const char* const kKeywords[] = {
    "break",      "case",    "catch",  "classdef",   "continue",  "else",
    "elseif",     "end",     "endfunction", "for",   "function",  "global",
    "goto",       "hideimplementation", "if", "include", "includeifexists", "otherwise",
    "parfor",     "persistent", "private", "public", "repeat",    "return",
    "spmd",       "switch",  "try",    "until",      "use",       "useifexists",
    "while",      "_pragma", nullptr,
};
// Leaves out the closing null, so the loops below never hand it to strlen, while the entry after
// the last keyword can still be read as the end of the walk.
constexpr int kKeywordCount = sizeof kKeywords / sizeof kKeywords[0] - 1;

constexpr char kCoreLibrary[] = "OXE";

// The text of a record's name without its NUL padding.
int RecordNameLength(const ExtFunctionRecord& r) {
  return static_cast<int>(strnlen(r.name, kRecordNameBytes));
}

}  // namespace

const char* GetKeyword(const char* previous) {
  if (previous == nullptr) return kKeywords[0];
  for (int k = 0; k < kKeywordCount; ++k)
    if (kKeywords[k] == previous) return kKeywords[k + 1];
  return nullptr;
}

bool IsKeyword(const char* text, int length) {
  for (int k = 0; k < kKeywordCount; ++k) {
    // Comparing lengths first keeps memcmp inside both texts, so `text` needs no NUL; a prefix
    // such as "end" of "endif" is judged by `length` alone.
    if (static_cast<int>(std::strlen(kKeywords[k])) == length &&
        std::memcmp(kKeywords[k], text, size_t(length)) == 0)
      return true;
  }
  return false;
}

// Counting restarts at the first builtin on each call, so an index keeps its meaning only while
// the registered tables stay the same.
const char* NextFunctionName(InterpContext* ctx, int n, const char** library, bool* safe) {
  if (n < 0) return nullptr;
  const BuiltinRecord* builtins = BuiltinRecords();
  for (int b = 0; builtins[b].opcode >= 0; ++b) {
    // What is left of n carries over into the extension tables: with 10 builtins, n = 11 arrives
    // there as 1 and selects the second callable record.
    if (n-- > 0) continue;
    if (library) *library = kCoreLibrary;
    if (safe) *safe = true;
    return builtins[b].name;
  }
  // The flag keeps the last marker's value from one table to the next; the
  // library name starts again from the core library in every table.
  bool safeGroup = true;
  const int tables = ExtensionTableCount(ctx);
  for (int t = 0; t < tables; ++t) {
    const char* libraryName = kCoreLibrary;
    const ExtFunctionRecord* records = ExtensionTableRecords(ctx, t);
    for (int r = 0; records[r].name[0] != '\0'; ++r) {
      const char first = records[r].name[0];
      if (first == '@' || first == '!') {
        libraryName = records[r].name + 1;
        safeGroup = first == '!';
        continue;
      }
      // Skipped records, like the markers above, do not use up n. The cast matters because isalpha
      // is undefined for negative char values.
      if (!std::isalpha(static_cast<unsigned char>(first)) && first != '_') continue;
      if (RecordNameLength(records[r]) == 0 || n-- > 0) continue;
      if (library) *library = libraryName;
      if (safe) *safe = safeGroup;
      return records[r].name;
    }
  }
  return nullptr;
}

const char* NextOperator(InterpContext*, int n, const char** functionName, int* category,
                         int* precedence) {
  const OperatorRecord* row = GetOperatorRecord(n);
  if (row == nullptr) return nullptr;
  if (functionName) *functionName = row->kind == kOperatorJump ? nullptr : row->functionName;
  if (category) {
    switch (row->kind) {
      case kOperatorPrefix: *category = kCategoryPrefix; break;
      case kOperatorBinary: *category = kCategoryInfix; break;
      case kOperatorPostfix: *category = kCategoryPostfix; break;
      // Jump rows land here, the same rows whose function name is reported as null above.
      default: *category = kCategorySpecial; break;
    }
  }
  if (precedence) *precedence = row->precedence;
  return row->symbol;
}

}  // namespace oxe
