// The configurable tokenizer: configured entries in the caller's block and
// the scan of one token at a time. The scanned text and, through the
// configuration, the entries come from outside: every match checks the
// text's end, every entry offset is checked against the used part of the
// block, and list walks only move forward through it.
#include "compiler/tokenizer.h"

#include <algorithm>
#include <cstring>

#include "base/number_format.h"
#include "base/char_class.h"

namespace oxe {
namespace {

constexpr int kEntryHeaderBytes = 12;  // length, next, value
constexpr int kMultiLineBit = 256;
constexpr int kHoldEndBit = 512;

struct Entry {
  int32_t length;
  int32_t next;
  int32_t value;
  const char* text;
};

// The header is copied in and out: the block needs no alignment.
TokenizerHeader LoadHeader(const void* tok) {
  TokenizerHeader h;
  std::memcpy(&h, tok, sizeof h);
  return h;
}
void StoreHeader(void* tok, const TokenizerHeader& h) { std::memcpy(tok, &h, sizeof h); }

unsigned char* Bytes(void* tok) { return static_cast<unsigned char*>(tok); }

int32_t ReadWord(const void* tok, int64_t offset) {
  int32_t word;
  std::memcpy(&word, static_cast<const unsigned char*>(tok) + offset, sizeof word);
  return word;
}
void WriteWord(void* tok, int64_t offset, int32_t word) {
  std::memcpy(Bytes(tok) + offset, &word, sizeof word);
}

int64_t EntrySize(int64_t length) { return (length + 19) & ~int64_t{3}; }

// The entry at `offset`, when it lies wholly in the used part of the block.
bool ReadEntry(const void* tok, const TokenizerHeader& h, int32_t offset, Entry* entry) {
  if (offset < kTokenizerHeaderSize || int64_t{offset} + kEntryHeaderBytes > h.used) return false;
  entry->length = ReadWord(tok, offset);
  entry->next = ReadWord(tok, offset + 4);
  entry->value = ReadWord(tok, offset + 8);
  if (entry->length < 0 || int64_t{offset} + kEntryHeaderBytes + entry->length > h.used) return false;
  entry->text = reinterpret_cast<const char*>(tok) + offset + kEntryHeaderBytes;
  return true;
}

// Walks a list from its head; entries are appended in the order of the
// block, so each next entry lies further on, which bounds every walk.
template <typename Visit>
void WalkList(const void* tok, const TokenizerHeader& h, int32_t head, Visit visit) {
  int32_t offset = head;
  Entry entry;
  while (offset != 0 && ReadEntry(tok, h, offset, &entry)) {
    if (visit(entry)) return;
    if (entry.next <= offset) return;
    offset = entry.next;
  }
}

int SourceTextLength(const char* text, int length) {
  if (length != -1) return length;
  return text != nullptr ? static_cast<int>(std::strlen(text)) : 0;
}

// Appends entries to the list at field `head` (an offset into the header),
// checking the room for all of them first so that a failure changes
// nothing.
struct NewEntry {
  int32_t value;
  const char* text;
  int length;
};
// `forEach(visit)` calls visit(entry) for each new entry in order; it is run
// twice, to size the entries and to write them.
template <typename ForEach>
int AddEntries(void* tok, int32_t TokenizerHeader::*head, ForEach forEach) {
  TokenizerHeader h = LoadHeader(tok);
  int64_t total = 0;
  bool bad = false;
  forEach([&](const NewEntry& e) {
    if (e.length < 0 || (e.length > 0 && e.text == nullptr)) bad = true;
    else total += EntrySize(e.length);
  });
  if (bad || int64_t{h.capacity} - h.used < total) return kTokNoRoom;
  // The list's last entry, whose next word the first new entry goes into.
  int32_t tail = 0;
  for (int32_t offset = h.*head; offset >= kTokenizerHeaderSize && offset < h.used;) {
    tail = offset;
    const int32_t next = ReadWord(tok, offset + 4);
    if (next <= offset) break;
    offset = next;
  }
  forEach([&](const NewEntry& e) {
    const int32_t at = h.used;
    WriteWord(tok, at, e.length);
    WriteWord(tok, at + 4, 0);
    WriteWord(tok, at + 8, e.value);
    if (e.length > 0) std::memcpy(Bytes(tok) + at + kEntryHeaderBytes, e.text, e.length);
    if (tail == 0)
      h.*head = at;
    else
      WriteWord(tok, tail + 4, at);
    tail = at;
    h.used = static_cast<int32_t>(at + EntrySize(e.length));
  });
  StoreHeader(tok, h);
  return kTokOk;
}

int AddOne(void* tok, int32_t TokenizerHeader::*head, int value, const char* text, int length) {
  const NewEntry entry{value, text, SourceTextLength(text, length)};
  return AddEntries(tok, head, [&](auto visit) { visit(entry); });
}

int AddWordList(void* tok, int32_t TokenizerHeader::*head, const char* text, int length) {
  length = SourceTextLength(text, length);
  if (length < 0 || (length > 0 && text == nullptr)) return kTokNoRoom;
  if (std::all_of(text, text + length, [](char c) { return c == ' '; })) return kTokOk;
  // The words are walked twice by AddEntries, so that all are added or none.
  const int first = length > 0 && text[0] == ' ' ? 1 : 0;
  return AddEntries(tok, head, [&](auto visit) {
    int value = first;
    for (int i = 0; i < length;) {
      if (text[i] == ' ') {
        ++i;
        continue;
      }
      int end = i;
      while (end < length && text[end] != ' ') ++end;
      visit(NewEntry{value++, text + i, end - i});
      i = end;
    }
  });
}

// --- Matching ---------------------------------------------------------------------

// Without exact case a capital of the text is compared as its lower-case
// letter, so configured texts are written in lower case (one in capitals
// then matches nothing).
bool CharsMatch(char scanned, char configured, bool exact) {
  if (!exact && scanned >= 'A' && scanned <= 'Z') return scanned - 'A' + 'a' == configured;
  return scanned == configured;
}

// The configured text up to its end or its first space against the text at
// the position: the number of characters matched, 0 for no match.
int MatchTokenPattern(const TokenizerHeader& h, int position, const char* pattern, int patternLength,
                      bool exact) {
  int i = 0;
  for (; i < patternLength && pattern[i] != ' '; ++i) {
    if (int64_t{position} + i >= h.length) return 0;
    if (!CharsMatch(h.text[position + i], pattern[i], exact)) return 0;
  }
  return i;
}

// The space-separated alternatives of one entry, in order.
int MatchTokenAlternatives(const TokenizerHeader& h, int position, const Entry& entry, bool exact) {
  for (int start = 0; start < entry.length;) {
    const int matched = MatchTokenPattern(h, position, entry.text + start, entry.length - start, exact);
    if (matched > 0) return matched;
    while (start < entry.length && entry.text[start] != ' ') ++start;
    ++start;  // past the space
  }
  return 0;
}

// The first entry of a list that matches: its matched length (0 none).
int MatchTokenList(const void* tok, const TokenizerHeader& h, int32_t head, int position, bool exact,
                   int32_t* value) {
  int matched = 0;
  WalkList(tok, h, head, [&](const Entry& entry) {
    matched = MatchTokenAlternatives(h, position, entry, exact);
    if (matched > 0 && value != nullptr) *value = entry.value;
    return matched > 0;
  });
  return matched;
}

// --- Scanning -----------------------------------------------------------------------

bool AtLineBreak(const TokenizerHeader& h) {
  return h.text[h.position] == '\r' || h.text[h.position] == '\n';
}

// One character at the position, counting a line for a CR and for an LF
// that no CR precedes.
void PassCharacter(TokenizerHeader& h) {
  const char c = h.text[h.position];
  if ((c == '\r' || (c == '\n' && (h.position == 0 || h.text[h.position - 1] != '\r'))) &&
      h.line < INT32_MAX)
    ++h.line;
  ++h.position;
}

void SkipTokenizerBlanks(TokenizerHeader& h) {
  while (h.position < h.length) {
    const char c = h.text[h.position];
    if (c != ' ' && c != '\t' && c != '\r' && c != '\n') return;
    PassCharacter(h);
  }
}

// Skips comments and blanks; true when one was skipped.
bool SkipComment(const void* tok, TokenizerHeader& h) {
  const bool exact = h.exactCase != 0;
  if (const int matched = MatchTokenList(tok, h, h.lineComments, h.position, exact, nullptr)) {
    h.position += matched;
    while (h.position < h.length && !AtLineBreak(h)) ++h.position;
    SkipTokenizerBlanks(h);
    return true;
  }
  bool skipped = false;
  WalkList(tok, h, h.blockComments, [&](const Entry& entry) {
    const int open = MatchTokenPattern(h, h.position, entry.text, entry.length, false);
    if (open == 0) return false;
    int closeAt = open + 1;  // past the space
    const int closeLength = entry.length - closeAt;
    if (closeLength <= 0) return false;
    const char* close = entry.text + closeAt;
    // The closing text is looked for from the opening text's own position.
    while (h.position < h.length) {
      const int matched = MatchTokenPattern(h, h.position, close, closeLength, false);
      if (matched > 0) {
        h.position += matched;
        break;
      }
      PassCharacter(h);
    }
    skipped = true;
    return true;
  });
  if (skipped) SkipTokenizerBlanks(h);
  return skipped;
}


bool DigitAt(const TokenizerHeader& h, int64_t position) {
  return position < h.length && IsDecimalDigit(h.text[position]);
}

int ScanPrefixedNumber(TokenizerHeader& h, int base, TokenizerToken* token) {
  uint32_t value = 0;
  while (h.position < h.length) {
    const int digit = DigitValue(h.text[h.position]);
    if (digit >= base) break;
    value = value * static_cast<uint32_t>(base) + static_cast<uint32_t>(digit);
    ++h.position;
  }
  token->kind = kTokenPrefixed;
  token->integer = static_cast<int32_t>(value);
  return kTokOk;
}

// A decimal number; the double comes from the number reader, so that a
// fraction or an exponent gives the nearest double.
int ScanDecimalNumber(const void* tok, TokenizerHeader& h, TokenizerToken* token) {
  const bool negative = h.text[h.position] == '-';
  if (negative) ++h.position;
  const int start = h.position;
  uint32_t integer = 0;
  bool real = false;
  while (DigitAt(h, h.position)) {
    integer = integer * 10u + static_cast<uint32_t>(h.text[h.position] - '0');
    ++h.position;
  }
  if (h.position < h.length && h.text[h.position] == '.') {
    const int symbol = MatchTokenList(tok, h, h.symbols, h.position, h.exactCase != 0, nullptr);
    if (symbol <= 1) {
      ++h.position;
      while (DigitAt(h, h.position)) ++h.position;
      real = true;
    }
  }
  if (h.position < h.length && (h.text[h.position] == 'e' || h.text[h.position] == 'E')) {
    ++h.position;
    if (h.position < h.length && h.text[h.position] == '-') ++h.position;
    if (!DigitAt(h, h.position)) return kTokBadCharacter;
    while (DigitAt(h, h.position)) ++h.position;
    real = true;
  }
  if (real) {
    double value = 0;
    int at = 0;
    ParseNumber(h.text + start, h.position - start, &at, &value);
    token->kind = kTokenReal;
    token->real = negative ? -value : value;
  } else {
    token->kind = kTokenInteger;
    token->integer = static_cast<int32_t>(negative ? 0u - integer : integer);
  }
  return kTokOk;
}

int ScanString(TokenizerHeader& h, const Entry& entry, TokenizerToken* token) {
  const char close = entry.text[1];
  const int mode = entry.value & 0xFF;
  ++h.position;  // the opening character
  const int start = h.position;
  token->kind = kTokenString;
  token->text = h.text + start;
  token->length = 0;
  while (true) {
    if (h.position >= h.length) return kTokOpenString;
    const char c = h.text[h.position];
    if (AtLineBreak(h)) {
      if ((entry.value & kMultiLineBit) == 0) return kTokOpenString;
      PassCharacter(h);
      continue;
    }
    if (mode == 2 && h.position > start && h.text[h.position - 1] == '\\') {
      ++h.position;
      continue;
    }
    if (c == close) {
      if (mode == 1 && h.position + 1 < h.length && h.text[h.position + 1] == close) {
        h.position += 2;
        continue;
      }
      token->length = h.position - start;
      if (entry.value & kHoldEndBit) return kTokStringHeld;
      ++h.position;
      return kTokOk;
    }
    ++h.position;
  }
}

int ScanToken(const void* tok, TokenizerHeader& h, TokenizerToken* token) {
  const bool exact = h.exactCase != 0;
  for (;;) {
    if (h.position >= h.length) return kTokEnd;
    if (!SkipComment(tok, h)) break;
  }
  int32_t value = 0;
  if (const int matched = MatchTokenList(tok, h, h.symbols, h.position, exact, &value)) {
    // A lone '.' before a digit starts a number instead.
    if (!(matched == 1 && h.text[h.position] == '.' && DigitAt(h, int64_t{h.position} + 1))) {
      h.position += matched;
      token->kind = kTokenSymbol;
      token->integer = value;
      return kTokOk;
    }
  }
  if (const int matched = MatchTokenList(tok, h, h.keywords, h.position, exact, &value)) {
    h.position += matched;
    token->kind = kTokenKeyword;
    token->integer = value;
    return kTokOk;
  }
  if (const int matched = MatchTokenList(tok, h, h.numberPrefixes, h.position, exact, &value)) {
    h.position += matched;
    return ScanPrefixedNumber(h, value, token);
  }
  const char c = h.text[h.position];
  if (IsDecimalDigit(c) || ((c == '-' || c == '.') && DigitAt(h, int64_t{h.position} + 1)))
    return ScanDecimalNumber(tok, h, token);
  bool isString = false;
  Entry delimiter{};
  WalkList(tok, h, h.stringDelimiters, [&](const Entry& entry) {
    isString = entry.length >= 2 && entry.text[0] == c;
    if (isString) delimiter = entry;
    return isString;
  });
  if (isString) return ScanString(h, delimiter, token);

  // A word: letters, digits and the characters of the first word-character entry.
  Entry extra{0, 0, 0, nullptr};
  if (h.wordChars != 0) ReadEntry(tok, h, h.wordChars, &extra);
  auto isWordChar = [&](char ch) {
    if (IsAsciiLetter(ch) || IsDecimalDigit(ch)) return true;
    return extra.text != nullptr && std::memchr(extra.text, ch, static_cast<size_t>(extra.length)) != nullptr;
  };
  const int start = h.position;
  while (h.position < h.length && isWordChar(h.text[h.position])) ++h.position;
  if (h.position == start) return kTokBadCharacter;
  token->kind = kTokenWord;
  token->text = h.text + start;
  token->length = h.position - start;
  return kTokOk;
}

}  // namespace

int InitTokenizer(void* block, int size) {
  if (block == nullptr || size < kTokenizerHeaderSize) return kTokNoRoom;
  TokenizerHeader h{};
  h.used = kTokenizerHeaderSize;
  h.capacity = size & ~3;
  h.exactCase = 1;
  h.markPosition = -1;
  h.markLine = -1;
  StoreHeader(block, h);
  return kTokOk;
}

void SetTokenizerCaseMode(void* tok, bool exact) {
  TokenizerHeader h = LoadHeader(tok);
  h.exactCase = exact ? 1 : 0;
  StoreHeader(tok, h);
}

int AddWordCharacters(void* tok, const char* text, int length) {
  return AddOne(tok, &TokenizerHeader::wordChars, 0, text, length);
}

int AddNumberPrefix(void* tok, int base, const char* text, int length) {
  // A base below 2 would read no digit at all; it is kept as given.
  if (base >= 37) return kTokBadBase;
  return AddOne(tok, &TokenizerHeader::numberPrefixes, base, text, length);
}

int AddSymbolToken(void* tok, int value, const char* text, int length) {
  return AddOne(tok, &TokenizerHeader::symbols, value, text, length);
}

int AddKeywordToken(void* tok, int value, const char* text, int length) {
  return AddOne(tok, &TokenizerHeader::keywords, value, text, length);
}

int AddSymbolTokenList(void* tok, const char* text, int length) {
  return AddWordList(tok, &TokenizerHeader::symbols, text, length);
}

int AddKeywordTokenList(void* tok, const char* text, int length) {
  return AddWordList(tok, &TokenizerHeader::keywords, text, length);
}

int AddLineComment(void* tok, const char* text, int length) {
  return AddOne(tok, &TokenizerHeader::lineComments, 0, text, length);
}

int AddBlockComment(void* tok, const char* text, int length) {
  return AddOne(tok, &TokenizerHeader::blockComments, 0, text, length);
}

int AddStringDelimiters(void* tok, int escapeMode, bool multiLine, bool holdEnd, const char* chars,
                        int length) {
  length = SourceTextLength(chars, length);
  if (chars == nullptr || length < 1) return kTokNoRoom;
  const char pair[2] = {chars[0], length >= 2 ? chars[1] : chars[0]};
  const int value = escapeMode + (multiLine ? kMultiLineBit : 0) + (holdEnd ? kHoldEndBit : 0);
  return AddOne(tok, &TokenizerHeader::stringDelimiters, value, pair, 2);
}

int SetTokenizerText(void* tok, const char* text, int length) {
  TokenizerHeader h = LoadHeader(tok);
  length = SourceTextLength(text, length);
  h.text = length >= 0 ? text : nullptr;
  h.length = text != nullptr && length > 0 ? length : 0;
  h.position = 0;
  h.line = 1;
  h.markPosition = -1;
  StoreHeader(tok, h);
  return kTokOk;
}

int NextToken(void* tok, TokenizerToken* token) {
  TokenizerHeader h = LoadHeader(tok);
  if (h.text == nullptr) return kTokNoText;
  h.markPosition = h.position;
  h.markLine = h.line;
  SkipTokenizerBlanks(h);
  TokenizerToken scanned{};
  const int status = ScanToken(tok, h, &scanned);
  StoreHeader(tok, h);
  if (token != nullptr) *token = scanned;
  return status;
}

int UngetToken(void* tok) {
  TokenizerHeader h = LoadHeader(tok);
  if (h.markPosition < 0) return kTokNothingToUnget;
  h.position = h.markPosition;
  h.line = h.markLine;
  h.markPosition = -1;
  h.markLine = -1;
  StoreHeader(tok, h);
  return kTokOk;
}

int GetTokenStartLine(void* tok) { return LoadHeader(tok).markLine; }

}  // namespace oxe
