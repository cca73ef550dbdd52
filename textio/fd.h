// Numbered file descriptors: 0 input, 1 output, 2 error output, 3 the command
// prompt, 6 capture into a buffer the host installs; libraries reserve further
// numbers in blocks. Output to 1 and 2 follows the context's redirection table.
#pragma once

namespace oxe {

struct InterpContext;

inline constexpr int kFdInput = 0;
inline constexpr int kFdOutput = 1;
inline constexpr int kFdError = 2;
inline constexpr int kFdPrompt = 3;
inline constexpr int kFdCapture = 6;

// Writes `length` bytes (-1: NUL-terminated) to a descriptor.
int WriteToFd(InterpContext* ctx, int fd, const char* bytes, int length);

// Writes one end of line in the style of the "+write" record that accepts the
// descriptor (LF, CR LF or CR); descriptor 6 captures an LF.
int WriteNewlineToFd(InterpContext* ctx, int fd);

// Installs (or, with a null buffer, removes) the capture buffer of descriptor 6.
// *length counts the bytes captured so far; the engine never writes a NUL.
void SetCaptureBuffer(InterpContext* ctx, char* buffer, int capacity, int* length);

}  // namespace oxe
