// The solvers that evaluate a function given by the caller: root finding,
// minimisation, least squares and quadrature, with the optimisation option set.
// Each is an extension function fn(ctx, nargin, nargout, selector) and is
// re-entrant (engine/frames/reentry.h, solver_protocol.h): nargin < 0 is the
// re-entry with the function's result on top.
#pragma once

#include <cstdint>

namespace oxe {

struct InterpContext;

// optimset(), optimset(name, value, ...), optimset(start, name, value, ...)
// and named arguments: a structure of the optimisation options.
int OptimsetBuiltin(InterpContext* ctx, int nargin, int nargout, intptr_t selector);
// fzero(fun, x0 or [a b] [, options, p1, ...]): a zero of fun.
int FzeroBuiltin(InterpContext* ctx, int nargin, int nargout, intptr_t selector);
// [x, fval, converged] = fminbnd(fun, x0 or [a b] [, options, p1, ...]).
int FminbndBuiltin(InterpContext* ctx, int nargin, int nargout, intptr_t selector);
// The minimisers on the simplex search, x shaped like x0 (at most 32
// elements), selector 'm', 's', 'l', 'c', 'o':
//   [x, fval, converged] = fminsearch(fun, x0 [, options, p1, ...])
//   [x, lastResidual, solved] = fsolve(fun, x0 [, options, p1, ...])
//   [x, lastResidual, converged] = lsqnonlin(fun, x0 [, options, p1, ...])
//   [x, resnorm, converged] = lsqcurvefit(fun, x0, xdata, ydata [, options, p1, ...])
//   [x, cost, converged] = fmincon(fun, x0 [, A, b, Aeq, beq, lb, ub])
int SimplexSolverBuiltin(InterpContext* ctx, int nargin, int nargout, intptr_t selector);
// quad(fun, a, b [, tol, trace, p1, ...]): the integral of a real function.
int QuadBuiltin(InterpContext* ctx, int nargin, int nargout, intptr_t selector);
// integral(fun, a, b [, options]): along the segment from a to b, complex
// limits and values allowed; options AbsTol, Display, RelTol.
int IntegralBuiltin(InterpContext* ctx, int nargin, int nargout, intptr_t selector);

// ODE integration: odeset(...) builds the options; [t, y, te, ye, ie] =
// ode45/ode23(fun, [t0 tf], y0 [, options, p1, ...]) with the selector 45
// (Dormand-Prince) or 23 (Bogacki-Shampine).
int OdesetBuiltin(InterpContext* ctx, int nargin, int nargout, intptr_t selector);
int OdeBuiltin(InterpContext* ctx, int nargin, int nargout, intptr_t selector);

}  // namespace oxe
