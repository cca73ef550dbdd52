// Growing a value held by a variable by one element at the end of its
// storage order, where it lives in the variable's cell: c{end+1} = v,
// c(end+1) = {v}, s(end+1).f = v, s(end+1) = ch. The cell keeps spare room
// (cell_edit.h) and the length and end of a list are remembered
// (list_memory.h), so that each append costs the same however long the
// value is. Each function here does only the plain case and leaves every
// other one, untouched, to the general path, which gives the same result.
#pragma once

#include <cstdint>

namespace oxe {

struct Designated;
struct InterpContext;

// The element step with one subscript `sub` (0-based) on the list, cell
// array or structure array the reference at `refDepth` designates, when
// that element exists (nothing to prepare) or is the one just past the end
// of a vector (an open [] element, a group of [] fields for a structure
// array, is appended in place). *handled is false, nothing changed, when
// the general preparation must decide.
int PrepareVectorElementStep(InterpContext* ctx, int refDepth, int32_t sub, bool* handled);

// The record of element `p` (0-based) of the container `e` held in a cell,
// whose element groups hold `group` records: the last element is found from
// what is remembered of the list; null for any other (the caller walks).
const unsigned char* RememberedLastElement(InterpContext* ctx, const Designated& e, int64_t numel,
                                           int group, int64_t p);

// x(i) = v through a reference, for one real scalar subscript i: a cell
// array with a 1x1 cell v gaining element i just past its end (a row or a
// column), or a character array with a 1x1 character v, written in place
// or appended. False when the general path must decide; *status otherwise.
bool AssignElementInPlace(InterpContext* ctx, int n, int mask, int* status);

}  // namespace oxe
