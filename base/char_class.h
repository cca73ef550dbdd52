// ASCII character classes, for bytes of source text and for 16-bit
// characters alike: a wide character never passes for a letter or a digit.
#pragma once

namespace oxe {

template <typename Char>
constexpr bool IsAsciiLetter(Char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}
template <typename Char>
constexpr bool IsDecimalDigit(Char c) {
  return c >= '0' && c <= '9';
}
// The characters that may begin a name, and those that may continue it.
template <typename Char>
constexpr bool IsNameStart(Char c) {
  return IsAsciiLetter(c) || c == '_';
}
template <typename Char>
constexpr bool IsNameChar(Char c) {
  return IsNameStart(c) || IsDecimalDigit(c);
}

// Space and tab; and with them the two line-break characters.
template <typename Char>
constexpr bool IsBlank(Char c) {
  return c == ' ' || c == '\t';
}
template <typename Char>
constexpr bool IsWhiteSpace(Char c) {
  return IsBlank(c) || c == '\r' || c == '\n';
}

}  // namespace oxe
