// Gathering arrays element by element into new arrays of the same class.
#include "builtins/rearrange.h"

#include <algorithm>
#include <cstring>

#include "engine/context.h"
#include "engine/values/lists.h"
#include "engine/values/push.h"
#include "engine/values/stack_ops.h"
#include "engine/status.h"
#include "engine/arguments/builtin_support.h"

namespace oxe {
namespace {

// Walks the result in storage order (dimension 2 innermost, then 1, then the
// pages) keeping the source position up to date, one width at a time.
template <int W>
void GatherPlane(const unsigned char* from, unsigned char* to, const GatherPlan& plan,
                 int64_t total) {
  int order[kMaxDims];
  int count = 0;
  if (plan.nd >= 2) order[count++] = 1;
  order[count++] = 0;
  for (int k = 2; k < plan.nd; ++k) order[count++] = k;
  int64_t subscript[kMaxDims] = {};
  // What subscript k adds to the source position. The modulo repeats a source axis shorter than
  // the result: length 2 is read as 0, 1, 0, 1. A reversed axis has no modulo, so its subscript
  // must stay below the length; length 3 is read as 2, 1, 0.
  auto offsetAlong = [&](int k) {
    const SourceAxis& a = plan.axes[k];
    const int64_t s = subscript[k];
    return a.stride * (a.reversed ? a.length - 1 - s : s % a.length);
  };
  int64_t position = 0;
  for (int k = 0; k < plan.nd; ++k) position += offsetAlong(k);
  for (int64_t t = 0; t < total; ++t) {
    std::memcpy(to + t * W, from + position * W, W);
    // Counts like an odometer: the axis's old share is taken out, its subscript advanced and the
    // new share added; only a wrap to 0 carries on to the next axis. For an unchanged 2 by 3 array
    // with strides {3, 1}, positions run 0, 1, 2, then the column share drops to 0 and the row
    // adds 3.
    for (int q = 0; q < count; ++q) {
      const int k = order[q];
      position -= offsetAlong(k);
      if (++subscript[k] < plan.dims[k]) {
        position += offsetAlong(k);
        break;
      }
      subscript[k] = 0;
      position += offsetAlong(k);
    }
  }
}

void GatherPlaneOfWidth(int width, const unsigned char* from, unsigned char* to,
                        const GatherPlan& plan, int64_t total) {
  // The width becomes a template argument so that each memcpy has a constant size; any width other
  // than 1, 2 or 4 is copied as 8 bytes.
  switch (width) {
    case 1: GatherPlane<1>(from, to, plan, total); break;
    case 2: GatherPlane<2>(from, to, plan, total); break;
    case 4: GatherPlane<4>(from, to, plan, total); break;
    default: GatherPlane<8>(from, to, plan, total); break;
  }
}

}  // namespace

// Elements along a row are adjacent, then come the rows, then the pages: dims {2, 3, 4} give
// strides {3, 1, 6}. Negative dimensions count as 0.
void StorageStrides(int nd, const int32_t* dims, int64_t* strides) {
  int64_t s = 1;
  if (nd >= 2) {
    strides[1] = 1;
    s = std::max<int64_t>(dims[1], 0);
  }
  strides[0] = s;
  s *= std::max<int64_t>(dims[0], 0);
  for (int k = 2; k < nd; ++k) {
    strides[k] = s;
    s *= std::max<int64_t>(dims[k], 0);
  }
}

int CheckedElementCount(int nd, const int32_t* dims, int64_t* count) {
  int64_t n = 1;
  for (int k = 0; k < nd; ++k) {
    if (dims[k] <= 0) {
      n = 0;
      continue;
    }
    // Dividing before multiplying keeps the product from overflowing. Once over the limit the
    // count stays there, unless a zero dimension makes the whole array empty.
    if (n > 0 && n > int64_t{kMaxFloatElements} / dims[k]) n = int64_t{kMaxFloatElements} + 1;
    else n *= dims[k];
  }
  for (int k = 0; k < nd; ++k)
    if (dims[k] == 0) n = 0;
  if (n > int64_t{kMaxFloatElements}) return kObjectTooLarge;
  *count = n;
  return kOk;
}

// Floating classes are recognised by code, char and logical by kind, and the rest is pushed as
// integers. Only the floating branches heed the complex flag.
int PushArrayLike(InterpContext* ctx, const ArrayView& like, int nd, const int32_t* dims,
                  bool complex, ArrayView* out) {
  int64_t count = 0;
  if (const int status = CheckedElementCount(nd, dims, &count)) return status;
  int status = kOk;
  if (like.code == ELEM_DOUBLE || like.code == ELEM_DOUBLE_COMPLEX) {
    double *re = nullptr, *im = nullptr;
    status = PushDoubleArray(ctx, nd, dims, &re, complex ? &im : nullptr);
  } else if (like.code == ELEM_SINGLE || like.code == ELEM_SINGLE_COMPLEX) {
    float *re = nullptr, *im = nullptr;
    status = PushSingleArray(ctx, nd, dims, &re, complex ? &im : nullptr);
  } else if (like.kind == BLOB_CHAR) {
    uint16_t* chars = nullptr;
    status = PushCharArray(ctx, nd, dims, &chars);
  } else if (like.kind == BLOB_LOGICAL) {
    uint8_t* bytes = nullptr;
    status = PushLogicalArray(ctx, nd, dims, &bytes);
  } else {
    void* elements = nullptr;
    status = PushIntegerArray(ctx, nd, dims, like.width, like.isUnsigned, &elements);
  }
  if (status != kOk) return status;
  // Reading the new array back gives the caller one kind of view, whatever the class.
  ReadArrayArg(ctx, 0, out);
  return kOk;
}

int PushGathered(InterpContext* ctx, int depth, const GatherPlan& plan) {
  ArrayView source;
  if (const int status = ReadArrayArg(ctx, depth, &source)) return status;
  ArrayView result;
  if (const int status =
          PushArrayLike(ctx, source, plan.nd, plan.dims, source.im != nullptr, &result))
    return status;
  // The push put the result on top, so the source now lies one deeper and its view is taken
  // afresh.
  ReadArrayArg(ctx, depth + 1, &source);
  if (result.numel == 0 || source.numel == 0) return kOk;
  GatherPlaneOfWidth(source.width, source.re, result.re, plan, result.numel);
  if (source.im != nullptr && result.im != nullptr)
    GatherPlaneOfWidth(source.width, source.im, result.im, plan, result.numel);
  return kOk;
}

int GatherTop(InterpContext* ctx, const GatherPlan& plan) {
  if (!IsListFamily(EntryAtDepth(ctx, 0)->flags)) {
    return ReplaceArgs(ctx, 1, PushGathered(ctx, 0, plan));
  }
  // A list is rearranged through its element offsets: they are pushed as an array, gathered by the
  // plan, and used to extract the elements into a new list. Each failure removes what was pushed,
  // leaving only the list; success removes the list and both offset arrays from under the result.
  if (const int status = GetCellElementOffsets(ctx, 0, false)) return status;
  if (const int status = PushGathered(ctx, 0, plan)) {
    DeleteValues(ctx, 0, 1);
    return status;
  }
  if (const int status = ExtractCellElements(ctx, 2, 0, -1)) {
    DeleteValues(ctx, 0, 2);
    return status;
  }
  DeleteValues(ctx, 1, 3);
  return kOk;
}

int ReadGatherShape(InterpContext* ctx, int* nd, int32_t* dims) {
  if (IsListFamily(EntryAtDepth(ctx, 0)->flags)) {
    ListShape shape;
    if (GetListShapeArg(ctx, 0, '?', &shape) != kOk) return kWrongTypeBuiltin;
    *nd = std::max(shape.ndims, 2);
    std::copy(shape.dims, shape.dims + kMaxDims, dims);
    if (shape.ndims < 2) dims[1] = shape.ndims < 1 ? 1 : dims[1];
    // An empty list is reported as 0 by 0 whatever its dimensions were, unlike an empty array,
    // which keeps its own.
    if (shape.numel == 0) dims[0] = dims[1] = 0, *nd = 2;
    return kOk;
  }
  ArrayView view;
  if (ReadArrayArg(ctx, 0, &view) != kOk) return kWrongTypeBuiltin;
  *nd = view.nd;
  // All kMaxDims entries are copied, not just nd, so the caller's array must have room for them.
  std::copy(view.dims, view.dims + kMaxDims, dims);
  return kOk;
}

GatherPlan IdentityPlan(int nd, const int32_t* dims) {
  GatherPlan plan;
  plan.nd = std::max(nd, 2);
  int64_t strides[kMaxDims];
  std::copy(dims, dims + nd, plan.dims);
  for (int k = nd; k < plan.nd; ++k) plan.dims[k] = 1;
  StorageStrides(plan.nd, plan.dims, strides);
  for (int k = 0; k < plan.nd; ++k)
    plan.axes[k] = SourceAxis{strides[k], std::max<int64_t>(plan.dims[k], 1), false};
  return plan;
}

}  // namespace oxe
