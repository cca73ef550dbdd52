#!/bin/sh
# Reference timings from GNU Octave for bench/triangulation_bench on the same
# points: coordinate k of point j is frac(j a_k) with a = (0.7548776662466927,
# 0.5698402909980532, 0.4301597090019468); delaunayn of 1e3 and 1e4 points in
# 2-D and 3-D, and griddata of z = x^2 - y at the 1e4 points on a 100-by-100
# grid of queries over [0.005, 0.995]^2.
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
  a = [0.7548776662466927 0.5698402909980532 0.4301597090019468];
  pts = @(n, d) mod((1:n)' * a(1:d), 1);
  for n = [1e3 1e4]
    for d = [2 3]
      X = pts(n, d);
      printf('  delaunayn %5d points %dD   %9.2f ms\n', n, d, 1000 * best(@() delaunayn(X), 3));
    end
  end
  P = pts(1e4, 2); z = P(:, 1).^2 - P(:, 2);
  [xi, yi] = meshgrid(0.005:0.01:0.995);
  printf('  griddata 1e4 points at 1e4 queries %9.2f ms\n', 1000 * best(@() griddata(P(:, 1), P(:, 2), z, xi, yi), 3));
"
