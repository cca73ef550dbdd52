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
// The value of a digit in bases up to 36 (letters of either case from 10);
// 99 for any other character.
template <typename Char>
constexpr int DigitValue(Char c) {
  if (IsDecimalDigit(c)) return c - '0';
  if (c >= 'a' && c <= 'z') return c - 'a' + 10;
  if (c >= 'A' && c <= 'Z') return c - 'A' + 10;
  return 99;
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
