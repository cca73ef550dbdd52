// Shell sorts: one driver for the gap sequence and the gapped insertion
// passes, and one small kernel per element type saying how an element is
// taken out, compared, moved up and put back.
#include "base/sorts.h"

#include <climits>
#include <cmath>
#include <cstddef>

#include "base/convert.h"
#include "base/squared_magnitude.h"

namespace oxe {

namespace {

// Gapped insertion passes with h/3, h/9, ..., 1, h being the first gap of
// 1, 4, 13, 40, ... that is >= n. In each pass the element at i is taken out
// and the elements at i - gap, i - 2 gap, ... move up while they come after
// it; it goes into the last freed place.
template <typename Kernel>
void RunShellSort(int n, Kernel& kernel) {
  int64_t gap = 1;
  while (gap < n) gap = 3 * gap + 1;
  for (gap /= 3; gap >= 1; gap /= 3) {
    for (int64_t i = gap; i < n; ++i) {
      kernel.Take(i);
      int64_t j = i;
      while (j >= gap && kernel.ComesAfterTaken(j - gap)) {
        kernel.Move(j - gap, j);
        j -= gap;
      }
      kernel.Put(j);
    }
  }
}

// Element k of a strided vector.
template <typename T>
struct Strided {
  T* base;
  ptrdiff_t stride;
  T& operator[](int64_t k) const { return base[k * stride]; }
};

// Keys with an optional tie-breaking index and companions moved alongside.
// The keys and the carried arrays may use different strides.
template <typename Index>
struct DoubleKernel {
  Strided<double> keys;
  Strided<Index> index;   // base null: no index
  Strided<double> first;  // base null: not carried
  Strided<double> second;
  bool descending;

  double takenKey = 0;
  bool takenIsNaN = false;
  Index takenIndex{};
  double takenFirst = 0;
  double takenSecond = 0;

  void Take(int64_t i) {
    takenKey = keys[i];
    takenIsNaN = std::isnan(takenKey);
    if (index.base != nullptr) takenIndex = index[i];
    if (first.base != nullptr) takenFirst = first[i];
    if (second.base != nullptr) takenSecond = second[i];
  }
  // A key moves up past the taken one when it comes after it in the
  // direction, or is NaN while the taken one is not (the negated comparisons
  // say both at once); an equal key (NaN equal to NaN) when its index is
  // larger.
  bool ComesAfterTaken(int64_t j) const {
    double key = keys[j];
    if (!takenIsNaN) {
      if (descending ? !(key >= takenKey) : !(key <= takenKey)) return true;
      if (key != takenKey) return false;
    } else if (!std::isnan(key)) {
      return false;
    }
    return index.base != nullptr && index[j] > takenIndex;
  }
  void Move(int64_t from, int64_t to) {
    keys[to] = keys[from];
    if (index.base != nullptr) index[to] = index[from];
    if (first.base != nullptr) first[to] = first[from];
    if (second.base != nullptr) second[to] = second[from];
  }
  void Put(int64_t j) {
    keys[j] = takenKey;
    if (index.base != nullptr) index[j] = takenIndex;
    if (first.base != nullptr) first[j] = takenFirst;
    if (second.base != nullptr) second[j] = takenSecond;
  }
};

int CompareDoubles(double a, double b) { return a < b ? -1 : a > b ? 1 : 0; }

struct ComplexKernel {
  Strided<double> re;
  Strided<double> im;
  Strided<double> index;  // base null: no index
  bool descending;

  double takenRe = 0;
  double takenIm = 0;
  double takenIndex = 0;
  bool takenHasNaN = false;
  SquaredMagnitude takenMagnitude{};

