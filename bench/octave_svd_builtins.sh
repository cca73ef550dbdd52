#!/bin/sh
# Reference timings from GNU Octave for bench/linalg_builtins2_bench: svd
# (values, and [U, S, V]) at sizes 200 and 500, expm at 200 and the
# Sylvester equation A X + X B + C = 0 at 100 with A and B shifted by n on
# the diagonal (Octave's own sylvester(A, B, -C), since lyap belongs to an
# add-on package). Uniform [-1, 1) entries from Octave's rand, like the
# benchmark's command lines; best of five runs (compare with the "min"
# aggregate of --benchmark_repetitions=5). BLAS runs on one thread unless
# OPENBLAS_NUM_THREADS says otherwise, as the kernels run on one core.
# Usage: bench/octave_svd_builtins.sh   (needs octave-cli)
set -eu
export OPENBLAS_NUM_THREADS="${OPENBLAS_NUM_THREADS:-1}"
export OMP_NUM_THREADS="${OMP_NUM_THREADS:-1}"
if ! command -v octave-cli >/dev/null 2>&1; then
  echo "octave-cli is not installed: no reference timings" >&2
  exit 0
fi
# (Octave 7 may print a harmless "ignoring const execution_exception" when it
# exits; it is filtered out.)
octave-cli --no-gui --quiet --eval '
function t = best(f, reps)
  t = inf;
  for r = 1:reps
    tic; f(); t = min(t, toc);
  end
end
reps = 5;
rand("seed", 1);
printf("Octave %s (best of %d)\n", version(), reps);
for n = [200 500]
  A = 2 * rand(n) - 1;
  printf("  svd(A)             n = %3d  %9.2f ms\n", n, 1000 * best(@() svd(A), reps));
  printf("  [U, S, V] = svd(A) n = %3d  %9.2f ms\n", n, 1000 * best(@() nthargout(1:3, @svd, A), reps));
end
A = 2 * rand(200) - 1;
printf("  expm(A)            n = 200  %9.2f ms\n", 1000 * best(@() expm(A), reps));
A = 2 * rand(100) - 1 + 100 * eye(100); B = 2 * rand(100) - 1 + 100 * eye(100);
C = 2 * rand(100) - 1;
printf("  sylvester(A, B, -C) n = 100  %9.2f ms\n", 1000 * best(@() sylvester(A, B, -C), reps));
' 2>&1 | grep -v 'execution_exception' || true
