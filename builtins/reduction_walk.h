// What the reductions, statistics, minimum and maximum, and the filter share:
// the optional dimension argument and the walk along one dimension with the shape of its result.
//
// A walk along dimension d sees the array as `outer` blocks of `length`
// elements `stride` apart: element (o, i, t) lies at
// o * length * stride + i * stride + t, and a result written in (o, t) order is
// itself in storage order.
#pragma once

#include <cstdint>
#include <cstring>

#include "engine/arguments/args.h"
#include "engine/arguments/builtin_support.h"
#include "engine/indexing/index_arith.h"
#include "engine/status.h"
#include "engine/values/values.h"

namespace oxe::reduction {

// A dimension argument at `depth`, read without removing it: 1-based in the
// language, handed out 0-based. The integer reader's statuses pass through;
// 34 below 1.
inline int ReadDimArg(InterpContext* ctx, int depth, int* dim) {
  int32_t d = 0;
  if (const int status = GetIntScalarArg(ctx, depth, false, &d)) return status;
  if (d < 1) return kBadDim;
  // Every dimension beyond the last walks the same way: no need to count up
  // to a huge one.
  *dim = d - 1 < kMaxDims ? d - 1 : kMaxDims;
  return kOk;
}

struct Walk {
  int ndims = 2;
  int32_t dims[kMaxDims] = {};
  int dim = 0;  // 0-based; may lie beyond the last dimension
  int64_t outer = 1, stride = 1, length = 1;
  int32_t resultDims[kMaxDims] = {};  // the shape with dimension `dim` set to 1

  int64_t At(int64_t o, int64_t i, int64_t t) const { return (o * length + i) * stride + t; }
  int64_t Count() const { return outer * stride; }  // results of a reduction
};

// `dim` negative asks for the first dimension larger than 1 (the first when
// none is).
inline Walk DescribeWalk(int ndims, const int32_t* dims, int dim) {
  Walk w;
  w.ndims = ndims;
  std::memcpy(w.dims, dims, sizeof(int32_t) * ndims);
  w.dim = dim;
  DimensionStrides s;
  GetDimensionStrides(ndims, dims, &w.dim, &s);
  w.outer = s.outer;
  w.stride = s.stride;
  w.length = s.length;
  std::memcpy(w.resultDims, dims, sizeof(int32_t) * ndims);
  if (w.dim < ndims) w.resultDims[w.dim] = 1;
  return w;
}

}  // namespace oxe::reduction
