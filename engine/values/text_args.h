// Strings across the engine API. Inside the engine a string is a character
// array of 16-bit codes; libraries, the host and the system speak 8-bit text,
// 16-bit text, UTF-8 or the source character set. These push text given in
// any of those forms, let a builtin write text of unknown length straight into
// the data stack and then commit it as a string, and hand a string argument
// out as 8-bit text. A length of -1 means NUL-terminated.
#pragma once

#include <cstdint>

namespace oxe {

struct InterpContext;

int PushByteString(InterpContext* ctx, int length, const char* text);
int PushWideString(InterpContext* ctx, int length, const uint16_t* text);
int PushUtf8String(InterpContext* ctx, int length, const char* text);
int PushCharsetString(InterpContext* ctx, int length, const char* text);

// Reserved buffers: the buffer is the top value until it is committed, and
// nothing is pushed in between. *length -1 asks for all free space but 24
// characters, -2 for half of it; the length reserved is written back (in
// bytes for the UTF-8 and character-set buffers).
int ReserveByteStringBuffer(InterpContext* ctx, int* length, char** buffer);
void CommitByteStringBuffer(InterpContext* ctx, int n);
int ReserveWideStringBuffer(InterpContext* ctx, int* length, uint16_t** buffer);
void CommitWideStringBuffer(InterpContext* ctx, int n);
// The committed 1-by-n string on top becomes a reserved buffer again over
// all free space but 24 characters (at least its n), its n characters kept
// at the front: a writer can commit what it has, push and pop above it, and
// go on writing.
int ReopenWideStringBuffer(InterpContext* ctx, int* length, uint16_t** buffer);
int ReserveUtf8Buffer(InterpContext* ctx, int* length, char** buffer);
int CommitUtf8Buffer(InterpContext* ctx, int n);
int ReserveCharsetBuffer(InterpContext* ctx, int* length, char** buffer);
int CommitCharsetBuffer(InterpContext* ctx, int n);

// Copies the low byte of each character of a string argument. With `length`
// the text is not terminated and may fill the buffer; without it a NUL
// follows. 109 when it does not fit (the length is written first).
int GetByteStringArg(InterpContext* ctx, int depth, char* buffer, int size, int* length);
int PopByteString(InterpContext* ctx, char* buffer, int size, int* length);
// Narrows a string argument to NUL-terminated 8-bit text inside its payload.
int GetByteStringInPlace(InterpContext* ctx, int depth, char** text, int* length);
// Replaces a string argument by a uint8 array of its bytes (through the
// context's encoder, else the low bytes), with a final NUL when asked.
int ConvertArgToByteString(InterpContext* ctx, int depth, bool terminator, uint8_t** bytes,
                           int* length);

// A string argument as source text for the compiler: its bytes written into
// the free data stack from unit `unit` on, through the context's encoder
// (8-bit text without one), so that the compiler's reading of string
// literals gives every character back. *length receives the byte count.
// 107 for a character the source text cannot carry (above 255 without an
// encoder, or one the encoder does not give back), 3 when the free data
// stack is too small, 46 for no string.
int EncodeSourceTextArg(InterpContext* ctx, int depth, int32_t unit, int* length);

// --- Names -------------------------------------------------------------------------
// A string that must be a name (a function, a variable, an error identifier)
// is taken only when it holds nothing but a name's characters (ASCII letters,
// digits and '_') and those of `extra`: narrowing any other character to a
// byte could turn it into another name.
bool IsNameStringArg(InterpContext* ctx, int depth, const char* extra);
// True when a string argument narrows to bytes without loss: no NUL and no
// character above 255.
bool IsByteStringArgLossless(InterpContext* ctx, int depth);
// GetByteStringArg for such a string; 107 when it holds another character.
int GetNameStringArg(InterpContext* ctx, int depth, const char* extra, char* buffer, int size,
                     int* length);

// --- Paths -------------------------------------------------------------------------
// A string argument as a file name, path or URL: the UTF-8 encoding of its
// characters (a surrogate pair is one character of four bytes), followed by
// a NUL. Nothing is ever narrowed: 107 for a NUL or an unpaired surrogate,
// 109 when it does not fit `size` bytes with its NUL (*length, when given,
// then holds the bytes needed without the NUL), 45 for no string.
int GetPathStringArg(InterpContext* ctx, int depth, char* buffer, int size, int* length);

}  // namespace oxe
