// Cutting a value held by a variable short at the end of its storage order,
// where it lives in the variable's cell: c(end) = [] and c(k:end) = [] on a
// list or a cell array that is a vector, so that popping the end of one used
// as a stack costs the elements popped, not a copy of the whole value. The
// plain case only; every other deletion is left, untouched, to the general
// path, which gives the same result.
#pragma once

#include <cstdint>

namespace oxe {

struct Designated;
struct InterpContext;

// Gives back the spare room of the block of a variable's cell whose root
// record now takes `used` cells, once the block has become much too large
// for it (a little room past a short value stays for it to grow again).
void GiveBackSpareRoom(InterpContext* ctx, int32_t block, int64_t used);

// x(k:end) = [] through a reference (one index, `m` index values above the
// reference, the right-hand side below it) whose designated element `e` is
// the variable's whole value, a list or a 1-by-n or n-by-1 cell array: the
// index a real run k, k + 1, ... that ends the value, the right-hand side an
// empty array, something left. The elements deleted end the cell, so the
// value is cut short where it lies and what the engine remembers of the list
// follows. False, having changed nothing, when the general path must decide;
// *status otherwise.
bool CutListEndInPlace(InterpContext* ctx, const Designated& e, int n, int mask, int m, int* status);

}  // namespace oxe
