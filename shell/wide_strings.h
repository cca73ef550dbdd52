// Strings of the shell's own memory (window titles, settings, dialog texts)
// between UTF-8 and 16-bit characters, as the interpreter's strings hold them.
#pragma once

#include <string>

namespace oxe {

using Utf16String = std::u16string;

// Invalid bytes are skipped.
Utf16String Utf8ToWide(const char* bytes, int length);
Utf16String Utf8zToWide(const char* bytes);
std::string WideToUtf8(const Utf16String& text);

// The length of the longest start of the bytes that holds at most `most`
// bytes and ends at a character boundary: a sequence that would be cut is
// left out whole.
int Utf8CutLength(const char* bytes, int length, int most);

}  // namespace oxe
