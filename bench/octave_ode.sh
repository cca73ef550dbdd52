#!/bin/sh
# Reference timings from GNU Octave for bench/ode_bench on the same problem:
# ode45 and ode23 on van der Pol's equation (mu = 1, y0 = [2; 0], t in
# [0, 20], RelTol 1e-6), the derivative called from a loop, and the step
# and evaluation counts of both solvers (odeset Stats).
# Usage: bench/octave_ode.sh
set -eu
if ! command -v octave-cli >/dev/null 2>&1; then
  echo "octave-cli is not installed: no reference timings" >&2
  exit 0
fi
octave-cli --norc --quiet --eval "
  function t = best(f, reps)
    t = inf;
    for r = 1:reps, tic; f(); t = min(t, toc); end
  end
  function solve(solver, f, o)
    [t, y] = solver(f, [0 20], [2; 0], o);
  end
  f = @(t, y) [y(2); (1 - y(1)^2) * y(2) - y(1)];
  o = odeset('RelTol', 1e-6);
  printf('  ode45 van der Pol     %9.2f ms per solve\n', 1000 * best(@() solve(@ode45, f, o), 10));
  printf('  ode23 van der Pol     %9.2f ms per solve\n', 1000 * best(@() solve(@ode23, f, o), 5));
  function loop(f, n)
    y = [2; 0];
    for k = 1:n, d = f(k, y); end
  end
  printf('  derivative call       %9.2f ns per call\n', 1e9 * best(@() loop(f, 100000), 3) / 100000);
  s = odeset('RelTol', 1e-6, 'Stats', 'on');
  disp('ode45 statistics:'); [t, y] = ode45(f, [0 20], [2; 0], s);
  disp('ode23 statistics:'); [t, y] = ode23(f, [0 20], [2; 0], s);
"
