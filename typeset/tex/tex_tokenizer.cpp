#include "typeset/tex/tex_tokenizer.h"

#include "typeset/tex/tex_tables.h"

namespace oxe {
namespace {

constexpr int kLongestControlWord = 30;

bool IsAsciiLetter(uint16_t c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

// Characters no token may carry: C0 controls other than the blanks (no XML
// text may hold them), the private-use range (the converter's own codes) and
// surrogates (in a formula they could only stand for a character outside the
// basic plane, which no table knows).
bool IsForbiddenInToken(uint16_t c) {
  return (c < 0x20 && !IsTexBlank(c)) || IsPrivateUse(c) || IsSurrogate(c);
}

}  // namespace

int ReadTexRaw(TexConverterState* state, uint16_t* c) {
  // UTF-8 of a known length, the usual text: an ASCII byte other than 0 is
  // read here, without a call of the reader.
  if (state->reader == &ReadUtf8Char && state->readPosition < state->textLength) {
    const uint8_t b = static_cast<const uint8_t*>(state->text)[state->readPosition];
    if (b != 0 && b < 0x80) {
      *c = b;
      ++state->readPosition;
      return kTexReadChar;
    }
  }
  const int got = state->reader(state->text, state->textLength, &state->readPosition, c);
  if (got == kTexReadChar && *c == 0) return kTexInvalidToken;
  return got;
}

int ReadTexRawNonBlank(TexConverterState* state, uint16_t* c) {
  for (;;) {
    const int got = ReadTexRaw(state, c);
    if (got != kTexReadChar || !IsTexBlank(*c)) return got;
  }
}

namespace {

// The token at the reading position of a UTF-8 text of known length when
// it is ASCII: a printable character, or a control word or symbol of ASCII
// characters. Answers -1, with the blanks before it read, for anything else
// (the end, another byte, a character past ASCII), which the reader decodes.
int NextAsciiToken(TexConverterState* state, TexToken* token) {
  const auto* bytes = static_cast<const uint8_t*>(state->text);
  const int32_t end = state->textLength;
  int32_t i = state->readPosition;
  while (i < end && IsTexBlank(bytes[i])) ++i;
  state->readPosition = i;
  if (i >= end) return -1;
  const uint8_t b = bytes[i];
  if (b >= 0x20 && b < 0x80 && b != '\\') {
    state->readPosition = i + 1;
    *token = {b, false};
    return kTexOk;
  }
  if (b != '\\' || i + 1 == end || bytes[i + 1] == 0 || bytes[i + 1] >= 0x80) return -1;
  uint16_t name[kLongestControlWord];
  int length = 0;
  int32_t at = i + 1;
  if (IsAsciiLetter(bytes[at])) {
    // A word ends at the first byte that is no ASCII letter, whatever it
    // starts: that is read again as the next token.
    for (; at < end && IsAsciiLetter(bytes[at]); ++at) {
      if (length == kLongestControlWord) {
        state->readPosition = at + 1;
        return kTexTokenTooLarge;
      }
      name[length++] = bytes[at];
    }
  } else {
    name[length++] = bytes[at++];
  }
  state->readPosition = at;
  uint16_t code = 0;
  if (!LookUpTexControl(name, length, &code)) return kTexUnknownControl;
  *token = {code, true};
  return kTexOk;
}

}  // namespace

int ReadTexToken(TexConverterState* state, TexToken* token) {
  if (state->reader == &ReadUtf8Char && state->textLength >= 0) {
    const int got = NextAsciiToken(state, token);
    if (got >= 0) return got;
  }
  uint16_t c = 0;
  int got = ReadTexRawNonBlank(state, &c);
  if (got == kTexReadEnd) return kTexEnd;
  if (got != kTexReadChar) return got;
  if (c != '\\') {
    if (IsForbiddenInToken(c)) return kTexInvalidToken;
    *token = {c, false};
    return kTexOk;
  }
  uint16_t name[kLongestControlWord + 1];
  int length = 0;
  got = ReadTexRaw(state, &c);
  if (got == kTexReadEnd) return kTexTrailingBackslash;
  if (got != kTexReadChar) return got;
  name[length++] = c;
  if (IsAsciiLetter(c)) {
    for (;;) {
      const int32_t before = state->readPosition;
      got = ReadTexRaw(state, &c);
      if (got != kTexReadChar || !IsAsciiLetter(c)) {
        // The character after the word is read again as the next token;
        // an error in it shows there.
        state->readPosition = before;
        break;
      }
      if (length == kLongestControlWord) return kTexTokenTooLarge;
      name[length++] = c;
    }
  }
  uint16_t code = 0;
  if (!LookUpTexControl(name, length, &code)) return kTexUnknownControl;
  *token = {code, true};
  return kTexOk;
}

}  // namespace oxe
