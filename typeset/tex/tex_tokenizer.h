// Reading the formula: raw characters through the caller's reader, and the
// tokens of the main loop (blanks skipped, control words and symbols looked
// up in the command and symbol tables).
#pragma once

#include <cstdint>

#include "typeset/tex/tex_converter.h"

namespace oxe {

struct TexToken {
  uint16_t c;
  bool control;  // from a control word or symbol: \lbrace is not a group
};

inline bool IsTexBlank(uint16_t c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

// The next character, blanks included: kTexReadChar, kTexReadEnd, or a code
// for a malformed text or a zero character (which would end the MathML text
// early).
int ReadTexRaw(TexConverterState* state, uint16_t* c);
// The next character that is not a blank.
int ReadTexRawNonBlank(TexConverterState* state, uint16_t* c);

// NextTexToken for every token that its inline part does not take.
int ReadTexToken(TexConverterState* state, TexToken* token);

// One token: kTexOk, kTexEnd at the end of the text, or kTexTrailingBackslash,
// kTexTokenTooLarge, kTexUnknownControl, kTexInvalidToken (a character that is
// neither printable text nor a blank: controls, private-use characters, which
// stand for the converter's own codes, and surrogates).
inline int NextTexToken(TexConverterState* state, TexToken* token) {
  // A printable ASCII character of a UTF-8 text of known length, most
  // tokens, costs no call, after one space too.
  if (state->reader == &ReadUtf8Char && state->readPosition < state->textLength) {
    const auto* bytes = static_cast<const uint8_t*>(state->text);
    int32_t at = state->readPosition;
    if (bytes[at] == ' ' && at + 1 < state->textLength) ++at;
    const uint8_t b = bytes[at];
    if (b > ' ' && b < 0x80 && b != '\\') {
      state->readPosition = at + 1;
      *token = {b, false};
      return kTexOk;
    }
  }
  return ReadTexToken(state, token);
}

}  // namespace oxe
