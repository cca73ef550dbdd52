// fsolve, lsqnonlin, lsqcurvefit and fmincon written as OXE text: the
// points they must reach, the second output and the exit flag of each, the
// constraint forms of fmincon and their refusals, traces, errors raised in
// the user's function and solvers nested in one another's functions.
#include <gtest/gtest.h>

#include "engine/status.h"
#include "lang_cases.h"

namespace oxe {
namespace {

void AddLeastSquaresFunctions(test::TestEngine& engine) {
  // Remembers the residual of every evaluation.
  engine.addFunctionSource("logres",
                           "function r = logres(x)\n  global last count\n"
                           "  r = [x(1)^2 + x(2)^2 - 4; x(1) - x(2)];\n"
                           "  last = r;\n  count = count + 1;\n");
  engine.addFunctionSource("shiftres", "function r = shiftres(x, c, d)\n  r = [x - c; d * (x - c)];\n");
  engine.addFunctionSource("failres",
                           "function r = failres(x)\n  if x > 1.02\n    error('my:res', 'too far');\n"
                           "  end\n  r = x - 2;\n");
  engine.addFunctionSource("model", "function y = model(p, t)\n  y = p(1) * exp(p(2) * t);\n");
}

TEST(NumericsLeastSquares, Fsolve) {
  const test::LangCase cases[] = {
      // x1^2 + x2^2 = 4 and x1 = x2: the root (sqrt(2), sqrt(2)). The flag
      // asks the last residual to be within 2 TolX, which the steep first
      // equation misses by a little; scaled down, it is met.
      {"[x, r, ok] = fsolve(@(x) [x(1)^2 + x(2)^2 - 4; x(1) - x(2)], [1 1]); "
       "fprintf('%.6f %.6f %d %d %d %d\\n', x, size(r), max(abs(r)) < 1e-7, "
       "ok == all(abs(r) <= 2 * 1.4901161193847656e-08))",
       "1.414214 1.414214 2 1 1 1\n"},
      {"[x, r, ok] = fsolve(@(x) 0.1 * [x(1)^2 + x(2)^2 - 4; x(1) - x(2)], [1 1]); "
       "fprintf('%.6f %.6f %d\\n', x, ok)",
       "1.414214 1.414214 1\n"},
      // x keeps the shape of x0.
      {"x = fsolve(@(x) x - [1 2; 3 4], zeros(2)); fprintf('%.5f ', x), fprintf('%d %d\\n', size(x))",
       "1.00000 2.00000 3.00000 4.00000 2 2\n"},
      // No root: the simplex converges to the least-squares point, the
      // residual is not small, so the flag is false (no error even with
      // fewer outputs).
      {"[x, r, ok] = fsolve(@(x) [x(1)^2 + 1; x(2)], [1 1]); "
       "fprintf('%.4f %.4f %.4f %d\\n', abs(x), r(1), ok)",
       "0.0000 0.0000 1.0000 0\n"},
      {"x = fsolve(@(x) x^2 + 1, 3); fprintf('%.4f\\n', abs(x))", "0.0000\n"},
      // The second output is the result of the last evaluation, as it was
      // returned, not the residual of the best vertex.
      {"global last count; count = 0; [x, r] = fsolve('logres', [1 1]); "
       "fprintf('%d %d\\n', isequal(r, last), count > 10)",
       "1 1\n"},
      {"[x, r] = fsolve(@(x) reshape([x, x, x, x], 1, 2, 2), 5); fprintf('%d ', size(r))",
       "1 2 2 "},
      // Extra parameters after the options are passed after x.
      {"x = fsolve('shiftres', 0, [], 3, 2); fprintf('%.6f\\n', x)", "3.000000\n"},
      {"x = fsolve('shiftres', 0, optimset('TolX', 1e-3), -3, 2); fprintf('%d\\n', abs(x + 3) < 3e-3)",
       "1\n"},
      // An empty start evaluates nothing.
      {"[x, r, ok] = fsolve(@(x) undefinedthing(x), []); fprintf('%d %g %g\\n', isempty(x), r, ok)",
       "1 0 1\n"},
      // Limits: the flag with three outputs, status 9 without.
      {"[x, r, ok] = fsolve(@(x) [x(1) - 1; x(2) - 2], [0 0], MaxIter=2); fprintf('%g\\n', ok)",
       "0\n"},
      {"x = fsolve(@(x) [x(1) - 1; x(2) - 2], [0 0], MaxFunEvals=3)", "", kNoConvergence,
       "Algorithm does not converge"},
      {"x = fsolve(@(x) [x; NaN], 1)", "", kNoConvergence},
      // The result must be a double array.
      {"x = fsolve(@(x) x > 0, 1)", "", kWrongType},
      {"x = fsolve(@(x) 'ab', 1)", "", kWrongType},
      // Bad starting points and options.
      {"x = fsolve(@(x) x, 1i)", "", kWrongTypeBuiltin, "Wrong type"},
      {"x = fsolve(@(x) x, 'ab')", "", kWrongTypeBuiltin},
      {"x = fsolve(@(x) x, zeros(1, 33))", "", kObjectTooLarge},
      {"x = fsolve(@(x) x, 1, TolX=[1 2])", "", kBadSize, "Bad size"},
      {"x = fsolve(@(x) x, 1, Tol=1)", "", kUnknownNamedArg, "Unknown named argument"},
      {"x = fsolve(@(x) x, 1, 5)", "", kWrongTypeBuiltin},
      {"x = fsolve('abcdefghijabcdefghijabcdefghijabc', 1)", "", 207},
      {"x = fsolve('', 1)", "", 211},
  };
  test::RunLangCases(cases, AddLeastSquaresFunctions);
}

TEST(NumericsLeastSquares, Lsqnonlin) {
  const test::LangCase cases[] = {
      // Rosenbrock's function as residuals, from (-1.2, 1).
      {"[x, r, ok] = lsqnonlin(@(x) [10 * (x(2) - x(1)^2); 1 - x(1)], [-1.2 1]); "
       "fprintf('%.5f %.5f %d %d\\n', x, ok, max(abs(r)) < 1e-6)",
       "1.00000 1.00000 1 1\n"},
      // Without a zero the flag still tells convergence only.
      {"[x, r, ok] = lsqnonlin(@(x) [x - 1; x + 1], 4); fprintf('%.6f %.4f %.4f %d\\n', abs(x), r, ok)",
       "0.000000 -1.0000 1.0000 1\n"},
      {"x = lsqnonlin('shiftres', 1, [], 2, 1); fprintf('%.6f\\n', x)", "2.000000\n"},
      {"x = lsqnonlin(@(x) x, {1})", "", kWrongTypeBuiltin},
  };
  test::RunLangCases(cases, AddLeastSquaresFunctions);
}

TEST(NumericsLeastSquares, Lsqcurvefit) {
  const test::LangCase cases[] = {
      // An exponential fitted to exact data: the parameters come back.
      {"t = 0:5; y = 2 * exp(-0.5 * t); [p, res, ok] = lsqcurvefit('model', [1 0], t, y); "
       "fprintf('%.5f %.5f %d %d\\n', p, res < 1e-12, ok)",
       "2.00000 -0.50000 1 1\n"},
      // Of other shapes, only the element counts must agree: elements pair
      // in element order.
      {"p = lsqcurvefit(@(p, t) p * t, 1, [1 2; 3 4], [3 6 9 12]); fprintf('%.6f\\n', p)",
       "3.000000\n"},
      {"p = lsqcurvefit(@(p, t) p * t, 1, [1 2; 3 4], [3; 9; 6; 12]); fprintf('%.6f\\n', p)",
       "2.900000\n"},
      {"p = lsqcurvefit(@(p, t, c) p * t + c, 1, 1:3, 2 * (1:3) + 1, [], 1); fprintf('%.6f\\n', p)",
       "2.000000\n"},
      {"p = lsqcurvefit(@(p, t, c) p * t + c, 1, 1:3, 2 * (1:3) + 1, TolX=1e-4, c=1)", "",
       kUnknownNamedArg},
      {"p = lsqcurvefit(@(p, t) p * t, 1, 1:3, 1:4)", "", kIncompatibleSize, "Incompatible size"},
      {"p = lsqcurvefit(@(p, t) p * t, 1, 1:3, 'abc')", "", kWrongTypeBuiltin},
      {"p = lsqcurvefit(@(p, t) p * t, 1, 1:3)", "", kIncorrectNargin},
  };
  test::RunLangCases(cases, AddLeastSquaresFunctions);
}

TEST(NumericsLeastSquares, Fmincon) {
  const test::LangCase cases[] = {
      // Without constraints it is the plain simplex search.
      {"[x, f, ok] = fmincon(@(x) (x(1) - 1)^2 + (x(2) + 2)^2, [0 0]); "
       "fprintf('%.4f %.4f %d %d\\n', x, f < 1e-12, ok)",
       "1.0000 -2.0000 1 1\n"},
      // Bounds: the upper bound of x(1) is active at the solution. The
      // vertices are compared under one penalty weight, so the simplex
      // settles on the bound well before the iteration limit.
      {"[x, f, ok] = fmincon(@(x) (x(1) - 3)^2 + (x(2) - 1)^2, [0 0], [], [], [], [], [0 0], [2 2]); "
       "fprintf('%.4f %.4f %.4f %d\\n', x, f, ok)",
       "2.0000 1.0000 1.0000 1\n"},
      {"x = fmincon(@(x) (x(1) - 3)^2 + (x(2) - 1)^2, [0 0], [], [], [], [], [0 0], [2 2]); "
       "fprintf('%.4f %.4f\\n', x)",
       "2.0000 1.0000\n"},
      // An equality from a point off it: x1 = x2.
      {"[x, f, ok] = fmincon(@(x) (x(1) - 1)^2 + (x(2) - 3)^2, [3 1], [], [], [1 -1], 0); "
       "fprintf('%.4f %.4f %.4f %d\\n', x, f, ok)",
       "2.0000 2.0000 2.0000 1\n"},
      {"[x, f, ok] = fmincon(@(x) x(1)^2 + 2 * x(2)^2, [3 1], [], [], [1 -1], 0); "
       "fprintf('%.4f %.4f %d\\n', abs(x), ok)",
       "0.0000 0.0000 1\n"},
      {"[x, f, ok] = fmincon(@(x) sum(x.^2), [3 1], [], [], [1 1], 1); "
       "fprintf('%.4f %.4f %.4f %d\\n', x, f, ok)",
       "0.5000 0.5000 0.5000 1\n"},
      // A lower bound alone, shorter than x: only x(1) is bounded.
      {"x = fmincon(@(x) x(1)^2 + x(2)^2, [3 3], [], [], [], [], 1); fprintf('%.4f %.4f\\n', abs(x))",
       "1.0000 0.0000\n"},
      // x1 <= 1 is active; A uses as many elements of x as it has columns.
      {"[x, f, ok] = fmincon(@(x) (x(1) - 2)^2 + (x(2) - 1)^2, [0 0], [1 0], 1); "
       "fprintf('%.4f %.4f %.4f %d\\n', x, f, ok)",
       "1.0000 1.0000 1.0000 1\n"},
      {"x = fmincon(@(x) (x(1) - 2)^2 + (x(2) - 1)^2, [0 0], 1, 1); fprintf('%.4f %.4f\\n', x)",
       "1.0000 1.0000\n"},
      // x1 + x2 <= 2 is active: the minimum lies on it, at (1, 1).
      {"[x, f, ok] = fmincon(@(x) (x(1) - 2)^2 + (x(2) - 2)^2, [0 0], [1 1], 2); "
       "fprintf('%.4f %.4f %.4f %d %d\\n', x, f, ok, sum(x) <= 2 + 1e-5)",
       "1.0000 1.0000 2.0000 1 1\n"},
      // Constraints that no point meets: the search ends on a point that
      // violates them, which is never reported as converged.
      {"[x, f, ok] = fmincon(@(x) x, 0, [], [], [], [], 1, 0); fprintf('%.4f %d\\n', x, ok)",
       "0.5000 0\n"},
      {"[x, f, ok] = fmincon(@(x) sum(x.^2), [1 1], [1 1; -1 -1], [-1; -1]); fprintf('%d\\n', ok)",
       "0\n"},
      {"x = fmincon(@(x) x, 0, [], [], [], [], 1, 0)", "", kNoConvergence},
      // Constraint sizes.
      {"x = fmincon(@(x) sum(x.^2), [0 0], [1 0; 0 1], [1 1])", "", kBadSize, "Bad size"},
      {"x = fmincon(@(x) sum(x.^2), [0 0], [1 1], [1; 2])", "", kIncompatibleSize},
      {"x = fmincon(@(x) sum(x.^2), [0 0], [1 1 1], 1)", "", kBadSize},
      {"x = fmincon(@(x) sum(x.^2), [0 0], [], [], [1 1], [])", "", kIncompatibleSize},
      {"x = fmincon(@(x) sum(x.^2), [0 0], [], [], [], [], [1 1 1])", "", kBadSize},
      {"x = fmincon(@(x) sum(x.^2), [0 0], [], [], [], [], [], [1 1 1])", "", kBadSize},
      {"x = fmincon(@(x) sum(x.^2), [0 0], 'ab', 1)", "", kWrongTypeBuiltin},
      {"x = fmincon(@(x) sum(x.^2), [0 0], [], [], [], [], [], [], @(x) x)", "", kNotSupported,
       "Not supported"},
      {"x = fmincon(@(x) sum(x.^2), [0 0], TolX=1)", "", kUnknownNamedArg},
      {"x = fmincon(@(x) [x x], 1)", "", kNonScalarArg},
  };
  test::RunLangCases(cases, AddLeastSquaresFunctions);
}

TEST(NumericsLeastSquares, TracesNestingAndErrors) {
  const test::LangCase cases[] = {
      {"x = fsolve(@(x) x - 1, 0, Display=true);", "", kOk, "Iteration 0: cost = 1"},
      {"x = lsqnonlin(@(x) x - 1, 0, optimset('Display', true));", "", kOk, "Expanding vertex 2"},
      {"x = fmincon(@(x) sum(x.^2), [1 2], [], [], [], [], [], [], [], optimset('Display', true))",
       "", kNotSupported},
      {"[x, r, ok] = fsolve(@(x) [x(1) - 1; x(2)], [0 0], optimset('Display', 1, 'MaxIter', 0));",
       "", kOk, "Too many iterations (1)"},
      // Three or more named options: the re-entries find the arguments
      // gathered into fewer than the call passed.
      {"x = fsolve(@(x) x - 2, 0, MaxIter=50, MaxFunEvals=1e5, TolX=1e-9); fprintf('%.6f\\n', x)",
       "2.000000\n"},
      {"x = fzero(@(x) x - 1, [0 3], MaxIter=50, MaxFunEvals=1e5, TolX=1e-3, Display=false); "
       "fprintf('%.6f\\n', x)",
       "1.000000\n"},
      // A long search: the penalty weight, grown every iteration, stays out
      // of costs that have no penalty.
      {"[x, f, ok] = fminsearch(@(x) sum(100 * (x(2:end) - x(1:end-1).^2).^2 + (1 - x(1:end-1)).^2), "
       "[-1.2 1 -1.2 1 -1.2 1], MaxIter=5000, MaxFunEvals=1e5, Display=true); "
       "fprintf('%.4f %.4f %.4f %.4f %.4f %.4f %d\\n', x, ok)",
       "1.0000 1.0000 1.0000 1.0000 1.0000 1.0000 1\n", kOk, "Iteration 700: cost = "},
      // An error in the function unwinds past the solver, which can run again.
      {"try, fsolve('failres', 1), catch, e = lasterror(); disp(e.identifier), end; "
       "fprintf('%.4f\\n', fsolve(@(x) x - 2, 1))",
       "my:res\n2.0000\n"},
      {"try, lsqcurvefit(@(p, t) undefinedthing(p), 1, 1, 1), catch, disp('caught'), end", "caught\n"},
      // Solvers inside one another's functions.
      {"x = fsolve(@(c) fzero(@(x) x - c, [-9 9]) - 2, 0); fprintf('%.5f\\n', x)", "2.00000\n"},
      {"p = lsqcurvefit(@(p, t) fsolve(@(x) x - p, 0) * t, 1, 1:3, 3 * (1:3)); fprintf('%.4f\\n', p)",
       "3.0000\n"},
      {"x = fmincon(@(c) (lsqnonlin(@(x) x - c, 0) - 1)^2, 0, [], [], [], [], -5, 0.5); "
       "fprintf('%.4f\\n', x)",
       "0.5000\n"},
      {"c = cellfun(@(c) fsolve(@(x) x - c, 0), {1, 2}); fprintf('%.4f ', c)", "1.0000 2.0000 "},
  };
  test::RunLangCases(cases, AddLeastSquaresFunctions);
}

}  // namespace
}  // namespace oxe
