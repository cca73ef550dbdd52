// The frame every LAPACK-backed builtin follows: the routines' buffers lie
// in the free data space directly above the top value, laid out one after
// the other, and a routine with a workspace length gets all the rest. The
// room is measured once, after every value the builtin pushes before the
// call; nothing may be pushed while the buffers are in use.
#pragma once

#include <cstdint>

#include "linalg/lapack/lapack_interface.h"

namespace oxe {

struct InterpContext;

namespace lapack {

inline constexpr double kEpsilon = 2.220446049250313e-16;  // 2^-52

// The larger of two sizes (of mixed integer types at the call).
inline int64_t Max(int64_t a, int64_t b) { return a > b ? a : b; }

// The free space above the top value, handed out front to back.
class FreeArea {
 public:
  explicit FreeArea(InterpContext* ctx);
  int64_t bytes() const { return bytes_; }
  // 3 (recording the shortfall for the host's growth) when fewer than
  // `required` bytes are free.
  int Require(InterpContext* ctx, int64_t required) const;
  // The next `count` elements of T, at an 8-byte boundary.
  template <typename T>
  T* Take(int64_t count) {
    used_ = (used_ + 7) & ~int64_t{7};
    T* p = reinterpret_cast<T*>(base_ + used_);
    used_ += count * int64_t{sizeof(T)};
    return p;
  }
  // Elements of T left after what was taken, less `keepBytes` at the end
  // for an array placed after the workspace; clamped to the routines' 32-bit
  // lengths; never negative.
  template <typename T>
  Int Rest(int64_t keepBytes = 0) const {
    const int64_t start = (used_ + 7) & ~int64_t{7};
    const int64_t end = bytes_ - keepBytes;
    int64_t n = end > start ? (end - start) / int64_t{sizeof(T)} : 0;
    if (n > INT32_MAX) n = INT32_MAX;
    return static_cast<Int>(n);
  }

 private:
  unsigned char* base_ = nullptr;
  int64_t bytes_ = 0;
  int64_t used_ = 0;
};

// Shape and planes of a plain double matrix argument.
struct PlainMatrix {
  int rows = 0;
  int columns = 0;
  double* re = nullptr;
  double* im = nullptr;
  bool complex() const { return im != nullptr; }
  bool empty() const { return rows == 0 || columns == 0; }
  int64_t count() const { return int64_t{rows} * columns; }
};

int FetchMatrix(InterpContext* ctx, int depth, PlainMatrix* a);
// Builtins that delete their arguments and push as many results into their
// storage (the results come out of buffers above the stack, so they cannot
// be pushed first) need the type stack's spare entry before anything goes:
// a push refuses on a full type stack even where an entry was just freed,
// and a refusal after the deletion would lose the arguments. 1 when the
// type stack is full, so that the host grows it and the call repeats.
int RequireSpareTypeEntry(const InterpContext* ctx);
// The frame's first steps for a builtin of one square matrix argument:
// signature "C", the fetch, and 21 for a rectangular one.
int FetchSquareArgument(InterpContext* ctx, int nargin, PlainMatrix* a);

// Whether the value at `depth` is a double array, real or complex (a plain
// matrix or an N-d array): an operand the routines own. Integer, single,
// character and logical values keep the class rules of the core's builtins,
// which the routines' double planes would lose.
bool IsDoubleArray(InterpContext* ctx, int depth);
// The core's builtin of that name run on the same arguments: the first
// plain record of the name that is not the LAPACK one, else the engine's
// builtin of the name. 46 when there is neither.
int CallCoreBuiltin(InterpContext* ctx, const char* name, int nargin, int nargout);

// 1 when both operands are double scalars without an imaginary part (N-d
// arrays of one element count).
bool IsRealDoubleScalar(InterpContext* ctx, int depth, double* value);

}  // namespace lapack
}  // namespace oxe
