// The descriptor builtins: binary reading and writing on descriptors and in
// memory (fread, sread, fwrite, swrite, bwrite), closing, the redirection of
// descriptors 1 and 2, and the control requests of the descriptor hooks
// (fflush, fseek, frewind, ftell, feof, clc, fionread).
//
// Binary data is described by a precision name ("int8" .. "uint64", "char",
// "uchar", "single", "double", each also with ";l" for little-endian and ";b"
// for big-endian order; little-endian without a suffix). Arrays are filled
// and emptied in storage order, row by row. A refused request leaves its
// inputs as they were; a read that has to give up after taking bytes puts
// the descriptor back where it stood, so that the repeat reads them again.
#pragma once

#include <cstdint>

namespace oxe {

struct BuiltinCall;
struct InterpContext;

// 53 fread (fromMemory 0) and 54 sread (1): (source [, size [, precision]]).
int FreadBuiltin(InterpContext* ctx, BuiltinCall call);
// 55 fwrite ('f'), 56 swrite ('s'), 57 bwrite ('b').
int FwriteBuiltin(InterpContext* ctx, BuiltinCall call);
int FcloseBuiltin(InterpContext* ctx, BuiltinCall call);
int RedirectBuiltin(InterpContext* ctx, BuiltinCall call);
int FflushBuiltin(InterpContext* ctx, BuiltinCall call);
// 61 fseek (fd, offset [, origin]); 62 frewind comes as (n 1, m 0).
int FseekBuiltin(InterpContext* ctx, BuiltinCall call);
int FtellBuiltin(InterpContext* ctx, BuiltinCall call);
int FeofBuiltin(InterpContext* ctx, BuiltinCall call);
int ClcBuiltin(InterpContext* ctx, BuiltinCall call);
// fionread(fd): bytes available, from the hook or else from seeks; -1 when
// the descriptor answers a read/write error.
int FionreadBuiltin(InterpContext* ctx, int nargin, int nargout, intptr_t cookie);

}  // namespace oxe
