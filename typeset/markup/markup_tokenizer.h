// The tokenizer of the markup converter: what the bytes at the source
// position mean depends on the converter's state, the open list levels and
// inline elements, and the flags.
#pragma once

#include "typeset/markup/markup_state.h"

namespace oxe {

enum class MarkupTokenType : uint8_t {
  kEnd,  // a "|" followed only by blanks ends the text
  kChar,
  kBlank,
  kTab,
  kLineEnd,
  kLineBreak,
  kInline,  // an inline mark: style, nowiki begin or end, link or image close
  kLinkOpen,
  kImageOpen,
  kListMarks,
  kIndentMarks,
  kDefinitionMark,
  kHeadingMarks,
  kHeadingClose,
  kRule,
  kPreDelimiter,
  kInlineMath,
  kDisplayMath,
  kPluginOpen,
  kCell,
  kHeaderCell,
};

struct MarkupToken {
  MarkupTokenType type;
  int position;  // where the token begins; of a character, the character itself
  MarkupInline element;  // kInline
  int count;  // list or indentation levels, heading level, plug-in brackets
  char run[kMarkupMaxLevels];  // the marks of a list-mark run, one per level
  bool blockForm;  // a plug-in call whose marks stand alone on their line
};

// Reads one token at the source position and moves past it; a character
// token leaves the position at the character, which its writer consumes.
void NextMarkupToken(MarkupState& s, MarkupToken& t);

inline bool IsMarkupBlank(char c) { return c == ' ' || c == '\t'; }
inline bool IsMarkupLineEnd(char c) { return c == '\n' || c == '\r'; }

// Moves past blanks and tabs, never past a line end.
inline void SkipMarkupBlanks(MarkupState& s) {
  while (s.position < s.sourceLength && IsMarkupBlank(s.source[s.position])) ++s.position;
}

// True when from p on only blanks come up to a line end or the end.
bool MarkupOnlyBlanksToLineEnd(const MarkupState& s, int p);

bool MarkupInlineOpen(const MarkupState& s, MarkupInline element);

}  // namespace oxe
