// Character sets: the declaration a source text may carry on its first two
// lines ("charset=" in a % or // comment), the converter between the
// runtime's character-set codes, and the UTF-8 / UTF-16 routines the shell
// uses to pass text between the interpreter (UTF-8 bytes) and wide strings.
// Characters are 16-bit code units; nothing beyond U+FFFF is read or made.
#pragma once

#include <cstdint>

namespace oxe {

struct InterpContext;

enum CharsetCode : int {
  kCharsetNone = 0,
  kCharsetAscii = 2,
  kCharsetUtf8 = 3,
  kCharsetUtf16Marked = 4,  // FE FF, then big-endian pairs
  kCharsetUtf16Big = 5,
  kCharsetUtf16Little = 6,  // 7 is taken as 6
  kCharsetLatin1 = 8,       // "iso-8859-1", read with the 0x80-0x9F extensions
  kCharsetMacRoman = 9,
  kCharsetUnknown = 308,    // also the status of an unknown declared name
};

// The declared name: found within the first two lines of `text`; *name
// points into the text.
bool FindCharsetDeclaration(const char* text, int length, const char** name, int* nameLength);
// 0 without a declaration, 3, 8, 9, or 308 for a name not known here.
int GetDeclaredCharset(const char* text, int length);
// True when the declared set is not UTF-8 (8, 9 or an unknown name).
bool NeedsCharsetConversion(const char* text, int length);
int64_t GetUtf8ConvertedSize(const char* text, int length);

// Room in bytes for `length` bytes of `from` converted to `to`; `generous`
// allows for the widest encodings. Computed in 64 bits: it can exceed an int.
int64_t ConvertedSizeBound(int64_t length, int from, int to, bool generous);
// Converts `length` bytes; `destination` may be null (only counts) or the
// source itself (converted in place, the area holding the bound). Characters
// the target cannot hold become `replacement` when it is not 0, else are
// dropped. An unknown source code produces nothing.
void ConvertCharset(const char* source, int length, int fromCode, char* destination,
                    int* outLength, int toCode, char replacement);
bool IsValidInCharset(const char* bytes, int length, int code);
int CharsetCharCount(const char* bytes, int length, int code);

// --- UTF-8 steps ---------------------------------------------------------------------
// Advances over one valid sequence of one to three bytes.
bool IsValidUtf8Step(const unsigned char* bytes, int length, int* position);
// One character; an invalid byte gives 0 and is skipped. False at the end.
bool DecodeUtf8CharLenient(const unsigned char* bytes, int length, int* position, uint16_t* c);
// Bytes of c in UTF-8 (1 to 3); written to `out` when it is not null.
int EncodeUtf8Char(uint16_t c, unsigned char* out);

// The "+convertcharset" hook: converts a source text with a declared set to
// UTF-8 in place. 0 (also when nothing is to be done), 308 for an unknown
// name, 3 when `capacity` cannot hold the result; the text is then untouched.
int ConvertCharsetHook(InterpContext* ctx, char* buffer, int capacity, int* length,
                       intptr_t cookie);

// --- 16-bit text to UTF-8 ----------------------------------------------------------
// `destination` holds 3 x count + 1 bytes; the result is NUL-terminated.
void Utf16ToUtf8(const uint16_t* chars, int count, char* destination);

}  // namespace oxe
