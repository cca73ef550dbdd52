// Delaunay triangulations, Voronoi diagrams and scattered-data search and
// interpolation in any number of dimensions. Point sets are m-by-d real
// matrices (one point per row); a triangulation T is an s-by-(d+1) matrix of
// 1-based point indices. The triangulation is built incrementally inside one
// large simplex that encloses every point, with circumspheres solved as
// least-squares problems, so that flat simplices of collinear or coincident
// points still get finite centres. Work space is the free data stack; a
// refusal (3 for lack of room, 501 after a user break) leaves the arguments
// as they were.
#pragma once

#include <cstdint>

namespace oxe {

struct InterpContext;

// --- Kernels -------------------------------------------------------------------
// Doubles of scratch that SimplexCircumsphere needs in d dimensions.
int64_t CircumsphereScratchDoubles(int d);
// The centre of the sphere through the d + 1 points rows[vertices[k]] (rows
// of d doubles), the minimum-norm least-squares solution of the equations of
// equal distance, and optionally its squared radius (the squared distance to
// the first vertex).
void SimplexCircumsphere(const double* points, int d, const int32_t* vertices, double* centre,
                         double* squaredRadius, double* scratch);

// With the m-by-d points X on top, pushes the hull mask and then T; X stays.
// On a refusal the stacks are as they were.
int DelaunaynTriangulation(InterpContext* ctx);

// --- Builtins ------------------------------------------------------------------
// [T, hull] = delaunayn(X): hull marks the points on the triangulation's boundary.
int DelaunaynBuiltin(InterpContext* ctx, int nargin, int nargout, intptr_t selector);
// [T, hull] = delaunay(x, y), for points given by two arrays of equal counts.
int DelaunayBuiltin(InterpContext* ctx, int nargin, int nargout, intptr_t selector);
// [V, C] = voronoin(X): V's first row is the vertex at infinity (+Inf), then
// one circumcentre per simplex; C lists each point's cell as rows of V.
int VoronoinBuiltin(InterpContext* ctx, int nargin, int nargout, intptr_t selector);
// [V, C] = voronoi(x, y): each cell's vertices counter-clockwise around its
// point, the vertex at infinity placed in an open cell's angular gap.
int VoronoiBuiltin(InterpContext* ctx, int nargin, int nargout, intptr_t selector);
// tsearchn(X, T, XI): for each query row the first simplex of T holding it,
// NaN for none. With two outputs (for griddatan) the 32-bit simplex numbers
// (0 for none) on top and the barycentric coordinates below them.
int TsearchnBuiltin(InterpContext* ctx, int nargin, int nargout, intptr_t selector);
// griddatan(X, y, XI [, method]): linear ('l', '1', default) or nearest
// vertex ('n', '0') interpolation in the Delaunay simplices; NaN outside.
int GriddatanBuiltin(InterpContext* ctx, int nargin, int nargout, intptr_t selector);
// griddata(x, y, z, xi, yi [, method]) 'g' and tsearch(x, y, tri, xi, yi)
// 't': the two-dimensional forms, results shaped like xi.
int ScatteredXYBuiltin(InterpContext* ctx, int nargin, int nargout, intptr_t selector);

// Pushes the n-by-2 matrix of the points (x_i, y_i) of the arrays at depths
// depthX and depthY (any shapes, equal element counts: 20 otherwise; 46 for
// other than double arrays). The arrays stay.
int PushPointsFromXY(InterpContext* ctx, int depthX, int depthY);

}  // namespace oxe
