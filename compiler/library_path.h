// The library search path: one process-wide list of entries separated by
// ';' along which the file library's "+readlib" hook turns a library name
// into candidate file names, and asks the host's open callback for each in
// turn. An empty entry stands for the name alone; in an entry "%f" stands
// for the name with its suffix, "%s" for the suffix with its dot, "%b" for
// the name alone and "%%" for '%'; an entry without them is a directory.
//
// The path and the directory separator are set by the host before libraries
// are read; they are shared by every context and not locked.
#pragma once

#include <cstdint>

namespace oxe {

struct InterpContext;

inline constexpr int kLibraryPathCapacity = 1023;  // characters, without the NUL
inline constexpr int kCandidateBytes = 256;
inline constexpr int kLongestCandidate = 254;

// The host's file-opening callback: reads the file `candidate` into buffer
// (null: only whether it can be opened) and stores its length. 0 when read;
// 3 when it does not fit the buffer (the search stops so that the host can
// grow and repeat); any other status tries the next candidate. schemeFlag is
// set for a candidate that begins like a URL ("http:").
using OpenLibraryFileFn = int (*)(const char* candidate, uint8_t schemeFlag, char* buffer,
                                  int bufferSize, int* length);

// Tries the directory of `reference` (when given), then every path entry.
// 0 when a candidate opened (it stays in candidateBuffer, a local buffer of
// 256 bytes when null), 300 when none did or there is no callback, 3 when the
// callback found a file too large for the buffer. A candidate longer than
// 254 characters is passed over.
int SearchLibraryPath(const char* name, const char* suffix, const char* reference,
                      char* candidateBuffer, OpenLibraryFileFn open, char* buffer,
                      int bufferSize, int* length, uint8_t* schemeFlag);

// The file library's "+readlib" hook; its cookie is the open callback. Only
// a name that is an identifier of at most 32 characters is looked for.
int ReadLibraryFromPath(InterpContext* ctx, const char* name, const char* suffix,
                        const char* reference, char* buffer, int bufferSize, int* length,
                        int* firstLine, int* sandboxed, intptr_t cookie);

// Reads function `name` (suffix "m") along the path: *length 0 when not found.
void ReadFunctionFromPath(InterpContext* ctx, const char* name, char* buffer, int bufferSize,
                          int* length, int* firstLine, int* sandboxed, OpenLibraryFileFn open);

// The candidate that opened for name and suffix (a process-wide buffer), or
// null.
const char* FindFileOnPath(InterpContext* ctx, const char* name, const char* suffix,
                           OpenLibraryFileFn open);

void SetPathSeparator(char separator);
// Replaces the path (length -1: NUL-terminated); answers the characters kept.
int SetLibraryPath(const char* text, int length);
// Appends ';' and the text, as far as the path has room.
void AppendLibraryPath(const char* text, int length);
// Copies the path without a NUL; answers the characters copied.
int GetLibraryPath(char* buffer, int size);

// True when the text begins with two or more ASCII letters and ':'.
bool HasSchemePrefix(const char* candidate);

}  // namespace oxe
