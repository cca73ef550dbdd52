// An extension record that stands for a core builtin: a library whose
// table must hold a record of that name (so that its place and count stay)
// gives it this function and the builtin's opcode as selector word. A call
// of the record runs the builtin; the compiler compiles an operator that
// finds such a record as the builtin itself, so that the machine's paths
// for scalars stay.
#pragma once

#include <cstdint>

namespace oxe {

struct InterpContext;

int CallBuiltinStandIn(InterpContext* ctx, int nargin, int nargout, intptr_t opcode);

}  // namespace oxe
