// Row-major matrix products that the matrix operators share: each element is
// the sum over k of its products, accumulated from zero in ascending k, with
// no fused multiply-add, so that the digits do not depend on how the loops
// are arranged.
#pragma once

namespace oxe {

// C (m x p) += A (m x n) times B (n x p); C must be zero-filled for the
// plain product.
void MultiplyRealMatrices(int m, int n, int p, const double* a, const double* b, double* c);
// The same on complex matrices whose imaginary planes follow their real
// planes: the real part accumulates Are Bre - Aim Bim, the imaginary part
// Are Bim + Aim Bre, one k at a time.
void MultiplyComplexMatrices(int m, int n, int p, const double* a, const double* b, double* c);

}  // namespace oxe
