// What the matrix operators share: the shape of a plain operand, the typed
// operand rule, pivot room on the type stack and the call of "pinv".
#pragma once

#include <cstdint>

#include "engine/context.h"
#include "engine/values/values.h"

namespace oxe::matrix_ops {

// A plain double matrix at a depth, with its planes (im null when real).
struct Plain {
  int rows = 0, columns = 0;
  double* re = nullptr;
  double* im = nullptr;
  bool scalar() const { return rows == 1 && columns == 1; }
  bool square() const { return rows == columns; }
  int64_t units() const { return int64_t{rows} * columns * (im ? 2 : 1); }
};

bool IsPlain(InterpContext* ctx, int depth);
Plain ReadPlain(InterpContext* ctx, int depth);

// Operands of which one is not a plain matrix: only their steps matter. 46
// when they do not gather; 21 when `refuse(xNonScalar, yNonScalar)` holds;
// otherwise the element-wise operation `selector`.
int TypedOperands(InterpContext* ctx, char selector, bool (*refuse)(bool x, bool y));

// n pivot entries above the type stack's top, or null when there is no room
// for them and `extraWords` more words (status 1).
int32_t* PivotRoom(InterpContext* ctx, int n, int extraWords = 0);

// Pops y and leaves the scalar re (+ im i) in x's place; x and y are plain
// scalars, and when `complex` is set one of them is complex, so the room
// for two parts is there.
void ReplaceTopTwoByScalar(InterpContext* ctx, double re, double im, bool complex);

// The product x * y of the top two values, replacing them; the plain-matrix
// part of mtimes.
int MultiplyTop(InterpContext* ctx);

// Replaces the top two values x, y by pinv(v) * w, where v is the value at
// `pinvDepth` (1 for x, 0 for y) and w the other one, in the order the
// product takes them. The operands are copied first, so a failure of pinv or
// of the product leaves them as they were. 26 when no "pinv" is registered.
int DivideThroughPinv(InterpContext* ctx, bool pinvOfX);

}  // namespace oxe::matrix_ops
