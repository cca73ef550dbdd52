// The minimisers that share the simplex search (simplex_search.cpp):
// fminsearch, fsolve, lsqnonlin, lsqcurvefit and fmincon. They differ in
// where their arguments lie, in what they hand the function besides the
// point, in how the function's result becomes the cost, and in the penalty
// that fmincon adds for constraints. One `SimplexVariant` per minimiser says
// which.
#pragma once

#include <cstdint>

namespace oxe {

struct InterpContext;
struct SolverArgs;

struct SimplexVariant {
  int leading;         // arguments before the options; extra parameters follow them
  bool vectorResult;   // the second output is the function's last result
  bool residualTest;   // the flag also asks for a small last result
  // The cost of the function's result lying on top (which stays there),
  // before any penalty. `args` as they lie under the record and the result.
  int (*objective)(InterpContext* ctx, const SolverArgs& args, double* cost);
  // Pushes what the function receives after the point (`pushed` values lie
  // above the solver's own values), or refuses the call; null: nothing.
  int (*extraInput)(InterpContext* ctx, const SolverArgs& args, int pushed);
  // The penalty of the point x (n elements in storage order), `pushed`
  // values lying above the solver's own values; null: none.
  int (*penalty)(InterpContext* ctx, const SolverArgs& args, int pushed, const double* x, int n,
                 double* value);
};

// The variant of a selector ('m', 's', 'l', 'c', 'o') and argument count
// (fmincon changes with nine or more arguments); null for another selector.
const SimplexVariant* SimplexVariantOf(intptr_t selector, int nargs);

// The cost of a real scalar result (simplex_search.cpp), and the costs and
// extra input of the least-squares variants (nonlinear_least_squares.cpp).
int ScalarResultCost(InterpContext* ctx, const SolverArgs& args, double* cost);
int SumOfSquaresCost(InterpContext* ctx, const SolverArgs& args, double* cost);
int CurveFitCost(InterpContext* ctx, const SolverArgs& args, double* cost);
int PassCurveFitData(InterpContext* ctx, const SolverArgs& args, int pushed);
// The check of the data of a curve fit before the first evaluation: 46
// when ydata is not a double array.
int CheckCurveFitData(InterpContext* ctx, const SolverArgs& args);

// fmincon's penalty of linear constraints and bounds, and the refusal of
// nonlinear constraints (constrained_minimisation.cpp).
int LinearConstraintPenalty(InterpContext* ctx, const SolverArgs& args, int pushed,
                            const double* x, int n, double* value);
int RefuseNonlinearConstraints(InterpContext* ctx, const SolverArgs& args, int pushed);

}  // namespace oxe
