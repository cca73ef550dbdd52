/*
 * Estimates how long a time response should run from a denominator polynomial or a square matrix.
 * Both paths copy the input into the caller's work array, find the poles from the copy and pass
 * them to one summing function. The public entry points differ only in the kind of input and in
 * Ts, where 0 selects continuous poles.
 */
#include "numerics/control/time_kernels.h"

#include <cmath>
#include <cstring>

#include "linalg/eigen.h"
#include "linalg/poly_roots.h"

namespace oxe {
namespace {

// The answer when there are no poles, or when the eigenvalues cannot be found.
constexpr double kNoPoleTime = 10.0;
constexpr double kLongestTime = 1e6;

// Ts <= 0: continuous poles; otherwise z-plane poles seen through ln(z)/Ts.
double FinalTimeFromPoles(const double* re, const double* im, int32_t count, double Ts) {
  double sum = 0.0;
  for (int32_t i = 0; i < count; ++i) {
    double m = 0.0;
    if (Ts > 0) {
      // Half the logarithm of the squared modulus is ln|z|, which saves a square root. For z = 0.9
      // and Ts = 0.1 the pole has modulus 1.054 and adds about 9.5.
      const double logModulus = std::log(re[i] * re[i] + im[i] * im[i]) / 2;
      const double angle = std::atan2(im[i], re[i]);
      m = (logModulus * logModulus + angle * angle) / (Ts * Ts);
    } else {
      m = re[i] * re[i] + im[i] * im[i];
    }
    // m is a squared modulus, so poles within 1e-6 of the origin are left out. Poles -1 and -2
    // give 10 + 5 = 15.
    if (m > 1e-12) sum += 10.0 / std::sqrt(m);
  }
  return sum > kLongestTime ? kLongestTime : sum;
}

void FinalTimeTf(const double* den, int32_t degree, double Ts, double* work, double* finalTime) {
  *finalTime = kNoPoleTime;
  if (degree <= 0) return;
  double* copy = work;
  double* re = copy + degree + 1;
  double* im = re + degree;
  std::memcpy(copy, den, static_cast<size_t>(degree + 1) * sizeof(double));
  PolyRootsBairstow(copy, degree, re, im);
  *finalTime = FinalTimeFromPoles(re, im, degree, Ts);
}

void FinalTimeSs(const double* A, int32_t n, double Ts, double* work, double* finalTime) {
  *finalTime = kNoPoleTime;
  if (n <= 0) return;
  const size_t nn = static_cast<size_t>(n) * static_cast<size_t>(n);
  double* copy = work;
  double* re = copy + nn;
  double* im = re + n;
  // The integer scratch occupies the last n doubles of work.
  auto* ints = reinterpret_cast<int32_t*>(im + n);
  std::memcpy(copy, A, nn * sizeof(double));
  if (!EigenvaluesReal(copy, n, ints, re, im)) return;
  *finalTime = FinalTimeFromPoles(re, im, n, Ts);
}

}  // namespace

void DefaultFinalTimeTf(const double* den, int32_t degree, double* work, double* finalTime) {
  FinalTimeTf(den, degree, 0.0, work, finalTime);
}
void DefaultFinalTimeTfDiscrete(const double* den, int32_t degree, double Ts, double* work,
                                double* finalTime) {
  FinalTimeTf(den, degree, Ts, work, finalTime);
}
void DefaultFinalTimeSs(const double* A, int32_t n, double* work, double* finalTime) {
  FinalTimeSs(A, n, 0.0, work, finalTime);
}
void DefaultFinalTimeSsDiscrete(const double* A, int32_t n, double Ts, double* work,
                                double* finalTime) {
  FinalTimeSs(A, n, Ts, work, finalTime);
}

}  // namespace oxe
