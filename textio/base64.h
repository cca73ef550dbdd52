// The base64 codec (standard alphabet, '=' as pad) and the base64encode and
// base64decode builtins. The decoder reads outside text (data files,
// embedded files): it never reads past the length it is given.
#pragma once

#include <cstdint>

namespace oxe {

struct InterpContext;

// Encodes `count` bytes: four characters per group of three bytes, a line
// feed before every 61st character of the output (after each 60), "==" or
// "=" after a last group of one or two bytes, nothing else. False when
// `size` is too small (*length then holds what was written).
bool Base64Encode(const uint8_t* bytes, int64_t count, char* out, int64_t size, int64_t* length);
// The exact length Base64Encode writes for `count` bytes.
int64_t Base64EncodedLength(int64_t count);

// Decodes the group at *position: characters other than '0'..'z', '+', '/'
// and '=' are separators and skipped; '=' or the end of the text may stand
// for the third and fourth characters. *count receives 0 to 3 bytes; the
// position moves past what was read.
void DecodeBase64Group(const char* text, int64_t length, int64_t* position, uint8_t out[3],
                       int* count);
// Decodes groups while text remains and stops after the first group that
// yields fewer than 3 bytes (nothing after the pad counts). False when `size`
// has no room for 3 more bytes before a group.
bool Base64Decode(const char* text, int64_t length, uint8_t* out, int64_t size, int64_t* written);

// base64encode(x), base64decode(x): x a string (low bytes) or an integer or
// logical array (its bytes); replaced by a string of the output bytes. 46
// for another value, 3 when the result does not fit the data stack.
// Library record functions.
int Base64EncodeBuiltin(InterpContext* ctx, int nargin, int nargout, intptr_t selector);
int Base64DecodeBuiltin(InterpContext* ctx, int nargin, int nargout, intptr_t selector);

}  // namespace oxe
