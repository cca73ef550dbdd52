// Reading numeric, character and logical arrays by an index selection: the
// result's shape, and a walk that moves from one selected element to the next
// with one addition per step.
#include <algorithm>
#include <cstring>

#include "engine/arguments/args.h"
#include "engine/context.h"
#include "engine/indexing/index_arith.h"
#include "engine/values/push.h"
#include "engine/values/stack_ops.h"
#include "engine/status.h"
#include "engine/values/values.h"

namespace oxe {
namespace {

// The two work areas a read borrows on the data stack: the per-dimension
// counts, counters and strides, and where each dimension's list or mask lies.
// They hold byte offsets from the data-stack base, not addresses, and are
// filled only after the last move of the index arguments.
struct CountTables {
  int32_t selected[kMaxIndexPositions];
  int32_t extents[kMaxIndexPositions];
  int32_t counters[kMaxIndexPositions];
  int32_t positions[kMaxIndexPositions];
};
struct WhereTables {
  int64_t lists[kMaxIndexPositions];  // -1: none
  int64_t masks[kMaxIndexPositions];
};
static_assert(sizeof(CountTables) == 256 && sizeof(WhereTables) == 256);

template <typename T>
T* WorkArea(InterpContext* ctx, int depth) {
  return static_cast<T*>(PayloadAtDepth(ctx, depth));
}

// One dimension of the walk, in storage order of dimensions.
struct Step {
  int64_t stride;
  int32_t count;   // selected positions
  int32_t extent;  // positions the dimension spans
  const int32_t* list;
  const uint8_t* mask;
  int32_t j;    // counter
  int32_t pos;  // current position along the dimension
};

int32_t FirstPosition(const Step& s) {
  if (s.list) return s.list[0];
  if (s.mask) {
    int32_t p = 0;
    while (p < s.extent && s.mask[p] == 0) ++p;
    return p;
  }
  return 0;
}

int32_t NextPosition(const Step& s) {
  if (s.list) return s.list[s.j];
  if (s.mask) {
    int32_t p = s.pos + 1;
    while (p < s.extent && s.mask[p] == 0) ++p;
    return p;
  }
  return s.pos + 1;
}

template <int W>
inline void CopyElement(unsigned char* to, const unsigned char* from) {
  std::memcpy(to, from, W);
}

// Copies the selected elements of one plane, element after element in the
// result's storage order.
template <int W>
void WalkPlane(Step* steps, int count, int64_t total, const unsigned char* from,
               unsigned char* to) {
  int64_t offset = 0;
  for (int d = 0; d < count; ++d) {
    steps[d].j = 0;
    steps[d].pos = FirstPosition(steps[d]);
    offset += steps[d].pos * steps[d].stride;
  }
  for (int64_t i = 0; i < total; ++i) {
    CopyElement<W>(to + W * i, from + W * offset);
    for (int d = 0; d < count; ++d) {
      Step& s = steps[d];
      if (++s.j < s.count) {
        const int32_t next = NextPosition(s);
        offset += (next - s.pos) * s.stride;
        s.pos = next;
        break;
      }
      // This dimension wraps; the next one steps. The outermost never wraps
      // before the walk ends.
      const int32_t first = FirstPosition(s);
      offset += (first - s.pos) * s.stride;
      s.j = 0;
      s.pos = first;
    }
  }
}

void WalkPlaneOfWidth(int width, Step* steps, int count, int64_t total, const unsigned char* from,
                      unsigned char* to) {
  switch (width) {
    case 1: WalkPlane<1>(steps, count, total, from, to); break;
    case 2: WalkPlane<2>(steps, count, total, from, to); break;
    case 4: WalkPlane<4>(steps, count, total, from, to); break;
    default: WalkPlane<8>(steps, count, total, from, to); break;
  }
}

}  // namespace

int ReadIndexedArray(InterpContext* ctx, const ArrayView& array, int n, int mask,
                     int32_t* badIndex) {
  if (badIndex) *badIndex = -1;
  // No code the compiler makes reads an array by no index (`x()` is a call):
  // the selection below has at least one position.
  if (n < 1 || n > kMaxIndexPositions) return kBadDim;
  int m = 0;
  for (int k = 0; k < n; ++k) m += (mask >> k & 1) == 0;
  // The work areas go below the index arguments.
  if (const int status = PushBlob(ctx, BLOB_WORK, sizeof(CountTables), nullptr)) return status;
  SinkTopValue(ctx, m + 1);
  if (const int status = PushBlob(ctx, BLOB_WORK, sizeof(WhereTables), nullptr)) {
    DeleteValues(ctx, m, 1);
    return status;
  }
  SinkTopValue(ctx, m + 1);
  auto dropWorkAreas = [&] { DeleteValues(ctx, m, 2); };

  IndexSelection sel;
  int status = AnalyseIndexSelection(ctx, array.nd, array.nd > 0 ? array.dims : nullptr, 0,
                                     nullptr, n, mask, false, false, &sel);
  if (status != kOk) {
    if (badIndex) *badIndex = sel.badIndex;
    dropWorkAreas();
    return status;
  }

  // The result's shape.
  int rnd = std::max(sel.selCount, 2);
  int32_t rdims[kMaxIndexPositions] = {};
  for (int k = 0; k < sel.selCount; ++k) rdims[k] = sel.selDims[k];
  if (sel.selCount == 1) rdims[1] = 1;
  const bool isRow = array.nd == 2 && array.dims[0] == 1;
  if (sel.selCount == 1 && sel.lists[0] != nullptr) {
    int ind = 0, count = 0;
    int32_t idims[kMaxDims];
    GetArraySize(ctx, m - 1, &ind, idims, &count);
    rnd = ind;
    std::copy(idims, idims + ind, rdims);
    const bool isColumn = array.nd == 2 && array.dims[1] == 1 && array.dims[0] != 1;
    const bool indexIsRow = ind == 2 && idims[0] == 1;
    const bool indexIsColumn = ind == 2 && idims[1] == 1;
    if (isColumn && indexIsRow) rnd = 2, rdims[0] = count, rdims[1] = 1;
    if (isRow && array.dims[1] != 1 && indexIsColumn) rnd = 2, rdims[0] = 1, rdims[1] = count;
  } else if (!(mask & 1) && sel.masks[sel.selCount - 1] != nullptr && isRow) {
    rnd = 2;
    rdims[0] = 1;
    rdims[1] = static_cast<int32_t>(sel.total);
  }

  // The result, of the array's class.
  unsigned char *re = nullptr, *im = nullptr;
  const bool complex = array.im != nullptr;
  if (array.code == ELEM_DOUBLE || array.code == ELEM_DOUBLE_COMPLEX) {
    double *r = nullptr, *i = nullptr;
    status = PushDoubleArray(ctx, rnd, rdims, &r, complex ? &i : nullptr);
    re = reinterpret_cast<unsigned char*>(r), im = reinterpret_cast<unsigned char*>(i);
  } else if (array.code == ELEM_SINGLE || array.code == ELEM_SINGLE_COMPLEX) {
    float *r = nullptr, *i = nullptr;
    status = PushSingleArray(ctx, rnd, rdims, &r, complex ? &i : nullptr);
    re = reinterpret_cast<unsigned char*>(r), im = reinterpret_cast<unsigned char*>(i);
  } else {
    void* e = nullptr;
    status = PushIntegerArray(ctx, rnd, rdims, array.width, array.isUnsigned, &e);
    if (status == kOk && array.kind != 0) EntryAtDepth(ctx, 0)->aux = array.kind;
    re = static_cast<unsigned char*>(e);
  }
  if (status != kOk) {
    RestoreOneBasedLists(&sel);
    dropWorkAreas();
    return status;
  }

  if (sel.total > 0) {
    // Work tables, in storage order of dimensions: 1, 0, 2, 3, ...
    auto* counts = WorkArea<CountTables>(ctx, m + 2);
    auto* where = WorkArea<WhereTables>(ctx, m + 1);
    const auto* base = reinterpret_cast<const unsigned char*>(DataStack(ctx));
    const int dimsWalked = sel.selCount;
    for (int d = 0; d < dimsWalked; ++d) {
      const int k = dimsWalked == 1 ? 0 : d == 0 ? 1 : d == 1 ? 0 : d;
      counts->selected[d] = sel.selDims[k];
      counts->extents[d] = sel.extents[k];
      counts->counters[d] = 0;
      counts->positions[d] = k;
      where->lists[d] = sel.lists[k] ? reinterpret_cast<unsigned char*>(sel.lists[k]) - base : -1;
      where->masks[d] = sel.masks[k] ? sel.masks[k] - base : -1;
    }
    Step steps[kMaxIndexPositions];
    for (int d = 0; d < dimsWalked; ++d) {
      const int k = counts->positions[d];
      int64_t stride = 1;
      if (dimsWalked > 1) {
        auto dim = [&](int q) -> int64_t { return q < array.nd ? array.dims[q] : 1; };
        if (k == 0) stride = dim(1);
        for (int q = 0; q < k && k >= 2; ++q) stride *= dim(q);
      }
      steps[d] = {stride,
                  counts->selected[d],
                  counts->extents[d],
                  where->lists[d] >= 0 ? reinterpret_cast<const int32_t*>(base + where->lists[d])
                                       : nullptr,
                  where->masks[d] >= 0 ? reinterpret_cast<const uint8_t*>(base + where->masks[d])
                                       : nullptr,
                  0, 0};
    }
    WalkPlaneOfWidth(array.width, steps, dimsWalked, sel.total, array.re, re);
    if (complex) WalkPlaneOfWidth(array.width, steps, dimsWalked, sel.total, array.im, im);
  }
  DeleteValues(ctx, 1, m + 2);
  return kOk;
}

}  // namespace oxe
