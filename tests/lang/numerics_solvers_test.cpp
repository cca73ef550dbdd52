// fzero, fminbnd, fminsearch, quad, integral and optimset written as OXE text: the
// values the algorithms must reach, the argument and option forms, the
// refusals, solvers nested in one another's functions and errors raised in
// the user's function.
#include <gtest/gtest.h>

#include "engine/status.h"
#include "lang_cases.h"

namespace oxe {
namespace {

void AddSolverFunctions(test::TestEngine& engine) {
  engine.addFunctionSource("sq2", "function y = sq2(x)\n  y = x * x - 2;\n");
  engine.addFunctionSource("shifted", "function y = shifted(x, c, d)\n  y = (x - c) * (x - c) + d;\n");
  engine.addFunctionSource("failing", "function y = failing(x)\n  if x > 0.5\n    error('my:id', 'too far');\n  end\n  y = x - 1;\n");
  engine.addFunctionSource("logged", "function y = logged(x)\n  global pts\n  pts(end + 1) = x;\n  y = (x - 1)^2;\n");
  engine.addFunctionSource("counted", "function y = counted(x)\n  global calls\n  calls = calls + 1;\n  y = x;\n");
  // The root of (x - c)^2 - 2 for each c found by an inner fzero, used by
  // an outer fzero and by quad.
  engine.addFunctionSource("inner", "function y = inner(c)\n  y = fzero(@(x) (x - c) * (x - c) - 2, [c c + 2]) - 3;\n");
}

TEST(NumericsSolvers, Optimset) {
  const test::LangCase cases[] = {
      {"s = optimset(); f = fieldnames(s); fprintf('%s ', f{:})", "Display MaxFunEvals MaxIter TolX "},
      {"s = optimset(); disp(s.Display), disp(isempty(s.TolX))", "false\ntrue\n"},
      {"a = optimset('TolX', 1e-8); b = optimset(TolX=1e-8); disp(isequal(a, b)), fprintf('%g\\n', a.TolX)",
       "true\n1e-8\n"},
      // A structure as the start is used as it is; [] stands for the default.
      {"s = optimset(struct('TolX', 1), 'MaxIter', 3); f = fieldnames(s); fprintf('%s ', f{:}), fprintf('%g\\n', s.MaxIter)",
       "TolX MaxIter 3\n"},
      {"s = optimset([], 'Display', true); disp(s.Display)", "true\n"},
      {"s = optimset('tolx', 1e-8)", "", kUnknownOption, "Unknown option"},
      {"s = optimset(Tolx=1e-8)", "", kUnknownNamedArg, "Unknown named argument"},
      {"s = optimset('x', 'TolX', 1)", "", kWrongTypeBuiltin, "Wrong type"},
  };
  test::RunLangCases(cases);
}

TEST(NumericsSolvers, Fzero) {
  const test::LangCase cases[] = {
      {"x = fzero(@(x) x^2 - 2, [0 2]); format long; disp(x == 1.4142135623730951), x",
       "true\nx =\n    1.414213562373095\n"},
      {"disp(fzero('sq2', [0 2]) == 1.4142135623730951)", "true\n"},
      // From a starting point the interval is widened until the sign changes.
      {"disp(abs(fzero(@(x) x^2 - 2, 1) - sqrt(2)) < 1e-15)", "true\n"},
      {"disp(abs(fzero(@(x) x - 0.01, 0) - 0.01) < 1e-17)", "true\n"},
      {"fprintf('%.15g\\n', fzero(@(x) x - 103, 100))", "103\n"},
      // The first interval: [-0.02, 0.02] from 0, [98, 102] from 100.
      {"fprintf('%d %d\\n', fzero(@(x) x + 0.02, 0) == -0.02, fzero(@(x) x - 102, 100) == 102)", "1 1\n"},
      // A zero at the lower end ends after one evaluation.
      {"global calls; calls = 0; x = fzero('counted', [0 1]); fprintf('%g %g\\n', x, calls)", "0 1\n"},
      {"x = fzero(@(x) x^2 + 1, 1)", "", kNoConvergence, "Algorithm does not converge"},
      {"x = fzero(@(x) x^2 + 1, [0 1])", "", kNoConvergence},
      {"x = fzero(@(x) 1 / x, [-1 1])", "", kNoConvergence},
      // Interval forms.
      {"x = fzero(@(x) x, [1 2 3])", "", kBadSize, "Bad size"},
      {"x = fzero(@(x) x, [])", "", kBadSize},
      {"x = fzero(@(x) x, [2 1])", "", kBadArg, "Bad argument"},
      // Options: a structure, [], named, and extra parameters after them.
      {"x = fzero(@(x) x^2 - 2, [0 2], optimset('TolX', 1e-3)); fprintf('%d %d\\n', x ~= sqrt(2), abs(x - sqrt(2)) < 1e-2)", "1 1\n"},
      {"disp(fzero(@(x) x^2 - 2, [0 2], TolX=1e-20) == 1.4142135623730951)", "true\n"},
      {"fprintf('%.15g\\n', fzero('shifted', [1 3], [], 1, -1))", "2\n"},
      {"fprintf('%.15g\\n', fzero('shifted', [1 3], optimset(), 1, -1))", "2\n"},
      {"x = fzero(@(x) x, 1, MaxIter=[1 2])", "", kBadSize},
      {"x = fzero(@(x) x, 1, Colour=1)", "", kUnknownNamedArg},
      {"x = fzero(@(x) x, 1, 5)", "", kWrongTypeBuiltin},
      // The function value must be a real scalar.
      {"x = fzero(@(x) [x x], 1)", "", kNonScalarArg},
      // Names: too long, empty.
      {"x = fzero('abcdefghijabcdefghijabcdefghijabc', 1)", "", 207},
      {"x = fzero('', 1)", "", 211},
  };
  test::RunLangCases(cases, AddSolverFunctions);
}

TEST(NumericsSolvers, Fminbnd) {
  const test::LangCase cases[] = {
      {"fprintf('%.6f\\n', fminbnd(@(x) (x - 1)^2, [0 3]))", "1.000000\n"},
      {"[x, f, ok] = fminbnd(@(x) (x - 1)^2 + 5, 0); fprintf('%.6f %.6f %d\\n', x, f, ok)",
       "1.000000 5.000000 1\n"},
      {"[x, f] = fminbnd('shifted', [-5 5], [], 2, 3); fprintf('%.6f %.6f\\n', x, f)",
       "2.000000 3.000000\n"},
      // Two equal elements are a starting point.
      {"fprintf('%.6f\\n', fminbnd(@(x) (x - 1)^2, [2 2]))", "1.000000\n"},
      // A function rising across the interval ends at its lower end.
      {"[x, f, ok] = fminbnd(@(x) x, [1 2]); fprintf('%.12g %.12g %d\\n', x, f, ok)",
       "1 1 1\n"},
      {"x = fminbnd(@(x) x, [3 1])", "", kBadArg, "Bad argument"},
      {"x = fminbnd(@(x) x, [1 2 3])", "", kBadSize, "Bad size"},
      // Unbounded below: the bracket grows until a limit; the flag says so.
      {"[x, f, ok] = fminbnd(@(x) -x, 0); fprintf('%g %d\\n', ok, f < -1e10)", "0 1\n"},
      {"x = fminbnd(@(x) -x, 0)", "", kNoConvergence, "Algorithm does not converge"},
      // Limits: evaluations and iterations.
      {"[x, f, ok] = fminbnd(@(x) (x - 1)^2, [0 3], optimset('MaxFunEvals', 4)); fprintf('%g\\n', ok)", "0\n"},
      {"[x, f, ok] = fminbnd(@(x) (x - 1)^2, [0 3], MaxIter=1); fprintf('%g\\n', ok)", "0\n"},
      {"x = fminbnd(@(x) (x - 1)^2, [0 3], MaxIter=1)", "", kNoConvergence},
      {"x = fminbnd(@(x) (x - 1)^2, [0 3], MaxFunEvals=-1)", "", kNoConvergence},
      {"x = fminbnd(@(x) NaN, [0 3])", "", kNoConvergence},
  };
  test::RunLangCases(cases, AddSolverFunctions);
}

TEST(NumericsSolvers, Fminsearch) {
  const test::LangCase cases[] = {
      {"[x, f, ok] = fminsearch(@(x) (x(1) - 1)^2 + (x(2) + 2)^2, [0 0]); "
       "fprintf('%.4f %.4f %d %d\\n', x(1), x(2), f < 1e-12, ok)",
       "1.0000 -2.0000 1 1\n"},
      // Rosenbrock from (-1.2, 1); x keeps the shape of x0.
      {"[x, f, ok] = fminsearch(@(x) 100*(x(2) - x(1)^2)^2 + (1 - x(1))^2, [-1.2; 1]); "
       "fprintf('%.4f %.4f %d %d %d\\n', x(1), x(2), ok, size(x, 1), size(x, 2))",
       "1.0000 1.0000 1 2 1\n"},
      // The initial simplex from 0: -0.0005 and 0.001.
      {"global pts; pts = []; x = fminsearch('logged', 0); fprintf('%d %d %.6f\\n', pts(1) == -0.0005, pts(2) == 0.001, x)",
       "1 1 1.000000\n"},
      {"[x, f, ok] = fminsearch(@(x) x, []); fprintf('%d %g %g\\n', isempty(x), f, ok)", "1 0 1\n"},
      {"x = fminsearch(@(x) NaN, [1 2])", "", kNoConvergence, "Algorithm does not converge"},
      {"[x, f, ok] = fminsearch(@(x) x(1)^2 + x(2)^2, [1 2], MaxIter=3); fprintf('%g\\n', ok)", "0\n"},
      {"x = fminsearch(@(x) sum(x.^2), [1 2], optimset('MaxFunEvals', 5))", "", kNoConvergence},
      {"x = fminsearch(@(x) x, 1i)", "", kWrongTypeBuiltin},
      {"x = fminsearch(@(x) sum(x), zeros(1, 33))", "", kObjectTooLarge},
      // Extra parameters follow the options.
      {"x = fminsearch('shifted', 0, [], 4, 1); fprintf('%.4f\\n', x)", "4.0000\n"},
      // Nested: the inner minimum of each outer point.
      {"x = fminsearch(@(c) (fminbnd(@(t) (t - c)^2, [-9 9]) - 2)^2, 0); fprintf('%.4f\\n', x)",
       "2.0000\n"},
  };
  test::RunLangCases(cases, AddSolverFunctions);
}

TEST(NumericsSolvers, Quadrature) {
  const test::LangCase cases[] = {
      {"fprintf('%.17g\\n', quad(@(x) x^3, 0, 1))", "0.25\n"},
      {"fprintf('%g\\n', quad(@(x) x^3, 1, 1))", "0\n"},
      {"fprintf('%.8f\\n', quad(@(x) exp(x), 0, 1))", "1.71828183\n"},
      {"fprintf('%.6f\\n', quad('shifted', 0, 1, [], [], 0, 1))", "1.333333\n"},
      {"fprintf('%.6f\\n', quad(@(x) sin(x), 0, pi, int8(0), 0))", "2.000000\n"},
      // An end singularity never settles.
      {"x = quad(@(x) 1 / x, 0, 1)", "", kNoConvergence, "Algorithm does not converge"},
      {"x = quad(@(x) 1 / sqrt(x), 0, 1)", "", kNoConvergence},
      {"x = quad(@(x) x, 0, 1, [1 2])", "", kBadSize, "Bad size"},
      {"x = quad(@(x) x, [0 1], 1)", "", kNonScalarArg},
      // integral: complex limits and values, options.
      {"z = integral(@(z) 1, 0, 1i); fprintf('%g %g\\n', real(z), imag(z))", "0 1\n"},
      {"fprintf('%.10f\\n', integral(@(x) x^2, 0, 3))", "9.0000000000\n"},
      {"z = integral(@(x) 1i * x, 0, 2); fprintf('%g %g\\n', real(z), imag(z))", "0 2\n"},
      {"fprintf('%.4f\\n', integral(@(x) exp(x), 0, 1, AbsTol=1e-3, RelTol=0))", "1.7183\n"},
      {"fprintf('%.12f\\n', integral(@(x) exp(x), 0, 1, optimset2=1))", "", kUnknownNamedArg},
      {"x = integral(@(x) 1 / x, 0, 1)", "", kNoConvergence},
      // Traces on descriptor 2: one line per level before the one that
      // converges, and the steps of fzero.
      {"x = quad(@(x) x^3, 0, 1, [], 1);", "", kOk, "Phase 3: 5 points, y=0.25"},
      {"x = quad(@(x) x^3, 0, 1, [], 1);", "", kOk, "Phase 1: 2 points, y="},
      {"x = integral(@(x) 2, 0, 1 - 1i, Display=true);", "", kOk, "Phase 2: 3 points, y=2-2j"},
      {"x = fzero(@(x) x - 1, [0 3], Display=true);", "", kOk, "Checking lower bound"},
      {"x = fzero(@(x) x - 1, 0.5, optimset('Display', 1));", "", kOk, "Extending upper limit ->"},
      {"x = fminbnd(@(x) (x - 1)^2, [0 3], Display=true);", "", kOk, "Initial bracketing: "},
  };
  test::RunLangCases(cases, AddSolverFunctions);
}

TEST(NumericsSolvers, NestingAndErrors) {
  const test::LangCase cases[] = {
      // A solver inside another's function runs to completion each time.
      {"fprintf('%.12f\\n', fzero('inner', [0 3]))", "1.585786437627\n"},
      {"fprintf('%.6f\\n', quad(@(c) fzero(@(x) x - c, [-5 5]), 0, 2))", "2.000000\n"},
      {"fprintf('%.6f\\n', fminbnd(@(c) (quad(@(x) x, 0, c) - 2)^2, [0 5]))", "2.000000\n"},
      // An error in the function unwinds past the solver.
      {"try, fzero('failing', [0 1]), catch, e = lasterror(); disp(e.identifier), end; disp('after')",
       "my:id\nafter\n"},
      {"try, quad(@(x) undefinedthing(x), 0, 1), catch, disp('caught'), end; "
       "fprintf('%.17g\\n', quad(@(x) x^3, 0, 1))",
       "caught\n0.25\n"},
      {"try, x = fminbnd('failing', [0 1]), catch, disp(lasterr), end", "too far\n"},
      // A solver inside a loop of other solvers, and inside cellfun.
      {"c = cellfun(@(c) fzero(@(x) x - c, [-9 9]), {1, 2, 3}); fprintf('%g ', c)", "1 2 3 "},
  };
  test::RunLangCases(cases, AddSolverFunctions);
}

}  // namespace
}  // namespace oxe
