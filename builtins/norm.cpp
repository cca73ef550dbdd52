// norm: the p-norms of vectors with their minimum and maximum magnitudes,
// and the 1, 2, infinity and Frobenius norms of matrices (the 2-norm as the
// largest singular value).
#include <cmath>
#include <cstring>
#include <limits>

#include "builtins/linalg_builtins.h"
#include "builtins/matrix_builtin_support.h"
#include "engine/arguments/args.h"
#include "engine/context.h"
#include "engine/arguments/conversions.h"
#include "engine/values/push.h"
#include "engine/values/stack_ops.h"
#include "engine/status.h"
#include "engine/arguments/builtin_support.h"
#include "linalg/svd.h"

namespace oxe {
namespace {

using matrix_builtins::FetchMatrix;
using matrix_builtins::MatrixArg;
using matrix_builtins::WrongType;

enum class NormKind { kMinusInfinity, kInfinity, kOne, kTwo, kFrobenius, kGeneral };

bool Equals(const uint16_t* chars, int length, const char* text) {
  const int n = static_cast<int>(std::strlen(text));
  if (length != n) return false;
  for (int i = 0; i < n; ++i)
    if (chars[i] != static_cast<unsigned char>(text[i])) return false;
  return true;
}

// The kind the second argument asks for: a string "fro" or "inf" exactly,
// or a number (1 and 2 exactly; beyond +-1e30 the infinities, NaN the
// smallest magnitude; anything else a general p).
int ReadKind(InterpContext* ctx, NormKind* kind, double* p) {
  uint16_t* chars = nullptr;
  int length = 0;
  if (GetStringArg(ctx, 0, &chars, &length) == kOk) {
    if (Equals(chars, length, "fro")) {
      *kind = NormKind::kFrobenius;
    } else if (Equals(chars, length, "inf")) {
      *kind = NormKind::kInfinity;
    } else {
      return kUnknownOption;
    }
    return kOk;
  }
  if (const int status = GetRealScalarArg(ctx, 0, p)) return status;
  if (*p == 1.0)
    *kind = NormKind::kOne;
  else if (*p == 2.0)
    *kind = NormKind::kTwo;
  else if (*p > 1e30)
    *kind = NormKind::kInfinity;
  else if (*p < -1e30 || std::isnan(*p))
    *kind = NormKind::kMinusInfinity;
  else
    *kind = NormKind::kGeneral;
  return kOk;
}

double Modulus(const MatrixArg& a, int64_t k) {
  if (!a.im) return std::fabs(a.re[k]);
  return std::sqrt(a.re[k] * a.re[k] + a.im[k] * a.im[k]);
}

double SquaredModulus(const MatrixArg& a, int64_t k) {
  const double re = a.re[k];
  return a.im ? re * re + a.im[k] * a.im[k] : re * re;
}

// (sum |x_k|^p)^(1/p) over all elements, for p > 0, as its sum in full
// gives it (`sum`, the sum of the powers) wherever that sum neither
// overflows nor falls below the normal numbers; there, the moduli divided
// by the largest first, so that a vector of 1e200s has its norm and one of
// 1e-200s is not 0.
double PowerSumNorm(const MatrixArg& x, double p, double sum) {
  const double result = p == 2.0 ? std::sqrt(sum) : std::pow(sum, 1.0 / p);
  if (!std::isinf(sum) && !(sum < std::numeric_limits<double>::min())) return result;
  const int64_t count = x.count();
  // The modulus without squaring, which is what overflowed.
  const auto modulusOf = [&](int64_t k) { return x.im ? std::hypot(x.re[k], x.im[k]) : std::fabs(x.re[k]); };
  double largest = 0.0;
  for (int64_t k = 0; k < count; ++k) largest = std::fmax(largest, modulusOf(k));
  if (!(largest > 0.0) || std::isinf(largest)) return result;
  double scaled = 0.0;
  for (int64_t k = 0; k < count; ++k) {
    const double ratio = modulusOf(k) / largest;
    scaled += p == 2.0 ? ratio * ratio : std::pow(ratio, p);
  }
  return largest * (p == 2.0 ? std::sqrt(scaled) : std::pow(scaled, 1.0 / p));
}

double VectorNorm(const MatrixArg& x, NormKind kind, double p) {
  const int64_t count = x.count();
  switch (kind) {
    case NormKind::kMinusInfinity: {
      double smallest = std::numeric_limits<double>::infinity();
      for (int64_t k = 0; k < count; ++k)
        if (Modulus(x, k) < smallest) smallest = Modulus(x, k);
      return smallest;
    }
    case NormKind::kInfinity: {
      double largest = 0.0;
      for (int64_t k = 0; k < count; ++k)
        if (Modulus(x, k) > largest) largest = Modulus(x, k);
      return largest;
    }
    case NormKind::kTwo:
    case NormKind::kFrobenius: {
      double sum = 0.0;
      for (int64_t k = 0; k < count; ++k) sum += SquaredModulus(x, k);
      return PowerSumNorm(x, 2.0, sum);
    }
    case NormKind::kOne:
    case NormKind::kGeneral: {
      // The 1-norm goes through the same formula as any other p.
      const double power = kind == NormKind::kOne ? 1.0 : p;
      double sum = 0.0;
      for (int64_t k = 0; k < count; ++k)
        sum += x.im ? std::pow(SquaredModulus(x, k), power / 2) : std::pow(std::fabs(x.re[k]), power);
      return power > 0 ? PowerSumNorm(x, power, sum) : std::pow(sum, 1.0 / power);
    }
  }
  return 0.0;
}

// The largest sum of moduli along rows (byRows) or columns.
double LargestLineSum(const MatrixArg& a, bool byRows) {
  const int lines = byRows ? a.rows : a.columns, along = byRows ? a.columns : a.rows;
  double largest = 0.0;
  for (int i = 0; i < lines; ++i) {
    double sum = 0.0;
    for (int j = 0; j < along; ++j)
      sum += Modulus(a, byRows ? int64_t{i} * a.columns + j : int64_t{j} * a.columns + i);
    if (sum > largest) largest = sum;
  }
  return largest;
}

// The largest singular value, from a copy in scratch (real) or from the
// planes themselves (complex), so that the argument stays intact.
int LargestSingularValue(InterpContext* ctx, const MatrixArg& a, double* value) {
  const int m = a.rows, n = a.columns;
  double* scratch = nullptr;
  if (a.complex()) {
    if (const int status = TakeScratch(ctx, 4 * a.count() + 6 * int64_t{n} + 1, &scratch))
      return status;
    SingularValuesComplex(a.re, a.im, m, n, scratch, scratch + n);
  } else {
    if (const int status = TakeScratch(ctx, a.count() + 2 * int64_t{n}, &scratch)) return status;
    double* copy = scratch + 2 * int64_t{n};
    std::memcpy(copy, a.re, sizeof(double) * size_t(a.count()));
    SvdReal(copy, m, n, scratch, nullptr, scratch + n);
  }
  *value = scratch[0];
  return kOk;
}

}  // namespace

int NormBuiltin(InterpContext* ctx, int nargin, int, intptr_t) {
  if (const int status = CheckArgSignature(ctx, nargin, nullptr)) return status;
  NormKind kind = NormKind::kTwo;
  double p = 2.0;
  if (nargin >= 2)
    if (const int status = ReadKind(ctx, &kind, &p)) return status;
  MatrixArg a;
  if (const int status = FetchMatrix(ctx, nargin - 1, WrongType::kPassOn, &a)) return status;
  double result = std::numeric_limits<double>::quiet_NaN();
  if (!a.empty() && a.vector()) {
    result = VectorNorm(a, kind, p);
  } else if (!a.empty()) {
    switch (kind) {
      case NormKind::kInfinity:
        result = LargestLineSum(a, true);
        break;
      case NormKind::kOne:
        result = LargestLineSum(a, false);
        break;
      case NormKind::kFrobenius: {
        double sum = 0.0;
        for (int64_t k = a.count() - 1; k >= 0; --k) sum += SquaredModulus(a, k);
        result = PowerSumNorm(a, 2.0, sum);
        break;
      }
      case NormKind::kTwo:
        if (const int status = LargestSingularValue(ctx, a, &result)) return status;
        break;
      case NormKind::kMinusInfinity:
      case NormKind::kGeneral:
        return kUnknownOption;
    }
  }
  // The result goes above the arguments first: an empty argument frees no
  // room for it.
  return ReplaceArgs(ctx, nargin, PushRealScalar(ctx, result));
}

}  // namespace oxe
