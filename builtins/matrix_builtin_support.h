// What the matrix builtins of the core library share: reading a plain double
// matrix argument with the status each builtin reports for other kinds,
// pushing results, and the small reshufflings of results (a value list
// spread onto a diagonal, a block of columns copied between matrices). Their
// scratch comes from engine/arguments/builtin_support.h.
//
// The discipline these serve: a builtin pushes its results before its kernel
// runs, takes the scratch last (a later push would land on it), and checks
// every room it needs before the kernel writes into an argument, so that a
// refusal for lack of memory leaves the arguments as they were and the host
// can grow the block and repeat the call. Addresses handed out point into the
// block: fetch them again after anything that pushes or pops.
#pragma once

#include <cstdint>

#include "engine/arguments/builtin_support.h"

namespace oxe {

struct InterpContext;

namespace matrix_builtins {

// A plain double matrix on the stack; `im` is null for a real one.
struct MatrixArg {
  int rows = 0, columns = 0;
  double* re = nullptr;
  double* im = nullptr;
  bool complex() const { return im != nullptr; }
  bool square() const { return rows == columns; }
  bool empty() const { return rows == 0 || columns == 0; }
  bool vector() const { return rows == 1 || columns == 1; }
  int64_t count() const { return int64_t{rows} * columns; }
};

// How a builtin reports an argument that is not a plain double matrix: some
// answer 46 as a builtin's own refusal, the others pass the getter's 45 on.
enum class WrongType { kPassOn, kAsBuiltin };

// Reads the argument at `depth`. 45 or 46 (see `WrongType`) for another kind.
int FetchMatrix(InterpContext* ctx, int depth, WrongType report, MatrixArg* a);
// The same, and 26 unless it is square.
int FetchSquareMatrix(InterpContext* ctx, int depth, WrongType report, MatrixArg* a);
// An argument already checked, read again after the stack moved.
MatrixArg MatrixAt(InterpContext* ctx, int depth);

// Pushes an uninitialised rows-by-columns matrix, complex when asked (a zero
// row or column count gives the 0-by-0 empty matrix); `out` (may be null)
// describes it.
int PushResult(InterpContext* ctx, int rows, int columns, bool complex, MatrixArg* out = nullptr);
// The same, zero-filled.
int PushZeroResult(InterpContext* ctx, int rows, int columns, bool complex,
                   MatrixArg* out = nullptr);

// The n values at the start of the n-by-n matrix `a` become its diagonal,
// everything else zero (rows written from the last, so each value is read
// before its place is overwritten).
void SpreadOntoDiagonal(double* a, int n);
// a := the n-by-n diagonal matrix of d (d must not overlap a).
void SetDiagonal(double* a, int n, const double* d);
// Columns first .. first+count-1 of `from` (rows-by-fromColumns) into columns
// at .. at+count-1 of `to` (rows-by-toColumns), one plane.
void CopyColumns(const double* from, int fromColumns, int first, int count, double* to,
                 int toColumns, int at, int rows);

}  // namespace matrix_builtins
}  // namespace oxe
