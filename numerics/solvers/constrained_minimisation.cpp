// fmincon's constraints for the simplex search: linear inequalities
// A*x <= b, equalities Aeq*x = beq and bounds lb <= x <= ub become a
// penalty, the sum of the squares of the violations, which the search adds
// to the cost with a weight that grows every iteration. Nonlinear
// constraints are not supported.
//
// fmincon(fun, x0, A, b, Aeq, beq, lb, ub): any trailing subset may be left
// out and [] stands for an absent constraint. Matrices are real and stored
// row by row; x is taken in storage order whatever its shape.

#include "engine/arguments/args.h"
#include "engine/status.h"
#include "numerics/solvers/simplex_variants.h"
#include "numerics/solvers/solver_protocol.h"

namespace oxe {
namespace {

constexpr int kInequalities = 3;
constexpr int kEqualities = 5;
constexpr int kLowerBounds = 7;
constexpr int kUpperBounds = 8;

int ReadRealMatrix(InterpContext* ctx, int depth, int* rows, int* columns, double** re) {
  double* im = nullptr;
  if (GetRealMatrixArg(ctx, depth, rows, columns, re, &im) != kOk || im != nullptr)
    return kWrongTypeBuiltin;
  return kOk;
}

// The violations of M*x <= r (inequality) or M*x = r, r = 0 when the
// call ends before it. M may use fewer elements of x than there are.
int LinearPenalty(InterpContext* ctx, const SolverArgs& args, int pushed, int position,
                  bool inequality, const double* x, int n, double* penalty) {
  int rows = 0, columns = 0;
  double* m = nullptr;
  if (const int status = ReadRealMatrix(ctx, args.ArgDepth(position, pushed), &rows, &columns, &m))
    return status;
  if (rows == 0) columns = 0;
  if (columns > n) return kBadSize;
  const double* r = nullptr;
  if (args.nargs > position) {
    int rRows = 0, rColumns = 0;
    double* re = nullptr;
    if (const int status =
            ReadRealMatrix(ctx, args.ArgDepth(position + 1, pushed), &rRows, &rColumns, &re))
      return status;
    if (rColumns > 1) return kBadSize;
    if (rRows * rColumns != rows) return kIncompatibleSize;
    r = re;
  }
  for (int i = 0; i < rows; ++i) {
    double s = r != nullptr ? -r[i] : 0;
    const double* row = m + static_cast<int64_t>(i) * columns;
    for (int j = 0; j < columns; ++j) s += row[j] * x[j];
    if (!inequality || s > 0) *penalty += s * s;
  }
  return kOk;
}

// The violations of lb <= x (lower) or x <= ub; shorter bounds bound the
// first elements only.
int BoundPenalty(InterpContext* ctx, const SolverArgs& args, int pushed, int position, bool lower,
                 const double* x, int n, double* penalty) {
  int rows = 0, columns = 0;
  double* bound = nullptr;
  if (const int status =
          ReadRealMatrix(ctx, args.ArgDepth(position, pushed), &rows, &columns, &bound))
    return status;
  const int64_t count = int64_t{rows} * columns;
  if (count > n) return kBadSize;
  for (int i = 0; i < count; ++i) {
    const double s = lower ? bound[i] - x[i] : x[i] - bound[i];
    if (s > 0) *penalty += s * s;
  }
  return kOk;
}

}  // namespace

int LinearConstraintPenalty(InterpContext* ctx, const SolverArgs& args, int pushed,
                            const double* x, int n, double* value) {
  double penalty = 0;
  int status = kOk;
  if (args.nargs >= kInequalities)
    status = LinearPenalty(ctx, args, pushed, kInequalities, true, x, n, &penalty);
  if (status == kOk && args.nargs >= kEqualities)
    status = LinearPenalty(ctx, args, pushed, kEqualities, false, x, n, &penalty);
  if (status == kOk && args.nargs >= kLowerBounds)
    status = BoundPenalty(ctx, args, pushed, kLowerBounds, true, x, n, &penalty);
  if (status == kOk && args.nargs >= kUpperBounds)
    status = BoundPenalty(ctx, args, pushed, kUpperBounds, false, x, n, &penalty);
  if (status == kOk) *value = penalty;
  return status;
}

int RefuseNonlinearConstraints(InterpContext*, const SolverArgs&, int) { return kNotSupported; }

}  // namespace oxe
