// engine/descriptors/ is this header and its source alone.
//
// Numbered file descriptors: 0 input, 1 output, 2 error output, 3 the command
// prompt, 6 capture into a buffer the host installs; libraries reserve further
// numbers in blocks. The interpreter opens nothing itself: every request is
// offered to the hook records of the registered extension tables, in list
// order, until one does not pass it on with 302. Output to 1 and 2 follows the
// context's redirection table.
#pragma once

#include <cstdint>

namespace oxe {

struct InterpContext;

inline constexpr int kFdInput = 0;
inline constexpr int kFdOutput = 1;
inline constexpr int kFdError = 2;
inline constexpr int kFdPrompt = 3;
inline constexpr int kFdCapture = 6;
inline constexpr int kFdAll = -1;  // CloseFd: every descriptor
inline constexpr int kFirstLibraryFd = 1024;

// Requests of the "+iocontrol" hooks; the value is an in/out 32-bit integer.
enum IoControlCode : int {
  kIocAtEnd = 0,         // out: nonzero at or past the end
  kIocSeekStart = 1,     // in: offset
  kIocSeekCurrent = 2,   // in: offset
  kIocSeekEnd = 3,       // in: offset
  kIocTell = 4,          // out: position in bytes
  kIocFlush = 5,
  kIocClear = 6,         // the clc builtin
  kIocBeforeBinaryRead = 7,  // a notice; the answer is ignored
  kIocAvailable = 8,     // out: bytes available for reading
};

// The hooks' own signatures; their records store them cast to ExtFn. Each
// answers 0 when it served the request and 302 when the descriptor is not
// its own; `cookie` is the record's selector word or the default cookie.
// "+write": the record's minimum-inputs byte chooses its end of line (1 LF,
// 2 CR LF, any other value CR).
using WriteHookFn = int (*)(InterpContext* ctx, int fd, const char* bytes, int length,
                            intptr_t cookie);
// "+read": 306 at the end of the data. The record's minimum-inputs byte is 1
// for a hook that reads whole lines itself; with 0, a line-mode read asks it
// for one byte at a time.
using ReadHookFn = int (*)(InterpContext* ctx, int fd, char* buffer, int capacity, int* count,
                           intptr_t cookie);
// "+fclose": descriptor -1 closes all of the hook's descriptors.
using CloseHookFn = int (*)(InterpContext* ctx, int fd, intptr_t cookie);
// "+iocontrol": 1000 for a code the hook does not support.
using IoControlHookFn = int (*)(InterpContext* ctx, int fd, int code, int32_t* value,
                                intptr_t cookie);
// "+iocbuffering": mode 1 holds the descriptor's output, 0 releases it.
using BufferingHookFn = int (*)(InterpContext* ctx, int fd, uint8_t mode, intptr_t cookie);

// --- Output ---------------------------------------------------------------------
// Writes `length` bytes (negative: up to the NUL) to a descriptor. Descriptor
// 6 appends to the capture buffer (3 when it would overflow; nothing stored).
// Without any "+write" record, output to 1, 2 and 3 vanishes quietly.
int WriteToFd(InterpContext* ctx, int fd, const char* bytes, int length);
// One end of line in the style of the "+write" record that takes it.
int WriteNewlineToFd(InterpContext* ctx, int fd);
// The number as conversion 'g' with the display digit count.
int WriteNumberToFd(InterpContext* ctx, int fd, double x);
// Holds (mode 1) or releases (0) a descriptor's output around a block of
// lines; 302 when no hook answers, which callers ignore.
int SetFdBuffering(InterpContext* ctx, int fd, int mode);
// The end of line of the first "+write" record that accepts fd (after the
// redirection of 1 and 2), as a NUL-terminated text in `out` (LF when no
// record accepts it, and for the capture descriptor).
void GetFdNewline(InterpContext* ctx, int fd, char out[3]);
void GetStdoutNewline(InterpContext* ctx, char out[3]);  // of descriptor 1
// 0 when a display can be written to fd (after redirection: descriptors below
// 7, or one that a "+write" record accepts); 302 or the hook's answer else.
int CheckDisplayFd(InterpContext* ctx, int fd);

// --- Input, control and closing -------------------------------------------------
// Reads into buffer: the whole request from a hook that reads lines itself,
// or, in line mode, byte by byte up to and including the end of the line (a
// CR or LF stored as LF). 502 from a line-mode read that has to wait; 306 for
// descriptor 0 when nobody serves it.
int ReadFromFd(InterpContext* ctx, int fd, char* buffer, int capacity, bool lineMode, int* count);
// Closes a descriptor, or every descriptor with kFdAll.
int CloseFd(InterpContext* ctx, int fd);
// Sends a control code; for kIocTell and kIocAvailable *out receives the
// value, for kIocAtEnd *atEnd whether it is nonzero. 302 when nobody owns fd.
int IoControlFd(InterpContext* ctx, int fd, int code, int value, int* out, bool* atEnd);

// --- Settings ---------------------------------------------------------------------
// The first number of a fresh block of n descriptors.
int AllocateFds(InterpContext* ctx, int n);
// Output to 1 or 2 goes to `target`; with `copy`, to fd itself first and then
// to the target as well. 302 for any other descriptor.
int SetFdRedirection(InterpContext* ctx, int fd, int target, bool copy);
// Installs (or, with a null buffer, removes) the capture buffer of descriptor
// 6. *length counts the bytes captured so far; no NUL is ever written.
int SetOutputCapture(InterpContext* ctx, char* buffer, int capacity, int* length);
// The same, by the name the test host uses.
inline void SetCaptureBuffer(InterpContext* ctx, char* buffer, int capacity, int* length) {
  SetOutputCapture(ctx, buffer, capacity, length);
}

}  // namespace oxe
