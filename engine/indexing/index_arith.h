// N-dimensional index arithmetic: subscripts and linear positions in the
// engine's storage order (the first two dimensions row by row, then the
// pages), the walk along one dimension, the validation of index arguments,
// the analysis of a set of index arguments into an IndexSelection, the
// selection of list and cell elements through their element offsets, and the
// reading of an array by a selection.
//
// Index arguments lie on the stack above the indexed value, the first index
// deepest. A colon index has no value on the stack: bit k of the colon mask
// set means index k is a colon. At most 16 index positions are handled.
#pragma once

#include <cstdint>

#include "engine/indexing/array_view.h"

namespace oxe {

struct InterpContext;

inline constexpr int kMaxIndexPositions = 16;

// The analysis of a set of index arguments. Lists and masks point into the
// index arguments on the data stack: they are valid only until the stack
// changes below or at them.
struct IndexSelection {
  int selCount = 0;                          // selection dimensions
  int32_t selDims[kMaxIndexPositions] = {};  // selected positions per dimension
  int64_t total = 0;                         // product of selDims
  int indexArgs = 0;                         // non-colon positions
  int32_t* lists[kMaxIndexPositions] = {};   // 0-based positions, or null
  uint8_t* masks[kMaxIndexPositions] = {};   // mask bytes, or null
  int32_t extents[kMaxIndexPositions] = {};  // positions a dimension spans (mask length)
  int grownCount = 0;
  int32_t grownDims[kMaxIndexPositions] = {};
  bool grows = false;
  int32_t badIndex = -1;  // the 1-based value behind a 29, when one is known
};

// --- Positions -------------------------------------------------------------------------
int64_t SubscriptsToLinearIndex(int nd, const int32_t* dims, int ns, const int32_t* subscripts);
void LinearIndexToSubscripts(int ns, const int32_t* dims, int64_t position, int32_t* subscripts);

// Shape of a walk along dimension `*dim` (a negative one chooses the first
// dimension larger than 1, or 0, and is written back): element (o, i, t) lies
// at o*length*stride + i*stride + t.
struct DimensionStrides {
  int64_t outer;
  int64_t stride;
  int64_t length;
};
void GetDimensionStrides(int nd, const int32_t* dims, int* dim, DimensionStrides* out);

// --- Index arguments -----------------------------------------------------------------
// Counts the index arguments of n positions and converts each one that is not
// logical to an int32 array (27 bad type, 28 non-integer, 29 out of range).
// With checkIndexed, a callable value or an object below the arguments takes
// them as call arguments: nothing is converted.
int CheckIndexArguments(InterpContext* ctx, int n, int mask, int* indexArgs, bool checkIndexed);

// Analyses the index arguments (already checked) against an array of nd
// dimensions `dims` (null: an empty 0x0 array). With sourceDims given (the
// right-hand side of an assignment) or `grow` set, positions past the end ask
// for a grown size instead of failing. Lists become 0-based in place.
int AnalyseIndexSelection(InterpContext* ctx, int nd, const int32_t* dims, int sourceNd,
                          const int32_t* sourceDims, int n, int mask, bool sortUnique,
                          bool grow, IndexSelection* sel);
// Turns the lists of a selection back into the 1-based values they were, for
// a read that fails after the analysis and must leave its arguments as found.
void RestoreOneBasedLists(IndexSelection* sel);

// --- Lists and cells ---------------------------------------------------------------
// A new list of the chosen elements among `count` element records starting at
// `first`: all of them with `colon`, else those the top value (an int32
// array) names, which is removed. `first` must lie below the top value.
int SelectListElements(InterpContext* ctx, const unsigned char* first, int count, bool colon);
// Pushes an int32 array shaped like the container at `depth` holding, per
// array element, the position in 8-byte units of its first record, counted
// from the container's payload (or from the data-stack base with
// relativeToStack).
int GetCellElementOffsets(InterpContext* ctx, int depth, bool relativeToStack);
// Gathers the elements named by the int32 positions at `positionsDepth` from
// the container at `sourceDepth` (-1: positions relative to the data-stack
// base, groups of `fields` records) into a new cell array, structure or
// structure array, pushed on top.
int ExtractCellElements(InterpContext* ctx, int sourceDepth, int positionsDepth, int fields);

// --- Reading arrays ---------------------------------------------------------------
// Reads array(indices): the n index positions (1 to kMaxIndexPositions;
// kBadDim otherwise) above the value lie on top; on success the new array
// replaces them and the value below stays. On failure the stack is as on
// entry and sel->badIndex names a position out of range.
int ReadIndexedArray(InterpContext* ctx, const ArrayView& array, int n, int mask,
                     int32_t* badIndex);

}  // namespace oxe
