// lu, qr, chol, householder and householderapply over the elimination,
// Householder and Cholesky kernels. Every factor, including the smaller
// copies the economy forms keep, is pushed before the kernel factors the
// argument in place, so that a refusal for lack of room comes before the
// argument changes.
#include <cstring>
#include <initializer_list>

#include "builtins/linalg_builtins.h"
#include "builtins/linalg_builtins_internal.h"
#include "builtins/matrix_builtin_support.h"
#include "engine/arguments/args.h"
#include "engine/context.h"
#include "engine/arguments/conversions.h"
#include "engine/values/push.h"
#include "engine/values/stack_ops.h"
#include "engine/status.h"
#include "linalg/cholesky.h"
#include "linalg/elimination.h"
#include "linalg/householder.h"

namespace oxe {
namespace {

using matrix_builtins::CopyColumns;
using matrix_builtins::FetchMatrix;
using matrix_builtins::FetchSquareMatrix;
using matrix_builtins::GivingBackOnRefusal;
using matrix_builtins::MatrixArg;
using matrix_builtins::MatrixAt;
using matrix_builtins::PushResult;
using matrix_builtins::PushZeroResult;
using matrix_builtins::WrongType;

// Moves the multipliers of the factored A (m-by-n) into L (m-by-g), row e of
// A going to row rowOf[e] of L (or row e when rowOf is null), with the unit
// diagonal; A keeps U.
void SplitLowerFactor(const MatrixArg& a, const MatrixArg& l, const int32_t* rowOf) {
  const int m = a.rows, n = a.columns, g = l.columns;
  for (int e = 0; e < m; ++e) {
    const int t = rowOf ? rowOf[e] : e;
    const int below = e < n ? e : n;
    double* from = a.re + int64_t{e} * n;
    double* to = l.re + int64_t{t} * g;
    double* fromIm = a.im ? a.im + int64_t{e} * n : nullptr;
    double* toIm = l.im ? l.im + int64_t{t} * g : nullptr;
    for (int i = 0; i < below; ++i) {
      to[i] = from[i];
      from[i] = 0.0;
      if (toIm) {
        toIm[i] = fromIm[i];
        fromIm[i] = 0.0;
      }
    }
    for (int i = below; i < g; ++i) {
      to[i] = i == below ? 1.0 : 0.0;
      if (toIm) toIm[i] = 0.0;
    }
  }
}

// The first `rows` rows of `from` (both planes) into `to`, which has the
// same column count.
void CopyLeadingRows(const MatrixArg& from, const MatrixArg& to, int rows) {
  const size_t count = sizeof(double) * size_t(int64_t{rows} * from.columns);
  std::memcpy(to.re, from.re, count);
  if (to.im) std::memcpy(to.im, from.im, count);
}

}  // namespace

int LuBuiltin(InterpContext* ctx, int, int nargout, intptr_t) {
  MatrixArg a;
  if (const int status = FetchMatrix(ctx, 0, WrongType::kAsBuiltin, &a)) return status;
  const int m = a.rows, n = a.columns, g = m < n ? m : n;
  const int outputs = nargout < 1 ? 1 : nargout > 3 ? 3 : nargout;
  // With factors and more rows than columns, U is the leading n-by-n block.
  const bool squareU = outputs >= 2 && m > n;
  return GivingBackOnRefusal(ctx, [&]() -> int {
    const bool complex = a.complex();
    if (outputs >= 2)
      if (const int status = PushResult(ctx, m, g, complex)) return status;
    if (outputs == 3)
      if (const int status = PushZeroResult(ctx, m, m, false)) return status;
    if (squareU)
      if (const int status = PushResult(ctx, n, n, complex)) return status;
    int32_t* perm = nullptr;
    if (const int status = TakeScratch(ctx, IntUnits(m), &perm)) return status;
    // Stack: A[, L][, P][, U1].
    const int depthL = outputs == 1 ? -1 : (outputs == 3 ? 1 : 0) + (squareU ? 1 : 0);
    const int depthA = depthL + 1;
    a = MatrixAt(ctx, depthA);
    if (complex)
      LuFactorComplex(a.re, a.im, m, n, perm);
    else
      LuFactorReal(a.re, m, n, perm);
    if (outputs == 1) return kOk;
    SplitLowerFactor(a, MatrixAt(ctx, depthL), outputs == 2 ? perm : nullptr);
    if (outputs == 3) {
      const MatrixArg p = MatrixAt(ctx, depthL - 1);
      for (int e = 0; e < m; ++e) p.re[int64_t{e} * m + perm[e]] = 1.0;
    }
    if (squareU) {
      CopyLeadingRows(a, MatrixAt(ctx, 0), n);
      DeleteValues(ctx, depthA, 1);
      // Stack: L[, P], U1.
      RollValues(ctx, outputs, 1);
    } else if (outputs == 3) {
      RollValues(ctx, 3, 2);  // U, L, P -> P, U, L
    }
    return kOk;
  });
}

int QrBuiltin(InterpContext* ctx, int nargin, int nargout, intptr_t) {
  if (const int status = CheckArgSignature(ctx, nargin, nullptr)) return status;
  const bool hasFlag = nargin >= 2;
  bool economy = false;
  if (hasFlag) {
    uint8_t full = 1;
    if (const int status = GetBoolArg(ctx, 0, &full)) return status;
    economy = full == 0;
  }
  MatrixArg a;
  const int depthA = hasFlag ? 1 : 0;
  if (const int status = FetchMatrix(ctx, depthA, WrongType::kPassOn, &a)) return status;
  const int m = a.rows, n = a.columns;
  const int outputs = nargout < 1 ? 1 : nargout > 3 ? 3 : nargout;
  const bool pivoting = outputs == 3;
  // The economy size of a tall matrix keeps R's leading n rows and Q's
  // leading n columns, pushed as results of their own.
  const bool thin = economy && m > n;
  return GivingBackOnRefusal(ctx, [&]() -> int {
    const bool complex = a.complex();
    if (const int status = PushResult(ctx, m, m, complex)) return status;
    if (pivoting)
      if (const int status = PushZeroResult(ctx, economy ? 1 : n, n, false)) return status;
    if (thin) {
      if (const int status = PushResult(ctx, n, n, complex)) return status;
      if (outputs >= 2)
        if (const int status = PushResult(ctx, m, n, complex)) return status;
    }
    // Stack: A[, flag], Q[, E][, R1[, Q1]].
    const int depthQ = (pivoting ? 1 : 0) + (thin ? (outputs >= 2 ? 2 : 1) : 0);
    const int depthR = depthQ + 1 + (hasFlag ? 1 : 0);
    const int64_t kernelUnits = (complex ? 2 * int64_t{m} : m) + (pivoting ? n : 0);
    double* scratch = nullptr;
    if (const int status = TakeScratch(ctx, kernelUnits + (pivoting ? IntUnits(n) : 0), &scratch))
      return status;
    int32_t* perm = pivoting ? reinterpret_cast<int32_t*>(scratch + kernelUnits) : nullptr;
    const MatrixArg r = MatrixAt(ctx, depthR), q = MatrixAt(ctx, depthQ);
    if (complex)
      QrComplex(r.re, r.im, m, n, q.re, q.im, perm, scratch);
    else
      QrReal(r.re, m, n, q.re, perm, scratch);
    if (pivoting) {
      const MatrixArg e = MatrixAt(ctx, depthQ - 1);
      for (int j = 0; j < n; ++j) {
        if (economy)
          e.re[j] = perm[j] + 1;
        else
          e.re[int64_t{perm[j]} * n + j] = 1.0;
      }
    }
    if (thin) {
      const int depthR1 = outputs >= 2 ? 1 : 0;
      CopyLeadingRows(r, MatrixAt(ctx, depthR1), n);
      if (outputs >= 2) {
        const MatrixArg q1 = MatrixAt(ctx, 0);
        CopyColumns(q.re, m, 0, n, q1.re, n, 0, m);
        if (complex) CopyColumns(q.im, m, 0, n, q1.im, n, 0, m);
      }
      // R, flag and Q go; E (when present) stays deepest.
      if (pivoting) DeleteValues(ctx, 3, 1);  // Q
      const int keep = outputs >= 2 ? (pivoting ? 3 : 2) : 1;
      DeleteValues(ctx, keep, (pivoting ? 1 : 2) + (hasFlag ? 1 : 0));
      return kOk;
    }
    if (hasFlag) DeleteValues(ctx, depthQ + 1, 1);
    // Stack: R, Q[, E].
    if (outputs == 1) DeleteValues(ctx, 0, 1);
    if (pivoting) RollValues(ctx, 3, 2);  // R, Q, E -> E, R, Q
    return kOk;
  });
}

int CholBuiltin(InterpContext* ctx, int, int, intptr_t) {
  MatrixArg a;
  if (const int status = FetchSquareMatrix(ctx, 0, WrongType::kAsBuiltin, &a)) return status;
  const uint8_t definite =
      a.complex() ? CholeskyComplex(a.re, a.im, a.rows) : CholeskyReal(a.re, a.rows);
  return definite ? kOk : kBadArg;
}

int HouseholderBuiltin(InterpContext* ctx, int, int nargout, intptr_t) {
  MatrixArg x;
  if (const int status = FetchMatrix(ctx, 0, WrongType::kAsBuiltin, &x)) return status;
  if (!x.empty() && x.columns != 1) return kNonColumnVector;
  const bool withBeta = nargout >= 2;
  return GivingBackOnRefusal(ctx, [&]() -> int {
    // beta is pushed first, below u, so that nothing is pushed after x is
    // gone.
    MatrixArg beta;
    if (withBeta)
      if (const int status = PushResult(ctx, 1, 1, false, &beta)) return status;
    if (x.empty()) {
      if (withBeta) {
        beta.re[0] = 1.0;
        RollValues(ctx, 2, 1);  // x, beta -> beta, x
      }
      return kOk;
    }
    const int m = x.rows;
    MatrixArg u;
    if (const int status = PushResult(ctx, m, 1, x.complex(), &u)) return status;
    x = MatrixAt(ctx, withBeta ? 2 : 1);
    double factor = 1.0;
    if (x.complex())
      HouseholderVectorComplex(x.re, x.im, m, 1, u.re, u.im, &factor);
    else
      HouseholderVectorReal(x.re, m, 1, u.re, &factor);
    if (withBeta) MatrixAt(ctx, 1).re[0] = factor;
    DeleteValues(ctx, withBeta ? 2 : 1, 1);
    return kOk;
  });
}

int HouseholderApplyBuiltin(InterpContext* ctx, int nargin, int, intptr_t) {
  if (const int status = CheckArgSignature(ctx, nargin, nullptr)) return status;
  bool right = false;
  if (nargin >= 4) {
    // Only the first character counts; an empty side is the left.
    uint16_t* chars = nullptr;
    int length = 0;
    if (const int status = GetStringArg(ctx, 0, &chars, &length)) return status;
    if (length > 0) {
      if (chars[0] == 'r')
        right = true;
      else if (chars[0] != 'l')
        return kUnknownOption;
    }
  }
  const int depthBeta = nargin - 3, depthU = depthBeta + 1, depthA = depthU + 1;
  double beta = 0.0;
  if (const int status = GetRealScalarArg(ctx, depthBeta, &beta)) return status;
  MatrixArg u, a;
  if (const int status = FetchMatrix(ctx, depthU, WrongType::kPassOn, &u)) return status;
  if (u.rows > 0 && u.columns != 1) return kNonColumnVector;
  if (const int status = FetchMatrix(ctx, depthA, WrongType::kPassOn, &a)) return status;
  if (u.rows != (right ? a.columns : a.rows)) return kIncompatibleSize;
  if (u.complex() && !a.complex()) {
    // A becomes complex on top of the stack and rotates back; the rotation
    // is exact, so a refusal leaves every argument as it was.
    RollValues(ctx, nargin, 1);
    const int status = MakeTopComplex(ctx, nullptr);
    RollValues(ctx, nargin, nargin - 1);
    if (status != kOk) return status;
    a = MatrixAt(ctx, depthA);
    u = MatrixAt(ctx, depthU);
  }
  const int m = a.rows, n = a.columns;
  if (u.complex()) {
    if (right)
      ApplyHouseholderRightComplex(a.re, a.im, m, n, u.re, u.im, beta, 0, n);
    else
      ApplyHouseholderLeftComplex(a.re, a.im, m, n, u.re, u.im, beta, 0, m);
  } else {
    for (double* plane : {a.re, a.im}) {
      if (plane == nullptr) continue;
      if (right)
        ApplyHouseholderRightReal(plane, m, n, u.re, beta, 0, n);
      else
        ApplyHouseholderLeftReal(plane, m, n, u.re, beta, 0, m);
    }
  }
  DeleteValues(ctx, 0, nargin - 1);
  return kOk;
}

}  // namespace oxe
