// Continuous Sylvester and Lyapunov equations A X + X B + C = 0 and
// A X + X A^T + C = 0 by the Hessenberg-Schur method, and the discrete
// Lyapunov equation A X A^T - X + C = 0 through the bilinear transformation
// Ac = (A + I)^-1 (A - I) to a continuous one.
//
// Row-major doubles: A a-by-a, B b-by-b, C and X a-by-b. One scratch block
// of LyapunovWorkspaceSize doubles, in this order: the orthogonal factor of
// A (a^2), that of B (b^2), the transformed solution (a*b), reflector and
// pivot scratch (2a), the one- or two-column system (4a^2) and its
// right-hand side (2a); the reduction of B borrows b doubles from the
// reflector scratch on. Nothing allocates. A system that is singular (A and
// -B sharing an eigenvalue) is not detected: X then holds infinities or NaN.
#pragma once
#include <cstdint>

namespace oxe {

int64_t LyapunovWorkspaceSize(int32_t a, int32_t b);

// B null: the Lyapunov form (b must equal a). A and B are destroyed; X
// replaces C. False when a Schur reduction does not converge (C is then
// partly transformed) or the Schur reduction is of order 0.
uint8_t SylvesterSolve(double* A, int32_t a, double* B, int32_t b, double* C, double* scratch);

// X replaces C (a-by-a); scratch: LyapunovWorkspaceSize(a, a).
uint8_t DiscreteLyapunovSolve(double* A, int32_t a, double* C, double* scratch);

}  // namespace oxe
