// The sort builtin and the element comparators it shares with unique.
//
// sort(x [, dim] [, mode]) sorts along one dimension in place, keeping the
// class and shape; [s, i] = sort(...) also gives the 1-based positions of
// the sorted elements along that dimension. Equal elements keep their input
// order in both directions, NaN comes last in both directions, complex
// values order by |z|^2, then |re|, then im. A list or cell array of strings
// sorts into a list. Every check (direction, dimension, scratch room,
// element size) is made before the first element moves, so a refusal leaves
// the arguments as they were.
#pragma once

#include <cstdint>

namespace oxe {

struct BuiltinCall;
struct InterpContext;

int SortBuiltin(InterpContext* ctx, BuiltinCall call);

// What the numeric comparators read: element k of the vector is
// data[k * stride] (and imaginary[k * stride] for complex singles).
struct ElementComparison {
  const void* data = nullptr;
  const void* imaginary = nullptr;  // single precision only; null when real
  bool ascending = true;            // single precision only: where NaN goes
  int64_t stride = 1;
};

// cmp(a, b, ElementComparison*): -1, 0 or 1 for the elements at positions a
// and b, for ShellSortIndicesByCallback.
int CompareUint8Elements(int a, int b, void* userData);   // also logical
int CompareUint16Elements(int a, int b, void* userData);  // also characters
int CompareUint32Elements(int a, int b, void* userData);
int CompareUint64Elements(int a, int b, void* userData);
int CompareInt8Elements(int a, int b, void* userData);
int CompareInt16Elements(int a, int b, void* userData);
int CompareInt32Elements(int a, int b, void* userData);
int CompareInt64Elements(int a, int b, void* userData);
// Real or complex single precision; NaN after every number in both
// directions (ShellSortIndicesByCallback negates in descending order).
int CompareSingleElements(int a, int b, void* userData);

// The strings of a list-family value, through their element offsets.
struct StringElements {
  const unsigned char* origin = nullptr;  // the container's payload
  const int32_t* offsets = nullptr;       // 8-byte units from origin, per element
};
// Code units compared as unsigned numbers; a prefix comes first.
int CompareStringElements(int a, int b, void* userData);

// Real doubles (no NaN among them) sorted ascending with their positions,
// stably, as sort sorts them: `keys` and `positions` (n each) end sorted;
// `keyWork` and `positionWork` (n each) are scratch. unique and the set
// operations order their elements so.
void StableSortDoubles(double* keys, double* positions, double* keyWork, double* positionWork, int64_t n);

// The comparator of an integer element class (size 1, 2, 4 or 8 bytes);
// null for any other size.
using ElementComparator = int (*)(int, int, void*);
ElementComparator IntegerComparator(int elementSize, bool isUnsigned);

}  // namespace oxe
