// The model-conversion builtins c2dm, d2cm, ss2tf, tf2ss and zp2ss. Every
// result is computed into scratch held at the far end of the data stack
// while the arguments stay untouched; then the results are pushed and the
// arguments deleted below them, so that a refusal leaves the stacks as they
// were.
#include <cstring>

#include "engine/arguments/args.h"
#include "engine/arguments/builtin_support.h"
#include "engine/arguments/conversions.h"
#include "engine/errors/errors.h"
#include "engine/values/push.h"
#include "engine/values/stack_ops.h"
#include "linalg/elimination.h"
#include "numerics/control/control.h"
#include "numerics/control/lti_kernels.h"

namespace oxe {
namespace {

constexpr int kNotRowVectorStatus = 24;  // "Not a row vector"

// A view of an argument's data, not a copy. The builtins read their matrices once to check shapes
// and again after taking scratch; keep that second read, since they use no matrix pointer obtained
// before the scratch was taken.
struct MatrixArg {
  int rows = 0;
  int columns = 0;
  double* re = nullptr;
  int64_t Count() const { return int64_t{rows} * columns; }
};

int GetMatrix(InterpContext* ctx, int depth, MatrixArg* m) {
  return GetRealMatrixArg(ctx, depth, &m->rows, &m->columns, &m->re, nullptr);
}

// The first character of the method string at `depth` ('z' for an empty one).
int GetMethod(InterpContext* ctx, int depth, char fallback, char* method) {
  uint16_t* chars = nullptr;
  int length = 0;
  if (const int status = GetStringArg(ctx, depth, &chars, &length)) return status;
  *method = length > 0 && chars[0] < 128 ? static_cast<char>(chars[0]) : fallback;
  // Only the first character selects the method, so "tustin" acts as 't'. A character beyond ASCII
  // becomes '?', which matches no method and ends in kUnknownOption.
  if (length > 0 && chars[0] >= 128) *method = '?';
  return kOk;
}

// Pushes a rows x columns copy of data.
int PushCopy(InterpContext* ctx, int rows, int columns, const double* data) {
  double* re = nullptr;
  if (const int status = PushMatrix(ctx, rows, columns, &re, nullptr)) return status;
  if (re && rows > 0 && columns > 0)
    std::memcpy(re, data, static_cast<size_t>(rows) * static_cast<size_t>(columns) * sizeof(double));
  return kOk;
}

// A result held in scratch until it is pushed.
struct Result {
  int rows = 0;
  int columns = 0;
  int64_t offset = 0;  // in doubles from the start of the held area
};

// Pushes the first `count` results, the last one first, from `area`, and
// deletes the `nargin` arguments below them.
int PushResults(InterpContext* ctx, const HeldScratch& area, const Result* results, int count,
                int nargin) {
  // The mark is taken before the first push, so a failed push drops the results already pushed
  // while the arguments are still in place.
  const StackMark mark(ctx);
  // Pushing backwards leaves results[0] on top of the stack.
  for (int k = count - 1; k >= 0; --k) {
    const Result& r = results[k];
    if (const int status = PushCopy(ctx, r.rows, r.columns, area.Data<double>() + r.offset))
      return mark.Restore(ctx, status);
  }
  // Skips the `count` new values on top and removes the `nargin` values under them. It comes last
  // because no failure can be undone after the arguments are gone.
  DeleteValues(ctx, count, nargin);
  return kOk;
}

// c = a b for a (r x k) and b (k x s); c distinct from both.
void Multiply(const double* a, const double* b, int32_t r, int32_t k, int32_t s, double* c) {
  for (int32_t i = 0; i < r; ++i)
    for (int32_t j = 0; j < s; ++j) {
      // With k = 0 the sum stays 0, so for a model without states the products that are combined
      // with D vanish.
      double sum = 0.0;
      for (int32_t l = 0; l < k; ++l) sum += a[int64_t{i} * k + l] * b[int64_t{l} * s + j];
      c[int64_t{i} * s + j] = sum;
    }
}

// R = (I + f A)^-1 for an n x n A; work n^2 doubles and n integers.
void InverseOfShifted(const double* A, int32_t n, double f, double* R, double* work) {
  double* M = work;
  auto* perm = reinterpret_cast<int32_t*>(M + int64_t{n} * n);
  for (int32_t i = 0; i < n; ++i)
    for (int32_t j = 0; j < n; ++j) {
      M[int64_t{i} * n + j] = f * A[int64_t{i} * n + j] + (i == j ? 1.0 : 0.0);
      // R starts as the identity, the right-hand side of M R = I, and the solve turns it into the
      // inverse in place.
      R[int64_t{i} * n + j] = i == j ? 1.0 : 0.0;
    }
  if (n > 0) SolveLeftReal(M, R, n, n, perm, 0);
}

// --- Transfer functions -----------------------------------------------------------

struct TfShape {
  int rows = 0;
  int32_t nn = 0, dd = 0;
};

// num at depth + 1 over den at depth: equal rows, proper, a non-zero leading
// denominator coefficient in every row.
int CheckTfPair(InterpContext* ctx, int depth, TfShape* shape) {
  MatrixArg num, den;
  if (const int status = GetMatrix(ctx, depth + 1, &num)) return status;
  if (const int status = GetMatrix(ctx, depth, &den)) return status;
  if (num.rows != den.rows) return kIncompatibleSize;
  shape->rows = den.rows;
  // Without rows the degrees stay 0, and the conversion goes on to return empty matrices.
  if (den.rows == 0) return kOk;
  shape->nn = num.columns - 1;
  shape->dd = den.columns - 1;
  // A matrix without columns gives degree -1 and is refused here, before the loop below reads the
  // first coefficient of a row.
  if (shape->dd < 0 || shape->nn < 0 || shape->nn > shape->dd) return kIncompatibleSize;
  for (int r = 0; r < den.rows; ++r)
    if (den.re[int64_t{r} * den.columns] == 0.0) return kIncompatibleSize;
  return kOk;
}

// Coefficients of the discrete numerator of one row for a method.
int32_t NumeratorLength(char method, int32_t nn, int32_t dd) {
  // A strictly proper model stays strictly proper under 'z' and 'm' and needs no leading column.
  // For nn = 0 and dd = 2 these give 2 coefficients, the other methods 3; for nn = dd = 2 the
  // length is 3 throughout.
  switch (method) {
    case 'z': return nn == dd ? dd + 1 : dd;
    case 'm': return nn < dd ? dd : nn + 1;
    default: return dd + 1;
  }
}

// One row of c2dm (inverse false) or d2cm (inverse true).
void ConvertTfRow(char method, bool inverse, const double* num, int32_t nn, const double* den,
                  int32_t dd, double Ts, int32_t numLength, double* numd, double* dend, double* work) {
  if (inverse) {
    // The four constants stand for z = (Ts s + 2)/(-Ts s + 2), the inverse of the substitution
    // used for 't' below.
    SubstitutePolynomialMobius(num, nn, den, dd, Ts, 2.0, -Ts, 2.0, true, numd, dend, work);
    return;
  }
  switch (method) {
    case 'z':
      ZohDiscretizeTf(num, nn, den, dd, Ts, numd, dend, work);
      return;
    case 'f':
      FohDiscretizeTf(num, nn, den, dd, Ts, numd, dend, work);
      return;
    case 't':
      // Substitutes s = (2/Ts)(z - 1)/(z + 1). The result has dd + 1 coefficients in both
      // polynomials whatever nn is, in line with NumeratorLength.
      SubstitutePolynomialMobius(num, nn, den, dd, 2.0 / Ts, -2.0 / Ts, 1.0, 1.0, true, numd, dend,
                                 work);
      return;
    default: {
      // Leading zeros of the numerator would be roots at infinity: the
      // polynomial starts at its first non-zero coefficient, and the result
      // is aligned to the right of its row.
      int32_t skip = 0;
      while (skip < nn && num[skip] == 0.0) ++skip;
      // The length is worked out again for the reduced degree and may be below numLength. For the
      // row 0 0 5 with dd = 2, effective is 0 and length is 2, against a numLength of 3. A row of
      // zeros keeps its last coefficient, because the skip stops at nn.
      const int32_t effective = nn - skip;
      const int32_t length = NumeratorLength('m', effective, dd);
      for (int32_t i = 0; i < numLength - length; ++i) numd[i] = 0.0;
      MatchedDiscretizeTf(num + skip, effective, den, dd, Ts,
                          numd ? numd + (numLength - length) : nullptr, dend, work);
    }
  }
}

// Scratch for a single row, reused from row to row. For 'm' it is sized by the full nn, the
// largest degree a row can have once its leading zeros are skipped.
int64_t TfRowWorkSize(char method, bool inverse, int32_t nn, int32_t dd) {
  if (inverse || method == 't') return dd + 1;
  switch (method) {
    case 'z': return ZohDiscretizeTfWorkSize(dd);
    case 'f': return FohDiscretizeTfWorkSize(dd);
    default: return MatchedDiscretizeTfWorkSize(nn, dd);
  }
}

int ConvertTfBuiltin(InterpContext* ctx, int nargin, int nargout, char method, double Ts,
                     bool inverse) {
  // The numerator is the first argument and the denominator the second, so their depths follow
  // from nargin whether or not a method was given: with four arguments they are at depths 3 and 2.
  const int denDepth = nargin - 2;
  TfShape shape;
  if (const int status = CheckTfPair(ctx, denDepth, &shape)) return status;
  if (nargout > 2) return kTooManyArgout;
  const int outputs = nargout >= 2 ? 2 : 1;
  const int32_t numLength = inverse ? shape.dd + 1 : NumeratorLength(method, shape.nn, shape.dd);
  Result results[2];
  results[0] = {shape.rows, shape.rows ? numLength : 0, 0};
  // The area holds the numerators, then the denominators, then the row work. Two rows with nn = 0,
  // dd = 2 and method 'z' put the denominators at 4 and the work at 10.
  results[1] = {shape.rows, shape.rows ? shape.dd + 1 : 0, int64_t{shape.rows} * numLength};
  const int64_t work = TfRowWorkSize(method, inverse, shape.nn, shape.dd);
  HeldScratch area(ctx);
  if (const int status = area.Take(results[1].offset + int64_t{shape.rows} * (shape.dd + 1) + work))
    return status;
  MatrixArg num, den;
  // Read again now that the scratch is held; the statuses are not tested because CheckTfPair has
  // already accepted these same values.
  GetMatrix(ctx, denDepth + 1, &num);
  GetMatrix(ctx, denDepth, &den);
  double* held = area.Data<double>();
  for (int r = 0; r < shape.rows; ++r) {
    ConvertTfRow(method, inverse, num.re + int64_t{r} * num.columns, shape.nn,
                 den.re + int64_t{r} * den.columns, shape.dd, Ts, numLength,
                 outputs == 2 ? held + int64_t{r} * numLength : nullptr,
                 held + results[1].offset + int64_t{r} * (shape.dd + 1),
                 held + results[1].offset + int64_t{shape.rows} * (shape.dd + 1));
  }
  // One output is the denominator.
  if (outputs == 1) return PushResults(ctx, area, results + 1, 1, nargin);
  return PushResults(ctx, area, results, 2, nargin);
}

// --- State space ------------------------------------------------------------------

struct SsShape {
  int32_t n = 0, m = 0, p = 0;
};

// A, B, C, D at depths base + 3 .. base.
int CheckSsModel(InterpContext* ctx, int base, SsShape* shape, MatrixArg* args) {
  for (int k = 0; k < 4; ++k)
    if (const int status = GetMatrix(ctx, base + 3 - k, &args[k])) return status;
  const MatrixArg &A = args[0], &B = args[1], &C = args[2], &D = args[3];
  if (A.rows != A.columns) return kIncompatibleSize;
  shape->n = A.rows;
  shape->m = B.columns;
  shape->p = C.rows;
  // B and C must agree with the order of A, and D must have exactly one row per output and one
  // column per input; unlike in ss2tf, an empty D is not taken to mean zero.
  if (B.rows != shape->n || C.columns != shape->n || D.rows != shape->p || D.columns != shape->m)
    return kIncompatibleSize;
  return kOk;
}

int ConvertSsBuiltin(InterpContext* ctx, int nargin, int nargout, char method, double Ts,
                     bool inverse) {
  const int base = nargin - 4;
  SsShape s;
  MatrixArg args[4];
  if (const int status = CheckSsModel(ctx, base, &s, args)) return status;
  const int64_t nn = int64_t{s.n} * s.n, nm = int64_t{s.n} * s.m, pn = int64_t{s.p} * s.n,
                pm = int64_t{s.p} * s.m;
  // The results lie back to back in the order A, B, C, D, with the work area after them. The
  // offsets are used both for the kernels' output pointers and by PushResults.
  Result results[4] = {{s.n, s.n, 0}, {s.n, s.m, nn}, {s.p, s.n, nn + nm}, {s.p, s.m, nn + nm + pn}};
  const int64_t resultUnits = nn + nm + pn + pm;
  int64_t work = 0;
  // Sized for the carving below: R and T1 take nn each, CR pn, RB nm, and the solver nn + n, where
  // the last n doubles hold the pivots.
  if (inverse || method == 't') work = 3 * nn + nm + pn + s.n;
  else if (method == 'z') work = ZohDiscretizeSsWorkSize(s.n, s.m);
  else work = FohDiscretizeSsWorkSize(s.n, s.m);
  HeldScratch area(ctx);
  if (const int status = area.Take(resultUnits + work)) return status;
  for (int k = 0; k < 4; ++k) GetMatrix(ctx, base + 3 - k, &args[k]);
  const double *A = args[0].re, *B = args[1].re, *C = args[2].re, *D = args[3].re;
  double* held = area.Data<double>();
  double* Ad = held;
  double* Bd = held + results[1].offset;
  double* Cd = held + results[2].offset;
  double* Dd = held + results[3].offset;
  double* w = held + resultUnits;
  const auto copy = [](double* to, const double* from, int64_t count) {
    // The count is tested first so that memcpy is not called for an empty matrix, whose pointer
    // may be null.
    if (count > 0) std::memcpy(to, from, static_cast<size_t>(count) * sizeof(double));
  };
  // A zero-order hold changes only A and B, so C and D are copied. The first-order hold below also
  // produces a new D and leaves only C to copy.
  if (!inverse && method == 'z') {
    ZohDiscretizeSs(A, B, s.n, s.m, Ts, Ad, Bd, w);
    copy(Cd, C, pn);
    copy(Dd, D, pm);
  } else if (!inverse && method == 'f') {
    FohDiscretizeSs(A, B, C, D, s.n, s.m, s.p, Ts, Ad, Bd, Dd, w, nullptr, nullptr);
    copy(Cd, C, pn);
  } else {
    double* R = w;
    double* T1 = R + nn;
    double* CR = T1 + nn;
    double* RB = CR + pn;
    double* solveWork = RB + nm;
    if (!inverse) {
      // s = (2/Ts)(z - 1)/(z + 1).
      InverseOfShifted(A, s.n, -Ts / 2, R, solveWork);
      for (int32_t i = 0; i < s.n; ++i)
        for (int32_t j = 0; j < s.n; ++j)
          T1[int64_t{i} * s.n + j] = (Ts / 2) * A[int64_t{i} * s.n + j] + (i == j ? 1.0 : 0.0);
      Multiply(T1, R, s.n, s.n, s.n, Ad);
      Multiply(R, B, s.n, s.n, s.m, Bd);
      Multiply(C, R, s.p, s.n, s.n, CR);
      for (int64_t e = 0; e < pn; ++e) Cd[e] = Ts * CR[e];
      // Cd already carries the factor Ts, so Dd needs only the halving below; computing it before
      // Cd is scaled would change the result.
      Multiply(Cd, B, s.p, s.n, s.m, Dd);
      for (int64_t e = 0; e < pm; ++e) Dd[e] = D[e] + Dd[e] / 2;
    } else {
      // Undoes the forward formulas with R = (I + A)^-1. Taking the forward example back, A = 0, B
      // = 0.5, C = 1, D = 0.5 and Ts = 2 give R = 1, Ad = -1, Bd = 1, Cd = 1 and Dd = 0.5 - 0.5 =
      // 0.
      InverseOfShifted(A, s.n, 1.0, R, solveWork);
      for (int32_t i = 0; i < s.n; ++i)
        for (int32_t j = 0; j < s.n; ++j)
          T1[int64_t{i} * s.n + j] = A[int64_t{i} * s.n + j] - (i == j ? 1.0 : 0.0);
      Multiply(T1, R, s.n, s.n, s.n, Ad);
      for (int64_t e = 0; e < nn; ++e) Ad[e] *= 2.0 / Ts;
      // RB is kept unscaled because Dd needs C R B without the factor 2 that goes into Bd.
      Multiply(R, B, s.n, s.n, s.m, RB);
      for (int64_t e = 0; e < nm; ++e) Bd[e] = 2.0 * RB[e];
      Multiply(C, R, s.p, s.n, s.n, CR);
      for (int64_t e = 0; e < pn; ++e) Cd[e] = (2.0 / Ts) * CR[e];
      Multiply(C, RB, s.p, s.n, s.m, Dd);
      for (int64_t e = 0; e < pm; ++e) Dd[e] = D[e] - Dd[e];
    }
  }
  // A call that asks for no output still returns the first matrix, and requests beyond four are
  // cut to four.
  const int outputs = nargout < 1 ? 1 : nargout > 4 ? 4 : nargout;
  return PushResults(ctx, area, results, outputs, nargin);
}

// c2dm and d2cm: the method and Ts are read, then the model's form decides.
int ConversionBuiltin(InterpContext* ctx, int nargin, int nargout, bool inverse) {
  // The argument count alone tells the forms apart: 3 or 4 for a transfer function and 5 or 6 for
  // a state-space model, the even counts carrying a method on top.
  const bool withMethod = nargin == 4 || nargin == 6;
  char method = inverse ? 't' : 'z';
  if (withMethod)
    if (const int status = GetMethod(ctx, 0, method, &method)) return status;
  double Ts = 0.0;
  if (const int status = GetRealScalarArg(ctx, withMethod ? 1 : 0, &Ts)) return status;
  // For d2cm only 't' is accepted, and it is also the default; c2dm defaults to 'z'.
  const bool known = inverse ? method == 't'
                             : (method == 'z' || method == 'f' || method == 't' || method == 'm');
  if (!known) return kUnknownOption;
  const int modelArgs = nargin - (withMethod ? 2 : 1);
  // The model is read below the method and Ts; they are counted as arguments
  // to delete with it.
  if (modelArgs == 2) return ConvertTfBuiltin(ctx, nargin, nargout, method, Ts, inverse);
  if (modelArgs != 4) return kTooFewArgin;
  // The matched method works on zeros and poles and is offered here for transfer functions only.
  if (method == 'm') return kNotSupported;
  return ConvertSsBuiltin(ctx, nargin, nargout, method, Ts, inverse);
}

}  // namespace

int C2dmBuiltin(InterpContext* ctx, int nargin, int nargout, intptr_t) {
  return ConversionBuiltin(ctx, nargin, nargout, false);
}

int D2cmBuiltin(InterpContext* ctx, int nargin, int nargout, intptr_t) {
  return ConversionBuiltin(ctx, nargin, nargout, true);
}

// --- ss2tf ------------------------------------------------------------------------

int Ss2tfBuiltin(InterpContext* ctx, int nargin, int nargout, intptr_t) {
  int32_t iu = -1;
  if (nargin == 5) {
    double value = 0.0;
    if (const int status = GetRealScalarArg(ctx, 0, &value)) return status;
    // Turns the 1-based input number into an index. Values outside the integer range, and NaN,
    // which fails both comparisons, become -2 and are refused by the range test below; casting
    // them directly would be undefined. A fraction is cut off, so 2.7 selects index 1.
    iu = static_cast<int32_t>(value >= -2e9 && value <= 2e9 ? value : -1.0) - 1;
  }
  const int base = nargin - 4;
  MatrixArg args[4];
  for (int k = 0; k < 4; ++k)
    if (const int status = GetMatrix(ctx, base + 3 - k, &args[k])) return status;
  const MatrixArg &A = args[0], &B = args[1], &C = args[2], &D = args[3];
  if (A.rows != A.columns) return kIncompatibleSize;
  const int32_t n = A.rows;
  const bool emptyD = D.Count() == 0;
  // An empty D stands for zero, and the numbers of inputs and outputs then come from B and C.
  const int32_t m = emptyD ? B.columns : D.columns;
  const int32_t p = emptyD ? C.rows : D.rows;
  if (B.Count() != 0 && (B.rows != n || B.columns != m)) return kIncompatibleSize;
  if (C.Count() != 0 && (C.rows != p || C.columns != n)) return kIncompatibleSize;
  // The two tests above let an empty B or C through; that is acceptable only when the model has no
  // states, inputs or outputs.
  if ((B.Count() == 0 || C.Count() == 0) && n > 0 && p > 0 && m > 0) return kIncompatibleSize;
  if (nargin == 4) {
    // Without an input number the model may have one input at most. A model with no inputs passes
    // here but is refused by the range test, since 0 >= m.
    if (m > 1) return kTooFewArgin;
    iu = 0;
  }
  if (iu < 0 || iu >= m) return kIndexOutOfRange;
  bool withD = false;
  // A direct term raises the numerator to degree n. With n = 2 a non-zero D gives 3 columns, and a
  // zero or empty D gives 2 and is passed on as null.
  for (int64_t e = 0; e < D.Count(); ++e) withD = withD || D.re[e] != 0.0;
  const int32_t numColumns = withD ? n + 1 : n;
  Result results[2];
  results[0] = {p, numColumns, 0};
  results[1] = {1, n + 1, int64_t{p} * numColumns};
  HeldScratch area(ctx);
  if (const int status = area.Take(results[1].offset + n + 1 + StateSpaceToTfWorkSize(n)))
    return status;
  for (int k = 0; k < 4; ++k) GetMatrix(ctx, base + 3 - k, &args[k]);
  double* held = area.Data<double>();
  // The work area starts after the denominator's n + 1 slots. With fewer than two outputs the
  // numerator pointer is null and the denominator alone is pushed.
  StateSpaceToTf(args[0].re, args[1].re, args[2].re, withD ? args[3].re : nullptr, iu, n, m, p,
                 held + results[1].offset + n + 1, nargout >= 2 ? held : nullptr,
                 held + results[1].offset);
  if (nargout < 2) return PushResults(ctx, area, results + 1, 1, nargin);
  // Columns that are zero in every row lead nothing: the numerator starts at
  // its first non-zero column (the last column always stays).
  int32_t skip = 0;
  const auto zeroColumn = [&](int32_t c) {
    for (int32_t r = 0; r < p; ++r)
      if (held[int64_t{r} * numColumns + c] != 0.0) return false;
    return true;
  };
  while (skip + 1 < numColumns && zeroColumn(skip)) ++skip;
  if (skip > 0) {
    // Packs the rows in place. Going upward is what keeps this correct, as a target never lies
    // beyond its source: with 2 rows, 3 columns and skip = 1, slots 1, 2, 4, 5 move to 0, 1, 2, 3.
    // The denominator keeps its offset.
    for (int32_t r = 0; r < p; ++r)
      for (int32_t c = skip; c < numColumns; ++c)
        held[int64_t{r} * (numColumns - skip) + c - skip] = held[int64_t{r} * numColumns + c];
    results[0].columns = numColumns - skip;
  }
  return PushResults(ctx, area, results, 2, nargin);
}

// --- tf2ss ------------------------------------------------------------------------

int Tf2ssBuiltin(InterpContext* ctx, int nargin, int nargout, intptr_t) {
  MatrixArg num, den;
  if (const int status = GetMatrix(ctx, 1, &num)) return status;
  if (const int status = GetMatrix(ctx, 0, &den)) return status;
  // One denominator serves all numerator rows; each of those rows becomes an output of the model.
  if (den.rows != 1) return kNotRowVectorStatus;
  const int outputs = nargout < 1 ? 1 : nargout > 4 ? 4 : nargout;
  // An empty numerator yields empty matrices for the requested outputs, pushed under the same
  // mark-and-restore rule as in PushResults.
  if (num.Count() == 0) {
    const StackMark mark(ctx);
    for (int k = 0; k < outputs; ++k)
      if (const int status = PushEmptyMatrix(ctx)) return mark.Restore(ctx, status);
    DeleteValues(ctx, outputs, nargin);
    return kOk;
  }
  // Besides refusing an improper model, this catches a denominator without columns, since the
  // numerator has at least one here; den.re[0] can then be read below.
  if (num.columns > den.columns)
    return RaiseErrorById(ctx, "OXE:incompSize", -1, "Noncausal transfer function", -1);
  if (den.re[0] == 0.0) return kIncompatibleSize;
  const int32_t n = den.columns - 1;
  const int32_t rows = num.rows;
  const int64_t nn = int64_t{n} * n;
  // The model has a single input, so B has one column and D one entry per numerator row.
  Result results[4] = {{n, n, 0}, {n, 1, nn}, {rows, n, nn + n}, {rows, 1, nn + n + int64_t{rows} * n}};
  HeldScratch area(ctx);
  if (const int status = area.Take(results[3].offset + rows)) return status;
  GetMatrix(ctx, 1, &num);
  GetMatrix(ctx, 0, &den);
  double* held = area.Data<double>();
  TfToCompanionSs(num.re, num.columns - 1, rows, den.re, n, held, held + results[1].offset,
                  held + results[2].offset, held + results[3].offset);
  return PushResults(ctx, area, results, outputs, nargin);
}

// --- zp2ss ------------------------------------------------------------------------

int Zp2ssBuiltin(InterpContext* ctx, int nargin, int nargout, intptr_t) {
  if (CheckArgSignature(ctx, nargin, "CCr") != kOk) return kWrongTypeBuiltin;
  int nz = 0, np = 0;
  double *zr = nullptr, *zi = nullptr, *pr = nullptr, *pi = nullptr;
  if (const int status = GetDoubleArrayArg(ctx, 2, nullptr, nullptr, &nz, &zr, &zi)) return status;
  if (const int status = GetDoubleArrayArg(ctx, 1, nullptr, nullptr, &np, &pr, &pi)) return status;
  double k = 0.0;
  if (const int status = GetRealScalarArg(ctx, 0, &k)) return status;
  if (nz > np) return RaiseErrorById(ctx, "OXE:incompSize", -1, "Noncausal transfer function", -1);
  const int64_t nn = int64_t{np} * np;
  // For np = 2, A starts at 0, B at 4, C at 6 and D at 8; the copies of the zeros and poles follow
  // from 9.
  Result results[4] = {{np, np, 0}, {np, 1, nn}, {1, np, nn + np}, {1, 1, nn + 2 * int64_t{np}}};
  HeldScratch area(ctx);
  if (const int status = area.Take(results[3].offset + 1 + 2 * int64_t{nz} + 2 * int64_t{np}))
    return status;
  // The arrays are fetched again after the scratch is taken, before the copying below; k was read
  // by value and needs no second read.
  GetDoubleArrayArg(ctx, 2, nullptr, nullptr, &nz, &zr, &zi);
  GetDoubleArrayArg(ctx, 1, nullptr, nullptr, &np, &pr, &pi);
  double* held = area.Data<double>();
  // The kernel rearranges its arrays: it works on copies.
  double* z = held + results[3].offset + 1;
  double* p = z + 2 * int64_t{nz};
  for (int i = 0; i < nz; ++i) {
    z[i] = zr[i];
    // Real input has no imaginary array, so zeros are stored. Each copy holds the real parts first
    // and the imaginary parts right after them, as the kernel call expects.
    z[nz + i] = zi ? zi[i] : 0.0;
  }
  for (int i = 0; i < np; ++i) {
    p[i] = pr[i];
    p[np + i] = pi ? pi[i] : 0.0;
  }
  // At this point nothing has been pushed, so the error leaves the arguments as they were.
  if (!ZerosPolesToSs(z, z + nz, nz, p, p + np, np, k, held, held + results[1].offset,
                      held + results[2].offset, held + results[3].offset))
    return RaiseErrorById(ctx, "OXE:badArg", -1,
                          "Zeros or poles don't make polynomials with real coefficients", -1);
  const int outputs = nargout < 1 ? 1 : nargout > 4 ? 4 : nargout;
  return PushResults(ctx, area, results, outputs, nargin);
}

}  // namespace oxe
