// Strings of the shell's own memory (window titles, settings, dialog texts)
// between UTF-8 and 16-bit characters, as the interpreter's strings hold them.
#pragma once

#include <string>

namespace oxe {

using WideString = std::u16string;

// Invalid bytes are skipped.
WideString Utf8ToWide(const char* bytes, int length);
WideString Utf8zToWide(const char* bytes);
std::string WideToUtf8(const WideString& text);

}  // namespace oxe
