// The character scanner shared by the compiler stages and the library
// reader: blanks, comments, continuations and line breaks; whole-word
// keywords; and the table of variable names with its lookup.
//
// Source text is outside input: every routine here stops at the given length,
// reads no byte beyond it and advances on every step, whatever bytes it meets.
#pragma once

#include <cstdint>
#include <cstring>

#include "base/char_class.h"
#include "engine/frames/frames.h"

namespace oxe {

struct InterpContext;
struct VariableIndex;

inline bool IsLineBreak(char c) { return c == '\n' || c == '\r'; }

// Length of the run of name characters at text[position], within length.
inline int NameRunLength(const char* text, int length, int position) {
  int end = position;
  while (end < length && IsNameChar(text[end])) ++end;
  return end - position;
}

// Adds one to a line counter (none when null), stopping at the largest int.
inline void CountLine(int* line) {
  if (line != nullptr && *line < INT32_MAX) ++*line;
}

// What SkipBlanksAndComments passed over.
enum SkipResult : int {
  kSkippedNothing = 0,
  kSkippedBlanks = 1,     // blanks, comments or a continuation; the statement goes on
  kStatementEnded = 2,    // a line break, a separator (with separatorsEnd) or the end
};

// Skips blanks, tabs, comments ('%', "//", "/* */" when commentsAllowed),
// "..." continuations, line breaks and, with separatorsEnd, ',' and ';'.
// Line breaks are counted into *line when it is given. A '%' or "//" that
// begins the context's verbatim-block opener is not a comment.
int SkipRunOfBlanksAndComments(InterpContext* ctx, const char* text, int length, int* position,
                               bool commentsAllowed, bool separatorsEnd, int* line);
// The scans call this before every token: most tokens begin with a character
// that none of these can begin with, and are answered here.
inline int SkipBlanksAndComments(InterpContext* ctx, const char* text, int length, int* position,
                                 bool commentsAllowed, bool separatorsEnd, int* line) {
  const auto beginsNothing = [](char c) {
    return !IsBlank(c) && !IsLineBreak(c) && c != '%' && c != '/' && c != '.' && c != ',' &&
           c != ';';
  };
  const int pos = *position;
  if (pos < length) {
    if (beginsNothing(text[pos])) return kSkippedNothing;
    // One blank between two tokens, the commonest run of all.
    if (IsBlank(text[pos]) && pos + 1 < length && beginsNothing(text[pos + 1])) {
      *position = pos + 1;
      return kSkippedBlanks;
    }
  }
  return SkipRunOfBlanksAndComments(ctx, text, length, position, commentsAllowed, separatorsEnd,
                                    line);
}

// True, with the position moved past it, when `keyword` stands at the
// position and is not followed by a name character.
bool MatchRestOfKeyword(const char* text, int length, int* position, const char* keyword);
// Most words tried differ in their first letter: the scans try each keyword
// at every statement.
inline bool MatchKeyword(const char* text, int length, int* position, const char* keyword) {
  if (*position >= length || text[*position] != keyword[0]) return false;
  return MatchRestOfKeyword(text, length, position, keyword);
}

// Kind of the special argument names.
enum VarargKind : int { kPlainName = 0, kVarargin = 1, kNamedargin = 2, kVarargout = 3 };

// Finds the name at the position in the table of 32-byte names, or adds it
// when capacity > 0 (capacity 0: lookup only). With allowTilde a '~' is taken
// as "no variable" (slot -1). With unique, a name already in the table gives
// 204. Errors: 168 no name there, 195 no table or not found, 212 longer than
// 32 characters, 187 table full. slot and varargKind may be null.
// With an index, the name is looked up through it (same answer, no scan).
int FindOrAddVariable(const char* text, int length, int* position, char* names, int* count,
                      int capacity, bool unique, bool allowTilde, int* slot, int* varargKind,
                      InterpContext* ctx, VariableIndex* index = nullptr);

// The index of the name text[0, length) (1 to 32 bytes) among `count` 32-byte
// stored names, -1 when absent. A name is looked up at every use while a
// text is compiled: each stored name is first judged by its first eight
// bytes (and its end, when shorter) read as one word.
int FindStoredName(const char* names, int count, const char* text, int length);

// The test FindStoredName applies to each stored name: the bytes of the
// first word that must agree (the name's own, and the NUL that ends a shorter
// stored name; what follows that NUL is not read), then the rest.
class StoredNameKey {
 public:
  StoredNameKey(const char* text, int length) : text_(text), length_(length) {
    const int headBytes = length < 8 ? length + 1 : 8;
    unsigned char head[8] = {};
    unsigned char maskBytes[8] = {};
    for (int i = 0; i < headBytes; ++i) {
      if (i < length) head[i] = static_cast<unsigned char>(text[i]);
      maskBytes[i] = 0xff;
    }
    std::memcpy(&want_, head, 8);
    std::memcpy(&mask_, maskBytes, 8);
  }
  bool Matches(const char* stored) const {
    uint64_t word = 0;
    std::memcpy(&word, stored, 8);
    if ((word & mask_) != want_) return false;
    if (length_ < 8) return true;
    return StoredNameLength(stored) == length_ &&
           std::memcmp(stored + 8, text_ + 8, static_cast<size_t>(length_ - 8)) == 0;
  }

 private:
  const char* text_;
  int length_;
  uint64_t want_ = 0;
  uint64_t mask_ = 0;
};


}  // namespace oxe
