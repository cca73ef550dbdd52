#include "compiler/keywords.h"

namespace oxe {
namespace {

// The reserved words: "classdef" and "goto" are reserved though no
// statement uses them; "define" starts a statement but is not reserved.
constexpr const char* kKeywordTable[] = {
    "break",   "case",      "catch",      "classdef", "continue",           "else",
    "elseif",  "end",       "endfunction", "for",     "function",           "global",
    "goto",    "hideimplementation", "if", "include", "includeifexists",    "otherwise",
    "parfor",  "persistent", "private",   "public",   "repeat",             "return",
    "spmd",    "switch",    "try",        "until",    "use",                "useifexists",
    "while",   "_pragma",
};
constexpr int kKeywordCount = sizeof kKeywordTable / sizeof kKeywordTable[0];
static_assert(kKeywordCount == 32);

}  // namespace

const char* GetKeyword(const char* previous) {
  if (previous == nullptr) return kKeywordTable[0];
  for (int i = 0; i + 1 < kKeywordCount; ++i)
    if (kKeywordTable[i] == previous) return kKeywordTable[i + 1];
  return nullptr;
}

}  // namespace oxe
