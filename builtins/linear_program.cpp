// linprog: minimises c x subject to A x <= b and bounds on x through the
// simplex kernel, which maximises: it is handed -c. The kernel leaves A, b
// and c alone; x is formed in the scratch and written over c only once the
// kernel has succeeded, so a refusal leaves every argument as it was. Only
// the real planes of complex arguments are read.
#include <cstring>

#include "builtins/equation_builtins.h"
#include "builtins/matrix_builtin_support.h"
#include "engine/context.h"
#include "engine/arguments/conversions.h"
#include "engine/values/stack_ops.h"
#include "engine/status.h"
#include "engine/values/transpose.h"
#include "linalg/simplex.h"

namespace oxe {

using matrix_builtins::FetchMatrix;
using matrix_builtins::MatrixArg;
using matrix_builtins::WrongType;

int LinprogBuiltin(InterpContext* ctx, int nargin, int, intptr_t) {
  // c, A, b, xlb, xub from the deepest.
  MatrixArg a, c, b, bounds[2];
  if (const int status = FetchMatrix(ctx, nargin - 2, WrongType::kAsBuiltin, &a)) return status;
  int m = a.rows, n = a.columns;
  if (const int status = FetchMatrix(ctx, nargin - 1, WrongType::kPassOn, &c)) return status;
  if (m == 0) n = c.columns;
  if (!((c.rows == 1 || n == 0) && c.columns == n)) return kIncompatibleSize;
  if (const int status = FetchMatrix(ctx, nargin - 3, WrongType::kPassOn, &b)) return status;
  if (b.rows != m || b.columns > 1) return kIncompatibleSize;
  const int boundCount = nargin - 3;
  for (int k = 0; k < boundCount; ++k) {
    MatrixArg& bound = bounds[k];
    if (const int status = FetchMatrix(ctx, nargin - 4 - k, WrongType::kPassOn, &bound))
      return status;
    if (bound.rows > n || bound.columns > 1) return kIncompatibleSize;
  }
  if (n > 0) {
    double* negatedCost = nullptr;
    if (const int status =
            TakeScratch(ctx, 2 * int64_t{n} + SimplexScratchSize(m, n), &negatedCost))
      return status;
    double* x = negatedCost + n;
    for (int j = 0; j < n; ++j) negatedCost[j] = -c.re[j];
    const MatrixArg& lower = bounds[0];
    const MatrixArg& upper = bounds[1];
    if (!SimplexSolve(a.re, b.re, negatedCost, m, n, boundCount >= 1 ? lower.re : nullptr,
                      boundCount >= 1 ? lower.rows : 0, boundCount >= 2 ? upper.re : nullptr,
                      boundCount >= 2 ? upper.rows : 0, x, x + n))
      return kNoConvergence;
    std::memcpy(c.re, x, sizeof(double) * size_t(n));
  }
  // c, now x, is the result: a column of its real plane.
  DeleteValues(ctx, 0, nargin - 1);
  DropImaginaryPart(ctx);
  return TransposeTop(ctx);
}

}  // namespace oxe
