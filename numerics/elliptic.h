// Elliptic kernels on the parameter m = k^2: the Jacobi elliptic functions
// by the arithmetic-geometric mean, the incomplete integrals of the first and
// second kind by Landen's descending transformation, and the complete
// integrals by the AGM. Angles in radians. A false answer means that the
// iteration did not settle (or that m lies outside [0, 1] where the kernel
// needs it there).
#pragma once

namespace oxe {

// am, sn, cn, dn of u (each out may be null) for 0 <= m <= 1. The AGM steps
// live in `scratch`: four arrays of floor(size / 4) doubles, so at most
// floor(size / 4) - 1 steps fit.
bool JacobiEllipticScalar(double u, double m, double tolerance, double* am, double* sn,
                          double* cn, double* dn, double* scratch, int scratchSize);
// F(phi | m) and E(phi | m) for every m: m > 1 by the reciprocal and m < 0
// by the imaginary-modulus transformation.
bool EllipticFScalar(double phi, double m, double* result);
bool EllipticEScalar(double phi, double m, double* result);
// K(m) and E(m) (e may be null) for 0 <= m <= 1; the AGM stops when the
// added term falls to the tolerance, after at most 64 steps.
bool CompleteEllipticKE(double m, double tolerance, double* k, double* e);

// The dilogarithm: the integral from 1 to x of ln t / (t - 1), which is
// -Li2(1 - x); NaN for x <= 0.
double DilogarithmScalar(double x);

}  // namespace oxe
