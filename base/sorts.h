// The in-place Shell sorts that the whole runtime shares: sort and unique with
// the set operations, field ordering, eigen- and singular values, index
// arithmetic of the interpreter.
//
// All use the gaps 1, 4, 13, 40, ... (h = 3h + 1): from the first gap >= n
// the passes run with h/3, h/9, ... down to 1. Keys are addressed with a
// stride: element k lies at base[k * stride], so a negative stride from the
// last element sorts in the opposite direction and a stride of 0 sorts
// nothing; carried arrays use the same positions unless stated otherwise.
// Nothing allocates, fails or reports.
//
// Ordering: NaN comes after every number in both directions, and NaNs are
// equal among themselves; -0 and +0 are equal. Every sort that carries an
// index keeps equal keys in increasing index order (a stable sort when the
// index starts as 0, 1, 2, ... or 1, 2, 3, ...).
#pragma once

#include <cstdint>

namespace oxe {

void ShellSortDoubles(double* keys, int n, int stride, bool descending);

// index: same stride; equal keys end in increasing index value.
void ShellSortDoublesWithIndex(double* keys, double* index, int n, int stride, bool descending);

// keys contiguous (key k at keys[k]); the companions and the index (may be
// null) at position k * stride. Equal keys in increasing index value when an
// index is given.
void ShellSortDoublesWithTwoArrays(double* keys, double* first, double* second, double* index,
                                   int n, int stride, bool descending);

// Ascending; permutation at the same stride, equal keys in increasing
// permutation value.
void ShellSortDoublesWithPermutation(double* keys, int32_t* permutation, int n, int stride);

// By squared magnitude (without overflow), then absolute real part, then
// imaginary part; every comparison reversed when descending; a value with a
// NaN part last. index (may be null) is carried as whole numbers (each entry
// truncated first) and orders values equal on all three keys. stride >= 1;
// any other stride sorts nothing.
void ShellSortComplex(double* re, double* im, double* index, int n, int stride, bool descending);

void ShellSortInts(int32_t* keys, int n);

// Ascending by key, equal keys in increasing value.
void ShellSortIntPairs(int32_t* keys, int32_t* values, int n);

// Returns > 0 when item a comes after item b, < 0 when before, 0 when equal.
using IndexComparison = int (*)(int a, int b, void* userData);

// Sets index[k] = k and sorts those item indices by the callback (its result
// negated when descending); equal items stay in increasing index order.
void ShellSortIndicesByCallback(int n, IndexComparison compare, int32_t* index, void* userData,
                                bool descending);

}  // namespace oxe
