// Kernels of the time responses: the default final time of a response from
// its poles (the sum of 10/|p| over the poles off the origin, at most 1e6).
#pragma once

#include <cstdint>

namespace oxe {

// work: 3 degree + 1 doubles.
void DefaultFinalTimeTf(const double* den, int32_t degree, double* work, double* finalTime);
void DefaultFinalTimeTfDiscrete(const double* den, int32_t degree, double Ts, double* work,
                                double* finalTime);
// work: (n + 2) n + n doubles.
void DefaultFinalTimeSs(const double* A, int32_t n, double* work, double* finalTime);
void DefaultFinalTimeSsDiscrete(const double* A, int32_t n, double Ts, double* work,
                                double* finalTime);

}  // namespace oxe
