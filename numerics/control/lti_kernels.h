// Conversions of linear time-invariant models: discretisation of transfer
// functions and state-space models (zero-order hold, first-order hold,
// matched pole-zero), the Mobius substitution behind the bilinear maps, and
// the conversions between transfer functions, state-space models and zeros
// and poles.
//
// A polynomial is (coefficients in descending powers, degree); matrices are
// row by row. Results and work space come from the caller in the amounts the
// ...WorkSize functions give; nothing allocates. A null optional output is
// not computed.
#pragma once

#include <cstdint>

namespace oxe {

// Doubles of work each kernel needs.
int64_t ZohDiscretizeTfWorkSize(int32_t dd);
int64_t ZohDiscretizeSsWorkSize(int32_t n, int32_t m);
int64_t FohDiscretizeSsWorkSize(int32_t n, int32_t m);
int64_t FohDiscretizeTfWorkSize(int32_t dd);
int64_t MatchedDiscretizeTfWorkSize(int32_t nn, int32_t dd);
int64_t StateSpaceToTfWorkSize(int32_t n);

// Zero-order-hold equivalent of num/den (nn <= dd) for the period T: dend is
// monic of degree dd; numd has dd + 1 coefficients when nn = dd, else dd.
void ZohDiscretizeTf(const double* num, int32_t nn, const double* den, int32_t dd, double T,
                     double* numd, double* dend, double* work);
// Ad (n x n), Bd (n x m) of (A, B) under a zero-order hold.
void ZohDiscretizeSs(const double* A, const double* B, int32_t n, int32_t m, double T, double* Ad,
                     double* Bd, double* work);
// First-order (triangle) hold: Ad, Bd, Dd (p x m; D null counts as zero). An
// initial state x0 (may be null) becomes x0 - G2 u0 in place.
void FohDiscretizeSs(const double* A, const double* B, const double* C, const double* D,
                     int32_t n, int32_t m, int32_t p, double T, double* Ad, double* Bd, double* Dd,
                     double* work, double* x0, const double* u0);
// First-order hold of one transfer function: numd and dend of dd + 1.
void FohDiscretizeTf(const double* num, int32_t nn, const double* den, int32_t dd, double T,
                     double* numd, double* dend, double* work);
// Matched pole-zero: dend monic of degree dd; numd of dd coefficients when
// nn < dd, else nn + 1; the gain at z = 1 matches the gain at s = 0.
void MatchedDiscretizeTf(const double* num, int32_t nn, const double* den, int32_t dd, double T,
                         double* numd, double* dend, double* work);
// The monic polynomial of exp(T r) over the roots r, with `extra` roots at
// -1 (degree + extra + 1 coefficients). work: (d + 2)^2 + 6 (d + 1) doubles,
// d = degree + extra.
void MapRootsToDiscrete(const double* poly, int32_t degree, int32_t extra, double T,
                        double* result, double* work);

// num/den in v rewritten in w for v = (a w + b)/(c w + d), both multiplied by
// (c w + d)^dd: results of dd + 1 coefficients each (nn <= dd; numOut may be
// null); with `normalise` both are divided by the leading coefficient of the
// new denominator. work: dd + 1 doubles, apart from the inputs.
void SubstitutePolynomialMobius(const double* num, int32_t nn, const double* den, int32_t dd,
                                double a, double b, double c, double d, bool normalise,
                                double* numOut, double* denOut, double* work);

// The transfer functions from input iu (0-based) to the p outputs: den of
// n + 1; num p rows of n + 1 with D, n without (D null).
void StateSpaceToTf(const double* A, const double* B, const double* C, const double* D,
                    int32_t iu, int32_t n, int32_t m, int32_t p, double* work, double* num,
                    double* den);

// Controllable companion form of `rows` numerator rows (each nn + 1, nn <= n)
// over den (degree n): A n x n, B n x 1, C rows x n, D rows x 1.
void TfToCompanionSs(const double* num, int32_t nn, int32_t rows, const double* den, int32_t n,
                     double* A, double* B, double* C, double* D);

// The cascade of first- and second-order sections of k prod(s - z)/prod(s - p)
// (nz <= np): A np x np, B np, C np, D 1. False when a complex zero or pole
// has no exact conjugate partner. The zero and pole arrays are rearranged.
bool ZerosPolesToSs(double* zr, double* zi, int32_t nz, double* pr, double* pi, int32_t np,
                    double k, double* A, double* B, double* C, double* D);

// det(xI - M) of a real n x n matrix (destroyed): n + 1 coefficients.
// work: 4n + 1 doubles.
void CharacteristicPolynomial(double* M, int32_t n, double* coeffs, double* work);

}  // namespace oxe
