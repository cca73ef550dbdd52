// odeset, ode45 and ode23 written as OXE text: solutions against closed
// forms within the tolerances, the step and output rules, the options, the
// refusals, solvers nested in the derivative and errors raised in it.
#include <gtest/gtest.h>

#include "engine/status.h"
#include "lang_cases.h"

namespace oxe {
namespace {

void AddOdeFunctions(test::TestEngine& engine) {
  engine.addFunctionSource("decay", "function dy = decay(t, y, k)\n  dy = -k * y;\n");
  engine.addFunctionSource("scaled", "function dy = scaled(a, t, y)\n  dy = -a * y;\n");
  engine.addFunctionSource("failing",
                           "function dy = failing(t, y)\n  if t > 0.5\n    error('my:ode', 'too late');\n  end\n  dy = -y;\n");
  engine.addFunctionSource("collect",
                           "function stop = collect(t, y)\n  global seen rows\n  seen(end + 1) = numel(t);\n"
                           "  rows(end + 1) = size(y, 2);\n  stop = false;\n");
  // The inner run gives e^-1, so the outer derivative is -y.
  engine.addFunctionSource("innerdecay",
                           "function dy = innerdecay(t, y)\n  [s, z] = ode23(@(a, b) -b, [0 1], 1);\n  dy = -y * z(end) * exp(1);\n");
  // A ball falling from 10 m: the ground is reached downwards.
  engine.addFunctionSource("ball", "function dy = ball(t, y)\n  dy = [y(2); -9.81];\n");
  engine.addFunctionSource("ground",
                           "function [v, terminal, direction] = ground(t, y)\n  v = y(1);\n  terminal = true;\n  direction = -1;\n");
  engine.addFunctionSource("soft",
                           "function [v, terminal, direction] = soft(t, y)\n  v = y(1);\n  terminal = false;\n  direction = -1;\n");
  engine.addFunctionSource("bounce", "function s = bounce(t, y, i)\n  s = [0; -0.9 * y(2)];\n");
  engine.addFunctionSource("badflags",
                           "function [v, terminal, direction] = badflags(t, y)\n  v = y(1);\n  terminal = 1;\n  direction = -1;\n");
  engine.addFunctionSource("watch3", "function watch3(t, y, flag)\n  global calls\n  calls(end + 1) = numel(t);\n");
  engine.addFunctionSource("watch2", "function watch2(t, y)\n  global calls\n  calls(end + 1) = size(y, 1);\n");
  engine.addFunctionSource("pastfun",
                           "function dy = pastfun(t, y, T, Y, k)\n  global sizes\n  sizes(end + 1) = numel(T);\n"
                           "  if size(Y, 1) ~= numel(T), error('my:past', 'bad past'); end\n  dy = -k * y;\n");
  // PreArg values first, the extra parameters last, with the event index before them.
  engine.addFunctionSource("fallp", "function dy = fallp(g, t, y, k)\n  dy = [y(2); -g * k];\n");
  engine.addFunctionSource("groundp",
                           "function [v, terminal, direction] = groundp(g, t, y, k)\n  v = y(1);\n  terminal = true;\n  direction = -1;\n");
  engine.addFunctionSource("rows", "function rows(t, y)\n  global shapes\n  shapes(end + 1, :) = [size(t, 2) size(y, 2)];\n");
  engine.addFunctionSource("counted", "function dy = counted(t, y)\n  global calls\n  calls = calls + 1;\n  dy = -y;\n");
}

TEST(NumericsOde, Odeset) {
  const test::LangCase cases[] = {
      {"s = odeset(); f = fieldnames(s); fprintf('%s ', f{:})",
       "AbsTol Events EventTime InitialStep MaxStep MinStep NormControl OnEvent OutputFcn Past PreArg "
       "Refine RelTol Stats "},
      {"s = odeset(); fprintf('%g %g %d %d %d\\n', s.RelTol, s.AbsTol, isempty(s.MaxStep), s.Stats, numel(s.PreArg))",
       "1e-3 1e-6 1 0 0\n"},
      {"a = odeset('RelTol', 1e-8); b = odeset(RelTol=1e-8); disp(isequal(a, b)), fprintf('%g\\n', a.RelTol)",
       "true\n1e-8\n"},
      {"s = odeset(odeset('Refine', 2), 'Stats', true); fprintf('%g %d\\n', s.Refine, s.Stats)", "2 1\n"},
      {"s = odeset('reltol', 1)", "", kUnknownOption, "Unknown option"},
      {"s = odeset(Reltol=1)", "", kUnknownNamedArg, "Unknown named argument"},
      {"s = odeset('x', 'RelTol', 1)", "", kWrongTypeBuiltin},
  };
  test::RunLangCases(cases, AddOdeFunctions);
}

TEST(NumericsOde, ClosedForms) {
  const test::LangCase cases[] = {
      // y' = -y: the last time is exactly 1, y(1) within RelTol of e^-1.
      {"[t, y] = ode45(@(t, y) -y, [0 1], 1); fprintf('%d %d %d %d\\n', t(end) == 1, "
       "abs(y(end) - exp(-1)) < 1e-3 * exp(-1), all(diff(t) > 0), size(y, 2))",
       "1 1 1 1\n"},
      {"[t, y] = ode23(@(t, y) -y, [0 1], 1); fprintf('%d %d\\n', t(end) == 1, abs(y(end) - exp(-1)) < 1e-3 * exp(-1))",
       "1 1\n"},
      // Every output row, dense ones included, near the closed form.
      {"[t, y] = ode45(@(t, y) -y, [0 2], 3, odeset('RelTol', 1e-8, 'AbsTol', 1e-12)); "
       "fprintf('%d\\n', max(abs(y - 3 * exp(-t)) ./ (3 * exp(-t))) < 1e-7)",
       "1\n"},
      // The harmonic oscillator: cos and -sin, over one period.
      {"[t, y] = ode45(@(t, y) [y(2); -y(1)], [0 2*pi], [1; 0], odeset('RelTol', 1e-8, 'AbsTol', 1e-10)); "
       "fprintf('%d %d %d\\n', size(y, 2), max(abs(y(:, 1) - cos(t))) < 1e-6, max(abs(y(:, 2) + sin(t))) < 1e-6)",
       "2 1 1\n"},
      {"[t, y] = ode23(@(t, y) [y(2); -y(1)], [0 2*pi], [1; 0], RelTol=1e-6, AbsTol=1e-9); "
       "fprintf('%d %d\\n', abs(t(end) - 2*pi) < 1e-15, max(abs(y(:, 1) - cos(t))) < 1e-4)",
       "1 1\n"},
      {"[t, y] = ode45(@(t, y) [y(2); -y(1)], [0 2*pi], [1; 0], odeset('RelTol', 1e-8, 'AbsTol', 1e-10, 'NormControl', true)); "
       "fprintf('%d\\n', max(abs(y(:, 1) - cos(t))) < 1e-6)",
       "1\n"},
      // A complex run: y' = i y from 1 turns half a circle.
      {"[t, y] = ode45(@(t, y) 1i * y, [0 pi], 1, odeset('RelTol', 1e-8, 'AbsTol', 1e-10)); "
       "fprintf('%d %d\\n', any(imag(y) ~= 0), abs(y(end) + 1) < 1e-6)",
       "1 1\n"},
      {"[t, y] = ode45(@(t, y) -y, [0 1], [1i; 2]); fprintf('%d %d\\n', abs(y(end, 1) - 1i * exp(-1)) < 1e-4, abs(y(end, 2) - 2 * exp(-1)) < 1e-4)",
       "1 1\n"},
      // A derivative shorter than the state leaves the rest as it was.
      {"[t, y] = ode45(@(t, y) -y(1), [0 1], [1; 5]); fprintf('%d %g\\n', abs(y(end, 1) - exp(-1)) < 1e-3, y(end, 2))",
       "1 5\n"},
      // Extra parameters follow the options; "PreArg" values come first.
      {"[t, y] = ode45('decay', [0 1], 1, [], 2); fprintf('%d\\n', abs(y(end) - exp(-2)) < 1e-3 * exp(-2))", "1\n"},
      {"[t, y] = ode45('scaled', [0 1], 1, odeset('PreArg', {3})); fprintf('%d\\n', abs(y(end) - exp(-3)) < 1e-3 * exp(-3))",
       "1\n"},
      {"t = ode45(@(t, y) -y, [2 3], 1); fprintf('%g %g %d\\n', t(1), t(end), size(t, 2))", "2 3 1\n"},
  };
  test::RunLangCases(cases, AddOdeFunctions);
}

TEST(NumericsOde, StepsAndOutputs) {
  const test::LangCase cases[] = {
      // The first step is span/1e5; no step grows by more than 1.6; four
      // output rows per step for ode45, one for ode23.
      {"[t, y] = ode45(@(t, y) -y, [0 1], 1); s = diff(t(1:4:end)); "
       "fprintf('%d %d %d %d\\n', t(5) == 1e-5, mod(numel(t) - 1, 4), all(s(2:end) ./ s(1:end-1) <= 1.6 * (1 + 1e-12)), t(2) == 2.5e-6)",
       "1 0 1 1\n"},
      {"[t, y] = ode23(@(t, y) -y, [0 1], 1); fprintf('%d\\n', t(2) == 1e-5)", "1\n"},
      {"[t, y] = ode45(@(t, y) -y, [0 1], 1, odeset('Refine', 2)); [u, z] = ode45(@(t, y) -y, [0 1], 1); "
       "fprintf('%d %d\\n', numel(u) - 1 == 2 * (numel(t) - 1), isequal(t(1:2:end), u(1:4:end)))",
       "1 1\n"},
      // Refine 0 counts as 1, 50000 as 32000; an initial step longer than
      // the span ends after it.
      {"[t, y] = ode45(@(t, y) 0 * y, [0 1], 1, odeset('InitialStep', 2, 'MaxStep', 2, 'Refine', 50000)); "
       "fprintf('%d %g %g\\n', numel(t), t(end), t(2))",
       "32001 2 6.25e-5\n"},
      {"[t, y] = ode45(@(t, y) 0 * y, [0 1], 1, odeset('InitialStep', 2, 'MaxStep', 2, 'Refine', 0)); "
       "fprintf('%d %g\\n', numel(t), t(end))",
       "2 2\n"},
      // Statistics on descriptor 2; a step costs six evaluations, the first one.
      {"global calls; calls = 0; [t, y] = ode45('counted', [0 1], 1, odeset('Stats', true)); "
       "fprintf('%d %d\\n', calls, mod(calls - 1, 6))",
       "169 0\n", kOk, "Time span end reached\n"},
      {"global calls; calls = 0; [t, y] = ode23('counted', [0 1], 1, Stats=true); "
       "fprintf('%d %d\\n', mod(calls - 1, 3), numel(t))",
       "0 29\n", kOk, "Failed steps (error too large): 0\n"},
      // The output function: the step's times as a row, their states as columns.
      {"global seen rows; [t, y] = ode45(@(t, y) [-y(1); y(1)], [0 1], [1; 0], odeset('OutputFcn', 'collect')); "
       "fprintf('%d %d %d\\n', all(seen == 4), all(rows == 4), sum(seen) == numel(t) - 1)",
       "1 1 1\n"},
      {"[t, y] = ode45(@(t, y) -y, [0 1], 1, odeset('OutputFcn', @(t, y) ~isempty(t), 'Stats', true)); fprintf('%d\\n', numel(t))",
       "5\n", kOk, "Integration stoppped by output function\n"},
      // Steps that must shrink below MinStep end the run with what it has.
      {"[t, y] = ode45(@(t, y) y^2, [0 2], 1, odeset('MinStep', 1e-3, 'Stats', true)); "
       "fprintf('%d %d\\n', t(end) < 1, t(end) > 0.9)",
       "1 1\n", kOk, "Error too large (MinStep violation)\n"},
      // A derivative that is NaN fails every step: the run ends at the
      // smallest step size even when MinStep lies below it.
      {"[t, y] = ode45(@(t, y) 0 * y / 0, [0 1], 1, odeset('MinStep', 0, 'Stats', true)); fprintf('%d\\n', numel(t))",
       "1\n", kOk, "Error too large (MinStep violation)\n"},
      {"[t, y] = ode23(@(t, y) 0 * y / 0, [0 1], 1); fprintf('%d\\n', numel(t))", "1\n"},
      // No output requested: the time column is the answer.
      {"ode23(@(t, y) -y, [0 1], 1); fprintf('%g\\n', ans(end))", "1\n"},
      {"[t, y, te, ye, ie] = ode45(@(t, y) -y, [0 1], 1); fprintf('%d %d %d\\n', isempty(te), isempty(ye), isempty(ie))",
       "1 1 1\n"},
  };
  test::RunLangCases(cases, AddOdeFunctions);
}

TEST(NumericsOde, NestingAndErrors) {
  const test::LangCase cases[] = {
      // fzero inside the derivative: the root of x + y is -y.
      {"[t, y] = ode45(@(t, y) fzero(@(x) x + y, [-10 10]), [0 1], 1); fprintf('%d\\n', abs(y(end) - exp(-1)) < 1e-3)",
       "1\n"},
      // An ODE inside an ODE: the inner one integrates y' = -y to t.
      {"[t, y] = ode45('innerdecay', [0 1], 1); fprintf('%d\\n', abs(y(end) - exp(-1)) < 1e-3)", "1\n"},
      {"try, ode45('failing', [0 1], 1), catch, e = lasterror(); disp(e.identifier), end; disp('after')",
       "my:ode\nafter\n"},
      {"[t, y] = ode45(@(t, y) undefinedthing(y), [0 1], 1)", "", kUndefinedFunction},
  };
  test::RunLangCases(cases, AddOdeFunctions);
}

TEST(NumericsOde, Events) {
  const test::LangCase cases[] = {
      // Periodic time events, each reached exactly by a shortened step.
      {"[t, y, te, ye, ie] = ode45(@(t, y) -y, [0 2], 1, odeset('EventTime', 0.5)); "
       "fprintf('%g ', te), fprintf('|'), fprintf(' %g', ie), fprintf('| %d %d %d\\n', t(end), any(t == 1), abs(ye(end) - exp(-2)) < 1e-4)",
       "0.5 1 1.5 2 | -1 -1 -1 -1| 2 1 1\n"},
      {"[t, y, te] = ode23(@(t, y) -y, [0 2], 1, odeset('EventTime', [0.5 0.25])); fprintf('%g ', te)",
       "0.25 0.75 1.25 1.75 "},
      // A terminal event: the ball hits the ground; t and y end before it.
      {"[t, y, te, ye, ie] = ode45('ball', [0 5], [10; 0], odeset('Events', 'ground')); "
       "fprintf('%d %d %d %d %d %d\\n', numel(te), abs(te - sqrt(20 / 9.81)) < 1e-5, abs(ye(1)) < 1e-4, "
       "abs(ye(2) + sqrt(2 * 9.81 * 10)) < 1e-3, ie, t(end) < te && y(end, 1) > 0)",
       "1 1 1 1 1 1\n"},
      // The bouncing ball: the handler reverses the velocity, the run goes on.
      {"[t, y, te, ye, ie] = ode45('ball', [0 5], [10; 0], odeset('Events', 'soft', 'OnEvent', 'bounce')); "
       "t1 = sqrt(20 / 9.81); t2 = t1 + 2 * 0.9 * sqrt(2 * 9.81 * 10) / 9.81; "
       "fprintf('%d %d %d %d %d\\n', numel(te), max(abs(te' - [t1 t2])) < 1e-4, isequal(ie', [1 1]), t(end), all(y(:, 1) > -1e-3))",
       "2 1 1 5 1\n"},
      // One output: a structure.
      {"s = ode45(@(t, y) -y, [0 1], 1, odeset('EventTime', 0.5)); f = fieldnames(s); fprintf('%s ', f{:}), fprintf('%g\\n', s.te(1))",
       "t y te ye ie 0.5\n"},
      {"[t, y] = ode45(@(t, y) -y, [0 1], 1, odeset('EventTime', 0.5, 'Stats', true));", "", kOk, "Failed steps: 0\n"},
      // Results of the wrong kind or size raise errors with identifiers.
      {"try, ode45('ball', [0 5], [10; 0], odeset('Events', 'soft', 'OnEvent', @(t, y, i) [1 2 3])), catch, e = lasterror(); disp(e.identifier), end",
       "OXE:badSize\n"},
      {"try, ode45('ball', [0 5], [10; 0], odeset('Events', 'badflags')), catch, e = lasterror(); disp(e.identifier), end",
       "OXE:badType\n"},
      {"try, ode45(@(t, y) [y y], [0 1], 1, odeset('EventTime', 0.5)), catch, e = lasterror(); disp(e.identifier), end",
       "OXE:badSize\n"},
      // Not taken by this integrator.
      {"[t, y, te] = ode23('fallp', [0 5], [10; 0], odeset('Events', 'groundp', 'PreArg', {9.81}), 1); "
       "fprintf('%d\\n', abs(te - sqrt(20 / 9.81)) < 1e-5)",
       "1\n"},
      // In the event mode the output function gets a column of times and rows of states.
      {"global shapes; [t, y] = ode45(@(t, y) [y(2); -y(1)], [0 1], [1; 0], odeset('EventTime', 0.5, 'OutputFcn', 'rows')); "
       "fprintf('%d %d\\n', all(shapes(:, 1) == 1), all(shapes(:, 2) == 2))",
       "1 1\n"},
      // A complex run with events.
      {"[t, y, te, ye] = ode45(@(t, y) 1i * y, [0 pi], 1, odeset('EventTime', pi / 2, 'RelTol', 1e-8, 'AbsTol', 1e-10)); "
       "fprintf('%d %d\\n', abs(ye(1) - 1i) < 1e-6, abs(y(end) + 1) < 1e-6)",
       "1 1\n"},
      // Without a derivative only the events change the state.
      {"[t, y, te, ye, ie] = ode45([], [0 2], 0, odeset('EventTime', 0.5, 'OnEvent', @(t, y, i) y + 1)); "
       "fprintf('%g ', te, y(end), numel(t)), fprintf('\\n')",
       "0.5 1 1.5 2 4 9 \n"},
      // The "Past" mode hands the solution so far to the derivative, [] at first.
      {"global sizes; s = ode45('pastfun', [0 1], 1, odeset('Past', true), 2); f = fieldnames(s); fprintf('%s ', f{:}), "
       "fprintf('%d %d %d %d\\n', sizes(1), max(sizes) == numel(s.t) - 4, all(diff(sizes) >= 0), abs(s.y(end) - exp(-2)) < 1e-3)",
       "t y 0 1 1 1\n"},
      // Time events from a function: the next whole time.
      {"[t, y, te, ye, ie] = ode23(@(t, y) -y, [0 3], 1, odeset('EventTime', @(t, y) fix(t) + 1)); "
       "fprintf('%g ', te, ie), fprintf('%d\\n', abs(ye(2) - exp(-2)) < 1e-3)",
       "1 2 3 -1 -1 -1 1\n"},
      {"try, ode45(@(t, y) -y, [0 1], 1, odeset('EventTime', @(t, y) 'a')), catch, e = lasterror(); disp(e.message), end",
       "ODE EventTime result is not numeric\n"},
      {"try, ode45(@(t, y) -y, [0 1], 1, odeset('EventTime', @(t, y) [1 2])), catch, e = lasterror(); disp(e.message), end",
       "ODE EventTime result is not a column vector\n"},
      // An output function with a third input hears of the start and the
      // end; one with two inputs only of the steps, each as rows.
      {"global calls; [t, y] = ode45(@(t, y) -y, [0 1], 1, odeset('EventTime', 0.5, 'OutputFcn', 'watch3')); "
       "fprintf('%d %d %d\\n', calls(1), calls(end), sum(calls) == numel(t) - 1)",
       "0 0 1\n"},
      {"global calls; [t, y] = ode45(@(t, y) -y, [0 1], 1, odeset('EventTime', 0.5, 'OutputFcn', 'watch2')); "
       "fprintf('%d %d\\n', all(calls > 0), sum(calls) == numel(t) - 1)",
       "1 1\n"},
  };
  test::RunLangCases(cases, AddOdeFunctions);
}

TEST(NumericsOde, Refusals) {
  const test::LangCase cases[] = {
      {"[t, y] = ode45(@(t, y) -y, [0 0.5 1], 1)", "", kBadSize, "Bad size"},
      {"[t, y] = ode45(@(t, y) -y, 1, 1)", "", kBadSize},
      {"[t, y] = ode45(@(t, y) -y, [1 0], 1)", "", kBadArg, "Bad argument"},
      {"[t, y] = ode45(@(t, y) -y, [1 1], 1)", "", kBadArg},
      {"[t, y] = ode45(@(t, y) -y, [0 NaN], 1)", "", kBadArg},
      {"[t, y] = ode45(@(t, y) -y, 'ab', 1)", "", kWrongTypeBuiltin},
      {"[t, y] = ode45(@(t, y) -y, [0 1], [1 2])", "", kNonColumnVector, "Not a column vector"},
      {"[t, y] = ode45(@(t, y) -y, [0 1], ones(2, 2))", "", kNonColumnVector},
      {"[t, y] = ode45(@(t, y) -y, [0 1], 'a')", "", kWrongTypeBuiltin},
      // Derivatives of the wrong shape or kind.
      {"[t, y] = ode45(@(t, y) y', [0 1], [1; 2])", "", kBadSize},
      {"[t, y] = ode45(@(t, y) [y; y], [0 1], 1)", "", kBadSize},
      {"[t, y] = ode45(@(t, y) 'a', [0 1], 1)", "", kWrongTypeBuiltin},
      {"[t, y] = ode45(@(t, y) -y(1:1 + (t > 0)), [0 1], [1; 2])", "", kBadSize},
      // Options.
      {"[t, y] = ode45(@(t, y) -y, [0 1], 1, Colour=1)", "", kUnknownNamedArg},
      {"[t, y] = ode45(@(t, y) -y, [0 1], 1, 5)", "", kWrongTypeBuiltin},
      {"[t, y] = ode45(@(t, y) -y, [0 1], 1, RelTol=[1 2])", "", kBadSize},
      {"[t, y] = ode45(@(t, y) -y, [0 1], 1, odeset('PreArg', 3))", "", kWrongTypeBuiltin},
      {"[t, y] = ode45(@(t, y) -y, [0 1])", "", 191},
      // Names: too long, empty.
      {"[t, y] = ode45('abcdefghijabcdefghijabcdefghijabc', [0 1], 1)", "", 207},
      {"[t, y] = ode45('', [0 1], 1)", "", 211},
  };
  test::RunLangCases(cases, AddOdeFunctions);
}

}  // namespace
}  // namespace oxe
