/*
 * Moves a position over raw source text past three kinds of thing: whatever separates tokens, a
 * whole keyword, and a variable name that is turned into a slot number. The separator scan also
 * reports whether the statement goes on, which tells its caller how to read the next character. A
 * keyword that does not match leaves the position alone, so another can be tried at the same
 * place. Slots are positions in a flat table of fixed-width names; new names are appended, so
 * slots already handed out keep their meaning.
 */
#include "compiler/compiler_state.h"
#include "compiler/scanner.h"
#include "compiler/variable_index.h"

#include <cstring>

#include "base/strings.h"
#include "engine/code/code_layout.h"
#include "engine/context.h"
#include "engine/errors/errors.h"
#include "engine/status.h"

namespace oxe {
namespace {

bool StartsWith(const char* text, int length, int position, const char* prefix, int prefixLength) {
  return prefixLength > 0 && length - position >= prefixLength &&
         std::memcmp(text + position, prefix, prefixLength) == 0;
}

// True when the verbatim-block opener stands at the position; a comment
// character there then belongs to the block.
bool VerbatimOpenerAt(InterpContext* ctx, const char* text, int length, int position) {
  if (ctx == nullptr || ctx->verbatimOpen[0] == '\0') return false;
  const int openLength = static_cast<int>(strnlen(ctx->verbatimOpen, kVerbatimMarkers));
  return StartsWith(text, length, position, ctx->verbatimOpen, openLength);
}

// Consumes one line break (CR LF counts as one) at the position.
void SkipLineBreak(const char* text, int length, int* position, int* line) {
  if (text[*position] == '\r' && *position + 1 < length && text[*position + 1] == '\n')
    ++*position;
  ++*position;
  CountLine(line);
}

}  // namespace

// The result follows what was passed last, with one exception: blanks do not undo a line break or
// separator. So "\n  x" gives kStatementEnded, while "\n ...\n x" gives kSkippedBlanks, because
// the continuation joins the lines again.
int SkipRunOfBlanksAndComments(InterpContext* ctx, const char* text, int length, int* position,
                               bool commentsAllowed, bool separatorsEnd, int* line) {
  int pos = *position;
  // Most runs are a blank or two before the next token.
  while (pos < length && IsBlank(text[pos])) ++pos;
  if (pos > *position && pos < length) {
    const char c = text[pos];
    // Characters that may open a longer run go to the full loop. A run of blanks that reaches the
    // end of the text goes there too, since it has to return kStatementEnded.
    if (!IsLineBreak(c) && c != '%' && c != '/' && c != '.' && c != ',' && c != ';') {
      *position = pos;
      return kSkippedBlanks;
    }
  }
  int result = pos > *position ? kSkippedBlanks : kSkippedNothing;
  while (pos < length) {
    const char c = text[pos];
    // The characters that need no look at what follows them first.
    if (c == ' ' || c == '\t') {
      ++pos;
      if (result != kStatementEnded) result = kSkippedBlanks;
      continue;
    }
    if (c == '\n' || c == '\r') {
      SkipLineBreak(text, length, &pos, line);
      result = kStatementEnded;
      continue;
    }
    if (c == ',' || c == ';') {
      // Without separatorsEnd the ',' or ';' stays unread for the caller.
      if (!separatorsEnd) break;
      ++pos;
      result = kStatementEnded;
      continue;
    }
    if (c != '%' && c != '/' && c != '.') break;
    const char next = pos + 1 < length ? text[pos + 1] : '\0';
    if (commentsAllowed && (c == '%' || (c == '/' && next == '/')) &&
               !VerbatimOpenerAt(ctx, text, length, pos)) {
      // A line comment runs to the line break, which stays for the next step.
      while (pos < length && !IsLineBreak(text[pos])) ++pos;
    } else if (commentsAllowed && c == '/' && next == '*') {
      // The closing "*/" may reuse the opening '*': "/*/" is a whole comment.
      // One left open swallows the rest of the text.
      int end = pos + 1;
      while (end + 1 < length && !(text[end] == '*' && text[end + 1] == '/')) ++end;
      const int stop = end + 1 < length ? end + 2 : length;
      // The CR of a CR LF pair is passed over uncounted, because its LF is counted on the next
      // step.
      for (int i = pos + 2; i < stop; ++i)
        if (text[i] == '\n' || (text[i] == '\r' && (i + 1 >= length || text[i + 1] != '\n')))
          CountLine(line);
      pos = stop;
    } else if (c == '.' && next == '.' && pos + 2 < length && text[pos + 2] == '.') {
      // A continuation: the rest of the line, then every following line break
      // and blank; the statement goes on even after an earlier line break.
      pos += 3;
      while (pos < length && !IsLineBreak(text[pos])) ++pos;
      while (pos < length && (IsLineBreak(text[pos]) || IsBlank(text[pos]))) {
        if (IsLineBreak(text[pos]))
          SkipLineBreak(text, length, &pos, line);
        else
          ++pos;
      }
      result = kSkippedBlanks;
    } else {
      break;
    }
  }
  *position = pos;
  // The end of the text ends the statement even when nothing was skipped.
  return pos >= length ? kStatementEnded : result;
}

bool MatchRestOfKeyword(const char* text, int length, int* position, const char* keyword) {
  const int keywordLength = StringLength(keyword);
  if (!StartsWith(text, length, *position, keyword, keywordLength)) return false;
  const int end = *position + keywordLength;
  // Without this test "for" would match the start of "format".
  if (end < length && IsNameChar(text[end])) return false;
  *position = end;
  return true;
}

// The key is built once, before the scan; the first match in table order is the slot.
int FindStoredName(const char* names, int count, const char* text, int length) {
  const StoredNameKey key(text, length);
  for (int i = 0; i < count; ++i)
    if (key.Matches(names + static_cast<size_t>(i) * kVariableNameBytes)) return i;
  return -1;
}

// The position moves past '~' and past a name that is found or added; the other exits leave it in
// place.
int FindOrAddVariable(const char* text, int length, int* position, char* names, int* count,
                      int capacity, bool unique, bool allowTilde, int* slot, int* varargKind,
                      InterpContext* ctx, VariableIndex* index) {
  int pos = *position;
  if (allowTilde && pos < length && text[pos] == '~') {
    *position = pos + 1;
    if (slot) *slot = -1;
    if (varargKind) *varargKind = kPlainName;
    return kOk;
  }
  if (pos >= length || !IsNameStart(text[pos])) return kBadVarName;
  const int nameLength = NameRunLength(text, length, pos);
  if (names == nullptr) {
    // A null ctx makes a failed lookup silent, for callers that report their own error.
    if (ctx) RaiseCompileError(ctx, kVarNotFound, 0, nameLength, text + pos);
    return kVarNotFound;
  }
  // A name of exactly kVariableNameBytes fills its slot and has no NUL after it.
  if (nameLength > kVariableNameBytes) {
    if (ctx) RaiseCompileError(ctx, kNameTooLong, 0, nameLength, text + pos);
    return kNameTooLong;
  }
  if (varargKind) {
    *varargKind = kPlainName;
    if (EqualStrings(text + pos, nameLength, "varargin", -1, false)) *varargKind = kVarargin;
    if (EqualStrings(text + pos, nameLength, "namedargin", -1, false)) *varargKind = kNamedargin;
    if (EqualStrings(text + pos, nameLength, "varargout", -1, false)) *varargKind = kVarargout;
  }
  if (const int found = FindIndexedName(index, names, *count, text + pos, nameLength); found >= 0) {
    *position = pos + nameLength;
    if (slot) *slot = found;
    // With unique, the slot and the position are already set when the duplicate is reported.
    return unique ? kReusedVarName : kOk;
  }
  if (capacity <= 0) {
    if (ctx) RaiseCompileError(ctx, kVarNotFound, 0, nameLength, text + pos);
    return kVarNotFound;
  }
  if (*count >= capacity) return kVarTableOverflow;
  char* stored = names + *count * kVariableNameBytes;
  // The NUL padding marks where a shorter name ends; old bytes left there would lengthen it and
  // spoil later matches.
  std::memset(stored, 0, kVariableNameBytes);
  std::memcpy(stored, text + pos, nameLength);
  // The slot is the count before it grows, so the first name gets 0.
  if (slot) *slot = *count;
  ++*count;
  *position = pos + nameLength;
  return kOk;
}

}  // namespace oxe
