// Transposition of the top value: rows and columns swap, complex values are
// not conjugated. Serves the transpose builtin and the numerical libraries.
#pragma once

namespace oxe {

struct InterpContext;

// Replaces the top 2-D value of any numeric, character or logical class by its
// transpose. 25 for arrays of other than two dimensions; 45 for other kinds.
// A failed push leaves the input in place.
int TransposeTop(InterpContext* ctx);

}  // namespace oxe
