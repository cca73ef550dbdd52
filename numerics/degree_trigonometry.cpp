/*
 * Computes trigonometric functions of angles in degrees on stack arguments. The selector letter is
 * split into one of three families and a reciprocal flag, so the kernels handle only sine, cosine
 * and tangent. Direct functions take the reciprocal of the result, inverse ones that of the
 * argument. Real elements have their own formulas with exact zeros, while complex ones go through
 * exponentials and logarithms with scaled division and modulus. The two-argument function pushes a
 * new result and then removes its inputs.
 */
#include "numerics/degree_trigonometry.h"

#include <cmath>

#include "engine/arguments/args.h"
#include "engine/context.h"
#include "engine/arguments/conversions.h"
#include "engine/values/stack_ops.h"
#include "engine/status.h"
#include "engine/values/push.h"
#include "numerics/builtin_support.h"

namespace oxe {
namespace {

constexpr double kRadiansPerDegree = 0.017453292519943295;
constexpr double kDegreesPerRadian = 57.29577951308232;

bool IsFamily(char c) { return c == 'c' || c == 's' || c == 't'; }
bool IsReciprocal(char c) { return c == 'C' || c == 'S' || c == 'T'; }
char FamilyOf(char c) { return IsReciprocal(c) ? static_cast<char>(c - 'A' + 'a') : c; }

// 1 / (re + i im) by Smith's method, which neither overflows nor loses the
// small part; 1/0 is (+Inf, 0).
void ComplexReciprocal(double* re, double* im) {
  const double a = *re, b = *im;
  if (std::fabs(a) <= std::fabs(b)) {
    if (b == 0) {
      *re = INFINITY;
      *im = 0;
      return;
    }
    // Dividing by the larger part keeps |r| at most 1. For 3 + 4i, r = 0.75 and d = 0.16, which
    // gives 0.12 - 0.16i.
    const double r = a / b, d = 1 / (r * a + b);
    *re = r * d;
    *im = -d;
  } else {
    const double r = b / a, d = 1 / (r * b + a);
    *re = d;
    *im = -r * d;
  }
}

double DirectReal(char family, double x) {
  switch (family) {
    case 's':
      // The radian value of 180 is rounded, so its sine would be about 1e-16. The exact zero also
      // makes the reciprocal infinite instead of merely huge.
      return std::fmod(x, 180) == 0 ? 0.0 : std::sin(x * kRadiansPerDegree);
    case 'c':
      // fmod keeps the sign of its first argument, so the absolute value lets -90 match as well as
      // 90; 270 leaves 90 too.
      return std::fmod(std::fabs(x), 180) == 90 ? 0.0 : std::cos(x * kRadiansPerDegree);
    default:
      return std::fmod(x, 180) == 0 ? 0.0 : std::tan(x * kRadiansPerDegree);
  }
}

void DirectComplex(char family, double* re, double* im) {
  const double a = *re * kRadiansPerDegree;
  const double b = *im * kRadiansPerDegree;
  // With g = exp(b), half of g + 1/g is cosh b and half of g - 1/g is sinh b, the factors of the
  // imaginary part of the angle.
  const double g = std::exp(b);
  switch (family) {
    case 'c':
      *re = std::cos(a) * (1 / g + g) / 2;
      *im = std::sin(a) * (1 / g - g) / 2;
      return;
    case 's':
      *re = std::sin(a) * (1 / g + g) / 2;
      *im = std::cos(a) * (g - 1 / g) / 2;
      return;
    default: {
      // tan = (A - iB) / (C - iE), divided by Smith's method.
      const double A = (g + 1 / g) * std::sin(a), B = (1 / g - g) * std::cos(a);
      // All four terms carry the same factor 2, which cancels in the quotient, so nothing is
      // halved here.
      const double C = (g + 1 / g) * std::cos(a), E = (g - 1 / g) * std::sin(a);
      if (std::fabs(C) >= std::fabs(E)) {
        const double r = E / C, d = 1 / (C + E * r);
        *re = (A + B * r) * d;
        *im = (A * r - B) * d;
      } else {
        const double r = C / E, d = 1 / (E + C * r);
        *re = (A * r + B) * d;
        *im = (A - B * r) * d;
      }
    }
  }
}

// |(p, q)| scaled by the larger part.
double Modulus(double p, double q) {
  // Without this test two zeros would reach the division below as 0/0.
  if (p == 0 && q == 0) return 0;
  if (std::fabs(p) < std::fabs(q)) {
    const double t = p / q;
    return std::fabs(q) * std::sqrt(t * t + 1);
  }
  const double t = q / p;
  return std::fabs(p) * std::sqrt(t * t + 1);
}

void PrincipalSqrt(double u, double v, double* sr, double* si) {
  const double m = Modulus(u, v);
  if (m == 0) {
    *sr = *si = 0;
  } else if (u <= 0) {
    // m - u adds two non-negative numbers when u <= 0, and m + u does so in the other branch, so
    // neither cancels digits. The sign of t follows v to keep the real part non-negative. For -3 +
    // 4i, m = 5, t = 2 and the root is 1 + 2i.
    double t = std::sqrt((m - u) * 0.5);
    if (v < 0) t = -t;
    *sr = v * 0.5 / t;
    *si = t;
  } else {
    const double r = std::sqrt((m + u) * 0.5);
    *sr = r;
    *si = v * 0.5 / r;
  }
}

void InverseComplex(char family, double* re, double* im) {
  const double a = *re, b = *im;
  if (family == 't') {
    // 4a^2 + u^2 is the product of a^2 + (b + 1)^2 and a^2 + (b - 1)^2. Subtracting half its
    // logarithm therefore leaves half the logarithm of their ratio.
    const double u = (1 - a * a) - b * b;
    *re = std::atan2(2 * a, u) * kDegreesPerRadian / 2;
    *im = (std::log(a * a + (b + 1) * (b + 1)) - std::log((2 * a) * (2 * a) + u * u) / 2) *
          kDegreesPerRadian / 2;
    return;
  }
  double sr, si;
  // The root of 1 - z^2. The arc cosine is -i ln(z + i root) and the arc sine -i ln(iz + root), so
  // in both the angle of w is the real part and -ln|w| the imaginary part.
  PrincipalSqrt(b * b + (1 - a * a), -2 * a * b, &sr, &si);
  if (family == 'c') {
    const double wr = a - si, wi = b + sr;
    *re = std::atan2(wi, wr) * kDegreesPerRadian;
    *im = -std::log(Modulus(wr, wi)) * kDegreesPerRadian;
  } else {
    const double wr = sr - b, wi = a + si;
    *re = std::atan2(wi, wr) * kDegreesPerRadian;
    *im = -std::log(Modulus(wr, wi)) * kDegreesPerRadian;
  }
}

// Outside [-1, 1]; a NaN is neither below nor above.
bool OutsideUnitInterval(double x) { return x < -1 || x > 1; }

}  // namespace

int DegreeTrigBuiltin(InterpContext* ctx, int, int, intptr_t selector) {
  const char letter = static_cast<char>(selector);
  if (!IsFamily(letter) && !IsReciprocal(letter)) return kIllegal;
  const char family = FamilyOf(letter);
  int numel = 0;
  double *re = nullptr, *im = nullptr;
  const int status = GetDoubleArrayArg(ctx, 0, nullptr, nullptr, &numel, &re, &im);
  if (status != kOk) return AsBuiltinStatus(status);
  for (int i = 0; i < numel; ++i) {
    if (im) {
      DirectComplex(family, &re[i], &im[i]);
      if (IsReciprocal(letter)) ComplexReciprocal(&re[i], &im[i]);
    } else {
      re[i] = DirectReal(family, re[i]);
      if (IsReciprocal(letter)) re[i] = 1 / re[i];
    }
  }
  return kOk;
}

int InverseDegreeTrigBuiltin(InterpContext* ctx, int, int, intptr_t selector) {
  const char letter = static_cast<char>(selector);
  if (!IsFamily(letter) && !IsReciprocal(letter)) return kIllegal;
  const char family = FamilyOf(letter);
  const bool reciprocal = IsReciprocal(letter);
  int numel = 0;
  double *re = nullptr, *im = nullptr;
  int status = GetDoubleArrayArg(ctx, 0, nullptr, nullptr, &numel, &re, &im);
  if (status != kOk) return AsBuiltinStatus(status);
  if (im) {
    for (int i = 0; i < numel; ++i) {
      // The reciprocal comes first because the arc secant of z is the arc cosine of 1/z.
      if (reciprocal) ComplexReciprocal(&re[i], &im[i]);
      InverseComplex(family, &re[i], &im[i]);
    }
    return kOk;
  }
  // A real argument that turns complex gets its imaginary plane before any
  // element changes, so that a refusal for lack of room leaves it intact.
  if (family != 't') {
    bool turnsComplex = false;
    for (int i = 0; i < numel && !turnsComplex; ++i)
      turnsComplex = OutsideUnitInterval(reciprocal ? 1 / re[i] : re[i]);
    if (turnsComplex) {
      void* imaginary = nullptr;
      status = MakeTopComplex(ctx, &imaginary);
      if (status != kOk) return status;
      // im was null until now; the planes are fetched again so that the loop below can write to
      // it.
      status = GetDoubleArrayArg(ctx, 0, nullptr, nullptr, &numel, &re, &im);
      if (status != kOk) return status;
    }
  }
  for (int i = 0; i < numel; ++i) {
    const double x = reciprocal ? 1 / re[i] : re[i];
    if (family == 't') {
      re[i] = std::atan(x) * kDegreesPerRadian;
    } else if (!OutsideUnitInterval(x)) {
      re[i] = (family == 'c' ? std::acos(x) : std::asin(x)) * kDegreesPerRadian;
    } else if (family == 'c') {
      // Beyond the interval the real part stays at the nearer end, 0 or 180 degrees. For x = 2 the
      // imaginary part is -ln(2 - sqrt(3)) in degrees, about 75.46; the arc sine below gives 90
      // and -75.46, and the two add up to 90.
      re[i] = x < 0 ? 180.0 : 0.0;
      im[i] = -std::log(std::fabs(x - std::sqrt(x * x - 1))) * kDegreesPerRadian;
    } else {
      re[i] = x <= 0 ? -90.0 : 90.0;
      im[i] = -std::log(std::fabs(std::sqrt(x * x - 1) + x)) * kDegreesPerRadian;
    }
  }
  return kOk;
}

int Atan2dBuiltin(InterpContext* ctx, int, int, intptr_t) {
  int ndims = 0, numel = 0, nonScalar[2] = {};
  int32_t dims[16];
  double* re[2] = {};
  int status = GetElementwiseArgs(ctx, 2, &ndims, dims, &numel, re, nullptr, nullptr, nullptr,
                                  nullptr, nullptr, nullptr, nonScalar);
  if (status != kOk) return AsBuiltinStatus(status);
  double* out = nullptr;
  status = PushDoubleArray(ctx, ndims, dims, &out, nullptr);
  if (status != kOk) return status;
  // The arguments' planes are found again below the pushed result.
  double *y = nullptr, *x = nullptr;
  // Argument 0 is the top of the stack. The push moved y from 1 to 2 and x from 0 to 1, while
  // nonScalar keeps the numbering from before it.
  GetDoubleArrayArg(ctx, 2, nullptr, nullptr, nullptr, &y, nullptr);
  GetDoubleArrayArg(ctx, 1, nullptr, nullptr, nullptr, &x, nullptr);
  GetDoubleArrayArg(ctx, 0, nullptr, nullptr, nullptr, &out, nullptr);
  // A step of 0 reads the one element of a scalar again for every result.
  const int yStep = nonScalar[1] ? 1 : 0, xStep = nonScalar[0] ? 1 : 0;
  for (int i = 0; i < numel; ++i)
    out[i] = std::atan2(y[i * yStep], x[i * xStep]) * kDegreesPerRadian;
  // Removes x and y from beneath the result, which is then on top.
  DeleteValues(ctx, 1, 2);
  return kOk;
}

}  // namespace oxe
