// Byte-string primitives shared by every subsystem: length, bounded copy,
// comparison with optional ASCII case folding, search, extension lists,
// appenders over a bounded buffer with a running position, and one UTF-8
// character in each direction.
//
// A negative length means a NUL-terminated string. The appenders write at
// buf[*position] and advance it; they never write the terminating NUL, and all
// but AppendUtf8Char keep the last element of the buffer free for it. Text that
// does not fit is cut off silently.
#pragma once

#include <cstdint>
#include <cstring>

namespace oxe {

int StringLength(const char* s);
// Copies min(n, dstSize) bytes (n < 0: up to the NUL); the areas may overlap.
// Writes a NUL only when the copy is shorter than dstSize. Returns the bytes copied.
int CopyStringBounded(char* dst, int dstSize, const char* src, int n);
bool EqualStrings(const char* a, int lenA, const char* b, int lenB, bool foldCase);
int FindSubstring(const char* text, int textLen, const char* pattern, int patternLen);
// True when the 16-bit characters are exactly the NUL-terminated ASCII word:
// no character is narrowed, so a wide character never passes for a letter.
bool EqualsAsciiWord(const uint16_t* chars, int length, const char* word);
// extensionList: NUL-terminated entries without dots, ended by an empty entry.
bool HasExtensionInList(const char* name, int nameLen, const char* extensionList,
                        bool foldCase);
void AppendCString(char* buf, int* position, const char* s, int size);
void AppendBytes(char* buf, int* position, const char* src, int n, int size);
void AppendRepeatedChar(char* buf, int* position, char c, int n, int size);
void AppendRepeatedChar16(uint16_t* buf, int* position, uint16_t c, int n, int size);
// A byte that continues a UTF-8 sequence (10xxxxxx) rather than starting one.
inline bool IsUtf8Continuation(unsigned char byte) { return (byte & 0xC0) == 0x80; }

// The length of a text passed with its length, or with a negative length
// when NUL-terminated; 0 for no text.
inline int TextLength(const char* text, int length) {
  if (text == nullptr) return 0;
  return length < 0 ? static_cast<int>(std::strlen(text)) : length;
}
// Writes the 1- to 3-byte UTF-8 form of c when at least 3 bytes are free.
void AppendUtf8Char(char* buf, int* position, uint16_t c, int size);
// Decodes one character at data[*position] (position 0 when null); on an
// invalid sequence writes nothing to *c, advances by one and answers false.
bool DecodeUtf8Char(const unsigned char* data, int len, int* position, uint16_t* c);

}  // namespace oxe
