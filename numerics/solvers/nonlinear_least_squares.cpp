// The costs of fsolve, lsqnonlin and lsqcurvefit for the simplex search:
// the sum of squares of a vector function, or of the differences between a
// model's values and the data it is fitted to (element by element, whatever
// the two shapes). Only real parts count; a result of another kind than a
// double array is refused with the getter's status.

#include "engine/arguments/args.h"
#include "engine/values/stack_ops.h"
#include "engine/status.h"
#include "numerics/solvers/simplex_variants.h"
#include "numerics/solvers/solver_protocol.h"

namespace oxe {
namespace {

constexpr int kDataArgument = 3;   // lsqcurvefit(fun, x0, xdata, ydata, ...)
constexpr int kValuesArgument = 4;

struct Doubles {
  int ndims = 0;
  int32_t dims[16] = {};
  int count = 0;
  double* re = nullptr;
};

int ReadDoubles(InterpContext* ctx, int depth, Doubles* d) {
  return GetDoubleArrayArg(ctx, depth, &d->ndims, d->dims, &d->count, &d->re, nullptr);
}

}  // namespace

int SumOfSquaresCost(InterpContext* ctx, const SolverArgs&, double* cost) {
  Doubles r;
  if (const int status = ReadDoubles(ctx, 0, &r)) return status;
  double sum = 0;
  for (int i = 0; i < r.count; ++i) sum += r.re[i] * r.re[i];
  *cost = sum;
  return kOk;
}

int CurveFitCost(InterpContext* ctx, const SolverArgs& args, double* cost) {
  Doubles model, data;
  if (const int status = ReadDoubles(ctx, 0, &model)) return status;
  if (const int status = ReadDoubles(ctx, args.ArgDepth(kValuesArgument, 1), &data)) return status;
  if (model.count != data.count) return kIncompatibleSize;
  double sum = 0;
  for (int i = 0; i < model.count; ++i) {
    const double e = data.re[i] - model.re[i];
    sum += e * e;
  }
  *cost = sum;
  return kOk;
}

int PassCurveFitData(InterpContext* ctx, const SolverArgs& args, int pushed) {
  return DuplicateValues(ctx, args.ArgDepth(kDataArgument, pushed), 1);
}

int CheckCurveFitData(InterpContext* ctx, const SolverArgs& args) {
  Doubles data;
  return ReadDoubles(ctx, args.ArgDepth(kValuesArgument), &data) == kOk ? kOk : kWrongTypeBuiltin;
}

}  // namespace oxe
