// Linear programming: maximise c x subject to A x <= b and optional lower
// and upper bounds per variable, by a two-phase revised simplex method that
// keeps an explicit inverse of the basis matrix. Variables without a bound
// are free and may become negative.
//
// A is m-by-n row-major, b has m entries, c and x n. Variables of the inner
// problem: 0 .. n-1 structural, n .. n+m-1 the slack of each row, then the
// artificial variables of phase 1. Unbounded problems give +inf in every
// entry of x (-inf for a variable measured down from its upper bound),
// infeasible ones NaN. All state lives in caller scratch; nothing
// allocates.
#pragma once
#include <cstdint>

namespace oxe {

// Doubles of scratch that SimplexSolve needs, laid out as: A with room for
// n bound rows ((m+n) n), the right-hand side (m+n), the cost (n), the
// bound shifts (n), the basis inverse ((m+n)^2) and a work column (m+n);
// then 32-bit integers: the row map of slacks and artificials (2(m+n)), the
// basis (m+n) and the non-basic list (n + 2(m+n)); then a flipped and a
// free byte per variable.
int64_t SimplexScratchSize(int32_t m, int32_t n);

// False when an iteration limit (100m steps in phase 1, 100m + 1 in phase
// 2, m counting the bound rows) was reached. A, b and c are not changed, so
// x may share storage with c.
uint8_t SimplexSolve(const double* A, const double* b, const double* c, int32_t m, int32_t n,
                     const double* lower, int32_t lowerCount, const double* upper,
                     int32_t upperCount, double* x, double* scratch);

// The state of the inner problem's iterations.
struct SimplexState {
  int32_t* rowMap;    // per slack / artificial: its row, ~row when negated
  int32_t* basis;     // per row: its basic variable
  int32_t* nonbasic;  // the non-basic variables
  double* inverse;    // m-by-m basis inverse
  double* column;     // m doubles
};

// max c x, A x <= b, x >= 0 except free variables; A and b may be changed
// (negated rows, perturbed b). The state arrays must hold m rows.
uint8_t SimplexTwoPhase(double* A, double* b, const double* c, const uint8_t* freeFlags, int32_t m,
                        int32_t n, double* x, const SimplexState& state);

// One step: 0 a pivot with a positive step, 1 optimal, 2 a pivot with a
// step <= 0, 3 unbounded. c null: the phase-1 cost (-1 for artificials).
int SimplexIterate(const double* A, const double* b, const double* c, const uint8_t* freeFlags,
                   int32_t m, int32_t n, int32_t nonbasicCount, const SimplexState& state);

// Exchanges the non-basic entry at `entering` with the basic variable of
// row `leaving` and updates the inverse.
void SimplexPivot(const double* A, int32_t m, int32_t n, int32_t entering, int32_t leaving,
                  const SimplexState& state);

}  // namespace oxe
