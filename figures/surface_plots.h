// Surfaces and polygon meshes (mesh, surf, plotpoly): one polygon-mesh
// object, code 17, with the full style and then
//   flags, p (vertices per polygon), n, x[n], y[n], z[n],
//   colours (one or n values, or one or n triples as three planes; none
//   without colour data), zmin and zmax (only without colour data),
//   m (polygons), the m p vertex numbers (0-based) as 32-bit integers packed
//   two per slot, (m p) div 2 + 1 slots.
// The subplot becomes 3-D.
#pragma once

#include <cstdint>

#include "figures/plot_args.h"

namespace oxe {

struct InterpContext;
struct SubplotRecord;

// Mesh flag bits.
inline constexpr int32_t kMeshFlagFaces = 1;
inline constexpr int32_t kMeshFlagEdges = 2;
inline constexpr int32_t kMeshFlagTriangulate = 4;
inline constexpr int32_t kMeshFlagHeight = 0x10;
inline constexpr int32_t kMeshFlagValues = 0x20;
inline constexpr int32_t kMeshFlagRgb = 0x40;
inline constexpr int32_t kMeshFlagOneColour = 0x80;
inline constexpr int32_t kMeshFlagEdgesColoured = 0x100;
inline constexpr int32_t kMeshFlagEdgesStyled = 0x200;
inline constexpr int32_t kMeshFlagFacesColoured = 0x400;
inline constexpr int32_t kMeshFlagFacesStyled = 0x800;

// mesh (isSurf false) and surf: z or x, y, z; then colour, kind, style, id.
int PlotSurface(InterpContext* ctx, int nargin, SubplotRecord* subplot, bool isSurf,
                const PlotWindow& window);
// plotpoly: x, y, z, [colour], indices ("strip", "fan" or a matrix), [kind],
// [id], [style].
int PlotPolygons(InterpContext* ctx, int nargin, SubplotRecord* subplot, const PlotWindow& window);

}  // namespace oxe
