// lyap and dlyap: the Sylvester and Lyapunov equations. The kernels destroy
// A and B and may give up with C half transformed, so they work on copies:
// X is pushed as a copy of C and solved in place, A and B are copied into
// the scratch beside the kernel's workspace. The arguments are only read.
#include <cstring>

#include "builtins/equation_builtins.h"
#include "builtins/matrix_builtin_support.h"
#include "engine/context.h"
#include "engine/arguments/conversions.h"
#include "engine/values/stack_ops.h"
#include "engine/status.h"
#include "linalg/lyapunov.h"

namespace oxe {
namespace {

using matrix_builtins::FetchMatrix;
using matrix_builtins::MatrixArg;
using matrix_builtins::MatrixAt;
using matrix_builtins::PushResult;
using matrix_builtins::WrongType;

// Solves for X (m-by-n) from A (m-by-m, at depth nargin - 1), B (n-by-n at
// depth 1 when `withB`) and C (depth 0), all checked; X replaces the
// arguments.
int SolveOnCopies(InterpContext* ctx, int nargin, bool withB, bool discrete) {
  const MatrixArg c0 = MatrixAt(ctx, 0);
  const int m = c0.rows, n = c0.columns;
  if (m == 0 || n == 0) {  // the empty equation: C is its own solution
    DeleteValues(ctx, 1, nargin - 1);
    return kOk;
  }
  const int64_t mm = int64_t{m} * m, nn = withB ? int64_t{n} * n : 0;
  const StackMark mark(ctx);
  MatrixArg x;
  if (const int status = PushResult(ctx, m, n, false, &x)) return status;
  double* a = nullptr;
  if (const int status = TakeScratch(ctx, mm + nn + LyapunovWorkspaceSize(m, n), &a))
    return mark.Restore(ctx, status);
  double* b = a + mm;
  double* work = b + nn;
  std::memcpy(x.re, MatrixAt(ctx, 1).re, sizeof(double) * size_t(int64_t{m} * n));
  std::memcpy(a, MatrixAt(ctx, nargin).re, sizeof(double) * size_t(mm));
  if (withB) std::memcpy(b, MatrixAt(ctx, 2).re, sizeof(double) * size_t(nn));
  const bool solved = discrete ? DiscreteLyapunovSolve(a, m, x.re, work)
                               : SylvesterSolve(a, m, withB ? b : nullptr, n, x.re, work);
  if (!solved) return mark.Restore(ctx, kNoConvergence);
  DeleteValues(ctx, 1, nargin);
  return kOk;
}

}  // namespace

int LyapBuiltin(InterpContext* ctx, int nargin, int, intptr_t) {
  if (const int status = CheckArgSignature(ctx, nargin, "RR[R")) return status;
  MatrixArg c, b, a;
  if (const int status = FetchMatrix(ctx, 0, WrongType::kPassOn, &c)) return status;
  if (nargin == 3) {
    if (const int status = FetchMatrix(ctx, 1, WrongType::kPassOn, &b)) return status;
    if (b.rows != c.columns || b.columns != c.columns) return kIncompatibleSize;
  }
  if (const int status = FetchMatrix(ctx, nargin - 1, WrongType::kPassOn, &a)) return status;
  if (a.rows != c.rows || a.columns != c.rows) return kIncompatibleSize;
  if (nargin == 2 && !c.square()) return kIncompatibleSize;
  return SolveOnCopies(ctx, nargin, nargin == 3, false);
}

int DlyapBuiltin(InterpContext* ctx, int nargin, int, intptr_t) {
  if (const int status = CheckArgSignature(ctx, nargin, "RR")) return status;
  MatrixArg c, a;
  if (const int status = FetchMatrix(ctx, 0, WrongType::kPassOn, &c)) return status;
  if (!c.square()) return kBadSize;
  if (const int status = FetchMatrix(ctx, 1, WrongType::kPassOn, &a)) return status;
  if (a.rows != c.rows || a.columns != c.rows) return kBadSize;
  return SolveOnCopies(ctx, nargin, false, true);
}

}  // namespace oxe
