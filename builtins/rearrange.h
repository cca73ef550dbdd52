// Element rearrangement shared by the flips, rotations, permutations,
// replication, grids and transposition: the array at a depth (any numeric,
// character or logical class) is gathered into a new array of its class in
// which every element comes from a source position computed dimension by
// dimension. List-family values (lists, cell arrays, structures, structure
// arrays) go the same way through their element offsets.
//
// Every routine here sizes and pushes its result before it removes anything,
// so a refusal (1, 3, 109) leaves the stacks as they were.
#pragma once

#include <cstdint>

#include "engine/arguments/builtin_support.h"
#include "engine/indexing/index_arith.h"
#include "engine/values/stack_ops.h"
#include "engine/values/values.h"

namespace oxe {

struct InterpContext;

// Where the subscript s of one result dimension reads in the source: at
// stride * (reversed ? length-1-s : s % length). A stride of 0 makes the
// dimension a pure repetition.
struct SourceAxis {
  int64_t stride = 0;
  int64_t length = 1;
  bool reversed = false;
};

struct GatherPlan {
  int nd = 2;
  int32_t dims[kMaxDims] = {0, 0};
  SourceAxis axes[kMaxDims];
};

// Storage strides of an array's dimensions (elements between neighbours
// along each one): dimension 2 is innermost, then 1, then 3, 4, ...
void StorageStrides(int nd, const int32_t* dims, int64_t* strides);

// Element count of a shape in 64 bits; 109 when it exceeds what an array
// may hold.
int CheckedElementCount(int nd, const int32_t* dims, int64_t* count);

// Pushes an uninitialised array of `like`'s class (character and logical
// kinds kept; complex when asked) and describes it in *out.
int PushArrayLike(InterpContext* ctx, const ArrayView& like, int nd, const int32_t* dims,
                  bool complex, ArrayView* out);

// Pushes the gathered copy of the array at `depth`; the source stays.
int PushGathered(InterpContext* ctx, int depth, const GatherPlan& plan);

// Replaces the top value, numeric or list family, by its gathered copy. A
// list-family value gives a cell array or structure array of plan.dims.
int GatherTop(InterpContext* ctx, const GatherPlan& plan);

// The shape of the top value as GatherTop sees it: the array's dimensions,
// or those of its element offsets for a list-family value. 46 for others.
int ReadGatherShape(InterpContext* ctx, int* nd, int32_t* dims);

// A plan keeping every dimension of `dims` in place.
GatherPlan IdentityPlan(int nd, const int32_t* dims);

// Runs `op` on the deepest of the top n values (a builtin's first argument)
// brought to the top; on success the n-1 arguments are removed from under
// its result, on failure the values are put back in their order.
template <typename Op>
int OnFirstArgument(InterpContext* ctx, int n, Op op) {
  RollValues(ctx, n, 1);
  if (const int status = op()) {
    RollValues(ctx, n, n - 1);
    return status;
  }
  DeleteValues(ctx, 1, n - 1);
  return 0;
}

}  // namespace oxe
