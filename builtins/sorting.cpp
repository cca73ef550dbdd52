// Sorting numeric arrays along a dimension and lists of strings.
#include "builtins/sorting.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "builtins/rearrange.h"
#include "base/sorts.h"
#include "base/squared_magnitude.h"
#include "engine/arguments/args.h"
#include "engine/arguments/builtin_support.h"
#include "engine/code/builtin_table.h"
#include "engine/context.h"
#include "engine/arguments/conversions.h"
#include "engine/values/lists.h"
#include "engine/values/push.h"
#include "engine/values/stack_ops.h"
#include "engine/status.h"

namespace oxe {
namespace {

// Positions a and b are scaled by the stride from c->data, so that pointer must already stand at
// the vector's first element. The result comes from two comparisons rather than a subtraction,
// which would wrap for unsigned types: with uint32_t, 1 against 3 gives -1. The ascending field is
// not read here; the sort that calls the comparator applies the direction.
template <typename T>
int CompareElements(int a, int b, void* userData) {
  const auto* c = static_cast<const ElementComparison*>(userData);
  const auto* data = static_cast<const T*>(c->data);
  const T x = data[a * c->stride], y = data[b * c->stride];
  return x < y ? -1 : x > y ? 1 : 0;
}

// --- Real doubles: a stable merge sort ---------------------------------------------

// Sorts n keys (no NaN among them) with their index, stably, using the two
// work buffers of n entries each; the result ends in keys and index.
template <bool Descending, bool WithIndex>
void MergeSortKeys(double* keys, double* index, double* keyWork, double* indexWork, int64_t n) {
  // Strict in both directions, so equal keys do not pass one another. Descending is therefore not
  // the ascending result reversed: keys 2, 2 at positions 1, 2 keep the positions 1, 2 either way.
  auto before = [](double x, double y) { return Descending ? x > y : x < y; };
  constexpr int64_t kRun = 24;
  // Insertion sort first puts runs of 24 keys in order, the last run being shorter when n is not a
  // multiple of 24. With n of 24 or less the merging below does not run and the work buffers stay
  // untouched.
  for (int64_t start = 0; start < n; start += kRun) {
    const int64_t end = std::min(start + kRun, n);
    for (int64_t i = start + 1; i < end; ++i) {
      const double key = keys[i];
      const double at = WithIndex ? index[i] : 0;
      int64_t j = i;
      for (; j > start && before(key, keys[j - 1]); --j) {
        keys[j] = keys[j - 1];
        if constexpr (WithIndex) index[j] = index[j - 1];
      }
      keys[j] = key;
      if constexpr (WithIndex) index[j] = at;
    }
  }
  double *fromKeys = keys, *fromIndex = index, *toKeys = keyWork, *toIndex = indexWork;
  // Bottom-up merging, each pass reading one pair of buffers and writing the other. For n = 60 the
  // runs are 24, 24 and 12: width 24 merges the first two and copies the third, width 48 merges 48
  // with 12, and width 96 ends the loop.
  for (int64_t width = kRun; width < n; width *= 2) {
    for (int64_t left = 0; left < n; left += 2 * width) {
      const int64_t middle = std::min(left + width, n), right = std::min(left + 2 * width, n);
      int64_t i = left, j = middle, t = left;
      while (i < middle && j < right) {
        // The right run's element goes first only when strictly before.
        const bool takeRight = before(fromKeys[j], fromKeys[i]);
        const int64_t s = takeRight ? j++ : i++;
        toKeys[t] = fromKeys[s];
        if constexpr (WithIndex) toIndex[t] = fromIndex[s];
        ++t;
      }
      // One of the two runs still has elements here. A left run without a partner has middle ==
      // right == n and is copied whole; it must be, because the next pass reads from the buffer
      // being written.
      for (; i < middle; ++i, ++t) {
        toKeys[t] = fromKeys[i];
        if constexpr (WithIndex) toIndex[t] = fromIndex[i];
      }
      for (; j < right; ++j, ++t) {
        toKeys[t] = fromKeys[j];
        if constexpr (WithIndex) toIndex[t] = fromIndex[j];
      }
    }
    std::swap(fromKeys, toKeys);
    std::swap(fromIndex, toIndex);
  }
  // An odd number of passes leaves the result in the work buffers: n = 40 takes one pass and needs
  // this copy, n = 60 takes two and ends in keys by itself.
  if (fromKeys != keys) {
    std::memcpy(keys, fromKeys, sizeof(double) * size_t(n));
    if constexpr (WithIndex) std::memcpy(index, fromIndex, sizeof(double) * size_t(n));
  }
}

// One strided vector of real doubles, sorted through `work` (4 * length
// doubles); index, when given, receives the 1-based input positions.
void SortRealVector(double* x, double* index, int64_t length, int64_t stride, bool descending,
                    double* work) {
  double* keys = work;
  double* positions = work + length;
  double* keyWork = work + 2 * length;
  double* positionWork = work + 3 * length;
  // Numbers to the front, NaNs behind them, each group in input order.
  int64_t numbers = 0, nans = 0;
  // NaNs are parked in the merge buffers while the numbers are packed into keys. For 3, NaN, 1
  // this gives keys 3, 1 with positions 1, 3, and the NaN with position 2 waits in the work
  // buffers.
  for (int64_t t = 0; t < length; ++t) {
    const double v = x[t * stride];
    if (std::isnan(v)) {
      keyWork[nans] = v;
      positionWork[nans++] = double(t + 1);
    } else {
      keys[numbers] = v;
      positions[numbers++] = double(t + 1);
    }
  }
  // This has to come before the merge sort, which overwrites the buffers where the NaNs are
  // parked. The sort is then given `numbers` elements instead of `length`, so the NaNs stay at the
  // end in both directions.
  std::memcpy(keys + numbers, keyWork, sizeof(double) * size_t(nans));
  std::memcpy(positions + numbers, positionWork, sizeof(double) * size_t(nans));
  if (index) {
    if (descending) MergeSortKeys<true, true>(keys, positions, keyWork, positionWork, numbers);
    else MergeSortKeys<false, true>(keys, positions, keyWork, positionWork, numbers);
  } else {
    if (descending) MergeSortKeys<true, false>(keys, nullptr, keyWork, nullptr, numbers);
    else MergeSortKeys<false, false>(keys, nullptr, keyWork, nullptr, numbers);
  }
  for (int64_t t = 0; t < length; ++t) x[t * stride] = keys[t];
  if (index)
    for (int64_t t = 0; t < length; ++t) index[t * stride] = positions[t];
}

// One strided vector of complex doubles through `work` (3 * length).
void SortComplexVector(double* re, double* im, double* index, int64_t length, int64_t stride,
                       bool descending, double* work) {
  double* r = work;
  double* i = work + length;
  double* positions = work + 2 * length;
  // The strided elements are packed into contiguous planes for the sort and spread out again
  // afterwards. Positions are filled even when no index is wanted, because the sort uses them to
  // break ties.
  for (int64_t t = 0; t < length; ++t) {
    r[t] = re[t * stride];
    i[t] = im[t * stride];
    positions[t] = double(t + 1);
  }
  // The positions carried along keep equal values in input order.
  ShellSortComplex(r, i, positions, static_cast<int>(length), 1, descending);
  for (int64_t t = 0; t < length; ++t) {
    re[t * stride] = r[t];
    im[t * stride] = i[t];
    if (index) index[t * stride] = positions[t];
  }
}

// One strided vector of any other class, ordered through a comparator and
// rearranged by the permutation; `work` holds the permutation and a copy.
void SortByComparator(const ArrayView& view, int64_t first, int64_t length, int64_t stride,
                      bool descending, ElementComparator compare, double* index, void* work) {
  const int w = view.width;
  auto* permutation = static_cast<int32_t*>(work);
  // The copy starts right after the permutation, at byte 4 * length, which for an odd length is
  // not a multiple of 8. That is why elements go in and out through memcpy and not through typed
  // pointers.
  unsigned char* copy = reinterpret_cast<unsigned char*>(permutation + length);
  ElementComparison c;
  c.data = view.re + first * w;
  c.imaginary = view.im ? view.im + first * w : nullptr;
  c.ascending = !descending;
  c.stride = stride;
  ShellSortIndicesByCallback(static_cast<int>(length), compare, permutation, &c, descending);
  // The whole vector is copied out first, since writing in place would overwrite elements still to
  // be read. permutation[t] is the 0-based input position of the element that goes to t: {2, 0, 1}
  // turns 5, 9, 1 into 1, 5, 9. Real and imaginary planes use the same copy buffer one after the
  // other.
  auto reorder = [&](unsigned char* plane) {
    unsigned char* base = plane + first * w;
    for (int64_t t = 0; t < length; ++t) std::memcpy(copy + t * w, base + t * stride * w, w);
    for (int64_t t = 0; t < length; ++t)
      std::memcpy(base + t * stride * w, copy + int64_t{permutation[t]} * w, w);
  };
  reorder(view.re);
  if (view.im) reorder(view.im);
  // Unlike in the two functions for doubles, index here is the start of the whole index array, so
  // `first` is added; passing a pointer already moved to the vector would count it twice.
  if (index)
    for (int64_t t = 0; t < length; ++t) index[(first + t * stride)] = permutation[t] + 1.0;
}

// The 16-bit characters of the list element at `offset`, when it is a
// character array.
bool ElementString(const unsigned char* origin, int32_t offset, const uint16_t** chars,
                   int64_t* length) {
  // Offsets count 8-byte units from the container's payload, and the element's data begins 16
  // bytes after its header. On a false return chars and length are left as the caller set them.
  const unsigned char* at = origin + 8 * int64_t{offset};
  ListElementHeader h;
  std::memcpy(&h, at, sizeof h);
  ArrayView view;
  if (DescribeArray(h.flags, h.size, h.aux, const_cast<unsigned char*>(at) + 16, &view) != kOk ||
      view.kind != BLOB_CHAR)
    return false;
  *chars = reinterpret_cast<const uint16_t*>(view.re);
  *length = view.numel;
  return true;
}

// sort of a list or cell array of strings, at xDepth, into a list.
int SortStringList(InterpContext* ctx, int n, int m, int xDepth, bool descending) {
  // The work happens on the value stack above the arguments: the index matrix if two outputs are
  // wanted, then the element offsets, then the new list. `pushed` counts the first two, so the
  // input is found at xDepth + pushed and `fail` can remove exactly what was added.
  ListShape shape;
  if (GetListShapeArg(ctx, xDepth, 'c', &shape) != kOk) return kWrongType;
  const int k = shape.numel;
  int pushed = 0;
  auto fail = [&](int status) {
    DeleteValues(ctx, 0, pushed);
    return status;
  };
  if (m >= 2) {
    if (const int status = PushMatrix(ctx, k > 0 ? 1 : 0, k, nullptr, nullptr)) return status;
    ++pushed;
  }
  if (const int status = GetCellElementOffsets(ctx, xDepth + pushed, false)) return fail(status);
  ++pushed;
  StringElements strings;
  strings.origin = static_cast<const unsigned char*>(PayloadAtDepth(ctx, xDepth + pushed));
  int ond = 0, onumel = 0, osize = 0;
  int32_t odims[kMaxDims];
  uint8_t ounsigned = 0;
  void* offsets = nullptr;
  GetIntegerArrayArg(ctx, 0, &ond, odims, &onumel, &osize, &ounsigned, &offsets);
  auto* offset = static_cast<int32_t*>(offsets);
  strings.offsets = offset;
  // All elements are checked before sorting because CompareStringElements ignores ElementString's
  // result and has no way to report an element that is not a string.
  for (int t = 0; t < k; ++t) {
    const uint16_t* chars = nullptr;
    int64_t length = 0;
    if (!ElementString(strings.origin, offset[t], &chars, &length)) return fail(kWrongType);
  }
  int32_t* permutation = nullptr;
  if (TakeScratch(ctx, k, &permutation) != kOk)
    return fail(kDataOverflow);
  // The scratch is counted in 8-byte units, so k of them hold two int32_t arrays of k entries: the
  // permutation and the reordered offsets.
  int32_t* sorted = permutation + k;
  ShellSortIndicesByCallback(k, CompareStringElements, permutation, &strings, descending);
  for (int t = 0; t < k; ++t) sorted[t] = offset[permutation[t]];
  std::memcpy(offset, sorted, sizeof(int32_t) * size_t(k));
  if (m >= 2) {
    double* index = nullptr;
    GetRealMatrixArg(ctx, 1, nullptr, nullptr, &index, nullptr);
    for (int t = 0; t < k; ++t) index[t] = permutation[t] + 1.0;
  }
  // With the offsets already in sorted order, extracting the elements through them builds the list
  // in that order; no string is moved inside the input.
  if (const int status = ExtractCellElements(ctx, xDepth + pushed, 0, -1)) return fail(status);
  SetListDims(ctx, 0, nullptr);
  DeleteValues(ctx, 1, 1);  // the offsets
  // The list is on top, with the index matrix directly below it when there are two outputs, so the
  // n arguments start at depth 2 or 1.
  DeleteValues(ctx, m >= 2 ? 2 : 1, n);
  return kOk;
}

}  // namespace

// A NaN must not be passed in: it compares false against everything, so it blocks the insertion
// step, and 3, NaN, 1 would come back unchanged.
void StableSortDoubles(double* keys, double* positions, double* keyWork, double* positionWork, int64_t n) {
  MergeSortKeys<false, true>(keys, positions, keyWork, positionWork, n);
}

int CompareUint8Elements(int a, int b, void* u) { return CompareElements<uint8_t>(a, b, u); }
int CompareUint16Elements(int a, int b, void* u) { return CompareElements<uint16_t>(a, b, u); }
int CompareUint32Elements(int a, int b, void* u) { return CompareElements<uint32_t>(a, b, u); }
int CompareUint64Elements(int a, int b, void* u) { return CompareElements<uint64_t>(a, b, u); }
int CompareInt8Elements(int a, int b, void* u) { return CompareElements<int8_t>(a, b, u); }
int CompareInt16Elements(int a, int b, void* u) { return CompareElements<int16_t>(a, b, u); }
int CompareInt32Elements(int a, int b, void* u) { return CompareElements<int32_t>(a, b, u); }
int CompareInt64Elements(int a, int b, void* u) { return CompareElements<int64_t>(a, b, u); }

int CompareSingleElements(int a, int b, void* userData) {
  const auto* c = static_cast<const ElementComparison*>(userData);
  const auto* re = static_cast<const float*>(c->data);
  const auto* im = static_cast<const float*>(c->imaginary);
  // The sort negates the comparator's result when descending, so the NaN answer is flipped
  // beforehand. For a NaN x in descending order this returns -1, which becomes 1 and still places
  // x last.
  const int r = c->ascending ? 1 : -1;
  const float xr = re[a * c->stride], yr = re[b * c->stride];
  const float xi = im ? im[a * c->stride] : 0.0f, yi = im ? im[b * c->stride] : 0.0f;
  const bool xNaN = std::isnan(xr) || std::isnan(xi), yNaN = std::isnan(yr) || std::isnan(yi);
  if (xNaN || yNaN) return xNaN && yNaN ? 0 : xNaN ? r : -r;
  if (!im) return xr < yr ? -1 : xr > yr ? 1 : 0;
  // The squared moduli in single precision, kept apart where the plain
  // squares would overflow or vanish (past about 1e19 or below 1e-19); then
  // the absolute real parts, compared as such for the same reason.
  const int byModulus = CompareSquaredModuli(xr, xi, yr, yi);
  if (byModulus != 0) return byModulus;
  // Reached with equal moduli: 3+4i comes before 5 because 3 < 5, and 3-4i before 3+4i by
  // imaginary part. -3+4i and 3+4i compare equal, as the sign of the real part does not count.
  const float xa = std::fabs(xr), ya = std::fabs(yr);
  if (xa != ya) return xa < ya ? -1 : 1;
  return xi < yi ? -1 : xi > yi ? 1 : 0;
}

int CompareStringElements(int a, int b, void* userData) {
  const auto* s = static_cast<const StringElements*>(userData);
  const uint16_t *x = nullptr, *y = nullptr;
  int64_t nx = 0, ny = 0;
  ElementString(s->origin, s->offsets[a], &x, &nx);
  ElementString(s->origin, s->offsets[b], &y, &ny);
  for (int64_t t = 0; t < std::min(nx, ny); ++t)
    if (x[t] != y[t]) return x[t] < y[t] ? -1 : 1;
  // No difference was found within the shorter string, so length decides: "ab" comes before "abc",
  // and two empty strings are equal.
  return nx < ny ? -1 : nx > ny ? 1 : 0;
}

ElementComparator IntegerComparator(int elementSize, bool isUnsigned) {
  switch (elementSize) {
    case 1: return isUnsigned ? CompareUint8Elements : CompareInt8Elements;
    case 2: return isUnsigned ? CompareUint16Elements : CompareInt16Elements;
    case 4: return isUnsigned ? CompareUint32Elements : CompareInt32Elements;
    case 8: return isUnsigned ? CompareUint64Elements : CompareInt64Elements;
    default: return nullptr;
  }
}

int SortBuiltin(InterpContext* ctx, BuiltinCall call) {
  int n = call.nargin;
  int m = call.nargout;
  if (const int status = CheckArgCount(n, 1, 3)) return status;
  if (m > 2) return kTooManyArgout;
  if (const int status = CheckArgSignature(ctx, n, nullptr)) return status;
  // With no output requested the arguments are simply dropped, before the direction, dimension or
  // class is looked at.
  if (m == 0) {
    DeleteValues(ctx, 0, n);
    return kOk;
  }
  // Direction: a string as the last of two or more inputs.
  bool descending = false;
  int rest = n;
  if (n >= 2 && IsString(ctx, 0)) {
    uint16_t* chars = nullptr;
    int length = 0;
    GetStringArg(ctx, 0, &chars, &length);
    // An empty string keeps ascending order, and otherwise the first character alone decides, in
    // lower case. Either way the string is no longer counted in `rest`.
    if (length > 0) {
      if (chars[0] != 'a' && chars[0] != 'd') return kUnknownOption;
      descending = chars[0] == 'd';
    }
    rest = n - 1;
  }
  const int xDepth = n - 1;
  // A direction anywhere but last, or a third numeric input, would leave an
  // input in place of the result.
  for (int depth = n - rest; depth < xDepth; ++depth)
    if (IsString(ctx, depth)) return kUnknownOption;
  if (const int status = CheckArgCount(rest, 0, 2)) return status;
  if (IsListOrCell(ctx, xDepth)) {
    if (rest == 2) return kWrongType;
    return SortStringList(ctx, n, m, xDepth, descending);
  }
  ArrayView view;
  if (const int status = ReadArrayArg(ctx, xDepth, &view)) return status;
  const bool isDouble = view.code == ELEM_DOUBLE || view.code == ELEM_DOUBLE_COMPLEX;
  const bool isSingle = view.code == ELEM_SINGLE || view.code == ELEM_SINGLE_COMPLEX;
  // For doubles the comparator chosen here goes unused, as they have sorts of their own; for other
  // classes an unsupported width yields null and is refused below.
  ElementComparator compare = isSingle ? CompareSingleElements
                                       : IntegerComparator(view.width, view.isUnsigned);
  if (!isDouble && compare == nullptr) return kIllegal;
  int dim = -1;
  if (rest == 2) {
    // The dimension is the last input apart from the direction: depth 0 without a direction, depth
    // 1 with one. It is 1-based for the caller and 0-based in `dim`, where -1 means none was
    // given.
    int32_t given = 0;
    if (const int status = GetIntScalarArg(ctx, n - rest, false, &given)) return status;
    if (given < 1) return kBadDim;
    dim = given - 1;
  }
  DimensionStrides walk{};
  GetDimensionStrides(view.nd, view.dims, &dim, &walk);
  if (m >= 2) {
    double* index = nullptr;
    if (const int status = PushDoubleArray(ctx, view.nd, view.dims, &index, nullptr)) return status;
  }
  const int above = m >= 2 ? 1 : 0;
  // Scratch for one vector: keys, positions and their work copies for real
  // doubles, two planes and positions for complex ones, a permutation and
  // a copy for the other classes.
  const int64_t perElement = isDouble ? (view.im ? 3 : 4) : 2;
  // For a vector of 10 that is 40 units for real doubles, 30 for complex ones and 20 otherwise.
  // The last is enough for the widest case: 10 * 4 bytes of permutation plus 10 * 8 bytes of copy
  // make 120 of 160 bytes.
  const int64_t units = perElement * walk.length;
  void* work = nullptr;
  if (walk.length > 1 && TakeScratch(ctx, units, &work) != kOk) {
    DeleteValues(ctx, 0, above);
    return kDataOverflow;
  }
  // The index array, if pushed, lies above x, so x is read again at its new depth and no pointer
  // taken before the push is used.
  ReadArrayArg(ctx, xDepth + above, &view);
  double* index = nullptr;
  if (m >= 2) GetDoubleArrayArg(ctx, 0, nullptr, nullptr, nullptr, &index, nullptr);
  for (int64_t o = 0; o < walk.outer; ++o)
    for (int64_t i = 0; i < walk.stride; ++i) {
      // Vectors along the dimension interleave within a block of length * stride elements. With
      // length 3, stride 2 and outer 1 they start at 0 and 1, and the first covers elements 0, 2
      // and 4.
      const int64_t first = o * walk.length * walk.stride + i;
      double* vectorIndex = index ? index + first : nullptr;
      // A vector of one element is already sorted and gets index 1. With length 0 the index array
      // has no element to write, and in both cases `work` is still null.
      if (walk.length <= 1) {
        if (vectorIndex && walk.length == 1) *vectorIndex = 1;
        continue;
      }
      if (isDouble && !view.im) {
        SortRealVector(reinterpret_cast<double*>(view.re) + first, vectorIndex, walk.length,
                       walk.stride, descending, static_cast<double*>(work));
      } else if (isDouble) {
        SortComplexVector(reinterpret_cast<double*>(view.re) + first,
                          reinterpret_cast<double*>(view.im) + first, vectorIndex, walk.length,
                          walk.stride, descending, static_cast<double*>(work));
      } else {
        SortByComparator(view, first, walk.length, walk.stride, descending, compare, index, work);
      }
    }
  // x was sorted in place, so it serves as the first output. The inputs between it and the index
  // are removed, then the two are swapped to bring the sorted array to the top.
  if (m >= 2) {
    DeleteValues(ctx, 1, n - 1);
    RollValues(ctx, 2, 1);
  } else {
    DeleteValues(ctx, 0, n - 1);
  }
  return kOk;
}

}  // namespace oxe
