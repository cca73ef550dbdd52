// The dense matrix builtins that call LAPACK and BLAS. A host puts them in
// front of the core library's builtins of the same names: the records of
// LapackBuiltinTable, or each one found by LapackBuiltinRecord.
#pragma once

#include <cstdint>

#include "engine/extensions/extensions.h"

namespace oxe {

struct InterpContext;

namespace lapack {

int LuBuiltin(InterpContext* ctx, int nargin, int nargout, intptr_t selector);
int InvBuiltin(InterpContext* ctx, int nargin, int nargout, intptr_t selector);
int DetBuiltin(InterpContext* ctx, int nargin, int nargout, intptr_t selector);
int RcondBuiltin(InterpContext* ctx, int nargin, int nargout, intptr_t selector);
int PinvBuiltin(InterpContext* ctx, int nargin, int nargout, intptr_t selector);
int MtimesBuiltin(InterpContext* ctx, int nargin, int nargout, intptr_t selector);
int MldivideBuiltin(InterpContext* ctx, int nargin, int nargout, intptr_t selector);
int MrdivideBuiltin(InterpContext* ctx, int nargin, int nargout, intptr_t selector);
int QrBuiltin(InterpContext* ctx, int nargin, int nargout, intptr_t selector);
int CholBuiltin(InterpContext* ctx, int nargin, int nargout, intptr_t selector);
int HessBuiltin(InterpContext* ctx, int nargin, int nargout, intptr_t selector);
int BalanceBuiltin(InterpContext* ctx, int nargin, int nargout, intptr_t selector);
int SvdBuiltin(InterpContext* ctx, int nargin, int nargout, intptr_t selector);
// selector 'c' for cond, 'r' for rank.
int CondRankBuiltin(InterpContext* ctx, int nargin, int nargout, intptr_t selector);
int OrthBuiltin(InterpContext* ctx, int nargin, int nargout, intptr_t selector);
int NullBuiltin(InterpContext* ctx, int nargin, int nargout, intptr_t selector);
int EigBuiltin(InterpContext* ctx, int nargin, int nargout, intptr_t selector);
int SchurBuiltin(InterpContext* ctx, int nargin, int nargout, intptr_t selector);
// selector 'l' for logm, 's' for sqrtm.
int MatrixFunctionBuiltin(InterpContext* ctx, int nargin, int nargout, intptr_t selector);
int QzBuiltin(InterpContext* ctx, int nargin, int nargout, intptr_t selector);

}  // namespace lapack

inline constexpr int kLapackBuiltinCount = 22;

// "!lapack", "=lapack" and the built records in alphabetical order, ended by
// the terminator: a table to register in front of the core table.
const ExtFunctionRecord* LapackBuiltinTable();

// The built record of that name, or null for a name outside the library.
const ExtFunctionRecord* LapackBuiltinRecord(const char* name);

}  // namespace oxe
