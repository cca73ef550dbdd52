/*
 * Steps through source text line by line using plain character positions, and recognises the start
 * of another function from the first word after blanks and comments.
 */
#include "compiler/source_lines.h"

#include "compiler/scanner.h"

namespace oxe {

int SourceLineEnd(const char* text, int length, int position) {
  while (position < length && !IsLineBreak(text[position])) ++position;
  return position;
}

int NextSourceLineStart(const char* text, int length, int position) {
  position = SourceLineEnd(text, length, position);
  if (position >= length) return length;
  const char first = text[position++];
  // Only a differing second character joins the first, so LF LF stays two breaks and an empty line
  // is still counted.
  if (position < length && IsLineBreak(text[position]) && text[position] != first) ++position;
  return position;
}

bool BeginsNextFunction(InterpContext* ctx, const char* text, int length, int position,
                        bool alsoDefine) {
  while (position < length &&
         SkipBlanksAndComments(ctx, text, length, &position, true, false, nullptr) != kSkippedNothing) {
  }
  int at = position;
  if (MatchKeyword(text, length, &at, "function")) return true;
  at = position;
  return alsoDefine && MatchKeyword(text, length, &at, "define");
}

}  // namespace oxe
