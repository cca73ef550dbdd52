// The source character set: how text that enters or leaves as bytes becomes
// 16-bit characters and back. 'u' selects UTF-8, 's' and 'G' double-byte
// text; any other letter leaves text 8-bit (each byte one character, each
// character written as its low byte).
#pragma once

#include <cstdint>

namespace oxe {

struct InterpContext;

void SetSourceCharset(InterpContext* ctx, char letter);
// 'u', 's' or 'G' by the installed decoder; '8' when there is none.
char GetSourceCharset(InterpContext* ctx);
int GetByteOrderMarkLength(InterpContext* ctx, const unsigned char* text, int length);
// Encodes `count` characters into `out` (NUL-terminated), each line feed
// written in the host's style: 0 CR, 1 LF, 2 CR LF, any other dropped. True
// when the whole text fitted. `text` and `out` may be the same buffer.
bool EncodeOutputText(InterpContext* ctx, int style, const uint16_t* text, int count, char* out,
                      int outSize, int* outLength);

}  // namespace oxe
