/*
 * Splits a VZ text into separators, keywords, names, numbers, strings, blocks and raw expressions.
 * All readers share one cursor, and each value they return is a slice of the text, not a copy, so
 * the text must outlive it. Line ends go through a single routine that moves the position and the
 * line number together. Expressions are not evaluated but measured, by following brackets, quotes
 * and continuations to their end. The charset line is removed by moving the text itself, so that
 * has to happen before slices are taken.
 */
#include "framework/vz/vz_lexer.h"

#include <cstring>

#include "framework/status.h"

namespace oxe {
namespace {

// The index of a word is its VzKeyword value, so both lists must change together and in the same
// order.
const char* const kKeywords[kVzKeywordCount] = {
    "variable",      "variables",    "function",   "functions",  "use",
    "title",         "version",      "help",       "userinterface", "contents",
    "init",          "restore",      "beforedump", "terminate",  "input",
    "output",        "data",         "extension",  "docopen",    "docsave",
    "embeddedfile",  "define",       "import",     "export",     "make",
    "publichandler", "beginlanguage", "endlanguage", "header",   "beginmenu",
    "endmenu",       "beginsubmenu", "endsubmenu", "menu",       "figure",
    "separator",     "mousedown",    "mousedrag",  "mousedragcont", "mouseup",
    "mousedoubleclick", "mouseover", "mouseout",   "mousescroll", "dragin",
    "dragout",       "keydown",      "idle",       "resize",     "draw",
    "fighandler",    "watch",
};

// Peek gives a zero byte past the end, so a lone "/" as the last character is not taken for a
// comment.
bool AtLineComment(const VzCursor& c) {
  return c.Peek() == '%' || (c.Peek() == '/' && c.Peek(1) == '/');
}

void SkipToLineEnd(VzCursor& c) {
  while (!c.AtEnd() && !IsVzLineEnd(c.Peek())) ++c.pos;
}

// One depth counter serves all three kinds of brackets in the scan below.
bool IsOpener(char ch) { return ch == '(' || ch == '[' || ch == '{'; }
bool IsCloser(char ch) { return ch == ')' || ch == ']' || ch == '}'; }
// After these a quote opens an OXE string.
bool OpensString(char ch) { return ch != '\0' && std::strchr("+-*/\\=<>~&|^:,;", ch) != nullptr; }

// Passes an OXE string whose opening quote is at the cursor. At depth 0 a
// line end ends the expression inside it: false then, the cursor on it.
bool PassOxeString(VzCursor& c, int depth) {
  ++c.pos;
  while (!c.AtEnd()) {
    const char ch = c.Peek();
    if (ch == '\'') {
      // Two ways keep a quote inside the string: doubled, as in 'it''s', or after a backslash.
      // Both characters are passed together, so that the second can't end the string.
      if (c.Peek(1) == '\'') {
        c.pos += 2;
        continue;
      }
      ++c.pos;
      return true;
    }
    if (ch == '\\' && c.Peek(1) == '\'') {
      c.pos += 2;
      continue;
    }
    if (IsVzLineEnd(ch)) {
      if (depth == 0) return false;
      // Inside brackets the string may go on over the line end, which still has to be counted.
      PassLineEnd(c);
      continue;
    }
    ++c.pos;
  }
  return true;
}

// The scan shared by expressions and flag expressions: with toBalance it
// ends after the bracket that closes the first one.
int ScanExpression(VzCursor& c, bool toBalance, VzSpan* value) {
  const int32_t start = c.pos;
  int depth = 0;
  // Tells a string from a transpose. After a name, digit, closing bracket, dot or quote, a quote
  // is an operator; after an opening bracket or one of the listed operators it opens a string. In
  // "a'*'b'" the first quote transposes a, and the "*" lets the next one open a string.
  bool quoteOpensString = true;
  while (!c.AtEnd()) {
    const char ch = c.Peek();
    if (IsVzLineEnd(ch)) {
      // At depth 0 the line end stays for the caller, as it also ends the statement. Within
      // brackets it is passed, along with comments and blanks after it.
      if (depth == 0) break;
      PassLineEnd(c);
      SkipVzSeparators(c, false);
      continue;
    }
    // Inside brackets a ";" is part of the expression, as in "[1;2]".
    if (ch == ';' && depth == 0) break;
    // Handled before the line end is met, which would otherwise end the expression at depth 0. The
    // dots and the rest of their line stay in the slice.
    if (ch == '.' && c.pos + 2 < c.length && c.text[c.pos + 1] == '.' && c.text[c.pos + 2] == '.') {
      // A continuation: the expression goes on on the next line.
      while (!c.AtEnd() && !IsVzLineEnd(c.Peek())) ++c.pos;
      if (!c.AtEnd()) PassLineEnd(c);
      continue;
    }
    if (ch == '\'' && quoteOpensString) {
      // The string met a line end at depth 0. The cursor stands on it, and the expression ends
      // there.
      if (!PassOxeString(c, depth)) break;
      quoteOpensString = false;
      continue;
    }
    if (IsOpener(ch)) {
      ++depth;
      quoteOpensString = true;
    } else if (IsCloser(ch)) {
      if (depth == 0) return kVzSyntaxError;
      --depth;
      quoteOpensString = false;
      // For "(a(1)) b" the depth goes 1, 2, 1, 0, and the slice is "(a(1))" with the cursor right
      // after it.
      if (toBalance && depth == 0) {
        ++c.pos;
        value->text = c.text + start;
        value->length = c.pos - start;
        return 0;
      }
    } else if (IsVzLetter(ch) || IsVzDigit(ch) || ch == '.' || ch == '\'') {
      quoteOpensString = false;
    } else if (OpensString(ch)) {
      quoteOpensString = true;
    }
    ++c.pos;
  }
  // Brackets still open at the end of the text are an error, and so is a flag expression that did
  // not return above.
  if (depth > 0 || toBalance) return kVzSyntaxError;
  value->text = c.text + start;
  value->length = c.pos - start;
  return 0;
}

}  // namespace

const char* VzKeywordText(VzKeyword keyword) {
  return keyword >= 0 && keyword < kVzKeywordCount ? kKeywords[keyword] : "";
}

bool VzSpan::Equals(const char* word) const {
  const size_t n = std::strlen(word);
  // A slice has no zero byte at its end, so the lengths are compared first and the bytes after
  // that.
  return static_cast<size_t>(length) == n && std::memcmp(text, word, n) == 0;
}

bool PassLineEnd(VzCursor& c) {
  if (c.Peek() == '\r') {
    // CR LF moves two characters but counts one line; a CR alone counts as a line end too.
    c.pos += c.Peek(1) == '\n' ? 2 : 1;
  } else if (c.Peek() == '\n' && !c.AtEnd()) {
    ++c.pos;
  } else {
    return false;
  }
  ++c.line;
  return true;
}

void SkipVzSeparators(VzCursor& c, bool stopAtLineEnd) {
  while (!c.AtEnd()) {
    const char ch = c.Peek();
    if (IsVzBlank(ch)) {
      ++c.pos;
    } else if (ch == '.' && c.Peek(1) == '.' && c.Peek(2) == '.') {
      // A copy looks ahead, since the dots continue the statement only if nothing but blanks and a
      // comment follows on the line.
      VzCursor after = c;
      after.pos += 3;
      while (IsVzBlank(after.Peek()) && !after.AtEnd()) ++after.pos;
      if (AtLineComment(after)) SkipToLineEnd(after);
      if (after.AtEnd() || IsVzLineEnd(after.Peek())) {
        // The statement goes on after every line end that follows.
        c = after;
        // These line ends are passed even with stopAtLineEnd, because the continuation joins the
        // lines.
        while (PassLineEnd(c)) {
        }
      } else {
        c.pos += 3;  // anything else after it on the line: a blank
      }
    } else if (AtLineComment(c)) {
      // The line end after the comment is left for the next round, where stopAtLineEnd decides
      // about it.
      SkipToLineEnd(c);
    } else if (ch == '/' && c.Peek(1) == '*') {
      // The end may begin at the opening star: "/*/" is a whole comment.
      ++c.pos;
      // Line ends inside the comment are counted but do not stop the skip, whatever stopAtLineEnd
      // says.
      bool closed = false;
      while (!c.AtEnd() && !closed) {
        if (c.Peek() == '*' && c.Peek(1) == '/') {
          c.pos += 2;
          closed = true;
        } else if (!PassLineEnd(c)) {
          ++c.pos;
        }
      }
    } else if (IsVzLineEnd(ch)) {
      if (stopAtLineEnd) return;
      PassLineEnd(c);
    } else {
      return;
    }
  }
}

VzKeyword ReadVzKeyword(VzCursor& c) {
  for (int k = 0; k < kVzKeywordCount; ++k) {
    const char* word = kKeywords[k];
    const int32_t n = static_cast<int32_t>(std::strlen(word));
    if (c.length - c.pos < n || std::memcmp(c.text + c.pos, word, static_cast<size_t>(n)) != 0) continue;
    const char after = c.pos + n < c.length ? c.text[c.pos + n] : '\0';
    // A longer word is not cut short: in "mousedragcont" the entry "mousedrag" matches but is
    // followed by "c", so the search goes on to the full word. "title2" gives no keyword at all.
    if (IsVzLetter(after) || IsVzDigit(after)) continue;
    c.pos += n;
    return static_cast<VzKeyword>(k);
  }
  return kVzNone;
}

bool ReadVzIdentifier(VzCursor& c, VzSpan* name) {
  if (c.AtEnd() || !(IsVzLetter(c.Peek()) || c.Peek() == '_')) return false;
  const int32_t start = c.pos;
  while (!c.AtEnd() && IsVzNameChar(c.Peek())) ++c.pos;
  name->text = c.text + start;
  name->length = c.pos - start;
  return true;
}

bool ReadVzInteger(VzCursor& c, int64_t* value) {
  int32_t p = c.pos;
  const bool negative = c.Peek() == '-';
  if (negative) ++p;
  if (p >= c.length || !IsVzDigit(c.text[p])) return false;
  // Digits past the limit are still taken but no longer added. The value stays below 10 * 2^40 +
  // 10, so neither the sum nor its negation can overflow.
  int64_t v = 0;
  for (; p < c.length && IsVzDigit(c.text[p]); ++p) {
    // Past any value a define or an id can hold: kept from overflowing.
    if (v < (int64_t{1} << 40)) v = 10 * v + (c.text[p] - '0');
  }
  c.pos = p;
  *value = negative ? -v : v;
  return true;
}

int ReadVzString(VzCursor& c, VzSpan* value) {
  if (c.Peek() != '"' || c.AtEnd()) return kVzStringExpected;
  int32_t p = c.pos + 1;
  while (p < c.length && c.text[p] != '"' && !IsVzLineEnd(c.text[p])) ++p;
  if (p >= c.length || c.text[p] != '"') {
    // The cursor is left where the search stopped, at the line end or the end of the text.
    c.pos = p;
    return kVzUnterminatedString;
  }
  value->text = c.text + c.pos + 1;
  // The quotes are left out: with the opening one at 10 and the closing one at 13, the length is 2
  // and the cursor goes to 14.
  value->length = p - c.pos - 1;
  c.pos = p + 1;
  return 0;
}

int ReadVzTextBlock(VzCursor& c, VzSpan* value, int32_t* firstLine) {
  if (c.Peek() != '{' || c.Peek(1) != '@' || c.pos + 1 >= c.length) return kVzBlockExpected;
  c.pos += 2;
  // Blanks and line ends at the block's start are not part of its value.
  for (;;) {
    if (IsVzBlank(c.Peek()))
      ++c.pos;
    else if (!PassLineEnd(c))
      break;
  }
  // Taken after the skip, so the value starts at its first character that is neither a blank nor a
  // line end, and the line number belongs to that character.
  const int32_t start = c.pos;
  *firstLine = c.line;
  // Only blanks so far on this line (or since the opening "{@").
  bool clean = true;
  while (!c.AtEnd()) {
    const char ch = c.Peek();
    // The end counts only as the first thing on its line, so "@}" after other characters remains
    // part of the text. Blanks and the line end before it belong to the value.
    if (clean && ch == '@' && c.Peek(1) == '}' && c.pos + 1 < c.length) {
      value->text = c.text + start;
      value->length = c.pos - start;
      c.pos += 2;
      return 0;
    }
    if (PassLineEnd(c)) {
      clean = true;
      continue;
    }
    if (!IsVzBlank(ch)) clean = false;
    ++c.pos;
  }
  return kVzUnterminatedBlock;
}

int ReadVzExpression(VzCursor& c, VzSpan* value) { return ScanExpression(c, false, value); }

int ReadVzFlagExpression(VzCursor& c, VzSpan* value) {
  if (c.AtEnd() || c.Peek() != '(') return kVzSyntaxError;
  return ScanExpression(c, true, value);
}

void StripCharsetLine(char* text, int32_t* length) {
  const int32_t n = *length;
  int32_t lineStart = 0;
  // Two lines are tried because the first may hold something else. The comment sign must be the
  // first character of its line.
  for (int lineIndex = 0; lineIndex < 2 && lineStart < n; ++lineIndex) {
    int32_t p = lineStart;
    int32_t end = lineStart;
    while (end < n && !IsVzLineEnd(text[end])) ++end;
    int32_t next = end;
    if (next < n) next += text[next] == '\r' && next + 1 < n && text[next + 1] == '\n' ? 2 : 1;
    bool comment = false;
    if (p < end && text[p] == '%') {
      p += 1;
      comment = true;
    } else if (p + 1 < end && text[p] == '/' && text[p + 1] == '/') {
      p += 2;
      comment = true;
    }
    if (comment) {
      while (p < end && IsVzBlank(text[p])) ++p;
      constexpr int32_t kWordLength = 8;
      // At least one character must follow the "=" for the line to count.
      if (end - p > kWordLength && std::memcmp(text + p, "charset=", kWordLength) == 0) {
        // The ranges may overlap, which memmove allows. From "% charset=x", a line end and "abc",
        // 15 bytes in all, the last 3 move to the front and the length becomes 3. No zero byte is
        // added, so callers must go by the length.
        std::memmove(text + lineStart, text + next, static_cast<size_t>(n - next));
        *length = n - (next - lineStart);
        return;
      }
    }
    lineStart = next;
  }
}

}  // namespace oxe
