// Singular value decompositions: the real one by Householder
// bidiagonalisation and implicitly shifted QR iterations on the bidiagonal
// matrix, the singular values of a complex matrix through the real matrix
// [Re A, -Im A; Im A, Re A] (each of its values occurs twice there), and the
// complex one with vectors by complex Householder reduction to a real
// bidiagonal matrix.
//
// Row-major doubles; a complex matrix as a real and an imaginary plane given
// as two pointers. Singular values come non-negative in descending order.
// Scratch comes from the caller; nothing allocates or checks sizes.
#pragma once
#include <cstdint>

namespace oxe {

// sqrt(a^2 + b^2) without overflow or underflow in the squares.
double ScaledHypot(double a, double b);

// A (m-by-n) := U with A_in = U diag(w) V^T; V (n-by-n) may be null. Without
// V only w is sorted, so U's columns are then not in the order of w.
// True when every singular value converged within 30 QR steps; otherwise
// the values are left as the iteration left them. scratch: n doubles, then
// n 32-bit integers when V is given.
uint8_t SvdReal(double* A, int32_t m, int32_t n, double* w, double* V, double* scratch);

// The n singular values of a complex m-by-n matrix into s.
// scratch: 4mn + 5n + 1 doubles.
void SingularValuesComplex(const double* Ar, const double* Ai, int32_t m, int32_t n, double* s,
                           double* scratch);

// Doubles of scratch that SvdComplex needs for these shapes (nu, nv as
// passed).
int64_t SvdComplexScratchSize(int32_t m, int32_t n, int32_t nu, int32_t nv);

// A = U diag(s) V^H with U m-by-nu and V n-by-nv (Ur or nu = 0: no U; Vr
// or nv = 0: no V); A is destroyed. nu is 0, n or m (m >= n) or anything
// from 1 when m < n; s receives min(nu, nv) values. False when some value
// did not converge within 70 QR steps. scratch: when m < n, 2n^2 doubles
// for A padded to n-by-n, and 2n^2 more for a full U when U is wanted; then
// 2n^2 for a full V when V is wanted with nv < n; then 4n doubles.
uint8_t SvdComplex(double* Ar, double* Ai, int32_t m, int32_t n, double* s, double* Ur,
                   double* Ui, int32_t nu, double* Vr, double* Vi, int32_t nv, double* scratch);

}  // namespace oxe
