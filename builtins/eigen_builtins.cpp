// eig, balance, hess and schur over the eigenvalue, Hessenberg and Schur
// kernels. Results are pushed before a kernel runs and the scratch is taken
// last, so every refusal for lack of room comes before an argument changes;
// a refusal gives back what was pushed by truncating the stacks to the mark
// taken on entry.
#include <cmath>
#include <cstring>

#include "builtins/linalg_builtins.h"
#include "builtins/singular_value_builtins.h"
#include "builtins/linalg_builtins_internal.h"
#include "builtins/matrix_builtin_support.h"
#include "base/sorts.h"
#include "engine/arguments/args.h"
#include "engine/context.h"
#include "engine/arguments/conversions.h"
#include "engine/values/push.h"
#include "engine/values/stack_ops.h"
#include "engine/status.h"
#include "linalg/eigen.h"
#include "linalg/householder.h"
#include "linalg/schur.h"
#include "linalg/svd.h"

namespace oxe {
namespace {

using matrix_builtins::CopyColumns;
using matrix_builtins::FetchSquareMatrix;
using matrix_builtins::GivingBackOnRefusal;
using matrix_builtins::MatrixArg;
using matrix_builtins::MatrixAt;
using matrix_builtins::PushResult;
using matrix_builtins::PushZeroResult;
using matrix_builtins::SetDiagonal;
using matrix_builtins::SpreadOntoDiagonal;
using matrix_builtins::WrongType;

constexpr double kEps = 0x1p-52;

// [U, S, V] = svd(C) of the square matrix C on top, leaving V, S, U with U
// on top in place of C: eig asks the core svd for the right singular vectors
// of each shifted copy.
int SvdOfSquareTop(InterpContext* ctx) { return SvdBuiltin(ctx, 1, 3, 0); }

bool IsExactlySymmetric(const double* a, int n) {
  for (int i = 0; i < n; ++i)
    for (int j = i + 1; j < n; ++j) {
      const double x = a[int64_t{i} * n + j], y = a[int64_t{j} * n + i];
      if (x < y || x > y) return false;  // a NaN compares equal
    }
  return true;
}

// Does any of the first n imaginary parts differ from zero? NaN does.
bool AnyImaginaryPart(const double* im, int n) {
  for (int i = 0; i < n; ++i)
    if (!(im[i] == 0.0)) return true;
  return false;
}

// Eigenvectors of the general case. The stack holds A and above it the
// n-by-n eigenvalue buffer whose first n entries are the eigenvalues; they
// are sorted, each cluster of (nearly) equal eigenvalues l gets the right
// singular vectors of A - l I that belong to its smallest singular values,
// and the stack ends as D, V with V on top.
int EigenvectorsFromClusters(InterpContext* ctx, int n) {
  {
    const MatrixArg list = MatrixAt(ctx, 0);
    if (list.complex())
      ShellSortComplex(list.re, list.im, nullptr, n, 1, false);
    else
      ShellSortDoubles(list.re, n, 1, false);
  }
  const bool complexA = MatrixAt(ctx, 1).complex();
  const bool complexV = complexA || MatrixAt(ctx, 0).complex();
  if (const int status = PushZeroResult(ctx, n, n, complexV)) return status;
  // Stack: A, list, V.
  for (int q = 0; q < n;) {
    const MatrixArg list = MatrixAt(ctx, 1);
    const double re = list.re[q], im = list.im ? list.im[q] : 0.0;
    // Every member is measured against the cluster's first entry.
    const double tau = (std::fabs(re) + std::fabs(im) + 10.0) * n * kEps;
    int d = 1;
    while (q + d < n) {
      double distance = std::fabs(list.re[q + d] - re);
      if (list.im) distance += std::fabs(list.im[q + d] - im);
      if (!(distance < tau)) break;
      ++d;
    }
    if (const int status = DuplicateValues(ctx, 2, 1)) return status;
    if (complexV && !complexA)
      if (const int status = MakeTopComplex(ctx, nullptr)) return status;
    const MatrixArg shifted = MatrixAt(ctx, 0);
    for (int i = 0; i < n; ++i) {
      shifted.re[int64_t{i} * n + i] -= re;
      if (complexV) shifted.im[int64_t{i} * n + i] -= im;
    }
    if (const int status = SvdOfSquareTop(ctx)) return status;
    DeleteValues(ctx, 0, 2);  // U and S: the shifted matrix's V on top
    const MatrixArg right = MatrixAt(ctx, 0), vectors = MatrixAt(ctx, 1);
    CopyColumns(right.re, n, n - d, d, vectors.re, n, q, n);
    if (complexV) CopyColumns(right.im, n, n - d, d, vectors.im, n, q, n);
    DeleteValues(ctx, 0, 1);
    q += d;
  }
  SpreadOntoDiagonal(MatrixAt(ctx, 1).re, n);
  if (MatrixAt(ctx, 1).complex()) SpreadOntoDiagonal(MatrixAt(ctx, 1).im, n);
  DeleteValues(ctx, 2, 1);
  return kOk;
}

// The eigenvalues of a complex A by its complex Schur form: one output
// replaces A by the (unsorted, always complex) column; with vectors the
// stack ends as A and the buffer for EigenvectorsFromClusters.
int ComplexEigenvalues(InterpContext* ctx, int n, bool vectors) {
  if (vectors) {
    if (const int status = DuplicateValues(ctx, 0, 1)) return status;
  } else {
    if (const int status = PushResult(ctx, n, 1, true)) return status;
  }
  double* scratch = nullptr;
  if (const int status = TakeScratch(ctx, 2 * int64_t{n}, &scratch)) return status;
  const MatrixArg t = MatrixAt(ctx, vectors ? 0 : 1);
  if (!ComplexSchur(t.re, t.im, n, nullptr, nullptr, scratch)) return kNoConvergence;
  const MatrixArg list = MatrixAt(ctx, 0);
  for (int i = 0; i < n; ++i) {
    list.re[i] = t.re[int64_t{i} * n + i];
    list.im[i] = t.im[int64_t{i} * n + i];
  }
  if (!vectors) DeleteValues(ctx, 1, 1);
  return kOk;
}

// The eigenvalues of a real non-symmetric A, worked on in place (one
// output) or on a copy (with vectors, the stack then ending as A and the
// buffer). The buffer loses its imaginary plane when no part is nonzero.
int GeneralRealEigenvalues(InterpContext* ctx, int n, bool vectors) {
  if (vectors)
    if (const int status = DuplicateValues(ctx, 0, 1)) return status;
  if (const int status = PushResult(ctx, n, vectors ? n : 1, true)) return status;
  int32_t* scratch = nullptr;
  if (const int status = TakeScratch(ctx, IntUnits(n), &scratch)) return status;
  const MatrixArg work = MatrixAt(ctx, 1), list = MatrixAt(ctx, 0);
  if (!EigenvaluesReal(work.re, n, scratch, list.re, list.im)) return kNoConvergence;
  DeleteValues(ctx, 1, 1);
  if (!AnyImaginaryPart(MatrixAt(ctx, 0).im, n)) DropImaginaryPart(ctx);
  return kOk;
}

// A real symmetric A by the Jacobi method: real values in the kernel's
// order, and with vectors a real orthogonal V.
int SymmetricEigen(InterpContext* ctx, int n, bool vectors) {
  MatrixArg d, v;
  if (const int status = PushResult(ctx, n, vectors ? n : 1, false, &d)) return status;
  if (vectors)
    if (const int status = PushResult(ctx, n, n, false, &v)) return status;
  double* scratch = nullptr;
  if (const int status = TakeScratch(ctx, 2 * int64_t{n}, &scratch)) return status;
  const int depthA = vectors ? 2 : 1;
  d = MatrixAt(ctx, depthA - 1);
  EigenSymmetricJacobi(MatrixAt(ctx, depthA).re, n, d.re, vectors ? v.re : nullptr, scratch);
  if (vectors) SpreadOntoDiagonal(d.re, n);
  DeleteValues(ctx, depthA, 1);
  return kOk;
}

}  // namespace

int EigBuiltin(InterpContext* ctx, int, int nargout, intptr_t) {
  MatrixArg a;
  if (const int status = FetchSquareMatrix(ctx, 0, WrongType::kAsBuiltin, &a)) return status;
  const int n = a.rows;
  const bool vectors = nargout >= 2;
  return GivingBackOnRefusal(ctx, [&]() -> int {
    if (n == 0) return vectors ? PushEmptyMatrix(ctx) : kOk;
    if (a.complex()) {
      if (const int status = ComplexEigenvalues(ctx, n, vectors)) return status;
      return vectors ? EigenvectorsFromClusters(ctx, n) : kOk;
    }
    if (IsExactlySymmetric(a.re, n)) return SymmetricEigen(ctx, n, vectors);
    if (const int status = GeneralRealEigenvalues(ctx, n, vectors)) return status;
    return vectors ? EigenvectorsFromClusters(ctx, n) : kOk;
  });
}

int BalanceBuiltin(InterpContext* ctx, int, int nargout, intptr_t) {
  MatrixArg a;
  if (const int status = FetchSquareMatrix(ctx, 0, WrongType::kAsBuiltin, &a)) return status;
  const int n = a.rows;
  const bool withScale = nargout >= 2;
  return GivingBackOnRefusal(ctx, [&]() -> int {
    MatrixArg t;
    if (withScale)
      if (const int status = PushResult(ctx, n, n, false, &t)) return status;
    double* scale = nullptr;
    if (const int status = TakeScratch(ctx, n, &scale)) return status;
    a = MatrixAt(ctx, withScale ? 1 : 0);
    BalanceMatrix(a.re, a.im, n, scale);
    if (withScale) SetDiagonal(t.re, n, scale);
    return kOk;
  });
}

int HessBuiltin(InterpContext* ctx, int, int nargout, intptr_t) {
  MatrixArg a;
  if (const int status = FetchSquareMatrix(ctx, 0, WrongType::kAsBuiltin, &a)) return status;
  const int n = a.rows;
  const bool withFactor = nargout >= 2;
  return GivingBackOnRefusal(ctx, [&]() -> int {
    MatrixArg p;
    if (withFactor)
      if (const int status = PushResult(ctx, n, n, a.complex(), &p)) return status;
    double* scratch = nullptr;
    if (const int status = TakeScratch(ctx, (a.complex() ? 2 : 1) * int64_t{n}, &scratch))
      return status;
    a = MatrixAt(ctx, withFactor ? 1 : 0);
    if (a.complex())
      HessenbergComplex(a.re, a.im, n, withFactor ? p.re : nullptr, p.im, scratch);
    else
      HessenbergReal(a.re, n, withFactor ? p.re : nullptr, scratch);
    return kOk;
  });
}

int SchurBuiltin(InterpContext* ctx, int nargin, int nargout, intptr_t) {
  if (const int status = CheckArgSignature(ctx, nargin, nullptr)) return status;
  const bool hasOption = nargin >= 2;
  bool complexForm = false;
  if (hasOption) {
    // Only the first character counts; an empty option changes nothing.
    uint16_t* chars = nullptr;
    int length = 0;
    if (const int status = GetStringArg(ctx, 0, &chars, &length)) return status;
    if (length > 0) {
      if (chars[0] == 'c')
        complexForm = true;
      else if (chars[0] != 'r')
        return kUnknownOption;
    }
  }
  MatrixArg a;
  const int depthA = hasOption ? 1 : 0;
  if (const int status = FetchSquareMatrix(ctx, depthA, WrongType::kPassOn, &a)) return status;
  const int n = a.rows;
  const bool withVectors = nargout >= 2;
  return GivingBackOnRefusal(ctx, [&]() -> int {
    MatrixArg u;
    if (withVectors)
      if (const int status = PushResult(ctx, n, n, a.complex(), &u)) return status;
    const int depthT = depthA + (withVectors ? 1 : 0);
    uint8_t hasBlocks = 0;
    if (n > 0 && a.complex()) {
      double* scratch = nullptr;
      if (const int status = TakeScratch(ctx, 2 * int64_t{n}, &scratch)) return status;
      a = MatrixAt(ctx, depthT);
      if (!ComplexSchur(a.re, a.im, n, withVectors ? u.re : nullptr, u.im, scratch))
        return kNoConvergence;
    } else if (n > 0) {
      // The complex form needs imaginary planes for T (and U) afterwards:
      // their room is checked now, before the kernel writes into A.
      const int64_t planes = withVectors ? 2 : 1;
      if (complexForm && !HasFreeUnits(ctx, planes * a.count()))
        return kDataOverflow;
      double* scratch = nullptr;
      if (const int status = TakeScratch(ctx, n, &scratch)) return status;
      a = MatrixAt(ctx, depthT);
      if (!RealSchur(a.re, n, withVectors ? u.re : nullptr, &hasBlocks, scratch))
        return kNoConvergence;
    }
    if (hasOption) DeleteValues(ctx, withVectors ? 1 : 0, 1);
    // Stack: T[, U].
    if (complexForm && hasBlocks) {
      if (withVectors) {
        MakeTopComplex(ctx, nullptr);
        RollValues(ctx, 2, 1);
      }
      MakeTopComplex(ctx, nullptr);
      if (withVectors) RollValues(ctx, 2, 1);
      const MatrixArg t = MatrixAt(ctx, withVectors ? 1 : 0);
      const MatrixArg v = withVectors ? MatrixAt(ctx, 0) : MatrixArg{};
      RealToComplexSchur(t.re, t.im, v.re, v.im, n);
    }
    return kOk;
  });
}

}  // namespace oxe
