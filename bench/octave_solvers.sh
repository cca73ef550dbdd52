#!/bin/sh
# Reference timings and evaluation counts from GNU Octave for the problems
# of bench/solvers_bench, then the evaluation counts of this runtime on the
# same problems (through build's tools/oxe, the function wrapped in a
# counting one in both systems).
#   fminsearch   Rosenbrock from (-1.2, 1)
#   fsolve       x1^2 + x2^2 = 4, x1 = x2 from (1, 1)
#   lsqnonlin    Rosenbrock's residuals from (-1.2, 1)
#   lsqcurvefit  p1 exp(p2 t) on 2 exp(-t/2), t = 0..5, from (1, 0)
#   fmincon      (x1 - 3)^2 + (x2 - 1)^2 in [0, 2]^2 from (0, 0)
#   fzero        x^2 - 2 on [0, 2]
# Octave has no lsqnonlin, lsqcurvefit or fmincon of its own: their rows
# time its fminsearch on the same sum of squares, and sqp with the bounds.
# Its fsolve is a trust-region method, not a simplex search: expect far
# fewer evaluations there.
# Usage: bench/octave_solvers.sh [build directory, default build/release]
set -eu
build="${1:-build/release}"
if command -v octave-cli >/dev/null 2>&1; then
  echo "GNU Octave: microseconds per solve (best of 5 runs of 100), evaluations"
  octave-cli --norc --quiet --eval "
    function t = best(f, reps)
      t = inf;
      for r = 1:reps, tic; for k = 1:100, f(); end; t = min(t, toc / 100); end
    end
    function y = counted(f, varargin)
      global evaluations
      evaluations = evaluations + 1;
      y = f(varargin{:});
    end
    function report(name, solve, counting)
      global evaluations
      evaluations = 0; counting();
      printf('  %-12s %10.1f us %6d evaluations\n', name, 1e6 * best(solve, 5), evaluations);
    end
    rosen = @(x) 100 * (x(2) - x(1)^2)^2 + (1 - x(1))^2;
    system = @(x) [x(1)^2 + x(2)^2 - 4; x(1) - x(2)];
    residuals = @(x) [10 * (x(2) - x(1)^2); 1 - x(1)];
    t = 0:5; y = 2 * exp(-0.5 * t);
    fit = @(p) sum((y - p(1) * exp(p(2) * t)).^2);
    bounded = @(x) (x(1) - 3)^2 + (x(2) - 1)^2;
    z = @(x) x^2 - 2;
    report('fminsearch', @() fminsearch(rosen, [-1.2 1]), @() fminsearch(@(x) counted(rosen, x), [-1.2 1]));
    report('fsolve', @() fsolve(system, [1; 1]), @() fsolve(@(x) counted(system, x), [1; 1]));
    report('lsqnonlin*', @() fminsearch(@(x) sum(residuals(x).^2), [-1.2 1]), ...
           @() fminsearch(@(x) sum(counted(residuals, x).^2), [-1.2 1]));
    report('lsqcurvefit*', @() fminsearch(fit, [1 0]), @() fminsearch(@(p) counted(fit, p), [1 0]));
    report('fmincon*', @() sqp([0; 0], bounded, [], [], [0; 0], [2; 2]), ...
           @() sqp([0; 0], @(x) counted(bounded, x), [], [], [0; 0], [2; 2]));
    report('fzero', @() fzero(z, [0 2]), @() fzero(@(x) counted(z, x), [0 2]));
    a = [-1.2 1]; tic; for k = 1:100000, v = rosen(a); end
    printf('  anonymous call of Rosenbrock from a loop: %.3f us\n', 1e6 * toc / 100000);
  "
else
  echo "octave-cli is not installed: no reference timings" >&2
fi
oxe="$build/tools/oxe"
if [ ! -x "$oxe" ]; then
  echo "no $oxe: build the release configuration for this runtime's counts" >&2
  exit 0
fi
echo "This runtime: evaluations"
count() {
  n=$("$oxe" -e "function y = counted(f, x)
  global evaluations
  evaluations = evaluations + 1;
  y = f(x);
endfunction
function y = counted2(f, p, t)
  global evaluations
  evaluations = evaluations + 1;
  y = f(p, t);
endfunction
global evaluations; evaluations = 0; $2; fprintf('%d', evaluations);")
  printf '  %-12s %6s evaluations\n' "$1" "$n"
}
count fminsearch "x = fminsearch(@(x) counted(@(x) 100 * (x(2) - x(1)^2)^2 + (1 - x(1))^2, x), [-1.2 1])"
count fsolve "x = fsolve(@(x) counted(@(x) [x(1)^2 + x(2)^2 - 4; x(1) - x(2)], x), [1 1])"
count lsqnonlin "x = lsqnonlin(@(x) counted(@(x) [10 * (x(2) - x(1)^2); 1 - x(1)], x), [-1.2 1])"
count lsqcurvefit "t = 0:5; p = lsqcurvefit(@(p, t) counted2(@(p, t) p(1) * exp(p(2) * t), p, t), [1 0], t, 2 * exp(-0.5 * t))"
count fmincon "[x, f, ok] = fmincon(@(x) counted(@(x) (x(1) - 3)^2 + (x(2) - 1)^2, x), [0 0], [], [], [], [], [0 0], [2 2])"
count fzero "x = fzero(@(x) counted(@(x) x^2 - 2, x), [0 2])"
