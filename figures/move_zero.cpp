/*
 * Moves one root of a real polynomial by dividing out a monic factor that holds the old root and
 * multiplying in one of the same degree that holds the new root. MovezeroBuiltin reads the
 * arguments from the stack, copies the polynomial into a fresh result and picks the two factors;
 * ReplaceMonicFactor then works on that copy. Complex roots go in conjugate pairs so that the
 * coefficients stay real, which is why a real root leaving the axis first needs a partner from
 * FindPartnerRoot.
 */
#include "figures/move_zero.h"

#include <cmath>
#include <cstring>

#include "engine/arguments/args.h"
#include "engine/arguments/builtin_support.h"
#include "engine/values/push.h"
#include "engine/values/stack_ops.h"
#include "engine/status.h"
#include "linalg/poly_roots.h"

namespace oxe {
namespace {

constexpr int kNonVectorArray = 22;

// A root argument: a 1-by-1 matrix, real or complex.
int ReadRoot(InterpContext* ctx, int depth, double* re, double* im) {
  int rows = 0, columns = 0;
  double* r = nullptr;
  double* i = nullptr;
  if (GetRealMatrixArg(ctx, depth, &rows, &columns, &r, &i) != kOk || rows != 1 || columns != 1)
    return kBadArg;
  *re = r[0];
  *im = i ? i[0] : 0.0;
  return kOk;
}

// The real root nearest to a other than the nearest itself, from the n - 1
// roots of the polynomial: the partner with which a merges into a pair.
int FindPartnerRoot(InterpContext* ctx, const double* c, int32_t n, double a, bool* found,
                    double* partner) {
  *found = false;
  if (n < 3) return kOk;
  double* scratch = nullptr;
  if (const int status = TakeScratch(ctx, 3 * int64_t{n} - 2, &scratch)) return status;
  double* coefficients = scratch;
  double* re = scratch + n;
  double* im = re + (n - 1);
  std::memcpy(coefficients, c, sizeof(double) * static_cast<size_t>(n));
  PolyRootsBairstow(coefficients, n - 1, re, im);
  // Computed roots carry rounding, so the real root closest to a is taken as a itself and skipped
  // by index, not by value. With real roots 1, 4 and -3 and a = 1 the partner is 4; a double root
  // gives its twin.
  int nearest = -1;
  double best = 1e19;
  for (int32_t k = 0; k < n - 1; ++k) {
    if (im[k] != 0) continue;
    const double distance = std::fabs(re[k] - a);
    if (distance < best) {
      best = distance;
      nearest = k;
    }
  }
  if (nearest < 0) return kOk;
  best = 1e19;
  for (int32_t k = 0; k < n - 1; ++k) {
    if (k == nearest || im[k] != 0) continue;
    const double distance = std::fabs(re[k] - a);
    if (distance < best) {
      best = distance;
      *partner = re[k];
    }
  }
  *found = best < 1e18;
  return kOk;
}

}  // namespace

void ReplaceMonicFactor(double* c, int32_t n, int degree, const double* f, const double* g) {
  if (n < degree + 1) return;
  const int32_t quotient = n - degree;  // coefficients of the quotient
  for (int32_t i = 1; i < quotient; ++i) {
    c[i] -= f[0] * c[i - 1];
    if (degree == 2 && i >= 2) c[i] -= f[1] * c[i - 2];
  }
  for (int32_t i = quotient; i < n; ++i) c[i] = 0;
  // Runs downwards so that c[i - 1] and c[i - 2] still hold the quotient. Replacing root 1 by 5 in
  // {1, -3, 2} leaves the quotient {1, -2} and then gives {1, -7, 10}.
  for (int32_t i = n - 1; i >= 1; --i) {
    c[i] += g[0] * c[i - 1];
    if (degree == 2 && i >= 2) c[i] += g[1] * c[i - 2];
  }
}

int MovezeroBuiltin(InterpContext* ctx, int nargin, int nargout, intptr_t) {
  if (nargin != 3) return nargin < 3 ? kTooFewArgin : kTooManyArgin;
  double c = 0, d = 0, a = 0, b = 0;
  if (const int status = ReadRoot(ctx, 0, &c, &d)) return status;
  if (const int status = ReadRoot(ctx, 1, &a, &b)) return status;
  int rows = 0, columns = 0;
  double* re = nullptr;
  double* im = nullptr;
  if (const int status = GetRealMatrixArg(ctx, 2, &rows, &columns, &re, &im)) return status;
  const int64_t count = int64_t{rows} * columns;
  if (count != 0 && rows != 1 && columns != 1) return kNonVectorArray;
  if (im && count > 0) {
    double sumRe = 0, sumIm = 0;
    for (int64_t k = 0; k < count; ++k) {
      sumRe += std::fabs(re[k]);
      sumIm += std::fabs(im[k]);
    }
    // Small imaginary parts are ignored: rejection needs their sum above 1e-6 of the real one and
    // their mean above 0.001.
    if (sumIm / sumRe > 1e-6 && sumIm > 0.001 * static_cast<double>(count)) return kWrongType;
  }

  double* poly = nullptr;
  if (const int status = PushMatrix(ctx, rows, columns, &poly, nullptr)) return status;
  if (count > 0) std::memcpy(poly, re, sizeof(double) * static_cast<size_t>(count));
  const int32_t n = static_cast<int32_t>(count);
  double newRe = c, newIm = 0;
  double f[2] = {0, 0}, g[2] = {0, 0};
  int degree = 1;
  if (b != 0) {
    degree = 2;
    f[0] = -2 * a;
    f[1] = a * a + b * b;
    if (b * d >= 0) {
      g[0] = -2 * c;
      g[1] = c * c + d * d;
      newIm = d;
    } else {
      // The root crossed the real axis, so the pair splits into the real roots a and c: 1+2i moved
      // to 3-i gives x^2 - 4x + 3.
      g[0] = -(a + c);
      g[1] = a * c;
    }
  } else {
    bool merge = false;
    double partner = 0;
    if (d > 0) {
      if (const int status = FindPartnerRoot(ctx, poly, n, a, &merge, &partner)) {
        DeleteValues(ctx, 0, 1);
        return status;
      }
    }
    if (merge) {
      degree = 2;
      f[0] = -(partner + a);
      f[1] = partner * a;
      g[0] = -2 * c;
      g[1] = c * c + d * d;
      newIm = d;
    } else {
      // Without a partner, or with d <= 0, the root stays real and d is dropped.
      f[0] = -a;
      g[0] = -c;
    }
  }
  if (count > 0) ReplaceMonicFactor(poly, n, degree, f, g);

  if (nargout >= 2) {
    const int status = newIm != 0 ? PushComplexScalar(ctx, newRe, newIm) : PushRealScalar(ctx, newRe);
    if (status != kOk) {
      DeleteValues(ctx, 0, 1);
      return status;
    }
    // The polynomial is the first output: on top.
    RollValues(ctx, 2, 1);
    // The outputs now hold depths 0 and 1, the three arguments depths 2 to 4.
    DeleteValues(ctx, 2, 3);
    return kOk;
  }
  DeleteValues(ctx, 1, 3);
  return kOk;
}

}  // namespace oxe
