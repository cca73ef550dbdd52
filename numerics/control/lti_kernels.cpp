/*
 * Discretises and converts linear models by reducing nearly all of the work to two tools: the
 * exponential of a block matrix that holds the model and its input, and characteristic polynomials
 * of a state matrix before and after a rank-one change. Transfer functions go through a companion
 * state-space form, are discretised there, and come back as coefficients; the matched and Mobius
 * routines work on roots and coefficients directly. Nothing is kept between calls. Each kernel
 * carves the caller's work array into consecutive pieces by pointer arithmetic, so a layout and
 * its size function must change together.
 */
#include "numerics/control/lti_kernels.h"

#include <cmath>
#include <cstring>

#include "linalg/matrix_functions.h"
#include "linalg/poly_roots.h"
#include "numerics/polynomials.h"

namespace oxe {
namespace {

// Clamps negative counts to zero so that the conversion to size_t cannot wrap to a huge length.
size_t Count(int64_t n) { return n > 0 ? static_cast<size_t>(n) : 0; }

void Copy(double* to, const double* from, int64_t n) {
  if (n > 0) std::memcpy(to, from, Count(n) * sizeof(double));
}

void Zero(double* to, int64_t n) {
  if (n > 0) std::memset(to, 0, Count(n) * sizeof(double));
}

// exp(M) of an f x f matrix M (destroyed) into E; work f + 2 f^2.
void Exponential(double* M, int32_t f, double* E, double* work) {
  if (f > 0) ExpmReal(M, f, E, work);
}

}  // namespace

void CharacteristicPolynomial(double* M, int32_t n, double* coeffs, double* work) {
  // The determinant of an empty matrix is 1, so order 0 gives the constant polynomial 1 and the
  // matrix is not read.
  if (n <= 0) {
    coeffs[0] = 1.0;
    return;
  }
  CharPolyReal(M, n, coeffs, work);
}

int64_t ZohDiscretizeTfWorkSize(int32_t dd) {
  const int64_t m = dd + 1;
  // M, E, the exponential's work, Ad and its copy, Bd, Cr, q, and the
  // characteristic polynomial's work.
  return 2 * m * m + (m + 2 * m * m) + 2 * int64_t{dd} * dd + 3 * m + (4 * m + 1);
}

void ZohDiscretizeTf(const double* num, int32_t nn, const double* den, int32_t dd, double T,
                     double* numd, double* dend, double* work) {
  const int32_t m = dd + 1;
  const int64_t mm = int64_t{m} * m;
  double* M = work;
  double* E = M + mm;
  double* expWork = E + mm;
  double* Ad = expWork + m + 2 * mm;
  double* copy = Ad + int64_t{dd} * dd;
  double* Bd = copy + int64_t{dd} * dd;
  double* Cr = Bd + m;
  double* q = Cr + m;
  double* polyWork = q + m;
  Zero(M, mm);
  // M is T times [A B; 0 0], with A the companion matrix of den and B the first unit vector. Its
  // exponential is [Ad Bd; 0 1], which gives both discrete matrices at once.
  for (int32_t j = 0; j < dd; ++j) M[j] = -T * (den[j + 1] / den[0]);
  for (int32_t i = 1; i < dd; ++i) M[int64_t{i} * m + i - 1] = T;
  if (dd > 0) M[dd] = T;
  Exponential(M, m, E, expWork);
  for (int32_t i = 0; i < dd; ++i) {
    for (int32_t j = 0; j < dd; ++j) Ad[int64_t{i} * dd + j] = E[int64_t{i} * m + j];
    Bd[i] = E[int64_t{i} * m + dd];
  }
  // CharacteristicPolynomial destroys its input, and Ad is needed again for the numerator, so a
  // copy is handed over.
  Copy(copy, Ad, int64_t{dd} * dd);
  CharacteristicPolynomial(copy, dd, dend, polyWork);
  if (!numd) return;
  // det(zI - Ad + Bd Cr) = det(zI - Ad) (1 + Cr (zI - Ad)^-1 Bd).
  Zero(Cr, dd);
  // Cr is the output row before division by den[0]. With equal degrees the direct term num[0] is
  // split off first; otherwise num is aligned to the right, so nn = 0 and dd = 2 sets just Cr[1].
  if (nn == dd) {
    for (int32_t i = 1; i <= dd; ++i) Cr[i - 1] = num[i] - num[0] * den[i] / den[0];
  } else {
    for (int32_t i = 0; i <= nn; ++i) Cr[dd - nn + i - 1] = num[i];
  }
  for (int32_t i = 0; i < dd; ++i)
    for (int32_t j = 0; j < dd; ++j) copy[int64_t{i} * dd + j] = Ad[int64_t{i} * dd + j] - Bd[i] * Cr[j];
  CharacteristicPolynomial(copy, dd, q, polyWork);
  if (nn == dd) {
    // q - dend is the strictly proper part and num[0] * dend the direct term; together they give
    // (num[0] - 1) * dend + q. The division by den[0] was postponed to here.
    for (int32_t i = 0; i <= dd; ++i) numd[i] = ((num[0] - 1.0) * dend[i] + q[i]) / den[0];
  } else {
    // Both polynomials are monic, so index 0 cancels and is dropped. For 1/(s + 1), Ad = e^-T and
    // Bd = 1 - e^-T, so q[1] - dend[1] leaves 1 - e^-T.
    for (int32_t i = 1; i <= dd; ++i) numd[i - 1] = (q[i] - dend[i]) / den[0];
  }
}

int64_t ZohDiscretizeSsWorkSize(int32_t n, int32_t m) {
  const int64_t f = int64_t{n} + m;
  // M and E take f^2 each, and the exponential's own work takes f + 2 f^2.
  return 4 * f * f + f;
}

void ZohDiscretizeSs(const double* A, const double* B, int32_t n, int32_t m, double T, double* Ad,
                     double* Bd, double* work) {
  const int32_t f = n + m;
  const int64_t ff = int64_t{f} * f;
  double* M = work;
  double* E = M + ff;
  // The last m rows must stay zero: they state that the input is constant over the period, which
  // is what makes the upper right block of the exponential equal Bd.
  Zero(M, ff);
  for (int32_t i = 0; i < n; ++i) {
    for (int32_t j = 0; j < n; ++j) M[int64_t{i} * f + j] = T * A[int64_t{i} * n + j];
    for (int32_t j = 0; j < m; ++j) M[int64_t{i} * f + n + j] = T * B[int64_t{i} * m + j];
  }
  Exponential(M, f, E, E + ff);
  for (int32_t i = 0; i < n; ++i) {
    for (int32_t j = 0; j < n; ++j) Ad[int64_t{i} * n + j] = E[int64_t{i} * f + j];
    for (int32_t j = 0; j < m; ++j) Bd[int64_t{i} * m + j] = E[int64_t{i} * f + n + j];
  }
}

int64_t FohDiscretizeSsWorkSize(int32_t n, int32_t m) {
  const int64_t f = int64_t{n} + 2 * int64_t{m};
  return 4 * f * f + f;
}

void FohDiscretizeSs(const double* A, const double* B, const double* C, const double* D,
                     int32_t n, int32_t m, int32_t p, double T, double* Ad, double* Bd, double* Dd,
                     double* work, double* x0, const double* u0) {
  const int32_t f = n + 2 * m;
  const int64_t ff = int64_t{f} * f;
  double* M = work;
  double* E = M + ff;
  Zero(M, ff);
  for (int32_t i = 0; i < n; ++i) {
    for (int32_t j = 0; j < n; ++j) M[int64_t{i} * f + j] = T * A[int64_t{i} * n + j];
    for (int32_t j = 0; j < m; ++j) M[int64_t{i} * f + n + j] = T * B[int64_t{i} * m + j];
  }
  // The identity block makes the held input the integral of a third block, so the input can ramp
  // linearly across one period. T is left out here because the ramp is measured per period, not
  // per unit of time.
  for (int32_t i = 0; i < m; ++i) M[int64_t{n + i} * f + n + m + i] = 1.0;
  Exponential(M, f, E, E + ff);
  const auto phi = [&](int32_t i, int32_t j) { return E[int64_t{i} * f + j]; };
  const auto g1 = [&](int32_t i, int32_t j) { return E[int64_t{i} * f + n + j]; };
  const auto g2 = [&](int32_t i, int32_t j) { return E[int64_t{i} * f + n + m + j]; };
  for (int32_t i = 0; i < n; ++i) {
    for (int32_t j = 0; j < n; ++j) Ad[int64_t{i} * n + j] = phi(i, j);
    for (int32_t j = 0; j < m; ++j) {
      // The exponential gives x[k+1] = phi x[k] + g1 u[k] + g2 (u[k+1] - u[k]). Taking x - g2 u as
      // the new state removes u[k+1] and leaves Bd = g1 - g2 + phi g2. For an integrator with T =
      // 1, phi = 1, g1 = 1 and g2 = 0.5, so Bd = 1.
      double s = g1(i, j) - g2(i, j);
      for (int32_t k = 0; k < n; ++k) s += phi(i, k) * g2(k, j);
      Bd[int64_t{i} * m + j] = s;
    }
  }
  for (int32_t i = 0; i < p; ++i) {
    for (int32_t j = 0; j < m; ++j) {
      double s = D ? D[int64_t{i} * m + j] : 0.0;
      // The change of state moves C g2 into the direct term while C itself stays the same, so
      // callers go on using the original C. The integrator above with C = 1 and D = 0 gets Dd =
      // 0.5.
      for (int32_t k = 0; k < n; ++k) s += C[int64_t{i} * n + k] * g2(k, j);
      Dd[int64_t{i} * m + j] = s;
    }
  }
  if (x0 && u0) {
    for (int32_t i = 0; i < n; ++i) {
      double s = 0.0;
      for (int32_t j = 0; j < m; ++j) s += g2(i, j) * u0[j];
      x0[i] -= s;
    }
  }
}

int64_t StateSpaceToTfWorkSize(int32_t n) { return int64_t{n} * (n + 4) + 1 + int64_t{n} + 1; }

void StateSpaceToTf(const double* A, const double* B, const double* C, const double* D,
                    int32_t iu, int32_t n, int32_t m, int32_t p, double* work, double* num,
                    double* den) {
  double* M = work;
  double* q = M + int64_t{n} * n;
  double* polyWork = q + n + 1;
  Copy(M, A, int64_t{n} * n);
  // den has to be ready before the loop, since each numerator row is a difference against it. M is
  // destroyed by this call and is rebuilt from A for every output.
  CharacteristicPolynomial(M, n, den, polyWork);
  if (!num) return;
  for (int32_t o = 0; o < p; ++o) {
    for (int32_t i = 0; i < n; ++i)
      for (int32_t j = 0; j < n; ++j)
        M[int64_t{i} * n + j] = A[int64_t{i} * n + j] - B[int64_t{i} * m + iu] * C[int64_t{o} * n + j];
    CharacteristicPolynomial(M, n, q, polyWork);
    if (D) {
      const double d = D[int64_t{o} * m + iu];
      double* row = num + int64_t{o} * (n + 1);
      // q - den is the part through the states and d * den the direct part. A non-null D therefore
      // gives n + 1 coefficients even when d is zero.
      for (int32_t k = 0; k <= n; ++k) row[k] = q[k] + (d - 1.0) * den[k];
    } else {
      double* row = num + int64_t{o} * n;
      for (int32_t k = 0; k < n; ++k) row[k] = q[k + 1] - den[k + 1];
    }
  }
}

int64_t FohDiscretizeTfWorkSize(int32_t dd) {
  const int64_t n = dd;
  // The companion model (A, B, C, D), its discretisation (Ad, Bd, Dd), the
  // hold's work, then the conversion back.
  return n * n + 2 * n + 1 + n * n + n + 1 + FohDiscretizeSsWorkSize(dd, 1) +
         StateSpaceToTfWorkSize(dd);
}

void FohDiscretizeTf(const double* num, int32_t nn, const double* den, int32_t dd, double T,
                     double* numd, double* dend, double* work) {
  const int64_t n = dd;
  double* A = work;
  double* B = A + n * n;
  double* C = B + n;
  double* D = C + n;
  double* Ad = D + 1;
  double* Bd = Ad + n * n;
  double* Dd = Bd + n;
  double* rest = Dd + 1;
  TfToCompanionSs(num, nn, 1, den, dd, A, B, C, D);
  FohDiscretizeSs(A, B, C, D, dd, 1, 1, T, Ad, Bd, Dd, rest, nullptr, nullptr);
  if (!numd) {
    StateSpaceToTf(Ad, Bd, C, Dd, 0, dd, 1, 1, rest, nullptr, dend);
    return;
  }
  // Dd is passed even when nn < dd because the hold creates a direct term, hence dd + 1 numerator
  // coefficients in every case.
  StateSpaceToTf(Ad, Bd, C, Dd, 0, dd, 1, 1, rest, numd, dend);
}

void MapRootsToDiscrete(const double* poly, int32_t degree, int32_t extra, double T,
                        double* result, double* work) {
  const int32_t d = degree + extra;
  double* copy = work;
  double* re = copy + degree + 1;
  double* im = re + d;
  double* companion = im + d;
  double* coeffsIm = companion + int64_t{degree} * degree + degree;
  Copy(copy, poly, degree + 1);
  if (degree > 0) PolyRootsCompanionReal(copy, degree, re, im, companion);
  for (int32_t i = 0; i < degree; ++i) {
    // exp(T (x + iy)) has modulus e^(T x) and angle T y. A root at -1 with T = 0.5 lands at about
    // 0.607.
    const double r = std::exp(T * re[i]);
    const double a = T * im[i];
    re[i] = r * std::cos(a);
    im[i] = r * std::sin(a);
  }
  for (int32_t i = degree; i < d; ++i) {
    re[i] = -1.0;
    im[i] = 0.0;
  }
  PolyFromRootsComplex(re, im, d, result, coeffsIm);
}

int64_t MatchedDiscretizeTfWorkSize(int32_t nn, int32_t dd) {
  const int64_t d = (nn > dd ? nn : dd) + 1;
  return (d + 2) * (d + 2) + 6 * (d + 1);
}

void MatchedDiscretizeTf(const double* num, int32_t nn, const double* den, int32_t dd, double T,
                         double* numd, double* dend, double* work) {
  // Both calls share the same work area, which is fine because the first one's result already lies
  // in dend.
  MapRootsToDiscrete(den, dd, 0, T, dend, work);
  if (!numd) return;
  // The extra zeros at -1 leave the numerator one degree below the denominator: nn = 0 and dd = 3
  // adds two, giving degree 2.
  const int32_t extra = nn < dd ? dd - nn - 1 : 0;
  MapRootsToDiscrete(num, nn, extra, T, numd, work);
  double sumDen = 0.0, sumNum = 0.0;
  for (int32_t i = 0; i <= dd; ++i) sumDen += dend[i];
  const int32_t dn = nn + extra;
  for (int32_t i = 0; i <= dn; ++i) sumNum += numd[i];
  // At z = 1 a polynomial is the sum of its coefficients, and at s = 0 it is its last one. For
  // 1/(s + 1) with T = 1, sumDen is about 0.632 and sumNum is 1, so the gain becomes 0.632.
  const double gain = sumDen / sumNum * num[nn] / den[dd];
  for (int32_t i = 0; i <= dn; ++i) numd[i] *= gain;
}

void SubstitutePolynomialMobius(const double* num, int32_t nn, const double* den, int32_t dd,
                                double a, double b, double c, double d, bool normalise,
                                double* numOut, double* denOut, double* work) {
  // Coefficient of w^k lies at index dd - k of every array.
  double* r = work;
  // The outputs are cleared before num and den are read, so they must not overlap the inputs.
  Zero(r, dd + 1);
  Zero(denOut, dd + 1);
  if (numOut) Zero(numOut, dd + 1);
  const auto padded = [&](int32_t i) { return i >= dd - nn ? num[i - (dd - nn)] : 0.0; };
  r[dd] = 1.0;
  denOut[dd] = den[0];
  if (numOut) numOut[dd] = padded(0);
  // Multiplies the polynomial of degree below `degree` at p by (x w + y).
  const auto times = [&](double* p, int32_t degree, double x, double y) {
    // Works from the highest power down, because each new coefficient needs the old value of the
    // next lower power.
    for (int32_t k = degree; k >= 0; --k) {
      const double higher = k >= 1 ? p[dd - k + 1] : 0.0;
      const double same = k < degree ? p[dd - k] : 0.0;
      p[dd - k] = x * higher + y * same;
    }
  };
  // Horner's scheme in two variables: after step i, r is (c w + d)^i and denOut is the sum over j
  // <= i of den[j] (a w + b)^(i-j) (c w + d)^j. For den = v + 1 and v = (2w - 2)/(w + 1), denOut
  // goes from 1 to 2w - 2 to 3w - 1.
  for (int32_t i = 1; i <= dd; ++i) {
    times(r, i, c, d);
    times(denOut, i, a, b);
    for (int32_t k = 0; k <= i; ++k) denOut[dd - k] += den[i] * r[dd - k];
    if (numOut) {
      times(numOut, i, a, b);
      const double coefficient = padded(i);
      for (int32_t k = 0; k <= i; ++k) numOut[dd - k] += coefficient * r[dd - k];
    }
  }
  if (!normalise) return;
  // Saved first, since the loop overwrites denOut[0] in its first pass. Dividing both polynomials
  // by it leaves their ratio unchanged.
  const double lead = denOut[0];
  for (int32_t k = 0; k <= dd; ++k) {
    denOut[k] /= lead;
    if (numOut) numOut[k] /= lead;
  }
}

void TfToCompanionSs(const double* num, int32_t nn, int32_t rows, const double* den, int32_t n,
                     double* A, double* B, double* C, double* D) {
  if (A) {
    Zero(A, int64_t{n} * n);
    for (int32_t i = 0; i < n; ++i) A[i] = -den[i + 1] / den[0];
    for (int32_t i = 1; i < n; ++i) A[int64_t{i} * n + i - 1] = 1.0;
  }
  if (B) {
    Zero(B, n);
    if (n > 0) B[0] = 1.0;
  }
  for (int32_t r = 0; r < rows; ++r) {
    const double* row = num + int64_t{r} * (nn + 1);
    double* c = C ? C + int64_t{r} * n : nullptr;
    if (nn == n) {
      if (c)
        for (int32_t i = 0; i < n; ++i)
          c[i] = row[i + 1] / den[0] - row[0] * den[i + 1] / (den[0] * den[0]);
      if (D) D[r] = row[0] / den[0];
    } else {
      if (c) {
        Zero(c, n);
        for (int32_t i = 0; i <= nn; ++i) c[n - nn - 1 + i] = row[i] / den[0];
      }
      if (D) D[r] = 0.0;
    }
  }
}

namespace {

// Removes element i of an array of n (the others keep their order).
void RemoveAt(double* re, double* im, int32_t n, int32_t i) {
  for (int32_t k = i; k + 1 < n; ++k) {
    re[k] = re[k + 1];
    if (im) im[k] = im[k + 1];
  }
}

// Takes the first complex value with its exact conjugate out of the array as
// w^2 + q[1] w + q[2]. 1 found, 0 none complex, -1 a complex value alone.
int TakeConjugatePair(double* re, double* im, int32_t* n, double* q) {
  if (!im) return 0;
  for (int32_t i = 0; i < *n; ++i) {
    if (im[i] == 0.0) continue;
    // Searching from i + 1 is enough, because the values before i were all found to be real.
    for (int32_t j = i + 1; j < *n; ++j) {
      if (re[j] == re[i] && im[j] == -im[i]) {
        q[0] = 1.0;
        q[1] = -2.0 * re[i];
        q[2] = re[i] * re[i] + im[i] * im[i];
        // The later element goes first so that index i still points at its partner.
        RemoveAt(re, im, *n, j);
        RemoveAt(re, im, *n - 1, i);
        *n -= 2;
        return 1;
      }
    }
    return -1;
  }
  return 0;
}

// The last one or two real values of the array as a monic polynomial.
int32_t TakeRealTail(double* re, int32_t* n, int32_t wanted, double* q) {
  // Looks at real parts alone, so it may run just after TakeConjugatePair returned 0, when no
  // complex values remain. An empty array yields order 0 and q = 1.
  if (wanted > *n) wanted = *n;
  q[0] = 1.0;
  if (wanted == 2) {
    const double a = re[*n - 2], b = re[*n - 1];
    q[1] = -(a + b);
    q[2] = a * b;
  } else if (wanted == 1) {
    q[1] = -re[*n - 1];
  }
  *n -= wanted;
  return wanted;
}

}  // namespace

bool ZerosPolesToSs(double* zr, double* zi, int32_t nz, double* pr, double* pi, int32_t np,
                    double k, double* A, double* B, double* C, double* D) {
  // The helpers count np down as they take poles, so the row length of A has to be saved here.
  const int32_t total = np;
  Zero(A, int64_t{np} * np);
  Zero(B, np);
  Zero(C, np);
  double d = k;
  int32_t placed = 0;
  while (np > 0) {
    double den[3] = {1, 0, 0}, numer[3] = {1, 0, 0};
    int32_t poleOrder = 0, zeroOrder = 0;
    const int complexPole = TakeConjugatePair(pr, pi, &np, den);
    if (complexPole < 0) return false;
    if (complexPole == 1) poleOrder = 2;
    if (nz > 0) {
      const int complexZero = TakeConjugatePair(zr, zi, &nz, numer);
      if (complexZero < 0) return false;
      if (complexZero == 1) {
        zeroOrder = 2;
      } else {
        // No section takes more zeros than poles, so nz <= np holds throughout and each section is
        // proper.
        zeroOrder = TakeRealTail(zr, &nz, poleOrder == 2 && nz >= 2 ? 2 : 1, numer);
      }
    }
    if (poleOrder == 0) {
      // Real values of a complex array must still be real.
      poleOrder = TakeRealTail(pr, &np, zeroOrder == 2 ? 2 : 1, den);
    }
    double As[4], Bs[2], Cs[2], Ds;
    TfToCompanionSs(numer, zeroOrder, 1, den, poleOrder, As, Bs, Cs, &Ds);
    // The section goes in front of the cascade: its output feeds the
    // sections placed before.
    const int32_t L = placed;
    for (int32_t i = 0; i < L; ++i) {
      // The coupling uses B before it is scaled by Ds, so these two statements must keep their
      // order.
      for (int32_t j = 0; j < poleOrder; ++j) A[int64_t{i} * total + L + j] = B[i] * Cs[j];
      B[i] *= Ds;
    }
    for (int32_t i = 0; i < poleOrder; ++i) {
      for (int32_t j = 0; j < L; ++j) A[int64_t{L + i} * total + j] = 0.0;
      for (int32_t j = 0; j < poleOrder; ++j) A[int64_t{L + i} * total + L + j] = As[i * poleOrder + j];
      B[L + i] = Bs[i];
    }
    // d is the direct gain of the sections placed so far, starting at k, and must be used before
    // Ds is multiplied in. With k = 2, poles -1 and -2 and no zeros, the section for -2 gets C =
    // 2; d then becomes 0, so the next C entry is 0.
    for (int32_t j = 0; j < poleOrder; ++j) C[L + j] = Cs[j] * d;
    d *= Ds;
    placed += poleOrder;
  }
  *D = d;
  return true;
}

}  // namespace oxe
