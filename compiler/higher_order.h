// Library builtins that call a function argument and are re-entered with
// its results (see engine/frames/reentry.h for the protocol): apply, cellfun,
// arrayfun, map. Each has the extension-record signature
// fn(ctx, nargin, nargout, cookie); a negative nargin is a re-entry.
#pragma once

#include <cstdint>

namespace oxe {

struct InterpContext;

// apply(fun, args [, nout] [, named]): fun called once with the elements of
// args (and the named structure's fields as named arguments); the list of
// its outputs.
int ApplyBuiltin(InterpContext* ctx, int nargin, int nargout, intptr_t cookie);
// cellfun(fun, c, x2, ...): fun(c{i}, x2, ...) per element, each a scalar
// of one class, gathered into an array of c's shape.
int CellfunBuiltin(InterpContext* ctx, int nargin, int nargout, intptr_t cookie);
// arrayfun(fun, A1, ...): fun per element position of arrays of one size;
// output j gathered into array j of that size.
int ArrayfunBuiltin(InterpContext* ctx, int nargin, int nargout, intptr_t cookie);
// map(fun, c1, ...): fun per element of the collections (those of one
// element serve every call); output j gathered into list j.
int MapBuiltin(InterpContext* ctx, int nargin, int nargout, intptr_t cookie);
// fevalx(fun, a1, ...): fun called once with its arguments repeated along
// their singleton dimensions to one common size; fun's outputs.
int FevalxBuiltin(InterpContext* ctx, int nargin, int nargout, intptr_t cookie);

}  // namespace oxe
