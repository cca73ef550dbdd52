// The file library: fopen and the four descriptor hooks that make its
// descriptors work with every descriptor builtin. Up to 32 files are open at
// once; slot k is descriptor F + k, F being the first number of a block of
// 1024 the library reserves on its first fopen.
//
// In text mode line ends become CR LF on writing (LF, CR and CR LF alike,
// also when a CR and its LF arrive in separate writes) and CR LF, CR and LF
// become LF on reading (also when the pair is split between two reads).
// Reading and writing keep separate pending-CR flags, so that alternating
// reads and writes lose nothing.
//
// A file name is the UTF-8 text of the string's characters, used as it
// stands: relative names against the current directory, no expansion and no
// shell. The table of open files is process-wide.
#pragma once

#include <cstdint>

namespace oxe {

struct InterpContext;

// fopen(name [, mode]): the descriptor, or -1 when the file cannot be
// opened (a name holding a NUL or an unpaired surrogate included). Modes by
// their first two characters: r (read, the default), a (read-write, must
// exist, at its end), w (created or emptied, read-write), and t second for
// text mode. 305 when 32 files are open, 108 for another first character.
int FopenBuiltin(InterpContext* ctx, int nargin, int nargout, intptr_t cookie);

// The hooks, with the signatures of engine/descriptors/fd.h. Every descriptor that is
// not an open file of the library is passed on with 302. 303 stands for an
// error of the system; the control hook answers 12 for the codes it does not
// know (6 clear, 7 and 8 included).
int FileWriteHook(InterpContext* ctx, int fd, const char* bytes, int length, intptr_t cookie);
int FileReadHook(InterpContext* ctx, int fd, char* buffer, int capacity, int* count,
                 intptr_t cookie);
int FileCloseHook(InterpContext* ctx, int fd, intptr_t cookie);
int FileIoControlHook(InterpContext* ctx, int fd, int code, int32_t* value, intptr_t cookie);

// Closes every open file (a host's exit).
void CloseAllFiles();
// Closes every file and forgets the descriptor block, as at the start of a
// process (for a host that runs several engines one after another).
void ResetFileLibrary();

}  // namespace oxe
