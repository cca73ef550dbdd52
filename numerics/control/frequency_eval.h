// Frequency-domain kernels of the control-design library: a transfer
// function or state-space model at one complex point, the default frequency
// range of a response, the Schur-Cohn stability test and the stability
// margins of a loop under unit negative feedback.
//
// Polynomials are (coefficients in descending powers, degree); matrices are
// row by row. Outputs and work space come from the caller.
#pragma once

#include <cstdint>

namespace oxe {

// num(s)/den(s) at s = x + j y (Horner, then Smith's division). The
// polynomials are only read. A denominator that is exactly zero gives an
// infinity of the numerator's sign (im 0) for a real numerator, else NaN.
void EvalRationalAtComplex(const double* num, int32_t nn, const double* den, int32_t dd, double x,
                           double y, double* re, double* im);

// The ny values of C (sI - A)^-1 B + D at s = x + j y for one input (B n x 1,
// D ny values or null). work: EvalStateSpaceWorkSize(n, ny) doubles.
int64_t EvalStateSpaceWorkSize(int32_t n, int32_t ny);
void EvalStateSpaceAtComplex(const double* A, const double* B, const double* C, const double* D,
                             int32_t n, int32_t ny, double x, double y, double* re, double* im,
                             double* work);

// The nu singular values of G = C (sI - A)^-1 B + D (ny x nu).
// work: SingularValuesWorkSize(n, nu, ny) doubles.
int64_t SingularValuesWorkSize(int32_t n, int32_t nu, int32_t ny);
void SingularValuesAtComplex(const double* A, const double* B, const double* C, const double* D,
                             int32_t n, int32_t nu, int32_t ny, double x, double y, double* values,
                             double* work);

// The default frequency range from the moduli of the poles: [1, 10] for no
// pole; on a logarithmic axis at most four decades, on a linear one from 0
// when it spans more than a decade. work: 3 dd + 1, respectively
// (n + 2) n + n doubles.
void DefaultFrequencyRangeTf(const double* den, int32_t dd, bool logarithmic, double* work,
                             double* lower, double* upper);
void DefaultFrequencyRangeSs(const double* A, int32_t n, bool logarithmic, double* work,
                             double* lower, double* upper);

// True when every root of p lies strictly inside the unit circle; p is
// overwritten.
bool IsSchurStable(double* p, int32_t degree);

// Margins of the loop num/den (nn <= dd): the phase margin (10 when no gain
// crossing was found) and its angle, the two gain margins [low high] and
// their angles. False when the closed loop is not stable. The discrete form
// scans the unit circle; the continuous one maps s = (z - 1)/(z + 1) first
// and returns frequencies in place of the angles.
struct StabilityMargins {
  double phaseMargin = 10.0;
  double phaseAngle = 0.0;
  double gain[2] = {0.0, 0.0};
  double gainAngle[2] = {0.0, 0.0};
};
// work: dd + 1 doubles.
bool DiscreteStabilityMargins(const double* den, int32_t dd, const double* num, int32_t nn,
                              StabilityMargins* margins, double* work);
// work: 3 (dd + 1) doubles.
bool ContinuousStabilityMargins(const double* den, int32_t dd, const double* num, int32_t nn,
                                StabilityMargins* margins, double* work);

}  // namespace oxe