  void Take(int64_t i) {
    takenRe = re[i];
    takenIm = im[i];
    if (index.base != nullptr) takenIndex = index[i];
    takenHasNaN = std::isnan(takenRe) || std::isnan(takenIm);
    if (!takenHasNaN) takenMagnitude = SquaredMagnitudeOf(takenRe, takenIm);
  }
  bool ComesAfterTaken(int64_t j) const {
    double prevRe = re[j];
    double prevIm = im[j];
    bool prevHasNaN = std::isnan(prevRe) || std::isnan(prevIm);
    int order = 0;  // > 0: prev after the taken value in ascending order
    if (prevHasNaN || takenHasNaN) {
      if (prevHasNaN != takenHasNaN) return prevHasNaN;  // NaN last either way
    } else {
      order = CompareMagnitudes(SquaredMagnitudeOf(prevRe, prevIm), takenMagnitude);
      if (order == 0) order = CompareDoubles(std::fabs(prevRe), std::fabs(takenRe));
      if (order == 0) order = CompareDoubles(prevIm, takenIm);
    }
    if (order != 0) return descending ? order < 0 : order > 0;
    return index.base != nullptr && index[j] > takenIndex;
  }
  void Move(int64_t from, int64_t to) {
    re[to] = re[from];
    im[to] = im[from];
    if (index.base != nullptr) index[to] = index[from];
  }
  void Put(int64_t j) {
    re[j] = takenRe;
    im[j] = takenIm;
    if (index.base != nullptr) index[j] = takenIndex;
  }
};

// 32-bit keys, optionally with values that order equal keys.
struct IntKernel {
  int32_t* keys;
  int32_t* values;  // null: keys only

  int32_t takenKey = 0;
  int32_t takenValue = 0;

  void Take(int64_t i) {
    takenKey = keys[i];
    if (values != nullptr) takenValue = values[i];
  }
  bool ComesAfterTaken(int64_t j) const {
    if (keys[j] != takenKey) return keys[j] > takenKey;
    return values != nullptr && values[j] > takenValue;
  }
  void Move(int64_t from, int64_t to) {
    keys[to] = keys[from];
    if (values != nullptr) values[to] = values[from];
  }
  void Put(int64_t j) {
    keys[j] = takenKey;
    if (values != nullptr) values[j] = takenValue;
  }
};

struct CallbackKernel {
  int32_t* index;
  IndexComparison compare;
  void* userData;
  bool descending;

  int32_t taken = 0;

  void Take(int64_t i) { taken = index[i]; }
  bool ComesAfterTaken(int64_t j) const {
    int32_t prev = index[j];
    int order = compare(taken, prev, userData);
    if (descending) order = order > 0 ? -1 : order < 0 ? 1 : 0;  // no overflow on INT_MIN
    return order < 0 || (order == 0 && prev > taken);
  }
  void Move(int64_t from, int64_t to) { index[to] = index[from]; }
  void Put(int64_t j) { index[j] = taken; }
};

}  // namespace

void ShellSortDoubles(double* keys, int n, int stride, bool descending) {
  if (stride == 0) return;
  DoubleKernel<double> kernel{{keys, stride}, {nullptr, 0}, {nullptr, 0}, {nullptr, 0}, descending};
  RunShellSort(n, kernel);
}

void ShellSortDoublesWithIndex(double* keys, double* index, int n, int stride, bool descending) {
  if (stride == 0) return;
  DoubleKernel<double> kernel{
      {keys, stride}, {index, stride}, {nullptr, 0}, {nullptr, 0}, descending};
  RunShellSort(n, kernel);
}

void ShellSortDoublesWithTwoArrays(double* keys, double* first, double* second, double* index,
                                   int n, int stride, bool descending) {
  if (stride == 0) return;
  DoubleKernel<double> kernel{
      {keys, 1}, {index, stride}, {first, stride}, {second, stride}, descending};
  RunShellSort(n, kernel);
}

void ShellSortDoublesWithPermutation(double* keys, int32_t* permutation, int n, int stride) {
  if (stride == 0) return;
  DoubleKernel<int32_t> kernel{
      {keys, stride}, {permutation, stride}, {nullptr, 0}, {nullptr, 0}, false};
  RunShellSort(n, kernel);
}

void ShellSortComplex(double* re, double* im, double* index, int n, int stride, bool descending) {
  if (stride < 1) return;
  Strided<double> carried{index, stride};
  if (index != nullptr) {
    for (int64_t k = 0; k < n; ++k) carried[k] = DoubleToInt32(carried[k]);
  }
  ComplexKernel kernel{{re, stride}, {im, stride}, carried, descending};
  RunShellSort(n, kernel);
}

void ShellSortInts(int32_t* keys, int n) {
  IntKernel kernel{keys, nullptr};
  RunShellSort(n, kernel);
}

void ShellSortIntPairs(int32_t* keys, int32_t* values, int n) {
  IntKernel kernel{keys, values};
  RunShellSort(n, kernel);
}

void ShellSortIndicesByCallback(int n, IndexComparison compare, int32_t* index, void* userData,
                                bool descending) {
  for (int k = 0; k < n; ++k) index[k] = k;
  CallbackKernel kernel{index, compare, userData, descending};
  RunShellSort(n, kernel);
}

}  // namespace oxe
