// A small configurable tokenizer for code that needs a lexer for a little
// language of its own. The caller configures it with texts (symbols,
// keywords, comment and string delimiters, number prefixes, extra word
// characters) and then cuts a text into integers, reals, prefixed numbers,
// strings, symbols, keywords and words, with line counting and a one-token
// step back.
//
// All state lives in one block of bytes that the caller supplies and that is
// used in place: a TokenizerHeader, then the configured entries, each
// {32-bit length, 32-bit offset of the next entry, 32-bit value, the text's
// bytes}. The scanned text belongs to the caller and must outlive the scan.
// It depends on nothing else in the engine; its statuses are its own small
// numbers (below), not engine error codes.
#pragma once

#include <cstdint>

namespace oxe {

enum TokenizerStatus : int {
  kTokOk = 0,
  kTokNoRoom = 1,          // block smaller than the header; no room for an entry
  kTokBadBase = 2,         // number prefix of base 37 or above
  kTokNoText = 3,          // NextToken before SetTokenizerText
  kTokEnd = 4,             // only blanks and comments were left
  kTokBadCharacter = 5,    // a character that starts no token; an exponent without digits
  kTokOpenString = 6,      // a string not closed before the end (of the line)
  kTokNothingToUnget = 7,
  kTokStringHeld = 8,      // a hold-end string was read up to its closing character
};

enum TokenKind : int32_t {
  kTokenInteger = 1,   // decimal integer, 32-bit wrapping
  kTokenPrefixed = 2,  // integer after a number prefix, 32-bit wrapping
  kTokenReal = 3,
  kTokenString = 5,
  kTokenSymbol = 6,   // an entry of the first token list: its value
  kTokenKeyword = 7,  // an entry of the second token list: its value
  kTokenWord = 8,
};

// The head of the block. Offsets count bytes from the block's start; 0 is
// "none". The text pointer is a host-side field, so the header is the size
// of this record (not a fixed 64 bytes), and so is the smallest block.
struct TokenizerHeader {
  int32_t used;      // bytes in use from the start of the block
  int32_t capacity;  // the block's size, rounded down to a multiple of 4
  int32_t exactCase; // 0: a capital in the text also matches the configured lower-case letter
  int32_t wordChars;
  int32_t numberPrefixes;
  int32_t symbols;
  int32_t keywords;
  int32_t stringDelimiters;
  int32_t lineComments;
  int32_t blockComments;
  const char* text;
  int32_t length;
  int32_t position;
  int32_t line;          // 1 at the start of the text
  int32_t markPosition;  // where the last NextToken started; -1 none
  int32_t markLine;
};

inline constexpr int kTokenizerHeaderSize = static_cast<int>(sizeof(TokenizerHeader));

struct TokenizerToken {
  int32_t kind;
  int32_t integer;     // kinds 1, 2, 6 and 7
  double real;         // kind 3
  const char* text;    // kinds 5 and 8: into the scanned text
  int32_t length;
};

// The block is any byte array of `size` bytes; the operations read and write
// the header by copying, so it needs no particular alignment.
int InitTokenizer(void* block, int size);
void SetTokenizerCaseMode(void* tok, bool exact);

// Every text with a length of -1 is NUL-terminated. An add that does not fit
// answers 1 and leaves the block unchanged; so does an empty delimiter pair.
int AddWordCharacters(void* tok, const char* text, int length);
int AddNumberPrefix(void* tok, int base, const char* text, int length);
// Texts of symbols, keywords, line comments and number prefixes may hold
// several alternatives separated by single spaces.
int AddSymbolToken(void* tok, int value, const char* text, int length);
int AddKeywordToken(void* tok, int value, const char* text, int length);
// Each space-separated word becomes an entry whose value is its position in
// the list (from 1 when the text begins with a space).
int AddSymbolTokenList(void* tok, const char* text, int length);
int AddKeywordTokenList(void* tok, const char* text, int length);
int AddLineComment(void* tok, const char* text, int length);
// "open close": the opening text, a space, the closing text.
int AddBlockComment(void* tok, const char* text, int length);
// escapeMode 1: a doubled closing character stands for itself; 2: a
// backslash keeps the next character. multiLine: line breaks may occur
// inside. holdEnd: the scan stops on the closing character with status 8.
int AddStringDelimiters(void* tok, int escapeMode, bool multiLine, bool holdEnd,
                        const char* chars, int length);

int SetTokenizerText(void* tok, const char* text, int length);
int NextToken(void* tok, TokenizerToken* token);
// Back to where the last NextToken started (once).
int UngetToken(void* tok);
int GetTokenStartLine(void* tok);

}  // namespace oxe
