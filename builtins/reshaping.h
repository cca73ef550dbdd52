// Reshaping, permuting, replicating, grids, ranges and index conversion:
// reshape, squeeze, permute, ipermute, repmat, ndgrid, meshgrid, linspace,
// logspace, sub2ind and ind2sub. Storage order is the engine's (rows first,
// then pages), so reshape(1:6, 2, 3) is [1 2 3; 4 5 6] and linear indices
// count along rows. Result sizes are computed in 64 bits and refused with
// 109 beyond what an array may hold; empty results are 0-by-0.
#pragma once

namespace oxe {

struct BuiltinCall;
struct InterpContext;

int ReshapeBuiltin(InterpContext* ctx, BuiltinCall call);  // reshape, squeeze (selector -1)
int PermuteBuiltin(InterpContext* ctx, BuiltinCall call);  // permute (0), ipermute (1)
int RepmatBuiltin(InterpContext* ctx, BuiltinCall call);
int NdgridBuiltin(InterpContext* ctx, BuiltinCall call);  // ndgrid, meshgrid
int LinspaceBuiltin(InterpContext* ctx, BuiltinCall call);  // linspace, logspace
int Sub2indBuiltin(InterpContext* ctx, BuiltinCall call);
int Ind2subBuiltin(InterpContext* ctx, BuiltinCall call);

}  // namespace oxe
